/*
 * Shows a grid of initials and passes a clicked one to the form factory, which opens the matching
 * list of people or, in the company variant, of companies. Build makes the widgets, then
 * FormCreate fills the grid and connects it. The Ready flag is off while the grid is filled or
 * rebuilt, so a selection reported meanwhile opens no list.
 */
#include "lists/FormInitial.h"

#include "lists/InitialGrid.h"
#include "forms/IntfFormFactory.h"
#include "data/IntfContactLists.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QVBoxLayout>

TFmInitial::TFmInitial(QWidget* parent) : TFmInitial(parent, true) { FormCreate(); }

// Only builds the widgets; the unnamed bool merely selects this overload. FormCreate is left to
// the outermost constructor, because virtual calls made while a base class is being constructed do
// not reach the derived class.
TFmInitial::TFmInitial(QWidget* parent, bool) : QWidget(parent) { Build(); }

void TFmInitial::Build() {
    setWindowTitle(QStringLiteral("Initials"));
    setProperty("HelpFile", QStringLiteral("w_Initials.htm"));
    setProperty("Tag", 10);
    resize(149, 196);
    QFont f(ShownFontFamily(QStringLiteral("Arial")));
    f.setPixelSize(13);
    setFont(f);
    setWindowOpacity(220.0 / 255.0);
    // Closing frees the window, whereas hiding keeps it for the next use.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    InitialGrid1 = new TInitialGrid(this);
    InitialGrid1->setObjectName(QStringLiteral("InitialGrid1"));
    QPalette p = InitialGrid1->palette();
    p.setColor(QPalette::Base, Qt::white);
    InitialGrid1->setPalette(p);
    InitialGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(InitialGrid1);

    A_AddContact = new QAction(QStringLiteral("Add Contact"), this);
    A_AddContact->setObjectName(QStringLiteral("A_AddContact"));
    A_AddContact->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Ctrl+N reacts only while the focus is in this window or one of its children.
    A_AddContact->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_AddContact);
    connect(A_AddContact, &QAction::triggered, this, [this] { NewContact(); });
}

void TFmInitial::FormCreate() {
    PrepareInitials();
    RefreshInitials();
    InitialGrid1->OnInitialSelected = [this](QObject* sender, const QString& initial) {
        InitialClicked(sender, initial);
    };
    Ready = true;
}

void TFmInitial::SetContactLists(IContactLists* Lists_) {
    if (Lists_ == Lists) return;
    Lists = Lists_;
    // The earlier state is put back instead of plain true, so a call made before FormCreate has
    // finished does not switch selection on too soon.
    const bool ready = Ready;
    Ready = false;
    RefreshInitials();
    Ready = ready;
}

// Without contact lists the grid keeps the letters it has and is only rebuilt.
void TFmInitial::RefreshInitials() {
    if (Lists) {
        QStringList letters;
        Lists->GetInitials(letters, IsCompany());
        InitialGrid1->SetLetters(letters);
    }
    InitialGrid1->Rebuild();
}

// Returns false and leaves the grid untouched when the letter is already there.
bool TFmInitial::AddInitial(const QString& Initial) {
    if (InitialGrid1->HasLetter(Initial)) return false;
    Ready = false;
    InitialGrid1->AddLetter(Initial);
    InitialGrid1->Rebuild();
    Ready = true;
    return true;
}

void TFmInitial::InitialClicked(QObject*, const QString& Initial) {
    SelectInitial(Initial);
    hide();
}

void TFmInitial::SelectInitial(const QString& Initial) {
    if (Ready && FormFactory) FormFactory->ShowPeopleListByInitial(Initial);
}

void TFmInitial::NewContact() {
    if (FormFactory) FormFactory->ShowPerson(-1);
}

TFmInitialCompany::TFmInitialCompany(QWidget* parent) : TFmInitial(parent, true) {
    FormCreate();
}

void TFmInitialCompany::SelectInitial(const QString& Initial) {
    if (Ready && FormFactory) FormFactory->ShowCompaniesListByInitial(Initial);
}

void TFmInitialCompany::NewContact() {
    if (FormFactory) FormFactory->ShowCompany(-1);
}
