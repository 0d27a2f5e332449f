// The relationship tabs of the contact editors, the relationship dialog and
// the batch processing window on a book of the legacy layout, opened by the
// legacy form factory: the current edition's windows over the legacy data
// module, driven as the user drives them (the factory's list windows to
// choose from, the real dialog answered), with the rows of PeopleCompany,
// Sections and SectionFields read back after each step.

#include "LegacyTestBook.h"

#include "DbSettings.h"

#include "EditorDialogs.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "RelationshipTabs.h"
#include "../editor/RelationshipTabsProbe.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"
#include "FormFactory.h"
#include "base/Exceptions.h"
#include "lists/FormNav.h"
#include "options/FormBatchProcessing.h"
#include "options/FormOptions.h"
#include "options/FormLegacyDateFormat.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

using legacy::TLegacyId;
using TTab = TRelationshipTabs::TTab;

// One answer to the relationship dialog, if the next command opens it.
struct TAnswer {
    // Put into the dialog's box before it is closed, whatever Ok says; an empty text accepted
    // stands for a link without a name.
    QString Typed;
    // Defaults to accepting, so {{"CEO"}} types and confirms while {"Owner", false} types and then
    // cancels.
    bool Ok = true;
};

// Each test gets a fresh set of three people and two companies and a form factory over the same
// data module. The tests drive windows from the factory and then compare three things: the table
// rows from Links(), the dialogs recorded in Shown and Offered, and the texts the prompter
// collected.
class LegacyRelationshipTest : public LegacyBookWithSettingsTest, protected TRelationshipTabsProbe {
protected:
    void SetUp() override {
        LegacyBookWithSettingsTest::SetUp();
        // The data module reads the settings object itself from here on, so a test that flips
        // EnableMultiRel later changes the rule at once, without another call.
        dm->FollowSettings(*settings);
        ann = AddPerson(QStringLiteral("Ann Lee"));
        zoe = AddPerson(QStringLiteral("Zoë O'Brien"));
        bob = AddPerson(QStringLiteral("Bob Roe"));
        acme = AddCompany(QStringLiteral("Acme \"Söhne\" GmbH"));
        beta = AddCompany(QStringLiteral("Beta Corp"));
        forms = std::make_unique<legacy::TFormFactory>(dm.get());
    }
    void TearDown() override {
        // The factory was given a bare pointer to dm, so its windows must go before the base class
        // ends its part of the test.
        forms.reset();
        LegacyBookWithSettingsTest::TearDown();
    }

