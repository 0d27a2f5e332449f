// The initials grid and windows: which letters they show, how the grid lays
// them out, what a chosen letter lists, and where the drop-down opens.
#include "app/ComFormFactory.h"
#include "lists/DropdownAgent.h"
#include "lists/FormInitial.h"
#include "lists/FormNav.h"
#include "lists/InitialGrid.h"
#include "ListFormsFixture.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Reads the grid row by row. A cell without an item and a cell with an empty text both give "", so
// the result shows what is seen and not how a blank cell is made.
QStringList Cells(const TCustomInitialGrid& grid) {
    QStringList cells;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c) cells << (grid.item(r, c) ? grid.item(r, c)->text() : QString());
    return cells;
}

// A real mouse click and not a call of the handler, so the grid has to be shown and laid out
// first. The cell's place counts from the viewport, which therefore gets the click.
void ClickCell(TCustomInitialGrid* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

} // namespace

TEST(InitialGrid, LaysOutAtLeastFourSquareColumnsAndNoEmptyLastRow) {
    TInitialGrid grid;
    QFont f = grid.font();
    // The cell size follows the font, so a fixed pixel size is needed for the 17 expected below,
    // whatever the system's own font is.
    f.setPixelSize(13);
    grid.setFont(f);
    // 40 pixels hold two cells of 17, so the four columns come from the lower limit and not from
    // the width.
    grid.resize(40, 100);
    grid.show();
    // Unsorted, and with one letter in both cases: "B" comes before "b" and is the spelling that
    // stays.
    grid.SetLetters({"", "B", "a", "C", "b"});
    grid.Rebuild();
    EXPECT_EQ(grid.Columns, 4) << "a narrow grid still shows four columns";
    EXPECT_EQ(grid.horizontalHeader()->defaultSectionSize(), 17);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 17);
    EXPECT_EQ(grid.Initials, (QStringList{"", "a", "B", "C"})) << "sorted, one letter case counts once";
    EXPECT_EQ(grid.rowCount(), 1) << "exactly four letters fill one row";
    EXPECT_EQ(Cells(grid), (QStringList{"", "a", "B", "C"}));

    // The fifth letter needs a second row, whose other three cells stay blank.
    grid.AddLetter("D");
    grid.Rebuild();
    EXPECT_EQ(Cells(grid), (QStringList{"", "a", "B", "C", "D", "", "", ""}));

    // A wider grid takes more letters per row.
    grid.resize(2 + 6 * 18 + grid.width() - grid.viewport()->width(), 100);
    // The grid lays itself out again when it is resized, with no call of Rebuild. The five letters
    // then fit into one row of six.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.Columns, 6);
    EXPECT_EQ(grid.rowCount(), 1);

    // Nothing but the "all" cell: one row with the empty first cell.
    grid.SetLetters({""});
    grid.Rebuild();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.item(0, 0)->text(), "");
}

TEST(InitialGrid, TheEmptyFirstCellChoosesAllOtherEmptyCellsNothing) {
    TInitialGrid grid;
    grid.resize(120, 100);
    grid.show();
    grid.SetLetters({"", "A", "B"});
    grid.Rebuild();
    QStringList chosen;
    grid.OnInitialSelected = [&](QObject*, const QString& initial) { chosen << initial; };
    // The three entries fill columns 0 to 2, so column 2 is "B" and column 3 is a blank filler.
    ClickCell(&grid, 0, 2);
    ClickCell(&grid, 0, 3);
    // This cell looks as blank as the filler, but it holds the empty initial, which is passed on
    // and means all.
    ClickCell(&grid, 0, 0);
    EXPECT_EQ(chosen, (QStringList{"B", ""}));
    // A rebuild moves the current cell without choosing.
    grid.Rebuild();
    EXPECT_EQ(chosen.size(), 2);
}

