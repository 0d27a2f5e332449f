// VelmoraV5's interactive start-up as a user runs it, offscreen, on a legacy
// book: the main window of the edition with its menus, every command either
// working or disabled with a reason, the people list of the book, and the
// end that asks an editor with unsaved changes first.

#include "../shell/StartupFixture.h"
#include "DbSettings.h"
#include "FormPeople.h"
#include "LegacyTestBook.h"
#include "MainEdition.h"
#include "ScriptedPrompter.h"
#include "SignalledLoop.h"
#include "Startup.h"
#include "TestFiles.h"
#include "UserFolders.h"
#include "WhenModal.h"

#include "app/Startup.h"
#include "base/Prompter.h"
#include "export/ReportLayouts.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/LayoutCommands.h"
#include "main/MainAutomation.h"
#include "main/PrintCommands.h"
#include "options/FormRegions.h"
#include "search/FormQuickSearch.h"
#include "search/FormSearchContacts.h"
#include "launch/RecordingLauncher.h"
#include "EditorDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QDir>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Runs the legacy program's start-up in the test process on a temporary book and checks its main
// window from inside. SetUp makes the book, notes the ids of its people and fills the hooks:
// BeforeShow hands over the main window, and RunMessageLoop stands in for the event loop, calls
// the test's whileRunning and then closes the window. A test therefore sets whileRunning first and
// calls Run last; checks on what the book stores follow Run on a connection of their own.
// Questions and file dialogs are answered from the scripted prompter, whose answers must be queued
// before the command that asks. LegacyPrinting adds contacts with sections and fields and catches
// the reports handed to the preview.
class LegacyProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test starts
        // without its directory.
        ASSERT_TRUE(root.isValid());
        folders = std::make_unique<TUserFolders>(root.path());
        work = root.path() + QStringLiteral("/Book");
        QDir().mkpath(work);
        book = work + QStringLiteral("/legacy.fdb");
        MakeLegacyBookWithPeople(book, {QStringLiteral("John Smith"), QStringLiteral("Ann Lee")});
        {
            // A short connection of its own, closed before the program opens the same book.
            // Looking the names up in this order fixes the meaning of the list whatever numbers
            // the book gave out: ids[0] is John Smith, ids[1] is Ann Lee.
            legacy::TGDm dm;
            dm.SetDatabase(book);
            dm.OpenConnection();
            for (const char* name : {"John Smith", "Ann Lee"})
                ids << legacy::TLegacyId(dm.FindPersonIdByName(QString::fromLatin1(name)));
            dm.Disconnect();
        }
        // The start-up leaves the prompter alone, so that the fixture's scripted one receives the
        // messages and gives the answers.
        hooks.InstallPrompter = false;
        // The process id keeps the instance names of two test processes apart when they run at the
        // same time.
        hooks.InstanceName = QStringLiteral("velmora-legacy-startup-test-") + QString::number(QCoreApplication::applicationPid());
        hooks.BeforeShow = [this](TFmMain& main) { shown = &main; };
        // Pending events run first, so that whileRunning meets a window that has finished its
        // start. The lambda reads whileRunning when it is called, which is why a test can set it
        // after SetUp. The window is closed only if it is still there and visible; a test that
        // closes it itself has to set shown to null.
        hooks.RunMessageLoop = [this] {
            QCoreApplication::processEvents();
            if (whileRunning) whileRunning();
            if (shown && shown->isVisible()) shown->close();
            return 0;
        };
    }
    // The user folders end here, while the temporary directory they were made for still exists;
    // root goes later, with the fixture.
    void TearDown() override { folders.reset(); }
    // changedb logs in as the administrator; without it main.ini gives the book and the login.
    int Run(bool changedb = true) {
        // Cleared so that a start-up failing before BeforeShow leaves a null pointer, which the
        // tests check first, and not the window of an earlier run.
        shown = nullptr;
        QStringList arguments{QStringLiteral("changedir"), work};
        if (changedb) arguments << QStringLiteral("changedb") << book;
        return legacy::RunLegacyProgram(arguments, hooks);
    }
    // Looks among the main window's direct children only. Null means that the edition does not
    // have the command, and the first test uses that to check for absent ones; elsewhere the
    // result is used unchecked, so a name given here must exist.
    QAction* Command(const char* name) const {
        return shown->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // Every command reachable from the menu bar, submenus included.
    QList<QAction*> MenuCommands() const {
        QList<QAction*> found;
        // A std::function held by reference lets the lambda call itself for submenus. An action
        // without an object name is not listed, but its submenu is still walked; one with both a
        // name and a submenu is listed and walked.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                // Hidden ones are out of the user's reach (no demo book, no other program).
                if (action->isSeparator() || !action->isVisible()) continue;
                if (!action->objectName().isEmpty()) found << action;
                if (action->menu()) walk(action->menu());
            }
        };
        for (QAction* top : shown->findChild<QMenuBar*>(QStringLiteral("ActionMainMenuBar1"))->actions())
            if (top->menu()) walk(top->menu());
        return found;
    }
    // Triggers the command; the windows it opened are noted (by class) and
    // a modal one is closed.
    QStringList TriggerAndNoteWindows(QAction* action) {
        // The result holds the class names of all visible widgets at the moments of noting, the
        // main window and windows opened earlier included, and a name can occur more than once.
        // Ask it with contains, not by comparing the whole list.
        QStringList opened;
        const auto note = [&opened] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible()) opened << QString::fromLatin1(w->metaObject()->className());
        };
        QTimer poll;
        poll.setInterval(20);
        // A modal dialog keeps trigger() from returning but runs an event loop of its own, in
        // which this timer still fires. If closing one dialog brings up another, a later tick
        // notes and closes that one too.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Noted before the close, since a closed dialog is no longer visible and would be
                // missed.
                note();
                modal->close();
            }
        });
        // Must start before the trigger: with a modal dialog up, nothing after the trigger runs
        // until the dialog is gone.
        poll.start();
        action->trigger();
        QCoreApplication::processEvents();
        // Windows that are not modal are caught here, after trigger() has returned and the pending
        // events have run.
        note();
        return opened;
    }
    // Replaces the text of a line edit by typing, as a user would; in another kind of widget
    // nothing is selected first. The window is activated before the focus is set, because Qt has
    // no focus widget without an active window. The keys go to the widget that really has the
    // focus, which can be an inner one the box passes its focus to.
    static void TypeInto(QWidget* box, const QString& text) {
        box->window()->activateWindow();
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    QTemporaryDir root;
    std::unique_ptr<TUserFolders> folders;
    QString work, book;
    // In the order John Smith, Ann Lee; not sorted by number.
    QList<legacy::TLegacyId> ids;
    TStartupHooks hooks;
    // Messages collects what the program said, while Buttons and Files hold the answers for coming
    // questions and file dialogs. Tests clear Messages before a step to see that step's messages
    // alone.
    TScriptedPrompter prompter;
    // Set by BeforeShow during Run. A test that closes the window itself sets it back to null.
    TFmMain* shown = nullptr;
    // Called once inside the program's loop. A failing ASSERT in it leaves only this function: the
    // loop then closes the window and Run returns as usual, so code after Run still executes.
    std::function<void()> whileRunning;
};

