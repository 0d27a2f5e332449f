#pragma once
// The sync writes on the legacy layout: the same updater as the current
// edition's applies a change log through these. Ids are 32-bit: one that
// does not fit is refused at the entry with EAppError before any statement
// runs. A contact that arrives without a full name keeps it empty, and a
// new entry that no contact matches by all four name parts is matched by
// its split name alone, when it has a surname or a given name.
//
//   TSyncUpdater updater(dm.SyncWrites());

#include "DataAbstract.h"
#include "data/IntfSyncWrites.h"

namespace legacy {

class TGDm;

class TSyncStore : public ::ISyncWrites {
public:
    explicit TSyncStore(TGDm& dm) : dm_(dm) {}

    bool GeneratesMissingFullName() const override { return false; }
    bool SyncLogEnabled() const override;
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
    TGDm& dm_;
};

}  // namespace legacy
