/*
 * Builds the contact editor's window, with a command bar, a name panel and tabs whose first one
 * holds sections of fields, and runs the commands that change, save and discard a contact.
 * LoadContact reads the contact's version and then its rows; SaveContact checks that version
 * inside a transaction, writes, and keeps the newly read version for the next save. Showing
 * another contact or closing the window goes through CanLeave, which first counts the edit still
 * in the focused box and then saves. These paths share Modified, IsNewContact, ContactId and
 * LoadedVersion. SetDataModule has to supply the data module before a contact is loaded.
 */
#include "FormPeopleBase.h"

#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfDataModule.h"
#include "db/DatabaseErrors.h"
#include "db/IdList.h"
#include "settings/GlobalVar.h"
// The editor reaches other windows through the factory's editor part only.
#include "IntfEditorForms.h"
#include "EditAids.h"
#include "RelationshipTabs.h"
#include "SectionFocus.h"
#include "WrappingRow.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The key of the larger notes editor, which outside a notes box defines the mail merge address.
const QKeySequence kNotesOrMailingKey(Qt::SHIFT | Qt::CTRL | Qt::Key_M);

// An answer other than Yes counts as No, so callers do nothing destructive unless the user agreed
// outright.
bool Confirm(const QString& text) {
    return ShowMessageDlg(TranslateText(text), TMsgDlgType::mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes;
}

// The editor's keys reach its commands wherever its focus is: a value or
// notes box would take some of them for itself (on X11 a line edit deletes
// its text on Ctrl+U, a text box redoes on Shift+Ctrl+Z), so the keys of the
// editor's own commands are not left to them.
//
// A key held with Alt is a command or nothing, never text: a Qt box types the
// letter of any Alt key that no enabled command of the window takes (a
// relationship tab's key while its tab is not shown) into the name, which
// the next save then stores.
// AltGr is no Alt here: the characters it types arrive without it.
class TOwnKeys : public QObject {
public:
    // The filter sits on the application and not on single boxes, so boxes created later, with
    // each new section or field, are covered without being registered. The editor as parent ends
    // the filter together with the window.
    explicit TOwnKeys(QWidget* editor) : QObject(editor), Editor(editor) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Alt+M arrives with the printable text "m" and is held back; Alt+Left brings no printable
    // text and passes on to the box.
    static bool TypesWithAlt(const QKeyEvent& key) {
        return (key.modifiers() & Qt::AltModifier) && !key.text().isEmpty() && key.text().at(0).isPrint();
    }

protected:
    // Qt sends ShortcutOverride first; if the focused box accepts it, the key counts as typing and
    // no shortcut runs. A KeyPress follows only when no shortcut took the key, so swallowing Alt
    // letters at that point cannot disable a command.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* box = qobject_cast<QWidget*>(watched);
        if (!box || !Editor->isAncestorOf(box)) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) return TypesWithAlt(*key);
        // The actions declare their keys without the keypad flag, so it is taken off here;
        // otherwise a key pressed on the number pad would not match.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        // The editor's commands are its direct children, as MakeAction and
        // BuildPredefinedSectionsMenu create them. A disabled command is passed over, which leaves
        // its key to the box.
        for (const QAction* action : Editor->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                // Returning true keeps the event from the box, which might accept it; the ignored
                // state tells Qt that the key is not wanted as text, so the shortcut is run.
                event->ignore();
                return true;
            }
        return false;
    }

private:
    QWidget* Editor;
};

} // namespace

