/*
 * Puts small questions to the user in modal dialogs and shows a contact's photos in a window that
 * stays open beside the work. A dialog's Execute fills its boxes, waits in exec() and hands the
 * answer over after OK: the memo and the phone number through the caller's variables, which a
 * Cancel leaves alone, and the one-line address through the clipboard. The relationship question
 * differs in that it reports a Cancel as the text "-1". The photo window keeps a list and a
 * current index, looks each file up when it is turned to, and shows either the picture or a hint
 * in its place.
 */
#include "EditorDialogs.h"

#include "base/LinkedFiles.h"
#include "base/Messages.h"
#include "data/IntfRelationships.h"
#include "settings/GlobalVar.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// OK and Cancel as the dialogs name them; OK is the default button.
QDialogButtonBox* OkCancel(QDialog* dialog, const QString& okText = QStringLiteral("&OK")) {
    auto* buttons = new QDialogButtonBox(dialog);
    // The role, not the caption, ties the button to accept(), so a dialog may call its button
    // "C&all" and still end as Accepted.
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// ---- TFmRelationship

TFmRelationship::TFmRelationship(QWidget* parent, TRelationshipNames Names_) : QDialog(parent), Names(Names_) {
    setObjectName(QStringLiteral("FmRelationship"));
    setWindowTitle(QStringLiteral("Relationship"));
    resize(361, 160);
    auto* layout = new QVBoxLayout(this);
    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
        return l;
    };
    LbA = label("LbA", QString());
    // Apart gives "is" and "of" labels of their own; otherwise Execute works them into the texts
    // around the two names.
    if (Names == TRelationshipNames::Apart) LbIs = label("LbIs", TranslateText(QStringLiteral("is")));
    Listbox = new QComboBox(this);
    Listbox->setObjectName(QStringLiteral("Listbox"));
    Listbox->setEditable(true);
    // Enter in the box must not add the typed text by itself; AddRelationship decides whether and
    // where a name goes in.
    Listbox->setInsertPolicy(QComboBox::NoInsert);
    Listbox->setMinimumWidth(273);
    layout->addWidget(Listbox);
    if (Names == TRelationshipNames::Apart) LbOf = label("LbOf", TranslateText(QStringLiteral("of")));
    LbB = label("LbB", QString());
    layout->addStretch(1);
    layout->addWidget(OkCancel(this));
    if (Names == TRelationshipNames::Apart) resize(361, 220);
}

