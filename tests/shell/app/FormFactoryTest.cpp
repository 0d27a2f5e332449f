// The form factory's creation rules: one window per class, MDI or docked
// showing, and the answers of operations whose window is not built in.
#include "app/ComFormFactory.h"
#include "app/FormRegistry.h"
#include "base/Exceptions.h"
#include "main/FormAbout.h"
#include "forms/IntfListAgent.h"
#include "base/Prompter.h"
#include "settings/GlobalVar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

// Checks how TFormFactory creates, finds, shows and forgets windows, using small widget classes
// defined here. The fixture registers two of them and gives the factory a visible MDI area; its
// tests then choose a showing mode and ask for windows by type or by class name. The other tests
// use a factory of their own, either bare or filled by RegisterProgramForms, and check plain
// answers, raised errors or the count of top-level widgets. Closed windows go away through
// deferred deletion, so FlushDeletes has to run before a test checks that one is gone.
class TFmTestWindow : public QWidget {
    Q_OBJECT
public:
    TFmTestWindow() { resize(400, 300); }
};

// Has the same look and size as its base, but its own Q_OBJECT gives it a class name of its own.
// Without the macro its meta-object would report TFmTestWindow, and the two could not be told
// apart by name.
class TFmTestWindowSub : public TFmTestWindow {
    Q_OBJECT
};

// A widget that is also a contact list, with empty answers, since only the presence of the
// interface is tested. QWidget has to stay the first base, as moc requires of a QObject class with
// several bases.
class TFmTestList : public QWidget, public IContactList {
    Q_OBJECT
public:
    QStringList SelectedIds() override { return {}; }
    QStringList ListedIds() override { return {}; }
    qint64 CurrentId() override { return -1; }
    bool GetEmails(QString&, QStringList&, QStringList&, bool) override { return false; }
    std::unique_ptr<QStringList> ContactsAsText(bool) override { return nullptr; }
    void QuickViewCurrent() override {}
};

namespace {

// Deleting a window may schedule the deletion of its frame: two rounds.
void FlushDeletes() {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        // processEvents alone leaves deleteLater requests waiting for an event loop to get control
        // back, which a test body does not have, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Members are destroyed in reverse order, so the factory goes first, while the main window and the
// area it was given still exist. Keep factory declared last.
class FormFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main window takes ownership of the area here, which is why the fixture never deletes
        // it.
        main.setCentralWidget(area);
        main.resize(900, 700);
        // A child widget counts as visible only when its parents are shown, so the visibility
        // checks depend on this call.
        main.show();
        factory.SetMdiArea(area);
        factory.RegisterForm<TFmTestWindow>();
        factory.RegisterForm<TFmTestWindowSub>();
    }
    // Runs before the members are destroyed, so windows closed by a test are deleted while the
    // factory and the area are still there.
    void TearDown() override { FlushDeletes(); }

    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    TFormFactory factory;
};

