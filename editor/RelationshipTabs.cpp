/*
 * Fills and runs three link lists of a contact editor: two for links that start at its contact and
 * one for links that point to it. The constructor makes the actions, then their menus, then the
 * tab pages; afterwards a TTab value picks the list, the query and the link direction for a
 * command. List items carry the other contact's id and the bare relationship text, and the
 * commands work from these rather than from the text shown. Linking, renaming and breaking write
 * to the store, refill the list from it and then tell the form factory which two contacts are
 * concerned. The contact id is read from the editor at each use, so the lists must be loaded again
 * once the editor holds another contact.
 */
#include "RelationshipTabs.h"

#include "FormPeopleBase.h"
#include "IntfEditorForms.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/IntfDataModule.h"
#include "data/MailingStore.h"
#include "db/DatabaseErrors.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The data kept behind each item's text: the other contact's id here, the undecorated relationship
// below. Rename and break pass that relationship back to the store, so it must stay exactly as
// loaded.
constexpr int kIdRole = Qt::UserRole;
constexpr int kRelationshipRole = Qt::UserRole + 1;

// The English text doubles as the key for TranslateText, so changing a message here also changes
// what is looked up.
void Inform(const char* text) {
    ShowMessageDlg(TranslateText(QString::fromLatin1(text)), TMsgDlgType::mtInformation, mbOK);
}

// Untranslated captions, shared by the tab titles and the command button; callers pass them
// through TranslateText themselves.
const char* CaptionOf(TRelationshipTabs::TTab Tab) {
    switch (Tab) {
    case TRelationshipTabs::TTab::Companies: return "Companies";
    case TRelationshipTabs::TTab::Contacts: return "Contacts";
    case TRelationshipTabs::TTab::Associated: return "Associated";
    }
    return "";
}

} // namespace

TRelationshipTabs::TRelationshipTabs(TFmPeopleBase& Editor_, QTabWidget* Pages_, QToolButton* BnTab_,
                                     QAction* AddField_)
    : QObject(&Editor_), Editor(Editor_), Pages(Pages_), BnTab(BnTab_), AddField(AddField_) {
    // The Companies actions get their final keys here. Those of the other two tabs start without
    // any, and SetKeys gives them theirs, so all actions must exist before it runs.
    A_EditCompany = MakeAction("A_EditCompany", "Edit Company", "Edit current company in the list",
                               QKeySequence(Qt::CTRL | Qt::Key_O));
    A_LinkCompany = MakeAction("A_LinkCompany", "Link Company", "Link current company in the companies list",
                               QKeySequence(Qt::CTRL | Qt::Key_L));
    A_BreakLink = MakeAction("A_BreakLink", "Break", "Break link", QKeySequence(Qt::CTRL | Qt::Key_B));
    A_Relationship = MakeAction("A_Relationship", "Relationship", "Relationship", QKeySequence(Qt::CTRL | Qt::Key_R));
    A_EditContact = MakeAction("A_EditContact", "Edit Contact", "Edit current contact in the list", {});
    A_LinkPeoplePeople = MakeAction("A_LinkPeoplePeople", "Link Contact", "Link current contact in the people list",
                                    {});
    A_BreakPeoplePeople = MakeAction("A_BreakPeoplePeople", "Break", "Break link", {});
    A_RelationshipPeoplePeople = MakeAction("A_RelationshipPeoplePeople", "Relationship", "Relationship", {});
    A_EditAssociated = MakeAction("A_EditAssociated", "Edit Associated", "Edit current associated in the list", {});
    A_SelectedPeople = MakeAction("A_SelectedPeople", "Link Selected People",
                                  "Link selected contacts in the people list", {});
    A_BreakAssociatedLink = MakeAction("A_BreakAssociatedLink", "Break", "Break link", {});
    A_Association = MakeAction("A_Association", "Relationship", "Relationship", {});
    SetKeys(TKeys::ShiftCtrl);

    connect(A_EditCompany, &QAction::triggered, this, [this] { EditLinked(TTab::Companies); });
    connect(A_LinkCompany, &QAction::triggered, this, &TRelationshipTabs::LinkCompany);
    connect(A_BreakLink, &QAction::triggered, this, [this] { BreakLink(TTab::Companies); });
    connect(A_Relationship, &QAction::triggered, this, [this] { RenameLink(TTab::Companies); });
    connect(A_EditContact, &QAction::triggered, this, [this] { EditLinked(TTab::Contacts); });
    connect(A_LinkPeoplePeople, &QAction::triggered, this, &TRelationshipTabs::LinkContact);
    connect(A_BreakPeoplePeople, &QAction::triggered, this, [this] { BreakLink(TTab::Contacts); });
    connect(A_RelationshipPeoplePeople, &QAction::triggered, this, [this] { RenameLink(TTab::Contacts); });
    connect(A_EditAssociated, &QAction::triggered, this, [this] { EditLinked(TTab::Associated); });
    connect(A_SelectedPeople, &QAction::triggered, this, &TRelationshipTabs::LinkSelectedPeople);
    connect(A_BreakAssociatedLink, &QAction::triggered, this, [this] { BreakLink(TTab::Associated); });
    connect(A_Association, &QAction::triggered, this, [this] { RenameLink(TTab::Associated); });

    // Menus come before tabs because MakeTab connects each list to its finished menu; a menu made
    // later would still be null there.
    PmAssociates = MakeMenu("PmAssociates", {A_EditCompany, A_LinkCompany, A_BreakLink, A_Relationship});
    PmContacts = MakeMenu("PmContacts", {A_EditContact, A_LinkPeoplePeople, A_BreakPeoplePeople,
                                         A_RelationshipPeoplePeople});
    PmAssociated = MakeMenu("PmAssociated", {A_EditAssociated, A_SelectedPeople, A_BreakAssociatedLink,
                                             A_Association});

    TabAssociates = MakeTab(LstCompanies, "TabAssociates", "LstCompanies", TTab::Companies);
    TabContacts = MakeTab(LstPeople, "TabContacts", "LstPeople", TTab::Contacts);
    TabUp = MakeTab(LstUp, "TabUp", "LstUp", TTab::Associated);
    // Connected after the tabs are added, so adding them does not call UpdateTabButton. The
    // constructor does not call it either: the button takes its first state from an outside call
    // or the next tab change.
    connect(Pages, &QTabWidget::currentChanged, this, &TRelationshipTabs::UpdateTabButton);
}

