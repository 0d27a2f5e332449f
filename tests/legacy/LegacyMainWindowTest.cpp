// VelmoraV5's interactive start-up as a user runs it, offscreen, on a legacy
// book: the main window of the edition with its menus, every command either
// working or disabled with a reason, the people list of the book, and the
// end that asks an editor with unsaved changes first.

#include "FormPeople.h"
#include "LegacyTestBook.h"
#include "MainEdition.h"
#include "ScriptedPrompter.h"
#include "Startup.h"

#include "app/Startup.h"
#include "base/Prompter.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/LayoutCommands.h"
#include "main/MainAutomation.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

class LegacyProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) saved.append(qgetenv(name));
        qputenv("HOME", root.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/share")).toUtf8());
        work = root.path() + QStringLiteral("/Book");
        QDir().mkpath(work);
        book = work + QStringLiteral("/legacy.fdb");
        MakeLegacyBookWithPeople(book, {QStringLiteral("John Smith"), QStringLiteral("Ann Lee")});
        {
            legacy::TGDm dm;
            dm.SetDatabase(book);
            dm.OpenConnection();
            for (const char* name : {"John Smith", "Ann Lee"})
                ids << legacy::TLegacyId(dm.FindPersonIdByName(QString::fromLatin1(name)));
            dm.Disconnect();
        }
        hooks.InstallPrompter = false;
        hooks.InstanceName = QStringLiteral("velmora-legacy-startup-test-") + QString::number(QCoreApplication::applicationPid());
        hooks.BeforeShow = [this](TFmMain& main) { shown = &main; };
        hooks.RunMessageLoop = [this] {
            QCoreApplication::processEvents();
            if (whileRunning) whileRunning();
            if (shown && shown->isVisible()) shown->close();
            return 0;
        };
    }
    void TearDown() override {
        const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        for (int i = 0; i < 3; ++i) qputenv(names[i], saved[i]);
    }
    // changedb logs in as the administrator; without it main.ini gives the book and the login.
    int Run(bool changedb = true) {
        shown = nullptr;
        QStringList arguments{QStringLiteral("changedir"), work};
        if (changedb) arguments << QStringLiteral("changedb") << book;
        return legacy::RunLegacyProgram(arguments, hooks);
    }
    QAction* Command(const char* name) const {
        return shown->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // Every command reachable from the menu bar, submenus included.
    QList<QAction*> MenuCommands() const {
        QList<QAction*> found;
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
        QStringList opened;
        const auto note = [&opened] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible()) opened << QString::fromLatin1(w->metaObject()->className());
        };
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                note();
                modal->close();
            }
        });
        poll.start();
        action->trigger();
        QCoreApplication::processEvents();
        note();
        return opened;
    }
    static void TypeInto(QWidget* box, const QString& text) {
        box->window()->activateWindow();
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    QTemporaryDir root;
    QList<QByteArray> saved;
    QString work, book;
    QList<legacy::TLegacyId> ids;
    TStartupHooks hooks;
    TScriptedPrompter prompter;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
};

TEST_F(LegacyProgramWindow, OpensTheEditionsWindowOnThePeopleListAndEveryCommandWorksOrSaysWhyNot) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        // The people list of the book, as the start-up opens it.
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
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
        const qsizetype convert = tools.indexOf(QStringLiteral("A_ConvertToPeople"));
        ASSERT_GE(convert, 0);
        EXPECT_EQ(tools.mid(convert + 2, 3),
                  QStringList({"A_AssignRegions", "A_AssignRegionsCurrent", "A_ViewContactsOfRegions"}));

        // No command of a menu is disabled without the edition's reason, and
        // none the edition names as unavailable can be reached.
        const TMainEdition& edition = legacy::LegacyMainEdition();
        for (QAction* action : MenuCommands()) {
            const QByteArray name = action->objectName().toLatin1();
            const char* reason = UnavailableReason(edition, name.constData());
            EXPECT_EQ(action->isEnabled(), reason == nullptr) << name.constData() << (reason ? reason : "");
        }

        // The commands that open a window or do their work, from the menus.
        struct Case {
            const char* command;
            const char* opens;   // the class of the window shown
        };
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
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            QAction* action = Command(c.command);
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled());
            const QStringList opened = TriggerAndNoteWindows(action);
            EXPECT_TRUE(opened.contains(QString::fromLatin1(c.opens))) << prompter.Messages.join(u'\n').toStdString();
            prompter.Messages.clear();
        }
        // The companies list shows the book's companies (none).
        auto* companies = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNavCompany")));
        ASSERT_NE(companies, nullptr);
        EXPECT_EQ(companies->LstPeople->Count(), 0);
        // The automation object reaches the window: the people list's contacts.
        EXPECT_EQ(shown->Automation()->GetListedPeopleCount(), 2);
    };
    EXPECT_EQ(Run(), 0);
}

