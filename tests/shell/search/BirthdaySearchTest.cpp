// The birthday search under a fixed today: named periods and their spans,
// the age at today or at the end of the span, the sort orders, and the
// window reached from the main window's command.
#include "search/BirthdaySearch.h"
#include "search/FormBirthday.h"
#include "search/FormSearchContacts.h"
#include "main/MainAutomation.h"
#include "StartupFixture.h"
#include "TestDatabase.h"
#include "base/Clock.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

namespace {

TEST(BirthdayPeriods, SpansUnderAFixedToday) {
    using P = TBirthdayPeriod;
    // A span is start month, start day, end month, end day, without a year. Its start may
    // therefore lie after its end, as in {12, 30, 1, 5}.
    struct Case {
        P period;
        QDate today;
        TBirthdaySpan span;
        const char* what;
    };
    // Weeks run from Monday to Sunday. 1 January 2025 is a Wednesday, so its week began on Monday
    // 30 December and ends on Sunday 5 January. Month periods end on day 31 whatever the month,
    // which is harmless to a comparison of month and day.
    const Case cases[] = {
        {P::ThisMonth, QDate(2023, 2, 10), {2, 1, 2, 31}, "February ends on day 31 too"},
        {P::NextMonth, QDate(2024, 12, 15), {1, 1, 1, 31}, "next month of December is January"},
        {P::NextMonth, QDate(2024, 1, 31), {2, 1, 2, 31}, "next month from the 31st"},
        {P::ThisWeek, QDate(2024, 6, 16), {6, 10, 6, 16}, "a Sunday closes its week"},
        {P::ThisWeek, QDate(2024, 6, 10), {6, 10, 6, 16}, "a Monday opens its week"},
        {P::ThisWeek, QDate(2025, 1, 1), {12, 30, 1, 5}, "this week across the year end"},
        {P::NextWeek, QDate(2024, 12, 28), {12, 30, 1, 5}, "next week reaches into January"},
        {P::NextWeek, QDate(2024, 12, 29), {12, 30, 1, 5}, "next week seen from a Sunday"},
        {P::NextWeek, QDate(2024, 12, 30), {1, 6, 1, 12}, "next week seen from a Monday"},
        {P::Today, QDate(2024, 2, 29), {2, 29, 2, 29}, "today"},
        {P::Tomorrow, QDate(2024, 12, 31), {1, 1, 1, 1}, "tomorrow of the year's last day"},
    };
    for (const Case& c : cases) EXPECT_EQ(PeriodSpan(c.period, c.today), c.span) << c.what;

    EXPECT_EQ(PeriodByName(QStringLiteral("nextweek")), P::NextWeek);
    EXPECT_EQ(PeriodByName(QStringLiteral("tomorrow")), P::Tomorrow);
    // An unknown name gives an empty optional instead of a default period. Names are compared
    // exactly, so capitals make a name unknown as well.
    EXPECT_FALSE(PeriodByName(QStringLiteral("fortnight")).has_value());
    EXPECT_FALSE(PeriodByName(QStringLiteral("NextWeek")).has_value());
}

// The age is the calendar age at the reference day: one more on each
// birthday, not the distance in days divided by 365.25.
TEST(BirthdayAges, CalendarAgeAtTheReferenceDay) {
    struct Case {
        QDate birth, at;
        // Optional, so that an age of 0 on the day of birth stays distinct from having no age, as
        // with an invalid date or a birth after the reference day.
        std::optional<int> age;
        const char* what;
    };
    // The age is the difference of the years, less one while the birthday is still to come: born 1
    // May 1990 and seen on 30 April 2024, 34 becomes 33. Somebody born on 29 February turns a year
    // older on 1 March in common years.
    const Case cases[] = {
        {QDate(1990, 6, 15), QDate(2024, 6, 14), 33, "the day before the birthday"},
        {QDate(1990, 6, 15), QDate(2024, 6, 15), 34, "on the birthday"},
        {QDate(1990, 5, 1), QDate(2024, 4, 30), 33, "one day after the span's end: the age then"},
        {QDate(1990, 4, 30), QDate(2024, 4, 30), 34, "born on the last day of a month"},
        {QDate(2000, 2, 29), QDate(2023, 2, 28), 22, "29 February, not yet in a common year"},
        {QDate(2000, 2, 29), QDate(2023, 3, 1), 23, "29 February counts from 1 March"},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), 24, "29 February in a leap year"},
        {QDate(2024, 3, 10), QDate(2024, 3, 10), 0, "born today"},
        {QDate(2025, 1, 1), QDate(2024, 3, 10), std::nullopt, "born after the reference"},
        {QDate(), QDate(2024, 3, 10), std::nullopt, "no date"},
    };
    for (const Case& c : cases) EXPECT_EQ(AgeAt(c.birth, c.at), c.age) << c.what;

    // Turns the end of a span into a real date by stepping back to the month's last day. Day 31 of
    // February thus gives 28 in 2023 and 29 in 2024, while a day that exists is kept.
    EXPECT_EQ(SpanEndInYear(4, 31, 2024), QDate(2024, 4, 30));
    EXPECT_EQ(SpanEndInYear(2, 31, 2023), QDate(2023, 2, 28));
    EXPECT_EQ(SpanEndInYear(2, 31, 2024), QDate(2024, 2, 29));
    EXPECT_EQ(SpanEndInYear(6, 15, 2024), QDate(2024, 6, 15));
}

