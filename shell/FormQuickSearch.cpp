/*
 * A small search window that stays on top and looks contacts up while the user types. The combo
 * box chooses which GDm search runs, and each hit keeps its contact id in the list item. Enter or
 * a double click leads to OpenHit, which asks GDm for the contact's kind and has FormFactory open
 * the matching editor, so both must be set before a hit can open.
 */
#include "FormQuickSearch.h"

#include "IntfFormFactory.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TFmQuickSearch::TFmQuickSearch(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FmQuickSearch"));
    setWindowTitle(QStringLiteral("Quick Search"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    ComboBox1 = new QComboBox(this);
    // The order must match the AnyField, Phone, Email and Address values, since RunQuickSearch
    // switches on the index.
    ComboBox1->addItems({QStringLiteral("Any Field"), QStringLiteral("Phone"), QStringLiteral("Email"),
                         QStringLiteral("Address")});
    EdSearch = new QLineEdit(this);
    LstPeople = new QListWidget(this);
    LstPeople->setFont(QFont(StationSettings && !StationSettings->GetContactListFontName().isEmpty()
                                 ? StationSettings->GetContactListFontName()
                                 : QStringLiteral("Times New Roman")));
    layout->addWidget(ComboBox1);
    layout->addWidget(EdSearch);
    layout->addWidget(LstPeople, 1);
    EdSearch->installEventFilter(this);
    LstPeople->installEventFilter(this);
    connect(EdSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A shorter text starts no search and leaves the last hits listed.
        if (text.size() >= 2) RunQuickSearch(text);
    });
    connect(LstPeople, &QListWidget::itemDoubleClicked, this, [this] { OpenHit(); });
}

// Mode is an index into the combo box. Hits of an earlier search stay until the next one replaces
// them.
void TFmQuickSearch::StartSearch(int Mode) {
    ComboBox1->setCurrentIndex(Mode);
    {
        const QSignalBlocker block(EdSearch);
        EdSearch->clear();
    }
    show();
    EdSearch->setFocus();
}

void TFmQuickSearch::RunQuickSearch(const QString& Text) {
    if (Text.size() < 2 || !GDm) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, the early returns and exceptions included.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    std::unique_ptr<TReadQuery> query;
    // A negative count, which also stands when no entry is chosen, keeps the old hits; zero clears
    // them.
    int count = -1;
    switch (ComboBox1->currentIndex()) {
    case AnyField: count = GDm->SearchByFieldValue(Text, query); break;
    case Phone: count = GDm->SearchByPhone(Text, query); break;
    case Email: count = GDm->SearchByEmail(Text, query); break;
    case Address: count = GDm->SearchByFieldAction(QStringLiteral("map"), Text, query); break;
    default: break;
    }
    if (count < 0) return;
    LstPeople->clear();
    if (count == 0 || !query) return;
    for (query->First(); !query->Eof(); query->Next()) {
        auto* item = new QListWidgetItem(query->FieldByName(QStringLiteral("FullName")).AsString() +
                                         QStringLiteral(" (") +
                                         query->FieldByName(QStringLiteral("FieldValue")).AsString() + u')');
        // OpenHit reads the id back from this role.
        item->setData(Qt::UserRole, query->FieldByName(QStringLiteral("Id")).AsLargeInt());
        LstPeople->addItem(item);
    }
}

// The kind is looked up at opening time; if GetIsCompany fails, nothing opens.
void TFmQuickSearch::OpenHit() {
    QListWidgetItem* item = LstPeople->currentItem();
    if (!item || !FormFactory || !GDm) return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    bool isCompany = false;
    if (!GDm->GetIsCompany(id, isCompany)) return;
    if (isCompany) FormFactory->ShowCompany(id);
    else FormFactory->ShowPerson(id);
}

// Handles Enter for both the search box and the list, and consumes it even when there is no hit to
// open.
bool TFmQuickSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // After a search no item is current, so Enter in the search box takes the first hit;
            // an item already chosen is kept.
            if (watched == EdSearch && LstPeople->count() > 0 && !LstPeople->currentItem())
                LstPeople->setCurrentRow(0);
            OpenHit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
