/*
 * Runs one row of a contact editor: an editable field name box beside a value box that is either
 * one line or a memo, with a drop-down calendar for date types. The field name decides the rest,
 * since looking it up gives the type, the action and the choice of value box, so a name must be
 * set before its value. Focus events drive the row: entering a box installs the input filter,
 * reports to the callbacks and may open the calendar, and leaving it checks for changes and closes
 * the calendar. Rows share one open calendar at most, held in a static guarded pointer.
 */
#include "FrameField.h"

#include "base/Clock.h"
#include "base/Trim.h"
#include "base/Messages.h"
#include "data/IntfPredefinedData.h"
#include "settings/FieldVocabulary.h"
#include "settings/PreferenceFont.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

// ---- Input filters

bool CharInValidateKind(int kind, char32_t c) {
    // Classes come from Unicode categories, so digits and letters of other scripts count too,
    // unlike in the ASCII handlers below.
    const QChar::Category cat = QChar::category(c);
    const bool digit = cat == QChar::Number_DecimalDigit;
    const bool letter = cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
                        cat == QChar::Letter_Titlecase || cat == QChar::Letter_Modifier ||
                        cat == QChar::Letter_Other;
    switch (kind) {
    case VkAny: return true;
    // Wider than VkDigit: signs such as a Roman numeral character or a superscript two pass as
    // well.
    case VkNumber: return digit || cat == QChar::Number_Letter || cat == QChar::Number_Other;
    case VkDecimal: return digit || c == U'.' || c == U'-';
    case VkLetter: return letter;
    case VkDigit: return digit;
    case VkLetterDigit: return letter || digit;
    // A kind without a case of its own accepts every character. VkByHandler has none here, because
    // its characters are judged by the handler that comes with it.
    default: return true;
    }
}

// Typing is judged more leniently than pasting: control and format characters pass for any kind.
// Ctrl+C arrives as code 3, which is no digit, yet it must get through a VkDigit box or the
// shortcut would be dead.
bool TypedCharPassesKind(int kind, char32_t c) {
    if (CharInValidateKind(kind, c)) return true;
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

// All or nothing: one refused character rejects the whole text. For VkDigit "1234" passes and "12
// 34" fails on the space. An empty text passes, as there is nothing to refuse.
bool PasteAcceptedByKind(int kind, const QString& text) {
    const auto chars = text.toUcs4();
    return std::all_of(chars.begin(), chars.end(), [kind](uint c) { return CharInValidateKind(kind, char32_t(c)); });
}

namespace {
// A handler replaces the test by kind altogether, so the handlers for dates, positions, numbers
// and phones have to let these control codes through themselves. TypedChars produces them from the
// key presses.
bool EditingKey(char32_t c) { return c == kCtrlC || c == kBackspace || c == kCtrlV || c == kCtrlX; }
bool AsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool OneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }
} // namespace

bool AcceptDateChar(char32_t c) { return EditingKey(c) || AsciiDigit(c) || c == U'-' || c == U'/'; }

// Refuses only what cannot stand unquoted in an address; + ' / = and the like
// are valid in the local part ("user+tag@...", "o'brien@...").
bool AcceptEmailChar(char32_t c) {
    // Control codes pass here, so no EditingKey test is needed, and so do letters beyond ASCII.
    // Only the listed punctuation is refused.
    if (c < 32 || c > 127) return true;
    return !OneOf(c, U"(),:;<>\\");
}

bool AcceptGeoChar(char32_t c) { return EditingKey(c) || AsciiDigit(c) || OneOf(c, U" +,-."); }

bool AcceptNumChar(char32_t c) { return EditingKey(c) || AsciiDigit(c); }

bool AcceptPhoneChar(char32_t c) { return EditingKey(c) || AsciiDigit(c) || OneOf(c, U" ()+-"); }

// Gives either a kind with no handler or VkByHandler with one; EdTextEnter installs both parts on
// the value box. FtInt goes by kind and so takes decimal digits of any script, while FtNum goes by
// handler and takes only 0 to 9.
TInputFilter InputFilterForFieldType(const QString& fieldType) {
    switch (FieldTypeByName(fieldType)) {
    case FtBday:
    case FtDate: return {VkByHandler, AcceptDateChar};
    case FtEmail: return {VkByHandler, AcceptEmailChar};
    case FtGeo: return {VkByHandler, AcceptGeoChar};
    case FtInt: return {VkDigit, nullptr};
    case FtNum: return {VkByHandler, AcceptNumChar};
    case FtPhone: return {VkByHandler, AcceptPhoneChar};
    default: return {VkAny, nullptr};
    }
}