TEST(BirthdaySorting, ComparatorsByColumn) {
    struct Case {
        int column;
        TBirthdayRowText a, b;
        bool before;
        const char* what;
    };
    // Two rows with equal keys must give false, as a sort needs a strict order. Column 1 compares
    // only month and day, so 1990-03-05 comes before 1985-07-01. Column 2 compares whole dates in
    // reverse, which puts the youngest first.
    const Case cases[] = {
        {0, {"ann", "1990-01-01"}, {"Bob", "1980-01-01"}, true, "names ignore case"},
        {0, {"Bob", "1980-01-01"}, {"ann", "1990-01-01"}, false, "names ascending"},
        {1, {"A", "1990-03-05"}, {"B", "1985-07-01"}, true, "month and day, the year does not count"},
        {1, {"A", "1985-07-01"}, {"B", "1990-03-05"}, false, "month and day ascending"},
        {1, {"A", "1990-03-05"}, {"B", "2001-03-05"}, false, "the same month and day"},
        {2, {"A", "2001-03-05"}, {"B", "1990-12-31"}, true, "age: the latest birth date first"},
        {2, {"A", "1990-12-31"}, {"B", "2001-03-05"}, false, "age: the older later"},
    };
    for (const Case& c : cases) EXPECT_EQ(BirthdayRowBefore(c.column, c.a, c.b), c.before) << c.what;
}

// The window over the fixture book (John 1980-12-30, Ann 1975-01-02, Zoë
// 1990-06-15) and a few persons of its own, today 2024-03-10 (a Sunday).
class BirthdayWindow : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // Set before the window is created, so that its opening period is already worked out from
        // the fixed day and gives March.
        SetClock([] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); });
        gdm->SetBirthdayDateFormat(QStringLiteral("yyyy-MM-dd"));
        gdm->SetLevelMask(1);
        // The birthdays sit on borders: both sides of the change from April to May, 29 February,
        // and 10 March, which is today and the last day of its week.
        for (auto [name, birthday] : {std::pair{"April Last", "1990-04-30"}, std::pair{"May First", "1990-05-01"},
                                      std::pair{"Leap Day", "2000-02-29"}, std::pair{"Week End", "1999-03-10"}}) {
            const TContactId id = gdm->Writes().InsertNamedContact(QString::fromLatin1(name), false);
            const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, id);
            gdm->Writes().InsertField(QStringLiteral("Birthday"), QString::fromLatin1(birthday), 0, section, id);
        }
        window = std::make_unique<TFmBirthday>();
        // The window searches through these two objects of gdm. They have to be set, and the field
        // named, before the first search.
        window->SetDataSources(&gdm->Searches(), &gdm->Lookups());
        window->EdField->setText(QStringLiteral("Birthday"));
        window->show();
    }
    void TearDown() override {
        // The window goes first, because it still holds pointers into gdm, which belongs to the
        // base fixture. The clock is shared by the whole program, so it is given back for the
        // tests that follow.
        window.reset();
        SetClock({});
        FixtureBookTest::TearDown();
    }
    // Name -> age text of every row, in grid order.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < window->TheGrid->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->TheGrid->topLevelItem(i);
            rows << item->text(0) + u'=' + item->text(2);
        }
        // Sorts the texts, so the expected lists do not depend on the grid's sort column.
        // ColumnsSortTheRows reads the grid itself for that reason.
        rows.sort();
        return rows;
    }
    std::unique_ptr<TFmBirthday> window;
};