    // The rows of PeopleCompany as "main>subentry:relat" by name, in order;
    // a null Relat reads "<null>".
    QStringList Links() {
        QStringList rows;
        // People holds companies as well as persons, hence the two joins on it. The coalesce keeps
        // two unnamed kinds apart: an empty Relat leaves nothing after the colon, as in "Bob
        // Roe>Beta Corp:", while a null one ends in ":<null>". Sorting by both names and the
        // relationship makes the result independent of the order in which links were written.
        auto q = dm->OpenQuery("select m.FullName, s.FullName, coalesce(pc.Relat, '<null>') from PeopleCompany pc "
                               "join People m on m.Id = pc.Main join People s on s.Id = pc.SubEntry "
                               "order by 1, 2, 3");
        for (q->First(); !q->Eof(); q->Next())
            rows << q->Fields(0).AsString() + u'>' + q->Fields(1).AsString() + u':' + q->Fields(2).AsString();
        return rows;
    }
    // The people or companies list window of the factory, with the named
    // contacts selected (the last one current), as the user leaves it.
    static void Choose(TFmNav* list, const QStringList& chosen) {
        // A failed assertion here leaves this helper but not the calling test, since it returns
        // from the current function.
        ASSERT_NE(list, nullptr);
        // The loop below sees just the rows the model already holds, so they are fetched before
        // rowCount is asked.
        list->LstPeople->Items()->FetchAll();
        // The loop adds to the selection, so what an earlier call chose has to be dropped first.
        list->LstPeople->ClearSelection();
        auto* model = list->LstPeople->Items();
        // Select adds the row and makes it current in one step. The rows are walked in list order,
        // so the current contact is the last match in the window, not the last name in chosen. A
        // name that is not in the list is passed over without a failure.
        for (int row = 0; row < model->rowCount(); ++row)
            if (chosen.contains(model->index(row).data().toString()))
                list->LstPeople->selectionModel()->setCurrentIndex(model->index(row), QItemSelectionModel::Select);
    }
    // Persons and companies are chosen in separate windows, so a test can hold a choice in both at
    // the same time.
    void ChoosePeople(const QStringList& chosen) { Choose(forms->ShowPeopleList(0), chosen); }
    void ChooseCompany(const QString& chosen) { Choose(forms->ShowCompaniesList(0), {chosen}); }
    // Runs the command; each answer goes to one relationship dialog it opens.
    // Shown gets, per answer, what the dialog showed ("name|is|initial|of|name"
    // and its choices), or "<not asked>".
    void Run(QAction* command, std::initializer_list<TAnswer> answers = {}) {
        // The timers are armed before the command runs, because trigger() does not return while a
        // modal dialog is open. A zero timer fires as soon as an event loop turns, which is the
        // dialog's own loop if one opens, or else the processEvents below.
        for (const TAnswer& answer : answers)
            QTimer::singleShot(0, [this, answer] {
                // Null both when nothing modal is open and when the modal window is of another
                // type; either counts as not asked.
                auto* dialog = qobject_cast<TFmRelationship*>(QApplication::activeModalWidget());
                if (!dialog) {
                    Shown << QStringLiteral("<not asked>");
                    return;
                }
                // Taken before the text is typed, so the middle part is the name the dialog
                // started with. A new link reads "Ann Lee|is||of|Beta Corp", a rename of an Owner
                // link "Ann Lee|is|Owner|of|Beta Corp".
                Shown << QStringList{dialog->LbA->text(), dialog->LbIs->text(), dialog->Listbox->currentText(),
                                     dialog->LbOf->text(), dialog->LbB->text()}
                                 .join(u'|');
                // Overwritten by each dialog, unlike Shown, which grows; it keeps its old value
                // when no dialog opened.
                Offered = dialog->Choices();
                // Typed even if the dialog is then rejected, so a cancel also shows that the typed
                // name is dropped.
                dialog->Listbox->setCurrentText(answer.Typed);
                answer.Ok ? dialog->accept() : dialog->reject();
            });
        command->trigger();
        // Lets an answer no dialog took run now and record "<not asked>". Left pending, it would
        // fire inside the next command's dialog and answer that one instead.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<legacy::TFormFactory> forms;
    // Messages collects the texts told to the user, and Inputs is the queue of answers for input
    // boxes, used by the batch tests. Most tests end by checking that Messages is empty.
    TScriptedPrompter prompter;
    QStringList Shown;
    QStringList Offered;
    TLegacyId ann = 0, zoe = 0, bob = 0, acme = 0, beta = 0;
};

// ---- The tabs

TEST_F(LegacyRelationshipTest, ACompanyIsLinkedRenamedOpenedAndBrokenThroughItsTab) {
    TFmPeople* editor = forms->ShowPerson(ann);
    ASSERT_NE(editor, nullptr);
    // An editor's Links() is its set of relationship tabs; the bare Links() in these tests is the
    // fixture's and reads the table.
    TRelationshipTabs& tabs = *editor->Links();
    // The link command takes its company from the list window's selection, so the choice comes
    // before the command.
    ChooseCompany(QStringLiteral("Acme \"Söhne\" GmbH"));

    // The umlauts and apostrophes are there to travel through the SQL, the table and the list text
    // and come back unchanged.
    Run(tabs.A_LinkCompany, {{QStringLiteral("Geschäftsführerin 'CEO'")}});
    EXPECT_EQ(Shown, QStringList{"Ann Lee|is||of|Acme \"Söhne\" GmbH"});
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Geschäftsführerin 'CEO'"});
    // The uneven brackets are the expected wording: a link seen from its Main side reads "<name)",
    // and the same link seen from its SubEntry side reads "(name>".
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList{"Acme \"Söhne\" GmbH  <Geschäftsführerin 'CEO')"});
    // The caption carries the number of entries, and drops the parentheses when there are none, as
    // checked after the break below.
    EXPECT_EQ(Caption(*editor, tabs.TabAssociates), "Companies (1)");

    // The dialog offers the stored name and starts from the link's own.
    Select(tabs.LstCompanies, "Acme");
    Run(tabs.A_Relationship, {{QStringLiteral("Owner")}});
    EXPECT_EQ(Shown.last(), "Ann Lee|is|Geschäftsführerin 'CEO'|of|Acme \"Söhne\" GmbH");
    EXPECT_EQ(Offered, QStringList{"Geschäftsführerin 'CEO'"});
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Owner"});
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList{"Acme \"Söhne\" GmbH  <Owner)"});

    // Cancel renames nothing.
    Select(tabs.LstCompanies, "Acme");
    Run(tabs.A_Relationship, {{QStringLiteral("Boss"), false}});
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Owner"});

    // The linked company opens in its own editor.
    Run(tabs.A_EditCompany);
    auto* company = forms->FindForm<TFmCompany>();
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(company->GetContactId(), acme);
    EXPECT_EQ(company->EdFullName->text(), "Acme \"Söhne\" GmbH");
    // An assertion rather than an expectation, because item(0) of an empty list is a null pointer.
    ASSERT_EQ(company->Links()->LstUp->count(), 1);
    EXPECT_EQ(company->Links()->LstUp->item(0)->text(), "Ann Lee  (Owner>");

    Select(tabs.LstCompanies, "Acme");
    Run(tabs.A_BreakLink);
    EXPECT_EQ(Links(), QStringList());
    EXPECT_EQ(tabs.LstCompanies->count(), 0);
    EXPECT_EQ(Caption(*editor, tabs.TabAssociates), "Companies");
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

