// Backup, restore and the demo switch as the user reaches them in the running
// program, with the real gbak.

#include "FormCompany.h"
#include "FormPeople.h"
#include "launch/Launcher.h"
#include "main/MaintenanceCommands.h"
#include "StartupFixture.h"
#include "base/MessageText.h"
#include "data/DbSettings.h"
#include "db/DatabaseFile.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

// Starts programs for real and keeps what each was given. A long run can be
// held to a file size limit, or replaced by one that only waits.
class TPassingLauncher : public ILauncher {
public:
    // The swap lasts exactly as long as the object. As a member of the fixture it is in place
    // before SetUp runs, and the launcher found here, which is not owned, comes back when the
    // fixture is destroyed.
    TPassingLauncher() : previous_(SetLauncher(this)) {}
    ~TPassingLauncher() override { SetLauncher(previous_); }
    bool OpenUrl(const QString& url) override { return desktop_.OpenUrl(url); }
    bool OpenUrlOr(const QString& url, TNothingOpens NothingOpens) override {
        return desktop_.OpenUrlOr(url, std::move(NothingOpens));
    }
    bool OpenFile(const QString& path) override { return desktop_.OpenFile(path); }
    // Keeps the arguments only; Programs gets an entry just from the two calls that wait for the
    // program.
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& folder) override {
        Arguments << arguments;
        return desktop_.StartProgram(program, arguments, folder);
    }
    TProcessResult StartAndWait(const QString& program, const QStringList& arguments, const QString& folder) override {
        Programs << program;
        Arguments << arguments;
        return desktop_.StartAndWait(program, arguments, folder);
    }
    // Backup and restore run gbak through this call. What was asked for is noted before anything
    // is replaced, so the tests see gbak's arguments even when another program runs in its place.
    TProcessResult RunWithProgress(const QString& program, const QStringList& arguments, const QString& text) override {
        Programs << program;
        Arguments << arguments;
        ProgressTexts << text;
        if (BeforeRun) BeforeRun(arguments);
        // The guard serves all three returns below: it fires once the program has ended and its
        // result is made, but before the caller can rename or move the files.
        const auto after = qScopeGuard([&] {
            if (AfterRun) AfterRun(arguments);
        });
        if (WaitInstead) return desktop_.RunWithProgress(QStringLiteral("sleep"), {QStringLiteral("60")}, text);
        // prlimit sets the limit on itself and then becomes the given program, as in "prlimit
        // --fsize=16384 gbak -b ...". A write past the limit ends the program with a signal.
        if (FileSizeLimit > 0)
            return desktop_.RunWithProgress(QStringLiteral("prlimit"),
                                            QStringList{QStringLiteral("--fsize=%1").arg(FileSizeLimit), program} + arguments,
                                            text);
        return desktop_.RunWithProgress(program, arguments, text);
    }
    QStringList Programs;
    QList<QStringList> Arguments;
    QStringList ProgressTexts;
    qint64 FileSizeLimit = 0;  // bytes; 0: none
    // Takes precedence over FileSizeLimit when both are set.
    bool WaitInstead = false;
    // Look at the files just before the program runs and just after it ended.
    std::function<void(const QStringList& arguments)> BeforeRun, AfterRun;

private:
    TDesktopLauncher desktop_;
    ILauncher* previous_;
};

const char* const kPassword = "Pw-never-shown-42";

