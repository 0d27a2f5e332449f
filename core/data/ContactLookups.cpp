#include "data/ContactLookups.h"

#include "base/NameInitial.h"
#include "db/IdList.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Texts to compare with are cast to the widest text: a bound value longer
// than the column it meets would otherwise fail instead of matching nothing.

namespace {

const QString kListColumns = QStringLiteral("Id, FullName, surname, givenname, midname");

int Kind(bool isCompany) { return isCompany ? 1 : 0; }

// Whether the book has the column: a book made before the search tables
// were added to the schema searches without them. The connection keeps the
// answer until the layout changes.
bool BookHasColumn(TDataModAbstract& dm, const QString& table, const QString& column) {
    return dm.HasColumn(table, column);
}

// "(column in (?, ?) or column in (?, ?))" for any number of ids, each IN list
// within the database's limit; no id gives a condition that holds for no row.
QString IdCondition(const QString& column, const TIdList& ids, SqlParams& params) {
    if (ids.isEmpty()) return QStringLiteral("1=0");
    QStringList parts;
    ForEachBatch(ids, kMaxInListValues, [&](const TIdList& batch) {
        parts << column + QStringLiteral(" in (") + ParamMarks(batch.size()) + u')';
        for (qint64 id : batch) params << id;
    });
    return u'(' + parts.join(QStringLiteral(" or ")) + u')';
}

// Characters, not UTF-16 code units: the database counts a character
// beyond the Basic Multilingual Plane once.
qsizetype CodePoints(const QString& text) {
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

int HandOver(std::unique_ptr<TReadQuery> query, std::unique_ptr<TReadQuery>& result) {
    result = std::move(query);
    return result->RecordCount();
}

} // namespace

TContactLookups::TContactLookups(TDataModAbstract& db, const TDataModulePreferences& options)
    : db_(db), options_(options), QryPeopleReport_(db.NewQuery()) {}

void TContactLookups::LoadSurnames() {
    db_.OpenRead(QStringLiteral("select surname from surnames "));
    Surnames_.clear();
    for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next())
        Surnames_ << db_.QryRead->FieldByName(QStringLiteral("surname")).AsString();
}

// ---- Lists and initials

void TContactLookups::GetInitials(QStringList& list, bool isCompany) {
    list.clear();
    list << QString();
    auto q = db_.OpenQuery(QStringLiteral("select distinct initial from people where IsCompany=? and "
                                          "BIN_AND(LevelBit, cast(? as bigint))> 0 order by initial collate unicode"),
                           {Kind(isCompany), options_.LevelMask()});
    for (q->First(); !q->Eof(); q->Next()) list << q->FieldByName(QStringLiteral("Initial")).AsString();
}

std::unique_ptr<TReadQuery> TContactLookups::QueryContactsInCategories(const QStringList& categoryIds, bool isCompany) {
    const TIdList ids = ParseIdList(categoryIds);
    if (ids.isEmpty()) return QueryContactsInCategory(isCompany, 0);
    SqlParams params;
    const QString in = IdCondition(QStringLiteral("CategoryId"), ids, params);
    params << options_.LevelMask();
    return db_.OpenQuery(QStringLiteral("select distinct people.Id, FullName, surname, givenname, midname from people, "
                                        "PeopleCategory where people.Id=ContactId and ") +
                             in + QStringLiteral(" and BIN_AND(LevelBit, cast(? as bigint))>0 order by FullName collate unicode"),
                         params);
}

std::unique_ptr<TReadQuery> TContactLookups::QueryContactsInCategory(bool isCompany, qint64 categoryId) {
    if (categoryId > 0)
        return db_.OpenQuery(QStringLiteral("select ") + kListColumns +
                                 QStringLiteral(" from people, PeopleCategory where Id=contactId and CategoryId=? and "
                                                "IsCompany=? and BIN_AND(LevelBit, cast(? as bigint))>0 order by FullName collate unicode"),
                             {categoryId, Kind(isCompany), options_.LevelMask()});
    return db_.OpenQuery(
        QStringLiteral("select ") + kListColumns +
            QStringLiteral(" from people where IsCompany=? and BIN_AND(LevelBit, cast(? as bigint))>0 order by FullName collate unicode"),
        {Kind(isCompany), options_.LevelMask()});
}

std::unique_ptr<TReadQuery> TContactLookups::QueryContactsByInitial(const QString& initial, bool isCompany) {
    if (initial.isEmpty()) return QueryContactsInCategory(isCompany, 0);
    return db_.OpenQuery(QStringLiteral("select ") + kListColumns +
                             QStringLiteral(" from people where IsCompany=? and Initial = ? and BIN_AND(LevelBit, cast(? as bigint))>0 "
                                            "order by FullName collate unicode"),
                         {Kind(isCompany), initial, options_.LevelMask()});
}

std::unique_ptr<TReadQuery> TContactLookups::QueryUncategorizedContacts(bool isCompany) {
    return db_.OpenQuery(QStringLiteral("select ") + kListColumns +
                             QStringLiteral(" from people where IsCompany=? and BIN_AND(LevelBit, cast(? as bigint))>0 and id not in "
                                            "(select contactId from peoplecategory) order by FullName collate unicode"),
                         {Kind(isCompany), options_.LevelMask()});
}

void TContactLookups::FillContactList(QList<TContactListRow>& list, std::unique_ptr<TReadQuery> query, bool isCompany) {
    QList<TContactListRow> rows;
    rows.reserve(query->RecordCount());
    const bool bySurname = options_.ListBySurname() && !isCompany;
    for (query->First(); !query->Eof(); query->Next()) {
        TContactListRow row;
        row.Id = query->FieldByName(QStringLiteral("Id")).AsLargeInt();
        row.Text = bySurname ? query->FieldByName(QStringLiteral("Surname")).AsString() + QStringLiteral(", ") +
                                   query->FieldByName(QStringLiteral("GivenName")).AsString()
                             : query->FieldByName(QStringLiteral("FullName")).AsString();
        rows << row;
    }
    list = std::move(rows);
    SelectedPersonId_ = -1;
}

// ---- The words of the values

namespace {
// The words of the field values with their endings (Words, WordSuffixes,
// FieldWords), which a book made before they were kept lacks.
bool KeepsFieldWords(TDataModAbstract& dm) {
    return BookHasColumn(dm, QStringLiteral("FIELDWORDS"), QStringLiteral("WORDID"));
}

} // namespace

namespace {
constexpr qint64 kRememberedMs = 60000;
} // namespace

