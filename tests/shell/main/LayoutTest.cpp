// Layout profiles: the layout text, the screen rule, saving and loading the
// main window's arrangement, the layouts menu, deleting, and the restore at
// start-up.
#include "app/ComFormFactory.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "main/FormLayoutProfile.h"
#include "main/FormMain.h"
#include "lists/FormNav.h"
#include "app/FormRegistry.h"
#include "main/LayoutCommands.h"
#include "MainWindowFormsFixture.h"
#include "ScriptedPrompter.h"
#include "StartupFixture.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each window takes five lines: its name, left, top, width and height, each ended by a carriage
// return and a line feed. The main window comes first, and negative positions are allowed.
TEST(LayoutText, BuildsAndParsesTheStoredForm) {
    EXPECT_EQ(BuildLayoutText(QRect(10, -4, 800, 600), {}),
              QStringLiteral("FmMain\r\n10\r\n-4\r\n800\r\n600\r\n"));
    const QList<TLayoutWindow> windows = {{QStringLiteral("FmPeople"), QRect(0, 0, 300, 400)},
                                          {QStringLiteral("FmNavCompany"), QRect(-20, 5, 250, 310)}};
    const QString text = BuildLayoutText(QRect(1, 2, 3, 4), windows);
    const TLayoutText parsed = ParseLayoutText(text);
    EXPECT_EQ(parsed.Main, QRect(1, 2, 3, 4));
    EXPECT_EQ(parsed.Windows, windows);
    // The main window and two others at five lines each give 15.
    EXPECT_EQ(parsed.LineCount, 15);
    EXPECT_EQ(BuildLayoutText(parsed.Main, parsed.Windows), text);
}

TEST(LayoutText, CorruptTextsAreRefused) {
    // In order: a main block one line short, a word where a number belongs, a number with a blank
    // before it, an unknown window name, and a second block that breaks off after two numbers.
    const QString corrupt[] = {
        QStringLiteral("FmMain\r\n1\r\n2\r\n3\r\n"),
        QStringLiteral("FmMain\r\n1\r\nwide\r\n3\r\n4\r\n"),
        QStringLiteral("FmMain\r\n1\r\n 2\r\n3\r\n4\r\n"),
        QStringLiteral("FmMain\r\n1\r\n2\r\n3\r\n4\r\nFmBogus\r\n1\r\n2\r\n3\r\n4\r\n"),
        QStringLiteral("FmMain\r\n1\r\n2\r\n3\r\n4\r\nFmNav\r\n1\r\n2\r\n"),
    };
    for (const QString& text : corrupt) {
        try {
            ParseLayoutText(text);
            // Reached only when the parser accepts the text. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << text.toStdString();
        } catch (const EAppError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("LoadLayout might have data corrupted."));
        }
    }
    // The initials windows are known names that open nothing.
    EXPECT_EQ(ParseLayoutText(QStringLiteral("FmMain\r\n1\r\n2\r\n3\r\n4\r\nFmInitial\r\n1\r\n2\r\n3\r\n4\r\n"))
                  .Windows.size(),
              1);
}

TEST(LayoutText, ProgressRoundsHalfToEven) {
    struct Case {
        int Lines, Done, Expected;
    };
    // The figures fit 500 * Done / (Lines - 4). For 15 lines, one window gives 45.45 and so 45,
    // and two give 90.9 and so 91. For 20 lines, two give exactly 62.5, which goes to the even 62
    // and not to 63.
    const Case cases[] = {{10, 1, 83}, {15, 1, 45}, {15, 2, 91}, {20, 1, 31}, {20, 2, 62}, {20, 3, 94}};
    for (const Case& c : cases) EXPECT_EQ(LayoutProgress(c.Lines, c.Done), c.Expected) << c.Lines << "/" << c.Done;
}

