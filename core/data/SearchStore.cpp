/*
 * Turns search conditions into SQL with parameters, runs it, and hands out quick-search hits a
 * piece at a time. The pieces of a condition add their values to shared params in the order of
 * their question marks, so they must be joined in the order in which they are built. QuickSearch
 * makes a TQuickSearchHits, whose constructor may already read hits into Ready; Next then walks an
 * ordered cursor or scans ranges of ids, and gives out what Ready holds. Once all hits are known,
 * Settle leaves them in a shared TQuickSearchKept, where a longer digit text can be looked up
 * without a read.
 */
#include "data/SearchStore.h"

#include "base/Exceptions.h"
#include "data/ContactLookups.h"
#include "data/PredefinedStore.h"
#include "db/IdList.h"
#include "db/PageCache.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

QString FieldPiece(const TFieldCondition& field, const QString& dateFormat, SqlParams& params) {
    if (IsDateSearchType(field.FieldType))
        return QStringLiteral(" and Id = any (select ContactId from SectionFields where ") +
               FieldDateTest(field, dateFormat, params) + QStringLiteral(") ");
    return FieldTextCondition(field, QStringLiteral("ContactId"), params);
}

QString CategoryPiece(const QStringList& categoryIds, bool matchAny, SqlParams& params) {
    const TIdList ids = ParseIdList(categoryIds);
    if (ids.isEmpty()) return {};
    if (ids.size() > kMaxInListValues)
        throw EAppError(QStringLiteral("Too many categories chosen (at most %1)").arg(kMaxInListValues));
    for (qint64 id : ids) params << id;
    const QString marks = ParamMarks(ids.size());
    if (matchAny)
        return QStringLiteral(" and Id = any (select ContactId from PeopleCategory where CategoryId in (") + marks +
               QStringLiteral(")) ");
    // A contact in all of the categories has as many rows left as there are ids: for two ids, a
    // count of 2. This relies on one row per contact and category and on no id coming twice. The
    // count is added after the ids because its mark stands last in the text.
    params << qint64(ids.size());
    return QStringLiteral(" and Id = any (select ContactId from (select count(ContactId) as CountOfContact, ContactId "
                          "from PeopleCategory where CategoryId in (") +
           marks + QStringLiteral(") group by ContactId) where CountOfContact = cast(? as bigint)) ");
}

} // namespace

bool IsDateSearchType(const QString& type) {
    return type == QLatin1String("date") || type == QLatin1String("bday");
}

QString SearchNameCondition(const QString& name, SqlParams& params) {
    if (name.isEmpty()) return {};
    params << name << name << name << name;
    return QStringLiteral(" and (FullName containing ? or GivenName containing ? or SurName containing ? or "
                          "MidName containing ?) ");
}

// contactColumn and notesColumn become part of the statement's text, since a parameter cannot
// stand for a column name; they must be fixed names and not something typed in.
QString SearchNotesCondition(const QString& notes, const QString& contactColumn, const QString& notesColumn,
                             SqlParams& params) {
    if (notes.isEmpty()) return {};
    params << notes << notes;
    return QStringLiteral(" and (Notes containing ? or Id = any (select ") + contactColumn +
           QStringLiteral(" from Sections where ") + notesColumn + QStringLiteral(" containing ?)) ");
}

QString SearchKindCondition(TSearchKind kind, SqlParams& params) {
    if (kind == TSearchKind::Both) return {};
    params << (kind == TSearchKind::Companies ? 1 : 0);
    return QStringLiteral(" and IsCompany = cast(? as integer) ");
}

QString FieldDateTest(const TFieldCondition& field, const QString& dateFormat, SqlParams& params) {
    params << field.FieldName << DateReaderFormat(dateFormat) << field.Begin << field.End;
    if (field.IgnoreYear)
        return QStringLiteral("FieldName = cast(? as varchar(100)) and fud_birthdaybetween(fud_pchartodate(cast(? as "
                              "varchar(50)), FieldValue), cast(? as date), cast(? as date)) = 0");
    return QStringLiteral("FieldName = cast(? as varchar(100)) and fud_pchartodate(cast(? as varchar(50)), FieldValue) "
                          "between cast(? as date) and cast(? as date)");
}

