#pragma once
// The legacy edition's side of the connection layer: the same connection,
// script splitter and error classifier as the current edition, configured
// for the legacy layout (32-bit ids, scripts of at most 64 KB, the error
// texts of its connection). Names are in the namespace legacy, beside the
// current edition's units of the same names.
//
//   legacy::ExecuteScriptFile(dm, dir + "Update23.sql");

#include "db/DataAbstract.h"
#include "db/IdList.h"

#include <QString>
#include <QStringList>

namespace legacy {

// Contact and category ids of the legacy layout.
using TLegacyId = qint32;

// The largest script file the runner takes, in bytes.
constexpr qint64 kMaxScriptFileSize = 65536;

// Sets the processor up as the legacy edition's: ";" until a SET TERM line.
void ConfigureScriptProcessor(TDataModAbstract& dm);

// Runs an SQL script file statement by statement, each committed as it
// runs (Firebird's DDL takes effect at commit). Raises EAppError when the
// file does not exist, passes a failing statement's error on, and refuses a
// file over kMaxScriptFileSize with an error box, returning false.
bool ExecuteScriptFile(TDataModAbstract& dm, const QString& path);

// An id from an edition-neutral caller (64-bit) as an id of the legacy
// layout; raises EAppError when it lies outside the 32-bit range.
TLegacyId LegacyIdOf(qint64 id);

// Ids from outside, parsed like the current edition's and refused (the
// whole list) when one lies outside the 32-bit range of legacy ids.
TIdList ParseLegacyIds(const QStringList& ids);
TIdList ParseLegacyIdText(const QString& text);
// The ids themselves when every one fits a legacy id; EAppError naming the
// first that does not.
TIdList WithinLegacyRange(TIdList ids);

} // namespace legacy
