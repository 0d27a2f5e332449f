/*
 * Gathers search conditions from the widgets, hands them to the search source and lists the
 * contacts found; opening, quick view, categories, e-mails, text and deletion then work on those
 * rows. Each search goes through Run, which fills the list and lets AfterRun decide which commands
 * the result allows. The range box is state shared by searches and commands: what it shows is also
 * taken as the kind of the rows listed. SetDataSources has to come before SetFormFactory, which
 * fills the field boxes from the search source.
 */
#include "search/FormSearchContacts.h"

#include "forms/IntfFormFactory.h"
#include "base/Clock.h"
#include "base/Messages.h"
#include "FormPeople.h"
#include "FormCompany.h"
#include "WindowKeys.h"
#include "forms/FormHelpers.h"
#include "data/IntfContactDeletion.h"
#include "data/IntfContactLists.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The contact's id, kept in each row by Run. The commands find the contact by it and not by the
// row number, which changes with sorting and deletion.
constexpr int kIdRole = Qt::UserRole;
constexpr int kIsCompanyRole = Qt::UserRole + 1;

// The parts of one date condition, handed back together so that the constructor can store them in
// its members. Qt's parent chain owns the widgets; this struct merely points at them.
struct TDatePanel {
    QWidget* Panel;
    QDateEdit *Begin, *End;
    QCheckBox* IgnoreYear;
};

// Builds the span editor for one field condition, with both dates at today. It starts hidden
// because a field counts as text until FieldChanged finds a date type. The suffix makes the object
// name unique, giving Panel1 and Panel2.
TDatePanel MakeDatePanel(QWidget* parent, const QString& suffix) {
    TDatePanel p;
    p.Panel = new QWidget(parent);
    p.Panel->setObjectName(QStringLiteral("Panel") + suffix);
    auto* row = new QHBoxLayout(p.Panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Date between:"), p.Panel));
    p.Begin = new QDateEdit(Now().date(), p.Panel);
    p.End = new QDateEdit(Now().date(), p.Panel);
    for (QDateEdit* edit : {p.Begin, p.End}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(StationSettings ? StationSettings->GetDateDisplayFormat() : QStringLiteral("yyyy-MM-dd"));
        row->addWidget(edit);
    }
    p.IgnoreYear = new QCheckBox(QStringLiteral("Ignore year"), p.Panel);
    row->addWidget(p.IgnoreYear);
    p.Panel->hide();
    return p;
}

} // namespace