// Both marks are tested on the same field row, so the name in one field and the text in another do
// not make a hit.
QString FieldTextCondition(const TFieldCondition& field, const QString& contactColumn, SqlParams& params) {
    if (field.Text.isEmpty()) return {};
    const QString head = QStringLiteral(" and Id = any (select ") + contactColumn + QStringLiteral(" from SectionFields where ");
    if (field.FieldName.isEmpty()) {
        params << field.Text;
        return head + QStringLiteral("FieldValue containing ?) ");
    }
    params << field.FieldName << field.Text;
    return head + QStringLiteral("FieldName containing ? and FieldValue containing ?) ");
}

QDateTime SearchDayStart(QDate day) { return QDateTime(day, QTime(0, 0, 0)); }
QDateTime SearchDayLastSecond(QDate day) { return QDateTime(day, QTime(23, 59, 59)); }

// The statement must give the columns Id, FullName and IsCompany under these names, as the Build
// functions here do.
QList<TContactSearchHit> ContactSearchHits(TDataModAbstract& db, const TSearchStatement& statement) {
    const auto query = db.OpenQuery(statement.Sql, statement.Params);
    QList<TContactSearchHit> hits;
    hits.reserve(query->RecordCount());
    for (query->First(); !query->Eof(); query->Next())
        hits.append({query->FieldByName(QStringLiteral("Id")).AsLargeInt(),
                     query->FieldByName(QStringLiteral("FullName")).AsString(),
                     query->FieldByName(QStringLiteral("IsCompany")).AsInteger() != 0});
    return hits;
}

QList<TQuickSearchHit> BirthdayHits(TReadQuery& query) {
    QList<TQuickSearchHit> hits;
    for (query.First(); !query.Eof(); query.Next())
        hits.append({query.FieldByName(QStringLiteral("Id")).AsLargeInt(),
                     query.FieldByName(QStringLiteral("FullName")).AsString(),
                     query.FieldByName(QStringLiteral("FieldValue")).AsString()});
    return hits;
}

TSearchStatement BuildContactSearch(const TContactSearchConditions& c) {
    TSearchStatement s;
    // The where clause starts with a condition that is there in each search, so every piece after
    // it can begin with "and" or be empty. A contact passes when its LevelBit shares a bit with
    // the mask: mask 6 lets 4 through, but not 1.
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where bit_and(LevelBit, cast(? as bigint)) > 0 ");
    s.Params << c.LevelMask;
    s.Sql += SearchNameCondition(c.Name, s.Params);
    s.Sql += SearchNotesCondition(c.Notes, QStringLiteral("ContactId"), QStringLiteral("Sections.Notes"), s.Params);
    s.Sql += FieldPiece(c.Field1, c.DateFormat, s.Params);
    s.Sql += FieldPiece(c.Field2, c.DateFormat, s.Params);
    s.Sql += CategoryPiece(c.CategoryIds, c.MatchAny, s.Params);
    s.Sql += SearchKindCondition(c.Kind, s.Params);
    s.Sql += QStringLiteral(" order by FullName");
    return s;
}

TSearchStatement BuildModifiedBetween(QDate First, QDate Last, TSearchKind Kind) {
    TSearchStatement s;
    // A contact without fields counts by its own time too (a join with the
    // fields would pass it over).
    s.Sql = QStringLiteral(
        "select People.Id, FullName, IsCompany from People where (Id = any (select ContactId from SectionFields "
        "where SectionFields.DateModified between cast(? as timestamp) and cast(? as timestamp)) or "
        "(People.DateModified between cast(? as timestamp) and cast(? as timestamp))) ");
    // Each pair of marks needs its own two values, so the days go in twice. The "or" above stands
    // in brackets because the kind's condition follows it; without them that condition would bind
    // to the second half only.
    s.Params << SearchDayStart(First) << SearchDayLastSecond(Last) << SearchDayStart(First) << SearchDayLastSecond(Last);
    s.Sql += SearchKindCondition(Kind, s.Params);
    return s;
}