TEST_F(LegacyProgramWindow, ClosingWithAnUnsavedEditorAsksFirstAndTheBookIsLeftAsStored) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        TFmPeople* editor = shown->FormFactory()->ShowPerson(ids[0]);
        ASSERT_NE(editor, nullptr);
        // A name another person has: the save is refused, so the editor asks.
        TypeInto(editor->EdFullName, QStringLiteral("Ann Lee"));
        editor->EdNotes->setFocus();
        QCoreApplication::processEvents();
        prompter.Messages.clear();
        prompter.Buttons << mrOk << mrCancel << mrCancel;
        EXPECT_FALSE(shown->close());
        EXPECT_TRUE(shown->isVisible()) << "a question closed unanswered keeps the program";
        EXPECT_FALSE(prompter.Messages.filter(QStringLiteral("Do you want to save contact?")).isEmpty())
            << prompter.Messages.join(u'\n').toStdString();
        // Answered No: the change is left unsaved and the program ends.
        prompter.Buttons.clear();
        prompter.Buttons << mrOk << mrNo;
        EXPECT_TRUE(shown->close());
        shown = nullptr;
    };
    EXPECT_EQ(Run(), 0);

    legacy::TGDm dm;
    dm.SetDatabase(book);
    dm.OpenConnection();
    dm.OpenRead(QStringLiteral("select count(*) from People"));
    EXPECT_EQ(dm.QryRead->Fields(0).AsInteger(), 2);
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
        ASSERT_EQ(version(), QStringLiteral("<none>"));
        shown->ReloadPreferences();   // what each reconnection runs
        EXPECT_EQ(version(), QStringLiteral("DbVersion=2.9"));
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        ASSERT_NE(list, nullptr);
        list->ListByCategory(-1);
        EXPECT_EQ(list->LstPeople->Count(), 2) << "the book is whole";
    };
    EXPECT_EQ(Run(), 0);
}

TEST_F(LegacyProgramWindow, TheDemoSwitchLogsInAsTheAdministratorAndBackWithTheSettingsLogin) {
    // The folder's demo book beside the live one.
    const QString demo = work + QStringLiteral("/demo.fdb");
    MakeLegacyBookWithPeople(demo, {QStringLiteral("Demo Person")});
    {
        // The settings' user of the live book may read and write it.
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        for (const char* kind : {"RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null|ALL ON TABLE",
                                 "RDB$GENERATORS where RDB$SYSTEM_FLAG = 0|USAGE ON GENERATOR",
                                 "RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0|EXECUTE ON FUNCTION"}) {
            const QStringList parts = QString::fromLatin1(kind).split(u'|');
            const QString name = parts[0].startsWith(u"RDB$RELATIONS") ? u"RDB$RELATION_NAME"_qs
                                 : parts[0].startsWith(u"RDB$GENERATORS") ? u"RDB$GENERATOR_NAME"_qs
                                                                          : u"RDB$FUNCTION_NAME"_qs;
            dm.ExecSql(QStringLiteral("execute block as declare n varchar(63); begin for select trim(%1) from %2 into n "
                                      "do execute statement 'grant %3 ' || n || ' to ANN'; end")
                           .arg(name, parts[0], parts[1]));
        }
        dm.Disconnect();
    }
    QFile ini(work + QStringLiteral("/main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[General]\nDatabase=%1\nUser=ann\nDemoDatabase=%2\n").arg(book, demo).toUtf8());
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
    EXPECT_EQ(Run(false), 0) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(LegacyProgramWindow, ALayoutIsSavedInTheBookListedInItsMenuAndLoadedAgain) {
    whileRunning = [this] {
        ASSERT_NE(shown, nullptr);
        IMainForms* factory = shown->FormFactory();
        factory->ShowCompaniesList(-1);
        ASSERT_TRUE(shown->LayoutCommands()->SaveLayout(QStringLiteral("Two lists")));
        QStringList menu;
        for (QAction* a : shown->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions()) menu << a->text();
        EXPECT_TRUE(menu.contains(QStringLiteral("Two lists"))) << menu.join(u',').toStdString();
        // Windows closed, then the layout brings both lists back.
        shown->CloseOtherForms();
        ASSERT_EQ(factory->FindForm(QStringLiteral("TFmNavCompany")), nullptr);
        EXPECT_TRUE(shown->LoadLayout(QStringLiteral("Two lists")));
        EXPECT_NE(factory->FindForm(QStringLiteral("TFmNav")), nullptr);
        EXPECT_NE(factory->FindForm(QStringLiteral("TFmNavCompany")), nullptr);
        legacy::GDm->OpenRead(QStringLiteral("select count(*) from LayoutProfiles where ProfileName = ?"),
                              {QStringLiteral("Two lists")});
        EXPECT_EQ(legacy::GDm->QryRead->Fields(0).AsInteger(), 1);
        EXPECT_TRUE(Command("A_SaveLayoutAs")->isEnabled());
        EXPECT_TRUE(Command("A_DeleteLayout")->isEnabled());
    };
    EXPECT_EQ(Run(), 0);
}

} // namespace
