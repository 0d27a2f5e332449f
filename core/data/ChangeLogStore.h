#pragma once
// The change-log reads, one reader for both layouts over the statements of
// the book's layout: the deletion logs and the stamps CreateDate and
// DateModified of People and the field rows.
//
//   TChangeLogStore store(db);   // the current layout; GDm->ChangeLog()
//   const QList<qint64> gone = store.DeletedContactsSince(anchor);

#include "data/IntfChangeLog.h"
#include "db/DataAbstract.h"

#include <QHash>

// The texts a layout reads its changes with. Each of the three ids a
// statement reads comes first in its row, under any name.
struct TChangeLogStatements {
    // The ids of contacts deleted after the time bound (one "?").
    QString Deletions;
    // Contact id, section name, field name of the fields removed after the
    // time bound (one "?"), by contact in the order removed.
    QString LostFields;
    // The joins from People to its fields, the four columns (contact id,
    // section name, field name, value) and their order: section order, then field order.
    QString FieldJoins;
    QString FieldColumns;
    QString FieldOrder;
    // A condition on People: one of its fields changed after the time bound (one "?").
    QString FieldChangedSince;
    // A join of People with the distinct ids of contacts that lost fields after the time bound (one "?").
    QString LostContactsJoin;

    static TChangeLogStatements Current();
};

class TChangeLogStore : public IChangeLogReads {
public:
    explicit TChangeLogStore(TDataModAbstract& db, TChangeLogStatements statements = TChangeLogStatements::Current())
        : db_(db), statements_(std::move(statements)) {}

    QList<qint64> DeletedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> CreatedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> ChangedContactsSince(const QDateTime& anchor) override;
    QList<TLoggedContact> ContactsWithLostFieldsSince(const QDateTime& anchor) override;

private:
    struct TChoice;
    QHash<qint64, QList<TLoggedField>> LoadFields(const TChoice& choice);
    QList<TLoggedContact> ReadContacts(const TChoice& choice, const QHash<qint64, QList<TLoggedField>>* lost);

    TDataModAbstract& db_;
    TChangeLogStatements statements_;
};