TSearchStatement BuildCreatedBetween(QDate First, QDate Last, TSearchKind Kind) {
    TSearchStatement s;
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where People.CreateDate between "
                           "cast(? as timestamp) and cast(? as timestamp) ");
    s.Params << SearchDayStart(First) << SearchDayLastSecond(Last);
    s.Sql += SearchKindCondition(Kind, s.Params);
    return s;
}

// A NULL among the selected values would make "not in" true for no contact, so ContactColumn must
// be one that holds none.
TSearchStatement BuildWithoutCategory(TSearchKind Kind, const QString& ContactColumn) {
    TSearchStatement s;
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where Id not in (select ") + ContactColumn +
            QStringLiteral(" from PeopleCategory) ");
    s.Sql += SearchKindCondition(Kind, s.Params);
    s.Sql += QStringLiteral(" order by FullName");
    return s;
}

// Makes m a capital and D and Y small, so DD.MM.YYYY and dd.mm.yyyy both become dd.MM.yyyy. Text
// between single quotes stays as it is; a doubled quote flips the state twice and so leaves it
// unchanged.
QString DateReaderFormat(const QString& DisplayFormat) {
    QString format = DisplayFormat;
    bool quoted = false;
    for (QChar& c : format) {
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        if (c == u'm') c = u'M';
        else if (c == u'D') c = u'd';
        else if (c == u'Y') c = u'y';
    }
    return format;
}

namespace {

// A text as the database's UTF8 columns compare it: without its trailing
// blanks, which do not count.
QStringView StoredKey(const QString& text) {
    QStringView key(text);
    while (!key.isEmpty() && key.back() == u' ') key.chop(1);
    return key;
}

// UTF-8 bytes sort as the code points they encode. UTF-16 units sort so too,
// but for those of the code points past U+FFFF (the surrogates), which come
// after U+E000-U+FFFF among the code points: each unit is weighed so.
char16_t CodePointWeight(char16_t unit) {
    // U+FF01 weighs F701, and D83D, the first unit of U+1F600, weighs F83D, so the two sort as
    // their code points do.
    if (unit < 0xD800) return unit;
    return char16_t(unit >= 0xE000 ? unit - 0x800 : unit + 0x2000);
}

int CompareKeys(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a[i] != b[i]) return CodePointWeight(a[i].unicode()) < CodePointWeight(b[i].unicode()) ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Sorts by contact id and value (by full name first when byName is set) and
// keeps each (contact, value) once; no text is copied for it.
void SortDistinct(QList<TQuickSearchHit>& hits, bool byName) {
    struct TKeyed {
        QStringView Name, Value;
        qint64 Id;
        qsizetype Index;
    };
    // The keys are views into the texts of hits, so hits must stay untouched until the sorted list
    // is complete; it is replaced only at the end.
    std::vector<TKeyed> keyed;
    keyed.reserve(hits.size());
    for (qsizetype i = 0; i < hits.size(); ++i)
        keyed.push_back({byName ? StoredKey(hits[i].FullName) : QStringView(), StoredKey(hits[i].FieldValue), hits[i].Id, i});
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        if (const int name = CompareKeys(a.Name, b.Name)) return name < 0;
        if (a.Id != b.Id) return a.Id < b.Id;
        return CompareKeys(a.Value, b.Value) < 0;
    });
    QList<TQuickSearchHit> sorted;
    sorted.reserve(hits.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Equal pairs stand side by side after the sort, as long as a contact comes with one name,
        // so a look at the one before is enough. Values that differ only in trailing blanks count
        // as one, and the stable sort keeps the one that came first.
        if (i > 0 && keyed[i].Id == keyed[i - 1].Id && keyed[i].Value == keyed[i - 1].Value) continue;
        sorted << hits[keyed[i].Index];
    }
    hits = std::move(sorted);
}

TQuickSearchHit HitOf(const QVector<QVariant>& row) {
    return {row[0].toLongLong(), row[1].toString(), row[2].toString()};
}

} // namespace

int CompareAsStored(const QString& a, const QString& b) { return CompareKeys(StoredKey(a), StoredKey(b)); }

namespace {
// How long the hits of a search stay kept for the next text: the time
// between two keystrokes of one text, not long enough for the book to change
// much meanwhile.
constexpr qint64 kKeptMs = 10000;
} // namespace

