#pragma once
// The category trees of persons and companies and the contacts in them.
// Paths name categories from the top down, each name followed by "/"; a name
// holding "/" or a double quote is written in double quotes.
//
//   qint64 id = GDm->Categories().FindOrAddCategoryPath("Friends/School/", false);

#include "data/ContactTypes.h"
#include "data/IntfCategoryTree.h"
#include "data/IntfContactCategories.h"
#include "db/DataAbstract.h"

#include <QList>
#include <QStringList>

class TCategoryStore : public ICategoryTree, public IContactCategories {
public:
    explicit TCategoryStore(TDataModAbstract& db) : db_(db) {}

    // Fills the list with the names of a path, top level first.
    static void SplitCategoryPath(QStringList& list, const QString& path);
    // The names of a path as categories are made of them, top level first:
    // trimmed, and those left empty skipped ("a//b" names a and b; "/" and
    // "" name none). emptyNames, when given, tells whether any was skipped.
    // Both layouts make the categories of a path from these.
    static QStringList CategoryPathNames(const QString& path, bool* emptyNames = nullptr);
    // A name that makes no category: empty once white space, control and
    // format characters go.
    static bool IsNoCategoryName(const QString& name);
    // One name as a path holds it: quoted when it holds "/" or '"'.
    static QString PathName(const QString& name);
    qint64 FindOrAddCategoryPath(const QString& path, bool isCompany);   // 0 for a path that names none
    qint64 FindOrAddCategory(const QString& name, bool isCompany, qint64 parentId);
    bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id);
    qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo);
    // Raises an error of the kind Duplicate when the name exists on that level.
    qint64 InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) override;
    QString GetCategoryName(qint64 categoryId);
    // Stops at a missing parent or a parent chain that loops, with the path so far.
    QString GetCategoryPath(qint64 categoryId);
    bool GetCategoryIsCompany(qint64 categoryId, bool& isCompany) override;
    // All or nothing; ids are decimal texts, one that is not a number refuses the call.
    void AddContactsToCategory(const QStringList& contactIds, qint64 categoryId);
    // One contact into one category, inside the caller's transaction.
    void AddContactToCategory(TContactId contactId, qint64 categoryId) override;
    TReadQuery* QueryContactCategoryIds(qint64 contactId);
    QList<qint64> ContactCategoryIds(qint64 contactId) override;
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64 id, const QString& name)>& fn) override;
    void RunInTransaction(const std::function<void()>& fn) override;
    // Per category, how many of the contacts are in it; categories in the order first met.
    QList<TIdAndCount> CountCategoriesOfContacts(const QStringList& contactIds) override;
    // A name the level already holds raises an error of the kind Duplicate (unique key).
    void RenameCategory(qint64 categoryId, const QString& name) override;
    void SetCategoryOrderNo(qint64 categoryId, int orderNo) override;
    void SetCategoryParent(qint64 categoryId, qint64 parentId) override;
    // The category row alone; its links and sub-categories are the caller's.
    void DeleteCategory(qint64 categoryId) override;
    void DeleteCategoryLinks(qint64 categoryId) override;
    // The contact's categories become exactly these, in one transaction.
    void SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds) override;
    // Links the contact to the category unless it is linked already.
    void AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId) override;

private:
    TDataModAbstract& db_;
};