// Drops the refused characters one by one and keeps the rest in order, unlike a paste, which is
// refused whole. Working on UCS-4 keeps a character outside the basic plane in one piece instead
// of judging its two surrogates.
QString TypedTextAccepted(const QString& fieldType, const QString& typed) {
    const TInputFilter filter = InputFilterForFieldType(fieldType);
    QString kept;
    for (uint c : typed.toUcs4())
        if (filter.Accepts(char32_t(c))) kept += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return kept;
}

// ---- Dates and texts

bool IsDateFieldType(const QString& fieldType) {
    const quint8 type = FieldTypeByName(fieldType);
    return type == FtBday || type == FtDate;
}

// Format 0 shows a fixed, translated hint that also names the form without a year; any other
// format shows its own pattern.
QString DateHintText(const TEditorSettings& settings) {
    return settings.DateFormat == 0 ? TranslateText(QStringLiteral("YYYY-MM-DD or MM-DD")) : settings.DateDisplayFormat;
}

// Tries the display format first, then eight plain digits: with a display format of "dd.MM.yyyy",
// "19850312" fails the first and is read by the second as 12 March 1985. Anything unreadable or
// before 23 January 1800 gives a null date, so callers test isValid().
QDate TypedFieldDate(const QString& text, const QString& displayFormat) {
    QDate date = QDate::fromString(text, displayFormat);
    if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return date.isValid() && date >= QDate(1800, 1, 23) ? date : QDate();
}

