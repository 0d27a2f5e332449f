#include "SearchStore.h"

#include "DmG.h"
#include "data/ContactLookups.h"
#include "db/IdList.h"

#include <algorithm>
#include <utility>


namespace legacy {

namespace {

// The layout's masks and flags are 32-bit integers.
QString BaseStatement(bool joinedFields, qint64 levelMask, SqlParams& params) {
    params << qint32(levelMask);
    if (joinedFields)
        return QStringLiteral("select Id, FullName, IsCompany from SectionFields, People where Id = PeopleId and "
                              "bit_and(LevelBit, cast(? as integer)) > 0 ");
    return QStringLiteral("select Id, FullName, IsCompany from People where bit_and(LevelBit, cast(? as integer)) > 0 ");
}

QString FieldCondition(const TFieldCondition& field, const QString& dateFormat, SqlParams& params) {
    if (IsDateSearchType(field.FieldType))
        return QStringLiteral(" and Id = any (select PeopleId from SectionFields where ") +
               FieldDateTest(field, dateFormat, params) + QStringLiteral(") ");
    return FieldTextCondition(field, QStringLiteral("PeopleId"), params);
}

} // namespace

TSearchStatement BuildContactSearch(const TContactSearchConditions& c) {
    TSearchStatement s;
    const bool joined = IsDateSearchType(c.Field1.FieldType);
    s.Sql = BaseStatement(joined, c.LevelMask, s.Params);
    s.Sql += SearchNameCondition(c.Name, s.Params);
    s.Sql += SearchNotesCondition(c.Notes, QStringLiteral("PeopleId"), QStringLiteral("SectionMemo"), s.Params);
    s.Sql += SearchKindCondition(c.Kind, s.Params);
    // The first field's date test on the joined field rows.
    if (joined) s.Sql += QStringLiteral(" and ") + FieldDateTest(c.Field1, c.DateFormat, s.Params) + u' ';
    else s.Sql += FieldTextCondition(c.Field1, QStringLiteral("PeopleId"), s.Params);
    s.Sql += FieldCondition(c.Field2, c.DateFormat, s.Params);
    s.Sql += QStringLiteral(" order by FullName");
    return s;
}

TSearchStatement BuildModifiedBetween(QDate First, QDate Last, TSearchKind Kind) {
    TSearchStatement s;
    s.Sql = QStringLiteral(
        "select distinct Id, FullName, IsCompany from SectionFields, People where SectionFields.PeopleId = People.Id "
        "and ((SectionFields.DateModified between cast(? as timestamp) and cast(? as timestamp)) or "
        "(People.DateModified between cast(? as timestamp) and cast(? as timestamp))) ");
    s.Params << SearchDayStart(First) << SearchDayLastSecond(Last) << SearchDayStart(First)
             << SearchDayLastSecond(Last);
    s.Sql += SearchKindCondition(Kind, s.Params);
    return s;
}

QList<TContactSearchHit> TSearchStore::SearchContacts(const TContactSearchConditions& Conditions) {
    return ContactSearchHits(dm_, legacy::BuildContactSearch(Conditions));
}

QList<TContactSearchHit> TSearchStore::SearchModifiedBetween(QDate First, QDate Last, TSearchKind Kind) {
    return ContactSearchHits(dm_, legacy::BuildModifiedBetween(First, Last, Kind));
}

QList<TContactSearchHit> TSearchStore::SearchCreatedBetween(QDate First, QDate Last, TSearchKind Kind) {
    // The same statement as on the current layout.
    return ContactSearchHits(dm_, ::BuildCreatedBetween(First, Last, Kind));
}

QList<TContactSearchHit> TSearchStore::SearchWithoutCategory(TSearchKind Kind) {
    return ContactSearchHits(dm_, ::BuildWithoutCategory(Kind, QStringLiteral("PeopleId")));
}

QString PhoneDigitsPattern(const QString& digits) {
    // "%4[^0-9]*4[^0-9]*0[^0-9]*1%": the digits of the value contain 4401,
    // whatever stands between them; the same as purephone(value)
    // containing 4401, without running the function on every value.
    QString pattern = QStringLiteral("%");
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0) pattern += QStringLiteral("[^0-9]*");
        pattern += digits[i];
    }
    return pattern + u'%';
}