TEST_F(LegacyProgramWindow, OpensTheEditionsWindowOnThePeopleListAndEveryCommandWorksOrSaysWhyNot) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        // The people list of the book, as the start-up opens it.
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        // Fatal, since the next line dereferences the list.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->LstPeople->Count(), 2);

        // The edition's menu bar, keys and captions.
        QStringList bar;
        for (QAction* top : shown->findChild<QMenuBar*>(QStringLiteral("ActionMainMenuBar1"))->actions())
            bar << top->text();
        EXPECT_EQ(bar, QStringList({"&Layouts", "&View", "&Searches", "&Tools", "&Output", "&Help"}));
        EXPECT_EQ(Command("A_NavCompany")->shortcut(), QKeySequence(QStringLiteral("F5")));
        EXPECT_EQ(Command("A_CategoryNavCompany")->shortcut(), QKeySequence(QStringLiteral("F6")));
        EXPECT_EQ(Command("A_CopySelectedToClip")->text(), QStringLiteral("Copy Addresses to Clipboard"));
        EXPECT_EQ(Command("A_CopyAllToClip")->text(), QStringLiteral("Copy Addresses to Clipboard"));
        for (const char* absent : {"A_Sync", "A_CopySelectedToClipByComma", "A_CopyAllToClipByComma"})
            EXPECT_EQ(Command(absent), nullptr) << absent;
        QStringList tools;
        for (QAction* a : shown->findChild<QMenu*>(QStringLiteral("MiTools"))->actions()) tools << a->objectName();
        // The three region commands must follow the convert command with exactly one entry
        // between, whatever that entry is: with the convert command at index 4, entries 6, 7 and 8
        // are compared.
        const qsizetype convert = tools.indexOf(QStringLiteral("A_ConvertToPeople"));
        // indexOf gives -1 for a missing command, and the comparison below would then look at
        // entries 1 to 3 instead of reporting the absence.
        ASSERT_GE(convert, 0);
        EXPECT_EQ(tools.mid(convert + 2, 3),
                  QStringList({"A_AssignRegions", "A_AssignRegionsCurrent", "A_ViewContactsOfRegions"}));

        // No command of a menu is disabled without the edition's reason, and
        // none the edition names as unavailable can be reached.
        const TMainEdition& edition = legacy::LegacyMainEdition();
        for (QAction* action : MenuCommands()) {
            // A local copy keeps the bytes alive for the pointer passed to UnavailableReason and
            // used in the failure text.
            const QByteArray name = action->objectName().toLatin1();
            const char* reason = UnavailableReason(edition, name.constData());
            // Checked in both directions: a disabled command needs a reason, and a command with a
            // reason must not be enabled.
            EXPECT_EQ(action->isEnabled(), reason == nullptr) << name.constData() << (reason ? reason : "");
        }

        // The commands that open a window or do their work, from the menus.
        struct Case {
            const char* command;
            const char* opens;   // the class of the window shown
        };
        // The cases run in this order in one session and their windows may stay open for later
        // ones. The companies list opened by the second case is looked up again after the loop, so
        // that case cannot be dropped alone.
        const Case cases[] = {
            {"A_Nav", "TFmNav"},
            {"A_NavCompany", "TFmNavCompany"},
            {"A_Predefined", "TFmPredefined"},
            {"A_PredefinedFields", "TFmPredefinedFields"},
            {"A_PredefinedLabels", "TFmLabels"},
            {"A_AddRpTemplate", "TFmGetSections"},
            {"A_ExportTemplate", "TFmGetSections"},
            {"A_CategoryNavPeople", "TFmCategoryNavPeople"},
            {"A_CategoryNavCompany", "TFmCategoryNavCompany"},
            {"A_Tree", "TFmTree"},
            {"A_TreeCompany", "TFmTree"},
            {"A_Options", "TFmOptions"},
            {"A_BatchProcessing", "TFmBatchProcessing"},
            {"A_Import", "TFmImportFacade"},
            {"A_About", "TFmAbout"},
            {"A_SearchContacts", "TFmSearchContacts"},
            {"A_SearchPhone", "TFmQuickSearch"},
            {"A_SearchEmail", "TFmQuickSearch"},
            {"A_SearchAddress", "TFmQuickSearch"},
            {"A_SearchAnyField", "TFmQuickSearch"},
            {"A_SearchBirthday", "TFmBirthday"},
            {"A_ExportToXmlWithCategories", "TFmExportXml"},
            // The CSV import template starts with its basic field mapping.
            {"A_AddCSVTemplate", "TFmBasicMapping"},
            // The change-log test window of Ctrl+Alt+Shift+L.
            {"A_TestChangeLog", "TFmSync"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            QAction* action = Command(c.command);
            ASSERT_NE(action, nullptr);
            // Fatal, because Qt ignores trigger() on a disabled action and the missing window
            // would hide the real cause.
            ASSERT_TRUE(action->isEnabled());
            const QStringList opened = TriggerAndNoteWindows(action);
            EXPECT_TRUE(opened.contains(QString::fromLatin1(c.opens))) << prompter.Messages.join(u'\n').toStdString();
            // Cleared after the check, so that a later failure prints the messages of its own
            // command only.
            prompter.Messages.clear();
        }
        // The companies list shows the book's companies (none).
        auto* companies = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNavCompany")));
        ASSERT_NE(companies, nullptr);
        EXPECT_EQ(companies->LstPeople->Count(), 0);
        // The automation object reaches the window: the people list's contacts.
        EXPECT_EQ(shown->Automation()->GetListedPeopleCount(), 2);
    };
    // The checks above run inside this call; the 0 is the program's own exit code after its window
    // was closed.
    EXPECT_EQ(Run(), 0);
}

