#include "SearchStore.h"

#include "DmG.h"
#include "data/ContactLookups.h"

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

std::unique_ptr<IQuickSearchHits> TSearchStore::QuickSearch(int Mode, const QString& Text) {
    // The fields whose value holds the text; the predefined field tells a
    // phone, an e-mail or an address field, asked for each field by its
    // name, so that the predefined fields take no part in the join's order.
    QString condition;
    SqlParams params;
    const QString typed = QStringLiteral(" containing cast(? as varchar(8191))");
    const QString predefined = QStringLiteral("f.FieldName in (select FieldName from ValidateRules where ");
    switch (Mode) {
    case 0:
        condition = QStringLiteral("f.FieldValue") + typed;
        params << Text;
        break;
    case 1:
        condition = predefined + QStringLiteral("FieldType = 'phone') and f.FieldValue similar to cast(? as varchar(8191))");
        params << PhoneDigitsPattern(TContactLookups::PhoneDigitsOfText(Text));
        break;
    case 2:
        condition = predefined + QStringLiteral("FieldType = 'email' or FieldType = 'aemail') and f.FieldValue") + typed;
        params << Text;
        break;
    case 3:
        condition = predefined + QStringLiteral("FieldAction = ?) and f.FieldValue") + typed;
        params << QStringLiteral("map") << Text;
        break;
    default: return std::make_unique<TQuickSearchHits>(dm_, TQuickSearchStatements{});
    }
    TQuickSearchStatements statements;
    // Few hits: every field read once, in no order, until more than the
    // bound are found.
    statements.Bounded = QStringLiteral("select first %1 p.Id, p.FullName, f.FieldValue from SectionFields f join People p "
                                        "on p.Id = f.PeopleId where ")
                             .arg(TContactLookups::QuickSearchBound + 1) +
                         condition;
    statements.BoundedParams = params;
    // Many: the contacts down the index of their names, each one's fields
    // by contact, so that the first hits come before the last contact is
    // read ("+ 0": the contacts are not looked up from the fields).
    statements.Ordered = QStringLiteral("select p.Id, p.FullName, f.FieldValue from People p join SectionFields f on "
                                        "f.PeopleId = p.Id + 0 where ") +
                         condition + QStringLiteral(" order by p.FullName, p.IsCompany");
    statements.OrderedParams = params;
    return std::make_unique<TQuickSearchHits>(dm_, statements);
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
