#include "search/FormQuickSearch.h"

#include "forms/BusyCursor.h"
#include "forms/IntfFormFactory.h"
#include "base/Trim.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Hits listed per idle turn.
constexpr int kIdleHits = 100;

// Sorts by contact id and value and keeps each (contact, value) once.
void SortDistinct(QList<TQuickSearchHit>& hits, bool byName) {
    std::stable_sort(hits.begin(), hits.end(), [byName](const TQuickSearchHit& a, const TQuickSearchHit& b) {
        if (byName)
            if (const int c = CompareAsStored(a.FullName, b.FullName)) return c < 0;
        if (a.Id != b.Id) return a.Id < b.Id;
        return CompareAsStored(a.FieldValue, b.FieldValue) < 0;
    });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const TQuickSearchHit& a, const TQuickSearchHit& b) {
                               return a.Id == b.Id && CompareAsStored(a.FieldValue, b.FieldValue) == 0;
                           }),
               hits.end());
}

TQuickSearchHit HitOf(const QVector<QVariant>& row) {
    return {row[0].toLongLong(), row[1].toString(), row[2].toString()};
}

} // namespace

int CompareAsStored(const QString& a, const QString& b) {
    // UTF-8 bytes sort as code points do.
    const QByteArray x = TrimTrailingBlanks(a).toUtf8(), y = TrimTrailingBlanks(b).toUtf8();
    return x < y ? -1 : (y < x ? 1 : 0);
}

TQuickSearchHits::TQuickSearchHits(TDataModAbstract& Db, const TQuickSearchStatements& Statements) : Db(Db) {
    if (Statements.Bounded.isEmpty()) return;
    if (!Statements.Probe.isEmpty() &&
        Db.OpenQuery(Statements.Probe, Statements.Params)->Fields(0).AsInteger() > TContactLookups::QuickSearchBound) {
        Cursor = Db.OpenCursor(Statements.Ordered, Statements.Params);
        return;
    }
    std::unique_ptr<TRowCursor> bounded = Db.OpenCursor(Statements.Bounded, Statements.Params);
    QList<TQuickSearchHit> rows;
    bounded->Fetch(TContactLookups::QuickSearchBound + 1,
                   [&](const QVector<QVariant>& row) { rows << HitOf(row); });
    if (rows.size() <= TContactLookups::QuickSearchBound) {
        SortDistinct(rows, true);
        Ready = std::move(rows);
        return;
    }
    bounded.reset();
    Cursor = Db.OpenCursor(Statements.Ordered, Statements.Params);
}

void TQuickSearchHits::EndGroup() {
    SortDistinct(Group, false);
    Ready << Group;
    Group.clear();
}

QList<TQuickSearchHit> TQuickSearchHits::Next(int Max) {
    while (Ready.size() < Max && Cursor) {
        Cursor->Fetch(std::max(Max, 50), [this](const QVector<QVariant>& row) {
            TQuickSearchHit hit = HitOf(row);
            // The ordered rows of one name come together.
            if (!Group.isEmpty() && CompareAsStored(hit.FullName, Group.first().FullName) != 0) EndGroup();
            Group << std::move(hit);
        });
        if (Cursor->AtEnd()) {
            Cursor.reset();
            EndGroup();
        }
    }
    QList<TQuickSearchHit> out = Ready.mid(0, Max);
    Ready.remove(0, out.size());
    return out;
}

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

void TFmQuickSearch::StartSearch(int Mode) {
    // The hits of another mode are no answer in this one.
    if (ComboBox1->currentIndex() != Mode) ClearHits();
    ComboBox1->setCurrentIndex(Mode);
    {
        const QSignalBlocker block(EdSearch);
        EdSearch->clear();
    }
    show();
    // What the user types next goes into the search box.
    raise();
    activateWindow();
    EdSearch->setFocus();
}

void TFmQuickSearch::ClearHits() {
    Hits.reset();
    ++SearchNo;
    LstPeople->clear();
}

void TFmQuickSearch::RunQuickSearch(const QString& Text) {
    if (Text.size() < 2 || !GDm) return;
    const int mode = ComboBox1->currentIndex();
    if (mode < AnyField || mode > Address) return;
    TBusyCursor busy;
    // A newer text ends the reading of the older one's hits.
    Hits.reset();
    ++SearchNo;
    auto hits = std::make_unique<TQuickSearchHits>(*GDm, GDm->Lookups().QuickSearchStatements(mode, Text));
    LstPeople->clear();
    Hits = std::move(hits);
    AddHits(FirstHits);
}

void TFmQuickSearch::AddHits(int Max) {
    if (!Hits) return;
    const QList<TQuickSearchHit> hits = Hits->Next(Max);
    for (const TQuickSearchHit& hit : hits) {
        auto* item = new QListWidgetItem(hit.FullName + QStringLiteral(" (") + hit.FieldValue + u')');
        item->setData(Qt::UserRole, hit.Id);
        LstPeople->addItem(item);
    }
    if (Hits->AtEnd()) Hits.reset();
    else ReadLater();
}

void TFmQuickSearch::ReadLater() {
    // Only for the search that asked; a newer one has ended it.
    QTimer::singleShot(0, this, [this, search = SearchNo] {
        if (search == SearchNo) AddHits(kIdleHits);
    });
}

void TFmQuickSearch::ReadAllHits() {
    while (Hits) AddHits(kIdleHits);
}

void TFmQuickSearch::OpenHit() {
    QListWidgetItem* item = LstPeople->currentItem();
    if (!item || !FormFactory || !GDm) return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    bool isCompany = false;
    if (!GDm->GetIsCompany(id, isCompany)) return;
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
