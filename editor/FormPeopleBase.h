#pragma once
// The contact editor window shared by the person and the company editor: a
// name panel the subclass fills, and the contact's sections. It opens one
// contact by id (-1 for a new one), saves it in one transaction, discards,
// deletes, and answers whether the contact may be left.
//
//   editor->SetFormFactory(factory);
//   editor->ShowContact(id);
//   if (editor->CanLeave()) ...

#include "FrameSections.h"
#include "db/ContactVersion.h"
#include "db/DataAbstract.h"
#include "settings/EditorPreferences.h"
#include "settings/PreferenceColor.h"
#include "settings/Preferences.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class IEditorForms;
class IDataModule;
class IPredefinedData;
class TRelationshipTabs;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;

class QMdiSubWindow;

// Shrinks and moves an MDI child's frame so that it lies inside the visible
// part of its area (as far as the child's minimum size allows).
void FitSubWindowIntoArea(QMdiSubWindow* frame);

class TFmPeopleBase : public QWidget {
    Q_OBJECT
public:
    explicit TFmPeopleBase(QWidget* parent = nullptr);
    ~TFmPeopleBase() override;

    void SetFormFactory(IEditorForms* Factory) { FormFactory = Factory; }
    // The book the editor reads and writes; given by whoever creates it,
    // before it is shown. Without one the editor shows nothing stored.
    void SetDataModule(IDataModule* Data);
    IDataModule* DataModule() const { return Data; }
    // The predefined data while the book is open; null otherwise.
    IPredefinedData* ConnectedPredefinedData() const;
    void SetOnFieldActionChanged(TFrmSections::TFieldActionEvent Handler);
    void SetOnMapAction(TFrmSections::TMapActionEvent Handler);
    void SetOnActionPluginMenu(TFrmSections::TFieldEvent Handler);

    // Asks before leaving a contact that cannot be left, then opens Id.
    void ShowContact(qint64 Id);
    // True when the window may switch to another contact or close; saves
    // pending changes first.
    bool CanLeave();
    void AnnounceCurrentFieldAction();
    // The keyboard to the contact's name box (a window opened on a contact
    // takes the keys typed next).
    void FocusNameBox() { FocusName(); }

    // The save road; false when nothing was stored. A date row that holds no
    // date is questioned first: kept as typed, or gone back to (nothing is
    // stored then, and the window stays on the contact).
    bool SaveContact(bool Reload);
    // For a program that ends without asking anything (a termination
    // request): pending changes are saved as Save saves them, and nothing is
    // shown. When they cannot be, they are given up and the answer says what
    // they were: the contact, why, and each changed box and field with what
    // it held. No answer when nothing was pending or all was saved.
    std::optional<QString> SaveWithoutAsking();
    // What SaveWithoutAsking would say of the pending changes were they lost
    // for the reason Why; no answer when nothing is pending.
    std::optional<QString> UnsavedChanges(const QString& Why);
    void LoadContact(qint64 Id);
    void DiscardChanges();   // asks first
    void DeleteContact();    // asks first
    // A section of that name, made when there is none, with the predefined fields of that name.
    void AddPredefinedSection(const QString& Name);

    // Section and field commands act on the focused section or field row.
    TFrmSection* CurrentSection() const;
    TFrmField* CurrentField() const;
    // A new row at the top of the focused section, or below the focused row.
    bool AddFieldToCurrentSection(bool DropDown);
    void DeleteCurrentField();
    void DeleteCurrentSection();
    void MoveCurrentField(bool Down);
    void MoveCurrentSection(bool Down);
    void EditCurrentNotes();
    void CopyCurrentSection();

    // The drop-down of the section button: one entry per predefined section
    // (Ctrl+1 to Ctrl+9 for the first nine), then the section commands.
    void BuildPredefinedSectionsMenu();
    // One new field per clipboard line; with labels the rows take the names
    // of a chosen label group, and each value loses its label.
    void PasteLines();
    void PasteWithLabels();
    // The larger editor for the focused notes box.
    void PopupMemo();
    // Writes the chosen mailing address at once.
    void DefineMailMergeAddress();
    // A bar of section names above the sections while they do not fit.
    void BuildSectionLinks();
    void SectionLinkClick(const QString& Name);
    // The value part of a pasted line: after its last tab (from the second
    // character on), else 2 characters after the first ": ", else the whole
    // line; at most 200 bytes of UTF-8, cut between whole characters.
    static QString StripFieldLabel(const QString& Line);
    TRelationshipTabs* Links() const { return Links_; }
    QWidget* GetSectionLinksBar() const { return SectionLinksBar; }