// Each test runs the whole program. It stores its steps in whileRunning, Run starts the program
// and calls them while the main window is shown, and the checks after Run read what the steps left
// in variables outside the callback. An ASSERT inside the callback leaves only the callback, so
// the test still goes on with the lines after Run.
class Maintenance : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        // A skip in SetUp skips the test body as well, so the tests can take gbak for granted.
        if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) GTEST_SKIP() << "gbak is not installed";
    }
    // Returns only when the command has done its work, dialogs and waiting included, so callers
    // read the results on the next line. A missing or disabled command fails the test but leaves
    // only this method.
    void Trigger(const char* name) {
        QAction* command = shown->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(command && command->isEnabled()) << name;
        command->trigger();
    }
    // The full names of the open book, sorted.
    static QStringList Names() {
        QStringList names;
        // The marker keeps a closed book from looking like a book without people.
        if (!GDm->Connected()) return {QStringLiteral("<not connected>")};
        // The database sorts the names, so two lists can be compared directly even if the stored
        // order of the records has changed.
        auto query = GDm->OpenQuery(QStringLiteral("select FullName from People order by FullName"));
        for (query->First(); !query->Eof(); query->Next()) names << query->Fields(0).AsString();
        return names;
    }
    QString LiveDatabase() const { return book + QStringLiteral("/data/default.fdb"); }
    // Every argument gbak was given, none holding the password.
    void ExpectNoPassword(const TPassingLauncher& launcher) {
        // Looks at the arguments of all kept runs and at the messages shown to the user. The
        // switch is looked for as well as the value, so a password passed in some other form would
        // be noticed too.
        for (const QStringList& arguments : launcher.Arguments)
            for (const QString& argument : arguments) {
                EXPECT_FALSE(argument.contains(QString::fromLatin1(kPassword))) << argument.toStdString();
                EXPECT_NE(argument, QStringLiteral("-password"));
            }
        for (const QString& message : prompter.Messages) EXPECT_FALSE(message.contains(QString::fromLatin1(kPassword)));
    }
    // The files and folders beside the live book (the book and whatever a restore left).
    QStringList BesideTheBook() const {
        // The pattern also matches default.fdb.restoring, as a file or as a folder, but not
        // demo.fdb in the same folder. When nothing is left over, the list is just default.fdb.
        return QDir(book + QStringLiteral("/data"))
            .entryList({QStringLiteral("default.fdb*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static int Mode(const QString& path) {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits: 0100600 for a plain file
        // becomes 0600. A path that cannot be read gives -1, which equals no mode, so a missing
        // file fails the comparison.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    TPassingLauncher launcher;
};

// Ends the test program when a step hangs, instead of leaving ctest waiting.
class TWatchdog {
public:
    // Waits in steps of 100 ms and looks at done_ before each, so 120 seconds are 1200 steps and
    // the destructor waits for about one step at most.
    explicit TWatchdog(int Seconds) : thread_([this, Seconds] {
        for (int i = 0; i < Seconds * 10 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done_) {
            fprintf(stderr, "The step did not end within %d s\n", Seconds);
            // Ends the process at once, without destructors or exit handlers, since those could
            // wait for the very step that hangs. The code 3 makes the run count as failed.
            std::_Exit(3);
        }
    }) {}
    ~TWatchdog() {
        // The flag has to be set before the join, or the join would last until the time is up and
        // the process ends. The join itself is needed because destroying a thread that was not
        // joined ends the program.
        done_ = true;
        thread_.join();
    }

private:
    // Declared before thread_ because members are set up in this order and the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Clicks Cancel of the wait window as soon as it shows.
void CancelTheWaitWhenItShows() {
    // Call this before the command that waits: Trigger comes back only after the wait, so the
    // click has to come from a timer that fires while the wait window handles events. One call
    // cancels one wait.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        // Looks again every 100 ms. A progress window that exists but is still hidden is passed
        // over until it shows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<QProgressDialog*>(w);
                wait && wait->objectName() == QLatin1String(kProgressWindowName) && wait->isVisible()) {
                // As the user does: the window's Cancel button.
                if (auto* cancel = wait->findChild<QPushButton*>()) cancel->click();
                // The timer is still sending the signal that runs this code, so it may not be
                // deleted directly.
                timer->deleteLater();
                return;
            }
    });
    timer->start(100);
}

TEST_F(Maintenance, ABackupRestoredKeepsEveryContactOfItsTime) {
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    QStringList atBackup, afterChange, afterRestore;
    QString database;
    whileRunning = [&] {
        StationSettings->Password = QString::fromLatin1(kPassword);
        // One name has a letter outside ASCII, so comparing the lists also shows that such text
        // survives backup and restore.
        for (const char* name : {"Ann Lee", "Bob Roe", "Zoë Brown"}) GDm->Writes().InsertNamedContact(QString::fromUtf8(name), false);
        GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true);
        atBackup = Names();
        // The prompter answers from queues, Files for file dialogs and Buttons for questions, so
        // the answers must be in place before the command asks.
        prompter.Files << backup;
        Trigger("A_Backup");
        // The backup must have opened the book again, or the insert and the restore that follow
        // would have nothing to work on.
        ASSERT_TRUE(GDm->Connected());
        // Added after the backup, so a restore that did nothing would be seen: this name would
        // still be in afterRestore.
        GDm->Writes().InsertNamedContact(QStringLiteral("Later Person"), false);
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
    EXPECT_EQ(BesideTheBook(), QStringList{QStringLiteral("default.fdb")});
    // One run of gbak for the backup and one for the restore. This has to be an ASSERT because the
    // lines below index both entries.
    ASSERT_EQ(launcher.Arguments.size(), 2);
    // Both argument lists have the file gbak writes at position 5: the backup for -b, the new
    // database for -c. Position 4 is the source. The later tests that look at value(4) and
    // value(5) rely on this order.
    EXPECT_EQ(launcher.Arguments[0].mid(0, 5), (QStringList{"-b", "-user", "SYSDBA", "-v", LiveDatabase()}));
    // gbak writes under a name of its own, which becomes the chosen one at the end.
    EXPECT_EQ(launcher.Arguments[0].value(5), backup + QStringLiteral(".writing"));
    // The new book is built in a folder beside the live one, so the live file stays as it is until
    // gbak has finished.
    EXPECT_EQ(launcher.Arguments[1].mid(0, 6),
              (QStringList{"-c", "-user", "SYSDBA", "-v", backup, LiveDatabase() + QStringLiteral(".restoring/default.fdb")}));
    // The backup and the restored book are the user's alone.
    EXPECT_EQ(Mode(backup), 0600);
    EXPECT_EQ(Mode(LiveDatabase()), 0600);
    EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral(".writing")));
    ExpectNoPassword(launcher);
}

