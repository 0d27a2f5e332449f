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

// The file a restore writes into beside the database before it takes the
// database's place.
QString RestoringCopyPath(const QString& databasePath);

// Removes what a restore that was killed left beside a local database file
// (the half-written copy). A server path or an empty one is left alone.
void RemoveLeftRestoreCopy(const QString& databasePath);

// Gives a database file, or a backup of one, to its owner alone (0600).
bool MakeFilePrivate(const QString& path);
