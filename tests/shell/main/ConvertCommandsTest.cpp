// The main window's convert, Define Myself, find and F9 commands as the user
// reaches them in the running program.

#include "categories/FormDefineCategories.h"
#include "launch/RecordingLauncher.h"
#include "lists/FormNav.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

// Runs the main window's commands inside a started program. A test puts its steps into
// whileRunning, and Run(BookArguments()) starts the program and executes them. What the steps see
// goes into locals captured by reference, and those are checked once Run has returned. Answers the
// program will ask for are queued in prompter before the command is triggered, and
// prompter.Messages holds what the user was told.
class ConvertCommands : public Startup {
protected:
    QAction* Command(const char* name) const { return shown->findChild<QAction*>(QString::fromLatin1(name)); }
    // The enabled check matters because trigger() on a disabled action does nothing, which a test
    // expecting "nothing changed" would take for success. A failed ASSERT leaves only this method,
    // so the caller's steps still go on.
    void Trigger(const char* name) {
        QAction* command = Command(name);
        ASSERT_TRUE(command && command->isEnabled()) << name;
        command->trigger();
    }
    // The list, active in the main window, with the named contacts selected
    // (the first of them current).
    template <class TList>
    TList* ActiveList(TList* list, const QStringList& names) {
        // EXPECT with an explicit return, because the ASSERT macros need a function that returns
        // void.
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        // The list is the content of an MDI sub window, so its parent is what gets activated. The
        // commands go by the active sub window.
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
        auto* box = list->LstPeople;
        // All rows are fetched first, so that the loop up to rowCount() covers the whole list.
        box->Items()->FetchAll();
        box->ClearSelection();
        bool first = true;
        for (int row = 0; row < box->Items()->rowCount(); ++row) {
            const QModelIndex index = box->Items()->index(row);
            // Rows are matched by their shown text, so two rows of the same name are both
            // selected. A name that is not in the list is passed over silently, and an empty names
            // list just clears the selection.
            if (!names.contains(index.data().toString())) continue;
            box->selectionModel()->select(index, QItemSelectionModel::Select);
            // NoUpdate moves the current row without touching the selection built so far. "First"
            // means first in row order, not in the order of names.
            if (first) box->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            first = false;
        }
        return list;
    }
    // The result of OpenRead serves as the number of rows, so callers select the rows themselves;
    // a "select count(*)" would give one row whatever it counted.
    static int Count(const QString& sql, const SqlParams& params = {}) { return GDm->OpenRead(sql, params); }
};

TEST_F(ConvertCommands, ConvertingPeopleRefusesAnyWindowButThePeopleList) {
    struct Case {
        const char* Command;
        bool CompaniesActive;
        const char* Warning;
    };
    const Case cases[] = {
        {"A_ConvertToCompany", true, "Please make sure you have focus on a contact list of people."},
        {"A_ConvertToPeople", false, "Please make sure you have focus on a contact list of companies."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        // -1 can never be a row count, so steps that were not reached fail the checks after Run.
        int persons = -1, companies = -1;
        whileRunning = [&] {
            // Each case starts without contacts, so the counts of 1 and 1 can only come from the
            // two inserts below.
            GDm->Writes().DeleteAllContacts();
            GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
            GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true);
            // Both lists are opened in both cases, so the refusal has to depend on which one is
            // active and not on which one exists.
            TFmNav* people = shown->FormFactory()->ShowPeopleList(0);
            TFmNavCompany* orgs = shown->FormFactory()->ShowCompaniesList(0);
            if (c.CompaniesActive) ActiveList(orgs, {QStringLiteral("Acme Ltd")});
            else ActiveList(people, {QStringLiteral("Ann Lee")});
            Trigger(c.Command);
            persons = Count(QStringLiteral("select * from People where IsCompany = 0"));
            companies = Count(QStringLiteral("select * from People where IsCompany = 1"));
        };
        // The prompter outlives a single case, and the check below compares the complete list of
        // messages.
        prompter.Messages.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_EQ(prompter.Messages, QStringList{QString::fromLatin1(c.Warning)});
        EXPECT_EQ(persons, 1);
        EXPECT_EQ(companies, 1);
    }
}

