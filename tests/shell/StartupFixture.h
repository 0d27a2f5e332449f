#pragma once
// The start-up as a test runs it: the user's folders in a temporary place,
// the message loop replaced by a step of the test.
//
//   whileRunning = [&] { ... GDm ... };
//   EXPECT_EQ(Run({"changedir", book}), 0);

#include "main/FormMain.h"
#include "FormPeople.h"
#include "ScriptedPrompter.h"
#include "UserFolders.h"
#include "app/FormWorkingDir.h"
#include "app/Startup.h"
#include "base/MessageText.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs the start-up with the user's folders in a temporary place; the
// message loop is replaced by a step of the test that then closes the window.
// The legacy edition's start-up tests run theirs in the same way.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        folders = std::make_unique<TUserFolders>(root.path());
        empty = root.path() + QStringLiteral("/empty");
        QDir().mkpath(empty);
        QDir::setCurrent(empty);
        hooks.InstallPrompter = false;
        hooks.InstanceName = QStringLiteral("velmora-startup-test-") + QString::number(QCoreApplication::applicationPid());
        hooks.BeforeShow = [this](TFmMain& main) { shown = &main; };
        hooks.RunMessageLoop = [this] {
            if (whileRunning) whileRunning();
            if (shown) shown->close();
            return 0;
        };
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        folders.reset();
    }
    // The edition's program (the legacy edition's start-up tests run theirs).
    virtual int Run(const QStringList& arguments) {
        shown = nullptr;
        return RunVelmoraV6(arguments, hooks);
    }
    // A book of its own in the temporary folder; Run(BookArguments()) opens it.
    QStringList BookArguments() {
        book = root.path() + QStringLiteral("/Velmora");
        QDir().mkpath(book);
        return {QStringLiteral("changedir"), book};
    }
    // Opens the book after the program has ended, as its next start would.
    std::unique_ptr<TGDm> OpenBookAgain() {
        auto dm = std::make_unique<TGDm>();
        dm->SetDatabase(book + QStringLiteral("/data/default.fdb"));
        if (!dm->Connect()) return nullptr;
        return dm;
    }
    // Once the working-directory dialog is up: the option clicked, then Proceed.
    void ProceedInTheWorkingDirDialogWith(int option) { AnswerTheWorkingDirDialog({option}); }
    // Each time the working-directory dialog comes up, the next step: an
    // option clicked and Proceed, or kCloseTheDialog. dialogShowings counts
    // the showings answered and dialogOpenedOn holds the option each showing
    // came up on; once the steps are done the dialog is left alone.
    static constexpr int kCloseTheDialog = -1;
    void AnswerTheWorkingDirDialog(QList<int> steps) {
        dialogSteps = std::move(steps);
        dialogShowings = 0;
        dialogOpenedOn.clear();
        dialogPoll.disconnect();
        dialogPoll.setInterval(20);
        QObject::connect(&dialogPoll, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TFmBrowseData*>(w); dialog && dialog->isVisible()) {
                    const int step = dialogSteps.takeFirst();
                    ++dialogShowings;
                    dialogOpenedOn << dialog->OptionGroup->checkedId();
                    if (dialogSteps.isEmpty()) dialogPoll.stop();
                    if (step == kCloseTheDialog) {
                        dialog->BnClose->click();
                    } else {
                        dialog->OptionGroup->button(step)->click();
                        dialog->BnBrowse->click();
                    }
                    return;
                }
        });
        dialogPoll.start();
    }
    // The dialog's "Locate working directory" on a folder without main.ini
    // (also after createaddressbook), case by case through Run: the user
    // agrees and the folder is given the initial data, or declines and the
    // dialog comes again, where another working directory (other) is
    // located or the dialog is closed (closedExitCode). openBook gives the
    // file of the book open while the program runs.
    void ExpectLocatedFoldersWithoutMainIniMadeBooksOrAskedAgain(const QString& other, int closedExitCode,
                                                                  const std::function<QString()>& openBook) {
        const QString question = QStringLiteral(
            " holds no address book (it has no main.ini). Initial data files will be copied to this directory to "
            "make it a new working directory. Do you want to proceed?");
        struct Case {
            const char* what;
            bool createAddressBook;
            QList<int> dialog;          // the dialog's showings in turn
            int answer;                 // to the question about the empty folder
            bool secondFolder;          // the second showing locates the other working directory
            int exitCode;
        };
        const Case cases[] = {
            {"createaddressbook, Yes", true, {woLocate}, mrYes, false, 0},
            {"no main.ini, Yes", false, {woLocate}, mrYes, false, 0},
            {"No, then another working directory", false, {woLocate, woLocate}, mrNo, true, 0},
            {"No, then the dialog closed", true, {woLocate, kCloseTheDialog}, mrNo, false, closedExitCode},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QFile::remove(empty + QStringLiteral("/main.ini"));
            if (c.createAddressBook) {
                QFile ini(empty + QStringLiteral("/main.ini"));
                ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
                ini.write("[General]\nDatabase=default.fdb\n");
            }
            const QString folder = root.path() + QStringLiteral("/Empty ") + QString::number(&c - cases);
            QDir().mkpath(folder);
            prompter.Messages.clear();
            prompter.Buttons.clear();
            prompter.Files.clear();
            prompter.Files << folder;
            if (c.secondFolder) prompter.Files << other;
            if (!c.createAddressBook) prompter.Buttons << mrOk;  // the working directory is not found
            prompter.Buttons << c.answer;
            AnswerTheWorkingDirDialog(c.dialog);
            QString database;
            whileRunning = [&] { database = openBook(); };
            EXPECT_EQ(Run(c.createAddressBook ? QStringList{QStringLiteral("createaddressbook")} : QStringList{}),
                      c.exitCode)
                << prompter.Messages.join(u'\n').toStdString();
            EXPECT_EQ(dialogShowings, c.dialog.size());
            const bool made = c.answer == mrYes;
            const QString opened = made ? folder : c.secondFolder ? other : QString();
            QStringList expected;
            if (!c.createAddressBook) expected << QStringLiteral("Can not find the working directory. Please specify one.");
            expected << QuotedValue(folder) + question;
            if (!opened.isEmpty()) expected << QStringLiteral("The working directory of Velmora is ") + QuotedValue(opened);
            EXPECT_EQ(prompter.Messages, expected);
            EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/main.ini")), made);
            if (opened.isEmpty()) EXPECT_EQ(shown, nullptr);
            else EXPECT_EQ(QFileInfo(database).canonicalFilePath(),
                           QFileInfo(opened + QStringLiteral("/data/default.fdb")).canonicalFilePath());
        }
    }
    TFmPeople* OpenPerson(const QString& name) {
        const TContactId id = GDm->Writes().InsertNamedContact(name, false);
        return shown->FormFactory()->ShowPerson(id.Value);
    }
    QString RegistryWorkingDir() const {
        TStationSettings settings;
        return settings.ReadWorkingDirFromRegistry();
    }

    QTemporaryDir root;
    QString savedCwd;
    std::unique_ptr<TUserFolders> folders;
    QString empty;
    QString book;
    TStartupHooks hooks;
    TScriptedPrompter prompter;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
    QTimer dialogPoll;
    QList<int> dialogSteps;
    int dialogShowings = 0;
    // The option the dialog was showing when it came up, at each showing answered.
    QList<int> dialogOpenedOn;
};

// The quick-view box a larger screen left in the preferences: off this one.
inline void PlaceTheQuickViewOffTheScreen(TStationSettings& settings) {
    settings.QvLeft = 5000;
    settings.QvTop = 4000;
    settings.QvWidth = 400;
    settings.QvHeight = 500;
}
// The same box stored back on this screen: its right and bottom edges on the desktop's.
inline void ExpectTheQuickViewOnTheScreen(const TStationSettings& stored) {
    const QSize desktop = QGuiApplication::primaryScreen()->availableGeometry().size();
    ASSERT_LT(desktop.width(), 5000);
    ASSERT_LT(desktop.height(), 4000);
    EXPECT_EQ(stored.QvLeft, desktop.width() - 400);
    EXPECT_EQ(stored.QvTop, desktop.height() - 500);
}