// Backup and restore leave the open editors first (a change pending in one
// is saved while the book is still open), and the editors the layout brings
// back show the contacts they showed; one whose contact the restored book
// does not hold stays closed.
TEST_F(Maintenance, TheEditorsShowTheirContactsAgainAfterBackupAndRestore) {
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    // What the editors and the book hold right after a command. Person and Company are contact
    // ids, Title is the text in the editor and StoredTitle the one in the database, so showing and
    // saving can be told apart.
    struct TShown {
        qint64 Person = 0, Company = 0;
        QString Title, StoredTitle;
        bool PersonOpen = false;
    } afterBackup, afterRestore;
    qint64 ann = 0, acme = 0;
    // Captures by reference, since ann gets its id only later, inside the callback. The form
    // factory is asked again on each call because the commands close the editors and open new
    // ones.
    const auto note = [&](TShown& seen) {
        IMainForms* forms = shown->FormFactory();
        auto* person = forms->FindForm<TFmPeople>();
        auto* company = forms->FindForm<TFmCompany>();
        seen.PersonOpen = person != nullptr;
        // -1 stands for a closed editor and for one on a new contact alike; PersonOpen tells the
        // two apart.
        seen.Person = person && !person->GetIsNewContact() ? person->GetContactId() : -1;
        seen.Title = person ? person->EdTitle->text() : QString();
        seen.Company = company && !company->GetIsNewContact() ? company->GetContactId() : -1;
        GDm->OpenRead(QStringLiteral("select Title from People where Id = ?"), {ann});
        seen.StoredTitle = GDm->QryRead->IsEmpty() ? QString() : GDm->QryRead->Fields(0).AsString();
    };
    whileRunning = [&] {
        // The editors come back through the saved layout, so saving it has to be on before the
        // first command closes them.
        StationSettings->SaveLayoutOnExit = true;
        ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false).Value;
        acme = GDm->Writes().InsertNamedContact(QStringLiteral("Acme Ltd"), true).Value;
        IMainForms* forms = shown->FormFactory();
        TFmPeople* person = forms->ShowPerson(ann);
        ASSERT_NE(forms->ShowCompany(acme), nullptr);
        person->EdTitle->setText(QStringLiteral("Dr."));
        // In Qt, text set from code clears the modified flag of a line edit. Setting the flag by
        // hand makes this count as a change the user typed and has not saved.
        person->EdTitle->setModified(true);
        prompter.Files << backup;
        Trigger("A_Backup");
        note(afterBackup);

        // A person added after the backup is open when the book is restored.
        forms->ShowPerson(GDm->Writes().InsertNamedContact(QStringLiteral("Later Person"), false).Value);
        prompter.Buttons << mrYes;
        prompter.Files << backup;
        Trigger("A_Restore");
        note(afterRestore);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(afterBackup.Person, ann);
    EXPECT_EQ(afterBackup.Title, QStringLiteral("Dr."));
    // The test never saves the editor itself, so this text can be in the database only because the
    // backup command left the editor first.
    EXPECT_EQ(afterBackup.StoredTitle, QStringLiteral("Dr."));
    EXPECT_EQ(afterBackup.Company, acme);
    EXPECT_FALSE(afterRestore.PersonOpen) << "the restored book does not hold Later Person";
    EXPECT_EQ(afterRestore.Company, acme);
    EXPECT_EQ(afterRestore.StoredTitle, QStringLiteral("Dr.")) << "the change was in the backup";
    // The list is compared as a whole: besides the restore question there is no message, neither
    // about the pending change nor about the contact that is gone.
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral(
                                     "This action will replace current address book with a backup copy. To proceed, "
                                     "please press Yes.")});
}

