#pragma once
// One field of a section in the contact editor: a label box with the field
// name and a value box. The name's predefined field decides the value box's
// input filter, the date aids and whether the value is multi-line. Entering the
// row reports it (and its field action) to the section; the row has no action
// button of its own.
//
//   TFrmField* row = new TFrmField(panel, onHeight, 0, "1970-01-31", "Birthday", settings);
//   row->OnAction = [](const QString& action, const QString& value) { ... };

#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class IPredefinedData;
class QCalendarWidget;
class QKeyEvent;
class QSpinBox;
class TFrmSection;

// What the editor frames take from the station settings and preferences. The
// creator of the frames fills it; the defaults are the preference defaults.
struct TEditorSettings {
    // 0: dates are shown as DateDisplayFormat "yyyy-MM-dd" with the hint
    // "YYYY-MM-DD or MM-DD"; otherwise the hint is the display format itself.
    int DateFormat = 0;
    // A Qt date format (GetDateDisplayFormat): used to show and read dates.
    QString DateDisplayFormat = QStringLiteral("yyyy-MM-dd");
    QColor InsertedColor{0xE1, 0xEB, 0xFF};
    QColor EditedColor{0xF0, 0xCA, 0xA6};
    QColor FieldHighlightedColor{0xE0, 0xFE, 0xF0};
    QString FieldValueFontName = QStringLiteral("Arial");
    bool TabStopAtFieldName = false;
    int DropDownCount = 10;
    // 1 or more: a map row hands the whole postal address of its section on.
    int MapService = 1;
    // 0 and 2 join several lines of an address part in row order, others reversed.
    int AddressOrder = 0;
    // The linked-files folder (GetFilesFolder); files dropped below it are stored relative.
    QString FilesFolder;
    // Where a row looks up its field's kind and the names it offers; none in
    // a window without a book.
    IPredefinedData* Predefined = nullptr;
};

// ---- Input filters, usable without a widget.

// Character classes a value box can be limited to.
enum TValidateKind : int {
    VkAny = 0,          // every character
    VkNumber = 1,       // Nd, Nl, No
    VkDecimal = 2,      // Nd, "." and "-"
    VkLetter = 3,       // Lu, Ll, Lt, Lm, Lo
    VkDigit = 4,        // Nd
    VkLetterDigit = 5,  // letters and Nd
    VkByHandler = 6,    // every character; the per-character handler decides
};

// Codes of the editing keys that the strict filters let through.
inline constexpr char32_t kCtrlC = 3, kBackspace = 8, kCtrlV = 22, kCtrlX = 24;

bool CharInValidateKind(int kind, char32_t c);
// A typed character that fails the class still passes when it is Cc or Cf.
bool TypedCharPassesKind(int kind, char32_t c);
// One failing character refuses the whole paste.
bool PasteAcceptedByKind(int kind, const QString& text);

using TValidateCharFn = bool (*)(char32_t);
bool AcceptDateChar(char32_t c);
bool AcceptEmailChar(char32_t c);
bool AcceptGeoChar(char32_t c);
bool AcceptNumChar(char32_t c);
bool AcceptPhoneChar(char32_t c);

struct TInputFilter {
    int Kind = VkAny;
    TValidateCharFn AcceptChar = nullptr;  // when set it alone decides about typed characters
    bool Accepts(char32_t c) const { return AcceptChar ? AcceptChar(c) : TypedCharPassesKind(Kind, c); }
};
// The filter a value box gets for a field type.
TInputFilter InputFilterForFieldType(const QString& fieldType);
// What a box of the field type keeps of text typed character by character.
QString TypedTextAccepted(const QString& fieldType, const QString& typed);

// ---- Dates and texts of a row.

