// Every command of both editions reaches its window: each edition started
// through its real start-up on a fresh book, the operations its form factory
// names (each must have its window class and open without a refusal), and
// every command of its main window triggered once (none may let an exception
// out or say that a window is missing). Modal windows are closed as they come;
// programs are only recorded, never started.

#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "UserFolders.h"

#include "app/ComFormFactory.h"
#include "app/Startup.h"
#include "data/DmG.h"
#include "launch/MailDataMod.h"
#include "launch/RecordingLauncher.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/MainAutomation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

enum class TEdition { Current, Legacy };

const char* EditionName(TEdition e) { return e == TEdition::Current ? "VelmoraV6" : "VelmoraV5"; }

// Closes every modal window and popup menu while it runs, noting the class of each.
class TModalCloser {
public:
    TModalCloser() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            Closed << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        });
        timer.start();
    }
    QStringList Closed;

private:
    QTimer timer;
};

class BothEditions : public ::testing::TestWithParam<TEdition> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        folders = std::make_unique<TUserFolders>(root.path());
        work = root.path() + QStringLiteral("/Book");
        QDir().mkpath(work);
        QDir::setCurrent(work);
        hooks.InstallPrompter = false;
        hooks.InstanceName =
            QStringLiteral("velmora-both-editions-test-") + QString::number(QCoreApplication::applicationPid());
        hooks.BeforeShow = [this](TFmMain& main) { shown = &main; };
        hooks.RunMessageLoop = [this] {
            QCoreApplication::processEvents();
            if (shown && whileRunning) whileRunning();
            if (shown && shown->isVisible()) shown->close();
            return 0;
        };
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        folders.reset();
    }
    // The edition's program on a fresh book of its own with one person, Ann Lee.
    int Run() {
        shown = nullptr;
        if (GetParam() == TEdition::Legacy) {
            const QString book = work + QStringLiteral("/legacy.fdb");
            MakeLegacyBookWithPeople(book, {QStringLiteral("Ann Lee")});
            return legacy::RunLegacyProgram({QStringLiteral("changedir"), work, QStringLiteral("changedb"), book}, hooks);
        }
        const auto step = whileRunning;
        whileRunning = [this, step] {
            GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
            Factory().RefreshPeopleList();
            if (step) step();
        };
        return RunVelmoraV6({QStringLiteral("changedir"), work}, hooks);
    }
    TFormFactory& Factory() const {
        auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
        if (!factory) throw std::logic_error("the main window has no form factory");
        return *factory;
    }
    // The people list, active, with its one person selected.
    void SelectThePerson() {
        auto* list = Factory().ShowPeopleList(-1);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LstPeople->Count(), 1);
        for (QMdiSubWindow* sub : shown->MdiArea()->subWindowList())
            if (sub->widget() == list) shown->MdiArea()->setActiveSubWindow(sub);
        list->LstPeople->SetCurrentRow(0);
    }
    // Messages that tell of a window the program lacks.
    QStringList MissingWindows() const {
        QStringList found;
        for (const QString& m : prompter.Messages)
            if (m.contains(QStringLiteral("has no window for")) || m.contains(QStringLiteral("not registered")))
                found << m;
        return found;
    }

    QTemporaryDir root;
    QString savedCwd;
    std::unique_ptr<TUserFolders> folders;
    QString work;
    TStartupHooks hooks;
    TScriptedPrompter prompter;
    TRecordingLauncher launcher;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
};

