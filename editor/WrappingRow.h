#pragma once
// A row of widgets that goes on in a new line where the next one does not
// fit in the width it is given, as a wrapping tool bar lays out its
// buttons: every widget keeps its whole width, and the row is as tall as
// its lines.
#include <QLayout>
#include <QList>

class TWrappingRow final : public QLayout {
public:
    explicit TWrappingRow(QWidget* parent, int spacing);
    ~TWrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(Items.size()); }
    QLayoutItem* itemAt(int index) const override { return Items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures when place is false) and
    // answers the height the lines take.
    int Arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> Items;
    int Gap;
};
