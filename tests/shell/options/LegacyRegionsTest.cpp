// Working regions on a book of the legacy layout: the regions dialog as the
// user ticks it, the three commands over the people list, and what the
// ordinary lists, initials and searches show afterwards.
#include "../../legacy/LegacyTestBook.h"

#include "ScriptedPrompter.h"
#include "lists/FormNav.h"
#include "options/FormRegions.h"
#include "search/FormSearchContacts.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the dialog on the mask as the user would: once it is shown, sets the
// ticks (when asked) and presses OK or Cancel.
bool RunDialog(qint32& mask, const std::function<void(TFmRegions&)>& tick, bool ok, qint32* shown = nullptr) {
    TFmRegions dialog;
    // The zero timer is queued before Execute and fires once the dialog's own event loop runs.
    // Binding it to the dialog cancels it if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [&] {
        // The mask is read before any tick is changed, so it reports what the dialog made of the
        // mask it was given.
        if (shown) *shown = dialog.GetRegionMask();
        if (tick) tick(dialog);
        (ok ? dialog.BnOK : dialog.BnCancel)->click();
    });
    // Execute changes the caller's mask in place, and that can happen on Cancel too: an empty mask
    // becomes 1.
    return dialog.Execute(mask);
}

void TickOnly(TFmRegions& dialog, std::initializer_list<int> regions) {
    // Every box is cleared first, so the given regions are the whole result and an empty list
    // leaves nothing ticked. Regions count from 1 and rows from 0, so region 30 is row 29.
    for (int i = 0; i < TFmRegions::RegionCount; ++i) dialog.ListBox->item(i)->setCheckState(Qt::Unchecked);
    for (int region : regions) dialog.ListBox->item(region - 1)->setCheckState(Qt::Checked);
}

QStringList Texts(TFmNav& list) {
    QStringList texts;
    for (const TContactListRow& row : list.LstPeople->Items()->Rows()) texts << row.Text;
    return texts;
}

// The book holds three people, listed in the order Ann, Bob, Zoë, so rows 0, 1 and 2 can be used
// for them. Their region masks are read straight from the table, past the list.
class LegacyRegionsTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        settings = std::make_unique<TStationSettings>();
        // The global pointer borrows the fixture's settings, so TearDown clears it before the
        // object is freed.
        StationSettings = settings.get();
        ann = AddPerson(QStringLiteral("Ann Lee"));
        bob = AddPerson(QStringLiteral("Bob Öztürk"));
        zoe = AddPerson(QStringLiteral("Zoë D'Arcy"));
        people.SetDataSources(dm.get(), dm.get());
        people.ListByCategory(0);
    }
    void TearDown() override {
        StationSettings = nullptr;
        settings.reset();
        LegacyBookTest::TearDown();
    }
    // Region N is bit N - 1 of LevelBit, so region 1 reads as 1, region 2 as 2 and regions 1 and 2
    // together as 3.
    int Mask(legacy::TLegacyId id) { return Count(QStringLiteral("select LevelBit from People where Id = ?"), {id}); }
    void Select(std::initializer_list<int> rows) {
        // The old selection is dropped first, so the given rows are the whole selection. The
        // current row is a separate matter and is set with SetCurrentRow.
        people.LstPeople->ClearSelection();
        for (int row : rows)
            people.LstPeople->selectionModel()->select(people.LstPeople->model()->index(row, 0),
                                                      QItemSelectionModel::Select);
    }

    std::unique_ptr<TStationSettings> settings;
    TFmNav people;
    legacy::TLegacyId ann = 0, bob = 0, zoe = 0;
};

} // namespace

