#pragma once
// VelmoraProxy, the program users start: it opens the address book that
// main.ini of the current directory names and either starts VelmoraV6 on it
// (a book of the current layout) or migrates it first. The road of a
// migration, each step checking its outcome:
//   1. VelmoraV5 exports the whole book to "All Contacts.xml";
//   2. the shipped empty book is copied beside the old one as "defaultv6.fdb";
//   3. main.ini names the copy under MigrationTarget, Database still naming
//      the old book (MigrationTarget.h);
//   4. VelmoraV6 imports the XML into the copy and, once every contact is
//      in, moves the copy's name to Database: the one write that makes the
//      new book the user's book. The name is written as the old one was, so
//      a book in data/ is named "defaultv6.fdb" and the folder can be moved.
// A run cut off anywhere on that road (a program killed, the computer gone
// off) leaves main.ini naming the old book, which is whole: the next start
// migrates it again from the start, replacing the unfinished copy without
// asking. A step that fails (an export that failed or was cancelled, a copy
// that failed or that the user keeps, a main.ini that cannot be written)
// stops the road with a message, main.ini as it was. Before the road starts
// the launcher makes sure it can go to its end: that no copy of Velmora
// runs in this session (the migration's VelmoraV6 would hand over to it and
// end), and that the folders it writes in can be written. A termination
// request (SIGTERM, SIGINT) ends the launcher at once: an open message goes,
// a program it waits for is asked to end as well, and nothing further is
// changed.
//
// The old book's file is never changed by the launcher: attaching a
// database file rewrites its header (the engine counts attachments and
// transactions there), so its layout is checked, and a legacy book exported,
// on a copy beside it that is removed afterwards. Only where no copy can be
// made is the book itself handed to VelmoraV5, which then, as whenever it
// opens a book, brings a book of an older release up to its last layout in
// place; the first message says so. Programs are started with argument
// lists from the program folder, never through a shell or PATH.
//
//   TProxy proxy(QCoreApplication::applicationDirPath());
//   return proxy.LauncherMain(QCoreApplication::arguments().mid(1));

#include "db/DataAbstract.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QProcess;

#include <QDateTime>
#include <QString>
#include <QStringList>

// The launcher's exit status: 0 when it started the current edition (and,
// after a migration, that edition ended normally).
enum TProxyStatus : int {
    ProxyDone = 0,
    ProxyNotConnected = 1,   // no main.ini, or its book did not open (nothing said, nothing started)
    ProxyStartFailed = 2,    // an edition could not be started
    ProxyExportFailed = 3,   // VelmoraV5 failed or wrote no fresh file
    ProxyCopyFailed = 4,     // the empty book could not be copied, or the user kept an existing copy
    ProxySettingsFailed = 5, // main.ini could not be pointed at the copy
    ProxyServerBook = 6,     // a book on a database server is not migrated here
    ProxyImportFailed = 7,   // VelmoraV6 ended abnormally, or before the migration was finished
    ProxyExportCancelled = 8, // the user cancelled the export in VelmoraV5's progress window
    ProxyEnded = 9,          // a termination request ended the run (nothing further was changed)
    ProxyOtherCopyRuns = 10, // a copy of Velmora runs in this session (closed first, then migrated), or another launcher migrates this folder
    ProxyNotWritable = 11,   // a folder or file the migration writes cannot be written
};

// VelmoraV5's exit status for an export cancelled in its progress window
// (legacy::ExportCancelled): no file was written.
inline constexpr int kExportCancelledExit = 8;
// A termination request ends the launcher within this time, whatever holds
// it up; a program it waits for is killed when it has not ended within
// kProxyChildEndingMs of being asked to.
inline constexpr int kProxyEndingMs = 10000;
inline constexpr int kProxyChildEndingMs = 7000;

// The files the programs hand to each other.
inline const QString kProxyExportFile = QStringLiteral("All Contacts.xml");
inline const QString kProxyNewDatabase = QStringLiteral("defaultv6.fdb");
// The empty book of the current layout, below the program folder.
inline const QString kProxyTemplateDatabase = QStringLiteral("Dataset/data/default.fdb");

class TProxy {
public:
    // programDir: the folder of VelmoraV5, VelmoraV6 and the shipped Dataset.
    explicit TProxy(QString programDir);

    // The whole run: "createaddressbook" (exactly) as the first argument is
    // passed on to the current edition; anything else leads to MigrateOrStart.
    int LauncherMain(const QStringList& arguments);
    int MigrateOrStart();

    // The steps, in the order they run.
    void ReadConnectionSettings();
    bool IsVersion6Database();
    bool ExportVersion5();
    bool PrepareTarget();
    bool CopyTemplateDatabase(const QString& targetFolder);
    bool PointSettingsToNewDatabase();
    int ImportIntoVersion6();

    // A termination request: the run ends with ProxyEnded at its next step,
    // and a program it waits for is asked to end with the same signal.
    void RequestEnd(int signal);
    bool EndRequested() const { return ended_; }
    // Runs the connection's attach; a plain call unless set (the program
    // holds the termination signals meanwhile, TTerminationSignals).
    std::function<bool(const std::function<bool()>& attach)> Attach;
    // Whether a copy of either edition runs in this session (it listens on
    // their single-instance socket); none is looked for unless set.
    std::function<bool()> OtherCopyRuns;

    // The texts the run works with (paths with "/", folders with a trailing one).
    QString ProgramDir;
    QString WorkingDir;      // the current directory, without a trailing "/"
    QString SettingsFile;    // WorkingDir + "/main.ini"
    QString HostName, User, Password, Protocol, Database;
    QString DatabasePath;    // Database with a folder part as it is, else WorkingDir + "/data/" + Database
    QString TargetFolder;    // the folder of DatabasePath, where the copy goes
    QString NewDatabase;     // the copy as main.ini is to name it: Database's folder part + "defaultv6.fdb"
    QString PendingTarget;   // MigrationTarget of main.ini: the copy of a migration that was cut off

private:
    QString Program(const char* name) const;
    // Starts the program with the arguments; false (with a message) when it could not start.
    bool StartDetached(const QString& program, const QStringList& arguments);
    // Starts it and waits, keeping the messages responsive; false when it did not start.
    bool StartAndWait(const QString& program, const QStringList& arguments, int& exitCode, bool& crashed);
    bool IsServerBook() const;
    // A migration step failed: the message and the reason on stderr.
    void Refuse(const QString& text);
    // The copy of a local book that is attached in its place; false (no
    // copy) for a server book or when it cannot be made.
    bool MakeCheckCopy();
    void RemoveCheckCopy();
    // What the first message adds to its text: a migration begun again, a
    // book exported (and upgraded) in place.
    QString MigrationNotes(bool again, bool inPlace) const;

    // What stops a migration before it starts: a copy of Velmora running in
    // this session, a folder or file it writes that cannot be written,
    // another launcher migrating the same folder. False
    // after saying so in a message (Status then says why).
    bool MigrationCanRun(int& status);
    // Whether the program ended: a request was seen (pending ones are read first).
    bool Ended();

    bool replaceOwnCopy_ = false;   // the copy is that of a migration cut off: replaced unasked
    bool ended_ = false;
    int endSignal_ = 0;
    int exportStatus_ = ProxyExportFailed;   // why ExportVersion5 said no
    QProcess* child_ = nullptr;     // the program waited for

    TDataModAbstract dm_;
    // Held while a migration runs: a second launcher in the same folder waits its turn.
    std::unique_ptr<QLockFile> migrationLock_;
    std::unique_ptr<QTemporaryDir> checkFolder_;
    QString checkCopy_;      // the copy's file, empty without one
};