TEST_F(LegacyProgramWindow, ClosingWithAnUnsavedEditorAsksFirstAndTheBookIsLeftAsStored) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        TFmPeople* editor = shown->FormFactory()->ShowPerson(ids[0]);
        ASSERT_NE(editor, nullptr);
        // A name another person has: the save is refused, so the editor asks.
        TypeInto(editor->EdFullName, QStringLiteral("Ann Lee"));
        // Takes the focus out of the name box, as a user's Tab key would, so that the typed name
        // counts as entered before the close is tried.
        editor->EdNotes->setFocus();
        QCoreApplication::processEvents();
        prompter.Messages.clear();
        // The answers are queued before close(), which asks while it runs and returns only when
        // the questions are answered. With Cancel as the answer the window must refuse to close.
        prompter.Buttons << mrOk << mrCancel << mrCancel;
        EXPECT_FALSE(shown->close());
        EXPECT_TRUE(shown->isVisible()) << "a question closed unanswered keeps the program";
        EXPECT_FALSE(prompter.Messages.filter(QStringLiteral("Do you want to save contact?")).isEmpty())
            << prompter.Messages.join(u'\n').toStdString();
        // Answered No: the change is left unsaved and the program ends.
        prompter.Buttons.clear();
        // The queue is emptied first, because an answer left from the cancelled attempt would be
        // taken before these.
        prompter.Buttons << mrOk << mrNo;
        EXPECT_TRUE(shown->close());
        // The window has closed, so the fixture's loop must not touch it again.
        shown = nullptr;
    };
    EXPECT_EQ(Run(), 0);

    // Read on a new connection after the program has ended, so the checks see what the book holds
    // and not what a window still showed.
    legacy::TGDm dm;
    dm.SetDatabase(book);
    dm.OpenConnection();
    dm.OpenRead(QStringLiteral("select count(*) from People"));
    EXPECT_EQ(dm.QryRead->Fields(0).AsInteger(), 2);
    dm.OpenRead(QStringLiteral("select FullName from People where Id = ?"), {ids[0]});
    EXPECT_EQ(dm.QryRead->Fields(0).AsString(), QStringLiteral("John Smith"));
    dm.Disconnect();
}

// A termination signal with an edit the book refuses (a name another person
// has): nothing is asked, the program ends, the edit is named on standard
// error, and the book is left as stored.
TEST_F(LegacyProgramWindow, ATerminationSignalWithARefusedEditAsksNothingAndNamesIt) {
    TSignalledLoop loop;
    QStringList asked;
    // Replaces the fixture's loop for this test: whileRunning is not called and the window is not
    // closed for the program, as the signal has to end it.
    hooks.RunMessageLoop = [&] {
        TFmPeople* editor = shown ? shown->FormFactory()->ShowPerson(ids[0]) : nullptr;
        // An exit code of its own, so that an editor that failed to open shows as 98 in the check
        // of Run's result instead of as a wrong message.
        if (!editor) return 98;
        TypeInto(editor->EdFullName, QStringLiteral("Ann Lee"));
        // Leaves the name box so that the refused name is a finished edit when the signal arrives.
        editor->EdNotes->setFocus();
        QCoreApplication::processEvents();
        // Messages from the typing do not count; what is asked from the signal on does.
        prompter.Messages.clear();
        loop = RaiseAndRunTheLoop(SIGTERM);
        // Taken as soon as the loop ends, so the list covers the handling of the signal and
        // nothing the rest of the shutdown may say.
        asked = prompter.Messages;
        return loop.ExitCode;
    };
    // A reference, not a copy: loop is assigned only during Run, and the checks below must see the
    // text it holds by then.
    const std::string& said = loop.StandardError;
    EXPECT_EQ(Run(), 0) << said;
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    const QString text = QString::fromStdString(said);
    // The stored name and the id identify the contact; the check after this one looks for the
    // refused new value.
    EXPECT_TRUE(text.contains(QStringLiteral("The changes to \"John Smith\" (contact %1) are not saved").arg(ids[0])))
        << said;
    EXPECT_TRUE(text.contains(QStringLiteral("Name \"Ann Lee\""))) << said;

    legacy::TGDm dm;
    dm.SetDatabase(book);
    dm.OpenConnection();
    dm.OpenRead(QStringLiteral("select FullName from People where Id = ?"), {ids[0]});
    EXPECT_EQ(dm.QryRead->Fields(0).AsString(), QStringLiteral("John Smith"));
    dm.Disconnect();
}

TEST_F(LegacyProgramWindow, EveryReconnectionBringsTheBookToTheLayoutAgain) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(legacy::GDm, nullptr);
        const auto version = [] {
            if (legacy::GDm->OpenRead(QStringLiteral("select Profile from Profiles where ProfileName = 'OrvendRegister'")) == 0)
                return QStringLiteral("<none>");
            return legacy::GDm->QryRead->Fields(0).AsString();
        };
        EXPECT_EQ(version(), QStringLiteral("DbVersion=2.9")) << "the start-up upgraded the book";
        // As after a restore of a book that lost its marker: the steps run again.
        legacy::GDm->ExecSql(QStringLiteral("delete from Profiles where ProfileName = 'OrvendRegister'"));
        // Proves that the marker is really gone; otherwise the version check after the reload
        // would pass without any step having run.
        ASSERT_EQ(version(), QStringLiteral("<none>"));
        shown->ReloadPreferences();   // what each reconnection runs
        EXPECT_EQ(version(), QStringLiteral("DbVersion=2.9"));
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        ASSERT_NE(list, nullptr);
        // Lists the people afresh from the book, so the count does not come from rows loaded
        // before the reload.
        list->ListByCategory(-1);
        EXPECT_EQ(list->LstPeople->Count(), 2) << "the book is whole";
    };
    EXPECT_EQ(Run(), 0);
}

// A quick-view box stored off this screen (on a larger one) is stored back on
// it, also when the quick view never shows: the start-up tells the settings
// the desktop.
TEST_F(LegacyProgramWindow, AQuickViewPositionOffTheScreenIsStoredOnItAgain) {
    // Saves or loads the station settings through the book, on a connection made for this one
    // call, so none is open while the program runs. The store needs both its data module and its
    // settings object before either call.
    const auto preferences = [this](TStationSettings& settings, bool save) {
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        legacy::TDbSettings store;
        store.SetDataModule(&dm);
        store.SetSettings(&settings);
        save ? store.SaveSettings() : store.LoadSettings();
    };
    TStationSettings larger;   // knows no desktop: stores the box as it is
    PlaceTheQuickViewOffTheScreen(larger);
    preferences(larger, true);
    // whileRunning is not set here, so the program starts, handles its pending events and is
    // closed. The start and the end alone must correct the stored position.
    EXPECT_EQ(Run(), 0);
    // A fresh object, so that the position checked can only have come from the book and not from
    // the settings saved above.
    TStationSettings stored;
    preferences(stored, false);
    ExpectTheQuickViewOnTheScreen(stored);
}

