// A server that stops and starts again under running programs. The next
// step after it is back reconnects (a save, a bus call, another program's
// save, each kind of statement of the connection layer, the legacy edition's
// data module too); a step that meets the server down is refused and the
// edits stay; closing while it is down offers to reconnect or to close
// without saving, and never asks for ever. These tests stop and start the
// run's own server (tools/fb-private-server.sh), so ctest runs them alone.
#include "ServerPeer.h"
#include "ServerStartupFixture.h"
#include "SignalledLoop.h"
#include "TypeInto.h"

#include "../legacy/LegacyTestBook.h"
#include "../shell/app/BusClient.h"
#include "db/DatabaseErrors.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QPointer>
#include <QProcess>

namespace {

class ServerRestart : public ServerStartup {
protected:
    void SetUp() override {
        ServerStartup::SetUp();
        if (IsSkipped()) return;
        serverDir = qEnvironmentVariable("VELMORA_TEST_FB_DIR");
        if (serverDir.isEmpty())
            GTEST_SKIP() << "the server's folder (VELMORA_TEST_FB_DIR, set by tools/test.sh) is needed to restart it";
        keyring.Entries[KeyOfBook()] = login.Password;
    }
    void TearDown() override {
        // Whatever a test did, the run's server runs again for the tests after it.
        if (!serverDir.isEmpty()) {
            EXPECT_TRUE(Server("resume"));
        }
        ServerStartup::TearDown();
    }
    // Stops the server, or starts it again on its port ("stop", "resume").
    bool Server(const char* step) {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(VELMORA_SOURCE_DIR "/tools/fb-private-server.sh"),
                                              QString::fromLatin1(step), serverDir});
        return script.waitForFinished(90000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }
    void Restart() {
        ASSERT_TRUE(Server("stop"));
        ASSERT_TRUE(Server("resume"));
    }
    // A connection of the test's own to the book.
    std::unique_ptr<TGDm> Connect() { return ConnectToBook(login, *serverBook); }
    // A person stored through a connection of the test's own.
    qint64 Person(const QString& name) {
        auto dm = Connect();
        const qint64 id = dm->Writes().InsertNamedContact(name, false).Value;
        dm->Disconnect();
        return id;
    }
    QString NameOf(qint64 id) {
        auto dm = Connect();
        dm->OpenRead(QStringLiteral("select FullName from People where Id = ?"), {id});
        return dm->QryRead->IsEmpty() ? QString() : dm->QryRead->Fields(0).AsString();
    }
    int Count(const QString& name) {
        auto dm = Connect();
        dm->OpenRead(QStringLiteral("select count(*) from People where FullName = ?"), {name});
        return dm->QryRead->Fields(0).AsInteger();
    }
    static void Save(TFmPeople* editor) { editor->findChild<QAction*>(QStringLiteral("A_Save"))->trigger(); }
    // Serves automation on the test's session bus when it has one that no
    // other program serves on; whether it does.
    bool ServeOnTheBus() {
        const QDBusConnection session = QDBusConnection::sessionBus();
        automation = session.isConnected() && !session.interface()->isServiceRegistered(kAutomationService);
        WriteMainIni(login.HostName());
        return automation;
    }
    // The answer of a CreateContact call: the id, or the error's name.
    static QString Created(TBusClient& client, const QString& name) {
        const QDBusMessage reply = client.Call(QStringLiteral("CreateContact"), {name});
        return reply.type() == QDBusMessage::ErrorMessage ? QStringLiteral("error ") + reply.errorName()
                                                          : reply.arguments().value(0).toString();
    }

    QString serverDir;
};

const QString kLostQuestion = QStringLiteral(
    "The connection to the database is down and the server does not answer, so nothing can be saved now.\n\nRetry "
    "connects again and then saves as usual. Abort closes the program without saving what is not saved yet. Cancel "
    "keeps the program open.");

