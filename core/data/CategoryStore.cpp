/*
 * Reads and writes the category tree, whose rows point to their parent with 0 as the top, and the
 * links between contacts and categories in PeopleCategory. Persons and companies have separate
 * trees, told apart by IsCompany. A path text is split into names and followed down from the top,
 * adding what is absent; the way back climbs from a category to the top and quotes names where
 * needed. Many reads share db_.QryRead, so take values from it before the next OpenRead. Writes of
 * several steps hold a transaction guard and must reach Commit.
 */
#include "data/CategoryStore.h"

#include "base/Trim.h"
#include "db/IdList.h"
#include "db/StoredProcedure.h"

#include <QSet>

namespace {

// Tab, carriage return and line feed are among these; the space, 32, is not, so names may contain
// spaces.
bool IsControl(QChar c) { return c.unicode() >= 1 && c.unicode() <= 31; }

} // namespace

// A path name that the splitter would cut or unquote goes in double quotes.
QString TCategoryStore::PathName(const QString& name) {
    // Quotes inside the name are doubled, which the splitter turns back into one: A/B becomes
    // "A/B", and 5" pipe becomes "5"" pipe".
    if (!name.contains(u'/') && !name.contains(u'"')) return name;
    QString quoted = name;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Cuts at slashes and at control characters, except inside double quotes: Work/"A/B"/ gives Work
// and A/B, and the slash at the end adds no name. Two names on separate lines are two entries.
// Controls are skipped before each name, so every round consumes at least one character and the
// loop ends.
void TCategoryStore::SplitCategoryPath(QStringList& list, const QString& path) {
    list.clear();
    const qsizetype n = path.size();
    qsizetype i = 0;
    auto skipControls = [&] {
        while (i < n && IsControl(path[i])) ++i;
    };
    skipControls();
    while (i < n) {
        QString name;
        if (path[i] == u'"') {
            ++i;
            // Inside quotes slashes and controls are plain text. A quote that is never closed runs
            // to the end of the path.
            while (i < n) {
                if (path[i] == u'"') {
                    // A doubled quote stands for one quote in the name; a single one closes the
                    // name.
                    if (i + 1 < n && path[i + 1] == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += path[i++];
            }
        } else {
            while (i < n && path[i] != u'/' && !IsControl(path[i])) name += path[i++];
        }
        list << name;
        skipControls();
        // Takes one slash only, so a//b yields a, an empty name and b. CategoryPathNames drops the
        // empty one and can report it.
        if (i < n && path[i] == u'/') {
            ++i;
            skipControls();
        }
    }
}

bool TCategoryStore::IsNoCategoryName(const QString& name) { return TrimUnicode(name).isEmpty(); }

QStringList TCategoryStore::CategoryPathNames(const QString& path, bool* emptyNames) {
    QStringList split;
    SplitCategoryPath(split, path);
    QStringList names;
    for (const QString& name : std::as_const(split))
        if (!IsNoCategoryName(name)) names << name.trimmed();
    // The caller may pass null when it does not care. For a//b the split has three entries and
    // names two, so the flag becomes true.
    if (emptyNames) *emptyNames = names.size() != split.size();
    return names;
}

// For Work/Friends, Work is looked up or added under 0, then Friends under the id of Work, whose
// own id is returned. A path without names returns 0, the top. The guard covers all levels, so a
// failure halfway adds none of them.
qint64 TCategoryStore::FindOrAddCategoryPath(const QString& path, bool isCompany) {
    const QStringList names = CategoryPathNames(path);
    TTransactionGuard guard(db_);
    qint64 parent = 0;
    for (const QString& name : names) parent = FindOrAddCategory(name, isCompany, parent);
    guard.Commit();
    return parent;
}

qint64 TCategoryStore::FindOrAddCategory(const QString& name, bool isCompany, qint64 parentId) {
    qint64 id = 0;
    if (FindCategory(name, isCompany, parentId, id)) return id;
    db_.OpenRead(QStringLiteral("select max(OrderNo) as ok from categories where parentid=? and IsCompany=?"),
                 {parentId, isCompany ? 1 : 0});
    // A new category goes behind its siblings of the same kind: with 4 as the highest OrderNo it
    // gets 5.
    const int orderNo = db_.QryRead->FieldByName(QStringLiteral("ok")).AsInteger() + 1;
    return FindOrInsertCategory(name, isCompany, parentId, orderNo);
}

// Name, parent and kind must all match, so the same name may exist under another parent. On false,
// id is left as the caller set it.
bool TCategoryStore::FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) {
    if (db_.OpenRead(QStringLiteral("select Id from categories where name=? and ParentId=? and IsCompany=?"),
                     {name, parentId, isCompany ? 1 : 0}) == 0)
        return false;
    id = db_.QryRead->FieldByName(QStringLiteral("id")).AsLargeInt();
    return true;
}

qint64 TCategoryStore::FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) {
    qint64 id = 0;
    if (FindCategory(name, isCompany, parentId, id)) return id;
    return InsertCategory(name, isCompany, parentId, orderNo);
}

// Does not look for an existing category of that name; FindOrInsertCategory does so first. The
// procedure reports the new id through its result parameter, which can be read only after
// ExecProc.
qint64 TCategoryStore::InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) {
    TStoredProcedure proc(db_, QStringLiteral("Insert_Category"));
    proc.AddResultParam(QStringLiteral("id"));
    proc.SetLargeIntParam(QStringLiteral("OwnerId"), 1);
    proc.SetStringParam(QStringLiteral("Name"), name);
    proc.SetLargeIntParam(QStringLiteral("ParentId"), parentId);
    proc.SetIntegerParam(QStringLiteral("isCompany"), isCompany ? 1 : 0);
    proc.SetIntegerParam(QStringLiteral("OrderNo"), orderNo);
    proc.ExecProc();
    return proc.GetParamValue(QStringLiteral("id")).toLongLong();
}

