/*
 * Turns contact queries into sorted, clickable lists of people or companies. A ListBy... call or
 * the search edit opens a row cursor and Fill hands it to the model, which reads a first chunk at
 * once and the rest from an idle timer or as the view scrolls. Routines that need the whole list
 * drain the cursor first, and its end signals the widget to put the final count in the caption.
 * Clicks and keyboard moves store the current id and may feed the quick view, while code that
 * moves the current item raises Programmatic_ so that it is not taken for the user. The company
 * list shares this machinery and overrides the calls that depend on the kind.
 */
#include "lists/FormNav.h"

#include "data/IntfWorkingRegions.h"

#include "forms/BusyCursor.h"
#include "forms/FormHelpers.h"

#include "lists/DropdownAgent.h"
#include "lists/FormInitial.h"
#include "forms/IntfFormFactory.h"
#include "base/Exceptions.h"
#include "base/NameInitial.h"
#include "base/Messages.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <numeric>

namespace {

// Sets a flag for the length of one call.
class TFlagSet {
public:
    // The destructor writes false, not the earlier value, so a nested use on the same flag would
    // end it too early. HandOverContact and OpenCurrentGuarded therefore return first when their
    // flag is already set.
    explicit TFlagSet(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagSet() { flag_ = false; }
    // A copy would clear the flag at its own end while the first object still needs it.
    TFlagSet(const TFlagSet&) = delete;
    TFlagSet& operator=(const TFlagSet&) = delete;

private:
    bool& flag_;
};

bool ShowingContact() { return StationSettings && StationSettings->ShowingContact; }
bool QuickViewShown() { return StationSettings && StationSettings->QuickViewShown; }

// Runs fn as the hand-over of a contact to the editor or the quick view,
// during which no list follows the quick view again.
void HandOverContact(const std::function<void()>& fn) {
    // A hand-over requested while another one runs is dropped, not queued.
    if (ShowingContact()) return;
    if (!StationSettings) {
        fn();
        return;
    }
    // The flag falls when the scope is left, also when fn throws, so a failed hand-over does not
    // block later ones.
    TFlagSet showing(StationSettings->ShowingContact);
    fn();
}

// Stored colours: 0 means none chosen, so the platform's colour stays.
void SetBackground(QWidget* w, int color, QPalette::ColorRole role) {
    if (color == 0) return;
    QPalette p = w->palette();
    p.setColor(role, QColor(ColorRed(TColor(color)), ColorGreen(TColor(color)), ColorBlue(TColor(color))));
    w->setPalette(p);
    // A plain child widget such as the tool bar does not paint its own Window colour unless this
    // is on.
    w->setAutoFillBackground(true);
}

// The window is on its way to the screen: work that can wait, waits until it is there.
bool WaitingForScreen(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    // A hidden window, a null widget and a window without a native handle all give false, so a
    // list that is not being shown is still read without delay.
    return window && window->isVisible() && handle && !handle->isExposed();
}

// How long such work waits before it looks again.
constexpr int kScreenWaitMs = 10;

QString WithCount(QString text, int count) { return text.replace(QStringLiteral("%d"), QString::number(count)); }

// Selected rows need no further reading, since a row must be in the model to be selected. The
// other case drains the cursor first and then numbers what is there: five rows give 0 to 4.
QList<int> ChosenRows(const TContactListBox& Box, bool SelectedOnly) {
    if (SelectedOnly) return Box.SelectedRows();
    Box.Items()->FetchAll();
    QList<int> rows(Box.Count());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QStringList IdTexts(const TContactListBox& Box, const QList<int>& rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (int row : rows) ids << QString::number(Box.Items()->Row(row).Id);
    return ids;
}

} // namespace

// ---- TContactListModel

TContactListModel::TContactListModel(QObject* parent) : QAbstractListModel(parent), Collator_(NameCollator()) {
    // The run test, the sort and the binary search share this one collator. If they disagreed on
    // case, rows would land in places the search does not expect.
    Collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // A zero interval fires when the event loop has nothing else pending, so reading yields to
    // painting and input.
    IdleRead_.setInterval(0);
    connect(&IdleRead_, &QTimer::timeout, this, [this] {
        const bool waiting = WaitingForScreen(qobject_cast<QWidget*>(QObject::parent()));
        // With the interval left at 0 the timer would spin while the window waits to be exposed.
        // It looks again every 10 ms instead and returns to 0 once reading can go on.
        IdleRead_.setInterval(waiting ? kScreenWaitMs : 0);
        if (waiting) return;
        try {
            // When ReadChunk throws, it has already ended the cursor and stopped this timer, so
            // the handler below has only to log.
            if (!ReadChunk(Chunk_)) EndCursor();
        } catch (const Exception& e) {
            // Nobody waits for this chunk: the rows read so far stay listed.
            qWarning("The contact list could not be read to its end: %s", qPrintable(ExceptionReport(e)));
        }
    });
}

TContactListModel::~TContactListModel() = default;

int TContactListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Rows_.size()); }