// Two programs on the book, the server restarted under both: the edits on
// screen are saved by the next Save, the next bus call works, the other
// program saves too; nothing says the connection went.
TEST_F(ServerRestart, AfterARestartTheNextSaveAndBusCallWorkAsBefore) {
    const bool bus = ServeOnTheBus();
    const qint64 ann = Person(QStringLiteral("Ann Lee")), bob = Person(QStringLiteral("Bob Roe"));
    TServerPeer other(login, *serverBook, QStringLiteral("bob"));
    ASSERT_TRUE(other.Started()) << Text(other.StartOutput());
    QStringList messages, otherSave;
    QString busBefore, busAfter;
    whileRunning = [&] {
        auto* editor = shown->FormFactory()->ShowPerson(ann);
        ASSERT_NE(editor, nullptr);
        TypeInto(editor->EdFullName, QStringLiteral("Ann Lee-Smith"));
        other.Command(QStringLiteral("open %1").arg(bob));
        other.Command(QStringLiteral("name Robert Roe"));
        std::unique_ptr<TBusClient> client;
        if (bus) {
            client = std::make_unique<TBusClient>(QStringLiteral("restart-client"));
            busBefore = Created(*client, QStringLiteral("Before The Restart"));
        }
        Restart();
        prompter.Messages.clear();
        Save(editor);
        if (client) busAfter = Created(*client, QStringLiteral("After The Restart"));
        otherSave = other.Command(QStringLiteral("save"));
        messages = prompter.Messages;
    };
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(messages.isEmpty()) << Text(messages);
    EXPECT_EQ(NameOf(ann), QStringLiteral("Ann Lee-Smith"));
    EXPECT_EQ(otherSave, QStringList{QStringLiteral("saved %1").arg(bob)}) << Text(otherSave);
    EXPECT_EQ(NameOf(bob), QStringLiteral("Robert Roe"));
    if (!bus) GTEST_SKIP() << "no session bus of the test's own (tools/test.sh gives one): the bus call was not made";
    EXPECT_GT(busBefore.toLongLong(), 0) << busBefore.toStdString();
    EXPECT_GT(busAfter.toLongLong(), 0) << busAfter.toStdString();
    EXPECT_EQ(Count(QStringLiteral("After The Restart")), 1);
}