bool IsFieldDateText(const QString& text, const QString& displayFormat) {
    const QString date = text.trimmed();
    for (const QString& format : {displayFormat, QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd")})
        if (QDate::fromString(date, format).isValid()) return true;
    // A day without a year, read in a leap year.
    static const QRegularExpression kMonthDay(QStringLiteral("^\\d\\d-\\d\\d$"));
    // The year 2000 is put in front so that 29 February counts: "02-29" is read as 2000-02-29 and
    // passes, "02-30" fails. The pattern is checked first so that only two digits, a dash and two
    // digits get this far.
    return kMonthDay.match(date).hasMatch() &&
           QDate::fromString(QStringLiteral("2000-") + date, QStringLiteral("yyyy-MM-dd")).isValid();
}

// An empty, half typed or unreadable text opens the calendar on today.
QDate PickerStartDate(const QString& text, const QString& displayFormat, const QDate& today) {
    const QDate date = TypedFieldDate(text, displayFormat);
    return date.isValid() ? date : today;
}

QString FormatFieldDate(const QDate& date, const QString& displayFormat) { return date.toString(displayFormat); }

// Maps the number of lines to one of three heights: 40 for up to two lines, 55 for three, 70 for
// more, which then scroll.
int MemoHeightForText(const QString& text) {
    // A CR LF pair is counted once as CR and once as LF, so the pairs are taken off again.
    // "a\r\nb\r\nc" gives 2 + 2 - 2 = 2 breaks, hence 3 lines.
    const int lines = 1 + int(text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n')) -
                              text.count(QLatin1String("\r\n")));
    if (lines <= 2) return 40;
    return lines == 3 ? 55 : 70;
}

namespace {
// Memo boxes hand back line breaks as LF; stored values may carry CR LF.
QString WithLfBreaks(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }
} // namespace

// Gives boxes served by auto-completion a shade of their own, derived from the configured
// highlight instead of a second setting.
QColor HighlightColor(const QColor& highlight, bool autoCompleteAttached) {
    if (!autoCompleteAttached) return highlight;
    // The colour value has red in the low byte.
    const quint32 value = quint32(highlight.red()) | quint32(highlight.green()) << 8 | quint32(highlight.blue()) << 16;
    // The exclusive or flips fixed bits of each channel: 0x55 in red and blue, 0x05 in green.
    // White, 0xFFFFFF, becomes 0xAAFAAA, a light green of 170, 250, 170.
    const quint32 mixed = value ^ 0x550555u;
    return QColor(int(mixed & 0xFF), int(mixed >> 8 & 0xFF), int(mixed >> 16 & 0xFF));
}

// ---- TTntValidateEdit

namespace {
// The character a key stands for: control codes for Ctrl+letter and
// Backspace, the printable text otherwise; none for pure editing keys.
QList<char32_t> TypedChars(const QKeyEvent* e) {
    // Ctrl together with Alt is left out because AltGr can be reported that way, and it types
    // printable characters. Ctrl+C gives 1 + ('C' - 'A') = 3.
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return {char32_t(e->key() - Qt::Key_A + 1)};
    if (e->key() == Qt::Key_Backspace) return {kBackspace};
    QList<char32_t> chars;
    // Control characters in the key's text are dropped, so Return, Tab or Escape yield an empty
    // list and reach the line edit without being judged.
    for (uint c : e->text().toUcs4())
        if (QChar::category(char32_t(c)) != QChar::Other_Control) chars << char32_t(c);
    return chars;
}
} // namespace

namespace {
// A key the line edit takes as an editing command: it selects, moves, deletes
// or takes back, and types no character of the value, so no filter judges it.
bool IsLineEditingKey(const QKeyEvent* e) {
    // Paste is not in this list because it brings characters into the value; keyPressEvent sends
    // it through GuardedPaste instead.
    static const QKeySequence::StandardKey kEditing[] = {
        QKeySequence::SelectAll,           QKeySequence::Deselect,           QKeySequence::Undo,
        QKeySequence::Redo,                QKeySequence::Copy,               QKeySequence::Cut,
        QKeySequence::Delete,              QKeySequence::DeleteStartOfWord,  QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,     QKeySequence::DeleteCompleteLine, QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,  QKeySequence::MoveToNextWord,     QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,   QKeySequence::MoveToEndOfLine,    QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,    QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,      QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,  QKeySequence::SelectStartOfLine,  QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,  QKeySequence::SelectEndOfBlock,   QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    return std::any_of(std::begin(kEditing), std::end(kEditing), [e](QKeySequence::StandardKey key) { return e->matches(key); });
}
} // namespace

TTntValidateEdit::TTntValidateEdit(QWidget* owner) : QLineEdit(owner) {}

// A handler, when set, decides alone and ValidateKind is not asked. It gets the text and caret
// position as they are before the key takes effect.
bool TTntValidateEdit::CharAccepted(char32_t c) {
    if (OnValidateChar) return OnValidateChar(this, c, text().toUtf8(), cursorPosition());
    return TypedCharPassesKind(ValidateKind, c);
}

// Common route for the paste shortcut and the context menu. A refused clipboard leaves the text
// and the selection untouched.
void TTntValidateEdit::GuardedPaste() {
    if (isReadOnly()) return;
    if (PasteAcceptedByKind(ValidateKind, QGuiApplication::clipboard()->text())) paste();
}

// The order matters: editing commands pass first, then each typed character is judged, and only
// then is a paste recognised. Ctrl+V therefore has to pass the filter as a control code before its
// clipboard text is looked at.
void TTntValidateEdit::keyPressEvent(QKeyEvent* event) {
    if (IsLineEditingKey(event)) return QLineEdit::keyPressEvent(event);
    for (char32_t c : TypedChars(event)) {
        if (!CharAccepted(c)) {
            // The refused key is marked as handled, so that it does not travel on to the parent
            // widgets.
            event->accept();
            return;
        }
    }
    // Must be caught before the base class, which would paste without asking the filter.
    if (event->matches(QKeySequence::Paste)) {
        GuardedPaste();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TTntValidateEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the menu Qt creates here; exec() blocks, so it lives until the user has
    // chosen.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (QAction* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // The menu's own connection has to go first. Left in place, it would paste unjudged, and
        // an accepted text would go in twice.
        QObject::disconnect(pasteAction, &QAction::triggered, nullptr, nullptr);
        connect(pasteAction, &QAction::triggered, this, &TTntValidateEdit::GuardedPaste);
    }
    menu->exec(event->globalPos());
}

void TTntValidateEdit::mouseReleaseEvent(QMouseEvent* event) {
    // A middle click pastes the selection; it is a paste like any other.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !PasteAcceptedByKind(ValidateKind, QGuiApplication::clipboard()->text(QClipboard::Selection))) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TTntValidateEdit::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasText() && !PasteAcceptedByKind(ValidateKind, event->mimeData()->text())) {
        // Ignoring the event tells the drag source that the text was not taken.
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

// ---- TFmDatePicker

namespace {
// Holds the one calendar open in the whole program. The guarded pointer turns null by itself if
// the window is destroyed, and closeEvent clears it earlier than that.
QPointer<TFmDatePicker>& OpenPickerRef() {
    static QPointer<TFmDatePicker> open;
    return open;
}
} // namespace

TFmDatePicker* TFmDatePicker::OpenPicker() { return OpenPickerRef().data(); }

namespace {
// While the calendar's year box has the keyboard, a press elsewhere in the
// calendar (on a day) closes the box first and goes on: the calendar would
// close it itself, but take the press with it, so that the day was not
// picked.
class TYearBoxCloser final : public QObject {
public:
    // The calendar window is the parent for two reasons: the filter is destroyed with it, and
    // eventFilter compares parent() with the window of a pressed widget.
    TYearBoxCloser(QSpinBox* yearBox, QWidget* calendarWindow) : QObject(calendarWindow), YearBox(yearBox) {
        YearBox->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == YearBox) {
            // In front of the calendar's own filter, which it puts on the
            // application as the box opens, before the box takes the keyboard.
            if (event->type() == QEvent::FocusIn) qApp->installEventFilter(this);
            else if (event->type() == QEvent::Hide) qApp->removeEventFilter(this);
            return false;
        }
        // From here on the filter sees events of the whole application, so it reacts only to mouse
        // presses while the year box is showing.
        if (event->type() != QEvent::MouseButtonPress || !YearBox->isVisible()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* window = qobject_cast<QWidget*>(parent());
        if (widget && widget->window() == window && widget != YearBox && !YearBox->isAncestorOf(widget))
            emit YearBox->editingFinished();
        return false;
    }

private:
    QSpinBox* YearBox;
};
} // namespace

// Answers null while another calendar is open, so callers must check the result. An invalid date
// starts at today. The window deletes itself on closing; a caller must not keep a plain pointer to
// it beyond that.
TFmDatePicker* TFmDatePicker::Create(QWidget* edit, TDateSelected onDateSelected, const QDate& date) {
    if (OpenPickerRef()) return nullptr;
    auto* picker = new TFmDatePicker(edit, std::move(onDateSelected), date.isValid() ? date : Now().date());
    OpenPickerRef() = picker;
    picker->PlaceBelowEdit();
    picker->show();
    return picker;
}

// The window has no parent and refuses focus and activation, so the keyboard stays in Edit and
// typing goes on there while the calendar is shown.
TFmDatePicker::TFmDatePicker(QWidget* edit, TDateSelected onDateSelected, const QDate& date)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      Edit(edit),
      OnDateSelected(std::move(onDateSelected)) {
    setObjectName(QStringLiteral("FmDatePicker"));
    setWindowTitle(TranslateText(QStringLiteral("Date time picker")));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // The box keeps the focus while the calendar is open.
    Calendar->setFocusPolicy(Qt::NoFocus);
    Calendar->setSelectedDate(date);
    layout->addWidget(Calendar);
    // A pick is a click or Enter on a day; moving through the months only selects.
    connect(Calendar, &QCalendarWidget::clicked, this, &TFmDatePicker::PickDate);
    // One gesture can emit both signals; PickDate ignores the second because the first has already
    // closed the window.
    connect(Calendar, &QCalendarWidget::activated, this, &TFmDatePicker::PickDate);
    // The calendar takes the year of its year box only when that box is
    // left, which a box without the keyboard never is: every year the box
    // takes is the calendar's at once, so that a day clicked is of that year.
    YearBox = Calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    if (YearBox) {
        // Only a year that differs from the page shown turns the page, which keeps the month and
        // avoids a needless round between box and calendar.
        connect(YearBox, &QSpinBox::valueChanged, this, [this](int year) {
            if (year != Calendar->yearShown()) Calendar->setCurrentPage(year, Calendar->monthShown());
        });
        new TYearBoxCloser(YearBox, this);
    }
    // Closes when another widget takes the focus. A null widget means that no widget of the
    // application has it, which is left to the application state handler below.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != Edit && !isAncestorOf(now)) close();
    });
    // Escape in the box closes the calendar (and goes no further); keys for
    // its open year box go there.
    if (Edit) Edit->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) close();
    });
    // PlaceBelowEdit works with width() and height() before the window is first shown, so the size
    // has to be settled here.
    adjustSize();
}

