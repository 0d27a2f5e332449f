#pragma once
// The main data module: the one object through which windows, the contacts
// XML reader and writer, importers and the automation object reach the
// address book. The instance is GDm.
//
// TGDm is the connection (TDataModAbstract) and a thin facade over the stores
// that hold the operations, one per concern:
//   Predefined()  predefined fields and sections, layouts, label groups
//   Writes()      contact writes: inserts, deletions, links, renames, fields
//   Lookups()     lookups and lists
//   Searches()    the searches of the search windows
//   Categories()  the category trees and the contacts in them
//   Cursor()      the automation cursor
//   Mailing()     mailing addresses and address assembly
//   ChangeLog()   the change-log reads of synchronisation
//   SyncWrites()  the writes of an incoming change log
//   Exports()     what the exporters read of the chosen contacts
//   XmlSource()   the contacts XML writer's statements
//   ContactSink() what the contacts XML reader, the category XML and the importers write through
//   Batch()       changes in bulk and conversions between person and company
//   Maintenance() deletion logs, update scripts, the structure's version
// The operations, and the state they keep (surnames, the selected contacts,
// the automation cursor's ids, ...), are reached through their store only:
//   GDm->Writes().InsertPerson(...)   GDm->Lookups().Surnames()
// A window or unit that was handed a data interface (IDataModule and the
// interfaces it hands out) calls that interface instead of the store.
// What stays here is the module's own: the connection, Connect,
// LoadCachedLists, the store accessors and the preferences the stores follow.
// As IDataModule it hands windows the stores by concern: ContactData()
// and Relationships() are Writes(), ContactCategories() is Categories(),
// PredefinedData() and LabelGroups() are Predefined().

#include "base/Messages.h"
#include "base/NameInitial.h"
#include "data/AutomationCursor.h"
#include "data/BatchStore.h"
#include "data/CategoryStore.h"
#include "data/ChangeLogStore.h"
#include "data/ContactSink.h"
#include "data/ContactXmlStore.h"
#include "data/ContactLookups.h"
#include "data/ContactRecords.h"
#include "data/ContactTypes.h"
#include "data/ContactWrites.h"
#include "data/DataModuleOptions.h"
#include "data/ExportStore.h"
#include "data/IntfDataModule.h"
#include "data/MailingStore.h"
#include "data/MaintenanceStore.h"
#include "data/PredefinedStore.h"
#include "data/SearchStore.h"
#include "data/SyncStore.h"
#include "db/BookLayout.h"
#include "db/DataAbstract.h"
#include "db/PageCache.h"
#include "db/StoredProcedure.h"

#include <QStringList>

#include <memory>

class TStationSettings;

class TGDm : public TDataModAbstract, public IDataModule {
    Q_OBJECT
public:
    explicit TGDm(QObject* parent = nullptr);
    ~TGDm() override;

    // ---- The data interfaces (IDataModule)
    TDataModAbstract& Connection() override { return *this; }
    IContactData& ContactData() override { return Writes_; }
    IRelationships& Relationships() override { return Writes_; }
    IContactCategories& ContactCategories() override { return Categories_; }
    IPredefinedData& PredefinedData() override { return Predefined_; }
    ILabelGroups& LabelGroups() override { return Predefined_; }
    IContactLists* ContactLists() override { return &Lookups_; }
    IContactDeletion* ContactDeletion() override { return &Writes_; }
    IContactSearches* ContactSearches() override { return &Searches_; }
    IContactSink* ContactImport() override { return &Sink_; }
    ICategoryTree* CategoryTrees() override { return &Categories_; }
    IMaintenance* BookMaintenance() override { return &Maintenance_; }
    IBatchProcessing* BatchProcessing() override { return &Batch_; }

    // Opens the book; one made before some of the layout's indexes gets
    // them (BuildMissingIndexes, followed by IndexBuildWatch).
    bool Connect() override;
    // Also ends the reading ahead of the book's pages.
    void Disconnect() override;
    // How a long index build on connect is followed (unset: Connect waits).
    TApartWatch IndexBuildWatch;
    // What the last Connect made of the indexes the book lacked.
    const TIndexBuild& LastIndexBuild() const { return LastIndexBuild_; }
    // Whether Connect then starts reading ahead the pages of the book that
    // the searches and lists use (TBookReadAhead, by
    // TSearchStore::PageReads), so that the first keystrokes on
    // a book just opened find them in a cache; the program's start-up sets
    // it. Disconnect stops the reading.
    bool ReadAheadOnConnect = false;
    // Whether the pages are still being read (for measurements and tests).
    bool ReadingAhead() const { return ReadAhead_ && !ReadAhead_->Done(); }

    // The predefined field names, the predefined fields for look-ups and the surnames.
    void LoadCachedLists();

    // ---- The stores
    TPredefinedStore& Predefined() { return Predefined_; }
    TContactWrites& Writes() { return Writes_; }
    TContactLookups& Lookups() { return Lookups_; }
    TSearchStore& Searches() { return Searches_; }
    TCategoryStore& Categories() { return Categories_; }
    TAutomationCursor& Cursor() { return Cursor_; }
    TMailingStore& Mailing() { return Mailing_; }
    TChangeLogStore& ChangeLog() { return ChangeLog_; }
    TSyncStore& SyncWrites() { return Sync_; }
    TExportStore& Exports() { return Exports_; }
    TContactSink& ContactSink() { return Sink_; }
    TContactXmlStore& XmlSource() { return XmlSource_; }
    TBatchStore& Batch() { return Batch_; }
    TMaintenanceStore& Maintenance() { return Maintenance_; }

    // ---- Preferences the stores follow
    // The values in force: those of the settings the module follows (see
    // FollowSettings), else its own.
    TDataModuleOptions Options() const { return Options_.Current(); }
    const TDataModulePreferences& Preferences() const { return Options_; }
    void SetLevelMask(qint64 mask) { Options_.SetLevelMask(mask); }
    void SetListBySurname(bool value) { Options_.SetListBySurname(value); }
    void SetCodePage(int codePage) { Options_.SetCodePage(codePage); }
    void SetBirthdayDateFormat(const QString& format) { Options_.SetBirthdayDateFormat(format); }
    // The deletion log of the change log (the EnableSyncLog preference).
    void SetEnableSyncLog(bool value) { Options_.SetEnableSyncLog(value); }
    // The stores read their preferences from settings from now on. The
    // program's settings hand themselves over whenever their preferences are
    // read (from the database or an imported file).
    void FollowSettings(TStationSettings& settings) { Options_.FollowSettings(settings); }

private:
    TIndexBuild LastIndexBuild_;
    TDataModulePreferences Options_;
    TPredefinedStore Predefined_;
    TContactLookups Lookups_;
    TSearchStore Searches_;
    TCategoryStore Categories_;
    TContactWrites Writes_;
    TAutomationCursor Cursor_;
    TMailingStore Mailing_;
    TChangeLogStore ChangeLog_;
    TSyncStore Sync_;
    TExportStore Exports_;
    TContactSink Sink_;
    TContactXmlStore XmlSource_;
    TBatchStore Batch_;
    TMaintenanceStore Maintenance_;
    // Last, so that it ends before the stores go.
    std::unique_ptr<TBookReadAhead> ReadAhead_;
};

// The program's one main data module (set by the start-up; nullptr before).
extern TGDm* GDm;