bool IsDateFieldType(const QString& fieldType);
// The grey hint of an empty date box.
QString DateHintText(const TEditorSettings& settings);
// The date a box text names: the text in the display format, else as
// yyyyMMdd; none for any other text and for days before 23 January 1800.
QDate TypedFieldDate(const QString& text, const QString& displayFormat);
// Whether a date row's text names a day as the book keeps dates: in the
// display format, as yyyy-MM-dd or yyyyMMdd, or a day without a year
// (MM-dd, 29 February too). Blanks around it do not count.
bool IsFieldDateText(const QString& text, const QString& displayFormat);
// The calendar's starting day for a box text: its TypedFieldDate, else today.
QDate PickerStartDate(const QString& text, const QString& displayFormat, const QDate& today);
QString FormatFieldDate(const QDate& date, const QString& displayFormat);
// Height of a multi-line row for its value: 40, 55 or 70 pixels by lines.
int MemoHeightForText(const QString& text);
// The highlight of an entered box; a box with auto-completion attached shows
// it with the colour value's bits XOR 550555 hexadecimal.
QColor HighlightColor(const QColor& highlight, bool autoCompleteAttached);

// Whether a focus event enters or leaves the box as the editor counts it;
// enteredBox remembers the box entered last.
bool FocusEntersOrLeaves(QObject* box, bool in, Qt::FocusReason reason, QObject*& enteredBox);

// ---- TTntValidateEdit: a one-line box that filters typed and pasted text.
// The keys it edits with (select all, undo, the moves and selections, the
// deletes) are no typed text: they work in every box, whatever its filter.

class TTntValidateEdit : public QLineEdit {
    Q_OBJECT
public:
    // Decides about one typed character: the box, the character, the box's text
    // in UTF-8 and the caret position; false discards the character.
    using TValidateCharHandler =
        std::function<bool(TTntValidateEdit* sender, char32_t key, const QByteArray& text, int selStart)>;

    explicit TTntValidateEdit(QWidget* owner = nullptr);
    void SetValidateKind(int kind) { ValidateKind = kind; }
    void SetOnValidateChar(TValidateCharHandler handler) { OnValidateChar = std::move(handler); }
    int GetValidateKind() const { return ValidateKind; }
    // Pastes the clipboard unless one of its characters fails the class.
    void GuardedPaste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool CharAccepted(char32_t c);
    int ValidateKind = VkAny;
    TValidateCharHandler OnValidateChar;
};

// ---- TFmDatePicker: the drop-down calendar of a date box; one at a time.

class TFmDatePicker : public QWidget {
    Q_OBJECT
public:
    using TDateSelected = std::function<void(TFmDatePicker* sender, const QDate& date)>;
    using TClosed = std::function<void(TFmDatePicker* sender)>;

    // Shows a picker below the box on the date (a null date means today);
    // none is made, and nullptr returned, while another picker is open.
    static TFmDatePicker* Create(QWidget* edit, TDateSelected onDateSelected, const QDate& date);
    // The open picker of the program, if any.
    static TFmDatePicker* OpenPicker();
    void SetOnClosed(TClosed handler) { OnClosed = std::move(handler); }
    QCalendarWidget* GetCalendar() const { return Calendar; }
    QDate SelectedDate() const;
    // What a pick of the user does: report the day, then close.
    void PickDate(const QDate& date);
    // The calendar's box of the year (shown by a click on the year): while
    // it is shown the keys typed in the date box go to it, and every year it
    // takes, typed, stepped or wheeled, is the year the calendar shows.
    QSpinBox* GetYearBox() const { return YearBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFmDatePicker(QWidget* edit, TDateSelected onDateSelected, const QDate& date);
    void PlaceBelowEdit();
    bool ForwardToYearBox(QKeyEvent* event);
    QCalendarWidget* Calendar = nullptr;
    QSpinBox* YearBox = nullptr;
    QPointer<QWidget> Edit;
    TDateSelected OnDateSelected;
    TClosed OnClosed;
    bool closing_ = false;
};

// ---- TFrmField

class TFrmField : public QWidget {
    Q_OBJECT
public:
    using TEnterRow = std::function<void(TFrmField* row)>;
    using TAction = std::function<void(const QString& action, const QString& value)>;
    using TChange = std::function<void(QObject* sender)>;
    using TActionPluginMenu = std::function<void(const QString& fieldName, const QString& fieldValue)>;
    using THeightChanged = std::function<void(int delta)>;

