// The category windows over the fixture book: the editor's adds, renames,
// deletes and moves as stored rows, the panels' listing through a recording
// factory, and the assignment dialog for one and several contacts.
#include "categories/CheckTreeView.h"
#include "categories/FormCategoryNav.h"
#include "categories/FormDefineCategories.h"
#include "categories/FormTree.h"
#include "ListFormsFixture.h"
#include "ScriptedPrompter.h"
#include "base/Clock.h"
#include "xml/CategoryXml.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The lists and editors are not shown here: the factory records what the panels ask.
class TRecordingFactory : public TFormFactory {
public:
    // One line of text for each request, in the order of the calls. The tests clear it right
    // before the step they look at.
    QStringList Calls;
    // As in the other overrides, null stands for the form that is not made, so the code under test
    // has to manage without one.
    TFmPeople* ShowPerson(qint64 Id) override {
        Calls << QStringLiteral("ShowPerson %1").arg(Id);
        return nullptr;
    }
    TFmCompany* ShowCompany(qint64 Id) override {
        Calls << QStringLiteral("ShowCompany %1").arg(Id);
        return nullptr;
    }
    TFmNav* ShowPeopleList(qint64 CategoryId) override {
        Calls << QStringLiteral("ShowPeopleList %1").arg(CategoryId);
        return nullptr;
    }
    // The ids are joined in the order given: 1 and 2 become "ShowPeopleListByCategories 1,2". An
    // empty list leaves the text ending in a space, and one expected call below relies on that.
    TFmNav* ShowPeopleListByCategories(const QStringList& Ids) override {
        Calls << QStringLiteral("ShowPeopleListByCategories %1").arg(Ids.join(u','));
        return nullptr;
    }
    TFmNavCompany* ShowCompaniesList(qint64 CategoryId) override {
        Calls << QStringLiteral("ShowCompaniesList %1").arg(CategoryId);
        return nullptr;
    }
    TFmNavCompany* ShowCompaniesListByCategories(const QStringList& Ids) override {
        Calls << QStringLiteral("ShowCompaniesListByCategories %1").arg(Ids.join(u','));
        return nullptr;
    }
};

// Compared word for word with what the prompter recorded, so it has to follow the program's
// wording.
const QString kDuplicate = QStringLiteral("Better not to have duplicated category name of the same level.");
// The slash is also the separator of category paths, and the double quotes have to be doubled
// inside a path. The accents test that the text survives storage and XML.
const QString kOddName = QStringLiteral("Zoë's \"A/B\" Ærø");

// Mouse events of an item view go to its viewport, and the item's rectangle is in viewport
// coordinates. The node has to be scrolled into view first, or there is no place to click.
void Click(TTntCheckTreeView* tree, QTreeWidgetItem* node, Qt::MouseButton button = Qt::LeftButton) {
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(node).center());
}

// Runs act on the modal assignment dialog once it shows (loading the tree lets
// events run before the dialog is up), then applies or cancels it.
void AnswerDialog(std::function<void(TFmDefineCategories&)> act, bool apply) {
    // The cast fails both with no modal widget and with another kind of one, and in either case
    // the timer is set again. Call this before the step that opens the dialog, since that step
    // waits until the button clicked here has closed it.
    QTimer::singleShot(5, [act = std::move(act), apply] {
        auto* dialog = qobject_cast<TFmDefineCategories*>(QApplication::activeModalWidget());
        if (!dialog) return AnswerDialog(act, apply);
        act(*dialog);
        (apply ? dialog->BnApply : dialog->BnCancel)->click();
    });
}

