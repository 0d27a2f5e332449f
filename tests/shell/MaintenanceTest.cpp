// Backup, restore and the demo switch as the user reaches them in the running
// program, with the real gbak.

#include "Launcher.h"
#include "MaintenanceCommands.h"
#include "StartupFixture.h"
#include "data/DbSettings.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Starts programs for real and keeps what each was given.
class TPassingLauncher : public ILauncher {
public:
    // Installs itself as the launcher in use and keeps the one SetLauncher hands back, which the
    // destructor reinstates. desktop_ is declared ahead of previous_, so it is already constructed
    // when SetLauncher receives this object.
    TPassingLauncher() : previous_(SetLauncher(this)) {}
    ~TPassingLauncher() override { SetLauncher(previous_); }
    bool OpenUrl(const QString& url) override { return desktop_.OpenUrl(url); }
    bool OpenFile(const QString& path) override { return desktop_.OpenFile(path); }
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& folder) override {
        // Keeps the arguments but not the program, so Programs and Arguments match index by index
        // only as long as nothing is started through here.
        Arguments << arguments;
        return desktop_.StartProgram(program, arguments, folder);
    }
    // Notes the call before passing it on, so a program that fails to start is recorded too. Each
    // call adds one whole list to Arguments, and Arguments.size() is therefore the number of
    // starts.
    TProcessResult StartAndWait(const QString& program, const QStringList& arguments, const QString& folder) override {
        Programs << program;
        Arguments << arguments;
        return desktop_.StartAndWait(program, arguments, folder);
    }
    QStringList Programs;
    QList<QStringList> Arguments;

private:
    TDesktopLauncher desktop_;
    ILauncher* previous_;
};

// Unusual enough that finding it in an argument or a message can't be chance.
const char* const kPassword = "Pw-never-shown-42";

// Runs the real commands inside whileRunning and compares afterwards what the step copied out. The
// launcher is a member, so it is in place before SetUp and each test begins with empty records.
class Maintenance : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        // Skipping here keeps the test body from running, but TearDown still runs; the base SetUp
        // goes first so that the saved current folder is there to return to.
        if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) GTEST_SKIP() << "gbak is not installed";
    }
    // Works only while the program runs, as shown is null before that. Answers for the prompter
    // must be queued beforehand, because the command asks its questions during trigger(). A failed
    // assertion leaves this helper only, not the calling step.
    void Trigger(const char* name) {
        QAction* command = shown->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(command && command->isEnabled()) << name;
        command->trigger();
    }
    // The full names of the open book, sorted.
    static QStringList Names() {
        QStringList names;
        // A marker instead of a query on a closed book: a command that leaves the book closed then
        // shows up as a difference in the name lists.
        if (!GDm->Connected()) return {QStringLiteral("<not connected>")};
        auto query = GDm->OpenQuery(QStringLiteral("select FullName from People order by FullName"));
        for (query->First(); !query->Eof(); query->Next()) names << query->Fields(0).AsString();
        return names;
    }
    QString LiveDatabase() const { return book + QStringLiteral("/data/default.fdb"); }
    // Every argument gbak was given, none holding the password.
    void ExpectNoPassword(const TPassingLauncher& launcher) {
        // Looks for the password inside longer arguments as well, and for the switch that would
        // introduce it. Call it after Run, when the launches and messages have been collected.
        for (const QStringList& arguments : launcher.Arguments)
            for (const QString& argument : arguments) {
                EXPECT_FALSE(argument.contains(QString::fromLatin1(kPassword))) << argument.toStdString();
                EXPECT_NE(argument, QStringLiteral("-password"));
            }
        for (const QString& message : prompter.Messages) EXPECT_FALSE(message.contains(QString::fromLatin1(kPassword)));
    }
    TPassingLauncher launcher;
};

