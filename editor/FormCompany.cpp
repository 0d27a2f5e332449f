#include "FormCompany.h"

#include "DmG.h"
#include "IntfFormFactory.h"

#include <QEvent>
#include <QGridLayout>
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
    EdNotes->setTabChangesFocus(true);
    EdNotes->setFixedHeight(79);
    if (!prefs.FieldValueFontName.isEmpty()) {
        EdFullName->setFont(QFont(prefs.FieldValueFontName));
        EdNotes->setFont(QFont(prefs.FieldValueFontName));
    }
    EdFullName->installEventFilter(this);
    EdNotes->installEventFilter(this);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->addWidget(LbName, 0, 0, Qt::AlignRight);
    grid->addWidget(EdFullName, 0, 1);
    grid->addWidget(lbNotes, 1, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(EdNotes, 1, 1);
    if (prefs.CompactUI) EdFullName->setPlaceholderText(TranslateText(QStringLiteral("Name")));
    ArrangeNameControls();
}

bool TFmCompany::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == EdFullName || watched == EdNotes)) MarkModifiedIfChanged();
    return TFmPeopleBase::eventFilter(watched, event);
}

bool TFmCompany::IsNameChanged() { return EdFullName->text() != LoadedName; }

QString TFmCompany::GetContactName() { return EdFullName->text(); }

void TFmCompany::AddDefaultSections() {
    const QString list = EditorPreferences().CompanySections;
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) AddPredefinedSection(name);
}

void TFmCompany::LoadRecord() {
    EdFullName->setText(PeopleField(QStringLiteral("FullName")));
    EdNotes->setPlainText(PeopleField(QStringLiteral("Notes")));
    ClearModified();
}

bool TFmCompany::IsRecordModified() { return EdFullName->isModified() || EdNotes->document()->isModified(); }

bool TFmCompany::HasName() { return !EdFullName->text().isEmpty(); }

void TFmCompany::UpdateRecord() {
    // A company's initial always comes from its name.
    Initial = GetNameInitial(EdFullName->text());
    GDm->ExecSql(QStringLiteral("update people set FullName=?, Notes=?, Initial=? where id=?"),
                 {EdFullName->text(), EdNotes->toPlainText(), Initial, ContactId});
}

void TFmCompany::InsertRecord() {
    Initial = GetNameInitial(EdFullName->text());
    SetContactId(GDm->InsertCompany(EdFullName->text(), Initial, EdNotes->toPlainText()).Value);
}

void TFmCompany::ClearModified() {
    EdFullName->setModified(false);
    EdNotes->document()->setModified(false);
}

void TFmCompany::UpdateNavigatorItem(const QString& Text, qint64 Id) {
    if (FormFactory) FormFactory->UpdateCompaniesListItem(Text, IsNewContact, Id);
}

void TFmCompany::ArrangeNameControls() {
    if (!LbName) return;
    const bool compact = EditorPreferences().CompactUI;
    LbName->setVisible(!compact);
    lbNotes->setVisible(!compact);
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
