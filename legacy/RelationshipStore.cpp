/*
 * Reads and changes the directed links between contacts, holding no state beyond the data module.
 * Interface ids pass through Id() while a call's arguments are built. Reading follows a link from
 * either end, with Main or SubEntry as the fixed side. Both renaming methods share RenameLink and
 * differ in which contact they pass as Main.
 */
#include "RelationshipStore.h"

#include "DataInterfaces.h"
#include "DmG.h"
#include "data/ContactLookups.h"

namespace legacy {

namespace {
TLegacyId Id(TContactId id) { return LegacyContactId(id.Value); }
} // namespace

TRepeatedLink TRelationshipStore::RepeatedLinks() const {
    return dm_.EnableMultiRel() ? TRepeatedLink::RefuseSameName : TRepeatedLink::RefuseSameContact;
}

QStringList TRelationshipStore::RelationshipNames() {
    // The test against '' drops null names too, since a comparison with null is not true in SQL.
    const auto q = dm_.OpenQuery(QStringLiteral("select distinct Relat from PeopleCompany where Relat <> '' order by "
                                                "Relat"));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << q->FieldByName(QStringLiteral("Relat")).AsString();
    return names;
}

// ContactId is the Main side; Companies picks either companies or people. The join leaves out a
// link whose SubEntry has no row in People.
QList<TRelationLink> TRelationshipStore::LinksFromContact(TContactId ContactId, bool Companies) {
    const auto q = dm_.OpenQuery(QStringLiteral("select PeopleCompany.SubEntry, PeopleCompany.Relat as Relationship, "
                                                "People.FullName, "
                                                "People.IsCompany from PeopleCompany, People where "
                                                "PeopleCompany.Main=? and PeopleCompany.SubEntry=People.Id and "
                                                "People.IsCompany=? order by People.FullName"),
                                 {Id(ContactId), Companies ? 1 : 0});
    return RelationLinks(*q, QStringLiteral("SubEntry"));
}

// The opposite direction: ContactId is the SubEntry side, so the other contact's id comes from
// Main. People (0) and companies (1) share one list, people first.
QList<TRelationLink> TRelationshipStore::LinksToContact(TContactId ContactId) {
    const auto q = dm_.OpenQuery(QStringLiteral("select PeopleCompany.Main, PeopleCompany.Relat as Relationship, "
                                                "People.FullName, "
                                                "People.IsCompany from PeopleCompany, People where "
                                                "PeopleCompany.SubEntry=? and PeopleCompany.Main=People.Id "
                                                "order by People.IsCompany, People.FullName"),
                                 {Id(ContactId)});
    return RelationLinks(*q, QStringLiteral("Main"));
}

void TRelationshipStore::AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    dm_.AddRelationship(Id(ContactId), Id(OtherId), Relationship);
}

void TRelationshipStore::DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    dm_.DeleteRelationship(Id(ContactId), Id(OtherId), Relationship);
}

namespace {
// Main's link to SubEntry named Old (or without a name) takes the name.
void RenameLink(TGDm& dm, const QString& name, const QString& old, TLegacyId main, TLegacyId subEntry) {
    // The name "-1" means no change; the callers have converted both ids by then, so one out of
    // range raises even so.
    if (name == QLatin1String("-1")) return;
    // Null needs its own test, as Relat=? does not match it. With old "Owner" and name "Partner",
    // links from 7 to 9 named "Owner" or null become "Partner", while one named "Friend" stays.
    dm.ExecSql(QStringLiteral("update PeopleCompany set Relat=? where Main=? and  SubEntry= ? and (Relat=? or Relat is "
                              "null)"),
               {name, main, subEntry, old});
}
} // namespace

void TRelationshipStore::UpdateLinkRelationship(const QString& Relationship, const QString& Old,
                                                TContactId ContactId, TContactId OtherId) {
    RenameLink(dm_, Relationship, Old, Id(ContactId), Id(OtherId));
}

// Renames the link running the other way: OtherId is Main here. OtherId 9 and ContactId 7 change
// the row with Main 9 and SubEntry 7, leaving the one from 7 to 9 alone.
void TRelationshipStore::UpdateAssociatedRelationship(const QString& Relationship, const QString& Old,
                                                      TContactId OtherId, TContactId ContactId) {
    RenameLink(dm_, Relationship, Old, Id(OtherId), Id(ContactId));
}

QString TRelationshipStore::GetContactName(TContactId ContactId) { return dm_.GetContactName(Id(ContactId)); }

bool TRelationshipStore::GetIsCompany(TContactId ContactId, bool& IsCompany) {
    return dm_.GetIsCompany(Id(ContactId), IsCompany);
}

qint64 TRelationshipStore::SelectedPersonId() const { return dm_.SelectedPersonId; }
qint64 TRelationshipStore::SelectedCompanyId() const { return dm_.SelectedCompanyId; }

} // namespace legacy
