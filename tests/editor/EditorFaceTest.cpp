// The editor's face: the command bar's drop-down menus, the photo button, the
// name panel's proportions and the editor's place in the main window.

#include "FormCompany.h"
#include "FormPeople.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

// The menu's entries by object name, "-" for a separator.
QStringList Entries(const QWidget& editor, const char* menuName) {
    QStringList names;
    const auto* menu = editor.findChild<QMenu*>(QLatin1String(menuName));
    // A missing menu gives an entry that matches no action, so a comparison fails with a readable
    // reason instead of a null pointer.
    if (!menu) return {QStringLiteral("no menu")};
    for (const QAction* action : menu->actions()) names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// Gives null when there is no button of that name, so the tests assert the result before the first
// use of a button.
QToolButton* Button(const QWidget& editor, const char* name) { return editor.findChild<QToolButton*>(QLatin1String(name)); }

// A preferences object in force for one test.
class WithSettings {
public:
    WithSettings() { StationSettings = &settings; }
    // The tests declare this object before their editor, so the editor is destroyed first, while
    // the settings are still in force.
    ~WithSettings() { StationSettings = nullptr; }
    TStationSettings settings;
};

class EditorFaceTest : public FixtureBookTest {
protected:
    TScriptedPrompter prompter;
};

TEST_F(EditorFaceTest, TheDropDownMenusHoldEveryEditorCommand) {
    WithSettings with;
    with.settings.PersonSections = QStringLiteral("Personal, Work");   // as the preferences store it by default
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.show();
    EXPECT_EQ(Entries(editor, "PmRecord"),
              QStringList({"A_Categories", "A_Save", "A_Add", "-", "A_MailMerge", "A_Discard", "A_Delete", "A_ChangeName"}));
    EXPECT_EQ(Entries(editor, "PmField"), QStringList({"A_AddField", "A_DeleteField", "-", "A_MoveFieldDown", "A_MoveFieldUp", "-",
                           "A_PasteLines", "A_PasteWithLabels"}));
    // Action1 and Action2 are the entries for the predefined sections. The list is kept in a
    // variable because the menu is compared with it again after the window has been hidden and
    // shown.
    const QStringList sectionMenu = {"Action1", "Action2", "-", "A_AddSection", "A_MoveSectionDown", "A_MoveSectionUp",
                                     "A_DeleteSection", "A_GetSectionText", "-", "A_AddMemo", "A_PopupMemo"};
    EXPECT_EQ(Entries(editor, "PmPredefinedSections"), sectionMenu);
    // The pointers are compared, so the button has to open this very menu and not another with the
    // same entries.
    for (const auto& [button, menu] : {std::pair{"btnRecord", "PmRecord"}, std::pair{"btnField", "PmField"},
                                       std::pair{"BnPredefinedSections", "PmPredefinedSections"}}) {
        ASSERT_NE(Button(editor, button), nullptr) << button;
        EXPECT_EQ(Button(editor, button)->menu(), editor.findChild<QMenu*>(QLatin1String(menu))) << button;
    }

    // Every command of the window is reachable with the mouse: in a menu, or a button of its own.
    QStringList inMenus;
    for (const char* menu : {"PmRecord", "PmField", "PmPredefinedSections", "PmAssociates", "PmContacts", "PmAssociated"})
        inMenus << Entries(editor, menu);
    // Only actions added to the window itself are walked through. The two names let through
    // without a menu entry are those with a button of their own.
    for (const QAction* action : editor.actions()) {
        const QString name = action->objectName();
        EXPECT_TRUE(inMenus.contains(name) || name == "A_Image" || name == "A_PredefinedSections") << name.toStdString();
    }

    // Shown again, the predefined sections are listed once, with their shortcuts.
    editor.hide();
    editor.show();
    EXPECT_EQ(Entries(editor, "PmPredefinedSections"), sectionMenu);
    auto* home = editor.findChild<QAction*>(QStringLiteral("Action1"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), "Home");
    EXPECT_EQ(home->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    // Counts the objects and not the menu entries: an old action taken off the menu but still a
    // child of the editor would show up here.
    EXPECT_EQ(editor.findChildren<QAction*>(QStringLiteral("Action1")).size(), 1);

    // A new person gets the default sections "Personal, Work" (names without the
    // blank after the comma); choosing Home from the menu adds it with its fields.
    editor.ShowContact(-1);
    // The new contact already has its two default sections, so the one chosen from the menu comes
    // third.
    home->trigger();
    QStringList sections;
    for (int i = 0; i < editor.Sections()->SectionCount(); ++i) {
        TFrmSection* section = editor.Sections()->GetSection(i);
        QStringList fields;
        for (int f = 0; f < section->FieldCount(); ++f) fields << section->GetField(f)->GetFieldName();
        sections << section->GetSectionName() + u'(' + fields.join(u',') + u')';
    }
    EXPECT_EQ(sections, QStringList({"Personal()", "Work(Email)", "Home(Phone,Email,Street)"}));

    // The record and field buttons add a field when clicked beside their arrows.
    editor.EdFullName->setFocus();
    // The focus is in the name panel, so no section is chosen and the click ends in the message.
    Button(editor, "btnField")->click();
    EXPECT_EQ(prompter.Messages,
              QStringList{"Please select a section or a section field first in order to add a new field."});

    TFmCompany company;

    company.SetDataModule(gdm.get());
    company.show();
    // The company's record menu is the person's without A_ChangeName.
    EXPECT_EQ(Entries(company, "PmRecord"), QStringList({"A_Categories", "A_Save", "A_Add", "-", "A_MailMerge", "A_Discard", "A_Delete"}));
}

TEST_F(EditorFaceTest, ThePhotoButtonShowsOnlyForAContactWithPhotos) {
    WithSettings with;
    with.settings.ImageFieldNames = {QStringLiteral("Photo")};
    // The photo is in the database before the editor loads the contact.
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) "
                 "values (50, 2, 3, 'Photo', 'ann.png', 9)");
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.show();
    QToolButton* photo = Button(editor, "BnPhoto");
    ASSERT_NE(photo, nullptr);
    struct Case {
        qint64 id;
        bool shown;
    };
    // One editor goes through all the cases, so the button has to come back after it was hidden,
    // and a new contact, -1, must not keep the photos of the one before.
    for (const Case c : {Case{Ann, true}, Case{John, false}, Case{Ann, true}, Case{-1, false}}) {
        editor.ShowContact(c.id);
        // isVisibleTo asks whether the button would show along with the editor, so the answer does
        // not depend on the window really being on screen.
        EXPECT_EQ(photo->isVisibleTo(&editor), c.shown) << c.id;
        EXPECT_EQ(editor.GetPhotos().isEmpty(), !c.shown) << c.id;
    }
}