bool TContactLookups::ManyRows(const QString& rows, const SqlParams& params, int bound) const {
    constexpr int kRemembered = 256;
    QString key = QString::number(bound) + QChar(0x1f) + rows;
    for (const QVariant& value : params) key += QChar(0x1f) + value.toString();
    if (!ManyRowsClock_.isValid()) ManyRowsClock_.start();
    const qint64 now = ManyRowsClock_.elapsed();
    const auto seen = ManyRowsSeen_.constFind(key);
    if (seen != ManyRowsSeen_.constEnd() && now - *seen < kRememberedMs) return true;
    const bool many = db_.OpenQuery(QStringLiteral("select count(*) from (select first %1 1 as Hit from ")
                                            .arg(bound + 1) +
                                        rows + u')',
                                    params)
                          ->Fields(0)
                          .AsInteger() > bound;
    if (many) {
        if (ManyRowsSeen_.size() >= kRemembered) ManyRowsSeen_.clear();
        ManyRowsSeen_.insert(key, now);
    }
    return many;
}

qint64 TContactLookups::ContactsEstimate() const {
    if (!ManyRowsClock_.isValid()) ManyRowsClock_.start();
    const qint64 now = ManyRowsClock_.elapsed();
    if (ContactsEstimate_ < 0 || now - ContactsEstimateAt_ >= kRememberedMs) {
        // Every contact takes its id from the generator: its value is the
        // number of contacts ever made, a bound that deletions leave high.
        ContactsEstimate_ =
            db_.OpenQuery(QStringLiteral("select gen_id(GEN_PEOPLE_ID, 0) from rdb$database"))->Fields(0).AsLargeInt();
        ContactsEstimateAt_ = now;
    }
    return ContactsEstimate_;
}

int TContactLookups::QuickSearchBoundFor(qint64 contacts) {
    // For a screenful of hits (some sixty) the walk passes by about
    // 64 * contacts / hits contacts, the bounded read reads each hit, and
    // each costs about the same few pages: below 8 * sqrt(contacts) hits the
    // bounded read costs less. A bound beyond 20,000 rows would not pay.
    const double bound = 8 * std::sqrt(double(std::max<qint64>(contacts, 0)));
    return int(std::clamp(bound, double(QuickSearchBound), 20000.0));
}

bool TContactLookups::IsWordParting(QChar c) {
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') return true;
    return u > 32 && u < 127 && !c.isLetterOrNumber();
}

QList<TContactLookups::TSearchWord> TContactLookups::QuickSearchWords(const QString& text) {
    // Any other ASCII character (a control character) parts the words of the
    // text too, but not those of the values: the value's word then reaches
    // across it.
    const auto inWord = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x80 || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    };
    QList<TSearchWord> words;
    bool parted = false;   // the characters before the word part the value's words
    for (qsizetype i = 0; i < text.size();) {
        if (inWord(text[i])) {
            const qsizetype start = i;
            while (i < text.size() && inWord(text[i])) ++i;
            words.append({text.mid(start, i - start), parted});
            continue;
        }
        const qsizetype start = i;
        bool clean = true;
        while (i < text.size() && !inWord(text[i])) clean = IsWordParting(text[i++]) && clean;
        if (!words.isEmpty()) {
            words.last().Ends = clean;
            words.last().NextFollows = clean && i < text.size();
        }
        parted = clean && i > start;
    }
    return words;
}

namespace {

// Where the words of values are tied to what holds them: FieldWords to
// fields (with their names; words of digits alone are left to the endings of
// the digits, PhoneSuffixes, which every book that keeps the words keeps
// too), NameWords to contacts by their full names.
struct TPostings {
    QString Table;
    QString Id;          // the column of what holds the word
    QString NextIndex;   // the index of (WordId, NextWord)
    QString NameIndex;   // the index of (WordId, FieldName, NextWord), if any
    bool DigitsApart = false;
};

const TPostings kFieldPostings{QStringLiteral("FieldWords"), QStringLiteral("FieldId"),
                               QStringLiteral("IDX_FIELDWORDS_NEXT"), QStringLiteral("IDX_FIELDWORDS_WORD"), true};
const TPostings kNamePostings{QStringLiteral("NameWords"), QStringLiteral("ContactId"),
                              QStringLiteral("IDX_NAMEWORDS_NEXT"), QString(), false};

// A way to what may hold the text: the postings w that one word of the text
// (and the next one) may lie in, as "from" and "where" with its values, and
// the plan; w.<Id> is what holds the word. Rank orders the ways from the
// fewest rows they are likely to give. ByFieldName: the postings go by the
// field name of predefined fields d.
struct TWordsWay {
    QString From;
    QString Where;
    QString Plan;
    SqlParams Params;
    bool ByFieldName = false;
    int Rank = 0;
};

qsizetype LengthOf(const QString& text) { return CodePoints(text); }

// The first count characters (not code units).
QString FirstCharacters(const QString& text, int count) {
    qsizetype units = 0;
    for (int n = 0; units < text.size() && n < count; ++n)
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
    return text.left(units);
}

bool AllDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The way of one word of the text, with the next one's start when next is
// given; none (an empty From) when the kept words cannot answer it.
TWordsWay WordsWay(const TContactLookups::TSearchWord& word, const TContactLookups::TSearchWord* next,
                   const TPostings& postings, bool byFieldName) {
    constexpr int kept = TContactLookups::QuickSearchWordLength;
    const qsizetype length = LengthOf(word.Text);
    if (length > 700) return {};
    TWordsWay way;
    if (postings.DigitsApart && AllDigits(word.Text)) {
        // Through the endings of the digits, which every value's digits have.
        if (next || length < 2) return {};
        way.From = QStringLiteral("PhoneSuffixes w");
        way.Where = QStringLiteral("w.Digits starting with cast(? as varchar(700) character set ascii)");
        way.Plan = QStringLiteral("w index (IDX_PHONESUFFIXES_DIGITS)");
        way.Params = {word.Text};
        way.Rank = 2;
        return way;
    }
    way.ByFieldName = byFieldName && !postings.NameIndex.isEmpty();
    const QString wordName = way.ByFieldName ? QStringLiteral(" and w.FieldName = d.FieldName") : QString();
    const QString wordIndex = way.ByFieldName ? postings.NameIndex : postings.NextIndex;
    const bool ends = word.Ends || next;
    if (word.Starts) {
        // The whole word, or its start: through the words themselves.
        way.From = QStringLiteral("Words v join ") + postings.Table + QStringLiteral(" w on w.WordId = v.Id") + wordName;
        way.Where = ends ? QStringLiteral("v.Word = upper(cast(? as varchar(700)))")
                         : QStringLiteral("v.Word starting with upper(cast(? as varchar(700)))");
        way.Plan = QStringLiteral("v index (IDX_WORDS_WORD), w index (") + wordIndex + u')';
        way.Params = {word.Text};
        way.Rank = ends ? 0 : 1;
    } else {
        // Its end, or any part of it: through the endings, which start two
        // characters or more before the word's end.
        if (length < 2) return {};
        way.From = QStringLiteral("WordSuffixes s join ") + postings.Table + QStringLiteral(" w on w.WordId = s.WordId") +
                   wordName;
        way.Where = (ends ? QStringLiteral("s.Suffix = upper(cast(? as varchar(%1)))")
                          : QStringLiteral("s.Suffix starting with upper(cast(? as varchar(%1)))"))
                        .arg(kept);
        way.Plan = QStringLiteral("s index (IDX_WORDSUFFIXES_SUFFIX), w index (") + wordIndex + u')';
        way.Params = {FirstCharacters(word.Text, kept)};
        way.Rank = ends ? 1 : 2;
    }
    if (next) {
        way.Where += QStringLiteral(" and w.NextWord starting with upper(cast(? as varchar(%1)))").arg(kept);
        way.Params << FirstCharacters(next->Text, kept);
        way.Rank = -1;
    }
    return way;
}

// The ways of a text's words, those likely to give the fewest rows first:
// two words that follow each other, then whole words, starts and ends, and
// any other word; the longer first among alike.
QList<TWordsWay> WordsWays(const QList<TContactLookups::TSearchWord>& words, const TPostings& postings,
                           bool byFieldName) {
    QList<std::pair<qsizetype, TWordsWay>> ways;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].NextFollows && i + 1 < words.size()) {
            TWordsWay pair = WordsWay(words[i], &words[i + 1], postings, byFieldName);
            if (!pair.From.isEmpty())
                ways.append({LengthOf(words[i].Text) + LengthOf(words[i + 1].Text), std::move(pair)});
        }
        TWordsWay single = WordsWay(words[i], nullptr, postings, byFieldName);
        if (!single.From.isEmpty()) ways.append({LengthOf(words[i].Text), std::move(single)});
    }
    std::stable_sort(ways.begin(), ways.end(), [](const auto& a, const auto& b) {
        return a.second.Rank != b.second.Rank ? a.second.Rank < b.second.Rank : a.first > b.first;
    });
    QList<TWordsWay> result;
    for (auto& [length, way] : ways) result << std::move(way);
    return result;
}

} // namespace