TEST_F(Maintenance, ACorruptBackupKeepsTheLiveBookAndSaysSo) {
    const QString corrupt = root.path() + QStringLiteral("/corrupt.fbbak");
    QStringList before, after;
    QString lastMessage;
    whileRunning = [&] {
        StationSettings->Password = QString::fromLatin1(kPassword);
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 20 bytes repeated 50 times make 1000 bytes of text, so the restore gets a file that can
        // be opened and fails on its content. It is closed before the command so that all of it is
        // on disk.
        file.write(QByteArray("not a backup at all\n").repeated(50));
        file.close();
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        before = Names();
        prompter.Buttons << mrYes;
        prompter.Files << corrupt;
        Trigger("A_Restore");
        after = Names();
        // The last message is the outcome; the question whether to replace the book comes before
        // it. With no message at all, value gives an empty string instead of reading out of range.
        lastMessage = prompter.Messages.value(prompter.Messages.size() - 1);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("The backup could not be restored. The address book is unchanged.")))
        << lastMessage.toStdString();
    EXPECT_TRUE(lastMessage.contains(QStringLiteral("gbak"))) << lastMessage.toStdString();
    EXPECT_EQ(BesideTheBook(), QStringList{QStringLiteral("default.fdb")});
    ExpectNoPassword(launcher);
}

