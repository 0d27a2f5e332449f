#pragma once
// Lookups of one contact on a legacy book, under the 64-bit ids of the
// interface: what the main window's commands read of the contact they act
// on. An id beyond the book's 32-bit range names no contact of it.
//
//   legacy::TContactLookups lookups(dm);
//   const qint64 id = lookups.FindPersonIdByName("Ann Lee");   // -1 when none

#include "data/IntfContactLookups.h"

namespace legacy {

class TGDm;

class TContactLookups : public IContactLookups {
public:
    explicit TContactLookups(TGDm& dm) : dm_(dm) {}

    QString GetContactName(qint64 contactId) override;
    QDateTime GetDateFieldValue(qint64 contactId, const QString& fieldName) override;
    qint64 FindPersonIdByName(const QString& fullName) override;
    qint64 FindCompanyIdByName(const QString& fullName) override;
    bool GetIsCompany(qint64 contactId, bool& isCompany) override;

private:
    TGDm& dm_;
};

} // namespace legacy