// ---- The lists of the list windows

namespace {
// "select <columns> from <from> where <where> order by FullName collate unicode" and its count.
TContactListStatement ListStatement(const QString& text, const QString& from, const QString& where, SqlParams params,
                                    bool distinct) {
    const QString id = distinct ? QStringLiteral("people.Id") : QStringLiteral("Id");
    return {(distinct ? QStringLiteral("select distinct ") : QStringLiteral("select ")) + id + QStringLiteral(", ") + text +
                QStringLiteral(" from ") + from + QStringLiteral(" where ") + where + QStringLiteral(" order by FullName collate unicode"),
            (distinct ? QStringLiteral("select count(distinct people.Id) from ") : QStringLiteral("select count(*) from ")) +
                from + QStringLiteral(" where ") + where,
            std::move(params)};
}

// The shown text: "Surname, GivenName" for persons when the list goes by
// surname, else the full name, which a distinct list also needs for its order.
QString ListText(const TDataModulePreferences& options, bool isCompany) {
    return options.ListBySurname() && !isCompany
               ? QStringLiteral("coalesce(surname, '') || ', ' || coalesce(givenname, ''), FullName")
               : QStringLiteral("FullName");
}
} // namespace

TContactListStatement TContactLookups::ListInCategory(bool isCompany, qint64 categoryId) const {
    if (categoryId > 0)
        return ListStatement(ListText(options_, isCompany), QStringLiteral("people, PeopleCategory"),
                             QStringLiteral("Id=contactId and CategoryId=? and IsCompany=? and "
                                            "BIN_AND(LevelBit, cast(? as bigint))>0"),
                             {categoryId, Kind(isCompany), options_.LevelMask()}, false);
    // "IsCompany+0" keeps the engine from building a bitmap of every row of
    // the kind through IDX_PEOPLE_INITIAL before the first one: the rows then
    // come straight down the FullName index, and the first screen paints at once.
    return ListStatement(ListText(options_, isCompany), QStringLiteral("people"),
                         QStringLiteral("IsCompany+0=? and BIN_AND(LevelBit, cast(? as bigint))>0"),
                         {Kind(isCompany), options_.LevelMask()}, false);
}

TContactListStatement TContactLookups::ListInCategories(const QStringList& categoryIds, bool isCompany) const {
    const TIdList ids = ParseIdList(categoryIds);
    if (ids.isEmpty()) return ListInCategory(isCompany, 0);
    SqlParams params;
    const QString in = IdCondition(QStringLiteral("CategoryId"), ids, params);
    params << options_.LevelMask();
    return ListStatement(ListText(options_, isCompany), QStringLiteral("people, PeopleCategory"),
                         QStringLiteral("people.Id=ContactId and ") + in +
                             QStringLiteral(" and BIN_AND(LevelBit, cast(? as bigint))>0"),
                         params, true);
}

TContactListStatement TContactLookups::ListByInitial(const QString& initial, bool isCompany) const {
    if (initial.isEmpty()) return ListInCategory(isCompany, 0);
    return ListStatement(ListText(options_, isCompany), QStringLiteral("people"),
                         QStringLiteral("IsCompany=? and Initial = ? and BIN_AND(LevelBit, cast(? as bigint))>0"),
                         {Kind(isCompany), initial, options_.LevelMask()}, false);
}

TContactListStatement TContactLookups::ListUncategorized(bool isCompany) const {
    return ListStatement(ListText(options_, isCompany), QStringLiteral("people"),
                         QStringLiteral("IsCompany=? and BIN_AND(LevelBit, cast(? as bigint))>0 and id not in "
                                        "(select contactId from peoplecategory)"),
                         {Kind(isCompany), options_.LevelMask()}, false);
}

TContactListStatement TContactLookups::ListByName(const QString& text, bool isCompany) const {
    const QString where = QStringLiteral("IsCompany=? and FullName containing cast(? as varchar(8191))");
    const SqlParams params{Kind(isCompany), text};
    if (BookHasColumn(db_, QStringLiteral("NAMEWORDS"), QStringLiteral("WORDID"))) {
        // The few contacts whose names' words hold the text's words, read
        // through the index of the words and then ordered; the name condition
        // stays, so the hits are those of the walk below.
        for (const TWordsWay& way : WordsWays(QuickSearchWords(text), kNamePostings, false).mid(0, 4)) {
            const QString rows = way.From + QStringLiteral(" where ") + way.Where + QStringLiteral(" plan join (") +
                                 way.Plan + u')';
            if (ManyRows(rows, way.Params)) continue;
            return ListStatement(ListText(options_, isCompany),
                                 QStringLiteral("people join (select distinct w.ContactId from ") + rows +
                                     QStringLiteral(") Hits on Hits.ContactId = people.Id"),
                                 where, way.Params + params, false);
        }
    } else if (FewNameHits(text)) {
        // A book that kept the endings of the names instead.
        return ListStatement(ListText(options_, isCompany),
                             QStringLiteral("people join (select distinct ContactId from NameSuffixes where Suffix "
                                            "starting with upper(cast(? as varchar(250)))) Hits on "
                                            "Hits.ContactId = people.Id"),
                             where, SqlParams{text} + params, false);
    }
    // Many hits: down the name index, where the first screen's rows come
    // first ("IsCompany+0" as in ListInCategory: no bitmap of the kind first).
    return ListStatement(ListText(options_, isCompany), QStringLiteral("people"),
                         QStringLiteral("IsCompany+0=? and FullName containing cast(? as varchar(8191))"), params,
                         false);
}

