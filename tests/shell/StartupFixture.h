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
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <QDir>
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
    int Run(const QStringList& arguments) {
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
    void ProceedInTheWorkingDirDialogWith(int option) {
        dialogPoll.setInterval(20);
        QObject::connect(&dialogPoll, &QTimer::timeout, [this, option] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TFmBrowseData*>(w); dialog && dialog->isVisible()) {
                    dialogPoll.stop();
                    dialog->OptionGroup->button(option)->click();
                    dialog->BnBrowse->click();
                }
        });
        dialogPoll.start();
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