TEST(LayoutText, ScreenRule) {
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QPoint At;
        QSize Size;
        int Monitors;
        TMainPlacement Expected;
    };
    // The work area is 1000 by 700. A position counts as off the screen from its far edge on: top
    // 700 is outside, left 999 is still inside. With two monitors the position is trusted as
    // stored. Maximising needs both sides to reach the work area, so a height of 699 stays normal.
    const Case cases[] = {
        {{5000, 10}, {800, 600}, 1, TMainPlacement::mpPrimaryOrigin},
        {{10, 700}, {800, 600}, 1, TMainPlacement::mpPrimaryOrigin},
        {{5000, 10}, {800, 600}, 2, TMainPlacement::mpNormal},
        {{10, 10}, {1000, 700}, 1, TMainPlacement::mpMaximized},
        {{10, 10}, {1000, 699}, 1, TMainPlacement::mpNormal},
        {{999, 10}, {800, 600}, 1, TMainPlacement::mpNormal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindowPlacement(c.At, c.Size, work, c.Monitors), c.Expected) << c.At.x() << "," << c.At.y();

    // A maximised window is stored so that the rule maximises it again, even
    // where its frame is no larger than the work area or still growing.
    for (const QRect& frame : {QRect(0, 0, 1000, 700), QRect(-4, -4, 1008, 708), QRect(0, 0, 800, 560)}) {
        // The last frame, 800 by 560, is smaller than the work area, so the flag and not the size
        // must make the stored bounds large enough to be maximised again.
        const QRect stored = StoredMainBounds(QRect(2, 22, 700, 500), frame, true, work);
        EXPECT_EQ(MainWindowPlacement(stored.topLeft(), stored.size(), work, 1), TMainPlacement::mpMaximized);
    }
    // A window that is not maximised is stored by its first rectangle, unchanged; the frame has no
    // influence.
    EXPECT_EQ(StoredMainBounds(QRect(2, 22, 700, 500), QRect(1, 2, 702, 525), false, work), QRect(2, 22, 700, 500));
}

TEST(LayoutText, TheMainWindowsTitleBarStaysOnTheScreen) {
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect Frame;
        QPoint Shift;
    };
    // The shift is what must be added to the frame's position. A top of 690 moves up by 10 to 680,
    // which is 20 short of the bottom, and a left of 995 moves to 980 in the same way. A left of
    // -590 goes all the way to 0.
    const Case cases[] = {
        {{100, 50, 600, 400}, {0, 0}},
        {{0, -20, 1002, 726}, {0, 20}},     // a client placed at the top edge, its title bar above it
        {{100, 690, 600, 400}, {0, -10}},   // at most 20 pixels from the bottom
        {{995, 50, 600, 400}, {-15, 0}},
        {{-590, 50, 600, 400}, {590, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameOnScreenShift(c.Frame, work), c.Shift) << c.Frame.x() << "," << c.Frame.y();
}

class LayoutTest : public MainWindowFormsTest {
protected:
    // Fixes the work area and the number of monitors before the window is shown, so that placement
    // does not depend on the screen of the machine running the tests.
    void BeforeShow() override {
        main->LayoutCommands()->WorkArea = [] { return QRect(0, 0, 1000, 700); };
        main->LayoutCommands()->MonitorCount = [] { return 1; };
    }
    QAction* ActionOf(const char* name) { return main->findChild<QAction*>(QString::fromLatin1(name)); }
    // The menu holds other entries too; only those tagged 19 stand for stored layouts. The name is
    // taken from the item's data and not from its caption.
    QStringList LayoutItems() {
        QStringList names;
        for (QAction* item : main->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions())
            if (item->property("Tag").toInt() == 19) names << item->data().toString();
        return names;
    }
    // Answers the next layout-name dialog with name.
    void AnswerLayoutDialog(const QString& name) {
        // Must be called before the command that opens the dialog: that command blocks, and the
        // timer fires inside the dialog's own event loop. If no such dialog is active by then,
        // nothing is done.
        QTimer::singleShot(0, [name] {
            auto* dialog = qobject_cast<TFmLayoutProfile*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog->Edit1->setText(name);
            dialog->BnApply->click();
        });
    }
    // A form sits inside an MDI subwindow, and that frame is what carries the position and is
    // closed. Null in gives null out, so a form that was not found can be passed.
    static QWidget* FrameOf(QWidget* form) { return form ? form->parentWidget() : nullptr; }
};

// The windows stand as they stood when the layout was saved: the one in
// front comes back in front, and active.
TEST_F(LayoutTest, TheWindowsComeBackInTheirStackingOrder) {
    // The people list is opened second and so starts in front, which gives the two windows a known
    // order.
    factory.ShowCompaniesListByInitial(QStringLiteral("B"));
    factory.ShowPeopleList(0);
    FlushWindowEvents();
    // Qt lists the stacking order from the back to the front, so the last name is the front
    // window. Hidden windows are left out.
    const auto backToFront = [this] {
        QStringList names;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (sub->widget() && sub->isVisible()) names << sub->widget()->objectName();
        return names;
    };
    const QStringList saved = backToFront();
    ASSERT_EQ(saved.size(), 2);
    ASSERT_TRUE(main->LayoutCommands()->SaveLayout(QStringLiteral("Stack")));
    ASSERT_TRUE(main->LoadLayout(QStringLiteral("Stack")));
    FlushWindowEvents();
    EXPECT_EQ(backToFront(), saved);
    ASSERT_NE(main->MdiArea()->activeSubWindow(), nullptr);
    // Being on top is not enough: the front window must also be the active one.
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget()->objectName(), saved.last());
}