TEST_F(BirthdayWindow, PeriodsSearchTheirSpansAndUnknownNamesKeepThePeriod) {
    EXPECT_EQ(window->EdPeriod->currentIndex(), int(TBirthdayPeriod::ThisMonth));
    EXPECT_EQ(window->Span(), (TBirthdaySpan{3, 1, 3, 31}));
    // A search returns the number of contacts found. The week of Sunday 10 March is 4 to 10 March,
    // so only the birthday on its last day counts.
    EXPECT_EQ(window->SearchByPeriod(QStringLiteral("thisweek")), 1);
    EXPECT_EQ(window->Span(), (TBirthdaySpan{3, 4, 3, 10}));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Week End=25")});
    // An unknown name keeps This Week and still searches.
    EXPECT_EQ(window->SearchByPeriod(QStringLiteral("fortnight")), 1);
    EXPECT_EQ(window->EdPeriod->currentIndex(), int(TBirthdayPeriod::ThisWeek));
    // Across the year end: 30 December to 5 January.
    EXPECT_EQ(window->SearchBetween(12, 30, 1, 5), 2);
    // A span given by its days belongs to no named period, so the box is left without a selection.
    EXPECT_EQ(window->EdPeriod->currentIndex(), -1);
    // Ages are counted at today, 10 March 2024: Ann had her birthday on 2 January and is 49, while
    // John, born on 30 December 1980, is still 43.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Ann Lee=49"), QStringLiteral("John Smith=43")}));
}

TEST_F(BirthdayWindow, AgesAtTheEndOfTheSpanStepBackToARealDay) {
    // Unchecked, the age is taken at the last day of the span instead of today.
    window->ChkAge->setChecked(false);
    // A span ending 31 April counts at 30 April 2024.
    EXPECT_EQ(window->SearchBetween(4, 1, 4, 31), 1);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("April Last=34")});
    EXPECT_EQ(window->SearchBetween(4, 30, 5, 1), 2);
    // Both are counted at 1 May, the end of the span, by which day both have turned 34.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("April Last=34"), QStringLiteral("May First=34")}));
    // Ending 31 February: 29 February of the leap year.
    EXPECT_EQ(window->SearchBetween(2, 1, 2, 31), 1);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Leap Day=24")});
    // Upon today instead, before their birthdays.
    window->ChkAge->setChecked(true);
    // Searches again after the box was changed, so the ages read below are worked out at 10 March,
    // when both are still 33.
    window->SearchBetween(4, 1, 5, 31);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("April Last=33"), QStringLiteral("May First=33")}));
}

TEST_F(BirthdayWindow, AValueTheDisplayFormatCannotReadHasNoAge) {
    // The query reads one-digit months; the display format wants two.
    const TContactId id = gdm->Writes().InsertNamedContact(QStringLiteral("Short Month"), false);
    const TSectionId section = gdm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, id);
    // The contact is found all the same, and only its age text stays empty. A value that cannot be
    // read must not drop the row.
    gdm->Writes().InsertField(QStringLiteral("Birthday"), QStringLiteral("1990-6-16"), 0, section, id);
    window->SearchBetween(6, 15, 6, 16);
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Short Month="), QStringLiteral("Zoë Brown=33")}));
}

