#pragma once
// The two category trees of a legacy book (Categories: Id, Category,
// ParentId, OrderNo, IsCompany) and the links of contacts to them
// (PeopleCategory), as the category windows and the category XML use them.
// legacy::TGDm owns one and hands it out as CategoryTree().
//
// The layout has no unique key on a level's names: an insert, rename or
// move that would give one level a name twice is refused here, with the
// unique-key duplicate error the current layout's key gives. Ids
// are 64-bit at the interface; one outside the 32-bit range of the book is
// refused with "'N' is not a valid id" before any statement runs.
//
//   dm.CategoryTree().RunInTransaction([&] { id = dm.CategoryTree().InsertCategory("Friends", false, 0, 0); });

#include "DataAbstract.h"
#include "data/IntfCategoryTree.h"

namespace legacy {

class TGDm;

class TCategoryTree : public ICategoryTree {
public:
    explicit TCategoryTree(TGDm& dm) : dm_(dm) {}

    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64 id, const QString& name)>& fn) override;
    qint64 InsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) override;
    void RenameCategory(qint64 categoryId, const QString& name) override;
    void SetCategoryOrderNo(qint64 categoryId, int orderNo) override;
    void SetCategoryParent(qint64 categoryId, qint64 parentId) override;
    void DeleteCategory(qint64 categoryId) override;
    void DeleteCategoryLinks(qint64 categoryId) override;
    bool GetCategoryIsCompany(qint64 categoryId, bool& isCompany) override;

    QList<qint64> ContactCategoryIds(qint64 contactId) override;
    // Each category once, whatever the list repeats.
    void SaveContactCategories(qint64 contactId, const QList<qint64>& categoryIds) override;
    void AddContactToCategoryIfMissing(qint64 contactId, qint64 categoryId) override;
    QList<TIdAndCount> CountCategoriesOfContacts(const QStringList& contactIds) override;

    void RunInTransaction(const std::function<void()>& fn) override;

private:
    // Raises the Duplicate error when another category of the kind under
    // the parent has the name.
    void RefuseTakenName(const QString& name, bool isCompany, TLegacyId parentId, TLegacyId self);

    TGDm& dm_;
};

} // namespace legacy
