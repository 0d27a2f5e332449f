#pragma once
// The legacy edition's main data module: every statement the legacy program
// runs on the legacy layout (resources/legacy-schema.sql), over the current
// edition's connection layer. The instance is legacy::GDm.
//
// The legacy layout keys sections by contact and name and fields by contact,
// section name and field name; ids are 32-bit and come from the generators
// G_peopleIdGen1 and G_categoriesIdGen0. Every value is bound; only id
// lists that were parsed to numbers first go into "in (...)" lists, at most
// 1500 a list.
//
//   legacy::TGDm dm;  dm.SetDatabase(path);  dm.Connect();  dm.LoadCachedLists();
//   int rc = dm.CreateContact("John Smith");   // 0 added, 1 the name exists, 3 other failure
//
// As IDataModule it hands the windows the legacy layout's data interfaces
// (legacy/DataInterfaces.h), made of the operations below.

#include "AutomationCursor.h"
#include "CategoryTree.h"
#include "ChangeLogStore.h"
#include "ContactSink.h"
#include "DataAbstract.h"
#include "ExportStore.h"
#include "Regions.h"
#include "SearchStore.h"
#include "RelationshipStore.h"
#include "SyncStore.h"
#include "data/ContactRecords.h"
#include "data/ContactTypes.h"
#include "data/DataModuleOptions.h"
#include "data/IntfBatchProcessing.h"
#include "data/IntfContactConversion.h"
#include "data/IntfContactDeletion.h"
#include "data/IntfContactLists.h"
#include "data/IntfDataModule.h"
#include "data/IntfMaintenance.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class TStationSettings;
struct TMailingRows;