    // Shrinks and moves the editor's frame in the main window so that it lies
    // inside the visible area (as far as the editor's minimum size allows).
    void FitIntoVisibleArea();

    qint64 GetContactId() const { return ContactId; }
    bool GetIsNewContact() const { return IsNewContact; }
    bool IsModified() const { return Modified; }
    TFrmSections* Sections() const { return SectionsFrame; }
    QFrame* NamePanel() const { return Panel1; }
    const QList<qint64>& GetNewContactCategories() const { return NewContactCategories; }
    void SetNewContactCategories(const QList<qint64>& Ids) { NewContactCategories = Ids; }
    const QStringList& GetPhotos() const { return Photos; }

protected:
    // ---- What a subclass supplies, in slot order.
    virtual bool IsNameChanged() = 0;
    virtual QString GetContactName() = 0;
    virtual void AddDefaultSections() = 0;
    virtual void LoadRecord() = 0;
    virtual bool IsRecordModified() = 0;
    virtual bool HasName() = 0;
    virtual void UpdateRecord() = 0;
    virtual void InsertRecord() = 0;
    virtual void ClearModified() = 0;
    virtual void UpdateNavigatorItem(const QString& Text, qint64 Id) = 0;
    virtual void ArrangeNameControls() = 0;
    virtual void MarkAsNew();
    virtual void AddInitialToNavigator();
    virtual void ChooseNewContactCategories() = 0;
    virtual void FocusName() = 0;
    virtual void ShowContactOfSameKind(qint64 Id) = 0;
    // The boxes of the name panel the user changed, each as its caption and
    // what it holds (NameBoxChange).
    virtual QStringList NamePanelChanges() = 0;
    static QString NameBoxChange(const QLabel* Label, const QString& Value);

    void SetContactId(qint64 Id);
    // Called by the subclasses when a name or notes box is left.
    void MarkModifiedIfChanged();
    // What the user typed counts wherever the focus still is: the focused
    // box of the window is taken as left before the contact is saved or left.
    void NoteFocusedEdit();
    // The name-panel part of leaving Box (the subclass completes the name
    // from its parts, for example); nothing by default.
    virtual void FinishNameEdit(QWidget* Box) { Q_UNUSED(Box); }
    // After a save: the name boxes show the name as it was stored (on one
    // line, the parts cut to their columns); nothing by default.
    virtual void ShowStoredName() {}
    // The sections' change handler.
    void SetModified() { Modified = true; }
    // A column of the shown People row; empty for a new contact.
    QString PeopleField(const QString& Name) const;
    // The contact's id for the category dialog: -1 while it is not stored.
    qint64 CategoryDialogId() const { return IsNewContact ? -1 : ContactId; }
    // The comma text of the category dialog as ids; a text that is not a list of numbers gives none.
    static QList<qint64> CategoryIdsFromText(const QString& IdsText);
    void PaintNamePanel(TColor Color);
    void PaintNamePanelNormal();
    // Subclasses create their name-panel boxes with this parent.
    QFrame* Panel1 = nullptr;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Lays the name panel out again whenever its size changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The height of one row of name boxes like Box.
    static int NameRowHeight(const QWidget* Box);
    // A label right-aligned so that its right edge is at Right, beside a box at Top.
    static void PlaceLabel(QLabel* Label, int Right, int Top, int Height);
    // The right edge of the widest of the labels, at least the designed one.
    static int LabelColumnRight(std::initializer_list<QLabel*> Labels);
    // Box shows Stored (for ShowStoredName), its caret kept where the text is the same.
    static void ShowStoredText(QLineEdit* Box, const QString& Stored);

