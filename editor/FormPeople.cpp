/*
 * Lays out the name panel of the person editor and keeps the full name and its three parts in
 * step. Leaving a box brings the event filter to FinishNameEdit, which splits a typed full name
 * or, for a new person, composes it from the parts. Saving goes through ComputeInitial first,
 * which splits a name still pending before the record is written. The modified flags of the boxes
 * carry the state between these steps: setText clears a flag, so the code sets it again where a
 * change has to be remembered. The ShowNames preference decides which boxes are seen and in which
 * order.
 */
#include "FormPeople.h"

#include "EditAids.h"
#include "IntfEditorForms.h"
#include "base/Trim.h"
#include "base/Messages.h"
#include "base/NameInitial.h"
#include "data/IntfDataModule.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <cmath>
#include <utility>

TFmPeople::TFmPeople(QWidget* parent) : TFmPeopleBase(parent) {
    setObjectName(QStringLiteral("FmPeople"));
    setWindowTitle(TranslateText(QStringLiteral("Edit Person")));
    const TPreferences& prefs = EditorPreferences();
    const QString font = prefs.FieldValueFontName;

    auto makeLabel = [this](const char* name, const QString& caption) {
        auto* label = new QLabel(TranslateText(caption), Panel1);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto makeEdit = [this, &font](const char* name) {
        auto* edit = new QLineEdit(Panel1);
        edit->setObjectName(QString::fromLatin1(name));
        if (!font.isEmpty()) edit->setFont(QFont(ShownFontFamily(font)));
        // Leaving the box is noticed through this filter; a box without it would neither split nor
        // compose names.
        edit->installEventFilter(this);
        return edit;
    };
    LbName = makeLabel("LbName", QStringLiteral("Name:"));
    EdFullName = makeEdit("EdFullName");
    LbTitle = makeLabel("LbTitle", QStringLiteral("Title:"));
    EdTitle = makeEdit("EdTitle");
    LbGivenName = makeLabel("LbGivenName", QStringLiteral("Given name:"));
    EdGivenname = makeEdit("EdGivenname");
    LbMidname = makeLabel("LbMidname", QStringLiteral("Mid. name:"));
    EdMidName = makeEdit("EdMidName");
    LbSurname = makeLabel("LbSurname", QStringLiteral("Surname:"));
    EdSurname = makeEdit("EdSurname");
    LbNotes = makeLabel("LbNotes", QStringLiteral("Notes:"));
    EdNotes = new QPlainTextEdit(Panel1);
    EdNotes->setObjectName(QStringLiteral("EdNotes"));
    // Tab moves on to the next control instead of being typed into the notes.
    EdNotes->setTabChangesFocus(true);
    EdNotes->installEventFilter(this);

    // The boxes are placed by ArrangeNameControls whenever the panel's width changes.
    const int row = NameRowHeight(EdFullName);
    // Two rows of boxes, the notes, and the gaps between them. With a row of 21 pixels this is 2 +
    // 21 + 1 + 21 + 1 + 56 + 2 = 104, and PlaceNotesBox gives the notes what the rows leave.
    Panel1->setFixedHeight(2 + row + 1 + row + 1 + 56 + 2);

    // ShowNames below 1 hides the parts, 1 shows them, 2 shows them but leaves them out of the Tab
    // order, and 3 shows them in place of the full name.
    const bool partsShown = prefs.ShowNames > 0;
    for (QWidget* w : {static_cast<QWidget*>(LbGivenName), static_cast<QWidget*>(EdGivenname),
                       static_cast<QWidget*>(LbMidname), static_cast<QWidget*>(EdMidName),
                       static_cast<QWidget*>(LbSurname), static_cast<QWidget*>(EdSurname)})
        w->setVisible(partsShown);
    if (prefs.ShowNames == 2)
        for (QLineEdit* e : {EdGivenname, EdMidName, EdSurname}) e->setFocusPolicy(Qt::ClickFocus);
    if (prefs.ShowNames == 3) {
        // The box is hidden but still in use: the name is loaded into it, composed in it and saved
        // from it.
        EdFullName->setVisible(false);
        LbName->setVisible(false);
        setTabOrder(EdGivenname, EdMidName);
        setTabOrder(EdMidName, EdSurname);
        setTabOrder(EdSurname, EdTitle);
        setTabOrder(EdTitle, EdNotes);
    } else {
        setTabOrder(EdFullName, EdTitle);
        setTabOrder(EdTitle, EdGivenname);
        setTabOrder(EdGivenname, EdMidName);
        setTabOrder(EdMidName, EdSurname);
        setTabOrder(EdSurname, EdNotes);
    }
    if (prefs.CompactUI) {
        new TInTextBoxLabel(this, TranslateText(QStringLiteral("Name")), EdFullName);
        new TInTextBoxLabel(this, TranslateText(QStringLiteral("Title")), EdTitle);
        new TInTextBoxLabel(this, TranslateText(QStringLiteral("Surname")), EdSurname);
        new TInTextBoxLabel(this, TranslateText(QStringLiteral("Given Name")), EdGivenname);
        new TInTextBoxLabel(this, TranslateText(QStringLiteral("Mid. Name")), EdMidName);
    }
    // The first placing is done here, now that all boxes and labels exist.
    ArrangeNameControls();

    auto* changeName = new QAction(TranslateText(QStringLiteral("Amend full name")), this);
    changeName->setObjectName(QStringLiteral("A_ChangeName"));
    changeName->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C));
    // The shortcut works only while the focus is inside this editor, so several editors in one
    // window do not compete for it.
    changeName->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(changeName);
    connect(changeName, &QAction::triggered, this, &TFmPeople::ChangeName);
    PmRecord->addAction(changeName);
}

