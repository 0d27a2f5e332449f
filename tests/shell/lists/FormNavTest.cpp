// The people and companies lists over the fixture address book: what each
// source lists, selection, e-mail and text collection, and what reaches the
// form factory when a contact is opened, viewed or deleted.
#include "app/ComFormFactory.h"
#include "lists/FormInitial.h"
#include "lists/FormNav.h"
#include "lists/InitialGrid.h"
#include "ListFormsFixture.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The editor, the quick view and the category dialog do not exist here: the
// factory records what it was asked.
class TRecordingFactory : public TFormFactory {
public:
    // Each override adds one line in the order it is called, so a test can compare a whole
    // sequence of requests at once. Tests that run in several steps empty the list between them;
    // otherwise calls from an earlier step would count in the next comparison.
    QStringList Calls;
    // No editor is made, so code that opens a contact has to cope with a null result. An Id of -1
    // stands for a new contact, and the lists pass it when they add one or have none to open.
    TFmPeople* ShowPerson(qint64 Id) override {
        Calls << QStringLiteral("ShowPerson %1").arg(Id);
        return nullptr;
    }
    TFmCompany* ShowCompany(qint64 Id) override {
        Calls << QStringLiteral("ShowCompany %1").arg(Id);
        return nullptr;
    }
    void QuickViewContact(qint64 Id) override { Calls << QStringLiteral("QuickViewContact %1").arg(Id); }
    // The ids are joined with commas in the order they arrive, and the bool is written as a
    // number: people 2 and 1 give "DefineCategoriesOfContacts 2,1 0", company 6 gives
    // "DefineCategoriesOfContacts 6 1".
    void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) override {
        Calls << QStringLiteral("DefineCategoriesOfContacts %1 %2").arg(Ids.join(QLatin1Char(','))).arg(IsCompany);
    }
    // The contact an editor of either kind shows; none is open by default.
    std::optional<qint64> EditorShows;
    // The kind is ignored, so one value answers for both editors. It tells three cases apart: no
    // value means no open editor, -1 an editor on a new contact, any other number the contact the
    // editor still holds.
    std::optional<qint64> EditorContactId(bool) override { return EditorShows; }
};

// Takes row positions in the shown order, not contact ids. The old selection is dropped first,
// because the Select flag only adds rows. The current row is not moved; SetCurrent does that.
void Select(TFmNav* list, const QList<int>& rows) {
    list->LstPeople->ClearSelection();
    for (int row : rows)
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(row), QItemSelectionModel::Select);
}

// NoUpdate moves the current row without touching the selection, so a test can tell actions that
// work on the current contact from those that work on the selected ones.
void SetCurrent(TFmNav* list, int row) {
    list->LstPeople->selectionModel()->setCurrentIndex(list->LstPeople->Items()->index(row),
                                                        QItemSelectionModel::NoUpdate);
}

} // namespace

// The recording factory is the fixture's own form factory, so what the lists ask for ends up in
// factory.Calls instead of opening real windows.
class FormNavTest : public ListFormsTest<TRecordingFactory> {
protected:
    // Category 0 stands for all contacts of the kind.
    TFmNav* People() { return factory.ShowPeopleList(0); }
    TFmNavCompany* Companies() { return factory.ShowCompaniesList(0); }

    // Answers have to be put into Buttons before the action that asks; the questions and reports
    // that came up can be read from Messages afterwards.
    TScriptedPrompter prompter;
};