// While the server is down: a Save is refused and the edits stay, a bus
// call fails; closing asks whether to reconnect (Retry finds no server and
// asks again; Cancel stays), the other program closes without saving at
// once (Abort). Once the server is back the same Save stores the edits and
// closing asks nothing.
TEST_F(ServerRestart, WhileTheServerIsDownClosingOffersReconnectOrCloseWithoutSaving) {
    const bool bus = ServeOnTheBus();
    const qint64 carl = Person(QStringLiteral("Carl Diaz")), dora = Person(QStringLiteral("Dora Fox"));
    TServerPeer other(login, *serverBook, QStringLiteral("dora"));
    ASSERT_TRUE(other.Started()) << Text(other.StartOutput());
    QStringList refused, closingDown, otherClose, afterResume;
    QString shownName, busDown, busBack;
    bool stayed = false, closed = false;
    whileRunning = [&] {
        auto* editor = shown->FormFactory()->ShowPerson(carl);
        ASSERT_NE(editor, nullptr);
        TypeInto(editor->EdFullName, QStringLiteral("Carl Diaz-Ortiz"));
        other.Command(QStringLiteral("open %1").arg(dora));
        other.Command(QStringLiteral("name Dora Fox-Gray"));
        std::unique_ptr<TBusClient> client;
        if (bus) client = std::make_unique<TBusClient>(QStringLiteral("down-client"));
        ASSERT_TRUE(Server("stop"));

        prompter.Messages.clear();
        Save(editor);
        refused = prompter.Messages;
        shownName = editor->EdFullName->text();
        if (client) busDown = Created(*client, QStringLiteral("While Down"));

        prompter.Messages.clear();
        prompter.Buttons << mrRetry << mrCancel;
        shown->close();
        stayed = shown->isVisible();
        closingDown = prompter.Messages;

        other.Command(QStringLiteral("answers retry abort"));
        otherClose = other.Command(QStringLiteral("close"));

        ASSERT_TRUE(Server("resume"));
        prompter.Messages.clear();
        Save(editor);
        if (client) busBack = Created(*client, QStringLiteral("Back Again"));
        shown->close();
        closed = !shown->isVisible();
        afterResume = prompter.Messages;
        if (closed) shown = nullptr;
    };
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(refused.size(), 1) << Text(refused);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("The record is not saved"))) << Text(refused);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("cannot be opened again yet"))) << Text(refused);
    EXPECT_FALSE(refused[0].contains(login.Password));
    EXPECT_EQ(shownName, QStringLiteral("Carl Diaz-Ortiz"));
    EXPECT_EQ(closingDown, (QStringList{kLostQuestion, kLostQuestion}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(PeerMessages(otherClose), (QStringList{kLostQuestion, kLostQuestion}).replaceInStrings("\n", " "));
    EXPECT_EQ(otherClose.value(otherClose.size() - 1), QStringLiteral("closed")) << Text(otherClose);
    EXPECT_TRUE(afterResume.isEmpty()) << Text(afterResume);
    EXPECT_TRUE(closed);
    EXPECT_EQ(NameOf(carl), QStringLiteral("Carl Diaz-Ortiz"));
    EXPECT_EQ(NameOf(dora), QStringLiteral("Dora Fox")) << "closed without saving";
    if (!bus) GTEST_SKIP() << "no session bus of the test's own (tools/test.sh gives one): the bus calls were not made";
    // The call's own failure result, not a new contact.
    EXPECT_LT(busDown.toLongLong(), 0) << busDown.toStdString();
    EXPECT_GT(busBack.toLongLong(), 0) << busBack.toStdString();
    EXPECT_EQ(Count(QStringLiteral("While Down")), 0);
}

// A termination signal while the server is down and an edit is pending:
// nothing is asked, the program ends at once and names the edit on standard
// error; once the server is back the book holds nothing of it.
TEST_F(ServerRestart, ASignalWhileTheServerIsDownEndsAtOnceAndNamesTheEdit) {
    const qint64 eva = Person(QStringLiteral("Eva Green"));
    TSignalledLoop loop;
    QStringList asked;
    bool mainShown = true, editorShown = true;
    hooks.RunMessageLoop = [&] {
        const QPointer<TFmMain> main = shown;
        const QPointer<TFmPeople> editor = shown->FormFactory()->ShowPerson(eva);
        if (!editor) return 98;
        TypeInto(editor->EdFullName, QStringLiteral("Eva Green-Lee"));
        if (!Server("stop")) return 97;
        prompter.Messages.clear();
        loop = RaiseAndRunTheLoop(SIGTERM);
        asked = prompter.Messages;
        mainShown = main && main->isVisible();
        editorShown = editor && editor->isVisible();
        return loop.ExitCode;
    };
    const std::string& said = loop.StandardError;
    EXPECT_EQ(Start(), 0) << said;
    // The closing road itself ended the loop, its windows closed, and well
    // within the time after which the program ends the process whatever holds
    // the road up: the lost server held nothing up.
    EXPECT_FALSE(mainShown);
    EXPECT_FALSE(editorShown);
    EXPECT_LT(loop.Took, kEndingDeadlineMs / 2) << said;
    EXPECT_TRUE(asked.isEmpty()) << Text(asked);
    const QString text = QString::fromStdString(said);
    EXPECT_TRUE(text.contains(QStringLiteral("The changes to \"Eva Green\" (contact %1) are not saved").arg(eva))) << said;
    EXPECT_TRUE(text.contains(QStringLiteral("Name \"Eva Green-Lee\""))) << said;
    EXPECT_FALSE(text.contains(login.Password));
    ASSERT_TRUE(Server("resume"));
    EXPECT_EQ(NameOf(eva), QStringLiteral("Eva Green"));
}

// The connection layer itself: each kind of step that first meets the
// restart runs on a new connection; a transaction that was open when the
// connection went stores nothing and says so at its next statement and at
// its Commit; with the server down each step fails at once with the loss,
// and works again once it is back.
TEST_F(ServerRestart, EachKindOfStepReconnectsAndALostTransactionStoresNothing) {
    auto dm = Connect();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a read of its own", [&] { dm->OpenRead(QStringLiteral("select count(*) from People")); }},
        {"a write of its own", [&] { dm->Writes().InsertNamedContact(QStringLiteral("Written Alone"), false); }},
        {"a transaction started", [&] {
             dm->StartTransaction();
             dm->Writes().InsertNamedContact(QStringLiteral("Written In One"), false);
             dm->Commit();
         }},
        {"a cursor", [&] {
             auto cursor = dm->OpenCursor(QStringLiteral("select FullName from People"));
             cursor->Fetch(10, [](const QVector<QVariant>&) {});
         }},
        {"a check", [&] { EXPECT_TRUE(dm->CheckConnection()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Restart();
        EXPECT_NO_THROW(step.run());
        EXPECT_FALSE(dm->ConnectionLost());
    }
    EXPECT_EQ(Count(QStringLiteral("Written Alone")), 1);
    EXPECT_EQ(Count(QStringLiteral("Written In One")), 1);

    {
        SCOPED_TRACE("a transaction open across the restart");
        dm->StartTransaction();
        dm->Writes().InsertNamedContact(QStringLiteral("Lost With The Connection"), false);
        Restart();
        const auto kindOf = [](const std::function<void()>& fn) {
            try {
                fn();
            } catch (const EDatabaseError& e) {
                return e.ErrorKind();
            }
            return EDatabaseError::Kind::Other;
        };
        EXPECT_EQ(kindOf([&] { dm->Writes().InsertNamedContact(QStringLiteral("Also Lost"), false); }),
                  EDatabaseError::Kind::ConnectionLost);
        EXPECT_EQ(kindOf([&] { dm->Commit(); }), EDatabaseError::Kind::ConnectionLost);
        EXPECT_FALSE(dm->InTransaction());
        EXPECT_NO_THROW(dm->OpenRead(QStringLiteral("select count(*) from People")));
        EXPECT_EQ(Count(QStringLiteral("Lost With The Connection")), 0);
        EXPECT_EQ(Count(QStringLiteral("Also Lost")), 0);
    }
    {
        SCOPED_TRACE("the server down");
        ASSERT_TRUE(Server("stop"));
        try {
            dm->OpenRead(QStringLiteral("select count(*) from People"));
            ADD_FAILURE() << "a read while the server is down";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.ErrorKind(), EDatabaseError::Kind::ConnectionLost);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("cannot be opened again yet"))) << e.Message().toStdString();
        }
        EXPECT_FALSE(dm->CheckConnection());
        EXPECT_TRUE(dm->Connected()) << "the book stays open, waiting for its server";
        ASSERT_TRUE(Server("resume"));
        EXPECT_TRUE(dm->CheckConnection());
        EXPECT_EQ(dm->OpenRead(QStringLiteral("select Id from People where FullName = 'Written Alone'")), 1);
    }
}

// The legacy edition's data module goes through the same connection layer:
// after a restart its next write works.
TEST_F(ServerRestart, TheLegacyEditionWritesAgainAfterARestart) {
    const QString path = login.DataFolder + QStringLiteral("/legacy-restart-%1.fdb").arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        legacy::TGDm dm;
        dm.SetUser(QStringLiteral("SYSDBA"));
        dm.SetPassword(login.Password);
        dm.SetDatabase(login.HostName() + u':' + path);
        dm.OpenConnection();
        dm.LoadCachedLists();
        dm.CompanyMode = false;
        EXPECT_EQ(dm.CreateContact(QStringLiteral("Before Restart")), 0);
        Restart();
        EXPECT_EQ(dm.CreateContact(QStringLiteral("After Restart")), 0);
        EXPECT_EQ(dm.OpenRead(QStringLiteral("select * from People")), 2);
        dm.Disconnect();
    }
    QFile::remove(path);
}

} // namespace
