#pragma once
// The legacy layout behind the data interfaces the windows use: the contact
// row with its sections and fields, the categories a contact joins, the
// predefined data of ValidateRules and PredefinedSections, and the label
// groups row (the links of PeopleCompany are RelationshipStore.h's).
// legacy::TGDm owns one and hands it out as each interface (see IDataModule).
//
// Ids are 64-bit in the interfaces and 32-bit here: an id out of range is
// refused with EAppError before any statement runs.
//
// Sections and fields have no ids on this layout. A section is found by its
// contact and stored name, a field by its contact, stored section name,
// field name and value; where several rows answer to that, the stored order
// number tells them apart. Rows alike in all of these are alike in every
// column the editor shows, and a write changes exactly one of them. A write
// that cannot tell its row from another is refused; a row that is gone is
// reported, and nothing of the save stays.
//
//   legacy::TGDm dm;  ...  IContactData& contacts = dm.ContactData();
//   contacts.UpdateField(stored, "Home", "Phone", "555 1234", 0);   // inside a transaction

#include "DataAbstract.h"
#include "data/IntfDataModule.h"

namespace legacy {

class TGDm;

// The contact id as this layout keeps it; EAppError when it does not fit.
TLegacyId LegacyContactId(qint64 id);
TLegacyId LegacyCategoryId(qint64 id);

class TDataInterfaces : public IContactData,
                        public IContactCategories,
                        public IPredefinedData,
                        public ILabelGroups {
public:
    explicit TDataInterfaces(TGDm& dm) : dm_(dm) {}

    // ---- IContactData
    std::unique_ptr<TReadQuery> OpenContactRow(TContactId ContactId) override;
    TContactVersion ReadContactVersion(TContactId ContactId) override;
    void LockUnchangedContact(TContactId ContactId, const TContactVersion& Loaded) override;
    TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                            const QString& MidName, const QString& Initial, const QString& Title,
                            const QString& Notes) override;
    TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) override;
    void UpdatePerson(TContactId ContactId, const QString& FullName, const QString& Surname, const QString& GivenName,
                      const QString& MidName, const QString& Title, const QString& Notes,
                      const QString& Initial) override;
    void UpdateCompany(TContactId ContactId, const QString& FullName, const QString& Notes,
                       const QString& Initial) override;
    std::optional<TNameParts> SplitFullName(const QString& FullName) const override;
    // A deletion is logged when LogDeletion asks for it and the EnableSyncLog preference is on.
    bool DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText = nullptr) override;
    bool GetMailing(TContactId ContactId, QString& SectionName, qint64& OrgId) override;
    void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) override;
    QList<TSectionRecord> LoadContactSections(TContactId ContactId) override;
    TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                             TContactId ContactId) override;
    void UpdateSection(const TStoredSection& Section, const QString& SectionName, const QString& Notes,
                       int OrderNo) override;
    void DeleteSection(const TStoredSection& Section, bool ChangeLog) override;
    TFieldId InsertField(const TStoredSection& Section, const QString& FieldName, const QString& FieldValue,
                         int OrderNo) override;
    void UpdateField(const TStoredField& Field, const QString& SectionName, const QString& FieldName,
                     const QString& FieldValue, int OrderNo) override;
    void DeleteField(const TStoredField& Field) override;
    void LogFieldDeletion(TContactId ContactId, const QString& SectionName, const QString& FieldName) override;

    // ---- IContactCategories
    void AddContactToCategory(TContactId ContactId, qint64 CategoryId) override;

    // ---- IPredefinedData (ValidateRules keeps no multi-line flag; r is the auto-complete flag)
    TPredefinedCapabilities Capabilities() const override { return {.MultiLine = false, .AutoComplete = true}; }
    QStringList PredefinedSectionNames() override;
    QStringList PredefinedSectionFieldNames(const QString& SectionName) override;
    QStringList PredefinedFieldNames() override;
    void LoadPredefinedFieldNames() override;
    void LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                               bool& MultiLine) override;
    void ReloadValidateRules() override;
    QList<TPredefinedField> ReadPredefinedFields() override;
    QStringList FieldValueHistory(const QString& FieldName) override;
    QStringList TitleHistory() override;
    // A new field has an empty Regx; an edited one keeps its own.
    void InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                               bool AutoComplete, bool MultiLine) override;
    void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName, const QString& FieldType,
                               const QString& FieldAction, bool AutoComplete, bool MultiLine) override;
    void DeletePredefinedField(const QString& FieldName) override;
    void DeletePredefinedSection(const QString& SectionName) override;
    void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) override;
    void ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                  const QList<TPredefinedSectionField>& Fields) override;

    // ---- ILabelGroups (the OrvendLabels row of Profiles)
    bool LabelsProfileExists() override;
    QString GetLabelsProfile() override;
    void SaveLabelsProfile(const QString& Xml) override;

private:
    // The condition (after "where") that picks the stored field, with its
    // parameters; Alike tells that several rows alike in every shown column
    // answer to it. Raises EAppError when none does, or when none of several
    // has the stored order number.
    QString PickField(const TStoredField& Field, SqlParams& Params, bool& Alike);
    // The same for a section (SharesItsName: another section has its name);
    // several sections of one name and order number are refused.
    QString PickSection(const TStoredSection& Section, SqlParams& Params, bool& SharesItsName);

    TGDm& dm_;
};

} // namespace legacy
