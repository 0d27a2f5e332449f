// The people and companies lists and the initials window over the legacy
// data module, on a book of the legacy layout: the same windows as the
// current edition's, fed through the list interfaces.
#include "../../legacy/LegacyTestBook.h"

#include "lists/FormInitial.h"
#include "lists/FormNav.h"
#include "lists/InitialGrid.h"
#include "base/Exceptions.h"
#include "settings/GlobalVar.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

QStringList Texts(TFmNav& list) {
    QStringList texts;
    for (const TContactListRow& row : list.LstPeople->Items()->Rows()) texts << row.Text;
    return texts;
}

class LegacyListWindowsTest : public LegacyBookTest {
protected:
    // The base goes first, as it sets up the book that the contacts are added to. The settings are
    // made known through the global pointer before any list window exists.
    void SetUp() override {
        LegacyBookTest::SetUp();
        settings = std::make_unique<TStationSettings>();
        StationSettings = settings.get();
        john = AddPerson(QStringLiteral("John Smith"));
        ann = AddPerson(QStringLiteral("Ann Lee"));
        zoe = AddPerson(QStringLiteral("Zoë Brown"));
        acme = AddCompany(QStringLiteral("Acme Ltd"));
        friends = dm->FindOrAddCategoryPath(QStringLiteral("Friends/"), false);
        // Ann is left out of the category on purpose of the cases below: she is the one person
        // listed without a category.
        dm->AddContactsToCategory(legacy::TLegacyId(friends), {QString::number(john), QString::number(zoe)});
        // A person outside the working region is listed by no list.
        const legacy::TLegacyId hidden = AddPerson(QStringLiteral("Hidden Person"));
        dm->ExecSql(QStringLiteral("update people set LevelBit = 2 where Id = ?"), {hidden});
    }
    // The reverse of SetUp: the global pointer is cleared before the settings it points to are
    // destroyed, so it never points to freed memory, and the base closes the book last.
    void TearDown() override {
        StationSettings = nullptr;
        settings.reset();
        LegacyBookTest::TearDown();
    }

    // Owns the settings; the global StationSettings just points to them between SetUp and
    // TearDown.
    std::unique_ptr<TStationSettings> settings;
    legacy::TLegacyId john = 0, ann = 0, zoe = 0, acme = 0;
    qint64 friends = 0;
};

} // namespace

TEST_F(LegacyListWindowsTest, ThePeopleListListsTheBooksContactsBySource) {
    TFmNav people;
    // One legacy module fills both roles, reading and writing. The window is made here without a
    // factory, so nothing else would give it its sources.
    people.SetDataSources(dm.get(), dm.get());
    struct Case {
        const char* what;
        std::function<void(TFmNav&)> list;
        QStringList expected;
    };
    // All cases run on the same window, so each source has to replace the rows of the one before.
    // The expected order is by name, not by the order in which SetUp added the people.
    const Case cases[] = {
        {"every person", [](TFmNav& l) { l.ListByCategory(0); }, {"Ann Lee", "John Smith", "Zoë Brown"}},
        {"one category", [&](TFmNav& l) { l.ListByCategory(friends); }, {"John Smith", "Zoë Brown"}},
        {"category ids", [&](TFmNav& l) { l.ListByCategoryIds({QString::number(friends)}); },
         {"John Smith", "Zoë Brown"}},
        {"initial", [](TFmNav& l) { l.ListByInitial("A"); }, {"Ann Lee"}},
        {"empty initial lists all", [](TFmNav& l) { l.ListByInitial(""); }, {"Ann Lee", "John Smith", "Zoë Brown"}},
        {"without category", [](TFmNav& l) { l.ListWithoutCategory(); }, {"Ann Lee"}},
    };
    for (const Case& c : cases) {
        c.list(people);
        EXPECT_EQ(Texts(people), c.expected) << c.what;
    }

    // The caption counts the list; the search edit lists by part of the name.
    settings->ShowCount = true;
    people.ListByCategory(0);
    EXPECT_EQ(people.windowTitle(), QStringLiteral("People  (3)"));
    people.SetQuickSearchVisible(true);
    // Three characters go to the name search, which finds "mit" in the middle of "Smith".
    people.EdSearch->setText(QStringLiteral("mit"));
    EXPECT_EQ(Texts(people), QStringList{"John Smith"});

    // The list reads ids, e-mail and text through the same module.
    people.ListByCategory(friends);
    EXPECT_EQ(people.ListedIds(), (QStringList{QString::number(john), QString::number(zoe)}));
    // ContactsAsText(true) takes just the selected rows, so all are selected first. John's name
    // must then turn up once in the whole text.
    people.LstPeople->selectAll();
    EXPECT_EQ(people.ContactsAsText(true)->join('\n').count(QStringLiteral("John Smith")), 1);

    TFmNavCompany companies;
    companies.SetDataSources(dm.get(), dm.get());
    companies.ListByCategory(0);
    EXPECT_EQ(Texts(companies), QStringList{"Acme Ltd"});
}

