#include "search/FormQuickSearch.h"

#include "data/ContactLookups.h"
#include "data/SearchStore.h"
#include "forms/BusyCursor.h"
#include "forms/IntfFormFactory.h"
#include "data/IntfContactLists.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

static_assert(TFmQuickSearch::FirstHits == TContactLookups::QuickSearchScreenful);

namespace {
// Hits listed per idle turn, and how long one turn may read for them, so
// that typing goes on unhindered however far apart the hits lie.
constexpr int kIdleHits = 500;
constexpr int kIdleMillis = 12;
} // namespace

TFmQuickSearch::TFmQuickSearch(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmQuickSearch"));
    setWindowTitle(QStringLiteral("Quick Search"));
    setProperty("HelpFile", QStringLiteral("w_search.htm"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("Any Field"), QStringLiteral("Phone"), QStringLiteral("Email"),
                         QStringLiteral("Address")});
    EdSearch = new QLineEdit(this);
    LstPeople = new QListWidget(this);
    // Every hit is one line of one font: the list need not measure each of
    // the thousands a search may list.
    LstPeople->setUniformItemSizes(true);
    LstPeople->setFont(QFont(ShownFontFamily(StationSettings && !StationSettings->GetContactListFontName().isEmpty()
                                                 ? StationSettings->GetContactListFontName()
                                                 : QStringLiteral("Times New Roman"))));
    layout->addWidget(ComboBox1);
    layout->addWidget(EdSearch);
    layout->addWidget(LstPeople, 1);
    EdSearch->installEventFilter(this);
    LstPeople->installEventFilter(this);
    connect(EdSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() >= 2) RunQuickSearch(text);
    });
    connect(LstPeople, &QListWidget::itemDoubleClicked, this, [this] { OpenHit(); });
    // Another mode chosen in the box: the text is searched in it, or the old hits go.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        if (EdSearch->text().size() >= 2) RunQuickSearch(EdSearch->text());
        else ClearHits();
        EdSearch->setFocus();
    });
}

void TFmQuickSearch::TakeModeKeys() {
    // The commands that open this window in its modes, as the main window names them.
    static const char* const kModeCommands[] = {"A_SearchAnyField", "A_SearchPhone", "A_SearchEmail", "A_SearchAddress"};
    for (int mode = AnyField; mode <= Address; ++mode) {
        if (!ModeKeys[mode]) {
            ModeKeys[mode] = new QAction(this);
            ModeKeys[mode]->setShortcutContext(Qt::WindowShortcut);
            addAction(ModeKeys[mode]);
            connect(ModeKeys[mode], &QAction::triggered, this, [this, mode] { StartSearch(mode); });
        }
        QList<QKeySequence> keys;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == this) continue;
            if (const auto* command = window->findChild<QAction*>(QLatin1String(kModeCommands[mode]))) {
                keys = command->shortcuts();
                break;
            }
        }
        ModeKeys[mode]->setShortcuts(keys);
    }
}

void TFmQuickSearch::StartSearch(int Mode) {
    TakeModeKeys();
    // The hits of another mode are no answer in this one.
    if (ComboBox1->currentIndex() != Mode) ClearHits();
    // The hits kept are read again for the next text, which may have changed
    // since; the search looks in the whole book again.
    Searched.clear();
    if (Searches) Searches->ForgetQuickSearch();
    ComboBox1->setCurrentIndex(Mode);
    {
        const QSignalBlocker block(EdSearch);
        EdSearch->clear();
    }
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) PlaceBesideServedWindow(this);
    show();
    // What the user types next goes into the search box.
    raise();
    activateWindow();
    EdSearch->setFocus();
}

void TFmQuickSearch::ClearHits() {
    Hits.reset();
    ++SearchNo;
    Searched.clear();
    LstPeople->clear();
}

void TFmQuickSearch::RunQuickSearch(const QString& Text) {
    if (Text.size() < 2 || !Searches) return;
    const int mode = ComboBox1->currentIndex();
    if (mode < AnyField || mode > Address) return;
    const QString searched =
        QString::number(mode) + u':' + (mode == Phone ? TContactLookups::PhoneDigitsOfText(Text) : Text);
    if (searched == Searched) return;
    TBusyCursor busy;
    // A newer text ends the reading of the older one's hits.
    Hits.reset();
    ++SearchNo;
    std::unique_ptr<IQuickSearchHits> hits = Searches->QuickSearch(mode, Text);
    LstPeople->clear();
    Searched = searched;
    Hits = std::move(hits);
    AddHits(FirstHits);
}

namespace {
// A hit in the list: its text and its contact are made from the hit when
// asked for, so that each costs one allocation however many thousands the
// list holds (and emptying it takes no longer than it must).
class THitItem : public QListWidgetItem {
public:
    explicit THitItem(TQuickSearchHit Hit) : QListWidgetItem(nullptr, UserType), Hit(std::move(Hit)) {}
    QVariant data(int Role) const override {
        if (Role == Qt::DisplayRole) return QString(Hit.FullName + QStringLiteral(" (") + Hit.FieldValue + u')');
        if (Role == Qt::UserRole) return Hit.Id;
        return QListWidgetItem::data(Role);
    }
    // The order of the list: by name, contact and value.
    bool Before(const TQuickSearchHit& Other) const {
        if (const int name = CompareAsStored(Hit.FullName, Other.FullName)) return name < 0;
        if (Hit.Id != Other.Id) return Hit.Id < Other.Id;
        return CompareAsStored(Hit.FieldValue, Other.FieldValue) < 0;
    }
    const TQuickSearchHit Hit;
};
} // namespace

void TFmQuickSearch::AddHits(int Max, int Milliseconds) {
    if (!Hits) return;
    const QList<TQuickSearchHit> hits = Hits->Next(Max, Milliseconds);
    const auto listed = [this](int Row) -> const TQuickSearchHit& {
        return static_cast<const THitItem*>(LstPeople->item(Row))->Hit;
    };
    for (const TQuickSearchHit& hit : hits) {
        auto* item = new THitItem(hit);
        // Hits mostly come in their order, after those listed; those that a
        // scan of the book found take their places among them.
        int row = LstPeople->count();
        if (row > 0 && item->Before(listed(row - 1))) {
            int low = 0;
            while (low < row) {
                const int mid = low + (row - low) / 2;
                if (item->Before(listed(mid))) row = mid;
                else low = mid + 1;
            }
        }
        LstPeople->insertItem(row, item);
    }
    if (Hits->AtEnd()) Hits.reset();
    else ReadLater();
}

void TFmQuickSearch::ReadLater() {
    // Only for the search that asked; a newer one has ended it. A timer
    // that waits a millisecond, not a call posted at once: the event loop
    // leaves the list's layout of the new hits (and other work it does when
    // idle) until nothing else is due, which turn after turn never is.
    QTimer::singleShot(1, this, [this, search = SearchNo] {
        if (search == SearchNo) AddHits(kIdleHits, kIdleMillis);
    });
}

void TFmQuickSearch::ReadAllHits() {
    while (Hits) AddHits(kIdleHits);
}

void TFmQuickSearch::OpenHit() {
    QListWidgetItem* item = LstPeople->currentItem();
    if (!item || !FormFactory || !Lists) return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    bool isCompany = false;
    if (!Lists->GetIsCompany(id, isCompany)) return;
    if (isCompany) FormFactory->ShowCompany(id);
    else FormFactory->ShowPerson(id);
}

void TFmQuickSearch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFmQuickSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EdSearch && LstPeople->count() > 0 && !LstPeople->currentItem())
                LstPeople->setCurrentRow(0);
            OpenHit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