namespace {

// The condition on the predefined fields of a mode (ValidateRules), with its
// values; none for any field.
QString RuleCondition(int Mode, SqlParams& params) {
    switch (Mode) {
    case 1: return QStringLiteral("FieldType = 'phone'");
    case 2: return QStringLiteral("FieldType = 'email' or FieldType = 'aemail'");
    case 3: params << QStringLiteral("map"); return QStringLiteral("FieldAction = ?");
    default: return {};
    }
}

// "%7%9%4%": a value whose digits contain 794 has these characters in this
// order; cheaper to test than the pattern, which then decides.
QString DigitsInOrder(const QString& digits) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : digits) pattern += c + QStringLiteral("%");
    return pattern;
}

} // namespace

// The conditions of one quick search on a field f, each with " and " behind
// where it is not empty.
struct TSearchStore::TQuickConditions {
    bool NoField = false;   // no field is of the mode's type
    QString ByName;         // the field is of the mode's type, through the index of the names
    QString OwnByName;      // the same among a contact's own fields
    SqlParams NameParams;
    QString Value;          // the value holds the text
    SqlParams ValueParams;
};

TSearchStore::TQuickConditions TSearchStore::QuickConditions(int Mode, const QString& Text) {
    TQuickConditions c;
    if (Mode == 1) {
        const QString digits = TContactLookups::PhoneDigitsOfText(Text);
        c.Value = QStringLiteral("f.FieldValue like cast(? as varchar(8191)) and f.FieldValue similar to "
                                 "cast(? as varchar(8191))");
        c.ValueParams << DigitsInOrder(digits) << PhoneDigitsPattern(digits);
    } else {
        c.Value = QStringLiteral("f.FieldValue containing cast(? as varchar(8191))");
        c.ValueParams << Text;
    }
    // The predefined field tells a phone, an e-mail or an address field. Its
    // names are asked first and compared as values, so that a field's type
    // costs no look-up of its own and the predefined fields take no part in
    // the join's order; the bounded read reads the fields of those names
    // alone, through their index.
    SqlParams ruleParams;
    const QString rules = RuleCondition(Mode, ruleParams);
    if (rules.isEmpty()) return c;
    QStringList names;
    auto q = dm_.OpenQuery(QStringLiteral("select distinct FieldName from ValidateRules where (") + rules +
                               QStringLiteral(") and FieldName is not null"),
                           ruleParams);
    for (q->First(); !q->Eof(); q->Next()) names << q->Fields(0).AsString();
    if (names.isEmpty()) {
        c.NoField = true;
    } else if (names.size() <= kMaxInListValues) {
        const QString marks = ParamMarks(names.size());
        c.ByName = QStringLiteral("f.FieldName in (") + marks + QStringLiteral(") and ");
        // A contact's own fields are few: the index of the names would only
        // get in the way.
        c.OwnByName = QStringLiteral("f.FieldName || '' in (") + marks + QStringLiteral(") and ");
        for (const QString& name : std::as_const(names)) c.NameParams << name;
    } else {
        c.ByName = c.OwnByName = QStringLiteral("f.FieldName in (select FieldName from ValidateRules where ") + rules +
                                 QStringLiteral(") and ");
        c.NameParams = ruleParams;
    }
    return c;
}

