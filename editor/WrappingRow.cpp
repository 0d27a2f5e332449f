/*
 * Lays items out from left to right at their hinted sizes and starts a new line when the width
 * runs out. Arrange does this both for measuring and for placing, so the height answered for a
 * width matches the lines that setGeometry makes. The layout owns its items until takeAt hands one
 * over.
 */
#include "WrappingRow.h"

#include <QWidget>

#include <algorithm>

TWrappingRow::TWrappingRow(QWidget* parent, int spacing) : QLayout(parent), Gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

TWrappingRow::~TWrappingRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TWrappingRow::addItem(QLayoutItem* item) { Items.append(item); }

QLayoutItem* TWrappingRow::takeAt(int index) {
    return index >= 0 && index < Items.size() ? Items.takeAt(index) : nullptr;
}

QSize TWrappingRow::sizeHint() const {
    // All in one line, as wide as the items' hints together.
    int width = 0, height = 0;
    for (const QLayoutItem* item : Items) {
        const QSize hint = item->sizeHint();
        width += (width ? Gap : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

QSize TWrappingRow::minimumSize() const {
    // As narrow as the widest item: the others go into lines of their own.
    QSize least;
    for (const QLayoutItem* item : Items) least = least.expandedTo(item->minimumSize().expandedTo(item->sizeHint()));
    return least;
}

void TWrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TWrappingRow::Arrange(const QRect& rect, bool place) const {
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : Items) {
        const QSize hint = item->sizeHint();
        // The first item of a line never wraps, so one wider than rect leaves no empty line. With
        // Gap 6 and width 100, items 40 wide start at 0 and 46; the third would end at 132 and
        // wraps.
        if (x > rect.x() && x + hint.width() > rect.x() + rect.width()) {
            x = rect.x();
            y += lineHeight + Gap / 2;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + Gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}