// Follows one class through a whole life: a second request returns the same window, closing clears
// each trace of it, and a later request makes a new one.
TEST_F(FormFactoryTest, OneWindowPerClassUntilItCloses) {
    factory.SetMdiChildMode(true);
    // QPointer turns null when the widget is deleted, so the test can ask about the window after
    // it is gone.
    QPointer<TFmTestWindow> first = factory.ShowChildForm<TFmTestWindow>();
    ASSERT_TRUE(first);
    EXPECT_EQ(factory.ShowChildForm<TFmTestWindow>(), first.data());
    EXPECT_EQ(factory.FindForm<TFmTestWindow>(), first.data());
    EXPECT_EQ(area->subWindowList().size(), 1);
    // The object name is the class name without its leading T.
    EXPECT_EQ(first->objectName(), QStringLiteral("FmTestWindow"));

    // Closes the MDI frame, not the form inside it; the next test goes the other way round.
    first->parentWidget()->close();
    FlushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(factory.FindForm<TFmTestWindow>(), nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(factory.GetLastShownForm(), nullptr);

    // Only the frame count is checked, not that the pointer differs from the first, since a new
    // window may be given the freed address.
    TFmTestWindow* second = factory.ShowChildForm<TFmTestWindow>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(FormFactoryTest, ClosingTheWindowItselfRemovesItsFrame) {
    factory.SetMdiChildMode(true);
    QPointer<TFmTestWindow> form = factory.ShowChildForm<TFmTestWindow>();
    form->close();
    FlushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// The derived window is also a TFmTestWindow by inheritance, so a lookup by cast would accept it.
// The factory has to compare the exact class, and therefore makes a second window when the base is
// asked for.
TEST_F(FormFactoryTest, FindsOnlyTheExactClass) {
    factory.SetMdiChildMode(true);
    QWidget* sub = factory.ShowChildForm(QStringLiteral("TFmTestWindowSub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(factory.FindForm(QStringLiteral("TFmTestWindow")), nullptr);
    QWidget* base = factory.ShowChildForm(QStringLiteral("TFmTestWindow"));
    EXPECT_NE(base, sub);
    EXPECT_EQ(area->subWindowList().size(), 2);
}

TEST_F(FormFactoryTest, MdiChildIsBroughtToFront) {
    factory.SetMdiChildMode(true);
    QWidget* other = factory.ShowChildForm(QStringLiteral("TFmTestWindowSub"));
    QWidget* form = factory.ShowChildForm(QStringLiteral("TFmTestWindow"));
    // As an MDI child the form is wrapped in a QMdiSubWindow, which is its parent and the widget
    // that the area activates.
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mdiArea(), area);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(area->activeSubWindow(), frame);
    EXPECT_EQ(factory.GetLastShownForm(), form);

    // The window already exists, so this call makes none and only has to bring its frame back to
    // the front.
    factory.ShowChildForm(QStringLiteral("TFmTestWindowSub"));
    EXPECT_EQ(area->activeSubWindow(), other->parentWidget());
}

TEST_F(FormFactoryTest, DockedWindowFillsTheHost) {
    // The host is local to the test and becomes the form's parent, so the form is deleted with it
    // at the end of the body, before the fixture's factory.
    QWidget host;
    host.resize(300, 200);
    host.show();
    factory.SetMdiChildMode(false);
    factory.SetHostControl(&host);
    QWidget* form = factory.ShowChildForm(QStringLiteral("TFmTestWindow"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &host);
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(factory.IsDocked(form));
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(factory.GetLastShownForm(), form);
    // Lets pending resizes take effect before the geometry is compared. The form must give up its
    // own 400 by 300 and take the host's 300 by 200.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->geometry(), host.rect());
}

// With MDI off and no host control set, the form becomes a top-level window with the size its
// constructor gave it.
TEST_F(FormFactoryTest, WithoutMdiOrHostTheWindowStandsAlone) {
    factory.SetMdiChildMode(false);
    QWidget* form = factory.ShowChildForm(QStringLiteral("TFmTestWindow"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(400, 300));
}

// Both calls create the window on first use and return that same one afterwards, but leave showing
// it to the caller.
TEST_F(FormFactoryTest, DialogAndHiddenRulesDoNotShow) {
    QPointer<QWidget> dialog = factory.CreateDialog(QStringLiteral("TFmTestWindow"));
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(factory.CreateDialog(QStringLiteral("TFmTestWindow")), dialog.data());
    // The dialog was never shown and so will not be closed; the test deletes it itself.
    delete dialog.data();
    QWidget* hidden = factory.FindOrCreateHidden(QStringLiteral("TFmTestWindowSub"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(factory.FindOrCreateHidden(QStringLiteral("TFmTestWindowSub")), hidden);
}

// The base is 96 pixels per inch. At 120 the factor is 1.25, so 400 by 300 becomes 500 by 375; at
// 72 it is 0.75, giving 300 by 225. A dialog grows less at 120, to 479 by 359, and is unchanged at
// 96.
TEST(FormFactoryScaling, FollowsThePixelsPerInch) {
    struct Case {
        int ppi;
        bool dialog;
        QSize expected;
    };
    const Case cases[] = {
        {96, false, {400, 300}}, {96, true, {400, 300}}, {120, false, {500, 375}},
        {120, true, {479, 359}}, {72, false, {300, 225}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledFormSize({400, 300}, c.ppi, c.dialog), c.expected) << c.ppi << " " << c.dialog;
}

// Backslashes become slashes, so sub\w_search.htm ends up below Help/sub. A path that climbs out
// of the folder, an absolute path and an empty name each give an empty result.
TEST(FormFactoryHelp, PagesStayInTheHelpFolder) {
    EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/v"), QStringLiteral("index.htm")), QStringLiteral("/opt/v/Help/index.htm"));
    EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/v"), QStringLiteral("sub\\w_search.htm")),
              QStringLiteral("/opt/v/Help/sub/w_search.htm"));
    EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/v"), QStringLiteral("../main.ini")), QString());
    EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/v"), QStringLiteral("/etc/passwd")), QString());
    EXPECT_EQ(HelpPagePath(QStringLiteral("/opt/v"), QString()), QString());

    TFormFactory factory;
    QStringList opened;
    // The opener replaces the real opening of a document and records each path, so a refused page
    // shows up as no call at all.
    factory.SetDocumentOpener([&](const QString& path) { opened << path; });
    factory.ShowHelpPage(QStringLiteral("w_contact.htm"));
    factory.ShowHelpPage(QStringLiteral("../../etc/passwd"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QCoreApplication::applicationDirPath() + QStringLiteral("/Help/w_contact.htm"));
}

// Questions and list requests to a factory without these windows get a null, false, zero or empty
// answer and do not raise, unlike the operations in the next test.
TEST(FormFactoryMissingWindows, AnswerWithoutCreatingAnything) {
    TFormFactory factory;
    const int before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(factory.ShowPeopleList(-1), nullptr);
    EXPECT_FALSE(factory.AddPeopleInitial(QStringLiteral("A")));
    EXPECT_FALSE(factory.GetSelectedPeopleIds().has_value());
    EXPECT_FALSE(factory.IsFormAvailable(QStringLiteral("TFmNav")));
    // Available although this test registered nothing, so the about box does not depend on the
    // start-up's registration.
    EXPECT_TRUE(factory.IsFormAvailable(QStringLiteral("TFmAbout")));
    EXPECT_FALSE(factory.IsQuickViewOpen());
    EXPECT_FALSE(factory.IsImageViewerOpen());
    EXPECT_TRUE(factory.IsAvailable());
    EXPECT_EQ(factory.GetQuickViewContactId(), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

using TOperations = std::vector<std::pair<const char*, std::function<void()>>>;

// Each operation raises EAppError naming it, with the reason.
void ExpectEachRaises(const TOperations& operations, const char* reason) {
    // A call that returns normally is recorded as a failure and the loop goes on, so one run
    // reports each operation that did not raise. The message has to contain both the name and the
    // reason; an exception of another type is not caught here and ends the test.
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(name))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(reason))) << e.Message().toStdString();
        }
    }
}

// A dialog, editor or quick view whose window was never registered is a fault
// of the program's make-up: the operation raises, the caller's error display
// shows it, and nothing is created.
TEST(FormFactoryMissingWindows, OperationsOfUnregisteredWindowsRaise) {
    TFormFactory factory;
    const int before = QApplication::topLevelWidgets().size();
    // The first text of each pair is searched for in the message, so it must match the wording the
    // factory uses.
    const TOperations operations{
        {"ShowPerson", [&] { factory.ShowPerson(-1); }},
        {"ShowImportOptions", [&] { factory.ShowImportOptions(); }},
        {"ShowOptions", [&] { factory.ShowOptions(); }},
        {"QuickViewContact", [&] { factory.QuickViewContact(1); }},
        {"EditWideText", [&] { QString text; factory.EditWideText(QStringLiteral("Notes"), text, 0); }},
    };
    ExpectEachRaises(operations, "not registered");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

// The windows the factory's operations open, each joined by the start-up's
// registration. The legacy edition's factory has its own list
// (tests/legacy/LegacyEditorRoadTest.cpp).
TEST(FormFactoryRegistry, EveryOperationOfTheProgramHasItsWindow) {
    // IsFormAvailable asks only about the registration, so the whole list is checked without
    // opening a window or having a book.
    TFormFactory factory;
    RegisterProgramForms(factory);
    const char* windows[] = {
        "TFmPeople", "TFmCompany", "TFmNav", "TFmNavCompany", "TFmInitial", "TFmInitialCompany",
        "TFmPredefined", "TFmPredefinedFields", "TFmPredefinedField", "TFmLabels", "TFmGetSections",
        "TFmRelationship", "TFmImage", "TFmWideMemo", "TFmBasicMapping", "TFmPhoneNumber", "TFmOneLineAddress",
        "TFmChooseMailing", "TFmExportXml", "TFmTree", "TFmCategoryNavPeople", "TFmCategoryNavCompany",
        "TFmDefineCategories", "TFmSearchContacts", "TFmQuickSearch", "TFmBirthday", "TFmPeriod", "TFmOptions",
        "TFmBatchProcessing", "TFmSync", "TFmImportFacade", "TFmImportOptions", "TFmCSV", "TFmQuickView",
        "TFmLayoutProfile", "TFmEmailLauncher", "TFmAbout"};
    for (const char* window : windows)
        EXPECT_TRUE(factory.IsFormAvailable(QString::fromLatin1(window))) << window;
}

// A factory that was handed no data module has no book to fall back on: every
// window that reads the book refuses to open, naming the operation, and none
// is made.
TEST(FormFactoryDataModule, WindowsThatReadTheBookRaiseWithoutOneAndMakeNothing) {
    // Built without the data module that the editor tests pass to the constructor. The windows are
    // registered all the same, so the errors expected below come from the lack of data and not of
    // a class.
    TFormFactory factory;
    RegisterProgramForms(factory);
    const int before = QApplication::topLevelWidgets().size();
    // Some entries are a phrase or a class name in place of the operation's name, because that is
    // what the message says; the people and companies lists share one phrase.
    const TOperations operations{
        {"the contacts lists", [&] { factory.ShowPeopleList(-1); }},
        {"the contacts lists", [&] { factory.ShowCompaniesListByInitial(QStringLiteral("A")); }},
        {"the initials", [&] { factory.CreatePeopleInitials(); }},
        {"the category panels", [&] { factory.ShowCompaniesCategories(); }},
        {"EditCategories", [&] { factory.EditPeopleCategories(); }},
        {"TFmDefineCategories", [&] { factory.DefineCategoriesOfContacts({QStringLiteral("1")}, false); }},
        {"ShowSearch", [&] { factory.ShowSearch(); }},
        {"ShowQuickSearch", [&] { factory.ShowQuickSearch(0); }},
        {"ShowBirthdaySearch", [&] { factory.ShowBirthdaySearch(); }},
        {"ShowImport", [&] { factory.ShowImport(); }},
        {"ShowCsvImport", [&] { factory.ShowCsvImport(false); }},
    };
    ExpectEachRaises(operations, "no data module");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    // The count above covers top-level widgets only, so the factory is also asked by name whether
    // it holds any of these windows.
    for (const char* window : {"TFmNav", "TFmNavCompany", "TFmInitial", "TFmCategoryNavCompany", "TFmTree",
                               "TFmDefineCategories", "TFmSearchContacts", "TFmQuickSearch", "TFmBirthday",
                               "TFmImportFacade", "TFmCSV"})
        EXPECT_EQ(factory.FindForm(QString::fromLatin1(window)), nullptr) << window;
}

// The widgets are made by the test and were never registered, so the answer can rest only on the
// interface they implement. A null pointer is simply not a list.
TEST(FormFactoryContactLists, AreRecognisedByInterface) {
    TFormFactory factory;
    TFmTestList list;
    TFmTestWindow plain;
    EXPECT_TRUE(factory.IsContactList(&list));
    EXPECT_FALSE(factory.IsContactList(&plain));
    EXPECT_FALSE(factory.IsContactList(nullptr));
}

TEST(FormFactoryBirthdayForm, IsForgottenWhenItCloses) {
    TFormFactory factory;
    auto* form = new TFmTestWindow;
    factory.SetBirthdayForm(form);
    EXPECT_EQ(factory.GetBirthdayForm(), form);
    // Deleted behind the factory's back; the factory must notice this by itself, or it would go on
    // returning a dangling pointer.
    delete form;
    EXPECT_EQ(factory.GetBirthdayForm(), nullptr);
}

TEST(FormFactoryAbout, ShowsTheVersionModallyAndFreesTheBox) {
    TFormFactory factory;
    QString version;
    // ShowAbout blocks in a modal loop, so the code that reads and closes the box has to be queued
    // beforehand and runs inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // The text is copied now because the box no longer exists once ShowAbout has returned.
        version = box->findChild<QLabel*>(QStringLiteral("LbVersion"))->text();
        // Ends the modal loop; without it ShowAbout would not return and the test would hang.
        static_cast<QDialog*>(box)->accept();
    });
    factory.ShowAbout();
    // The program's own file version, also where no main() named the application's.
    ASSERT_FALSE(TStationSettings::GetProgramVersion().isEmpty());
    EXPECT_EQ(version, QStringLiteral("Version 6  (") + TStationSettings::GetProgramVersion() + u')');
    // No FlushDeletes comes before this check, so the factory must have let go of the box by the
    // time ShowAbout returns.
    EXPECT_EQ(factory.FindForm(QStringLiteral("TFmAbout")), nullptr);
}

} // namespace

#include "FormFactoryTest.moc"
