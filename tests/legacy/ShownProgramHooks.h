#pragma once
// The start-up hooks of a program of either edition run in the test's own
// process: the test's prompter answers, the single instance is the test's,
// and once the main window is shown, WhileRunning runs and the window closes.
//
//   SetHooksToRunWhileShown(hooks, "velmora-my-test-", shown, whileRunning);
//   EXPECT_EQ(RunVelmoraV6({"changedir", work}, hooks), 0);

#include "app/Startup.h"
#include "main/FormMain.h"

#include <QCoreApplication>

#include <functional>

inline void SetHooksToRunWhileShown(TStartupHooks& Hooks, const char* InstancePrefix, TFmMain*& Shown,
                                    std::function<void()>& WhileRunning) {
    Hooks.InstallPrompter = false;
    Hooks.InstanceName = QLatin1String(InstancePrefix) + QString::number(QCoreApplication::applicationPid());
    Hooks.BeforeShow = [&Shown](TFmMain& main) { Shown = &main; };
    Hooks.RunMessageLoop = [&Shown, &WhileRunning] {
        QCoreApplication::processEvents();
        if (Shown && WhileRunning) WhileRunning();
        if (Shown && Shown->isVisible()) Shown->close();
        return 0;
    };
}