QVariant TContactListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Rows_.size()) return {};
    const TContactListRow& row = Rows_[index.row()];
    // Roles other than these two get an invalid value, which leaves font, colour and alignment to
    // the view.
    if (role == Qt::DisplayRole) return row.Text;
    if (role == IdRole) return row.Id;
    return {};
}

bool TContactListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && Cursor_; }

void TContactListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !Cursor_) return;
    // A view not laid out on the screen yet asks for rows it cannot show.
    if (WaitingForScreen(qobject_cast<QWidget*>(QObject::parent()))) return;
    // The idle timer draws on the same cursor, so whichever comes first takes the next rows and
    // none is read twice.
    if (!ReadChunk(Chunk_)) EndCursor();
}

void TContactListModel::FetchAll() {
    // The work is in the condition: ReadChunk returns false after the last chunk. An exception
    // leaves the loop with the cursor already ended and goes on to the caller.
    while (Cursor_ && ReadChunk(Chunk_)) {
    }
    EndCursor();
}

void TContactListModel::EndCursor() {
    // Without this test FetchAll would announce the end again on each call. A cursor that
    // SetCursor or SetRows discards is not announced.
    if (!Cursor_) return;
    IdleRead_.stop();
    // The cursor goes before the signal, so slots already see FullyRead() as true and count the
    // rows themselves.
    Cursor_.reset();
    emit FullyFetched();
}

const QList<TContactListRow>& TContactListModel::Rows() {
    FetchAll();
    return Rows_;
}

void TContactListModel::SetCursor(std::unique_ptr<IContactListRows> Cursor) {
    // The timer must not fire for the old cursor during the exchange. Rows and cursor are dropped
    // together, so old and new rows cannot mix.
    IdleRead_.stop();
    beginResetModel();
    Cursor_.reset();
    Rows_.clear();
    endResetModel();
    Cursor_ = std::move(Cursor);
    // A null cursor leaves an empty list that counts as fully read, without a FullyFetched signal.
    if (!Cursor_) return;
    // A list of 50 contacts returns fewer than the 80 rows asked for, so it is finished here and
    // the idle timer is not started.
    if (!ReadChunk(kFirstChunk)) {
        EndCursor();
        return;
    }
    // The explicit 0 also replaces a 10 ms interval left over from an earlier wait for the screen.
    IdleRead_.start(0);
}

// The query's order (binary, by full name) mostly agrees with the collation:
// a row that sorts after the last one is appended with its neighbours, and
// only the others are put in their place one by one.
bool TContactListModel::ReadChunk(int Max) {
    if (!Cursor_) return false;
    QList<TContactListRow> chunk;
    chunk.reserve(Max);
    int read = 0;
    try {
        // Rows are collected outside the model first, because the view may be told of an insertion
        // only with its exact range. If Fetch throws, the rows of this unfinished chunk are
        // discarded.
        read = Cursor_->Fetch(Max, [&](TContactListRow row) { chunk << std::move(row); });
    } catch (...) {
        // The rows read so far stay listed.
        EndCursor();
        // The caller decides what a failed read means: the idle timer logs it, while the other
        // paths let it through.
        throw;
    }
    qsizetype i = 0;
    while (i < chunk.size()) {
        qsizetype end = i;
        const TContactListRow* last = Rows_.isEmpty() ? nullptr : &Rows_.constLast();
        // Finds the longest run that can simply be appended. With B, D listed and E, F, C, G read,
        // E and F form a run. C sorts before F, so it is inserted alone at index 1, and G is
        // appended in the next round.
        while (end < chunk.size() && (!last || Collator_.compare(last->Text, chunk[end].Text) <= 0)) {
            last = &chunk[end];
            ++end;
        }
        if (end > i) {
            // The last index is inclusive: with 80 rows present, a run of three is announced as 80
            // to 82.
            beginInsertRows(QModelIndex(), int(Rows_.size()), int(Rows_.size() + (end - i) - 1));
            for (qsizetype k = i; k < end; ++k) Rows_.append(std::move(chunk[k]));
            endInsertRows();
            i = end;
            continue;
        }
        const int place = SortedPlace(chunk[i].Text);
        beginInsertRows(QModelIndex(), place, place);
        Rows_.insert(place, std::move(chunk[i]));
        endInsertRows();
        ++i;
    }
    // A short read means the end. The AtEnd test covers a list whose length is an exact multiple
    // of the chunk and saves an empty fetch.
    return read == Max && !Cursor_->AtEnd();
}

