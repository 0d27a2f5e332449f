// VelmoraV6 itself on a book of the run's server, on a desktop of its own
// (Xvfb, a window manager, a session bus), driven with the keys as a user
// drives it, while another user's program (the peer) works the same
// contacts. A termination signal ends it within a few seconds whatever it
// holds: an edit the server refuses (the other user changed the contact
// since it was opened) is named on standard error with its boxes, and the
// book keeps the other user's save whole and nothing of the refused one.
#include "DesktopSession.h"
#include "ServerBook.h"
#include "ServerPeer.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

class ServerDesktopRoad : public TDesktopSession {
protected:
    void SetUp() override {
        TDesktopSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString whyNot;
        const std::optional<TServerLogin> server = RunServer(&whyNot);
        if (!server) GTEST_SKIP() << whyNot.toStdString();
        login = *server;
        book = std::make_unique<TServerBook>(login, QStringLiteral("desktop"));
        work = Path("home") + QStringLiteral("/Velmora");
        QDir().mkpath(work);
        // The station of this user: the book on the server, served on the bus.
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nHostName=%1\nDatabase=%2\nUser=SYSDBA\nDisableCOM=0\n")
                      .arg(login.HostName(), book->Path())
                      .toUtf8());
    }
    void TearDown() override {
        TDesktopSession::TearDown();
        book.reset();
    }

    // Starts the program, types the password into its question as the user
    // does, and waits for the main window, active. The desktop's keyring
    // may ask for a password of its own, to keep the login's in: the user
    // declines, and the program goes on without (asking again next time).
    bool StartLoggingIn() {
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(VELMORA_PROGRAM));
        program.setArguments({QStringLiteral("changedir"), work});
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setChildProcessModifier(ResetSignals);
        program.start();
        if (!program.waitForStarted(5000)) return false;
        const QString question = QStringLiteral("Login password to the database");
        bool typed = false;
        const auto step = [&] {
            if (!(mainWindow = MainWindow()).isEmpty()) return true;
            if (program.state() != QProcess::Running) return false;
            const QStringList keyring = X({"xdotool", "search", "--onlyvisible", "--classname", "gcr-prompter"})
                                            .split(u'\n', Qt::SkipEmptyParts);
            if (!keyring.isEmpty()) {
                X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), keyring.first()});
                Keys(QStringLiteral("Escape"));
            } else if (const QStringList asked = Windows(question); !typed && !asked.isEmpty()) {
                X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), asked.first()});
                if (WaitForActive(question, 10000)) {
                    Type(login.Password);
                    Keys(QStringLiteral("Return"));
                    typed = true;
                }
            }
            return false;
        };
        if (!WaitFor(step, 90000)) return false;
        QThread::msleep(800);
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
        QThread::msleep(300);
        return true;
    }
    // A call of the program's automation service with one argument.
    bool Call(const char* method, const QVariant& argument) {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, QStringLiteral("desktop-road"));
        QDBusMessage call = QDBusMessage::createMethodCall(kAutomationService, kAutomationObjectPath,
                                                           kAutomationInterface, QString::fromLatin1(method));
        call << argument;
        return connection.call(call, QDBus::Block, 30000).type() == QDBusMessage::ReplyMessage;
    }
    // The rows of one statement on a connection of the test's own.
    QStringList Rows(const QString& sql, const SqlParams& params = {}) {
        return RowsOf(*ConnectToBook(login, *book), sql, params);
    }
    static std::string Text(const QStringList& lines) { return lines.join("\n").toStdString(); }
    // Heidi Klum stored with a phone; the program started and logged in; her
    // editor opened over the bus, its name box taking the keys: the name is
    // made longer and a title typed, nothing saved. Her id.
    qint64 OpenAndEditHeidi() {
        qint64 id = 0;
        {
            const auto dm = ConnectToBook(login, *book);
            id = dm->Writes().InsertNamedContact(QStringLiteral("Heidi Klum"), false).Value;
            const TSectionId home = dm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, TContactId(id));
            dm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("555 0200"), 0, home, TContactId(id));
        }
        const bool started = StartLoggingIn();
        EXPECT_TRUE(started) << "running: " << (program.state() == QProcess::Running) << "\n"
                             << program.readAllStandardError().toStdString();
        if (!started || !Call("ViewContact", QVariant::fromValue(qint64(id)))) return 0;
        QThread::msleep(800);
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow});
        Keys(QStringLiteral("End"));
        Type(QStringLiteral(" Seal"));
        Keys(QStringLiteral("Tab"));
        Type(QStringLiteral("Dr."));
        return id;
    }
    // SIGTERM; how long until the program ended (-1: not within 15 s), and what it said on standard error.
    qint64 Terminate(QString& said) {
        QElapsedTimer clock;
        clock.start();
        program.terminate();
        const bool ended = program.waitForFinished(15000);
        const qint64 took = clock.elapsed();
        said = QString::fromLocal8Bit(program.readAllStandardError());
        return ended ? took : -1;
    }
    QStringList Heidi(qint64 id) {
        return Rows(QStringLiteral("select p.FullName, p.Title, s.Name, f.FieldName, f.FieldValue from People p join "
                                   "Sections s on s.ContactId = p.Id join SectionFields f on f.SectionId = s.Id "
                                   "where p.Id = ? order by f.OrderNo"),
                    {id});
    }

    TServerLogin login;
    std::unique_ptr<TServerBook> book;
    QString work, mainWindow;
};

