#pragma once
// What the four category windows share: one of the two category trees
// (people or companies) read from the database into the check-box tree,
// under a root "All" of id 0, each node holding its category id.
//
//   tree.SetCategoryTree(&categories, false);  tree.Run();
//   qint64 id = tree.SelectedCategoryId();

#include <QDialog>

class QTreeWidgetItem;
class ICategoryTree;
class TTntCheckTreeView;

class TFmTreeBase : public QDialog {
    Q_OBJECT
public:
    explicit TFmTreeBase(QWidget* parent = nullptr);
    ~TFmTreeBase() override;

    // Where the tree is read and written, and its kind (false people, true companies).
    void SetCategoryTree(ICategoryTree* Categories, bool IsCompany);
    // Loads the tree from the database; the windows add their own steps.
    virtual void Run();
    // A stored colour (0: the platform's).
    void SetTreeColor(int Colour);
    // The selected node's category; 0 when none.
    qint64 SelectedCategoryId() const;
    void SelectNodeById(qint64 Id);
    // Adds the category's node to the marked nodes, which raises the tree's selection change.
    void MarkCategory(qint64 Id);
    // The first node holding the id, in item order; nullptr when absent.
    QTreeWidgetItem* FindNodeById(qint64 Id) const;
    // A last child of the node of ParentId (top level when that node is absent).
    QTreeWidgetItem* AddNode(qint64 ParentId, const QString& Text, qint64 Id);
    void ClearNodes();

    static qint64 NodeId(const QTreeWidgetItem* Node);
    static void SetNodeId(QTreeWidgetItem* Node, qint64 Id);
    // The category ids of the ticked nodes in item order, the root left out.
    QList<qint64> CheckedCategoryIds() const;

    QWidget* Panel1 = nullptr;
    TTntCheckTreeView* TheTree = nullptr;

protected:
    void LoadTree();
    // The window shows modally (tests answer it from inside the loop).
    virtual int ShowModal() { return exec(); }

    ICategoryTree* Categories = nullptr;
    bool IsCompany = false;

    QTreeWidgetItem* AttachNode(QTreeWidgetItem* Parent, const QString& Text, qint64 Id);

private:
    void LoadChildren(QTreeWidgetItem* Parent, qint64 ParentId, QSet<qint64>& Loaded);
};