void TContactListModel::SetRows(QList<TContactListRow> Rows) {
    // The rows given are the complete list, so a cursor still being read must not add to them.
    IdleRead_.stop();
    Cursor_.reset();
    // The query's order (binary, by full name) mostly agrees with the
    // collation already; only then is the sort skipped.
    bool sorted = true;
    // Stops at the first pair out of order; an empty or one-row list counts as sorted.
    for (qsizetype i = 1; i < Rows.size() && sorted; ++i)
        sorted = Collator_.compare(Rows[i - 1].Text, Rows[i].Text) <= 0;
    if (!sorted) {
        // A sort key is built once per row, which is cheaper than collating two strings at each
        // comparison of the sort.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(Rows.size());
        for (const TContactListRow& row : std::as_const(Rows)) keys.push_back(Collator_.sortKey(row.Text));
        std::vector<int> order(Rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts indexes, not rows: texts C, A, B give the order 1, 2, 0. The stable sort keeps
        // rows of equal text in the order they came in.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        QList<TContactListRow> placed;
        placed.reserve(Rows.size());
        for (int i : order) placed << std::move(Rows[i]);
        Rows = std::move(placed);
    }
    beginResetModel();
    Rows_ = std::move(Rows);
    endResetModel();
}

int TContactListModel::SortedPlace(const QString& Text) const {
    // Finds the place after any equal texts: for B among A, B, B, C it is 3, so a new namesake
    // goes behind the older ones. The search relies on Rows_ being sorted by the same collator.
    const auto it = std::upper_bound(Rows_.cbegin(), Rows_.cend(), Text, [this](const QString& t, const TContactListRow& r) {
        return Collator_.compare(t, r.Text) < 0;
    });
    return int(it - Rows_.cbegin());
}

int TContactListModel::AddRow(const TContactListRow& Row) {
    // Chunks read later could be inserted ahead of the new row and make the returned index wrong.
    FetchAll();
    const int place = SortedPlace(Row.Text);
    beginInsertRows(QModelIndex(), place, place);
    Rows_.insert(place, Row);
    endInsertRows();
    return place;
}

int TContactListModel::SetRowText(int Row, const QString& Text) {
    FetchAll();
    // A copy, because the row is removed before it is inserted again.
    TContactListRow row = Rows_[Row];
    row.Text = Text;
    // With the old entry gone, the remaining rows are in order and can be searched. Renaming A to
    // D in A, C, E leaves C, E and returns 1. For the view this is a removal and an insertion, so
    // the row's selection does not survive it.
    beginRemoveRows(QModelIndex(), Row, Row);
    Rows_.removeAt(Row);
    endRemoveRows();
    return AddRow(row);
}

void TContactListModel::RemoveRows(QList<int> Rows) {
    FetchAll();
    // Working from the highest index down keeps the lower ones valid: of 2 and 5, row 5 goes
    // first. The indexes must be distinct, since a repeated one would take out the neighbour that
    // moved up.
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    for (int row : std::as_const(Rows)) {
        beginRemoveRows(QModelIndex(), row, row);
        Rows_.removeAt(row);
        endRemoveRows();
    }
}

int TContactListModel::FindId(qint64 Id) {
    FetchAll();
    // Rows are ordered by text, not by id, so this has to be a linear scan.
    for (qsizetype i = 0; i < Rows_.size(); ++i)
        if (Rows_[i].Id == Id) return int(i);
    return -1;
}

// ---- TContactListBox

TContactListBox::TContactListBox(QWidget* parent) : QListView(parent), Model_(new TContactListModel(this)) {
    // Setting the model gives the view a new selection model, so this has to happen before anyone
    // connects to that one.
    setModel(Model_);
    GiveRowsRoomForMarks(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row height for all: the view never measures every row.
    setUniformItemSizes(true);
    // Long lists are laid out 500 items at a time with event handling in between.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
}

QList<int> TContactListBox::SelectedRows() const {
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedRows();
    rows.reserve(indexes.size());
    for (const QModelIndex& index : indexes) rows << index.row();
    // The selection model reports rows in the order of its ranges, not from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TContactListBox::CurrentRow() const {
    // Since an unset current item gives row 0, commands on the current contact act on the first
    // entry until the user picks one.
    if (Count() == 0) return -1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TContactListBox::SetCurrentRow(int Row) {
    // Select adds to the selection without clearing it, so callers deselect the old row
    // themselves. The move also emits currentChanged, which they mask with Programmatic_.
    selectionModel()->setCurrentIndex(Model_->index(Row), QItemSelectionModel::Select);
}

// The current item stays, so CurrentId still gives the same contact afterwards.
void TContactListBox::ClearSelection() { selectionModel()->clearSelection(); }

void TContactListBox::selectAll() {
    // Rows that arrived after the selection would not be part of it.
    Model_->FetchAll();
    QListView::selectAll();
}

// ---- The list-box routines

QStringList ListBoxSelectedIds(const TContactListBox& Box) { return IdTexts(Box, Box.SelectedRows()); }

QStringList ListBoxListedIds(const TContactListBox& Box) { return IdTexts(Box, ChosenRows(Box, false)); }

qint64 ListBoxCurrentId(const TContactListBox& Box) {
    const int row = Box.CurrentRow();
    // An empty list gives -1, which StillInTheBook lets pass as nothing to check.
    return row < 0 ? -1 : Box.Items()->Row(row).Id;
}

bool ListBoxEmails(TContactListBox& Box, IContactLists* Lists, QString& NamesWithoutEmail, QStringList& Names,
                   QStringList& Emails, bool SelectedOnly) {
    bool found = false;
    TBusyCursor busy;
    for (int row : ChosenRows(Box, SelectedOnly)) {
        const TContactListRow& item = Box.Items()->Row(row);
        QString name, email;
        // Without a source the email stays empty, and the contact is reported among those without
        // one.
        if (Lists) Lists->GetNameAndEmail(item.Id, name, email);
        if (!email.isEmpty()) {
            // Names and emails grow together, so equal positions belong to the same contact. Both
            // lists and the text of missing ones are added to, not cleared first.
            Names << name;
            Emails << email;
            found = true;
        } else {
            // The listed text is used because the store may have given no name. Two such contacts
            // A and B yield "A; B; ", with the separator at the end as well.
            NamesWithoutEmail += item.Text + QStringLiteral("; ");
        }
    }
    Box.ClearSelection();
    return found;
}

std::unique_ptr<QStringList> ListBoxContactsText(TContactListBox& Box, IContactLists* Lists, bool SelectedOnly) {
    // Without a source the result is an empty list, not a null pointer.
    auto lines = std::make_unique<QStringList>();
    TBusyCursor busy;
    for (int row : ChosenRows(Box, SelectedOnly))
        if (Lists) *lines << Lists->GetContactText(Box.Items()->Row(row).Id);
    Box.ClearSelection();
    return lines;
}

int ListBoxDeleteSelected(TContactListBox& Box, IContactDeletion* Deletion) {
    TBusyCursor busy;
    // The rows are removed together after the loop, so the numbers from SelectedRows stay right
    // while it runs. Of three selected contacts with one refused, two items go and 1 is returned.
    QList<int> deleted;
    int failed = 0;
    for (int row : Box.SelectedRows()) {
        // A contact that stays in the address book keeps its item.
        if (Deletion && Deletion->DeleteContact(true, TContactId(Box.Items()->Row(row).Id))) deleted << row;
        else ++failed;
    }
    Box.Items()->RemoveRows(deleted);
    return failed;
}

// ---- TFmNav

TFmNav::TFmNav(QWidget* parent) : TFmNav(parent, true) { FormCreate(); }

// FormCreate is left to the constructor bodies because it calls the virtual ApplyStyle. Called
// here, it would reach the version of this class even for a company list.
TFmNav::TFmNav(QWidget* parent, bool) : QWidget(parent) { Build(); }

TFmNav::~TFmNav() = default;

// Runs before the data sources and the form factory are set. The handlers connected here therefore
// look those pointers up when they run, not now.
void TFmNav::Build() {
    setWindowTitle(QStringLiteral("People"));
    setProperty("Tag", 10);
    setProperty("HelpFile", QStringLiteral("w_contactslist.htm"));
    resize(260, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar2 = new QWidget(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setFixedHeight(29);
    auto* bar = new QHBoxLayout(ToolBar2);
    // The search edit takes the bar's width up to 5 pixels from its end.
    bar->setContentsMargins(2, 3, 5, 3);
    bar->setSpacing(2);
    BnInitial = new QToolButton(ToolBar2);
    BnInitial->setObjectName(QStringLiteral("BnInitial"));
    BnInitial->setMinimumSize(25, 23);
    BnInitial->setAutoRaise(true);
    BnInitial->setToolTip(TranslateText(QStringLiteral("Initials")));
    ShowListedInitial(QString());
    bar->addWidget(BnInitial);
    EdSearch = new QLineEdit(ToolBar2);
    EdSearch->setObjectName(QStringLiteral("EdSearch"));
    EdSearch->setMinimumWidth(145);
    // Stays hidden, and its signals unconnected, until SetQuickSearchVisible(true).
    EdSearch->hide();
    bar->addWidget(EdSearch, 1);
    bar->addStretch(0);
    layout->addWidget(ToolBar2);

    LstPeople = new TContactListBox(this);
    LstPeople->setObjectName(QStringLiteral("LstPeople"));
    LstPeople->setContextMenuPolicy(Qt::CustomContextMenu);
    LstPeople->installEventFilter(this);
    layout->addWidget(LstPeople, 1);
    // One start gives one count; CountListed starts it again itself while the window is not on the
    // screen.
    CountLater_.setSingleShot(true);
    CountLater_.setInterval(0);
    connect(&CountLater_, &QTimer::timeout, this, &TFmNav::CountListed);
    // A list whose count is still unknown shows it once it is read whole.
    connect(LstPeople->Items(), &TContactListModel::FullyFetched, this, [this] {
        // The end may come while the user is typing a search, so the edit keeps its text.
        if (StationSettings && StationSettings->ShowCount) UpdateCaptionCount(false);
    });

    auto action = [this](const char* name, const QString& text, const QString& hint, const QKeySequence& key,
                         std::function<void()> run) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty()) a->setToolTip(hint);
        if (!key.isEmpty()) a->setShortcut(key);
        // The shortcut works while the focus is inside this widget, so another list in the same
        // window can use the same keys without ambiguity.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(run));
        addAction(a);
        return a;
    };
    // The lambdas call virtual methods when triggered, so the company list gets its own behaviour
    // from the same actions.
    A_Add = action("A_Add", QStringLiteral("Add"), QStringLiteral("Add Contact"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { NewContact(); });
    A_Edit = action("A_Edit", QStringLiteral("Edit"), QStringLiteral("Edit Contact"),
                    QKeySequence(Qt::CTRL | Qt::Key_E), [this] { EditCurrent(); });
    A_Categories = action("A_Categories", QStringLiteral("Categories"),
                          QStringLiteral("Define categories of selected contacts"), QKeySequence(Qt::CTRL | Qt::Key_K),
                          [this] { DefineCategoriesOfSelected(); });
    A_Delete = action("A_Delete", QStringLiteral("Delete"), QStringLiteral("Delete selected contacts"),
                      QKeySequence(Qt::ALT | Qt::Key_Delete), [this] { DeleteWithConfirmation(); });
    A_SelectAll = action("A_SelectAll", QStringLiteral("Select All"), QString(), QKeySequence(Qt::CTRL | Qt::Key_A),
                         [this] { LstPeople->selectAll(); });
    A_Initial = action("A_Initial", QString(), QString(), QKeySequence(), [this] { ShowInitials(); });
    connect(BnInitial, &QToolButton::clicked, A_Initial, &QAction::trigger);

    PmList = new QMenu(this);
    PmList->setObjectName(QStringLiteral("PmList"));
    PmList->addAction(A_Categories);
    PmList->addAction(A_Edit);
    PmList->addAction(A_Add);
    PmList->addSeparator();
    PmList->addAction(A_Delete);
    PmList->addSeparator();
    PmList->addAction(A_SelectAll);
    // A scroll area reports the position relative to its viewport, so the viewport has to map it.
    connect(LstPeople, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PmList->popup(LstPeople->viewport()->mapToGlobal(pos)); });

    // This also fires for a click on the item that is already current, which currentChanged does
    // not report.
    connect(LstPeople, &QAbstractItemView::clicked, this, [this] { CurrentChanged(); });
    connect(LstPeople, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrentGuarded(); });
    // Keyboard moves count as clicks; a mouse press is answered by clicked.
    connect(LstPeople->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // A mouse press moves the current item before the button is released. Without the button
        // test, one click would be handled twice.
        if (!Programmatic_ && QApplication::mouseButtons() == Qt::NoButton) CurrentChanged();
    });
}

void TFmNav::FormCreate() {
    ApplyStyle();
    if (StationSettings && !StationSettings->GetContactListFontName().isEmpty()) {
        QFont f = LstPeople->font();
        f.setFamily(ShownFontFamily(StationSettings->GetContactListFontName()));
        LstPeople->setFont(f);
    }
    EdSearch->setPlaceholderText(TranslateText(QStringLiteral("Search")));
}

void TFmNav::ApplyStyleWith(int Color, const QString& Caption) {
    SetBackground(LstPeople, Color, QPalette::Base);
    if (StationSettings) SetBackground(ToolBar2, StationSettings->CommandColor, QPalette::Window);
    // Focus given to the whole window lands in the list, where the keyboard commands act.
    setFocusProxy(LstPeople);
    LstPeople->setFocus();
    // The base is kept without a count, so each caption is built afresh and old counts do not pile
    // up behind it.
    CaptionBase = TranslateText(Caption);
    setWindowTitle(CaptionBase);
}

void TFmNav::ApplyStyle() {
    ApplyStyleWith(StationSettings ? StationSettings->PeopleNavColor : 0, QStringLiteral("People"));
}

bool TFmNav::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LstPeople && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers the main and the keypad key. Both are consumed in either case, so the view does
        // not act on them as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While the quick view follows the list, Enter stays with it.
            if (!QuickViewShown()) A_Edit->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList TFmNav::SelectedIds() { return ListBoxSelectedIds(*LstPeople); }
QStringList TFmNav::ListedIds() { return ListBoxListedIds(*LstPeople); }
qint64 TFmNav::CurrentId() { return ListBoxCurrentId(*LstPeople); }

bool TFmNav::GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails, bool SelectedOnly) {
    return ListBoxEmails(*LstPeople, Lists, NamesWithoutEmail, Names, Emails, SelectedOnly);
}