// The table is the factory's own: every operation that opens a window, for
// the edition's factory as its start-up made it.
TEST_P(BothEditions, EveryWindowOperationOfTheFactoryHasItsWindowAndOpens) {
    QStringList opened;
    whileRunning = [&] {
        TFormFactory& factory = Factory();
        const QList<TFormOperation> operations = factory.FormOperations();
        ASSERT_GT(operations.size(), 50);
        for (const TFormOperation& op : operations) {
            SCOPED_TRACE(op.Operation);
            EXPECT_TRUE(factory.IsFormAvailable(QString::fromLatin1(op.FormClass))) << op.FormClass;
            TModalCloser closer;
            try {
                op.Open(factory);
            } catch (const std::exception& e) {
                ADD_FAILURE() << op.Operation << " raised: " << e.what();
            }
            QCoreApplication::processEvents();
            const bool shownNow = factory.FindForm(QString::fromLatin1(op.FormClass)) != nullptr ||
                                  closer.Closed.contains(QString::fromLatin1(op.FormClass));
            if (shownNow) opened << QString::fromLatin1(op.Operation);
        }
        EXPECT_TRUE(MissingWindows().isEmpty()) << MissingWindows().join(u'\n').toStdString();
    };
    EXPECT_EQ(Run(), 0);
    // The windows that were missing in one edition or the other are among those that opened.
    for (const char* op : {"ShowSyncTest", "ShowOneLineAddress", "EditBasicMapping", "EditCsvTemplateSections",
                           "ChooseLayoutName", "ShowSearch", "ShowOptions"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(op))) << op << " in " << EditionName(GetParam());
    if (GetParam() == TEdition::Legacy) {
        EXPECT_TRUE(opened.contains(QStringLiteral("EditRegions")));
    }
}

// Every command of the main window, taken from the window's own actions,
// with the book open and a person selected in the people list.
TEST_P(BothEditions, EveryCommandOfTheMainWindowRunsWithoutAnExceptionLeavingIt) {
    QStringList triggered, closed;
    bool endedByExit = false;
    whileRunning = [&] {
        ASSERT_NO_FATAL_FAILURE(SelectThePerson());
        Factory().SetDocumentOpener([](const QString&) {});
        const QList<QAction*> actions = shown->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
        QAction* exit = nullptr;
        for (QAction* action : actions) {
            const QString name = action->objectName();
            if (name == QLatin1String("A_Exit")) {
                exit = action;
                continue;
            }
            if (!action->isEnabled() || action->menu()) continue;
            SCOPED_TRACE(name.toStdString());
            TModalCloser closer;
            try {
                action->trigger();
                QCoreApplication::processEvents();
            } catch (const std::exception& e) {
                ADD_FAILURE() << name.toStdString() << " let out: " << e.what();
            } catch (...) {
                ADD_FAILURE() << name.toStdString() << " let out an exception";
            }
            triggered << name;
            closed << closer.Closed;
            if (!shown->isVisible()) {
                ADD_FAILURE() << name.toStdString() << " closed the main window";
                return;
            }
        }
        EXPECT_TRUE(MissingWindows().isEmpty()) << MissingWindows().join(u'\n').toStdString();
        // The key of the change-log test window is among them and opened it.
        EXPECT_TRUE(triggered.contains(QStringLiteral("A_TestChangeLog")));
        EXPECT_NE(Factory().FindForm(QStringLiteral("TFmSync")), nullptr);
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        QCoreApplication::processEvents();
        endedByExit = !shown->isVisible();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_GT(triggered.size(), 80) << triggered.join(u' ').toStdString();
    // Modal windows came and were closed (the about box, the options, ...).
    EXPECT_TRUE(closed.contains(QStringLiteral("TFmAbout"))) << closed.join(u' ').toStdString();
    EXPECT_TRUE(closed.contains(QStringLiteral("TFmOptions"))) << closed.join(u' ').toStdString();
    EXPECT_TRUE(endedByExit) << "Exit closes the main window";
}

// The e-mail action over the bus with no mail program on the desktop (xdg-email
// finds no method): said in plain words, not as a MAPI code.
TEST_P(BothEditions, TheEmailActionWithoutAMailProgramSaysSo) {
    whileRunning = [&] {
        StationSettings->EmailerTypeAsInt = 0;
        TProcessResult none;
        none.Started = true;
        none.ExitCode = 3;
        launcher.WaitResults << none;
        prompter.Messages.clear();
        shown->Automation()->DoAction(QStringLiteral("email"), QStringLiteral("ann@example.org"));
        ASSERT_FALSE(launcher.Launches.isEmpty());
        EXPECT_EQ(launcher.Launches.last().Target, QStringLiteral("xdg-email"));
        EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoMailProgramText)});
    };
    EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, BothEditions, ::testing::Values(TEdition::Current, TEdition::Legacy),
                         [](const ::testing::TestParamInfo<TEdition>& info) {
                             return std::string(EditionName(info.param));
                         });

} // namespace
