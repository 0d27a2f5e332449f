#pragma once
// The sync writes on the current layout, over the contact writes and lookups.
//
//   TSyncUpdater updater(GDm->SyncWrites());

#include "data/DataModuleOptions.h"
#include "data/IntfSyncWrites.h"
#include "db/DataAbstract.h"

class TContactLookups;
class TContactWrites;

// One row property of an incoming change log on the People table both
// layouts share: FullName, Surname, GivenName, MidName, Title or Notes (any
// letter case; another name raises EAppError), with the initial where the
// list's order follows it. The name and its parts are stored as every write
// stores them (StoredFullName, StoredNameParts): a FullName that is blank
// once trimmed is stored as nameForEmpty, and raises EAppError when that is
// blank too.
void SetPeopleProperty(TDataModAbstract& db, bool listBySurname, qint64 id, const QString& property,
                       const QString& value, const QString& nameForEmpty);

class TSyncStore : public ISyncWrites {
public:
    TSyncStore(TDataModAbstract& db, const TDataModulePreferences& options, TContactWrites& writes,
               TContactLookups& lookups)
        : db_(db), options_(options), writes_(writes), lookups_(lookups) {}

    bool GeneratesMissingFullName() const override { return true; }
    bool SyncLogEnabled() const override { return options_.EnableSyncLog(); }
    void RunInTransaction(const std::function<void()>& fn) override;
    QString GetContactName(qint64 id) override;
    bool ContactExists(qint64 id) override;
    qint64 FindContactForSync(const QString& fullName, const QString& surname, const QString& givenName,
                              const QString& midName) override;
    qint64 CreateContactForSync(const QString& name, bool isCompany) override;
    bool DeleteContactForSync(qint64 id, QString* failureText) override;
    void SyncSetField(qint64 id, const QString& section, const QString& field, const QString& value) override;
    void SetContactProperty(qint64 id, const QString& property, const QString& value,
                            const QString& nameForEmpty) override;
    void ClearDeletionLogs() override;

private:
    TDataModAbstract& db_;
    const TDataModulePreferences& options_;
    TContactWrites& writes_;
    TContactLookups& lookups_;
};
