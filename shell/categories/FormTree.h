#pragma once
// The category editor of one tree: adds, inserts, renames, deletes and moves
// categories, each change stored at once and the siblings' order numbers
// kept as their positions. Modal; the factory opens it.
//
//   TFmTree editor;  editor.SetCategoryTree(&categories, false);  editor.Run();

#include "categories/FormTreeBase.h"

#include <QPersistentModelIndex>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

// The width at which a window's title bar shows its whole title.
int WidthShowingTitle(const QWidget& Window);

class TFmTree : public TFmTreeBase {
    Q_OBJECT
public:
    // Where a new category goes, as the five add actions say.
    enum class TAddPlace { AfterLastSibling, BeforeFirstSibling, BeforeSelected, LastChild, FirstChild };

    explicit TFmTree(QWidget* parent = nullptr);

    // Loads the tree, selects the first node when none is, and shows the window modally.
    void Run() override;
    int RunResult() const { return Result_; }
    void DeleteCategoryLinks(qint64 Id);

    // The action handlers; they act on the selected node.
    void AddCategory(TAddPlace Place);
    void DeleteSelected();
    void RenameSelected();
    void ExpandSelected();
    // Mode 1 moves before the next selected category, mode 2 under it.
    void StartMove(int Mode);

    // The end of in-place editing: true keeps the new text.
    bool TheTreeEdited(QTreeWidgetItem* Node, const QString& Text);
    void TheTreeSelectionChange();

    QToolButton* JvSpeedButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* A_Add = nullptr;
    QAction* A_AddFirst = nullptr;
    QAction* A_AddInsert = nullptr;
    QAction* A_AddChild = nullptr;
    QAction* A_AddChildFirst = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_Rename = nullptr;
    QAction* A_ExpandAll = nullptr;
    QAction* A_Move = nullptr;
    QAction* A_MoveDown = nullptr;

    int MoveMode = 0;

private:
    // The node goes only when all its sub-categories went.
    bool DeleteCategoryNode(QTreeWidgetItem* Node);
    void RenumberSiblings(QTreeWidgetItem* Node);
    void CompleteMove(QTreeWidgetItem* Target);

    QPersistentModelIndex MoveSource;
    int Result_ = 0;
    bool InEdit_ = false;
};