QString TCategoryStore::GetCategoryName(qint64 categoryId) {
    db_.OpenRead(QStringLiteral("select name from categories where id=?"), {categoryId});
    return db_.QryRead->FieldByName(QStringLiteral("name")).AsString();
}

// Climbs from the category to the top and puts each name in front: Friends under Work gives
// Friends/ and then Work/Friends/. The result ends in a slash, which the splitter ignores.
QString TCategoryStore::GetCategoryPath(qint64 categoryId) {
    QString path;
    QSet<qint64> seen;
    qint64 id = categoryId;
    // The set of visited ids ends the walk when parents form a ring. A missing row ends it too,
    // and the part collected so far is returned.
    while (id != 0 && !seen.contains(id)) {
        seen.insert(id);
        if (db_.OpenRead(QStringLiteral("select name, parentid from  categories where id=?"), {id}) == 0) break;
        path = PathName(db_.QryRead->FieldByName(QStringLiteral("name")).AsString()) + u'/' + path;
        id = db_.QryRead->FieldByName(QStringLiteral("parentid")).AsLargeInt();
    }
    return path;
}

bool TCategoryStore::GetCategoryIsCompany(qint64 categoryId, bool& isCompany) {
    if (db_.OpenRead(QStringLiteral("select IsCompany from categories where id=?"), {categoryId}) == 0) return false;
    isCompany = db_.QryRead->FieldByName(QStringLiteral("Iscompany")).AsInteger() == 1;
    return true;
}

void TCategoryStore::AddContactsToCategory(const QStringList& contactIds, qint64 categoryId) {
    // Parsed before the transaction opens, so a bad entry stops the call before any link is
    // written.
    const TIdList ids = ParseIdList(contactIds);
    TTransactionGuard guard(db_);
    for (qint64 id : ids) AddContactToCategory(TContactId(id), categoryId);
    guard.Commit();
}

// Inserts without looking for an existing link; use AddContactToCategoryIfMissing when there may
// be one.
void TCategoryStore::AddContactToCategory(TContactId contactId, qint64 categoryId) {
    db_.ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"),
                {contactId.AsParam(), categoryId});
}

// The query still belongs to db_: do not delete it, and finish with it before anything else calls
// OpenRead. ContactCategoryIds returns a list of its own instead.
TReadQuery* TCategoryStore::QueryContactCategoryIds(qint64 contactId) {
    db_.OpenRead(QStringLiteral("select CategoryId from PeopleCategory where contactId =?"), {contactId});
    return db_.QryRead.get();
}

QList<qint64> TCategoryStore::ContactCategoryIds(qint64 contactId) {
    const auto query = db_.OpenQuery(QStringLiteral("select CategoryId from PeopleCategory where contactId =?"),
                                     {contactId});
    QList<qint64> ids;
    for (query->First(); !query->Eof(); query->Next()) ids << query->Fields(0).AsLargeInt();
    return ids;
}