TEST_F(BirthdayWindow, ColumnsSortTheRows) {
    // Covers the whole year, so all seven persons are in the grid: three of the fixture book and
    // four added in SetUp.
    window->SearchBetween(1, 1, 12, 31);
    // Reads the rows from top to bottom without sorting them, unlike Rows().
    auto names = [this] {
        QStringList list;
        for (int i = 0; i < window->TheGrid->topLevelItemCount(); ++i) list << window->TheGrid->topLevelItem(i)->text(0);
        return list;
    };
    window->SortByColumn(TFmBirthday::ColBirthday);
    EXPECT_EQ(names(), (QStringList{"Ann Lee", "Leap Day", "Week End", "April Last", "May First", "Zoë Brown",
                                    "John Smith"}));
    window->SortByColumn(TFmBirthday::ColAge);
    // Zoë, May First and April Last are all 33 today. Their order comes from the birth dates, the
    // latest first, and not from the number shown.
    EXPECT_EQ(names(), (QStringList{"Leap Day", "Week End", "Zoë Brown", "May First", "April Last", "John Smith",
                                    "Ann Lee"}));
    window->SortByColumn(TFmBirthday::ColName);
    EXPECT_EQ(names().first(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(window->SortColumn, int(TFmBirthday::ColName));
}

// From the start-up: the command opens the window on this month; a period
// search through the factory is remembered as the birthday window.
TEST_F(Startup, SearchBirthdayCommandOpensTheBirthdayWindow) {
    SetClock([] { return QDateTime(QDate(2024, 6, 12), QTime(9, 0)); });
    // The callback only collects, and the checks follow after Run. An ASSERT that fails inside it
    // leaves just the callback, but the starting values then make the later checks fail.
    bool enabled = false, visible = false, remembered = false;
    TBirthdaySpan span;
    int found = -1;
    QStringList listed;
    // Run calls this while the program is up, which is when GDm and the main window can be used.
    // The locals are captured by reference and outlive the run.
    whileRunning = [&] {
        const TContactId id = GDm->Writes().InsertNamedContact(QStringLiteral("June Person"), false);
        const TSectionId section = GDm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, id);
        GDm->Writes().InsertField(QStringLiteral("Birthday"), QStringLiteral("1990-06-15"), 0, section, id);
        // Only the main window's own children are searched, so an action of the same name in a
        // form inside it cannot be taken by mistake.
        QAction* command = shown->findChild<QAction*>(QStringLiteral("A_SearchBirthday"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(command, nullptr);
        enabled = command->isEnabled();
        command->trigger();
        auto* birthdays = shown->FormFactory()->FindForm<TFmBirthday>();
        ASSERT_NE(birthdays, nullptr);
        visible = birthdays->isVisible();
        // Read before the next search, which replaces the span. It must still be the whole of
        // June, the period the command opens with.
        span = birthdays->Span();
        // In the week of Wednesday 12 June 2024, which is 10 to 16 June, the birthday on 15 June
        // is the one hit.
        found = shown->FormFactory()->SearchBirthdaysByPeriod(QStringLiteral("thisweek"));
        remembered = shown->FormFactory()->GetBirthdayForm() == birthdays;
        // Holds the result of the latest search, the one for this week, and not that of the
        // command.
        listed = birthdays->ListedIds();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    SetClock({});
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(visible);
    EXPECT_EQ(span, (TBirthdaySpan{6, 1, 6, 31}));
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(remembered);
    EXPECT_EQ(listed.size(), 1);
}

// What another program asks through the automation object reaches the
// birthday and search windows of the running program.
TEST_F(Startup, AutomationSearchesOpenTheBirthdayAndSearchWindows) {
    SetClock([] { return QDateTime(QDate(2024, 6, 12), QTime(9, 0)); });
    // The counts start at -1 because 0 is a real result here: for the July span it tells a search
    // that found nobody from one that never ran.
    int byPeriod = -1, between = -1, outside = -1;
    bool birthdaysShown = false, searchShown = false;
    whileRunning = [&] {
        const TContactId id = GDm->Writes().InsertNamedContact(QStringLiteral("June Person"), false);
        const TSectionId section = GDm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 0, id);
        GDm->Writes().InsertField(QStringLiteral("Birthday"), QStringLiteral("1990-06-15"), 0, section, id);
        TMainAutomation* automation = shown->Automation();
        ASSERT_NE(automation, nullptr);
        byPeriod = automation->SearchBirthdaysByPeriod(QStringLiteral("thisweek"));
        // The 15th lies inside this span of three days, while the July span below misses it.
        between = automation->SearchBirthdaysBetween(6, 14, 6, 16);
        outside = automation->SearchBirthdaysBetween(7, 1, 7, 31);
        // Looked up after the searches, since it is they that open the window. The lookup can give
        // null, which then counts as not shown.
        auto* birthdays = shown->FormFactory()->FindForm<TFmBirthday>();
        birthdaysShown = birthdays && birthdays->isVisible();
        // This call is judged only by whether its window is open afterwards; what it finds is not
        // checked.
        automation->SearchContactsByDate(QStringLiteral("Birthday"), QDate(2001, 6, 10), QDate(2001, 6, 20));
        auto* search = shown->FormFactory()->FindForm<TFmSearchContacts>();
        searchShown = search && search->isVisible();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    SetClock({});
    EXPECT_EQ(byPeriod, 1);
    EXPECT_EQ(between, 1);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(birthdaysShown);
    EXPECT_TRUE(searchShown);
}

} // namespace