QDate TFmDatePicker::SelectedDate() const { return Calendar->selectedDate(); }

// Puts the calendar under the box, pulled left at the right edge of the desktop and moved above
// the box at the bottom. On a 1080 high desktop, a 200 high calendar under a 22 high box at y 928
// would end at 950 + 200 = 1150, so it goes to 928 - 200 = 728.
void TFmDatePicker::PlaceBelowEdit() {
    if (!Edit) return;
    // The virtual geometry spans all screens of the desktop, so its origin need not be 0 and is
    // added in the comparisons.
    const QRect desk = Edit->screen()->virtualGeometry();
    QPoint pos = Edit->mapToGlobal(QPoint(0, Edit->height()));
    if (pos.x() + width() > desk.x() + desk.width()) pos.setX(desk.x() + desk.width() - width());
    if (pos.y() + height() > desk.y() + desk.height()) pos.setY(Edit->mapToGlobal(QPoint(0, 0)).y() - height());
    move(pos);
}

// The callback runs before close(), while the window is still open and valid for it.
void TFmDatePicker::PickDate(const QDate& date) {
    if (closing_) return;
    if (OnDateSelected) OnDateSelected(this, date);
    close();
}

bool TFmDatePicker::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride comes ahead of the key press. Claiming it keeps a shortcut of the window
    // from taking a key meant for the year box.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched != Edit || !key || closing_) return QWidget::eventFilter(watched, event);
    auto* press = static_cast<QKeyEvent*>(event);
    if (press->key() == Qt::Key_Escape && event->type() == QEvent::KeyPress) {
        close();
        return true;
    }
    return ForwardToYearBox(press) || QWidget::eventFilter(watched, event);
}

