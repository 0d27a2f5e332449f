/*
 * Adds check boxes, bold text and marks to Qt's tree widget, and tells a user's change of the
 * current node from one made by code. A left press or a key sets MarkPending_ around the base
 * handler; if the current node changes meanwhile, CurrentNodeChanged hands it to MarkNode, which
 * raises OnSelectionChange. A committed edit travels from the delegate to EditCommitted, where
 * OnEdited decides whether the text stays. Check states are kept in data roles of the nodes, not
 * in a list beside them.
 */
#include "categories/CheckTreeView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Gives every row the control's item height and hands a committed text to
// the control instead of writing it: the control decides whether it stays.
class TCheckTreeDelegate : public QStyledItemDelegate {
public:
    explicit TCheckTreeDelegate(TTntCheckTreeView* tree) : QStyledItemDelegate(tree), Tree(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(Tree->ItemHeight());
        return size;
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) return;
        Tree->EditCommitted(Tree->itemFromIndex(index), edit->text());
    }

private:
    TTntCheckTreeView* Tree;
};

constexpr int kRememberedCheck = Qt::UserRole + 100;

} // namespace

TTntCheckTreeView::TTntCheckTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new TCheckTreeDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { CurrentNodeChanged(); });
}

void TTntCheckTreeView::SetCheckboxes(bool Value) {
    // Repeating the same value must do nothing: a second pass with true would set the boxes from
    // the remembered values and lose what the user has clicked since.
    if (Value == Checkboxes_) return;
    Checkboxes_ = Value;
    for (QTreeWidgetItem* node : Nodes()) {
        if (Value) {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(0, node->data(0, kRememberedCheck).toBool() ? Qt::Checked : Qt::Unchecked);
        } else {
            node->setData(0, kRememberedCheck, IsChecked(node));
            node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
            node->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

bool TTntCheckTreeView::IsChecked(const QTreeWidgetItem* Node) const {
    if (!Node) return false;
    if (!Checkboxes_) return Node->data(0, kRememberedCheck).toBool();
    return Node->checkState(0) == Qt::Checked;
}

void TTntCheckTreeView::SetNodeChecked(QTreeWidgetItem* Node, bool Value) {
    if (!Node) return;
    Node->setData(0, kRememberedCheck, Value);
    if (!Checkboxes_) return;
    Node->setFlags(Node->flags() | Qt::ItemIsUserCheckable);
    // A node without a check state also reads as unchecked, yet shows no box. The null test makes
    // SetNodeChecked(node, false) write the state once, so that an empty box appears; otherwise an
    // unchanged value is not written again.
    if (IsChecked(Node) != Value || Node->data(0, Qt::CheckStateRole).isNull())
        Node->setCheckState(0, Value ? Qt::Checked : Qt::Unchecked);
}

bool TTntCheckTreeView::IsBold(const QTreeWidgetItem* Node) { return Node && Node->font(0).bold(); }

void TTntCheckTreeView::SetBold(QTreeWidgetItem* Node, bool Value) {
    if (!Node || IsBold(Node) == Value) return;
    QFont font = Node->font(0);
    font.setBold(Value);
    Node->setFont(0, font);
}

void TTntCheckTreeView::MarkNode(QTreeWidgetItem* Node, bool Unmark) {
    if (!Node) return;
    const QPersistentModelIndex index(indexFromItem(Node));
    // A node is listed at most once, but the event below is raised even when the list stays the
    // same, so going back to an already marked node still counts as a selection change.
    if (Unmark) MarkedNodes_.removeAll(index);
    else if (!MarkedNodes_.contains(index)) MarkedNodes_ << index;
    viewport()->update(visualItemRect(Node));
    Raise(OnSelectionChange);
}

bool TTntCheckTreeView::IsNodeMarked(const QTreeWidgetItem* Node) const {
    return Node && MarkedNodes_.contains(QPersistentModelIndex(indexFromItem(Node)));
}

QTreeWidgetItem* TTntCheckTreeView::MarkedNode(int Index) const {
    if (Index < 0 || Index >= MarkedNodes_.size()) return nullptr;
    // A mark whose node was deleted holds an invalid index and gives null here, just like a
    // position outside the list.
    return itemFromIndex(MarkedNodes_[Index]);
}

void TTntCheckTreeView::ClearMarks() {
    ClearMarksPending_ = false;
    // Marks of deleted nodes are dropped first; if nothing else was marked, no event is raised.
    MarkedNodes_.removeAll(QPersistentModelIndex());
    if (MarkedNodes_.isEmpty()) return;
    // Handlers run before the list is emptied, so they still see the old marks.
    Raise(OnSelectionChange);
    const auto previous = std::exchange(MarkedNodes_, {});
    for (const QPersistentModelIndex& index : previous) viewport()->update(visualRect(index));
}

// Lists a parent before its children: for A with children B and C, followed by D, the result is A,
// B, C, D. ItemIndex and SetItemIndex count in this order, so C is 2, whether or not A is
// expanded.
QList<QTreeWidgetItem*> TTntCheckTreeView::Nodes() const {
    QList<QTreeWidgetItem*> nodes;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
        nodes << node;
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) walk(topLevelItem(i));
    return nodes;
}

int TTntCheckTreeView::ItemIndex() const {
    QTreeWidgetItem* current = currentItem();
    return current ? int(Nodes().indexOf(current)) : -1;
}

void TTntCheckTreeView::SetItemIndex(int Index) {
    const QList<QTreeWidgetItem*> nodes = Nodes();
    if (Index < 0 || Index >= nodes.size()) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    setCurrentItem(nodes[Index]);
}

void TTntCheckTreeView::SetItemHeight(int Value) {
    ItemHeight_ = Value <= 0 ? 16 : Value;
    // The delegate reads the height in sizeHint, so the rows must be laid out again before the new
    // value shows.
    doItemsLayout();
}

void TTntCheckTreeView::SetReadOnly(bool Value) {
    ReadOnly_ = Value;
    // Only the user's ways into the editor are switched; editItem called by code does not depend
    // on the triggers.
    setEditTriggers(Value ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TTntCheckTreeView::EditCommitted(QTreeWidgetItem* Node, const QString& Text) {
    if (!Node) return;
    if (!OnEdited || OnEdited(Node, Text)) Node->setText(0, Text);
}

void TTntCheckTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base closes the editor first, so the handler finds the tree out of editing.
    QTreeWidget::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache) Raise(OnEditCancelled);
}

// Every user action marks the node it makes current; the flags live only
// while the platform handles the press, so a later change by code finds
// them cleared.
void TTntCheckTreeView::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton) {
        ClearMarksPending_ = false;
        MarkPending_ = true;
        QTreeWidget::mousePressEvent(event);
        // A press on the node that is already current changes nothing and leaves the flag set; it
        // must be dropped here, or the next change made by code would pass for the user's.
        MarkPending_ = false;
    } else {
        // A right click selects the node under the cursor too.
        if (QTreeWidgetItem* node = itemAt(event->position().toPoint())) setCurrentItem(node);
        QTreeWidget::mousePressEvent(event);
    }
    if (OnMouseDown) OnMouseDown(button, event->position().toPoint());
}

void TTntCheckTreeView::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) OnKeyDown(event);
    // Keys typed into an open editor must not mark a node.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    MarkPending_ = true;
    QTreeWidget::keyPressEvent(event);
    MarkPending_ = false;
    ClearMarksPending_ = false;
}

void TTntCheckTreeView::CurrentNodeChanged() {
    if (ClearMarksPending_) ClearMarks();
    // The flag is copied and cleared before MarkNode, because a handler of OnSelectionChange may
    // run events or move the current node, and that nested change must not mark again.
    const bool mark = MarkPending_;
    MarkPending_ = false;
    ClearMarksPending_ = false;
    if (mark && currentItem()) MarkNode(currentItem(), false);
}
