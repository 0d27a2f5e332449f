#pragma once
// What the category windows read and write: one of the two category trees
// (persons or companies) level by level, its changes (add, rename, order,
// move, delete), and the links of contacts to its categories that the
// define-categories dialog sets. Each layout's data module gives its own.
//
//   tree.RunInTransaction([&] { id = tree.InsertCategory("Friends", false, 0, 0); });

#include <QList>
#include <QStringList>

#include <functional>

// A category id with the number of chosen contacts in it.
class TIdAndCount {
public:
    explicit TIdAndCount(qint64 id) : Id(id) {}
    void AddCount(int n) { Count += n; }
    qint64 Id;
    int Count = 0;
};

class ICategoryTree {
public:
    virtual ~ICategoryTree() = default;

    // The categories under the parent (0: the top level) in their order.
    virtual void ForEachChildCategory(qint64 parentId, bool isCompany,
                                      const std::function<void(qint64 id, const QString& name)>& fn) = 0;
    // Raises an error of the kind Duplicate when the name exists on that level.
    virtual qint64 InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) = 0;
    // A name the level already holds raises an error of the kind Duplicate (unique key).
    virtual void RenameCategory(qint64 categoryId, const QString& name) = 0;
    virtual void SetCategoryOrderNo(qint64 categoryId, int orderNo) = 0;
    virtual void SetCategoryParent(qint64 categoryId, qint64 parentId) = 0;
    // The category row alone; its links and sub-categories are the caller's.
    virtual void DeleteCategory(qint64 categoryId) = 0;
    virtual void DeleteCategoryLinks(qint64 categoryId) = 0;
    // False when there is no such category; else its kind goes to isCompany.
    virtual bool GetCategoryIsCompany(qint64 categoryId, bool& isCompany) = 0;

    // The categories the contact is in.
    virtual QList<qint64> ContactCategoryIds(qint64 contactId) = 0;
    // The contact's categories become exactly these, in one transaction.
    virtual void SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds) = 0;
    // Links the contact to the category unless it is linked already.
    virtual void AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId) = 0;
    // Per category, how many of the contacts (decimal ids) are in it.
    virtual QList<TIdAndCount> CountCategoriesOfContacts(const QStringList& contactIds) = 0;

    // Runs the changes as one: all stored, or none when one raises (which passes on).
    virtual void RunInTransaction(const std::function<void()>& fn) = 0;
};