TEST(RegionsDialog, TicksFollowTheMaskAndAnEmptyMaskBecomesRegionOne) {
    EXPECT_EQ(TFmRegions().windowTitle(), QStringLiteral("Regions"));
    struct Case {
        const char* what;
        qint32 mask;
        std::function<void(TFmRegions&)> tick;
        bool ok;
        qint32 shown, after;
        bool result;
    };
    // In each case the mask first shown and the mask afterwards are checked apart. For 0xC0000002
    // bits 31, 30 and 1 are set, but only bit 1 has a box, so the dialog shows and returns 2.
    // Ticking regions 2 and 30 gives bits 1 and 29.
    const Case cases[] = {
        {"the mask's regions are ticked and kept on OK", 0b101, nullptr, true, 0b101, 0b101, true},
        {"region 30 is the last one", qint32(1) << 29, nullptr, true, qint32(1) << 29, qint32(1) << 29, true},
        {"OK drops bits 30 and 31", qint32(0xC0000002), nullptr, true, 0b10, 0b10, true},
        {"ticks the user sets", 1, [](TFmRegions& d) { TickOnly(d, {2, 30}); }, true, 1, (1 << 1) | (1 << 29), true},
        {"every box cleared and OK stores region 1", 0b110, [](TFmRegions& d) { TickOnly(d, {}); }, true, 0b110, 1,
         true},
        {"Cancel keeps the mask", 0b110, [](TFmRegions& d) { TickOnly(d, {5}); }, false, 0b110, 0b110, false},
        {"Cancel on an empty mask still gives region 1", 0, nullptr, false, 0, 1, false},
    };
    for (const Case& c : cases) {
        // No case expects -1 as the mask shown, so a timer callback that did not run is noticed.
        qint32 mask = c.mask, shown = -1;
        EXPECT_EQ(RunDialog(mask, c.tick, c.ok, &shown), c.result) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(mask, c.after) << c.what;
    }
    TFmRegions dialog;
    ASSERT_EQ(dialog.ListBox->count(), 30);
    EXPECT_EQ(dialog.ListBox->item(0)->text(), QStringLiteral("Region 1"));
    EXPECT_EQ(dialog.ListBox->item(29)->text(), QStringLiteral("Region 30"));
}

TEST_F(LegacyRegionsTest, AContactMovedOutOfRegionOneLeavesTheListsAndIsListedByItsRegion) {
    legacy::TRegions& regions = dm->Regions();
    // Bob and Zoë go to region 2 only, through the dialog.
    Select({1, 2});
    // The mask chosen in the callback replaces the one each selected contact had. Had region 2
    // been added to region 1, Bob and Zoë would read 3 below.
    AssignRegionsToSelected(&people, regions, [](qint32& mask) {
        EXPECT_EQ(mask, 1);
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {2}); }, true);
    });
    EXPECT_EQ(Mask(ann), 1);
    EXPECT_EQ(Mask(bob), 2);
    EXPECT_EQ(Mask(zoe), 2);

    // Not in the people list, its initials or the searches any more.
    people.ListByCategory(0);
    EXPECT_EQ(Texts(people), QStringList{QStringLiteral("Ann Lee")});
    QStringList initials;
    dm->GetInitials(initials, false);
    // The empty entry stays at the front, and the letters of Bob and Zoë are gone along with their
    // rows.
    EXPECT_EQ(initials, QStringList({QString(), QStringLiteral("A")}));
    TFmSearchContacts search;
    search.SetDataSources(&dm->Searches(), dm.get(), dm.get());
    // The letter occurs in Bob's surname, so he would be the one to turn up if the search did not
    // leave out his region.
    search.EdName->setText(QStringLiteral("Ö"));
    search.Search();
    EXPECT_EQ(search.LstPeople->count(), 0);

    // Listed by region 2, and by regions 1 and 2 with Ann.
    ListContactsOfRegions(&people, regions, [](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {2}); }, true);
    });
    EXPECT_EQ(Texts(people), QStringList({QStringLiteral("Bob Öztürk"), QStringLiteral("Zoë D'Arcy")}));
    // Ticks on 1 and 2 make the mask 3. Ann has 1 and the others 2, so all three appear because
    // one shared bit is enough. A match on the whole mask would find nobody.
    ListContactsOfRegions(&people, regions, [](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {1, 2}); }, true);
    });
    EXPECT_EQ(Texts(people).size(), 3);
    // With the count switched on the window title carries the number of rows, so an empty result
    // can be seen there as (0).
    settings->ShowCount = true;
    ListContactsOfRegions(&people, regions, [](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {3}); }, true);
    });
    EXPECT_TRUE(Texts(people).isEmpty());
    EXPECT_EQ(people.windowTitle(), QStringLiteral("People  (0)"));

    // The current contact: its regions ticked; every box cleared stores 1.
    ListContactsOfRegions(&people, regions, [](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {2}); }, true);
    });
    // The region 2 list has just been filled again, so row 0 is Bob. Ann is not in it.
    people.LstPeople->SetCurrentRow(0);
    qint32 shown = -1;
    AssignRegionsToCurrent(&people, regions, [&](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {}); }, true, &shown);
    });
    // The dialog starts from the mask Bob has in the book, which is 2 from the first assignment.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Mask(bob), 1);
    // Cancel writes nothing.
    AssignRegionsToCurrent(&people, regions, [&](qint32& mask) {
        return RunDialog(mask, [](TFmRegions& d) { TickOnly(d, {4}); }, false);
    });
    EXPECT_EQ(Mask(bob), 1);
}