void TFmRelationship::AddRelationship(const QString& Name) {
    // The match is exact, letter case included: "Friend" and "friend" may stand side by side,
    // while a repeated or empty name is dropped.
    if (Name.isEmpty() || Listbox->findText(Name, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) return;
    int at = Listbox->count();
    // The InLabels list stays sorted without regard to letter case.
    if (Names == TRelationshipNames::InLabels) {
        // Goes past every entry that sorts before or equal to the name. "Cousin" put into Brother,
        // Friend, Sister stops at Friend and is inserted at 1.
        at = 0;
        while (at < Listbox->count() && Listbox->itemText(at).compare(Name, Qt::CaseInsensitive) <= 0) ++at;
    }
    // The first item put into an empty combo box becomes the current one and would replace what
    // the user typed, so the text is saved and put back.
    const QString typed = Listbox->currentText();
    Listbox->insertItem(at, Name);
    Listbox->setCurrentText(typed);
}

// Clearing the combo box empties its edit line too, hence the saved text. The names keep the order
// given, so for InLabels they must come sorted already: AddRelationship looks for its place in a
// sorted list.
void TFmRelationship::SetChoices(const QStringList& Choices) {
    const QString typed = Listbox->currentText();
    Listbox->clear();
    for (const QString& name : Choices)
        if (!name.isEmpty() && Listbox->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            Listbox->addItem(name);
    Listbox->setCurrentText(typed);
}

// Only repainting stops between the two calls, and each BeginUpdate needs its EndUpdate or the
// list stays frozen on screen.
void TFmRelationship::BeginUpdate() { Listbox->setUpdatesEnabled(false); }
void TFmRelationship::EndUpdate() { Listbox->setUpdatesEnabled(true); }

QStringList TFmRelationship::Choices() const {
    QStringList names;
    for (int i = 0; i < Listbox->count(); ++i) names << Listbox->itemText(i);
    return names;
}

void TFmRelationship::Execute(const QString& Name1, const QString& Name2, const QString& Initial,
                              QString& Relationship) {
    Listbox->setFocus();
    if (Names == TRelationshipNames::Apart) {
        LbA->setText(Name1);
        LbB->setText(Name2);
    } else {
        // The pattern is translated before the name goes in, so the lookup does not depend on the
        // name and a translation may put it elsewhere in the sentence.
        LbA->setText(TranslateText(QStringLiteral("%s is")).replace(QStringLiteral("%s"), Name1));
        LbB->setText(TranslateText(QStringLiteral("of %s")).replace(QStringLiteral("%s"), Name2));
    }
    Listbox->setCurrentText(Initial);
    Listbox->lineEdit()->selectAll();
    // An accepted empty text comes back empty, which differs from the "-1" of a Cancel.
    // AddRelationship then keeps a new name for the next question in this same dialog, but never
    // an empty one.
    Relationship = exec() == QDialog::Accepted ? Listbox->currentText() : QStringLiteral("-1");
    if (Relationship != QLatin1String("-1")) AddRelationship(Relationship);
}

void AskRelationshipApart(IRelationships& Links, const QString& Name1, const QString& Name2, const QString& Initial,
                          QString& Relationship, QWidget* Parent) {
    // Set before the names are read: should that raise, the caller already holds the value of a
    // Cancel.
    Relationship = QStringLiteral("-1");
    TFmRelationship dialog(Parent, TRelationshipNames::Apart);
    dialog.setWindowTitle(TranslateText(dialog.windowTitle()));
    // The dialog lives for one question only, so its choices are read afresh from Links each time.
    dialog.SetChoices(Links.RelationshipNames());
    dialog.Execute(Name1, Name2, Initial, Relationship);
}

// ---- TFmImage

TFmImage::TFmImage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmImage"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // The window deletes itself when closed, so it must be made with new, and whoever keeps a
    // pointer to it must notice its end.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(372, 336);
    // Read once here: a folder changed later in the settings reaches only viewers made after that.
    if (StationSettings) FilesFolder = StationSettings->GetFilesFolder();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menuBar = new QMenuBar(this);
    QMenu* navigation = menuBar->addMenu(TranslateText(QStringLiteral("Navigation")));
    auto makeAction = [&](const char* name, const char* caption, QKeySequence key) {
        QAction* action = navigation->addAction(TranslateText(QString::fromLatin1(caption)));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // The window gets the action as well as the menu, so the key belongs to the viewer itself.
        addAction(action);
        return action;
    };
    A_First = makeAction("A_First", "First", QKeySequence(Qt::Key_Home));
    A_Prev = makeAction("A_Prev", "Prev", QKeySequence(Qt::Key_PageUp));
    A_Next = makeAction("A_Next", "Next", QKeySequence(Qt::Key_PageDown));
    A_Last = makeAction("A_Last", "Last", QKeySequence(Qt::Key_End));
    navigation->addSeparator();
    A_Close = makeAction("A_Close", "Close", QKeySequence(Qt::Key_Escape));
    connect(A_First, &QAction::triggered, this, &TFmImage::First);
    connect(A_Prev, &QAction::triggered, this, &TFmImage::Prev);
    connect(A_Next, &QAction::triggered, this, &TFmImage::Next);
    connect(A_Last, &QAction::triggered, this, &TFmImage::Last);
    connect(A_Close, &QAction::triggered, this, &QWidget::close);
    layout->setMenuBar(menuBar);

    Scroller = new QScrollArea(this);
    // The canvas keeps the size ShowEntry gives it, and scroll bars appear when a picture is
    // larger than the window.
    Scroller->setWidgetResizable(false);
    // Made without a parent because setWidget hands it to the scroll area. The two labels share it
    // without a layout, and at most one of them has something to show.
    auto* canvas = new QWidget;
    TheImage = new QLabel(canvas);
    TheImage->setObjectName(QStringLiteral("TheImage"));
    TheImage->move(0, 0);
    TheHint = new QLabel(canvas);
    TheHint->setObjectName(QStringLiteral("TheHint"));
    // It names the photo's value, which is shown as it stands.
    TheHint->setTextFormat(Qt::PlainText);
    TheHint->move(72, 32);
    canvas->resize(372, 300);
    Scroller->setWidget(canvas);
    layout->addWidget(Scroller);
}

// Disabling an action also silences its key, so Page Down and End go quiet together with their
// menu entries.
void TFmImage::EnableForward(bool Enabled) {
    A_Next->setEnabled(Enabled);
    A_Last->setEnabled(Enabled);
}

void TFmImage::EnableBackward(bool Enabled) {
    A_First->setEnabled(Enabled);
    A_Prev->setEnabled(Enabled);
}

void TFmImage::SetPhotos(const QStringList& Files) {
    Photos = Files;
    ShowPhotos();
}

void TFmImage::ShowPhotos() {
    // PhotoIndex keeps its old value here; the four navigation methods return at once on an empty
    // list, so it is not used.
    if (Photos.isEmpty()) {
        EnableForward(false);
        EnableBackward(false);
        setWindowTitle(TranslateText(QStringLiteral("Photo")));
        TheHint->setText(TranslateText(QStringLiteral("No Photo")));
        TheHint->adjustSize();
        TheImage->clear();
        TheImage->resize(0, 0);
    } else {
        PhotoIndex = 0;
        ShowEntry(0);
        // Both directions start enabled whatever the number of photos; a step beyond either end
        // shows the end photo again and switches that direction off.
        EnableForward(true);
        EnableBackward(true);
    }
    if (isHidden()) {
        // Where the factory put it (its last place), else beside what it serves.
        if (!testAttribute(Qt::WA_Moved)) PlaceBesideServedWindow(this);
        show();
        // Asked for, it takes the keyboard: Escape closes it, Page Down turns
        // to the next photo. Later photos shown in it leave the keyboard where it is.
        raise();
        activateWindow();
    }
}

// Index must lie within Photos. It is stored before the file is looked up, so a photo that cannot
// be shown still counts as the current one and paging goes on from it.
void TFmImage::ShowEntry(int Index) {
    PhotoIndex = Index;
    setWindowTitle(TranslateText(QStringLiteral("Photo")) + QStringLiteral("     %1 / %2").arg(Index + 1).arg(Photos.size()));
    const TLinkedFile where = LocateLinkedFile(Photos.at(Index), FilesFolder);
    // Cleared first, because the early returns below would otherwise leave the previous picture
    // under the hint.
    TheImage->clear();
    TheImage->resize(0, 0);
    if (where.Outside) {
        TheHint->setText(OutsideFilesFolderText(Photos.at(Index)));
        // No layout manages the labels on the canvas, so the hint must be sized to each new text
        // or it would be cut off.
        TheHint->adjustSize();
        return;
    }
    if (where.Found.isEmpty() || !QFileInfo(where.Found).isFile()) {
        TheHint->setText((where.LookedUp.isEmpty() ? Photos.at(Index) : where.LookedUp) + QStringLiteral(" ???"));
        TheHint->adjustSize();
        return;
    }
    QImageReader reader(where.Found);
    // Turns the picture as its file's orientation mark says; without this, photos taken with a
    // tilted camera would lie on their side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // A file that is no picture (or a damaged one) is named, not shown.
        TheHint->setText(where.Found + QStringLiteral(" ??? ") + TranslateText(QStringLiteral("(not a picture)")));
        TheHint->adjustSize();
        return;
    }
    TheHint->clear();
    TheImage->setPixmap(QPixmap::fromImage(image));
    TheImage->resize(image.size());
    // The canvas is never smaller than 372 by 300: a picture of 800 by 200 gets a canvas of 800 by
    // 300.
    if (QWidget* canvas = Scroller->widget()) canvas->resize(image.size().expandedTo(QSize(372, 300)));
}