std::unique_ptr<QStringList> TFmNav::ContactsAsText(bool SelectedOnly) {
    return ListBoxContactsText(*LstPeople, Lists, SelectedOnly);
}

void TFmNav::QuickViewCurrent() {
    // Needed although HandOverContact tests the same flag, because the branch for an empty list
    // does not go through it.
    if (ShowingContact()) return;
    if (LstPeople->Count() == 0) {
        NewContact();
        return;
    }
    const qint64 id = CurrentId();
    HandOverContact([&] {
        if (FormFactory) FormFactory->QuickViewContact(id);
    });
}

void TFmNav::ShowContactOfSameKind(qint64 Id) {
    HandOverContact([&] {
        if (FormFactory) FormFactory->ShowPerson(Id);
    });
}

void TFmNav::DefineCategoriesOfSelected() {
    QStringList ids;
    {
        // The inner block restores the normal cursor before the factory takes over.
        TBusyCursor busy;
        ids = SelectedIds();
    }
    if (FormFactory) FormFactory->DefineCategoriesOfContacts(ids, IsCompany());
    LstPeople->ClearSelection();
}

void TFmNav::EditCurrent() {
    if (LstPeople->Count() == 0) {
        NewContact();
        return;
    }
    const qint64 id = CurrentId();
    // The check may have told the user and removed the entry; then nothing is opened.
    if (StillInTheBook(id) && FormFactory) FormFactory->ShowPerson(id);
}