bool TContactLookups::FewNameHits(const QString& text) const {
    // Only endings of two characters or more are kept.
    if (CodePoints(text) < 2 || text.size() > 250) return false;
    if (!BookHasColumn(db_, QStringLiteral("NAMESUFFIXES"), QStringLiteral("SUFFIX"))) return false;
    return db_.OpenQuery(QStringLiteral("select count(*) from (select first %1 1 as Hit from NameSuffixes where "
                                        "Suffix starting with upper(cast(? as varchar(250))))")
                             .arg(NameSearchBound + 1),
                         {text})
               ->Fields(0)
               .AsInteger() <= NameSearchBound;
}

TContactListRow TContactLookups::ListRowOf(const QVector<QVariant>& values) {
    return {values[1].toString(), values[0].toLongLong()};
}

namespace {
// A list statement's rows through a cursor of the connection; the count
// statement runs when the count is asked for.
class TCursorListRows : public IContactListRows {
public:
    TCursorListRows(TDataModAbstract& db, const TContactListStatement& statement)
        : db_(db), cursor_(db.OpenCursor(statement.Rows, statement.Params)), count_(statement.Count),
          params_(statement.Params) {}
    bool AtEnd() const override { return cursor_->AtEnd(); }
    int Fetch(int Max, const std::function<void(TContactListRow)>& Row) override {
        return cursor_->Fetch(Max, [&](const QVector<QVariant>& values) { Row(TContactLookups::ListRowOf(values)); });
    }
    int Count() override {
        const auto q = db_.OpenQuery(count_, params_);
        return q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
    }

private:
    TDataModAbstract& db_;
    std::unique_ptr<TRowCursor> cursor_;
    QString count_;
    SqlParams params_;
};
} // namespace

std::unique_ptr<IContactListRows> TContactLookups::OpenList(const TContactListStatement& statement) {
    return std::make_unique<TCursorListRows>(db_, statement);
}

std::unique_ptr<IContactListRows> TContactLookups::OpenContactsInCategory(bool isCompany, qint64 categoryId) {
    return OpenList(ListInCategory(isCompany, categoryId));
}

std::unique_ptr<IContactListRows> TContactLookups::OpenContactsInCategories(const QStringList& categoryIds,
                                                                            bool isCompany) {
    return OpenList(ListInCategories(categoryIds, isCompany));
}

std::unique_ptr<IContactListRows> TContactLookups::OpenContactsByInitial(const QString& initial, bool isCompany) {
    return OpenList(ListByInitial(initial, isCompany));
}

std::unique_ptr<IContactListRows> TContactLookups::OpenUncategorizedContacts(bool isCompany) {
    return OpenList(ListUncategorized(isCompany));
}

std::unique_ptr<IContactListRows> TContactLookups::OpenContactsByName(const QString& text, bool isCompany) {
    return OpenList(ListByName(text, isCompany));
}

// ---- Searches

namespace {
// The digits of a field value: the column that the database keeps beside
// each value (with the table of their endings), or, in a book made before
// they were kept, purephone of the value.
bool KeepsPhoneDigits(TDataModAbstract& dm) {
    return BookHasColumn(dm, QStringLiteral("SECTIONFIELDS"), QStringLiteral("PHONEDIGITS"));
}

// A book made before the endings of the digits kept their field's name has
// them without it.
bool KeepsPhoneFieldNames(TDataModAbstract& dm) {
    return BookHasColumn(dm, QStringLiteral("PHONESUFFIXES"), QStringLiteral("FIELDNAME"));
}

// A statement of the quick search's columns without rows.
constexpr const char* kNoHits = "select Id, FullName, FullName from People where 1 = 0";

// The index of the endings of the digits by their field's name, which a
// book made before it lacks (it gets it on connect, db/BookLayout).
constexpr const char* kPhoneEndingsByName = "IDX_PHONESUFFIXES_NAME";

// The names of the predefined fields of the phone type.
QStringList PhoneFieldNames(TDataModAbstract& dm) {
    QStringList names;
    const auto q = dm.OpenQuery(QStringLiteral("select FieldName from PredefinedFields where FieldType = 'phone' and "
                                               "FieldName is not null"));
    for (q->First(); !q->Eof(); q->Next()) names << q->Fields(0).AsString();
    return names;
}

QString PhoneDigitsOf(bool kept, const QString& fields) {
    return kept ? fields + QStringLiteral(".PhoneDigits")
                : QStringLiteral("purephone(") + fields + QStringLiteral(".FieldValue)");
}

// Fields whose predefined field meets the condition and whose value (as the
// condition reads it) contains the text.
std::unique_ptr<TReadQuery> SearchPredefinedFields(TDataModAbstract& dm, const QString& condition,
                                                   const SqlParams& params) {
    return dm.OpenQuery(QStringLiteral("select distinct people.ID, Fullname, FieldValue from people, sectionfields,  "
                                       "PredefinedFields where people.id=sectionfields.contactId and "
                                       "sectionfields.fieldname=PredefinedFields.fieldname  and ") +
                            condition + QStringLiteral(" Order by FullName collate unicode"),
                        params);
}
} // namespace

int TContactLookups::SearchByEmail(const QString& text, std::unique_ptr<TReadQuery>& result) {
    return HandOver(
        SearchPredefinedFields(
            db_,
            QStringLiteral("(PredefinedFields.fieldtype='email' or "
                           "PredefinedFields.fieldtype='aemail') and fieldvalue containing cast(? as varchar(8191))"),
            {text}),
        result);
}

