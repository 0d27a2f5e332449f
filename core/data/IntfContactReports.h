#pragma once
// The report query of the printed contact lists: one row per stored field of
// the listed contacts, grouped by contact, then by section order, then by
// field order, and one row whose section and field columns are null for a
// listed contact without fields (every listed contact is printed), with the columns FullName, Title, Notes, Initial, Id, Name
// (the section), SectionOrder, SectionMemo, FieldName, FieldValue and
// FieldOrder, each readable as text (TContactReport::RowsOf). Each book
// layout reads it from its own tables.
// The people list's report (isCompany false) shows "Surname, GivenName" and
// orders by those while the list-by-surname preference is on.
//
//   TReportSimple report(TContactReport::RowsOf(reports.PrepareContactsReport(u"12,15"_qs, false)));

#include "data/ContactRecords.h"

#include <QList>
#include <QString>

class TReadQuery;

class IContactReports {
public:
    virtual ~IContactReports() = default;
    // The rows of the contacts whose ids (decimal, joined by commas) are
    // given; the query stays open until the next call. An id that is not a
    // number refuses the call (EAppError).
    virtual TReadQuery& PrepareContactsReport(const QString& ids, bool isCompany) = 0;
    // Only the fields named by the (section, field) pairs, which are bound
    // as values; a contact with none of them, and every contact when no pair
    // is given, comes as its one row without a field.
    virtual TReadQuery& PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields,
                                                      bool isCompany) = 0;
};
