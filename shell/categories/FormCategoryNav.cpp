/*
 * Turns a choice in a category panel into a listing of its contacts. The tree's events arrive in
 * the shared base class, which picks a plain or a recursive listing; the people and companies
 * classes pass it to the form factory and remember it in their own pair of settings. A recursive
 * listing fills CategoryIds just before the call and empties it afterwards. Without a factory
 * nothing is listed, and without StationSettings nothing is styled or remembered.
 */
#include "categories/FormCategoryNav.h"

#include "categories/CheckTreeView.h"
#include "forms/IntfFormFactory.h"
#include "settings/GlobalVar.h"
#include "settings/PreferenceFont.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Takes the node itself, then each branch in full: 5 with children 8 and 6, where 8 has child 9,
// gives 5, 8, 9, 6.
void CollectIds(const QTreeWidgetItem* node, QStringList& ids) {
    ids << QString::number(TFmTreeBase::NodeId(node));
    for (int i = 0; i < node->childCount(); ++i) CollectIds(node->child(i), ids);
}

// The colour and font a panel is made with.
void StylePanel(TFmTreeBase& panel, TColor colour) {
    if (!StationSettings) return;
    panel.SetTreeColor(colour);
    const QString fontName = StationSettings->GetCategoryFontName();
    if (fontName.isEmpty()) return;
    // Starting from the tree's present font and replacing just the family keeps its size and
    // style.
    QFont font = panel.TheTree->font();
    font.setFamily(ShownFontFamily(fontName));
    panel.TheTree->setFont(font);
}

} // namespace

TFmCategoryNavBase::TFmCategoryNavBase(QWidget* parent) : TFmTreeBase(parent) {
    setWindowTitle(QStringLiteral("Categories"));
    setProperty("Tag", 10);
    setProperty("HelpFile", QStringLiteral("w_categories.htm"));
    TheTree->SetReadOnly(true);
    TheTree->OnSelectionChange = [this] { TheTreeSelectionChange(); };
    TheTree->OnMouseDown = [this](Qt::MouseButton button, const QPoint&) { TheTreeMouseDown(button); };
    A_AddContact = new QAction(QStringLiteral("Add Contact"), this);
    A_AddContact->setObjectName(QStringLiteral("A_AddContact"));
    A_AddContact->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // Both panels use Ctrl+N. Limiting the shortcut to the panel with the focus keeps the two from
    // clashing and decides which kind of contact is made.
    A_AddContact->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(A_AddContact, &QAction::triggered, this, [this] { NewContact(); });
    addAction(A_AddContact);
}

// A panel is no dialog to leave with Escape.
void TFmCategoryNavBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    TFmTreeBase::keyPressEvent(event);
}

void TFmCategoryNavBase::CollectSelectedIds() {
    CategoryIds.clear();
    // With id 0 the list stays empty, and the recursive listing is called with no ids.
    if (SelectedCategoryId() == 0) return;
    CollectIds(TheTree->currentItem(), CategoryIds);
}

void TFmCategoryNavBase::ListRecursively() {
    CollectSelectedIds();
    ListCategoryRecursive();
    // The ids are valid only during the call above; code that needs them later must take a copy.
    CategoryIds.clear();
}

void TFmCategoryNavBase::TheTreeSelectionChange() {
    if (StationSettings && StationSettings->RecursiveCategoryListing) {
        ListRecursively();
        return;
    }
    // ListCategory reads the selection after the waiting events have run, so if one of them moves
    // it, the newer category is listed.
    QCoreApplication::processEvents();
    ListCategory();
}

void TFmCategoryNavBase::TheTreeMouseDown(Qt::MouseButton Button) {
    // The tree selects the node of a right click by code, which raises no selection change, so the
    // listing has to start here. A right click on empty space lists the current category again.
    if (Button == Qt::RightButton) ListRecursively();
}

void TFmCategoryNavBase::SelectCategory(bool Recursive, qint64 CategoryId) {
    // The node must be selected before listing, because both listings read the tree's selection
    // and not CategoryId.
    SelectNodeById(CategoryId);
    MarkCategory(CategoryId);
    if (Recursive) ListRecursively();
    else ListCategory();
}

void TFmCategoryNavBase::Remember(qint64& Category, bool& Recursive, bool ListedRecursively) const {
    // With CatEnabled off the settings keep the category stored earlier.
    if (!StationSettings || !StationSettings->CatEnabled) return;
    Category = SelectedCategoryId();
    Recursive = ListedRecursively;
}

TFmCategoryNavPeople::TFmCategoryNavPeople(QWidget* parent) : TFmCategoryNavBase(parent) {
    // The two panels side by side are told apart by their captions.
    setWindowTitle(QStringLiteral("People Categories"));
    if (StationSettings) StylePanel(*this, StationSettings->PeopleNavColor);
}

void TFmCategoryNavPeople::NewContact() {
    if (FormFactory) FormFactory->ShowPerson(-1);
}

void TFmCategoryNavPeople::ListCategory() {
    if (FormFactory) FormFactory->ShowPeopleList(SelectedCategoryId());
    if (StationSettings) Remember(StationSettings->Cat1, StationSettings->Cat1r, false);
}

void TFmCategoryNavPeople::ListCategoryRecursive() {
    if (FormFactory) FormFactory->ShowPeopleListByCategories(CategoryIds);
    // Remembering comes after the listing, so an exception from the factory leaves the old values.
    // Category 12 listed this way gives Cat1 = 12 and Cat1r = true; ListCategory would store
    // false.
    if (StationSettings) Remember(StationSettings->Cat1, StationSettings->Cat1r, true);
}

TFmCategoryNavCompany::TFmCategoryNavCompany(QWidget* parent) : TFmCategoryNavBase(parent) {
    setWindowTitle(QStringLiteral("Companies Categories"));
    if (StationSettings) StylePanel(*this, StationSettings->CompaniesNavColor);
}

void TFmCategoryNavCompany::NewContact() {
    if (FormFactory) FormFactory->ShowCompany(-1);
}

void TFmCategoryNavCompany::ListCategory() {
    if (FormFactory) FormFactory->ShowCompaniesList(SelectedCategoryId());
    if (StationSettings) Remember(StationSettings->Cat2, StationSettings->Cat2r, false);
}

void TFmCategoryNavCompany::ListCategoryRecursive() {
    // Works as in the people panel, but with Cat2 and Cat2r, so the two panels remember their
    // categories independently.
    if (FormFactory) FormFactory->ShowCompaniesListByCategories(CategoryIds);
    if (StationSettings) Remember(StationSettings->Cat2, StationSettings->Cat2r, true);
}
