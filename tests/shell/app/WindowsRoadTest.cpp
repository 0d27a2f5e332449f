// The windows of the main window's commands as a user meets them in the
// running program (the real start-up on the demo book): Escape closes them,
// the quick search answers the keys of its modes while it has the keyboard,
// the small windows of their own open beside what they serve, and titles and
// lists read whole.

#include "EditorDialogs.h"
#include "StartupFixture.h"
#include "WhenModal.h"
#include "categories/FormTree.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "search/FormQuickSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace {

class WindowsRoad : public Startup {
protected:
    void Activate() {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    }
    QStringList DemoArguments() { return BookArguments() << QStringLiteral("changedb") << QStringLiteral("demo.fdb"); }
    QWidget* Find(const char* formClass) const { return shown->FormFactory()->FindForm(QString::fromLatin1(formClass)); }
    void Trigger(const char* action) {
        QAction* command = shown->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(command, nullptr) << action;
        command->trigger();
    }
    // The people list the start-up opened, with the keyboard.
    TFmNav* ActivePeopleList() {
        auto* people = qobject_cast<TFmNav*>(Find("TFmNav"));
        if (!people) return nullptr;
        people->LstPeople->setFocus();
        return people;
    }
    // Global rectangles a window of its own must leave free.
    // (menuWidget: menuBar() would make a new bar in place of the program's own.)
    QRect MenuBarRect() const { return {shown->menuWidget()->mapToGlobal(QPoint(0, 0)), shown->menuWidget()->size()}; }
    static QRect GlobalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }
    // The windows of a walk closed before the program ends.
    void CloseAll() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Activate();
        shown->MdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(WindowsRoad, EscapeClosesTheWindowsOfTheMainWindowsCommands) {
    struct Case {
        const char* action;
        const char* formClass;
    };
    const Case cases[] = {
        {"A_SearchBirthday", "TFmBirthday"},       {"A_Import", "TFmImportFacade"},
        {"A_BatchProcessing", "TFmBatchProcessing"}, {"A_Predefined", "TFmPredefined"},
        {"A_PredefinedFields", "TFmPredefinedFields"},
    };
    QStringList left;
    whileRunning = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.action);
            Activate();
            ASSERT_NE(ActivePeopleList(), nullptr);
            Trigger(c.action);
            QWidget* form = Find(c.formClass);
            ASSERT_NE(form, nullptr);
            QApplication::setActiveWindow(form->window());
            // The keyboard in the window's first control that takes it, as a user's click puts it there.
            for (QWidget* control : form->findChildren<QWidget*>())
                if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(form)) {
                    control->setFocus();
                    break;
                }
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && form->isAncestorOf(focused)) << (focused ? focused->metaObject()->className() : "none");
            QTest::keyClick(focused, Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (Find(c.formClass)) left << QString::fromLatin1(c.formClass);
        }
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(left, QStringList());
}

TEST_F(WindowsRoad, TheQuickSearchAnswersTheKeysOfItsModesWhileItHasTheKeyboard) {
    QStringList modes;
    QString menuBarHidden, listHidden;
    whileRunning = [&] {
        Activate();
        TFmNav* people = ActivePeopleList();
        ASSERT_NE(people, nullptr);
        QTest::keyClick(people->LstPeople, Qt::Key_F7);
        auto* quick = qobject_cast<TFmQuickSearch*>(Find("TFmQuickSearch"));
        ASSERT_NE(quick, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(quick));
        const QRect placed = quick->frameGeometry();
        if (placed.intersects(MenuBarRect())) menuBarHidden = QStringLiteral("the quick search hides the menu bar");
        if (placed.intersects(GlobalRect(people->parentWidget()))) listHidden = QStringLiteral("it hides the list");
        modes << quick->ComboBox1->currentText();
        for (const QKeyCombination key : {QKeyCombination(Qt::CTRL, Qt::Key_F7), QKeyCombination(Qt::SHIFT, Qt::Key_F7),
                                          QKeyCombination(Qt::NoModifier, Qt::Key_F7)}) {
            QTest::keyClicks(quick->EdSearch, QStringLiteral("ab"));
            QTest::keyClick(quick->EdSearch, key.key(), key.keyboardModifiers());
            modes << quick->ComboBox1->currentText() + (quick->EdSearch->text().isEmpty() ? QString() : QStringLiteral("+text"));
            EXPECT_EQ(QApplication::focusWidget(), quick->EdSearch);
        }
        quick->close();
        CloseAll();
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(modes, (QStringList{"Phone", "Email", "Address", "Phone"}));
    EXPECT_EQ(menuBarHidden, QString());
    EXPECT_EQ(listHidden, QString());
}

TEST_F(WindowsRoad, ThePhotoViewerOpensBesideTheWindowItServes) {
    QStringList hidden;
    whileRunning = [&] {
        Activate();
        TFmNav* people = ActivePeopleList();
        ASSERT_NE(people, nullptr);
        Trigger("A_ImageViewer");
        auto* viewer = qobject_cast<TFmImage*>(Find("TFmImage"));
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->isVisible());
        if (viewer->frameGeometry().intersects(MenuBarRect())) hidden << QStringLiteral("menu bar");
        if (viewer->frameGeometry().intersects(GlobalRect(people->parentWidget()))) hidden << QStringLiteral("list");
        viewer->close();
        CloseAll();
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(hidden, QStringList());
}

TEST_F(WindowsRoad, TheCategoryEditorIsWideEnoughForItsTitle) {
    QStringList titles;
    whileRunning = [&] {
        for (const char* action : {"A_Tree", "A_TreeCompany"}) {
            Activate();
            // The editor loads its tree (and lets events through) before it is shown modally.
            QTimer answer;
            answer.setInterval(10);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<TFmTree*>(QApplication::activeModalWidget());
                if (!dialog) return;
                answer.stop();
                QFont bold = QApplication::font();
                bold.setBold(true);
                // The title and the frame's icon and buttons beside it.
                if (dialog->width() >= QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100)
                    titles << dialog->windowTitle();
                dialog->reject();
            });
            answer.start();
            Trigger(action);
        }
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(titles, (QStringList{"Modify People Categories", "Modify Companies Categories"}));
}

TEST_F(WindowsRoad, ThePeopleAndCompaniesListsReadInOneSize) {
    QList<int> heights;
    QStringList fonts;
    whileRunning = [&] {
        Activate();
        for (const char* action : {"A_Nav", "A_NavCompany"}) {
            Trigger(action);
            auto* list = qobject_cast<TFmNav*>(Find(action == QLatin1String("A_Nav") ? "TFmNav" : "TFmNavCompany"));
            ASSERT_NE(list, nullptr);
            list->LstPeople->Items()->FetchAll();
            ASSERT_GT(list->LstPeople->Count(), 2);
            QCoreApplication::processEvents();
            // The demo book's people end with a name in Chinese characters.
            heights << list->LstPeople->visualRect(list->LstPeople->Items()->index(0)).height();
            fonts << QFontInfo(list->LstPeople->font()).family() + u' ' +
                         QString::number(QFontInfo(list->LstPeople->font()).pixelSize());
        }
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    ASSERT_EQ(heights.size(), 2);
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(fonts[0], fonts[1]);
}

} // namespace
