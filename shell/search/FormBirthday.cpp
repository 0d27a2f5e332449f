/*
 * Searches a contact field for birthdays within a span of the year and lists the hits with their
 * ages. ApplyPeriod turns the chosen period into the four month and day lists, Span reads them
 * back, and SearchBirthdays asks Searches for the hits and fills TheGrid. The lists hold the span
 * between these steps, so they must be set before SearchFromLists runs. Each row carries its
 * contact's id, which the opening, quick view and email methods read from it.
 */
#include "search/FormBirthday.h"

#include "search/ContactSearch.h"
#include "forms/IntfFormFactory.h"
#include "base/Clock.h"
#include "data/IntfContactLists.h"
#include "data/IntfContactSearches.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The id is stored under this role in the name column; code that reads a row's id must use the
// same column and role.
constexpr int kIdRole = Qt::UserRole;

// A hit row; sorted by the rules of its grid's sort column.
class TBirthdayItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item outside a tree has no sort column to ask for and is compared by name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column > TFmBirthday::ColAge) return QTreeWidgetItem::operator<(other);
        // Only the name and birthday texts are passed on. The age column is ordered by birthday
        // too, because as texts "10" would come before "9".
        return BirthdayRowBefore(column, {text(0), text(1)}, {other.text(0), other.text(1)});
    }
};

QComboBox* NumberList(QWidget* parent, int count) {
    auto* combo = new QComboBox(parent);
    // The entry at index i shows i + 1, which ApplyPeriod, Span and SearchBetween rely on when
    // they convert.
    for (int i = 1; i <= count; ++i) combo->addItem(QString::number(i));
    return combo;
}

} // namespace