TEST_F(LegacyListWindowsTest, DeletingFromTheListRemovesTheContactFromTheBook) {
    TFmNav people;
    people.SetDataSources(dm.get(), dm.get());
    people.ListByInitial(QStringLiteral("A"));
    ASSERT_EQ(Texts(people), QStringList{"Ann Lee"});
    people.LstPeople->selectAll();
    people.DeleteSelected();
    EXPECT_TRUE(Texts(people).isEmpty());
    bool isCompany = false;
    // The return value tells whether the contact exists, the second argument its kind. False
    // therefore means that Ann is gone from the book, not that she is a person.
    EXPECT_FALSE(dm->GetIsCompany(ann, isCompany));
    // Read again from the book, so the result does not rest on the rows the window kept.
    people.ListByCategory(0);
    EXPECT_EQ(Texts(people), (QStringList{"John Smith", "Zoë Brown"}));
}

TEST_F(LegacyListWindowsTest, TheInitialsWindowShowsTheInitialsOfTheVisiblePersons) {
    TFmInitial initials;
    // Handing over the module also fills the grid, so the letters can be checked at once.
    initials.SetContactLists(dm.get());
    for (const char* letter : {"A", "J", "Z"}) EXPECT_TRUE(initials.InitialGrid1->HasLetter(letter)) << letter;
    EXPECT_FALSE(initials.InitialGrid1->HasLetter("H")) << "the hidden person's";
}

TEST_F(LegacyListWindowsTest, ThePeopleListAndTheInitialsSortByTheUnicodeCollationRules) {
    for (const char* name : {"Zeller", "Łukasz", "Åberg"}) AddPerson(QString::fromUtf8(name));
    TFmNav people;
    people.SetDataSources(dm.get(), dm.get());
    // On a window that has listed nothing yet, -1 lists everyone.
    people.ListByCategory(-1);
    EXPECT_EQ(Texts(people), (QStringList{"Åberg", "Ann Lee", "John Smith", "Łukasz", "Zeller", "Zoë Brown"}));
    TFmInitial initials;
    initials.SetContactLists(dm.get());
    EXPECT_EQ(initials.InitialGrid1->Initials, (QStringList{"", "A", "Å", "J", "Ł", "Z"}));
}

TEST_F(LegacyListWindowsTest, IdsBeyondTheLayoutsRangeAreRefusedAtTheEntry) {
    // Widened before the 1 is added, because the sum would overflow in 32 bits. The result is
    // 2147483648, the first id that does not fit.
    const qint64 tooLarge = qint64(std::numeric_limits<qint32>::max()) + 1;
    // Refused and not cut to 32 bits: cut down, 2147483648 would become a negative number and the
    // query would run with a wrong id.
    EXPECT_THROW(dm->OpenContactsInCategory(false, tooLarge), EAppError);
    bool isCompany = false;
    EXPECT_THROW(dm->GetIsCompany(tooLarge, isCompany), EAppError);
    QString why;
    // Deleting reports by its result and the text in why and does not throw, so a caller with
    // several contacts can go on to the next. The text names the id that was refused.
    EXPECT_FALSE(dm->DeleteContact(true, TContactId(tooLarge), &why));
    EXPECT_TRUE(why.contains(QString::number(tooLarge))) << why.toStdString();
    // An id of the layout goes through.
    EXPECT_TRUE(dm->GetIsCompany(qint64(acme), isCompany));
    EXPECT_TRUE(isCompany);
}