TEST_F(FormNavTest, EachListShowsTheVisibleContactsOfItsKindSorted) {
    TFmNav* people = People();
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(Texts(people), (QStringList{"Ann Lee", "John Smith", "Zoë Brown"}));
    // Ids come in the order of the rows, not by number: Ann is 2, John 1 and Zoë 3.
    EXPECT_EQ(people->ListedIds(), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(people->windowTitle(), "People");

    TFmNavCompany* companies = Companies();
    ASSERT_NE(companies, nullptr);
    EXPECT_EQ(Texts(companies), (QStringList{"Acme Ltd", "Beta Corp"}));
    EXPECT_EQ(companies->windowTitle(), "Companies");
    // TFmNavCompany is a kind of TFmNav, so with both windows open the search has to go by the
    // exact class. A search that accepted derived windows could return the companies list for
    // TFmNav.
    EXPECT_EQ(factory.FindForm<TFmNavCompany>(), companies);
    EXPECT_EQ(factory.FindForm<TFmNav>(), people);

    // By surname, the people list shows "Surname, Givenname" in that order.
    gdm->SetListBySurname(true);
    // The texts are made when the rows are read, so the new name order needs the list read again.
    // Called on the window itself, -1 lists everyone, unlike the factory's ShowPeopleList(-1),
    // which leaves an open list as it is.
    people->ListByCategory(-1);
    EXPECT_EQ(Texts(people), (QStringList{"Brown, Zoë", "Lee, Ann", "Smith, John"}));
    companies->ListByCategory(-1);
    // The surname setting changes nothing for companies, whose names have no surname part to put
    // first.
    EXPECT_EQ(Texts(companies), (QStringList{"Acme Ltd", "Beta Corp"}));
}

// The windows order names by the Unicode collation rules whatever the
// program's locale: "Åberg" before "Adler" and "Łukasz" before "Zeller", in
// the list, in one that gets a new row, and in the initials window.
TEST_F(FormNavTest, ListsAndInitialsSortByTheUnicodeCollationRules) {
    for (const char* name : {"Zeller", "Łukasz", "Åberg"}) gdm->Writes().InsertNamedContact(QString::fromUtf8(name), false);
    // A plain comparison by character code would put "Åberg" and "Łukasz" behind "Zoë Brown", as Å
    // and Ł have higher codes than Z.
    const QStringList sorted{"Åberg", "Ann Lee", "John Smith", "Łukasz", "Zeller", "Zoë Brown"};
    TFmNav* people = People();
    EXPECT_EQ(Texts(people), sorted);
    // AddRow puts the row in its sorted place and returns that place. "Adler" belongs between
    // "Åberg" at 0 and "Ann Lee", hence 1. The row goes into the list's model and not into the
    // book, so the initials below are unaffected.
    const int place = people->LstPeople->Items()->AddRow({QStringLiteral("Adler"), 99});
    EXPECT_EQ(place, 1);
    TFmInitial* initials = factory.CreatePeopleInitials();
    ASSERT_NE(initials, nullptr);
    // Å and Ł are letters of their own, placed next to A and after J, while Zeller and Zoë share
    // one Z. The empty first entry stands for all contacts.
    EXPECT_EQ(initials->InitialGrid1->Initials, (QStringList{"", "A", "Å", "J", "Ł", "Z"}));
}

TEST_F(FormNavTest, SourcesListTheirContactsAndNeverTheHiddenOne) {
    struct Case {
        const char* name;
        bool company;
        std::function<void(TFmNav*)> list;
        QStringList expected;
    };
    // Each case names a source, the kind of window it runs on and the exact rows in order. The
    // cases with an empty result matter as much as the others: a source that finds nothing must
    // empty the list, not leave the old rows.
    const QList<Case> cases = {
        {"all people", false, [](TFmNav* l) { l->ListByCategory(-1); }, {"Ann Lee", "John Smith", "Zoë Brown"}},
        {"category Friends holds John and the hidden person", false, [](TFmNav* l) { l->ListByCategory(Friends); },
         {"John Smith"}},
        {"category School", false, [](TFmNav* l) { l->ListByCategory(School); }, {"Ann Lee"}},
        {"Friends with its sub-category", false,
         [](TFmNav* l) { l->ListByCategoryIds({"1", "2"}); }, {"Ann Lee", "John Smith"}},
        {"no category ids lists all", false, [](TFmNav* l) { l->ListByCategoryIds({}); },
         {"Ann Lee", "John Smith", "Zoë Brown"}},
        {"initial Z", false, [](TFmNav* l) { l->ListByInitial("Z"); }, {"Zoë Brown"}},
        {"initial of the hidden person", false, [](TFmNav* l) { l->ListByInitial("H"); }, {}},
        {"empty initial lists all", false, [](TFmNav* l) { l->ListByInitial(""); },
         {"Ann Lee", "John Smith", "Zoë Brown"}},
        {"every person has a category", false, [](TFmNav* l) { l->ListWithoutCategory(); }, {}},
        {"company category Suppliers", true, [](TFmNav* l) { l->ListByCategory(Suppliers); }, {"Acme Ltd"}},
        {"companies by initial", true, [](TFmNav* l) { l->ListByInitial("B"); }, {"Beta Corp"}},
        {"companies without category", true, [](TFmNav* l) { l->ListWithoutCategory(); }, {"Beta Corp"}},
    };
    for (const Case& c : cases) {
        // The windows stay open from case to case, so every source has to replace the rows that
        // were there before and may not add to them.
        TFmNav* list = c.company ? static_cast<TFmNav*>(Companies()) : People();
        c.list(list);
        EXPECT_EQ(Texts(list), c.expected) << c.name;
        EXPECT_FALSE(list->ListedIds().contains("4")) << c.name;
    }
}

TEST_F(FormNavTest, KeepingTheItemsStillRefreshesTheCountAndEmptiesTheSearch) {
    // Both settings are made before the window opens, so the list already comes up with its count
    // and its search edit.
    settings->ShowCount = true;
    settings->QuickSearchName = true;
    TFmNav* people = factory.ShowPeopleListByInitial("J");
    EXPECT_EQ(people->windowTitle(), "People  (1)");
    // A single character is taken as an initial, so this replaces John with Ann. The count stays
    // 1, but for another contact.
    people->EdSearch->setText("A");
    EXPECT_EQ(Texts(people), (QStringList{"Ann Lee"}));

    // An open list asked for category -1 keeps what it shows.
    factory.ShowPeopleList(-1);
    // Emptying the search edit is itself a change of its text. It must not start a new listing, or
    // Ann's row would give way to all three people.
    EXPECT_EQ(Texts(people), (QStringList{"Ann Lee"}));
    EXPECT_EQ(people->windowTitle(), "People  (1)");
    EXPECT_TRUE(people->EdSearch->text().isEmpty());

    // The count turned off since (the options, an imported file's settings): no old count stays.
    settings->ShowCount = false;
    // Category 0 does list again, unlike the -1 above, so all three people are back, and the
    // caption is built anew without the count.
    people->ListByCategory(0);
    EXPECT_EQ(people->windowTitle(), "People");
    EXPECT_EQ(Texts(people).size(), 3);
}

TEST_F(FormNavTest, QuickSearchGoesFromInitialToNameSearchAndKeepsTheLastResult) {
    settings->QuickSearchName = true;
    TFmNav* people = People();
    // isHidden tells whether the edit itself was hidden. isVisible would also be false when merely
    // the window around it is not on the screen.
    ASSERT_FALSE(people->EdSearch->isHidden());
    people->EdSearch->setText("z");
    EXPECT_EQ(Texts(people), (QStringList{"Zoë Brown"})) << "one character: its upper case as initial";
    people->EdSearch->setText("p");
    EXPECT_TRUE(Texts(people).isEmpty()) << "the hidden person's initial lists nothing";
    // The second character switches from the initial to the name search, which finds the text
    // anywhere in the name and in either case: "pe" is found in "Hidden Person".
    people->EdSearch->setText("pe");
    EXPECT_EQ(Texts(people), (QStringList{"Hidden Person"})) << "the name search ignores the mask";
    // Clearing the edit starts no listing, so the last result stays until a source is chosen.
    people->EdSearch->clear();
    EXPECT_EQ(Texts(people), (QStringList{"Hidden Person"}));

    TFmNavCompany* companies = Companies();
    // Set in one go, the text has more than one character and goes straight to the name search,
    // which finds "corp" in the second word of the name.
    companies->EdSearch->setText("corp");
    EXPECT_EQ(Texts(companies), (QStringList{"Beta Corp"}));
}

TEST_F(FormNavTest, SelectionGivesIdsEmailsAndTextAndIsClearedAfterwards) {
    TFmNav* people = People();
    EXPECT_TRUE(people->SelectedIds().isEmpty());
    Select(people, {0, 2});
    // Rows 0 and 2 are Ann and Zoë, whose ids are 2 and 3.
    EXPECT_EQ(people->SelectedIds(), (QStringList{"2", "3"}));
    EXPECT_EQ(factory.GetSelectedPeopleIds(), (QStringList{"2", "3"}));
    // No value means that there is no window to ask. An open list with nothing selected would
    // answer with an empty list instead, so callers can tell the two apart.
    EXPECT_EQ(factory.GetSelectedCompaniesIds(), std::nullopt) << "no companies list is open";

    // The text of several contacts is that of each one, joined in list order, so it can be put
    // together here from the single lookups.
    const QStringList expectedText = gdm->Lookups().GetContactText(Ann) + gdm->Lookups().GetContactText(Zoe);
    // True takes the selected contacts, false all that are listed. The selection is used up by the
    // call, so a second call would need a new one.
    std::unique_ptr<QStringList> text = people->ContactsAsText(true);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expectedText);
    EXPECT_TRUE(people->SelectedIds().isEmpty());

    Select(people, {0, 1, 2});
    QString without;
    QStringList names, emails;
    EXPECT_TRUE(people->GetEmails(without, names, emails, true));
    EXPECT_EQ(names, (QStringList{"Ann Lee", "John Smith"}));
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(emails.size(), 2);
    EXPECT_EQ(emails[0], "ann@example.org");
    // John has three addresses and one is taken for him. Which one is left open here, so that the
    // test does not depend on the order of his fields.
    EXPECT_TRUE(QStringList({"john@example.com", "j.smith@acme.example", "jsmith@acme.example"}).contains(emails[1]));
    // Contacts without an address are gathered by name in this text, each followed by "; ".
    EXPECT_EQ(without, "Zoë Brown; ");
    EXPECT_TRUE(people->SelectedIds().isEmpty());

    // Nothing selected and nothing listed give empty answers.
    without.clear();
    names.clear();
    emails.clear();
    EXPECT_FALSE(people->GetEmails(without, names, emails, true));
    EXPECT_TRUE(names.isEmpty() && emails.isEmpty() && without.isEmpty());
    // Every person has a category, so this empties the list. CurrentId then gives -1, the same
    // value that stands for a new contact.
    people->ListWithoutCategory();
    EXPECT_EQ(people->CurrentId(), -1);
    // Even for an empty list the result is an object that can be read, not null.
    EXPECT_TRUE(people->ContactsAsText(false)->isEmpty());
}

