/*
 * Hands deletions on to the contact writer and runs scripts as one transaction on the current
 * book, while the check of a file uses a connection of its own and leaves the current book alone.
 */
#include "data/MaintenanceStore.h"

#include "base/Exceptions.h"
#include "data/ContactWrites.h"
#include "db/DataAbstract.h"

void TMaintenanceStore::ClearDeletionLogs() { writes_.ClearDeletionLogs(); }

void TMaintenanceStore::DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime) {
    writes_.DeleteContactsCreatedBetween(StartTime, EndTime);
}

void TMaintenanceStore::RunScript(const QString& Script) {
    RunInTransaction(db_, [&] { db_.ExecScript(Script); });
}

QString TMaintenanceStore::StructureVersion() { return db_.Connected() ? db_.StructureVersion() : QString(); }

bool OpensAsAddressBook(const QString& File, const QString& User, QString& Error) {
    TDataModAbstract probe;
    probe.SetDatabase(File);
    probe.SetUser(User);
    probe.OnError = [&Error](const QString& text) { Error = text; };
    if (!probe.Connect()) return false;
    try {
        // Connecting does not show that the file is an address book; counting People throws when
        // that table is missing, and the exception's report becomes the reason.
        probe.OpenRead(QStringLiteral("select count(*) from People"));
    } catch (const Exception& e) {
        Error = ExceptionReport(e);
        probe.Disconnect();
        return false;
    }
    probe.Disconnect();
    return true;
}
