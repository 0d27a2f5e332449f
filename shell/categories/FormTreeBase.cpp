/*
 * Fills the check-box tree from the category store and finds, marks and reads its nodes by
 * category id. Run empties the tree, puts in the root and walks the store downwards, with
 * AttachNode making each node and writing the id into the item itself. Lookups scan the nodes, so
 * no separate index has to be kept in step. SetCategoryTree comes before Run, since loading
 * without a store yields the root alone.
 */
#include "categories/FormTreeBase.h"

#include "categories/CheckTreeView.h"
#include "base/Messages.h"
#include "data/IntfCategoryTree.h"
#include "settings/PreferenceColor.h"
#include "settings/PreferenceFont.h"

#include <QCoreApplication>
#include <QSet>
#include <QVBoxLayout>

namespace {
constexpr int kNodeIdRole = Qt::UserRole;
}

TFmTreeBase::TFmTreeBase(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Categories"));
    resize(260, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    TheTree = new TTntCheckTreeView(Panel1);
    TheTree->setObjectName(QStringLiteral("TheTree"));
    TheTree->setIndentation(19);
    TheTree->SetLineColor(QColor(PreferenceColor(TColor(13160660))));
    TheTree->SetItemHeight(18);
    QFont font = TheTree->font();
    font.setFamily(ShownFontFamily(QStringLiteral("Times New Roman")));
    TheTree->setFont(font);
    panelLayout->addWidget(TheTree);
    layout->addWidget(Panel1, 1);
}

TFmTreeBase::~TFmTreeBase() = default;

void TFmTreeBase::SetCategoryTree(ICategoryTree* Categories_, bool IsCompany_) {
    Categories = Categories_;
    IsCompany = IsCompany_;
}

// Events pending after the load are handled before this returns, so other handlers may run inside
// the call.
void TFmTreeBase::Run() {
    LoadTree();
    QCoreApplication::processEvents();
}

void TFmTreeBase::SetTreeColor(int Colour) {
    // A 0 keeps the present palette, so it does not take back a colour set earlier.
    if (Colour == 0) return;
    QPalette palette = TheTree->palette();
    palette.setColor(QPalette::Base, PreferenceColor(TColor(Colour)));
    TheTree->setPalette(palette);
}

// No node and the root both give 0, so SelectedCategoryId cannot tell an empty selection from
// "All".
qint64 TFmTreeBase::NodeId(const QTreeWidgetItem* Node) {
    return Node ? Node->data(0, kNodeIdRole).toLongLong() : 0;
}

void TFmTreeBase::SetNodeId(QTreeWidgetItem* Node, qint64 Id) { Node->setData(0, kNodeIdRole, QVariant(Id)); }

qint64 TFmTreeBase::SelectedCategoryId() const { return NodeId(TheTree->currentItem()); }

QTreeWidgetItem* TFmTreeBase::FindNodeById(qint64 Id) const {
    for (QTreeWidgetItem* node : TheTree->Nodes())
        if (NodeId(node) == Id) return node;
    return nullptr;
}

void TFmTreeBase::SelectNodeById(qint64 Id) {
    if (QTreeWidgetItem* node = FindNodeById(Id)) TheTree->setCurrentItem(node);
}

void TFmTreeBase::MarkCategory(qint64 Id) {
    if (QTreeWidgetItem* node = FindNodeById(Id)) TheTree->MarkNode(node, false);
}

QTreeWidgetItem* TFmTreeBase::AddNode(qint64 ParentId, const QString& Text, qint64 Id) {
    return AttachNode(FindNodeById(ParentId), Text, Id);
}

// Nodes under a parent can be renamed; with check boxes on, each gets an unticked box.
QTreeWidgetItem* TFmTreeBase::AttachNode(QTreeWidgetItem* Parent, const QString& Text, qint64 Id) {
    auto* node = new QTreeWidgetItem(QStringList{Text});
    SetNodeId(node, Id);
    if (Parent) {
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        Parent->addChild(node);
    } else {
        TheTree->addTopLevelItem(node);
    }
    if (TheTree->Checkboxes()) TheTree->SetNodeChecked(node, false);
    return node;
}

// Clearing deletes the items, so node pointers taken before a reload must not be used after it;
// keep the id and look the node up again.
void TFmTreeBase::ClearNodes() { TheTree->clear(); }

QList<qint64> TFmTreeBase::CheckedCategoryIds() const {
    QList<qint64> ids;
    // Having a parent is what tells a category from the root, so a ticked "All" adds no id 0 to
    // the list.
    for (QTreeWidgetItem* node : TheTree->Nodes())
        if (node->parent() && TheTree->IsChecked(node)) ids << NodeId(node);
    return ids;
}

void TFmTreeBase::LoadTree() {
    TheTree->setUpdatesEnabled(false);
    ClearNodes();
    // The tree was just emptied, so the search for parent 0 finds nothing and this node lands at
    // top level.
    QTreeWidgetItem* root = AddNode(0, TranslateText(QStringLiteral("All")), 0);
    QSet<qint64> loaded{0};
    if (Categories) LoadChildren(root, 0, loaded);
    TheTree->setUpdatesEnabled(true);
    TheTree->expandAll();
}

// Depth first; a row met twice (a parent chain that loops back) is left out.
void TFmTreeBase::LoadChildren(QTreeWidgetItem* Parent, qint64 ParentId, QSet<qint64>& Loaded) {
    // The recursion runs inside the store's callback, so the store must allow a nested call while
    // an outer one is still listing.
    Categories->ForEachChildCategory(ParentId, IsCompany, [&](qint64 id, const QString& name) {
        if (Loaded.contains(id)) return;
        // The id is noted before descending. If 0 lists 5, 5 lists 7 and 7 lists 5 again, the
        // second 5 returns at once instead of recursing for ever.
        Loaded.insert(id);
        LoadChildren(AttachNode(Parent, name, id), id, Loaded);
    });
}
