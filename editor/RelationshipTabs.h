#pragma once
// The three relationship tabs of a contact editor: "Companies" (the companies
// this contact links to), "Contacts" (the persons it links to) and
// "Associated" (the contacts that link to it). Each lists, links, renames and
// breaks the links of the editor's data module (IRelationships) and opens
// the linked contacts.
//
//   TRelationshipTabs links(editor, pages, bnTab, addField);
//   links.LoadAllLinks();   // after a contact is loaded

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QKeySequence;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;
class TFmPeopleBase;

class IRelationships;
class TRelationshipTabs : public QObject {
    Q_OBJECT
public:
    enum class TTab { Companies, Contacts, Associated };
    // The short cuts of the Contacts and Associated commands: Shift+Ctrl+O,
    // L, B, R (Break and Relationship also Alt+B, R) and Q, T, X, W; or, as
    // the legacy edition has them, Alt+O, L, B, R and Ctrl+Alt+O, L, B, R.
    // The Companies commands keep Ctrl+O, L, B, R.
    enum class TKeys { ShiftCtrl, Alt };

    // Adds the three tabs to Pages and their actions to the editor.
    TRelationshipTabs(TFmPeopleBase& Editor, QTabWidget* Pages, QToolButton* BnTab, QAction* AddField);

    void LoadAllLinks();
    void LoadCompanyLinks();
    void LoadContactLinks();
    void LoadAssociatedLinks();
    // The command button follows the shown tab; the Details tab adds fields.
    void UpdateTabButton();
    // The company editor may leave the Contacts tab out.
    void HideContactsTab();
    void SetKeys(TKeys Keys);

    void LinkCompany();
    void LinkContact();
    void LinkSelectedPeople();
    void RenameLink(TTab Tab);
    void BreakLink(TTab Tab);
    void EditLinked(TTab Tab);

    QListWidget* List(TTab Tab) const;
    // The other contact of an item and the relationship it shows.
    static qint64 ItemId(const QListWidgetItem* Item);
    static QString ItemRelationship(const QListWidgetItem* Item);

    QWidget* TabAssociates = nullptr;
    QWidget* TabContacts = nullptr;
    QWidget* TabUp = nullptr;
    QListWidget* LstCompanies = nullptr;
    QListWidget* LstPeople = nullptr;
    QListWidget* LstUp = nullptr;
    QMenu* PmAssociates = nullptr;
    QMenu* PmContacts = nullptr;
    QMenu* PmAssociated = nullptr;

    QAction* A_EditCompany = nullptr;
    QAction* A_LinkCompany = nullptr;
    QAction* A_BreakLink = nullptr;
    QAction* A_Relationship = nullptr;
    QAction* A_EditContact = nullptr;
    QAction* A_LinkPeoplePeople = nullptr;
    QAction* A_BreakPeoplePeople = nullptr;
    QAction* A_RelationshipPeoplePeople = nullptr;
    QAction* A_EditAssociated = nullptr;
    QAction* A_SelectedPeople = nullptr;
    QAction* A_BreakAssociatedLink = nullptr;
    QAction* A_Association = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeTab(QListWidget*& List, const char* TabName, const char* ListName, TTab Tab);
    QMenu* MakeMenu(const char* Name, std::initializer_list<QAction*> Actions);
    QAction* MakeAction(const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key);
    void FillList(TTab Tab);
    // What linking tells the user: nothing chosen in the list window, the
    // contact not saved yet, the other contact listed already (with that name).
    struct TLinkTexts {
        const char* NoSelection;
        const char* SaveFirst;
        const char* Listed;
        const char* ListedWithName;
    };
    // A link to the contact chosen in the list window; a second link to a
    // contact already listed follows the store's RepeatedLinks.
    void Link(TTab Tab, qint64 OtherId, const TLinkTexts& Texts);
    // The relationship dialog with this contact's name first (ToOther) or second.
    QString AskRelationship(bool ToOther, const QString& Existing, qint64 OtherId);
    // A link write outside the editor's save; a failure is told, not raised.
    void GuardedWrite(const std::function<void()>& Write);
    // The editor's links; only while it has a data module.
    IRelationships& Store() const;
    QListWidgetItem* ItemWithId(TTab Tab, qint64 Id) const;
    QListWidgetItem* ItemWithLink(TTab Tab, qint64 Id, const QString& Relationship) const;
    QListWidgetItem* SelectedItem(TTab Tab) const;
    void Reload(TTab Tab);
    // The open editors of the other contact of a link written here show it too.
    void TellLinkChanged(qint64 OtherId);
    void FollowInQuickView(QListWidgetItem* Item);

    TFmPeopleBase& Editor;
    QTabWidget* Pages;
    QToolButton* BnTab;
    QAction* AddField;
};
