#pragma once
// What the contact editors ask of the other windows, through the form
// factory. The shell implements it (IFormFactory, shell/IntfFormFactory.h);
// the editor names no window of the shell.
//
//   if (FormFactory) FormFactory->UpdatePeopleListItem(name, IsNewContact, id);
//
// Where a new operation goes: one the editor calls belongs here, one only
// the lists or the main window call in shell/IntfFormFactory.h, one that
// code in core calls in ICoreFormFactory (base/IntfCoreForms.h). An
// operation joins with the window that answers it.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class TFmPeople;
class TFmCompany;

// Opening a contact in its editor, which the editor, the lists and the
// initials windows all do. At most one editor of each kind; -1 opens a new
// contact. Null when the editor is not registered.
class IContactEditors {
public:
    virtual ~IContactEditors() = default;
    virtual TFmPeople* ShowPerson(qint64 Id) = 0;
    virtual TFmCompany* ShowCompany(qint64 Id) = 0;
    // The contact the open editor of the kind shows (-1 for a new one); no
    // value while that editor is not open.
    virtual std::optional<qint64> EditorContactId(bool IsCompany) = 0;
};

class IEditorForms : public virtual IContactEditors {
public:
    // A saved contact's initial and list entry reach the open lists.
    virtual bool AddPeopleInitial(const QString& Initial) = 0;
    virtual void AddCompaniesInitial(const QString& Initial) = 0;
    virtual void UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) = 0;
    virtual void UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) = 0;
    // A deleted contact's entry leaves the open lists.
    virtual void RemoveListItem(qint64 Id) = 0;
    // The category dialog of one contact; with Id -1 (not stored yet)
    // IdsText receives the checked ids as comma text.
    virtual void DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) = 0;
    // The photo viewer on the files.
    virtual void ShowImages(const QStringList& Files) = 0;
    virtual bool IsImageViewerOpen() = 0;
    virtual bool IsQuickViewOpen() = 0;
    // The dialog of one predefined field; on OK the five values are changed
    // and the answer is true.
    virtual bool EditPredefinedField(QString& FieldName, QString& FieldType, QString& FieldAction,
                                     bool& AutoComplete, bool& MultiLine) = 0;
    // The stored label groups to choose from: the lines of the group used,
    // empty when none was.
    virtual QString SelectPredefinedLabels() = 0;
    // The relationship dialog: Relationship is the chosen name, "-1" when cancelled.
    virtual void EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                                  const QString& Initial) = 0;
    // The larger text editor; true and the edited text on OK.
    virtual bool EditWideText(const QString& Caption, QString& Text, int CaretPosition) = 0;
    // The mailing address of a contact: a section's name or a linked
    // company's id. Both come back cleared, then set on OK.
    virtual bool ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) = 0;
    // The quick view follows the contact clicked in a relationship list.
    virtual void QuickViewContact(qint64 Id) = 0;
    // A contact was saved in its editor: a quick view that shows it shows
    // what is stored now (unless it is locked).
    virtual void ContactSaved(qint64 Id) = 0;
    // The ids selected in the people list; no value when it is not open.
    virtual std::optional<QStringList> GetSelectedPeopleIds() = 0;
    // A link between the two contacts was made, renamed or broken in the
    // editor From: every other open editor of either contact shows its
    // links again.
    virtual void ContactLinksChanged(const QWidget* From, qint64 ContactA, qint64 ContactB) = 0;
};