// The order of construction matters: the sections frame and the actions come first, then the menus
// that list the actions, then the buttons that open the menus, and the relationship tabs once the
// tab widget, BnTab and A_AddField exist.
TFmPeopleBase::TFmPeopleBase(QWidget* parent) : QWidget(parent) {
    setProperty("Tag", 10);
    setProperty("HelpFile", QStringLiteral("w_contact.htm"));
    resize(477, 543);
    setMinimumSize(400, 300);
    setMaximumSize(700, 900);
    const TPreferences& prefs = EditorPreferences();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BarMain = new QFrame(this);
    BarMain->setObjectName(QStringLiteral("BarMain"));
    BarMain->setFixedHeight(31);
    // A child widget paints its palette's window colour only when it fills its own background, so
    // the colour set below depends on this.
    BarMain->setAutoFillBackground(true);
    // Zero leaves the bar in the application's own colour.
    if (prefs.CommandColor) {
        QPalette palette = BarMain->palette();
        palette.setColor(QPalette::Window, PreferenceColor(prefs.CommandColor));
        BarMain->setPalette(palette);
    }
    auto* bar = new QHBoxLayout(BarMain);
    bar->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(BarMain);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    // Resizes of the panel arrive in eventFilter, which arranges the name controls anew.
    Panel1->installEventFilter(this);
    // The object works by being installed and belongs to the editor, so no pointer to it is kept.
    new TOwnKeys(this);
    layout->addWidget(Panel1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // 1, 2 and 3 put the tabs at the left, the bottom and the right; another value leaves Qt's
    // default, the top.
    switch (prefs.TabPosition) {
    case 1: PageControl1->setTabPosition(QTabWidget::West); break;
    case 2: PageControl1->setTabPosition(QTabWidget::South); break;
    case 3: PageControl1->setTabPosition(QTabWidget::East); break;
    default: break;
    }
    // The stretch factor gives spare height to the tabs, not to the bar or the name panel.
    layout->addWidget(PageControl1, 1);
    TabDetail = new QWidget(PageControl1);
    TabDetail->setObjectName(QStringLiteral("TabDetail"));
    PageControl1->addTab(TabDetail, TranslateText(QStringLiteral("Details")));
    auto* detail = new QVBoxLayout(TabDetail);
    detail->setContentsMargins(0, 0, 0, 0);

    SectionsFrame = new TFrmSections(TabDetail);
    detail->addWidget(SectionsFrame);
    // LoadSections relies on this callback: it is how Photos gets filled while the sections are
    // read.
    SectionsFrame->OnFieldLoaded = [this](const QString& name, const QString& value) { FieldLoaded(name, value); };
    SectionsFrame->OnChange = [this](QObject*) { SetModified(); };
    SectionsFrame->ChangeLogEnabled = prefs.EnableSyncLog;
    SectionsFrame->SetOnFieldEnter([this](TFrmField* field) { FieldEntered(field); });

    A_Add = MakeAction("A_Add", QStringLiteral("Add"), QKeySequence(Qt::CTRL | Qt::Key_N), nullptr);
    // -1 stands for a new contact. Going through ShowContact means the current contact's edits are
    // saved or given up first.
    OnTrigger(A_Add, [this] { ShowContact(-1); });
    A_Save = MakeAction("A_Save", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), nullptr);
    // An explicit save reads the sections back from the database, as the user stays on the
    // contact. CanLeave passes false, because the sections are about to be replaced or closed.
    OnTrigger(A_Save, [this] { SaveContact(true); });
    A_Categories = MakeAction("A_Categories", QStringLiteral("Categories"), QKeySequence(Qt::CTRL | Qt::Key_K),
                              &TFmPeopleBase::ChooseNewContactCategories);
    A_AddSection = MakeAction("A_AddSection", QStringLiteral("Add Section"), QKeySequence(Qt::CTRL | Qt::Key_G),
                              &TFmPeopleBase::AddEmptySection);
    // No slot is given where the command needs an argument; OnTrigger then connects a lambda that
    // supplies it.
    A_AddField = MakeAction("A_AddField", QStringLiteral("Add Field"), QKeySequence(Qt::CTRL | Qt::Key_F), nullptr);
    OnTrigger(A_AddField, [this] { AddFieldToCurrentSection(true); });
    A_AddMemo = MakeAction("A_AddMemo", QStringLiteral("Edit notes of current section"),
                           QKeySequence(Qt::CTRL | Qt::Key_M), &TFmPeopleBase::EditCurrentNotes);
    A_GetSectionText = MakeAction("A_GetSectionText", QStringLiteral("Copy Current Section to Clipboard"),
                                  QKeySequence(Qt::CTRL | Qt::Key_E), &TFmPeopleBase::CopyCurrentSection);
    A_DeleteField = MakeAction("A_DeleteField", QStringLiteral("Delete Field"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                               &TFmPeopleBase::DeleteCurrentField);
    A_DeleteSection = MakeAction("A_DeleteSection", QStringLiteral("Delete Section"),
                                 QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Y), &TFmPeopleBase::DeleteCurrentSection);
    A_MoveFieldUp = MakeAction("A_MoveFieldUp", QStringLiteral("Move Field Up"), QKeySequence(Qt::CTRL | Qt::Key_U),
                               nullptr);
    OnTrigger(A_MoveFieldUp, [this] { MoveCurrentField(false); });
    A_MoveFieldDown = MakeAction("A_MoveFieldDown", QStringLiteral("Move Field Down"),
                                 QKeySequence(Qt::CTRL | Qt::Key_D), nullptr);
    OnTrigger(A_MoveFieldDown, [this] { MoveCurrentField(true); });
    A_MoveSectionUp = MakeAction("A_MoveSectionUp", QStringLiteral("Move Section Up"),
                                 QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U), nullptr);
    OnTrigger(A_MoveSectionUp, [this] { MoveCurrentSection(false); });
    A_MoveSectionDown = MakeAction("A_MoveSectionDown", QStringLiteral("Move Section Down"),
                                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D), nullptr);
    OnTrigger(A_MoveSectionDown, [this] { MoveCurrentSection(true); });
    A_Image = MakeAction("A_Image", QStringLiteral("P"), QKeySequence(Qt::CTRL | Qt::Key_P), nullptr);
    A_Image->setToolTip(TranslateText(QStringLiteral("View photo")));
    // Hidden until LoadSections finds a photo; the bar button follows this state through the
    // changed signal connected below.
    A_Image->setVisible(false);
    OnTrigger(A_Image, [this] {
        if (FormFactory) FormFactory->ShowImages(Photos);
    });
    A_Discard = MakeAction("A_Discard", QStringLiteral("Discard Changes"),
                           QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), &TFmPeopleBase::DiscardChanges);
    A_Delete = MakeAction("A_Delete", QStringLiteral("Delete"), QKeySequence(Qt::ALT | Qt::Key_Delete),
                          &TFmPeopleBase::DeleteContact);
    // It gets its effect further down, once the button whose menu it opens exists.
    A_PredefinedSections = MakeAction("A_PredefinedSections", QStringLiteral("Predefined Section"),
                                      QKeySequence(Qt::CTRL | Qt::Key_T), nullptr);
    // Shift+Ctrl+M opens the larger editor in a notes box and defines the
    // mail merge address anywhere else; one key cannot serve two actions.
    A_PopupMemo = MakeAction("A_PopupMemo", QStringLiteral("Edit current notes in larger editor"),
                             kNotesOrMailingKey, &TFmPeopleBase::PopupMemo);
    A_PasteLines = MakeAction("A_PasteLines", QStringLiteral("Paste Multi-line of Text"),
                              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V), &TFmPeopleBase::PasteLines);
    A_PasteWithLabels = MakeAction("A_PasteWithLabels", QStringLiteral("Paste Multi-line with Predefined Labels"),
                                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F), &TFmPeopleBase::PasteWithLabels);
    // Its own key as well, the one the other edition gives it.
    A_MailMerge = MakeAction("A_MailMerge", QStringLiteral("Define mail merge address"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), &TFmPeopleBase::DefineMailMergeAddress);
    // The other edition's keys of the section commands reach them here too,
    // so a user of both may press either (the relationship tabs add those
    // of the Contacts commands). Its Alt+M opens the larger editor and, in
    // a box that is no notes box, nothing else, as it does there.
    for (const auto& [action, key] : {std::pair{A_DeleteSection, Qt::Key_Y}, std::pair{A_MoveSectionUp, Qt::Key_U},
                                      std::pair{A_MoveSectionDown, Qt::Key_D}, std::pair{A_PopupMemo, Qt::Key_M}})
        action->setShortcuts({action->shortcut(), QKeySequence(Qt::ALT | key)});
    // With two keys on one action the triggered signal does not tell which was pressed. The filter
    // sees the shortcut event before that and stores its key for PopupMemo.
    A_PopupMemo->installEventFilter(this);

    // The menus list actions that the editor owns, so an entry, its key and its enabled state come
    // from one object and cannot drift apart.
    PmRecord = new QMenu(this);
    PmRecord->setObjectName(QStringLiteral("PmRecord"));
    PmRecord->addActions({A_Categories, A_Save, A_Add});
    PmRecord->addSeparator();
    PmRecord->addActions({A_MailMerge, A_Discard, A_Delete});
    PmField = new QMenu(this);
    PmField->setObjectName(QStringLiteral("PmField"));
    PmField->addActions({A_AddField, A_DeleteField});
    PmField->addSeparator();
    PmField->addActions({A_MoveFieldDown, A_MoveFieldUp});
    PmField->addSeparator();
    PmField->addActions({A_PasteLines, A_PasteWithLabels});
    PmPredefinedSections = new QMenu(this);
    PmPredefinedSections->setObjectName(QStringLiteral("PmPredefinedSections"));

    btnRecord = MakeBarButton("btnRecord", QStringLiteral("Record"), PmRecord);
    btnField = MakeBarButton("btnField", QStringLiteral("Field"), PmField);
    // The record and field buttons add a field when clicked beside their arrow.
    for (QToolButton* button : {btnRecord, btnField}) {
        // This replaces the InstantPopup mode set by MakeBarButton, under which a click would only
        // open the menu and the connection below would not run.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(button, &QToolButton::clicked, A_AddField, &QAction::trigger);
    }
    BnPredefinedSections = MakeBarButton("BnPredefinedSections", QStringLiteral("Section"), PmPredefinedSections);
    // This lets the keyboard open the section menu, which otherwise needs a click on the button.
    connect(A_PredefinedSections, &QAction::triggered, BnPredefinedSections, &QToolButton::showMenu);
    // The relationship tabs' command menu; the Details tab has none.
    BnTab = MakeBarButton("BnTab", QString(), nullptr);
    BnTab->setVisible(false);
    Links_ = new TRelationshipTabs(*this, PageControl1, BnTab, A_AddField);
    for (QToolButton* button : {btnRecord, btnField, BnPredefinedSections, BnTab}) bar->addWidget(button);
    bar->addStretch(1);
    BnPhoto = MakeBarButton("BnPhoto", QString(), nullptr);
    BnPhoto->setDefaultAction(A_Image);
    // A tool button shows a hidden default action; it follows the action here.
    BnPhoto->setVisible(A_Image->isVisible());
    connect(A_Image, &QAction::changed, BnPhoto, [this] { BnPhoto->setVisible(A_Image->isVisible()); });
    bar->addWidget(BnPhoto);
    ArrangeCommandBar();

}

