/*
 * Writes what happened to the contacts since an anchor time into a change log, as lists of
 * deleted, new and updated contacts. ReadChanges runs the steps, and log_ must be set before it.
 * In each step a query picks the contacts, and a list is opened only when it finds some. New and
 * updated contacts go through WriteContacts, which writes a contact whole, with all its current
 * fields, rather than only the differences. The OLE date functions also supply the limits that the
 * anchor is checked against.
 */
#include "ComChangeLogReader.h"

#include "ComChangeLogXml.h"
#include "base/Clock.h"
#include "db/DataAbstract.h"
#include "db/IdList.h"

#include <QHash>

#include <algorithm>

#include <cmath>

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

struct TStoredField {
    QString Section;
    QString Name;
    QString Value;
};

// The current fields of the contacts, by contact, in section and field order.
QHash<qint64, QList<TStoredField>> LoadFields(TDataModAbstract& db, const TIdList& ids) {
    // A contact without fields gets no entry here, and the reader's value(id) then yields an empty
    // list.
    QHash<qint64, QList<TStoredField>> fields;
    ForEachBatch(ids, kMaxInListValues, [&](const TIdList& batch) {
        SqlParams params;
        for (const qint64 id : batch) params << id;
        auto q = db.OpenQuery(
            QStringLiteral("select Sections.ContactId, Sections.Name as SectionName, FieldName, FieldValue "
                           "from SectionFields join Sections on Sections.Id=SectionFields.SectionId "
                           "where Sections.ContactId in (%1) "
                           "order by Sections.ContactId, Sections.OrderNo, Sections.Id, SectionFields.OrderNo, "
                           "SectionFields.Id")
                .arg(ParamMarks(batch.size())),
            params);
        for (q->First(); !q->Eof(); q->Next())
            fields[q->FieldByName(QStringLiteral("ContactId")).AsLargeInt()].append(
                {q->FieldByName(QStringLiteral("SectionName")).AsString(),
                 q->FieldByName(QStringLiteral("FieldName")).AsString(),
                 q->FieldByName(QStringLiteral("FieldValue")).AsString()});
    });
    return fields;
}

}  // namespace