    static constexpr int kRowHeight = 22;

    TFrmField(QWidget* owner, THeightChanged onHeightChanged, qint64 fieldId, const QString& value,
              const QString& name, const TEditorSettings& settings = {});
    ~TFrmField() override;

    QString GetFieldName() const;
    void SetFieldName(const QString& name);
    QString GetFieldValue() const;
    void SetFieldValue(const QString& value);
    TTntValidateEdit* GetEditBox() const { return EdText; }
    QComboBox* GetLabelBox() const { return LkField; }
    QPlainTextEdit* GetMemoBox() const { return EdMemo; }
    // The label, the trimmed value or the screen position changed.
    bool IsModified() const;
    // A date row whose value was typed or changed here holds text that names
    // no day (IsFieldDateText); a value as it was stored is not judged.
    bool HoldsNoDate() const;
    // What a date looks like here (the grey hint of an empty date box).
    QString DateHint() const { return DateHintText(Settings); }
    // The keyboard to the value box, its text selected, so that what is typed
    // next replaces it; a date row's calendar stays shut.
    void FocusValueSelected();
    void RefreshKind();
    void DisableValueBoxes();
    // After a successful save: what is shown becomes the stored state.
    void MarkStored();

    // Screen position among the section's rows (0 = top); 0 outside a section.
    int Top() const;
    int ClientHeight() const { return height(); }

    void SetIsNew(bool value);
    void SetStartTop(int value) { StartTop = value; }
    // The section that holds the row and how it tells the row's place among its rows.
    void SetSection(TFrmSection* section, std::function<int(const TFrmField* row)> position = {}) {
        Section = section;
        PositionInSection = std::move(position);
    }
    void SetOnEnterRow(TEnterRow h) { OnEnterRow = std::move(h); }
    void SetOnAction(TAction h) { OnAction = std::move(h); }
    void SetOnChange(TChange h) { OnChange = std::move(h); }
    void SetOnActionPluginMenu(TActionPluginMenu h) { OnActionPluginMenu = std::move(h); }
    TFmDatePicker* GetPicker() const { return Picker; }
    // Gives the value box the keyboard back after the editor was loaded anew
    // (a save): a date row's calendar stays shut, as it was.
    void FocusValueWithoutPicker();

    // Focus handlers of the boxes; the boxes' focus events call them.
    void LkFieldEnter();
    void LkFieldExit();
    void EdTextEnter();
    void EdTextExit();
    void EdMemoEnter();
    void EdMemoExit();

    qint64 Id = 0;
    int StoredOrderNo = 0;   // the order number it is stored with
    bool IsNew = true;
    QString FieldType;
    QString FieldAction;
    bool IsMultiLine = false;
    QString OldFieldName;
    QString OldFieldValue;
    int StartTop = 0;
    TFrmSection* Section = nullptr;
    std::function<int(const TFrmField* row)> PositionInSection;

    TEnterRow OnEnterRow;
    TAction OnAction;
    TChange OnChange;
    TActionPluginMenu OnActionPluginMenu;
    THeightChanged OnHeightChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetMultiLine(bool flag);
    void AdjustMemoHeight(const QString& text);
    void SetClientHeight(int height);
    void ReportEntered();
    void ReportActionValue();
    void OpenDatePicker();
    void ClosePicker();
    void PaintRow(const QColor& colour);
    void PaintBox(QWidget* box, const QColor& colour);
    void LeftModifiedCheck();

    TEditorSettings Settings;
    QComboBox* LkField = nullptr;
    TTntValidateEdit* EdText = nullptr;
    QPlainTextEdit* EdMemo = nullptr;
    QPointer<TFmDatePicker> Picker;
    QColor NormalColor;
    QObject* enteredBox_ = nullptr;
    bool WithholdPicker = false;   // the next entry of the value box opens no calendar
};