TFmPeopleBase::~TFmPeopleBase() = default;

// One null stands for both cases, no data module and a module whose connection is down.
IPredefinedData* TFmPeopleBase::ConnectedPredefinedData() const {
    return Data && Data->Connection().Connected() ? &Data->PredefinedData() : nullptr;
}

// Only the pointer is stored, so the module has to live as long as the editor uses it. Passing
// null takes the predefined data away from the sections frame as well.
void TFmPeopleBase::SetDataModule(IDataModule* Data_) {
    Data = Data_;
    SectionsFrame->Predefined = Data ? &Data->PredefinedData() : nullptr;
}

// A null slot leaves the action without an effect until the caller connects one through OnTrigger.
// The action is owned by the editor, which is also what lets TOwnKeys find it.
QAction* TFmPeopleBase::MakeAction(const char* name, const QString& caption, const QKeySequence& key,
                                   void (TFmPeopleBase::*slot)()) {
    auto* action = new QAction(TranslateText(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    // The lists use some of the same keys; an MDI child is no window of its own.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works only in widgets the action has been added to; being a
    // child object of the editor is not enough.
    addAction(action);
    if (slot) OnTrigger(action, [this, slot] { (this->*slot)(); });
    return action;
}

// Every command connected here shares this one error handler, so a command may simply throw. The
// editor is the connection's context, so the stored function goes when the editor does.
void TFmPeopleBase::OnTrigger(QAction* Action, std::function<void()> Run) {
    // A failure of a command (a window the program lacks, a lost connection)
    // is shown; it does not end the program from inside the event loop.
    connect(Action, &QAction::triggered, this, [Run = std::move(Run)] {
        try {
            Run();
        } catch (const Exception& e) {
            ShowMessageDlg(BoundedMessage(ExceptionReport(e)), TMsgDlgType::mtError, mbOK);
        }
    });
}

// The button belongs to BarMain but is not placed yet: the caller adds it to the layout, and the
// order of those calls is the order on the bar.
QToolButton* TFmPeopleBase::MakeBarButton(const char* name, const QString& caption, QMenu* menu) {
    auto* button = new QToolButton(BarMain);
    button->setObjectName(QString::fromLatin1(name));
    if (!caption.isEmpty()) button->setText(TranslateText(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    if (menu) {
        button->setMenu(menu);
        // A click opens the menu unless the caller makes a split button of it.
        button->setPopupMode(QToolButton::InstantPopup);
    }
    return button;
}

// The width is the caption's width plus 25 pixels, so a caption of 40 pixels gives a button of at
// least 65. showEvent calls this again so that a font set after construction counts.
void TFmPeopleBase::ArrangeCommandBar() {
    const QFontMetrics metrics(font());
    for (QToolButton* button : {btnRecord, btnField, BnPredefinedSections})
        button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + 25);
    BarMain->layout()->setSpacing(4);
}

// The menu is built anew when the window is shown by the program, so it reflects the section names
// defined by then.
void TFmPeopleBase::BuildPredefinedSectionsMenu() {
    // A destroyed action takes itself out of its menus and widgets. Without this the old Ctrl+1
    // would stay beside the new one, and Qt runs neither of two actions that share an active key.
    qDeleteAll(PredefinedSectionActions);
    PredefinedSectionActions.clear();
    // Clearing deletes only actions the menu itself owns, here the separators; the shared commands
    // belong to the editor and are added again below.
    PmPredefinedSections->clear();
    QStringList names;
    // Without a connection the list stays empty and the menu offers only the fixed commands.
    if (Data && Data->Connection().Connected()) names = Data->PredefinedData().PredefinedSectionNames();
    for (const QString& name : std::as_const(names)) {
        // A single ampersand would mark a mnemonic: "R&D" would show as "RD" with an underlined
        // letter.
        auto* action = new QAction(QString(name).replace(u'&', QStringLiteral("&&")), this);
        action->setObjectName(QStringLiteral("Action%1").arg(PredefinedSectionActions.size() + 1));
        // The first nine names get Ctrl+1 to Ctrl+9: at size 0 the key is Key_1, at size 8 it is
        // Key_9. A tenth would run past the digits.
        if (PredefinedSectionActions.size() < 9)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + PredefinedSectionActions.size())));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        // The name is captured as stored, because the action's text has its ampersands doubled and
        // would not find the section.
        OnTrigger(action, [this, name] { PredefinedSectionClick(name); });
        PredefinedSectionActions << action;
        PmPredefinedSections->addAction(action);
    }
    PmPredefinedSections->addSeparator();
    PmPredefinedSections->addActions({A_AddSection, A_MoveSectionDown, A_MoveSectionUp, A_DeleteSection, A_GetSectionText});
    PmPredefinedSections->addSeparator();
    PmPredefinedSections->addActions({A_AddMemo, A_PopupMemo});
}

void TFmPeopleBase::PredefinedSectionClick(const QString& Name) {
    AddPredefinedSection(Name);
    // The section is looked up again because AddPredefinedSection may have reused one or made one
    // and returns neither.
    if (TFrmSection* section = SectionsFrame->FindSection(Name)) section->GetNameBox()->setFocus();
}

// Shrinks the window to the visible area, though not below its minimum size, then moves it inside.
// In an area of 800 by 600, a window of 477 by 700 at (500, 50) becomes 477 by 600, if its minimum
// allows, and goes to (323, 0).
void FitSubWindowIntoArea(QMdiSubWindow* frame) {
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    // A maximized or minimized window gets its geometry from its state, and resizing it here would
    // disturb that.
    if (!area || frame->isMaximized() || frame->isMinimized()) return;
    const QSize visible = area->viewport()->size();
    const QSize size = frame->size().boundedTo(visible).expandedTo(frame->minimumSizeHint());
    frame->resize(size);
    // The inner qMax keeps the upper bound from falling below 0 when the minimum size exceeds the
    // area; the window's top left corner then stays visible.
    const int x = qBound(0, frame->x(), qMax(0, visible.width() - size.width()));
    const int y = qBound(0, frame->y(), qMax(0, visible.height() - size.height()));
    frame->move(x, y);
}

// Outside an MDI area the cast gives null, on which the function returns without effect.
void TFmPeopleBase::FitIntoVisibleArea() { FitSubWindowIntoArea(qobject_cast<QMdiSubWindow*>(parentWidget())); }

// The handler is needed twice: the sections frame calls it for its fields, and the editor itself
// calls it for the name and when no field is current. The copy has to come before the move, which
// leaves Handler without a usable value.
void TFmPeopleBase::SetOnFieldActionChanged(TFrmSections::TFieldActionEvent Handler) {
    OnFieldActionChanged = Handler;
    SectionsFrame->OnFieldActionChanged = std::move(Handler);
}

