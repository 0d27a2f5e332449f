#pragma once
// A built program of this tree (VelmoraProxy, VelmoraV5 or VelmoraV6) run
// as from a desktop: a process of its own in a working directory, on the
// offscreen platform, in a home of its own, with the test's hand
// (hand/AnsweringHand.cc) answering every message box, and the programs it
// starts alike. The test may kill it, and all it started, while it runs.
// The migration benchmark runs the programs through it too.
//
//   const TProgramRun run = RunProgram(root, "VelmoraProxy", {}, work, {.CloseAfter = "There exist settings"});
//   EXPECT_EQ(run.ExitCode, 0) << Report(run);

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <signal.h>
#include <thread>

#include "EndsWithTheTest.h"

// What a run did.
struct TProgramRun {
    bool Ended = false;
    int ExitCode = -1;     // -1: it did not end by itself (killed, crashed)
    QByteArray Output;
    QStringList Seen;      // the texts of the message boxes the hand answered, in turn, and its kills
};

struct TRunOptions {
    // The main window is closed once a box holding this was answered.
    QString CloseAfter;
    // More of the hand's settings (VELMORA_HAND_KILL_AT, VELMORA_HAND_KILL_IMPORTED).
    QMap<QString, QString> Environment;
    // Looked at every 20 ms while the program runs, with its process id.
    std::function<void(qint64 pid)> WhileRunning;
    // How long the program may take before it is killed: generous for a
    // loaded machine, so that a hang still shows as a failure.
    int LimitMs = 240000;
};

// The processes that pid started, and those they started, and so on.
inline QList<qint64> DescendantsOf(qint64 pid) {
    QMultiMap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1) children.insert(rest[1].toLongLong(), id);
    }
    QList<qint64> found, todo{pid};
    while (!todo.isEmpty())
        for (const qint64 child : children.values(todo.takeFirst())) found << child, todo << child;
    return found;
}

// The name of a running process ("VelmoraV5"); empty when it is gone.
inline QString ProcessName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// Whether a process is still there and not yet a zombie (which holds nothing).
inline bool ProcessHoldsOn(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// Kills pid and everything it started at once, as a power loss ends them,
// and waits until they are gone: a killed process in the middle of a write
// on a loaded machine takes a while to go, and until then its engine's locks
// on the book it had open are still held, which a power loss never leaves.
inline void KillTree(qint64 pid) {
    const QList<qint64> all = QList<qint64>{pid} + DescendantsOf(pid);
    for (const qint64 id : all) ::kill(pid_t(id), SIGKILL);
    for (int waited = 0; waited < 20000; waited += 20) {
        if (std::none_of(all.begin(), all.end(), ProcessHoldsOn)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline TProgramRun RunProgram(const QString& root, const QString& program, const QStringList& arguments,
                              const QString& work, const TRunOptions& options = {}) {
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString hand = root + QStringLiteral("/hand.log");
    QFile::remove(hand);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    const auto set = [&env](const char* name, const QString& value) { env.insert(QString::fromLatin1(name), value); };
    set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    set("HOME", root);
    set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    set("XDG_DATA_HOME", root + QStringLiteral("/share"));
    set("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    set("QT_PLUGIN_PATH", QStringLiteral(VELMORA_TEST_PLUGINS));
    set("QT_QPA_GENERIC_PLUGINS", QStringLiteral("velmorahand"));
    set("VELMORA_HAND_LOG", hand);
    set("VELMORA_HAND_CLOSE_AFTER", options.CloseAfter);
    for (auto it = options.Environment.begin(); it != options.Environment.end(); ++it) env.insert(it.key(), it.value());

    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + u'/' + program);
    process.setArguments(arguments);
    process.setWorkingDirectory(work);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The programs start as from a desktop, whatever the test runner blocks.
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        EndsWithTheTest();
    });
    TProgramRun run;
    process.start();
    if (!process.waitForStarted(10000)) return run;
    if (options.WhileRunning) {
        for (int waited = 0; !run.Ended && waited < options.LimitMs; waited += 20) {
            options.WhileRunning(process.processId());
            run.Ended = process.waitForFinished(20);
        }
    } else {
        run.Ended = process.waitForFinished(options.LimitMs);
    }
    run.Output = process.readAll();
    if (!run.Ended) {
        KillTree(process.processId());
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.ExitCode = process.exitCode();
    }
    QFile handLog(hand);
    if (handLog.open(QIODevice::ReadOnly)) run.Seen = QString::fromUtf8(handLog.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

inline TProgramRun RunProgram(const QString& root, const QString& program, const QStringList& arguments,
                              const QString& work, const QString& closeAfter) {
    return RunProgram(root, program, arguments, work, TRunOptions{.CloseAfter = closeAfter});
}

inline std::string Report(const TProgramRun& run) {
    return run.Output.toStdString() + "\n" + run.Seen.join(u'\n').toStdString();
}