TEST_F(ConvertCommands, AFailedConversionLeavesEveryContactAsItWas) {
    qint64 category = 0;
    int persons = -1, annCategories = -1;
    whileRunning = [&] {
        GDm->Writes().DeleteAllContacts();
        const TContactId ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        category = GDm->Categories().InsertCategory(QStringLiteral("Friends"), false, 0, 1);
        // The link row is written directly, so that Ann has a category which a failed conversion
        // could lose.
        GDm->ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"),
                     {ann.AsParam(), category});
        // A person named as a company: it cannot become one.
        GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true);
        GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), false);
        ActiveList(shown->FormFactory()->ShowPeopleList(0), {QStringLiteral("Ann Lee"), QStringLiteral("Acme Ltd")});
        Trigger("A_ConvertToCompany");
        // Expects 2: Ann and the person named Acme Ltd. Ann could be converted on her own, so she
        // shows that one failing contact holds back the whole selection.
        persons = Count(QStringLiteral("select * from People where IsCompany = 0"));
        // Counted apart from Ann's kind: if her link were dropped before the failure and not
        // restored, this would give 0 although she is still a person.
        annCategories = Count(QStringLiteral("select * from PeopleCategory where ContactId = ?"), {ann.AsParam()});
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(persons, 2);
    EXPECT_EQ(annCategories, 1);
    // The failure is told; no category of companies is offered for persons.
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Messages.join(u'\n').toStdString();
    // Only the start and the end are compared; the text between them comes from the database
    // error.
    EXPECT_TRUE(prompter.Messages[0].startsWith(QStringLiteral("EDatabaseError--")));
    EXPECT_TRUE(prompter.Messages[0].endsWith(QStringLiteral(" While converting contacts.")));
}

TEST_F(ConvertCommands, ConvertedCompaniesBecomePeopleAndGetTheirCategoriesChosen) {
    int persons = -1, companies = -1;
    bool assignmentOpened = false;
    whileRunning = [&] {
        GDm->Writes().DeleteAllContacts();
        GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true);
        GDm->Writes().InsertNamedContact(QStringLiteral("Beta Corp"), true);
        GDm->Writes().InsertNamedContact(QStringLiteral("Gamma Inc"), true);
        ActiveList(shown->FormFactory()->ShowCompaniesList(0),
                   {QStringLiteral("Acme Ltd"), QStringLiteral("Beta Corp")});
        // Queued before the trigger, since the question comes up while the command is running.
        prompter.Buttons << mrNo;  // no new category
        // Showing the editor lets events run, so the assignment is awaited.
        QTimer poll;
        // A tick that finds no category dialog on top does nothing and leaves the work to the next
        // one. The dialog has to be rejected from here, because the steps cannot go on while it
        // waits for the user. The timer is local to the steps, so the dialog must come up before
        // they end.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<TFmDefineCategories*>(QApplication::activeModalWidget())) {
                assignmentOpened = true;
                poll.stop();
                dialog->reject();
            }
        });
        poll.start(10);
        Trigger("A_ConvertToPeople");
        persons = Count(QStringLiteral("select * from People where IsCompany = 0"));
        // Gamma Inc was not selected. Asking for it by name shows that this very company was left
        // alone, which a plain count of companies would not.
        companies = Count(QStringLiteral("select * from People where IsCompany = 1 and FullName = 'Gamma Inc'"));
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(prompter.Messages,
              QStringList{QStringLiteral("Do you want to create new category for converted records?")});
    EXPECT_TRUE(assignmentOpened);
    EXPECT_EQ(persons, 2);
    EXPECT_EQ(companies, 1);
}