TFmSearchContacts::TFmSearchContacts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmSearchContacts"));
    setWindowTitle(QStringLiteral("Search Contacts"));
    setProperty("HelpFile", QStringLiteral("w_search.htm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Conditions"), this);
    box->setObjectName(QStringLiteral("TntGroupBox1"));
    auto* form = new QFormLayout(box);
    EdName = new QLineEdit(box);
    EdNotes = new QLineEdit(box);
    form->addRow(QStringLiteral("Names"), EdName);
    form->addRow(QStringLiteral("Notes"), EdNotes);

    // Makes one condition row. The combo and the text box are written straight into the members
    // passed by reference, while the date parts come back in the struct. Text box and date panel
    // share the row, and FieldChanged shows one of them at a time.
    auto fieldRow = [&](const QString& label, QComboBox*& combo, QLineEdit*& text, const QString& suffix) {
        combo = new QComboBox(box);
        combo->setEditable(true);
        // A field name typed by hand stays in the edit line; Enter does not add it to the list of
        // names.
        combo->setInsertPolicy(QComboBox::NoInsert);
        text = new QLineEdit(box);
        const TDatePanel panel = MakeDatePanel(box, suffix);
        auto* row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(text, 2);
        row->addWidget(panel.Panel, 2);
        form->addRow(label, row);
        return panel;
    };
    const TDatePanel p1 = fieldRow(QStringLiteral("Field 1"), LkField, EdText, QStringLiteral("1"));
    Panel1 = p1.Panel, EdDateBegin = p1.Begin, EdDateEnd = p1.End, ChkIgnoreYear = p1.IgnoreYear;
    const TDatePanel p2 = fieldRow(QStringLiteral("Field 2"), LkField2, EdText2, QStringLiteral("2"));
    Panel2 = p2.Panel, EdDateBegin2 = p2.Begin, EdDateEnd2 = p2.End, ChkIgnoreYear2 = p2.IgnoreYear;

    // A widget of its own, so that SetDataSources can hide the whole category row at once. Adding
    // the three controls to its layout makes them its children, though they are created with the
    // group box as parent.
    CategoryConditions = new QWidget(box);
    CategoryConditions->setObjectName(QStringLiteral("CategoryConditions"));
    auto* categoryRow = new QHBoxLayout(CategoryConditions);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    cbxAny = new QComboBox(box);
    // The order counts: Conditions reads index 0 as matching any category.
    cbxAny->addItems({QStringLiteral("Any"), QStringLiteral("All")});
    btnCategories = new QPushButton(QStringLiteral("Categories"), box);
    // Set by hand for the initial choice, as the connection that changes this text with the box is
    // made further down.
    btnCategories->setToolTip(TranslateText(QStringLiteral("matching any of the selected categories")));
    edCategories = new QLineEdit(box);
    edCategories->setReadOnly(true);
    categoryRow->addWidget(cbxAny);
    categoryRow->addWidget(btnCategories);
    categoryRow->addWidget(edCategories, 1);
    form->addRow(QString(), CategoryConditions);
    ComboRange = new QComboBox(box);
    // The entries must stay in the order of TSearchKind, because Kind casts the index to it; the
    // same index is what SearchBoth stores.
    ComboRange->addItems({QStringLiteral("Search people only"), QStringLiteral("Search companies only"),
                          QStringLiteral("Search both")});
    form->addRow(QStringLiteral("Range:"), ComboRange);
    layout->addWidget(box);

    A_Search = new QAction(QStringLiteral("&Search"), this);
    A_Clear = new QAction(QStringLiteral("Cl&ear"), this);
    A_Clear->setToolTip(QStringLiteral("Clear conditions"));
    A_Edit = new QAction(QStringLiteral("Edit"), this);
    A_Edit->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    A_Edit->setToolTip(QStringLiteral("Edit Contact"));
    A_Categories = new QAction(QStringLiteral("Categories"), this);
    A_Categories->setToolTip(QStringLiteral("Define categories of selected contacts"));
    A_Categories->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    A_Delete = new QAction(QStringLiteral("Delete"), this);
    A_Delete->setToolTip(QStringLiteral("Delete selected contacts"));
    A_Delete->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
    A_SelectAll = new QAction(QStringLiteral("Select All"), this);
    A_SelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    A_ContactsModifiedBetween = new QAction(QStringLiteral("Contacts modified between period"), this);
    A_ContactsCreatedBetween = new QAction(QStringLiteral("Contacts created between period"), this);
    A_ContactsWithoutCategory = new QAction(QStringLiteral("Contacts without category assigned"), this);
    const std::pair<QAction*, const char*> named[] = {
        {A_Search, "A_Search"}, {A_Clear, "A_Clear"}, {A_Edit, "A_Edit"}, {A_Categories, "A_Categories"},
        {A_Delete, "A_Delete"}, {A_SelectAll, "A_SelectAll"}, {A_ContactsModifiedBetween, "A_ContactsModifiedBetween"},
        {A_ContactsCreatedBetween, "A_ContactsCreatedBetween"}, {A_ContactsWithoutCategory, "A_ContactsWithoutCategory"}};
    for (auto [action, name] : named) {
        action->setObjectName(QString::fromLatin1(name));
        // The keys work while the focus is in this window or one of its children, so Ctrl+A or
        // Alt+Delete pressed elsewhere does not reach this list. Adding the action to the window
        // is what makes its shortcut live.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Nothing is listed yet; AfterRun enables both once a search for a single kind has found rows.
    A_Categories->setEnabled(false);
    A_Delete->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    BnSearch = new QPushButton(QStringLiteral("&Search"), this);
    BnClear = new QPushButton(QStringLiteral("Cl&ear"), this);
    auto* quick = new QPushButton(QStringLiteral("Quick Search"), this);
    quick->setObjectName(QStringLiteral("JvSpeedButton1"));
    auto* menu = new QMenu(quick);
    menu->setObjectName(QStringLiteral("PmSearch"));
    menu->addActions({A_ContactsModifiedBetween, A_ContactsCreatedBetween, A_ContactsWithoutCategory});
    quick->setMenu(menu);
    BnClose = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* b : {BnSearch, BnClear, quick, BnClose}) buttons->addWidget(b);
    layout->addLayout(buttons);
    LstPeople = new QListWidget(this);
    // Rows take their place by text as they are added, so the order of the search result does not
    // decide the order shown.
    LstPeople->setSortingEnabled(true);
    LstPeople->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstPeople->setContextMenuPolicy(Qt::CustomContextMenu);
    PmList = new QMenu(this);
    PmList->setObjectName(QStringLiteral("PmList"));
    PmList->addAction(A_Categories);
    PmList->addAction(A_Edit);
    PmList->addSeparator();
    PmList->addAction(A_Delete);
    PmList->addSeparator();
    PmList->addAction(A_SelectAll);
    connect(LstPeople, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PmList->popup(LstPeople->viewport()->mapToGlobal(at)); });
    if (StationSettings && !StationSettings->GetContactListFontName().isEmpty())
        LstPeople->setFont(QFont(ShownFontFamily(StationSettings->GetContactListFontName())));
    GiveRowsRoomForMarks(LstPeople);
    layout->addWidget(LstPeople, 1);

    connect(A_Search, &QAction::triggered, this, [this] { Search(); });
    connect(A_Clear, &QAction::triggered, this, [this] { ClearConditions(); });
    connect(A_Edit, &QAction::triggered, this, [this] { OpenCurrent(); });
    connect(A_ContactsWithoutCategory, &QAction::triggered, this, [this] { SearchWithoutCategory(); });
    connect(A_ContactsModifiedBetween, &QAction::triggered, this, [this] { SearchModifiedBetween(); });
    connect(A_ContactsCreatedBetween, &QAction::triggered, this, [this] { SearchCreatedBetween(); });
    connect(A_Categories, &QAction::triggered, this, [this] { DefineCategoriesOfSelected(); });
    connect(A_Delete, &QAction::triggered, this, [this] { DeleteSelected(); });
    connect(A_SelectAll, &QAction::triggered, LstPeople, &QListWidget::selectAll);
    connect(LstPeople, &QListWidget::itemClicked, this, [this] {
        if (StationSettings && StationSettings->QuickViewShown) QuickViewCurrent();
    });
    connect(BnSearch, &QPushButton::clicked, A_Search, &QAction::trigger);
    connect(BnClear, &QPushButton::clicked, A_Clear, &QAction::trigger);
    // Inside an MDI area the parent is the subwindow, and that is closed so that its frame goes
    // too. Standing alone, the cast gives null and the window closes itself.
    connect(BnClose, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
        else close();
    });
    connect(btnCategories, &QPushButton::clicked, this, [this] { PickCategories(); });
    // Fires for typed text as well as for a picked entry, so the row switches between text and
    // dates while a name is being typed.
    connect(LkField, &QComboBox::currentTextChanged, this, [this] { FieldChanged(1); });
    connect(LkField2, &QComboBox::currentTextChanged, this, [this] { FieldChanged(2); });
    // Emitted for the user's choice and not when code sets the index. Setting the range from code
    // therefore neither empties the list nor overwrites the stored range.
    connect(ComboRange, &QComboBox::activated, this, [this](int index) { RangeChanged(index); });
    connect(cbxAny, &QComboBox::currentIndexChanged, this, [this](int index) {
        btnCategories->setToolTip(TranslateText(index == 0 ? QStringLiteral("matching any of the selected categories")
                                                           : QStringLiteral("matching all selected categories")));
    });
    connect(LstPeople, &QListWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
    // Enter in a condition box searches.
    for (QLineEdit* box : {EdName, EdNotes, EdText, EdText2})
        connect(box, &QLineEdit::returnPressed, A_Search, &QAction::trigger);
    // Alt+S searches here, not the main window's Searches menu (Alt+E, Alt+C alike).
    OwnMnemonicsFirst(this);
}