bool TFmDatePicker::ForwardToYearBox(QKeyEvent* event) {
    // The date box keeps the keyboard while the calendar is open: what is
    // typed there goes to the year box while the user has it open.
    if (!YearBox || !YearBox->isVisible()) return false;
    const int key = event->key();
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    static const int kEditing[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,     Qt::Key_Right,
                                   Qt::Key_Home,      Qt::Key_End,    Qt::Key_Up,       Qt::Key_Down,
                                   Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Return, Qt::Key_Enter};
    const bool editing = std::find(std::begin(kEditing), std::end(kEditing), key) != std::end(kEditing);
    if (!digit && !editing) return false;
    // Keys with Ctrl, Alt or Meta stay with the date box; Shift and the keypad flag are allowed.
    if ((event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != 0) return false;
    event->accept();
    // For ShortcutOverride the key is only claimed. Sending it on then as well would enter each
    // digit twice.
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent copy(QEvent::KeyPress, key, event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QCoreApplication::sendEvent(YearBox, &copy);
    }
    return true;
}

// May run more than once for a window, so closing_ makes the notification happen once. The shared
// pointer is cleared here rather than on deletion, which comes later, so that the next date row
// can open its calendar at once.
void TFmDatePicker::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        if (OpenPickerRef() == this) OpenPickerRef() = nullptr;
        if (OnClosed) OnClosed(this);
    }
    event->accept();
}

// ---- TFrmField

bool FocusEntersOrLeaves(QObject* box, bool in, Qt::FocusReason reason, QObject*& enteredBox) {
    // Popups and switches to other windows leave the box entered, so coming
    // back is no new entry; the first activation of a window does enter.
    if (reason == Qt::PopupFocusReason) return false;
    // Example: Tab into a box enters it; switching to another window is no leaving, and coming
    // back finds enteredBox unchanged, so it is no entry either. Tab out of it then leaves it.
    if (in) {
        if (enteredBox == box) return false;
        enteredBox = box;
        return true;
    }
    // A box that was not recorded as entered cannot leave, which keeps enter and exit calls in
    // pairs.
    if (reason == Qt::ActiveWindowFocusReason || enteredBox != box) return false;
    enteredBox = nullptr;
    return true;
}

namespace {
// The label box: the drop-down uses the room below the box on the screen.
class TFieldNameBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        constexpr int kItemHeight = 15;
        // Room for whole items under the box: on a 1080 high screen with the box ending at 800,
        // 280 / 15 gives 18 rows. A list of 40 names then shows 18, while one of 5 names still
        // gets the minimum of 10.
        const int below = screen()->geometry().height() - mapToGlobal(QPoint(0, height())).y();
        const int rows = std::min(below / kItemHeight, count());
        setMaxVisibleItems(rows <= 10 ? 10 : rows);
        QComboBox::showPopup();
    }
};

constexpr int kValueLeft = 124;
constexpr int kValueRightGap = 13;
} // namespace