bool TFmNav::StillInTheBook(qint64 Id) {
    bool isCompany = false;
    // Only an id that the store fails to find counts as gone. Without a store, or with a negative
    // id for a new contact, there is nothing to check and the answer is true.
    if (!Lists || Id < 0 || Lists->GetIsCompany(Id, isCompany)) return true;
    ShowMessageDlg(TranslateText(QStringLiteral(
                       "This contact is no longer in the address book; its entry is taken off the list.")),
                   TMsgDlgType::mtInformation, mbOK);
    RemoveListItem(Id);
    return false;
}

void TFmNav::NewContact() {
    if (FormFactory) FormFactory->ShowPerson(-1);
}

void TFmNav::CurrentChanged() {
    RememberCurrentId();
    if (QuickViewShown()) QuickViewCurrent();
}

void TFmNav::RememberCurrentId() {
    // An empty list stores -1, which replaces the id remembered from an earlier list.
    if (Lists) Lists->SetSelectedPersonId(CurrentId());
}

std::unique_ptr<IContactListRows> TFmNav::ByName(const QString& Text) {
    // A null result makes Fill keep the present items.
    return Lists ? Lists->OpenContactsByName(Text, IsCompany()) : nullptr;
}

void TFmNav::DropInitials(QWidget* Form) {
    if (!Form) return;
    // The agent is kept between openings and replaced when another form comes. DropDown turns null
    // by itself if the agent is destroyed, so a dead one is not used.
    if (!DropDown || DropDown->DropDownForm() != Form) DropDown = new TDropDownAgent(Form, BnInitial);
    DropDown->ShowDropDown();
}