// Save Layout As...: the name typed goes into the name box, Return applies.
TEST_F(LayoutTest, TheNameTypedIntoTheLayoutDialogNamesTheLayout) {
    QString focused;
    // Queued before the command is triggered, because triggering returns only once the dialog is
    // closed.
    QTimer::singleShot(0, [&focused] {
        auto* dialog = qobject_cast<TFmLayoutProfile*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The keys go to whatever holds the focus and not straight to Edit1, so the test also
        // proves that a user can type at once.
        QWidget* keyboard = dialog->focusWidget();
        focused = keyboard ? keyboard->objectName() : QString();
        // Without a focused widget the dialog is dismissed, as otherwise it would stay open and
        // the test would hang.
        if (!keyboard) return dialog->reject();
        QTest::keyClicks(keyboard, QStringLiteral("Mine"));
        QTest::keyClick(keyboard, Qt::Key_Return);
    });
    ActionOf("A_SaveLayoutAs")->trigger();
    EXPECT_EQ(focused, "Edit1");
    EXPECT_TRUE(LayoutItems().contains(QStringLiteral("Mine"))) << LayoutItems().join(u',').toStdString();
}

TEST_F(LayoutTest, SavedArrangementComesBackWithTheEditorInFront) {
    // A maximised window would be stored with other bounds than those set here.
    main->setWindowState(Qt::WindowNoState);
    main->move(30, 20);
    main->resize(900, 650);
    // The companies list shows only Beta Corp before the layout is saved.
    factory.ShowCompaniesListByInitial(QStringLiteral("B"));
    factory.ShowPerson(-1);
    FlushWindowEvents();
    FrameOf(factory.FindForm(QStringLiteral("TFmNavCompany")))->setGeometry(10, 15, 300, 320);
    FrameOf(factory.FindForm(QStringLiteral("TFmPeople")))->setGeometry(320, 0, 400, 450);
    // The people list may be open from the start. It is closed so that exactly two windows go into
    // the layout.
    if (QWidget* people = factory.FindForm(QStringLiteral("TFmNav"))) FrameOf(people)->close();
    FlushWindowEvents();

    // The apostrophe and the double quotes check that the name survives the way into the database
    // and back.
    const QString name = QStringLiteral("Bob's \"desk\"");
    ASSERT_TRUE(main->LayoutCommands()->SaveLayout(name));
    const TLayoutText stored = ParseLayoutText(gdm->Predefined().GetLayoutProfile(name));
    EXPECT_EQ(stored.Main, main->geometry()) << "the client area, where the frame is not known yet too";
    EXPECT_EQ(stored.Main.size(), QSize(900, 650));
    ASSERT_EQ(stored.Windows.size(), 2);
    // The text lists windows from the front to the back, the opposite of Qt's stacking order, so
    // loading has to raise them in reverse to rebuild the arrangement.
    EXPECT_EQ(stored.Windows[0].Name, QStringLiteral("FmPeople")) << "front-most first";
    EXPECT_EQ(stored.Windows[1], (TLayoutWindow{QStringLiteral("FmNavCompany"), QRect(10, 15, 300, 320)}));
    EXPECT_EQ(LayoutItems(), QStringList{name});

    // Saving again updates the one row.
    ASSERT_TRUE(main->LayoutCommands()->SaveLayout(name));
    EXPECT_EQ(gdm->Predefined().GetLayoutProfileNames(), QStringList{name});

    // The arrangement is changed on purpose: one stored window is closed and one that is not in
    // the layout is opened, so loading has to do both jobs.
    FrameOf(factory.FindForm(QStringLiteral("TFmPeople")))->close();
    factory.ShowPeopleList(0);
    FlushWindowEvents();
    ASSERT_TRUE(main->LoadLayout(name));
    FlushWindowEvents();
    EXPECT_EQ(factory.FindForm(QStringLiteral("TFmNav")), nullptr) << "other windows are closed first";
    QWidget* companies = factory.FindForm(QStringLiteral("TFmNavCompany"));
    ASSERT_NE(companies, nullptr);
    EXPECT_EQ(FrameOf(companies)->geometry(), QRect(10, 15, 300, 320));
    // The layout stores names and bounds but no filter. The list that showed only the initial B
    // comes back with both companies.
    EXPECT_EQ(qobject_cast<TFmNav*>(companies)->ListedIds().size(), 2) << "the list shows all companies again";
    ASSERT_NE(main->MdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), factory.FindForm(QStringLiteral("TFmPeople")));
    EXPECT_TRUE(main->isEnabled());
    // An unknown name is answered with false and is not an error.
    EXPECT_FALSE(main->LoadLayout(QStringLiteral("Nothing stored")));
}