namespace legacy {

class TDataInterfaces;

// A list of contacts as the lists show them: the texts and, beside each, its id.
struct TContactList {
    QStringList Names;
    QList<TLegacyId> Ids;
};

// Free routines of the unit.
QString JoinWithComma(const QString& first, const QString& second);

// Also the book's batch changes, conversions and upkeep for the windows the
// editions share; ids from them are checked against the 32-bit range first.
// The lists of the list windows (IContactLists) and the deletion from them
// (IContactDeletion) are the legacy operations below behind the
// edition-neutral interfaces: ids come in 64-bit and are range-checked
// first, a list is read whole and handed out a chunk at a time, and the
// search by name is the legacy name search.
class TGDm : public TDataModAbstract,
             public IDataModule,
             public IContactLists,
             public IContactDeletion,
             public IBatchProcessing,
             public IContactConversion,
             public IMaintenance {
    Q_OBJECT
public:
    explicit TGDm(QObject* parent = nullptr);
    ~TGDm() override;

    // ---- The data interfaces (IDataModule)
    TDataModAbstract& Connection() override { return *this; }
    IContactData& ContactData() override;
    IRelationships& Relationships() override;
    IContactCategories& ContactCategories() override;
    IPredefinedData& PredefinedData() override;
    ILabelGroups& LabelGroups() override;
    IContactLists* ContactLists() override { return this; }
    IContactDeletion* ContactDeletion() override { return this; }
    IContactSearches* ContactSearches() override { return &Searches_; }
    IContactSink* ContactImport() override;
    ICategoryTree* CategoryTrees() override;
    IMaintenance* BookMaintenance() override { return this; }
    IBatchProcessing* BatchProcessing() override { return this; }

    // Shows the failure (class, "--", message, "  while connecting to db server " and the path).
    bool Connect() override;
    bool ExecuteScriptFile(const QString& path) { return legacy::ExecuteScriptFile(*this, path); }

    // ---- Life cycle and cached data
    void LoadCachedLists();
    void LoadPredefinedFieldNames();
    void LoadSurnames();
    const QStringList& GetPredefinedFieldNames() const { return PredefinedFieldNames; }
    // Type, action and pattern of a predefined field (name compared without
    // case); three empty texts when there is none; unchanged while the rules
    // are not loaded.
    void LookupPredefinedField(const QString& name, QString& type, QString& action, QString& pattern);
    TLegacyId NewPeopleId();
    TLegacyId NewCategoryId();
    // ---- Preferences: those of the settings the module follows (see
    // FollowSettings), else its own; the setters change the record in force.
    void SetCodePage(int codePage) { Options_.SetCodePage(codePage); }
    void SetLevelMask(qint32 mask) { Options_.SetLevelMask(mask); }
    void SetListBySurname(bool value) { Options_.SetListBySurname(value); }
    void SetBirthdayDateFormat(const QString& format) { Options_.SetBirthdayDateFormat(format); }
    // The settings' EnableSyncLog, read when a contact is deleted.
    void SetEnableSyncLog(bool value) { Options_.SetEnableSyncLog(value); }
    // The mask, the list-by-surname flag, the code page, the birthday date
    // format and the change log flag are read from settings from now on.
    void FollowSettings(TStationSettings& settings) { Options_.FollowSettings(settings); }
    TDataModuleOptions Options() const { return Options_.Current(); }
    bool ListBySurname() const { return Options_.ListBySurname(); }
    // The layout's mask is 32 bits wide.
    qint32 LevelMask() const { return qint32(Options_.LevelMask()); }
    int CodePage() const { return Options_.CodePage(); }
    QString BirthdayDateFormat() const { return Options_.BirthdayDateFormat(); }
    bool EnableSyncLog() const { return Options_.EnableSyncLog(); }
    // The followed settings' EnableMultiRel (off while none are followed):
    // two contacts may be linked more than once, under different names.
    bool EnableMultiRel() const;

    // The writes of an incoming change log (the sync updater's).
    TSyncStore& SyncWrites() { return SyncWrites_; }
    // What the change reader reads of the book.
    ::TChangeLogStore& ChangeLog() { return ChangeLog_; }
    // The automation cursor below under the automation object's 64-bit ids.
    TAutomationCursor& Cursor() { return Cursor_; }
    // The searches of the search windows.
    TSearchStore& Searches() { return Searches_; }
    // What the exporters read of the chosen contacts.
    TExportStore& Exports() { return Exports_; }
    // The working regions (LevelBit).
    TRegions& Regions() { return Regions_; }
    // What the contacts XML reader, the category XML and the importers write through.
    TContactSink& ContactSink() { return ContactSink_; }
    // The two category trees as the category windows and the category XML edit them.
    TCategoryTree& CategoryTree() { return CategoryTree_; }

    // ---- Names
    // Nothing for a name of four or more words (the caller keeps its own).
    std::optional<TNameParts> SplitName(const QString& fullName) const;

    // ---- Contacts, sections, fields and relationships
    // False (nothing changed) when any statement fails.
    bool DeleteContact(TLegacyId id);
    // IContactDeletion: the same; the log only when asked and the change log is on.
    bool DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText = nullptr) override;
    void DeleteContactsCreatedBetween(const QDateTime& from, const QDateTime& to) override;
    void ClearDeletionLogs() override;
    // "-1" and a link to itself add nothing.
    void AddRelationship(TLegacyId main, TLegacyId other, const QString& name);
    // The same, but a link of a contact to itself (an imported book's) is kept.
    void InsertRelationship(TLegacyId main, TLegacyId other, const QString& name);
    void DeleteRelationship(TLegacyId main, TLegacyId other, const QString& name);
    void ConvertToPerson(TLegacyId id);
    void ConvertToCompany(TLegacyId id);
    void RecomputeInitialsFromFullName();
    void RecomputeInitialsFromSurname();
    // All or nothing: a failure rolls back and passes on. A contact that has
    // a section of the new name already keeps its section of the old one.
    void RenameSection(const QString& oldName, const QString& newName, const QStringList& ids);
    void RenameFieldInSections(const QString& section, const QString& oldField, const QString& newField,
                               const QStringList& ids);
    void ConvertDateFieldsToIso(const TDateFormatSettings& format) override;
    void SyncSetField(TLegacyId id, const QString& section, const QString& field, const QString& value);
    TLegacyId CreateContactForSync(const QString& fullName, bool isCompany);
    std::unique_ptr<TReadQuery> QueryContactSections(TLegacyId id);
    QStringList GetContactText(TLegacyId id);
    QStringList GetContactText(qint64 contactId) override;

