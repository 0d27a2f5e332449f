#pragma once
// The one service through which windows of the program create, find, show
// and refresh each other, split by who calls it: core code (ICoreFormFactory),
// the contact editors (IEditorForms), the lists and initials windows
// (IListForms) and the main window with the start-up (IMainForms). The only
// implementation is TFormFactory; each caller holds the part it needs.
//   FormFactory->ShowPerson(id);        // editor, at most one per class
//   if (auto* w = FormFactory->FindForm<TFmNav>()) ...
//
// Where a new operation goes: with the window that answers it, into the
// part of the callers that call it (a window that is not built yet has no
// operation here; its step adds it). The main window's commands for windows
// that are not built (categories, search, predefined data, options) stay
// disabled until their window class is registered, and their step connects
// them to the operation it adds.

#include "IntfEditorForms.h"
#include "base/IntfCoreForms.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class TFmNav;
class TFmNavCompany;
class TFmInitial;
class TFmInitialCompany;

// Handlers the main window registers and the factory hands to editors and the
// quick view. Field actions pass an action name and the field's value.
using TFieldActionEvent = std::function<void(const QString& ActionName, const QString& Value)>;
using TDoActionEvent = std::function<void(const QString& ActionName, const QString& Value)>;
using TMapActionEvent =
    std::function<void(const QString& Address, const QString& ExtendedAddress, const QString& Street,
                       const QString& Suburb, const QString& City, const QString& Region, const QString& Zip,
                       const QString& Nation, const QString& Geo)>;
using TActionPluginMenuEvent = std::function<void(const QString& FieldName, const QString& FieldValue)>;

// What the people and companies lists and the initials windows call.
class IListForms : public virtual IContactEditors {
public:
    virtual ~IListForms() = default;
    virtual TFmNav* ShowPeopleListByInitial(const QString& Initial) = 0;
    virtual TFmNavCompany* ShowCompaniesListByInitial(const QString& Initial) = 0;
    virtual TFmInitial* CreatePeopleInitials() = 0;
    virtual TFmInitialCompany* CreateCompaniesInitials() = 0;
    // The quick view of a contact. Not available yet.
    virtual void QuickViewContact(qint64 Id) = 0;
    // The category dialog for chosen contacts. Not available yet.
    virtual void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) = 0;
};

// What the main window and the start-up call.
class IMainForms : public virtual IContactEditors {
public:
    virtual ~IMainForms() = default;

    // The window whose class is exactly FormClass (a subclass does not count).
    virtual QWidget* FindForm(const QString& FormClass) = 0;
    // Whether windows of FormClass can be made: commands whose window is
    // missing stay disabled.
    virtual bool IsFormAvailable(const QString& FormClass) = 0;
    virtual bool IsAvailable() = 0;
    // True for windows that offer IContactList.
    virtual bool IsContactList(QWidget* Form) = 0;
    virtual void SetMdiChildMode(bool Value) = 0;
    virtual void SetHostControl(QWidget* Control) = 0;
    virtual QWidget* GetLastShownForm() = 0;

    virtual TFmNav* ShowPeopleList(qint64 CategoryId) = 0;
    virtual TFmNavCompany* ShowCompaniesList(qint64 CategoryId) = 0;
    virtual TFmNav* ShowPeopleListByCategories(const QStringList& CategoryIds) = 0;
    virtual TFmNavCompany* ShowCompaniesListByCategories(const QStringList& CategoryIds) = 0;
    virtual void ShowPeopleListWithoutCategory() = 0;
    virtual void ShowCompaniesListWithoutCategory() = 0;
    virtual void RefreshPeopleList() = 0;
    virtual void RefreshCompaniesList() = 0;
    virtual void RefreshPeopleInitials() = 0;
    virtual void RefreshCompaniesInitials() = 0;
    // No value when the list is not open.
    virtual std::optional<QStringList> GetSelectedPeopleIds() = 0;
    virtual std::optional<QStringList> GetSelectedCompaniesIds() = 0;
    virtual qint64 GetQuickViewContactId() = 0;

    virtual void SetOnFieldActionChanged(TFieldActionEvent Handler) = 0;
    virtual void SetOnActionPluginMenu(TActionPluginMenuEvent Handler) = 0;
    virtual void SetOnDoAction(TDoActionEvent Handler) = 0;
    virtual void SetOnMapAction(TMapActionEvent Handler) = 0;

    virtual void ShowAbout() = 0;
    virtual void ShowHelpPage(const QString& Page) = 0;
    // The birthday window of the last birthday search, or nullptr.
    virtual QWidget* GetBirthdayForm() = 0;
    virtual void SetBirthdayForm(QWidget* Form) = 0;
    // The HTML in the quick view, made and shown when it is not open.
    virtual void ShowQuickViewHtml(const QString& Html) = 0;
    // Contact Id as the quick view's HTML; Html is left as it is for the id 0.
    virtual void GetContactHtml(QString& Html, qint64 Id) = 0;
    // The layout-name dialog over Names; Name changes only when it is confirmed.
    virtual void ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) = 0;

    template <class T>
    T* FindForm() {
        return static_cast<T*>(FindForm(QString::fromLatin1(T::staticMetaObject.className())));
    }
};

class IFormFactory : public ICoreFormFactory, public IEditorForms, public IListForms, public IMainForms {
public:
    ~IFormFactory() override = default;
    using IMainForms::FindForm;
};