// Gives the kept hits when the new text can only narrow them: after 55, the text 555 is served,
// while 5, or 55 again, gives null. The pointer belongs to Kept, which the caller must hold for as
// long as it reads the hits.
const TQuickSearchKept* NarrowedSearch(const std::shared_ptr<TQuickSearchKept>& Kept, int Mode,
                                       const QString& Searched) {
    if (!Kept || !Kept->Complete || Kept->Mode != Mode || Kept->Searched.isEmpty()) return nullptr;
    if (!Kept->Since.isValid() || Kept->Since.hasExpired(kKeptMs)) return nullptr;
    // A value that contains the longer text contains the shorter one too,
    // in any letter case.
    if (Searched == Kept->Searched || !Searched.contains(Kept->Searched)) return nullptr;
    return Kept.get();
}

QList<TQuickSearchHit> HitsWithDigits(const QList<TQuickSearchHit>& Hits, const QString& Digits) {
    QList<TQuickSearchHit> hits;
    for (const TQuickSearchHit& hit : Hits)
        if (TContactLookups::PhoneDigitsOfText(hit.FieldValue).contains(Digits)) hits << hit;
    return hits;
}

QList<qint64> HitContacts(const QList<TQuickSearchHit>& Hits) {
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const TQuickSearchHit& hit : Hits)
        if (!seen.contains(hit.Id)) {
            seen.insert(hit.Id);
            ids << hit.Id;
        }
    return ids;
}

// Has to come before the first Next, so that Given misses nothing handed out. The caller and the
// search share the object: the caller gets it at once, perhaps still incomplete, and the search
// fills it later.
std::shared_ptr<TQuickSearchKept> KeepQuickSearch(TQuickSearchHits& Hits, int Mode, const QString& Searched, int Cap) {
    auto kept = std::make_shared<TQuickSearchKept>();
    kept->Mode = Mode;
    kept->Searched = Searched;
    kept->Cap = Cap;
    kept->Since.start();
    Hits.KeepInto(kept);
    return kept;
}

TQuickSearchHits::TQuickSearchHits(TDataModAbstract& Db, QList<TQuickSearchHit> Hits)
    : Db(Db), Ready(std::move(Hits)) {
    SortDistinct(Ready, true);
}

TQuickSearchHits::~TQuickSearchHits() { Settle(); }

void TQuickSearchHits::KeepInto(std::shared_ptr<TQuickSearchKept> Into) {
    Kept = std::move(Into);
    Given.clear();
    Overflow = false;
    Settle();
}

// May be called at any time, as it does nothing until neither a cursor nor a scan is left.
// Overflow stays set until the next KeepInto, because the hits Next dropped from Given cannot be
// had back.
void TQuickSearchHits::Settle() {
    if (!Kept || Overflow || Cursor || Scanning() || Kept->Complete) return;
    // Every hit is known: those handed out and those still to come.
    if (Given.size() + Ready.size() > Kept->Cap) {
        Overflow = true;
        return;
    }
    Kept->Hits = Given + Ready;
    Kept->Complete = true;
}

TQuickSearchHits::TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements) : Db(Db) {
    if (Statements.Ordered.isEmpty()) return;
    if (Statements.WalkFirst > 0 && !Statements.ManyHits) {
        // A screenful of hits found down the names within the rows allowed
        // is all the keystroke needs; fewer, and the bounded read tells
        // whether there are few enough to read them all.
        Cursor = Db.OpenCursor(Statements.Ordered, Statements.OrderedParams);
        // Counts the rows without a hit too, so the walk also ends for a text that is rarely
        // found. With WalkFirst 100, the fetches ask for 64 rows and then for 36.
        int walked = 0;
        while (Cursor && walked < Statements.WalkFirst && Ready.size() < TContactLookups::QuickSearchScreenful) {
            walked += Cursor->Fetch(std::min(64, Statements.WalkFirst - walked),
                                    [this](const QVector<QVariant>& row) { TakeRow(row); });
            if (Cursor->AtEnd()) {
                Cursor.reset();
                EndGroup();
            }
        }
        // Either the walk met the last name and Ready holds every hit, or the screen is full and
        // the cursor stays open for Next to go on from.
        if (!Cursor || Ready.size() >= TContactLookups::QuickSearchScreenful) return;
    }
    if (!Statements.ManyHits) {
        std::unique_ptr<TRowCursor> bounded = Db.OpenCursor(Statements.Bounded, Statements.BoundedParams);
        QList<TQuickSearchHit> rows;
        // One row more than the bound is asked for: with a bound of 200, a count of 201 hits shows
        // that there are too many, and these rows are dropped in favour of the walk.
        bounded->Fetch(Statements.Bound + 1, [&](const QVector<QVariant>& row) {
            if (!row[2].isNull()) rows << HitOf(row);
        });
        if (rows.size() <= Statements.Bound) {
            SortDistinct(rows, true);
            // The bounded read gave the walk's hits again, so Ready and Group are replaced and not
            // added to.
            Cursor.reset();
            Group.clear();
            Ready = std::move(rows);
            return;
        }
    }
    // Many hits: down the names, on from where the first walk stopped.
    if (!Cursor) Cursor = Db.OpenCursor(Statements.Ordered, Statements.OrderedParams);
}