// The title and the notes pass through here without effect, as no other box depends on them.
void TFmPeople::FinishNameEdit(QWidget* Box) {
    if (Box == EdFullName) SplitFullName();
    else if (Box == EdGivenname || Box == EdMidName || Box == EdSurname) ComposeFullName();
}

bool TFmPeople::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Splitting or composing comes first, so that MarkModifiedIfChanged runs when the boxes
        // already hold the result.
        FinishNameEdit(qobject_cast<QWidget*>(watched));
        if (watched == EdFullName || watched == EdGivenname || watched == EdMidName || watched == EdSurname ||
            watched == EdTitle || watched == EdNotes)
            MarkModifiedIfChanged();
    }
    return TFmPeopleBase::eventFilter(watched, event);
}

void TFmPeople::SplitFullName() {
    // Only a name the user has changed is split. Otherwise just passing through the box would
    // overwrite parts that were corrected by hand.
    if (!EdFullName->isModified() || EdFullName->text().isEmpty()) return;
    const std::optional<TNameParts> split = Data->ContactData().SplitFullName(EdFullName->text());
    // A name the rules leave whole keeps the parts typed.
    if (!split) return;
    EdSurname->setText(split->Surname);
    EdGivenname->setText(split->GivenName);
    EdMidName->setText(split->MidName);
    // setText has cleared the flags of the parts. Marking the surname keeps IsRecordModified true
    // although the flag of the full name is dropped next, and dropping that one stops the same
    // name from being split again.
    EdSurname->setModified(true);
    EdFullName->setModified(false);
}

void TFmPeople::ComposeFullName() {
    // A stored person's full name is never rebuilt from its parts.
    if (!IsNewContact) return;
    // setText leaves the full name unmodified, so SplitFullName does not take the composed name
    // apart again. The parts typed keep their own flags.
    EdFullName->setText(ComposePersonName(EdGivenname->text(), EdMidName->text(), EdSurname->text()));
}

void TFmPeople::ChangeName() {
    QString name = EdFullName->text();
    // On cancel nothing changes, neither the text nor its flag.
    if (!Prompter().InputQuery(TranslateText(QStringLiteral("Change full name")), QString(), name, false)) return;
    EdFullName->setText(name);
    // Without the flag, which setText has just cleared, the new name would count as unchanged and
    // would not be split.
    EdFullName->setModified(true);
}

// The text is compared because the flag of the box is no guide: splitting and composing both clear
// it.
bool TFmPeople::IsNameChanged() { return EdFullName->text() != LoadedName; }

QString TFmPeople::GetContactName() { return EdFullName->text(); }

void TFmPeople::AddDefaultSections() {
    for (const QString& name : SectionNamesOf(EditorPreferences().PersonSections)) AddPredefinedSection(name);
}

void TFmPeople::LoadRecord() {
    EdFullName->setText(PeopleField(QStringLiteral("FullName")));
    EdTitle->setText(PeopleField(QStringLiteral("Title")));
    EdGivenname->setText(PeopleField(QStringLiteral("GivenName")));
    EdMidName->setText(PeopleField(QStringLiteral("MidName")));
    EdSurname->setText(PeopleField(QStringLiteral("Surname")));
    EdNotes->setPlainText(PeopleField(QStringLiteral("Notes")));
    // Filling the boxes is not an edit, so the record starts out unmodified.
    ClearModified();
}