// After a conversion no editor of the old kind shows a converted contact:
// it is closed, and one contact converted opens in the editor of its new
// kind (several open none). Nothing opens empty.
TEST_F(ConvertCommands, TheConvertedContactOpensInTheEditorOfItsNewKindOrNothingOpens) {
    struct Case {
        const char* Command;
        // The kind after the conversion: true means persons become companies, so the old kind is
        // !ToCompany throughout the test.
        bool ToCompany;
        QStringList Selected;
    };
    const Case cases[] = {
        {"A_ConvertToPeople", false, {"Acme Ltd"}},
        {"A_ConvertToPeople", false, {"Acme Ltd", "Beta Corp"}},
        {"A_ConvertToCompany", true, {"Ann Lee"}},
        {"A_ConvertToCompany", true, {"Ann Lee", "Bob Roe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " of " + c.Selected.join(", ").toStdString());
        whileRunning = [&] {
            GDm->Writes().DeleteAllContacts();
            // The ids are kept because a converted contact is looked up by the same id afterwards.
            const qint64 acme = GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true).Value;
            GDm->Writes().InsertNamedContact(QStringLiteral("Beta Corp"), true);
            const qint64 ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false).Value;
            GDm->Writes().InsertNamedContact(QStringLiteral("Bob Roe"), false);
            IMainForms* forms = shown->FormFactory();
            // The layout of the run before may have brought an editor back.
            for (const QString& name : {QStringLiteral("TFmPeople"), QStringLiteral("TFmCompany")})
                if (QWidget* editor = forms->FindForm(name)) qobject_cast<QMdiSubWindow*>(editor->parentWidget())->close();
            // Lets the pending events of the closed windows run before the editors are looked for.
            QTest::qWait(50);
            // The argument picks the editor, true for the company one. Both must be without a
            // contact here, or the checks after the conversion could pass on an editor left from
            // before.
            ASSERT_EQ(forms->EditorContactId(!c.ToCompany), std::nullopt);
            ASSERT_EQ(forms->EditorContactId(c.ToCompany), std::nullopt);
            // Matches the first name in Selected: Acme Ltd in the company cases, Ann Lee in the
            // person cases.
            const qint64 first = c.ToCompany ? ann : acme;
            // The first selected contact is open in the editor of its kind.
            if (c.ToCompany) ASSERT_NE(forms->ShowPerson(first), nullptr);
            else ASSERT_NE(forms->ShowCompany(first), nullptr);
            // Activated after the editor was shown, because the command needs the list as the
            // active window.
            if (c.ToCompany) ActiveList(forms->ShowPeopleList(0), c.Selected);
            else ActiveList(forms->ShowCompaniesList(0), c.Selected);
            prompter.Buttons << mrNo;   // no new category
            QTimer poll;
            // Rejects the category dialog whenever it is on top, so that the command can finish.
            // The timer runs until Trigger has returned.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* dialog = qobject_cast<TFmDefineCategories*>(QApplication::activeModalWidget())) dialog->reject();
            });
            poll.start(10);
            Trigger(c.Command);
            poll.stop();
            QTest::qWait(50);
            EXPECT_EQ(forms->EditorContactId(!c.ToCompany), std::nullopt) << "the editor of the old kind is closed";
            // Asks for more than the line before: the window itself must be gone, not merely left
            // without a contact.
            EXPECT_EQ(forms->FindForm(c.ToCompany ? QStringLiteral("TFmPeople") : QStringLiteral("TFmCompany")), nullptr);
            const std::optional<qint64> opened = forms->EditorContactId(c.ToCompany);
            if (c.Selected.size() == 1) {
                EXPECT_EQ(opened, std::optional<qint64>(first));
            } else {
                EXPECT_EQ(opened, std::nullopt) << "several converted: no editor opens";
            }
            // The conversion changes IsCompany on the same row. For Ann Lee made a company, her
            // old id must be found with IsCompany = 1.
            EXPECT_EQ(Count(QStringLiteral("select * from People where Id = ? and IsCompany = ?"),
                            {first, c.ToCompany ? 1 : 0}),
                      1);
        };
        prompter.Messages.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        // The question comes once per command, also when two contacts are converted.
        EXPECT_EQ(prompter.Messages,
                  QStringList{QStringLiteral("Do you want to create new category for converted records?")});
    }
}

TEST_F(ConvertCommands, DefineMyselfTakesTheCurrentContactOfAList) {
    struct Case {
        const char* What;
        bool ListActive;
        bool Empty;
        bool Defined;
    };
    const Case cases[] = {
        {"people list", true, false, true},
        {"no list", false, false, false},
        {"empty list", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Two different start values, so that myself and ann cannot be equal by accident if the
        // steps are not reached.
        qint64 myself = -2, ann = -3;
        whileRunning = [&] {
            GDm->Writes().DeleteAllContacts();
            if (!c.Empty) ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false).Value;
            // A known value to tell the outcomes apart: a refused command must leave 77, a
            // successful one must replace it with Ann's id.
            StationSettings->MyselfId = 77;
            TFmNav* list = shown->FormFactory()->ShowPeopleList(0);
            // With no contacts the list is active but has no row to select, which is the third
            // case.
            if (c.ListActive) ActiveList(list, {QStringLiteral("Ann Lee")});
            else shown->CloseOtherForms();
            Trigger("A_DefineMyself");
            myself = StationSettings->MyselfId;
        };
        prompter.Messages.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_EQ(myself, c.Defined ? ann : 77);
        EXPECT_EQ(prompter.Messages.isEmpty(), c.Defined);
        if (!c.Defined) {
            // value(0) gives an empty string when there is no message, so a missing refusal fails
            // the check and not the index.
            EXPECT_EQ(prompter.Messages.value(0),
                      QStringLiteral("You must select a contact from a contact list to define \"Myself\"."));
        }
    }
}

