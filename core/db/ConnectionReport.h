#pragma once
// Small routines both editions' data modules share over the connection.
//
//   bool ok = ConnectShowingFailure(dm);   // the failure shown as an error box

#include "db/DataAbstract.h"

// "class--message" of the failure, then the translation of
// "  while connecting to db server " followed by the database path.
QString ConnectionFailureText(const Exception& e, const QString& databasePath);
// Opens the connection. A login the server refuses is said plainly and
// asked again (user name, then password, set on dm) until the server takes
// one or the user cancels; then the result is false and LastConnectFailure()
// says LoginRefused. Any other failure is shown (ConnectionFailureText) and
// gives false.
bool ConnectShowingFailure(TDataModAbstract& dm);
// After a refused login: says so and asks the user name and the password
// again (masked), setting them on dm; false when the user cancels.
bool AskRefusedLoginAgain(TDataModAbstract& dm);
// The column's values of the statement's rows, each followed by a line break.
QString ColumnText(TDataModAbstract& dm, const QString& sql, const QString& column);