bool TFmPeople::IsRecordModified() {
    // Flags are read, not texts: typing the same title again still counts as a change.
    return EdFullName->isModified() || EdTitle->isModified() || EdGivenname->isModified() ||
           EdMidName->isModified() || EdSurname->isModified() || EdNotes->document()->isModified();
}

bool TFmPeople::HasName() { return !IsNoName(EdFullName->text()); }

void TFmPeople::ShowStoredName() {
    // Each name box gets what StoredFullName or StoredNamePart makes of its present text; the
    // title and the notes are left as they are.
    ShowStoredText(EdFullName, StoredFullName(EdFullName->text()));
    for (QLineEdit* part : {EdGivenname, EdMidName, EdSurname}) ShowStoredText(part, StoredNamePart(part->text()));
}

void TFmPeople::ComputeInitial() {
    // Saving can happen while the focus is still in the full name box, before its split. Under
    // ShowNames 3 the parts are typed directly and a split could overwrite them.
    if (EditorPreferences().ShowNames != 3) SplitFullName();
    // For surname Lee and full name Ann Lee, the initial is taken from Lee when people are listed
    // by surname, otherwise from Ann Lee.
    Initial = GetNameInitial(EditorPreferences().ListBySurname ? EdSurname->text() : EdFullName->text());
}

void TFmPeople::UpdateRecord() {
    // This has to come first, since it may fill the three parts that are written next.
    ComputeInitial();
    Data->ContactData().UpdatePerson(TContactId(ContactId), EdFullName->text(), EdSurname->text(),
                                     EdGivenname->text(), EdMidName->text(), EdTitle->text(), EdNotes->toPlainText(),
                                     Initial);
}

void TFmPeople::InsertRecord() {
    ComputeInitial();
    // The order of the arguments differs from UpdatePerson: the initial stands before the title
    // here and comes last there.
    SetContactId(Data->ContactData()
                     .InsertPerson(EdFullName->text(), EdSurname->text(), EdGivenname->text(), EdMidName->text(),
                                   Initial, EdTitle->text(), EdNotes->toPlainText())
                     .Value);
}

void TFmPeople::ClearModified() {
    for (QLineEdit* e : {EdFullName, EdTitle, EdGivenname, EdMidName, EdSurname}) e->setModified(false);
    EdNotes->document()->setModified(false);
}

void TFmPeople::UpdateNavigatorItem(const QString& Text, qint64 Id) {
    if (!FormFactory) return;
    // In a list by surname the given Text is ignored and the entry is made from the parts, as in
    // "Lee, Ann".
    if (EditorPreferences().ListBySurname)
        FormFactory->UpdatePeopleListItem(EdSurname->text() + QStringLiteral(", ") + EdGivenname->text(),
                                          IsNewContact, Id);
    else
        FormFactory->UpdatePeopleListItem(Text, IsNewContact, Id);
}

void TFmPeople::ArrangeNameControls() {
    // Nothing can be placed before the constructor has made the labels.
    if (!LbName) return;
    const TPreferences& prefs = EditorPreferences();
    const bool compact = prefs.CompactUI;
    const int W = Panel1->width();
    const int row = NameRowHeight(EdFullName);
    // Under ShowNames 3 the name parts take the first row and the title the second.
    const int nameTop = prefs.ShowNames == 3 ? 2 + row + 1 : 2;
    const int partsTop = prefs.ShowNames == 3 ? 2 : 2 + row + 1;
    const auto scaled = [W](double factor) { return int(std::lround(W * factor)); };
    // On a very narrow panel the widths worked out below can turn negative; they are held at 0.
    const auto place = [row](QWidget* box, int left, int top, int width) { box->setGeometry(left, top, qMax(width, 0), row); };

    LbName->setVisible(!compact && prefs.ShowNames != 3);
    LbTitle->setVisible(!compact);
    LbNotes->setVisible(!compact);
    for (QLabel* l : {LbGivenName, LbMidname, LbSurname}) l->setVisible(!compact && prefs.ShowNames > 0);

    if (compact) {
        // From left to right, the last box of each row taking the rest. At W = 400 the full name
        // covers 4 to 291, so the title starts at 294 and is 102 wide. right() is the last pixel
        // inside a box, hence the + 1 before the gap of 2.
        place(EdFullName, 4, nameTop, scaled(0.72));
        const int titleLeft = EdFullName->geometry().right() + 1 + 2;
        place(EdTitle, titleLeft, nameTop, W - titleLeft - 4);
        place(EdGivenname, 4, partsTop, scaled(0.33));
        place(EdMidName, EdGivenname->geometry().right() + 1 + 2, partsTop, scaled(0.23));
        const int surnameLeft = EdMidName->geometry().right() + 1 + 2;
        place(EdSurname, surnameLeft, partsTop, W - surnameLeft - 4);
    } else {
        const int column = LabelColumnRight({LbName, LbNotes, LbGivenName});
        PlaceLabel(LbName, column, nameTop, row);
        // Placed from the right edge inwards: the title's width follows from W, its label goes to
        // the left of it, and the full name fills the space up to 6 pixels before that label. Each
        // step reads the position set by the one before, so the order matters.
        const int titleWidth = scaled(0.26705653);
        place(EdTitle, W - titleWidth - 2, nameTop, titleWidth);
        PlaceLabel(LbTitle, EdTitle->x() - 2, nameTop, row);
        place(EdFullName, column + 2, nameTop, LbTitle->x() - (column + 2) - 6);

        // The parts follow the same pattern: surname, then middle name, and the given name takes
        // what is left.
        const int surnameWidth = scaled(0.22807);
        place(EdSurname, W - surnameWidth - 2, partsTop, surnameWidth);
        PlaceLabel(LbSurname, EdSurname->x() - 2, partsTop, row);
        const int midWidth = scaled(0.1345029239);
        place(EdMidName, LbSurname->x() - midWidth - 6, partsTop, midWidth);
        PlaceLabel(LbMidname, EdMidName->x() - 2, partsTop, row);
        PlaceLabel(LbGivenName, column, partsTop, row);
        place(EdGivenname, column + 2, partsTop, LbMidname->x() - (column + 2) - 6);
    }
    // Comes last, because it reads where the name boxes have ended up.
    PlaceNotesBox();
}