void TFmNav::ShowInitials() {
    if (FormFactory) DropInitials(FormFactory->CreatePeopleInitials());
}

void TFmNav::SetQuickSearchVisible(bool Visible) {
    QuickSearchVisible = Visible;
    EdSearch->setVisible(Visible);
    // Hiding and showing the edit again must not connect it twice, or each change would run its
    // search twice.
    if (Visible && !SearchBound_) {
        SearchBound_ = true;
        connect(EdSearch, &QLineEdit::textChanged, this, &TFmNav::SearchEditChange);
        connect(EdSearch, &QLineEdit::returnPressed, this, &TFmNav::SearchEditEnter);
    }
}

void TFmNav::Fill(std::unique_ptr<IContactListRows> Rows) {
    // No rows means no new list: the items stay, and so does their known count.
    if (!Lists || !Rows) return;
    TFlagSet programmatic(Programmatic_);
    LstPeople->Items()->SetCursor(std::move(Rows));
    Lists->ListReplaced();
    // The old number belongs to the replaced list. If SetCursor already read the new list whole,
    // its signal used the row count and did not look at this value.
    ListedCount_ = -1;
}

void TFmNav::ListFrom(const std::function<std::unique_ptr<IContactListRows>(IContactLists&)>& Source) {
    TBusyCursor busy;
    // A null source keeps the items, yet the caption is refreshed and the search edit emptied
    // below.
    if (Lists && Source) Fill(Source(*Lists));
    UpdateCaptionCount(true);
}

