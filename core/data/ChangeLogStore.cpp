#include "data/ChangeLogStore.h"

#include "base/Exceptions.h"

#include <QHash>

#include <iterator>

namespace {

// The contacts of one list: the People rows that Join (a join of People with
// a table of the ids wanted) and Where (a condition on People) choose, with
// the values bound in the order of the two.
struct TContactChoice {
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
QHash<qint64, QList<TLoggedField>> LoadFields(TDataModAbstract& db, const TContactChoice& choice) {
    QHash<qint64, QList<TLoggedField>> fields;
    auto q = db.OpenQuery(
        QStringLiteral("select Sections.ContactId, Sections.Name as SectionName, SectionFields.FieldName, "
                       "SectionFields.FieldValue from People %1 "
                       "order by Sections.ContactId, Sections.OrderNo, Sections.Id, SectionFields.OrderNo, "
                       "SectionFields.Id")
            .arg(choice.Clauses(QStringLiteral("join Sections on Sections.ContactId=People.Id "
                                               "join SectionFields on SectionFields.SectionId=Sections.Id"))),
        choice.Params);
    for (const QVector<QVariant>& row : q->Rows())
        fields[row[0].toLongLong()].append({row[1].toString(), row[2].toString(), row[3].toString()});
    return fields;
}

// The fields each contact lost after the anchor, by contact, in the order
// they were removed.
QHash<qint64, QList<TLoggedField>> LoadLostFields(TDataModAbstract& db, const QDateTime& since) {
    QHash<qint64, QList<TLoggedField>> lost;
    auto q = db.OpenQuery(QStringLiteral("select ContactId, SectionName, FieldName from FieldDeletionLog "
                                         "where ChangeTime>? order by ContactId, ChangeTime"),
                          {since});
    for (const QVector<QVariant>& row : q->Rows())
        lost[row[0].toLongLong()].append({row[1].toString(), row[2].toString(), QString()});
    return lost;
}

// The chosen contacts in the order of their ids, with their row properties
// and current fields (and, with lost, the fields they lost).
QList<TLoggedContact> ReadContacts(TDataModAbstract& db, const TContactChoice& choice,
                                   const QHash<qint64, QList<TLoggedField>>* lost) {
    QList<TLoggedContact> contacts;
    auto rows = db.OpenQuery(
        QStringLiteral("select People.* from People %1 order by People.Id").arg(choice.Clauses(QString())),
        choice.Params);
    if (rows->IsEmpty()) return contacts;
    const QHash<qint64, QList<TLoggedField>> fields = LoadFields(db, choice);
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

}  // namespace

QList<qint64> TChangeLogStore::DeletedContactsSince(const QDateTime& anchor) {
    QList<qint64> ids;
    auto q = db_.OpenQuery(QStringLiteral("select ContactId from DeletionLog where DeletionTime>?"), {anchor});
    for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName(QStringLiteral("ContactId")).AsLargeInt();
    return ids;
}

QList<TLoggedContact> TChangeLogStore::CreatedContactsSince(const QDateTime& anchor) {
    return ReadContacts(db_, {QString(), QStringLiteral("People.CreateDate>?"), {anchor}}, nullptr);
}

QList<TLoggedContact> TChangeLogStore::ChangedContactsSince(const QDateTime& anchor) {
    // A contact without any field is found by its own row's change too.
    return ReadContacts(db_,
                        {QString(),
                         QStringLiteral("People.CreateDate<=? and (People.DateModified>? or exists (select 1 from "
                                        "SectionFields Changed where Changed.ContactId=People.Id and "
                                        "Changed.DateModified>?))"),
                         {anchor, anchor, anchor}},
                        nullptr);
}

QList<TLoggedContact> TChangeLogStore::ContactsWithLostFieldsSince(const QDateTime& anchor) {
    // Without a logged loss no contact needs to be looked for.
    const QHash<qint64, QList<TLoggedField>> lost = LoadLostFields(db_, anchor);
    if (lost.isEmpty()) return {};
    // The log has no index: it is read once, not once for each contact.
    return ReadContacts(db_,
                        {QStringLiteral("join (select distinct ContactId from FieldDeletionLog where ChangeTime>?) "
                                        "Lost on Lost.ContactId=People.Id"),
                         QString(),
                         {anchor}},
                        &lost);
}
