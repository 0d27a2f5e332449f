#pragma once
// The main data module: the one object through which windows, the contacts
// XML reader and writer, importers and the automation object reach the
// address book. The instance is GDm.

#include "DataAbstract.h"
#include "Prompter.h"

#include <QStringList>

#include <memory>

// ---- Free routines of the unit, usable without an instance.

// The text's translation from the catalogue; the text itself when there is none.
QString TranslateText(const QString& text);
// A modal message box with the given type and buttons; returns the modal result.
int ShowMessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// UTF-8 bytes of the text's first character: 1, 2, 3, or 4 outside the BMP.
int Utf8CharSize(const QString& text);
// The UTF-8 bytes of the first character; a one-byte character upper-cased.
QByteArray GetUtf8Initial(const QByteArray& utf8);
// The first character (a whole surrogate pair outside the BMP); ASCII upper-cased.
QString GetNameInitial(const QString& name);

// The shared report of a failed database operation: "class name--message"
// followed by the translated phrase that names the operation.
QString FailureReport(const Exception& e, const QString& phrase);
// Shows FailureReport as a warning box.
void ReportFailure(const Exception& e, const QString& phrase);

// ---- Small types of the unit.

// Calls one stored procedure; parameters are bound in the order they are set,
// which is the order of the procedure's parameters.
class TStoredProcedure {
public:
    TStoredProcedure(TDataModAbstract& dm, const QString& procedureName) : dm_(dm), name_(procedureName) {}
    void SetIntegerParam(const QString& name, int value) { Add(name, QVariant(value)); }
    void SetLargeIntParam(const QString& name, qint64 value) { Add(name, QVariant(value)); }
    void SetStringParam(const QString& name, const QString& value) { Add(name, QVariant(value)); }
    void SetMemoParam(const QString& name, const QString& value) { Add(name, QVariant(value)); }
    void AddResultParam(const QString& name) { results_ << name; }
    void ExecProc();
    // The value of a named parameter: a result after ExecProc, or an input.
    QVariant GetParamValue(const QString& name) const;

private:
    void Add(const QString& name, const QVariant& value) { names_ << name; values_ << value; }
    TDataModAbstract& dm_;
    QString name_;
    QStringList names_;
    SqlParams values_;
    QStringList results_;
    QStringList resultNames_;
    QVariantList resultValues_;
};

// A category id with the number of chosen contacts in it.
class TIdAndCount {
public:
    explicit TIdAndCount(qint64 id) : Id(id) {}
    void AddCount(int n) { Count += n; }
    qint64 Id;
    int Count = 0;
};

// Data object of a relationship list entry: the linked contact and the name.
class TNodeRelatObject : public TNodeObject {
public:
    TNodeRelatObject(const QString& relationship, qint64 id) : TNodeObject(id), Relationship(relationship) {}
    QString Relationship;
};

class TGDm : public TDataModAbstract {
    Q_OBJECT
public:
    explicit TGDm(QObject* parent = nullptr);
    ~TGDm() override;

    bool Connect() override;

    void LoadCachedLists();
    void LoadSurnames();
    void LoadPredefinedFieldNames();
    QStringList* GetPredefinedFieldNames() { return &PredefinedFieldNames; }

    void SetLevelMask(qint64 mask) { LevelMask = mask; }
    void SetListBySurname(bool value) { ListBySurname = value; }
    void SetCodePage(int codePage) { CodePage = codePage; }
    void SetBirthdayDateFormat(const QString& format) { BirthdayDateFormat = format; }

    // ---- Predefined fields, sections and profile rows
    // Type, action and multi-line flag of a field name, ignoring case; empty and
    // false when it is not predefined. Leaves the found row current in
    // QryValidateRules for GetFieldValueHistory; does nothing while it is closed.
    void LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction, bool& MultiLine);
    void OpenPredefinedSections();
    void OpenPredefinedSection(const QString& SectionName);
    QStringList GetPredefinedSectionNameList();
    bool PredefinedFieldExists(const QString& FieldName);
    // A name that exists already fails with an error containing "UNIQUE KEY".
    void InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                               bool AutoComplete, bool MultiLine);
    // Contact fields that carry the old name keep it.
    void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName, const QString& FieldType,
                               const QString& FieldAction, bool AutoComplete, bool MultiLine);
    void DeletePredefinedField(const QString& FieldName);
    void DeletePredefinedSection(const QString& SectionName);
    void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo);
    struct TPredefinedSectionField {
        QString FieldName;
        int OrderNo = 0;
    };
    // Deletes the section OldName and stores the fields as SectionName, all or
    // nothing; joins the caller's transaction when one is open.
    void ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                  const QList<TPredefinedSectionField>& Fields);
    // The distinct values stored under the field name of the current row of
    // QryValidateRules, any letter case; null when there are no values.
    std::unique_ptr<QStringList> GetFieldValueHistory();
    // The distinct titles of persons; null when there are none.
    std::unique_ptr<QStringList> GetTitleHistory();
    bool LayoutProfileExists(const QString& Name);
    // Empty when there is no layout of that name.
    QString GetLayoutProfile(const QString& Name);
    QStringList GetLayoutProfileNames();
    // The label groups row; empty when it is missing.
    QString GetLabelsProfile();
    bool LabelsProfileExists();

    // ---- Contact writes

    // ---- Lookups, lists and searches

    // ---- Category store

    // ---- Automation cursor

    // ---- Mailing address and address assembly

    // ---- Queries the windows show and the lookups read
    std::unique_ptr<TReadQuery> QryValidateRules;
    std::unique_ptr<TReadQuery> QryFieldList;
    std::unique_ptr<TReadQuery> QryPredefinedSections;
    std::unique_ptr<TReadQuery> QryPredefinedSection;
    std::unique_ptr<TReadQuery> QryPredefinedFields;
    std::unique_ptr<TReadQuery> QryRelationships;
    std::unique_ptr<TReadQuery> QrySearchContacts;
    std::unique_ptr<TReadQuery> QryPeopleReport;
    std::unique_ptr<TReadQuery> QryBasic2;

    qint64 SelectedCompanyId = -1;
    QStringList Surnames;
    qint64 SelectedPersonId = -1;
    bool ListBySurname = false;
    qint64 LevelMask = 0;
    int CodePage = 0;
    QString BirthdayDateFormat;
    int CursorIndex = 0;
    QStringList PredefinedFieldNames;
    QStringList CursorIds;
    QString NewContactCategoryIds;
    bool CompanyMode = false;
};

// The program's one main data module (set by the start-up; nullptr before).
extern TGDm* GDm;
