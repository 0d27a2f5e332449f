#pragma once
// What the change reader asks of a book: the contacts deleted, created and
// changed after an anchor, and those that lost fields after it, each with
// its row properties and its current fields in section and field order.
// Each layout answers from its own tables; ids are 64-bit whatever the
// layout stores.
//
//   for (const TLoggedContact& c : book.ChangedContactsSince(anchor)) log(c);

#include <QDateTime>
#include <QList>
#include <QString>

struct TLoggedField {
    QString Section;
    QString Name;
    QString Value;
};

struct TLoggedContact {
    qint64 Id = 0;
    bool IsCompany = false;
    // The six row properties, in the order the log writes them.
    QString FullName, Surname, GivenName, MidName, Title, Notes;
    QList<TLoggedField> Fields;   // current fields, in section and field order
    QList<TLoggedField> Lost;     // fields removed after the anchor, in the order removed (no value)
};

class IChangeLogReads {
public:
    virtual ~IChangeLogReads() = default;
    // The ids of contacts deleted after the anchor, in the order logged.
    virtual QList<qint64> DeletedContactsSince(const QDateTime& anchor) = 0;
    // Created after the anchor, in id order.
    virtual QList<TLoggedContact> CreatedContactsSince(const QDateTime& anchor) = 0;
    // Created at or before the anchor and changed after it (their row or one
    // of their fields), in id order.
    virtual QList<TLoggedContact> ChangedContactsSince(const QDateTime& anchor) = 0;
    // The contacts that lost fields after the anchor, in id order, with Lost filled.
    virtual QList<TLoggedContact> ContactsWithLostFieldsSince(const QDateTime& anchor) = 0;
};
