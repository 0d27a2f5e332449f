/*
 * Tests the D-Bus automation server: how the arguments select its start mode, which activation
 * file it writes or removes, which callers it serves, when the loss of its last client ends the
 * program, and how it takes and gives up its bus name. CreateComServer makes the shared server
 * that ComServer() returns, InitComServer or ApplicationInitialize acts on it, and
 * ReleaseComServer frees it; a test that left it behind would pass its state on to the next. The
 * start mode and lifetime tests mostly build a TComServer of their own instead.
 */
#include "automation/ComServer.h"

#include "PrivateBus.h"

#include "ScriptedPrompter.h"
#include "base/Exceptions.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// A switch is one slash or hyphen and the exact word, in any letter case. Each row is checked
// through the free function and through a server built from the same arguments, so the two cannot
// drift apart.
TEST(ComServerStartMode, SwitchesSelectTheMode) {
    struct Case {
        QStringList args;
        TStartMode mode;
    };
    const Case cases[] = {
        {{}, TStartMode::smStandalone},
        {{"/regserver"}, TStartMode::smRegServer},
        {{"-REGSERVER"}, TStartMode::smRegServer},
        {{"/EmBeDdInG"}, TStartMode::smAutomation},
        {{"-automation"}, TStartMode::smAutomation},
        {{"-unregserver"}, TStartMode::smUnregServer},
        // Automation wins over register, register over unregister, wherever they stand.
        {{"-unregserver", "-regserver"}, TStartMode::smRegServer},
        {{"-regserver", "/automation"}, TStartMode::smAutomation},
        // Without a switch character, with two of them or with more text it is no switch.
        {{"regserver"}, TStartMode::smStandalone},
        {{"--regserver"}, TStartMode::smStandalone},
        {{"-regserverx"}, TStartMode::smStandalone},
        {{"-", "/"}, TStartMode::smStandalone},
        {{"changedir", "/tmp", "setcaller", "x"}, TStartMode::smStandalone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartModeFromArguments(c.args), c.mode) << c.args.join(' ').toStdString();
        EXPECT_EQ(TComServer(c.args).StartMode(), c.mode) << c.args.join(' ').toStdString();
    }
}

// Points XDG_DATA_HOME at a temporary folder for the length of a test, so that registering writes
// there and not among the user's real D-Bus services.
class ComServerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome.isValid());
        saved = qgetenv("XDG_DATA_HOME");
        // Kept beside the saved value because qgetenv gives an empty array for an unset variable
        // as well as for an empty one; only this flag tells TearDown whether to set or to unset.
        hadValue = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }
    void TearDown() override {
        // Comes before the variable is restored, so that a server a test left behind is released
        // while the path still leads to the temporary folder. It also runs when the test has
        // already released its server.
        ReleaseComServer();
        if (hadValue)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // Spelled out here instead of asking AutomationServiceFilePath, so that the first check of the
    // registration test compares two independent results.
    QString ServiceFile() const {
        return dataHome.path() + QStringLiteral("/dbus-1/services/org.velmora.AddressBook.service");
    }
    // A file that cannot be opened reads as an empty text, so comparing the content also fails
    // when the file was never written.
    static QString ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dataHome;
    QByteArray saved;
    bool hadValue = false;
};

TEST_F(ComServerFiles, RegisterWritesAndUnregisterRemovesTheActivationFile) {
    EXPECT_EQ(AutomationServiceFilePath(), ServiceFile());

    CreateComServer({QStringLiteral("-RegServer")});
    InitComServer();
    ReleaseComServer();
    const QString text = ReadAll(ServiceFile());
    // The canonical path has its symbolic links resolved, and the activation file must name the
    // program that way.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // The switch at the end makes a program started by the bus come up in automation mode.
    EXPECT_EQ(text, QStringLiteral("[D-BUS Service]\nName=org.velmora.AddressBook\nExec=\"%1\" -automation\n").arg(program));

    CreateComServer({QStringLiteral("/unregserver")});
    InitComServer();
    ReleaseComServer();
    EXPECT_FALSE(QFile::exists(ServiceFile()));

    // Unregistering what is not registered is no error.
    CreateComServer({QStringLiteral("/unregserver")});
    // The server is not released here; TearDown does that.
    EXPECT_NO_THROW(InitComServer());
}

TEST_F(ComServerFiles, StandaloneAndAutomationStartsWriteNoActivationFile) {
    for (const QString& arg : {QString(), QStringLiteral("-automation")}) {
        // The null string means a start with no arguments at all, so it becomes an empty list and
        // not a list with one empty argument.
        CreateComServer(arg.isEmpty() ? QStringList() : QStringList{arg});
        InitComServer();
        ReleaseComServer();
        EXPECT_FALSE(QFile::exists(ServiceFile())) << arg.toStdString();
    }
}