TEST_F(LegacyProgramWindow, TheDemoSwitchLogsInAsTheAdministratorAndBackWithTheSettingsLogin) {
    // The folder's demo book beside the live one.
    const QString demo = work + QStringLiteral("/demo.fdb");
    // Holds other people than the live book; the two are told apart below by the file name of the
    // connected database.
    MakeLegacyBookWithPeople(demo, {QStringLiteral("Demo Person")});
    {
        // The settings' user of the live book may read and write it.
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        // The part before the bar is the rest of a select over a system table, the part after it
        // the privilege to grant. Views are left out by the null test on their definition. The
        // coalesce counts a function whose flag is null as a user's own; a plain "= 0" would drop
        // it, as null equals nothing in SQL.
        for (const char* kind : {"RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null|ALL ON TABLE",
                                 "RDB$GENERATORS where RDB$SYSTEM_FLAG = 0|USAGE ON GENERATOR",
                                 "RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0|EXECUTE ON FUNCTION"}) {
            const QStringList parts = QString::fromLatin1(kind).split(u'|');
            // The column that holds the object's name differs by system table, so it is chosen by
            // how the select begins.
            const QString name = parts[0].startsWith(u"RDB$RELATIONS") ? u"RDB$RELATION_NAME"_qs
                                 : parts[0].startsWith(u"RDB$GENERATORS") ? u"RDB$GENERATOR_NAME"_qs
                                                                          : u"RDB$FUNCTION_NAME"_qs;
            // One block grants the privilege on all objects the select finds. For a table PEOPLE
            // the inner statement reads "grant ALL ON TABLE PEOPLE to ANN". The names are joined
            // in without quotes, so this suits only names that are valid unquoted.
            dm.ExecSql(QStringLiteral("execute block as declare n varchar(63); begin for select trim(%1) from %2 into n "
                                      "do execute statement 'grant %3 ' || n || ' to ANN'; end")
                           .arg(name, parts[0], parts[1]));
        }
        // The grants are made and the connection closed before the program logs in as that user.
        dm.Disconnect();
    }
    QFile ini(work + QStringLiteral("/main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Without changedb on the command line the program takes the book, the user and the demo book
    // from here. The user is written in lower case, and the server reports it as ANN.
    ini.write(QStringLiteral("[General]\nDatabase=%1\nUser=ann\nDemoDatabase=%2\n").arg(book, demo).toUtf8());
    // Closing writes out the buffered text; the program must find the whole file when it starts.
    ini.close();
    whileRunning = [this, demo] {
        ASSERT_NE(shown, nullptr);
        const auto login = [] {
            legacy::GDm->OpenRead(QStringLiteral("select trim(current_user) from rdb$database"));
            return legacy::GDm->QryRead->Fields(0).AsString() + u'@' + QFileInfo(legacy::GDm->DatabaseName).fileName();
        };
        EXPECT_EQ(login(), QStringLiteral("ANN@legacy.fdb"));
        QAction* demoSwitch = Command("A_LoadDemo");
        demoSwitch->setVisible(true);   // as the EnableDemo preference shows it
        ASSERT_TRUE(demoSwitch->isEnabled());
        // A second round shows that switching back restores enough for the next switch, with the
        // same logins and captions.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            demoSwitch->trigger();
            EXPECT_EQ(login(), QStringLiteral("SYSDBA@demo.fdb"));
            EXPECT_EQ(demoSwitch->text(), QStringLiteral("Load Live Data"));
            demoSwitch->trigger();
            EXPECT_EQ(login(), QStringLiteral("ANN@legacy.fdb"));
            EXPECT_EQ(demoSwitch->text(), QStringLiteral("Load Demo Data"));
        }
    };
    // Passes false so that the settings' login is used; with changedb the program would start as
    // the administrator, and the first login check would fail.
    EXPECT_EQ(Run(false), 0) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(LegacyProgramWindow, ALayoutIsSavedInTheBookListedInItsMenuAndLoadedAgain) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        IMainForms* factory = shown->FormFactory();
        // Opens a second list beside the people list of the start-up, so the layout has two
        // windows to bring back.
        factory->ShowCompaniesList(-1);
        ASSERT_TRUE(shown->LayoutCommands()->SaveLayout(QStringLiteral("Two lists")));
        QStringList menu;
        for (QAction* a : shown->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions()) menu << a->text();
        EXPECT_TRUE(menu.contains(QStringLiteral("Two lists"))) << menu.join(u',').toStdString();
        // Windows closed, then the layout brings both lists back.
        shown->CloseOtherForms();
        // Makes sure that the companies list is gone, or finding it after the load would prove
        // nothing.
        ASSERT_EQ(factory->FindForm(QStringLiteral("TFmNavCompany")), nullptr);
        EXPECT_TRUE(shown->LoadLayout(QStringLiteral("Two lists")));
        EXPECT_NE(factory->FindForm(QStringLiteral("TFmNav")), nullptr);
        EXPECT_NE(factory->FindForm(QStringLiteral("TFmNavCompany")), nullptr);
        // Exactly one row of that name shows that the layout is stored in the book, and stored
        // once.
        legacy::GDm->OpenRead(QStringLiteral("select count(*) from LayoutProfiles where ProfileName = ?"),
                              {QStringLiteral("Two lists")});
        EXPECT_EQ(legacy::GDm->QryRead->Fields(0).AsInteger(), 1);
        EXPECT_TRUE(Command("A_SaveLayoutAs")->isEnabled());
        EXPECT_TRUE(Command("A_DeleteLayout")->isEnabled());
    };
    EXPECT_EQ(Run(), 0);
}

