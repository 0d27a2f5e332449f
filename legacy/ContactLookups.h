#pragma once
// Lookups of one contact on a legacy book, under the 64-bit ids of the
// interface: what the main window's commands read of the contact they act
// on. An id beyond the book's 32-bit range names no contact of it. Also
// the report query of the print commands, on the data module's report
// query (TGDm::PeopleReport), under the list-by-surname preference the
// data module's lists follow.
//
//   legacy::TContactLookups lookups(dm);
//   const qint64 id = lookups.FindPersonIdByName("Ann Lee");   // -1 when none
//   TReadQuery& rows = lookups.PrepareContactsReport(u"3,7"_qs, false);

#include "data/IntfContactLookups.h"
#include "data/IntfContactReports.h"

namespace legacy {

class TGDm;

class TContactLookups : public IContactLookups, public IContactReports {
public:
    explicit TContactLookups(TGDm& dm) : dm_(dm) {}

    QString GetContactName(qint64 contactId) override;
    QDateTime GetDateFieldValue(qint64 contactId, const QString& fieldName) override;
    QString GetFieldText(qint64 contactId, const QString& fieldName) override;
    qint64 FindPersonIdByName(const QString& fullName) override;
    qint64 FindCompanyIdByName(const QString& fullName) override;
    bool GetIsCompany(qint64 contactId, bool& isCompany) override;

    // An id beyond the 32-bit range refuses the call, as one that is not a number does.
    TReadQuery& PrepareContactsReport(const QString& ids, bool isCompany) override;
    TReadQuery& PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields,
                                              bool isCompany) override;

private:
    TGDm& dm_;
};

} // namespace legacy
