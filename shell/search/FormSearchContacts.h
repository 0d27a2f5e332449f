#pragma once
// The contact search window: names, notes, up to two field conditions (text
// in a field, or a date field between two dates with or without the year),
// categories (any or all of them) and the kind of contact; hits by full name,
// companies shown with "* " before the name. Double click or Edit opens a hit.
//
//   auto* search = factory->ShowSearch();  search->EdName->setText("Ann");  search->Search();

#include "search/ContactSearch.h"
#include "forms/IntfListAgent.h"

#include <QWidget>

#include <functional>

class IContactDeletion;
class IContactLists;
class IListForms;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

class TFmSearchContacts : public QWidget, public IContactList {
    Q_OBJECT
public:
    explicit TFmSearchContacts(QWidget* parent = nullptr);

    // The searches, the lookups of the hits and the deletion (the edition's
    // data module's). Searches that take no categories leave the category
    // condition out of the window.
    void SetDataSources(IContactSearches* Searches_, IContactLists* Lists_, IContactDeletion* Deletion_);
    // Takes the factory and fills the field lists from the data sources.
    void SetFormFactory(IListForms* Factory);
    // Runs the conditions; true when the search covered both kinds.
    bool Search();
    // Clears names, notes and both field conditions (dates, categories and kind stay).
    void ClearConditions();
    // The ready search for contacts of the kind without a category; refused for both kinds.
    void SearchWithoutCategory();
    // The ready searches over a period asked through the factory (nothing on cancel).
    void SearchModifiedBetween();
    void SearchCreatedBetween();
    // Clears the conditions, sets people only, the date condition of field 1
    // on FieldName between the dates with the year ignored, and searches.
    bool SearchByDate(const QString& FieldName, QDate DateBegin, QDate DateEnd);
    // The conditions as the controls hold them now.
    TContactSearchConditions Conditions() const;
    // After a confirmation, deletes the selected contacts, once the editor of
    // the kind (both editors for both kinds) has left them for a new contact;
    // nothing is deleted while an editor keeps one of them.
    void DeleteSelected();
    void DefineCategoriesOfSelected();

    // IContactList over the hits.
    QStringList SelectedIds() override;
    QStringList ListedIds() override;
    qint64 CurrentId() override;
    bool GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails, bool SelectedOnly) override;
    std::unique_ptr<QStringList> ContactsAsText(bool SelectedOnly) override;
    void QuickViewCurrent() override;

    QLineEdit *EdName, *EdNotes, *EdText, *EdText2, *edCategories;
    QComboBox *LkField, *LkField2, *cbxAny, *ComboRange;
    QWidget *Panel1, *Panel2, *CategoryConditions;
    QDateEdit *EdDateBegin, *EdDateEnd, *EdDateBegin2, *EdDateEnd2;
    QCheckBox *ChkIgnoreYear, *ChkIgnoreYear2;
    QPushButton *btnCategories, *BnSearch, *BnClear, *BnClose;
    QListWidget* LstPeople;
    QMenu* PmList;
    QAction *A_Search, *A_Clear, *A_Edit, *A_Categories, *A_Delete, *A_SelectAll;
    QAction *A_ContactsModifiedBetween, *A_ContactsCreatedBetween, *A_ContactsWithoutCategory;

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FieldChanged(int Condition);
    void RangeChanged(int Index);
    void PickCategories();
    void Run(const std::function<QList<TContactSearchHit>(IContactSearches&)>& Search);
    void OpenCurrent();
    TSearchKind Kind() const;
    QList<TSearchHit> Hits(bool SelectedOnly) const;
    void AfterRun(bool HasRows);

    IListForms* FormFactory = nullptr;
    IContactSearches* Searches = nullptr;
    IContactLists* Lists = nullptr;
    IContactDeletion* Deletion = nullptr;
    QString Field1Type = QStringLiteral("any"), Field2Type = QStringLiteral("any");
    QStringList CategoryIds, CategoryNames;
    bool BothKinds = false;
};
