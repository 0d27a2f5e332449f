// The check-box tree: the selection-change event for user changes only,
// marks, item positions and check states that survive turning the boxes off.
#include "categories/CheckTreeView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a real, shown check-box tree with simulated clicks and keys as well as direct calls, and
// counts how often its selection-change event fires. Each test starts from a fresh tree with "All"
// over A, B and C. The handler is attached only after the nodes are in, so filling the tree cannot
// count. The tree owns the nodes, so root must not be used once the tree is cleared.
class CheckTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = new QTreeWidgetItem(QStringList{"All"});
        tree.addTopLevelItem(root);
        for (const char* text : {"A", "B", "C"}) root->addChild(new QTreeWidgetItem(QStringList{text}));
        tree.expandAll();
        tree.OnSelectionChange = [this] { ++changes; };
        tree.resize(200, 200);
        tree.show();
    }
    void Click(QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
        // visualItemRect is in viewport coordinates, so the click goes to the viewport, and the
        // node must be expanded and in view.
        QTest::mouseClick(tree.viewport(), button, {}, tree.visualItemRect(node).center());
    }

    TTntCheckTreeView tree;
    QTreeWidgetItem* root = nullptr;
    int changes = 0;
};

TEST_F(CheckTreeViewTest, EachUserChangeOfTheSelectedNodeRaisesOnceAndCodeRaisesNothing) {
    Click(root->child(0));
    EXPECT_EQ(tree.currentItem(), root->child(0));
    EXPECT_EQ(changes, 1);
    Click(root->child(2));
    EXPECT_EQ(changes, 2);
    // A click on the node already selected changes nothing.
    Click(root->child(2));
    EXPECT_EQ(changes, 2);

    tree.setCurrentItem(root->child(1));
    // Index 0 is "All", which puts the current node right above A for the Down key below.
    tree.SetItemIndex(0);
    EXPECT_EQ(changes, 2);

    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), root->child(0));
    EXPECT_EQ(changes, 3);

    // A right click selects the node under the cursor, without the event.
    Qt::MouseButton pressed = Qt::NoButton;
    tree.OnMouseDown = [&](Qt::MouseButton button, const QPoint&) { pressed = button; };
    Click(root->child(1), Qt::RightButton);
    EXPECT_EQ(tree.currentItem(), root->child(1));
    EXPECT_EQ(pressed, Qt::RightButton);
    EXPECT_EQ(changes, 3);

    // Marking raises the event whoever marks.
    tree.MarkNode(root->child(2), false);
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(tree.IsNodeMarked(root->child(2)));
    EXPECT_EQ(tree.MarkedCount(), -1);
}

TEST_F(CheckTreeViewTest, ARemovedNodeLeavesTheMarksAndClearingThemRaisesOnce) {
    tree.MarkNode(root->child(0), false);
    tree.MarkNode(root->child(1), false);
    // Deleting the item also takes it out of its parent, so child(1) is C from here on.
    delete root->child(1);
    EXPECT_EQ(tree.MarkedNode(0), root->child(0));
    EXPECT_EQ(tree.MarkedNode(1), nullptr);
    // Both MarkNode calls raised the event, so the count starts again for ClearMarks alone.
    changes = 0;
    tree.ClearMarks();
    EXPECT_EQ(changes, 1);
    tree.ClearMarks();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(tree.IsNodeMarked(root->child(0)));
}

TEST_F(CheckTreeViewTest, ItemIndexCountsInItemOrder) {
    EXPECT_EQ(tree.ItemIndex(), -1);
    tree.SetItemIndex(2);
    // "All" is 0 and A is 1, so index 2 is B, the root's child(1).
    EXPECT_EQ(tree.currentItem(), root->child(1));
    EXPECT_EQ(tree.ItemIndex(), 2);
    tree.SetItemIndex(-1);
    EXPECT_EQ(tree.ItemIndex(), -1);
    tree.clear();
    // With no items left, index 0 matches nothing and the selection stays at -1.
    tree.SetItemIndex(0);
    EXPECT_EQ(tree.ItemIndex(), -1);
}

TEST_F(CheckTreeViewTest, TicksAndBoldSurviveTurningTheBoxesOffAndOn) {
    tree.SetCheckboxes(true);
    tree.SetNodeChecked(root->child(1), true);
    TTntCheckTreeView::SetBold(root->child(2), true);
    EXPECT_TRUE(tree.IsChecked(root->child(1)));
    EXPECT_FALSE(tree.IsChecked(root->child(0)));
    tree.SetCheckboxes(false);
    // Without check-state data Qt draws no box, so the tick expected below has to be kept outside
    // this role.
    EXPECT_TRUE(root->child(1)->data(0, Qt::CheckStateRole).isNull());
    tree.SetCheckboxes(true);
    EXPECT_TRUE(tree.IsChecked(root->child(1)));
    EXPECT_FALSE(tree.IsChecked(root->child(2)));
    EXPECT_TRUE(TTntCheckTreeView::IsBold(root->child(2)));
    EXPECT_FALSE(TTntCheckTreeView::IsBold(root->child(1)));
    EXPECT_EQ(root->child(0)->checkState(0), Qt::Unchecked);
}

} // namespace