TEST_F(FormNavTest, OpeningAndViewingAskTheFactoryForTheListsKind) {
    TFmNav* people = People();
    TFmNavCompany* companies = Companies();
    // Row 1 is John with id 1 in the people list and Beta Corp with id 6 in the companies list.
    // Nothing is selected: editing and viewing go by the current row.
    SetCurrent(people, 1);
    SetCurrent(companies, 1);
    people->A_Edit->trigger();
    companies->A_Edit->trigger();
    people->QuickViewCurrent();
    people->A_Add->trigger();
    companies->A_Add->trigger();
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPerson 1", "ShowCompany 6", "QuickViewContact 1", "ShowPerson -1",
                                          "ShowCompany -1"}));

    // Empty lists start a new contact of their kind.
    factory.Calls.clear();
    people->ListWithoutCategory();
    companies->ListByInitial("Q");
    people->EditCurrent();
    companies->EditCurrent();
    // With no contact to view, the quick view also turns into a new contact in the editor. That is
    // why each kind appears twice in the calls below.
    people->QuickViewCurrent();
    companies->QuickViewCurrent();
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPerson -1", "ShowCompany -1", "ShowPerson -1", "ShowCompany -1"}));

    // While a contact is being handed over, nothing follows the quick view.
    factory.Calls.clear();
    // The list was emptied above. With its rows back there is a contact to view, so the silence
    // that follows comes from the flag and not from an empty list.
    people->ListByCategory(0);
    settings->ShowingContact = true;
    people->QuickViewCurrent();
    people->ShowContactOfSameKind(Ann);
    EXPECT_TRUE(factory.Calls.isEmpty());
    settings->ShowingContact = false;
    // With the flag down again the request goes through. The flag must also be down afterwards,
    // although the factory returned no editor; left up, it would silence the lists from then on.
    companies->ShowContactOfSameKind(Beta);
    EXPECT_EQ(factory.Calls, (QStringList{"ShowCompany 6"}));
    EXPECT_FALSE(settings->ShowingContact);
}

