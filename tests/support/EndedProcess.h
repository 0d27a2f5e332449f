#pragma once
// The id of a process that has ended: the hidden files a run names after its
// process id are what a killed run would have left under that id.
//
//   const QString left = QStringLiteral(".velmora-%1-0123456789abcdef.tmp").arg(EndedProcessId());

#include <QProcess>
#include <QtGlobal>

#include <gtest/gtest.h>

inline qint64 EndedProcessId() {
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    EXPECT_TRUE(process.waitForStarted());
    const qint64 pid = process.processId();
    EXPECT_TRUE(process.waitForFinished());
    return pid;
}