// The expectations rest on these rows of the fixture book: Friends (1, order 1) with School (2)
// below it, and Family (3, order 2). Companies have Suppliers and A/B Partners (11). Tests with a
// table of cases call TearDown and SetUp themselves to get these rows back for each case.
class CategoryTreesTest : public ListFormsTest<TRecordingFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        // The prompter is a member and outlives a TearDown and SetUp inside one test, so messages
        // and unused answers of an earlier case are dropped here.
        prompter.Messages.clear();
        prompter.Buttons.clear();
        // Each reading moves the clock on by 1 ms, so two new categories named after the time get
        // different names. The member keeps the last reading, from which a test can build the
        // expected name.
        SetClock([this] { return clock = clock.addMSecs(1); });
    }
    void TearDown() override {
        // The clock function holds this fixture's pointer, so it is taken out before the rest is
        // torn down.
        SetClock({});
        ListFormsTest::TearDown();
    }

    // Each call builds a new editor that loads its tree from the stored rows, which is how the
    // tests compare a changed tree with the database. The qualified call takes the base class's
    // Run even if TFmTree has its own. The editor is shown so that its items have a place to be
    // clicked.
    std::unique_ptr<TFmTree> Editor(bool isCompany = false) {
        auto editor = std::make_unique<TFmTree>();
        editor->SetCategoryTree(&gdm->Categories(), isCompany);
        editor->TFmTreeBase::Run();
        editor->show();
        return editor;
    }
    // "Name:OrderNo" of the categories under the parent, in stored order.
    QStringList Level(qint64 parent, bool isCompany = false) {
        // The untouched top level of people gives "Friends:1", "Family:2". The order numbers are
        // part of the text so that a renumbering shows even where the sequence of names stays the
        // same.
        QStringList level;
        auto q = gdm->OpenQuery("select Name, OrderNo from Categories where ParentId = ? and IsCompany = ? "
                                "order by OrderNo, Id",
                                {parent, isCompany ? 1 : 0});
        for (q->First(); !q->Eof(); q->Next())
            level << q->FieldByName("Name").AsString() + ":" + QString::number(q->FieldByName("OrderNo").AsInteger());
        return level;
    }
    qint64 ParentOf(qint64 id) {
        // OpenRead leaves its row in the one QryRead of gdm, so the value is taken before anything
        // else reads through it.
        gdm->OpenRead("select ParentId from Categories where Id = ?", {id});
        return gdm->QryRead->FieldByName("ParentId").AsLargeInt();
    }
    QList<qint64> CategoriesOf(qint64 contact) {
        QList<qint64> ids;
        auto q = gdm->OpenQuery("select CategoryId from PeopleCategory where ContactId = ? order by CategoryId",
                                {contact});
        for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName("CategoryId").AsLargeInt();
        return ids;
    }
    // Takes the nodes in the order the tree gives them, parents before their children, with the
    // root "All" first.
    static QStringList Texts(const TFmTreeBase& tree) {
        QStringList texts;
        for (QTreeWidgetItem* node : tree.TheTree->Nodes()) texts << node->text(0);
        return texts;
    }

    // A fixed start makes the generated names predictable: the first reading after it is
    // 09:30:00.001.
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0));
    // Messages collects what the user would have been told or asked. Buttons holds the answers,
    // used in the order of the questions.
    TScriptedPrompter prompter;
};

TEST_F(CategoryTreesTest, TheTreeLoadsDepthFirstInOrderAndKeepsIdsAbove32Bits) {
    // This is 8589934592. Cut to 32 bits it would become 0, the root's id, and big + 1 would
    // become 1, the id of Friends, so a narrowed id would point at the wrong node.
    const qint64 big = qint64(1) << 33;
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (?, 'Big', 0, 0, 0)", {big});
    gdm->ExecSql("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (?, 'Inner', ?, 0, 0)",
                 {big + 1, big});
    auto editor = Editor();
    EXPECT_EQ(Texts(*editor), (QStringList{"All", "Big", "Inner", "Friends", "School", "Family"}));
    editor->SelectNodeById(big + 1);
    EXPECT_EQ(editor->SelectedCategoryId(), big + 1);
    EXPECT_EQ(TFmTreeBase::NodeId(editor->TheTree->currentItem()->parent()), big);

    // The new row is found under big + 1 only if the parent id was also written in full width.
    editor->AddCategory(TFmTree::TAddPlace::LastChild);
    EXPECT_EQ(Level(big + 1).size(), 1);

    auto companies = Editor(true);
    EXPECT_EQ(Texts(*companies), (QStringList{"All", "Suppliers", "A/B Partners"}));
}

