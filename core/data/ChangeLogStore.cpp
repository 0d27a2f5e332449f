#include "data/ChangeLogStore.h"

#include "base/Exceptions.h"

#include <QHash>

#include <iterator>

TChangeLogStatements TChangeLogStatements::Current() {
    TChangeLogStatements s;
    s.Deletions = QStringLiteral("select ContactId from DeletionLog where DeletionTime>?");
    s.LostFields = QStringLiteral("select ContactId, SectionName, FieldName from FieldDeletionLog "
                                  "where ChangeTime>? order by ContactId, ChangeTime");
    s.FieldJoins = QStringLiteral("join Sections on Sections.ContactId=People.Id "
                                  "join SectionFields on SectionFields.SectionId=Sections.Id");
    s.FieldColumns = QStringLiteral("Sections.ContactId, Sections.Name as SectionName, SectionFields.FieldName, "
                                    "SectionFields.FieldValue");
    s.FieldOrder = QStringLiteral("Sections.ContactId, Sections.OrderNo, Sections.Id, SectionFields.OrderNo, "
                                  "SectionFields.Id");
    s.FieldChangedSince = QStringLiteral("exists (select 1 from SectionFields Changed where "
                                         "Changed.ContactId=People.Id and Changed.DateModified>?)");
    // The log has no index: it is read once, not once for each contact.
    s.LostContactsJoin = QStringLiteral("join (select distinct ContactId from FieldDeletionLog where ChangeTime>?) "
                                        "Lost on Lost.ContactId=People.Id");
    return s;
}

// The contacts of one list: the People rows that Join (a join of People with
// a table of the ids wanted) and Where (a condition on People) choose, with
// the values bound in the order of the two.
struct TChangeLogStore::TChoice {
    QString Join;
    QString Where;
    SqlParams Params;

    QString Clauses(const QString& moreJoins) const {
        return Join + QLatin1Char(' ') + moreJoins + (Where.isEmpty() ? QString() : QStringLiteral(" where ") + Where);
    }
};

// The current fields of the chosen contacts, by contact, in section and field
// order. One statement for all of them: a list of ids bound into an IN list
// makes Firebird test every value against every field row of the book.
QHash<qint64, QList<TLoggedField>> TChangeLogStore::LoadFields(const TChoice& choice) {
    QHash<qint64, QList<TLoggedField>> fields;
    auto q = db_.OpenQuery(QStringLiteral("select %1 from People %2 order by %3")
                               .arg(statements_.FieldColumns, choice.Clauses(statements_.FieldJoins),
                                    statements_.FieldOrder),
                           choice.Params);
    for (const QVector<QVariant>& row : q->Rows())
        fields[row[0].toLongLong()].append({row[1].toString(), row[2].toString(), row[3].toString()});
    return fields;
}

// The chosen contacts in the order of their ids, with their row properties
// and current fields (and, with lost, the fields they lost).
QList<TLoggedContact> TChangeLogStore::ReadContacts(const TChoice& choice,
                                                    const QHash<qint64, QList<TLoggedField>>* lost) {
    QList<TLoggedContact> contacts;
    auto rows = db_.OpenQuery(
        QStringLiteral("select People.* from People %1 order by People.Id").arg(choice.Clauses(QString())),
        choice.Params);
    if (rows->IsEmpty()) return contacts;
    const QHash<qint64, QList<TLoggedField>> fields = LoadFields(choice);
    // The columns by their place, looked up once (names compare without letter case).
    const auto column = [&](QLatin1String name) {
        const QStringList& names = rows->FieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        throw EAppError(QStringLiteral("Field '%1' not found").arg(name));
    };
    static const char* const kProperties[] = {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"};
    const int idColumn = column(QLatin1String("Id"));
    const int companyColumn = column(QLatin1String("IsCompany"));
    int columns[std::size(kProperties)];
    for (std::size_t i = 0; i < std::size(kProperties); ++i) columns[i] = column(QLatin1String(kProperties[i]));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TLoggedContact c;
        c.Id = rows->Fields(idColumn).AsLargeInt();
        c.IsCompany = rows->Fields(companyColumn).AsBoolean();
        QString* properties[] = {&c.FullName, &c.Surname, &c.GivenName, &c.MidName, &c.Title, &c.Notes};
        for (std::size_t i = 0; i < std::size(kProperties); ++i) *properties[i] = rows->Fields(columns[i]).AsString();
        c.Fields = fields.value(c.Id);
        if (lost) c.Lost = lost->value(c.Id);
        contacts.append(std::move(c));
    }
    return contacts;
}

QList<qint64> TChangeLogStore::DeletedContactsSince(const QDateTime& anchor) {
    QList<qint64> ids;
    auto q = db_.OpenQuery(statements_.Deletions, {anchor});
    for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0).AsLargeInt();
    return ids;
}

QList<TLoggedContact> TChangeLogStore::CreatedContactsSince(const QDateTime& anchor) {
    return ReadContacts({QString(), QStringLiteral("People.CreateDate>?"), {anchor}}, nullptr);
}

QList<TLoggedContact> TChangeLogStore::ChangedContactsSince(const QDateTime& anchor) {
    // A contact without any field is found by its own row's change too.
    return ReadContacts({QString(),
                         QStringLiteral("People.CreateDate<=? and (People.DateModified>? or %1)")
                             .arg(statements_.FieldChangedSince),
                         {anchor, anchor, anchor}},
                        nullptr);
}

QList<TLoggedContact> TChangeLogStore::ContactsWithLostFieldsSince(const QDateTime& anchor) {
    QHash<qint64, QList<TLoggedField>> lost;
    auto q = db_.OpenQuery(statements_.LostFields, {anchor});
    for (const QVector<QVariant>& row : q->Rows())
        lost[row[0].toLongLong()].append({row[1].toString(), row[2].toString(), QString()});
    // Without a logged loss no contact needs to be looked for.
    if (lost.isEmpty()) return {};
    return ReadContacts({statements_.LostContactsJoin, QString(), {anchor}}, &lost);
}