TEST_F(LayoutTest, TheScreenRulePlacesTheMainWindow) {
    // Left 5000 lies outside the fixed work area of 1000. With one monitor the window therefore
    // goes to the origin and keeps its own 700 by 500; with two, the same text is applied as
    // stored.
    gdm->Predefined().InsertLayoutProfile(QStringLiteral("far"), QStringLiteral("FmMain\r\n5000\r\n40\r\n640\r\n480\r\n"));
    gdm->Predefined().InsertLayoutProfile(QStringLiteral("big"), QStringLiteral("FmMain\r\n0\r\n0\r\n1000\r\n700\r\n"));
    main->setWindowState(Qt::WindowNoState);
    main->resize(700, 500);
    ASSERT_TRUE(main->LoadLayout(QStringLiteral("far")));
    EXPECT_EQ(main->pos(), QPoint(0, 0));
    EXPECT_EQ(main->size(), QSize(700, 500)) << "the stored size is not applied";
    main->LayoutCommands()->MonitorCount = [] { return 2; };
    ASSERT_TRUE(main->LoadLayout(QStringLiteral("far")));
    EXPECT_EQ(main->size(), QSize(640, 480));
    ASSERT_TRUE(main->LoadLayout(QStringLiteral("big")));
    // The stored 1000 by 700 equals the work area, which is enough for the rule to maximise the
    // window.
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
}