TEST_F(ComServerFiles, AFailedRegistrationIsRaisedAndAFailedUnregistrationIgnored) {
    // A plain file where the folder should be makes both runs fail.
    QFile blocker(dataHome.path() + QStringLiteral("/dbus-1"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Opening and closing leaves an empty file called dbus-1, so the folder dbus-1/services cannot
    // be created below it.
    blocker.close();
    CreateComServer({QStringLiteral("-regserver")});
    EXPECT_THROW(InitComServer(), EAppError);

    // The blocking file must go first, or mkpath could not create dbus-1 as a folder either.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    ASSERT_TRUE(QDir().mkpath(ServiceFile()));  // a folder in the file's place cannot be removed as a file
    CreateComServer({QStringLiteral("-unregserver")});
    EXPECT_NO_THROW(InitComServer());
}

// Two layers of escaping apply. Quoting puts a backslash before a quote, dollar, backtick or
// backslash, then the file format doubles each backslash: a\b becomes a\\b and then a\\\\b, and a
// dollar ends up behind two backslashes.
TEST(ComServerFileText, ExecQuotesTheProgramPath) {
    // Written as the file holds it: a backslash of the quoting doubled once more.
    EXPECT_EQ(AutomationServiceFileText(QStringLiteral("/opt/my \"v\" $HOME `x` a\\b/Velmora")),
              QStringLiteral("[D-BUS Service]\nName=org.velmora.AddressBook\n"
                             R"(Exec="/opt/my \\"v\\" \\$HOME \\`x\\` a\\\\b/Velmora" -automation)" "\n"));
    // A line feed in the path would end the Exec line and begin a second one, so such a path is
    // refused instead of quoted.
    EXPECT_THROW(AutomationServiceFileText(QStringLiteral("/opt/a\nExec=/bin/evil")), EAppError);
}

// Checks the quoting against a real bus daemon: the file must be accepted, and the program started
// must be the one at the odd path.
TEST(ComServerFileText, TheBusAcceptsAndRunsAProgramWhosePathHoldsQuotingCharacters) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("services")));
    // Each character that the Exec line must quote, and a blank.
    const QString folder = dir.filePath(QStringLiteral("odd $HOME `id` \"q\" a\\b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The blank and the $1 test the file name as well: a shell expanding it would look for another
    // program.
    const QString program = folder + QStringLiteral("/Velmora $1");
    const QString marker = dir.filePath("started");
    {
        // Both files live in this block so that they are closed, and their content written out,
        // before the bus starts and reads them.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its own path and then its arguments to the marker, one to a line.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker + "'\n").toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile service(dir.filePath("services/org.velmora.AddressBook.service"));
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write(AutomationServiceFileText(program).toUtf8());
    }
    TPrivateBus bus(dir.path());
    ASSERT_TRUE(bus.Connect().isConnected());
    const QDBusMessage names = bus.Call(QStringLiteral("ListActivatableNames"));
    ASSERT_EQ(names.type(), QDBusMessage::ReplyMessage) << names.errorMessage().toStdString();
    EXPECT_TRUE(names.arguments().value(0).toStringList().contains(kAutomationService));

    // The program started is the one named, with the switch as its argument.
    bus.Send(QStringLiteral("StartServiceByName"), {kAutomationService, 0u});
    // The script ends without taking the bus name, so the start is judged by the marker and not by
    // a reply. The size is tested, not the existence, because the shell creates the file before
    // printf fills it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 10000));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(started.readAll()), program + QStringLiteral("\n-automation\n"));
}

// The lookup of the user ID is passed in, so the rows can play other users and a bus without an
// answer, which must count as a refusal.
TEST(ComServerCaller, OnlyAProcessOfOurOwnUserIsAServedCaller) {
    const uint ours = ::getuid();
    struct Case {
        const char* what;
        std::optional<uint> uid;
        bool served;
    };
    // The root row needs an ID other than ours. When the tests run as root, 0 would be our own
    // user, so 1000 is used.
    const Case cases[] = {
        {"our user", ours, true},
        {"another user", ours + 1, false},
        {"root for a user", ours == 0 ? 1000u : 0u, false},
        {"the bus cannot tell", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        const auto uidOf = [&](const QString& name) {
            asked << name;
            return c.uid;
        };
        EXPECT_EQ(CallerIsOurUser(uidOf, QStringLiteral(":1.42")), c.served);
        // The lookup must be asked exactly once, with the caller's name unchanged.
        EXPECT_EQ(asked, QStringList{QStringLiteral(":1.42")});
    }
    // An empty caller name is refused although this lookup would answer with our own user ID.
    EXPECT_FALSE(CallerIsOurUser([](const QString&) { return std::optional<uint>(::getuid()); }, QString()));
    EXPECT_FALSE(CallerIsOurUser(QDBusConnection(QStringLiteral("not connected")), QStringLiteral(":1.1")));
}

TEST(ComServerDefaults, XdgDataHomeFallsBackToTheHomeFolder) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString expected = QDir::homePath() + QStringLiteral("/.local/share/dbus-1/services/org.velmora.AddressBook.service");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AutomationServiceFilePath(), expected);
    // The XDG rules call for relative paths to be ignored, so the result must be the same as with
    // the variable unset.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(AutomationServiceFilePath(), expected);
    // Only non-fatal checks stand between the change and this line, so a failed one cannot skip
    // the restoring.
    if (had) qputenv("XDG_DATA_HOME", saved); else qunsetenv("XDG_DATA_HOME");
}