QAction* TRelationshipTabs::MakeAction(const char* Name, const char* Caption, const char* Hint,
                                       const QKeySequence& Key) {
    auto* action = new QAction(TranslateText(QString::fromLatin1(Caption)), &Editor);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(TranslateText(QString::fromLatin1(Hint)));
    action->setShortcut(Key);
    // The key works while the focus is in this editor or one of its children, so several open
    // editors can use the same keys without a clash. That needs the action to be added to the
    // editor widget, as done next.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Editor.addAction(action);
    return action;
}

// Can be called again at any time to switch schemes; the Companies actions are not touched.
void TRelationshipTabs::SetKeys(TKeys Keys) {
    const bool alt = Keys == TKeys::Alt;
    const Qt::KeyboardModifiers contacts = alt ? Qt::AltModifier : Qt::ShiftModifier | Qt::ControlModifier;
    // With Alt the two tabs differ by modifier, Alt+O against Ctrl+Alt+O, and share their letters.
    // With Shift+Ctrl both have the same modifiers, so the letters must differ, O against Q;
    // otherwise Qt would find the key ambiguous and trigger neither action.
    const Qt::KeyboardModifiers associated =
        alt ? Qt::ControlModifier | Qt::AltModifier : Qt::ShiftModifier | Qt::ControlModifier;
    const struct {
        QAction* Action;
        Qt::KeyboardModifiers Modifiers;
        Qt::Key Key;
    } keys[] = {
        {A_EditContact, contacts, Qt::Key_O},
        {A_LinkPeoplePeople, contacts, Qt::Key_L},
        {A_BreakPeoplePeople, contacts, Qt::Key_B},
        {A_RelationshipPeoplePeople, contacts, Qt::Key_R},
        {A_EditAssociated, associated, alt ? Qt::Key_O : Qt::Key_Q},
        {A_SelectedPeople, associated, alt ? Qt::Key_L : Qt::Key_T},
        {A_BreakAssociatedLink, associated, alt ? Qt::Key_B : Qt::Key_X},
        {A_Association, associated, alt ? Qt::Key_R : Qt::Key_W},
    };
    // setShortcut replaces all keys of an action, so second keys from an earlier call go away here
    // and have to be added after this loop.
    for (const auto& key : keys) key.Action->setShortcut(QKeySequence(QKeyCombination(key.Modifiers, key.Key)));
    // Break and Relationship of the Contacts tab take the legacy edition's
    // Alt keys as well; its Alt+O and Alt+L stay the main window's Output
    // and Layouts menus.
    if (!alt)
        for (const auto& [action, key] : {std::pair{A_BreakPeoplePeople, Qt::Key_B},
                                          std::pair{A_RelationshipPeoplePeople, Qt::Key_R}})
            action->setShortcuts({action->shortcut(), QKeySequence(Qt::ALT | key)});
}

