#pragma once
// The links between contacts on the legacy layout: the rows of
// PeopleCompany(Main, SubEntry, Relat), where Main lists SubEntry among its
// related contacts under the name Relat (null for a link of an old book).
// legacy::TGDm owns one and hands it out as IRelationships.
//
// Ids are 64-bit in the interface and 32-bit here: an id out of range is
// refused with EAppError before any statement runs.
//
//   legacy::TGDm dm;  ...  IRelationships& links = dm.Relationships();
//   links.AddRelationship("Owner", TContactId(7), TContactId(9));   // 7 is "Owner" of 9

#include "data/IntfRelationships.h"

namespace legacy {

class TGDm;

class TRelationshipStore : public IRelationships {
public:
    explicit TRelationshipStore(TGDm& dm) : dm_(dm) {}

    // RefuseSameName with the settings' EnableMultiRel on, else RefuseSameContact.
    TRepeatedLink RepeatedLinks() const override;
    // The names of "select distinct Relat from PeopleCompany", by Relat.
    QStringList RelationshipNames() override;
    QList<TRelationLink> LinksFromContact(TContactId ContactId, bool Companies) override;
    QList<TRelationLink> LinksToContact(TContactId ContactId) override;
    void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    // The link named Relationship and one without a name go together.
    void DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    // The link named Old and one without a name take the new name.
    void UpdateLinkRelationship(const QString& Relationship, const QString& Old, TContactId ContactId,
                                TContactId OtherId) override;
    void UpdateAssociatedRelationship(const QString& Relationship, const QString& Old, TContactId OtherId,
                                      TContactId ContactId) override;
    QString GetContactName(TContactId ContactId) override;
    bool GetIsCompany(TContactId ContactId, bool& IsCompany) override;
    qint64 SelectedPersonId() const override;
    qint64 SelectedCompanyId() const override;

private:
    TGDm& dm_;
};

} // namespace legacy