    qint64 ContactId = -1;
    IEditorForms* FormFactory = nullptr;
    TFrmSections::TFieldActionEvent OnFieldActionChanged;
    TFrmSections::TMapActionEvent OnMapAction;
    TFrmSections::TFieldEvent OnActionPluginMenu;
    QStringList Photos;
    TFrmSections* SectionsFrame = nullptr;
    QString LoadedName;
    QList<qint64> NewContactCategories;
    QString Initial;
    bool IsNewContact = false;
    bool Modified = false;
    // The stored contact as this window read or last saved it; a save finds
    // out from it whether another user changed the contact meanwhile.
    TContactVersion LoadedVersion;
    IDataModule* Data = nullptr;
    std::unique_ptr<TReadQuery> QryPeople;

    QFrame* BarMain = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabDetail = nullptr;
    QAction* A_Add = nullptr;
    QAction* A_Save = nullptr;
    QAction* A_Categories = nullptr;
    QAction* A_AddSection = nullptr;
    QAction* A_AddField = nullptr;
    QAction* A_AddMemo = nullptr;
    QAction* A_GetSectionText = nullptr;
    QAction* A_DeleteField = nullptr;
    QAction* A_DeleteSection = nullptr;
    QAction* A_MoveFieldUp = nullptr;
    QAction* A_MoveFieldDown = nullptr;
    QAction* A_MoveSectionUp = nullptr;
    QAction* A_MoveSectionDown = nullptr;
    QAction* A_Image = nullptr;
    QAction* A_Discard = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_PredefinedSections = nullptr;
    QAction* A_PopupMemo = nullptr;
    QAction* A_PasteLines = nullptr;
    QAction* A_PasteWithLabels = nullptr;
    QAction* A_MailMerge = nullptr;

    // The command bar: drop-down buttons for the record, field and section
    // menus, the relationship tab's menu button and the photo button.
    QToolButton* btnRecord = nullptr;
    QToolButton* btnField = nullptr;
    QToolButton* BnPredefinedSections = nullptr;
    QToolButton* BnTab = nullptr;
    QToolButton* BnPhoto = nullptr;
    QMenu* PmRecord = nullptr;
    QMenu* PmField = nullptr;
    QMenu* PmPredefinedSections = nullptr;

private:
    bool OpenContactRow(qint64 Id);
    void LoadSections();
    void FieldLoaded(const QString& FieldName, const QString& Value);
    // The warning for a save that failed with e.
    void ReportSaveFailure(const Exception& e);
    QString SaveFailureText(const Exception& e);
    // A save that did not go through says why: in a warning, or, while the
    // program ends without asking, into QuietFailure.
    void TellNotSaved(const QString& Text);
    QString* QuietFailure = nullptr;
    // Asks about each date row that holds no date (TFrmField::HoldsNoDate):
    // Yes keeps it as typed; No goes back to the row, and the answer is false.
    bool TypedDatesAccepted();
    // The last save stopped because the user went back to a field.
    bool WentBackToField = false;
    // The changed boxes, sections, notes and fields, each with what it holds.
    QStringList PendingChanges();
    QAction* MakeAction(const char* name, const QString& caption, const QKeySequence& key, void (TFmPeopleBase::*slot)());
    // Runs Run when Action is triggered; a failure it raises is shown to the user.
    void OnTrigger(QAction* Action, std::function<void()> Run);
    QToolButton* MakeBarButton(const char* name, const QString& caption, QMenu* menu);
    // Each bar button as wide as its caption plus room for the arrow.
    void ArrangeCommandBar();
    void AddEmptySection();
    void PredefinedSectionClick(const QString& Name);
    QList<QAction*> PredefinedSectionActions;
    QPointer<TFrmField> LastAddedField;
    // Auto-completion for the row entered, while the preference is on.
    void FieldEntered(TFrmField* Field);
    // A new row in Section: below Row, or at the top without one (the message
    // of the field commands without a section).
    bool AddFieldToSection(TFrmSection* Section, TFrmField* Row, bool DropDown);
    void PasteRows(TFrmSection* Section, TFrmField* Row, const QStringList& Lines, const QStringList& Labels,
                   bool StripLabels);
    friend class TRelationshipTabs;
    TRelationshipTabs* Links_ = nullptr;
    // The key that is running A_PopupMemo, while it runs.
    QKeySequence PopupMemoKey;
    QPointer<QWidget> SectionLinksBar;
};