TEST_F(ServerDesktopRoad, SigtermWithAnEditTheServerRefusedEndsAtOnceAndNamesIt) {
    const qint64 id = OpenAndEditHeidi();
    ASSERT_GT(id, 0);
    Shot("sigterm-edited");

    // Another user saves the same contact meanwhile.
    TServerPeer bob(login, *book, QStringLiteral("bob"));
    ASSERT_TRUE(bob.Started()) << Text(bob.StartOutput());
    bob.Command(QStringLiteral("open %1").arg(id));
    bob.Command(QStringLiteral("field Home|Phone|555 0999"));
    const QStringList saved = bob.Command(QStringLiteral("save"));
    ASSERT_TRUE(saved.value(saved.size() - 1).startsWith(QStringLiteral("saved "))) << Text(saved);

    QString said;
    const qint64 took = Terminate(said);
    Shot("sigterm-after");
    ASSERT_GE(took, 0) << "still running after 15 s\n" << said.toStdString();
    EXPECT_LT(took, 5000) << said.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    // The contact, why, and the boxes with what they held.
    EXPECT_TRUE(said.contains(QStringLiteral("The changes to \"Heidi Klum\" (contact %1) are not saved").arg(id)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("another user changed this contact"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Name \"Heidi Klum Seal\""))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Title \"Dr.\""))) << said.toStdString();

    // The book holds the other user's save whole and nothing of the refused one.
    EXPECT_EQ(Heidi(id), QStringList{QStringLiteral("Heidi Klum||Home|Phone|555 0999")});
    // The program let go of the book: only the peer is attached.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from mon$attachments where mon$remote_process like ?"),
                   {QStringLiteral("%VelmoraV6")}),
              QStringList{QStringLiteral("0")});
}

// Another user's transaction holds the contact when the signal comes: the
// save waits for it, and the program ends at its deadline all the same,
// naming the edit that was being saved; once that transaction is rolled
// back the book holds nothing of the edit.
TEST_F(ServerDesktopRoad, SigtermWhileASaveWaitsForAnotherUserEndsAtTheDeadlineAndNamesTheEdit) {
    const qint64 id = OpenAndEditHeidi();
    ASSERT_GT(id, 0);
    const auto other = ConnectToBook(login, *book);
    other->StartTransaction();
    other->ExecSql(QStringLiteral("update People set Notes = 'held' where Id = ?"), {id});

    QString said;
    const qint64 took = Terminate(said);
    other->Rollback();
    ASSERT_GE(took, 0) << "still running after 15 s\n" << said.toStdString();
    EXPECT_GE(took, 4500) << said.toStdString();
    EXPECT_LT(took, 8000) << said.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("closing did not end within 5 seconds"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("The changes to \"Heidi Klum\" (contact %1) are not saved").arg(id)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Title \"Dr.\""))) << said.toStdString();
    EXPECT_EQ(Heidi(id), QStringList{QStringLiteral("Heidi Klum||Home|Phone|555 0200")});
}

} // namespace
