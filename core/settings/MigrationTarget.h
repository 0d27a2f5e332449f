#pragma once
// main.ini while a migration reads an old book's contacts into a new one.
// VelmoraProxy points main.ini at the new book in two steps, so that a
// migration cut off at any point (a program killed, the computer gone off)
// never leaves main.ini naming a half-filled book as the user's book: before
// it starts VelmoraV6 it names the new book under [General] MigrationTarget,
// with Database still naming the old book; VelmoraV6, started with
// updatedbwithxml, reads the contacts into the book MigrationTarget names
// and, once every contact is in, moves that name to Database in one write of
// the file. Until then every program finds the old book, which is whole:
// VelmoraProxy migrates it again from the start, VelmoraV6 says that
// VelmoraProxy migrates it, VelmoraV5 opens it.
//
//   WriteMigrationTarget(iniPath, u"defaultv6.fdb"_s);   // VelmoraProxy
//   const QString target = ReadMigrationTarget(iniPath);  // VelmoraV6: the book it imports into
//   if (!EndMigration(iniPath, target, whole)) closeWindow();

#include <QString>

inline const QString kMigrationTargetKey = QStringLiteral("MigrationTarget");

// The new book as main.ini names it during a migration; empty when it names none.
QString ReadMigrationTarget(const QString& iniPath);
// Raises EAppError when main.ini cannot be written.
void WriteMigrationTarget(const QString& iniPath, const QString& database);

// After VelmoraV6 imported into target: a whole import makes target the
// Database of main.ini (and drops MigrationTarget), in one write; true then.
// An import that was not whole, or a main.ini that cannot be written, leaves
// main.ini naming the old book and says so; false then: the caller closes
// the new book, so that nothing is added to a book main.ini does not name.
bool EndMigration(const QString& iniPath, const QString& target, bool whole);
