/*
 * Reads and edits the category tree and the links between contacts and categories through the
 * legacy data module. Inserting, renaming and moving first pass RefuseTakenName, which keeps names
 * unique among categories of the same parent and kind. That check runs on the module's shared
 * QryRead, so a row read there must be copied out before it is called. SaveContactCategories opens
 * its own transaction; a caller that needs several other steps to succeed together wraps them in
 * RunInTransaction.
 */
#include "CategoryTree.h"

#include "DmG.h"

#include "base/Exceptions.h"

#include <QSet>

namespace legacy {

namespace {
int Kind(bool isCompany) { return isCompany ? 1 : 0; }
} // namespace

// Visits the direct children in OrderNo order. They are gathered into a list first, so fn runs
// after the reading loop has ended and may call this method again for a child or change the table.
// A child that fn adds at this level is not visited.
void TCategoryTree::ForEachChildCategory(qint64 parentId, bool isCompany,
                                         const std::function<void(qint64 id, const QString& name)>& fn) {
    QList<QPair<TLegacyId, QString>> children;
    {
        const auto rows = dm_.OpenQuery(
            QStringLiteral("select Id, Category from Categories where ParentID=? and IsCompany=? order by OrderNo"),
            {LegacyIdOf(parentId), Kind(isCompany)});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const TLegacyId id = TLegacyId(rows->Fields(0).AsInteger());
            // A row with id 0 would be its own child under the top.
            if (id != 0) children.append({id, rows->Fields(1).AsString()});
        }
    }
    for (const auto& [id, name] : children) fn(id, name);
}

// Counts the other categories with this name, parent and kind, leaving out self so that a category
// never clashes with itself. If category 5 is "Friends", renaming 5 to "Friends" counts 0 and
// passes, while renaming its sibling 6 to it counts 1 and throws.
void TCategoryTree::RefuseTakenName(const QString& name, bool isCompany, TLegacyId parentId, TLegacyId self) {
    dm_.OpenRead(QStringLiteral("select count(*) from categories where Category=? and ParentId=? and IsCompany=? and "
                                "Id<>?"),
                 {name, parentId, Kind(isCompany), self});
    if (dm_.QryRead->Fields(0).AsInteger() > 0)
        throw EDatabaseError(QStringLiteral("Duplicate category name \"%1\" on one level (the UNIQUE KEY of a "
                                            "level's names)")
                                 .arg(name),
                             EDatabaseError::Kind::Duplicate);
}

qint64 TCategoryTree::InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) {
    const TLegacyId parent = LegacyIdOf(parentId);
    // A new category has no id yet, so -1 is passed as the one to leave out. A taken name throws
    // here and never reaches FindOrInsertCategory.
    RefuseTakenName(name, isCompany, parent, -1);
    return dm_.FindOrInsertCategory(name, isCompany, orderNo, parent);
}

void TCategoryTree::RenameCategory(qint64 categoryId, const QString& name) {
    const TLegacyId id = LegacyIdOf(categoryId);
    // An unknown id ends the call without an error.
    if (dm_.OpenRead(QStringLiteral("select ParentId, IsCompany from categories where id=?"), {id}) == 0) return;
    // Parent and kind are copied now because RefuseTakenName reopens QryRead and replaces this
    // row.
    const TLegacyId parent = TLegacyId(dm_.QryRead->Fields(0).AsInteger());
    const bool isCompany = dm_.QryRead->Fields(1).AsInteger() == 1;
    RefuseTakenName(name, isCompany, parent, id);
    dm_.ExecSql(QStringLiteral("update Categories set Category=? where ID=?"), {name, id});
}

// Writes this one row and leaves its siblings' numbers alone, so reordering a level takes a call
// for each category whose number changes.
void TCategoryTree::SetCategoryOrderNo(qint64 categoryId, int orderNo) {
    dm_.ExecSql(QStringLiteral("update Categories set ORDERNO=? where ID=?"), {orderNo, LegacyIdOf(categoryId)});
}

// The name is checked on the level the category moves to, not the one it leaves. For an unknown id
// the check is skipped and the update matches no row.
void TCategoryTree::SetCategoryParent(qint64 categoryId, qint64 parentId) {
    const TLegacyId id = LegacyIdOf(categoryId);
    const TLegacyId parent = LegacyIdOf(parentId);
    if (dm_.OpenRead(QStringLiteral("select Category, IsCompany from categories where id=?"), {id}) > 0) {
        const QString name = dm_.QryRead->Fields(0).AsString();
        RefuseTakenName(name, dm_.QryRead->Fields(1).AsInteger() == 1, parent, id);
    }
    dm_.ExecSql(QStringLiteral("update Categories set PARENTID=? where ID=?"), {parent, id});
}

// The statement names the category's row alone; its contact links are removed by
// DeleteCategoryLinks, a separate call.
void TCategoryTree::DeleteCategory(qint64 categoryId) {
    dm_.ExecSql(QStringLiteral("delete from Categories where id = ?"), {LegacyIdOf(categoryId)});
}

void TCategoryTree::DeleteCategoryLinks(qint64 categoryId) {
    dm_.ExecSql(QStringLiteral("delete from PeopleCategory where CategoryId=?"), {LegacyIdOf(categoryId)});
}

QList<qint64> TCategoryTree::ContactCategoryIds(qint64 contactId) {
    TReadQuery* rows = dm_.QueryContactCategoryIds(LegacyIdOf(contactId));
    QList<qint64> ids;
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0).AsInteger();
    return ids;
}

// Replaces the contact's whole set of links, so an empty list leaves it in no category. The ids
// are converted before the transaction starts, and Commit comes after the last insert, so the
// delete and the inserts take effect together.
void TCategoryTree::SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds) {
    const TLegacyId id = LegacyIdOf(contactId);
    const TIdList categories = WithinLegacyRange(categoryIds);
    TTransactionGuard guard(dm_);
    dm_.ExecSql(QStringLiteral("delete from PeopleCategory where PeopleId=?"), {id});
    QSet<qint64> linked;
    for (const qint64 category : categories) {
        // A repeated id is linked once: 5, 7, 5 writes two rows.
        if (linked.contains(category)) continue;
        linked.insert(category);
        dm_.ExecSql(QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) Values (?,?)"), {id, category});
    }
    guard.Commit();
}

// Looks for the link before inserting it, so a second call with the same pair adds no row.
void TCategoryTree::AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId) {
    const TLegacyId id = LegacyIdOf(contactId);
    const TLegacyId category = LegacyIdOf(categoryId);
    if (dm_.OpenRead(QStringLiteral("select first 1 PeopleId from PeopleCategory where PeopleId=? and CategoryId=?"),
                     {id, category}) > 0)
        return;
    dm_.ExecSql(QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) Values (?,?)"), {id, category});
}

QList<TIdAndCount> TCategoryTree::CountCategoriesOfContacts(const QStringList& contactIds) {
    QList<TIdAndCount> result;
    for (const auto& [category, count] : dm_.CountCategoriesOfContacts(contactIds)) {
        TIdAndCount entry(category);
        entry.AddCount(count);
        result << entry;
    }
    return result;
}

// The leading :: is needed: without it the name would find this one-argument member instead of the
// free function.
void TCategoryTree::RunInTransaction(const std::function<void()>& fn) { ::RunInTransaction(dm_, fn); }

bool TCategoryTree::GetCategoryIsCompany(qint64 categoryId, bool& isCompany) {
    return dm_.GetCategoryIsCompany(LegacyIdOf(categoryId), isCompany);
}

} // namespace legacy
