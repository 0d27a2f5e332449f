// The legacy edition's start-up on a book of the run's server, as a user
// meets it: main.ini names the server's host and the book's path. A login
// the server refuses is said and asked again (the user name, then the
// password) until the server takes one or the user gives up; giving up ends
// the start without the question whether to locate the book, which is for a
// book that is not there.
#include "ServerStartupFixture.h"

#include "../legacy/LegacyTestBook.h"
#include "Startup.h"

#include <QFile>

namespace {

const QString kNameCaption = QStringLiteral("Login name to the database");
const QString kPasswordCaption = QStringLiteral("Login password to the database");
const QString kLocateQuestion = QStringLiteral(
    "Can not connect to database. Please make sure the database file exists. Do you want to locate the file?");

class LegacyServerStartup : public ServerStartup {
protected:
    void SetUp() override {
        ServerStartup::SetUp();
        if (IsSkipped()) return;
        legacyBook = login.DataFolder +
                     QStringLiteral("/legacy-startup-%1.fdb").arg(QCoreApplication::applicationPid());
        QFile::remove(legacyBook);
        ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), legacyBook));
        QFile::setPermissions(legacyBook, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override {
        if (!legacyBook.isEmpty()) QFile::remove(legacyBook);
        ServerStartup::TearDown();
    }
    void WriteLegacyMainIni(const QString& database, const QString& hostName) {
        QFile ini(book + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nHostName=%1\nDatabase=%2\nUser=SYSDBA\nDisableCOM=1\n")
                      .arg(hostName, database)
                      .toUtf8());
    }
    void WriteLegacyMainIni(const QString& database) { WriteLegacyMainIni(database, login.HostName()); }
    // VelmoraV5 started in the working directory, with more switches after changedir.
    int StartLegacy(const QStringList& more = {}) {
        shown = nullptr;
        connectedTo.clear();
        prompter.Messages.clear();
        prompter.Captions.clear();
        return legacy::RunLegacyProgram(QStringList{QStringLiteral("changedir"), book} + more, hooks);
    }

    QString legacyBook;
};

TEST_F(LegacyServerStartup, ARefusedLoginIsSaidAndAskedAgainAndGivingUpAsksNothingMore) {
    const QString wrong = "not-" + login.Password;
    const QString refused = QStringLiteral(
        "The database server %1 did not accept the user name or the password. Please enter them again.")
                                .arg(login.HostName());
    struct Case {
        const char* what;
        bool bookThere;
        QList<QVariant> typed;   // the answers to the prompts, in order; invalid cancels
        QStringList asked;       // the prompts' captions
        bool opens;
        int refusals;            // how often the refusal is said
        bool locateAsked;        // the question whether to locate the book
    };
    const Case cases[] = {
        {"the right login typed", true, {"SYSDBA", login.Password}, {kNameCaption, kPasswordCaption}, true, 1, false},
        {"a wrong password, then the right one", true, {"SYSDBA", wrong, "SYSDBA", login.Password},
         {kNameCaption, kPasswordCaption, kNameCaption, kPasswordCaption}, true, 2, false},
        {"a wrong password, then given up", true, {"SYSDBA", wrong, QVariant()},
         {kNameCaption, kPasswordCaption, kNameCaption}, false, 2, false},
        {"given up at once", true, {QVariant()}, {kNameCaption}, false, 1, false},
        // The login taken, the file missing: the failure, then the locate question (answered No).
        {"the book is not on the server", false, {"SYSDBA", login.Password}, {kNameCaption, kPasswordCaption}, false,
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLegacyMainIni(c.bookThere ? legacyBook : legacyBook + QStringLiteral(".missing"));
        keyring.Entries.clear();
        for (const QVariant& answer : c.typed) prompter.Inputs << answer;
        whileRunning = [this] { connectedTo = legacy::GDm && legacy::GDm->Connected() ? legacy::GDm->DatabaseName : QString(); };

        const int code = StartLegacy();
        EXPECT_EQ(prompter.Captions, c.asked);
        EXPECT_EQ(prompter.Messages.mid(0, c.refusals), QStringList(c.refusals, refused)) << Text(prompter.Messages);
        const QStringList after = prompter.Messages.mid(c.refusals);
        if (c.locateAsked) {
            ASSERT_EQ(after.size(), 2) << Text(prompter.Messages);
            EXPECT_TRUE(after[0].contains("  while connecting to db server ")) << Text(after);
            EXPECT_FALSE(after[0].contains(login.Password));
            EXPECT_EQ(after[1], kLocateQuestion);
        } else {
            EXPECT_EQ(after, QStringList()) << "nothing more is said or asked";
        }
        if (c.opens) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(connectedTo, legacyBook);
        } else {
            EXPECT_EQ(code, legacy::StartNotConnected);
            EXPECT_EQ(shown, nullptr) << "the main window never showed";
        }
        EXPECT_TRUE(FilesHolding(login.Password).isEmpty());
        prompter.Inputs.clear();
        prompter.Buttons.clear();
    }
}

// The book on the server, named in main.ini with its host and port in front
// of its path (Database=host/port:path) or with the host apart: Backup and
// Restore of the main window say that they are done on the server machine,
// open no file dialog, do not ask to replace the book, and leave it open.
TEST_F(LegacyServerStartup, BackupAndRestoreAreRefusedForTheBookOnTheServer) {
    keyring.Entries[CredentialKey(login.HostName(), legacyBook, QStringLiteral("SYSDBA"))] = login.Password;
    for (const bool hostInDatabase : {true, false}) {
        SCOPED_TRACE(hostInDatabase ? "Database=host/port:path" : "HostName=host/port");
        if (hostInDatabase) WriteLegacyMainIni(login.HostName() + u':' + legacyBook, QString());
        else WriteLegacyMainIni(legacyBook);
        ExpectBackupAndRestoreRefused([this] { return StartLegacy(); }, [] {
            return legacy::GDm && legacy::GDm->Connected() && legacy::GDm->OpenRead("select Id from People") == 0;
        });
    }
}

// As in the current edition, a password given with changepwd is the one the
// server is asked with, whether changedb names the book or main.ini does.
TEST_F(LegacyServerStartup, TheChangepwdPasswordIsUsedWithOrWithoutChangedb) {
    const QString database = login.HostName() + QLatin1Char(':') + legacyBook;
    const QStringList cases[] = {{"changepwd", login.Password},
                                 {"changedb", database, "changepwd", login.Password}};
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.first().toStdString());
        WriteLegacyMainIni(legacyBook);
        keyring.Entries.clear();
        whileRunning = [this] { connectedTo = legacy::GDm && legacy::GDm->Connected() ? legacy::GDm->DatabaseName : QString(); };
        ASSERT_EQ(StartLegacy(arguments), 0) << Text(prompter.Messages);
        EXPECT_TRUE(connectedTo.endsWith(legacyBook)) << connectedTo.toStdString();
        EXPECT_TRUE(prompter.Captions.isEmpty()) << Text(prompter.Captions);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << Text(prompter.Messages);
        EXPECT_TRUE(FilesHolding(login.Password).isEmpty());
    }
}

} // namespace
