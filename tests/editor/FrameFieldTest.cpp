/*
 * Exercises one editor row, TFrmField, on its own: how it filters keys and pastes by field type,
 * opens a calendar for dates, grows with its lines and reports changes. The fixture adds the
 * missing field types to a test book, fixes the clock and owns the rows made through Row until
 * TearDown. A typical test makes a row, calls EdTextEnter, sends keys to its edit box, compares
 * GetFieldValue and calls EdTextExit. The enter call comes first because it puts the filter in
 * force and opens the calendar. Free functions such as IsFieldDateText are checked with tables of
 * cases.
 */
#include "FrameField.h"
#include "FrameSection.h"
#include "TestDatabase.h"
#include "base/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Types the text key by key; characters beyond ASCII come as text-only keys.
void Type(QWidget* box, const QString& text) {
    // toUcs4 yields whole code points, so a character beyond 16 bits arrives as one key press and
    // not as two surrogate halves.
    for (uint c : text.toUcs4()) {
        if (c < 128) {
            QTest::keyClick(box, char(c));
            continue;
        }
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        // Key code 0 leaves the box nothing but the event's text to go by, as for the ö in the
        // email case below.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(box, &release);
    }
}

// Rows over the fixture's predefined fields plus one field per type the
// fixture lacks; the book's predefined data is what the rows look their
// names up in (WithBook).
class FrameFieldTest : public FixtureBookTest {
protected:
    // The base fixture runs first because it provides gdm. The extra fields go in before
    // LoadCachedLists, and GDm is set once the lists are loaded.
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->Predefined().InsertPredefinedField("Age", "int", "", false, false);
        gdm->Predefined().InsertPredefinedField("Count", "num", "", false, false);
        gdm->Predefined().InsertPredefinedField("Location", "geo", "", false, false);
        gdm->Predefined().InsertPredefinedField("Anniversary", "date", "", false, false);
        gdm->Predefined().InsertPredefinedField("Homepage", "url", "web", false, false);
        gdm->LoadCachedLists();
        GDm = gdm.get();
        // The calendar tests rest on this day: an empty date row opens on 2026-06-15, and three
        // steps down from that year give 2023.
        SetClock([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    }
    // The rows were given a pointer into the book, so they are destroyed before it. Clock and GDm
    // are reset so that they don't reach into the next test.
    void TearDown() override {
        rows.clear();
        SetClock({});
        GDm = nullptr;
        FixtureBookTest::TearDown();
    }
    // Works on a copy of the settings and fills in the predefined data where the caller left it
    // null; a pointer the caller has set stays.
    TEditorSettings WithBook(TEditorSettings s = {}) const {
        if (!s.Predefined) s.Predefined = &gdm->Predefined();
        return s;
    }
    // Id 0, the default, makes a new row; an id such as 17 makes a stored one. The pointer stays
    // valid when more rows are added, since the vector moves the unique_ptrs and not the rows. The
    // fixture keeps ownership, so a test must not delete it.
    TFrmField* Row(const QString& name, const QString& value = {}, qint64 id = 0, const TEditorSettings& s = {}) {
        rows.push_back(std::make_unique<TFrmField>(nullptr, nullptr, id, value, name, WithBook(s)));
        return rows.back().get();
    }
    std::vector<std::unique_ptr<TFrmField>> rows;
};

// The type is compared with the row's FieldType before typing, so a name the book maps to another
// type stops the test instead of trying the wrong filter.
struct FilterCase {
    const char* field;  // a field name whose predefined type is named in `type`
    const char* type;
    QString typed;
    QString kept;
};

// googletest finds this overload through the argument's namespace, so it has to stay beside
// FilterCase. A trace then reads int <- "12a3.-".
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.type << " <- \"" << c.typed.toStdString() << "\""; }