QDateTime OleDateToDateTime(double oleDate) {
    const double days = std::trunc(oleDate);
    // In an OLE date the sign belongs to the days alone, and the fraction counts forward from
    // midnight. So -1.25 is day -1 plus 0.25, which is 29 December 1899 at 06:00, not 18:00 of the
    // day before.
    const qint64 msecs = std::llround(std::fabs(oleDate - days) * double(kMsecsPerDay));
    // A fraction that rounds up to a full 86400000 ms carries into the next day here, where a
    // QTime could not hold it.
    return QDateTime(kOleEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

double DateTimeToOleDate(const QDateTime& time) {
    const qint64 days = kOleEpoch.daysTo(time.date());
    const double fraction = double(time.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before the epoch the time of day is subtracted, to mirror the reading above: day -1 at 06:00
    // gives -1.25, while day 1 at 06:00 gives 1.25.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

// An invalid anchor becomes OLE day 0, 30 December 1899, so that the queries still have a time to
// compare with and practically every dated contact counts as new.
TChangeLogReader::TChangeLogReader(TDataModAbstract& db, const QDateTime& anchor)
    : db_(db), anchor_(anchor.isValid() ? WholeSeconds(anchor) : OleDateToDateTime(0)) {}

// Day 100 is 9 April 1900. An anchor up to then, such as the day 0 that replaces an invalid one,
// is treated as no earlier state, so there are no deletions or lost fields to report against it.
bool TChangeLogReader::AnchorCountsChanges() const {
    return anchor_.isValid() && anchor_ > OleDateToDateTime(100.0);
}

void TChangeLogReader::ReadChanges() {
    if (!log_) throw EAppError(QStringLiteral("The change reader has no change log to write into."));
    if (AnchorCountsChanges()) ReadDeletions();
    ReadCreated();
    ReadChanged();
    if (AnchorCountsChanges()) ReadLostFields();
}

void TChangeLogReader::ReadDeletions() {
    auto q = db_.OpenQuery(QStringLiteral("select ContactId from DeletionLog where DeletionTime>?"), {anchor_});
    if (q->IsEmpty()) return;
    log_->OpenDeleteList();
    for (q->First(); !q->Eof(); q->Next())
        log_->AddDeletedContact(QString::number(q->FieldByName(QStringLiteral("ContactId")).AsLargeInt()));
}

namespace {

// Writes each row of People as one contact entry of the current list: the
// six row properties, the current fields and, with lostFields, the fields it
// lost after the anchor that it does not have again.
void WriteContacts(TDataModAbstract& db, TChangeLogXml& log, TReadQuery& rows, const QDateTime* lostSince) {
    // The rows are walked twice: first for the ids, so that the fields can be loaded in batches
    // rather than contact by contact, then from First again to write.
    TIdList ids;
    for (rows.First(); !rows.Eof(); rows.Next()) ids << rows.FieldByName(QStringLiteral("Id")).AsLargeInt();
    const QHash<qint64, QList<TStoredField>> fields = LoadFields(db, ids);
    static const char* const kProperties[] = {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"};
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const qint64 id = rows.FieldByName(QStringLiteral("Id")).AsLargeInt();
        log.AddContact(QString::number(id), rows.FieldByName(QStringLiteral("IsCompany")).AsBoolean());
        // These go out under an empty section name, and empty ones are written too.
        for (const char* property : kProperties)
            log.AddField(QString(), QLatin1String(property), rows.FieldByName(QLatin1String(property)).AsString());
        const QList<TStoredField> current = fields.value(id);
        for (const TStoredField& field : current) log.AddField(field.Section, field.Name, field.Value);
        // A null lostSince means that losses are not asked for; the new and the changed contacts
        // are written that way.
        if (!lostSince) continue;
        auto lost = db.OpenQuery(QStringLiteral("select SectionName, FieldName from FieldDeletionLog "
                                                "where ContactId=? and ChangeTime>? order by ChangeTime"),
                                 {id, *lostSince});
        for (lost->First(); !lost->Eof(); lost->Next()) {
            const QString section = lost->FieldByName(QStringLiteral("SectionName")).AsString();
            const QString name = lost->FieldByName(QStringLiteral("FieldName")).AsString();
            // A field removed and added again under the same names is no loss.
            const bool back = std::any_of(current.cbegin(), current.cend(), [&](const TStoredField& f) {
                // Both names must match exactly, case included; a field that came back under
                // another section still counts as lost there.
                return f.Section == section && f.Name == name;
            });
            // A lost field is written as its names with an empty value, after the contact's
            // current fields.
            if (!back) log.AddField(section, name, QString());
        }
    }
}

}  // namespace

void TChangeLogReader::ReadCreated() {
    // Strictly later than the anchor, while ReadChanged takes CreateDate up to and including it,
    // so no contact falls into both. One created exactly at the anchor belongs to ReadChanged, and
    // only if it was modified later.
    auto rows = db_.OpenQuery(QStringLiteral("select * from People where CreateDate>? order by Id"), {anchor_});
    if (rows->IsEmpty()) return;
    log_->OpenNewList();
    WriteContacts(db_, *log_, *rows, nullptr);
}

void TChangeLogReader::ReadChanged() {
    // A contact without any field is found by its own row's change too.
    auto rows = db_.OpenQuery(
        QStringLiteral("select * from People where CreateDate<=? and (DateModified>? or exists "
                       "(select 1 from SectionFields where SectionFields.ContactId=People.Id and "
                       "SectionFields.DateModified>?)) order by Id"),
        {anchor_, anchor_, anchor_});
    if (rows->IsEmpty()) return;
    log_->OpenUpdateList();
    WriteContacts(db_, *log_, *rows, nullptr);
}

// Finds contacts by the deletion log alone, since a removed field leaves no row in SectionFields
// whose DateModified could show the change. A contact that ReadChanged has written can come up
// here again, this time with its losses.
void TChangeLogReader::ReadLostFields() {
    auto rows = db_.OpenQuery(
        QStringLiteral("select * from People where exists (select 1 from FieldDeletionLog where "
                       "FieldDeletionLog.ContactId=People.Id and FieldDeletionLog.ChangeTime>?) order by Id"),
        {anchor_});
    if (rows->IsEmpty()) return;
    log_->OpenUpdateList();
    WriteContacts(db_, *log_, *rows, &anchor_);
}
