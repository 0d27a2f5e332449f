#pragma once
// Lookups of one contact by its id: what the calendar export reads of each
// chosen contact besides its contacts XML document.
//
//   const QDateTime birthday = lookups.GetDateFieldValue(id, StationSettings->BirthdayField);

#include <QDateTime>
#include <QString>

class IContactLookups {
public:
    virtual ~IContactLookups() = default;
    virtual QString GetContactName(qint64 contactId) = 0;
    // A "yyyy-mm-dd" field value; an invalid date-time when missing or no date.
    virtual QDateTime GetDateFieldValue(qint64 contactId, const QString& fieldName) = 0;
};
