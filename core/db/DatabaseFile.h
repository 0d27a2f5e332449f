#pragma once
// Making and copying address book database files.

#include <QString>
#include <QStringList>

// Creates an empty Firebird database file (UTF8, the page size the schema
// needs) through the embedded engine. Raises EDatabaseError on failure.
// The user is the configured default login when none is given.
void CreateDatabaseFile(const QString& path, const QString& user = QString(), const QString& password = QString());

// Creates the file and runs the schema script in it.
void CreateDatabaseFromScript(const QString& path, const QString& scriptPath);
// The same with several scripts, run in turn (the shared functions, then a layout).
void CreateDatabaseFromScripts(const QString& path, const QStringList& scriptPaths);

// A restore writes its copy into a folder of its own beside the database
// (<database>.restoring, 0700): the engine gives a new database file the
// mode 0660 whatever the umask, so the folder keeps the copy from every
// other user from the moment it is made, until it is 0600 and takes the
// database's place.
QString RestoringFolder(const QString& databasePath);
// The copy inside that folder (the database's own file name).
QString RestoringCopyPath(const QString& databasePath);
// Makes the folder anew (what a killed restore left goes first); false when it cannot be made.
bool MakeRestoringFolder(const QString& databasePath);

// Removes what a restore that was killed left beside a local database file
// (the folder with the half-written copy, or the copy an earlier version
// wrote beside the database). A server path or an empty one is left alone.
void RemoveLeftRestoreCopy(const QString& databasePath);

// Gives a database file, or a backup of one, to its owner alone (0600).
bool MakeFilePrivate(const QString& path);

// The file a backup is written into until it is complete:
// "<backup>.writing" (a number after it when that name is taken), made
// empty and 0600 for the backup tool to write into, and locked for as long
// as this object lives, so that a backup in progress is told from one that
// was killed. Path() is empty when no such file could be made.
class TBackupWriting {
public:
    explicit TBackupWriting(const QString& backupFile);
    ~TBackupWriting();
    TBackupWriting(const TBackupWriting&) = delete;
    TBackupWriting& operator=(const TBackupWriting&) = delete;
    const QString& Path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
};

// Removes from the folder what killed backups left: "*.writing" files of the
// user's own that no running backup holds and that are empty or begin as a
// gbak backup does. The number removed.
int RemoveLeftBackupWritings(const QString& folder);
