#pragma once
// VelmoraProxy of the build started on a test's desktop (TDesktopSession),
// in the working directory of a book, with the environment given.
//
//   ASSERT_TRUE(StartLauncherOnDesktop(program, env, work));

#include "DesktopSession.h"

#include <QCoreApplication>
#include <QProcess>

inline bool StartLauncherOnDesktop(QProcess& program, const QProcessEnvironment& env, const QString& work) {
    program.setProcessEnvironment(env);
    program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraProxy"));
    program.setArguments({});
    program.setWorkingDirectory(work);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setChildProcessModifier(ResetSignals);
    program.start();
    return program.waitForStarted(5000);
}
