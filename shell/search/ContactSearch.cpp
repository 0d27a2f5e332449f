#include "search/ContactSearch.h"

#include "base/Exceptions.h"
#include "data/DmG.h"
#include "db/IdList.h"

#include <QDateTime>
#include <QTime>

namespace {

bool IsDateType(const QString& type) {
    return type == QLatin1String("date") || type == QLatin1String("bday");
}

QString KindPiece(TSearchKind kind, SqlParams& params) {
    if (kind == TSearchKind::Both) return {};
    params << (kind == TSearchKind::Companies ? 1 : 0);
    return QStringLiteral(" and IsCompany = cast(? as integer) ");
}

QString FieldPiece(const TFieldCondition& field, const QString& dateFormat, SqlParams& params) {
    if (IsDateType(field.FieldType)) {
        params << field.FieldName << DateReaderFormat(dateFormat) << field.Begin << field.End;
        if (field.IgnoreYear)
            return QStringLiteral(
                " and Id = any (select ContactId from SectionFields where FieldName = cast(? as varchar(100)) and "
                "fud_birthdaybetween(fud_pchartodate(cast(? as varchar(50)), FieldValue), cast(? as date), "
                "cast(? as date)) = 0) ");
        return QStringLiteral(
            " and Id = any (select ContactId from SectionFields where FieldName = cast(? as varchar(100)) and "
            "fud_pchartodate(cast(? as varchar(50)), FieldValue) between cast(? as date) and cast(? as date)) ");
    }
    if (field.Text.isEmpty()) return {};
    if (field.FieldName.isEmpty()) {
        params << field.Text;
        return QStringLiteral(" and Id = any (select ContactId from SectionFields where FieldValue containing ?) ");
    }
    params << field.FieldName << field.Text;
    return QStringLiteral(
        " and Id = any (select ContactId from SectionFields where FieldName containing ? and FieldValue containing ?) ");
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
    params << qint64(ids.size());
    return QStringLiteral(" and Id = any (select ContactId from (select count(ContactId) as CountOfContact, ContactId "
                          "from PeopleCategory where CategoryId in (") +
           marks + QStringLiteral(") group by ContactId) where CountOfContact = cast(? as bigint)) ");
}

QDateTime DayStart(QDate day) { return QDateTime(day, QTime(0, 0, 0)); }
QDateTime DayLastSecond(QDate day) { return QDateTime(day, QTime(23, 59, 59)); }

} // namespace

TSearchStatement BuildContactSearch(const TContactSearchConditions& c) {
    TSearchStatement s;
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where bit_and(LevelBit, cast(? as bigint)) > 0 ");
    s.Params << c.LevelMask;
    if (!c.Name.isEmpty()) {
        s.Sql += QStringLiteral(" and (FullName containing ? or GivenName containing ? or SurName containing ? or "
                                "MidName containing ?) ");
        s.Params << c.Name << c.Name << c.Name << c.Name;
    }
    if (!c.Notes.isEmpty()) {
        s.Sql += QStringLiteral(" and (Notes containing ? or Id = any (select ContactId from Sections where "
                                "Sections.Notes containing ?)) ");
        s.Params << c.Notes << c.Notes;
    }
    s.Sql += FieldPiece(c.Field1, c.DateFormat, s.Params);
    s.Sql += FieldPiece(c.Field2, c.DateFormat, s.Params);
    s.Sql += CategoryPiece(c.CategoryIds, c.MatchAny, s.Params);
    s.Sql += KindPiece(c.Kind, s.Params);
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
    s.Params << DayStart(First) << DayLastSecond(Last) << DayStart(First) << DayLastSecond(Last);
    s.Sql += KindPiece(Kind, s.Params);
    return s;
}

TSearchStatement BuildCreatedBetween(QDate First, QDate Last, TSearchKind Kind) {
    TSearchStatement s;
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where People.CreateDate between "
                           "cast(? as timestamp) and cast(? as timestamp) ");
    s.Params << DayStart(First) << DayLastSecond(Last);
    s.Sql += KindPiece(Kind, s.Params);
    return s;
}

TSearchStatement BuildWithoutCategory(TSearchKind Kind) {
    TSearchStatement s;
    s.Sql = QStringLiteral("select Id, FullName, IsCompany from People where Id not in (select ContactId from "
                           "PeopleCategory) ");
    s.Sql += KindPiece(Kind, s.Params);
    s.Sql += QStringLiteral(" order by FullName");
    return s;
}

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

bool HitEmails(const QList<TSearchHit>& Hits, QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails) {
    bool found = false;
    for (const TSearchHit& hit : Hits) {
        QString name, email;
        if (GDm) GDm->GetNameAndEmail(hit.Id, name, email);
        if (email.isEmpty()) {
            NamesWithoutEmail += hit.Text + QStringLiteral("; ");
            continue;
        }
        Names << name;
        Emails << email;
        found = true;
    }
    return found;
}

std::unique_ptr<QStringList> HitsAsText(const QList<TSearchHit>& Hits) {
    auto lines = std::make_unique<QStringList>();
    for (const TSearchHit& hit : Hits)
        if (GDm) *lines << GDm->GetContactText(hit.Id);
    return lines;
}
