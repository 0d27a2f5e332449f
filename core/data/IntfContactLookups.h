#pragma once
// Lookups of one contact by its id or its name: what the main window's
// commands read of the contact they act on (the calendar export, the jump
// from a field's value to the contact it names, the automation object).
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
    // The value of the contact's first field of that name as it is stored; empty when it has none.
    virtual QString GetFieldText(qint64 contactId, const QString& fieldName) = 0;
    virtual qint64 FindPersonIdByName(const QString& fullName) = 0;    // -1 when none
    virtual qint64 FindCompanyIdByName(const QString& fullName) = 0;   // -1 when none
    // False for a missing contact, leaving isCompany as it was.
    virtual bool GetIsCompany(qint64 contactId, bool& isCompany) = 0;
};