TFrmField::TFrmField(QWidget* owner, THeightChanged onHeightChanged, qint64 fieldId, const QString& value,
                     const QString& name, const TEditorSettings& settings)
    : QWidget(owner), Settings(settings) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    resize(388, kRowHeight);
    setFixedHeight(kRowHeight);

    LkField = new TFieldNameBox(this);
    LkField->setObjectName(QStringLiteral("LkField"));
    LkField->setEditable(true);
    // A name typed by the user stays in the edit line and is not added to the list of predefined
    // names.
    LkField->setInsertPolicy(QComboBox::NoInsert);
    LkField->setGeometry(18, 0, 105, 23);
    EdText = new TTntValidateEdit(this);
    EdText->setObjectName(QStringLiteral("EdText"));
    EdText->setGeometry(kValueLeft, 0, 251, 22);
    EdText->hide();
    EdMemo = new QPlainTextEdit(this);
    EdMemo->setObjectName(QStringLiteral("EdMemo"));
    EdMemo->setGeometry(kValueLeft, 0, 251, 40);
    EdMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EdMemo->setTabChangesFocus(true);
    EdMemo->hide();
    // Remembered before any highlighting, because the exit handlers paint the boxes back to it.
    NormalColor = EdText->palette().color(QPalette::Base);
    for (QObject* box : {static_cast<QObject*>(LkField), static_cast<QObject*>(EdText), static_cast<QObject*>(EdMemo)})
        box->installEventFilter(this);
    // A value typed into the row is what its action acts on at once (a number
    // typed and called with F9), not the value the row held when entered.
    connect(EdText, &QLineEdit::textEdited, this, &TFrmField::ReportActionValue);
    connect(EdMemo, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by the program also emits textChanged, so the focus test limits the report to a
        // memo the user is in.
        if (EdMemo->hasFocus()) ReportActionValue();
    });

    OnHeightChanged = std::move(onHeightChanged);
    // The name goes first: it selects the one-line box or the memo, and SetFieldValue writes to
    // the selected one. The old values are recorded afterwards as the baseline for IsModified.
    SetFieldName(name);
    SetFieldValue(value);
    OldFieldName = name;
    OldFieldValue = value;
    Id = fieldId;
    // An id of 0 marks a row that is not stored yet; it is painted in the colour for inserted
    // rows.
    IsNew = fieldId == 0;
    QFont font = EdText->font();
    font.setFamily(ShownFontFamily(Settings.FieldValueFontName));
    EdText->setFont(font);
    if (IsNew) PaintRow(Settings.InsertedColor);
    LkField->setFocusPolicy(Settings.TabStopAtFieldName ? Qt::StrongFocus : Qt::ClickFocus);
    LkField->setMaxVisibleItems(Settings.DropDownCount);
}

// The calendar is a top-level window without a parent, so it would not go away with the row by
// itself.
TFrmField::~TFrmField() { ClosePicker(); }

QString TFrmField::GetFieldName() const { return LkField->currentText(); }

void TFrmField::SetFieldName(const QString& name) {
    LkField->setEditText(name);
    // A name longer than the box shows its beginning ("First day at
    // school", not "ay at school").
    if (QLineEdit* edit = LkField->lineEdit()) edit->setCursorPosition(0);
    RefreshKind();
}

QString TFrmField::GetFieldValue() const { return IsMultiLine ? EdMemo->toPlainText() : EdText->text(); }

void TFrmField::SetFieldValue(const QString& value) {
    if (IsMultiLine) {
        AdjustMemoHeight(value);
        EdMemo->setPlainText(WithLfBreaks(value));
    } else {
        EdText->setText(value);
        // A value longer than the box shows its beginning, as its name does;
        // a box being typed in keeps its caret where it was put.
        if (!EdText->hasFocus()) EdText->setCursorPosition(0);
    }
}

// A row counts as modified when its name, value or position differs from the baseline. Line breaks
// and outer blanks are evened out first, so "a\r\nb " equals "a\nb"; the name is compared exactly.
bool TFrmField::IsModified() const {
    return GetFieldName() != OldFieldName ||
           TrimUnicode(WithLfBreaks(GetFieldValue())) != TrimUnicode(WithLfBreaks(OldFieldValue)) ||
           Top() != StartTop;
}

// An empty value and one that was not changed are not reported, so text stored earlier in another
// form does not hold the user up.
bool TFrmField::HoldsNoDate() const {
    if (!IsDateFieldType(FieldType) || IsMultiLine) return false;
    const QString value = TrimUnicode(GetFieldValue());
    if (value.isEmpty() || value == TrimUnicode(OldFieldValue)) return false;
    return !IsFieldDateText(value, Settings.DateDisplayFormat);
}

void TFrmField::FocusValueSelected() {
    if (IsMultiLine) {
        EdMemo->setFocus(Qt::OtherFocusReason);
        EdMemo->selectAll();
        return;
    }
    FocusValueWithoutPicker();
    EdText->selectAll();
}