// The contact added between backup and restore is what proves the restore: without it, a restore
// that did nothing would leave the same names.
TEST_F(Maintenance, ABackupRestoredKeepsEveryContactOfItsTime) {
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    QStringList atBackup, afterChange, afterRestore;
    QString database;
    whileRunning = [&] {
        // Set before either command, so that the password check at the end has a known value to
        // look for.
        StationSettings->Password = QString::fromLatin1(kPassword);
        for (const char* name : {"Ann Lee", "Bob Roe", "Zoë Brown"}) GDm->InsertNamedContact(QString::fromUtf8(name), false);
        GDm->InsertNamedContact(QStringLiteral("Acme Ltd"), true);
        atBackup = Names();
        prompter.Files << backup;
        Trigger("A_Backup");
        // The backup has to leave the book connected, since the next insert goes straight into it.
        // A failure here ends the step, not the test; Run then still closes the window.
        ASSERT_TRUE(GDm->Connected());
        GDm->InsertNamedContact(QStringLiteral("Later Person"), false);
        afterChange = Names();
        prompter.Buttons << mrYes;
        prompter.Files << backup;
        Trigger("A_Restore");
        afterRestore = Names();
        database = GDm->DatabaseName;
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
    EXPECT_EQ(afterChange.size(), atBackup.size() + 1);
    EXPECT_EQ(afterRestore, atBackup);
    EXPECT_EQ(database, LiveDatabase());
    EXPECT_TRUE(prompter.Messages.contains(
        QStringLiteral("This action will replace current address book with a backup copy. To proceed, please press Yes.")));
    // Nothing is left beside the database.
    EXPECT_EQ(QDir(book + QStringLiteral("/data")).entryList({QStringLiteral("default.fdb*")}, QDir::Files),
              QStringList{QStringLiteral("default.fdb")});
    // One start for the backup and one for the restore, in that order.
    ASSERT_EQ(launcher.Arguments.size(), 2);
    EXPECT_EQ(launcher.Arguments[0].mid(0, 3), (QStringList{"-b", "-user", "SYSDBA"}));
    // mid(3) takes everything after the user name, so an additional argument would fail here. For
    // the restore below only the first four arguments are compared.
    EXPECT_EQ(launcher.Arguments[0].mid(3), (QStringList{LiveDatabase(), backup}));
    EXPECT_EQ(launcher.Arguments[1].mid(0, 4), (QStringList{"-c", "-user", "SYSDBA", backup}));
    ExpectNoPassword(launcher);
}

TEST_F(Maintenance, ACorruptBackupKeepsTheLiveBookAndSaysSo) {
    const QString corrupt = root.path() + QStringLiteral("/corrupt.fbbak");
    QStringList before, after;
    QString lastMessage;
    whileRunning = [&] {
        StationSettings->Password = QString::fromLatin1(kPassword);
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Twenty bytes repeated 50 times make a file of 1000 bytes, so gbak has content to reject
        // and not just an empty file.
        file.write(QByteArray("not a backup at all\n").repeated(50));
        // Closing flushes the text to disk, where gbak reads it as a separate process.
        file.close();
        GDm->InsertNamedContact(QStringLiteral("Ann Lee"), false);
        before = Names();
        prompter.Buttons << mrYes;
        prompter.Files << corrupt;
        Trigger("A_Restore");
        after = Names();
        // With no messages the index is -1, and value() gives an empty string that fails the
        // checks below instead of reading out of range.
        lastMessage = prompter.Messages.value(prompter.Messages.size() - 1);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("The backup could not be restored. The address book is unchanged.")))
        << lastMessage.toStdString();
    EXPECT_TRUE(lastMessage.contains(QStringLiteral("gbak"))) << lastMessage.toStdString();
    EXPECT_EQ(QDir(book + QStringLiteral("/data")).entryList({QStringLiteral("default.fdb*")}, QDir::Files),
              QStringList{QStringLiteral("default.fdb")});
    ExpectNoPassword(launcher);
}

