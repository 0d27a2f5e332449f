#pragma once
// The links between contacts as the editor's relationship tabs show and
// change them: ContactId lists OtherId among its related contacts under a
// relationship name (empty when it has none).
//
//   for (const TRelationLink& link : dm.Relationships().LinksFromContact(TContactId(7), true)) ...

#include "data/ContactRecords.h"
#include "data/ContactTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// What linking does when the contact's list shows the other contact already.
enum class TRepeatedLink {
    // The new name joins the old one ("Owner, CEO"); the same name again changes nothing.
    JoinNames,
    // A further link under another name; the same name again is refused.
    RefuseSameName,
    // Refused, before a name is asked.
    RefuseSameContact,
};

class IRelationships {
public:
    virtual ~IRelationships() = default;

    // How this book takes a second link between the same two contacts.
    virtual TRepeatedLink RepeatedLinks() const = 0;
    // The relationship names stored, each once, none empty, in the store's order.
    virtual QStringList RelationshipNames() = 0;

    // The companies (Companies) or persons ContactId lists, by name.
    virtual QList<TRelationLink> LinksFromContact(TContactId ContactId, bool Companies) = 0;
    // The contacts that list ContactId, persons first, by name.
    virtual QList<TRelationLink> LinksToContact(TContactId ContactId) = 0;
    // "-1" (the relationship dialog's cancel) and a link to itself add nothing.
    virtual void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) = 0;
    // The link named Relationship (or without a name).
    virtual void DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) = 0;
    // Names the link from ContactId to OtherId that was named Old: where
    // links repeat (RefuseSameName) that one (and one without a name), else
    // every link between the two.
    virtual void UpdateLinkRelationship(const QString& Relationship, const QString& Old, TContactId ContactId,
                                        TContactId OtherId) = 0;
    // Names the link from OtherId to ContactId that was named Old (or had no name).
    virtual void UpdateAssociatedRelationship(const QString& Relationship, const QString& Old, TContactId OtherId,
                                              TContactId ContactId) = 0;
    // The full name; empty when the contact is gone.
    virtual QString GetContactName(TContactId ContactId) = 0;
    // False when the contact is gone.
    virtual bool GetIsCompany(TContactId ContactId, bool& IsCompany) = 0;
    // The contacts chosen in the people and companies lists (-1: none).
    virtual qint64 SelectedPersonId() const = 0;
    virtual qint64 SelectedCompanyId() const = 0;
};