// Without Settings.Predefined the type and action stay empty and the row uses the one-line box.
// Changing the box carries the current text over.
void TFrmField::RefreshKind() {
    QString type, action;
    bool multiLine = false;
    if (Settings.Predefined) Settings.Predefined->LookupPredefinedField(GetFieldName(), type, action, multiLine);
    FieldType = type;
    FieldAction = action;
    SetMultiLine(multiLine);
}

void TFrmField::DisableValueBoxes() {
    EdText->setEnabled(false);
    EdMemo->setEnabled(false);
}

// Makes the present name, value and position the new baseline, so IsModified answers false until
// the next change. Clearing IsNew also takes the inserted or edited colour off the row.
void TFrmField::MarkStored() {
    SetIsNew(false);
    OldFieldName = GetFieldName();
    OldFieldValue = GetFieldValue();
    StartTop = Top();
}

int TFrmField::Top() const { return Section && PositionInSection ? PositionInSection(this) : 0; }

void TFrmField::SetIsNew(bool value) {
    IsNew = value;
    if (value)
        PaintRow(Settings.InsertedColor);
    else
        setPalette(QPalette());
}

void TFrmField::SetMultiLine(bool flag) {
    if (flag) {
        // isHidden() reports the box's own state even while the row is not on screen, where
        // isVisible() would be false for both. During construction both boxes are hidden, so no
        // text is carried over.
        if (EdMemo->isHidden() && !EdText->isHidden()) {
            EdMemo->setPlainText(EdText->text());
            AdjustMemoHeight(EdText->text());
        }
        EdMemo->show();
        EdText->hide();
    } else {
        const bool fromMemo = EdText->isHidden() && !EdMemo->isHidden();
        if (fromMemo) EdText->setText(EdMemo->toPlainText());
        EdMemo->hide();
        EdText->show();
        // Taken before the height changes, since afterwards the difference would be 0. It is
        // reported only when a memo really gives way, not for a row that was one line already.
        const int delta = kRowHeight - height();
        SetClientHeight(kRowHeight);
        if (fromMemo && OnHeightChanged) OnHeightChanged(delta);
    }
    IsMultiLine = flag;
}

// Reports the change, not the new height: from 40 to 55 the callback gets 15, and a shrinking memo
// gives a negative number.
void TFrmField::AdjustMemoHeight(const QString& text) {
    const int h = MemoHeightForText(text);
    const int delta = h - height();
    SetClientHeight(h);
    EdMemo->resize(EdMemo->width(), h);
    if (OnHeightChanged) OnHeightChanged(delta);
}

void TFrmField::SetClientHeight(int h) {
    setFixedHeight(h);
    resize(width(), h);
}

void TFrmField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both boxes follow the row's width: at 388 the result is 388 - 124 - 13 = 251. A very narrow
    // row still leaves 40.
    const int valueWidth = std::max(40, width() - kValueLeft - kValueRightGap);
    EdText->resize(valueWidth, EdText->height());
    EdMemo->resize(valueWidth, EdMemo->height());
}