// Objects are counted by client name, not by call. Two names make 2; the first one leaving makes 1
// and ends nothing; the unknown and the repeated name change nothing; the second one leaving makes
// 0 and calls the quit function once.
TEST(ComServerLifetime, AnAutomationStartEndsWithItsLastClient) {
    TComServer server({QStringLiteral("-automation")});
    int quits = 0;
    // Counts the calls that would otherwise end the program.
    server.SetQuit([&] { ++quits; });
    server.ClientCalled(QStringLiteral(":1.10"));
    server.ClientCalled(QStringLiteral(":1.11"));
    server.ClientCalled(QStringLiteral(":1.10"));  // a second call of the same client is no new object
    EXPECT_EQ(server.ObjectCount(), 2);
    server.ClientGone(QStringLiteral(":1.10"));
    EXPECT_EQ(quits, 0);
    server.ClientGone(QStringLiteral(":1.99"));  // never seen
    server.ClientGone(QStringLiteral(":1.10"));  // already gone
    EXPECT_EQ(server.ObjectCount(), 1);
    EXPECT_EQ(quits, 0);
    server.ClientGone(QStringLiteral(":1.11"));
    EXPECT_EQ(quits, 1);
    // A stray release after the end neither counts below zero nor ends twice.
    EXPECT_EQ(server.ObjectCreatedOrFreed(false), 0);
    EXPECT_EQ(quits, 1);
}

TEST(ComServerLifetime, AStandaloneStartKeepsRunningUnlessTheHandlerSaysOtherwise) {
    TComServer server({});
    int quits = 0;
    server.SetQuit([&] { ++quits; });
    server.ObjectCreatedOrFreed(true);
    server.ObjectCreatedOrFreed(false);
    EXPECT_EQ(quits, 0);

    // The handler gets the decision by reference and can overturn it. For a standalone start it
    // arrives as "keep running", so setting it to true makes the next last release quit.
    server.SetOnLastRelease([](bool& shutdown) { shutdown = true; });
    server.ObjectCreatedOrFreed(true);
    server.ObjectCreatedOrFreed(false);
    EXPECT_EQ(quits, 1);

    // A failing handler leaves the decision as it was.
    TComServer automation({QStringLiteral("-automation")});
    // Shares the counter with the first server, so the quit expected here takes it from 1 to 2. An
    // automation start ends by default, and the exception must neither escape nor stop that.
    automation.SetQuit([&] { ++quits; });
    automation.SetOnLastRelease([](bool&) { throw EAppError(QStringLiteral("handler")); });
    automation.ObjectCreatedOrFreed(true);
    automation.ObjectCreatedOrFreed(false);
    EXPECT_EQ(quits, 2);
}

TEST(ComServerLifetime, TheCloseQuestionIsAskedOnlyWhileInteractiveWithLiveObjects) {
    TScriptedPrompter prompter;
    EXPECT_TRUE(ConfirmCloseWithActiveObjects());  // no server

    CreateComServer(QStringList{});
    EXPECT_TRUE(ConfirmCloseWithActiveObjects());  // no live object
    EXPECT_TRUE(prompter.Messages.isEmpty());

    ComServer()->ObjectCreatedOrFreed(true);
    // The answers are used up in order: No gives false for the first question, Yes gives true for
    // the second.
    prompter.Buttons << mrNo << mrYes;
    EXPECT_FALSE(ConfirmCloseWithActiveObjects());
    EXPECT_TRUE(ConfirmCloseWithActiveObjects());
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_TRUE(prompter.Messages[0].startsWith(QStringLiteral("There are still active COM objects in this application.  ")));
    EXPECT_TRUE(prompter.Messages[0].endsWith(QStringLiteral("\r\n\r\nAre you sure you want to close this application?")));

    ComServer()->SetInteractive(false);
    // The object is still live, yet closing is allowed at once and no message is added.
    EXPECT_TRUE(ConfirmCloseWithActiveObjects());
    EXPECT_EQ(prompter.Messages.size(), 2);

    // Releasing asks once more when interactive, whatever the answer, and frees the server.
    ComServer()->SetInteractive(true);
    ReleaseComServer();
    EXPECT_EQ(prompter.Messages.size(), 3);
    EXPECT_EQ(ComServer(), nullptr);
}

