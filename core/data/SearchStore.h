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
    // Hits known already, in any order (they are sorted, each once).
    TQuickSearchHits(TDataModAbstract& Db, QList<TQuickSearchHit> Hits);
    ~TQuickSearchHits() override;
    using IQuickSearchHits::Next;
    QList<TQuickSearchHit> Next(int Max, int Milliseconds) override;
    bool AtEnd() const override { return Ready.isEmpty() && Group.isEmpty() && !Cursor; }
    // Every hit goes into Kept as well, which is complete once the last is
    // known (at most Kept's cap of them), at the latest when this one goes.
    void KeepInto(std::shared_ptr<TQuickSearchKept> Kept);

private:
    // One row of the ordered statement.
    void TakeRow(const QVector<QVariant>& Row);
    void EndGroup();
    void Settle();

    TDataModAbstract& Db;
    std::unique_ptr<TRowCursor> Cursor;
    QList<TQuickSearchHit> Ready;   // sorted and distinct, not handed out yet
    QList<TQuickSearchHit> Group;   // rows of one full name from the ordered statement
    std::shared_ptr<TQuickSearchKept> Kept;
    QList<TQuickSearchHit> Given;   // handed out, while kept
    bool Overflow = false;          // more hits than Kept's cap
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

private:
    QList<TContactSearchHit> Hits(const TSearchStatement& Statement);
    TDataModAbstract& db_;
    TContactLookups& lookups_;
    TPredefinedStore& predefined_;
    std::shared_ptr<TQuickSearchKept> kept_;
};