// A folder that holds a few kilobytes: a tmpfs of its own where this test may
// mount one, else the backup runs under a file size limit of that size.
class TFullFolder {
public:
    // The folder is made first, as a mount needs an existing place. Mounting takes special rights;
    // without them the folder stays an ordinary one and the launcher limits each file gbak writes
    // to the same 16384 bytes. The launcher has to outlive this object, since the destructor takes
    // the limit back.
    TFullFolder(const QString& Path, TPassingLauncher& Launcher) : path_(Path), launcher_(Launcher) {
        QDir().mkpath(Path);
        mounted_ = ::mount("tmpfs", QFile::encodeName(Path).constData(), "tmpfs", 0, "size=16k") == 0;
        if (!mounted_) launcher_.FileSizeLimit = 16 * 1024;
    }
    ~TFullFolder() {
        launcher_.FileSizeLimit = 0;
        // MNT_DETACH takes the mount away even if something still uses it, so the test's folder
        // can be removed afterwards.
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // To be read while the object lives, because unmounting takes the files of the tmpfs with it.
    QStringList Entries() const { return QDir(path_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private:
    QString path_;
    TPassingLauncher& launcher_;
    bool mounted_ = false;
};

TEST_F(Maintenance, ABackupOntoAFullFolderFailsAtOnceWithGbaksMessageAndLeavesNoFile) {
    const QString folder = root.path() + QStringLiteral("/full");
    QStringList before, after, left;
    QString message;
    bool connected = false, mounted = false;
    qint64 took = -1;
    whileRunning = [&] {
        // 200 contacts make the backup larger than the 16 KB the folder or the limit allows.
        for (int i = 0; i < 200; ++i) GDm->Writes().InsertNamedContact(QStringLiteral("Person %1").arg(i), false);
        before = Names();
        TFullFolder full(folder, launcher);
        mounted = full.Mounted();
        prompter.Files << folder + QStringLiteral("/book.fbbak");
        QElapsedTimer clock;
        clock.start();
        {
            // The inner scope ends the watchdog before the clock is read, so the time may include
            // its last step of a tenth of a second. A step slower than 60 seconds fails the check
            // below, one that hangs for 120 ends the program.
            TWatchdog watchdog(120);
            Trigger("A_Backup");
        }
        took = clock.elapsed();
        // Read before the callback ends, while the folder is still mounted.
        left = full.Entries();
        connected = GDm->Connected();
        after = Names();
        message = prompter.Messages.value(prompter.Messages.size() - 1);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    SCOPED_TRACE(mounted ? "a full tmpfs" : "a file size limit");
    EXPECT_LT(took, 60000);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The backup failed.\n"))) << message.toStdString();
    // gbak's own words: its error on a full disk, the signal of the size limit.
    EXPECT_TRUE(message.contains(mounted ? QStringLiteral("ERROR") : QStringLiteral("signal"))) << message.toStdString();
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_TRUE(connected);
    EXPECT_EQ(after, before);
}

TEST_F(Maintenance, ATruncatedBackupIsRefusedAtOnceAndTheLiveBookStays) {
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    const QString cut = root.path() + QStringLiteral("/cut.fbbak");
    QStringList before, after, beside;
    QString message;
    qint64 took = -1;
    whileRunning = [&] {
        for (int i = 0; i < 200; ++i) GDm->Writes().InsertNamedContact(QStringLiteral("Person %1").arg(i), false);
        prompter.Files << backup;
        Trigger("A_Backup");
        QFile whole(backup);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        // The first half keeps the start of a real backup, so gbak begins to restore and meets the
        // end of the file midway. A file of plain text would be refused at its beginning.
        part.write(whole.read(whole.size() / 2));
        part.close();
        // Makes the live book differ from the backup, so a partly restored book could not pass for
        // it.
        GDm->Writes().InsertNamedContact(QStringLiteral("After The Backup"), false);
        before = Names();
        // What a restore that was killed left beside the book.
        QFile left(LiveDatabase() + QStringLiteral(".restoring"));
        // A plain file now has the name the restore needs for its folder. The restore has to clear
        // it before gbak can run, and gbak's own error in the message shows that it did.
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("half a book");
        left.close();
        prompter.Buttons << mrYes;
        prompter.Files << cut;
        QElapsedTimer clock;
        clock.start();
        {
            TWatchdog watchdog(120);
            Trigger("A_Restore");
        }
        took = clock.elapsed();
        after = Names();
        beside = BesideTheBook();
        message = prompter.Messages.value(prompter.Messages.size() - 1);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_LT(took, 60000);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The backup could not be restored. The address book is unchanged.\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("ERROR"))) << message.toStdString();
    EXPECT_EQ(after, before);
    EXPECT_EQ(beside, QStringList{QStringLiteral("default.fdb")});
}

TEST_F(Maintenance, CancelInTheWaitEndsGbakAndKeepsTheBook) {
    // Confirm is set for the command that asks before it starts; a Yes queued for the backup would
    // stay behind in the prompter.
    struct Case {
        const char* What;
        const char* Command;
        bool Confirm;
        const char* Message;
    };
    const Case cases[] = {
        {"backup", "A_Backup", false, "The backup was cancelled. No backup file was written."},
        {"restore", "A_Restore", true, "The restore was cancelled. The address book is unchanged."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = root.path() + QStringLiteral("/cancelled.fbbak");
        // The restore is given a file that exists. For the backup the name stays free, since the
        // test checks afterwards that nothing was written there. The block closes the file before
        // the program starts.
        if (QString::fromLatin1(c.What) == QLatin1String("restore")) {
            QFile backup(file);
            ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
            backup.write("a backup gbak never reads");
        }
        QStringList before, after, beside;
        QString message;
        bool connected = false;
        qint64 took = -1;
        whileRunning = [&] {
            GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee ") + QString::fromLatin1(c.What), false);
            before = Names();
            // The launcher now runs a sleep of 60 seconds, so the wait lasts long enough for the
            // window to show and be cancelled.
            launcher.WaitInstead = true;
            if (c.Confirm) prompter.Buttons << mrYes;
            prompter.Files << file;
            // Started before the command because Trigger does not return until the wait has ended.
            CancelTheWaitWhenItShows();
            QElapsedTimer clock;
            clock.start();
            {
                TWatchdog watchdog(60);
                Trigger(c.Command);
            }
            took = clock.elapsed();
            launcher.WaitInstead = false;
            connected = GDm->Connected();
            after = Names();
            beside = BesideTheBook();
            message = prompter.Messages.value(prompter.Messages.size() - 1);
        };
        // Both cases use the same prompter, so the messages of the first are dropped before the
        // second runs.
        prompter.Messages.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_LT(took, 20000);  // the stand-in would wait a minute
        EXPECT_EQ(message, QString::fromLatin1(c.Message));
        EXPECT_TRUE(connected);
        EXPECT_EQ(after, before);
        EXPECT_EQ(beside, QStringList{QStringLiteral("default.fdb")});
        if (QString::fromLatin1(c.What) == QLatin1String("backup")) {
            EXPECT_FALSE(QFileInfo::exists(file));
            // The pattern also covers names that only begin like the chosen file, such as
            // cancelled.fbbak.writing.
            EXPECT_TRUE(QDir(root.path()).entryList({QStringLiteral("cancelled.fbbak*")}, QDir::Files).isEmpty());
        }
        QFile::remove(file);
    }
}

TEST_F(Maintenance, TheStartRemovesWhatAKilledRestoreLeftAndKeepsTheBookPrivate) {
    // The first start makes the book and its folders, which must be there before something can be
    // left beside them.
    ASSERT_EQ(Run(BookArguments()), 0);
    const QString left = LiveDatabase() + QStringLiteral(".restoring");
    // The folder of a restore killed while gbak wrote, and the copy an earlier version left beside the book.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "the copy's folder" : "the copy itself");
        if (folder) {
            ASSERT_TRUE(QDir().mkdir(left));
        }
        // On the first pass the file lies inside the folder, on the second it has the folder's own
        // name. It can be opened then only because the start in the first pass removed the folder.
        QFile file(folder ? left + QStringLiteral("/default.fdb") : left);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a book");
        file.close();
        bool connected = false;
        whileRunning = [&] { connected = GDm->Connected(); };
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_TRUE(connected);
        EXPECT_EQ(BesideTheBook(), QStringList{QStringLiteral("default.fdb")});
    }
    // The first run's copy of the shipped books and the folders it made.
    EXPECT_EQ(Mode(LiveDatabase()), 0600);
    EXPECT_EQ(Mode(book + QStringLiteral("/data/demo.fdb")), 0600);
    EXPECT_EQ(Mode(book + QStringLiteral("/Files")), 0700);
}

// Whether a user other than the file's owner can read it (tried as
// "nobody"); nullopt where this test cannot switch users.
std::optional<bool> AnotherUserCanRead(const QString& path) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) return std::nullopt;
    QProcess reader;
    // The other user has to get through each folder of the path as well as open the file. A folder
    // of mode 0700 therefore gives false even if the file in it is 0660.
    reader.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                             QStringLiteral("--clear-groups"), QStringLiteral("cat"), path});
    reader.waitForFinished(10000);
    return reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0;
}

