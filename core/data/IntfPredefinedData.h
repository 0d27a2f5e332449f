#pragma once
// The predefined fields and sections: the names, kinds and value lists that
// shape the editor's rows and its "Section" menu, and their upkeep in the
// predefined data windows. A layout may lack a flag (Capabilities()); the
// windows then hide what would set it, and the data module reads it as false.
//
//   IPredefinedData& predefined = dm.PredefinedData();
//   for (const QString& name : predefined.PredefinedSectionFieldNames("Home")) ...

#include <QList>
#include <QString>
#include <QStringList>

// What a layout keeps of a predefined field beyond name, type and action.
struct TPredefinedCapabilities {
    bool MultiLine = true;      // a field edited in several lines
    bool AutoComplete = true;   // a field whose stored values are offered while typing
};

// One predefined field.
struct TPredefinedField {
    QString Name;
    QString Type;
    QString Action;
    bool AutoComplete = false;
    bool MultiLine = false;
};

// A field name of a predefined section and its place.
struct TPredefinedSectionField {
    QString FieldName;
    int OrderNo = 0;
};

class IPredefinedData {
public:
    virtual ~IPredefinedData() = default;

    virtual TPredefinedCapabilities Capabilities() const = 0;

    // ---- Reading
    // The distinct predefined section names, by name.
    virtual QStringList PredefinedSectionNames() = 0;
    // The field names of one predefined section, in order.
    virtual QStringList PredefinedSectionFieldNames(const QString& SectionName) = 0;
    // The predefined field names as last loaded (LoadPredefinedFieldNames).
    virtual QStringList PredefinedFieldNames() = 0;
    virtual void LoadPredefinedFieldNames() = 0;
    // Type, action and multi-line flag of a field name, ignoring case; empty
    // and false when it is not predefined.
    virtual void LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                                       bool& MultiLine) = 0;
    // Reads the predefined fields again for LookupPredefinedField.
    virtual void ReloadValidateRules() = 0;
    // All predefined fields, by name.
    virtual QList<TPredefinedField> ReadPredefinedFields() = 0;
    // The distinct values stored under a field name, any letter case.
    virtual QStringList FieldValueHistory(const QString& FieldName) = 0;
    // The distinct titles of persons.
    virtual QStringList TitleHistory() = 0;

    // ---- Writing; each joins the caller's transaction
    // A name that exists already fails with an error of the kind Duplicate.
    virtual void InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                                       bool AutoComplete, bool MultiLine) = 0;
    virtual void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                       const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                       bool MultiLine) = 0;
    virtual void DeletePredefinedField(const QString& FieldName) = 0;
    virtual void DeletePredefinedSection(const QString& SectionName) = 0;
    virtual void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) = 0;
    // Deletes the section OldName and stores the fields as SectionName, all or nothing.
    virtual void ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                          const QList<TPredefinedSectionField>& Fields) = 0;
};