void TFrmField::PaintRow(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void TFrmField::PaintBox(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

void TFrmField::ReportEntered() {
    if (OnEnterRow) OnEnterRow(this);
    ReportActionValue();
    if (OnActionPluginMenu) OnActionPluginMenu(GetFieldName(), GetFieldValue());
}

void TFrmField::ReportActionValue() {
    if (OnAction) OnAction(FieldAction, GetFieldValue());
}

void TFrmField::LeftModifiedCheck() {
    if (!IsModified()) return;
    PaintRow(Settings.EditedColor);
    if (OnChange) OnChange(this);
}

// The names are loaded on the first entry only, so rows that are never entered do not pay for the
// list.
void TFrmField::LkFieldEnter() {
    if (LkField->count() == 0 && Settings.Predefined) {
        QStringList names = Settings.Predefined->PredefinedFieldNames();
        names.sort(Qt::CaseInsensitive);
        // Adding items to an empty combo box selects the first one and overwrites the edit line,
        // so the typed name is saved and put back.
        const QString text = LkField->currentText();
        LkField->addItems(names);
        LkField->setEditText(text);
    }
    ReportEntered();
}

// Takes over the listed spelling when only the case differs, so "phone" becomes "Phone" if that is
// in the list. This happens before the comparison with the old name.
void TFrmField::LkFieldExit() {
    QString name = LkField->currentText();
    for (int i = 0; i < LkField->count(); ++i) {
        if (LkField->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            name = LkField->itemText(i);
            break;
        }
    }
    SetFieldName(name);
    if (IsModified()) {
        PaintRow(Settings.EditedColor);
        if (OnChange) OnChange(this);
        RefreshKind();
    }
}

void TFrmField::EdTextEnter() {
    // The type may have changed since the last entry. Without this, a row that turned from date to
    // text would keep the date handler, which overrules the kind.
    EdText->SetOnValidateChar(nullptr);
    const TInputFilter filter = InputFilterForFieldType(FieldType);
    EdText->SetValidateKind(filter.Kind);
    if (filter.AcceptChar) {
        EdText->SetOnValidateChar([accept = filter.AcceptChar](TTntValidateEdit*, char32_t c, const QByteArray&, int) {
            return accept(c);
        });
    }
    ReportEntered();
    // Auto-completion marks the box it serves with a non-zero "Tag" property.
    PaintBox(EdText, HighlightColor(Settings.FieldHighlightedColor, EdText->property("Tag").toInt() != 0));
    const bool dateRow = IsDateFieldType(FieldType);
    EdText->setPlaceholderText(dateRow ? DateHintText(Settings) : QString());
    // The exchange uses the request up, so the calendar is withheld for one entry of a date row
    // and opens again at the next.
    if (dateRow && !std::exchange(WithholdPicker, false)) OpenDatePicker();
}

void TFrmField::FocusValueWithoutPicker() {
    // Where the window is not active, the entry comes with its activation;
    // otherwise it came at once, or not at all for a box still entered.
    WithholdPicker = true;
    EdText->setFocus(Qt::OtherFocusReason);
    // If the focus came at once, the request has done its work or was not needed. Left set, it
    // would suppress the calendar at some later entry.
    if (EdText->hasFocus()) WithholdPicker = false;
}

void TFrmField::EdTextExit() {
    LeftModifiedCheck();
    ClosePicker();
    PaintBox(EdText, NormalColor);
}

void TFrmField::EdMemoEnter() {
    PaintBox(EdMemo, Settings.FieldHighlightedColor);
    ReportEntered();
}

void TFrmField::EdMemoExit() {
    LeftModifiedCheck();
    PaintBox(EdMemo, NormalColor);
}

void TFrmField::OpenDatePicker() {
    // Create refuses while a calendar is open, so the row's own has to be closed first.
    ClosePicker();
    const QDate start = PickerStartDate(EdText->text(), Settings.DateDisplayFormat, Now().date());
    // The callbacks hold a guarded pointer because the calendar is not a child of the row and must
    // not touch a destroyed one.
    QPointer<TFrmField> self(this);
    Picker = TFmDatePicker::Create(
        EdText,
        [self](TFmDatePicker*, const QDate& day) {
            // setText() emits no textEdited, so a picked day does not run the handler for typed
            // text below.
            if (self) self->EdText->setText(FormatFieldDate(day, self->Settings.DateDisplayFormat));
        },
        start);
    if (Picker) {
        Picker->SetOnClosed([self](TFmDatePicker*) {
            if (self) self->Picker = nullptr;
        });
        // A date typed whole is shown in the calendar as it is typed.
        connect(EdText, &QLineEdit::textEdited, Picker, [self](const QString& text) {
            if (!self || !self->Picker) return;
            // Incomplete text gives an invalid date and leaves the calendar where it is until a
            // whole date can be read.
            if (const QDate typed = TypedFieldDate(text, self->Settings.DateDisplayFormat); typed.isValid())
                self->Picker->GetCalendar()->setSelectedDate(typed);
        });
    }
}

void TFrmField::ClosePicker() {
    if (Picker) Picker->close();
    Picker = nullptr;
}

bool TFrmField::eventFilter(QObject* watched, QEvent* event) {
    const bool in = event->type() == QEvent::FocusIn;
    if (!in && event->type() != QEvent::FocusOut) return false;
    // The raw focus events are reduced to real entries and exits here, so the handlers below run
    // in pairs and not on every popup or window switch.
    if (!FocusEntersOrLeaves(watched, in, static_cast<QFocusEvent*>(event)->reason(), enteredBox_)) return false;
    if (watched == LkField)
        in ? LkFieldEnter() : LkFieldExit();
    else if (watched == EdText)
        in ? EdTextEnter() : EdTextExit();
    else if (watched == EdMemo)
        in ? EdMemoEnter() : EdMemoExit();
    // The event is only observed; the box still needs it for its own caret and focus handling.
    return false;
}