// A bare object is enough for a factory, because the test only looks at whether something is
// exported at the path.
class TPingObject : public QObject {
public:
    using QObject::QObject;
};

// Each test program has a bus of its own; the name is free unless a test left it taken.
bool WaitForTheNameToBeFree(QDBusConnection& bus) {
    // Polls with the event loop running and gives false after 30 seconds, so callers have to
    // assert the result.
    return QTest::qWaitFor([&] { return !bus.interface()->isServiceRegistered(kAutomationService); }, 30000);
}

TEST(ComServerBus, ServingTakesTheNameAndExportsTheFactories) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(WaitForTheNameToBeFree(bus));

    CreateComServer(QStringList{});
    ComServer()->AddClassFactory({.Create = [] { return std::make_unique<TPingObject>(); }});
    // This is the step that puts the server on the bus, so the factory is added before it.
    ApplicationInitialize();
    EXPECT_TRUE(ComServer()->Serving());
    EXPECT_TRUE(bus.interface()->isServiceRegistered(kAutomationService));
    EXPECT_NE(bus.objectRegisteredAt(kAutomationObjectPath), nullptr);
    // The unique name of our own connection belongs to this process, so the lookup over the real
    // bus must find our user.
    EXPECT_TRUE(CallerIsOurUser(bus, bus.baseService()));

    // Releasing has to undo both effects, the name and the exported object, or the next bus test
    // would wait for the name in vain.
    ReleaseComServer();
    EXPECT_FALSE(bus.interface()->isServiceRegistered(kAutomationService));
    EXPECT_EQ(bus.objectRegisteredAt(kAutomationObjectPath), nullptr);
}

TEST(ComServerBus, AClientLeavingTheBusReleasesItsObject) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(WaitForTheNameToBeFree(bus));

    // In automation mode the last client leaving must end the program, which makes the departure
    // visible through the quit counter.
    CreateComServer({QStringLiteral("-automation")});
    int quits = 0;
    ComServer()->SetQuit([&] { ++quits; });
    InitComServer();
    ASSERT_TRUE(ComServer()->Serving());
    QString clientName;
    {
        // A second connection has a unique name of its own, so it looks like another program to
        // the server. The block drops this handle first, because Qt closes a connection only once
        // no copy of it is left.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        ASSERT_TRUE(client.isConnected());
        clientName = client.baseService();
        ComServer()->ClientCalled(clientName);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    // Word of the departure comes over the bus, so the event loop must run until it arrives.
    // Nobody calls ClientGone here: the server has to notice by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(ComServer()->ObjectCount(), 0);
    ReleaseComServer();
}

TEST(ComServerBus, DisabledAutomationNeverGoesOnTheBus) {
    // The start-up releases the server when automation is disabled; the
    // application's initialisation then has nothing to start.
    CreateComServer(QStringList{});
    ReleaseComServer();
    ApplicationInitialize();
    EXPECT_EQ(ComServer(), nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Another process may own the name, so the check is not that the name is free but that
        // this connection is not its owner.
        EXPECT_NE(bus.interface()->serviceOwner(kAutomationService).value(), bus.baseService());
    }
}

// Runs in a child process of its own whose bus address points nowhere, so
// that it runs the same with a session bus around and without one.
TEST(ComServerBus, WithoutABusServingFailsQuietly) {
    const QByteArray nowhere = "unix:path=/nonexistent/velmora-no-bus";
    // The address tells the two runs apart. The first run starts this same program with the dead
    // address and only this test; the child finds the address already set and goes on to the real
    // checks, which also stops it from starting a further child.
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") != nowhere) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(nowhere));
        env.insert(QStringLiteral("VELMORA_TEST_KEEP_BUS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ComServerBus.WithoutABusServingFailsQuietly")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The exit code alone would also be 0 if the filter matched no test, so the output must
        // show that one test ran and passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
        return;
    }
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    CreateComServer(QStringList{});
    EXPECT_NO_THROW(ApplicationInitialize());
    // The server exists but is not serving: a start without a bus goes on without automation
    // instead of failing.
    EXPECT_FALSE(ComServer()->Serving());
    ReleaseComServer();
}

}  // namespace
