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
// part of the callers that call it. The main window's commands for a window
// whose class is not registered stay disabled (IsFormAvailable).

#include "IntfEditorForms.h"
#include "base/IntfCoreForms.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class TFmNav;
class TFmNavCompany;
class TFmInitial;
class TFmInitialCompany;
class TFmPredefined;
class TXmlDocument;

// The CSV columns of a CSV import template's six basic fields.
struct TBasicMappingTexts {
    QString FullName, GivenName, MidName, SurName, Title, Notes;
};
struct TXmlExportOptions;
class TFmCategoryNavPeople;
class TFmCategoryNavCompany;
class TFmSearchContacts;
class TFmQuickSearch;
class TFmBirthday;
class TFmBatchProcessing;
class TFmImportFacade;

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
    // The quick view of a contact.
    virtual void QuickViewContact(qint64 Id) = 0;
    // The category dialog for chosen contacts.
    virtual void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) = 0;
    // The category dialog as a chooser: the categories of Ids start ticked; on
    // Apply both lists hold the ticked ids and names and the answer is true.
    virtual bool PickCategories(QStringList& Ids, QStringList& Names, bool IsCompany) = 0;
    // The date range dialog; true and both dates on OK, otherwise both unchanged.
    virtual bool ChoosePeriod(QDate& DateFrom, QDate& DateTo) = 0;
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
    // Calls OnChanged, while Receiver lives, whenever a window class is
    // registered: what IsFormAvailable answers may have changed then.
    virtual QMetaObject::Connection WhenFormsChange(QObject* Receiver, std::function<void()> OnChanged) = 0;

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
    // The photo viewer on the image fields of contact Id.
    virtual void ShowContactPhotos(qint64 Id) = 0;
    // The optional parts of an XML export: filled in any case, true on OK.
    virtual bool ChooseXmlExportOptions(TXmlExportOptions& Options) = 0;
    // The number to call with the default prefix; true and both texts on OK.
    virtual bool EditPhoneNumber(QString& Prefix, QString& Number) = 0;
    // The address of the current map section as one line, for the clipboard.
    virtual void ShowOneLineAddress() = 0;

    // The windows of the predefined data: sections and fields as windows of
    // their own, the label groups in edit mode (stored when the user saves).
    virtual TFmPredefined* ShowPredefinedSections() = 0;
    virtual void ShowPredefinedFields() = 0;
    virtual void EditPredefinedLabels() = 0;
    // The Sections part of a template document; true on OK (the document is
    // then rewritten).
    virtual bool EditCsvTemplateSections(TXmlDocument& Template) = 0;
    virtual bool EditExportTemplateSections(TXmlDocument& Template) = 0;
    virtual bool EditPrintTemplateSections(TXmlDocument& Template) = 0;
    // The basic field mapping of a CSV import template; true on OK.
    virtual bool EditBasicMapping(TBasicMappingTexts& Texts) = 0;

    // The category editors (modal; the dialog's result) and the category
    // panels beside the lists. Refreshing reloads an open panel; restoring
    // lists the remembered category again (or all contacts in an open list).
    virtual int EditPeopleCategories() = 0;
    virtual int EditCompaniesCategories() = 0;
    virtual TFmCategoryNavPeople* ShowPeopleCategories() = 0;
    virtual TFmCategoryNavCompany* ShowCompaniesCategories() = 0;
    virtual void RefreshPeopleCategories() = 0;
    virtual void RefreshCompaniesCategories() = 0;
    virtual void RestorePeopleCategory() = 0;
    virtual void RestoreCompaniesCategory() = 0;
    // The HTML in the quick view, made and shown when it is not open.
    virtual void ShowQuickViewHtml(const QString& Html) = 0;
    // Contact Id as the quick view's HTML; Html is left as it is for the id 0.
    virtual void GetContactHtml(QString& Html, qint64 Id) = 0;
    // The layout-name dialog over Names; Name changes only when it is confirmed.
    virtual void ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) = 0;
    // The contact search window (one at a time), shown.
    virtual TFmSearchContacts* ShowSearch() = 0;
    // The quick search (one at a time) started in Mode (TFmQuickSearch::TMode).
    virtual TFmQuickSearch* ShowQuickSearch(int Mode) = 0;
    // The birthday window (one at a time), shown.
    virtual TFmBirthday* ShowBirthdaySearch() = 0;
    // A birthday search in the window, remembered as the birthday form: by
    // period name ("today" ... "nextmonth") or between two months and days;
    // the number of persons found.
    virtual int SearchBirthdaysByPeriod(const QString& PeriodName) = 0;
    virtual int SearchBirthdaysBetween(int Month1, int Day1, int Month2, int Day2) = 0;
    // The search window on the date field between two dates, the year
    // ignored; true when the search covered both kinds.
    virtual bool SearchContactsByDate(const QString& FieldName, QDate DateFrom, QDate DateTo) = 0;
    // The options dialog; true when it ended with OK (the preferences are then stored).
    virtual bool ShowOptions() = 0;
    // The batch processing window, over the batch changes of the module the factory was given.
    virtual TFmBatchProcessing* ShowBatchProcessing() = 0;
    // The import dialog (one instance, a child window) with this factory and
    // the working directory. The CSV import window, told whether the people
    // category editor opens before imported contacts get their categories;
    // with a template it loads that template and takes names from column 5.
    virtual TFmImportFacade* ShowImport() = 0;
    virtual void ShowCsvImport(bool CreateCategories) = 0;
    virtual void ShowCsvImportWithTemplate(const QString& Caption, const QString& TemplateFile,
                                           bool CreateCategories) = 0;
    // The change-log test window, brought to the front.
    virtual void ShowSyncTest() = 0;
    // The e-mail launcher window, made and shown when missing: Address goes to
    // the end of its To, CC or BCC list; the new entry's row (-1 without the window).
    virtual int EmailLauncherAddTo(const QString& Address) = 0;
    virtual int EmailLauncherAddCc(const QString& Address) = 0;
    virtual int EmailLauncherAddBcc(const QString& Address) = 0;

    template <class T>
    T* FindForm() {
        return static_cast<T*>(FindForm(QString::fromLatin1(T::staticMetaObject.className())));
    }
};

class IFormFactory : public ICoreFormFactory, public IEditorForms, public IListForms, public IMainForms {
public:
    ~IFormFactory() override = default;
    using IMainForms::FindForm;
    // Declared for the editors and for the lists or the main window alike.
    using IListForms::QuickViewContact;
    using IMainForms::GetSelectedPeopleIds;
};
