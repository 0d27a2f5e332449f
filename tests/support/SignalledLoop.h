#pragma once
// A termination signal raised in the test's own process while a program's
// start-up runs in it: the event loop runs until the program's handling of
// the signal ends it (or, when that hangs, until the test gives up), and
// what the program wrote on standard error meanwhile is kept.
//
//   hooks.RunMessageLoop = [&] { ...; loop = RaiseAndRunTheLoop(SIGTERM); return loop.ExitCode; };

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include <signal.h>

struct TSignalledLoop {
    int ExitCode = -1;   // 99 when the test gave up
    qint64 Took = -1;    // milliseconds from the signal to the loop's end
    std::string StandardError;
};

inline TSignalledLoop RaiseAndRunTheLoop(int Signal, int GiveUpMs = 20000) {
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(GiveUpMs);
    TSignalledLoop loop;
    testing::internal::CaptureStderr();
    QElapsedTimer clock;
    clock.start();
    ::raise(Signal);
    loop.ExitCode = QApplication::exec();
    loop.Took = clock.elapsed();
    loop.StandardError = testing::internal::GetCapturedStderr();
    return loop;
}
