// The legacy data module: the category trees and their members, the
// predefined fields (ValidateRules) and sections, layouts, label groups and
// the version row.

#include "DmG.h"

#include "data/CategoryStore.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace legacy {

namespace {
// The IsCompany column holds a number, so the flag is bound as 1 for a company and 0 for a person.
int Kind(bool isCompany) { return isCompany ? 1 : 0; }
} // namespace

// ---- Categories

qint64 TGDm::FindOrAddCategoryPath(const QString& path, bool isCompany) {
    // The names run from the top level down. For "A/B", A is looked up under parent 0 and its id
    // becomes the parent under which B is looked up.
    const QStringList names = TCategoryStore::CategoryPathNames(path);
    TLegacyId parent = 0;
    // One transaction spans the levels, because a deeper category refers to the id of the one
    // added just before it.
    RunInTransaction(*this, [&] {
        for (const QString& name : names) parent = FindOrAddCategory(name, isCompany, parent);
    });
    // The id of the last name. A path that gives no names leaves the 0 that stands for the parent
    // of a top-level category.
    return parent;
}

// A category is identified by name, parent and kind together, so the same name may stand under
// another parent or among the other kind. The id is written only on a hit.
bool TGDm::FindCategory(TLegacyId parentId, const QString& name, bool isCompany, TLegacyId& id) {
    if (OpenRead(QStringLiteral("select Id from categories where Category=? and ParentId=? and IsCompany=?"),
                 {name, parentId, Kind(isCompany)}) == 0)
        return false;
    id = TLegacyId(QryRead->Fields(0).AsInteger());
    return true;
}

int TGDm::GetMaxCategoryOrderNo(TLegacyId parentId, bool isCompany) {
    OpenRead(QStringLiteral("select max(OrderNo) as ok from categories where parentid=? and IsCompany=?"),
             {parentId, Kind(isCompany)});
    // An aggregate without a group by gives one row even when the parent has no children, so the
    // column is read without testing Eof.
    return QryRead->FieldByName(QStringLiteral("ok")).AsInteger();
}

// The order number counts only for a new row; a category that exists is returned with the order it
// has.
TLegacyId TGDm::FindOrInsertCategory(const QString& name, bool isCompany, int orderNo, TLegacyId parentId) {
    TLegacyId id = 0;
    if (FindCategory(parentId, name, isCompany, id)) return id;
    // The id is drawn before the insert, so it can be returned without reading the row back.
    id = NewCategoryId();
    ExecSql(QStringLiteral("Insert into categories (Id, Category, IsCompany, Orderno , ParentId) Values (?, ?, ?, ?, ?)"),
            {id, name, Kind(isCompany), orderNo, parentId});
    return id;
}

TLegacyId TGDm::FindOrAddCategory(const QString& name, bool isCompany, TLegacyId parentId) {
    TLegacyId id = 0;
    if (FindCategory(parentId, name, isCompany, id)) return id;
    // A new category goes behind its siblings: with a highest OrderNo of 4 it gets 5.
    return FindOrInsertCategory(name, isCompany, GetMaxCategoryOrderNo(parentId, isCompany) + 1, parentId);
}

void TGDm::AddContactsToCategory(TLegacyId categoryId, const QStringList& contactIds) {
    const TIdList ids = ParseLegacyIds(contactIds);
    RunInTransaction(*this, [&] {
        // The insert names no columns, so it depends on the table holding the contact id first and
        // the category id second.
        for (const qint64 id : ids) ExecSql(QStringLiteral("insert into PeopleCategory Values (?, ?)"), {id, categoryId});
    });
}

QString TGDm::GetCategoryName(TLegacyId id) {
    OpenRead(QStringLiteral("select Category from categories where id=?"), {id});
    return QryRead->Eof() ? QString() : QryRead->Fields(0).AsString();
}

QString TGDm::GetCategoryPath(TLegacyId id) {
    QString path;
    // Ids already passed on the way up. Should the parents form a ring, the walk ends at the first
    // id it meets again instead of running forever.
    QSet<TLegacyId> visited;
    while (id != 0 && !visited.contains(id)) {
        visited.insert(id);
        // A missing row ends the walk with the names found so far; an unknown starting id
        // therefore gives an empty path.
        if (OpenRead(QStringLiteral("select category, parentid from  categories where id=?"), {id}) == 0) break;
        // Each name is put in front with its slash, so the path ends in one: "Work/" first, then
        // "Office/Work/". Both columns must be read before the next round reopens the shared
        // query.
        path = QryRead->Fields(0).AsString() + QLatin1Char('/') + path;
        id = TLegacyId(QryRead->Fields(1).AsInteger());
    }
    return path;
}

// False means there is no such category, and isCompany then keeps the caller's value.
bool TGDm::GetCategoryIsCompany(TLegacyId id, bool& isCompany) {
    if (OpenRead(QStringLiteral("select IsCompany from categories where id=?"), {id}) == 0) return false;
    isCompany = QryRead->Fields(0).AsInteger() == 1;
    return true;
}

TReadQuery* TGDm::QueryContactCategoryIds(TLegacyId contactId) {
    OpenRead(QStringLiteral("select CategoryId from PeopleCategory where PeopleId =?"), {contactId});
    // The module's shared read query is lent, not given away. The caller must finish with the rows
    // before anything else calls OpenRead.
    return QryRead.get();
}

