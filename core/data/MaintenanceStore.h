#pragma once
// Upkeep of the current layout's book as a whole (IMaintenance): the
// deletion logs, contacts added in a period, update scripts and the
// structure's version; and the check that a file is an address book at all.
//
//   dm.Maintenance().ClearDeletionLogs();
//   if (!OpensAsAddressBook(restored, user, error)) ...

#include "data/IntfMaintenance.h"

class TContactWrites;
class TDataModAbstract;

class TMaintenanceStore : public IMaintenance {
public:
    TMaintenanceStore(TDataModAbstract& db, TContactWrites& writes) : db_(db), writes_(writes) {}

    void ClearDeletionLogs() override;
    void DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime) override;
    void RunScript(const QString& Script) override;
    QString StructureVersion() override;

private:
    TDataModAbstract& db_;
    TContactWrites& writes_;
};

// True when File opens (as User, without a password) and holds the address
// book's tables; else false, with the reason in Error.
bool OpensAsAddressBook(const QString& File, const QString& User, QString& Error);
