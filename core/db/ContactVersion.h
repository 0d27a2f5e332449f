#pragma once
// Two users may open the same contact on a server book. A window that shows
// a contact keeps what its rows were when it read them (the change times of
// its own columns, the record versions of its sections and fields), and its
// save first checks, inside the save's transaction, that nobody changed them
// since: then no save of another user is overwritten unseen.
//
//   TContactVersion loaded = ReadContactVersion(dm, id);        // before reading the contact
//   ... user edits ...
//   TTransactionGuard t(dm);
//   LockUnchangedContact(dm, id, loaded);                       // raises an update conflict
//   ... writes ...
//   loaded = ReadContactVersion(dm, id);                        // what this save leaves
//   t.Commit();

#include <QString>
#include <QtGlobal>

class TDataModAbstract;

// The versions of a contact's names, title, notes, sections and fields;
// another text after any change, addition or removal of them by anyone. A
// contact that is not stored has the version "gone".
struct TContactVersion {
    QString Text;
    bool operator==(const TContactVersion& other) const { return Text == other.Text; }
    bool operator!=(const TContactVersion& other) const { return Text != other.Text; }
};

TContactVersion ReadContactVersion(TDataModAbstract& dm, qint64 contactId);

// Inside an open transaction: takes the contact's row for this transaction
// (another user's save of it waits) when its rows are still as loaded;
// otherwise raises EDatabaseError of the kind UpdateConflict. A change that
// another user commits meanwhile gives the server's own update conflict.
void LockUnchangedContact(TDataModAbstract& dm, qint64 contactId, const TContactVersion& loaded);

// The same over another layout: VersionSql reads the contact's row (one
// parameter, its id) with the columns that make up its version, in the
// manner of the current layout's statement; a contact without a row is "gone".
TContactVersion ReadContactVersionWith(TDataModAbstract& dm, const QString& versionSql, qint64 contactId);
void LockUnchangedContactWith(TDataModAbstract& dm, const QString& versionSql, qint64 contactId,
                              const TContactVersion& loaded);
