// The main window frame: its named commands, first showing, closing, the
// failure handler and the shared routines of its commands.
#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "main/FormMain.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// Qt's processEvents leaves deferred deletions alone when it is called outside a running event
// loop, so each round sends them explicitly. The second round delivers what the deletions of the
// first one posted.
void FlushEvents() {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What the seam was asked, and the settings it answers with.
struct TSeamRecorder {
    int Loads = 0;
    int Saves = 0;
    int AfterShows = 0;
    // The Settings closure returns a copy of this at the moment it is asked, so a test sets a
    // value here before the step that reads it.
    TMainSettings Values;
    QList<QWidget*> AskedEditors;
    // Compared by address with the widget being asked about. While it is null, an editor the
    // window asks about gets a yes.
    QWidget* RefusingEditor = nullptr;

    // The closures hold a pointer to this recorder, so it must outlive the window that receives
    // the seam. The fixtures keep it as a member for that reason, and a copy of the seam still
    // counts here.
    TMainWindowSeam Seam() {
        TMainWindowSeam seam;
        seam.LoadSettings = [this] { ++Loads; };
        seam.SaveSettings = [this] { ++Saves; };
        seam.Settings = [this] { return Values; };
        seam.AfterShow = [this] { ++AfterShows; };
        // The widget is noted before the answer is worked out, so an editor that refuses is listed
        // too and tests can check who was asked and in what order.
        seam.CanLeaveEditor = [this](QWidget* w) {
            AskedEditors << w;
            return w != RefusingEditor;
        };
        return seam;
    }
};

// These are object names, matched exactly by findChild, not captions. A command renamed in the
// window has to be renamed here as well, or the lookup yields null and the test stops.
const char* const kMenuActions[] = {
    "A_SearchContacts", "A_SearchPhone", "A_SearchEmail", "A_SearchAddress", "A_SearchAnyField",
    "A_SearchBirthday", "A_SubPrintContacts", "A_RpBasic", "A_RpBasicWithNotes", "A_SubCustomPrint",
    "A_AddRpTemplate", "A_EditRpTemplate", "A_RpBasicWithTemplate", "A_ExportToXml",
    "A_ExportToXmlWithCategories", "A_SubExportCSV", "A_ExportTemplate", "A_EditExportTemplate", "A_ExportCSV",
    "A_ExportToExcel", "A_ExportToVCard", "A_ExportToICS", "A_CopySelectedInfoToClip", "A_Tree", "A_TreeCompany",
    "A_Import", "A_Sync", "A_ConvertToCompany", "A_ConvertToPeople", "A_BatchProcessing", "A_Backup", "A_Restore",
    "A_CreateAddressBook", "A_DefineMyself", "A_Predefined", "A_PredefinedFields", "A_PredefinedLabels",
    "A_Options", "A_TranslationPatch", "A_Nav", "A_CategoryNavPeople", "A_NavCompany", "A_CategoryNavCompany",
    "A_QuickView", "A_ImageViewer", "A_SaveLayout", "A_SaveLayoutAs", "A_DeleteLayout", "A_LoadDemo",
    "A_Pellmark", "A_Help", "A_Homepage", "A_Checkupdates", "A_Donation", "A_About", "A_Show", "A_Exit",
};

// The window belongs to each test body while the seam and the factory belong to the fixture, so
// both are still there when the window is destroyed at the end of the body.
class MainWindowTest : public ::testing::Test {
protected:
    // The opener only notes the path, so a command that asks the factory to open a document starts
    // no outside program during a test.
    void SetUp() override { factory.SetDocumentOpener([this](const QString& path) { Opened << path; }); }
    // The window is already gone here. The flush lets deletions it left behind run while the
    // factory and the recorder still exist.
    void TearDown() override { FlushEvents(); }

    // Builds the window without showing it, so the steps of the first showing are still to come
    // and a test can look at the state before them. The factory is tied in both directions: the
    // window gets the factory, and the factory gets the window's MDI area to place its forms in.
    std::unique_ptr<TFmMain> MakeMain() {
        auto main = std::make_unique<TFmMain>(seam.Seam());
        main->SetFormFactory(&factory);
        factory.SetMdiArea(main->MdiArea());
        factory.SetMdiChildMode(true);
        return main;
    }
    // Searches all descendants and returns null for an unknown name. Tests that loop over names
    // assert on the result before using it.
    QAction* ActionOf(TFmMain& main, const char* name) {
        return main.findChild<QAction*>(QString::fromLatin1(name));
    }

    TSeamRecorder seam;
    TFormFactory factory;
    QStringList Opened;
};

// No form is registered with the factory here, so commands that depend on one must be disabled.
// The set lists what works without a form, and a command that wrongly turns enabled fails just
// like one that wrongly turns disabled.
TEST_F(MainWindowTest, EveryNamedCommandExistsAndLaterOnesAreDisabled) {
    auto main = MakeMain();
    // Besides these, the commands that need no window of their own.
    const std::set<std::string> enabled = {"A_About", "A_Help", "A_Show", "A_Exit",
                                           "A_ConvertToCompany", "A_ConvertToPeople", "A_DefineMyself", "A_Backup",
                                           "A_Restore",
                                           // the export and print commands
                                           "A_SubPrintContacts", "A_RpBasic", "A_RpBasicWithNotes", "A_SubCustomPrint",
                                           "A_RpBasicWithTemplate", "A_ExportToXml", "A_ExportToXmlWithCategories",
                                           "A_SubExportCSV", "A_ExportCSV", "A_ExportToExcel", "A_ExportToVCard",
                                           "A_ExportToICS",
                                           // acts on the active list (nothing without one)
                                           "A_CopySelectedInfoToClip",
                                           // the program commands
                                           "A_Sync", "A_CreateAddressBook", "A_TranslationPatch", "A_Homepage",
                                           "A_Checkupdates", "A_Donation"};
    for (const char* name : kMenuActions) {
        QAction* action = ActionOf(*main, name);
        // This has to be an assertion that ends the test, because the next line dereferences the
        // action.
        ASSERT_NE(action, nullptr) << name;
        // The set gives 1 for A_About, which must be enabled, and 0 for A_Nav, which must not be.
        EXPECT_EQ(action->isEnabled(), enabled.count(name) == 1) << name;
    }
    EXPECT_EQ(ActionOf(*main, "A_Nav")->shortcut(), QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(ActionOf(*main, "A_SearchEmail")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F7")));
    EXPECT_EQ(ActionOf(*main, "A_ImageViewer")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F10")));
    // The text is compared exactly, including the two blanks in front of FBBAK.
    EXPECT_EQ(ActionOf(*main, "A_Restore")->toolTip(),
              QStringLiteral("Restore from a  FBBAK file to replace current address book"));

    auto* bar = main->findChild<QMenuBar*>(QStringLiteral("ActionMainMenuBar1"));
    ASSERT_NE(bar, nullptr);
    QStringList captions;
    // The captions are collected in menu order, so moving a menu fails the comparison as much as
    // renaming one. The ampersand marks the access key and is part of the text.
    for (QAction* menu : bar->actions()) captions << menu->text();
    EXPECT_EQ(captions, (QStringList{"&Searches", "&Output", "&Tools", "&View", "&Layouts", "&Help"}));
    for (const char* popup : {"PmEmailOutlook", "PmEmailLauncher", "PmEmailOutlookSelected",
                              "PmEmailLauncherSelected", "PmEmailSelected", "PmPhone", "PmSkype", "PmMap",
                              "PmSpare", "PmTray"})
        EXPECT_NE(main->findChild<QMenu*>(QString::fromLatin1(popup)), nullptr) << popup;
    EXPECT_EQ(ActionOf(*main, "A_SubCustomPrint")->menu()->actions().size(), 3);

    // Commands that are enabled and do nothing, in no menu.
    const std::pair<const char*, const char*> idle[] = {
        {"A_SubImport", "Import"},
        {"A_SubImportCSV", "CSV"},
        {"A_ViewNoCategory", "List contacts without category"},
        {"A_ViewNoCategoryCompany", "List company contacts without category"},
        {"A_AssignRegions", "Assign Regions to Selected Contacts"},
        {"A_AssignRegionsCurrent", "Assign Regions to Current Contact"},
        {"A_ViewContactsOfRegions", "List Contacts of Regions"},
    };
    for (const auto& [name, caption] : idle) {
        QAction* action = ActionOf(*main, name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromLatin1(caption));
        EXPECT_TRUE(action->isEnabled()) << name;
        // An action lists the objects it was added to. Exactly one is accepted, so putting the
        // command into a further menu or toolbar is noticed here.
        EXPECT_TRUE(action->associatedObjects().size() == 1) << name << " is in no menu";
        action->trigger();
    }
    // Checked after all the idle commands have been triggered: none of them may have opened a
    // child window.
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, CommandsFollowTheWindowsTheFactoryCanMake) {
    auto main = MakeMain();
    EXPECT_FALSE(ActionOf(*main, "A_Nav")->isEnabled());
    // Registered after the factory was handed over, as the start-up does.
    factory.RegisterForm(QStringLiteral("TFmNav"), [] { return new QWidget; });
    // Nothing is called on the window between the registration and this check, so the enabled
    // state has to follow the factory by itself. Only the command of the registered form changes;
    // A_NavCompany waits for its own.
    EXPECT_TRUE(ActionOf(*main, "A_Nav")->isEnabled());
    EXPECT_FALSE(ActionOf(*main, "A_NavCompany")->isEnabled());
}

// Showing works in two stages: the preferences are loaded inside show(), while the deferred step
// is posted and runs with the event loop. Both belong to the first showing only.
TEST_F(MainWindowTest, FirstShowLoadsPreferencesAndRunsTheDeferredStepOnce) {
    seam.Values.DatabaseAlias = QStringLiteral("Office");
    auto main = MakeMain();
    EXPECT_EQ(seam.Loads, 0);
    main->show();
    EXPECT_EQ(seam.Loads, 1);
    EXPECT_EQ(seam.AfterShows, 0);  // waits for the message loop
    FlushEvents();
    EXPECT_EQ(seam.AfterShows, 1);
    main->hide();
    main->show();
    // Besides showing the window a second time, the handler is called directly. The counters must
    // stay at 1 for both ways in.
    main->WmAfterShow();
    FlushEvents();
    EXPECT_EQ(seam.Loads, 1);
    EXPECT_EQ(seam.AfterShows, 1);
    EXPECT_FALSE(main->IsShowInProgress());
    // With the alias Office the caption is the display name followed by two blanks, a colon, a
    // blank and Office.
    EXPECT_EQ(main->windowTitle(), MainCaption(QGuiApplication::applicationDisplayName(), QStringLiteral("Office")));
    EXPECT_EQ(main->findChild<QMenuBar*>()->width(), main->MenuBarTextWidth());
}

// An exception in the first showing must not escape from show() or leave the window marked as
// still being shown. It is reported, and the deferred step runs all the same.
TEST_F(MainWindowTest, AFailedFirstShowIsReportedAndReleasesTheStartUp) {
    TScriptedPrompter prompter;
    TMainWindowSeam failing = seam.Seam();
    // Only the loading closure of this copy is replaced. The others still point at the fixture's
    // recorder, which is why AfterShows can be counted below.
    failing.LoadSettings = [] { throw EAppError(QStringLiteral("bad preferences")); };
    TFmMain main(failing);
    main.SetFormFactory(&factory);
    // Before the first showing the demo command is hidden, whatever the preferences will say.
    EXPECT_FALSE(main.findChild<QAction*>(QStringLiteral("A_LoadDemo"))->isVisible());
    main.show();
    FlushEvents();
    EXPECT_FALSE(main.IsShowInProgress());
    EXPECT_EQ(seam.AfterShows, 1);
    ASSERT_EQ(prompter.Messages.size(), 1);
    // The report names the class of the object, then the class of the exception, and its text
    // after the tilde.
    EXPECT_EQ(prompter.Messages[0], QStringLiteral("Object: TFmMain-- EAppError~bad preferences"));
}

TEST_F(MainWindowTest, PreferencesDecideWhatIsShown) {
    struct Case {
        bool enableDemo;
        QString caller;
        bool hintBar;
        QString pellmark;
        bool demoVisible;
    };
    // The demo command needs both the preference and an empty caller name: the second row enables
    // the demo but names a caller, so it stays hidden. The hint bar and the Pellmark command each
    // follow their own setting.
    const Case cases[] = {
        {true, {}, true, {}, true},
        {true, QStringLiteral("crm"), false, QStringLiteral("/opt/p"), false},
        {false, {}, true, {}, false},
    };
    for (const Case& c : cases) {
        seam.Values.EnableDemo = c.enableDemo;
        seam.Values.CallerName = c.caller;
        seam.Values.ShowHintBar = c.hintBar;
        seam.Values.PellmarkPath = c.pellmark;
        // A new window is made for each row because the preferences are applied at the first
        // showing, which a window goes through once.
        auto main = MakeMain();
        main->show();
        EXPECT_EQ(ActionOf(*main, "A_LoadDemo")->isVisible(), c.demoVisible) << c.caller.toStdString();
        // A child widget counts as visible only while its window is shown, so these checks must
        // come before hide().
        EXPECT_EQ(main->statusBar()->isVisible(), c.hintBar);
        EXPECT_EQ(ActionOf(*main, "A_Pellmark")->isVisible(), !c.pellmark.isEmpty());
        // No row sets a database alias, so the caption is the display name with nothing added.
        EXPECT_EQ(main->windowTitle(), QGuiApplication::applicationDisplayName());
        main->hide();
    }
}

TEST_F(MainWindowTest, DisabledAutomationHidesSynchronisation) {
    seam.Values.DisableCOM = true;
    auto main = MakeMain();
    // The window has not been shown yet: the setting must already have taken effect by the time
    // MakeMain returns.
    EXPECT_FALSE(ActionOf(*main, "A_Sync")->isVisible());
}

TEST(MainWindowRoutines, CaptionColoursAndServerNames) {
    EXPECT_EQ(MainCaption(QStringLiteral("Velmora"), QString()), QStringLiteral("Velmora"));
    EXPECT_EQ(MainCaption(QStringLiteral("Velmora"), QStringLiteral("Home")), QStringLiteral("Velmora  : Home"));
    // Each channel drops by 12: 0xFF becomes 0xF3, 0x1C becomes 0x10 and 0xFC becomes 0xF0. The
    // 0x0C in the next line is the smallest value that can lose 12 without going below zero.
    EXPECT_EQ(MenuBarColor(QColor(0xFF, 0xFF, 0xFF)), QColor(0xF3, 0xF3, 0xF3));
    EXPECT_EQ(MenuBarColor(QColor(0x0C, 0x1C, 0xFC)), QColor(0x00, 0x10, 0xF0));

    struct Case {
        const char* database;
        const char* host;
        bool server;
    };
    // A host given separately decides at once, as the row with a plain local path and dbhost
    // shows. Otherwise the name itself must start with a host and a colon; a colon as the very
    // first character has no host before it and counts as local.
    const Case cases[] = {
        // a drive letter, a colon and a backslash: local
        {"C:\\Velmora\\data\\demo.fdb", "", false},
        // the colon at the second character, not followed by a backslash: host C
        {"C:/data/book.fdb", "", true},
        {"dbhost:C:\\data\\book.fdb", "", true},
        {"dbhost:/var/lib/firebird/book.fdb", "", true},
        {"10.0.0.7:book", "", true},
        // a host that names its port or service after a slash, as main.ini may write it
        {"127.0.0.1/3051:/srv/firebird/book.fdb", "", true},
        {"bookserver/gds_db:/var/lib/firebird/velmora.fdb", "", true},
        // a colon in a file name after its folders: local
        {"/home/ann/books/a:b.fdb", "", false},
        {"data\\a:b.fdb", "", false},
        {":book.fdb", "", false},
        {"data/demo.fdb", "", false},
        {"/var/lib/book.fdb", "dbhost", true},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServerDatabaseName(QString::fromLatin1(c.database), QString::fromLatin1(c.host)), c.server)
            << c.database << " @" << c.host;

    // The extension is added only where the name has none. A name ending in .csv is kept even
    // though xml was asked for.
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/out"), QStringLiteral("xml")), QStringLiteral("/tmp/out.xml"));
    EXPECT_EQ(WithDefaultExtension(QStringLiteral("/tmp/out.csv"), QStringLiteral("xml")), QStringLiteral("/tmp/out.csv"));
    // An empty name stands for a cancelled dialog and must stay empty, or the caller would write
    // to a file called ".xml".
    EXPECT_EQ(WithDefaultExtension(QString(), QStringLiteral("xml")), QString());
}

TEST_F(MainWindowTest, FileDialogsGoThroughThePrompter) {
    auto main = MakeMain();
    TScriptedPrompter prompter;
    // Each dialog takes the next answer from this list: a cancelled save, a save without an
    // extension, and a cancelled open. The order must match the calls below.
    prompter.Files << QString() << QStringLiteral("/tmp/contacts") << QString();
    // Cancelling returns an empty name, not the suggested /tmp/All.xml.
    EXPECT_EQ(main->ChooseSaveFile(QStringLiteral("xml"), QStringLiteral("XML|*.xml"), QStringLiteral("/tmp/All.xml")),
              QString());
    EXPECT_EQ(main->ChooseSaveFile(QStringLiteral("xml"), QStringLiteral("XML|*.xml"), QString()),
              QStringLiteral("/tmp/contacts.xml"));
    EXPECT_EQ(main->ChooseOpenFileHere(QStringLiteral("fbbak"), QStringLiteral("Backup File|*.fbbak")), QString());
}

TEST_F(MainWindowTest, ConnectionLossReconnectsAndOtherFailuresAreReported) {
    TTempDatabase db;
    TGDm dm;
    dm.SetDatabase(db.Path());
    ASSERT_TRUE(dm.Connect());
    // The global points at a local object, so it has to be cleared again before the test returns.
    GDm = &dm;
    auto main = MakeMain();
    main->SetDataSources(MainWindowDataOf(dm));
    TScriptedPrompter prompter;

    dm.Disconnect();
    // The kind of the error selects the path: ConnectionLost makes the handler open the book
    // again, which the next line confirms.
    main->ApplicationException(main.get(), EDatabaseError(QStringLiteral("lost"), EDatabaseError::Kind::ConnectionLost));
    EXPECT_TRUE(dm.Connected());

    QAction* sender = ActionOf(*main, "A_Exit");
    main->ApplicationException(sender, EAppError(QStringLiteral("No such file")));
    // This is a database error as well, but of another kind, so it is reported like an ordinary
    // failure and no reconnection message appears.
    main->ApplicationException(main.get(), EDatabaseError(QStringLiteral("dup"), EDatabaseError::Kind::Duplicate));
    // RunGuarded passes what its step throws to the same reporting. A standard exception has no
    // class name of the program's own and is shown as "Exception".
    main->RunGuarded(sender, [] { throw std::runtime_error("plain"); });
    ASSERT_EQ(prompter.Messages.size(), 4);
    // The book opened again, so the step that failed can simply be done again.
    EXPECT_EQ(prompter.Messages[0], QStringLiteral("The connection to the database was interrupted and is open again. "
                                                   "The last step was not done: please do it again."));
    EXPECT_EQ(prompter.Messages[1], QStringLiteral("Object: QAction-- EAppError~No such file"));
    EXPECT_EQ(prompter.Messages[2], QStringLiteral("Object: TFmMain-- EDatabaseError~dup"));
    EXPECT_EQ(prompter.Messages[3], QStringLiteral("Object: QAction-- Exception~plain"));
    GDm = nullptr;
}

// Runs the window against a real open test database, since closing has to save the preferences and
// disconnect.
class MainWindowCloseTest : public DatabaseTest {
protected:
    // The base class comes first because gdm is used right after it. The data sources and the MDI
    // area are in place before show(), as the first showing may need them.
    void SetUp() override {
        DatabaseTest::SetUp();
        GDm = gdm.get();
        main = std::make_unique<TFmMain>(seam.Seam());
        main->SetFormFactory(&factory);
        main->SetDataSources(MainWindowDataOf(*gdm));
        factory.SetMdiArea(main->MdiArea());
        main->show();
    }
    // Takes things down in reverse: the window first, then the deletions it left pending, then the
    // global, and last the database these relied on.
    void TearDown() override {
        main.reset();
        FlushEvents();
        GDm = nullptr;
        DatabaseTest::TearDown();
    }
    // The name goes on the inner widget, not on the frame around it. The frame deletes itself when
    // closed and takes the widget along, so a pointer to either is stale after a close.
    QMdiSubWindow* AddChild(const QString& name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        QMdiSubWindow* sub = main->MdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return sub;
    }

    TSeamRecorder seam;
    TFormFactory factory;
    // Declared after the seam and the factory it uses, so it is destroyed before them even without
    // the reset in TearDown.
    std::unique_ptr<TFmMain> main;
};

TEST_F(MainWindowCloseTest, ClosingSavesPreferencesAndDisconnects) {
    EXPECT_TRUE(main->close());
    EXPECT_EQ(seam.Saves, 1);
    EXPECT_FALSE(gdm->Connected());
}

TEST_F(MainWindowCloseTest, LostConnectionAsksAndNoKeepsTheProgramOpen) {
    TScriptedPrompter prompter;
    gdm->Disconnect();
    prompter.Buttons << mrNo;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    // Staying brings the connection back, so the user can go on working. Nothing has been saved,
    // because the close did not go through.
    EXPECT_TRUE(gdm->Connected());
    EXPECT_EQ(seam.Saves, 0);
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("Please press Yes to exit the program, or No to stay.")));

    // The connection is cut a second time, since answering No had restored it. With Yes the window
    // closes.
    gdm->Disconnect();
    prompter.Buttons << mrYes;
    EXPECT_TRUE(main->close());
}

TEST_F(MainWindowCloseTest, AnEditorThatRefusesStopsTheCloseAndTheAskingOrder) {
    QMdiSubWindow* back = AddChild(QStringLiteral("FmPeople"));
    QMdiSubWindow* front = AddChild(QStringLiteral("FmCompany"));
    main->MdiArea()->setActiveSubWindow(front);
    // The window behind refuses although the other one is active. It is the only one asked: the
    // first refusal ends the round, and neither saving nor disconnecting takes place.
    seam.RefusingEditor = back->widget();
    EXPECT_FALSE(main->close());
    ASSERT_EQ(seam.AskedEditors.size(), 1);
    EXPECT_EQ(seam.AskedEditors[0], back->widget());
    EXPECT_EQ(seam.Saves, 0);
    EXPECT_TRUE(gdm->Connected());

    seam.AskedEditors.clear();
    seam.RefusingEditor = nullptr;
    // With nobody refusing, the round reaches both editors. The list was cleared because the
    // recorder only appends.
    EXPECT_TRUE(main->CanLeaveAllEditors());
    EXPECT_EQ(seam.AskedEditors.size(), 2);
}

// The object name decides, for child windows and top-level windows alike: the two named ones are
// closed, the two without a name stay, and so does the main window itself.
TEST_F(MainWindowCloseTest, CloseOtherFormsLeavesUnnamedWindowsOpen) {
    QPointer<QMdiSubWindow> named = AddChild(QStringLiteral("FmNav"));
    QPointer<QMdiSubWindow> unnamed = AddChild(QString());
    QPointer<QWidget> tool = new QWidget;
    tool->setObjectName(QStringLiteral("FmImage"));
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->show();
    auto* plain = new QWidget;
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();
    QPointer<QWidget> plainGuard = plain;

    main->CloseOtherForms();
    // There is no flush in between, so the closed windows must really be deleted by the time
    // CloseOtherForms returns.
    EXPECT_TRUE(named.isNull());
    EXPECT_TRUE(tool.isNull());
    EXPECT_FALSE(unnamed.isNull());
    // The raw pointer is used and deleted below, so the test has to stop here if the widget is
    // already gone.
    ASSERT_FALSE(plainGuard.isNull());
    EXPECT_TRUE(plain->isVisible());
    EXPECT_TRUE(main->isVisible());
    delete plain;
}

TEST_F(MainWindowCloseTest, HelpOpensTheActiveWindowsPageOrTheIndex) {
    QStringList opened;
    factory.SetDocumentOpener([&](const QString& path) { opened << path; });
    // No child window is open yet, so the help command falls back to the index page.
    main->findChild<QAction*>(QStringLiteral("A_Help"))->trigger();
    QMdiSubWindow* list = AddChild(QStringLiteral("FmNav"));
    // The page name is read from a dynamic property of the inner widget of the active child
    // window.
    list->widget()->setProperty("HelpFile", QStringLiteral("w_contactslist.htm"));
    main->MdiArea()->setActiveSubWindow(list);
    main->findChild<QAction*>(QStringLiteral("A_Help"))->trigger();
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/");
    EXPECT_EQ(opened, (QStringList{help + "index.htm", help + "w_contactslist.htm"}));
}

TEST_F(MainWindowCloseTest, ServerCheckReadsTheDataModule) {
    EXPECT_FALSE(main->IsServerDatabase());
    // Only the setting changes between the two checks, so the host name has to be read afresh at
    // each call.
    seam.Values.HostName = QStringLiteral("dbhost");
    EXPECT_TRUE(main->IsServerDatabase());
    EXPECT_TRUE(main->UpgradeDatabase());
}

TEST(MainWindowGbak, MissingToolIsExplained) {
    TFmMain main;
    TScriptedPrompter prompter;
    // Needs the tool to be reachable through PATH on the machine that runs the tests; the second
    // check fails only because PATH is replaced.
    EXPECT_TRUE(main.GbakExists());
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    EXPECT_FALSE(main.GbakExists());
    // PATH belongs to the whole process, so it is put back before the assertion below can end the
    // test early.
    qputenv("PATH", path);
    // One message for two checks: finding the tool says nothing.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith(QStringLiteral("GBAK.EXE does not exist in the program directory.")));
}

TEST_F(MainWindowTest, ScreenshotIsNotBlank) {
    seam.Values.CommandColor = 0xE0C8A0;
    seam.Values.BkColor = 0x806040;
    auto main = MakeMain();
    main->resize(900, 600);
    main->show();
    FlushEvents();
    const QImage image = main->grab().toImage();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/FmMain.png");
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
    std::set<QRgb> colours;
    // Every seventh pixel in both directions is enough to tell a drawn window from an empty one,
    // which would show only a few colours.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    // The stored colour has red in its lowest byte, so 0x806040 is red 0x40, green 0x60 and blue
    // 0x80. The middle of the window must show this background.
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), QColor(0x40, 0x60, 0x80).rgb());
}

} // namespace