// A layout chosen in the Layouts menu brings its person editor back on the
// contact it showed, as in the current edition; once that contact is gone
// the editor stays closed.
TEST_F(LegacyProgramWindow, ALayoutsEditorShowsItsContactAgainOrStaysClosed) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        IMainForms* factory = shown->FormFactory();
        // The editor is open when the layout is saved, so the layout records it with Ann Lee's
        // contact.
        ASSERT_NE(factory->ShowPerson(ids[1]), nullptr);
        ASSERT_TRUE(shown->LayoutCommands()->SaveLayout(QStringLiteral("Editing")));
        // Chooses the layout as a click in the menu does. The entry is found by the name in its
        // data, not by its caption, and the events left over from the loading run before the
        // caller looks.
        const auto choose = [this] {
            for (QAction* item : shown->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions())
                if (item->data().toString() == QLatin1String("Editing")) item->trigger();
            QCoreApplication::processEvents();
        };
        choose();
        auto* person = factory->FindForm<TFmPeople>();
        ASSERT_NE(person, nullptr);
        // The editor has to show the recorded contact, by its id and by its name, and not merely
        // be open.
        EXPECT_EQ(person->GetContactId(), ids[1]);
        EXPECT_EQ(person->EdFullName->text(), QStringLiteral("Ann Lee"));
        // Deleted directly in the data, so the stored layout still names a contact that no longer
        // exists when it is chosen again.
        ASSERT_TRUE(legacy::GDm->ContactData().DeleteContact(false, TContactId(ids[1])));
        choose();
        EXPECT_EQ(factory->FindForm<TFmPeople>(), nullptr);
        // A contact that is gone is passed over without a message.
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    };
    EXPECT_EQ(Run(), 0);
}

// Makes the list the active window with the given rows selected.
void SelectInList(TFmMain& main, TFmNav* list, const QList<int>& rows) {
    // The commands work on the active window, so the list has to be made active first. If no
    // subwindow holds the list, the active one stays as it was.
    for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
        if (sub->widget() == list) main.MdiArea()->setActiveSubWindow(sub);
    list->LstPeople->ClearSelection();
    for (int row : rows)
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(row), QItemSelectionModel::Select);
    // The first of the rows becomes the current one; NoUpdate leaves the selection just made
    // untouched, where a selecting flag could reduce it to that row. The rows must not be empty,
    // as first() needs an element.
    list->LstPeople->selectionModel()->setCurrentIndex(list->LstPeople->Items()->index(rows.first()),
                                                        QItemSelectionModel::NoUpdate);
}

// A file that cannot be opened gives empty bytes, so a missing export fails the content check of
// the caller instead of ending the test here.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LegacyProgramWindow, SearchesRegionsAndExportsWorkOnTheLegacyBookFromTheirCommands) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        ASSERT_NE(list, nullptr);
        // The row numbers used below, 0 and 1, rely on exactly these two people.
        ASSERT_EQ(list->LstPeople->Count(), 2);

        // A quick search finds a person of the book by a field of theirs.
        legacy::GDm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, "
                                            "OrderNo) values (?, 'Home', 'City', 'Seaside', 0)"),
                             {ids[0]});
        Command("A_SearchAnyField")->trigger();
        auto* search = qobject_cast<TFmQuickSearch*>(shown->FormFactory()->FindForm(QStringLiteral("TFmQuickSearch")));
        ASSERT_NE(search, nullptr);
        search->RunQuickSearch(QStringLiteral("Seaside"));
        // Has the remaining hits read before the list is counted, so the loop below sees them all.
        search->ReadAllHits();
        QStringList hits;
        for (int i = 0; i < search->LstPeople->count(); ++i) hits << search->LstPeople->item(i)->text();
        EXPECT_TRUE(hits.join(u',').contains(QStringLiteral("John Smith"))) << hits.join(u',').toStdString();
        EXPECT_FALSE(hits.join(u',').contains(QStringLiteral("Ann Lee")));

        // The exports of both people, each read back.
        const QString out = root.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        // Both rows are selected, and the exports that follow need both names in their output.
        SelectInList(*shown, list, {0, 1});
        // Queued before the trigger: the command asks for its file while it runs and takes this
        // path as the answer.
        prompter.Files << out + QStringLiteral("people.xml");
        Command("A_ExportToXml")->trigger();
        const QByteArray xml = ReadFile(out + QStringLiteral("people.xml"));
        EXPECT_TRUE(xml.contains("John Smith") && xml.contains("Ann Lee")) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(xml.contains("MinorVersion=\"4\"")) << "a file of this edition: " << xml.left(200).constData();

        const QString templ = out + QStringLiteral("template.xml");
        QFile t(templ);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("<VelmoraExport><FullName/><GivenName/><SurName/><Sections/></VelmoraExport>");
        // Closed so that the template is complete on disk before the export commands read it.
        t.close();
        for (const char* command : {"A_ExportCSV", "A_ExportToExcel"}) {
            SCOPED_TRACE(command);
            // The string_view compares the characters; == between two char pointers would compare
            // addresses.
            const QString file = out + (std::string_view(command) == "A_ExportCSV" ? u"people.csv"_qs : u"people.xlsx"_qs);
            // Two files are asked for, so the order counts: the template to read, then the file to
            // write.
            prompter.Files << templ << file;
            Command(command)->trigger();
            const QByteArray written = ReadFile(file);
            // The CSV is plain text and can be searched for the names. The workbook is a
            // compressed zip, so only the "PK" that opens a zip file is checked.
            if (file.endsWith(u".csv")) EXPECT_TRUE(written.contains("John Smith") && written.contains("Ann Lee")) << written.constData();
            else EXPECT_TRUE(written.startsWith("PK")) << "a workbook";
        }
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();

        // The vCard map of the working directory, as a new working directory gets it.
        QDir().mkpath(work + QStringLiteral("/templates"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates/ExportVCard.xml"),
                                work + QStringLiteral("/templates/ExportVCard.xml")));
        SelectInList(*shown, list, {0});
        // The id of the person in row 0, kept because later steps change which rows the list
        // shows. That person is Ann Lee, as the calendar's summary below confirms.
        const QString named = list->SelectedIds().value(0);
        prompter.Files << out + QStringLiteral("one.vcf");
        Command("A_ExportToVCard")->trigger();
        const QByteArray card = ReadFile(out + QStringLiteral("one.vcf"));
        EXPECT_TRUE(card.startsWith("BEGIN:VCARD")) << card.constData() << prompter.Messages.join(u'\n').toStdString();
        // A leap-day birthday in this edition's calendar: the plain yearly rule, no end date.
        legacy::GDm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, "
                                            "OrderNo) values (?, 'Home', 'Birthday', '1980-02-29', 0)"),
                             {named.toInt()});
        prompter.Files << out + QStringLiteral("birthdays.ics");
        Command("A_ExportToICS")->trigger();
        const QByteArray ics = ReadFile(out + QStringLiteral("birthdays.ics"));
        EXPECT_TRUE(ics.startsWith("BEGIN:VCALENDAR")) << ics.constData();
        // The line end belongs to the search text: a rule with a further part after YEARLY would
        // not match.
        EXPECT_TRUE(ics.contains("RRULE:FREQ=YEARLY\r\n")) << ics.constData();
        EXPECT_FALSE(ics.contains("BYMONTHDAY") || ics.contains("DTEND")) << ics.constData();
        // A fresh book's summary has its default from the first start.
        EXPECT_TRUE(ics.contains("SUMMARY:Ann Lee Birthday Celebration (Born in 1980)\r\n")) << ics.constData();
        // From here on a message can only come from the region commands, which the last check of
        // this test expects to be silent.
        prompter.Messages.clear();

        // The selected person goes from region 1 to region 2 in the dialog.
        QTimer answer;
        answer.setInterval(20);
        QStringList dialogs;
        // Answers the region dialog while the trigger that opened it is still waiting. On a tick
        // without such a dialog the cast gives null and nothing happens.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* regions = qobject_cast<TFmRegions*>(QApplication::activeModalWidget());
            if (!regions) return;
            // One entry per answered dialog, so the sizes 1, 2 and 3 checked below show that the
            // three commands each opened it once.
            dialogs << QStringLiteral("TFmRegions");
            // All boxes are set, not just the second, because the dialog may open with the
            // person's present region checked. Index 1 is region 2.
            for (int i = 0; i < regions->ListBox->count(); ++i)
                regions->ListBox->item(i)->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
            regions->BnOK->click();
        });
        answer.start();
        Command("A_AssignRegions")->trigger();
        EXPECT_EQ(dialogs.size(), 1);
        // Choosing region 2 alone is stored as 2 in LevelBit.
        legacy::GDm->OpenRead(QStringLiteral("select LevelBit from People where Id = ?"), {named.toInt()});
        EXPECT_EQ(legacy::GDm->QryRead->Fields(0).AsInteger(), 2);
        // The people list of region 1 no longer has the person, at once.
        EXPECT_EQ(list->LstPeople->Count(), 1);
        EXPECT_FALSE(list->ListedIds().contains(named));
        // Listing region 2 shows just that person; the current contact keeps region 2.
        SelectInList(*shown, list, {0});
        // The same timer answers this dialog too, so the list is now asked for region 2.
        Command("A_ViewContactsOfRegions")->trigger();
        EXPECT_EQ(dialogs.size(), 2);
        ASSERT_EQ(list->LstPeople->Count(), 1);
        EXPECT_EQ(list->ListedIds(), QStringList{named});
        // Listing by region has filled the list anew, so the one row has to be selected again for
        // the next command.
        SelectInList(*shown, list, {0});
        Command("A_AssignRegionsCurrent")->trigger();
        EXPECT_EQ(dialogs.size(), 3);
        legacy::GDm->OpenRead(QStringLiteral("select LevelBit from People where Id = ?"), {named.toInt()});
        EXPECT_EQ(legacy::GDm->QryRead->Fields(0).AsInteger(), 2);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    };
    EXPECT_EQ(Run(), 0);
}