// False whenever a hint stands in for the picture, since ShowEntry clears the pixmap before it
// tries the file.
bool TFmImage::HasPicture() const { return !TheImage->pixmap().isNull(); }
QString TFmImage::HintText() const { return TheHint->text(); }

void TFmImage::First() {
    if (Photos.isEmpty()) return;
    ShowEntry(0);
    EnableForward(true);
    EnableBackward(false);
}

void TFmImage::Last() {
    if (Photos.isEmpty()) return;
    ShowEntry(int(Photos.size()) - 1);
    EnableForward(false);
    EnableBackward(true);
}

void TFmImage::Next() {
    if (Photos.isEmpty()) return;
    const int next = PhotoIndex + 1;
    // With three photos, Next from index 0 gives 1, which is below 2, so it is shown with backward
    // enabled. From 1 it gives 2, the last, and forward is switched off. Stopping at the last
    // index also keeps ShowEntry within the list.
    if (next < Photos.size() - 1) {
        EnableBackward(true);
        ShowEntry(next);
    } else {
        EnableForward(false);
        EnableBackward(true);
        ShowEntry(int(Photos.size()) - 1);
    }
}

void TFmImage::Prev() {
    if (Photos.isEmpty()) return;
    const int prev = PhotoIndex - 1;
    // The mirror of Next: with three photos, Prev from 2 shows 1, and from 1 it reaches 0, where
    // backward is switched off.
    if (prev > 0) {
        EnableForward(true);
        ShowEntry(prev);
    } else {
        EnableBackward(false);
        EnableForward(true);
        ShowEntry(0);
    }
}

