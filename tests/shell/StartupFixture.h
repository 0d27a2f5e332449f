#pragma once
// The start-up as a test runs it: the user's folders in a temporary place,
// the message loop replaced by a step of the test.
//
//   whileRunning = [&] { ... GDm ... };
//   EXPECT_EQ(Run({"changedir", book}), 0);

#include "FormMain.h"
#include "GlobalVar.h"
#include "ScriptedPrompter.h"
#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// Runs the start-up with the user's folders in a temporary place; the
// message loop is replaced by a step of the test that then closes the window.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedCwd = QDir::currentPath();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) saved.append(qgetenv(name));
        qputenv("HOME", root.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/share")).toUtf8());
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
        const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        for (int i = 0; i < 3; ++i) qputenv(names[i], saved[i]);
    }
    int Run(const QStringList& arguments) {
        shown = nullptr;
        return RunVelmoraV6(arguments, hooks);
    }
    QString RegistryWorkingDir() const {
        TStationSettings settings;
        return settings.ReadWorkingDirFromRegistry();
    }

    QTemporaryDir root;
    QString savedCwd;
    QList<QByteArray> saved;
    QString empty;
    TStartupHooks hooks;
    TScriptedPrompter prompter;
    TFmMain* shown = nullptr;
    std::function<void()> whileRunning;
};