TEST_F(ConvertCommands, FindOpensTheEditorOfTheNamedContact) {
    struct Case {
        const char* Command;
        const char* Value;
        const char* Found;  // the editor's class, or the message
    };
    // The third row gives a company's name to the person search, which must not find it. The
    // fourth searches for an empty name.
    const Case cases[] = {
        {"A_FindName", "Ann Lee", "TFmPeople"},
        {"A_FindCName", "Acme Ltd", "TFmCompany"},
        {"A_FindName", "Acme Ltd", "Could not find this person in the database."},
        {"A_FindCName", "", "Could not find this organization in the database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        qint64 expected = 0, opened = -1;
        whileRunning = [&] {
            GDm->Writes().DeleteAllContacts();
            const qint64 ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false).Value;
            const qint64 acme = GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true).Value;
            // Only the rows that name an editor class use expected and opened; for the message
            // rows both are ignored.
            expected = QByteArray(c.Found) == "TFmPeople" ? ann : acme;
            // The find commands take the name from here, so it has to be set before the trigger.
            shown->CurrentActionValue = QString::fromLatin1(c.Value);
            Trigger(c.Command);
            QWidget* editor = shown->FormFactory()->FindForm(QString::fromLatin1(c.Found));
            // Both editors derive from TFmPeopleBase, so one cast reads the contact of either.
            // Without an editor, opened stays -1 and matches no contact.
            if (auto* contact = qobject_cast<TFmPeopleBase*>(editor)) opened = contact->GetContactId();
        };
        prompter.Messages.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        if (QByteArray(c.Found).startsWith("TFm")) {
            EXPECT_EQ(opened, expected);
            EXPECT_TRUE(prompter.Messages.isEmpty());
        } else {
            EXPECT_EQ(prompter.Messages, QStringList{QString::fromLatin1(c.Found)});
        }
    }
}

// F9 runs the button's command for an editor only: a web field's value is
// opened with the editor active, not with a list active.
TEST_F(ConvertCommands, F9RunsTheActionButtonOfAnEditorOnly) {
    TRecordingLauncher launcher;
    const QString page = QStringLiteral("https://ann.example.org/");
    whileRunning = [&] {
        GDm->Writes().DeleteAllContacts();
        QAction* f9 = Command("A_DummyAction");
        ASSERT_NE(f9, nullptr);
        EXPECT_EQ(f9->shortcut(), QKeySequence(Qt::Key_F9));
        // The people list active: nothing.
        ActiveList(shown->FormFactory()->ShowPeopleList(0), {});
        shown->FieldActionChanged(QStringLiteral("web"), page);
        f9->trigger();
        EXPECT_TRUE(launcher.Launches.isEmpty());
        TFmPeople* editor = OpenPerson(QStringLiteral("Ann Lee"));
        ASSERT_NE(editor, nullptr);
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
        // The same field action as with the list, so that the active window decides whether the
        // button runs.
        shown->FieldActionChanged(QStringLiteral("web"), page);
        f9->trigger();
        EXPECT_EQ(launcher.OpenedUrls(), QStringList{page});
        // The key itself, typed in the editor: one action owns it, so it is
        // not ambiguous and runs the button once.
        shown->activateWindow();
        // A shortcut is delivered only to an active window, so the window is made active for Qt as
        // well before the field gets the focus.
        QApplication::setActiveWindow(shown);
        editor->EdFullName->setFocus();
        QTest::keyClick(editor->EdFullName, Qt::Key_F9);
        // The list is cumulative: one page from the trigger above and one from the key. An
        // ambiguous key would leave one entry, a key handled twice would make three.
        EXPECT_EQ(launcher.OpenedUrls(), (QStringList{page, page}));
    };
    ASSERT_EQ(Run(BookArguments()), 0);
}

} // namespace
