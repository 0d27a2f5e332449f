#pragma once
// The one place that recognises what a database error means: the kind of a
// failure from its SQL code and text, and which rule of the schema a
// duplicate broke. Callers ask these functions and never read error texts.
//
//   catch (const EDatabaseError& e) { if (ErrorIsDuplicateName(e)) askForAnotherName(); else throw; }

#include "base/Exceptions.h"

#include <QString>

EDatabaseError::Kind ClassifyDatabaseError(int sqlCode, const QString& text);

// The kind of any failure: a database error's own, else what the classifier
// makes of its text.
EDatabaseError::Kind ErrorKindOf(const Exception& e);

// A duplicate of any unique rule (key, index, or the schema's own "Duplicate").
bool ErrorIsDuplicate(const Exception& e);
// A duplicate of a unique key: a field of one section with the same name and
// value, a predefined field or section row, a category of one level.
bool ErrorIsUniqueKey(const Exception& e);
// A second person, or a second company, of one full name (index UNQ1_PEOPLE;
// IDXNAME2 on the legacy layout).
bool ErrorIsDuplicateName(const Exception& e);
// A second section of one name in a contact (index UNQ1_SECTIONNAMES).
bool ErrorIsDuplicateSectionName(const Exception& e);
// A duplicate of the unique index or key of that name (as the schema names it).
bool ErrorIsDuplicateOf(const Exception& e, const QString& ruleName);
// A value longer than its column.
bool ErrorIsTruncation(const Exception& e);
// The disk (or the user's quota, or a file size limit) is full: every later
// write fails the same way, so a bulk write ends at the first one.
bool ErrorIsStorageFull(const Exception& e);
// Another user changed the row since this one read it, or holds it in a
// transaction of their own (an update conflict, a deadlock, a lock conflict).
bool ErrorIsUpdateConflict(const Exception& e);
// The server refused the user name and password.
bool ErrorIsLoginRefused(const Exception& e);
// No server answered at the host (or the host is unknown).
bool ErrorIsServerUnreachable(const Exception& e);
// A failure that every later write of a bulk write would meet as well (the
// connection lost or refused, the server gone, the disk full): the bulk
// write ends at the first one instead of failing each record in turn.
bool ErrorEndsBulkWrite(const Exception& e);