void TFmPeopleBase::SetOnMapAction(TFrmSections::TMapActionEvent Handler) {
    OnMapAction = Handler;
    SectionsFrame->SetOnMapAction(std::move(Handler));
}

void TFmPeopleBase::SetOnActionPluginMenu(TFrmSections::TFieldEvent Handler) {
    OnActionPluginMenu = Handler;
    SectionsFrame->SetOnActionPluginMenu(std::move(Handler));
}

// The id is held both here and in the sections frame. Changing it through this method keeps the
// two equal, also when SaveContact takes back the id of a failed insert.
void TFmPeopleBase::SetContactId(qint64 Id) {
    ContactId = Id;
    SectionsFrame->SetContactId(Id);
}

// The flag makes the next SaveContact insert a row instead of updating one, and also skip the
// check for another user's changes.
void TFmPeopleBase::MarkAsNew() {
    IsNewContact = true;
    PaintNamePanel(EditorPreferences().InsertedColor);
}

void TFmPeopleBase::AddInitialToNavigator() {
    if (FormFactory) FormFactory->AddPeopleInitial(Initial);
}

void TFmPeopleBase::PaintNamePanel(TColor Color) {
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, PreferenceColor(Color));
    Panel1->setPalette(palette);
}

// An empty palette drops the colour set by PaintNamePanel, so the panel inherits its colours from
// its parent again.
void TFmPeopleBase::PaintNamePanelNormal() {
    Panel1->setPalette(QPalette());
}

// No query, a closed query and an unknown column all give an empty string, which a caller cannot
// tell from an empty value.
QString TFmPeopleBase::PeopleField(const QString& Name) const {
    if (!QryPeople || !QryPeople->Active() || !QryPeople->HasField(Name)) return QString();
    return QryPeople->FieldByName(Name).AsString();
}

// Blank text and text that cannot be parsed both mean no categories; only the parser's own kind of
// error is absorbed, and others pass to the caller.
QList<qint64> TFmPeopleBase::CategoryIdsFromText(const QString& IdsText) {
    if (IdsText.trimmed().isEmpty()) return {};
    try {
        return ParseIdText(IdsText);
    } catch (const EAppError&) {
        return {};
    }
}

// When the user chose to go back and mend a field, the contact stays without a further question.
// In the other case where CanLeave refuses, the user may still confirm leaving unsaved.
void TFmPeopleBase::ShowContact(qint64 Id) {
    if (!CanLeave() && (WentBackToField || !Confirm(QStringLiteral("Do you want to leave this contact unsaved?"))))
        return;
    LoadContact(Id);
}

// QryPeople is replaced even when no row is found, so after a false result it holds an open but
// empty query that the new-contact path can use.
bool TFmPeopleBase::OpenContactRow(qint64 Id) {
    QryPeople = Data->ContactData().OpenContactRow(TContactId(Id));
    return !QryPeople->IsEmpty();
}

// Asks nothing about pending edits and drops them, so callers have to settle that first:
// ShowContact does it through CanLeave, DiscardChanges through its own question.
void TFmPeopleBase::LoadContact(qint64 Id) {
    // Categories chosen for a new contact that was not saved would otherwise be added to the next
    // contact by its first save.
    NewContactCategories.clear();
    IsNewContact = false;
    // Whatever was pending belonged to the contact being left.
    Modified = false;
    SetContactId(Id);
    // Read before the rows: a change made while they are read counts as one.
    LoadedVersion = Id == -1 ? TContactVersion{} : Data->ContactData().ReadContactVersion(TContactId(Id));
    // For -1 the row is not asked for here but opened in the other branch. For an id without a row
    // this call has already opened the empty query.
    if (Id != -1 && OpenContactRow(Id)) {
        LoadSections();
        PaintNamePanelNormal();
        LoadRecord();
    } else {
        // A new contact, or one that is gone: the first save inserts it.
        if (Id == -1) OpenContactRow(-1);
        delete SectionLinksBar.data();
        MarkAsNew();
        SectionsFrame->ClearSections();
        // LoadSections, which resets the photos otherwise, does not run on this path, so the
        // former contact's photos are dropped here.
        Photos.clear();
        A_Image->setVisible(false);
        AddDefaultSections();
        LoadRecord();
        FocusName();
    }
    // Kept so that UnsavedChanges can name the contact as it was stored, even after the name was
    // edited.
    LoadedName = PeopleField(QStringLiteral("FullName"));
    Links_->LoadAllLinks();
    // While a relationship tab is shown, the state of these commands is left as it is.
    if (PageControl1->currentWidget() == TabDetail) {
        A_PredefinedSections->setEnabled(true);
        A_AddField->setEnabled(true);
        Links_->UpdateTabButton();
    }
    if (OnFieldActionChanged && QryPeople && QryPeople->Active())
        OnFieldActionChanged(QStringLiteral("name"), GetContactName());
}

// Used for a newly opened contact and again after a save with reload. Photos is emptied first
// because reading the sections fills it through FieldLoaded, and a second load would list each
// photo twice.
void TFmPeopleBase::LoadSections() {
    Photos.clear();
    SectionsFrame->LoadContactSections(Data->ContactData(), ContactId);
    A_Image->setVisible(!Photos.isEmpty());
    A_Image->setEnabled(!Photos.isEmpty());
    // An open image viewer moves on to the photos just loaded; while the quick view is open it is
    // left alone.
    if (FormFactory && FormFactory->IsImageViewerOpen() && !FormFactory->IsQuickViewOpen())
        FormFactory->ShowImages(Photos);
    // The links are built last, since whether they are needed depends on the number and height of
    // the sections just loaded.
    BuildSectionLinks();
}

// The field's name alone decides whether its value is a photo; without station settings none is
// collected.
void TFmPeopleBase::FieldLoaded(const QString& FieldName, const QString& Value) {
    if (StationSettings && StationSettings->ImageFieldNames.contains(FieldName)) Photos << Value;
}

// A section of that name is reused and gets the predefined fields added to it, because a contact
// with two identical section names is refused on saving.
void TFmPeopleBase::AddPredefinedSection(const QString& Name) {
    TFrmSection* section = SectionsFrame->FindSection(Name);
    PageControl1->setCurrentWidget(TabDetail);
    if (!section) section = SectionsFrame->AddSection(Name);
    section->OrderNo = 999;
    for (const QString& field : Data->PredefinedData().PredefinedSectionFieldNames(Name))
        section->AddField(field, QString(), 0);
}

void TFmPeopleBase::AddEmptySection() {
    PageControl1->setCurrentWidget(TabDetail);
    TFrmSection* section = SectionsFrame->AddSection(QString());
    section->OrderNo = 999;
    section->GetNameBox()->setFocus();
}

namespace {

// Callers fill in the end of the sentence before Inform translates it, so the text looked up is
// the whole one, such as "... in order to move."
const QString kSelectSectionFirst = QStringLiteral("Please select a section or a section field first in order to %1");

void Inform(const QString& text) { ShowMessageDlg(TranslateText(text), TMsgDlgType::mtInformation, mbOK); }

// The search begins with the widget itself and climbs its parents, giving null at the top. It
// finds the field or section around whichever inner box has the focus.
template <class T>
T* AncestorOfType(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w)) return found;
    return nullptr;
}

} // namespace