QString TContactLookups::PhoneDigitsOfText(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

int TContactLookups::SearchByPhone(const QString& text, std::unique_ptr<TReadQuery>& result) {
    // The typed number compares as the stored digits do; one without any
    // digit holds no number.
    const QString digits = PhoneDigitsOfText(text);
    return HandOver(SearchPredefinedFields(db_,
                                           QStringLiteral("PredefinedFields.fieldtype='phone' and ") +
                                               PhoneDigitsOf(KeepsPhoneDigits(db_), QStringLiteral("sectionfields")) +
                                               QStringLiteral(" containing cast(? as varchar(8191))") +
                                               (digits.isEmpty() ? QStringLiteral(" and 1 = 0") : QString()),
                                           {digits}),
                    result);
}

int TContactLookups::SearchByFieldAction(const QString& action, const QString& text,
                                         std::unique_ptr<TReadQuery>& result) {
    return HandOver(
        SearchPredefinedFields(
            db_, QStringLiteral("PredefinedFields.fieldAction=? and fieldvalue containing cast(? as varchar(8191))"),
            {action, text}),
        result);
}

int TContactLookups::SearchByFieldValue(const QString& text, std::unique_ptr<TReadQuery>& result) {
    return HandOver(db_.OpenQuery(QStringLiteral("select distinct people.ID, Fullname, FieldValue from sectionfields, "
                                                 "people where sectionfields.contactId=people.id and fieldvalue "
                                                 "containing cast(? as varchar(8191)) Order by FullName collate unicode"),
                                  {text}),
                    result);
}

int TContactLookups::SearchByName(const QString& text, std::unique_ptr<TReadQuery>& result) {
    return HandOver(
        db_.OpenQuery(
            QStringLiteral(
                "select ID, FullName from people where FullName containing cast(? as varchar(8191)) order by FullName collate unicode"),
            {text}),
        result);
}

int TContactLookups::SearchCompaniesByName(const QString& text, std::unique_ptr<TReadQuery>& result) {
    return HandOver(
        db_.OpenQuery(QStringLiteral("select ID, FullName, surname, givenname, midname  from people where "
                                     "IsCompany=1 and FullName containing cast(? as varchar(8191)) order by FullName collate unicode"),
                      {text}),
        result);
}

int TContactLookups::SearchPeopleByName(const QString& text, std::unique_ptr<TReadQuery>& result) {
    return HandOver(
        db_.OpenQuery(QStringLiteral("select ID, FullName, surname, givenname, midname  from people where "
                                     "IsCompany=0 and FullName containing cast(? as varchar(8191)) order by FullName collate unicode"),
                      {text}),
        result);
}

TQuickSearchStatements TContactLookups::QuickSearchStatements(int mode, const QString& typedText) {
    // A number is searched by its digits, as the stored digits are kept.
    const QString text = mode == 1 ? PhoneDigitsOfText(typedText) : typedText;
    const QString typed = QStringLiteral(" containing cast(? as varchar(8191))");
    // The condition on the field f (and its predefined field d, when joined),
    // and what the predefined field alone must meet, with its values.
    QString condition, defined;
    SqlParams definedParams;
    const bool digitsKept = mode == 1 && KeepsPhoneDigits(db_);
    switch (mode) {
    case 0: condition = QStringLiteral("f.FieldValue") + typed; break;
    case 1:
        defined = QStringLiteral("d.FieldType = 'phone'");
        condition = defined + QStringLiteral(" and ") + PhoneDigitsOf(digitsKept, QStringLiteral("f")) + typed;
        break;
    case 2:
        defined = QStringLiteral("(d.FieldType = 'email' or d.FieldType = 'aemail')");
        condition = defined + QStringLiteral(" and f.FieldValue") + typed;
        break;
    case 3:
        defined = QStringLiteral("d.FieldAction = ?");
        definedParams = {QStringLiteral("map")};
        condition = defined + QStringLiteral(" and f.FieldValue") + typed;
        break;
    default: return {};
    }
    const bool predefined = !defined.isEmpty();
    const SqlParams params = definedParams + SqlParams{text};
    const QString columns = QStringLiteral("select p.Id, p.FullName, f.FieldValue from ");
    const QString joinDefined =
        predefined ? QStringLiteral(" join PredefinedFields d on d.FieldName = f.FieldName") : QString();
    TQuickSearchStatements result;
    // People by the index of their names, each one's matching fields by
    // contact; a contact without any still gives its row (see Ordered).
    result.Ordered = columns +
                     (predefined ? QStringLiteral("People p left join (SectionFields f join PredefinedFields d on "
                                                  "d.FieldName = f.FieldName)")
                                 : QStringLiteral("People p left join SectionFields f")) +
                     QStringLiteral(" on f.ContactId = p.Id and ") + condition +
                     (predefined ? QStringLiteral(" plan join (p order UNQ1_PEOPLE, join (f index "
                                                  "(IDX_SECTIONFIELDS_CONTACT), d index (UNQ_PREDEFINEDFIELDS)))")
                                 : QStringLiteral(" plan join (p order UNQ1_PEOPLE, f index (IDX_SECTIONFIELDS_CONTACT))")) +
                     QStringLiteral(" order by p.FullName, p.IsCompany");
    result.OrderedParams = params;
    if (mode == 1 && text.isEmpty()) {
        // A text without digits holds no number.
        result.Bounded = result.Ordered = QLatin1String(kNoHits);
        result.OrderedParams.clear();
        return result;
    }
    if (digitsKept && text.size() == 1) {
        // Most numbers hold any one digit: their first ones come soonest in
        // name order.
        result.ManyHits = true;
        return result;
    }
    result.Bound = QuickSearchBoundFor(ContactsEstimate());
    const int bound = result.Bound;
    const QString first = QStringLiteral("select first %1 p.Id, p.FullName, f.FieldValue from ").arg(bound + 1);
    if (digitsKept && text.size() >= 2 && text.size() <= 700) {
        // The digits contain the text when one of their endings starts with it.
        // The digits of every field are kept; only the phone fields count.
        const QString where = QStringLiteral(" where d.FieldType = 'phone' and s.Digits starting with cast(? as "
                                             "varchar(700) character set ascii)");
        if (KeepsPhoneFieldNames(db_) && db_.HasIndex(QLatin1String(kPhoneEndingsByName))) {
            // An index finds the endings of one field name: those of the
            // phone fields alone are read, by the names of those fields,
            // looked up first (they are few), so that neither the endings of
            // other fields nor the predefined fields are read. A count of them
            // tells many hits before a field or a contact is read.
            const QStringList names = PhoneFieldNames(db_);
            if (names.isEmpty()) {
                result.Bounded = QLatin1String(kNoHits);
                return result;
            }
            if (names.size() <= kMaxInListValues) {
                SqlParams endings;
                for (const QString& name : names) endings << name;
                endings << text;
                const QString condition = QStringLiteral(" where s.FieldName in (") + ParamMarks(names.size()) +
                                          QStringLiteral(") and s.Digits starting with cast(? as varchar(700) "
                                                         "character set ascii)");
                // One scan of the index per name, as the engine plans an IN list.
                const QString scans = QStringLiteral("s index (") +
                                      QStringList(names.size(), QLatin1String(kPhoneEndingsByName)).join(u", ") + u')';
                if (ManyRows(QStringLiteral("PhoneSuffixes s") + condition + QStringLiteral(" plan (") + scans + u')',
                             endings, bound)) {
                    result.ManyHits = true;
                    return result;
                }
                result.Bounded = first +
                                 QStringLiteral("PhoneSuffixes s join SectionFields f on f.Id = s.FieldId join People "
                                                "p on p.Id = f.ContactId") +
                                 condition + QStringLiteral(" plan join (") + scans +
                                 QStringLiteral(", f index (PK_SECTIONFIELDS), p index (PK_PEOPLE))");
                result.BoundedParams = endings;
                return result;
            }
        }
        QString fields, plan;
        if (KeepsPhoneFieldNames(db_)) {
            // The endings tell their field's name: a count of those of the
            // phone fields tells many hits before a field or a contact is read.
            fields = QStringLiteral("PhoneSuffixes s join PredefinedFields d on d.FieldName = s.FieldName");
            plan = QStringLiteral(" plan join (s index (IDX_PHONESUFFIXES_DIGITS), d index (UNQ_PREDEFINEDFIELDS)");
            if (ManyRows(fields + where + plan + u')', {text}, bound)) {
                result.ManyHits = true;
                return result;
            }
            fields += QStringLiteral(" join SectionFields f on f.Id = s.FieldId");
            plan += QStringLiteral(", f index (PK_SECTIONFIELDS)");
        } else {
            // No count before: the bounded read, which tells many hits by its
            // last row, reads the same rows that a count would.
            fields = QStringLiteral("PhoneSuffixes s join SectionFields f on f.Id = s.FieldId join PredefinedFields d "
                                    "on d.FieldName = f.FieldName");
            plan = QStringLiteral(" plan join (s index (IDX_PHONESUFFIXES_DIGITS), f index (PK_SECTIONFIELDS), d index "
                                  "(UNQ_PREDEFINEDFIELDS)");
        }
        result.Bounded = first + fields + QStringLiteral(" join People p on p.Id = f.ContactId") + where + plan +
                         QStringLiteral(", p index (PK_PEOPLE))");
        result.BoundedParams = {text};
        return result;
    }
    if (mode != 1 && KeepsFieldWords(db_)) {
        // A value contains the text only when its words hold the text's
        // words as QuickSearchWords tells. The fields of a type come through
        // the few predefined fields of that type, by the field's name.
        const QList<TWordsWay> ways = WordsWays(QuickSearchWords(text), kFieldPostings, predefined);
        // The first way that leads to few fields is taken.
        const QString fields = QStringLiteral(" join SectionFields f on f.Id = w.FieldId");
        const QString fieldsPlan = QStringLiteral(", f index (PK_SECTIONFIELDS)");
        for (const TWordsWay& way : ways.mid(0, 4)) {
            // What the probe counts (the fields, of the type when it matters),
            // and the rest of the way to the hits.
            QString from = way.From, plan = way.Plan, rest = fields, restPlan = fieldsPlan;
            if (way.ByFieldName) {
                from = QStringLiteral("PredefinedFields d cross join ") + from;
                plan = QStringLiteral("d natural, ") + plan;
                rest += QStringLiteral(" and f.FieldName = d.FieldName");
            } else if (predefined) {
                from += fields + QStringLiteral(" join PredefinedFields d on d.FieldName = f.FieldName");
                plan += fieldsPlan + QStringLiteral(", d index (UNQ_PREDEFINEDFIELDS)");
                rest.clear();
                restPlan.clear();
            }
            const QString where = predefined ? defined + QStringLiteral(" and ") + way.Where : way.Where;
            const SqlParams wayParams = predefined ? definedParams + way.Params : way.Params;
            if (ManyRows(from + QStringLiteral(" where ") + where + QStringLiteral(" plan join (") + plan + u')',
                         wayParams, bound))
                continue;
            result.Bounded = first + from + rest + QStringLiteral(" join People p on p.Id = f.ContactId where ") + where +
                             QStringLiteral(" and f.FieldValue") + typed + QStringLiteral(" plan join (") + plan +
                             restPlan + QStringLiteral(", p index (PK_PEOPLE))");
            result.BoundedParams = wayParams + SqlParams{text};
            return result;
        }
        if (!ways.isEmpty()) {
            result.ManyHits = true;
            return result;
        }
    }
    // Without a way in through an index: every field.
    result.Bounded = first + QStringLiteral("SectionFields f join People p on p.Id = f.ContactId") + joinDefined +
                     QStringLiteral(" where ") + condition;
    result.BoundedParams = params;
    return result;
}

// ---- Birthdays and reports

TReadQuery* TContactLookups::QueryBirthdaysBetween(const QString& fieldName, int fromMonth, int fromDay, int toMonth,
                                                   int toDay) {
    db_.OpenRead(QStringLiteral("select people.ID, FullName, FieldValue  from sectionfields, people where "
                                "people.Id=ContactId and BIN_AND(LevelBit, cast(? as bigint))> 0 and IsCompany=0 and FieldName=? and "
                                "fud_BirthdayBetweenMonthDay( fud_pchartodate(?, FieldValue), ?, ?, ?, ?)=0 "),
                 {options_.LevelMask(), fieldName, options_.BirthdayDateFormat(), fromMonth, fromDay, toMonth, toDay});
    return db_.QryRead.get();
}

namespace {

// The report statement: one row per field of the listed contacts, and for
// a listed contact without any (or without any the condition lets through)
// one row whose section and field columns are null, so that every listed
// contact is printed. extra is a further condition on the fields, with its
// values bound after the ids.
void OpenContactsReport(TReadQuery& report, bool listBySurname, const QString& ids, bool isCompany,
                        const QString& extra, const SqlParams& extraParams) {
    const TIdList list = ParseIdText(ids);
    const bool bySurname = listBySurname && !isCompany;
    SqlParams params;
    QString fields = QStringLiteral(
        "select sections.contactId, sections.name, sections.orderno as SectionOrder, Sections.Notes as SectionMemo, "
        "Fieldname, FieldValue, sectionfields.orderno as FieldOrder from sectionfields, sections where "
        "sectionfields.contactId=sections.contactId and sectionfields.SectionId=sections.Id and ");
    fields += IdCondition(QStringLiteral("sections.contactId"), list, params);
    if (!extra.isEmpty()) {
        fields += QStringLiteral(" and ") + extra;
        params << extraParams;
    }
    QString sql = bySurname ? QStringLiteral("select Surname||', '||GivenName as FullName, ")
                            : QStringLiteral("select people.FullName, ");
    sql += QStringLiteral(
               "people.Title, people.Notes, people.initial, cast( people.Id as VarChar(20)) as Id, ContactFields.name, "
               "ContactFields.SectionOrder, ContactFields.SectionMemo, ContactFields.Fieldname, "
               "ContactFields.FieldValue, ContactFields.FieldOrder from people left join (") +
           fields + QStringLiteral(") ContactFields on ContactFields.contactId=people.id where ");
    if (bySurname) {
        sql += QStringLiteral("iscompany = ? and ");
        params << 0;
    }
    sql += IdCondition(QStringLiteral("people.id"), list, params);
    // The id keeps the rows of two contacts of one name apart.
    sql += bySurname ? QStringLiteral(" order by Surname collate unicode, GivenName collate unicode, people.Id, SectionOrder, FieldOrder ")
                     : QStringLiteral(" order by fullname collate unicode, people.Id, SectionOrder, FieldOrder ");
    report.SetSql(sql);
    report.SetParams(params);
    report.Open();
}

} // namespace

TReadQuery& TContactLookups::PrepareContactsReport(const QString& ids, bool isCompany) {
    OpenContactsReport(*QryPeopleReport_, options_.ListBySurname(), ids, isCompany, QString(), {});
    return *QryPeopleReport_;
}

TReadQuery& TContactLookups::PrepareContactsReportFiltered(const QString& ids, const QString& condition,
                                                           bool isCompany) {
    OpenContactsReport(*QryPeopleReport_, options_.ListBySurname(), ids, isCompany, condition, {});
    return *QryPeopleReport_;
}

TReadQuery& TContactLookups::PrepareContactsReportFiltered(const QString& ids, const QList<TSectionFieldName>& fields,
                                                           bool isCompany) {
    QString condition = QStringLiteral("( 1=0");
    SqlParams params;
    for (const TSectionFieldName& f : fields) {
        condition += QStringLiteral(" or (sections.name=? and sectionfields.fieldname=?)");
        params << f.Section << f.Field;
    }
    condition += QStringLiteral(" )");
    OpenContactsReport(*QryPeopleReport_, options_.ListBySurname(), ids, isCompany, condition, params);
    return *QryPeopleReport_;
}

// ---- Rendering and lookups

std::unique_ptr<TReadQuery> TContactLookups::QueryContactSections(qint64 contactId) {
    return db_.OpenQuery(
        QStringLiteral("select Sections.Name, Sections.Notes as SectionMemo, Sections.Id, "
                       "Sections.OrderNo, sectionfields.*  from sections left join sectionfields on "
                       "sections.contactId=sectionfields.contactId  and  sections.Id = "
                       "sectionfields.SectionId where sections.contactId= ? order by sections.orderno,  "
                       "sectionfields.orderno "),
        {contactId});
}

QStringList TContactLookups::GetContactText(qint64 contactId) {
    QStringList lines;
    {
        auto q = db_.OpenQuery(QStringLiteral("select * from people where id=?"), {contactId});
        auto value = [&](const char* name) { return q->FieldByName(QString::fromLatin1(name)).AsString(); };
        lines << QStringLiteral("Name: ") + value("FullName");
        if (q->FieldByName(QStringLiteral("IsCompany")).AsInteger() == 0) {
            lines << QStringLiteral("Surname: ") + value("Surname") << QStringLiteral("Mid name: ") + value("MidName")
                  << QStringLiteral("Given name: ") + value("GivenName") << QStringLiteral("Title: ") + value("Title");
        }
        lines << QStringLiteral("Notes: ") + value("Notes");
    }
    auto q = QueryContactSections(contactId);
    QString previous;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString section = q->FieldByName(QStringLiteral("Name")).AsString();
        if (q->RecNo() == 1 || section != previous) {
            lines << section;
            const QString memo = q->FieldByName(QStringLiteral("SectionMemo")).AsString();
            if (!memo.isEmpty()) lines << QStringLiteral("  Notes: ") + memo;
            previous = section;
        }
        lines << QStringLiteral("  ") + q->FieldByName(QStringLiteral("FieldName")).AsString() + QStringLiteral(": ") +
                     q->FieldByName(QStringLiteral("FieldValue")).AsString();
    }
    return lines;
}