TQuickSearchStatements TSearchStore::QuickSearchStatements(int Mode, const QString& Text) {
    const TQuickConditions c = QuickConditions(Mode, Text);
    TQuickSearchStatements statements;
    if (c.NoField) {
        statements.Bounded = statements.Ordered =
            QStringLiteral("select Id, FullName, FullName from People where 1 = 0");
        return statements;
    }
    // Few hits: the fields read once, in no order, until more than the
    // bound are found.
    statements.Bounded = QStringLiteral("select first %1 p.Id, p.FullName, f.FieldValue from SectionFields f join "
                                        "People p on p.Id = f.PeopleId where ")
                             .arg(TContactLookups::QuickSearchBound + 1) +
                         c.ByName + c.Value;
    statements.BoundedParams = c.NameParams + c.ValueParams;
    // Many: the contacts down the index of their names, each one's fields
    // by contact, so that the first hits come before the last contact is
    // read; a contact without a hit gives a row without a value.
    statements.Ordered = QStringLiteral("select p.Id, p.FullName, f.FieldValue from People p left join SectionFields f "
                                        "on f.PeopleId = p.Id and ") +
                         c.OwnByName + c.Value + QStringLiteral(" order by p.FullName, p.IsCompany");
    statements.OrderedParams = c.NameParams + c.ValueParams;
    // The bounded read reads the fields in storage order until it has met
    // the bound, most of the book for a text of a few thousand hits: the
    // first contacts down the names tell first whether a screenful lies
    // close at hand. Three digits and more are in about one number in a
    // hundred: the walk would not find them close at hand.
    if (Mode != 1 || TContactLookups::PhoneDigitsOfText(Text).size() < 3) statements.WalkFirst = WalkFirstRows;
    return statements;
}

QList<TQuickSearchHit> TSearchStore::QuickSearchAmong(int Mode, const QString& Text, const QList<qint64>& Contacts) {
    // The contacts a batch at a time, through one statement prepared once:
    // the last batch repeats its last contact.
    constexpr int kBatch = 100;
    const TQuickConditions c = QuickConditions(Mode, Text);
    QList<TQuickSearchHit> hits;
    if (c.NoField || Contacts.isEmpty()) return hits;
    const QString sql = QStringLiteral("select p.Id, p.FullName, f.FieldValue from People p left join SectionFields f "
                                       "on f.PeopleId = p.Id and ") +
                        c.OwnByName + c.Value + QStringLiteral(" where p.Id in (") + ParamMarks(kBatch) + u')';
    TTransactionGuard guard(dm_);
    for (qsizetype from = 0; from < Contacts.size(); from += kBatch) {
        SqlParams params = c.NameParams + c.ValueParams;
        for (qsizetype i = from; i < from + kBatch; ++i) params << Contacts[std::min(i, Contacts.size() - 1)];
        const auto q = dm_.OpenQuery(sql, params);
        for (q->First(); !q->Eof(); q->Next())
            if (!q->Fields(2).IsNull())
                hits.append({q->Fields(0).AsLargeInt(), q->Fields(1).AsString(), q->Fields(2).AsString()});
    }
    guard.Commit();
    return hits;
}

namespace {

// The hits of a walk down the names whose first reading, the keystroke's,
// stops after a while, however few hits it has met; later readings are as
// the window asks.
class TKeystrokeWalk : public IQuickSearchHits {
public:
    TKeystrokeWalk(std::unique_ptr<TQuickSearchHits> walk, int milliseconds)
        : walk_(std::move(walk)), milliseconds_(std::max(1, milliseconds)) {}
    using IQuickSearchHits::Next;
    QList<TQuickSearchHit> Next(int Max, int Milliseconds) override {
        if (std::exchange(first_, false) && Milliseconds == 0) Milliseconds = milliseconds_;
        return walk_->Next(Max, Milliseconds);
    }
    bool AtEnd() const override { return walk_->AtEnd(); }

private:
    std::unique_ptr<TQuickSearchHits> walk_;
    int milliseconds_;
    bool first_ = true;
};

} // namespace

qint64 TSearchStore::IdsHandedOut() {
    // They cost no reading of the contacts.
    const auto q = dm_.OpenQuery(QStringLiteral("select gen_id(G_peopleIdGen1, 0) from RDB$DATABASE"));
    return q->Fields(0).AsLargeInt();
}