// The person's and the company's editor are open together: what one links,
// renames or breaks shows at once in the other one's tabs.
TEST_F(LegacyRelationshipTest, ALinkWrittenInOneEditorShowsInTheOtherOpenEditor) {
    // Both editors are open before the first link is written, so what they show later can't come
    // from loading the contact afresh.
    TFmCompany* company = forms->ShowCompany(beta);
    TFmPeople* person = forms->ShowPerson(bob);
    ASSERT_TRUE(company && person);
    TRelationshipTabs& companyTabs = *company->Links();
    TRelationshipTabs& personTabs = *person->Links();

    ChooseCompany(QStringLiteral("Beta Corp"));
    Run(personTabs.A_LinkCompany, {{QStringLiteral("Adviser")}});
    EXPECT_EQ(Texts(companyTabs.LstUp), QStringList{"Bob Roe  (Adviser>"});
    EXPECT_EQ(Caption(*company, companyTabs.TabUp), "Associated (1)");

    Select(personTabs.LstCompanies, "Beta");
    Run(personTabs.A_Relationship, {{QStringLiteral("Owner")}});
    EXPECT_EQ(Texts(companyTabs.LstUp), QStringList{"Bob Roe  (Owner>"});

    // The break is given from the SubEntry side, yet it removes the same row the person's tab
    // shows, so that tab has to empty as well.
    Select(companyTabs.LstUp, "Bob");
    Run(companyTabs.A_BreakAssociatedLink);
    EXPECT_EQ(Texts(personTabs.LstCompanies), QStringList());

    ChoosePeople({QStringLiteral("Bob Roe")});
    Run(companyTabs.A_SelectedPeople);
    EXPECT_EQ(Texts(personTabs.LstCompanies), QStringList{"Beta Corp"});
    EXPECT_EQ(Caption(*person, personTabs.TabAssociates), "Companies (1)");
    // The command came from the company's editor, but the person is still Main. Relat is stored as
    // an empty text, not as null, because this command asks for no name.
    EXPECT_EQ(Links(), QStringList{"Bob Roe>Beta Corp:"});
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

// Links the same pair twice per case. With the preference off, the contact alone decides, so the
// second try is refused before the dialog. With it on, the name decides, so the dialog has to be
// answered first and the refusal can come only after it.
TEST_F(LegacyRelationshipTest, ASecondLinkToTheSameContactFollowsEnableMultiRel) {
    struct Case {
        const char* What;
        bool MultiRel;
        bool Companies;
        // The answers for the first and the second run of the same link command.
        TAnswer First, Second;
        QStringList Shown;
        QStringList Links;
        QStringList Messages;
    };
    // Both tries start from a blank name, even when a link between the two exists, so one text
    // serves for either.
    const QString askAcme = "Ann Lee|is||of|Acme \"Söhne\" GmbH";
    const QString askZoe = "Ann Lee|is||of|Zoë O'Brien";
    // In "off: refused before the name is asked", Owner is stored, the second run opens no dialog,
    // and the list stays at one row with one message. In "on: a second name is a second link",
    // both dialogs open and two rows result, CEO sorted before Owner. A cancelled first try stores
    // nothing, so the second one goes through under either setting.
    const Case cases[] = {
        {"off: refused before the name is asked", false, true, {"Owner"}, {"CEO"}, {askAcme, "<not asked>"},
         {"Ann Lee>Acme \"Söhne\" GmbH:Owner"}, {"The company is in the list already."}},
        {"off: a person", false, false, {"Friend"}, {"Sister"}, {askZoe, "<not asked>"},
         {"Ann Lee>Zoë O'Brien:Friend"}, {"The contact is in the list already."}},
        {"on: a second name is a second link", true, true, {"Owner"}, {"CEO"}, {askAcme, askAcme},
         {"Ann Lee>Acme \"Söhne\" GmbH:CEO", "Ann Lee>Acme \"Söhne\" GmbH:Owner"}, {}},
        {"on: the same name again is refused", true, true, {"Owner"}, {"Owner"}, {askAcme, askAcme},
         {"Ann Lee>Acme \"Söhne\" GmbH:Owner"},
         {"The company is in the list already with the same relationship."}},
        {"on: the same name again, a person", true, false, {"Friend"}, {"Friend"}, {askZoe, askZoe},
         {"Ann Lee>Zoë O'Brien:Friend"}, {"The contact is in the list already with the same relationship."}},
        {"on: cancelled, then linked", true, true, {"Owner", false}, {"CEO"}, {askAcme, askAcme},
         {"Ann Lee>Acme \"Söhne\" GmbH:CEO"}, {}},
        {"off: cancelled, then linked", false, false, {"Friend", false}, {"Sister"}, {askZoe, askZoe},
         {"Ann Lee>Zoë O'Brien:Sister"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The rows go directly by SQL, and the editor is asked for after that. The count check at
        // the end of the loop would notice an entry left over from the case before.
        dm->ExecSql("delete from PeopleCompany");
        settings->EnableMultiRel = c.MultiRel;
        Shown.clear();
        prompter.Messages.clear();
        if (c.Companies) ChooseCompany(QStringLiteral("Acme \"Söhne\" GmbH"));
        else ChoosePeople({QStringLiteral("Zoë O'Brien")});
        TFmPeople* editor = forms->ShowPerson(ann);
        ASSERT_NE(editor, nullptr);
        // The case picks the tab: companies and persons have separate commands and separate lists,
        // with different wording in the refusals.
        QAction* link = c.Companies ? editor->Links()->A_LinkCompany : editor->Links()->A_LinkPeoplePeople;
        Run(link, {c.First});
        Run(link, {c.Second});
        EXPECT_EQ(Shown, c.Shown);
        EXPECT_EQ(Links(), c.Links);
        EXPECT_EQ(prompter.Messages, c.Messages);
        EXPECT_EQ((c.Companies ? editor->Links()->LstCompanies : editor->Links()->LstPeople)->count(),
                  c.Links.size());
    }
}

// The preference as the user sets it: the options dialog over the book's own
// preferences row, read by the start-up's settings reader.
TEST_F(LegacyRelationshipTest, TheOptionsDialogsMultiRelationshipChoiceReachesTheTabs) {
    // The store needs both its data module and the settings object it fills before LoadSettings is
    // called.
    legacy::TDbSettings store;
    store.SetDataModule(dm.get());
    store.SetSettings(settings.get());
    store.LoadSettings();
    // Sets the preference through a new options dialog each time. The handler is armed before
    // Execute, which blocks until the dialog closes. The assertions leave just the lambda they
    // stand in, not the test.
    auto setMultiRel = [&](bool on) {
        TFmOptions dialog;
        dialog.SetMaintenance(dm.get());
        dialog.SetPreferenceStore(&store);
        WhenModal([&](QDialog* shown) {
            auto* check = shown->findChild<QCheckBox*>(QStringLiteral("ChkMultiRel"));
            ASSERT_NE(check, nullptr);
            check->setChecked(on);
            shown->accept();
        });
        ASSERT_TRUE(dialog.Execute());
    };
    ChooseCompany(QStringLiteral("Beta Corp"));
    // Opened before the preference is changed, so the new value has to reach tabs that already
    // exist.
    TFmPeople* editor = forms->ShowPerson(ann);
    ASSERT_NE(editor, nullptr);
    setMultiRel(true);
    Run(editor->Links()->A_LinkCompany, {{QStringLiteral("Owner")}});
    Run(editor->Links()->A_LinkCompany, {{QStringLiteral("CEO")}});
    EXPECT_EQ(Links(), (QStringList{"Ann Lee>Beta Corp:CEO", "Ann Lee>Beta Corp:Owner"}));
    // Switching the preference off removes nothing: the two links made under it stay, and a third
    // is refused although the name Chair is new.
    setMultiRel(false);
    Run(editor->Links()->A_LinkCompany, {{QStringLiteral("Chair")}});
    EXPECT_EQ(Shown.last(), "<not asked>");
    EXPECT_EQ(Links(), (QStringList{"Ann Lee>Beta Corp:CEO", "Ann Lee>Beta Corp:Owner"}));
    EXPECT_EQ(prompter.Messages, QStringList{"The company is in the list already."});
}

// Three rows join the same two contacts: Owner, CEO and one with a null name. A rename must not
// produce a second CEO and must leave the existing CEO row alone, while the null row goes along
// with the rename.
TEST_F(LegacyRelationshipTest, RenameAndBreakTouchTheChosenLinkAndOneWithoutAName) {
    settings->EnableMultiRel = true;
    dm->AddRelationship(ann, acme, "Owner");
    dm->AddRelationship(ann, acme, "CEO");
    // A link of an old book, stored before links had names.
    dm->ExecSql("insert into PeopleCompany (Main, SubEntry) values (?, ?)", {ann, acme});
    TFmPeople* editor = forms->ShowPerson(ann);
    TRelationshipTabs& tabs = *editor->Links();
    // The null name shows as the bare contact name, like an empty one, and comes first in the
    // list.
    EXPECT_EQ(Texts(tabs.LstCompanies), (QStringList{"Acme \"Söhne\" GmbH", "Acme \"Söhne\" GmbH  <CEO)",
                                                     "Acme \"Söhne\" GmbH  <Owner)"}));

    // A name another link of the two has already is refused.
    Select(tabs.LstCompanies, "Acme \"Söhne\" GmbH  <Owner");
    Run(tabs.A_Relationship, {{QStringLiteral("CEO")}});
    EXPECT_EQ(prompter.Messages, QStringList{"The contact is in the list already with the same relationship."});
    // Another name goes to that link and the unnamed one, never to the CEO link.
    Select(tabs.LstCompanies, "Acme \"Söhne\" GmbH  <Owner");
    Run(tabs.A_Relationship, {{QStringLiteral("Boss")}});
    // From Owner, CEO and null the rename to Boss makes Boss, CEO and Boss, so the table now holds
    // two equal rows.
    EXPECT_EQ(Links(), (QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Boss", "Ann Lee>Acme \"Söhne\" GmbH:Boss",
                                    "Ann Lee>Acme \"Söhne\" GmbH:CEO"}));
    // Two rows alike are one link to the user: Break takes both.
    Select(tabs.LstCompanies, "Acme \"Söhne\" GmbH  <Boss");
    Run(tabs.A_BreakLink);
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:CEO"});
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList{"Acme \"Söhne\" GmbH  <CEO)"});

    // A name longer than the column is told, and nothing changes.
    Select(tabs.LstCompanies, "Acme");
    // The refusal of the CEO rename is still in the list and would spoil the comparison below.
    prompter.Messages.clear();
    // The name has 65 characters. It must be refused whole rather than cut to fit, which is why
    // the CEO row is read back afterwards.
    Run(tabs.A_Relationship, {{QString(65, u'x')}});
    EXPECT_EQ(prompter.Messages, QStringList{"The link is not saved, because the relationship name is too long."});
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:CEO"});
}

// Follows links from the company's side, where the company is SubEntry and the linked people are
// Main. The commands of the associated tab must act on the entry chosen there and keep the
// direction of the row.
TEST_F(LegacyRelationshipTest, SelectedPeopleAreLinkedToACompanyAndTheAssociatedTabWorksOnThem) {
    dm->AddRelationship(ann, acme, "Owner");
    TFmCompany* editor = forms->ShowCompany(acme);
    ASSERT_NE(editor, nullptr);
    TRelationshipTabs& tabs = *editor->Links();
    EXPECT_EQ(Texts(tabs.LstUp), QStringList{"Ann Lee  (Owner>"});

    // Ann is listed already (whatever the name), Zoë and Bob are new: no name is asked.
    ChoosePeople({QStringLiteral("Ann Lee"), QStringLiteral("Zoë O'Brien"), QStringLiteral("Bob Roe")});
    // The answer is there to prove that no dialog takes it: it must end up as "<not asked>" and
    // its text must not appear in a row.
    Run(tabs.A_SelectedPeople, {{QStringLiteral("unused")}});
    EXPECT_EQ(Shown, QStringList{"<not asked>"});
    // Ann keeps her one row with the name Owner, where a plain insert would have added a second,
    // unnamed one. She is passed over without a message, as the check at the end shows.
    EXPECT_EQ(Links(), (QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Owner", "Bob Roe>Acme \"Söhne\" GmbH:",
                                    "Zoë O'Brien>Acme \"Söhne\" GmbH:"}));
    // A link without a name shows the other contact's name alone.
    EXPECT_EQ(Texts(tabs.LstUp), (QStringList{"Ann Lee  (Owner>", "Bob Roe", "Zoë O'Brien"}));
    EXPECT_EQ(Caption(*editor, tabs.TabUp), "Associated (3)");

    // Renaming from the associated side asks with the other contact first.
    Select(tabs.LstUp, "Zoë");
    Run(tabs.A_Association, {{QStringLiteral("Beraterin")}});
    // Zoë is Main of the row, so she is named first even though the command was given in Acme's
    // editor.
    EXPECT_EQ(Shown.last(), "Zoë O'Brien|is||of|Acme \"Söhne\" GmbH");
    EXPECT_TRUE(Links().contains("Zoë O'Brien>Acme \"Söhne\" GmbH:Beraterin"));

    // The associated entry opens as what it is: a person.
    Select(tabs.LstUp, "Zoë");
    Run(tabs.A_EditAssociated);
    auto* person = forms->FindForm<TFmPeople>();
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->GetContactId(), zoe);
    // The same row from the other end: the person's tab shows it with the "<name)" form of the
    // brackets.
    EXPECT_EQ(Texts(person->Links()->LstCompanies), QStringList{"Acme \"Söhne\" GmbH  <Beraterin)"});

    Select(tabs.LstUp, "Bob");
    Run(tabs.A_BreakAssociatedLink);
    EXPECT_EQ(Links(), (QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Owner", "Zoë O'Brien>Acme \"Söhne\" GmbH:Beraterin"}));
    EXPECT_EQ(Caption(*editor, tabs.TabUp), "Associated (2)");
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

TEST_F(LegacyRelationshipTest, TheLegacyShortCutsReachTheCommandsOfTheirTabs) {
    TFmPeople* editor = forms->ShowPerson(ann);
    ASSERT_NE(editor, nullptr);
    TRelationshipTabs& tabs = *editor->Links();
    // The modifier tells the tab and the letter the command: Ctrl for companies, Alt for contacts
    // and Ctrl+Alt for associated, each with O to open, L to link, B to break and R for the
    // relationship.
    const std::pair<QAction*, const char*> keys[] = {
        {tabs.A_EditCompany, "Ctrl+O"},       {tabs.A_LinkCompany, "Ctrl+L"},
        {tabs.A_BreakLink, "Ctrl+B"},         {tabs.A_Relationship, "Ctrl+R"},
        {tabs.A_EditContact, "Alt+O"},        {tabs.A_LinkPeoplePeople, "Alt+L"},
        {tabs.A_BreakPeoplePeople, "Alt+B"},  {tabs.A_RelationshipPeoplePeople, "Alt+R"},
        {tabs.A_EditAssociated, "Ctrl+Alt+O"}, {tabs.A_SelectedPeople, "Ctrl+Alt+L"},
        {tabs.A_BreakAssociatedLink, "Ctrl+Alt+B"}, {tabs.A_Association, "Ctrl+Alt+R"},
    };
    // toString() gives the portable spelling by default, so the comparison does not depend on the
    // language or platform of the run.
    for (const auto& [action, key] : keys)
        EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(key)) << action->objectName().toStdString();

    // Alt+L on the Contacts tab links the person chosen in the people list.
    editor->show();
    // Shortcuts are delivered to the active window, so the editor must be shown and active before
    // a key is sent.
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    auto* pages = editor->findChild<QTabWidget*>("PageControl1");
    pages->setCurrentWidget(tabs.TabContacts);
    // The key goes to the list on the Contacts tab, so that page is brought to the front and the
    // list given the focus.
    tabs.LstPeople->setFocus();
    ChoosePeople({QStringLiteral("Bob Roe")});
    // Armed by hand because Run triggers the action directly, and here the key has to reach it. It
    // must stand before keyClick, which returns only after the dialog has closed.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFmRelationship*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Listbox->setCurrentText(QStringLiteral("Cousin"));
        dialog->accept();
    });
    QTest::keyClick(tabs.LstPeople, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Bob Roe:Cousin"});
}