void TContactLookups::GetNameAndEmail(qint64 contactId, QString& name, QString& email) {
    auto q = db_.NewQuery();
    q->SetSql(
        QStringLiteral("select FullName, FieldValue  from people, SectionFields, PredefinedFields  where "
                       "people.id=SectionFields.ContactId and SectionFields.FieldName = "
                       "PredefinedFields.fieldname and people.id=? and (FieldType='email' or "
                       "FieldType='aemail') order by FieldType"));
    q->SetParams({contactId});
    q->Open();
    name.clear();
    email.clear();
    if (q->IsEmpty()) return;
    name = q->FieldByName(QStringLiteral("FullName")).AsString();
    email = q->FieldByName(QStringLiteral("FieldValue")).AsString();
}

QString TContactLookups::GetContactName(qint64 contactId) {
    db_.OpenRead(QStringLiteral("select FullName from people where id=?"), {contactId});
    return db_.QryRead->FieldByName(QStringLiteral("FullName")).AsString();
}

namespace {
qint64 FindIdByName(TDataModAbstract& dm, int isCompany, const QString& fullName) {
    if (dm.OpenRead(QStringLiteral("select id from people where IsCompany = ? and FullName=cast(? as varchar(8191))"),
                    {isCompany, fullName}) == 0)
        return -1;
    return dm.QryRead->FieldByName(QStringLiteral("Id")).AsLargeInt();
}
} // namespace

