// The built program as a user's desktop or an install script runs it: as a
// process of its own, ended by a signal, or registering without a display.
#include "app/TerminationSignals.h"
#include "OlderBook.h"
#include "EndsWithTheTest.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

namespace {

// A home, a runtime folder and a working directory of their own, no bus and no display.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir().mkpath(Path("runtime"));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(Path("book"));
        env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), root.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path("share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + Path("no-bus"));
        program.setProgram(QStringLiteral(VELMORA_PROGRAM));
        program.setWorkingDirectory(Path("book"));
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Whatever the test runner ignores or blocks, the program starts as from a desktop.
        program.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_SETMASK, &none, nullptr);
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            EndsWithTheTest();
        });
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    QString Path(const char* name) const { return root.path() + QLatin1Char('/') + QString::fromLatin1(name); }
    QString Database() const { return Path("book") + QStringLiteral("/data/default.fdb"); }

    // True once the program holds its database open, so it is past its connection.
    bool WaitUntilAttached(int timeoutMs) { return WaitUntilHolding(Database(), timeoutMs); }
    bool WaitUntilHolding(const QString& file, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && program.state() == QProcess::Running) {
            const QString wanted = QFileInfo(file).canonicalFilePath();
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(program.processId()));
            if (!wanted.isEmpty())
                for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
                    if (fd.symLinkTarget() == wanted) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // True once the program has a handler of its own for the signal.
    bool WaitUntilCaught(int signal, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && program.state() == QProcess::Running) {
            QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1)
                        return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Whether a thread of the program has the name (ps -L shows them).
    bool HasThread(const char* name) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(program.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) return true;
        }
        return false;
    }
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && program.state() == QProcess::Running) {
            if (done()) return true;
            QThread::msleep(10);
        }
        return false;
    }

    QTemporaryDir root;
    QProcessEnvironment env;
    QProcess program;
};

TEST_F(ProgramRun, TerminationSignalsEndItLikeClosingTheWindow) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setArguments({QStringLiteral("changedir"), Path("book")});
        program.start();
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(WaitUntilAttached(15000)) << program.readAll().toStdString();
        QThread::msleep(300);  // into the message loop
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        // Generous for a loaded machine: a hang still shows as a failure.
        ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

        // Detached cleanly, with the preferences stored on the way out.
        TGDm dm;
        dm.SetDatabase(Database());
        ASSERT_TRUE(dm.Connect());
        ASSERT_EQ(dm.OpenRead(QStringLiteral("select WindowsOptions from Profiles where OwnerId = 1")), 1);
        EXPECT_TRUE(dm.QryRead->FieldByName(QStringLiteral("WindowsOptions")).AsString().contains(
            QStringLiteral("<EnableSyncLog>")));
        dm.ExecSql(QStringLiteral("update Profiles set WindowsOptions = null where OwnerId = 1"));
        dm.Disconnect();
    }
}

// The first start of a large book made before one of the layout's indexes
// builds it on a thread of its own ("index build"). SIGTERM meanwhile
// stops the build and ends the program with exit 0, the book as it was:
// every row there, no index. The next start, left alone, builds it.
TEST_F(ProgramRun, ASignalDuringTheIndexBuildStopsItAndLeavesTheBookAsItWas) {
    const int endings = 300000;
    ASSERT_NO_FATAL_FAILURE(MakeOlderBookWithManyEndings(Database(), endings));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setArguments({QStringLiteral("changedir"), Path("book")});
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return HasThread("index build"); }, 30000)) << program.readAll().toStdString();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    bool indexed = true;
    EXPECT_EQ(EndingsIn(Database(), &indexed), endings);
    EXPECT_FALSE(indexed) << "the build was stopped, and nothing of it stays";

    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return HasThread("index build"); }, 30000)) << program.readAll().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !HasThread("index build"); }, 120000)) << program.readAll().toStdString();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_EQ(EndingsIn(Database(), &indexed), endings);
    EXPECT_TRUE(indexed);
}

TEST_F(ProgramRun, ASignalWhileTheStartUpWaitsForAnAnswerEndsIt) {
    // No main.ini and no book named: the start-up asks where the working directory is.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(WaitUntilCaught(SIGTERM, 15000));
    QThread::msleep(1500);  // into the question
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);  // no address book chosen
    EXPECT_FALSE(QFile::exists(Path("book") + QStringLiteral("/main.ini")));
}

