// The server road as a user takes it: VelmoraV6's own start-up with
// main.ini naming the server's host and the book's path. The password is
// asked for and kept in the keyring (asked again where there is none),
// never written to a file; a refused login or a server that is not there
// gives the connection failure and the locate choice, and nothing is left
// half done.
#include "ServerStartupFixture.h"
#include "ServerPeer.h"

#include "settings/IniFile.h"

#include <QAction>
#include <QDirIterator>

namespace {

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

// A password given with changepwd is the one the server is asked with,
// whether changedb names the book or main.ini does: nothing is asked, and it
// is written to no file. A wrong one is refused by the server, which says so
// and asks again, as for a password typed.
TEST_F(ServerStartup, TheChangepwdPasswordIsUsedWithOrWithoutChangedb) {
    keyring.Available = false;
    const QString wrong = "not-" + login.Password;
    const QString nameCaption = QStringLiteral("Login name to the database");
    struct Case {
        const char* what;
        QStringList arguments;
        QStringList asked;
    };
    const Case cases[] = {
        {"main.ini names the book", {"changepwd", login.Password}, {}},
        {"main.ini names the book and its user, changeuser another spelling of it",
         {"changeuser", "sysdba", "changepwd", login.Password}, {}},
        {"changedb names the book", {"changedb", serverBook->Database(), "changepwd", login.Password}, {}},
        {"a wrong password is refused, then asked again", {"changepwd", wrong}, {nameCaption, kPasswordCaption}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMainIni(login.HostName());
        if (!c.asked.isEmpty()) prompter.Inputs << "SYSDBA" << login.Password;
        ASSERT_EQ(Start(c.arguments), 0) << Text(prompter.Messages) << Text(prompter.Captions);
        EXPECT_TRUE(connectedTo.endsWith(serverBook->Path())) << connectedTo.toStdString();
        EXPECT_EQ(prompter.Captions, c.asked);
        EXPECT_EQ(prompter.Messages.size(), c.asked.isEmpty() ? 0 : 1) << Text(prompter.Messages);
        EXPECT_TRUE(FilesHolding(login.Password).isEmpty()) << Text(FilesHolding(login.Password));
        EXPECT_TRUE(FilesHolding(wrong).isEmpty()) << Text(FilesHolding(wrong));
        prompter.Inputs.clear();
    }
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

// The server refused the login: it says so and asks the user name and the
// password again, until the server takes them or the user gives up; the
// locate question is not asked (the book is there). What opened is kept in
// the keyring; a refused password is not; main.ini changes only for another
// user name.
TEST_F(ServerStartup, ARefusedLoginIsSaidAndAskedAgain) {
    const QString wrong = "not-" + login.Password;
    const QString refused = QStringLiteral(
        "The database server %1 did not accept the user name or the password. Please enter them again.")
                                .arg(login.HostName());
    const QString name = QStringLiteral("Login name to the database");
    struct Case {
        const char* what;
        QString kept;             // in the keyring before the start
        QList<QVariant> typed;    // the answers to the prompts, in order; invalid cancels
        QStringList asked;        // the prompts' captions
        bool opens;
        QString userAfter;        // main.ini's user after the start
    };
    const Case cases[] = {
        {"a wrong password typed, then the right one", "", {wrong, "SYSDBA", login.Password},
         {kPasswordCaption, name, kPasswordCaption}, true, "SYSDBA"},
        {"a kept password the server refuses, then the right one", wrong, {"SYSDBA", login.Password},
         {name, kPasswordCaption}, true, "SYSDBA"},
        {"wrong twice", "", {wrong, "SYSDBA", wrong, "SYSDBA", login.Password},
         {kPasswordCaption, name, kPasswordCaption, name, kPasswordCaption}, true, "SYSDBA"},
        // Firebird's user names ignore case: the user's spelling is main.ini's from now on.
        {"the user name typed anew", "", {wrong, "sysdba", login.Password}, {kPasswordCaption, name, kPasswordCaption},
         true, "sysdba"},
        {"the second prompt cancelled", "", {wrong, "SYSDBA", QVariant()}, {kPasswordCaption, name, kPasswordCaption},
         false, "SYSDBA"},
        {"a kept password refused, the name prompt cancelled", wrong, {QVariant()}, {name}, false, "SYSDBA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMainIni(login.HostName());
        keyring.Entries.clear();
        if (!c.kept.isEmpty()) keyring.Entries[KeyOfBook()] = c.kept;
        for (const QVariant& answer : c.typed) prompter.Inputs << answer;

        const int code = Start();
        EXPECT_EQ(prompter.Captions, c.asked);
        const int refusals = int(c.asked.count(name));
        EXPECT_EQ(prompter.Messages, QStringList(refusals, refused)) << Text(prompter.Messages);
        const TIniFile ini(book + QStringLiteral("/main.ini"));
        EXPECT_EQ(ini.ReadString("General", "User", ""), c.userAfter);
        EXPECT_FALSE(ini.ValueExists("General", "Password"));
        EXPECT_TRUE(FilesHolding(login.Password).isEmpty());
        if (!c.opens) {
            EXPECT_EQ(code, kExitNoAddressBook);
            EXPECT_EQ(shown, nullptr) << "the main window never showed";
            EXPECT_TRUE(keyring.Entries.isEmpty()) << Text(keyring.Entries.keys());
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(connectedTo, serverBook->Path());
            EXPECT_EQ(keyring.Entries,
                      (QMap<QString, QString>{{CredentialKey(login.HostName(), serverBook->Path(), c.userAfter),
                                               login.Password}}));
            // The next start asks nothing.
            ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
            EXPECT_TRUE(prompter.Captions.isEmpty());
            EXPECT_EQ(connectedTo, serverBook->Path());
        }
        prompter.Inputs.clear();
        prompter.Buttons.clear();
    }
}

// A server that is not there: the connection's failure, then the question
// whether to locate the book; No ends the program before its window shows,
// with main.ini and the keyring as they were. A cancelled password prompt
// ends it at once: there is nothing to connect with, and nothing to locate.
TEST_F(ServerStartup, UnreachableOrCancelledEndsWithNothingHalfDone) {
    struct Case {
        const char* what;
        QString hostName;
        QVariant typed;      // at the password prompt; invalid: cancelled
        QStringList messages;
    };
    const Case cases[] = {
        {"no server at the host's port", login.Host + "/1", login.Password, {"(failure)", kLocateQuestion}},
        {"the password prompt cancelled", login.HostName(), QVariant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMainIni(c.hostName);
        const QByteArray iniBefore = MainIni();
        keyring.Entries.clear();
        prompter.Inputs << c.typed;
        if (!c.messages.isEmpty()) prompter.Buttons << mrOk << mrNo;   // the failure's box; no locating

        EXPECT_EQ(Start(), kExitNoAddressBook);
        EXPECT_EQ(shown, nullptr) << "the main window never showed";
        EXPECT_EQ(prompter.Captions, QStringList{kPasswordCaption});
        ASSERT_EQ(prompter.Messages.size(), c.messages.size()) << Text(prompter.Messages);
        if (!c.messages.isEmpty()) {
            EXPECT_TRUE(prompter.Messages[0].startsWith("EDatabaseError--")) << Text(prompter.Messages);
            EXPECT_TRUE(prompter.Messages[0].contains("Unable to complete network request to host"))
                << Text(prompter.Messages);
            EXPECT_TRUE(prompter.Messages[0].contains("  while connecting to db server " + serverBook->Path()));
            EXPECT_FALSE(prompter.Messages[0].contains(login.Password));
            EXPECT_EQ(prompter.Messages.last(), kLocateQuestion);
        }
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
        // A refused one is said, and asked again: given up here.
        if (!right) prompter.Inputs << QVariant();

        const int code = Start();
        if (!right) {
            EXPECT_EQ(code, kExitNoAddressBook);
            EXPECT_TRUE(prompter.Messages.last().startsWith("The database server " + login.HostName() +
                                                            " did not accept the user name or the password."))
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
// commands say so, open no file dialog, ask nothing, and leave the book
// open, whether main.ini names the server apart (HostName) or in front of
// the book's path (host/port:path).
TEST_F(ServerStartup, BackupAndRestoreAreRefusedForTheServerBook) {
    for (const bool hostInDatabase : {false, true}) {
        SCOPED_TRACE(hostInDatabase ? "Database=host/port:path" : "HostName=host/port");
        if (hostInDatabase) {
            QFile ini(book + QStringLiteral("/main.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[General]\nDatabase=%1\nUser=SYSDBA\nDisableCOM=1\n")
                          .arg(serverBook->Database())
                          .toUtf8());
        }
        keyring.Entries[KeyOfBook()] = login.Password;
        ExpectBackupAndRestoreRefused([this] { return Start(); },
                                      [] { return GDm && GDm->Connected() && GDm->OpenRead("select Id from People") == 0; });
    }
}

} // namespace
