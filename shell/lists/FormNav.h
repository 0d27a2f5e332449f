#pragma once
// The people list and the companies list: the display names of the contacts
// one source yields (all of the kind, one or several categories, one
// initial, no category), kept in ascending order of their text. The rows sit
// in one item model behind a list view, so that a hundred thousand contacts
// list without a widget item each.

#include "forms/IntfListAgent.h"
#include "data/ContactRecords.h"
#include "data/IntfContactDeletion.h"
#include "data/IntfContactLists.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class IListForms;
class IWorkingRegions;
class TDropDownAgent;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;

// The rows of a contact list, sorted by their text (case ignored, the
// Unicode collation rules of NameCollator). A list read through a cursor shows its first rows
// at once; the view asks for more as it scrolls (canFetchMore, fetchMore)
// and the rest is read in chunks while the program is idle, so the cursor's
// transaction ends soon. Everything that needs the whole list reads the
// rest first (FetchAll).
class TContactListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TContactListModel(QObject* parent = nullptr);
    ~TContactListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Replaces every row in one reset; the rows are sorted here.
    void SetRows(QList<TContactListRow> Rows);
    // Replaces every row by those of the list; the first chunk is read here.
    void SetCursor(std::unique_ptr<IContactListRows> Cursor);
    // Reads what the cursor still holds.
    void FetchAll();
    bool FullyRead() const { return !Cursor_; }
    // The number of rows of the whole list, read or not (raises when the
    // list cannot tell it).
    int ListCount() { return Cursor_ ? Cursor_->Count() : int(Rows_.size()); }
    // The row where the new entry went.
    int AddRow(const TContactListRow& Row);
    // Gives a row another text and moves it to its sorted place; the row's new index.
    int SetRowText(int Row, const QString& Text);
    void RemoveRows(QList<int> Rows);
    // -1 when no row holds the id.
    int FindId(qint64 Id);
    const TContactListRow& Row(int Row) const { return Rows_[Row]; }
    // Every row, the unread ones read first.
    const QList<TContactListRow>& Rows();

    static constexpr int IdRole = Qt::UserRole + 1;
    // Rows of the first chunk and of the later ones. The first is a little
    // more than a screen and no more: down the name index every row costs a
    // page read of its own, and a cold start pays for each one before the
    // window maps.
    static constexpr int kFirstChunk = 80;
    static constexpr int kChunk = 4096;
    // The rows of each later chunk (kChunk unless set).
    void SetChunk(int Rows) { Chunk_ = qMax(1, Rows); }

signals:
    // The cursor's last row is in.
    void FullyFetched();

private:
    int SortedPlace(const QString& Text) const;
    // Reads up to Max rows and puts them in place; false when the cursor is done.
    bool ReadChunk(int Max);
    void EndCursor();
    QList<TContactListRow> Rows_;
    int Chunk_ = kChunk;
    QCollator Collator_;
    std::unique_ptr<IContactListRows> Cursor_;
    QTimer IdleRead_;
};

// The list box of the contact lists: a list view with extended selection
// over its own TContactListModel.
class TContactListBox : public QListView {
    Q_OBJECT
public:
    explicit TContactListBox(QWidget* parent = nullptr);
    TContactListModel* Items() const { return Model_; }
    // The rows read so far; the first chunk holds every row of a short list.
    int Count() const { return Model_->rowCount(); }
    // Reads the whole list before selecting it.
    void selectAll() override;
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
bool ListBoxEmails(TContactListBox& Box, IContactLists* Lists, QString& NamesWithoutEmail, QStringList& Names,
                   QStringList& Emails, bool SelectedOnly);
std::unique_ptr<QStringList> ListBoxContactsText(TContactListBox& Box, IContactLists* Lists, bool SelectedOnly);
// Removes the items whose contacts were deleted; the number that could not be.
int ListBoxDeleteSelected(TContactListBox& Box, IContactDeletion* Deletion);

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
    // The current item's id to the store's selected contact of the kind,
    // then to the quick view when it is shown.
    void CurrentChanged();
    // The list of the contacts of the kind whose name contains the text.
    std::unique_ptr<IContactListRows> ByName(const QString& Text);
    virtual void ShowInitials();
    virtual void ApplyStyle();

    void SetFormFactory(IListForms* Factory) { FormFactory = Factory; }
    // Where the lists come from and where a deletion goes (the edition's data module's).
    void SetDataSources(IContactLists* Lists_, IContactDeletion* Deletion_) {
        Lists = Lists_;
        Deletion = Deletion_;
    }
    void SetQuickSearchVisible(bool Visible);
    // 0 and -1 list every contact of the kind; -2 keeps the items.
    void ListByCategory(qint64 CategoryId);
    // An empty initial lists every contact of the kind.
    void ListByInitial(const QString& Initial);
    // Decimal category ids.
    void ListByCategoryIds(const QStringList& Ids);
    void ListWithoutCategory();
    // The contacts of the kind in any working region of the mask: a list of
    // its own, so contacts outside region 1 appear.
    void ShowContactsInRegions(IWorkingRegions& Regions, qint64 Mask);
    void UpdateListItem(const QString& Text, bool IsNew, qint64 Id);
    // The entry of a contact deleted elsewhere leaves the list.
    void RemoveListItem(qint64 Id);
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
    // The initial button shows the letter listed, "A-Z" for any other listing.
    void ShowListedInitial(const QString& Initial);
    // False, after telling the user and taking its entry off, for a contact
    // that is no longer in the book (deleted elsewhere).
    bool StillInTheBook(qint64 Id);
    // The current item's id as the store's selected contact of the kind
    // (the one Link Company or Link Contact of an editor offers).
    virtual void RememberCurrentId();

    IListForms* FormFactory = nullptr;
    IContactLists* Lists = nullptr;
    IContactDeletion* Deletion = nullptr;
    bool QuickSearchVisible = false;
    bool EditBusy = false;
    QPointer<TDropDownAgent> DropDown;
    QString CaptionBase;

private:
    void Build();
    void Fill(std::unique_ptr<IContactListRows> Rows);
    // Every refill: the source's rows (none: the items stay), then the count.
    void ListFrom(const std::function<std::unique_ptr<IContactListRows>(IContactLists&)>& Source);
    // The caption's count, of the list shown last, comes once the first rows
    // are painted.
    void ShowCountLater();
    void CountListed();
    int ListedCount_ = -1;   // the count of the list shown; -1 while unknown
    QTimer CountLater_;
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
    void ShowInitials() override;
    void ApplyStyle() override;

protected:
    void RememberCurrentId() override;
};
