// The category editor and the define-categories dialog over a legacy
// book's category tree: the same windows as the current edition's, every
// change read back from the legacy tables. The legacy layout has no key on
// a level's names; the tree refuses a name twice all the same.

#include "../../legacy/LegacyTestBook.h"

#include "categories/CheckTreeView.h"
#include "categories/FormDefineCategories.h"
#include "categories/FormTree.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kDuplicate = QStringLiteral("Better not to have duplicated category name of the same level.");

class LegacyCategoryWindowsTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        ICategoryTree& tree = dm->CategoryTree();
        friends = tree.InsertCategory("Friends", false, 0, 0);
        school = tree.InsertCategory("School", false, friends, 0);
        family = tree.InsertCategory("Family", false, 0, 1);
        ann = AddPerson("Ann Lee");
        tree.SaveContactCategories(ann, {school});
    }
    std::unique_ptr<TFmTree> Editor() {
        auto editor = std::make_unique<TFmTree>();
        editor->SetCategoryTree(&dm->CategoryTree(), false);
        editor->TFmTreeBase::Run();
        editor->show();
        return editor;
    }
    // "Name:OrderNo" under the parent, in stored order.
    QStringList Level(qint64 parent) {
        QStringList level;
        const auto q = dm->OpenQuery("select Category, OrderNo from Categories where ParentId=? and IsCompany=0 "
                                     "order by OrderNo, Id",
                                     {parent});
        for (q->First(); !q->Eof(); q->Next()) level << q->Fields(0).AsString() + ":" + q->Fields(1).AsString();
        return level;
    }
    QList<qint64> CategoriesOf(qint64 contact) {
        QList<qint64> ids;
        const auto q = dm->OpenQuery("select CategoryId from PeopleCategory where PeopleId=? order by CategoryId",
                                     {contact});
        for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0).AsInteger();
        return ids;
    }

    TScriptedPrompter prompter;
    qint64 friends = 0, school = 0, family = 0;
    legacy::TLegacyId ann = 0;
};

TEST_F(LegacyCategoryWindowsTest, TheEditorAddsRenamesMovesAndDeletesOnTheLegacyTables) {
    auto editor = Editor();
    QStringList texts;
    for (QTreeWidgetItem* node : editor->TheTree->Nodes()) texts << node->text(0);
    EXPECT_EQ(texts, (QStringList{"All", "Friends", "School", "Family"}));

    // A sub-category of Family, stored at once under it, then named.
    editor->SelectNodeById(family);
    editor->AddCategory(TFmTree::TAddPlace::LastChild);
    ASSERT_EQ(Level(family).size(), 1);
    ASSERT_EQ(editor->FindNodeById(family)->childCount(), 1);
    QTreeWidgetItem* added = editor->FindNodeById(family)->child(0);
    const qint64 cousins = TFmTreeBase::NodeId(added);
    EXPECT_TRUE(editor->TheTreeEdited(added, "Cousins"));
    EXPECT_EQ(Level(family), QStringList{"Cousins:0"});

    // A name its level holds already is refused and the node keeps its text.
    prompter.Messages.clear();
    QTreeWidgetItem* familyNode = editor->FindNodeById(family);
    EXPECT_FALSE(editor->TheTreeEdited(familyNode, "Friends"));
    EXPECT_EQ(prompter.Messages, QStringList{kDuplicate});
    EXPECT_EQ(familyNode->text(0), "Family");
    EXPECT_EQ(Level(0), (QStringList{"Friends:0", "Family:1"}));

    // Cousins moves under Friends, after School.
    editor->SelectNodeById(cousins);
    editor->StartMove(2);
    QTreeWidgetItem* target = editor->FindNodeById(friends);
    editor->TheTree->scrollToItem(target);
    QTest::mouseClick(editor->TheTree->viewport(), Qt::LeftButton, {}, editor->TheTree->visualItemRect(target).center());
    EXPECT_EQ(Level(friends), (QStringList{"School:0", "Cousins:1"}));
    EXPECT_TRUE(Level(family).isEmpty());

    // Friends goes with its sub-categories and their links; Ann stays.
    editor->SelectNodeById(friends);
    prompter.Buttons << mrYes;
    editor->DeleteSelected();
    EXPECT_EQ(Level(0), QStringList{"Family:1"});
    EXPECT_EQ(Count("select count(*) from Categories"), 1);
    EXPECT_EQ(Count("select count(*) from PeopleCategory"), 0);
    EXPECT_EQ(Count("select count(*) from People where Id=?", {ann}), 1);
}

TEST_F(LegacyCategoryWindowsTest, TheDialogSetsAContactsCategories) {
    TFmDefineCategories dialog;
    dialog.SetCategoryTree(&dm->CategoryTree(), false);
    bool schoolTicked = false;
    // Loading the tree lets events run before the dialog is up: wait for it.
    std::function<void()> answer = [&] {
        auto* d = qobject_cast<TFmDefineCategories*>(QApplication::activeModalWidget());
        if (!d) return QTimer::singleShot(5, answer);
        schoolTicked = d->TheTree->IsChecked(d->FindNodeById(school));
        d->TheTree->SetNodeChecked(d->FindNodeById(school), false);
        d->TheTree->SetNodeChecked(d->FindNodeById(family), true);
        d->TheTree->SetNodeChecked(d->FindNodeById(friends), true);
        d->BnApply->click();
    };
    QTimer::singleShot(5, answer);
    QString ids;
    dialog.DefineContactCategories(ann, ids);
    EXPECT_TRUE(schoolTicked);
    EXPECT_EQ(CategoriesOf(ann), (QList<qint64>{friends, family}));
}

} // namespace