TFmBirthday::TFmBirthday(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmBirthday"));
    setWindowTitle(QStringLiteral("Search Birthday"));
    setProperty("HelpFile", QStringLiteral("w_search.htm"));
    // The form deletes itself when closed, so a pointer kept to it does not outlast the window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 400);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    EdField = new QLineEdit(this);
    EdPeriod = new QComboBox(this);
    // The order must be that of TBirthdayPeriod, since ApplyPeriod casts the index of the chosen
    // item to it.
    EdPeriod->addItems({QStringLiteral("This Month"), QStringLiteral("Next Month"), QStringLiteral("This Week"),
                        QStringLiteral("Next Week"), QStringLiteral("Today"), QStringLiteral("Tomorrow")});
    grid->addWidget(new QLabel(QStringLiteral("Birthday Field"), this), 0, 0);
    grid->addWidget(EdField, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Period"), this), 0, 3);
    grid->addWidget(EdPeriod, 0, 4, 1, 2);
    EdMonth1 = NumberList(this, 12);
    // Both day lists go to 31 for any month, as PeriodSpan ends its months on day 31.
    EdDay1 = NumberList(this, 31);
    EdMonth2 = NumberList(this, 12);
    EdDay2 = NumberList(this, 31);
    grid->addWidget(new QLabel(QStringLiteral("Month"), this), 1, 0);
    grid->addWidget(EdMonth1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Day"), this), 1, 2);
    grid->addWidget(EdDay1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Month"), this), 2, 0);
    grid->addWidget(EdMonth2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Day"), this), 2, 2);
    grid->addWidget(EdDay2, 2, 3);
    ChkAge = new QCheckBox(QStringLiteral("Count age upon today"), this);
    ChkAge->setChecked(true);
    ChkAge->setToolTip(QStringLiteral("Count age upon today.\nIf unchecked, count upon the end of the period."));
    grid->addWidget(ChkAge, 3, 0, 1, 4);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    BnSearch = new QPushButton(QStringLiteral("&Search"), this);
    BnEdit = new QPushButton(QStringLiteral("E&dit"), this);
    TntButton1 = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* b : {BnSearch, BnEdit, TntButton1}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    TheGrid = new QTreeWidget(this);
    TheGrid->setRootIsDecorated(false);
    TheGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TheGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TheGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TheGrid->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Birthday"), QStringLiteral("Age")});
    TheGrid->setColumnWidth(ColName, 200);
    TheGrid->setColumnWidth(ColBirthday, 140);
    TheGrid->setColumnWidth(ColAge, 100);
    TheGrid->header()->setSectionsClickable(true);
    layout->addWidget(TheGrid, 1);

    // Without StationSettings the field name starts empty and the grid keeps its default font.
    if (StationSettings) {
        EdField->setText(StationSettings->BirthdayField);
        if (!StationSettings->GetContactListFontName().isEmpty())
            TheGrid->setFont(QFont(ShownFontFamily(StationSettings->GetContactListFontName())));
    }

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so code
    // that sets the period calls ApplyPeriod itself.
    connect(EdPeriod, &QComboBox::activated, this, [this] { ApplyPeriod(); });
    connect(BnSearch, &QPushButton::clicked, this, [this] { SearchFromLists(); });
    connect(BnEdit, &QPushButton::clicked, this, [this] { OpenSelected(); });
    connect(TntButton1, &QPushButton::clicked, this, [this] {
        // In an MDI area the form sits inside a QMdiSubWindow, and that frame is what gets closed;
        // elsewhere the form is its own window.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
        else close();
    });
    CloseOnEscape(this, TntButton1);
    // Alt+S searches here, not the main window's Searches menu (Alt+D, Alt+C alike).
    OwnMnemonicsFirst(this);
    connect(TheGrid, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(TheGrid, &QTreeWidget::itemClicked, this, [this] {
        if (StationSettings && StationSettings->QuickViewShown) QuickViewCurrent();
    });
    connect(TheGrid->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

void TFmBirthday::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show chooses This Month; showing the window again leaves the period and the
    // lists as they are.
    if (Shown) return;
    Shown = true;
    EdPeriod->setCurrentIndex(int(TBirthdayPeriod::ThisMonth));
    ApplyPeriod();
}

void TFmBirthday::ApplyPeriod() {
    // Index -1 means no named period, as SearchBetween sets it; the lists then keep their numbers.
    if (EdPeriod->currentIndex() < 0) return;
    const TBirthdaySpan span = PeriodSpan(TBirthdayPeriod(EdPeriod->currentIndex()), Now().date());
    // Indexes start at 0 and the numbers at 1, so day 31 is chosen by index 30.
    EdMonth1->setCurrentIndex(span.Month1 - 1);
    EdDay1->setCurrentIndex(span.Day1 - 1);
    EdMonth2->setCurrentIndex(span.Month2 - 1);
    EdDay2->setCurrentIndex(span.Day2 - 1);
}

TBirthdaySpan TFmBirthday::Span() const {
    // The reverse of the step in ApplyPeriod: index 30 of a day list reads as 31. A list with
    // nothing chosen has index -1 and reads as 0.
    return {EdMonth1->currentIndex() + 1, EdDay1->currentIndex() + 1, EdMonth2->currentIndex() + 1,
            EdDay2->currentIndex() + 1};
}

void TFmBirthday::SearchBirthdays(const QString& FieldName, int Month1, int Day1, int Month2, int Day2) {
    if (!Searches) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back however the method ends, also when the search raises an
    // exception.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QList<TQuickSearchHit> hits = Searches->BirthdaysBetween(FieldName, Month1, Day1, Month2, Day2);
    const QDate today = Now().date();
    // With today 10 March 2024, a span ending 31 March and a birth on 20 March 1990, the age is 33
    // when ChkAge is checked and 34 when it is not.
    const QDate reference = ChkAge->isChecked() ? today : SpanEndInYear(Month2, Day2, today.year());
    const QString format = StationSettings ? StationSettings->GetDateDisplayFormat() : QStringLiteral("yyyy-MM-dd");
    TheGrid->setUpdatesEnabled(false);
    TheGrid->clear();
    for (const TQuickSearchHit& hit : hits) {
        // A text that does not match the display format gives an invalid date and so no age. The
        // row is still listed, with its age cell empty.
        const std::optional<int> age = AgeAt(QDate::fromString(hit.FieldValue.trimmed(), format), reference);
        // Constructing the item with TheGrid adds it as a row and gives it to the grid, whose
        // clear() deletes it at the next search.
        auto* item = new TBirthdayItem(TheGrid, {hit.FullName, hit.FieldValue, age ? QString::number(*age) : QString()});
        item->setData(ColName, kIdRole, hit.Id);
    }
    TheGrid->setUpdatesEnabled(true);
}

int TFmBirthday::SearchFromLists() {
    const TBirthdaySpan span = Span();
    SearchBirthdays(EdField->text(), span.Month1, span.Day1, span.Month2, span.Day2);
    return TheGrid->topLevelItemCount();
}

void TFmBirthday::BringUp(bool ToFront) {
    // Inside an MDI area the frame is the subwindow around the form, and state, show and raise
    // must go to it.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    // Clears only the minimized bit, so a maximized window stays maximized.
    frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
    frame->show();
    // A search without hits shows the window but does not activate or raise it.
    if (!ToFront) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    frame->raise();
}

int TFmBirthday::SearchByPeriod(const QString& PeriodName) {
    // An unknown name leaves the current period chosen, and the search runs with that one.
    if (const std::optional<TBirthdayPeriod> period = PeriodByName(PeriodName))
        EdPeriod->setCurrentIndex(int(*period));
    ApplyPeriod();
    const int found = SearchFromLists();
    BringUp(found > 0);
    return found;
}

int TFmBirthday::SearchBetween(int Month1, int Day1, int Month2, int Day2) {
    // The numbers come from the caller and need not fit a named period, so none is shown as
    // chosen.
    EdPeriod->setCurrentIndex(-1);
    EdMonth1->setCurrentIndex(Month1 - 1);
    EdDay1->setCurrentIndex(Day1 - 1);
    EdMonth2->setCurrentIndex(Month2 - 1);
    EdDay2->setCurrentIndex(Day2 - 1);
    const int found = SearchFromLists();
    BringUp(found > 0);
    return found;
}

void TFmBirthday::SortByColumn(int Column) {
    SortColumn = Column;
    // The order is ascending on each click, so a second click does not reverse it;
    // BirthdayRowBefore itself puts the latest birthday first for the age column.
    TheGrid->sortItems(Column, Qt::AscendingOrder);
}

void TFmBirthday::OpenSelected() {
    const QList<QTreeWidgetItem*> selected = TheGrid->selectedItems();
    // The current row can be unselected, for example after a Ctrl+click, so it is taken only when
    // selected. Otherwise the first selected row is opened, and with no selection nothing happens.
    QTreeWidgetItem* item = TheGrid->currentItem() && TheGrid->currentItem()->isSelected()
                                ? TheGrid->currentItem()
                                : (selected.isEmpty() ? nullptr : selected.first());
    if (item && FormFactory) FormFactory->ShowPerson(item->data(ColName, kIdRole).toLongLong());
}

QStringList TFmBirthday::SelectedIds() {
    QStringList ids;
    // Walking the rows gives the ids in the order shown in the grid, not in the order of
    // selection.
    for (int row = 0; row < TheGrid->topLevelItemCount(); ++row)
        if (TheGrid->topLevelItem(row)->isSelected())
            ids << QString::number(TheGrid->topLevelItem(row)->data(ColName, kIdRole).toLongLong());
    return ids;
}

QStringList TFmBirthday::ListedIds() {
    QStringList ids;
    for (int row = 0; row < TheGrid->topLevelItemCount(); ++row)
        ids << QString::number(TheGrid->topLevelItem(row)->data(ColName, kIdRole).toLongLong());
    return ids;
}

qint64 TFmBirthday::CurrentId() {
    QTreeWidgetItem* item = TheGrid->currentItem();
    // The current row need not be selected; -1 stands for no current row.
    return item ? item->data(ColName, kIdRole).toLongLong() : -1;
}

bool TFmBirthday::GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails, bool SelectedOnly) {
    QList<TSearchHit> hits;
    for (int row = 0; row < TheGrid->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = TheGrid->topLevelItem(row);
        // The name goes along as the hit's text, which HitEmails adds to NamesWithoutEmail when
        // the contact has no address.
        if (!SelectedOnly || item->isSelected()) hits.append({item->data(ColName, kIdRole).toLongLong(), item->text(0)});
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = HitEmails(hits, Lists, NamesWithoutEmail, Names, Emails);
    QApplication::restoreOverrideCursor();
    // The selection is cleared whether or not an address was found, so SelectedIds is empty
    // afterwards.
    TheGrid->clearSelection();
    return found;
}

void TFmBirthday::QuickViewCurrent() {
    // An empty grid leaves the quick view untouched; with rows but no current one, the id passed
    // on is -1.
    if (TheGrid->topLevelItemCount() == 0 || !FormFactory) return;
    FormFactory->QuickViewContact(CurrentId());
}
