/*
 * Loads contacts with their sections and fields from the database and hands them one at a time to
 * a callback. ReadExportContacts fills a batch of TExportContact objects from two queries, joined
 * in memory through a map from id to list position. The lookup methods then search the flat Fields
 * list in order, so the order by clause of the second query decides which of several equal names
 * they find.
 */
#include "ExportContacts.h"

#include "db/DataAbstract.h"

#include <QHash>

namespace {

QString Text(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

QString TExportContact::FieldValue(const QString& section, const QString& field) const {
    // A section without fields is stored as an entry with an empty field name; the last test keeps
    // such an entry from matching a request for an empty name.
    for (const TExportField& f : Fields)
        if (f.Section == section && f.Field == field && !f.Field.isEmpty()) return f.Value;
    return QString();
}

QString TExportContact::SectionNotes(const QString& section) const {
    // The notes are repeated in every entry of a section, so the first match is enough, even for a
    // section without fields.
    for (const TExportField& f : Fields)
        if (f.Section == section) return f.SectionNotes;
    return QString();
}

bool TExportContact::HasMapField(const QString& section) const {
    for (const TExportField& f : Fields)
        if (f.Section == section && f.Action == u"map") return true;
    return false;
}

void ReadExportContacts(TDataModAbstract& db, const TIdList& ids,
                        const std::function<void(const TExportContact&)>& each) {
    ForEachBatch(ids, kMaxInListValues, [&](const TIdList& batch) {
        TIdList distinct;
        QHash<qint64, qsizetype> position;
        for (qint64 id : batch)
            if (!position.contains(id)) {
                // Maps an id to its slot. For the batch 7, 3, 7 the distinct list is 7, 3 and the
                // map holds 7 at 0 and 3 at 1, so each id is bound only once.
                position.insert(id, distinct.size());
                distinct << id;
            }
        SqlParams params;
        for (qint64 id : distinct) params << id;
        const QString marks = ParamMarks(distinct.size());
        QList<TExportContact> contacts(distinct.size());
        // The id is set before the queries, so a contact without a People row still tells the
        // callback which id it stands for.
        for (qsizetype i = 0; i < distinct.size(); ++i) contacts[i].Id = distinct[i];

        const auto people = db.OpenQuery(
            QStringLiteral("select Id, IsCompany, FullName, GivenName, MidName, Surname, Title, Notes from People "
                           "where Id in (%1)")
                .arg(marks),
            params);
        for (const QVector<QVariant>& row : people->Rows()) {
            TExportContact& c = contacts[position.value(row[0].toLongLong())];
            c.Found = true;
            c.IsCompany = row[1].toInt() != 0;
            c.FullName = Text(row[2]);
            c.GivenName = Text(row[3]);
            c.MidName = Text(row[4]);
            c.Surname = Text(row[5]);
            c.Title = Text(row[6]);
            c.Notes = Text(row[7]);
        }
        // The left joins keep sections without fields and fields without a predefined counterpart;
        // their missing columns arrive as nulls, which Text turns into empty strings.
        const auto fields = db.OpenQuery(
            QStringLiteral("select Sections.ContactId, Sections.Name, Sections.Notes, SectionFields.FieldName, "
                           "SectionFields.FieldValue, PredefinedFields.FieldType, PredefinedFields.FieldAction "
                           "from Sections left join SectionFields on SectionFields.SectionId = Sections.Id "
                           "left join PredefinedFields on PredefinedFields.FieldName = SectionFields.FieldName "
                           "where Sections.ContactId in (%1) "
                           "order by Sections.ContactId, Sections.OrderNo, Sections.Id, SectionFields.OrderNo, "
                           "SectionFields.Id")
                .arg(marks),
            params);
        for (const QVector<QVariant>& row : fields->Rows()) {
            const auto at = position.constFind(row[0].toLongLong());
            if (at == position.cend()) continue;
            contacts[*at].Fields.append(
                {Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]), Text(row[5]), Text(row[6])});
        }
        // Goes through the batch and not the distinct list, so a repeated id is delivered as often
        // as it was asked for, from the same loaded data.
        for (qint64 id : batch) each(contacts[position.value(id)]);
    });
}