    // ---- Batch changes, conversions and upkeep (the shared windows' interfaces)
    void RecomputeInitials(bool BySurname) override;
    // Blank new names and empty lists change nothing (false).
    bool RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) override;
    bool RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                     const QList<qint64>& ContactIds) override;
    // The layout stores relationship names, but the legacy batch offers no
    // change of them: RenameRelationship refuses with EAppError.
    bool CanRenameRelationships() const override { return false; }
    bool RenameRelationship(const QString& OldText, const QString& NewText) override;
    void ConvertContacts(const QList<qint64>& ContactIds, bool ToCompany) override;
    // With the legacy script splitter, in one transaction.
    void RunScript(const QString& Script) override;
    // Empty when no book is open.
    QString StructureVersion() override;

    // ---- Lists (each query is handed to FillContactList or freed)
    std::unique_ptr<TReadQuery> QueryContactsInCategories(const QStringList& categoryIds, bool isCompany);
    std::unique_ptr<TReadQuery> QueryContactsInCategory(qint64 categoryId, bool isCompany);
    std::unique_ptr<TReadQuery> QueryContactsByInitial(const QString& initial, bool isCompany);
    std::unique_ptr<TReadQuery> QueryUncategorizedContacts(bool isCompany);
    std::unique_ptr<TReadQuery> QueryContactsInRegions(qint32 regionMask, bool isCompany);
    // The same as a list's rows (legacy/Regions.cpp).
    std::unique_ptr<IContactListRows> OpenContactsInRegions(qint32 regionMask, bool isCompany);
    void GetInitials(QStringList& list, bool isCompany) override;
    void FillContactList(TContactList& list, std::unique_ptr<TReadQuery> query, bool isCompany);

    // ---- IContactLists over the lists above
    std::unique_ptr<IContactListRows> OpenContactsInCategory(bool isCompany, qint64 categoryId) override;
    std::unique_ptr<IContactListRows> OpenContactsInCategories(const QStringList& categoryIds,
                                                               bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenContactsByInitial(const QString& initial, bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenUncategorizedContacts(bool isCompany) override;
    std::unique_ptr<IContactListRows> OpenContactsByName(const QString& text, bool isCompany) override;
    void SetSelectedPersonId(qint64 id) override { SelectedPersonId = LegacyIdOf(id); }
    void SetSelectedCompanyId(qint64 id) override { SelectedCompanyId = LegacyIdOf(id); }
    void ListReplaced() override { SelectedPersonId = -1; }
    bool GetIsCompany(qint64 contactId, bool& isCompany) override;
    void GetNameAndEmail(qint64 contactId, QString& name, QString& email) override;

    // ---- Searches by text (no region filter); the query goes to the caller
    int SearchByEmail(const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchByPhone(const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchByFieldAction(const QString& action, const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchByFieldValue(const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchByName(const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchCompaniesByName(const QString& text, std::unique_ptr<TReadQuery>& query);
    int SearchPeopleByName(const QString& text, std::unique_ptr<TReadQuery>& query);

    // ---- Birthdays and the report
    TReadQuery* QueryBirthdaysBetween(const QString& fieldName, int m1, int d1, int m2, int d2);
    TReadQuery& PeopleReport() { return *QryPeopleReport; }
    // Every listed contact: one row per field, or one without a field.
    void PrepareContactsReport(const QStringList& ids, bool isCompany);
    // The condition as (section, field) pairs, any of which a row matches; a
    // contact with none of them, and every one for no pair, comes without a field.
    void PrepareContactsReportFiltered(const QStringList& ids, const QList<QPair<QString, QString>>& fields,
                                       bool isCompany);

    // ---- Lookups
    QString GetContactName(TLegacyId id);
    TLegacyId FindCompanyIdByName(const QString& name);   // -1 when none
    TLegacyId FindPersonIdByName(const QString& name);    // -1 when none
    TLegacyId FindContactIdByNameParts(const QString& fullName, const QString& surname, const QString& givenName,
                                       const QString& midName);   // 0 when none
    TLegacyId FindContactIdBySplitName(const QString& surname, const QString& givenName, const QString& midName);
    TReadQuery* QueryContactRecord(TLegacyId id);
    bool GetIsCompany(TLegacyId id, bool& isCompany);
    void GetNameAndEmail(TLegacyId id, QString& name, QString& email);
    void GetImageFieldValues(TLegacyId id, QStringList& values);
    QDate GetDateFieldValue(TLegacyId id, const QString& fieldName);   // invalid when none
    QString GetFieldText(TLegacyId id, const QString& fieldName);      // as stored; empty when none
    QStringList GetTitleHistory();
    // The values of the field the rules stand on after LookupPredefinedField.
    QStringList GetFieldValueHistory();

    // ---- Mailing address
    bool GetMailing(TLegacyId id, QString& section, TLegacyId& companyId);
    QStringList GetMailingSources(TLegacyId id, int& sectionCount);
    bool GetMapFieldsOfSection(TLegacyId id, const QString& section, QStringList& values, QStringList& names);
    // Follows the company whose address serves; a chain that comes back to a
    // contact already visited gives false.
    bool GetMailingFields(TLegacyId id, QStringList& values, QString& section, QString& companyName,
                          QStringList& names);
    // The choice as stored, whether it gives an address or not (StoredMailingChoice).
    bool GetMailingChoice(TLegacyId id, QString& section, QString& companyName);
    using TAddress = TAddressParts;
    bool GetAddressFields(TLegacyId id, const QString& section, TAddress& address, int addressOrder);

    // ---- The automation cursor
    const QList<TLegacyId>& CursorIds() const { return CursorIds_; }
    // The listed or selected contacts a window hands the cursor; the index starts again.
    void SetCursorIds(const QList<TLegacyId>& ids) {
        CursorIds_ = ids;
        CursorIndex_ = 0;
    }
    int CursorIndex() const { return CursorIndex_; }
    bool CompanyMode = false;
    QString NewContactCategoryIds;
    int LoadCursorIds(std::unique_ptr<TReadQuery> query);
    int GetPeopleCount();
    int GetCompaniesCount();
    void LocatePeople(int index) { CursorIndex_ = index; }
    bool LocateContactById(TLegacyId id);
    TLegacyId FindName(const QString& name);
    QString GetName();
    QString GetNotes();
    QString GetTitle();
    bool GetNameParts(QString& surname, QString& givenName, QString& midName);
    QString GetField(const QString& path);
    QString GetSectionFieldValue(const QString& section, const QString& field);
    void SetNotes(const QString& text);
    void SetTitle(const QString& text);
    void SetField(const QString& path, const QString& value);
    // SetField on the contact of that id; the cursor stays where it is.
    void SetContactField(TLegacyId id, const QString& section, const QString& field, const QString& value) {
        SetFieldOf(id, section, field, value, false);
    }
    // 0 added (the cursor on it), 1 a contact of that name exists, 3 any other failure.
    int CreateContact(const QString& name);
    int FindContactsByName(const QString& text);
    int FindContactsByEmail(const QString& text);
    int FindContactsByPhone(const QString& text);
    int FindContactsByFieldAction(const QString& action, const QString& text);
    int FindContactsByFieldType(const QString& type, const QString& text);
    int FindContactsByField(const QString& path, const QString& text);
    QString GetColumnText(const QString& sql, const QString& column);
    QString GetExistingFields();
    QString GetExistingSectionNames();
    QString GetPredefinedFields();
    QString GetPredefinedSectionNames();

    // ---- Categories
    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany);
    bool FindCategory(TLegacyId parentId, const QString& name, bool isCompany, TLegacyId& id);
    int GetMaxCategoryOrderNo(TLegacyId parentId, bool isCompany);
    TLegacyId FindOrInsertCategory(const QString& name, bool isCompany, int orderNo, TLegacyId parentId);
    TLegacyId FindOrAddCategory(const QString& name, bool isCompany, TLegacyId parentId);
    void AddContactsToCategory(TLegacyId categoryId, const QStringList& contactIds);
    QString GetCategoryName(TLegacyId id);
    // Each name followed by "/"; stops at a missing row or a repeated id.
    QString GetCategoryPath(TLegacyId id);
    bool GetCategoryIsCompany(TLegacyId id, bool& isCompany);
    TReadQuery* QueryContactCategoryIds(TLegacyId contactId);
    // Category id and the number of the contacts in it, summed over batches of ids.
    QList<QPair<TLegacyId, int>> CountCategoriesOfContacts(const QStringList& contactIds);

    // ---- Predefined fields and sections
    TReadQuery& OpenPredefinedSection(const QString& sectionName);
    TReadQuery& OpenPredefinedSections();
    QStringList GetPredefinedSectionNameList();
    void UpdatePredefinedField(const QString& oldName, const QString& newName, const QString& type,
                               const QString& action, const QString& pattern, bool history);
    void InsertPredefinedField(const QString& name, const QString& type, const QString& action,
                               const QString& pattern, bool history);
    void DeletePredefinedField(const QString& name);
    bool PredefinedFieldExists(const QString& name);
    void DeletePredefinedSection(const QString& sectionName);
    void InsertPredefinedSectionField(const QString& sectionName, const QString& fieldName, int orderNo);

    // ---- Layouts, labels and the version row
    bool LayoutProfileExists(const QString& name);
    void GetLayoutProfile(const QString& name, QString& text);
    QStringList GetLayoutProfileNames();
    void GetLabelsProfile(QString& text);
    bool LabelsProfileExists();
    // The OrvendRegister lines; nothing when the row is missing.
    std::optional<QStringList> GetRegisterProfile();

    // ---- State
    TLegacyId SelectedCompanyId = -1;
    TLegacyId SelectedPersonId = -1;
    QStringList Surnames;
    QStringList PredefinedFieldNames;

    std::unique_ptr<TReadQuery> QryValidateRules;
    std::unique_ptr<TReadQuery> QryPredefinedSection;
    std::unique_ptr<TReadQuery> QryPredefinedSections;
    std::unique_ptr<TReadQuery> QryPeopleReport;

private:
    // The rows that a mailing address is followed through.
    ::TMailingRows MailingRows();

    TDataModulePreferences Options_;
    // The cursor contact; raises EAppError when the index is out of range.
    TLegacyId CursorContact() const;
    int LoadCursorFrom(const QString& sql, const SqlParams& params);
    void SetCursorTo(TLegacyId id);
    // The report rows of the listed contacts; extra (" and ...") narrows their fields.
    void OpenContactsReport(const QStringList& ids, const QString& extra, const SqlParams& extraParams, bool isCompany);
    QString PersonInitial(const QString& fullName, const TNameParts& parts) const;
    void ConvertKind(TLegacyId id, bool toCompany);
    bool DeleteContactRows(TLegacyId id, bool logDeletion, QString* failureText);
    std::unique_ptr<IContactListRows> OpenList(std::unique_ptr<TReadQuery> query, bool isCompany);
    void SetFieldOf(TLegacyId id, const QString& section, const QString& field, const QString& value,
                    bool onlyOlderFields);

    QList<TLegacyId> CursorIds_;
    int CursorIndex_ = 0;
    TSyncStore SyncWrites_{*this};
    ::TChangeLogStore ChangeLog_{*this, ChangeLogStatements()};
    TAutomationCursor Cursor_{*this};
    TSearchStore Searches_{*this};
    TExportStore Exports_{*this};
    TRegions Regions_{*this};
    TRelationshipStore Relationships_{*this};
    TContactSink ContactSink_{*this};
    TCategoryTree CategoryTree_{*this};
    std::unique_ptr<TDataInterfaces> Interfaces_;
};

// The program's one data module (nullptr before it is created).
extern TGDm* GDm;

} // namespace legacy
