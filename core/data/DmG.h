#pragma once
// The main data module: the one object through which windows, the contacts
// XML reader and writer, importers and the automation object reach the
// address book. The instance is GDm.

#include "data/ContactTypes.h"
#include "db/DataAbstract.h"
#include "data/ContactRecords.h"
#include "base/Prompter.h"

#include <QStringList>

#include <memory>

class TStationSettings;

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
    // Takes every value above and EnableSyncLog from the settings. The
    // program's settings hand themselves over whenever their preferences are
    // read (from the database or an imported file).
    void CopyPreferences(const TStationSettings& settings);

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
    // The deletion log of the change log (the EnableSyncLog preference).
    void SetEnableSyncLog(bool value) { EnableSyncLog = value; }

    TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                            const QString& MidName, const QString& Initial, const QString& Title,
                            const QString& Notes);
    TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes);
    TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo, TContactId ContactId);
    TFieldId InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo, TSectionId SectionId,
                         TContactId ContactId);
    // False when anything failed; then nothing of the deletion stays.
    bool DeleteContact(bool LogDeletion, TContactId ContactId);
    void DeleteAllContacts();
    // Created from StartTime to one second after EndTime, both taken in whole seconds.
    void DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime);
    // "-1" (the relationship dialog's cancel) and a link to itself add nothing.
    void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId);
    // Removes the link of that name and a nameless link between the two.
    void DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId);
    // Replaces OldText inside every relationship name, ignoring case.
    void RenameRelationship(const QString& OldText, const QString& NewText);
    // Both leave every category and every link that points to the contact.
    void ConvertToPerson(TContactId ContactId);
    void ConvertToCompany(TContactId ContactId);
    TNameParts SplitName(const QString& FullName) const;
    void RecomputeInitialsFromFullName();
    void RecomputeInitialsFromSurname();
    // A contact that has a section named NewName already is skipped; other
    // failures are shown one by one and the rest goes on.
    void RenameSection(const QString& OldName, const QString& NewName, const QStringList& ContactIds);
    void RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds);
    void RenameFieldInSections(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                               const QStringList& ContactIds);
    void RenameFieldInSections(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                               const QList<qint64>& ContactIds);
    // Rewrites the values of date fields written under Settings as yyyy-MM-dd.
    void ConvertDateFieldsToIso(const TDateFormatSettings& Settings);
    // One field from an incoming change; fields the user changed in the last
    // 5 seconds are left alone.
    void SyncSetField(const QString& SectionName, const QString& FieldName, TContactId ContactId,
                      const QString& Value);
    TContactId CreateContactForSync(const QString& Name, bool IsCompany);
    void ClearDeletionLogs();

    // A person's initial: of the surname when listing by surname, else of the full name.
    QString PersonInitial(const QString& FullName, const TNameParts& Parts) const;
    // Inserts a person (name split) or a company of that name; no transaction.
    TContactId InsertNamedContact(const QString& Name, bool IsCompany);
    // Runs fn in a transaction of its own, or inside the caller's one behind a
    // savepoint; either way a failure undoes fn's statements and passes on.
    void RunInTransaction(const std::function<void()>& fn);

    bool EnableSyncLog = false;

    // ---- Lookups, lists and searches
    // Lists and searches read visible contacts only where they say so (the
    // LevelMask filter); lookups by id or name see every contact.
    void GetInitials(QStringList& list, bool isCompany);
    // Contacts in any of the categories (ids as decimal texts); all of the kind when empty.
    std::unique_ptr<TReadQuery> QueryContactsInCategories(const QStringList& categoryIds, bool isCompany);
    // 0 or -1: all contacts of the kind.
    std::unique_ptr<TReadQuery> QueryContactsInCategory(bool isCompany, qint64 categoryId);
    std::unique_ptr<TReadQuery> QueryContactsByInitial(const QString& initial, bool isCompany);
    std::unique_ptr<TReadQuery> QueryUncategorizedContacts(bool isCompany);
    // Replaces the rows with one per query row and frees the query.
    void FillContactList(QList<TContactListRow>& list, std::unique_ptr<TReadQuery> query, bool isCompany);

    // Each search hands over its query and returns its row count.
    int SearchByEmail(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByPhone(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByFieldAction(const QString& action, const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByFieldValue(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchByName(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchCompaniesByName(const QString& text, std::unique_ptr<TReadQuery>& result);
    int SearchPeopleByName(const QString& text, std::unique_ptr<TReadQuery>& result);

    // Visible persons whose date field falls in the span (months 1-12, days
    // 1-31); a span ending before its start runs across the year end. Rows in QryRead.
    TReadQuery* QueryBirthdaysBetween(const QString& fieldName, int fromMonth, int fromDay, int toMonth, int toDay);
    // ids: decimal ids joined by commas; one that is not a number refuses the call.
    void PrepareContactsReport(const QString& ids, bool isCompany);
    // condition: a ready SQL condition. Prefer the form with field names below.
    void PrepareContactsReportFiltered(const QString& ids, const QString& condition, bool isCompany);
    // Only the fields named by (section, field) pairs; no pair gives no rows.
    void PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields, bool isCompany);

    std::unique_ptr<TReadQuery> QueryContactSections(qint64 contactId);
    QStringList GetContactText(qint64 contactId);
    // Both empty when the contact has no e-mail field; "aemail" wins over "email".
    void GetNameAndEmail(qint64 contactId, QString& name, QString& email);
    QString GetContactName(qint64 contactId);
    qint64 FindPersonIdByName(const QString& fullName);    // -1 when none
    qint64 FindCompanyIdByName(const QString& fullName);   // -1 when none
    qint64 FindContactIdByNameParts(const QString& fullName, const QString& surname, const QString& givenName,
                                    const QString& midName);   // 0 when none
    // The contact's People row in QryRead (no row for a missing id).
    TReadQuery* QueryContactRecord(qint64 contactId);
    // False for a missing contact, leaving isCompany as it was.
    bool GetIsCompany(qint64 contactId, bool& isCompany);
    // A "yyyy-mm-dd" field value; an invalid date-time when missing or no date.
    QDateTime GetDateFieldValue(qint64 contactId, const QString& fieldName);

    // ---- Category store
    // Paths name categories from the top down, each name followed by "/"; a
    // name holding "/" or a double quote is written in double quotes.
    // Fills the list with the names of a path, top level first.
    static void SplitCategoryPath(QStringList& list, const QString& path);
    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany);   // 0 for an empty path
    qint64 FindOrAddCategory(const QString& name, bool isCompany, qint64 parentId);
    bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id);
    qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo);
    // Raises an error whose text holds "Duplicate" when the name exists on that level.
    qint64 InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo);
    QString GetCategoryName(qint64 categoryId);
    // Stops at a missing parent or a parent chain that loops, with the path so far.
    QString GetCategoryPath(qint64 categoryId);
    bool GetCategoryIsCompany(qint64 categoryId, bool& isCompany);
    // All or nothing; ids are decimal texts, one that is not a number refuses the call.
    void AddContactsToCategory(const QStringList& contactIds, qint64 categoryId);
    TReadQuery* QueryContactCategoryIds(qint64 contactId);
    // Per category, how many of the contacts are in it; categories in the order first met.
    QList<TIdAndCount> CountCategoriesOfContacts(const QStringList& contactIds);

    // ---- Automation cursor
    // Each returns the number of ids now in CursorIds; CursorIndex keeps its value.
    int GetPeopleCount();
    int GetCompaniesCount();
    void LocatePeople(int Index) { CursorIndex = Index; }
    bool LocateContactById(qint64 ContactId);
    // -1 and the cursor unchanged when no contact of the kind has the name.
    qint64 FindName(const QString& FullName);
    int FindContactsByName(const QString& Text);
    int FindContactsByEmail(const QString& Text);
    int FindContactsByPhone(const QString& Text);
    int FindContactsByFieldAction(const QString& Action, const QString& Text);
    int FindContactsByFieldType(const QString& FieldType, const QString& Text);
    // Path: "Section\Field" or a field name alone.
    int FindContactsByField(const QString& Path, const QString& Text);
    int LoadCursorIds(TReadQuery& Query);
    int LoadCursorIds(std::unique_ptr<TReadQuery> Query);

    // The cursor contact: CursorIds[CursorIndex]. An index out of range or an
    // id that is not a number raises EAppError before any statement runs.
    TContactId CursorContactId() const;
    QString GetName();
    // False, and Parts unchanged, when the contact is missing.
    bool GetNameParts(TNameParts& Parts);
    QString GetTitle();
    QString GetNotes();
    QString GetField(const QString& Path);
    QString GetSectionFieldValue(const QString& SectionName, const QString& FieldName);
    void SetTitle(const QString& Text);
    void SetNotes(const QString& Text);
    // An empty Value removes the field. A bare field name changes the first
    // field of that name; when there is none, a value raises EAppError.
    void SetField(const QString& Path, const QString& Value);
    // SetField on a given contact with section and field kept apart (a
    // section name may hold "\"); without a section, the first field of the
    // name in section order.
    void SetContactField(TContactId ContactId, bool HasSection, const QString& SectionName, const QString& FieldName,
                         const QString& Value);
    // The new id, -2 when the name exists, -3 on any other failure.
    qint64 CreateContact(const QString& FullName);

    // Name lists: each value followed by a carriage return and line feed.
    QString GetColumnText(const QString& Sql, const QString& Column);
    QString GetExistingFields();
    QString GetPredefinedFields();
    QString GetPredefinedSectionNames();
    QString GetExistingSectionNames();

    // ---- Mailing address and address assembly
    // Second when first is empty, else first, ", " and second.
    static QString JoinWithComma(const QString& first, const QString& second);
    // The contact's section names, then "id=name" for each linked company.
    QStringList GetMailingSources(qint64 contactId, int& sectionCount);
    bool GetMailing(qint64 contactId, QString& mailing, qint64& mailingIsOrg);
    // The map fields of the chosen mailing address, following company links;
    // false on a link chain that loops. orgName: the company that lends it.
    bool GetMailingFields(qint64 contactId, QStringList& names, QStringList& values, QString& mailing,
                          QString& orgName);
    // Appends to the lists.
    bool GetMapFieldsOfSection(qint64 contactId, const QString& sectionName, QStringList& names,
                               QStringList& values);
    // addressOrder is the AddressOrder preference: 1, 3 and unknown values put
    // further street and extended lines in front.
    bool GetAddressFields(qint64 contactId, const QString& sectionName, int addressOrder, TAddressParts& parts);
    void GetImageFieldValues(qint64 contactId, QStringList& list);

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
