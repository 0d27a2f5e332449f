#pragma once
// Mailing addresses and the assembly of postal addresses from a section's map
// fields; a company may lend a contact its address.
//
//   TAddressParts parts;
//   if (GDm->Mailing().GetAddressFields(id, "Home", addressOrder, parts)) use(parts.City);

#include "data/ContactRecords.h"
#include "db/DataAbstract.h"

#include <QStringList>

#include <functional>

class TContactLookups;

// One step of assembling a postal address: the value of one of a section's
// map fields goes into the part its predefined field's type names ("address",
// "extadr", "street", "city", "region", "zip", "nation", "geo"; other types
// add nothing). Extended address and street lines join with ", " (an empty
// line adds nothing), later lines behind for addressOrder 0 and 2, in front
// for 1, 3 and unknown values; the other parts keep the last value. Fed the
// map fields in field order, it gives what GetAddressFields gives.
void AddAddressPart(TAddressParts& parts, const QString& type, const QString& value, int addressOrder);

// The rows a layout supplies for following a contact's mailing address.
struct TMailingRows {
    // The contact's mailing section and the company that lends its address
    // (0: none); false when there is no such contact.
    std::function<bool(qint64 id, QString& mailing, qint64& lender)> Mailing;
    // Appends the map fields of the contact's section, in field order; false when it has none.
    std::function<bool(qint64 id, const QString& section, QStringList& names, QStringList& values)> MapFields;
    std::function<QString(qint64 id)> ContactName;
};

// The map fields of the contact's mailing address, following the companies
// that lend theirs; false on a chain of links that comes back to a contact
// already on it. orgName: the company the contact's own link names.
bool FollowMailingFields(const TMailingRows& rows, qint64 contactId, QStringList& names, QStringList& values,
                         QString& mailing, QString& orgName);
// The contact's mailing choice as stored, whether it gives an address or
// not: its section's name, or the name of the company its own link names
// (mailing empty then); false when it made none.
bool StoredMailingChoice(const TMailingRows& rows, qint64 contactId, QString& mailing, QString& orgName);

class TMailingStore {
public:
    TMailingStore(TDataModAbstract& db, TContactLookups& lookups) : db_(db), lookups_(lookups) {}

    // Second when first is empty, else first, ", " and second.
    static QString JoinWithComma(const QString& first, const QString& second);
    // The contact's section names, then "id=name" for each linked company.
    QStringList GetMailingSources(qint64 contactId, int& sectionCount);
    bool GetMailing(qint64 contactId, QString& mailing, qint64& mailingIsOrg);
    // The map fields of the chosen mailing address, following company links;
    // false on a link chain that loops. orgName: the company that lends it.
    bool GetMailingFields(qint64 contactId, QStringList& names, QStringList& values, QString& mailing,
                          QString& orgName);
    // The choice as stored (StoredMailingChoice).
    bool GetMailingChoice(qint64 contactId, QString& mailing, QString& orgName);
    // Appends to the lists.
    bool GetMapFieldsOfSection(qint64 contactId, const QString& sectionName, QStringList& names,
                               QStringList& values);
    // addressOrder is the AddressOrder preference: 1, 3 and unknown values put
    // further street and extended lines in front.
    bool GetAddressFields(qint64 contactId, const QString& sectionName, int addressOrder, TAddressParts& parts);
    void GetImageFieldValues(qint64 contactId, QStringList& list);

private:
    TMailingRows Rows();

    TDataModAbstract& db_;
    TContactLookups& lookups_;
};