TEST_F(LegacyRelationshipTest, LinkingAsksForAChoiceAndASavedContactFirst) {
    // The id -1 opens an editor for a contact that has not been saved yet, so there is no id to
    // link from.
    TFmPeople* fresh = forms->ShowPerson(-1);
    ASSERT_NE(fresh, nullptr);
    // Nothing is chosen and the contact is unsaved, so two reasons to refuse apply; the missing
    // choice is told first. With choices made below, the same commands give the other reason.
    Run(fresh->Links()->A_LinkCompany);
    Run(fresh->Links()->A_LinkPeoplePeople);
    ChooseCompany(QStringLiteral("Beta Corp"));
    ChoosePeople({QStringLiteral("Bob Roe")});
    Run(fresh->Links()->A_LinkCompany);
    Run(fresh->Links()->A_LinkPeoplePeople);
    Run(fresh->Links()->A_SelectedPeople);
    EXPECT_EQ(prompter.Messages, (QStringList{"You need to select a company form the company list.",
                                              "You need to select a contact form the contact list.",
                                              "Please save the record before linking company.",
                                              "Please save the record before linking another contact.",
                                              "Please save the record before linking contacts."}));
    EXPECT_EQ(Links(), QStringList());
}

// ---- The store and the dialog

TEST_F(LegacyRelationshipTest, TheDialogOffersTheStoredNamesInTheStoresOrderAndCancelGivesMinusOne) {
    // Holds a name stored twice and an empty one; the next statement adds a null. The six rows
    // must yield three names, each once and none blank.
    for (const char* name : {"alpha", "Beta", "Zulu", "alpha", ""}) dm->AddRelationship(ann, bob, name);
    dm->ExecSql("insert into PeopleCompany (Main, SubEntry) values (?, ?)", {zoe, bob});
    // Unsorted: as the book orders Relat, not by letters alone.
    EXPECT_EQ(dm->Relationships().RelationshipNames(), (QStringList{"Beta", "Zulu", "alpha"}));

    struct Case {
        const char* Typed;
        bool Ok;
        const char* Result;
    };
    // Cancel and an accepted "-1" give the same result, so a caller can't tell them apart. An
    // accepted empty text stays empty and is thereby distinct from a cancel.
    const Case cases[] = {{"Nichte", true, "Nichte"}, {"Nichte", false, "-1"}, {"-1", true, "-1"},
                          {"O'Brien \"Senior\"", true, "O'Brien \"Senior\""}, {"", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        QString labels;
        QStringList offered;
        // The handler copies what the dialog shows into the locals above, since the dialog can't
        // be asked once EditRelationship has returned.
        WhenModal([&](QDialog* d) {
            auto* dialog = static_cast<TFmRelationship*>(d);
            labels = QStringList{dialog->LbA->text(), dialog->LbIs->text(), dialog->Listbox->currentText(),
                                 dialog->LbOf->text(), dialog->LbB->text()}
                         .join(u'|');
            offered = dialog->Choices();
            dialog->Listbox->setCurrentText(QString::fromUtf8(c.Typed));
            c.Ok ? d->accept() : d->reject();
        });
        // A value no case expects, so the check below proves that the call writes its result on
        // cancel too.
        QString relationship = "unchanged";
        forms->EditRelationship("Zoë O'Brien", "Beta Corp", relationship, "Zulu");
        EXPECT_EQ(relationship, QString::fromUtf8(c.Result));
        EXPECT_EQ(labels, "Zoë O'Brien|is|Zulu|of|Beta Corp");
        // Each question is a dialog of its own: a typed name is not offered
        // until a link stores it.
        EXPECT_EQ(offered, (QStringList{"Beta", "Zulu", "alpha"}));
    }
    // The dialog is not kept among the factory's open forms once it has been answered.
    EXPECT_EQ(forms->FindForm(QStringLiteral("TFmRelationship")), nullptr);
}

TEST_F(LegacyRelationshipTest, TheStoreRefusesIdsBeyond32BitsAndStoresNothingForMinusOneOrItself) {
    IRelationships& links = dm->Relationships();
    // 2^32 is 4294967296, whose lower 32 bits are all zero. Narrowed without a check it would turn
    // into id 0 instead of being refused.
    const TContactId tooLarge(qint64(1) << 32);
    // The large id is tried as Main and as SubEntry, and in the one reading call as well as in the
    // writes.
    const std::function<void()> refused[] = {
        [&] { links.AddRelationship("Owner", TContactId(ann), tooLarge); },
        [&] { links.DeleteRelationship("Owner", tooLarge, TContactId(ann)); },
        [&] { links.UpdateLinkRelationship("Owner", "", TContactId(ann), tooLarge); },
        [&] { links.UpdateAssociatedRelationship("Owner", "", tooLarge, TContactId(ann)); },
        [&] { links.LinksFromContact(tooLarge, true); },
    };
    for (const auto& write : refused) EXPECT_THROW(write(), EAppError);
    // "-1" is what the dialog hands back on cancel. The store ignores it without an exception, and
    // does the same with a link from a contact to itself.
    links.AddRelationship("-1", TContactId(ann), TContactId(acme));
    links.AddRelationship("Self", TContactId(ann), TContactId(ann));
    EXPECT_EQ(Links(), QStringList());
    links.AddRelationship("Owner", TContactId(ann), TContactId(acme));
    // A rename carrying the cancel value leaves the stored name as it was.
    links.UpdateLinkRelationship("-1", "Owner", TContactId(ann), TContactId(acme));
    EXPECT_EQ(Links(), QStringList{"Ann Lee>Acme \"Söhne\" GmbH:Owner"});
    // The answer follows the live settings object, with nothing told to the store in between.
    settings->EnableMultiRel = false;
    EXPECT_EQ(links.RepeatedLinks(), TRepeatedLink::RefuseSameContact);
    settings->EnableMultiRel = true;
    EXPECT_EQ(links.RepeatedLinks(), TRepeatedLink::RefuseSameName);
}

// ---- Batch processing

class LegacyBatchTest : public LegacyRelationshipTest {
protected:
    void AddSection(TLegacyId id, const QString& section, std::initializer_list<std::pair<const char*, const char*>> fields) {
        // The number of sections the contact already has becomes the next order number: 0 for
        // Ann's Home, then 1 for her Privé.
        const int order = Count("select count(*) from Sections where PeopleId = ?", {id});
        dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, ?, ?)", {id, section, order});
        // Fields are numbered in the order they are listed, which is the order Book() prints them
        // in.
        int fieldOrder = 0;
        for (const auto& [name, value] : fields)
            dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                        "values (?, ?, ?, ?, ?)",
                        {id, section, QString::fromUtf8(name), QString::fromUtf8(value), fieldOrder++});
    }
    // Each contact's sections and fields, "Name: section[field=value,...] ..." by name.
    QString Book() {
        QStringList contacts;
        // Covers companies as well as persons. No operation tested here changes FullName, so a
        // contact keeps its line number and two snapshots can be compared line by line.
        auto people = dm->OpenQuery("select Id, FullName, coalesce(Initial, '') from People order by FullName");
        for (people->First(); !people->Eof(); people->Next()) {
            const TLegacyId id = TLegacyId(people->Fields(0).AsInteger());
            QStringList sections;
            auto s = dm->OpenQuery("select Name from Sections where PeopleId = ? order by OrderNo", {id});
            for (s->First(); !s->Eof(); s->Next()) {
                QStringList fields;
                // Fields belong to a section by its name, not by an id. A rename that changed
                // Sections but not SectionFields would therefore show up as a section with empty
                // brackets.
                auto f = dm->OpenQuery("select FieldName, FieldValue from SectionFields where PeopleId = ? and "
                                       "SectionName = ? order by OrderNo",
                                       {id, s->Fields(0).AsString()});
                for (f->First(); !f->Eof(); f->Next()) fields << f->Fields(0).AsString() + u'=' + f->Fields(1).AsString();
                sections << s->Fields(0).AsString() + u'[' + fields.join(u',') + u']';
            }
            // A contact without sections is just its name and initial, with no trailing blank.
            contacts << people->Fields(1).AsString() + u'(' + people->Fields(2).AsString() + u')' +
                            (sections.isEmpty() ? QString() : u' ' + sections.join(u' '));
        }
        return contacts.join(u'\n');
    }
};

