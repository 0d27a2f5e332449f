#pragma once
// The searches of the search windows on the current layout: the contact
// search by conditions and its ready searches, the quick search and the
// birthday search, with the statements they run.
//
//   TSearchStore& searches = GDm->Searches();
//   const QList<TContactSearchHit> hits = searches.SearchWithoutCategory(TSearchKind::People);

#include "data/IntfContactSearches.h"
#include "db/DataAbstract.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>

#include <memory>
#include <optional>

class TContactLookups;
class TPredefinedStore;
struct TQuickSearchStatements;

// Rows: Id, FullName, IsCompany.
struct TSearchStatement {
    QString Sql;
    SqlParams Params;
};

// The pieces each layout's search statements are made of.
// "date" and "bday": a field condition on dates.
bool IsDateSearchType(const QString& type);
// The name in any of the four names; nothing for an empty name.
QString SearchNameCondition(const QString& name, SqlParams& params);
// The notes in the contact's notes or in those of one of its sections (by
// the layout's column names); nothing for empty notes.
QString SearchNotesCondition(const QString& notes, const QString& contactColumn, const QString& notesColumn,
                             SqlParams& params);
// " and IsCompany = ? " for one kind, nothing for both.
QString SearchKindCondition(TSearchKind kind, SqlParams& params);
// The date test of a date field condition on a SectionFields row (FieldName,
// FieldValue read in the display format), without "and" around it.
QString FieldDateTest(const TFieldCondition& field, const QString& dateFormat, SqlParams& params);
// The text condition of a field as a sub-query on SectionFields, whose
// contact column is named; nothing without a text.
QString FieldTextCondition(const TFieldCondition& field, const QString& contactColumn, SqlParams& params);
// The bounds of a period of days: the first second of the first day, the
// last second of the last.
QDateTime SearchDayStart(QDate day);
QDateTime SearchDayLastSecond(QDate day);
// The hits of a statement's rows (Id, FullName, IsCompany).
QList<TContactSearchHit> ContactSearchHits(TDataModAbstract& db, const TSearchStatement& statement);
// The hits of a birthday query's rows (Id, FullName, FieldValue).
QList<TQuickSearchHit> BirthdayHits(TReadQuery& query);

// The condition search over visible contacts, by full name.
TSearchStatement BuildContactSearch(const TContactSearchConditions& Conditions);
// The statements of the ready searches (see IContactSearches).
TSearchStatement BuildModifiedBetween(QDate First, QDate Last, TSearchKind Kind);
TSearchStatement BuildCreatedBetween(QDate First, QDate Last, TSearchKind Kind);
// The contacts of the kind without a category; the column of PeopleCategory
// that holds the contact is the layout's.
TSearchStatement BuildWithoutCategory(TSearchKind Kind, const QString& ContactColumn = QStringLiteral("ContactId"));
// A date display format as the database's date reader takes it: d, m and y
// in any case become d, M and y (quoted text stays as it is).
QString DateReaderFormat(const QString& DisplayFormat);

// Texts in the order and equality of the database's UTF8 columns: by code
// point, trailing blanks not counted.
int CompareAsStored(const QString& a, const QString& b);

// Every hit of the last quick search, once it was read to the end and had
// at most Cap of them: a text typed on that contains the searched one (a
// number whose digits contain its digits) finds some of these and no other,
// so that the next search looks among them alone. Kept for the few seconds
// between two keystrokes.
struct TQuickSearchKept {
    int Mode = -1;
    QString Searched;   // the text, a number's digits in the phone mode
    int Cap = 0;
    bool Complete = false;
    QList<TQuickSearchHit> Hits;   // sorted and distinct, as handed out
    QElapsedTimer Since;           // the search's start
};

// The kept search that a search for Searched in Mode narrows, if any.
const TQuickSearchKept* NarrowedSearch(const std::shared_ptr<TQuickSearchKept>& Kept, int Mode,
                                       const QString& Searched);
// The hits whose value's digits (0-9) contain Digits, in their order.
QList<TQuickSearchHit> HitsWithDigits(const QList<TQuickSearchHit>& Hits, const QString& Digits);
// The contacts of the hits, each once.
QList<qint64> HitContacts(const QList<TQuickSearchHit>& Hits);

// The fields of a layout that keeps no index of the values, read in the
// order they are stored, a range of contact ids at a time: the hits that a
// walk down the names has not reached, found wherever they lie in the book
// and not in the order of the names. Sql gives rows (Id, FullName,
// FieldValue; a NULL value is no hit) of the contacts whose ids lie between
// two values bound after Params (as bigint); the ranges start below every
// id, and the last reaches beyond LastId (the ids handed out) to the end.
struct TQuickSearchScan {
    QString Sql;
    SqlParams Params;
    qint64 LastId = 0;
    // How long the keystroke walks down the names before the scan, for the
    // first hits in their order where they lie close (0: not at all).
    int WalkMs = 15;
};

