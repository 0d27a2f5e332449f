#include "FormPeople.h"

#include "DmG.h"
#include "GlobalVar.h"
#include "IntfFormFactory.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString TrimLeftControlChars(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].unicode() <= 0x20) ++begin;
    return text.mid(begin);
}

} // namespace

QString ComposePersonName(const QString& GivenName, const QString& MidName, const QString& Surname) {
    // Trimmed as a whole, so that a missing given name leaves no leading blank.
    return TrimLowChars(TrimLowChars(GivenName) + u' ' +
                            TrimLeftControlChars(TrimLowChars(MidName) + u' ') + TrimLowChars(Surname));
}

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
        if (!font.isEmpty()) edit->setFont(QFont(font));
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
    EdNotes->setTabChangesFocus(true);
    EdNotes->setFixedHeight(56);
    EdNotes->installEventFilter(this);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(1);
    const int nameRow = prefs.ShowNames == 3 ? 1 : 0;
    const int partsRow = prefs.ShowNames == 3 ? 0 : 1;
    grid->addWidget(LbName, nameRow, 0);
    grid->addWidget(EdFullName, nameRow, 1, 1, 3);
    grid->addWidget(LbTitle, nameRow, 4);
    grid->addWidget(EdTitle, nameRow, 5);
    grid->addWidget(LbGivenName, partsRow, 0);
    grid->addWidget(EdGivenname, partsRow, 1);
    grid->addWidget(LbMidname, partsRow, 2);
    grid->addWidget(EdMidName, partsRow, 3);
    grid->addWidget(LbSurname, partsRow, 4);
    grid->addWidget(EdSurname, partsRow, 5);
    grid->addWidget(LbNotes, 2, 0, Qt::AlignTop);
    grid->addWidget(EdNotes, 2, 1, 1, 5);

    const bool partsShown = prefs.ShowNames > 0;
    for (QWidget* w : {static_cast<QWidget*>(LbGivenName), static_cast<QWidget*>(EdGivenname),
                       static_cast<QWidget*>(LbMidname), static_cast<QWidget*>(EdMidName),
                       static_cast<QWidget*>(LbSurname), static_cast<QWidget*>(EdSurname)})
        w->setVisible(partsShown);
    if (prefs.ShowNames == 2)
        for (QLineEdit* e : {EdGivenname, EdMidName, EdSurname}) e->setFocusPolicy(Qt::ClickFocus);
    if (prefs.ShowNames == 3) {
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
        EdFullName->setPlaceholderText(TranslateText(QStringLiteral("Name")));
        EdTitle->setPlaceholderText(TranslateText(QStringLiteral("Title")));
        EdSurname->setPlaceholderText(TranslateText(QStringLiteral("Surname")));
        EdGivenname->setPlaceholderText(TranslateText(QStringLiteral("Given Name")));
        EdMidName->setPlaceholderText(TranslateText(QStringLiteral("Mid. Name")));
    }
    ArrangeNameControls();

    auto* changeName = new QAction(TranslateText(QStringLiteral("Amend full name")), this);
    changeName->setObjectName(QStringLiteral("A_ChangeName"));
    changeName->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C));
    changeName->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(changeName);
    connect(changeName, &QAction::triggered, this, &TFmPeople::ChangeName);
}

bool TFmPeople::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == EdFullName) SplitFullName();
        else if (watched == EdGivenname || watched == EdMidName || watched == EdSurname) ComposeFullName();
        if (watched == EdFullName || watched == EdGivenname || watched == EdMidName || watched == EdSurname ||
            watched == EdTitle || watched == EdNotes)
            MarkModifiedIfChanged();
    }
    return TFmPeopleBase::eventFilter(watched, event);
}

void TFmPeople::SplitFullName() {
    if (!EdFullName->isModified() || EdFullName->text().isEmpty()) return;
    const TNameParts parts = GDm->SplitName(EdFullName->text());
    EdSurname->setText(parts.Surname);
    EdGivenname->setText(parts.GivenName);
    EdMidName->setText(parts.MidName);
    EdSurname->setModified(true);
    EdFullName->setModified(false);
}