TEST_F(LayoutTest, MenuSaveAsAndDeletingTheCurrentLayout) {
    settings->Layout = QStringLiteral("People");
    AnswerLayoutDialog(QStringLiteral("It's mine"));
    ActionOf("A_SaveLayoutAs")->trigger();
    // Saving under a new name also makes that layout the current one, in place of the one set
    // above.
    EXPECT_EQ(settings->Layout, QStringLiteral("It's mine"));
    EXPECT_TRUE(gdm->Predefined().LayoutProfileExists(QStringLiteral("It's mine")));
    AnswerLayoutDialog(QStringLiteral("Other"));
    ActionOf("A_SaveLayoutAs")->trigger();
    EXPECT_EQ(LayoutItems(), (QStringList{"It's mine", "Other"}));

    // A menu item loads its layout and makes it the current one.
    for (QAction* item : main->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions())
        if (item->data().toString() == QLatin1String("It's mine")) item->trigger();
    // Saving Other had made that one current, so this shows that choosing the menu item switched
    // back. The deletion below depends on it.
    EXPECT_EQ(settings->Layout, QStringLiteral("It's mine"));

    AnswerLayoutDialog(QStringLiteral("It's mine"));
    ActionOf("A_DeleteLayout")->trigger();
    EXPECT_FALSE(gdm->Predefined().LayoutProfileExists(QStringLiteral("It's mine")));
    // Deleting the current layout gives two messages: that it is deleted, and that it was the one
    // in use.
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages[0], QStringLiteral("Layout It's mine is deleted."));
    EXPECT_TRUE(prompter.Messages[1].startsWith(QStringLiteral("The deleted layout is the same as current layout.")));
    EXPECT_EQ(LayoutItems(), QStringList{"Other"});

    // Another layout: one message; a cancelled dialog deletes nothing.
    AnswerLayoutDialog(QStringLiteral("Other"));
    ActionOf("A_DeleteLayout")->trigger();
    EXPECT_EQ(prompter.Messages.size(), 3);
    // Cancels the dialog in place of answering it. The count of three messages must not change.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<TFmLayoutProfile*>(QApplication::activeModalWidget())) dialog->BnCancel->click();
    });
    ActionOf("A_DeleteLayout")->trigger();
    EXPECT_EQ(prompter.Messages.size(), 3);
}

TEST_F(LayoutTest, ACorruptLayoutIsReportedAndLeavesTheWindowUsable) {
    factory.ShowPeopleList(0);
    FlushWindowEvents();
    // The main block is correct and only the second one names an unknown window, so the fault
    // appears after part of the text has been read.
    gdm->Predefined().InsertLayoutProfile(QStringLiteral("broken"),
                             QStringLiteral("FmMain\r\n0\r\n0\r\n500\r\n400\r\nFmBogus\r\n1\r\n2\r\n3\r\n4\r\n"));
    // The row was inserted directly into the database, so the menu does not know it until it is
    // filled again.
    main->FillLayoutsMenu();
    for (QAction* item : main->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions())
        if (item->data().toString() == QLatin1String("broken")) item->trigger();
    FlushWindowEvents();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("LoadLayout might have data corrupted.")));
    EXPECT_TRUE(main->isEnabled());
    // The progress window must not stay behind when loading ends with an exception.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), QStringLiteral("FmProgress"));
    // The people list is still open, so the text is checked as a whole before any window is
    // closed.
    EXPECT_NE(factory.FindForm(QStringLiteral("TFmNav")), nullptr) << "nothing was closed";
}