// From the moment gbak makes them, the file a backup is written into is
// 0600 and the copy a restore makes lies in a folder of the user's alone
// (the engine gives a new book 0660 whatever the umask), so no other user
// reads either while gbak works.
TEST_F(Maintenance, WhatGbakWritesIsTheUsersAloneFromItsStart) {
    const QString backup = root.path() + QStringLiteral("/book.fbbak");
    // The -1 values stay where nothing was looked at, and they match no expected mode.
    struct Seen {
        int Mode = -1, FolderMode = -1;
        std::optional<bool> OthersRead;
    };
    Seen writingBefore, writingAfter, copyAfter;
    // Only the backup is looked at before gbak runs, because the program makes that file itself.
    // The restored copy is made by gbak, so it can be looked at only afterwards.
    launcher.BeforeRun = [&](const QStringList& arguments) {
        if (arguments.value(0) == QLatin1String("-b")) writingBefore = {Mode(arguments.value(5))};
    };
    launcher.AfterRun = [&](const QStringList& arguments) {
        const QString file = arguments.value(5);
        // Taken when gbak has ended but before the program moves the file to its final place, so
        // these are the modes the file had under its working name.
        const Seen seen{Mode(file), Mode(QFileInfo(file).path()), AnotherUserCanRead(file)};
        (arguments.value(0) == QLatin1String("-b") ? writingAfter : copyAfter) = seen;
    };
    whileRunning = [&] {
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        prompter.Files << backup;
        Trigger("A_Backup");
        prompter.Buttons << mrYes;
        prompter.Files << backup;
        Trigger("A_Restore");
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    ASSERT_EQ(launcher.Arguments.size(), 2);
    EXPECT_EQ(writingBefore.Mode, 0600) << "made by the program before gbak writes into it";
    EXPECT_EQ(writingAfter.Mode, 0600);
    EXPECT_EQ(copyAfter.FolderMode, 0700);
    // Shows that the 0700 above belongs to the restore's own folder and not to the data folder
    // around it.
    EXPECT_EQ(QFileInfo(launcher.Arguments[1].value(5)).path(), LiveDatabase() + QStringLiteral(".restoring"));
    // Comes after the mode checks so that these count on any machine. Whether users can be
    // switched is decided in the same way for both files, so a value here means that writingAfter
    // has one too.
    if (!copyAfter.OthersRead) GTEST_SKIP() << "reading as another user needs root and setpriv";
    EXPECT_FALSE(*writingAfter.OthersRead);
    EXPECT_FALSE(*copyAfter.OthersRead);
}

// A backup killed while gbak writes leaves its ".writing" file. The next
// start removes such files from the book's backup folder (the working
// directory, where the backup dialog opens), the next backup into a folder
// removes them there. A file of that name that is no backup stays, and so
// does one that a running backup holds.
TEST_F(Maintenance, WhatAKilledBackupLeftGoesAtTheNextStartAndTheNextBackup) {
    // Makes the book that gbak reads in the killed backups below.
    ASSERT_EQ(Run(BookArguments()), 0);
    const QString elsewhere = root.path() + QStringLiteral("/backups");
    QDir().mkpath(elsewhere);
    // gbak ended by a signal as soon as it has begun the file.
    const auto killedBackup = [&](const QString& file) {
        QProcess gbak;
        gbak.start(QStandardPaths::findExecutable(QStringLiteral("gbak")),
                   {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), LiveDatabase(), file});
        ASSERT_TRUE(gbak.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        // Looks every half millisecond, so gbak is caught soon after its first bytes. The loop
        // also ends when gbak finishes by itself or after 20 seconds. The QFileInfo is made anew
        // each time because an existing one may keep the old size.
        while (QFileInfo(file).size() == 0 && gbak.state() == QProcess::Running && clock.elapsed() < 20000)
            QThread::usleep(500);
        // A killed process gets no chance to clean up, so the file it has begun stays.
        gbak.kill();
        gbak.waitForFinished(10000);
        ASSERT_TRUE(QFileInfo::exists(file));
    };
    const QString inBookFolder = book + QStringLiteral("/monday.fbbak.writing");
    // A leftover may have a number after ".writing"; such a name has to be recognised as well.
    const QString secondTry = book + QStringLiteral("/monday.fbbak.writing2");
    const QString inOtherFolder = elsewhere + QStringLiteral("/tuesday.fbbak.writing");
    for (const QString& file : {inBookFolder, secondTry, inOtherFolder}) killedBackup(file);
    const QString notes = book + QStringLiteral("/notes.writing");
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name fits the pattern but the content does not, so a removal that went by the name alone
    // would show here.
    text.write("my own notes, not a backup");
    text.close();
    // A backup another copy of the program is writing just now.
    const QString held = book + QStringLiteral("/wednesday.fbbak.writing");
    // Holds its file as long as it lives. The pointer allows the test to keep it during the whole
    // run and let it go afterwards.
    auto writing = std::make_unique<TBackupWriting>(book + QStringLiteral("/wednesday.fbbak"));
    ASSERT_EQ(writing->Path(), held);

    QStringList atStart, afterBackup;
    whileRunning = [&] {
        // The start has already removed its leftovers when the callback runs, and the backup below
        // goes to another folder, so this list shows the work of the start alone.
        atStart = QDir(book).entryList({QStringLiteral("*.writing*")}, QDir::Files);
        prompter.Files << elsewhere + QStringLiteral("/thursday.fbbak");
        Trigger("A_Backup");
        afterBackup = QDir(elsewhere).entryList(QDir::Files);
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(atStart, (QStringList{QStringLiteral("notes.writing"), QStringLiteral("wednesday.fbbak.writing")}));
    // The leftover in this folder was named after another backup, so the cleaning covers the
    // folder and not just the name being written.
    EXPECT_EQ(afterBackup, QStringList{QStringLiteral("thursday.fbbak")});
    // Once no backup holds it, it is a leftover like the others.
    writing.reset();
    // The count is 1 for the file just released. The two others are gone since the start, and the
    // notes are not counted because they stay.
    EXPECT_EQ(RemoveLeftBackupWritings(book), 1);
    EXPECT_EQ(QDir(book).entryList({QStringLiteral("*.writing*")}, QDir::Files), QStringList{QStringLiteral("notes.writing")});
}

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
            // Set only while the program runs and cleared before the callback ends, so the server
            // name reaches neither the end of this run nor the next case.
            StationSettings->HostName = QString::fromLatin1(c.Host);
            // No path is queued, so a file dialog that opens here counts as cancelled.
            Trigger("A_Backup");
            connected = GDm->Connected();
            StationSettings->HostName.clear();
        };
        prompter.Messages.clear();
        launcher.Arguments.clear();
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_TRUE(connected);
        // gbak was not started in either case, and the book stayed open or was opened again.
        EXPECT_TRUE(launcher.Arguments.isEmpty());
        // With no message at all value(0) gives an empty string, which is what the first case
        // expects.
        EXPECT_EQ(prompter.Messages.value(0), QString::fromLatin1(c.Message));
    }
}