// The focus widget is that of the whole application, so one outside this editor has to be ruled
// out. A command that opens a dialog must ask for the field before doing so, as the dialog takes
// the focus.
TFrmField* TFmPeopleBase::CurrentField() const {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return nullptr;
    return AncestorOfType<TFrmField>(focused);
}

TFrmSection* TFmPeopleBase::CurrentSection() const {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return nullptr;
    // A field knows its section, so that pointer is preferred; the climb through the parents
    // serves the section's other parts, such as its name box.
    if (TFrmField* row = AncestorOfType<TFrmField>(focused); row && row->Section) return row->Section;
    return AncestorOfType<TFrmSection>(focused);
}

bool TFmPeopleBase::AddFieldToCurrentSection(bool DropDown) {
    TFrmField* row = CurrentField();
    return AddFieldToSection(row ? row->Section : CurrentSection(), row, DropDown);
}

// Row counts only as a yes or no: without one the section's field position is reset before the
// field is added. The result is false only without a section, after telling the user.
bool TFmPeopleBase::AddFieldToSection(TFrmSection* section, TFrmField* row, bool DropDown) {
    if (!section) {
        Inform(kSelectSectionFirst.arg(QStringLiteral("add a new field.")));
        return false;
    }
    if (!row) section->ResetFieldPosition();
    // Remembered so that PasteRows can fill the new field and continue from it.
    LastAddedField = section->AddField(QString(), QString(), 0);
    LastAddedField->GetLabelBox()->setFocus();
    if (DropDown) LastAddedField->GetLabelBox()->showPopup();
    return true;
}

// Deleting means emptying the value. The database is untouched until the next save, so Discard
// Changes brings the value back.
void TFmPeopleBase::DeleteCurrentField() {
    if (TFrmField* row = CurrentField()) row->SetFieldValue(QString());
    else Inform(kSelectSectionFirst.arg(QStringLiteral("delete.")));
}

// As with a field, an empty name marks the deletion: PendingChanges reports a section whose stored
// name has been emptied as removed.
void TFmPeopleBase::DeleteCurrentSection() {
    if (TFrmSection* section = CurrentSection()) section->SetSectionName(QString());
    else Inform(kSelectSectionFirst.arg(QStringLiteral("delete.")));
}

void TFmPeopleBase::MoveCurrentField(bool Down) {
    TFrmField* row = CurrentField();
    if (!row || !row->Section) {
        Inform(QStringLiteral("Please select a field in order to move."));
        return;
    }
    row->Section->MoveCurrentField(Down);
}

void TFmPeopleBase::MoveCurrentSection(bool Down) {
    TFrmSection* section = CurrentSection();
    if (!section) {
        Inform(kSelectSectionFirst.arg(QStringLiteral("move.")));
        return;
    }
    if (Down) SectionsFrame->MoveSectionDown(section);
    else SectionsFrame->MoveSectionUp(section);
}

void TFmPeopleBase::EditCurrentNotes() {
    if (TFrmSection* section = CurrentSection()) section->EditNotes(QStringLiteral("Notes"))->setFocus();
    else Inform(kSelectSectionFirst.arg(QStringLiteral("define the notes of current section.")));
}

void TFmPeopleBase::CopyCurrentSection() {
    if (TFrmSection* section = CurrentSection()) QGuiApplication::clipboard()->setText(section->GetSectionText());
    else Inform(kSelectSectionFirst.arg(QStringLiteral("copy current section to clipboard.")));
}

// A box reports its change when it is left, so typing in the box that still has the focus is not
// counted yet when the window closes. CanLeave, SaveWithoutAsking and UnsavedChanges therefore
// call this before they look at Modified.
void TFmPeopleBase::NoteFocusedEdit() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) {
        // The field is tried before the section, because a field lies inside a section and the
        // wider search would succeed for it too.
        if (TFrmField* row = AncestorOfType<TFrmField>(focused)) {
            if (row->IsModified()) SetModified();
        } else if (TFrmSection* section = AncestorOfType<TFrmSection>(focused)) {
            if (section->IsModified()) SetModified();
        } else {
            FinishNameEdit(focused);
        }
    }
    MarkModifiedIfChanged();
}

// Only raises the flag: an unchanged record does not clear it, since a section may have set it.
void TFmPeopleBase::MarkModifiedIfChanged() {
    if (!IsRecordModified()) return;
    // A new contact keeps its colour but must not be left without a question.
    if (!IsNewContact) PaintNamePanel(EditorPreferences().EditedColor);
    Modified = true;
}

// Up to the commit, an Exception is reported and gives false. One raised later, for instance while
// the sections are read again, reaches the caller although the contact is already stored. With
// Reload the sections are read back from the database.
bool TFmPeopleBase::SaveContact(bool Reload) {
    // Reset for each attempt, so that the callers see only whether this one sent the user back to
    // a field.
    WentBackToField = false;
    if (!HasName()) {
        TellNotSaved(TranslateText(QStringLiteral("The name should not be empty. The record is not saved.")));
        return false;
    }
    // A program that ends asks nothing: what was typed is kept as typed.
    if (!QuietFailure && !TypedDatesAccepted()) return false;
    // Inserting a row gives the contact a new id and may change the initial; both are restored if
    // the transaction fails, as a later attempt must insert again.
    const qint64 idBefore = ContactId;
    const QString initialBefore = Initial;
    // The sections loaded anew after the save take the keyboard where it was.
    TSectionsFocus focus(this, *SectionsFrame);
    // Declared outside the try block because it becomes LoadedVersion only after the commit has
    // succeeded.
    TContactVersion saved;
    try {
        IContactData& contacts = Data->ContactData();
        // The contact row, its sections and its new categories are stored together or not at all:
        // leaving the block before Commit rolls everything back.
        TTransactionGuard transaction(Data->Connection());
        // Another user's save since this window read the contact is not overwritten.
        if (!IsNewContact) contacts.LockUnchangedContact(TContactId(ContactId), LoadedVersion);
        // A new contact needs its row before its sections can refer to it.
        if (IsNewContact || IsRecordModified()) {
            if (IsNewContact) InsertRecord();
            else UpdateRecord();
        }
        SectionsFrame->SaveSections(contacts);
        for (const qint64 categoryId : NewContactCategories)
            Data->ContactCategories().AddContactToCategory(TContactId(ContactId), categoryId);
        // Read after the last write, so that the next save does not take this one for another
        // user's, and before the commit, so that a change made by someone else right afterwards is
        // still noticed.
        saved = contacts.ReadContactVersion(TContactId(ContactId));
        transaction.Commit();
    } catch (const Exception& e) {
        // Each attempt that enters the try block ends with either this call or CommitSaved, which
        // settles whether the sections count as stored.
        SectionsFrame->DiscardSaved();
        // An id given by the rolled-back insert names no row.
        SetContactId(idBefore);
        Initial = initialBefore;
        ReportSaveFailure(e);
        return false;
    }
    SectionsFrame->CommitSaved();
    // This has to precede LoadSections, which replaces the rows: the stored ids are what Restore
    // can recognise the focused row by.
    focus.NoteStoredIds();
    LoadedVersion = saved;
    NewContactCategories.clear();
    Modified = false;
    PaintNamePanelNormal();
    if (Reload) {
        LoadSections();
        focus.Restore(*SectionsFrame);
    }
    ShowStoredName();
    // Asked before ClearModified, which makes the stored values the new reference and would hide
    // the change of name.
    const bool nameChanged = IsNameChanged();
    if (nameChanged) {
        UpdateNavigatorItem(GetContactName(), ContactId);
        AddInitialToNavigator();
    }
    // What is stored now is the reference for the next change.
    ClearModified();
    IsNewContact = false;
    LoadedName = GetContactName();
    // A save on the way out (QuietFailure) leaves the views as they are.
    if (FormFactory && !QuietFailure) FormFactory->ContactSaved(ContactId);
    return true;
}

