/*
 * Answers lookups and report requests on a legacy book by forwarding them to the data module once
 * the ids fit its 32-bit range. A single id out of range reads as a contact that is not there,
 * while a list holding one is refused whole. Both report methods prepare the data module's one
 * report query and return it, so callers share its state.
 */
#include "ContactLookups.h"

#include "DmG.h"

#include <limits>

namespace legacy {

namespace {
// Tested before the cast: 4294967299 would otherwise narrow to 3 and read another contact.
bool InRange(qint64 id) {
    return id >= std::numeric_limits<TLegacyId>::min() && id <= std::numeric_limits<TLegacyId>::max();
}

// The ids of the comma text, each parsed as a number and within the legacy range.
QStringList ReportIds(const QString& text) {
    QStringList ids;
    for (const qint64 id : ParseLegacyIdText(text)) ids << QString::number(id);
    return ids;
}
} // namespace

QString TContactLookups::GetContactName(qint64 contactId) {
    return InRange(contactId) ? dm_.GetContactName(TLegacyId(contactId)) : QString();
}

QDateTime TContactLookups::GetDateFieldValue(qint64 contactId, const QString& fieldName) {
    if (!InRange(contactId)) return {};
    const QDate date = dm_.GetDateFieldValue(TLegacyId(contactId), fieldName);
    // A valid date becomes midnight of that day; an invalid one stays invalid.
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QString TContactLookups::GetFieldText(qint64 contactId, const QString& fieldName) {
    return InRange(contactId) ? dm_.GetFieldText(TLegacyId(contactId), fieldName) : QString();
}

qint64 TContactLookups::FindPersonIdByName(const QString& fullName) { return dm_.FindPersonIdByName(fullName); }
qint64 TContactLookups::FindCompanyIdByName(const QString& fullName) { return dm_.FindCompanyIdByName(fullName); }

bool TContactLookups::GetIsCompany(qint64 contactId, bool& isCompany) {
    // Out of range gives false before the call and leaves isCompany untouched.
    return InRange(contactId) && dm_.GetIsCompany(TLegacyId(contactId), isCompany);
}

TReadQuery& TContactLookups::PrepareContactsReport(const QString& ids, bool isCompany) {
    dm_.PrepareContactsReport(ReportIds(ids), isCompany);
    return dm_.PeopleReport();
}

TReadQuery& TContactLookups::PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields,
                                                           bool isCompany) {
    const QStringList parsed = ReportIds(ids);
    QList<QPair<QString, QString>> pairs;
    for (const TSectionFieldName& f : fields) pairs.append({f.Section, f.Field});
    dm_.PrepareContactsReportFiltered(parsed, pairs, isCompany);
    return dm_.PeopleReport();
}

} // namespace legacy
