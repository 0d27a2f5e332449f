#pragma once
// The category panels beside the people and companies lists: choosing a
// category lists its contacts in the list of the kind, alone or with all its
// sub-categories (RecursiveCategoryListing; a right click always does), and
// the last listed category is remembered (Cat1/Cat1r, Cat2/Cat2r) while
// CatEnabled is on.
//
//   panel->SetCategoryTree(&categories, false);  panel->SetFormFactory(factory);  panel->Run();

#include "categories/FormTreeBase.h"

#include <QStringList>

class IMainForms;
class QAction;

class TFmCategoryNavBase : public TFmTreeBase {
    Q_OBJECT
public:
    explicit TFmCategoryNavBase(QWidget* parent = nullptr);

    void SetFormFactory(IMainForms* Factory) { FormFactory = Factory; }
    // Selects and lists the category, with its sub-categories when Recursive.
    void SelectCategory(bool Recursive, qint64 CategoryId);

    virtual void NewContact() = 0;
    virtual void ListCategory() = 0;
    virtual void ListCategoryRecursive() = 0;

    void TheTreeSelectionChange();
    void TheTreeMouseDown(Qt::MouseButton Button);

    // Decimal ids of the selected category and all below it, while a recursive listing runs.
    QStringList CategoryIds;
    QAction* A_AddContact = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void CollectSelectedIds();
    void ListRecursively();
    // Stores the listed category when CatEnabled is on.
    void Remember(qint64& Category, bool& Recursive, bool ListedRecursively) const;

    IMainForms* FormFactory = nullptr;
};

class TFmCategoryNavPeople : public TFmCategoryNavBase {
    Q_OBJECT
public:
    explicit TFmCategoryNavPeople(QWidget* parent = nullptr);
    void NewContact() override;
    void ListCategory() override;
    void ListCategoryRecursive() override;
};

class TFmCategoryNavCompany : public TFmCategoryNavBase {
    Q_OBJECT
public:
    explicit TFmCategoryNavCompany(QWidget* parent = nullptr);
    void NewContact() override;
    void ListCategory() override;
    void ListCategoryRecursive() override;
};
