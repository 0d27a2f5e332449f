#pragma once
// Persons into companies and back, for a selection of a contact list.
//
//   conversion.ConvertContacts(ids, true);   // the people of ids become companies

#include <QList>

class IContactConversion {
public:
    virtual ~IContactConversion() = default;

    // Every contact of the list becomes a company (or a person), keeping its
    // categories and the links to it; one transaction: when one fails, all
    // stay as they were.
    virtual void ConvertContacts(const QList<qint64>& ContactIds, bool ToCompany) = 0;
};