// Stored with both kinds as its range, the search window opens with the
// search without category offered: it answers why it does not run, and a
// change of range to both kinds takes it away.
TEST_F(LegacyProgramWindow, TheSearchOpenedOnBothKindsStillAnswersWhyItListsNoContactsWithoutCategory) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        // Set before the command runs, since the point is how the window opens on a stored range
        // of both kinds.
        StationSettings->SearchBoth = 2;
        Command("A_SearchContacts")->trigger();
        auto* search = qobject_cast<TFmSearchContacts*>(shown->FormFactory()->FindForm(QStringLiteral("TFmSearchContacts")));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->ComboRange->currentIndex(), 2);
        // Fatal, because a disabled action would ignore the trigger and the message check would
        // fail for the wrong reason.
        ASSERT_TRUE(search->A_ContactsWithoutCategory->isEnabled());
        prompter.Messages.clear();
        search->A_ContactsWithoutCategory->trigger();
        EXPECT_EQ(prompter.Messages, QStringList{"Please select either People range or Companies range"});
        // People only: the search runs; both kinds chosen again: it is taken away.
        search->ComboRange->setCurrentIndex(0);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit search->ComboRange->activated(0);
        search->A_ContactsWithoutCategory->trigger();
        // Neither person of the book was put into a category, so both are listed.
        EXPECT_EQ(search->LstPeople->count(), 2);
        search->ComboRange->setCurrentIndex(2);
        emit search->ComboRange->activated(2);
        EXPECT_FALSE(search->A_ContactsWithoutCategory->isEnabled());
        // The range passed through people only and back to both kinds; the settings must hold the
        // last choice.
        EXPECT_EQ(StationSettings->SearchBoth, 2);
    };
    EXPECT_EQ(Run(), 0);
}

// What this system cannot do is said where the user meets it: Skype calls
// and chats with no program that takes them, and a multi-line address made
// one line with the choices the address order offers.
TEST_F(LegacyProgramWindow, SkypeWithoutAClientAndTheOneLineAddressAreAnsweredNotAborted) {
    // Declared outside whileRunning so that it outlives the program's run and receives its
    // requests to open links.
    TRecordingLauncher launcher;
    QStringList modal;
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        prompter.Messages.clear();
        launcher.Succeeds = false;   // nothing on the desktop takes skype: or callto: links
        shown->Automation()->DoAction(QStringLiteral("skype"), QStringLiteral("echo123"));
        // Put back at once, so the refusal applies to the Skype call alone.
        launcher.Succeeds = true;
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].startsWith("The legacy Skype desktop agent is not available on this system."))
            << prompter.Messages[0].toStdString();
        // The first link was refused, so the second form was tried; one message follows both
        // attempts, not one per link.
        EXPECT_EQ(launcher.OpenedUrls(), (QStringList{"skype:echo123?call", "callto:echo123"}));

        // Address order 2: the one-line address dialog, where the other edition showed an error.
        StationSettings->AddressOrder = 2;
        // The command waits in its dialog, so the timer has to note and reject it from inside. It
        // takes whatever dialog appears, and the exact list below then shows a wrong or an
        // additional one by its class.
        QTimer close;
        close.setInterval(20);
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        close.start();
        prompter.Messages.clear();
        Command("A_CopyAddressSingleLine")->trigger();
        EXPECT_EQ(modal, QStringList{"TFmOneLineAddress"});
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    };
    EXPECT_EQ(Run(), 0);
}