TEST(DropDownAgent, OpensUnderTheAnchorAndStaysOnItsScreen) {
    const QRect screen(0, 0, 1000, 800);
    const QRect secondScreen(1000, 0, 1000, 800);
    struct Case {
        const char* name;
        QRect anchor;
        QRect screen;
        QPoint expected;
    };
    // The drop-down is 149 by 196. Below the anchor means y = 50 + 23 = 73. At x = 900 it would
    // end at 1049, so it moves to 1000 - 149 = 851. At y = 723 it would end at 919, so it opens
    // above, at 700 - 196 = 504. On the second screen the right edge is 2000, which gives 1851.
    const QList<Case> cases = {
        {"below the anchor", QRect(100, 50, 25, 23), screen, QPoint(100, 73)},
        {"moved left at the right edge", QRect(900, 50, 25, 23), screen, QPoint(851, 73)},
        {"above the anchor at the bottom", QRect(100, 700, 25, 23), screen, QPoint(100, 504)},
        {"both", QRect(950, 700, 25, 23), screen, QPoint(851, 504)},
        {"on the second screen", QRect(1900, 50, 25, 23), secondScreen, QPoint(1851, 73)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDropDownAgent::DropDownPosition(c.anchor, QSize(149, 196), c.screen), c.expected) << c.name;
}

using InitialsTest = ListFormsTest<TFormFactory>;

TEST_F(InitialsTest, WindowsShowTheInitialsOfTheVisibleContactsOfTheirKind) {
    TFmInitial* people = factory.CreatePeopleInitials();
    TFmInitialCompany* companies = factory.CreateCompaniesInitials();
    ASSERT_TRUE(people && companies);
    EXPECT_FALSE(people->isVisible()) << "made hidden";
    EXPECT_EQ(people->InitialGrid1->Initials, (QStringList{"", "A", "J", "Z"}));
    EXPECT_EQ(companies->InitialGrid1->Initials, (QStringList{"", "A", "B"}));
    EXPECT_EQ(factory.CreatePeopleInitials(), people) << "one window per class";

    EXPECT_FALSE(factory.AddPeopleInitial("J")) << "shown already";
    // True says that the letter was not there before. It is put in its sorted place without
    // reading the contacts again.
    EXPECT_TRUE(factory.AddPeopleInitial("K"));
    EXPECT_EQ(people->InitialGrid1->Initials, (QStringList{"", "A", "J", "K", "Z"}));
    factory.AddCompaniesInitial("C");
    EXPECT_TRUE(companies->InitialGrid1->Initials.contains("C"));

    // The hidden person becomes visible in the book, behind the window's back, so the window
    // learns of it by the refresh.
    gdm->ExecSql("update People set LevelBit = 1 where Id = ?", {qint64(Hidden)});
    factory.RefreshPeopleInitials();
    // The refresh reads the initials from the contacts: H has come in, and K, which no contact
    // has, is gone again.
    EXPECT_EQ(people->InitialGrid1->Initials, (QStringList{"", "A", "H", "J", "Z"}));
}

TEST_F(InitialsTest, AddingWithoutAnOpenWindowCreatesNothing) {
    // The answer is false for a letter that no window shows, so false does not mean that the
    // letter is already there.
    EXPECT_FALSE(factory.AddPeopleInitial("Q"));
    EXPECT_EQ(factory.FindForm<TFmInitial>(), nullptr);
}

TEST_F(InitialsTest, AChosenLetterListsItsContactsAndClosesTheDropDown) {
    TFmNav* list = factory.ShowPeopleList(0);
    ASSERT_NE(list, nullptr);
    list->BnInitial->click();
    TFmInitial* initials = factory.FindForm<TFmInitial>();
    ASSERT_NE(initials, nullptr);
    EXPECT_TRUE(initials->isVisible());
    EXPECT_TRUE(initials->windowFlags() & Qt::FramelessWindowHint);

    TInitialGrid* grid = initials->InitialGrid1;
    // The columns hold "", "A" and "J", so the third cell is J.
    ClickCell(grid, 0, 2);   // "J"
    EXPECT_EQ(Texts(list), (QStringList{"John Smith"}));
    EXPECT_FALSE(initials->isVisible());

    // The window was hidden and not destroyed, so the pointers to it and to its grid still hold
    // for the second opening.
    list->BnInitial->click();
    EXPECT_TRUE(initials->isVisible());
    ClickCell(grid, 0, 0);   // all
    EXPECT_EQ(Texts(list), (QStringList{"Ann Lee", "John Smith", "Zoë Brown"}));

    // Losing the activation hides the drop-down.
    list->BnInitial->click();
    ASSERT_TRUE(initials->isVisible());
    // The event is sent straight to the window, because a real change of the active window depends
    // on the desktop the test runs on.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(initials, &deactivate);
    EXPECT_FALSE(initials->isVisible());
}

TEST_F(InitialsTest, TheCompaniesInitialsFilterTheCompaniesList) {
    TFmNavCompany* list = factory.ShowCompaniesList(0);
    list->BnInitial->click();
    TFmInitialCompany* initials = factory.FindForm<TFmInitialCompany>();
    ASSERT_NE(initials, nullptr);
    // The columns hold "", "A" and "B" here, so the same cell as in the people's test is another
    // letter.
    ClickCell(initials->InitialGrid1, 0, 2);   // "B"
    EXPECT_EQ(Texts(list), (QStringList{"Beta Corp"}));
    EXPECT_EQ(factory.FindForm<TFmNav>(), nullptr) << "the people list is not involved";
}