void TFmPeopleBase::ReportSaveFailure(const Exception& e) { TellNotSaved(SaveFailureText(e)); }

// The first matching cause wins, and an error that matches none is reported in full. A quiet save
// leaves out the advice on Discard Changes, as the window is on its way out.
QString TFmPeopleBase::SaveFailureText(const Exception& e) {
    // Two users saved one contact: the window keeps this user's edits.
    if (ErrorIsUpdateConflict(e))
        return TranslateText(
            QuietFailure ? QStringLiteral("The record is not saved, because another user changed this contact after it "
                                          "was opened here.")
                         : QStringLiteral("The record is not saved, because another user changed this contact after it "
                                          "was opened here. Your changes are still shown: note what you need, then "
                                          "use Discard Changes to load the stored contact and make them again."));
    // A clash of section names is the same mistake as a clash of fields.
    if (ErrorIsUniqueKey(e) || ErrorIsDuplicateSectionName(e))
        return TranslateText(QStringLiteral("The record is not saved, because some data fields within the same "
                                            "section have the same value or the record has identical section names."));
    // The suggestion appends a 2 to the name: for a contact called Alpha it ends with "be like
    // Alpha2."
    if (ErrorIsDuplicateName(e))
        return TranslateText(QStringLiteral("The record is not saved, because the name exists. Please make it be like ")) +
               QuotedValue(GetContactName()) + QStringLiteral("2.");
    if (ErrorIsTruncation(e))
        return TranslateText(QStringLiteral("The record is not saved, because a field value is too long."));
    return ExceptionReport(e) + TranslateText(QStringLiteral("   The record is not saved."));
}

// During SaveWithoutAsking the text goes into the caller's string instead of a dialog, which would
// hold up the program's end.
void TFmPeopleBase::TellNotSaved(const QString& Text) {
    if (QuietFailure) *QuietFailure = Text;
    else ShowMessageDlg(Text, TMsgDlgType::mtWarning, mbOK);
}

namespace {
// A value as the report of unsaved changes quotes it: on one line, bounded.
QString InQuotes(const QString& value) { return u'"' + QuotedValue(value) + u'"'; }
} // namespace