// The print commands' books: three persons whose full-name order (Ann Lee,
// Bob Adams, John Smith) is not their surname order, with sections and
// fields stored out of their order, and names with quotes in them.
class LegacyPrinting : public LegacyProgramWindow {
protected:
    void SetUp() override {
        // Comes first, as it makes the book and fills ids, both used below.
        LegacyProgramWindow::SetUp();
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        dm.LoadCachedLists();
        // Makes the new contact a person, so that the lookup by person name on the lines below
        // finds him.
        dm.CompanyMode = false;
        ASSERT_EQ(dm.CreateContact(QStringLiteral("Bob Adams")), 0);
        const qint64 bob = dm.FindPersonIdByName(QStringLiteral("Bob Adams"));
        // The values are passed as parameters, so names such as "Ann's" need no quoting.
        const auto section = [&dm](qint64 id, const char* name, int order, const char* memo) {
            dm.ExecSql(QStringLiteral("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, ?, ?, ?)"),
                       {id, QString::fromUtf8(name), QString::fromUtf8(memo), order});
        };
        const auto field = [&dm](qint64 id, const char* section, const char* name, const char* value, int order) {
            dm.ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                                      "values (?, ?, ?, ?, ?)"),
                       {id, QString::fromUtf8(section), QString::fromUtf8(name), QString::fromUtf8(value), order});
        };
        const qint64 john = ids[0], ann = ids[1];
        // Stored against the order numbers on purpose: Work (2) before Home (1), and City (1)
        // before Phone (0). A report that followed the order of storing would list Work first.
        section(john, "Work", 2, "office");
        section(john, "Home", 1, "");
        field(john, "Work", "Email", "john@example.org", 0);
        field(john, "Home", "City", "Seaside", 1);
        field(john, "Home", "Phone", "555-0100", 0);
        // Apostrophes in both the section and the field name: a statement that joined them in as
        // text would break on them.
        section(ann, "Ann's", 1, "kept");
        field(ann, "Ann's", "It's", "quoted", 0);
        field(ann, "Ann's", "Mobile", "555-0199", 1);
        section(bob, "Home", 1, "");
        field(bob, "Home", "Phone", "555-0123", 0);
        dm.ExecSql(QStringLiteral("update People set Notes = ?, Title = ? where Id = ?"),
                   {QStringLiteral("Met at the fair"), QStringLiteral("Dr."), john});
        dm.Disconnect();
    }
    // The people list, active, with every row selected.
    TFmNav* SelectAllPeople() {
        // Listing again picks up a changed name order and contacts added to the book. The list is
        // then made active through its first row before all rows are selected. Null when the
        // people list is not open.
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        if (!list) return nullptr;
        list->ListByCategory(-1);
        SelectInList(*shown, list, {0});
        list->LstPeople->selectAll();
        return list;
    }
    // The reports the commands hand to the preview: the layout, then per row
    // "name|title|notes|section|memo|field=value".
    TPrintCommands* NotePreviews() {
        // Puts a recorder in place of the preview, so no dialog opens and a print command returns
        // at once. Null when the window has no print commands; callers check that, or check it
        // beforehand.
        auto* print = shown->findChild<TPrintCommands*>();
        if (print)
            print->Preview = [this](const TContactReport& report) {
                // The layout is told from the report's type at run time, as the recorder receives
                // only the common base.
                QStringList lines{dynamic_cast<const TReportSimpleWithNotes*>(&report) ? u"with notes"_qs : u"simple"_qs};
                // Empty parts keep their bars. A contact with no title, notes, section or field
                // becomes "Bob Adams|||||=", the last "=" being an empty field name and value.
                for (const TReportRow& r : report.Rows())
                    lines << QStringList{r.FullName, r.Title, r.Notes, r.Section, r.SectionMemo,
                                         r.FieldName + u'=' + r.FieldValue}
                                 .join(u'|');
                previews << lines;
            };
        return print;
    }
    // One entry for a preview: first the layout's name, then the rows. Tests clear it before a
    // command and compare the rows from index 1.
    QList<QStringList> previews;
};

