#include "automation/ComChangeLogReader.h"

#include "automation/ComChangeLogXml.h"
#include "base/Clock.h"
#include "db/DataAbstract.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

struct TStoredField {
    QString Section;
    QString Name;
    QString Value;
};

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
QHash<qint64, QList<TStoredField>> LoadFields(TDataModAbstract& db, const TContactChoice& choice) {
    QHash<qint64, QList<TStoredField>> fields;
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

// The fields each chosen contact lost after the anchor, by contact, in the
// order they were removed.
QHash<qint64, QList<TStoredField>> LoadLostFields(TDataModAbstract& db, const QDateTime& since) {
    QHash<qint64, QList<TStoredField>> lost;
    auto q = db.OpenQuery(QStringLiteral("select ContactId, SectionName, FieldName from FieldDeletionLog "
                                         "where ChangeTime>? order by ContactId, ChangeTime"),
                          {since});
    for (const QVector<QVariant>& row : q->Rows())
        lost[row[0].toLongLong()].append({row[1].toString(), row[2].toString(), QString()});
    return lost;
}

}  // namespace

QDateTime OleDateToDateTime(double oleDate) {
    const double days = std::trunc(oleDate);
    const qint64 msecs = std::llround(std::fabs(oleDate - days) * double(kMsecsPerDay));
    return QDateTime(kOleEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

double DateTimeToOleDate(const QDateTime& time) {
    const qint64 days = kOleEpoch.daysTo(time.date());
    const double fraction = double(time.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

TChangeLogReader::TChangeLogReader(TDataModAbstract& db, const QDateTime& anchor)
    : db_(db), anchor_(anchor.isValid() ? WholeSeconds(anchor) : OleDateToDateTime(0)) {}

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

// Writes each chosen contact, in the order of their ids, as one contact entry
// of the list that openList opens (when there is at least one): the six row
// properties, the current fields and, with lostSince, the fields it lost after
// that time that it does not have again.
void WriteContacts(TDataModAbstract& db, TChangeLogXml& log, void (TChangeLogXml::*openList)(),
                   const TContactChoice& choice, const QDateTime* lostSince) {
    // Without a logged loss no contact needs to be looked for.
    const QHash<qint64, QList<TStoredField>> lost = lostSince ? LoadLostFields(db, *lostSince)
                                                              : QHash<qint64, QList<TStoredField>>();
    if (lostSince && lost.isEmpty()) return;
    auto rows = db.OpenQuery(
        QStringLiteral("select People.* from People %1 order by People.Id").arg(choice.Clauses(QString())),
        choice.Params);
    if (rows->IsEmpty()) return;
    (log.*openList)();
    const QHash<qint64, QList<TStoredField>> fields = LoadFields(db, choice);
    static const char* const kProperties[] = {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"};
    // The columns by their place, looked up once (names compare without letter case).
    const auto column = [&](QLatin1String name) {
        const QStringList& names = rows->FieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        throw EAppError(QStringLiteral("Field '%1' not found").arg(name));
    };
    const int idColumn = column(QLatin1String("Id"));
    const int companyColumn = column(QLatin1String("IsCompany"));
    int columns[std::size(kProperties)];
    for (std::size_t i = 0; i < std::size(kProperties); ++i) columns[i] = column(QLatin1String(kProperties[i]));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const qint64 id = rows->Fields(idColumn).AsLargeInt();
        log.AddContact(QString::number(id), rows->Fields(companyColumn).AsBoolean());
        for (std::size_t i = 0; i < std::size(kProperties); ++i)
            log.AddField(QString(), QLatin1String(kProperties[i]), rows->Fields(columns[i]).AsString());
        const QList<TStoredField> current = fields.value(id);
        for (const TStoredField& field : current) log.AddField(field.Section, field.Name, field.Value);
        for (const TStoredField& gone : lost.value(id)) {
            // A field removed and added again under the same names is no loss.
            const bool back = std::any_of(current.cbegin(), current.cend(), [&](const TStoredField& f) {
                return f.Section == gone.Section && f.Name == gone.Name;
            });
            if (!back) log.AddField(gone.Section, gone.Name, QString());
        }
    }
}

}  // namespace

void TChangeLogReader::ReadCreated() {
    WriteContacts(db_, *log_, &TChangeLogXml::OpenNewList,
                  {QString(), QStringLiteral("People.CreateDate>?"), {anchor_}}, nullptr);
}

void TChangeLogReader::ReadChanged() {
    // A contact without any field is found by its own row's change too.
    WriteContacts(db_, *log_, &TChangeLogXml::OpenUpdateList,
                  {QString(),
                   QStringLiteral("People.CreateDate<=? and (People.DateModified>? or exists (select 1 from "
                                  "SectionFields Changed where Changed.ContactId=People.Id and "
                                  "Changed.DateModified>?))"),
                   {anchor_, anchor_, anchor_}},
                  nullptr);
}

void TChangeLogReader::ReadLostFields() {
    WriteContacts(db_, *log_, &TChangeLogXml::OpenUpdateList,
                  // The log has no index: it is read once, not once for each contact.
                  {QStringLiteral("join (select distinct ContactId from FieldDeletionLog where ChangeTime>?) Lost "
                                  "on Lost.ContactId=People.Id"),
                   QString(),
                   {anchor_}},
                  &anchor_);
}