TEST_F(EditorFaceTest, TheNamePanelGivesTheTitleAQuarterAndTheNameTheRest) {
    struct Case {
        int width;
        int showNames;
        bool compact;
    };
    // The cases cover ShowNames 0 to 3 at different widths; 477 with ShowNames 1 comes twice, so
    // that only the compact setting differs.
    const Case cases[] = {{400, 0, false}, {477, 1, false}, {700, 2, false}, {477, 1, true}, {560, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " ShowNames " << c.showNames << (c.compact ? " compact" : ""));
        WithSettings with;
        with.settings.ShowNames = c.showNames;
        with.settings.CompactUI = c.compact;
        TFmPeople editor;
        editor.SetDataModule(gdm.get());
        editor.resize(c.width, 543);
        editor.show();
        // The geometry is read only after the events of showing and resizing have been handled.
        QApplication::processEvents();
        const QWidget* panel = editor.NamePanel();
        const int W = panel->width();
        ASSERT_EQ(W, c.width);
        // Widths are fractions of the panel, rounded to the nearest pixel: at 400 the title gets
        // 400 * 0.26705653 = 106.8, so 107.
        const auto scaled = [W](double f) { return int(std::lround(W * f)); };
        const QRect name = editor.EdFullName->geometry(), title = editor.EdTitle->geometry();
        const QRect given = editor.EdGivenname->geometry(), mid = editor.EdMidName->geometry(),
                    surname = editor.EdSurname->geometry();
        if (c.compact) {
            EXPECT_EQ(name.left(), 4);
            EXPECT_EQ(name.width(), scaled(0.72));
            // QRect::right() is the last pixel inside, hence the + 1 for the edge. At width 477
            // the name is 343 wide and starts at 4, so its edge is 347, and the title starts at
            // 349 and ends at 473.
            EXPECT_EQ(title.left(), name.right() + 1 + 2);
            EXPECT_EQ(title.right() + 1, W - 4);
            EXPECT_EQ(given.width(), scaled(0.33));
            EXPECT_EQ(mid.width(), scaled(0.23));
            EXPECT_EQ(surname.right() + 1, W - 4);
        } else {
            EXPECT_EQ(title.width(), scaled(0.26705653));
            EXPECT_EQ(title.right() + 1, W - 2);
            const QLabel* titleLabel = editor.findChild<QLabel*>(QStringLiteral("LbTitle"));
            EXPECT_EQ(titleLabel->geometry().right() + 1, title.left() - 2);
            // The full name box and its label are left out for ShowNames 3, where their places are
            // not checked.
            if (c.showNames != 3) {
                const QLabel* nameLabel = editor.findChild<QLabel*>(QStringLiteral("LbName"));
                EXPECT_EQ(name.left(), nameLabel->geometry().right() + 1 + 2);
                EXPECT_EQ(name.right() + 1, titleLabel->geometry().left() - 6);
                EXPECT_GT(name.width(), title.width());
            }
            EXPECT_EQ(surname.width(), scaled(0.22807));
            EXPECT_EQ(surname.right() + 1, W - 2);
            EXPECT_EQ(mid.width(), scaled(0.1345029239));
            EXPECT_LT(given.right(), mid.left());
        }
        // Under ShowNames 3 the parts take the first row and the title the second.
        EXPECT_EQ(given.top() < title.top(), c.showNames == 3);
        const QRect notes = editor.EdNotes->geometry();
        // The notes start below the lowest row in use: the full name when nothing else is shown,
        // the title under ShowNames 3, otherwise the row of name parts.
        const QLineEdit* above = c.showNames < 1 ? editor.EdFullName : c.showNames == 3 ? editor.EdTitle : editor.EdGivenname;
        // bottom() is the last row inside the box, so with a bottom of 50 the notes start at 52
        // and one pixel stays free.
        EXPECT_EQ(notes.top(), above->geometry().bottom() + 2);
        EXPECT_EQ(notes.bottom() + 1, panel->height() - 2);
        // Only direct children are checked, because the geometry of a nested widget is relative to
        // its own parent. Boxes hidden by ShowNames are skipped.
        for (const QWidget* box : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (box->isVisibleTo(panel)) {
                EXPECT_TRUE(panel->rect().contains(box->geometry())) << box->objectName().toStdString();
            }
    }

    // The settings of the loop are gone by now, so the company editor is laid out with
    // StationSettings null.
    TFmCompany company;

    company.SetDataModule(gdm.get());
    company.resize(520, 543);
    company.show();
    QApplication::processEvents();
    const int W = company.NamePanel()->width();
    EXPECT_EQ(company.EdFullName->geometry().right() + 1, W - 2);
    EXPECT_EQ(company.EdNotes->geometry().left(), company.EdFullName->geometry().left());
    // The company's notes keep 4 pixels free at the bottom, where the person's keep 2.
    EXPECT_EQ(company.EdNotes->geometry().bottom() + 1, company.NamePanel()->height() - 4);
}

TEST_F(EditorFaceTest, AnEditorShownInTheMainWindowFitsItsVisibleArea) {
    struct Case {
        QSize area;
        bool fits;   // the area holds the editor's minimum size
    };
    for (const Case& c : {Case{{700, 420}, true}, Case{{900, 700}, true}, Case{{380, 250}, false}}) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
        QMdiArea area;
        area.resize(c.area);
        area.show();
        // Once added, the editor belongs to its frame and the frame to the area, so all of them go
        // at the end of each round.
        auto* editor = new TFmPeople;
        editor->SetDataModule(gdm.get());
        QMdiSubWindow* frame = area.addSubWindow(editor);
        // The frame is at least 477 by 543 and is put at 250, 150. It would reach at least 727
        // across and 693 down, past the 700 by 420 area, so showing it has to bring it back
        // inside.
        frame->resize(frame->sizeHint().expandedTo(QSize(477, 543)));
        frame->move(250, 150);
        frame->show();
        QApplication::processEvents();
        // The frame's geometry is relative to the viewport, so the two rectangles can be compared
        // directly.
        const QRect visible = area.viewport()->rect();
        EXPECT_EQ(visible.contains(frame->geometry()), c.fits);
        // Too small an area: the editor keeps its minimum size at the area's top left.
        if (!c.fits) { EXPECT_EQ(frame->pos(), QPoint(0, 0)); }
        EXPECT_GE(frame->width(), editor->minimumWidth());
    }
}

}  // namespace
