#pragma once
// Upkeep of the address book as a whole: the deletion logs of the change log,
// contacts added in a period, update scripts, and the version the book's
// structure reports.
//
//   maintenance.RunScript(text);   // all of the script or, on a failure, nothing

#include <QDateTime>
#include <QString>

class IMaintenance {
public:
    virtual ~IMaintenance() = default;

    // Empties both deletion logs in one transaction.
    virtual void ClearDeletionLogs() = 0;
    // Deletes (and logs) every contact created between the two times.
    virtual void DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime) = 0;
    // Runs a script of statements in one transaction; a failure rolls it
    // back and passes on.
    virtual void RunScript(const QString& Script) = 0;
    // The version of the open book's structure; empty when none is open.
    virtual QString StructureVersion() = 0;
};