TEST_F(CategoryTreesTest, EachAddActionStoresItsPlaceAsOrderNumbersAndParent) {
    using P = TFmTree::TAddPlace;
    // Selected 0 is the root "All", and Level is the whole level under Parent afterwards. A
    // successful add numbers that level from 0: before Family it gives Friends 0, the new one 1,
    // Family 2. A refused add leaves the book's own numbers 1 and 2, so the two outcomes cannot be
    // confused.
    struct Case {
        P Place;
        qint64 Selected;
        qint64 Parent;
        QStringList Level;   // "*" is the new category
    } cases[] = {
        {P::AfterLastSibling, Friends, 0, {"Friends:0", "Family:1", "*:2"}},
        {P::BeforeFirstSibling, Family, 0, {"*:0", "Friends:1", "Family:2"}},
        {P::BeforeSelected, Family, 0, {"Friends:0", "*:1", "Family:2"}},
        {P::LastChild, Friends, Friends, {"School:0", "*:1"}},
        {P::FirstChild, Friends, Friends, {"*:0", "School:1"}},
        {P::LastChild, 0, 0, {"Friends:0", "Family:1", "*:2"}},
        {P::FirstChild, 0, 0, {"*:0", "Friends:1", "Family:2"}},
        // No sibling of the root "All".
        {P::AfterLastSibling, 0, 0, {"Friends:1", "Family:2"}},
        {P::BeforeSelected, 0, 0, {"Friends:1", "Family:2"}},
    };
    for (const Case& c : cases) {
        // The framework sets the fixture up once for the whole test, so each case asks for a fresh
        // book. The editors live inside the loop body and are gone before the next TearDown.
        TearDown();
        SetUp();
        auto editor = Editor();
        editor->SelectNodeById(c.Selected);
        editor->AddCategory(c.Place);
        QStringList expected = c.Level;
        // Reads the member, not the clock function, so the time does not move on. A last reading
        // of 09:30:00.001 gives "New Category093000001".
        for (QString& entry : expected)
            if (entry.startsWith('*')) entry.replace(0, 1, "New Category" + clock.toString("hhmmsszzz"));
        EXPECT_EQ(Level(c.Parent), expected) << int(c.Place) << " on " << c.Selected;
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();
        // The tree shows what is stored.
        auto reloaded = Editor();
        EXPECT_EQ(Texts(*reloaded), Texts(*editor));
    }
}

TEST_F(CategoryTreesTest, DuplicateNamesAreRefusedOnAddAndOnRename) {
    auto editor = Editor();
    // A clock that stands still gives both adds the same generated name, which makes the second
    // one a duplicate.
    SetClock([this] { return clock; });
    editor->SelectNodeById(Friends);
    editor->AddCategory(TFmTree::TAddPlace::AfterLastSibling);
    editor->AddCategory(TFmTree::TAddPlace::AfterLastSibling);
    EXPECT_EQ(prompter.Messages, QStringList{kDuplicate});
    EXPECT_EQ(Level(0).size(), 3);
    // The tree is counted as well as the table: the refused add must leave no node behind. Item 0
    // is "All", whose children are the top level.
    EXPECT_EQ(editor->TheTree->topLevelItem(0)->childCount(), 3);

    // Renaming in place: the item editor hands the committed text to the tree.
    prompter.Messages.clear();
    QTreeWidgetItem* friends = editor->FindNodeById(Friends);
    // Family is a sibling of Friends, so the name is taken on this level. Both the node's text and
    // the stored name must stay as they were.
    editor->TheTree->EditCommitted(friends, "Family");
    EXPECT_EQ(prompter.Messages, QStringList{kDuplicate});
    EXPECT_EQ(friends->text(0), "Friends");
    EXPECT_EQ(gdm->Categories().GetCategoryName(Friends), "Friends");

    prompter.Messages.clear();
    EXPECT_TRUE(editor->TheTreeEdited(friends, kOddName));
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_EQ(gdm->Categories().GetCategoryName(Friends), kOddName);
}

