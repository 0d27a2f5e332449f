#pragma once
// The change-log reads on the current layout: DeletionLog, FieldDeletionLog
// and the stamps CreateDate and DateModified of People and SectionFields.
//
//   TChangeLogStore store(db);   // or GDm->ChangeLog()
//   const QList<qint64> gone = store.DeletedContactsSince(anchor);

#include "data/IntfChangeLog.h"
#include "db/DataAbstract.h"

class TChangeLogStore : public IChangeLogReads {
public:
    explicit TChangeLogStore(TDataModAbstract& db) : db_(db) {}

    QList<qint64> DeletedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> CreatedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> ChangedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> ContactsWithLostFieldsSince(const QDateTime& anchor) override;

private:
    TDataModAbstract& db_;
};
