#pragma once
// Predefined fields and sections, the layout profiles and the label groups
// row: the data that shapes the editor's rows and menus.
//
//   TReadQuery& sections = GDm->Predefined().OpenPredefinedSections();
//   for (sections.First(); !sections.Eof(); sections.Next()) ...

#include "data/IntfLabelGroups.h"
#include "data/IntfLayoutProfiles.h"
#include "data/IntfPredefinedData.h"
#include "db/DataAbstract.h"

#include <QList>
#include <QStringList>

#include <memory>

// The predefined fields of the rows of q (FieldName, FieldType, FieldAction,
// AutoComplete and MultiLine, the flags as 1 for set).
QList<TPredefinedField> PredefinedFieldsOf(TReadQuery& rows);

class TPredefinedStore : public IPredefinedData, public ILabelGroups, public ILayoutProfiles {
public:
    explicit TPredefinedStore(TDataModAbstract& db);

    // Every flag of a predefined field has its column here.
    TPredefinedCapabilities Capabilities() const override { return {}; }
    QStringList PredefinedSectionNames() override;
    QStringList PredefinedSectionFieldNames(const QString& SectionName) override;
    QStringList PredefinedFieldNames() override { return PredefinedFieldNames_; }
    QList<TPredefinedField> ReadPredefinedFields() override;
    QStringList FieldValueHistory(const QString& FieldName) override;
    QStringList TitleHistory() override;

    void LoadPredefinedFieldNames() override;
    QStringList* GetPredefinedFieldNames() { return &PredefinedFieldNames_; }
    // Reads the predefined fields again for LookupPredefinedField.
    void ReloadValidateRules() override;
    // The predefined fields as LookupPredefinedField last left them.
    TReadQuery& ValidateRules() { return *QryValidateRules_; }

    // Type, action and multi-line flag of a field name, ignoring case; empty and
    // false when it is not predefined. Leaves the found row current in
    // ValidateRules for GetFieldValueHistory; does nothing while it is closed.
    void LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                               bool& MultiLine) override;
    // The distinct section names (column SectionName); the rows stay until the next call.
    TReadQuery& OpenPredefinedSections();
    // The field names of one section in order (column FieldName); the rows stay until the next call.
    TReadQuery& OpenPredefinedSection(const QString& SectionName);
    QStringList GetPredefinedSectionNameList();
    bool PredefinedFieldExists(const QString& FieldName);
    // A name that exists already fails with an error of the kind Duplicate.
    void InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                               bool AutoComplete, bool MultiLine) override;
    // Contact fields that carry the old name keep it.
    void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName, const QString& FieldType,
                               const QString& FieldAction, bool AutoComplete, bool MultiLine) override;
    void DeletePredefinedField(const QString& FieldName) override;
    void DeletePredefinedSection(const QString& SectionName) override;
    void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) override;
    using TPredefinedSectionField = ::TPredefinedSectionField;
    // Deletes the section OldName and stores the fields as SectionName, all or
    // nothing; joins the caller's transaction when one is open.
    void ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                  const QList<TPredefinedSectionField>& Fields) override;
    // An import's replacement of the tables: all rows go, then the file's come in.
    void DeleteAllPredefinedFields();
    void DeleteAllPredefinedSections();
    void DeleteAllLayoutProfiles();
    void InsertLayoutProfile(const QString& Name, const QString& Profile);
    // The distinct values stored under the field name of the current row of
    // ValidateRules, any letter case; null when there are no values.
    std::unique_ptr<QStringList> GetFieldValueHistory();
    // The distinct titles of persons; null when there are none.
    std::unique_ptr<QStringList> GetTitleHistory();
    bool LayoutProfileExists(const QString& Name);
    // Empty when there is no layout of that name.
    QString GetLayoutProfile(const QString& Name) override;
    QStringList GetLayoutProfileNames() override;
    // Stores a layout under its name, replacing the text of one stored
    // before; true when the name is new.
    bool SaveLayoutProfile(const QString& Name, const QString& Profile) override;
    void DeleteLayoutProfile(const QString& Name) override;
    // Every stored layout (Name, Profile); the caller owns the rows.
    std::unique_ptr<TReadQuery> OpenLayoutProfiles();
    // The label groups row; empty when it is missing.
    QString GetLabelsProfile() override;
    bool LabelsProfileExists() override;
    // Stores the label groups text in its row, adding the row when it is missing.
    void SaveLabelsProfile(const QString& Xml) override;
    // All predefined fields by name (FieldName, FieldType, FieldAction,
    // AutoComplete, MultiLine); the caller owns the rows.
    std::unique_ptr<TReadQuery> OpenPredefinedFields();

private:
    TDataModAbstract& db_;
    std::unique_ptr<TReadQuery> QryValidateRules_;
    std::unique_ptr<TReadQuery> QryPredefinedSections_;
    std::unique_ptr<TReadQuery> QryPredefinedSection_;
    QStringList PredefinedFieldNames_;
};