TEST_F(FormNavTest, EnterOpensUnlessTheQuickViewFollowsDoubleClickAlwaysOpens) {
    TFmNav* people = People();
    // The rows get their place on the screen when the window is shown, and the clicks below are
    // aimed at those places.
    people->show();
    SetCurrent(people, 0);
    QTest::keyClick(people->LstPeople, Qt::Key_Return);
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPerson 2"}));

    // With the quick view shown, Enter no longer opens the current contact, though the same key
    // did so just before.
    settings->QuickViewShown = true;
    factory.Calls.clear();
    QTest::keyClick(people->LstPeople, Qt::Key_Return);
    EXPECT_TRUE(factory.Calls.isEmpty());
    // visualRect counts from the corner of the viewport, so the clicks are sent to the viewport
    // and not to the list around it.
    const QPoint centre = people->LstPeople->visualRect(people->LstPeople->Items()->index(2)).center();
    QTest::mouseClick(people->LstPeople->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(people->LstPeople->viewport(), Qt::LeftButton, {}, centre);
    // The single clicks may add quick view calls of their own while it is shown, so the test looks
    // for the opening among the calls and does not compare the whole list.
    EXPECT_TRUE(factory.Calls.contains("ShowPerson 3")) << factory.Calls.join(", ").toStdString();
}

TEST_F(FormNavTest, ClickingMakesTheContactTheSelectedOneOfItsKind) {
    TFmNav* people = People();
    TFmNavCompany* companies = Companies();
    people->show();
    companies->show();
    QTest::mouseClick(people->LstPeople->viewport(), Qt::LeftButton, {},
                      people->LstPeople->visualRect(people->LstPeople->Items()->index(1)).center());
    QTest::mouseClick(companies->LstPeople->viewport(), Qt::LeftButton, {},
                      companies->LstPeople->visualRect(companies->LstPeople->Items()->index(0)).center());
    // The book keeps one selected contact for each kind, so the later click on Acme leaves John in
    // place.
    EXPECT_EQ(gdm->Lookups().SelectedPersonId(), John);
    EXPECT_EQ(gdm->Lookups().SelectedCompanyId(), Acme);

    // With the quick view shown, the click also shows the contact there.
    settings->QuickViewShown = true;
    QTest::mouseClick(people->LstPeople->viewport(), Qt::LeftButton, {},
                      people->LstPeople->visualRect(people->LstPeople->Items()->index(2)).center());
    // One call in all: the two clicks made before the quick view was shown asked the factory for
    // nothing.
    EXPECT_EQ(factory.Calls, (QStringList{"QuickViewContact 3"}));
}

TEST_F(FormNavTest, CategoriesOfTheSelectedGoToTheDialogOfTheKind) {
    TFmNav* people = People();
    TFmNavCompany* companies = Companies();
    Select(people, {0, 1});
    Select(companies, {1});
    people->A_Categories->trigger();
    companies->A_Categories->trigger();
    // The ids keep the order of the rows, 2 before 1, and the last number is the company flag.
    EXPECT_EQ(factory.Calls, (QStringList{"DefineCategoriesOfContacts 2,1 0", "DefineCategoriesOfContacts 6 1"}));
    EXPECT_TRUE(people->SelectedIds().isEmpty());
}

TEST_F(FormNavTest, UpdateListItemKeepsTheListInStepWithTheEditor) {
    TFmNav* people = People();
    // True says that the contact is new: its row is added in the sorted place and becomes the
    // current one.
    factory.UpdatePeopleListItem("Bob Marsh", true, 50);
    EXPECT_EQ(Texts(people), (QStringList{"Ann Lee", "Bob Marsh", "John Smith", "Zoë Brown"}));
    EXPECT_EQ(people->CurrentId(), 50);

    // False looks for the row by id and gives it the new text. John's row has to move as well,
    // from third place to first, to keep the list sorted.
    factory.UpdatePeopleListItem("Adam Smith", false, John);
    EXPECT_EQ(Texts(people), (QStringList{"Adam Smith", "Ann Lee", "Bob Marsh", "Zoë Brown"}));
    EXPECT_EQ(people->ListedIds().first(), "1");

    // An id that is not listed adds no row unless it is given as new, so a change to a contact
    // that this list does not show leaves it alone.
    factory.UpdatePeopleListItem("Nobody", false, 999);
    EXPECT_EQ(Texts(people).size(), 4);
    EXPECT_FALSE(Texts(people).contains("Nobody"));
}

TEST_F(FormNavTest, ConfirmedDeletionStartsANewContactThenRemovesContactsAndItems) {
    TFmNav* people = People();
    Select(people, {0, 2});
    // The answer has to be waiting before the action starts, because the question comes up while
    // trigger runs.
    prompter.Buttons << mrNo;
    people->A_Delete->trigger();
    EXPECT_EQ(prompter.Messages, (QStringList{"Are you going to delete contacts (total: 2) ?"}));
    // After "No" the selection stays too, and the next two attempts rely on it: they delete the
    // same rows 0 and 2 without selecting again.
    EXPECT_EQ(Texts(people).size(), 3);
    EXPECT_TRUE(factory.Calls.isEmpty());

    // An editor that stays on one of the contacts (the user kept its changes) stops the deletion.
    factory.EditorShows = qint64(2);
    prompter.Buttons << mrYes;
    people->A_Delete->trigger();
    // The editor is asked to start a new contact before anything is deleted. Then it is asked what
    // it shows, and since that is still Ann, both contacts stay.
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPerson -1"}));
    EXPECT_EQ(Texts(people).size(), 3);

    factory.Calls.clear();
    // The editor has now moved on to a new contact, so nothing that it holds is about to be
    // deleted and the deletion goes ahead.
    factory.EditorShows = qint64(-1);
    prompter.Buttons << mrYes;
    people->A_Delete->trigger();
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPerson -1"}));
    EXPECT_EQ(Texts(people), (QStringList{"John Smith"}));
    // OpenRead gives the number of rows found, so 0 means that both are gone from the book and not
    // just from the list.
    EXPECT_EQ(gdm->OpenRead("select Id from People where Id in (2, 3)"), 0);

    // Without an open editor none is opened for the deletion.
    factory.Calls.clear();
    factory.EditorShows.reset();
    Select(people, {0});
    prompter.Buttons << mrYes;
    people->A_Delete->trigger();
    EXPECT_TRUE(factory.Calls.isEmpty());
    EXPECT_TRUE(Texts(people).isEmpty());
}

TEST_F(FormNavTest, AContactThatCouldNotBeDeletedKeepsItsItem) {
    // The trigger refuses to delete id 2 and lets all others go. The SET TERM lines make ^ the end
    // mark for a while, since the trigger's own body contains semicolons.
    gdm->ExecScript(QStringLiteral("CREATE EXCEPTION E_KEEP_ANN 'Ann stays';\n"
                                "SET TERM ^ ;\n"
                                "CREATE TRIGGER KEEP_ANN FOR People BEFORE DELETE AS BEGIN "
                                "IF (OLD.Id = 2) THEN EXCEPTION E_KEEP_ANN; END^\n"
                                "SET TERM ; ^\n"));
    TFmNav* people = People();
    Select(people, {0, 2});
    prompter.Buttons << mrYes;
    people->A_Delete->trigger();
    // Contacts are deleted one by one: Ann's failure does not bring Zoë back, and just the rows of
    // deleted contacts leave the list.
    EXPECT_EQ(Texts(people), (QStringList{"Ann Lee", "John Smith"}));
    EXPECT_EQ(gdm->OpenRead("select Id from People where Id = 2"), 1);
    EXPECT_EQ(gdm->OpenRead("select Id from People where Id = 3"), 0);
    // The question comes first and the report second. The size is asserted because the next line
    // reads the second message.
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages[1], "Some contacts could not be deleted (total: 1).");
}