class TQuickSearchHits;
// The kept search of a new quick search for Searched in Mode, which Hits
// fills as they are read (at most Cap of them).
std::shared_ptr<TQuickSearchKept> KeepQuickSearch(TQuickSearchHits& Hits, int Mode, const QString& Searched, int Cap);

// The hits of one quick search (TContactLookups::QuickSearchStatements). The
// first read runs the bounded statement; when it meets more hits than the
// bound (or the probe counts more), the hits come from the ordered statement
// a name at a time.
class TQuickSearchHits : public IQuickSearchHits {
public:
    TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements);
    // The ordered statement alone, walked by the first read for at most
    // Scan.WalkMs: when it has Max hits by then, the later reads walk on;
    // otherwise the rest of the hits, those of the names the walk has not
    // reached, come from the scan: in the order of the names within each
    // range of ids, the ranges in the order of the ids (so that a hit may
    // belong before those handed out). Each range read takes a few
    // milliseconds.
    TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements, TQuickSearchScan Scan);
    // Hits known already, in any order (they are sorted, each once).
    TQuickSearchHits(TDataModAbstract& Db, QList<TQuickSearchHit> Hits);
    ~TQuickSearchHits() override;
    using IQuickSearchHits::Next;
    QList<TQuickSearchHit> Next(int Max, int Milliseconds) override;
    bool AtEnd() const override { return Ready.isEmpty() && Group.isEmpty() && !Cursor && !Scanning(); }
    // Every hit goes into Kept as well, which is complete once the last is
    // known (at most Kept's cap of them), at the latest when this one goes.
    void KeepInto(std::shared_ptr<TQuickSearchKept> Kept);

private:
    // One row of the ordered statement.
    void TakeRow(const QVector<QVariant>& Row);
    void EndGroup();
    void Settle();
    // The walk down the names gives way to the scan.
    void StartScan();
    // Reads ranges of the scan until there are Max hits ready, the scan
    // ends or (with a clock) Milliseconds have passed.
    void ScanSome(int Max, int Milliseconds, const QElapsedTimer& Clock);
    bool Scanning() const { return Scan && Stage != TScanStage::After; }

    TDataModAbstract& Db;
    std::unique_ptr<TRowCursor> Cursor;
    QList<TQuickSearchHit> Ready;   // sorted and distinct, not handed out yet
    QList<TQuickSearchHit> Group;   // rows of one full name from the ordered statement
    std::shared_ptr<TQuickSearchKept> Kept;
    QList<TQuickSearchHit> Given;   // handed out, while kept
    bool Overflow = false;          // more hits than Kept's cap
    // The scan, when there is one: the name the walk met last (the hits of
    // every name before it are known), the next range's first id and its
    // length, and whether the first read (the keystroke's) is done.
    std::optional<TQuickSearchScan> Scan;
    enum class TScanStage { Before, Under, After } Stage = TScanStage::Before;
    std::optional<QString> WalkedTo;
    qint64 ScanFrom = 0, ScanStep = 1000;
    bool FirstRead = true;
};

class TSearchStore : public IContactSearches {
public:
    TSearchStore(TDataModAbstract& db, TContactLookups& lookups, TPredefinedStore& predefined)
        : db_(db), lookups_(lookups), predefined_(predefined) {}

    QList<TContactSearchHit> SearchContacts(const TContactSearchConditions& Conditions) override;
    QList<TContactSearchHit> SearchModifiedBetween(QDate First, QDate Last, TSearchKind Kind) override;
    QList<TContactSearchHit> SearchCreatedBetween(QDate First, QDate Last, TSearchKind Kind) override;
    QList<TContactSearchHit> SearchWithoutCategory(TSearchKind Kind) override;
    // A number typed on is looked for among the kept hits' values; other
    // texts go through the words of the values again, which costs less than
    // reading the fields of the contacts kept.
    std::unique_ptr<IQuickSearchHits> QuickSearch(int Mode, const QString& Text) override;
    void ForgetQuickSearch() override { kept_.reset(); }
    QList<TQuickSearchHit> BirthdaysBetween(const QString& FieldName, int Month1, int Day1, int Month2,
                                            int Day2) override;
    QStringList SearchFieldNames() override;
    QString SearchFieldType(const QString& FieldName) override;

    // The reads that bring the pages the quick search and the lists use into
    // the book's cache (ReadIntoCache and TBookReadAhead, db/PageCache),
    // most needed first: the rows of the contacts, their fields, the endings
    // of the digits and the words of the values and names; then the indexes
    // by which single rows are found; then those read in ranges, of which a
    // keystroke reads a few pages alone. A book made before some of them
    // were kept lacks a table or an index: that read fails and the next
    // ones go on.
    static QStringList PageReads();

private:
    QList<TContactSearchHit> Hits(const TSearchStatement& Statement);
    TDataModAbstract& db_;
    TContactLookups& lookups_;
    TPredefinedStore& predefined_;
    std::shared_ptr<TQuickSearchKept> kept_;
};
