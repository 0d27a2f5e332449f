#pragma once
// The tree control of the category windows: a tree widget with check boxes
// and bold nodes, a list of marked nodes and a selection-change event that
// fires once for each change of the selected node made by the user (a
// click or a key) and never for one made by code.
//
//   tree->OnSelectionChange = [this] { ListCategory(); };
//   tree->SetCheckboxes(true);  tree->SetNodeChecked(item, true);

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <functional>

class TTntCheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTntCheckTreeView(QWidget* parent = nullptr);

    // A check box before every node; turning it on keeps each node's
    // remembered state.
    bool Checkboxes() const { return Checkboxes_; }
    void SetCheckboxes(bool Value);
    bool IsChecked(const QTreeWidgetItem* Node) const;
    void SetNodeChecked(QTreeWidgetItem* Node, bool Value);
    static bool IsBold(const QTreeWidgetItem* Node);
    static void SetBold(QTreeWidgetItem* Node, bool Value);

    // Marked nodes; marking or unmarking raises OnSelectionChange, whoever calls it.
    void MarkNode(QTreeWidgetItem* Node, bool Unmark);
    bool IsNodeMarked(const QTreeWidgetItem* Node) const;
    // -1: this control has no multi-selection.
    int MarkedCount() const { return -1; }
    QTreeWidgetItem* MarkedNode(int Index) const;
    void ClearMarks();

    // Position of the selected node in item order (depth first); -1 when none.
    int ItemIndex() const;
    // -1 clears the selection; any other value selects the node at that position.
    void SetItemIndex(int Index);
    // Every node in item order.
    QList<QTreeWidgetItem*> Nodes() const;

    // Height of every item in pixels; 16 for a value of 0 or less.
    int ItemHeight() const { return ItemHeight_; }
    void SetItemHeight(int Value);
    // The colour of the connecting lines, where the style draws them.
    QColor LineColor() const { return LineColor_; }
    void SetLineColor(const QColor& Value) { LineColor_ = Value; }
    // Read-only trees offer no in-place editing.
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return ReadOnly_; }

    // Events; unset ones do nothing.
    std::function<void()> OnSelectionChange;
    // The user finished editing Node's text; the text changes only when this
    // answers true (unset: it always changes).
    std::function<bool(QTreeWidgetItem* Node, const QString& Text)> OnEdited;
    // The user left in-place editing without a text (Escape).
    std::function<void()> OnEditCancelled;
    // A mouse button went down; the node under the cursor is already selected.
    std::function<void(Qt::MouseButton Button, const QPoint& Pos)> OnMouseDown;
    std::function<void(QKeyEvent* Event)> OnKeyDown;

    // Called by the item editor when the user commits a text.
    void EditCommitted(QTreeWidgetItem* Node, const QString& Text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void CurrentNodeChanged();
    void Raise(const std::function<void()>& event) {
        if (event) event();
    }

    bool Checkboxes_ = false;
    bool ReadOnly_ = false;
    int ItemHeight_ = 16;
    QColor LineColor_;
    // Persistent indexes, so that a removed node leaves the marks by itself.
    QList<QPersistentModelIndex> MarkedNodes_;
    bool MarkPending_ = false;
    bool ClearMarksPending_ = false;
};
