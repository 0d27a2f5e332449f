#pragma once
// The contact sink on the legacy layout: what the contacts XML reader, the
// category XML and the importers write into a legacy book, made of the
// legacy data module's own statements (people, sections and fields keyed
// by name, PeopleCompany, PeopleCategory, ValidateRules, LayoutProfiles).
// legacy::TGDm owns one and hands it out as ContactSink().
//
// Ids are 64-bit at the interface and 32-bit in the book: an id out of
// range is refused with "'N' is not a valid id" before any statement runs.
//
// Sections have no ids on this layout. InsertSection answers a handle that
// stands for the contact and the section's name; InsertField with that
// handle stores the field under that name. Handles hold for the sections of
// the contact written last, which is how the reader writes them.
//
//   TXmlToContacts reader;  reader.SetContactSink(&legacy::GDm->ContactSink());

#include "DataAbstract.h"
#include "data/IntfContactSink.h"

#include <QHash>

namespace legacy {

class TGDm;

class TContactSink : public IContactSink {
public:
    explicit TContactSink(TGDm& dm) : dm_(dm) {}

    TDataModAbstract& Connection() override;

    bool FieldValueExists(const QString& value) override;
    qint64 FindPersonIdByName(const QString& fullName) override;
    qint64 FindCompanyIdByName(const QString& fullName) override;
    QList<qint64> PersonIdsByName(const QString& fullName) override;
    QList<qint64> PersonIdsByNameParts(const QString& fullName, const QString& givenName, const QString& surname,
                                       const QString& midName) override;
    // Four words or more give no parts, as the legacy split does.
    TNameParts SplitName(const QString& fullName) const override;
    QString PersonInitial(const QString& fullName, const TNameParts& parts) const override;

    TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                            const QString& MidName, const QString& Initial, const QString& Title,
                            const QString& Notes) override;
    TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) override;
    // The legacy layout's inserts of a contact (the row, PeopleCategory,
    // Sections and SectionFields by name, PeopleCompany for the links to
    // itself, the region mask and mailing section) in one EXECUTE BLOCK; a
    // contact too large for one, one by one behind a savepoint.
    TContactId InsertContact(const TNewContact& Contact) override;
    TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                             TContactId ContactId) override;
    // EAppError when the handle is not one of the contact's sections.
    TFieldId InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo, TSectionId SectionId,
                         TContactId ContactId) override;
    void SetContactTitle(TContactId ContactId, const QString& Title) override;
    void SetContactNotes(TContactId ContactId, const QString& Notes) override;
    // The legacy SetField by id: an empty value removes the fields of that name.
    void SetContactField(TContactId ContactId, const QString& SectionName, const QString& FieldName,
                         const QString& Value) override;
    void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) override;
    void SetContactLevelBit(TContactId ContactId, qint64 LevelBit) override;
    bool DeleteContact(TContactId ContactId) override;

    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany) override;
    void AddContactToCategory(TContactId contactId, qint64 categoryId) override;
    bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) override;
    qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64 id, const QString& name)>& fn) override;

    void DeleteAllPredefinedFields() override;
    bool PredefinedFieldExists(const QString& FieldName) override;
    // ValidateRules keeps no multi-line flag; AutoComplete is its r. A new
    // field has an empty Regx, an updated one keeps its own.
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
    QList<qint64> Ids(const QString& sql, const SqlParams& params);
    TContactId InsertContactRowByRow(const TNewContact& Contact);

    TGDm& dm_;
    // The sections of the contact written last: handle -> name.
    TLegacyId sectionsOf_ = 0;
    QHash<qint64, QString> sections_;
    qint64 lastHandle_ = 0;
    // The texts of InsertContact's blocks, by their rooms.
    QHash<quint64, QString> blockTexts_;
};

} // namespace legacy
