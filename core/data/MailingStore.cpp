/*
 * Reads where a contact's postal address comes from and turns the stored fields into address
 * parts. A contact names either a section of its own or a company that lends its address, and the
 * lookup follows lenders until one names a section. The walk and the choice rule are free
 * functions over a set of callbacks, which Rows() binds to this store's queries. The store's reads
 * share the one QryRead of db_, so each method takes its values out before another read is opened.
 */
#include "data/MailingStore.h"

#include "data/ContactLookups.h"

#include <QSet>

// Types match exactly, in lower case, and an unknown type leaves the parts as they are. Only
// ExtendedAddress and Street gather several values; for the others the last value wins, even an
// empty one.
void AddAddressPart(TAddressParts& parts, const QString& type, const QString& value, int addressOrder) {
    // Orders 0 and 2 append, any other puts the new line in front: streets "Main St 1" then "Floor
    // 2" give "Main St 1, Floor 2" for 0 and "Floor 2, Main St 1" for 1.
    const bool append = addressOrder == 0 || addressOrder == 2;
    // Several lines of one part: an empty line adds nothing, in either order.
    const auto join = [&](QString& part) {
        if (value.isEmpty()) return;
        if (part.isEmpty()) part = value;
        else part = append ? part + QStringLiteral(", ") + value : value + QStringLiteral(", ") + part;
    };
    if (type == u"address") parts.Address = value;
    else if (type == u"extadr") join(parts.ExtendedAddress);
    else if (type == u"street") join(parts.Street);
    else if (type == u"city") parts.City = value;
    else if (type == u"region") parts.Region = value;
    else if (type == u"zip") parts.Zip = value;
    else if (type == u"nation") parts.Nation = value;
    else if (type == u"geo") parts.Geo = value;
}

QString TMailingStore::JoinWithComma(const QString& first, const QString& second) {
    if (first.isEmpty()) return second;
    return first + QStringLiteral(", ") + second;
}

// Section names come first, then linked companies as "id=name", and sectionCount marks the border.
// With sections Home and Work and company 7, the list is "Home", "Work", "7=Acme" and sectionCount
// is 2.
QStringList TMailingStore::GetMailingSources(qint64 contactId, int& sectionCount) {
    QStringList sources;
    db_.OpenRead(QStringLiteral("select name from sections where contactId=?"), {contactId});
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next())
        sources << db_.QryRead->FieldByName(QStringLiteral("Name")).AsString();
    // Taken before the companies are added, as the list alone no longer tells the two kinds apart.
    sectionCount = int(sources.size());
    db_.OpenRead(
        QStringLiteral("select id, fullname from people, contactsRelationships where isCompany=1 and id=other and "
                       "contactId=?"),
        {contactId});
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next())
        sources << QString::number(db_.QryRead->FieldByName(QStringLiteral("Id")).AsLargeInt()) + u'=' +
                       db_.QryRead->FieldByName(QStringLiteral("FullName")).AsString();
    return sources;
}

// False when the contact has no row; mailing and mailingIsOrg then keep what the caller put in
// them.
bool TMailingStore::GetMailing(qint64 contactId, QString& mailing, qint64& mailingIsOrg) {
    if (db_.OpenRead(QStringLiteral("select Mailing, MailingIsOrg from people where Id=?"), {contactId}) == 0)
        return false;
    mailing = db_.QryRead->FieldByName(QStringLiteral("Mailing")).AsString();
    mailingIsOrg = db_.QryRead->FieldByName(QStringLiteral("MailingIsOrg")).AsLargeInt();
    return true;
}

// If 5 borrows from 7 and 7 from 9, whose section is "Office", the result is the map fields of 9's
// "Office", with mailing "Office" and orgName the name of 7. On false, mailing and orgName may
// still hold what the walk had read so far.
bool FollowMailingFields(const TMailingRows& rows, qint64 contactId, QStringList& names, QStringList& values,
                         QString& mailing, QString& orgName) {
    orgName.clear();
    // Companies may lend each other their address; a chain that comes back
    // to a contact already on it has no address.
    QSet<qint64> chain;
    qint64 id = contactId;
    while (true) {
        chain.insert(id);
        qint64 lender = 0;
        if (!rows.Mailing(id, mailing, lender)) return false;
        // A section counts only where there is no lender; a contact with both is followed to its
        // lender.
        if (lender == 0 && !mailing.isEmpty()) return rows.MapFields(id, mailing, names, values);
        // Ends the walk when there is neither section nor lender, or when the lender was visited
        // already, which includes a contact that lends to itself. Without the chain test such a
        // loop would never end.
        if (lender == 0 || chain.contains(lender)) return false;
        // The name of the company that gives the address, as the first link names it.
        if (id == contactId) orgName = rows.ContactName(lender);
        id = lender;
    }
}