QList<QPair<TLegacyId, int>> TGDm::CountCategoriesOfContacts(const QStringList& contactIds) {
    QList<QPair<TLegacyId, int>> counts;
    // The ids are asked for in batches, since an in list takes a limited number of values; each
    // batch gets one parameter mark per id.
    ForEachBatch(ParseLegacyIds(contactIds), kMaxInListValues, [&](const TIdList& batch) {
        SqlParams params;
        for (const qint64 id : batch) params << id;
        const auto q = OpenQuery(QStringLiteral("select CategoryId, count(*) as CategoryCount from peoplecategory "
                                                "where peopleid in (%1) group by categoryid")
                                     .arg(ParamMarks(batch.size())),
                                 params);
        for (q->First(); !q->Eof(); q->Next()) {
            const TLegacyId category = TLegacyId(q->Fields(0).AsInteger());
            const int n = q->Fields(1).AsInteger();
            // A category can turn up in several batches, so its counts are added: 3 from the first
            // and 2 from the second give 5. The list keeps the order in which categories first
            // appear.
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == category; });
            if (it == counts.end()) counts.append({category, n});
            else it->second += n;
        }
    });
    return counts;
}

// ---- Predefined fields and sections

TReadQuery& TGDm::OpenPredefinedSection(const QString& sectionName) {
    QryPredefinedSection->SetParams({sectionName});
    QryPredefinedSection->Open();
    // The query stays the module's own, so opening another section changes the rows behind a
    // reference handed out earlier.
    return *QryPredefinedSection;
}

TReadQuery& TGDm::OpenPredefinedSections() {
    QryPredefinedSections->Open();
    return *QryPredefinedSections;
}

QStringList TGDm::GetPredefinedSectionNameList() {
    // The table has a row for each field of a section, hence the distinct. Without an order by,
    // the order of the names is left to the server.
    const auto q = OpenQuery(QStringLiteral("select distinct SectionName from PredefinedSections "));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << q->Fields(0).AsString();
    return names;
}

// The row is found by its old name, which is bound last; passing the same name twice changes only
// the other columns. Contact fields stored under the old name are not renamed here.
void TGDm::UpdatePredefinedField(const QString& oldName, const QString& newName, const QString& type,
                                 const QString& action, const QString& pattern, bool history) {
    ExecSql(QStringLiteral("update ValidateRules set FieldName=?,  FieldType=?, FieldAction=?, regx = ?, r = ? where "
                           "FieldName=? "),
            {newName, type, action, pattern, history ? 1 : 0, oldName});
}

void TGDm::InsertPredefinedField(const QString& name, const QString& type, const QString& action,
                                 const QString& pattern, bool history) {
    // The pattern goes into regx and the history flag into r, as 1 or 0.
    ExecSql(QStringLiteral("Insert into ValidateRules (FieldName, FieldType, FieldAction, regx, r) Values (?, ?, ?, ?, "
                           "?) "),
            {name, type, action, pattern, history ? 1 : 0});
}

void TGDm::DeletePredefinedField(const QString& name) {
    ExecSql(QStringLiteral("delete from ValidateRules where FieldName=?"), {name});
}

bool TGDm::PredefinedFieldExists(const QString& name) {
    return OpenMain(QStringLiteral("select FieldName from ValidateRules where FieldName=?"), {name}) > 0;
}

// This removes the rows of all fields in the section, and with them its name from
// GetPredefinedSectionNameList.
void TGDm::DeletePredefinedSection(const QString& sectionName) {
    ExecSql(QStringLiteral("delete from PredefinedSections where SectionName = ?"), {sectionName});
}

void TGDm::InsertPredefinedSectionField(const QString& sectionName, const QString& fieldName, int orderNo) {
    ExecSql(QStringLiteral("Insert into PredefinedSections (SectionName, FieldName, OrderNo) Values (?, ?, ?)"),
            {sectionName, fieldName, orderNo});
}

// ---- Layouts, labels and the version row

bool TGDm::LayoutProfileExists(const QString& name) {
    OpenRead(QStringLiteral("select count(*) as OK from layoutprofiles where profilename = ?"), {name});
    return QryRead->Fields(0).AsInteger() > 0;
}

void TGDm::GetLayoutProfile(const QString& name, QString& text) {
    // Cleared first, so an unknown profile name gives an empty text and not the caller's old one.
    text.clear();
    if (OpenRead(QStringLiteral("select profile from layoutprofiles where profilename=?"), {name}) > 0)
        text = QryRead->Fields(0).AsString();
}

QStringList TGDm::GetLayoutProfileNames() {
    const auto q = OpenQuery(QStringLiteral("select profilename from layoutprofiles order by profilename"));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next()) names << q->Fields(0).AsString();
    return names;
}

// Without a stored row the text is left as the caller passed it, unlike in GetLayoutProfile.
void TGDm::GetLabelsProfile(QString& text) {
    if (OpenRead(QStringLiteral("select profile from profiles where profilename = 'OrvendLabels'")) > 0)
        text = QryRead->Fields(0).AsString();
}

bool TGDm::LabelsProfileExists() {
    OpenRead(QStringLiteral("select count(*) as ok from profiles where profilename = 'OrvendLabels'"));
    return QryRead->Fields(0).AsInteger() > 0;
}

// No value means that the row is missing; a stored but empty profile comes back as a list with one
// empty line.
std::optional<QStringList> TGDm::GetRegisterProfile() {
    if (OpenRead(QStringLiteral("select profile from profiles where  profilename = ?"), {QStringLiteral("OrvendRegister")}) == 0)
        return std::nullopt;
    // The pair \r\n is tried first, so that it counts as one line break. With \r ahead of it,
    // "a\r\nb" would gain an empty line in the middle.
    return QryRead->Fields(0).AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

} // namespace legacy