void TFmPeople::PlaceNotesBox() {
    const TPreferences& prefs = EditorPreferences();
    // The notes start below the last row of name boxes shown.
    const QLineEdit* above = prefs.ShowNames < 1 ? EdFullName : prefs.ShowNames == 3 ? EdTitle : EdGivenname;
    // In the example of 21 pixel rows, a second row from 24 to 44 puts the notes at 46 with a
    // height of 104 - 46 - 2 = 56. When the parts are hidden they start at 24 and are 78 high.
    const int top = above->geometry().bottom() + 1 + 1;
    // The same three labels set the column in ArrangeNameControls, which keeps the notes in line
    // with the boxes above.
    const int left = prefs.CompactUI ? 4 : LabelColumnRight({LbName, LbNotes, LbGivenName}) + 2;
    const int right = Panel1->width() - (prefs.CompactUI ? 4 : 2);
    if (!prefs.CompactUI) PlaceLabel(LbNotes, left - 2, top, LbNotes->sizeHint().height());
    EdNotes->setGeometry(left, top, qMax(right - left, 0), qMax(Panel1->height() - top - 2, 0));
}

void TFmPeople::ChooseNewContactCategories() {
    // Without a FormFactory the categories chosen so far stay as they are.
    if (!FormFactory) return;
    QString ids;
    FormFactory->DefineContactCategories(false, ids, CategoryDialogId());
    NewContactCategories = CategoryIdsFromText(ids);
}

void TFmPeople::FocusName() {
    // isVisible is false while the editor itself is not yet on screen, but isHidden tells whether
    // the box was hidden on purpose. Under ShowNames 3 it was, and the focus stays where it is.
    if (EdFullName->isVisible() || !EdFullName->isHidden()) EdFullName->setFocus();
}

void TFmPeople::ShowContactOfSameKind(qint64 Id) {
    if (FormFactory) FormFactory->ShowPerson(Id);
}

QStringList TFmPeople::NamePanelChanges() {
    QStringList changes;
    // The flag alone would miss a full name that has been split or composed since, so the text is
    // compared with the loaded one too.
    if (EdFullName->isModified() || IsNameChanged()) changes << NameBoxChange(LbName, EdFullName->text());
    for (const auto& [label, box] : {std::pair{LbTitle, EdTitle}, std::pair{LbGivenName, EdGivenname},
                                     std::pair{LbMidname, EdMidName}, std::pair{LbSurname, EdSurname}})
        if (box->isModified()) changes << NameBoxChange(label, box->text());
    if (EdNotes->document()->isModified()) changes << NameBoxChange(LbNotes, EdNotes->toPlainText());
    return changes;
}

void TFmPeople::showEvent(QShowEvent* event) {
    TFmPeopleBase::showEvent(event);
    // The preference is read at each showing, not once in the constructor.
    if (EditorPreferences().AutoComplete) GetAutoCompleteManager(ConnectedPredefinedData()).AttachEdit(QStringLiteral("Title"), EdTitle);
}
