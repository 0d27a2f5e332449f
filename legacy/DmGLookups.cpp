// The legacy data module: lists under the region filter, searches, lookups,
// mailing addresses, the report and the automation cursor.

#include "DmG.h"

#include "DataInterfaces.h"
#include "data/MailingStore.h"

#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/NameSplit.h"
#include "db/ConnectionReport.h"
#include "db/DatabaseErrors.h"

#include <QDate>
#include <QSet>

namespace legacy {

namespace {

// The text ends at the table name, so a caller can go on with a where clause or with a second
// table. The name parts are there for FillContactList, which may list by surname.
const QString kListColumns = QStringLiteral("select Id, FullName, surname, givenname, midname from people");

// The names in the order of the Unicode collation rules; a book of an older
// release keeps its texts in UNICODE_FSS, which is cast to UTF8 for it.
const QString kByName = QStringLiteral(" order by ") + CollatedUtf8Column(QStringLiteral("FullName"), 250);

int Kind(bool isCompany) { return isCompany ? 1 : 0; }

// One value per id in list order, to match the marks that IdCondition writes for the same list.
SqlParams IdParams(const TIdList& ids) {
    SqlParams params;
    for (const qint64 id : ids) params << id;
    return params;
}

// "(people.id in (?, ...) or people.id in (...))": lists of at most 1500 ids.
QString IdCondition(const QString& column, qsizetype count) {
    // An empty in list is not valid SQL. This condition matches no row and has no marks, which
    // agrees with the empty result of IdParams.
    if (count == 0) return QStringLiteral("1=0");
    QStringList parts;
    // The last part takes what is left: 3200 ids make lists of 1500, 1500 and 200 marks.
    for (qsizetype done = 0; done < count; done += kMaxInListValues)
        parts << QStringLiteral("%1 in (%2)").arg(column, ParamMarks(std::min<qsizetype>(kMaxInListValues, count - done)));
    // The outer brackets keep the or between the lists from loosening conditions that callers join
    // on with and.
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// "Section\Field" split at the first backslash; a field name alone has no section.
void SplitFieldPath(const QString& path, QString& section, QString& field) {
    // Only the first backslash divides: "Home\Street\No" gives the section "Home" and the field
    // "Street\No".
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    if (slash < 0) {
        section.clear();
        field = path;
    } else {
        section = path.left(slash);
        field = path.mid(slash + 1);
    }
}

} // namespace

// ---- Lists

std::unique_ptr<TReadQuery> TGDm::QueryContactsInCategories(const QStringList& categoryIds, bool isCompany) {
    const TIdList ids = ParseLegacyIds(categoryIds);
    // No categories means no category filter: every contact of the kind within the region mask is
    // listed. The mask test needs one shared bit, so LevelBit 6 with mask 2 gives 2 and passes,
    // while LevelBit 4 with mask 2 gives 0 and is left out.
    if (ids.isEmpty())
        return OpenQuery(kListColumns + QStringLiteral(" where IsCompany=? and bit_and(LevelBit, ?)>0") + kByName,
                         {Kind(isCompany), LevelMask()});
    // The categories are tested in a subquery, so a contact that belongs to several of them is
    // still listed once. The ids are bound before the kind and the mask, because their marks come
    // first in the text.
    return OpenQuery(kListColumns + QStringLiteral(" where id in ( select distinct Id from people, PeopleCategory where "
                                                   "Id=PeopleId and  %1 and IsCompany=? and bit_and(LevelBit, ?)>0) ")
                                        .arg(IdCondition(QStringLiteral("CategoryId"), ids.size())) +
                         kByName,
                     IdParams(ids) + SqlParams{Kind(isCompany), LevelMask()});
}

std::unique_ptr<TReadQuery> TGDm::QueryContactsInCategory(qint64 categoryId, bool isCompany) {
    // Zero or a negative id stands for all categories.
    if (categoryId <= 0) return QueryContactsInCategories({}, isCompany);
    return OpenQuery(kListColumns + QStringLiteral(", PeopleCategory where Id=PeopleId and CategoryId=? and IsCompany=? "
                                                   "and bit_and(LevelBit, ?)>0") + kByName,
                     {categoryId, Kind(isCompany), LevelMask()});
}

std::unique_ptr<TReadQuery> TGDm::QueryContactsByInitial(const QString& initial, bool isCompany) {
    // The empty initial is the first entry of GetInitials and stands for all contacts of the kind.
    if (initial.isEmpty()) return QueryContactsInCategories({}, isCompany);
    return OpenQuery(kListColumns + QStringLiteral(" where IsCompany=? and Initial = ? and bit_and(LevelBit, ?)>0") + kByName,
                     {Kind(isCompany), initial, LevelMask()});
}

std::unique_ptr<TReadQuery> TGDm::QueryUncategorizedContacts(bool isCompany) {
    // The not in test relies on PeopleId being filled in every PeopleCategory row: a single null
    // there would make the test true for no contact, and the list would come out empty.
    return OpenQuery(kListColumns + QStringLiteral(" where IsCompany=? and bit_and(LevelBit, ?)>0 and id not in "
                                                   "(select peopleid from peoplecategory)") + kByName,
                     {Kind(isCompany), LevelMask()});
}

// The mask comes from the caller and replaces LevelMask(), so regions outside the current filter
// can be listed too.
std::unique_ptr<TReadQuery> TGDm::QueryContactsInRegions(qint32 regionMask, bool isCompany) {
    // The columns of the other lists, so that a list by surname can be filled from it.
    return OpenQuery(kListColumns + QStringLiteral(" where IsCompany=?  and bit_and(LevelBit, ?)>0") + kByName,
                     {Kind(isCompany), regionMask});
}

void TGDm::GetInitials(QStringList& list, bool isCompany) {
    list.clear();
    // The leading empty entry is the choice of all contacts, which QueryContactsByInitial
    // understands.
    list << QString();
    const auto q = OpenQuery(QStringLiteral("select distinct initial from people where IsCompany=? and "
                                            "bit_and(LevelBit, ?)> 0 order by ") + CollatedUtf8Column(QStringLiteral("initial"), 1),
                             {Kind(isCompany), LevelMask()});
    for (q->First(); !q->Eof(); q->Next()) list << q->Fields(0).AsString();
}

// Takes over the query and reads it to the end. Names and Ids grow together, so one index means
// the same contact in both, and the rows keep the query's order.
void TGDm::FillContactList(TContactList& list, std::unique_ptr<TReadQuery> query, bool isCompany) {
    list.Names.clear();
    list.Ids.clear();
    // Companies are shown by full name even when the surname setting is on.
    const bool bySurname = ListBySurname() && !isCompany;
    for (query->First(); !query->Eof(); query->Next()) {
        list.Ids << TLegacyId(query->FieldByName(QStringLiteral("Id")).AsInteger());
        // By surname a person reads like "Berg, Anna". The query must therefore supply Surname and
        // Givenname as well as Id and FullName.
        list.Names << (bySurname ? query->FieldByName(QStringLiteral("Surname")).AsString() + QStringLiteral(", ") +
                                       query->FieldByName(QStringLiteral("Givenname")).AsString()
                                 : query->FieldByName(QStringLiteral("FullName")).AsString());
    }
    // Filling any list drops the module's selected contact, so a selection that should survive has
    // to be set again afterwards.
    SelectedPersonId = -1;
}

namespace {
// A legacy list read whole, handed out a chunk at a time.
class TReadListRows : public IContactListRows {
public:
    explicit TReadListRows(TContactList list) : list_(std::move(list)) {}
    bool AtEnd() const override { return next_ >= list_.Ids.size(); }
    int Fetch(int Max, const std::function<void(TContactListRow)>& Row) override {
        int handed = 0;
        // The position moves on only after Row returns, so a row whose callback throws is handed
        // out again by the next call. Five rows fetched with Max 2 come as 2, 2 and 1, and after
        // that 0.
        for (; handed < Max && !AtEnd(); ++handed, ++next_) Row({list_.Names[next_], list_.Ids[next_]});
        return handed;
    }
    // The size of the whole list, not of what is still to be fetched.
    int Count() override { return int(list_.Ids.size()); }

private:
    TContactList list_;
    qsizetype next_ = 0;
};
} // namespace

std::unique_ptr<IContactListRows> TGDm::OpenList(std::unique_ptr<TReadQuery> query, bool isCompany) {
    TContactList list;
    // The query is used up here, so the rows handed back no longer depend on it or on later reads
    // of the module.
    FillContactList(list, std::move(query), isCompany);
    return std::make_unique<TReadListRows>(std::move(list));
}

std::unique_ptr<IContactListRows> TGDm::OpenContactsInCategory(bool isCompany, qint64 categoryId) {
    // Only a real id is converted; zero and below go on as 0, the request for all categories.
    return OpenList(QueryContactsInCategory(categoryId <= 0 ? 0 : LegacyIdOf(categoryId), isCompany), isCompany);
}

std::unique_ptr<IContactListRows> TGDm::OpenContactsInCategories(const QStringList& categoryIds, bool isCompany) {
    return OpenList(QueryContactsInCategories(categoryIds, isCompany), isCompany);
}

std::unique_ptr<IContactListRows> TGDm::OpenContactsByInitial(const QString& initial, bool isCompany) {
    return OpenList(QueryContactsByInitial(initial, isCompany), isCompany);
}

std::unique_ptr<IContactListRows> TGDm::OpenUncategorizedContacts(bool isCompany) {
    return OpenList(QueryUncategorizedContacts(isCompany), isCompany);
}

std::unique_ptr<IContactListRows> TGDm::OpenContactsByName(const QString& text, bool isCompany) {
    std::unique_ptr<TReadQuery> query;
    // These two searches select the name parts that FillContactList may need, which SearchByName
    // does not. They have no region condition, so this list also shows contacts outside the region
    // mask.
    if (isCompany) SearchCompaniesByName(text, query);
    else SearchPeopleByName(text, query);
    return OpenList(std::move(query), isCompany);
}

bool TGDm::GetIsCompany(qint64 contactId, bool& isCompany) {
    // The conversion also picks the overload for legacy ids; with the id passed on unchanged the
    // method would call itself.
    return GetIsCompany(LegacyIdOf(contactId), isCompany);
}

void TGDm::GetNameAndEmail(qint64 contactId, QString& name, QString& email) {
    GetNameAndEmail(LegacyIdOf(contactId), name, email);
}

// ---- Searches

namespace {
// Fields are tied to their rules by name, so a field without a ValidateRules row is not found.
// FieldValue is part of the distinct, so a contact with two matching values gives two rows. The
// text ends in "and" for the caller's condition.
const QString kFieldSearch = QStringLiteral(
    "select distinct ID, Fullname, FieldValue from people, sectionfields,  validaterules where id=peopleid and "
    "sectionfields.fieldname=validaterules.fieldname  and ");
} // namespace

// Opens the query into the caller's pointer and returns its record count. It expands to two
// statements, the second a return, so it has to stand last in a method and cannot be the body of
// an if without braces. The values follow the order of the marks.
#define LEGACY_SEARCH(sql, ...)                  \
    query = OpenQuery(sql, SqlParams{__VA_ARGS__}); \
    return query->RecordCount()

int TGDm::SearchByEmail(const QString& text, std::unique_ptr<TReadQuery>& query) {
    // The server's containing finds the text anywhere in the value, whatever its case. The cast
    // gives the parameter a type and length of its own rather than leaving them to the compared
    // column.
    LEGACY_SEARCH(kFieldSearch + QStringLiteral("(validaterules.fieldtype='email' or validaterules.fieldtype='aemail') "
                                                "and fieldvalue containing cast(? as varchar(8191))") + kByName,
                  text);
}

int TGDm::SearchByPhone(const QString& text, std::unique_ptr<TReadQuery>& query) {
    // Only the stored value passes through purephone. The search text is compared as given, so it
    // must already be written the way purephone leaves a number.
    LEGACY_SEARCH(kFieldSearch + QStringLiteral("validaterules.fieldtype='phone' and purephone(fieldvalue) containing "
                                                "cast(? as varchar(8191))") + kByName,
                  text);
}

int TGDm::SearchByFieldAction(const QString& action, const QString& text, std::unique_ptr<TReadQuery>& query) {
    // The action must match exactly, the text only in part.
    LEGACY_SEARCH(kFieldSearch + QStringLiteral("validaterules.fieldAction=? and fieldvalue containing cast(? as varchar(8191))") + kByName,
                  action, text);
}

int TGDm::SearchByFieldValue(const QString& text, std::unique_ptr<TReadQuery>& query) {
    // Without the join to ValidateRules this also finds values of fields that have no rule.
    LEGACY_SEARCH(QStringLiteral("select distinct ID, Fullname, FieldValue from sectionfields, people where "
                                 "peopleid=id and  fieldvalue containing cast(? as varchar(8191))") + kByName,
                  text);
}

int TGDm::SearchByName(const QString& text, std::unique_ptr<TReadQuery>& query) {
    // Covers people and companies alike and returns no name parts, which is enough for the
    // automation cursor.
    LEGACY_SEARCH(QStringLiteral("select ID, FullName from people where FullName containing cast(? as varchar(8191))") + kByName, text);
}

int TGDm::SearchCompaniesByName(const QString& text, std::unique_ptr<TReadQuery>& query) {
    LEGACY_SEARCH(QStringLiteral("select ID, FullName, surname, givenname, midname  from people where IsCompany=1 and "
                                 "FullName containing cast(? as varchar(8191))") + kByName,
                  text);
}

int TGDm::SearchPeopleByName(const QString& text, std::unique_ptr<TReadQuery>& query) {
    LEGACY_SEARCH(QStringLiteral("select ID, FullName, surname, givenname, midname  from people where IsCompany=0 and "
                                 "FullName containing cast(? as varchar(8191))") + kByName,
                  text);
}

#undef LEGACY_SEARCH

// ---- Birthdays and the report

TReadQuery* TGDm::QueryBirthdaysBetween(const QString& fieldName, int m1, int d1, int m2, int d2) {
    // A result of 0 from the server function marks a birthday inside the range. The values are
    // bound in the order of the marks: mask, field name and date format come before the two month
    // and day pairs.
    OpenRead(QStringLiteral("select ID, FullName, FieldValue  from sectionfields, people where Id=PeopleId and "
                            "bit_and(LevelBit, ?)> 0 and IsCompany=0 and FieldName=? and fud_BirthdayBetweenMonthDay( "
                            "fud_pchartodate(?, FieldValue), ?, ?, ?, ?)=0 "),
             {LevelMask(), fieldName, BirthdayDateFormat(), m1, d1, m2, d2});
    return QryRead.get();
}

namespace {
// One row per field of the listed contacts, and one whose section and field
// columns are null for a listed contact without any the condition lets
// through: every listed contact is printed.
QString ReportSql(bool bySurname, const QString& fieldIds, const QString& peopleIds, const QString& extra) {
    // The chosen fields are gathered in a derived table, with the extra condition inside it. In
    // the outer where the condition would drop contacts that have no matching field, because their
    // field columns are null after the left join.
    const QString fields =
        QStringLiteral("select sections.peopleid, sections.name, sections.orderno as SectionOrder, SectionMemo, "
                       "Fieldname, FieldValue, sectionfields.orderno as FieldOrder from sectionfields, sections where "
                       "sectionfields.peopleid=sections.peopleid and sectionfields.sectionname=sections.name and ") +
        fieldIds + extra;
    const QString tail = QStringLiteral(
                             " ContactFields.name, ContactFields.SectionOrder, ContactFields.SectionMemo, "
                             "ContactFields.Fieldname, ContactFields.FieldValue, ContactFields.FieldOrder from people "
                             "left join (") +
                         fields + QStringLiteral(") ContactFields on ContactFields.peopleid=people.id where ");
    // The id keeps the rows of two contacts of one name apart.
    if (bySurname)
        return QStringLiteral("select Surname||', '||GivenName as FullName, people.Title, people.Notes, people.initial, "
                              "people.Id,") +
               tail + QStringLiteral("iscompany = 0 and %1 order by %2, %3, people.Id, SectionOrder, FieldOrder ")
                          .arg(peopleIds, CollatedUtf8Column(QStringLiteral("Surname"), 100),
                               CollatedUtf8Column(QStringLiteral("GivenName"), 100));
    // Here the ids alone choose the contacts; only the surname form above also asks for people.
    return QStringLiteral("select people.FullName, people.Title, people.Notes, people.initial, people.Id,") + tail +
           QStringLiteral("%1 order by %2, people.Id, SectionOrder, FieldOrder ")
               .arg(peopleIds, CollatedUtf8Column(QStringLiteral("people.FullName"), 250));
}
} // namespace

void TGDm::PrepareContactsReport(const QStringList& ids, bool isCompany) {
    // With an empty extra condition every field of the contacts is printed.
    OpenContactsReport(ids, QString(), {}, isCompany);
}

void TGDm::PrepareContactsReportFiltered(const QStringList& ids, const QList<QPair<QString, QString>>& fields,
                                         bool isCompany) {
    // The condition starts false so that each pair can be added with or. An empty field list lets
    // no field through, and the contacts are then printed without fields.
    QString extra = QStringLiteral(" and ( 1=0");
    SqlParams params;
    for (const auto& [section, field] : fields) {
        extra += QStringLiteral(" or (sections.name=? and Fieldname=?)");
        // Section before field, as the marks stand in the condition just added.
        params << section << field;
    }
    extra += QStringLiteral(" )");
    OpenContactsReport(ids, extra, params, isCompany);
}

void TGDm::OpenContactsReport(const QStringList& ids, const QString& extra, const SqlParams& extraParams,
                              bool isCompany) {
    const TIdList parsed = ParseLegacyIds(ids);
    const QString idCondition = IdCondition(QStringLiteral("sections.peopleid"), parsed.size());
    // The text depends on the number of ids and pairs, so it is built anew for each report and set
    // before the parameters.
    QryPeopleReport->SetSql(ReportSql(ListBySurname() && !isCompany, idCondition,
                                      IdCondition(QStringLiteral("people.id"), parsed.size()), extra));
    // The ids are bound twice, for the derived table and for the outer where, with the section and
    // field values between them. Three ids and two pairs make 3 + 4 + 3 = 10 values; another order
    // would shift them to the wrong marks.
    QryPeopleReport->SetParams(IdParams(parsed) + extraParams + IdParams(parsed));
    QryPeopleReport->Open();
}

// ---- Lookups

QString TGDm::GetContactName(TLegacyId id) {
    OpenRead(QStringLiteral("select FullName from people where id=?"), {id});
    return QryRead->Eof() ? QString() : QryRead->Fields(0).AsString();
}

namespace {
// The caller names the value for "not found", since the lookups differ: those by full name and
// kind give -1, those by name parts give 0. When several rows match, the first one the server
// returns is taken.
TLegacyId FirstId(TDataModAbstract& dm, const QString& sql, const SqlParams& params, TLegacyId none) {
    dm.OpenRead(sql, params);
    return dm.QryRead->Eof() ? none : TLegacyId(dm.QryRead->Fields(0).AsInteger());
}
} // namespace

TLegacyId TGDm::FindCompanyIdByName(const QString& name) {
    return FirstId(*this, QStringLiteral("select id from people where IsCompany = 1 and FullName=?"), {name}, -1);
}

TLegacyId TGDm::FindPersonIdByName(const QString& name) {
    return FirstId(*this, QStringLiteral("select id from people where IsCompany = 0 and FullName=?"), {name}, -1);
}

TLegacyId TGDm::FindContactIdByNameParts(const QString& fullName, const QString& surname, const QString& givenName,
                                         const QString& midName) {
    // All four texts must be equal. A part stored as null equals nothing in SQL, not even an empty
    // text, so such a contact is not found.
    return FirstId(*this,
                   QStringLiteral("select ID from people where fullname=? and surname=? and givenname=? and midname=?"),
                   {fullName, surname, givenName, midName}, 0);
}

TLegacyId TGDm::FindContactIdBySplitName(const QString& surname, const QString& givenName, const QString& midName) {
    return FirstId(*this, QStringLiteral("select ID from people where surname=? and givenname=? and midname=?"),
                   {surname, givenName, midName}, 0);
}

TReadQuery* TGDm::QueryContactRecord(TLegacyId id) {
    OpenRead(QStringLiteral("select * from people where id=?"), {id});
    return QryRead.get();
}

bool TGDm::GetIsCompany(TLegacyId id, bool& isCompany) {
    // Without a row the answer is false and isCompany is left alone, which lets a caller tell an
    // unknown id from a person.
    if (OpenRead(QStringLiteral("select IsCompany from people where Id=?"), {id}) == 0) return false;
    isCompany = QryRead->Fields(0).AsInteger() > 0;
    return true;
}

void TGDm::GetNameAndEmail(TLegacyId id, QString& name, QString& email) {
    name.clear();
    email.clear();
    // Sorting by FieldType puts 'aemail' ahead of 'email', so an address of the first type is
    // preferred when a contact has both.
    const auto q = OpenQuery(QStringLiteral("select FullName, FieldValue  from people, SectionFields, VAlidateRules  "
                                            "where id=PeopleId and SectionFields.FieldName = ValidateRules.fieldname "
                                            "and id=? and (FieldType='email' or FieldType='aemail') order by FieldType"),
                             {id});
    // The name comes from the same joined row as the address, so a contact without an email field
    // gets an empty name too.
    if (q->Eof()) return;
    name = q->FieldByName(QStringLiteral("FullName")).AsString();
    email = q->FieldByName(QStringLiteral("FieldValue")).AsString();
}

void TGDm::GetImageFieldValues(TLegacyId id, QStringList& values) {
    values.clear();
    const auto q = OpenQuery(QStringLiteral("select fieldvalue from sectionfields, validaterules where "
                                            "sectionfields.fieldname=validaterules.fieldname and fieldaction='image' "
                                            "and peopleid=? order by fieldtype"),
                             {id});
    for (q->First(); !q->Eof(); q->Next()) values << q->Fields(0).AsString();
}

QString TGDm::GetFieldText(TLegacyId id, const QString& fieldName) {
    // No section is given and no order asked for, so with the field in several sections any one of
    // them may answer. A missing field and an empty one both give an empty text.
    if (OpenRead(QStringLiteral("select FieldValue from SectionFields where FieldName = ? and PeopleId=?"),
                 {fieldName, id}) == 0)
        return {};
    return QryRead->Fields(0).AsString();
}

QDate TGDm::GetDateFieldValue(TLegacyId id, const QString& fieldName) {
    const QString value = GetFieldText(id, fieldName).trimmed();
    // The first format that gives a valid date wins: "2024-03-05" fits the first, "20240305" the
    // second and "2024-3-5" the third. Any other text, an empty one included, ends in an invalid
    // date.
    for (const char* format : {"yyyy-MM-dd", "yyyyMMdd", "yyyy-M-d"}) {
        const QDate date = QDate::fromString(value, QLatin1String(format));
        if (date.isValid()) return date;
    }
    return {};
}

namespace {
QStringList ColumnValues(TDataModAbstract& dm, const QString& sql, const SqlParams& params = {}) {
    // A query of its own leaves the rows of the shared QryRead in place for whoever is still
    // reading them.
    const auto q = dm.OpenQuery(sql, params);
    QStringList values;
    for (q->First(); !q->Eof(); q->Next()) values << q->Fields(0).AsString();
    return values;
}
} // namespace

QStringList TGDm::GetTitleHistory() {
    return ColumnValues(*this, QStringLiteral("select distinct title as v from people where isCompany = 0"));
}

QStringList TGDm::GetFieldValueHistory() {
    // The field is the one on the current row of QryValidateRules, so that query must be open and
    // on a row; otherwise there is no history to ask for.
    if (!QryValidateRules->Active() || QryValidateRules->Eof()) return {};
    return Interfaces_->FieldValueHistory(QryValidateRules->FieldByName(QStringLiteral("FieldName")).AsString());
}

// ---- Mailing address

bool TGDm::GetMailing(TLegacyId id, QString& section, TLegacyId& companyId) {
    if (OpenRead(QStringLiteral("select Mailing, MailingIsOrg from people where Id=?"), {id}) == 0) return false;
    section = QryRead->FieldByName(QStringLiteral("Mailing")).AsString();
    // The column is read as the id of a company, not as a yes or no; MailingRows passes it on as
    // the lender.
    companyId = TLegacyId(QryRead->FieldByName(QStringLiteral("MailingIsOrg")).AsInteger());
    return true;
}

QStringList TGDm::GetMailingSources(TLegacyId id, int& sectionCount) {
    QStringList sources = ColumnValues(*this, QStringLiteral("select name from sections where peopleID=?"), {id});
    // Counted before the companies are added, so the caller can tell the two kinds apart: the
    // first sectionCount entries are section names, the rest have the form "12=name" with the
    // company's id in front.
    sectionCount = int(sources.size());
    const auto q = OpenQuery(QStringLiteral("select id, fullname from people, peopleCompany where isCompany=1 and "
                                            "id=subentry and main=?"),
                             {id});
    for (q->First(); !q->Eof(); q->Next())
        sources << q->Fields(0).AsString() + QLatin1Char('=') + q->Fields(1).AsString();
    return sources;
}

bool TGDm::GetMapFieldsOfSection(TLegacyId id, const QString& section, QStringList& values, QStringList& names) {
    const auto q = OpenQuery(QStringLiteral("select SectionFields.FieldName, validaterules.FieldType,sectionfields.FieldValue "
                                            "from sectionfields,  validaterules  where "
                                            "sectionfields.FieldName=validaterules.fieldname and FieldAction='map'  and "
                                            "PeopleId=? and sectionfields.SectionName=? order by sectionfields.orderno"),
                             {id, section});
    for (q->First(); !q->Eof(); q->Next()) {
        // Values and names are appended in step and not cleared first, so the caller passes empty
        // lists if it wants only this section.
        values << q->FieldByName(QStringLiteral("FieldValue")).AsString();
        names << q->FieldByName(QStringLiteral("FieldName")).AsString();
    }
    // Asks whether the query had rows at all; after the loop Eof would be true in either case.
    return !q->IsEmpty();
}

TMailingRows TGDm::MailingRows() {
    // The callbacks hold a bare pointer to this module, so the result must not outlive it.
    return {
        [this](qint64 contact, QString& mailing, qint64& lender) {
            TLegacyId company = 0;
            const bool found = GetMailing(TLegacyId(contact), mailing, company);
            // GetMailing fills a legacy id, hence the local variable. The lender is set even when
            // no row was found, and is then 0.
            lender = company;
            return found;
        },
        [this](qint64 contact, const QString& name, QStringList& n, QStringList& v) {
            // The callback receives names before values, while GetMapFieldsOfSection takes the
            // values first, so the two lists change places here.
            return GetMapFieldsOfSection(TLegacyId(contact), name, v, n);
        },
        [this](qint64 contact) { return GetContactName(TLegacyId(contact)); },
    };
}

bool TGDm::GetMailingFields(TLegacyId id, QStringList& values, QString& section, QString& companyName,
                            QStringList& names) {
    // The names go before the values here, the reverse of this method's own parameters. Both are
    // string lists, so the compiler would not notice a mix-up.
    return FollowMailingFields(MailingRows(), id, names, values, section, companyName);
}

bool TGDm::GetMailingChoice(TLegacyId id, QString& section, QString& companyName) {
    return StoredMailingChoice(MailingRows(), id, section, companyName);
}

bool TGDm::GetAddressFields(TLegacyId id, const QString& section, TAddress& a, int addressOrder) {
    // Starts from an empty address, so nothing of the caller's old one remains when the section
    // has no map fields.
    a = TAddress{};
    const auto q = OpenQuery(QStringLiteral("select sectionfields.FieldValue, validaterules.FieldType from sectionfields,  "
                                            "validaterules where sectionfields.FieldName=validaterules.fieldname and "
                                            "FieldAction='map' and PeopleId=? and sectionfields.SectionName=? "
                                            "order by sectionfields.orderno"),
                             {id, section});
    // The lines of one part (two streets) are joined in the fields' order.
    for (q->First(); !q->Eof(); q->Next()) AddAddressPart(a, q->Fields(1).AsString(), q->Fields(0).AsString(), addressOrder);
    // True as soon as the section has a map field, even if its values are empty.
    return !q->IsEmpty();
}

// ---- The automation cursor

int TGDm::LoadCursorIds(std::unique_ptr<TReadQuery> query) {
    // Replaces the earlier result but leaves CursorIndex_ where it was; CursorContact checks that
    // position against the new list. The query must have a column named Id.
    CursorIds_.clear();
    for (query->First(); !query->Eof(); query->Next())
        CursorIds_ << TLegacyId(query->FieldByName(QStringLiteral("Id")).AsInteger());
    return int(CursorIds_.size());
}

int TGDm::LoadCursorFrom(const QString& sql, const SqlParams& params) { return LoadCursorIds(OpenQuery(sql, params)); }

void TGDm::SetCursorTo(TLegacyId id) {
    // A single contact becomes the whole list, so the index has to go back to 0 with it.
    CursorIds_ = {id};
    CursorIndex_ = 0;
}

TLegacyId TGDm::CursorContact() const {
    // Any position outside the list is an error, not an empty contact: three ids allow 0 to 2, and
    // an empty list allows none.
    if (CursorIndex_ < 0 || CursorIndex_ >= CursorIds_.size())
        throw EAppError(QStringLiteral("No contact at cursor position %1").arg(CursorIndex_));
    return CursorIds_[CursorIndex_];
}

int TGDm::GetPeopleCount() {
    // Counting also loads the cursor: the ids of all people, by upper-case name, replace the
    // contacts found before.
    return LoadCursorFrom(QStringLiteral("select ID from people where iscompany=0 Order by upper(FullName)"), {});
}

int TGDm::GetCompaniesCount() {
    return LoadCursorFrom(QStringLiteral("select ID from people where iscompany=1 Order by upper(FullName)"), {});
}

bool TGDm::LocateContactById(TLegacyId id) {
    // The row is checked before the cursor moves, so an unknown id leaves the cursor on its old
    // contact.
    if (OpenRead(QStringLiteral("select ID from people where ID=?"), {id}) == 0) return false;
    SetCursorTo(id);
    return true;
}

TLegacyId TGDm::FindName(const QString& name) {
    // CompanyMode decides which kind is searched, so a company's name is not found while people
    // are being handled.
    const TLegacyId id = CompanyMode ? FindCompanyIdByName(name) : FindPersonIdByName(name);
    if (id != -1) SetCursorTo(id);
    return id;
}

namespace {
// A column of the cursor contact; fallback when there is no row.
QString ContactColumn(TDataModAbstract& dm, const char* column, TLegacyId id, const QString& fallback) {
    // A column name cannot be bound as a parameter, so it is put into the text. It must stay a
    // fixed name from the code, as in the getters below.
    if (dm.OpenRead(QStringLiteral("select %1 from people where Id=?").arg(QLatin1String(column)), {id}) == 0)
        return fallback;
    return dm.QryRead->Fields(0).AsString();
}
} // namespace

// CursorContact is evaluated first and throws when the cursor stands on no contact; the empty
// fallback is only for a contact whose row is gone.
QString TGDm::GetName() { return ContactColumn(*this, "FullName", CursorContact(), {}); }

QString TGDm::GetNotes() { return ContactColumn(*this, "Notes", CursorContact(), {}); }

QString TGDm::GetTitle() { return ContactColumn(*this, "title", CursorContact(), {}); }

bool TGDm::GetNameParts(QString& surname, QString& givenName, QString& midName) {
    if (OpenRead(QStringLiteral("select Surname, GivenName, MidName from people where Id=?"), {CursorContact()}) == 0)
        return false;
    surname = QryRead->Fields(0).AsString();
    givenName = QryRead->Fields(1).AsString();
    midName = QryRead->Fields(2).AsString();
    return true;
}

QString TGDm::GetField(const QString& path) {
    QString section, field;
    SplitFieldPath(path, section, field);
    // The path is tested rather than the section, because a path that starts with a backslash has
    // an empty section as well and still names one.
    if (path.contains(QLatin1Char('\\'))) return GetSectionFieldValue(section, field);
    // When the field stands in several sections, the first by section order and then by field
    // order is returned.
    OpenRead(QStringLiteral("select FieldValue from SectionFields, Sections where SectionFields.PeopleId=Sections.PeopleId "
                            "and SectionName=Name and SectionFields.PeopleId=? and FieldName=? order by "
                            "Sections.OrderNo, SectionFields.OrderNo"),
             {CursorContact(), field});
    return QryRead->Eof() ? QString() : QryRead->Fields(0).AsString();
}

QString TGDm::GetSectionFieldValue(const QString& section, const QString& field) {
    OpenRead(QStringLiteral("select FieldValue from SectionFields where PeopleId=? and SectionName=? and FieldName=? "
                            "order by OrderNo"),
             {CursorContact(), section, field});
    return QryRead->Eof() ? QString() : QryRead->Fields(0).AsString();
}

void TGDm::SetNotes(const QString& text) {
    // Without a contact under the cursor CursorContact throws, and the update is not sent.
    ExecSql(QStringLiteral("update people set Notes=? where ID=?"), {text, CursorContact()});
}

void TGDm::SetTitle(const QString& text) {
    ExecSql(QStringLiteral("update people set Title=? where ID=?"), {text, CursorContact()});
}

int TGDm::CreateContact(const QString& givenName) {
    // The result is 0 for a stored contact, 1 for a duplicate name and 3 for any other Exception.
    // Preparing the name and parsing the categories lie inside the try as well, so a failure there
    // also gives 3.
    try {
        // Split and initialled as it is stored: on one line, without blank
        // ends; a name of blanks is refused.
        const QString name = StoredFullName(givenName);
        TNameParts parts;
        // For a company the initial of the whole name stays; for a person PersonInitial works it
        // out again from the name and its parts.
        QString initial = GetNameInitial(name);
        if (!CompanyMode) {
            // A name of four words or more keeps its parts empty.
            parts = SplitName(name).value_or(TNameParts{});
            initial = PersonInitial(name, parts);
        }
        // Parsed before the transaction starts, so a failure here comes before any row is written.
        const TIdList categories = ParseLegacyIdText(NewContactCategoryIds);
        // The contact and its category rows belong to one transaction, and Commit is reached only
        // after the last insert.
        TTransactionGuard guard(*this);
        const TLegacyId id = NewPeopleId();
        if (CompanyMode)
            ExecSql(QStringLiteral("insert into people (FullName,  initial, Id, IsCompany) Values (?,  ?,  ?, 1)"),
                    {name, initial, id});
        else
            ExecSql(QStringLiteral("insert into people (FullName, Surname, GivenName, MidName,  initial, Id, IsCompany) "
                                   "Values (?, ?, ?, ?, ?,  ?, 0)"),
                    {name, parts.Surname, parts.GivenName, parts.MidName, initial, id});
        // A category named twice is stored once: 5, 7, 5 gives rows for 5 and 7.
        QSet<qint64> added;
        for (const qint64 category : categories) {
            if (added.contains(category)) continue;
            added.insert(category);
            ExecSql(QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) Values (?,?)"), {id, category});
        }
        guard.Commit();
        // The cursor moves only after the commit, so a failed attempt leaves it on the contact it
        // had.
        SetCursorTo(id);
        return 0;
    } catch (const Exception& e) {
        // Only a clash on the index IDXNAME2 counts as a duplicate name; other database errors
        // fall under 3.
        return ErrorIsDuplicateOf(e, QStringLiteral("IDXNAME2")) ? 1 : 3;
    }
}

void TGDm::SetField(const QString& path, const QString& value) {
    QString section, field;
    SplitFieldPath(path, section, field);
    // A path without a backslash hands SetFieldOf an empty section.
    SetFieldOf(CursorContact(), section, field, value, false);
}

int TGDm::FindContactsByName(const QString& text) {
    std::unique_ptr<TReadQuery> q;
    SearchByName(text, q);
    // The count returned is that of the ids loaded into the cursor, so the record count from the
    // search is not needed.
    return LoadCursorIds(std::move(q));
}

int TGDm::FindContactsByEmail(const QString& text) {
    std::unique_ptr<TReadQuery> q;
    SearchByEmail(text, q);
    // The search gives one row per matching value, so a contact with two matching addresses takes
    // two places in the cursor and is counted twice.
    return LoadCursorIds(std::move(q));
}

int TGDm::FindContactsByPhone(const QString& text) {
    std::unique_ptr<TReadQuery> q;
    SearchByPhone(text, q);
    return LoadCursorIds(std::move(q));
}

int TGDm::FindContactsByFieldAction(const QString& action, const QString& text) {
    std::unique_ptr<TReadQuery> q;
    SearchByFieldAction(action, text, q);
    return LoadCursorIds(std::move(q));
}

int TGDm::FindContactsByFieldType(const QString& type, const QString& text) {
    // The distinct covers only the id and the name here, so a contact with several matching values
    // takes a single place in the cursor.
    return LoadCursorFrom(QStringLiteral("select distinct ID, FullName from people, sectionfields, validaterules where "
                                         "id=peopleid and sectionfields.fieldname=validaterules.fieldname and "
                                         "validaterules.fieldtype=? and fieldvalue containing cast(? as varchar(8191))") + kByName,
                          {type, text});
}

int TGDm::FindContactsByField(const QString& path, const QString& text) {
    QString section, field;
    SplitFieldPath(path, section, field);
    // With a section in the path only that section is searched, without one the field is searched
    // in all of them. PeopleID is renamed to ID because LoadCursorIds reads the column by that
    // name.
    if (path.contains(QLatin1Char('\\')))
        return LoadCursorFrom(QStringLiteral("select distinct PeopleID ID from SectionFields where SectionName=?  and "
                                             "FieldName=? and FieldValue containing cast(? as varchar(8191)) "),
                              {section, field, text});
    return LoadCursorFrom(
        QStringLiteral("select distinct PeopleID ID from SectionFields where FieldName=? and FieldValue containing cast(? as varchar(8191)) "),
        {field, text});
}

QString TGDm::GetColumnText(const QString& sql, const QString& column) { return ColumnText(*this, sql, column); }

QString TGDm::GetExistingFields() {
    return GetColumnText(QStringLiteral("select distinct FieldName from SectionFields"), QStringLiteral("FieldName"));
}

QString TGDm::GetExistingSectionNames() {
    // The names are taken from the stored fields, so a section that has no fields is not reported.
    return GetColumnText(QStringLiteral("select distinct SectionName from SectionFields"), QStringLiteral("SectionName"));
}

QString TGDm::GetPredefinedFields() {
    return GetColumnText(QStringLiteral("select FieldName from validaterules"), QStringLiteral("FieldName"));
}

QString TGDm::GetPredefinedSectionNames() {
    return GetColumnText(QStringLiteral("select distinct SectionName from PredefinedSections"),
                         QStringLiteral("SectionName"));
}

} // namespace legacy
