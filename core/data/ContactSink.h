/*
 * Puts the separate contact stores behind the single IContactSink interface, so that a reader of
 * contacts needs no knowledge of which store does what. The sink holds only references: the
 * constructor binds them and each call goes through one of them. A contact can be stored in one
 * call to InsertContact, or step by step, where the contact comes first, then its sections, then
 * their fields, because each step needs the id returned by the one before. Categories,
 * relationships and mailing also take an existing contact id.
 */
#pragma once
// The contact sink on the current layout, over the contact writes, the
// lookups, the category store and the predefined store.
//
//   TXmlToContacts reader;  reader.SetContactSink(&GDm->ContactSink());

#include "data/IntfContactSink.h"

class TCategoryStore;
class TContactLookups;
class TContactWrites;
class TDataModAbstract;
class TPredefinedStore;

// Reference members rule out assignment, and a copy would work on the same five objects as the
// original.
class TContactSink : public IContactSink {
public:
    // Keeps the addresses of what it is given and owns none of it, so all five objects must
    // outlive the sink. The members are initialised in the order they are declared below; keep
    // both lists in step.
    TContactSink(TDataModAbstract& db, TContactWrites& writes, TContactLookups& lookups, TCategoryStore& categories,
                 TPredefinedStore& predefined)
        : db_(db), writes_(writes), lookups_(lookups), categories_(categories), predefined_(predefined) {}

    // Hands out the same object that SetContactLevelBit writes through. Ownership stays where it
    // was.
    TDataModAbstract& Connection() override { return db_; }

    bool FieldValueExists(const QString& value) override;
    qint64 FindPersonIdByName(const QString& fullName) override;
    qint64 FindCompanyIdByName(const QString& fullName) override;
    QList<qint64> PersonIdsByName(const QString& fullName) override;
    QList<qint64> PersonIdsByNameParts(const QString& fullName, const QString& givenName, const QString& surname,
                                       const QString& midName) override;
    TNameParts SplitName(const QString& fullName) const override;
    QString PersonInitial(const QString& fullName, const TNameParts& parts) const override;

    TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                            const QString& MidName, const QString& Initial, const QString& Title,
                            const QString& Notes) override;
    TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) override;
    TContactId InsertContact(const TNewContact& Contact) override;
    TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                             TContactId ContactId) override;
    TFieldId InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo, TSectionId SectionId,
                         TContactId ContactId) override;
    void SetContactTitle(TContactId ContactId, const QString& Title) override;
    void SetContactNotes(TContactId ContactId, const QString& Notes) override;
    // Changes the first field of that name in the section, creates it when there is none, and
    // deletes it when Value is empty.
    void SetContactField(TContactId ContactId, const QString& SectionName, const QString& FieldName,
                         const QString& Value) override;
    // Accepts the same id twice, which stores a link of the contact to itself.
    void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) override;
    void SetContactLevelBit(TContactId ContactId, qint64 LevelBit) override;
    // Returns false when the deletion fails with an exception of the program or the standard
    // library.
    bool DeleteContact(TContactId ContactId) override;

    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany) override;
    void AddContactToCategory(TContactId contactId, qint64 categoryId) override;
    bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) override;
    qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64 id, const QString& name)>& fn) override;

    void DeleteAllPredefinedFields() override;
    bool PredefinedFieldExists(const QString& FieldName) override;
    void InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                               bool AutoComplete, bool MultiLine) override;
    void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName, const QString& FieldType,
                               const QString& FieldAction, bool AutoComplete, bool MultiLine) override;
    void DeleteAllPredefinedSections() override;
    void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) override;
    void DeleteAllLayoutProfiles() override;
    void InsertLayoutProfile(const QString& Name, const QString& Profile) override;
    void SaveLabelGroups(const QString& Xml) override;

private:
    // Used directly only by Connection() and SetContactLevelBit; the other methods reach the
    // database through the stores.
    TDataModAbstract& db_;
    TContactWrites& writes_;
    TContactLookups& lookups_;
    TCategoryStore& categories_;
    TPredefinedStore& predefined_;
};
