#pragma once
// Small value types of the contact operations.
//
// Ids of contacts, sections and fields each have their own type, so that a
// call with its id and its flag (or two kinds of id) swapped does not compile:
//   GDm->Writes().DeleteContact(true, TContactId(id));
//   GDm->Writes().InsertField(name, value, 0, sectionId, contactId);

#include <QChar>
#include <QString>
#include <QVariant>

template <class Tag>
class TTypedId {
public:
    constexpr explicit TTypedId(qint64 value) : Value(value) {}
    // For binding as an SQL parameter.
    QVariant AsParam() const { return QVariant(Value); }
    friend constexpr bool operator==(TTypedId a, TTypedId b) { return a.Value == b.Value; }
    friend constexpr auto operator<=>(TTypedId a, TTypedId b) { return a.Value <=> b.Value; }
    qint64 Value;
};

using TContactId = TTypedId<struct TContactIdTag>;
using TSectionId = TTypedId<struct TSectionIdTag>;
using TFieldId = TTypedId<struct TFieldIdTag>;

// The parts a full name is split into.
struct TNameParts {
    QString Surname;
    QString MidName;
    QString GivenName;
    friend bool operator==(const TNameParts&, const TNameParts&) = default;
};

// How dates were written before they were stored in the ISO form: the order
// of day, month and year as in "dd/mm/yyyy", and the separator between them.
struct TDateFormatSettings {
    QString ShortDateFormat;
    QChar DateSeparator;
};