// Refused characters drop out one by one and the rest stays, so "12a3.-" in an int row leaves
// "123". The int filter takes the digits U+0661 and U+0662, while num drops U+0661 and the decimal
// point: "1a2.5" gives "125".
const FilterCase kFilterCases[] = {
    {"Nickname", "", "ab12-x?", "ab12-x?"},
    {"Zip", "zip", "AB 12-c", "AB 12-c"},
    {"Homepage", "url", "http://a.b/c?d", "http://a.b/c?d"},
    {"Phone", "phone", "+1 (555) 12-34x.", "+1 (555) 12-34"},
    {"Age", "int", "12a3.-", "123"},
    {"Age", "int", QString::fromUtf8("\u0661\u0662"), QString::fromUtf8("\u0661\u0662")},
    {"Count", "num", "1a2.5", "125"},
    {"Count", "num", QString::fromUtf8("\u0661"), ""},
    {"Birthday", "bday", "1970-01-31x/ ", "1970-01-31/"},
    {"Anniversary", "date", "31/01.1970", "31/011970"},
    {"Location", "geo", "51.5, -0.12;x", "51.5, -0.12"},
    {"Email", "email", "o'brien+tag@x.org", "o'brien+tag@x.org"},
    {"Email", "email", "a(b)c,d;e<f>g:h\\i", "abcdefghi"},
    {"Email", "email", QString::fromUtf8("j\u00f6rg@x.de"), QString::fromUtf8("j\u00f6rg@x.de")},
};

// Each text goes through TypedTextAccepted directly and through key events in a row, so a
// difference between the function and the box shows up.
TEST_F(FrameFieldTest, InputFiltersKeepWhatTheFieldTypeAccepts) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        TFrmField* row = Row(c.field);
        ASSERT_EQ(row->FieldType, QString(c.type));
        EXPECT_EQ(TypedTextAccepted(c.type, c.typed), c.kept);
        row->EdTextEnter();
        Type(row->GetEditBox(), c.typed);
        EXPECT_EQ(row->GetFieldValue(), c.kept);
        row->EdTextExit();
    }
}