TEST_F(Maintenance, SwitchingToTheDemoBookAndBackRestoresTheLiveOne) {
    QString demoDatabase, liveDatabase, demoCaption, liveCaption, liveAlias, demoAlias, title;
    QStringList liveNames, namesBack;
    whileRunning = [&] {
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Live"), false);
        liveNames = Names();
        // Saved into the live book before the switch. The demo book brings an alias of its own, so
        // the way back has to load this one again.
        StationSettings->DatabaseAlias = QStringLiteral("Live book");
        DbSettings->SaveSettings();
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"));
        command->setVisible(true);  // as the demo link preference shows it
        command->trigger();
        demoDatabase = GDm->DatabaseName;
        demoCaption = command->text();
        demoAlias = StationSettings->DatabaseAlias;
        // The same command leads back: its text names the book it would load next, "Load Live
        // Data" while the demo book is open.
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

// A book of the legacy layout that the demo switch or a restore would open (a
// working directory VelmoraV5 made names its demo book, a backup of such a
// book) is refused in plain words, and the live book stays open as it was.
TEST_F(Maintenance, ABookOfTheLegacyLayoutIsRefusedAndTheLiveBookStaysOpen) {
    const QString legacyBook = root.path() + QStringLiteral("/legacy.fdb");
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb"),
                            legacyBook));
    // A copied file takes over the permissions of its source. They are set here so that the copy
    // can be written to, whatever the source allows.
    QFile::setPermissions(legacyBook, QFile::ReadOwner | QFile::WriteOwner);
    const QString legacyBackup = root.path() + QStringLiteral("/legacy.fbbak");
    // Run directly, outside the launcher. An exit code of 0 is needed, since the restore below
    // must fail because of the layout and not because of a bad backup.
    ASSERT_EQ(QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-user"),
                                                        QStringLiteral("SYSDBA"), legacyBook, legacyBackup}),
              0);
    const QString older = QStringLiteral(" is an address book of the older layout. VelmoraProxy, in the folder of this "
                                         "program, migrates it when started in the book's working directory.");
    QStringList liveNames, afterDemo, afterRestore, demoMessages, restoreMessages;
    QString afterDemoDatabase, caption;
    bool listShown = false;
    whileRunning = [&] {
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Live"), false);
        liveNames = Names();
        const QString demo = StationSettings->GetDemoDatabasePath();
        // QFile::copy does not replace an existing file, so the demo book has to go first.
        ASSERT_TRUE(QFile::remove(demo));
        ASSERT_TRUE(QFile::copy(legacyBook, demo));
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"));
        command->setVisible(true);  // as the demo link preference shows it
        prompter.Messages.clear();
        command->trigger();
        demoMessages = prompter.Messages;
        afterDemoDatabase = GDm->DatabaseName;
        afterDemo = Names();
        caption = command->text();
        // The switch closes the open book before it can refuse the other one; the list being there
        // shows that the window was set up again for the live book.
        listShown = shown->FormFactory()->FindForm(QStringLiteral("TFmNav")) != nullptr;

        prompter.Messages.clear();
        prompter.Buttons << mrYes;
        prompter.Files << legacyBackup;
        Trigger("A_Restore");
        restoreMessages = prompter.Messages;
        afterRestore = Names();
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(demoMessages, QStringList{QuotedValue(book + QStringLiteral("/data/demo.fdb")) + older});
    EXPECT_EQ(afterDemoDatabase, LiveDatabase());
    EXPECT_EQ(afterDemo, liveNames);
    EXPECT_EQ(caption, QStringLiteral("Load Demo Data"));
    EXPECT_TRUE(listShown);
    // mid(1) leaves out the restore question. The reason comes first, then the outcome, and the
    // reason names the live path although the copy was made in a folder beside it.
    EXPECT_EQ(restoreMessages.mid(1), (QStringList{QuotedValue(LiveDatabase()) + older,
                                                   QStringLiteral("The backup could not be restored. The address "
                                                                  "book is unchanged.")}));
    EXPECT_EQ(afterRestore, liveNames);
    EXPECT_EQ(BesideTheBook(), QStringList{QStringLiteral("default.fdb")});
}

TEST_F(Maintenance, BackingUpTheDemoBookLeavesItOpen) {
    const QString backup = root.path() + QStringLiteral("/demo.fbbak");
    QString database;
    whileRunning = [&] {
        // Qt treats a hidden action as disabled, and Trigger accepts only an enabled one.
        shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"))->setVisible(true);
        Trigger("A_LoadDemo");
        prompter.Files << backup;
        Trigger("A_Backup");
        database = GDm->DatabaseName;
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(database, book + QStringLiteral("/data/demo.fdb"));
    ASSERT_EQ(launcher.Arguments.size(), 1);
    // Position 4 is the database gbak reads. It is the book open at the moment, here the demo
    // book, and not a fixed path to the live one.
    EXPECT_EQ(launcher.Arguments[0].value(4), book + QStringLiteral("/data/demo.fdb"));
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
}

} // namespace
