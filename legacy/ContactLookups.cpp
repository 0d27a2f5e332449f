#include "ContactLookups.h"

#include "DmG.h"

#include <limits>

namespace legacy {

namespace {
bool InRange(qint64 id) {
    return id >= std::numeric_limits<TLegacyId>::min() && id <= std::numeric_limits<TLegacyId>::max();
}
} // namespace

QString TContactLookups::GetContactName(qint64 contactId) {
    return InRange(contactId) ? dm_.GetContactName(TLegacyId(contactId)) : QString();
}

QDateTime TContactLookups::GetDateFieldValue(qint64 contactId, const QString& fieldName) {
    if (!InRange(contactId)) return {};
    const QDate date = dm_.GetDateFieldValue(TLegacyId(contactId), fieldName);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

qint64 TContactLookups::FindPersonIdByName(const QString& fullName) { return dm_.FindPersonIdByName(fullName); }
qint64 TContactLookups::FindCompanyIdByName(const QString& fullName) { return dm_.FindCompanyIdByName(fullName); }

bool TContactLookups::GetIsCompany(qint64 contactId, bool& isCompany) {
    return InRange(contactId) && dm_.GetIsCompany(TLegacyId(contactId), isCompany);
}

} // namespace legacy
