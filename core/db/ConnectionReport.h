#pragma once
// Small routines both editions' data modules share over the connection.
//
//   bool ok = ConnectShowingFailure(dm);   // the failure shown as an error box

#include "db/DataAbstract.h"

// "class--message" of the failure, then the translation of
// "  while connecting to db server " followed by the database path.
QString ConnectionFailureText(const Exception& e, const QString& databasePath);
// Opens the connection; a failure is shown (ConnectionFailureText) and gives false.
bool ConnectShowingFailure(TDataModAbstract& dm);
// The column's values of the statement's rows, each followed by a line break.
QString ColumnText(TDataModAbstract& dm, const QString& sql, const QString& column);