// Runs each operation on the same seed and compares whole-book snapshots, so a change to a contact
// that should have been left alone fails the case as surely as a missing one.
TEST_F(LegacyBatchTest, EachOperationRunsOnTheLegacyTables) {
    struct Case {
        const char* What;
        TFmBatchProcessing::TChoice Choice;
        QList<QVariant> Inputs;  // an invalid value cancels its box
        // Empty where no format dialog is expected; true confirms it and false cancels it.
        std::optional<bool> DateDialogOk;
        QStringList Expected;  // lines of Book() that differ from the seed
    };
    // Ann's Home stays in the section case because she already has a Privé, and in the field case
    // her Tel under Privé stays because Home was named. The dates are read day first: 5/6/07
    // becomes 2007-06-05. Zoë's 31/02/2000 is no real day, so it is kept and her line is not
    // listed. Initials by name give back the seeded first letters, hence no change.
    const Case cases[] = {
        {"initials by surname", TFmBatchProcessing::InitialsBySurname, {}, {},
         {"Ann Lee(L) Home[Tel=1,Birthday=30/12/1980] Privé[Tel=9]", "Bob Roe(R) Home[Tel=2,Birthday=5/6/07]",
          "Zoë O'Brien(O) Home[Tel=3,Birthday=31/02/2000]"}},
        {"initials by name", TFmBatchProcessing::InitialsByName, {}, {}, {}},
        {"section of the chosen people; Ann has the new one already", TFmBatchProcessing::PeopleSectionName,
         {QStringLiteral("Home"), QStringLiteral("Privé")}, {},
         {"Bob Roe(B) Privé[Tel=2,Birthday=5/6/07]"}},
        {"section: the second box cancelled", TFmBatchProcessing::PeopleSectionName,
         {QStringLiteral("Home"), QVariant()}, {}, {}},
        {"section of the chosen company", TFmBatchProcessing::CompaniesSectionName,
         {QStringLiteral("Office"), QStringLiteral("Büro")}, {}, {"Acme \"Söhne\" GmbH(A) Büro[Fax=7]"}},
        {"field of the chosen people", TFmBatchProcessing::PeopleFieldName,
         {QStringLiteral("Home"), QStringLiteral("Tel"), QStringLiteral("Téléphone")}, {},
         {"Ann Lee(A) Home[Téléphone=1,Birthday=30/12/1980] Privé[Tel=9]",
          "Bob Roe(B) Home[Téléphone=2,Birthday=5/6/07]"}},
        {"field: a blank new name", TFmBatchProcessing::PeopleFieldName,
         {QStringLiteral("Home"), QStringLiteral("Tel"), QStringLiteral("  ")}, {}, {}},
        {"field of the chosen company", TFmBatchProcessing::CompaniesFieldName,
         {QStringLiteral("Office"), QStringLiteral("Fax"), QStringLiteral("Telefax")}, {},
         {"Acme \"Söhne\" GmbH(A) Office[Telefax=7]"}},
        {"dates into ISO", TFmBatchProcessing::DateFieldsToIso, {}, true,
         {"Ann Lee(A) Home[Tel=1,Birthday=1980-12-30] Privé[Tel=9]", "Bob Roe(B) Home[Tel=2,Birthday=2007-06-05]"}},
        {"dates: the format dialog cancelled", TFmBatchProcessing::DateFieldsToIso, {}, false, {}},
    };
    // Declares Birthday as a date field for the date conversion. The cached lists are loaded
    // afterwards so that they include it.
    dm->InsertPredefinedField("Birthday", "date", "", QString(), false);
    dm->LoadCachedLists();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (const char* table : {"SectionFields", "Sections", "PeopleCompany"}) dm->ExecSql(QStringLiteral("delete from %1").arg(table));
        // Undoes what an initials case wrote: each contact goes back to the first letter of its
        // full name, as in Ann Lee(A).
        dm->ExecSql("update People set Initial = substring(FullName from 1 for 1)");
        AddSection(ann, "Home", {{"Tel", "1"}, {"Birthday", "30/12/1980"}});
        AddSection(ann, "Privé", {{"Tel", "9"}});
        AddSection(bob, "Home", {{"Tel", "2"}, {"Birthday", "5/6/07"}});
        AddSection(zoe, "Home", {{"Tel", "3"}, {"Birthday", "31/02/2000"}});
        AddSection(acme, "Office", {{"Fax", "7"}});
        const QString seed = Book();
        // Ann and Bob chosen in the people list, Acme in the companies list.
        ChoosePeople({QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe")});
        ChooseCompany(QStringLiteral("Acme \"Söhne\" GmbH"));

        TFmBatchProcessing* window = forms->ShowBatchProcessing();
        ASSERT_NE(window, nullptr);
        // One input per box, in the order asked: old and new name for a section; section, old and
        // new name for a field.
        for (const QVariant& input : c.Inputs) prompter.Inputs << input;
        // Armed only for the cases that open the format dialog; otherwise nothing would take the
        // handler.
        if (c.DateDialogOk)
            WhenModal([ok = *c.DateDialogOk](QDialog* dialog) {
                auto* format = qobject_cast<TFmDateFormat*>(dialog);
                ASSERT_NE(format, nullptr);
                // The designed Day, Month, Year and "/".
                (ok ? format->TntButton1 : format->TntButton2)->click();
            });
        // The choice is set first, because the button runs whichever operation is selected at that
        // moment.
        window->SetItemIndex(c.Choice);
        window->TntButton1->click();
        QCoreApplication::processEvents();

        QStringList changed;
        const QStringList before = seed.split(u'\n'), after = Book().split(u'\n');
        // The loop uses one index for both lists, so they must be equally long.
        ASSERT_EQ(before.size(), after.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) changed << after[i];
        EXPECT_EQ(changed, c.Expected) << Book().toStdString();
        // The cancelled cases and the blank name must end without a word as well, not just without
        // a change.
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
        // Cancelled operations count too: none may leave a transaction open for the next case.
        EXPECT_FALSE(dm->InTransaction());
        // An input no box asked for would otherwise answer the first box of the next case.
        prompter.Inputs.clear();
    }
}

TEST_F(LegacyBatchTest, TheWindowWordsItsChoicesAsTheLegacyEditionAndHasNoRelationshipChoice) {
    TFmBatchProcessing* window = forms->ShowBatchProcessing();
    ASSERT_NE(window, nullptr);
    // The items are numbered from 0, so Group1Item2 is the third choice.
    auto* third = window->findChild<QAbstractButton*>(QStringLiteral("Group1Item2"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->text(), "Change section name of selected contacts in the People List");
    // isVisibleTo asks whether the item would show if the window did, so the result does not
    // depend on the window being on screen. The item exists but is hidden.
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("Group1Item7"))->isVisibleTo(window));

    // Without a people list there is nothing to rename.
    AddSection(ann, "Home", {{"Tel", "1"}});
    // Deleting a null pointer is allowed, so this holds whether or not a list window is open.
    delete forms->FindForm<TFmNav>();
    // Both boxes have an answer waiting, so an unchanged section can't be put down to a cancelled
    // box.
    prompter.Inputs << QStringLiteral("Home") << QStringLiteral("Privé");
    window->SetItemIndex(TFmBatchProcessing::PeopleSectionName);
    window->TntButton1->click();
    EXPECT_EQ(Count("select count(*) from Sections where Name = 'Home'"), 1);
    EXPECT_EQ(prompter.Messages, QStringList{"Please select the contacts in the People List first."});
}

} // namespace
