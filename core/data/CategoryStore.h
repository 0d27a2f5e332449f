#pragma once
// The category trees of persons and companies and the contacts in them.
// Paths name categories from the top down, each name followed by "/"; a name
// holding "/" or a double quote is written in double quotes.
//
//   qint64 id = GDm->Categories().FindOrAddCategoryPath("Friends/School/", false);

#include "data/ContactTypes.h"
#include "data/IntfContactCategories.h"
#include "db/DataAbstract.h"

#include <QList>
#include <QStringList>

// A category id with the number of chosen contacts in it.
class TIdAndCount {
public:
    explicit TIdAndCount(qint64 id) : Id(id) {}
    void AddCount(int n) { Count += n; }
    qint64 Id;
    int Count = 0;
};

class TCategoryStore : public IntfContactCategories {
public:
    explicit TCategoryStore(TDataModAbstract& db) : db_(db) {}

    // Fills the list with the names of a path, top level first.
    static void SplitCategoryPath(QStringList& list, const QString& path);
    // One name as a path holds it: quoted when it holds "/" or '"'.
    static QString PathName(const QString& name);
    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany);   // 0 for an empty path
    qint64 FindOrAddCategory(const QString& name, bool isCompany, qint64 parentId);
    bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id);
    qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo);
    // Raises an error of the kind Duplicate when the name exists on that level.
    qint64 InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo);
    QString GetCategoryName(qint64 categoryId);
    // Stops at a missing parent or a parent chain that loops, with the path so far.
    QString GetCategoryPath(qint64 categoryId);
    bool GetCategoryIsCompany(qint64 categoryId, bool& isCompany);
    // All or nothing; ids are decimal texts, one that is not a number refuses the call.
    void AddContactsToCategory(const QStringList& contactIds, qint64 categoryId);
    // One contact into one category, inside the caller's transaction.
    void AddContactToCategory(TContactId contactId, qint64 categoryId) override;
    TReadQuery* QueryContactCategoryIds(qint64 contactId);
    // Per category, how many of the contacts are in it; categories in the order first met.
    QList<TIdAndCount> CountCategoriesOfContacts(const QStringList& contactIds);
    // A name the level already holds raises an error of the kind Duplicate (unique key).
    void RenameCategory(qint64 categoryId, const QString& name);
    void SetCategoryOrderNo(qint64 categoryId, int orderNo);
    void SetCategoryParent(qint64 categoryId, qint64 parentId);
    // The category row alone; its links and sub-categories are the caller's.
    void DeleteCategory(qint64 categoryId);
    void DeleteCategoryLinks(qint64 categoryId);
    // The contact's categories become exactly these, in one transaction.
    void SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds);
    // Links the contact to the category unless it is linked already.
    void AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId);

private:
    TDataModAbstract& db_;
};