// Runs before anything is written. Yes moves on to the next such field; the first No stops the
// save and sets WentBackToField, which makes the callers stay on the contact without asking more.
bool TFmPeopleBase::TypedDatesAccepted() {
    for (int i = 0; i < SectionsFrame->SectionCount(); ++i) {
        TFrmSection* section = SectionsFrame->GetSection(i);
        for (int j = 0; j < section->FieldCount(); ++j) {
            TFrmField* row = section->GetField(j);
            if (!row->HoldsNoDate()) continue;
            const QString question =
                TranslateText(QStringLiteral("The field %1 holds %2, which is not a date (%3). Do you want to keep it "
                                             "as typed?\n\nYes stores the text as it stands; No goes back to the "
                                             "field."))
                    .arg(InQuotes(row->GetFieldName()), InQuotes(row->GetFieldValue()), row->DateHint());
            if (ShowMessageDlg(question, TMsgDlgType::mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes) continue;
            WentBackToField = true;
            // The tab has to be in front before the row can be scrolled into view and take the
            // focus.
            PageControl1->setCurrentWidget(TabDetail);
            SectionsFrame->ensureWidgetVisible(row);
            row->FocusValueSelected();
            return false;
        }
    }
    return true;
}

// Turns a label and its value into one entry of the report: "Last &Name:" with the value Alpha
// gives Last Name "Alpha".
QString TFmPeopleBase::NameBoxChange(const QLabel* Label, const QString& Value) {
    QString caption = Label ? Label->text() : QString();
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption + u' ' + InQuotes(Value);
}

// Lists the name panel's changes first, then those of each section in order. Renaming section Home
// to House and emptying its Phone field gives: section "Home" renamed "House", then House|Phone
// (emptied).
QStringList TFmPeopleBase::PendingChanges() {
    QStringList changes = NamePanelChanges();
    for (int i = 0; i < SectionsFrame->SectionCount(); ++i) {
        const TFrmSection* section = SectionsFrame->GetSection(i);
        const QString name = section->GetSectionName();
        // An empty OldName marks a section not yet stored, which has no renaming to report; its
        // notes and fields are still listed below.
        if (!section->OldName.isEmpty() && name != section->OldName)
            changes << (name.isEmpty() ? TranslateText(QStringLiteral("section %1 removed")).arg(InQuotes(section->OldName))
                                       : TranslateText(QStringLiteral("section %1 renamed %2"))
                                             .arg(InQuotes(section->OldName), InQuotes(name)));
        if (section->IsNotesModified())
            changes << name + u' ' + TranslateText(QStringLiteral("notes")) + u' ' + InQuotes(section->GetNotes());
        for (int j = 0; j < section->FieldCount(); ++j) {
            const TFrmField* row = section->GetField(j);
            if (!row->IsModified()) continue;
            const QString value = row->GetFieldValue();
            changes << name + u'|' + row->GetFieldName() + u' ' +
                           (value.isEmpty() ? TranslateText(QStringLiteral("(emptied)")) : InQuotes(value));
        }
    }
    return changes;
}

// No value means that nothing is lost: there were no changes, or they were saved. Otherwise the
// text tells what was given up and why.
std::optional<QString> TFmPeopleBase::SaveWithoutAsking() {
    NoteFocusedEdit();
    if (!Modified) return std::nullopt;
    QString failure;
    {
        // The rollback object resets QuietFailure at the end of this block, also on an exception,
        // so the pointer does not outlive the string it points to.
        const QScopedValueRollback quiet(QuietFailure, &failure);
        try {
            if (SaveContact(false)) return std::nullopt;
        } catch (const Exception& e) {
            failure = ExceptionReport(e);
        }
    }
    // A failed save leaves the window as it was and stores nothing: the
    // changes are given up, and said.
    const std::optional<QString> lost = UnsavedChanges(failure);
    Modified = false;
    return lost;
}

// Gives no value when nothing is pending; otherwise one text with the contact, the reason and the
// single changes.
std::optional<QString> TFmPeopleBase::UnsavedChanges(const QString& Why) {
    NoteFocusedEdit();
    if (!Modified) return std::nullopt;
    // A new contact can only be named by what was typed. A stored one is given by its loaded name
    // and id, under which it can still be found.
    const QString contact = IsNewContact ? TranslateText(QStringLiteral("the new contact %1")).arg(InQuotes(GetContactName()))
                                         : TranslateText(QStringLiteral("%1 (contact %2)"))
                                               .arg(InQuotes(LoadedName), QString::number(ContactId));
    QString text = TranslateText(QStringLiteral("The changes to %1 are not saved: %2")).arg(contact, QuotedValue(Why));
    if (const QStringList changes = PendingChanges(); !changes.isEmpty())
        text += u' ' + TranslateText(QStringLiteral("They were: %1.")).arg(changes.join(QStringLiteral("; ")));
    return text;
}

// Saves without asking beforehand; questions come only when that fails. True means that there was
// nothing to save, that it was saved, or that the user gave the edits up.
bool TFmPeopleBase::CanLeave() {
    NoteFocusedEdit();
    bool result = true;
    if (Modified) {
        try {
            result = SaveContact(false);
        } catch (const Exception& e) {
            ShowMessageDlg(TranslateText(QStringLiteral("When saving the contact, some errors: ")) + e.ClassName() +
                               QStringLiteral("~") + e.Message(),
                           TMsgDlgType::mtWarning, mbOK);
            result = false;
        }
    }
    // The user went back to mend a field: the editor stays on the contact.
    if (!result && WentBackToField) return false;
    if (!result) {
        // Yes stays to mend the contact; only No gives the edits up, not a
        // question closed without an answer.
        if (ShowMessageDlg(TranslateText(QStringLiteral("Do you want to save contact?")), TMsgDlgType::mtConfirmation,
                           TMsgDlgButtons(mbYes | mbNo)) != mrNo)
            return false;
        Modified = false;
        result = true;
    }
    return result;
}

// Restoring is simply loading again by id; for a contact begun with -1 that gives a fresh, empty
// one.
void TFmPeopleBase::DiscardChanges() {
    if (!Confirm(QStringLiteral("Do you want to discard the changes and restore?"))) return;
    Modified = false;
    LoadContact(ContactId);
}

// A contact without a stored row has nothing to delete, so the command does nothing for it.
void TFmPeopleBase::DeleteContact() {
    if (IsNewContact || ContactId <= 0) return;
    if (!Confirm(QStringLiteral("Please confirm you want to delete current contact."))) return;
    QString cause;
    if (!Data->ContactData().DeleteContact(true, TContactId(ContactId), &cause)) {
        ShowMessageDlg(TranslateText(QStringLiteral("The contact is not deleted.")) + QStringLiteral("\n\n") +
                           BoundedMessage(cause),
                       TMsgDlgType::mtWarning, mbOK);
        return;
    }
    // The list entry goes only after the database has confirmed the deletion; a refusal above
    // leaves list and editor as they were.
    if (FormFactory) FormFactory->RemoveListItem(ContactId);
    // Add runs through CanLeave, which saves while Modified is set, so the flag is dropped before
    // the command is triggered.
    Modified = false;
    A_Add->trigger();
    Modified = false;
}

// With no current field, or one without a handler, two empty strings are announced, so that the
// listener does not keep the action of a former field.
void TFmPeopleBase::AnnounceCurrentFieldAction() {
    if (TFrmField* row = CurrentField(); row && row->OnAction) row->OnAction(row->FieldAction, row->GetFieldValue());
    else if (OnFieldActionChanged) OnFieldActionChanged(QString(), QString());
}

// Follows the same rule as ShowContact; ignoring the event keeps the window open.
void TFmPeopleBase::closeEvent(QCloseEvent* event) {
    if (!CanLeave() && (WentBackToField || !Confirm(QStringLiteral("Do you want to leave this contact unsaved?")))) {
        event->ignore();
        return;
    }
    event->accept();
}

// Serves three sources: the name panel, the larger notes command and the section links. Only a
// click on a link is consumed; the others are merely observed and go on as usual.
bool TFmPeopleBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) ArrangeNameControls();
    if (watched == A_PopupMemo && event->type() == QEvent::Shortcut)
        PopupMemoKey = static_cast<QShortcutEvent*>(event)->key();
    // BuildSectionLinks gives this property to its labels, so a mouse release on the other watched
    // objects does not pass the test.
    if (event->type() == QEvent::MouseButtonRelease && watched->property("SectionLink").isValid()) {
        SectionLinkClick(watched->property("SectionLink").toString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFmPeopleBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored, and
    // needs no rebuilding.
    if (event->spontaneous()) return;
    BuildPredefinedSectionsMenu();
    ArrangeCommandBar();
    // The main window places its children once they are shown; fit after that.
    QMetaObject::invokeMethod(this, &TFmPeopleBase::FitIntoVisibleArea, Qt::QueuedConnection);
}

// At least 22 pixels: a box asking for 19 gets 22, one asking for 28 gets 28.
int TFmPeopleBase::NameRowHeight(const QWidget* Box) { return qMax(22, Box->sizeHint().height()); }

// Right-aligns the label by its own width: with Right at 76 and a label 50 wide, it starts at 26.
void TFmPeopleBase::PlaceLabel(QLabel* Label, int Right, int Top, int Height) {
    const int width = Label->sizeHint().width();
    Label->setGeometry(Right - width, Top, width, Height);
}

int TFmPeopleBase::LabelColumnRight(std::initializer_list<QLabel*> Labels) {
    // The designed column ends at 76; longer (translated) captions push it right.
    int right = 76;
    // A label 60 wide needs 4 + 60 = 64 and leaves the column at 76; one 90 wide moves it to 94.
    // The test is isHidden because isVisible would be false for every label until the window
    // itself is shown.
    for (QLabel* label : Labels)
        if (label && !label->isHidden()) right = qMax(right, 4 + label->sizeHint().width());
    return right;
}

// Setting even the same text would move the caret to the end and clear the selection and the undo
// history, so an equal text is left alone.
void TFmPeopleBase::ShowStoredText(QLineEdit* Box, const QString& Stored) {
    if (Box->text() != Stored) Box->setText(Stored);
}

// ---- Paste, notes, mail merge, section links, auto-completion

QString TFmPeopleBase::StripFieldLabel(const QString& Line) {
    // Takes what follows the last tab or, without a tab, the first colon and space: "Phone: 555:
    // 12" gives "555: 12". A tab in the first column marks no label. A line with neither mark is
    // returned whole, without the length limit below.
    QString value = Line;
    const qsizetype tab = Line.lastIndexOf(QLatin1Char('\t'));
    if (tab >= 1) {
        value = Line.mid(tab + 1);
    } else if (const qsizetype colon = Line.indexOf(QStringLiteral(": ")); colon >= 0) {
        value = Line.mid(colon + 2);
    } else {
        return Line;
    }
    // At most 200 bytes of UTF-8, never half a character.
    qsizetype bytes = 0;
    qsizetype end = 0;
    // Whole characters are added while they fit: of 150 letters taking two bytes each, 100 are
    // kept. A surrogate pair is taken as one step of four bytes, so it is kept or dropped
    // together.
    while (end < value.size()) {
        const qsizetype step = value.at(end).isHighSurrogate() && end + 1 < value.size() ? 2 : 1;
        const qsizetype width = value.mid(end, step).toUtf8().size();
        if (bytes + width > 200) break;
        bytes += width;
        end += step;
    }
    return value.left(end);
}

namespace {
// Brings the three kinds of line end to one. The pair has to be replaced first, or each would turn
// into two breaks with an empty line between. One closing break is dropped, so "a\nb\n" gives two
// lines and not three.
QStringList ClipboardLines() {
    QString text = QGuiApplication::clipboard()->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}
} // namespace

// Line i takes label i; lines beyond the last label keep an empty field name, and surplus labels
// are not used. Without lines nothing happens, not even the message about a missing section.
void TFmPeopleBase::PasteRows(TFrmSection* Section, TFrmField* Row, const QStringList& Lines,
                              const QStringList& Labels, bool StripLabels) {
    // The first row goes where the caret was, each further one below the one before.
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        // Without a section the first round tells the user and ends the loop, so the message comes
        // once and not for every line.
        if (!AddFieldToSection(Section, i == 0 ? Row : LastAddedField.data(), false) || !LastAddedField) return;
        if (i < Labels.size()) LastAddedField->SetFieldName(Labels.at(i));
        LastAddedField->SetFieldValue(StripLabels ? StripFieldLabel(Lines.at(i)) : Lines.at(i));
        SetModified();
    }
}