qint64 TContactLookups::FindPersonIdByName(const QString& fullName) { return FindIdByName(db_, 0, fullName); }

qint64 TContactLookups::FindCompanyIdByName(const QString& fullName) { return FindIdByName(db_, 1, fullName); }

qint64 TContactLookups::FindContactIdByNameParts(const QString& fullName, const QString& surname,
                                                 const QString& givenName, const QString& midName) {
    auto q = db_.OpenQuery(
        QStringLiteral(
            "select ID from people where fullname=cast(? as varchar(8191)) and surname=cast(? as varchar(8191)) and givenname=cast(? as varchar(8191)) and midname=cast(? as varchar(8191))"),
        {fullName, surname, givenName, midName});
    return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("ID")).AsLargeInt();
}

namespace {
// The stored field of the current row (columns Id, FieldName, FieldValue).
TFieldRecord FieldRecordOf(const TReadQuery& row) {
    TFieldRecord field;
    field.Id = row.FieldByName(QStringLiteral("Id")).AsLargeInt();
    field.Name = row.FieldByName(QStringLiteral("FieldName")).AsString();
    field.Value = row.FieldByName(QStringLiteral("FieldValue")).AsString();
    return field;
}
} // namespace

QList<TSectionRecord> TContactLookups::LoadContactSections(TContactId contactId) {
    QHash<qint64, QList<TFieldRecord>> fieldsBySection;
    auto fields = db_.OpenQuery(QStringLiteral("select Id, SectionId, FieldName, FieldValue from sectionfields "
                                               "where ContactId=? order by OrderNo, Id"),
                                {contactId.AsParam()});
    for (fields->First(); !fields->Eof(); fields->Next())
        fieldsBySection[fields->FieldByName(QStringLiteral("SectionId")).AsLargeInt()] << FieldRecordOf(*fields);
    QList<TSectionRecord> result;
    auto sections = db_.OpenQuery(QStringLiteral("select Id, Name, Notes, OrderNo from Sections where contactId=? "
                                                 "order by OrderNo, Id"),
                                  {contactId.AsParam()});
    for (sections->First(); !sections->Eof(); sections->Next()) {
        TSectionRecord section;
        section.Id = sections->FieldByName(QStringLiteral("Id")).AsLargeInt();
        section.Name = sections->FieldByName(QStringLiteral("Name")).AsString();
        section.Notes = sections->FieldByName(QStringLiteral("Notes")).AsString();
        section.OrderNo = sections->FieldByName(QStringLiteral("OrderNo")).AsInteger();
        section.Fields = fieldsBySection.value(section.Id);
        result << section;
    }
    return result;
}