TQuickSearchHits::TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements,
                                   TQuickSearchScan Scan_)
    : Db(Db), Scan(std::move(Scan_)) {
    if (Statements.Ordered.isEmpty()) {
        Scan.reset();
        return;
    }
    Cursor = Db.OpenCursor(Statements.Ordered, Statements.OrderedParams);
}

void TQuickSearchHits::StartScan() {
    Cursor.reset();
    // The walk met every row of the names before the last one it met; of
    // that name, more may have followed.
    if (!Group.isEmpty() && WalkedTo && CompareAsStored(Group.first().FullName, *WalkedTo) < 0) EndGroup();
    // Hits of the name the walk stopped at are dropped, because the scan takes in that name again
    // and would give them twice.
    Group.clear();
    Stage = TScanStage::Under;
    ScanFrom = std::numeric_limits<qint64>::min();
}

namespace {
// How long one range of the scan should take; the ranges grow or shrink to it.
constexpr double kScanRangeMs = 4;
} // namespace

// Reads ranges of ids until Ready holds Max hits or the time is up. The time is looked at between
// ranges only, so a call can run over by the length of a range. Hits are in the order of names
// within one range, but not from one range to the next.
void TQuickSearchHits::ScanSome(int Max, int Milliseconds, const QElapsedTimer& Clock) {
    constexpr qint64 kBeyond = std::numeric_limits<qint64>::max();
    while (Ready.size() < Max && Stage == TScanStage::Under) {
        if (Milliseconds > 0 && Clock.hasExpired(Milliseconds)) break;
        // The first range reaches down below every id, the last up beyond them.
        const qint64 start = std::max<qint64>(ScanFrom, 1);
        // With ScanStep 1000 and LastId 1500, the first range goes up to 1000 and the second from
        // 1001 without an end, as 2000 would reach past LastId. Contacts with ids above LastId are
        // so met too.
        const qint64 last = start + ScanStep - 1 >= Scan->LastId ? kBeyond : start + ScanStep - 1;
        QElapsedTimer range;
        range.start();
        const auto rows = Db.OpenQuery(Scan->Sql, Scan->Params + SqlParams{ScanFrom, last});
        QList<TQuickSearchHit> found;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            if (rows->Fields(2).IsNull()) continue;
            TQuickSearchHit hit{rows->Fields(0).AsLargeInt(), rows->Fields(1).AsString(), rows->Fields(2).AsString()};
            // The walk found those of the names before the one it met last.
            if (WalkedTo && CompareAsStored(hit.FullName, *WalkedTo) < 0) continue;
            found << std::move(hit);
        }
        // A contact's fields all lie in one range: each (contact, value) comes once.
        SortDistinct(found, true);
        Ready << found;
        if (last == kBeyond) Stage = TScanStage::After;
        else ScanFrom = last + 1;
        // A range of 1000 ids that took 8 ms is followed by one of 500. The floor of 0.1 ms keeps
        // the division from zero and, before the limits of 50 and 100000 apply, lets a range grow
        // to 40 times the last at most.
        const double took = std::max(0.1, double(range.nsecsElapsed()) / 1e6);
        ScanStep = std::clamp<qint64>(qint64(double(ScanStep) * kScanRangeMs / took), 50, 100000);
    }
}

