// The category windows as a user reaches them from the program's start-up:
// the View command opens the people panel, a click lists the category in the
// people list, the list assigns categories, the Tools command opens the editor.
#include "categories/CheckTreeView.h"
#include "categories/FormCategoryNav.h"
#include "categories/FormDefineCategories.h"
#include "lists/FormNav.h"
#include "categories/FormTree.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs act on the modal window once it shows.
void WhenModalShows(std::function<void(QWidget*)> act) {
    // The timer arms itself again every 5 ms until a modal widget is active, so call this before
    // the command that opens the dialog: that command returns only after the dialog closes, and
    // the timer fires in the dialog's own event loop.
    QTimer::singleShot(5, [act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
        else WhenModalShows(act);
    });
}

// Looks among the direct children of the main window only. The result is null for an unknown name,
// and the callers below use it without a check.
QAction* MainAction(QWidget* main, const char* name) {
    return main->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

TEST_F(Startup, CategoryPanelListsAndTheListAssignsAndTheEditorOpens) {
    QStringList listedByClick, linksAfterAssign;
    QString editorTitle;
    bool treeCommandsEnabled = false;
    whileRunning = [&] {
        const qint64 school = GDm->Categories().FindOrAddCategoryPath(QStringLiteral("Friends/School/"), false);
        const qint64 friends = GDm->Categories().FindOrAddCategoryPath(QStringLiteral("Friends/"), false);
        const TContactId ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Road"), false);
        const TContactId bob = GDm->Writes().InsertNamedContact(QStringLiteral("Bob Road"), false);
        // Ann is put in School, while the click below goes to its parent Friends. She is listed
        // only because recursive listing is switched on in the next line. Bob gets no category, so
        // his links at the end come from the dialog alone.
        GDm->Categories().AddContactToCategory(ann, school);
        StationSettings->RecursiveCategoryListing = true;

        treeCommandsEnabled = MainAction(shown, "A_Tree")->isEnabled() &&
                              MainAction(shown, "A_TreeCompany")->isEnabled() &&
                              MainAction(shown, "A_CategoryNavPeople")->isEnabled();
        MainAction(shown, "A_CategoryNavPeople")->trigger();
        IMainForms* factory = shown->FormFactory();
        auto* panel = static_cast<TFmCategoryNavPeople*>(factory->FindForm(QStringLiteral("TFmCategoryNavPeople")));
        ASSERT_NE(panel, nullptr);
        QTreeWidgetItem* node = panel->FindNodeById(friends);
        ASSERT_NE(node, nullptr);
        // The rectangle of an item is in viewport coordinates and is empty while the item has none
        // on screen, so the node is scrolled into view before the click is aimed at its centre.
        panel->TheTree->scrollToItem(node);
        QTest::mouseClick(panel->TheTree->viewport(), Qt::LeftButton, {},
                          panel->TheTree->visualItemRect(node).center());
        auto* list = factory->FindForm<TFmNav>();
        ASSERT_NE(list, nullptr);
        // Kept now, because the list is filled anew for Bob further down.
        listedByClick = list->ListedIds();

        // The list's Categories command on Bob, answered in the dialog.
        list->ListByCategory(0);
        const int row = int(list->ListedIds().indexOf(QString::number(bob.Value)));
        // A contact that is not listed gives row -1, which must not reach the model index below.
        ASSERT_GE(row, 0);
        list->LstPeople->ClearSelection();
        list->LstPeople->selectionModel()->select(list->LstPeople->Items()->index(row), QItemSelectionModel::Select);
        // An ASSERT in here leaves only this callback, with the dialog still open. Friends is the
        // one box ticked, so exactly one link is expected.
        WhenModalShows([friends](QWidget* modal) {
            auto* dialog = qobject_cast<TFmDefineCategories*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->TheTree->SetNodeChecked(dialog->FindNodeById(friends), true);
            dialog->BnApply->click();
        });
        list->A_Categories->trigger();
        // Read back from the database, not from the dialog, once the trigger above has returned.
        GDm->OpenRead(QStringLiteral("select CategoryId from PeopleCategory where ContactId = ?"), {bob.Value});
        for (GDm->QryRead->First(); !GDm->QryRead->Eof(); GDm->QryRead->Next())
            linksAfterAssign << GDm->QryRead->FieldByName(QStringLiteral("CategoryId")).AsString();
        EXPECT_EQ(linksAfterAssign, QStringList{QString::number(friends)});

        WhenModalShows([&](QWidget* modal) {
            auto* editor = qobject_cast<TFmTree*>(modal);
            ASSERT_NE(editor, nullptr);
            editorTitle = editor->windowTitle();
            editor->Button1->click();
        });
        MainAction(shown, "A_Tree")->trigger();
        EXPECT_EQ(listedByClick, QStringList{QString::number(ann.Value)});
    };
    // An ASSERT inside whileRunning ends only that callback. The sizes checked after the run
    // therefore show whether the steps were reached: both lists start out empty.
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(treeCommandsEnabled);
    EXPECT_EQ(listedByClick.size(), 1);
    EXPECT_EQ(linksAfterAssign.size(), 1);
    EXPECT_EQ(editorTitle, QStringLiteral("Modify People Categories"));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

} // namespace
