// The server road as a user takes it: VelmoraV6's own start-up with
// main.ini naming the server's host and the book's path. The password is
// asked for and kept in the keyring (asked again where there is none),
// never written to a file; a refused login or a server that is not there
// gives the connection failure and the locate choice, and nothing is left
// half done.
#include "../shell/StartupFixture.h"
#include "ServerBook.h"
#include "ServerPeer.h"

#include "settings/IniFile.h"

#include <QAction>
#include <QDirIterator>

namespace {

class ServerStartup : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        QString whyNot;
        const std::optional<TServerLogin> server = RunServer(&whyNot);
        if (!server) GTEST_SKIP() << whyNot.toStdString();
        login = *server;
        serverBook = std::make_unique<TServerBook>(login, "startup");
        SetKeyring(&keyring);
        book = root.path() + QStringLiteral("/Velmora");
        QDir().mkpath(book);
        WriteMainIni(login.HostName());
        whileRunning = [this] {
            connectedTo = GDm && GDm->Connected() ? GDm->DatabaseName : QString();
            contacts = GDm ? GDm->OpenRead("select Id from People") : -1;
        };
    }
    void TearDown() override {
        SetKeyring(nullptr);
        serverBook.reset();
        Startup::TearDown();
    }
    void WriteMainIni(const QString& hostName) {
        QFile ini(book + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nHostName=%1\nDatabase=%2\nUser=SYSDBA\nDisableCOM=1\n")
                      .arg(hostName, serverBook->Path())
                      .toUtf8());
    }
    QByteArray MainIni() const {
        QFile ini(book + QStringLiteral("/main.ini"));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }
    int Start() {
        connectedTo.clear();
        contacts = -1;
        prompter.Messages.clear();
        prompter.Captions.clear();
        prompter.Masked.clear();
        return Run({QStringLiteral("changedir"), book});
    }
    // Every file of the user's folders (main.ini, the configuration, ...)
    // that holds the text.
    QStringList FilesHolding(const QString& text) const {
        QStringList holding;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) holding << file.fileName();
        }
        return holding;
    }
    QString KeyOfBook() const { return CredentialKey(login.HostName(), serverBook->Path(), "SYSDBA"); }
    static std::string Text(const QStringList& lines) { return lines.join("\n").toStdString(); }

    TServerLogin login;
    std::unique_ptr<TServerBook> serverBook;
    TMemoryKeyring keyring;
    QString connectedTo;
    int contacts = -1;
};

const QString kPasswordCaption = QStringLiteral("Login password to the database");
const QString kLocateQuestion = QStringLiteral(
    "Can not connect to database. Please make sure the database file exists. Do you want to locate the file?");

TEST_F(ServerStartup, PasswordIsAskedOnceThenTakenFromTheKeyring) {
    prompter.Inputs << login.Password;
    ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
    EXPECT_EQ(connectedTo, serverBook->Path());
    EXPECT_EQ(contacts, 0);
    EXPECT_EQ(prompter.Captions, QStringList{kPasswordCaption});
    EXPECT_EQ(prompter.Masked, QList<bool>{true});
    EXPECT_TRUE(prompter.Messages.isEmpty()) << Text(prompter.Messages);
    EXPECT_EQ(keyring.Entries, (QMap<QString, QString>{{KeyOfBook(), login.Password}}));

    // The next start asks nothing.
    ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
    EXPECT_EQ(connectedTo, serverBook->Path());
    EXPECT_TRUE(prompter.Captions.isEmpty());

    // main.ini keeps its keys, and no file of the user holds the password.
    const TIniFile ini(book + QStringLiteral("/main.ini"));
    EXPECT_EQ(ini.ReadString("General", "HostName", ""), login.HostName());
    EXPECT_FALSE(ini.ValueExists("General", "Password"));
    EXPECT_TRUE(FilesHolding(login.Password).isEmpty()) << Text(FilesHolding(login.Password));
}

TEST_F(ServerStartup, WithoutAKeyringThePasswordIsAskedAtEveryStart) {
    keyring.Available = false;
    for (int start = 0; start < 2; ++start) {
        prompter.Inputs << login.Password;
        ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
        EXPECT_EQ(connectedTo, serverBook->Path());
        EXPECT_EQ(prompter.Captions, QStringList{kPasswordCaption});
    }
    EXPECT_TRUE(keyring.Entries.isEmpty());
    EXPECT_TRUE(FilesHolding(login.Password).isEmpty());
}

