/*
 * Shows a sorted set of letters as a grid of cells and reports the one the user picks. AddLetter
 * and SetLetters change the list Initials alone; the cells follow when Rebuild runs, which a
 * change of the widget's width also triggers. Clicks and key moves both end in SelectCell, which
 * passes the cell's text to OnInitialSelected. The searches are binary, so code that writes to
 * Initials directly must keep it sorted by LetterLess.
 */
#include "lists/InitialGrid.h"

#include "base/NameInitial.h"

#include <QCoreApplication>
#include <QCollator>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

const QCollator& LetterCollator() {
    static const QCollator collator = [] {
        QCollator c = NameCollator();
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

bool LetterLess(const QString& a, const QString& b) { return LetterCollator().compare(a, b) < 0; }

} // namespace

TCustomInitialGrid::TCustomInitialGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setCursor(Qt::PointingHandCursor);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
    connect(this, &QTableWidget::cellClicked, this, &TCustomInitialGrid::SelectCell);
    // currentCellChanged also fires for clicks and for setCurrentCell in Rebuild. Without the
    // KeyMove_ test a click could report twice, and a rebuild could report a choice nobody made.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (KeyMove_) SelectCell(row, column);
    });
}

bool TCustomInitialGrid::HasLetter(const QString& Initial) const {
    const auto it = std::lower_bound(Initials.cbegin(), Initials.cend(), Initial, LetterLess);
    return it != Initials.cend() && !LetterLess(Initial, *it);
}

bool TCustomInitialGrid::AddLetter(const QString& Initial) {
    const auto it = std::lower_bound(Initials.begin(), Initials.end(), Initial, LetterLess);
    if (it != Initials.end() && !LetterLess(Initial, *it)) return false;
    Initials.insert(it, Initial);
    return true;
}

void TCustomInitialGrid::SetLetters(const QStringList& Letters) {
    Initials.clear();
    for (const QString& letter : Letters) AddLetter(letter);
}

// font().pixelSize() is -1 for a font sized in points, so QFontInfo supplies the pixels then. A 13
// pixel font gives cells of 17, and a viewport 200 wide then holds 198 / 18 = 11 columns.
void TCustomInitialGrid::CalcLayout() {
    const int fontHeight = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    const int cell = qAbs(fontHeight) + 4;
    horizontalHeader()->setDefaultSectionSize(cell);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(cell);
    verticalHeader()->setMinimumSectionSize(1);
    Columns = std::max(4, (viewport()->width() - 2) / (cell + 1));
}

void TCustomInitialGrid::Rebuild() {
    CalcLayout();
    clear();
    setColumnCount(Columns);
    setRowCount(1);
    int column = 0;
    auto put = [this](int row, int col, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        // An empty cell other than the first (which means "all") takes no choice.
        if (text.isEmpty() && (row != 0 || col != 0)) item->setFlags(Qt::NoItemFlags);
        else item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, col, item);
    };
    for (const QString& letter : std::as_const(Initials)) {
        put(rowCount() - 1, column, letter);
        column = (column + 1) % Columns;
        // A row filled to its end opens the next at once, so 22 letters in 11 columns leave a
        // blank third row, which is removed below. With 12 letters the second row stays and gets
        // 10 blank cells.
        if (column == 0) setRowCount(rowCount() + 1);
    }
    for (int c = column; c < Columns; ++c) put(rowCount() - 1, c, QString());
    const int last = rowCount() - 1;
    if (last > 0 && item(last, 0)->text().isEmpty()) removeRow(last);
    setCurrentCell(0, 0);
}

void TCustomInitialGrid::SelectCell(int Row, int Column) {
    const QTableWidgetItem* cell = item(Row, Column);
    const QString text = cell ? cell->text() : QString();
    if (text.isEmpty() && (Row != 0 || Column != 0)) return;
    if (OnInitialSelected) OnInitialSelected(this, text);
}

void TCustomInitialGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    // A change of height alone, or a scroll bar that narrows just the viewport, must not rebuild,
    // since that would move the current cell back to the first.
    if (width() != LastWidth) {
        LastWidth = width();
        Rebuild();
    }
}

void TCustomInitialGrid::keyPressEvent(QKeyEvent* event) {
    // Moving with the keys chooses like a click does; moves made by code do not.
    KeyMove_ = true;
    QTableWidget::keyPressEvent(event);
    KeyMove_ = false;
}