// The menu only refers to the actions, which belong to the editor; the same action therefore
// serves the menu and its shortcut, and disabling it affects both.
QMenu* TRelationshipTabs::MakeMenu(const char* Name, std::initializer_list<QAction*> Actions) {
    auto* menu = new QMenu(&Editor);
    menu->setObjectName(QString::fromLatin1(Name));
    for (QAction* action : Actions) menu->addAction(action);
    return menu;
}

// List is a reference to the member that receives the new widget, so List(Tab) finds it from then
// on. The list must stay a direct child of the page: FillList gets the tab's index through the
// list's parent.
QWidget* TRelationshipTabs::MakeTab(QListWidget*& List, const char* TabName, const char* ListName, TTab Tab) {
    auto* page = new QWidget(Pages);
    page->setObjectName(QString::fromLatin1(TabName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    List = new QListWidget(page);
    List->setObjectName(QString::fromLatin1(ListName));
    // Items are put in order as they are inserted, so positions follow the shown text and not the
    // order of the store's result.
    List->setSortingEnabled(true);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    List->installEventFilter(this);
    layout->addWidget(List);
    Pages->addTab(page, TranslateText(QString::fromLatin1(CaptionOf(Tab))));
    QMenu* menu = Tab == TTab::Companies ? PmAssociates : Tab == TTab::Contacts ? PmContacts : PmAssociated;
    QListWidget* list = List;
    // For a scroll area Qt reports the position in viewport coordinates, so it is mapped from the
    // viewport and not from the list.
    connect(List, &QWidget::customContextMenuRequested, menu,
            [menu, list](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this, Tab] { EditLinked(Tab); });
    // Qt sends a click before a double-click, so opening a contact by mouse also passes through
    // FollowInQuickView first.
    connect(List, &QListWidget::itemClicked, this, &TRelationshipTabs::FollowInQuickView);
    return page;
}

// Makes both the main Return key and the keypad's Enter open the linked contact. Returning true
// stops the key there, so neither the list nor its parent windows act on it as well.
bool TRelationshipTabs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (TTab tab : {TTab::Companies, TTab::Contacts, TTab::Associated})
                if (watched == List(tab)) {
                    EditLinked(tab);
                    return true;
                }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Null is returned only for a value outside the enum; callers use the result without a check.
QListWidget* TRelationshipTabs::List(TTab Tab) const {
    switch (Tab) {
    case TTab::Companies: return LstCompanies;
    case TTab::Contacts: return LstPeople;
    case TTab::Associated: return LstUp;
    }
    return nullptr;
}

// A null item gives 0. This differs from the -1 with which the link commands mark that nothing is
// chosen.
qint64 TRelationshipTabs::ItemId(const QListWidgetItem* Item) { return Item ? Item->data(kIdRole).toLongLong() : 0; }

QString TRelationshipTabs::ItemRelationship(const QListWidgetItem* Item) {
    return Item ? Item->data(kRelationshipRole).toString() : QString();
}

// ---- Loading

void TRelationshipTabs::LoadAllLinks() {
    LoadCompanyLinks();
    LoadContactLinks();
    LoadAssociatedLinks();
}

void TRelationshipTabs::LoadCompanyLinks() { FillList(TTab::Companies); }
void TRelationshipTabs::LoadContactLinks() { FillList(TTab::Contacts); }
void TRelationshipTabs::LoadAssociatedLinks() { FillList(TTab::Associated); }

void TRelationshipTabs::Reload(TTab Tab) { FillList(Tab); }

void TRelationshipTabs::TellLinkChanged(qint64 OtherId) {
    if (Editor.FormFactory) Editor.FormFactory->ContactLinksChanged(&Editor, Editor.ContactId, OtherId);
}

// Dereferences the data module unchecked, so a caller must know that it is there. LinkCompany and
// LinkContact test it before they call.
IRelationships& TRelationshipTabs::Store() const { return Editor.Data->Relationships(); }

void TRelationshipTabs::FillList(TTab Tab) {
    QListWidget* list = List(Tab);
    // Clearing deletes the items, so pointers to them are invalid afterwards; commands copy the id
    // and relationship they still need before a reload. It also comes before the checks below, so
    // an unsaved contact or a closed connection shows an empty list instead of the previous
    // contact's links.
    list->clear();
    QList<TRelationLink> links;
    if (Editor.Data && Editor.Data->Connection().Connected() && Editor.ContactId > 0) {
        IRelationships& links_ = Editor.Data->Relationships();
        const TContactId me(Editor.ContactId);
        // Associated asks for the links that end at this contact. The other two tabs ask for those
        // that start at it, and the flag separates companies from persons.
        links = Tab == TTab::Associated ? links_.LinksToContact(me) : links_.LinksFromContact(me, Tab == TTab::Companies);
    }
    for (const TRelationLink& link : std::as_const(links)) {
        QString text = link.FullName;
        // The brackets show the direction: a link from this contact reads "Smith  <Owner)", one
        // that points to it "Smith  (Owner>". As Associated mixes both kinds of contact, companies
        // get a leading "* " there. Links without a relationship show the name alone.
        if (Tab == TTab::Associated) {
            if (!link.Relationship.isEmpty()) text += QStringLiteral("  (") + link.Relationship + QLatin1Char('>');
            if (link.IsCompany) text.prepend(QStringLiteral("* "));
        } else if (!link.Relationship.isEmpty()) {
            text += QStringLiteral("  <") + link.Relationship + QLatin1Char(')');
        }
        // The item is completed before it is added, because the sorted list places it by its text
        // on insertion. From then on the list owns it.
        auto* item = new QListWidgetItem(text);
        item->setData(kIdRole, link.OtherId);
        item->setData(kRelationshipRole, link.Relationship);
        list->addItem(item);
    }
    const QString caption = QString::fromLatin1(CaptionOf(Tab));
    const int index = Pages->indexOf(list->parentWidget());
    // Three links give "Companies (3)", none the plain caption. With links, the text looked up for
    // translation includes the opening bracket, "Companies (".
    Pages->setTabText(index, links.isEmpty() ? TranslateText(caption)
                                             : TranslateText(caption + QStringLiteral(" (")) +
                                                   QString::number(links.size()) + QLatin1Char(')'));
}

// The page is hidden, not removed: its index stays valid, so FillList can go on filling it and
// setting its title.
void TRelationshipTabs::HideContactsTab() { Pages->setTabVisible(Pages->indexOf(TabContacts), false); }

// ---- The command button

void TRelationshipTabs::UpdateTabButton() {
    QWidget* page = Pages->currentWidget();
    // Whatever page is not one of the three link tabs counts as a details page, where AddField is
    // enabled and the button hidden.
    const bool details = page != TabAssociates && page != TabContacts && page != TabUp;
    AddField->setEnabled(details);
    BnTab->setVisible(!details);
    // Disabling the actions also silences their shortcuts, which would otherwise work in the whole
    // editor. This has to come before the enabling below: the menu stays attached while a details
    // page is shown, so on return to the same tab the old and the new menu are one.
    if (QMenu* old = BnTab->menu())
        for (QAction* action : old->actions()) action->setEnabled(false);
    if (details) return;
    TTab tab = page == TabAssociates ? TTab::Companies : page == TabContacts ? TTab::Contacts : TTab::Associated;
    QMenu* menu = tab == TTab::Companies ? PmAssociates : tab == TTab::Contacts ? PmContacts : PmAssociated;
    BnTab->setMenu(menu);
    BnTab->setPopupMode(QToolButton::InstantPopup);
    BnTab->setText(TranslateText(QString::fromLatin1(CaptionOf(tab))));
    for (QAction* action : menu->actions()) action->setEnabled(true);
    BnTab->setMinimumWidth(BnTab->fontMetrics().horizontalAdvance(BnTab->text()) + 25);
}

// ---- Commands

QListWidgetItem* TRelationshipTabs::ItemWithId(TTab Tab, qint64 Id) const {
    // Finds the first match only; one contact can be listed several times under different
    // relationships. The search covers the items as last loaded, not the database.
    QListWidget* list = List(Tab);
    for (int i = 0; i < list->count(); ++i)
        if (ItemId(list->item(i)) == Id) return list->item(i);
    return nullptr;
}

// The relationship must match exactly, including case, and an empty one matches only a link
// without a name.
QListWidgetItem* TRelationshipTabs::ItemWithLink(TTab Tab, qint64 Id, const QString& Relationship) const {
    QListWidget* list = List(Tab);
    for (int i = 0; i < list->count(); ++i)
        if (ItemId(list->item(i)) == Id && ItemRelationship(list->item(i)) == Relationship) return list->item(i);
    return nullptr;
}

QListWidgetItem* TRelationshipTabs::SelectedItem(TTab Tab) const {
    // Asks for the selection, since a list can have a current item that is not selected.
    const QList<QListWidgetItem*> selected = List(Tab)->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString TRelationshipTabs::AskRelationship(bool ToOther, const QString& Existing, qint64 OtherId) {
    // "-1" stands for no answer, and callers stop when they get it back. An empty string is
    // different: it goes on as a link without a name. Without a form factory the result is "-1"
    // too.
    QString relationship = QStringLiteral("-1");
    if (!Editor.FormFactory) return relationship;
    const QString mine = Editor.GetContactName();
    const QString other = Store().GetContactName(TContactId(OtherId));
    // The first name is the contact where the link starts. For Associated links that is the other
    // contact, so the names change places.
    if (ToOther) Editor.FormFactory->EditRelationship(mine, other, relationship, Existing);
    else Editor.FormFactory->EditRelationship(other, mine, relationship, Existing);
    return relationship;
}

// Runs Write at once, so the callers' lambdas may capture locals by reference. After a failure it
// returns normally and the caller goes on to reload, which shows what is really stored. Exceptions
// not derived from Exception still pass through.
void TRelationshipTabs::GuardedWrite(const std::function<void()>& Write) {
    try {
        Write();
    } catch (const Exception& e) {
        if (ErrorIsTruncation(e))
            ShowMessageDlg(TranslateText(QStringLiteral("The link is not saved, because the relationship name is too long.")),
                           TMsgDlgType::mtWarning, mbOK);
        else
            ShowMessageDlg(BoundedMessage(ExceptionReport(e)) + TranslateText(QStringLiteral("   The record is not saved.")),
                           TMsgDlgType::mtWarning, mbOK);
    }
}

void TRelationshipTabs::Link(TTab Tab, qint64 OtherId, const TLinkTexts& Texts) {
    // Must stay ahead of the first Store() call: without a data module the callers pass -1, and
    // this return keeps it from being dereferenced.
    if (OtherId == -1) {
        Inform(Texts.NoSelection);
        return;
    }
    if (Editor.IsNewContact || Editor.ContactId <= 0) {
        Inform(Texts.SaveFirst);
        return;
    }
    const TRepeatedLink rule = Store().RepeatedLinks();
    // This rule depends on the contact alone, so it is checked before the user is asked for a
    // name. RefuseSameName needs the answer and is checked after the dialog.
    if (rule == TRepeatedLink::RefuseSameContact && ItemWithId(Tab, OtherId)) {
        Inform(Texts.Listed);
        return;
    }
    const QString relationship = AskRelationship(true, QString(), OtherId);
    if (relationship == QLatin1String("-1")) return;
    if (rule == TRepeatedLink::RefuseSameName && ItemWithLink(Tab, OtherId, relationship)) {
        Inform(Texts.ListedWithName);
        return;
    }
    const TContactId me(Editor.ContactId);
    // Only JoinNames changes an existing link; under the other rules a contact that got this far
    // receives a link of its own. With RefuseSameName, a contact listed as "Owner" can thus be
    // listed again as "CEO". The item is looked up after the dialog, so no item pointer is held
    // while it is open.
    QListWidgetItem* item = rule == TRepeatedLink::JoinNames ? ItemWithId(Tab, OtherId) : nullptr;
    if (item) {
        const QString old = ItemRelationship(item);
        // The same name again adds nothing, so there is no write and no reload.
        if (old == relationship) return;
        // Names given one after the other add up: "Owner, CEO".
        const QString joined = TMailingStore::JoinWithComma(old, relationship);
        GuardedWrite([&] { Store().UpdateLinkRelationship(joined, old, me, TContactId(OtherId)); });
    } else {
        GuardedWrite([&] { Store().AddRelationship(relationship, me, TContactId(OtherId)); });
    }
    Reload(Tab);
    TellLinkChanged(OtherId);
}

void TRelationshipTabs::LinkCompany() {
    Link(TTab::Companies, Editor.Data ? Store().SelectedCompanyId() : -1,
         {"You need to select a company form the company list.", "Please save the record before linking company.",
          "The company is in the list already.", "The company is in the list already with the same relationship."});
}

void TRelationshipTabs::LinkContact() {
    Link(TTab::Contacts, Editor.Data ? Store().SelectedPersonId() : -1,
         {"You need to select a contact form the contact list.",
          "Please save the record before linking another contact.", "The contact is in the list already.",
          "The contact is in the list already with the same relationship."});
}

// Links in the opposite direction to LinkCompany and LinkContact: each link starts at a selected
// person and ends at this contact, so the results appear under Associated. No name is asked for;
// RenameLink can set one later.
void TRelationshipTabs::LinkSelectedPeople() {
    if (Editor.IsNewContact || Editor.ContactId <= 0) {
        Inform("Please save the record before linking contacts.");
        return;
    }
    const std::optional<QStringList> ids =
        Editor.FormFactory ? Editor.FormFactory->GetSelectedPeopleIds() : std::optional<QStringList>();
    // No value means that the people list is not open. An open list with an empty selection passes
    // and only reloads the tab.
    if (!ids) {
        Inform("Please select people in the People window to link.");
        return;
    }
    const TContactId me(Editor.ContactId);
    QList<qint64> linked;
    for (const QString& text : *ids) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        // Text that is not a number is skipped, as is a person already listed under whatever
        // relationship; the store's RepeatedLinks is not consulted here.
        if (!ok || ItemWithId(TTab::Associated, id)) continue;
        // Guarded one by one, so a failure is reported and the remaining people are still tried.
        GuardedWrite([&] { Store().AddRelationship(QString(), TContactId(id), me); });
        linked << id;
    }
    LoadAssociatedLinks();
    for (const qint64 id : std::as_const(linked)) TellLinkChanged(id);
}

// Replaces the whole relationship text, whereas Link may add to it: "Owner, CEO" renamed to "CEO"
// leaves "CEO".
void TRelationshipTabs::RenameLink(TTab Tab) {
    QListWidgetItem* item = SelectedItem(Tab);
    if (!item) return;
    // Id and old name are copied before the dialog opens, and the item is not used after it.
    const qint64 other = ItemId(item);
    const QString old = ItemRelationship(item);
    const bool associated = Tab == TTab::Associated;
    const QString relationship = AskRelationship(!associated, old, other);
    if (relationship == QLatin1String("-1")) return;
    // Confirming the name unchanged finds the item itself, so that also ends here without a write.
    if (ItemWithLink(Tab, other, relationship)) {
        Inform("The contact is in the list already with the same relationship.");
        return;
    }
    const TContactId me(Editor.ContactId);
    if (associated)
        GuardedWrite([&] { Store().UpdateAssociatedRelationship(relationship, old, TContactId(other), me); });
    else
        GuardedWrite([&] { Store().UpdateLinkRelationship(relationship, old, me, TContactId(other)); });
    Reload(Tab);
    TellLinkChanged(other);
}

// Deletes at once, without a question.
void TRelationshipTabs::BreakLink(TTab Tab) {
    QListWidgetItem* item = SelectedItem(Tab);
    if (!item) return;
    const TContactId me(Editor.ContactId);
    const TContactId other(ItemId(item));
    // The relationship goes along with both ids because the same contact may be listed under
    // several names. The starting contact comes first, hence the swap for Associated.
    if (Tab == TTab::Associated) Store().DeleteRelationship(ItemRelationship(item), other, me);
    else Store().DeleteRelationship(ItemRelationship(item), me, other);
    Reload(Tab);
    TellLinkChanged(other.Value);
}

void TRelationshipTabs::EditLinked(TTab Tab) {
    QListWidget* list = List(Tab);
    if (list->count() == 0) return;
    QListWidgetItem* item = SelectedItem(Tab);
    // With nothing selected the first item in sort order is opened, and made current so that the
    // user sees which one it was.
    if (!item) {
        item = list->item(0);
        list->setCurrentItem(item);
    }
    const qint64 id = ItemId(item);
    IEditorForms* factory = Editor.FormFactory;
    if (!factory) return;
    bool isCompany = Tab == TTab::Companies;
    // The tab tells the kind of contact except for Associated, where the store is asked. If it
    // returns false, nothing is opened.
    if (Tab == TTab::Associated && !Store().GetIsCompany(TContactId(id), isCompany)) return;
    if (isCompany) factory->ShowCompany(id);
    else factory->ShowPerson(id);
}

void TRelationshipTabs::FollowInQuickView(QListWidgetItem* Item) {
    // A click is followed only while the quick view is shown and ShowingContact is not set;
    // missing settings count as not shown.
    if (!Item || !StationSettings || !StationSettings->QuickViewShown || StationSettings->ShowingContact) return;
    if (Editor.FormFactory) Editor.FormFactory->QuickViewContact(ItemId(Item));
}