// A refused login or a missing server: the connection's failure, then the
// question whether to locate the book; No ends the program before its
// window shows, with main.ini and the keyring as they were (a kept
// password the server refused is forgotten).
TEST_F(ServerStartup, RefusedOrUnreachableEndsWithNothingHalfDone) {
    struct Case {
        const char* what;
        QString hostName;
        QString kept;        // in the keyring before the start
        QVariant typed;      // at the password prompt; invalid: not asked, or cancelled
        bool asked;
        QString failure;     // in the first message; empty: no connection was tried
    };
    const QString wrong = "not-" + login.Password;
    const Case cases[] = {
        {"a wrong password typed", login.HostName(), "", wrong, true, "Your user name and password are not defined"},
        {"a kept password the server refuses", login.HostName(), wrong, QVariant(), false,
         "Your user name and password are not defined"},
        {"no server at the host's port", login.Host + "/1", "", login.Password, true,
         "Unable to complete network request to host"},
        {"the password prompt cancelled", login.HostName(), "", QVariant(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMainIni(c.hostName);
        const QByteArray iniBefore = MainIni();
        keyring.Entries.clear();
        const QString key = CredentialKey(c.hostName, serverBook->Path(), "SYSDBA");
        if (!c.kept.isEmpty()) keyring.Entries[key] = c.kept;
        if (c.asked) prompter.Inputs << c.typed;
        if (!c.failure.isEmpty()) prompter.Buttons << mrOk;   // the failure's box
        prompter.Buttons << mrNo;                             // no locating

        EXPECT_EQ(Start(), kExitNoAddressBook);
        EXPECT_EQ(shown, nullptr) << "the main window never showed";
        EXPECT_EQ(prompter.Captions, c.asked ? QStringList{kPasswordCaption} : QStringList{});
        const QStringList expected = c.failure.isEmpty() ? QStringList{kLocateQuestion}
                                                         : QStringList{"(failure)", kLocateQuestion};
        ASSERT_EQ(prompter.Messages.size(), expected.size()) << Text(prompter.Messages);
        if (!c.failure.isEmpty()) {
            EXPECT_TRUE(prompter.Messages[0].startsWith("EDatabaseError--")) << Text(prompter.Messages);
            EXPECT_TRUE(prompter.Messages[0].contains(c.failure)) << Text(prompter.Messages);
            EXPECT_TRUE(prompter.Messages[0].contains("  while connecting to db server " + serverBook->Path()));
            EXPECT_FALSE(prompter.Messages[0].contains(login.Password));
        }
        EXPECT_EQ(prompter.Messages.last(), kLocateQuestion);
        EXPECT_EQ(MainIni(), iniBefore);
        EXPECT_TRUE(keyring.Entries.isEmpty()) << Text(keyring.Entries.keys());
        prompter.Inputs.clear();
        prompter.Buttons.clear();
    }
}

// The locate choice is the way to another server: host, file, login and
// password are asked; a login that opens is written to main.ini (without the
// password) and kept in the keyring, one the server refuses is not kept.
TEST_F(ServerStartup, LocatingTheBookOnTheServerAfterAFailure) {
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "the right password" : "a wrong password");
        WriteMainIni(login.Host + "/1");   // no server there
        keyring.Entries.clear();
        prompter.Inputs << login.Password;              // the start-up's prompt
        prompter.Buttons << mrOk << mrYes << mrYes;     // the failure; locate; used by several users
        prompter.Inputs << login.HostName() << serverBook->Path() << "SYSDBA"
                        << (right ? login.Password : "not-" + login.Password);
        if (!right) prompter.Buttons << mrOk << mrOk;   // the second failure; "could not open"

        const int code = Start();
        if (!right) {
            EXPECT_EQ(code, kExitNoAddressBook);
            EXPECT_EQ(prompter.Messages.last(), "This database could not open. Please try again.")
                << Text(prompter.Messages);
            EXPECT_TRUE(keyring.Entries.isEmpty()) << "a refused password is not kept";
            continue;
        }
        ASSERT_EQ(code, 0) << Text(prompter.Messages);
        EXPECT_EQ(connectedTo, login.HostName() + ":" + serverBook->Path());
        const TIniFile ini(book + QStringLiteral("/main.ini"));
        EXPECT_EQ(ini.ReadString("General", "Database", ""), login.HostName() + ":" + serverBook->Path());
        EXPECT_EQ(ini.ReadString("General", "User", ""), "SYSDBA");
        EXPECT_FALSE(ini.ValueExists("General", "Password"));
        EXPECT_EQ(keyring.Entries.value(KeyOfBook()), login.Password);
        EXPECT_TRUE(FilesHolding(login.Password).isEmpty());

        // The next start opens the located book with the kept password.
        ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
        EXPECT_TRUE(prompter.Captions.isEmpty());
        EXPECT_EQ(connectedTo, login.HostName() + ":" + serverBook->Path());
    }
}

// A book on a server is backed up and restored on the server machine: both
// commands say so, run nothing, and leave the book open.
TEST_F(ServerStartup, BackupAndRestoreAreRefusedForTheServerBook) {
    keyring.Entries[KeyOfBook()] = login.Password;
    QStringList seen;
    bool connected = false;
    whileRunning = [&] {
        for (const char* name : {"A_Backup", "A_Restore"}) {
            QAction* action = shown->findChild<QAction*>(QString::fromLatin1(name));
            ASSERT_NE(action, nullptr) << name;
            prompter.Messages.clear();
            action->trigger();
            seen << prompter.Messages;
        }
        connected = GDm && GDm->Connected() && GDm->OpenRead("select Id from People") == 0;
    };
    ASSERT_EQ(Start(), 0);
    const QString refusal = QStringLiteral(
        "The database is accessed through database server on the server machine. You need to go to the server machine "
        "to do backup or restore. Please read the manual for details.");
    EXPECT_EQ(seen, (QStringList{refusal, refusal}));
    EXPECT_TRUE(connected);
}

} // namespace
