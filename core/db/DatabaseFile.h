#pragma once
// Making and copying address book database files.

#include <QString>

// Creates an empty Firebird database file (UTF8, the page size the schema
// needs) through the embedded engine. Raises EDatabaseError on failure.
// The user is the configured default login when none is given.
void CreateDatabaseFile(const QString& path, const QString& user = QString(), const QString& password = QString());

// Creates the file and runs the schema script in it.
void CreateDatabaseFromScript(const QString& path, const QString& scriptPath);