void TCategoryStore::ForEachChildCategory(qint64 parentId, bool isCompany,
                                          const std::function<void(qint64 id, const QString& name)>& fn) {
    // A query of its own rather than the shared one, because fn may read the database itself, for
    // example to visit the children of the category it was given.
    const auto query = db_.OpenQuery(
        QStringLiteral("select * from Categories where ParentID=? and IsCompany=? order by OrderNo"),
        {parentId, isCompany ? 1 : 0});
    for (query->First(); !query->Eof(); query->Next()) {
        const qint64 id = query->FieldByName(QStringLiteral("Id")).AsLargeInt();
        // A row with id 0 would be its own child under the top.
        if (id == 0) continue;
        fn(id, query->FieldByName(QStringLiteral("Name")).AsString());
    }
}

void TCategoryStore::RunInTransaction(const std::function<void()>& fn) {
    TTransactionGuard guard(db_);
    fn();
    // When fn raises, this line is not reached and its changes are not committed.
    guard.Commit();
}

QList<TIdAndCount> TCategoryStore::CountCategoriesOfContacts(const QStringList& contactIds) {
    const TIdList ids = ParseIdList(contactIds);
    QList<TIdAndCount> result;
    // Counts one batch and merges it into result. A category can turn up in several batches, so an
    // existing entry is added to instead of being listed again.
    auto count = [&](const TIdList& batch) {
        SqlParams params;
        for (qint64 id : batch) params << id;
        db_.OpenRead(
            QStringLiteral("select CategoryId, count(*) as CategoryCount from peoplecategory where contactId in (") +
                ParamMarks(batch.size()) + QStringLiteral(") group by categoryid"),
            params);
        for (db_.QryRead->First(); !db_.QryRead->Eof(); db_.QryRead->Next()) {
            const qint64 category = db_.QryRead->FieldByName(QStringLiteral("CategoryId")).AsLargeInt();
            auto it =
                std::find_if(result.begin(), result.end(), [&](const TIdAndCount& c) { return c.Id == category; });
            if (it == result.end()) it = result.insert(result.end(), TIdAndCount(category));
            it->AddCount(db_.QryRead->FieldByName(QStringLiteral("CategoryCount")).AsInteger());
        }
    };
    // The first id alone, then batches of up to 100.
    if (ids.isEmpty()) return result;
    count(ids.mid(0, 1));
    // For 250 ids the statements take 1, 100, 100 and 49 ids.
    ForEachBatch(ids.mid(1), 100, count);
    return result;
}

void TCategoryStore::RenameCategory(qint64 categoryId, const QString& name) {
    db_.ExecSql(QStringLiteral("update Categories set Name=? where ID=?"), {name, categoryId});
}

void TCategoryStore::SetCategoryOrderNo(qint64 categoryId, int orderNo) {
    db_.ExecSql(QStringLiteral("update Categories set ORDERNO=? where ID=?"), {orderNo, categoryId});
}

// The caller must not choose the category itself or one below it as the parent, since that closes
// a ring which cannot be reached from the top.
void TCategoryStore::SetCategoryParent(qint64 categoryId, qint64 parentId) {
    db_.ExecSql(QStringLiteral("update Categories set PARENTID=? where ID=?"), {parentId, categoryId});
}

// The statement names the category row only; links to contacts have their own call,
// DeleteCategoryLinks.
void TCategoryStore::DeleteCategory(qint64 categoryId) {
    db_.ExecSql(QStringLiteral("delete from Categories where id = ?"), {categoryId});
}

void TCategoryStore::DeleteCategoryLinks(qint64 categoryId) {
    db_.ExecSql(QStringLiteral("delete from PeopleCategory where CategoryId=?"), {categoryId});
}

// The list replaces all links of the contact, so an empty one leaves it in no category. The guard
// keeps the old links if one of the inserts fails.
void TCategoryStore::SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds) {
    TTransactionGuard guard(db_);
    db_.ExecSql(QStringLiteral("delete from PeopleCategory where ContactId=?"), {contactId});
    for (qint64 category : categoryIds)
        db_.ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) Values (?, ?)"),
                    {contactId, category});
    guard.Commit();
}

void TCategoryStore::AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId) {
    // The table rdb$database has exactly one row, so the select yields one link or, when it exists
    // already, none. The casts give the marks in the select list a type, and both ids are bound
    // twice, for the insert and for the test.
    db_.ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) select cast(? as bigint), "
                               "cast(? as bigint) from rdb$database where not exists (select 1 from PeopleCategory "
                               "where ContactId=? and CategoryId=?)"),
                {contactId, categoryId, contactId, categoryId});
}
