#pragma once
// VelmoraProxy, the program users start: it opens the address book that
// main.ini of the current directory names and either starts VelmoraV6 on it
// (a book of the current layout) or migrates it first: VelmoraV5 exports the
// whole book to "All Contacts.xml", the shipped empty book is copied beside
// the old one as "defaultv6.fdb", main.ini is pointed at the copy, and
// VelmoraV6 imports the XML. The old book's file is never changed: attaching
// a database file rewrites its header (the engine counts attachments and
// transactions there), so its layout is checked, and a legacy book exported,
// on a copy beside it that is removed afterwards. Only where no copy can be
// made (a book on a database server, or no room for one) is the book itself
// attached, which changes those counters and nothing else.
//
// Every step checks its outcome: a failed export (exit code, no fresh file),
// a failed or declined copy, or a main.ini that cannot be written stops the
// migration with a message, leaving main.ini naming the old book, so the
// migration can simply be run again. Programs are started with argument
// lists from the program folder, never through a shell or PATH.
//
//   TProxy proxy(QCoreApplication::applicationDirPath());
//   return proxy.LauncherMain(QCoreApplication::arguments().mid(1));

#include "db/DataAbstract.h"

#include <QTemporaryDir>

#include <memory>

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
    ProxyImportFailed = 7,   // VelmoraV6 after the migration ended abnormally
};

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

    // The texts the run works with (paths with "/", folders with a trailing one).
    QString ProgramDir;
    QString WorkingDir;      // the current directory, without a trailing "/"
    QString SettingsFile;    // WorkingDir + "/main.ini"
    QString HostName, User, Password, Protocol, Database;
    QString DatabasePath;    // Database with a folder part as it is, else WorkingDir + "/data/" + Database
    QString TargetFolder;    // the folder of DatabasePath, where the copy goes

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

    TDataModAbstract dm_;
    std::unique_ptr<QTemporaryDir> checkFolder_;
    QString checkCopy_;      // the copy's file, empty without one
};