// Pasted text is not filtered character by character. An int row refuses "12a" whole and stays
// empty, while a phone row takes "call me", although those letters would be dropped if typed.
TEST_F(FrameFieldTest, PastesAreRefusedWholeByTheCharacterClassOnly) {
    struct PasteCase {
        const char* field;
        QString pasted;
        QString inserted;
    } cases[] = {
        {"Age", "12a", ""},        // one letter refuses the whole paste
        {"Age", "123", "123"},
        {"Count", "12a", "12a"},   // handler-filtered boxes take every paste
        {"Phone", "call me", "call me"},
        {"Nickname", "any text", "any text"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString() + " into " + c.field);
        TFrmField* row = Row(c.field);
        row->EdTextEnter();
        // The clipboard is shared by the whole application, so it is set anew right before each
        // Ctrl+V.
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(row->GetEditBox(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(row->GetFieldValue(), c.inserted);
        row->EdTextExit();
    }
}

// Renaming the row replaces its type and action at once, and the next EdTextEnter brings the url
// filter. The "1" typed under the int filter stays, so the "a" now accepted gives "1a".
TEST_F(FrameFieldTest, FilterFollowsTheLabelEachTimeTheBoxIsEntered) {
    TFrmField* row = Row("Age");
    row->EdTextEnter();
    Type(row->GetEditBox(), "a1");
    EXPECT_EQ(row->GetFieldValue(), "1");
    row->EdTextExit();

    row->SetFieldName("Homepage");
    EXPECT_EQ(row->FieldType, "url");
    EXPECT_EQ(row->FieldAction, "web");
    row->EdTextEnter();
    Type(row->GetEditBox(), "a");
    EXPECT_EQ(row->GetFieldValue(), "1a");
    row->EdTextExit();
}

TEST_F(FrameFieldTest, EditingKeysPassTheStrictFilters) {
    TFrmField* row = Row("Phone", "555");
    row->EdTextEnter();
    // A row shows its value with the cursor at position 0, so End comes first; Backspace at the
    // start would delete nothing and leave "555".
    QTest::keyClick(row->GetEditBox(), Qt::Key_End);
    QTest::keyClick(row->GetEditBox(), Qt::Key_Backspace);
    EXPECT_EQ(row->GetFieldValue(), "55");
    row->EdTextExit();
}

// The keys a line edit edits with work in every row, whatever its filter:
// select all and retype, undo and redo, the moves and selections with and
// without Shift, by character and by word, and the deletes.
TEST_F(FrameFieldTest, EveryEditingKeyWorksInEveryFilteredRow) {
    // A value needs at least three characters for the key cases below, and retyped must pass the
    // row's own filter, or the computed results would be wrong even with working keys.
    struct RowCase {
        const char* field;
        QString value;    // as stored
        QString retyped;  // what the user types over it
    };
    const RowCase rowCases[] = {
        {"Phone", "+46 70 1234567", "+46 1"},       {"Age", "1234", "42"},
        {"Count", "1234", "7"},                      {"Birthday", "1950-01-01", "1990-12-24"},
        {"Anniversary", "1975-05-01", "2001-02-03"}, {"Location", "51.5, -0.12", "1, 2"},
        {"Email", "ada@example.com", "bo@x.org"},
    };
    using Keys = std::function<void(QWidget*, const RowCase&)>;
    const auto key = [](QWidget* box, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(box, k, m); };
    // The result function works out the expected text from the row's strings, so one key sequence
    // serves all seven rows without a table of expected values for each pair.
    struct KeyCase {
        const char* what;
        Keys keys;
        std::function<QString(const RowCase&)> result;
    };
    const KeyCase keyCases[] = {
        {"Ctrl+A and retype",
         [&](QWidget* b, const RowCase& r) { key(b, Qt::Key_A, Qt::ControlModifier); Type(b, r.retyped); },
         [](const RowCase& r) { return r.retyped; }},
        {"Ctrl+A and Delete",
         [&](QWidget* b, const RowCase&) { key(b, Qt::Key_A, Qt::ControlModifier); key(b, Qt::Key_Delete); },
         [](const RowCase&) { return QString(); }},
        {"Home and Delete", [&](QWidget* b, const RowCase&) { key(b, Qt::Key_Home); key(b, Qt::Key_Delete); },
         [](const RowCase& r) { return r.value.mid(1); }},
        {"Shift+Left twice from the end and Backspace",
         [&](QWidget* b, const RowCase&) {
             // For "1234" the selection covers "34", and Backspace leaves "12".
             key(b, Qt::Key_End);
             key(b, Qt::Key_Left, Qt::ShiftModifier);
             key(b, Qt::Key_Left, Qt::ShiftModifier);
             key(b, Qt::Key_Backspace);
         },
         [](const RowCase& r) { return r.value.chopped(2); }},
        {"Home, Shift+End and a character",
         [&](QWidget* b, const RowCase& r) {
             key(b, Qt::Key_Home);
             key(b, Qt::Key_End, Qt::ShiftModifier);
             Type(b, r.retyped.left(1));
         },
         [](const RowCase& r) { return r.retyped.left(1); }},
        {"End, Shift+Home and Ctrl+X",
         [&](QWidget* b, const RowCase&) {
             key(b, Qt::Key_End);
             key(b, Qt::Key_Home, Qt::ShiftModifier);
             key(b, Qt::Key_X, Qt::ControlModifier);
         },
         [](const RowCase&) { return QString(); }},
        {"retyped, then Ctrl+Z",
         [&](QWidget* b, const RowCase& r) {
             // One undo has to bring back the whole old value: "42" typed over "1234" returns to
             // "1234" and not to "4".
             key(b, Qt::Key_A, Qt::ControlModifier);
             Type(b, r.retyped);
             key(b, Qt::Key_Z, Qt::ControlModifier);
         },
         [](const RowCase& r) { return r.value; }},
        {"retyped, Ctrl+Z, then Ctrl+Y",
         [&](QWidget* b, const RowCase& r) {
             // The undo comes first because redo needs something to bring back; the retyped text
             // must also return in one step.
             key(b, Qt::Key_A, Qt::ControlModifier);
             Type(b, r.retyped);
             key(b, Qt::Key_Z, Qt::ControlModifier);
             key(b, Qt::Key_Y, Qt::ControlModifier);
         },
         [](const RowCase& r) { return r.retyped; }},
        {"Right twice from Home and Delete",
         [&](QWidget* b, const RowCase&) {
             // In "1234" the cursor ends up after "12", so Delete takes the "3" and leaves "124".
             key(b, Qt::Key_Home);
             key(b, Qt::Key_Right);
             key(b, Qt::Key_Right);
             key(b, Qt::Key_Delete);
         },
         [](const RowCase& r) { return r.value.left(2) + r.value.mid(3); }},
        {"Ctrl+Right, Ctrl+Left back to the start and Delete",
         [&](QWidget* b, const RowCase&) {
             // The Delete reveals where the cursor ended: had Ctrl+Left stopped short of the
             // start, a character other than the first would be gone.
             key(b, Qt::Key_Home);
             key(b, Qt::Key_Right, Qt::ControlModifier);
             key(b, Qt::Key_Left, Qt::ControlModifier);
             key(b, Qt::Key_Delete);
         },
         [](const RowCase& r) { return r.value.mid(1); }},
        {"Shift+Ctrl+Left from the end takes the last word",
         [&](QWidget* b, const RowCase&) {
             key(b, Qt::Key_End);
             key(b, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
             key(b, Qt::Key_Delete);
         },
         [](const RowCase& r) {
             // The line edit's own word boundaries.
             QLineEdit probe(r.value);
             // The same selection and delete in an unfiltered box give the expected text, so the
             // case does not hard-code where Qt breaks a value such as "51.5, -0.12".
             probe.end(false);
             probe.cursorWordBackward(true);
             probe.del();
             return probe.text();
         }},
    };
    for (const RowCase& r : rowCases) {
        for (const KeyCase& k : keyCases) {
            SCOPED_TRACE(std::string(r.field) + ": " + k.what);
            // A new row for each pair starts from the stored value with no undo history; in a
            // reused row Ctrl+Z could reach back into the case before.
            TFrmField* row = Row(r.field, r.value);
            row->EdTextEnter();
            k.keys(row->GetEditBox(), r);
            EXPECT_EQ(row->GetFieldValue(), k.result(r));
            row->EdTextExit();
        }
    }
    // The filter still judges what is typed after a select all.
    TFrmField* age = Row("Age", "12");
    // The "x" is refused and the "9" replaces the selected "12". A box that let all keys through
    // after Ctrl+A would end with "x9".
    age->EdTextEnter();
    QTest::keyClick(age->GetEditBox(), Qt::Key_A, Qt::ControlModifier);
    Type(age->GetEditBox(), "x9");
    EXPECT_EQ(age->GetFieldValue(), "9");
    age->EdTextExit();
}

// A date row's text at save: a day in any of the forms the book reads, or
// none; only a value typed or changed here is judged.
TEST_F(FrameFieldTest, ADateRowKnowsWhenItsTextNamesNoDay) {
    // The display format is part of the case because it decides some texts: "24.12.1990" is a date
    // under dd.MM.yyyy and none under yyyy-MM-dd, while "1990-12-24" is one under both.
    struct Case {
        QString text;
        QString displayFormat;
        bool date;
    };
    const Case cases[] = {
        {"1990-12-24", "yyyy-MM-dd", true},   {" 1990-12-24 ", "yyyy-MM-dd", true},
        {"19901224", "yyyy-MM-dd", true},     {"24.12.1990", "dd.MM.yyyy", true},
        {"1990-12-24", "dd.MM.yyyy", true},   {"12-24", "yyyy-MM-dd", true},
        {"02-29", "yyyy-MM-dd", true},        {"1990-13-45", "yyyy-MM-dd", false},
        {"1950-01-011990-13-45", "yyyy-MM-dd", false}, {"1991-02-29", "yyyy-MM-dd", false},
        {"02-30", "yyyy-MM-dd", false},       {"someday", "yyyy-MM-dd", false},
        {"24.12.1990", "yyyy-MM-dd", false},
    };
    // Without a year 02-29 counts as a day and 02-30 does not; with the year 1991, 02-29 fails
    // too. A good date followed by more text, as in "1950-01-011990-13-45", is none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + c.displayFormat.toStdString());
        EXPECT_EQ(IsFieldDateText(c.text, c.displayFormat), c.date);
    }

    TEditorSettings iso;
    iso.DateDisplayFormat = QStringLiteral("yyyy-MM-dd");
    // The constructor's text is the stored value. SetFieldValue below counts as a change, and from
    // then on the row's text is judged.
    TFrmField* stored = Row("Birthday", "sometime", 0, iso);
    EXPECT_FALSE(stored->HoldsNoDate()) << "a value as stored is not judged";
    stored->SetFieldValue(QStringLiteral("1990-13-45"));
    EXPECT_TRUE(stored->HoldsNoDate());
    stored->SetFieldValue(QStringLiteral("  "));
    EXPECT_FALSE(stored->HoldsNoDate()) << "an emptied date is no date to question";
    stored->SetFieldValue(QStringLiteral("1990-12-24"));
    EXPECT_FALSE(stored->HoldsNoDate());
    TFrmField* phone = Row("Phone", "1", 0, iso);
    phone->SetFieldValue(QStringLiteral("1990-13-45"));
    EXPECT_FALSE(phone->HoldsNoDate()) << "only date rows hold dates";
}

// The day to fall back on is passed in, so neither clock nor fixture is needed. "01-31" falls back
// because it has no year, "2001-02-30" because there is no such day, and 1800-01-22 because it
// lies just before the first day taken, 1800-01-23. Unlike IsFieldDateText, this does not read
// "1970-01-31" under dd.MM.yyyy.
TEST(PickerStartDate, ReadsTheDisplayFormatThenDigitsThenToday) {
    const QDate today(2026, 6, 15);
    struct Case {
        const char* text;
        const char* format;
        QDate expected;
    } cases[] = {
        {"1970-01-31", "yyyy-MM-dd", QDate(1970, 1, 31)},
        {"19700131", "yyyy-MM-dd", QDate(1970, 1, 31)},
        {"31.01.1970", "dd.MM.yyyy", QDate(1970, 1, 31)},
        {"1970-01-31", "dd.MM.yyyy", today},
        {"", "yyyy-MM-dd", today},
        {"01-31", "yyyy-MM-dd", today},
        {"1800-01-22", "yyyy-MM-dd", today},
        {"1800-01-23", "yyyy-MM-dd", QDate(1800, 1, 23)},
        {"2001-02-30", "yyyy-MM-dd", today},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.format);
        EXPECT_EQ(PickerStartDate(c.text, c.format, today), c.expected);
    }
}

// With DateFormat 0 the hint is a text that also offers MM-DD; with 1 it is the display format
// itself. Picking 5 March 2001 under M/d/yy writes "3/5/01".
TEST_F(FrameFieldTest, DateRowOpensTheCalendarAndWritesThePickedDayInTheDisplayFormat) {
    struct Case {
        int dateFormat;
        const char* displayFormat;
        const char* value;
        QDate opensOn;
        const char* hint;
        const char* written;
    } cases[] = {
        {0, "yyyy-MM-dd", "1970-01-31", QDate(1970, 1, 31), "YYYY-MM-DD or MM-DD", "2001-03-05"},
        {0, "yyyy-MM-dd", "", QDate(2026, 6, 15), "YYYY-MM-DD or MM-DD", "2001-03-05"},
        {1, "dd.MM.yyyy", "31.01.1970", QDate(1970, 1, 31), "dd.MM.yyyy", "05.03.2001"},
        {1, "M/d/yy", "", QDate(2026, 6, 15), "M/d/yy", "3/5/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.displayFormat) + " " + c.value);
        TEditorSettings settings;
        settings.DateFormat = c.dateFormat;
        settings.DateDisplayFormat = c.displayFormat;
        TFrmField* row = Row("Birthday", c.value, 7, settings);
        row->EdTextEnter();
        EXPECT_EQ(row->GetEditBox()->placeholderText(), c.hint);
        TFmDatePicker* picker = row->GetPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(TFmDatePicker::OpenPicker(), picker);
        EXPECT_EQ(picker->SelectedDate(), c.opensOn);
        // Picking a day also closes the calendar, so the row and OpenPicker both report none
        // afterwards, and the picker pointer is not used again.
        picker->PickDate(QDate(2001, 3, 5));
        EXPECT_EQ(row->GetFieldValue(), c.written);
        EXPECT_EQ(row->GetPicker(), nullptr);
        EXPECT_EQ(TFmDatePicker::OpenPicker(), nullptr);
        EXPECT_TRUE(row->IsModified());
        row->EdTextExit();
    }
}

// A past birth year is reached in the calendar without typing the whole
// date: a year typed into its year box (the keys typed in the date box go
// there while the box is open), stepped with the arrow keys or wheeled moves
// the calendar to that year at once, and a day clicked is of that year. The
// date box keeps what it held until the day is clicked.
TEST_F(FrameFieldTest, TheCalendarsYearBoxMovesItToThatYearAndADayClickedIsOfIt) {
    const auto wheel = [](QWidget* box, int notches) {
        const QPoint at = box->rect().center();
        // One wheel notch is 120 units of angle delta and a negative turn steps the year down, so
        // -2 notches take 2026 to 2024.
        QWheelEvent turn(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &turn);
    };
    struct Case {
        const char* what;
        // Takes both boxes because keys are sent to the date box and reach the year box from
        // there, while the wheel event goes to the year box itself.
        std::function<void(QLineEdit* dateBox, QSpinBox* yearBox)> change;
        int year;
    };
    const Case cases[] = {
        {"typed", [](QLineEdit* dateBox, QSpinBox*) { QTest::keyClicks(dateBox, QStringLiteral("1975")); }, 1975},
        {"typed and entered",
         [](QLineEdit* dateBox, QSpinBox*) {
             QTest::keyClicks(dateBox, QStringLiteral("1961"));
             QTest::keyClick(dateBox, Qt::Key_Return);
         },
         1961},
        {"stepped", [](QLineEdit* dateBox, QSpinBox*) { for (int i = 0; i < 3; ++i) QTest::keyClick(dateBox, Qt::Key_Down); },
         2023},
        {"wheeled", [&](QLineEdit*, QSpinBox* yearBox) { wheel(yearBox, -2); }, 2024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrmField* row = Row("Birthday", "", 7);
        row->EdTextEnter();
        // QPointer turns null when its object is destroyed, so it cannot dangle once a picked day
        // has closed the calendar.
        QPointer<TFmDatePicker> picker = row->GetPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        QCalendarWidget* calendar = picker->GetCalendar();
        // The stepped and wheeled cases count from this year; from another start their expected
        // 2023 and 2024 would not hold.
        ASSERT_EQ(calendar->yearShown(), 2026);
        // QCalendarWidget has no public accessor for this button, so it is found by Qt's internal
        // object name, and the check after it stops the test if that name changes.
        auto* yearButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        ASSERT_NE(yearButton, nullptr);
        QTest::mouseClick(yearButton, Qt::LeftButton);
        QSpinBox* yearBox = picker->GetYearBox();
        ASSERT_NE(yearBox, nullptr);
        ASSERT_TRUE(yearBox->isVisible()) << "the click on the year opens its box";
        c.change(row->GetEditBox(), yearBox);
        // Just the year moves. The month stays June, which the date expected after the click
        // relies on.
        EXPECT_EQ(calendar->yearShown(), c.year);
        EXPECT_EQ(calendar->monthShown(), 6);
        EXPECT_EQ(row->GetFieldValue(), QString()) << "the keys went to the date box";
        // The 15th of the month shown, clicked.
        auto* view = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
        // The grid is filled up with the last days of the month before and the first days of the
        // month after. Neither reaches a 15, so one cell matches.
        QModelIndex fifteenth;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            for (int col = 0; col < view->model()->columnCount(); ++col)
                if (view->model()->index(r, col).data().toString() == QLatin1String("15"))
                    fifteenth = view->model()->index(r, col);
        ASSERT_TRUE(fifteenth.isValid());
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fifteenth).center());
        EXPECT_EQ(row->GetFieldValue(), QDate(c.year, 6, 15).toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(row->GetPicker(), nullptr);
        row->EdTextExit();
    }
}

// The open calendar is shared by all rows, so leaving the first row has to close it before the
// second row can open its own.
TEST_F(FrameFieldTest, OnlyOneCalendarIsOpenAtATime) {
    TFrmField* first = Row("Birthday");
    TFrmField* second = Row("Anniversary", "", 0);
    first->EdTextEnter();
    ASSERT_NE(first->GetPicker(), nullptr);
    // While it is open no second picker is made.
    EXPECT_EQ(TFmDatePicker::Create(second->GetEditBox(), nullptr, {}), nullptr);
    first->EdTextExit();
    EXPECT_EQ(first->GetPicker(), nullptr);
    second->EdTextEnter();
    ASSERT_NE(second->GetPicker(), nullptr);
    EXPECT_EQ(TFmDatePicker::OpenPicker(), second->GetPicker());
    second->EdTextExit();
    // Rows of other types open none, and their hint is gone.
    TFrmField* phone = Row("Phone");
    phone->EdTextEnter();
    EXPECT_EQ(phone->GetPicker(), nullptr);
    EXPECT_TRUE(phone->GetEditBox()->placeholderText().isEmpty());
}

TEST_F(FrameFieldTest, MultiLineRowsGrowWithTheirLinesAndShrinkWhenRenamed) {
    // Sums the reported deltas, so it equals the height above a plain row's 22: 33 after three
    // lines, 48 after five and 0 once the row is single-line again.
    int grown = 0;
    // Built directly because Row passes no height callback. The counter is declared first and so
    // outlives the row that refers to it.
    TFrmField row(nullptr, [&grown](int delta) { grown += delta; }, 3, "1 Main St\r\nFlat 2\r\nBack door", "Street",
                  WithBook());
    EXPECT_TRUE(row.IsMultiLine);
    EXPECT_EQ(row.ClientHeight(), 55);
    EXPECT_EQ(grown, 55 - 22);
    EXPECT_EQ(row.GetFieldValue(), "1 Main St\nFlat 2\nBack door");
    EXPECT_FALSE(row.IsModified());  // line breaks as the memo gives them are no edit

    // Five lines get the same 70 as four do below: the memo stops growing there.
    row.SetFieldValue("a\nb\nc\nd\ne");
    EXPECT_EQ(row.ClientHeight(), 70);
    EXPECT_EQ(grown, 70 - 22);

    // The rename changes the box and not the text: the value keeps its line breaks although the
    // row now shows the single-line edit box.
    row.SetFieldName("City");
    EXPECT_FALSE(row.IsMultiLine);
    EXPECT_EQ(row.ClientHeight(), TFrmField::kRowHeight);
    EXPECT_EQ(grown, 0);
    EXPECT_EQ(row.GetFieldValue(), "a\nb\nc\nd\ne");
    // The row is never shown, so isVisible would be false for both boxes; isHidden tells which one
    // was hidden explicitly.
    EXPECT_FALSE(row.GetEditBox()->isHidden());
    EXPECT_TRUE(row.GetMemoBox()->isHidden());

    // One and two lines share a height of 40, and the third and fourth add 15 each. "\r\n" is one
    // break: counted as two, "a\r\nb" would be three lines and give 55.
    EXPECT_EQ(MemoHeightForText(""), 40);
    EXPECT_EQ(MemoHeightForText("a\r\nb"), 40);
    EXPECT_EQ(MemoHeightForText("a\rb\rc"), 55);
    EXPECT_EQ(MemoHeightForText("1\n2\n3\n4"), 70);
}

// A name that matches no predefined one stays as typed and gets no type. "phone" is matched
// regardless of case, becomes "Phone" and brings that field's type and action with it.
TEST_F(FrameFieldTest, LeavingTheLabelTakesThePredefinedNamesCase) {
    TFrmField* row = Row("");
    row->LkFieldEnter();
    row->GetLabelBox()->setEditText("x");
    row->LkFieldExit();
    EXPECT_EQ(row->GetFieldName(), "x");
    EXPECT_TRUE(row->FieldType.isEmpty());

    row->GetLabelBox()->setEditText("phone");
    row->LkFieldExit();
    EXPECT_EQ(row->GetFieldName(), "Phone");
    EXPECT_EQ(row->FieldType, "phone");
    EXPECT_EQ(row->FieldAction, "phone");
}

// A line edit leaves the cursor behind the text set into it and scrolls there, so a long value
// would show its tail. Cursor position 0 keeps the beginning in view.
TEST_F(FrameFieldTest, ALongNameAndALongValueShowTheirBeginning) {
    TFrmField* row = Row("First day at school", "2015-09-01");
    ASSERT_NE(row->GetLabelBox()->lineEdit(), nullptr);
    EXPECT_EQ(row->GetLabelBox()->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(row->GetFieldName(), "First day at school");

    const QString fingerprint = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");
    TFrmField* key = Row("OpenPGP fingerprint", fingerprint);
    EXPECT_EQ(key->GetEditBox()->cursorPosition(), 0);
    EXPECT_EQ(key->GetFieldValue(), fingerprint);
}

// IsModified compares the row with its last stored name and value, and MarkStored makes the
// current ones the new baseline. OnChange is counted separately.
TEST_F(FrameFieldTest, ModifiedStateAfterEdits) {
    TFrmField* row = Row("Phone", "555 1234", 17);
    EXPECT_FALSE(row->IsNew);
    int changes = 0;
    row->SetOnChange([&changes](QObject*) { ++changes; });

    row->EdTextEnter();
    row->EdTextExit();
    EXPECT_FALSE(row->IsModified());
    EXPECT_EQ(changes, 0);

    // Blanks and control characters around the value are no change.
    row->SetFieldValue(QString::fromUtf8(" 555 1234\t\u200b"));
    EXPECT_FALSE(row->IsModified());

    row->EdTextEnter();
    Type(row->GetEditBox(), "9");
    row->EdTextExit();
    EXPECT_TRUE(row->IsModified());
    // The count is a running total, so 1 also shows that SetFieldValue above reported nothing.
    EXPECT_EQ(changes, 1);

    row->MarkStored();
    EXPECT_FALSE(row->IsModified());
    EXPECT_EQ(row->OldFieldValue, row->GetFieldValue());

    // A new name alone makes the row modified, even with its value as stored.
    row->SetFieldName("Mobile");
    EXPECT_TRUE(row->IsModified());
    EXPECT_TRUE(Row("Email")->IsNew);
}

// Moves the real focus instead of calling EdTextEnter and EdTextExit, so it covers the path from
// Qt's events to the row.
TEST_F(FrameFieldTest, FocusEventsDriveTheRow) {
    QWidget window;
    // The window is the parent and deletes the row. As a local it goes before TearDown runs, while
    // the book is still there.
    auto* row = new TFrmField(&window, nullptr, 0, "", "Phone", WithBook());
    QStringList entered;
    row->SetOnAction([&entered](const QString& action, const QString& value) { entered << action + "=" + value; });
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt sends focus events to widgets of the active window, so without this wait setFocus might
    // not reach the row at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    row->GetEditBox()->setFocus(Qt::OtherFocusReason);
    Type(row->GetEditBox(), "12x");
    EXPECT_EQ(row->GetEditBox()->palette().color(QPalette::Base), TEditorSettings{}.FieldHighlightedColor);
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(row->GetFieldValue(), "12");
    // Entering gives the action the value the row held; each typed change
    // (the refused "x" is none) gives it what the row holds now.
    EXPECT_EQ(entered, (QStringList{"phone=", "phone=1", "phone=12"}));
    // Compared with a fresh QLineEdit, so the check holds whatever the platform's palette is.
    EXPECT_EQ(row->GetEditBox()->palette().color(QPalette::Base), QLineEdit().palette().color(QPalette::Base));

    // The label box fills its list with the predefined names when entered.
    row->GetLabelBox()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(row->GetLabelBox()->count(), gdm->Predefined().GetPredefinedFieldNames()->size());
    EXPECT_EQ(row->GetFieldName(), "Phone");
    // Entering the label box gives the action the current value once more, hence the second
    // "phone=12".
    EXPECT_EQ(entered, (QStringList{"phone=", "phone=1", "phone=12", "phone=12"}));
}

// Without auto-completion the highlight passes through unchanged. With it red and blue are xored
// with 0x55 and green with 0x05.
TEST(HighlightColor, AutoCompletedBoxesShowTheMixedColour) {
    const QColor highlight(0xE0, 0xFE, 0xF0);
    EXPECT_EQ(HighlightColor(highlight, false), highlight);
    // 0xF0FEE0 xor 0x550555 = 0xA5FBB5, red in the low byte.
    EXPECT_EQ(HighlightColor(highlight, true), QColor(0xB5, 0xFB, 0xA5));
}
} // namespace