void TQuickSearchHits::TakeRow(const QVector<QVariant>& Row) {
    // Set before the row is looked at for a hit, so that the scan can also skip the names passed
    // by without one.
    WalkedTo = Row[1].toString();
    // A contact the walk passed by without a hit.
    if (Row[2].isNull()) return;
    // A hit waits in Group until a hit of another name comes. Names that differ only in trailing
    // blanks share a group, as the database orders them as equal.
    TQuickSearchHit hit = HitOf(Row);
    // The ordered rows of one name come together.
    if (!Group.isEmpty() && CompareAsStored(hit.FullName, Group.first().FullName) != 0) EndGroup();
    Group << std::move(hit);
}

// The group must be whole by now: SortDistinct orders and drops repeats only among the hits it is
// given, so a repeat that came later would stay.
void TQuickSearchHits::EndGroup() {
    SortDistinct(Group, false);
    Ready << Group;
    Group.clear();
}

// Gives up to Max hits and stops early once Milliseconds have passed, 0 meaning no limit. With a
// limit the list can be short, or empty, while more hits are still to come.
QList<TQuickSearchHit> TQuickSearchHits::Next(int Max, int Milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // Only the first call can turn the walk into a scan; when the walk alone filled that call,
    // later ones go on walking.
    const bool first = std::exchange(FirstRead, false);
    while (Ready.size() < Max && Cursor) {
        if (Milliseconds > 0 && clock.hasExpired(Milliseconds)) break;
        // With a scan, the first read walks for a while; when that gave
        // fewer hits than it wants, the scan finds the rest.
        if (Scan && first && (Scan->WalkMs <= 0 || clock.hasExpired(Scan->WalkMs))) {
            StartScan();
            break;
        }
        // Without a limit, the rows of the hits still wanted and one more,
        // which ends the last name's group: the walk goes no further down the
        // names than the hits handed out need. With one, a row at a time.
        const qsizetype wanted = Max - Ready.size() - Group.size();
        // With Max 50, nothing in Ready and 3 hits in Group, 48 rows are fetched. A group larger
        // than what is still needed makes wanted negative, and the lower limit of 2 keeps the walk
        // moving.
        const int chunk = Milliseconds > 0 ? 1 : int(std::clamp<qsizetype>(wanted + 1, 2, 500));
        Cursor->Fetch(chunk, [this](const QVector<QVariant>& row) { TakeRow(row); });
        if (Cursor->AtEnd()) {
            Cursor.reset();
            EndGroup();
            // The walk met every name: nothing is left to scan for.
            Stage = TScanStage::After;
        }
    }
    if (Scan && Stage == TScanStage::Under) ScanSome(Max, Milliseconds, clock);
    QList<TQuickSearchHit> out = Ready.mid(0, Max);
    Ready.remove(0, out.size());
    if (Kept && !Overflow && !Kept->Complete) {
        // A search with exactly Cap hits is still kept.
        if (Given.size() + out.size() > Kept->Cap) {
            // Too many to look among for the next text.
            Overflow = true;
            Given.clear();
        } else {
            Given << out;
        }
        Settle();
    }
    return out;
}


QList<TContactSearchHit> TSearchStore::Hits(const TSearchStatement& Statement) {
    return ContactSearchHits(db_, Statement);
}

QList<TContactSearchHit> TSearchStore::SearchContacts(const TContactSearchConditions& Conditions) {
    return Hits(BuildContactSearch(Conditions));
}

QList<TContactSearchHit> TSearchStore::SearchModifiedBetween(QDate First, QDate Last, TSearchKind Kind) {
    return Hits(BuildModifiedBetween(First, Last, Kind));
}

QList<TContactSearchHit> TSearchStore::SearchCreatedBetween(QDate First, QDate Last, TSearchKind Kind) {
    return Hits(BuildCreatedBetween(First, Last, Kind));
}

QList<TContactSearchHit> TSearchStore::SearchWithoutCategory(TSearchKind Kind) {
    return Hits(BuildWithoutCategory(Kind));
}