void TFmImage::closeEvent(QCloseEvent* event) {
    // Without RememberPosition or without station settings the place of the window is simply not
    // kept.
    if (RememberPosition && StationSettings) {
        // The client area's place, where the next viewer is put whether the
        // window manager's frame is known then or not.
        StationSettings->PvLeft = geometry().x();
        StationSettings->PvTop = geometry().y();
        StationSettings->PvWidth = width();
        StationSettings->PvHeight = height();
    }
    QWidget::closeEvent(event);
}

// ---- TFmWideMemo

TFmWideMemo::TFmWideMemo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmWideMemo"));
    setProperty(kAcceptedOnEnd, true);
    resize(540, 415);
    auto* layout = new QVBoxLayout(this);
    EdNotes = new QPlainTextEdit(this);
    EdNotes->setObjectName(QStringLiteral("EdNotes"));
    // A bar that is always there keeps the wrapping width the same while the text grows.
    EdNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(EdNotes, 1);
    layout->addWidget(OkCancel(this));
}

bool TFmWideMemo::Execute(const QString& Caption, QString& Text, int CaretPosition) {
    setWindowTitle(Caption);
    EdNotes->setPlainText(Text);
    QTextCursor caret = EdNotes->textCursor();
    // characterCount includes the closing paragraph mark, so the last valid caret position is one
    // less: "abc" counts 4 and allows 0 to 3, an empty text counts 1 and allows only 0. A negative
    // or too large position is moved to the nearer end.
    caret.setPosition(qBound(0, CaretPosition, int(EdNotes->document()->characterCount()) - 1));
    EdNotes->setTextCursor(caret);
    EdNotes->setFocus();
    if (exec() != QDialog::Accepted) return false;
    Text = EdNotes->toPlainText();
    return true;
}

// ---- TFmPhoneNumber

