/*
 * Builds the stores over one connection and runs the connection's life cycle. Connect opens the
 * book, adds missing indexes and may then start the reading ahead; Disconnect and the destructor
 * end that reading before anything it depends on goes.
 */
#include "data/DmG.h"

#include "db/BookLayout.h"
#include "db/ConnectionReport.h"

#include "settings/GlobalVar.h"

TGDm* GDm = nullptr;

// Members are constructed in the header's order, not this list's. Writes_ is handed Mailing_
// before that store is constructed, so its constructor may keep the reference but not use the
// object.
TGDm::TGDm(QObject* parent)
    : TDataModAbstract(parent),
      Predefined_(*this),
      Lookups_(*this, Options_),
      Searches_(*this, Lookups_, Predefined_),
      Categories_(*this),
      Writes_(*this, Options_, Lookups_, Mailing_),
      Cursor_(*this, Options_, Writes_, Categories_, Lookups_),
      Mailing_(*this, Lookups_),
      ChangeLog_(*this),
      Sync_(*this, Options_, Writes_, Lookups_),
      Exports_(*this, Cursor_),
      Sink_(*this, Writes_, Lookups_, Categories_, Predefined_),
      XmlSource_(*this, Predefined_, Lookups_, Categories_, Mailing_),
      Batch_(*this),
      Maintenance_(*this, Writes_) {
    TheSQLProcessor.DelimiterType = TDelimiterType::SetTerm;
    SetProtocol(QStringLiteral("firebird-2.1"));
}

TGDm::~TGDm() {
    ReadAhead_.reset();
    if (GDm == this) GDm = nullptr;
}

bool TGDm::Connect() {
    ReadAhead_.reset();
    if (!ConnectShowingFailure(*this)) return false;
    // A book made before some of the layout's indexes gets them now.
    LastIndexBuild_ = BuildMissingIndexes(*this, IndexBuildWatch);
    // Then, apart, the pages the searches use come into the cache.
    if (ReadAheadOnConnect)
        ReadAhead_ = std::make_unique<TBookReadAhead>(*this, TSearchStore::PageReads());
    // The outcome of the index build does not decide the result; it is kept in LastIndexBuild_.
    return true;
}

void TGDm::Disconnect() {
    ReadAhead_.reset();
    TDataModAbstract::Disconnect();
}

void TGDm::LoadCachedLists() {
    Predefined_.LoadPredefinedFieldNames();
    Predefined_.ReloadValidateRules();
    Lookups_.LoadSurnames();
}