std::unique_ptr<IQuickSearchHits> TSearchStore::QuickSearch(int Mode, const QString& Text) {
    const QString searched = Mode == 1 ? TContactLookups::PhoneDigitsOfText(Text) : Text;
    // Moved out, so that nothing old stays in kept_ if a read below throws, while before keeps
    // alive the hits that narrowed points to.
    const std::shared_ptr<TQuickSearchKept> before = std::move(kept_);
    std::unique_ptr<TQuickSearchHits> hits;
    int cap = TContactLookups::QuickSearchBound;
    if (const TQuickSearchKept* narrowed = Mode == 1 ? NarrowedSearch(before, Mode, searched) : nullptr) {
        // This search reads nothing from the database. All its hits are known from the start, so
        // KeepQuickSearch completes it at once and the next digit can narrow it again.
        hits = std::make_unique<TQuickSearchHits>(db_, HitsWithDigits(narrowed->Hits, searched));
        cap = narrowed->Cap;
    } else {
        const TQuickSearchStatements statements = lookups_.QuickSearchStatements(Mode, Text);
        hits = std::make_unique<TQuickSearchHits>(db_, statements);
        cap = statements.Bound;
    }
    kept_ = KeepQuickSearch(*hits, Mode, searched, cap);
    return hits;
}

QList<TQuickSearchHit> TSearchStore::BirthdaysBetween(const QString& FieldName, int Month1, int Day1, int Month2,
                                                      int Day2) {
    return BirthdayHits(*lookups_.QueryBirthdaysBetween(FieldName, Month1, Day1, Month2, Day2));
}

QStringList TSearchStore::SearchFieldNames() {
    predefined_.LoadPredefinedFieldNames();
    return *predefined_.GetPredefinedFieldNames();
}

QString TSearchStore::SearchFieldType(const QString& FieldName) {
    // "any" stays the answer for an empty name; action and multiLine are there only because the
    // lookup asks for them.
    QString type = QStringLiteral("any"), action;
    bool multiLine = false;
    if (!FieldName.isEmpty()) predefined_.LookupPredefinedField(FieldName, type, action, multiLine);
    return type;
}

QStringList TSearchStore::PageReads() {
    QStringList reads;
    for (const char* table : {"People", "SectionFields", "PhoneSuffixes", "WordSuffixes", "FieldWords", "Words", "NameWords"})
        reads << ReadIntoCache(QStringLiteral("select count(*) from ") + QLatin1String(table));
    // Each index by a condition that holds for every row it lists.
    const struct {
        const char *Table, *Column, *Index, *From;
    } indexes[] = {
        {"People", "Id", "PK_PEOPLE", "-9223372036854775807"},
        {"People", "FullName", "UNQ1_PEOPLE", "''"},
        {"SectionFields", "ContactId", "IDX_SECTIONFIELDS_CONTACT", "-9223372036854775807"},
        {"SectionFields", "Id", "PK_SECTIONFIELDS", "-9223372036854775807"},
        {"Words", "Id", "PK_WORDS", "-9223372036854775807"},
        {"Words", "Word", "IDX_WORDS_WORD", "''"},
        {"NameWords", "WordId", "IDX_NAMEWORDS_NEXT", "-9223372036854775807"},
        {"PhoneSuffixes", "FieldName", "IDX_PHONESUFFIXES_NAME", "''"},
        {"WordSuffixes", "Suffix", "IDX_WORDSUFFIXES_SUFFIX", "''"},
        {"FieldWords", "WordId", "IDX_FIELDWORDS_WORD", "-9223372036854775807"},
        {"FieldWords", "WordId", "IDX_FIELDWORDS_NEXT", "-9223372036854775807"},
        {"PhoneSuffixes", "Digits", "IDX_PHONESUFFIXES_DIGITS", "''"},
    };
    // The plan names the index, so the engine has to go through that one, also where two lie on
    // the same column, as for WordId of FieldWords. A plan with an index the database lacks fails,
    // so the list above must follow the schema.
    for (const auto& index : indexes)
        reads << ReadIntoCache(QStringLiteral("select count(*) from %1 where %2 >= %3 plan (%1 index (%4))")
                                   .arg(QLatin1String(index.Table), QLatin1String(index.Column),
                                        QLatin1String(index.From), QLatin1String(index.Index)));
    return reads;
}