void TFmNav::ListByCategory(qint64 CategoryId) {
    // Returns before the button is relabelled, since the letter on it still describes the items
    // that stay.
    if (CategoryId == -2) {
        ListFrom(nullptr);
        return;
    }
    ListFrom([&](IContactLists& lists) { return lists.OpenContactsInCategory(IsCompany(), CategoryId); });
    ShowListedInitial(QString());
}

void TFmNav::ListByInitial(const QString& Initial) {
    ListFrom([&](IContactLists& lists) { return lists.OpenContactsByInitial(Initial, IsCompany()); });
    // Set after the listing, so a query that throws leaves the old letter on the button.
    ShowListedInitial(Initial);
}

void TFmNav::ListByCategoryIds(const QStringList& Ids) {
    ListFrom([&](IContactLists& lists) { return lists.OpenContactsInCategories(Ids, IsCompany()); });
    ShowListedInitial(QString());
}

void TFmNav::ListWithoutCategory() {
    ListFrom([&](IContactLists& lists) { return lists.OpenUncategorizedContacts(IsCompany()); });
    ShowListedInitial(QString());
}

void TFmNav::ShowContactsInRegions(IWorkingRegions& Regions, qint64 Mask) {
    // The rows come from Regions, but ListFrom still needs Lists to be set before it asks for
    // them.
    ListFrom([&](IContactLists&) { return Regions.OpenContactsInRegions(Mask, IsCompany()); });
    ShowListedInitial(QString());
}

// An ampersand is doubled because a button would otherwise read it as the mark of a shortcut
// letter.
void TFmNav::ShowListedInitial(const QString& Initial) {
    // The letter listed, or all of them.
    BnInitial->setText(Initial.isEmpty() ? QStringLiteral("A-Z") : QString(Initial).replace(u'&', QStringLiteral("&&")));
}

void TFmNav::UpdateCaptionCount(bool ClearSearch) {
    if (StationSettings && StationSettings->ShowCount) {
        // A list still being read counts by its statement; the count comes
        // after the first rows are on the screen.
        TContactListModel& items = *LstPeople->Items();
        // Rows already in are counted directly; otherwise the number CountListed obtained is used.
        // A list of 120 people reads "People  (120)".
        if (items.FullyRead() || ListedCount_ >= 0) {
            const int count = items.FullyRead() ? LstPeople->Count() : ListedCount_;
            setWindowTitle(CaptionBase + QStringLiteral("  (") + QString::number(count) + QLatin1Char(')'));
        } else {
            // The previous list's number is taken off at once, so it does not stand beside the new
            // rows.
            setWindowTitle(CaptionBase);
            ShowCountLater();
        }
    } else {
        // The preference may have gone off since a count was shown (the
        // options, the settings of an imported file): no old count stays.
        setWindowTitle(CaptionBase);
    }
    // The ListBy... calls pass true, since the typed text no longer describes the list. The search
    // passes false to keep what the user is typing.
    if (ClearSearch && QuickSearchVisible) {
        // Emptying the edit is no search.
        const QSignalBlocker quiet(EdSearch);
        EdSearch->clear();
    }
}

void TFmNav::ShowCountLater() {
    // Several requests before the timer fires lead to one count.
    if (!CountLater_.isActive()) CountLater_.start(0);
}

void TFmNav::CountListed() {
    if (WaitingForScreen(this)) {
        CountLater_.start(kScreenWaitMs);
        return;
    }
    // The idle reading may have finished since the timer was started; then no count statement is
    // needed.
    if (!LstPeople->Items()->FullyRead()) {
        try {
            ListedCount_ = LstPeople->Items()->ListCount();
        } catch (const Exception&) {
            // The rows read so far are counted once the rest is in.
            ListedCount_ = -1;
        }
    }
    // Going on without a number would make UpdateCaptionCount start the timer again, and a failing
    // count would be repeated endlessly. FullyFetched brings the caption up to date later.
    if (ListedCount_ < 0 && !LstPeople->Items()->FullyRead()) return;
    UpdateCaptionCount(false);
}

void TFmNav::SearchEditChange(const QString& Text) {
    if (Text.isEmpty()) return;
    TBusyCursor busy;
    // Counts code points, not QChars, so a letter stored as a surrogate pair still counts as one.
    // Typing "b" lists the initial B, while "bo" searches the names.
    if (Text.toUcs4().size() == 1) {
        if (Lists) Fill(Lists->OpenContactsByInitial(Text.toUpper(), IsCompany()));
    } else {
        Fill(ByName(Text));
    }
    UpdateCaptionCount(false);
}