TEST_F(LegacyRegionsTest, CommandsWithoutListOrSelectionDoNothingAndFailuresAreShown) {
    TScriptedPrompter prompter;
    legacy::TRegions& regions = dm->Regions();
    int asked = 0;
    // The callback answers true, so a command that asked without a contact to work on would be
    // counted and would also go on to write.
    const TEditRegions count = [&](qint32&) {
        ++asked;
        return true;
    };
    AssignRegionsToSelected(nullptr, regions, count);
    AssignRegionsToCurrent(nullptr, regions, count);
    ListContactsOfRegions(nullptr, regions, count);
    people.LstPeople->ClearSelection();
    AssignRegionsToSelected(&people, regions, count);
    // This list has its data sources but was not filled, so it has no current contact.
    TFmNav empty;
    empty.SetDataSources(dm.get(), dm.get());
    AssignRegionsToCurrent(&empty, regions, count);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // An id the layout cannot hold refuses the whole and says so; no mask changes.
    struct TOddList : IContactList {
        // The second id is 2 to the power of 32, one more than 32 bits can hold. It stands behind
        // an id that fits, so the test covers a list that is refused partway through.
        QStringList SelectedIds() override { return {QStringLiteral("1"), QStringLiteral("4294967296")}; }
        QStringList ListedIds() override { return {}; }
        qint64 CurrentId() override { return -1; }
        bool GetEmails(QString&, QStringList&, QStringList&, bool) override { return false; }
        std::unique_ptr<QStringList> ContactsAsText(bool) override { return nullptr; }
        void QuickViewCurrent() override {}
    } odd;
    AssignRegionsToSelected(&odd, regions, [](qint32& mask) {
        mask = 4;
        return true;
    });
    // The failure reaches the user as one message and does not leave the command as an exception.
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(Mask(ann), 1);
    // Ids of one assignment beyond one statement's list are written together.
    QStringList many;
    // The list alternates between two contacts, 800 times each, so repeated ids have to be
    // accepted as well as a long list.
    for (int i = 0; i < 1600; ++i) many << QString::number(i % 2 ? bob : zoe);
    regions.AssignRegions(many, 8);
    EXPECT_EQ(Mask(bob), 8);
    EXPECT_EQ(Mask(zoe), 8);
    // A direct call with mask 0 is refused, because a contact has to stay in at least one region.
    // The dialog avoids the case by turning an empty mask into 1.
    EXPECT_THROW(regions.AssignRegions({QString::number(ann)}, 0), EAppError);
    // An unknown id gives 0, which cannot be mistaken for a contact's mask set through
    // AssignRegions, since that refuses 0.
    EXPECT_EQ(regions.ContactRegionMask(999999), 0);
}