void TFmPeopleBase::PasteLines() {
    TFrmField* row = CurrentField();
    PasteRows(row ? row->Section : CurrentSection(), row, ClipboardLines(), {}, false);
}

void TFmPeopleBase::PasteWithLabels() {
    const QStringList lines = ClipboardLines();
    // The section is the caret's now: the label dialog takes the focus with it.
    const QPointer<TFrmField> row = CurrentField();
    const QPointer<TFrmSection> section = row ? row->Section : CurrentSection();
    if (!section) {
        Inform(kSelectSectionFirst.arg(QStringLiteral("add a new field.")));
        return;
    }
    QStringList labels;
    if (FormFactory) {
        // An empty answer still pastes the lines, only without field names.
        QString chosen = FormFactory->SelectPredefinedLabels();
        chosen.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!chosen.isEmpty()) labels = chosen.split(QLatin1Char('\n'));
    }
    // A section that went while the dialog was open takes nothing.
    if (section) PasteRows(section, row, lines, labels, true);
}

void TFmPeopleBase::PopupMemo() {
    // The key that ran the command; none for its menu entry, which runs as its first key.
    const QKeySequence key = std::exchange(PopupMemoKey, QKeySequence());
    auto* memo = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    // Shift+Ctrl+M, or the menu entry that runs as that key, goes on to the mail merge address
    // here; Alt+M outside a notes box has no effect.
    if (!memo || !isAncestorOf(memo)) {
        // Outside a notes box the shared key defines the mail merge address.
        if ((key.isEmpty() ? A_PopupMemo->shortcut() : key) == kNotesOrMailingKey) DefineMailMergeAddress();
        return;
    }
    if (!FormFactory) return;
    QString text = memo->toPlainText();
    // The dialog starts at the caret's position and changes text in place; when it is cancelled
    // the notes stay as they were.
    if (!FormFactory->EditWideText(TranslateText(QStringLiteral("Notes")), text, memo->textCursor().position()))
        return;
    memo->setPlainText(text);
    // Setting the text resets the document's modified flag, so it is raised by hand for the notes
    // to count as changed.
    memo->document()->setModified(true);
    // The box is left for the dialog and entered again: its change is told then.
    memo->setFocus();
    SetModified();
}

// The address is written to the database at once and not with the next save, so the contact needs
// a stored row, and Discard Changes does not take the address back.
void TFmPeopleBase::DefineMailMergeAddress() {
    if (IsNewContact || ContactId <= 0) {
        Inform(QStringLiteral("Please save the record before defining mail merge address."));
        return;
    }
    QString mailing;
    qint64 orgId = 0;
    if (!Data->ContactData().GetMailing(TContactId(ContactId), mailing, orgId)) {
        Inform(QStringLiteral("Maybe someone else has just deleted this contact in the database."));
        return;
    }
    if (!FormFactory || !FormFactory->ChooseMailing(mailing, orgId, ContactId)) return;
    // Either the organisation's id or the contact's own text is stored, and the other is emptied,
    // so the two cannot contradict each other.
    if (orgId > 0) Data->ContactData().SetMailing(TContactId(ContactId), QString(), orgId);
    else Data->ContactData().SetMailing(TContactId(ContactId), mailing, 0);
}

// Builds the bar only where scrolling is needed. The last section is left out of the sum, since
// its beginning is in view once the others fit. Heights of 200, 180 and 300 give 380 + 10 = 390: a
// tab 400 high gets no bar, one 380 high does.
void TFmPeopleBase::BuildSectionLinks() {
    // Each load starts by removing the former bar, whose names belong to the sections shown
    // before.
    delete SectionLinksBar.data();
    if (!EditorPreferences().SectionLinks || SectionsFrame->SectionCount() == 0) return;
    int withoutLast = 0;
    for (int i = 0; i + 1 < SectionsFrame->SectionCount(); ++i)
        withoutLast += SectionsFrame->GetSection(i)->sizeHint().height();
    if (withoutLast + 10 <= TabDetail->height()) return;
    auto* bar = new QFrame(TabDetail);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setEnabled(false);
    bar->setAutoFillBackground(true);
    if (EditorPreferences().CommandColor) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, PreferenceColor(EditorPreferences().CommandColor));
        bar->setPalette(palette);
    }
    QFont font(ShownFontFamily(QStringLiteral("Times New Roman")));
    font.setPointSize(12);
    font.setUnderline(true);
    bar->setFont(font);
    // The links wrap into further lines where the tab is too narrow for
    // them all, so that every section's name reads whole.
    auto* row = new TWrappingRow(bar, 8);
    for (int i = 0; i < SectionsFrame->SectionCount(); ++i) {
        const QString name = SectionsFrame->GetSectionName(i);
        auto* link = new QLabel(bar);
        // A section name that contains markup is shown as typed and not interpreted.
        link->setTextFormat(Qt::PlainText);
        link->setText(name);
        link->setCursor(Qt::PointingHandCursor);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(palette);
        link->installEventFilter(this);
        // The property both marks the label as a link for eventFilter and carries the name to look
        // for.
        link->setProperty("SectionLink", name);
        row->addWidget(link);
    }
    // Index 0 puts the bar above the sections. The cast relies on the vertical layout that the
    // constructor gave this tab.
    static_cast<QVBoxLayout*>(TabDetail->layout())->insertWidget(0, bar);
    bar->setEnabled(true);
    SectionLinksBar = bar;
}

// Scrolls until the section's top is at the top of the view, or as far as the scroll bar goes for
// the last ones. A name that no section bears any more has no effect.
void TFmPeopleBase::SectionLinkClick(const QString& Name) {
    if (TFrmSection* section = SectionsFrame->FindSection(Name))
        SectionsFrame->verticalScrollBar()->setValue(section->y());
}

// Attached on entering and not on creation, so the suggestions go by the field name the row has at
// that moment.
void TFmPeopleBase::FieldEntered(TFrmField* Field) {
    if (Field && EditorPreferences().AutoComplete)
        GetAutoCompleteManager(ConnectedPredefinedData()).AttachEdit(Field->GetFieldName(), Field->GetEditBox());
}