void TFmNav::SearchEditEnter() {
    if (LstPeople->Count() == 0) return;
    // A refilled list may have no current item, so the first row is highlighted before it is
    // opened. The flag keeps that from counting as a keyboard move.
    if (!LstPeople->currentIndex().isValid()) {
        TFlagSet programmatic(Programmatic_);
        LstPeople->SetCurrentRow(0);
    }
    OpenCurrentGuarded();
}

void TFmNav::OpenCurrentGuarded() {
    // A second double-click or Enter in the search edit is ignored while the first is still at
    // work, for instance behind its message box.
    if (EditBusy) return;
    TFlagSet busy(EditBusy);
    EditCurrent();
}

void TFmNav::UpdateListItem(const QString& Text, bool IsNew, qint64 Id) {
    TFlagSet programmatic(Programmatic_);
    // SetCurrentRow does not clear the selection, so without this the old row would stay selected
    // beside the new one.
    if (LstPeople->Count() > 0 && LstPeople->currentIndex().isValid())
        LstPeople->selectionModel()->select(LstPeople->currentIndex(), QItemSelectionModel::Deselect);
    if (IsNew) {
        LstPeople->SetCurrentRow(LstPeople->Items()->AddRow({Text, Id}));
        // The new contact, highlighted now, is the one an editor links.
        RememberCurrentId();
        UpdateCaptionCount(false);
        return;
    }
    // An id that is not listed is passed over, as for a contact outside the category shown. FindId
    // reads the list to its end first, so the index still holds in SetRowText.
    const int row = LstPeople->Items()->FindId(Id);
    if (row >= 0) LstPeople->Items()->SetRowText(row, Text);
}

void TFmNav::DeleteWithConfirmation() {
    const int count = int(LstPeople->SelectedRows().size());
    if (ShowMessageDlg(WithCount(TranslateText(QStringLiteral("Are you going to delete contacts (total: %d) ?")), count),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // An open editor of the kind leaves whatever contact it shows first; none
    // is opened for it. One that keeps a contact to be deleted (the user
    // stayed with its changes) stops the deletion.
    if (!FormFactory || !FormFactory->EditorContactId(IsCompany())) {
        DeleteSelected();
        return;
    }
    // Asks the open editor to move to an empty contact, which gives the user the chance to keep
    // unsaved changes.
    NewContact();
    const std::optional<qint64> shown = FormFactory->EditorContactId(IsCompany());
    // If the editor stays on contact 42 while 41 and 42 are selected, neither is deleted. A
    // negative id is a new contact and does not stop anything.
    if (shown && *shown >= 0 && SelectedIds().contains(QString::number(*shown))) return;
    DeleteSelected();
}

void TFmNav::RemoveListItem(qint64 Id) {
    const int row = LstPeople->Items()->FindId(Id);
    if (row < 0) return;
    // Removing the current row makes the view choose another one, which must not open in the quick
    // view.
    TFlagSet programmatic(Programmatic_);
    LstPeople->Items()->RemoveRows({row});
    UpdateCaptionCount(false);
}

void TFmNav::DeleteSelected() {
    const int failed = ListBoxDeleteSelected(*LstPeople, Deletion);
    // Comes before the message, so the caption is already right while the box is open.
    UpdateCaptionCount(false);
    if (failed > 0)
        ShowMessageDlg(WithCount(TranslateText(QStringLiteral("Some contacts could not be deleted (total: %d).")), failed),
                       TMsgDlgType::mtWarning, mbOK);
}

// ---- TFmNavCompany

TFmNavCompany::TFmNavCompany(QWidget* parent) : TFmNav(parent, true) { FormCreate(); }

void TFmNavCompany::ShowContactOfSameKind(qint64 Id) {
    HandOverContact([&] {
        if (FormFactory) FormFactory->ShowCompany(Id);
    });
}

void TFmNavCompany::EditCurrent() {
    // An empty list needs no branch of its own: its id is -1, StillInTheBook accepts that, and
    // ShowCompany(-1) is the same call NewContact makes.
    const qint64 id = CurrentId();
    if (StillInTheBook(id) && FormFactory) FormFactory->ShowCompany(id);
}

void TFmNavCompany::NewContact() {
    if (FormFactory) FormFactory->ShowCompany(-1);
}

void TFmNavCompany::RememberCurrentId() {
    // Companies have their own remembered id, so moving in this list leaves the selected person
    // alone.
    if (Lists) Lists->SetSelectedCompanyId(CurrentId());
}

void TFmNavCompany::ShowInitials() {
    if (FormFactory) DropInitials(FormFactory->CreateCompaniesInitials());
}

void TFmNavCompany::ApplyStyle() {
    // Without settings the colour is 0, which SetBackground takes as none chosen.
    ApplyStyleWith(StationSettings ? StationSettings->CompaniesNavColor : 0, QStringLiteral("Companies"));
}
