/*
 * Fills the upper panel of a people editor with a company's name and notes, and moves them between
 * the two boxes and the stored record. LoadRecord sets both boxes and clears their modified flags;
 * from then on the flags tell IsRecordModified and NamePanelChanges what was edited, while
 * IsNameChanged compares with the loaded name. UpdateRecord and InsertRecord write the boxes back
 * and leave the company's initial in Initial, which AddInitialToNavigator reads, so it has to run
 * after one of them. Calls to the navigator and other windows go through FormFactory and are
 * skipped when there is none.
 */
#include "FormCompany.h"

#include "EditAids.h"
#include "IntfEditorForms.h"
#include "RelationshipTabs.h"
#include "base/Messages.h"
#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/NameSplit.h"
#include "data/IntfDataModule.h"
#include "settings/PreferenceFont.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TFmCompany::TFmCompany(QWidget* parent) : TFmPeopleBase(parent) {
    setObjectName(QStringLiteral("FmCompany"));
    setWindowTitle(TranslateText(QStringLiteral("Edit Company")));
    const TPreferences& prefs = EditorPreferences();

    LbName = new QLabel(TranslateText(QStringLiteral("Name:")), Panel1);
    LbName->setObjectName(QStringLiteral("LbName"));
    EdFullName = new QLineEdit(Panel1);
    EdFullName->setObjectName(QStringLiteral("EdFullName"));
    lbNotes = new QLabel(TranslateText(QStringLiteral("Notes:")), Panel1);
    lbNotes->setObjectName(QStringLiteral("lbNotes"));
    EdNotes = new QPlainTextEdit(Panel1);
    EdNotes->setObjectName(QStringLiteral("EdNotes"));
    // Tab moves on to the next control instead of typing a tab character into the notes.
    EdNotes->setTabChangesFocus(true);
    if (!prefs.FieldValueFontName.isEmpty()) {
        EdFullName->setFont(QFont(ShownFontFamily(prefs.FieldValueFontName)));
        EdNotes->setFont(QFont(ShownFontFamily(prefs.FieldValueFontName)));
    }
    // Both boxes send their events through eventFilter, which has to see the focus leave them.
    EdFullName->installEventFilter(this);
    EdNotes->installEventFilter(this);

    LbName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The boxes are placed by ArrangeNameControls whenever the panel's width changes.
    Panel1->setFixedHeight(2 + NameRowHeight(EdFullName) + 1 + 79 + 4);
    // ArrangeNameControls hides LbName in the compact layout, so the caption has to appear in the
    // box itself.
    if (prefs.CompactUI) new TInTextBoxLabel(this, TranslateText(QStringLiteral("Name")), EdFullName);
    if (prefs.HideContactsCompany) Links()->HideContactsTab();
    ArrangeNameControls();
}

// The event is only observed here: it still goes on to the base class, and the box handles losing
// the focus as usual.
bool TFmCompany::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == EdFullName || watched == EdNotes)) MarkModifiedIfChanged();
    return TFmPeopleBase::eventFilter(watched, event);
}

// Compares texts, not flags: a name that was changed and then typed back counts as unchanged.
bool TFmCompany::IsNameChanged() { return EdFullName->text() != LoadedName; }

QString TFmCompany::GetContactName() { return EdFullName->text(); }

void TFmCompany::AddDefaultSections() {
    for (const QString& name : SectionNamesOf(EditorPreferences().CompanySections)) AddPredefinedSection(name);
}

void TFmCompany::LoadRecord() {
    EdFullName->setText(PeopleField(QStringLiteral("FullName")));
    EdNotes->setPlainText(PeopleField(QStringLiteral("Notes")));
    ClearModified();
}

// Goes by the edit flags, so a name retyped to its old text still counts as modified here,
// although IsNameChanged says no.
bool TFmCompany::IsRecordModified() { return EdFullName->isModified() || EdNotes->document()->isModified(); }

bool TFmCompany::HasName() { return !IsNoName(EdFullName->text()); }

void TFmCompany::ShowStoredName() { ShowStoredText(EdFullName, StoredFullName(EdFullName->text())); }

void TFmCompany::UpdateRecord() {
    // A company's initial always comes from its name.
    Initial = GetNameInitial(EdFullName->text());
    Data->ContactData().UpdateCompany(TContactId(ContactId), EdFullName->text(), EdNotes->toPlainText(), Initial);
}

void TFmCompany::InsertRecord() {
    Initial = GetNameInitial(EdFullName->text());
    // The id that the insert returns becomes the form's contact id, the one UpdateRecord
    // addresses.
    SetContactId(Data->ContactData().InsertCompany(EdFullName->text(), Initial, EdNotes->toPlainText()).Value);
}

void TFmCompany::ClearModified() {
    EdFullName->setModified(false);
    EdNotes->document()->setModified(false);
}

void TFmCompany::UpdateNavigatorItem(const QString& Text, qint64 Id) {
    if (FormFactory) FormFactory->UpdateCompaniesListItem(Text, IsNewContact, Id);
}

void TFmCompany::ArrangeNameControls() {
    // Before the constructor has made the labels there is nothing to place, and the lines below
    // use the controls without a check.
    if (!LbName) return;
    const bool compact = EditorPreferences().CompactUI;
    const int W = Panel1->width();
    const int row = NameRowHeight(EdFullName);
    const int notesTop = 2 + row + 1;
    // Takes what the fixed panel height leaves: with a name row of 21 the panel is 2 + 21 + 1 + 79
    // + 4 = 107 high, the notes start at 24 and get 107 - 24 - 4 = 79.
    const int notesHeight = Panel1->height() - notesTop - 4;
    LbName->setVisible(!compact);
    lbNotes->setVisible(!compact);
    if (compact) {
        // In a panel narrower than the two margins the width stays at 0: W = 5 would otherwise
        // give -3.
        EdFullName->setGeometry(4, 2, qMax(W - 4 - 4, 0), row);
        EdNotes->setGeometry(4, notesTop, qMax(W - 4 - 4, 0), notesHeight);
        return;
    }
    const int column = LabelColumnRight({LbName, lbNotes});
    PlaceLabel(LbName, column, 2, row);
    PlaceLabel(lbNotes, column, notesTop, lbNotes->sizeHint().height());
    // With column 60 and W 300 the box starts at 62 and is 236 wide, so it ends at 298, 2 short of
    // the panel's edge.
    EdFullName->setGeometry(column + 2, 2, qMax(W - column - 2 - 2, 0), row);
    EdNotes->setGeometry(column + 2, notesTop, qMax(W - column - 2 - 2, 0), notesHeight);
}

void TFmCompany::AddInitialToNavigator() {
    if (FormFactory) FormFactory->AddCompaniesInitial(Initial);
}

void TFmCompany::ChooseNewContactCategories() {
    if (!FormFactory) return;
    QString ids;
    FormFactory->DefineContactCategories(true, ids, CategoryDialogId());
    NewContactCategories = CategoryIdsFromText(ids);
}

void TFmCompany::FocusName() { EdFullName->setFocus(); }

void TFmCompany::ShowContactOfSameKind(qint64 Id) {
    if (FormFactory) FormFactory->ShowCompany(Id);
}

QStringList TFmCompany::NamePanelChanges() {
    QStringList changes;
    // QLineEdit drops its modified flag when code sets the text, so the comparison with the loaded
    // name also reports a name that was not typed.
    if (EdFullName->isModified() || IsNameChanged()) changes << NameBoxChange(LbName, EdFullName->text());
    if (EdNotes->document()->isModified()) changes << NameBoxChange(lbNotes, EdNotes->toPlainText());
    return changes;
}
