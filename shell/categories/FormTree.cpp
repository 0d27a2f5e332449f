/*
 * Lets the user add, rename, delete and move categories in a tree while keeping the database in
 * step. Each action is a QAction with a shortcut and a place in the popup menu, and works on the
 * current node. Renames come back from the tree through OnEdited; a move takes two steps, with
 * StartMove noting the source and the user's next change of selection naming the target. The
 * top-level node "All" cannot be renamed, deleted or moved. Database failures are shown as
 * warnings, except in renumbering, where they are ignored.
 */
#include "categories/FormTree.h"

#include "categories/CheckTreeView.h"
#include "base/Clock.h"
#include "base/Messages.h"
#include "data/IntfCategoryTree.h"
#include "db/DatabaseErrors.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kDuplicateName = "Better not to have duplicated category name of the same level.";

void Warn(const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK); }

// Looks at the parents only, so a node is not below itself and a null node is below nothing.
bool IsBelow(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

void ExpandSubtree(QTreeWidgetItem* node) {
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i) ExpandSubtree(node->child(i));
}

} // namespace

int WidthShowingTitle(const QWidget& Window) {
    // The window manager draws the title in a bold face, beside the window's
    // icon and its buttons: room is left for the icon and four buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    constexpr int kIconAndButtons = 5 * 24;
    // The reserve is 5 * 24 = 120 pixels, so a title 200 pixels wide asks for a window of 320.
    return QFontMetrics(font).horizontalAdvance(Window.windowTitle()) + kIconAndButtons;
}