// Looks one step only: it gives the choice stored with the contact itself, whether or not an
// address can be reached through it.
bool StoredMailingChoice(const TMailingRows& rows, qint64 contactId, QString& mailing, QString& orgName) {
    orgName.clear();
    qint64 lender = 0;
    if (!rows.Mailing(contactId, mailing, lender)) return false;
    // The company's choice stands over the section, as in following the address.
    if (lender != 0) orgName = rows.ContactName(lender);
    // The section is dropped only when the lender has a name; with an empty name the stored
    // section remains the choice.
    if (!orgName.isEmpty()) mailing.clear();
    return !mailing.isEmpty() || !orgName.isEmpty();
}

// The callbacks hold this store's pointer, so the rows must not be used after the store is gone.
// Their order has to match the members of TMailingRows.
TMailingRows TMailingStore::Rows() {
    return {
        [this](qint64 id, QString& section, qint64& lender) { return GetMailing(id, section, lender); },
        [this](qint64 id, const QString& section, QStringList& n, QStringList& v) {
            return GetMapFieldsOfSection(id, section, n, v);
        },
        [this](qint64 id) { return lookups_.GetContactName(id); },
    };
}

bool TMailingStore::GetMailingFields(qint64 contactId, QStringList& names, QStringList& values, QString& mailing,
                                     QString& orgName) {
    return FollowMailingFields(Rows(), contactId, names, values, mailing, orgName);
}

bool TMailingStore::GetMailingChoice(qint64 contactId, QString& mailing, QString& orgName) {
    return StoredMailingChoice(Rows(), contactId, mailing, orgName);
}

// Adds to names and values in step without clearing them, so entry i of one belongs to entry i of
// the other when both start equally long. Fields without a predefined field of action "map" fall
// out through the join.
bool TMailingStore::GetMapFieldsOfSection(qint64 contactId, const QString& sectionName, QStringList& names,
                                          QStringList& values) {
    db_.OpenRead(
        QStringLiteral("select SectionFields.FieldName, PredefinedFields.FieldType,sectionfields.FieldValue from "
                       "sectionfields,  PredefinedFields, Sections  where SectionFields.ContactId=Sections.ContactId "
                       "and SectionFields.SectionId=Sections.Id and sectionfields.FieldName=PredefinedFields.fieldname "
                       "and FieldAction='map'  and Sections.ContactId=? and Sections.Name=? order by "
                       "sectionfields.orderno"),
        {contactId, sectionName});
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next()) {
        names << db_.QryRead->FieldByName(QStringLiteral("FieldName")).AsString();
        values << db_.QryRead->FieldByName(QStringLiteral("FieldValue")).AsString();
    }
    // Tells whether this query gave rows, not whether the lists hold anything, since they may have
    // been filled before.
    return !db_.QryRead->IsEmpty();
}

// The rows arrive by orderno, and that order decides how repeated street and extadr lines are
// joined.
bool TMailingStore::GetAddressFields(qint64 contactId, const QString& sectionName, int addressOrder,
                                     TAddressParts& parts) {
    // Clears the parts first, so nothing of an earlier contact remains when no row is found.
    parts = TAddressParts();
    db_.OpenRead(
        QStringLiteral("select sectionfields.FieldValue, PredefinedFields.FieldType from sectionfields,  "
                       "PredefinedFields, sections where SectionFields.ContactId=Sections.ContactId and "
                       "SectionFields.SectionId=Sections.Id  and sectionfields.FieldName=PredefinedFields.fieldname "
                       "and FieldAction='map' and Sections.ContactId=? and Sections.Name=? order by "
                       "sectionfields.orderno"),
        {contactId, sectionName});
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next())
        AddAddressPart(parts, db_.QryRead->FieldByName(QStringLiteral("FieldType")).AsString(),
                       db_.QryRead->FieldByName(QStringLiteral("FieldValue")).AsString(), addressOrder);
    return !db_.QryRead->IsEmpty();
}

// Takes image fields from all sections of the contact, sorted by the predefined field's type
// rather than by their place in a section.
void TMailingStore::GetImageFieldValues(qint64 contactId, QStringList& list) {
    list.clear();
    db_.OpenRead(
        QStringLiteral("select fieldvalue from sectionfields, PredefinedFields where "
                       "sectionfields.fieldname=PredefinedFields.fieldname and fieldaction='image' and contactId=? "
                       "order by fieldtype"),
        {contactId});
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next())
        list << db_.QryRead->FieldByName(QStringLiteral("fieldvalue")).AsString();
}