void TFmSearchContacts::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as its Close button does.
    if (event->key() == Qt::Key_Escape) {
        // Goes through the button, so that the MDI case is handled in one place.
        BnClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFmSearchContacts::SetDataSources(IContactSearches* Searches_, IContactLists* Lists_,
                                       IContactDeletion* Deletion_) {
    Searches = Searches_;
    Lists = Lists_;
    Deletion = Deletion_;
    // The category row goes away when the search source does not search by category; without a
    // source it stays visible.
    CategoryConditions->setVisible(!Searches || Searches->SearchesByCategory());
}

void TFmSearchContacts::SetFormFactory(IListForms* Factory) {
    FormFactory = Factory;
    if (!Searches) return;
    QStringList names = Searches->SearchFieldNames();
    names.sort(Qt::CaseInsensitive);
    for (QComboBox* combo : {LkField, LkField2}) {
        // Keeps FieldChanged from running for each step of the refill, which would look up the
        // type of names nobody chose.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(names);
        // Filling an empty combo box selects its first entry. Without this reset the window would
        // open with a field condition already chosen.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    // The stored range is only shown: what a change of range enables or
    // disables happens when the user changes it, so with both kinds stored
    // the search without category still answers why it does not run.
    const QSignalBlocker block(ComboRange);
    // A stored number outside the three entries is brought to the nearest one: 5 becomes 2, -3
    // becomes 0.
    if (StationSettings) ComboRange->setCurrentIndex(qBound(0, StationSettings->SearchBoth, 2));
}

// The range as an enum value. An index of -1, a box with nothing selected, counts as 0.
TSearchKind TFmSearchContacts::Kind() const { return TSearchKind(qBound(0, ComboRange->currentIndex(), 2)); }

// Takes a snapshot of the widgets for SearchContacts. For each field both the text and the dates
// go along, whichever editor is hidden; the type found by FieldChanged travels with them to tell
// the conditions apart.
TContactSearchConditions TFmSearchContacts::Conditions() const {
    TContactSearchConditions c;
    c.LevelMask = StationSettings ? StationSettings->LevelMask : 1;
    if (StationSettings) c.DateFormat = StationSettings->GetDateDisplayFormat();
    c.Name = EdName->text();
    c.Notes = EdNotes->text();
    c.Field1 = {LkField->currentText(), Field1Type, EdText->text(), EdDateBegin->date(), EdDateEnd->date(),
                ChkIgnoreYear->isChecked()};
    c.Field2 = {LkField2->currentText(), Field2Type, EdText2->text(), EdDateBegin2->date(), EdDateEnd2->date(),
                ChkIgnoreYear2->isChecked()};
    c.CategoryIds = CategoryIds;
    c.MatchAny = cbxAny->currentIndex() == 0;
    c.Kind = Kind();
    return c;
}

// Looks up the type of the field named in row 1 or 2, remembers it for Conditions and shows the
// matching editor. With "bday", for example, the date panel appears and the text box hides;
// without a search source the type is "any" and the text box stays. Hiding does not empty an
// editor.
void TFmSearchContacts::FieldChanged(int Condition) {
    QComboBox* combo = Condition == 1 ? LkField : LkField2;
    QString& type = Condition == 1 ? Field1Type : Field2Type;
    type = Searches ? Searches->SearchFieldType(combo->currentText()) : QStringLiteral("any");
    const bool isDate = type == QLatin1String("date") || type == QLatin1String("bday");
    (Condition == 1 ? Panel1 : Panel2)->setVisible(isDate);
    (Condition == 1 ? EdText : EdText2)->setVisible(!isDate);
}

// Empties names, notes and both field rows. The range, the picked categories, the dates and the
// Ignore year boxes keep their values, and the listed rows stay too.
void TFmSearchContacts::ClearConditions() {
    EdName->clear();
    EdNotes->clear();
    for (QComboBox* combo : {LkField, LkField2}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    EdText->clear();
    EdText2->clear();
    // Emptying a combo box runs FieldChanged only if its text really changes. Setting type and
    // visibility here gives the same state in either case, and whatever type the source reports
    // for an empty name.
    Field1Type = Field2Type = QStringLiteral("any");
    Panel1->hide();
    Panel2->hide();
    EdText->show();
    EdText2->show();
}

// True when the search covered people and companies together. AfterRun sets that flag during Run;
// without a search source Run returns at once and the flag keeps its previous value.
bool TFmSearchContacts::Search() {
    Run([&](IContactSearches& s) { return s.SearchContacts(Conditions()); });
    return BothKinds;
}

void TFmSearchContacts::SearchWithoutCategory() {
    ClearConditions();
    // Tested after the conditions are cleared, so they are gone even when the message is shown.
    // The rows of the last search stay.
    if (Kind() == TSearchKind::Both) {
        ShowMessageDlg(TranslateText(QStringLiteral("Please select either People range or Companies range")),
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    Run([&](IContactSearches& s) { return s.SearchWithoutCategory(Kind()); });
}

// Runs one search, given as a function, and replaces the rows with its hits. Without a search
// source it does nothing, leaving rows and commands as they were.
void TFmSearchContacts::Run(const std::function<QList<TContactSearchHit>(IContactSearches&)>& Search) {
    if (!Searches) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the function is left by any way, an exception included.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The search finishes before the list is cleared, so the old rows are still there if it
    // throws.
    const QList<TContactSearchHit> hits = Search(*Searches);
    LstPeople->setUpdatesEnabled(false);
    LstPeople->clear();
    for (const TContactSearchHit& hit : hits) {
        // A company named Bakery is listed as "* Bakery". The mark is part of the row's text, so
        // it counts in sorting and Hits passes it on with the name.
        auto* item = new QListWidgetItem(hit.IsCompany ? QStringLiteral("* ") + hit.FullName : hit.FullName);
        item->setData(kIdRole, hit.Id);
        item->setData(kIsCompanyRole, hit.IsCompany);
        LstPeople->addItem(item);
    }
    LstPeople->setUpdatesEnabled(true);
    AfterRun(!hits.isEmpty());
}

// Categories and deletion need rows of a single kind: three people found enable both, while three
// hits of a search for both kinds leave both disabled.
void TFmSearchContacts::AfterRun(bool HasRows) {
    const bool single = Kind() != TSearchKind::Both;
    A_Categories->setEnabled(single && HasRows);
    A_Delete->setEnabled(single && HasRows);
    BothKinds = !single;
}

void TFmSearchContacts::RangeChanged(int Index) {
    // The old rows belong to the former range. Left standing, they would be treated as the new
    // kind by DefineCategoriesOfSelected and DeleteSelected, which go by Kind.
    LstPeople->clear();
    if (StationSettings) StationSettings->SearchBoth = Index;
    const bool single = Index != int(TSearchKind::Both);
    A_ContactsWithoutCategory->setEnabled(single);
    A_Categories->setEnabled(single);
    btnCategories->setEnabled(single);
    // Categories cannot be picked for both kinds at once, so the choice is dropped; otherwise
    // Conditions would go on sending ids that the window no longer lets the user change.
    if (!single) {
        CategoryIds.clear();
        CategoryNames.clear();
        edCategories->clear();
    }
}

void TFmSearchContacts::PickCategories() {
    if (!FormFactory) return;
    // The flag asks for company categories instead of people's. The read-only box merely shows the
    // names, such as "Family, Work"; the search uses CategoryIds.
    if (FormFactory->PickCategories(CategoryIds, CategoryNames, Kind() == TSearchKind::Companies))
        edCategories->setText(CategoryNames.join(QStringLiteral(", ")));
}

void TFmSearchContacts::OpenCurrent() {
    QListWidgetItem* item = LstPeople->currentItem();
    if (!item || !FormFactory) return;
    const qint64 id = item->data(kIdRole).toLongLong();
    bool isCompany = false;
    // Asks the data which editor fits the id; when the lookup fails, nothing opens.
    if (!Lists || !Lists->GetIsCompany(id, isCompany)) return;
    if (isCompany) FormFactory->ShowCompany(id);
    else FormFactory->ShowPerson(id);
}

// Walks the rows from the top, so the ids come in the order shown and not in the order of
// selection.
QStringList TFmSearchContacts::SelectedIds() {
    QStringList ids;
    for (int row = 0; row < LstPeople->count(); ++row)
        if (LstPeople->item(row)->isSelected()) ids << QString::number(LstPeople->item(row)->data(kIdRole).toLongLong());
    return ids;
}

QStringList TFmSearchContacts::ListedIds() {
    QStringList ids;
    for (int row = 0; row < LstPeople->count(); ++row)
        ids << QString::number(LstPeople->item(row)->data(kIdRole).toLongLong());
    return ids;
}

qint64 TFmSearchContacts::CurrentId() {
    QListWidgetItem* item = LstPeople->currentItem();
    // -1 stands for no current row.
    return item ? item->data(kIdRole).toLongLong() : -1;
}

void TFmSearchContacts::QuickViewCurrent() {
    if (!FormFactory) return;
    // With no rows the person editor is called with -1, the id that starts a new contact.
    if (LstPeople->count() == 0) FormFactory->ShowPerson(-1);
    else FormFactory->QuickViewContact(CurrentId());
}

void TFmSearchContacts::SearchModifiedBetween() {
    QDate first, last;
    // The period is asked for first, so cancelling leaves the conditions and the rows untouched.
    // They are cleared afterwards because this search uses the period and the range alone.
    if (!FormFactory || !FormFactory->ChoosePeriod(first, last)) return;
    ClearConditions();
    Run([&](IContactSearches& s) { return s.SearchModifiedBetween(first, last, Kind()); });
}

void TFmSearchContacts::SearchCreatedBetween() {
    QDate first, last;
    if (!FormFactory || !FormFactory->ChoosePeriod(first, last)) return;
    ClearConditions();
    Run([&](IContactSearches& s) { return s.SearchCreatedBetween(first, last, Kind()); });
}

// Searches people by one date field over a span with the year ignored, set up in the visible
// widgets so that the user can see and refine it. As the range is a single kind, the result is
// false once the search has run.
bool TFmSearchContacts::SearchByDate(const QString& FieldName, QDate DateBegin, QDate DateEnd) {
    ClearConditions();
    {
        const QSignalBlocker block(ComboRange);
        ComboRange->setCurrentIndex(int(TSearchKind::People));
    }
    EdDateBegin->setDate(DateBegin);
    EdDateEnd->setDate(DateEnd);
    ChkIgnoreYear->setChecked(true);
    {
        // The steps below change the text more than once; FieldChanged is called a single time
        // afterwards, with the final name.
        const QSignalBlocker block(LkField);
        LkField->setEditText(FieldName);
        // A name not in the list gives -1, and selecting -1 empties the edit line. That is why the
        // name is written again below.
        LkField->setCurrentIndex(LkField->findText(FieldName));
        if (LkField->currentIndex() < 0) LkField->setEditText(FieldName);
    }
    FieldChanged(1);
    return Search();
}

// Copies id and text of the rows in list order, so callers can go on after the rows or the
// selection change.
QList<TSearchHit> TFmSearchContacts::Hits(bool SelectedOnly) const {
    QList<TSearchHit> hits;
    for (int row = 0; row < LstPeople->count(); ++row) {
        const QListWidgetItem* item = LstPeople->item(row);
        if (!SelectedOnly || item->isSelected()) hits.append({item->data(kIdRole).toLongLong(), item->text()});
    }
    return hits;
}

bool TFmSearchContacts::GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails,
                                  bool SelectedOnly) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = HitEmails(Hits(SelectedOnly), Lists, NamesWithoutEmail, Names, Emails);
    QApplication::restoreOverrideCursor();
    // The selection goes after the hits are taken, also when the whole list was asked for.
    LstPeople->clearSelection();
    return found;
}

std::unique_ptr<QStringList> TFmSearchContacts::ContactsAsText(bool SelectedOnly) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QStringList> lines = HitsAsText(Hits(SelectedOnly), Lists);
    QApplication::restoreOverrideCursor();
    LstPeople->clearSelection();
    return lines;
}

void TFmSearchContacts::DefineCategoriesOfSelected() {
    const QStringList ids = SelectedIds();
    if (ids.isEmpty() || !FormFactory) return;
    FormFactory->DefineCategoriesOfContacts(ids, Kind() == TSearchKind::Companies);
    LstPeople->clearSelection();
}

void TFmSearchContacts::DeleteSelected() {
    // Taken before any dialog opens; it gives the number to confirm and the ids to compare with
    // the editors.
    const QList<TSearchHit> chosen = Hits(true);
    if (chosen.isEmpty() || !Deletion) return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you going to delete contacts (total: %d) ?"))
                           .replace(QStringLiteral("%d"), QString::number(chosen.size())),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // An editor may hold one of these contacts: it starts a new contact
    // first, and when the user keeps the old one, nothing is deleted.
    QList<qint64> held;
    if (FormFactory) {
        // The range decides which editors are asked: people leave the company editor alone,
        // companies the person editor, and both kinds ask the two. The id read back is what the
        // editor holds after the request.
        if (Kind() != TSearchKind::Companies)
            if (TFmPeople* editor = FormFactory->ShowPerson(-1)) held << editor->GetContactId();
        if (Kind() != TSearchKind::People)
            if (TFmCompany* editor = FormFactory->ShowCompany(-1)) held << editor->GetContactId();
    }
    // One contact still held stops the whole deletion. With 12 and 15 chosen and 15 kept in the
    // editor, 12 is not deleted either.
    for (const TSearchHit& hit : chosen)
        if (held.contains(hit.Id)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int failed = 0;
    // Runs from the last row up, because deleting an item takes its row out of the list and moves
    // the later ones. Going down with rows 1 and 2 selected, deleting 1 would move 2 into its
    // place and the loop would pass over it.
    for (int row = LstPeople->count() - 1; row >= 0; --row) {
        QListWidgetItem* item = LstPeople->item(row);
        if (!item->isSelected()) continue;
        // The row goes only when its contact was deleted; a failed one stays listed and selected,
        // and is counted for the message.
        if (Deletion->DeleteContact(true, TContactId(item->data(kIdRole).toLongLong()))) delete item;
        else ++failed;
    }
    // Restored before the message box, which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (failed > 0)
        ShowMessageDlg(TranslateText(QStringLiteral("Some contacts could not be deleted (total: %d)."))
                           .replace(QStringLiteral("%d"), QString::number(failed)),
                       TMsgDlgType::mtWarning, mbOK);
}