// A layout chosen in its menu: the editors are left first (a change pending
// in one is saved), and the editors the layout opens show the contacts the
// open ones showed; one whose contact the book no longer holds stays
// closed, and one that showed a new contact opens on a new one again.
TEST_F(LayoutTest, ItsEditorsShowTheContactsTheyShowedOrStayClosed) {
    // Goes through the menu item and not through LoadLayout, because the steps around the loading,
    // such as leaving the editors and noting the current layout, are under test too.
    const auto choose = [this](const QString& name) {
        for (QAction* item : main->findChild<QMenu*>(QStringLiteral("MiLayouts"))->actions())
            if (item->data().toString() == name) item->trigger();
        FlushWindowEvents();
    };
    TFmPeople* ann = factory.ShowPerson(Ann);
    ASSERT_NE(factory.ShowCompany(Acme), nullptr);
    FlushWindowEvents();
    ASSERT_TRUE(main->LayoutCommands()->SaveLayout(QStringLiteral("Desk")));
    ann->EdTitle->setText(QStringLiteral("Dr."));
    // Setting the text of a line edit clears its modified flag, so the flag must be set afterwards
    // to make this look like something the user typed.
    ann->EdTitle->setModified(true);

    choose(QStringLiteral("Desk"));
    // Loading closes and reopens the editors, so they are looked up again; the pointer from before
    // the load may no longer be valid.
    auto* person = factory.FindForm<TFmPeople>();
    auto* company = factory.FindForm<TFmCompany>();
    ASSERT_TRUE(person && company);
    EXPECT_EQ(person->GetContactId(), Ann);
    EXPECT_FALSE(person->GetIsNewContact());
    EXPECT_EQ(person->EdTitle->text(), QStringLiteral("Dr."));
    EXPECT_EQ(company->GetContactId(), Acme);
    EXPECT_EQ(company->EdFullName->text(), QStringLiteral("Acme Ltd"));
    // Read from the table itself, since the editor's text alone would not prove that the change
    // was saved.
    ASSERT_EQ(gdm->OpenRead(QStringLiteral("select Title from People where Id = ?"), {qint64(Ann)}), 1);
    EXPECT_EQ(gdm->QryRead->Fields(0).AsString(), QStringLiteral("Dr.")) << "saved before the windows closed";
    EXPECT_EQ(StationSettings->Layout, QStringLiteral("Desk"));

    // Acme goes meanwhile (another user deletes it); the person editor shows a new contact.
    person->ShowContact(-1);
    // The company editor is still open on Acme while its row disappears, which is the case the
    // next load has to cope with.
    ASSERT_TRUE(gdm->ContactData().DeleteContact(false, TContactId(Acme)));
    choose(QStringLiteral("Desk"));
    EXPECT_EQ(factory.FindForm<TFmCompany>(), nullptr);
    person = factory.FindForm<TFmPeople>();
    ASSERT_NE(person, nullptr);
    EXPECT_TRUE(person->GetIsNewContact());
    // Leaving out the company editor happens silently, with no message to the user.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(Startup, TheChosenLayoutIsRestoredAtTheNextStart) {
    // Both runs get the same arguments, so the second start works with what the first one left
    // behind.
    const QStringList arguments = BookArguments();
    // Run calls this while the program is up. An assertion in it ends only this function and not
    // the test around it.
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        // A fresh book opens on its people list.
        EXPECT_NE(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")), nullptr);
        shown->FormFactory()->ShowCompaniesList(0);
        if (QWidget* people = shown->FormFactory()->FindForm(QStringLiteral("TFmNav"))) people->parentWidget()->close();
        FlushWindowEvents();
        StationSettings->Layout = QStringLiteral("Companies");
        // The layout is not saved by a call here: with this setting, leaving the program stores
        // the arrangement under the name set above.
        StationSettings->SaveLayoutOnExit = true;
    };
    ASSERT_EQ(Run(arguments), 0);
    // Replaces the first check for the second start. The companies list must be open and the
    // people list must not, although a fresh book opens with the people list.
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(StationSettings->Layout, QStringLiteral("Companies"));
        EXPECT_NE(shown->FormFactory()->FindForm(QStringLiteral("TFmNavCompany")), nullptr);
        EXPECT_EQ(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")), nullptr);
    };
    ASSERT_EQ(Run(arguments), 0);
}

} // namespace