TEST_F(CategoryTreesTest, DeletingTwoLevelsRemovesTheirLinksAndKeepsTheContacts) {
    // Class goes below School, which is below Friends, so deleting Friends has to reach two levels
    // down. Contact 3 is linked to the deepest one and to Family, and only the Family link may
    // remain.
    gdm->ExecScript("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (50, 'Class', 2, 0, 0)");
    gdm->ExecScript("insert into PeopleCategory (ContactId, CategoryId) values (3, 50)");
    auto editor = Editor();
    editor->SelectNodeById(Friends);
    // The first delete is answered with No and must change nothing, the second with Yes.
    prompter.Buttons << mrNo << mrYes;
    editor->DeleteSelected();
    EXPECT_EQ(Level(0).size(), 2);
    editor->DeleteSelected();
    // Family keeps its order number 2: a delete leaves a gap and does not renumber the level.
    EXPECT_EQ(Level(0), QStringList{"Family:2"});
    // OpenRead returns the number of rows it found, so 0 means that none of the three is left.
    EXPECT_EQ(gdm->OpenRead("select * from Categories where Id in (1, 2, 50)"), 0);
    EXPECT_EQ(gdm->OpenRead("select * from PeopleCategory where CategoryId in (1, 2, 50)"), 0);
    EXPECT_EQ(gdm->OpenRead("select * from People"), 6);
    EXPECT_EQ(CategoriesOf(Zoe), QList<qint64>{Family});
    EXPECT_EQ(Texts(*editor), (QStringList{"All", "Family"}));

    // "All" is never deleted, and nothing is asked.
    editor->SelectNodeById(0);
    editor->DeleteSelected();
    EXPECT_EQ(Level(0), QStringList{"Family:2"});
    // The two messages are the questions of the two deletes above; the attempt on "All" added
    // none.
    EXPECT_EQ(prompter.Messages.size(), 2);
}