TFmPhoneNumber::TFmPhoneNumber(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmPhoneNumber"));
    setWindowTitle(QStringLiteral("Phone Number with Default Prefix"));
    resize(306, 129);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Country/Area code e.g., 0061"), this));
    auto* row = new QHBoxLayout;
    EdPrefix = new QLineEdit(this);
    EdPrefix->setObjectName(QStringLiteral("EdPrefix"));
    EdPrefix->setFixedWidth(105);
    EdNumber = new QLineEdit(this);
    EdNumber->setObjectName(QStringLiteral("EdNumber"));
    EdNumber->setMinimumWidth(161);
    row->addWidget(EdPrefix);
    row->addWidget(EdNumber, 1);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this, QStringLiteral("C&all")));
}

// Both values go in as suggestions and come back as typed, neither joined nor checked. After a
// Cancel they are unchanged.
bool TFmPhoneNumber::Execute(QString& Prefix, QString& Number) {
    EdPrefix->setText(Prefix);
    EdNumber->setText(Number);
    if (exec() != QDialog::Accepted) return false;
    Prefix = EdPrefix->text();
    Number = EdNumber->text();
    return true;
}

// ---- TFmOneLineAddress

TFmOneLineAddress::TFmOneLineAddress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmOneLineAddress"));
    setWindowTitle(QStringLiteral("Convert multi-line address to single line"));
    resize(499, 140);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Address"), this));
    Ed = new QLineEdit(this);
    Ed->setObjectName(QStringLiteral("Ed"));
    layout->addWidget(Ed);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Address Order:"), this));
    CombAddressorder = new QComboBox(this);
    CombAddressorder->setObjectName(QStringLiteral("CombAddressorder"));
    CombAddressorder->addItems({TranslateText(QStringLiteral("Minor to Major")),
                                TranslateText(QStringLiteral("Major to Minor"))});
    row->addWidget(CombAddressorder);
    row->addWidget(new QLabel(QStringLiteral("Address Separator:"), this));
    EdSeparator = new QLineEdit(this);
    EdSeparator->setObjectName(QStringLiteral("EdSeparator"));
    EdSeparator->setFixedWidth(65);
    row->addWidget(EdSeparator);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));
    // Connected after the two choices were added, so filling the combo box does not call Rebuild.
    connect(CombAddressorder, &QComboBox::currentIndexChanged, this, &TFmOneLineAddress::Rebuild);
    connect(EdSeparator, &QLineEdit::textChanged, this, &TFmOneLineAddress::Rebuild);
}

void TFmOneLineAddress::Rebuild() {
    // SingleLine is supplied from outside and must be set before Execute for the box to be filled;
    // its first argument is true for "Major to Minor". Each rebuild replaces the whole text, so a
    // correction typed by hand lasts only until the order or the separator changes.
    if (SingleLine) Ed->setText(SingleLine(CombAddressorder->currentIndex() != 0, EdSeparator->text()));
}

bool TFmOneLineAddress::Execute() {
    // Stands in when there are no station settings. It is declared outside the reference because
    // prefs may refer to it until the end of the method.
    const TPreferences defaults;
    const TPreferences& prefs = StationSettings ? static_cast<const TPreferences&>(*StationSettings) : defaults;
    {
        // Without the blocker, setting the order would rebuild the line while the box still held
        // the previous separator.
        const QSignalBlocker block(CombAddressorder);
        // Only an AddressOrder of 3 selects "Major to Minor"; any other value falls back to the
        // first entry.
        CombAddressorder->setCurrentIndex(prefs.AddressOrder == 3 ? 1 : 0);
    }
    EdSeparator->setText(prefs.AddressSeparator);
    // Needed even though a changed separator rebuilds by itself: when the box already holds that
    // same text, textChanged is not sent.
    Rebuild();
    if (exec() != QDialog::Accepted) return false;
    // The text is copied as it stands in the box, corrections by hand included. The order and
    // separator chosen here are not written back to the settings.
    QGuiApplication::clipboard()->setText(Ed->text());
    return true;
}