TEST_F(LegacyPrinting, TheBasicReportsHoldTheSelectedContactsFieldsInOrderAndFollowTheSurnamePreference) {
    // Sorted by name, then by section order, then by field order: John's Home comes before Work,
    // and in Home the Phone (0) before the City (1), the reverse of how they were stored.
    const QStringList byFullName{
        "Ann Lee|||Ann's|kept|It's=quoted",          "Ann Lee|||Ann's|kept|Mobile=555-0199",
        "Bob Adams|||Home||Phone=555-0123",          "John Smith|Dr.|Met at the fair|Home||Phone=555-0100",
        "John Smith|Dr.|Met at the fair|Home||City=Seaside",
        "John Smith|Dr.|Met at the fair|Work|office|Email=john@example.org"};
    // The preference changes both the form of the name and the order of the contacts: Adams, Lee,
    // Smith instead of Ann, Bob, John. Sections and fields within a contact keep their order.
    const QStringList bySurname{
        "Adams, Bob|||Home||Phone=555-0123",         "Lee, Ann|||Ann's|kept|It's=quoted",
        "Lee, Ann|||Ann's|kept|Mobile=555-0199",     "Smith, John|Dr.|Met at the fair|Home||Phone=555-0100",
        "Smith, John|Dr.|Met at the fair|Home||City=Seaside",
        "Smith, John|Dr.|Met at the fair|Work|office|Email=john@example.org"};
    struct Case {
        const char* command;
        bool listBySurname;
        QString layout;
        QStringList rows;
    };
    const Case cases[] = {
        {"A_RpBasic", false, u"simple"_qs, byFullName},
        {"A_RpBasicWithNotes", false, u"with notes"_qs, byFullName},
        {"A_RpBasic", true, u"simple"_qs, bySurname},
        {"A_RpBasicWithNotes", true, u"with notes"_qs, bySurname},
    };
    int previewPages = 0;
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        auto* print = shown->findChild<TPrintCommands*>();
        ASSERT_NE(print, nullptr);
        // The real preview is kept before the recorder replaces it, because the last step needs it
        // back.
        const auto preview = print->Preview;
        NotePreviews();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (c.listBySurname ? " by surname" : ""));
            // The preference as the options dialog leaves it with the data module.
            legacy::GDm->SetListBySurname(c.listBySurname);
            // Follows the change of preference, as the list has to be filled again under it; the
            // selection is lost with that and is made anew.
            ASSERT_NE(SelectAllPeople(), nullptr);
            previews.clear();
            Command(c.command)->trigger();
            // Fatal, since the next checks index the first preview.
            ASSERT_EQ(previews.size(), 1) << prompter.Messages.join(u'\n').toStdString();
            EXPECT_EQ(previews[0].first(), c.layout);
            EXPECT_EQ(previews[0].mid(1), c.rows) << previews[0].join(u'\n').toStdString();
        }
        // One contact of the people list: its rows alone, in the real preview.
        legacy::GDm->SetListBySurname(false);
        auto* list = SelectAllPeople();
        // The row is looked up by John's id, as its number depends on the sorting.
        SelectInList(*shown, list, {int(list->LstPeople->Items()->FindId(ids[0]))});
        previews.clear();
        Command("A_RpBasic")->trigger();
        ASSERT_EQ(previews.size(), 1);
        // The layout's name and John's three rows make four; a row of another contact would raise
        // the count.
        EXPECT_EQ(previews[0].size(), 4) << previews[0].join(u'\n').toStdString();
        print->Preview = preview;
        // Arranged before the trigger, which does not return while the preview is open. The pages
        // are counted only in a real print preview, so with another dialog the number stays 0 and
        // the check after Run fails. The dialog is rejected in either case, so the run can end.
        WhenModal([&](QDialog* dialog) {
            auto* view = dialog->findChild<QPrintPreviewWidget*>();
            if (qobject_cast<QPrintPreviewDialog*>(dialog) && view) previewPages = view->pageCount();
            dialog->reject();
        });
        Command("A_RpBasic")->trigger();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(LegacyPrinting, TheCustomPrintShowsOnlyTheTemplatesFieldsWithTheNotesLayout) {
    struct Case {
        const char* name;
        QString sections;   // the template's Sections element
        // Expected for the three selected people in the order of their full names.
        QStringList rows;
    };
    // Section and field are matched as a pair: the template with Phone under Work finds nothing
    // for John, whose Phone is under Home, so he gets one row without a section. His title and
    // notes are still there in all four cases.
    const Case cases[] = {
        // A selected contact without the template's fields is printed by its name alone.
        {"one section and field", uR"(<Sections><Section Name="Home"><Fields><Field Name="City"/></Fields></Section></Sections>)"_qs,
         {"Ann Lee|||||=", "Bob Adams|||||=", "John Smith|Dr.|Met at the fair|Home||City=Seaside"}},
        // Quotes in the names are values of the statement, never part of it.
        {"names with quotes",
         uR"(<Sections><Section Name="Ann's"><Fields><Field Name="It's"/></Fields></Section>
             <Section Name="x' or 1=1 --"><Fields><Field Name="Phone"/></Fields></Section></Sections>)"_qs,
         {"Ann Lee|||Ann's|kept|It's=quoted", "Bob Adams|||||=", "John Smith|Dr.|Met at the fair|||="}},
        {"a field of another section", uR"(<Sections><Section Name="Work"><Fields><Field Name="Phone"/></Fields></Section></Sections>)"_qs,
         {"Ann Lee|||||=", "Bob Adams|||||=", "John Smith|Dr.|Met at the fair|||="}},
        {"no sections", QString(), {"Ann Lee|||||=", "Bob Adams|||||=", "John Smith|Dr.|Met at the fair|||="}},
    };
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(NotePreviews(), nullptr);
        // One selection serves all cases, because nothing in the loop changes the list.
        ASSERT_NE(SelectAllPeople(), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            previews.clear();
            // The file is written anew with the case's sections, and the path that comes back is
            // queued as the answer to the command's file question.
            prompter.Files << WriteTestFile(
                root.path() + QStringLiteral("/custom.xml"),
                (u"<VelmoraCustomPrint><FullName/><Title/>"_qs + c.sections + u"</VelmoraCustomPrint>"_qs).toUtf8());
            Command("A_RpBasicWithTemplate")->trigger();
            ASSERT_EQ(previews.size(), 1) << prompter.Messages.join(u'\n').toStdString();
            EXPECT_EQ(previews[0].first(), u"with notes"_qs);
            EXPECT_EQ(previews[0].mid(1), c.rows) << previews[0].join(u'\n').toStdString();
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(LegacyPrinting, TheBasicReportsRefuseMoreThan1500ContactsWhereTheCustomPrintTakesThem) {
    {
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        // One transaction for all 1500 inserts, so they become visible together at the commit,
        // before the program opens the book.
        dm.StartTransaction();
        // Inserted by SQL rather than through CreateContact, with ids from the book's own
        // generator. The number is padded to four digits, as in "Q Person 0007", so the names are
        // distinct. None of these people gets a section or a field.
        for (int i = 0; i < 1500; ++i)
            dm.ExecSql(QStringLiteral("insert into People (Id, FullName, Surname, GivenName, MidName, Initial, IsCompany) "
                                      "values (gen_id(G_peopleIdGen1, 1), ?, 'P', 'Q', '', 'Q', 0)"),
                       {QStringLiteral("Q Person %1").arg(i, 4, 10, QChar(u'0'))});
        dm.Commit();
        dm.Disconnect();
    }
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(NotePreviews(), nullptr);
        TFmNav* list = SelectAllPeople();
        ASSERT_NE(list, nullptr);
        // The three people of the fixture and the 1500 new ones; the selection has to be over the
        // limit or the refusals below would not be tested.
        ASSERT_EQ(list->SelectedIds().size(), 1503);
        Command("A_RpBasic")->trigger();
        Command("A_RpBasicWithNotes")->trigger();
        EXPECT_TRUE(previews.isEmpty());
        // Counted as exactly two, one refusal for each of the two basic commands.
        EXPECT_EQ(prompter.Messages.count(u"There are more than 1500 contacts selected. Please select less to print."_qs), 2)
            << prompter.Messages.join(u'\n').toStdString();
        prompter.Files << WriteTestFile(root.path() + QStringLiteral("/custom.xml"),
                                        R"(<VelmoraCustomPrint><Sections><Section Name="Home"><Fields>
                                           <Field Name="Phone"/></Fields></Section></Sections></VelmoraCustomPrint>)");
        Command("A_RpBasicWithTemplate")->trigger();
        ASSERT_EQ(previews.size(), 1) << prompter.Messages.join(u'\n').toStdString();
        // The two with the field print it; every other selected contact its name alone.
        const QStringList rows = previews[0].mid(1);
        EXPECT_TRUE(rows.contains(u"Bob Adams|||Home||Phone=555-0123"_qs));
        EXPECT_TRUE(rows.contains(u"John Smith|Dr.|Met at the fair|Home||Phone=555-0100"_qs));
        // With one row each for Bob and John, and one for Ann and each new person, the report has
        // more rows than the basic reports take contacts.
        EXPECT_GT(rows.size(), 1500);
        // Bob and John are passed over because their rows carry a field. Ann is not: she has
        // fields, but none the template names, so her row too must end in empty parts.
        for (const QString& row : rows)
            if (!row.startsWith(u"Bob Adams|"_qs) && !row.startsWith(u"John Smith|"_qs)) {
                EXPECT_TRUE(row.endsWith(u"|||||="_qs)) << row.toStdString();
            }
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