// Neither case queues a file name, and in both gbak must not be started at all.
TEST_F(Maintenance, ACancelledBackupAndAServerDatabaseLeaveTheBookOpen) {
    struct Case {
        const char* What;
        const char* Host;
        const char* Message;  // the last message, empty for none
    };
    const Case cases[] = {
        {"cancelled file dialog", "", ""},
        {"server database", "dbhost",
         "The database is accessed through database server on the server machine. You need to go to the server "
         "machine to do backup or restore. Please read the manual for details."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        bool connected = false;
        whileRunning = [&] {
            // Set only once the book is open and cleared before the step ends, so the host name
            // affects the command and not the opening or closing of the book.
            StationSettings->HostName = QString::fromLatin1(c.Host);
            Trigger("A_Backup");
            connected = GDm->Connected();
            StationSettings->HostName.clear();
        };
        // The prompter and launcher are shared by both cases, so the records of the previous one
        // have to go first.
        prompter.Messages.clear();
        launcher.Arguments.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_TRUE(connected);
        EXPECT_TRUE(launcher.Arguments.isEmpty());
        // value(0) reads the first message and gives a null string when there is none, which
        // equals the empty text of the cancelled case.
        EXPECT_EQ(prompter.Messages.value(0), QString::fromLatin1(c.Message));
    }
}

TEST_F(Maintenance, SwitchingToTheDemoBookAndBackRestoresTheLiveOne) {
    QString demoDatabase, liveDatabase, demoCaption, liveCaption, liveAlias, demoAlias, title;
    QStringList liveNames, namesBack;
    whileRunning = [&] {
        GDm->InsertNamedContact(QStringLiteral("Ann Live"), false);
        liveNames = Names();
        StationSettings->DatabaseAlias = QStringLiteral("Live book");
        // The alias is stored before the switch, because it is expected back when the live book is
        // loaded again.
        DbSettings->SaveSettings();
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"));
        command->setVisible(true);  // as the demo link preference shows it
        command->trigger();
        demoDatabase = GDm->DatabaseName;
        demoCaption = command->text();
        demoAlias = StationSettings->DatabaseAlias;
        // The same action switches both ways, and its text names the next switch: "Load Live Data"
        // while the demo book is open, "Load Demo Data" after the return.
        command->trigger();
        liveDatabase = GDm->DatabaseName;
        liveCaption = command->text();
        liveAlias = StationSettings->DatabaseAlias;
        namesBack = Names();
        title = shown->windowTitle();
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(demoDatabase, book + QStringLiteral("/data/demo.fdb"));
    EXPECT_EQ(demoCaption, QStringLiteral("Load Live Data"));
    EXPECT_NE(demoAlias, QStringLiteral("Live book"));
    EXPECT_EQ(liveDatabase, LiveDatabase());
    EXPECT_EQ(liveCaption, QStringLiteral("Load Demo Data"));
    EXPECT_EQ(liveAlias, QStringLiteral("Live book"));
    EXPECT_EQ(namesBack, liveNames);
    EXPECT_TRUE(title.endsWith(QStringLiteral("  : Live book"))) << title.toStdString();
}

// Checks that the backup follows the book that is open, demo.fdb, and not the live default.fdb.
TEST_F(Maintenance, BackingUpTheDemoBookLeavesItOpen) {
    const QString backup = root.path() + QStringLiteral("/demo.fbbak");
    QString database;
    whileRunning = [&] {
        shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"))->setVisible(true);
        Trigger("A_LoadDemo");
        prompter.Files << backup;
        Trigger("A_Backup");
        database = GDm->DatabaseName;
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(database, book + QStringLiteral("/data/demo.fdb"));
    ASSERT_EQ(launcher.Arguments.size(), 1);
    // Index 3 is the database, after -b, -user and the user name.
    EXPECT_EQ(launcher.Arguments[0].value(3), book + QStringLiteral("/data/demo.fdb"));
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
}

} // namespace