TEST_F(CategoryTreesTest, BothMoveModesFollowTheNextClickAndADescendantTargetChangesNothing) {
    // Mode 1 puts the source before the target on the target's level, mode 2 makes it the last
    // child of the target. School with mode 1 onto Family lands between Friends and Family as
    // number 1; Family with mode 2 onto School becomes its child number 0.
    struct Case {
        qint64 Source;
        int Mode;
        qint64 Target;
        qint64 Parent;        // of the source afterwards
        QStringList Level;    // under that parent
    } cases[] = {
        {Family, 1, Friends, 0, {"Family:0", "Friends:1"}},
        {School, 1, Family, 0, {"Friends:0", "School:1", "Family:2"}},
        {Family, 2, School, School, {"Family:0"}},
        {Family, 2, 0, 0, {"Friends:0", "Family:1"}},
        // Onto the root with mode 1, onto itself or below itself: nothing.
        {Family, 1, 0, 0, {"Friends:1", "Family:2"}},
        {Friends, 2, School, 0, {"Friends:1", "Family:2"}},
        {Friends, 1, School, 0, {"Friends:1", "Family:2"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        auto editor = Editor();
        const QStringList before = Texts(*editor);
        editor->SelectNodeById(c.Source);
        editor->StartMove(c.Mode);
        EXPECT_EQ(prompter.Messages, QStringList{"Please select where to move"});
        Click(editor->TheTree, editor->FindNodeById(c.Target));
        // The mode ends with this one click, also when the target is refused.
        EXPECT_EQ(editor->MoveMode, 0);
        EXPECT_EQ(ParentOf(c.Source), c.Parent) << c.Source << " mode " << c.Mode << " onto " << c.Target;
        EXPECT_EQ(Level(c.Parent), c.Level) << c.Source << " mode " << c.Mode << " onto " << c.Target;
        EXPECT_EQ(TFmTreeBase::NodeId(editor->FindNodeById(c.Source)->parent()), c.Parent);
        auto reloaded = Editor();
        EXPECT_EQ(Texts(*reloaded), Texts(*editor));
        // A level that was written starts at 0, so one starting at 1 belongs to a case where
        // nothing moved. There the tree on screen must also be as it was before.
        if (c.Level.first().endsWith(":1")) {
            EXPECT_EQ(Texts(*editor), before);
        }
    }
}

TEST_F(CategoryTreesTest, PanelClicksListByTheRecursionSettingAndRememberTheCategory) {
    // A category is listed together with those below it when the setting is on or the right button
    // is used: Friends gives 1,2. Cat1r remembers that kind of listing. On the root the recursive
    // call passes an empty list of ids, so its expected text ends in a space.
    struct Case {
        bool Recursive;
        Qt::MouseButton Button;
        qint64 Node;
        QString Call;
        bool Remembered;   // Cat1r
    } cases[] = {
        {false, Qt::LeftButton, Friends, "ShowPeopleList 1", false},
        {false, Qt::RightButton, Friends, "ShowPeopleListByCategories 1,2", true},
        {true, Qt::LeftButton, Friends, "ShowPeopleListByCategories 1,2", true},
        {true, Qt::RightButton, School, "ShowPeopleListByCategories 2", true},
        {false, Qt::LeftButton, 0, "ShowPeopleList 0", false},
        {true, Qt::LeftButton, 0, "ShowPeopleListByCategories ", true},
    };
    for (const Case& c : cases) {
        settings->RecursiveCategoryListing = c.Recursive;
        settings->CatEnabled = true;
        // Set to another category than the one clicked, so the check of Cat1 after the click
        // proves that it was written.
        settings->Cat1 = Family;
        TFmCategoryNavPeople* panel = factory.ShowPeopleCategories();
        ASSERT_NE(panel, nullptr);
        // The remembered category is selected on showing, without listing.
        EXPECT_EQ(panel->SelectedCategoryId(), Family);
        // Leaves only the call made by the click for the comparison.
        factory.Calls.clear();
        Click(panel->TheTree, panel->FindNodeById(c.Node), c.Button);
        EXPECT_EQ(factory.Calls, QStringList{c.Call}) << c.Recursive << " " << c.Node;
        EXPECT_EQ(settings->Cat1, c.Node);
        EXPECT_EQ(settings->Cat1r, c.Remembered);
        EXPECT_TRUE(panel->CategoryIds.isEmpty());
        panel->close();
        // Deferred deletions wait for the event loop. Sending them here removes the closed panel,
        // so the next case gets a new one that selects Cat1 afresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // With CatEnabled off nothing is remembered; the companies panel lists companies.
    settings->CatEnabled = false;
    settings->RecursiveCategoryListing = false;
    TFmCategoryNavCompany* companies = factory.ShowCompaniesCategories();
    factory.Calls.clear();
    Click(companies->TheTree, companies->FindNodeById(Partners));
    EXPECT_EQ(factory.Calls, QStringList{"ShowCompaniesList 11"});
    EXPECT_EQ(settings->Cat2, 0);
    factory.Calls.clear();
    // The id -1 stands for a contact that is not stored yet.
    companies->A_AddContact->trigger();
    EXPECT_EQ(factory.Calls, QStringList{"ShowCompany -1"});
}

TEST_F(CategoryTreesTest, RestoringSelectsTheRememberedCategoryOrListsAll) {
    settings->CatEnabled = true;
    settings->Cat1 = Friends;
    settings->Cat1r = true;
    factory.RestorePeopleCategory();
    EXPECT_TRUE(factory.Calls.isEmpty());   // neither a panel nor a list is open

    TFmCategoryNavPeople* panel = factory.ShowPeopleCategories();
    // The panel opened on Friends, the remembered category. Moving to Family first makes the
    // restoring a real change of selection; without it the first of the two expected calls would
    // not come.
    panel->SelectNodeById(Family);
    factory.Calls.clear();
    factory.RestorePeopleCategory();
    EXPECT_EQ(panel->SelectedCategoryId(), Friends);
    // Once through the marking's selection change, once as remembered.
    EXPECT_EQ(factory.Calls, (QStringList{"ShowPeopleList 1", "ShowPeopleListByCategories 1,2"}));

    // Written past the panel, which learns of the row only by being refreshed.
    gdm->ExecScript("insert into Categories (Id, Name, ParentId, IsCompany, OrderNo) values (60, 'Later', 0, 0, 5)");
    factory.RefreshPeopleCategories();
    EXPECT_NE(panel->FindNodeById(60), nullptr);
}

TEST_F(CategoryTreesTest, AssigningCategoriesToOneContact) {
    AnswerDialog(
        [](TFmDefineCategories& d) {
            // With one contact the ticks are simply the new set, so the choice to keep existing
            // categories is not offered.
            EXPECT_FALSE(d.ChkKeepExisting->isVisible());
            EXPECT_TRUE(d.TheTree->IsChecked(d.FindNodeById(Friends)));
            EXPECT_FALSE(d.TheTree->IsChecked(d.FindNodeById(Family)));
            d.TheTree->SetNodeChecked(d.FindNodeById(Friends), false);
            d.TheTree->SetNodeChecked(d.FindNodeById(Family), true);
            d.TheTree->SetNodeChecked(d.FindNodeById(School), true);
        },
        true);
    // For a stored contact the links go to the database, and the text handed in must come back
    // empty.
    QString ids = "stale";
    factory.DefineContactCategories(false, ids, John);
    EXPECT_EQ(ids, "");
    // Friends was unticked and is gone. The order is that of the ids, 2 before 3, not that of the
    // ticking.
    EXPECT_EQ(CategoriesOf(John), (QList<qint64>{School, Family}));

    // A contact not stored yet gets the ticked ids as text, in tree order.
    AnswerDialog([](TFmDefineCategories& d) {
        d.TheTree->SetNodeChecked(d.FindNodeById(Family), true);
        d.TheTree->SetNodeChecked(d.FindNodeById(Friends), true);
        d.TheTree->SetNodeChecked(d.TheTree->topLevelItem(0), true);
    }, true);
    // Family was ticked before Friends, yet the answer is "1,3". The ticked root "All" is no
    // category and adds no id.
    factory.DefineContactCategories(false, ids, -1);
    EXPECT_EQ(ids, "1,3");

    // Cancel stores nothing.
    AnswerDialog([](TFmDefineCategories& d) { d.TheTree->SetNodeChecked(d.FindNodeById(Friends), true); }, false);
    factory.DefineContactCategories(false, ids, John);
    EXPECT_EQ(CategoriesOf(John), (QList<qint64>{School, Family}));
    // The dialog must not stay registered with the factory after its answer.
    EXPECT_EQ(factory.FindForm<TFmDefineCategories>(), nullptr);
}

TEST_F(CategoryTreesTest, AssigningCategoriesToSeveralContacts) {
    // John and Hidden are in Friends, Ann in School.
    AnswerDialog(
        [](TFmDefineCategories& d) {
            EXPECT_TRUE(d.ChkKeepExisting->isVisible());
            EXPECT_TRUE(d.ChkKeepExisting->isChecked());
            QTreeWidgetItem* friends = d.FindNodeById(Friends);
            QTreeWidgetItem* school = d.FindNodeById(School);
            // Bold means that at least one of the contacts is in the category, a tick that all of
            // them are. Friends holds two of the three and School one, so both are bold and
            // unticked; Family holds none.
            EXPECT_TRUE(TTntCheckTreeView::IsBold(friends));
            EXPECT_FALSE(d.TheTree->IsChecked(friends));
            EXPECT_TRUE(TTntCheckTreeView::IsBold(school));
            EXPECT_FALSE(d.TheTree->IsChecked(school));
            EXPECT_FALSE(TTntCheckTreeView::IsBold(d.FindNodeById(Family)));
            d.TheTree->SetNodeChecked(d.FindNodeById(Family), true);
        },
        true);
    factory.DefineCategoriesOfContacts({"1", "2", "4"}, false);
    // Keeping the existing ones only adds.
    EXPECT_EQ(CategoriesOf(John), (QList<qint64>{Friends, Family}));
    EXPECT_EQ(CategoriesOf(Ann), (QList<qint64>{School, Family}));
    EXPECT_EQ(CategoriesOf(Hidden), (QList<qint64>{Friends, Family}));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();

    // All of them in a category: bold and ticked; without keeping, the ticks replace.
    AnswerDialog(
        [](TFmDefineCategories& d) {
            QTreeWidgetItem* friends = d.FindNodeById(Friends);
            EXPECT_TRUE(TTntCheckTreeView::IsBold(friends));
            EXPECT_TRUE(d.TheTree->IsChecked(friends));
            EXPECT_TRUE(d.TheTree->IsChecked(d.FindNodeById(Family)));
            d.TheTree->SetNodeChecked(friends, false);
            d.ChkKeepExisting->setChecked(false);
        },
        true);
    // The repeated 4 must count as one contact. Friends and Family hold both John and Hidden, so
    // both show a tick; counted as three, two would not be all.
    factory.DefineCategoriesOfContacts({"1", "4", "4"}, false);
    EXPECT_EQ(CategoriesOf(John), QList<qint64>{Family});
    EXPECT_EQ(CategoriesOf(Hidden), QList<qint64>{Family});

    // An empty list opens nothing; an id that is not a number changes nothing.
    factory.DefineCategoriesOfContacts({}, false);
    // No answer is armed for these two calls, so a dialog opening here would wait without end. The
    // one message comes from "x", and the valid 1 beside it is left alone too.
    factory.DefineCategoriesOfContacts({"1", "x"}, false);
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(CategoriesOf(John), QList<qint64>{Family});
}

TEST_F(CategoryTreesTest, PickingCategoriesAnswersTheTickedOnesAndCancelKeepsTheLists) {
    // The ids go in as the boxes to tick and come out as the answer. The name "kept" belongs to no
    // category, so any rewriting of the list would show.
    QStringList ids{"3"}, names{"kept"};
    AnswerDialog([](TFmDefineCategories& d) {
        EXPECT_TRUE(d.TheTree->IsChecked(d.FindNodeById(Family)));
        d.TheTree->SetNodeChecked(d.FindNodeById(Friends), true);
    }, false);
    EXPECT_FALSE(factory.PickCategories(ids, names, false));
    EXPECT_EQ(ids, QStringList{"3"});
    EXPECT_EQ(names, QStringList{"kept"});

    // Renamed so that the returned name has to come from the stored category and not from the list
    // handed in.
    gdm->Categories().RenameCategory(Family, kOddName);
    AnswerDialog([](TFmDefineCategories& d) { d.TheTree->SetNodeChecked(d.FindNodeById(Friends), true); }, true);
    EXPECT_TRUE(factory.PickCategories(ids, names, false));
    // Both lists follow the tree order and belong together by position: 1 is Friends, 3 the
    // renamed Family.
    EXPECT_EQ(ids, (QStringList{"1", "3"}));
    EXPECT_EQ(names, (QStringList{"Friends", kOddName}));
}

TEST_F(CategoryTreesTest, ANameWithSlashQuoteAndAccentsWorksEverywhere) {
    auto editor = Editor();
    QTreeWidgetItem* school = editor->FindNodeById(School);
    ASSERT_TRUE(editor->TheTreeEdited(school, kOddName));
    auto reloaded = Editor();
    EXPECT_EQ(reloaded->FindNodeById(School)->text(0), kOddName);
    // Inside a path this name stands in quotes with its own quotes doubled, so that its slash does
    // not split it into two levels.
    EXPECT_EQ(gdm->Categories().GetCategoryPath(School), "Friends/\"Zoë's \"\"A/B\"\" Ærø\"/");
    // The path has to lead back to the same id. Read wrongly, it would add new categories instead
    // of finding School.
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath(gdm->Categories().GetCategoryPath(School), false), School);

    AnswerDialog([](TFmDefineCategories& d) { d.TheTree->SetNodeChecked(d.FindNodeById(School), true); }, true);
    QString none;
    factory.DefineContactCategories(false, none, Zoe);
    EXPECT_EQ(CategoriesOf(Zoe), (QList<qint64>{School, Family}));

    const QString file = db->Folder() + "/categories.xml";
    TXmlCategories out;
    out.SetContactSink(&gdm->ContactSink());
    out.ExportCategories(false);
    ASSERT_EQ(out.SaveToFile(file), 0);
    // With the row gone, the import has to create School again from the file.
    gdm->ExecScript("delete from Categories where Id = 2");
    TXmlCategories in;
    in.SetContactSink(&gdm->ContactSink());
    in.LoadFromFile(file);
    in.ImportCategories();
    // The id is not compared, since the imported row may get a new one. What counts is that the
    // name is found under Friends.
    qint64 id = 0;
    EXPECT_TRUE(gdm->Categories().FindCategory(kOddName, false, Friends, id));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();
}

} // namespace