TFmTree::TFmTree(QWidget* parent) : TFmTreeBase(parent) {
    setWindowTitle(QStringLiteral("Category Management"));
    TheTree->SetReadOnly(false);
    TheTree->OnEdited = [this](QTreeWidgetItem* node, const QString& text) { return TheTreeEdited(node, text); };
    TheTree->OnSelectionChange = [this] { TheTreeSelectionChange(); };

    auto action = [this](const char* name, const char* caption, QKeySequence shortcut, std::function<void()> fn) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(fn));
        // Adding the action to the window itself keeps its shortcut working while the popup menu
        // is closed.
        addAction(a);
        return a;
    };
    A_Add = action("A_Add", "Add", QKeySequence(Qt::Key_Insert), [this] { AddCategory(TAddPlace::AfterLastSibling); });
    A_AddFirst = action("A_AddFirst", "Add First", QKeySequence(Qt::ALT | Qt::Key_Insert),
                        [this] { AddCategory(TAddPlace::BeforeFirstSibling); });
    A_AddInsert = action("A_AddInsert", "Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert),
                         [this] { AddCategory(TAddPlace::BeforeSelected); });
    A_AddChild = action("A_AddChild", "Add Sub-category", QKeySequence(Qt::CTRL | Qt::Key_A),
                        [this] { AddCategory(TAddPlace::LastChild); });
    A_AddChildFirst = action("A_AddChildFirst", "Add Sub-category First", QKeySequence(Qt::CTRL | Qt::Key_F),
                             [this] { AddCategory(TAddPlace::FirstChild); });
    A_Delete = action("A_Delete", "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { DeleteSelected(); });
    A_Rename = action("A_Rename", "Rename", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { RenameSelected(); });
    A_ExpandAll = action("A_ExpandAll", "Expand All", QKeySequence(), [this] { ExpandSelected(); });
    A_Move = action("A_Move", "Move before the other category", QKeySequence(Qt::CTRL | Qt::Key_Up),
                    [this] { StartMove(1); });
    A_MoveDown = action("A_MoveDown", "Move to become sub-category of the other category",
                        QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { StartMove(2); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({A_Add, A_AddFirst, A_AddInsert});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({A_AddChild, A_AddChildFirst});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({A_Delete, A_Rename});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({A_ExpandAll, A_Move, A_MoveDown});

    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(Panel2);
    JvSpeedButton2 = new QToolButton(Panel2);
    JvSpeedButton2->setObjectName(QStringLiteral("JvSpeedButton2"));
    JvSpeedButton2->setText(QStringLiteral("Manage Categories"));
    JvSpeedButton2->setPopupMode(QToolButton::InstantPopup);
    JvSpeedButton2->setMenu(PopupMenu1);
    Button1 = new QPushButton(QStringLiteral("Close"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    // In a dialog an auto-default button can be pressed by Enter, which would close the window
    // here.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(JvSpeedButton2);
    row->addStretch();
    row->addWidget(Button1);
    static_cast<QVBoxLayout*>(layout())->addWidget(Panel2);
}

void TFmTree::Run() {
    TFmTreeBase::Run();
    setWindowTitle(TranslateText(IsCompany ? QStringLiteral("Modify Companies Categories")
                                           : QStringLiteral("Modify People Categories")));
    // The width is measured from the title set just above, so the order matters. The larger value
    // is taken, so the window never becomes narrower.
    resize(std::max(width(), WidthShowingTitle(*this)), height());
    // Most actions need a current node; starting on the first one makes them work at once. Setting
    // it by code raises no selection change.
    if (!TheTree->currentItem() && TheTree->topLevelItemCount() > 0)
        TheTree->setCurrentItem(TheTree->topLevelItem(0));
    Result_ = ShowModal();
}

void TFmTree::AddCategory(TAddPlace Place) {
    QTreeWidgetItem* selected = TheTree->currentItem();
    if (!selected || !Categories) return;
    const bool child = Place == TAddPlace::LastChild || Place == TAddPlace::FirstChild;
    // A sub-category goes under the selected node, a sibling under that node's parent.
    QTreeWidgetItem* parent = child ? selected : selected->parent();
    if (!parent) return;   // no sibling of the root "All"
    int index = 0;
    // With children A, B, C and B selected, AfterLastSibling gives 3, BeforeFirstSibling 0 and
    // BeforeSelected 1, which places the new node between A and B.
    switch (Place) {
    case TAddPlace::AfterLastSibling:
    case TAddPlace::LastChild: index = parent->childCount(); break;
    case TAddPlace::BeforeFirstSibling:
    case TAddPlace::FirstChild: index = 0; break;
    case TAddPlace::BeforeSelected: index = parent->indexOfChild(selected); break;
    }
    // The time down to milliseconds keeps new names apart: at 14:05:09.007 the digits added are
    // 140509007.
    const QString name = TranslateText(QStringLiteral("New Category")) + Now().toString(QStringLiteral("hhmmsszzz"));
    auto* node = new QTreeWidgetItem(QStringList{name});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    parent->insertChild(index, node);
    try {
        qint64 id = 0;
        // The new id is given to the node only after the transaction has succeeded.
        Categories->RunInTransaction([&] { id = Categories->InsertCategory(name, IsCompany, NodeId(parent), index); });
        SetNodeId(node, id);
    } catch (const Exception& e) {
        // The node was put into the tree before the insert; deleting it also takes it out of its
        // parent, so no row without an id remains.
        delete node;
        Warn(ErrorIsDuplicate(e) ? TranslateText(QString::fromLatin1(kDuplicateName))
                                 : FailureReport(e, QStringLiteral(" while adding category.")));
        return;
    }
    if (child) selected->setExpanded(true);
    // The new category was stored with the position its follower still has; renumbering makes the
    // positions distinct again.
    RenumberSiblings(node);
}

void TFmTree::RenumberSiblings(QTreeWidgetItem* Node) {
    QCoreApplication::processEvents();
    QTreeWidgetItem* parent = Node ? Node->parent() : nullptr;
    if (!parent || !Categories) return;
    try {
        // One transaction stores the positions 0, 1, 2 and so on in the order shown, so a failure
        // leaves all the old numbers instead of a mixture.
        Categories->RunInTransaction([&] {
            for (int i = 0; i < parent->childCount(); ++i) Categories->SetCategoryOrderNo(NodeId(parent->child(i)), i);
        });
    } catch (const Exception&) {
        // The positions stay as shown; the next renumbering stores them.
    }
}

bool TFmTree::TheTreeEdited(QTreeWidgetItem* Node, const QString& Text) {
    // A message box below lets events run, which may commit the same edit again.
    if (InEdit_ || !Node || !Node->parent() || !Categories) return false;
    InEdit_ = true;
    bool stored = false;
    try {
        Categories->RunInTransaction([&] { Categories->RenameCategory(NodeId(Node), Text); });
        // Reached only if the transaction did not throw. The answer goes back to EditCommitted,
        // which writes the text into the node on true and leaves the old name on false.
        stored = true;
    } catch (const Exception& e) {
        Warn(ErrorIsUniqueKey(e) ? TranslateText(QString::fromLatin1(kDuplicateName))
                                 : FailureReport(e, QStringLiteral(" while renaming the category.")));
    }
    InEdit_ = false;
    return stored;
}

void TFmTree::DeleteSelected() {
    QTreeWidgetItem* selected = TheTree->currentItem();
    if (!selected || !selected->parent()) return;   // "All" is never deleted
    if (ShowMessageDlg(TranslateText(QStringLiteral("Do you want to delete this category (contacts won't be deleted)?")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    DeleteCategoryNode(selected);
}

void TFmTree::DeleteCategoryLinks(qint64 Id) { Categories->DeleteCategoryLinks(Id); }

// Deletes the sub-categories before the node itself, and answers true only when the whole branch
// is gone. Each category has its own transaction, so what was deleted before a failure stays
// deleted: if X has children Y and Z and Z fails, Y goes while Z and X remain.
bool TFmTree::DeleteCategoryNode(QTreeWidgetItem* Node) {
    if (!Node->parent() || !Categories) return false;
    bool childrenGone = true;
    // Counting down is needed because each success removes a child and shifts the ones after it.
    for (int i = Node->childCount() - 1; i >= 0; --i)
        if (!DeleteCategoryNode(Node->child(i))) childrenGone = false;
    // A parent row whose child stayed would leave the child unreachable.
    if (!childrenGone) return false;
    const qint64 id = NodeId(Node);
    try {
        // The category and its links to contacts go together or not at all.
        Categories->RunInTransaction([&] {
            Categories->DeleteCategory(id);
            DeleteCategoryLinks(id);
        });
    } catch (const Exception& e) {
        Warn(FailureReport(e, QStringLiteral(" while deleting category.")));
        return false;
    }
    // The node leaves the tree only after the database has dropped the category, so a failure
    // keeps it visible.
    delete Node;
    return true;
}

void TFmTree::RenameSelected() {
    if (QTreeWidgetItem* selected = TheTree->currentItem(); selected && selected->parent())
        TheTree->editItem(selected);
}

void TFmTree::ExpandSelected() {
    if (QTreeWidgetItem* selected = TheTree->currentItem()) ExpandSubtree(selected);
}

void TFmTree::StartMove(int Mode) {
    QTreeWidgetItem* selected = TheTree->currentItem();
    if (!selected || !selected->parent()) return;   // "All" stays where it is
    // A persistent index is used because the node may be deleted while the move waits for its
    // target; the index then turns invalid and CompleteMove does nothing.
    MoveSource = QPersistentModelIndex(TheTree->indexFromItem(selected));
    // Mode 1 puts the source before the target, mode 2 makes it the target's last sub-category,
    // and 0 means that no move is waiting.
    MoveMode = Mode;
    ShowMessageDlg(TranslateText(QStringLiteral("Please select where to move")), TMsgDlgType::mtInformation, mbOK);
}

void TFmTree::TheTreeSelectionChange() {
    // Without a waiting move, a change of selection has no effect here. With one, an arrow key
    // picks the target just as a left click does; a right click does not.
    if (MoveMode == 0) return;
    CompleteMove(TheTree->currentItem());
    // Cleared after CompleteMove, which still reads both values. A refused or failed move ends
    // here too, so the user has to start it again.
    MoveMode = 0;
    MoveSource = QPersistentModelIndex();
}

void TFmTree::CompleteMove(QTreeWidgetItem* Target) {
    QTreeWidgetItem* source = MoveSource.isValid() ? TheTree->itemFromIndex(MoveSource) : nullptr;
    if (!source || !Target || !Categories) return;
    // Onto itself or one of its own sub-categories nothing moves.
    if (Target == source || IsBelow(Target, source)) return;
    QTreeWidgetItem* newParent = MoveMode == 1 ? Target->parent() : Target;
    if (!newParent) return;   // before the root "All"
    QTreeWidgetItem* oldParent = source->parent();
    // Within the same parent only the order changes, which the renumbering below stores.
    if (newParent != oldParent) {
        try {
            // The database comes first: if it refuses, the method returns with the tree still as
            // it was.
            Categories->SetCategoryParent(NodeId(source), NodeId(newParent));
        } catch (const Exception& e) {
            Warn(ErrorIsUniqueKey(e) ? TranslateText(QString::fromLatin1(kDuplicateName))
                                     : FailureReport(e, QStringLiteral(" while moving the category.")));
            return;
        }
    }
    // Taking the node out does not delete it; it keeps its sub-categories and belongs to no tree
    // until it is inserted again.
    oldParent->removeChild(source);
    // The target's position is read after the removal, as it may have shifted. Moving A before C
    // among A, B, C, D leaves B, C, D with C at 1, and inserting at 1 gives B, A, C, D.
    if (MoveMode == 1) newParent->insertChild(newParent->indexOfChild(Target), source);
    else newParent->addChild(source);
    // The branch is opened only once it is back in the tree, since an item outside a tree cannot
    // be expanded.
    ExpandSubtree(source);
    // Numbers the children of the new parent. The old parent's children keep their numbers, and
    // the gap left there does not change their order.
    RenumberSiblings(source);
}
