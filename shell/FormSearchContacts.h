#pragma once
// The contact search window: names, notes, up to two field conditions (text
// in a field, or a date field between two dates with or without the year),
// categories (any or all of them) and the kind of contact; hits by full name,
// companies shown with "* " before the name. Double click or Edit opens a hit.
//
//   auto* search = factory->ShowSearch();  search->EdName->setText("Ann");  search->Search();

#include "ContactSearch.h"
#include "IntfListAgent.h"

#include <QWidget>

class IListForms;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFmSearchContacts : public QWidget, public IContactList {
    Q_OBJECT
public:
    explicit TFmSearchContacts(QWidget* parent = nullptr);

    // Also fills the field names and the kind from the preferences.
    void SetFormFactory(IListForms* Factory);
    // Runs the conditions; true when the search covered both kinds.
    bool Search();
    // Clears names, notes and both field conditions (dates, categories and kind stay).
    void ClearConditions();
    // The ready search for contacts of the kind without a category; refused for both kinds.
    void SearchWithoutCategory();
    // The conditions as the controls hold them now.
    TContactSearchConditions Conditions() const;

    // IContactList (mail and text output of the hits are not offered here).
    QStringList SelectedIds() override;
    QStringList ListedIds() override;
    qint64 CurrentId() override;
    bool GetEmails(QString&, QStringList&, QStringList&, bool) override { return false; }
    std::unique_ptr<QStringList> ContactsAsText(bool) override { return nullptr; }
    void QuickViewCurrent() override;

    QLineEdit *EdName, *EdNotes, *EdText, *EdText2, *edCategories;
    QComboBox *LkField, *LkField2, *cbxAny, *ComboRange;
    QWidget *Panel1, *Panel2;
    QDateEdit *EdDateBegin, *EdDateEnd, *EdDateBegin2, *EdDateEnd2;
    QCheckBox *ChkIgnoreYear, *ChkIgnoreYear2;
    QPushButton *btnCategories, *BnSearch, *BnClear, *BnClose;
    QListWidget* LstPeople;
    QAction *A_Search, *A_Clear, *A_Edit, *A_ContactsWithoutCategory;

private:
    void FieldChanged(int Condition);
    void RangeChanged(int Index);
    void PickCategories();
    void Run(const TSearchStatement& Statement);
    void OpenCurrent();
    TSearchKind Kind() const;

    IListForms* FormFactory = nullptr;
    QString Field1Type = QStringLiteral("any"), Field2Type = QStringLiteral("any");
    QStringList CategoryIds, CategoryNames;
    bool BothKinds = false;
};