void TFmPeople::ComposeFullName() {
    // A stored person's full name is never rebuilt from its parts.
    if (!IsNewContact) return;
    EdFullName->setText(ComposePersonName(EdGivenname->text(), EdMidName->text(), EdSurname->text()));
}

void TFmPeople::ChangeName() {
    QString name = EdFullName->text();
    if (!Prompter().InputQuery(TranslateText(QStringLiteral("Change full name")), QString(), name, false)) return;
    EdFullName->setText(name);
    EdFullName->setModified(true);
}

bool TFmPeople::IsNameChanged() { return EdFullName->text() != LoadedName; }

QString TFmPeople::GetContactName() { return EdFullName->text(); }

void TFmPeople::AddDefaultSections() {
    const QString list = EditorPreferences().PersonSections;
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) AddPredefinedSection(name);
}

void TFmPeople::LoadRecord() {
    EdFullName->setText(PeopleField(QStringLiteral("FullName")));
    EdTitle->setText(PeopleField(QStringLiteral("Title")));
    EdGivenname->setText(PeopleField(QStringLiteral("GivenName")));
    EdMidName->setText(PeopleField(QStringLiteral("MidName")));
    EdSurname->setText(PeopleField(QStringLiteral("Surname")));
    EdNotes->setPlainText(PeopleField(QStringLiteral("Notes")));
    ClearModified();
}

bool TFmPeople::IsRecordModified() {
    return EdFullName->isModified() || EdTitle->isModified() || EdGivenname->isModified() ||
           EdMidName->isModified() || EdSurname->isModified() || EdNotes->document()->isModified();
}

bool TFmPeople::HasName() { return !EdFullName->text().isEmpty(); }

void TFmPeople::ComputeInitial() {
    if (EditorPreferences().ShowNames != 3) SplitFullName();
    Initial = GetNameInitial(EditorPreferences().ListBySurname ? EdSurname->text() : EdFullName->text());
}

void TFmPeople::UpdateRecord() {
    ComputeInitial();
    GDm->ExecSql(QStringLiteral("update people set FullName=?, SurName=?, GivenName=?, MidName=?, Title=?, Notes=?, "
                                "Initial=? where id=?"),
                 {EdFullName->text(), EdSurname->text(), EdGivenname->text(), EdMidName->text(), EdTitle->text(),
                  EdNotes->toPlainText(), Initial, ContactId});
}

void TFmPeople::InsertRecord() {
    ComputeInitial();
    SetContactId(GDm->InsertPerson(EdFullName->text(), EdSurname->text(), EdGivenname->text(), EdMidName->text(),
                                   Initial, EdTitle->text(), EdNotes->toPlainText())
                     .Value);
}

void TFmPeople::ClearModified() {
    for (QLineEdit* e : {EdFullName, EdTitle, EdGivenname, EdMidName, EdSurname}) e->setModified(false);
    EdNotes->document()->setModified(false);
}

void TFmPeople::UpdateNavigatorItem(const QString& Text, qint64 Id) {
    if (!FormFactory) return;
    if (EditorPreferences().ListBySurname)
        FormFactory->UpdatePeopleListItem(EdSurname->text() + QStringLiteral(", ") + EdGivenname->text(),
                                          IsNewContact, Id);
    else
        FormFactory->UpdatePeopleListItem(Text, IsNewContact, Id);
}

void TFmPeople::ArrangeNameControls() {
    if (!LbName) return;
    const bool compact = EditorPreferences().CompactUI;
    LbName->setVisible(!compact && EditorPreferences().ShowNames != 3);
    LbTitle->setVisible(!compact);
    LbNotes->setVisible(!compact);
    if (compact)
        for (QLabel* l : {LbGivenName, LbMidname, LbSurname}) l->setVisible(false);
}

void TFmPeople::ChooseNewContactCategories() {
    if (!FormFactory) return;
    QString ids;
    FormFactory->DefineContactCategories(false, ids, CategoryDialogId());
    NewContactCategories = CategoryIdsFromText(ids);
}

void TFmPeople::FocusName() {
    if (EdFullName->isVisible() || !EdFullName->isHidden()) EdFullName->setFocus();
}

void TFmPeople::ShowContactOfSameKind(qint64 Id) {
    if (FormFactory) FormFactory->ShowPerson(Id);
}