bool TSearchStore::FieldsByContact() {
    // An index whose first column is the contact of the fields.
    return !dm_.OpenQuery(QStringLiteral("select 1 from RDB$INDICES i join RDB$INDEX_SEGMENTS s on "
                                         "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME where i.RDB$RELATION_NAME = "
                                         "'SECTIONFIELDS' and s.RDB$FIELD_NAME = 'PEOPLEID' and "
                                         "s.RDB$FIELD_POSITION = 0 and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0"))
                ->IsEmpty();
}

TQuickSearchScan TSearchStore::QuickSearchScan(int Mode, const QString& Text, qint64 Ids) {
    const TQuickConditions c = QuickConditions(Mode, Text);
    TQuickSearchScan scan;
    scan.LastId = Ids;
    scan.WalkMs = WalkMs;
    if (c.NoField) {
        scan.Sql = QStringLiteral("select Id, FullName, FullName from People where 1 = 0 and Id between ? and ?");
        return scan;
    }
    // The fields of a range of contacts through the index by contact; the
    // index of the field names would read every field of the mode for each.
    scan.Sql = QStringLiteral("select p.Id, p.FullName, f.FieldValue from SectionFields f join People p on p.Id = "
                              "f.PeopleId where ") +
               c.OwnByName + c.Value +
               QStringLiteral(" and f.PeopleId between cast(? as bigint) and cast(? as bigint)");
    scan.Params = c.NameParams + c.ValueParams;
    return scan;
}

std::unique_ptr<IQuickSearchHits> TSearchStore::QuickSearch(int Mode, const QString& Text) {
    if (Mode < 0 || Mode > 3) {
        kept_.reset();
        return std::make_unique<TQuickSearchHits>(dm_, TQuickSearchStatements{});
    }
    const QString searched = Mode == 1 ? TContactLookups::PhoneDigitsOfText(Text) : Text;
    const std::shared_ptr<TQuickSearchKept> before = std::move(kept_);
    std::unique_ptr<TQuickSearchHits> hits;
    // Without an index on the values, a text typed on is looked for among
    // the hits of the one before: a number in their values' digits, other
    // texts in the fields of their contacts.
    if (const TQuickSearchKept* narrowed = NarrowedSearch(before, Mode, searched)) {
        hits = std::make_unique<TQuickSearchHits>(
            dm_, Mode == 1 ? HitsWithDigits(narrowed->Hits, searched)
                           : QuickSearchAmong(Mode, Text, HitContacts(narrowed->Hits)));
    } else if (const qint64 ids = IdsHandedOut(); ids >= WalkOnlyFrom) {
        TQuickSearchStatements statements = QuickSearchStatements(Mode, Text);
        statements.ManyHits = true;   // the walk alone
        std::unique_ptr<TQuickSearchHits> walk =
            FieldsByContact() ? std::make_unique<TQuickSearchHits>(dm_, statements, QuickSearchScan(Mode, Text, ids))
                              : std::make_unique<TQuickSearchHits>(dm_, statements);
        kept_ = KeepQuickSearch(*walk, Mode, searched, TContactLookups::QuickSearchBound);
        return std::make_unique<TKeystrokeWalk>(std::move(walk), KeystrokeMs);
    } else {
        hits = std::make_unique<TQuickSearchHits>(dm_, QuickSearchStatements(Mode, Text));
    }
    kept_ = KeepQuickSearch(*hits, Mode, searched, TContactLookups::QuickSearchBound);
    return hits;
}

QList<TQuickSearchHit> TSearchStore::BirthdaysBetween(const QString& FieldName, int Month1, int Day1, int Month2,
                                                      int Day2) {
    return BirthdayHits(*dm_.QueryBirthdaysBetween(FieldName, Month1, Day1, Month2, Day2));
}

QStringList TSearchStore::SearchFieldNames() {
    dm_.LoadPredefinedFieldNames();
    return dm_.GetPredefinedFieldNames();
}

QString TSearchStore::SearchFieldType(const QString& FieldName) {
    QString type, action, pattern;
    if (!FieldName.isEmpty()) dm_.LookupPredefinedField(FieldName, type, action, pattern);
    return type.isEmpty() ? QStringLiteral("any") : type;
}

} // namespace legacy
