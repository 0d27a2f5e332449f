#pragma once
// The people list and the companies list: the display names of the contacts
// one source yields (all of the kind, one or several categories, one
// initial, no category), kept in ascending order of their text. The rows sit
// in one item model behind a list view, so that a hundred thousand contacts
// list without a widget item each.

#include "IntfListAgent.h"
#include "data/ContactRecords.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class IListForms;
class TDropDownAgent;
class TGDm;
class TReadQuery;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

// The rows of a contact list, sorted by their text (case ignored, the
// platform's collation).
class TContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TContactListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces every row in one reset; the rows are sorted here.
    void SetRows(QList<TContactListRow> Rows);
    // The row where the new entry went.
    int AddRow(const TContactListRow& Row);
    // Gives a row another text and moves it to its sorted place; the row's new index.
    int SetRowText(int Row, const QString& Text);
    void RemoveRows(QList<int> Rows);
    // -1 when no row holds the id.
    int FindId(qint64 Id) const;
    const TContactListRow& Row(int Row) const { return Rows_[Row]; }
    const QList<TContactListRow>& Rows() const { return Rows_; }

    static constexpr int IdRole = Qt::UserRole + 1;

private:
    int SortedPlace(const QString& Text) const;
    QList<TContactListRow> Rows_;
    QCollator Collator_;
};

// The list box of the contact lists: a list view with extended selection
// over its own TContactListModel.
class TContactListBox : public QListView {
    Q_OBJECT
public:
    explicit TContactListBox(QWidget* parent = nullptr);
    TContactListModel* Items() const { return Model_; }
    int Count() const { return Model_->rowCount(); }
    // Row numbers of the selected items, ascending.
    QList<int> SelectedRows() const;
    // The current row; the first when none is current; -1 when empty.
    int CurrentRow() const;
    void SetCurrentRow(int Row);
    void ClearSelection();

private:
    TContactListModel* Model_;
};

// The list-box routines that the contact lists share; they hold no state.
QStringList ListBoxSelectedIds(const TContactListBox& Box);
QStringList ListBoxListedIds(const TContactListBox& Box);
qint64 ListBoxCurrentId(const TContactListBox& Box);
bool ListBoxEmails(TContactListBox& Box, QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails,
                   bool SelectedOnly);
std::unique_ptr<QStringList> ListBoxContactsText(TContactListBox& Box, bool SelectedOnly);
// Removes the items whose contacts were deleted; the number that could not be.
int ListBoxDeleteSelected(TContactListBox& Box);

class TFmNav : public QWidget, public IContactList {
    Q_OBJECT
public:
    explicit TFmNav(QWidget* parent = nullptr);
    ~TFmNav() override;

    // IContactList
    QStringList SelectedIds() override;
    QStringList ListedIds() override;
    qint64 CurrentId() override;
    bool GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails, bool SelectedOnly) override;
    std::unique_ptr<QStringList> ContactsAsText(bool SelectedOnly) override;
    void QuickViewCurrent() override;

    // What the two lists do differently.
    virtual void ShowContactOfSameKind(qint64 Id);
    virtual void DefineCategoriesOfSelected();
    virtual void EditCurrent();
    virtual bool IsCompany() const { return false; }
    virtual void NewContact();
    virtual void CurrentChanged();
    virtual void FindByName(const QString& Text, std::unique_ptr<TReadQuery>& Query);
    virtual void ShowInitials();
    virtual void ApplyStyle();

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    void SetQuickSearchVisible(bool Visible);
    // 0 and -1 list every contact of the kind; -2 keeps the items.
    void ListByCategory(qint64 CategoryId);
    // An empty initial lists every contact of the kind.
    void ListByInitial(const QString& Initial);
    // Decimal category ids.
    void ListByCategoryIds(const QStringList& Ids);
    void ListWithoutCategory();
    void UpdateListItem(const QString& Text, bool IsNew, qint64 Id);
    void DeleteSelected();
    void UpdateCaptionCount(bool ClearSearch);
    void OpenCurrentGuarded();

    TContactListBox* LstPeople = nullptr;
    QWidget* ToolBar2 = nullptr;
    QToolButton* BnInitial = nullptr;
    QLineEdit* EdSearch = nullptr;
    QMenu* PmList = nullptr;
    QAction* A_Add = nullptr;
    QAction* A_Edit = nullptr;
    QAction* A_Categories = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_SelectAll = nullptr;
    QAction* A_Initial = nullptr;

protected:
    // For subclasses, which run FormCreate themselves once they are complete.
    TFmNav(QWidget* parent, bool deferCreate);
    void FormCreate();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyStyleWith(int Color, const QString& Caption);
    // Drops the initials window down under BnInitial.
    void DropInitials(QWidget* Form);

    IListForms* FormFactory = nullptr;
    bool QuickSearchVisible = false;
    bool EditBusy = false;
    QPointer<TDropDownAgent> DropDown;
    QString CaptionBase;

private:
    void Build();
    void Fill(std::unique_ptr<TReadQuery> Query);
    // Every refill: the source's rows (none: the items stay), then the count.
    void ListFrom(const std::function<std::unique_ptr<TReadQuery>(TGDm&)>& Source);
    void SearchEditChange(const QString& Text);
    void SearchEditEnter();
    void DeleteWithConfirmation();
    // Set while code moves the current item, which is no user's click.
    bool Programmatic_ = false;
    bool SearchBound_ = false;
};

class TFmNavCompany : public TFmNav {
    Q_OBJECT
public:
    explicit TFmNavCompany(QWidget* parent = nullptr);

    void ShowContactOfSameKind(qint64 Id) override;
    void EditCurrent() override;
    bool IsCompany() const override { return true; }
    void NewContact() override;
    void CurrentChanged() override;
    void FindByName(const QString& Text, std::unique_ptr<TReadQuery>& Query) override;
    void ShowInitials() override;
    void ApplyStyle() override;
};