TEST_F(FormNavTest, RefreshListsAllAgainAndClosedListsAreLeftAlone) {
    // With no people list open there is nothing to refresh, and no window is made for it.
    factory.RefreshPeopleList();
    EXPECT_EQ(factory.FindForm<TFmNav>(), nullptr);
    factory.ShowPeopleListWithoutCategory();
    TFmNav* people = factory.FindForm<TFmNav>();
    ASSERT_NE(people, nullptr);
    EXPECT_TRUE(Texts(people).isEmpty());
    // A refresh does not repeat the last source: the list without category was empty, and now
    // everyone is listed.
    factory.RefreshPeopleList();
    EXPECT_EQ(Texts(people).size(), 3);
    // The open window is used again for another source, hence the same pointer.
    EXPECT_EQ(factory.ShowPeopleListByCategories({"3"}), people);
    EXPECT_EQ(Texts(people), (QStringList{"Zoë Brown"}));
}

// A list longer than its first chunk: the lazily read list gives the same
// ids, selection, e-mails and initial lists as the same list read whole. A
// small chunk makes each list, those by initial too, many chunks long.
TEST_F(FormNavTest, ALazilyReadListAnswersLikeOneReadWhole) {
    const int kChunk = 40;
    // 7 * 4 * 40 makes 1120 persons. Each of the seven given names gets 160 of them, so a list by
    // initial is at least four chunks long too.
    const int kPersons = 7 * 4 * kChunk;
    const char* const given[] = {"ann", "Ünal", "Zoë", "émile", "Bob", "Åsa", "Chloé"};
    gdm->StartTransaction();
    for (int i = 0; i < kPersons; ++i) {
        const QString g = QString::fromUtf8(given[i % 7]);
        const QString name = QStringLiteral("%1 Test %2").arg(g).arg(i);
        // The initial is stored in upper case although some names are not: "ann" is filed under
        // "A" and "émile" under "É".
        const TContactId id = gdm->Writes().InsertPerson(name, "Test", g, "", g.left(1).toUpper(), "", "");
        // Twelve persons get an address, i = 0, 100 and so on to 1100. As 100 leaves 2 when
        // divided by 7, they fall on all seven names and so lie scattered over the sorted list,
        // well beyond its first chunk.
        if (i % 100 == 0) {
            const TSectionId section = gdm->Writes().InsertSection("Work", "", 0, id);
            gdm->Writes().InsertField("Email", QStringLiteral("p%1@example.org").arg(i), 0, section, id);
        }
    }
    gdm->Commit();
    // Makes the list to compare with: the query is read to its end and all rows are set at once.
    // The window does not come from the factory, so it has to be given its data sources here.
    const auto wholeList = [&](const std::function<std::unique_ptr<TReadQuery>(TGDm&)>& query) {
        auto list = std::make_unique<TFmNav>();
        list->SetDataSources(&gdm->Lookups(), &gdm->Writes());
        QList<TContactListRow> rows;
        gdm->Lookups().FillContactList(rows, query(*gdm), false);
        list->LstPeople->Items()->SetRows(rows);
        return list;
    };
    // Puts names and addresses into one string for comparing. Of the contacts without an address
    // just the length of the text is kept.
    const auto emails = [](TFmNav& list, bool selected) {
        QString without;
        QStringList names, addresses;
        list.GetEmails(without, names, addresses, selected);
        return names.join(',') + '|' + addresses.join(',') + '|' + QString::number(without.size());
    };
    auto whole = wholeList([](TGDm& d) { return d.Lookups().QueryContactsInCategory(false, 0); });
    // The three visible people of the fixture come on top, 1123 in all.
    ASSERT_EQ(whole->LstPeople->Count(), kPersons + 3);

    TFmNav* lazy = People();
    EXPECT_LT(lazy->LstPeople->Count(), kPersons);
    // The new chunk size is set on an open list, so the list is started again below to be read
    // with it from the beginning.
    lazy->LstPeople->Items()->SetChunk(kChunk);
    lazy->ListByCategory(0);
    // The count is checked before ListedIds, because asking for all ids makes the list read the
    // rest.
    EXPECT_EQ(lazy->LstPeople->Count(), TContactListModel::kFirstChunk);
    EXPECT_EQ(lazy->ListedIds(), whole->ListedIds());
    EXPECT_EQ(Texts(lazy), Texts(whole.get()));

    // Listing again takes the list back to its first chunk. Without this, selectAll would meet a
    // list already read whole, and the test would show nothing about lazy reading.
    lazy->ListByCategory(0);
    lazy->LstPeople->selectAll();
    whole->LstPeople->selectAll();
    EXPECT_EQ(lazy->SelectedIds(), whole->SelectedIds());
    EXPECT_EQ(lazy->SelectedIds().size(), kPersons + 3);

    // Started afresh again, so that collecting the e-mails has to fetch the unread rows itself.
    lazy->ListByCategory(0);
    EXPECT_EQ(emails(*lazy, false), emails(*whole, false));

    // The rest comes in while the program is idle.
    lazy->ListByCategory(0);
    // Idle reading waits while the window is not yet on the screen, which on a
    // loaded machine can take a while: wait on the clock, not on a count.
    QElapsedTimer waited;
    waited.start();
    while (!lazy->LstPeople->Items()->FullyRead() && waited.elapsed() < 30000) QTest::qWait(5);
    EXPECT_TRUE(lazy->LstPeople->Items()->FullyRead());
    EXPECT_EQ(lazy->LstPeople->Count(), kPersons + 3);

    for (const char* initial : {"Ü", "A", "Z"}) {
        lazy->ListByInitial(initial);
        auto byInitial = wholeList([&](TGDm& d) { return d.Lookups().QueryContactsByInitial(initial, false); });
        EXPECT_EQ(lazy->ListedIds(), byInitial->ListedIds()) << initial;
        // Makes sure that the comparison means something: a list that fitted into the first chunk
        // and one more would hardly be read lazily.
        EXPECT_GT(byInitial->LstPeople->Count(), TContactListModel::kFirstChunk + kChunk) << initial;
    }

    // The caption counts the whole list before it is read.
    settings->ShowCount = true;
    lazy->ListByCategory(0);
    // A few rounds of events let the waiting work run, without waiting for all rows as above.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(lazy->windowTitle(), QStringLiteral("People  (%1)").arg(kPersons + 3));
}