// A password given with changepwd is not in the process table while the
// program runs (ps and /proc/PID/cmdline read the process's argument memory),
// in either edition; the other arguments stay as given.
TEST_F(ProgramRun, AChangepwdPasswordIsNotInTheProcessTable) {
    const QString secret = QStringLiteral("Pw-in-the-arguments-%1").arg(QCoreApplication::applicationPid());
    const QString legacyBook = Path("legacy.fdb");
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb"),
                            legacyBook));
    QFile::setPermissions(legacyBook, QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(Path("legacy"));
    struct Case {
        const char* what;
        QString program;
        QStringList arguments;
        QString database;
    };
    const Case cases[] = {
        {"VelmoraV6", QStringLiteral(VELMORA_PROGRAM), {"changedir", Path("book"), "changepwd", secret}, Database()},
#ifdef VELMORA_LEGACY_PROGRAM
        {"VelmoraV5", QStringLiteral(VELMORA_LEGACY_PROGRAM),
         {"changedir", Path("legacy"), "changedb", legacyBook, "changepwd", secret}, legacyBook},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProgram(c.program);
        program.setArguments(c.arguments);
        program.start();
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(WaitUntilHolding(c.database, 15000)) << program.readAll().toStdString();
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(program.processId()));
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
        const QList<QByteArray> shown = cmdline.readAll().split('\0');
        EXPECT_FALSE(shown.join(' ').contains(secret.toLocal8Bit())) << shown.join(' ').toStdString();
        EXPECT_EQ(shown.value(0), c.program.toLocal8Bit());
        for (int i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(QString::fromLocal8Bit(shown.value(i + 1)), c.arguments[i] == secret ? QString() : c.arguments[i]);
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(20000)) << program.readAll().toStdString();
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    }
}

TEST_F(ProgramRun, RegisteringNeedsNoDisplay) {
    const QDir services(Path("share") + QStringLiteral("/dbus-1/services"));
    const auto serviceFiles = [&] { return services.entryList({QStringLiteral("*.service")}, QDir::Files); };
    program.setProcessEnvironment(env);
    for (const char* step : {"-regserver", "-unregserver"}) {
        SCOPED_TRACE(step);
        program.setArguments({QString::fromLatin1(step)});
        program.start();
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().toStdString();
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        EXPECT_EQ(serviceFiles().size(), QString::fromLatin1(step) == QLatin1String("-regserver") ? 1 : 0);
    }
}

// In this process: the database client takes both signals when it first
// attaches; the start-up's way of connecting leaves them ours.
class TerminationSignalsTest : public DatabaseTest {};

TEST_F(TerminationSignalsTest, ConnectingLeavesThemOursAndASignalReachesTheLoop) {
    gdm->Disconnect();
    TTerminationSignals taken;
    QList<int> received;
    taken.SetOnRequest([&](int signal) { received << signal; });
    ASSERT_TRUE(taken.WhileAttaching([&] { return gdm->Connect(); }));
    for (const int signal : {SIGTERM, SIGINT}) EXPECT_TRUE(TTerminationSignals::HandlerIsOurs(signal)) << signal;
    gdm->Disconnect();
    ASSERT_TRUE(gdm->Connect());  // a later connect does not take them back
    EXPECT_TRUE(TTerminationSignals::HandlerIsOurs(SIGTERM));

    ::raise(SIGTERM);
    ::raise(SIGINT);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
    EXPECT_TRUE(gdm->Connected());
}

TEST(TerminationSignals, AnIgnoredSignalStaysIgnoredAndTheOldHandlingReturns) {
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    {
        TTerminationSignals taken;
        EXPECT_FALSE(TTerminationSignals::HandlerIsOurs(SIGINT));
        EXPECT_TRUE(TTerminationSignals::HandlerIsOurs(SIGTERM));
        struct sigaction now = {};
        sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    EXPECT_FALSE(TTerminationSignals::HandlerIsOurs(SIGTERM));
    struct sigaction after = {};
    sigaction(SIGINT, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