QList<TFieldRecord> TContactLookups::LoadSectionFields(qint64 sectionId) {
    QList<TFieldRecord> result;
    auto rows = db_.OpenQuery(QStringLiteral("select * from sectionfields where sectionId=? order by OrderNo"), {sectionId});
    for (rows->First(); !rows->Eof(); rows->Next()) result << FieldRecordOf(*rows);
    return result;
}

namespace {
QList<qint64> IdColumn(TReadQuery& query) {
    QList<qint64> ids;
    for (query.First(); !query.Eof(); query.Next()) ids << query.FieldByName(QStringLiteral("Id")).AsLargeInt();
    return ids;
}
} // namespace

QList<qint64> TContactLookups::PersonIdsByName(const QString& fullName) {
    auto q = db_.OpenQuery(QStringLiteral("select id from people where fullname = cast(? as varchar(8191)) and "
                                          "iscompany=0"),
                           {fullName});
    return IdColumn(*q);
}

QList<qint64> TContactLookups::PersonIdsByNameParts(const QString& fullName, const QString& givenName,
                                                    const QString& surname, const QString& midName) {
    auto q = db_.OpenQuery(QStringLiteral("select id from people where fullname = cast(? as varchar(8191)) and "
                                          "givenname = cast(? as varchar(8191)) and surname = cast(? as varchar(8191)) "
                                          "and midname = cast(? as varchar(8191)) and iscompany=0"),
                           {fullName, givenName, surname, midName});
    return IdColumn(*q);
}

bool TContactLookups::FieldValueExists(const QString& value) {
    return !db_.OpenQuery(QStringLiteral("select first 1 Id from SectionFields where FieldValue=cast(? as varchar(8191))"),
                          {value})
                ->IsEmpty();
}

std::unique_ptr<TReadQuery> TContactLookups::OpenContactRow(qint64 contactId) {
    return db_.OpenQuery(QStringLiteral("select * from people where Id = ?"), {contactId});
}

TReadQuery* TContactLookups::QueryContactRecord(qint64 contactId) {
    db_.OpenRead(QStringLiteral("select * from people where id=?"), {contactId});
    return db_.QryRead.get();
}

bool TContactLookups::GetIsCompany(qint64 contactId, bool& isCompany) {
    if (db_.OpenRead(QStringLiteral("select IsCompany from people where Id=?"), {contactId}) == 0) return false;
    isCompany = db_.QryRead->FieldByName(QStringLiteral("IsCompany")).AsInteger() > 0;
    return true;
}

QString TContactLookups::GetFieldText(qint64 contactId, const QString& fieldName) {
    auto q = db_.OpenQuery(QStringLiteral("select FieldValue from SectionFields where FieldName = ? and ContactId=?"),
                           {fieldName, contactId});
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("FieldValue")).AsString();
}

QDateTime TContactLookups::GetDateFieldValue(qint64 contactId, const QString& fieldName) {
    static const QRegularExpression ymd(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const auto m = ymd.match(GetFieldText(contactId, fieldName));
    if (!m.hasMatch()) return {};
    int year = m.captured(1).toInt();
    // Two-digit years as the database's date reader takes them.
    if (m.captured(1).size() <= 2) year += year < 50 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return {};
    return QDateTime(date, QTime(0, 0));
}

QList<TRelationLink> RelationLinks(TReadQuery& q, const QString& otherColumn) {
    QList<TRelationLink> links;
    for (q.First(); !q.Eof(); q.Next()) {
        TRelationLink link;
        link.OtherId = q.FieldByName(otherColumn).AsLargeInt();
        link.FullName = q.FieldByName(QStringLiteral("FullName")).AsString();
        link.Relationship = q.FieldByName(QStringLiteral("Relationship")).AsString();
        link.IsCompany = q.FieldByName(QStringLiteral("IsCompany")).AsInteger() > 0;
        links << link;
    }
    return links;
}

QList<TRelationLink> TContactLookups::LinksFromContact(qint64 contactId, bool companies) {
    auto q = db_.OpenQuery(QStringLiteral("select ContactsRelationships.Other, ContactsRelationships.Relationship, "
                                          "People.FullName, People.IsCompany from ContactsRelationships, People "
                                          "where ContactsRelationships.ContactId=? and "
                                          "ContactsRelationships.Other=People.Id and People.IsCompany=? "
                                          "order by People.FullName collate unicode"),
                           {contactId, companies ? 1 : 0});
    return RelationLinks(*q, QStringLiteral("Other"));
}

QList<TRelationLink> TContactLookups::LinksToContact(qint64 contactId) {
    auto q = db_.OpenQuery(QStringLiteral("select ContactsRelationships.ContactId, ContactsRelationships.Relationship, "
                                          "People.FullName, People.IsCompany from ContactsRelationships, People "
                                          "where ContactsRelationships.Other=? and "
                                          "ContactsRelationships.ContactId=People.Id "
                                          "order by People.IsCompany, People.FullName collate unicode"),
                           {contactId});
    return RelationLinks(*q, QStringLiteral("ContactId"));
}

QStringList TContactLookups::RelationshipNames() {
    auto q = db_.OpenQuery(
        QStringLiteral("select distinct Relationship from ContactsRelationships order by Relationship"));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << q->FieldByName(QStringLiteral("Relationship")).AsString();
    return names;
}
