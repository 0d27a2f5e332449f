#pragma once
// The one service through which windows of the program create, find, show
// and refresh each other. Declared in call-slot order; the only
// implementation is TFormFactory.
//   FormFactory->ShowPerson(id);        // editor, at most one per class
//   if (auto* w = FormFactory->FindForm<TFmNav>()) ...

#include "base/IntfCoreForms.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

struct _xmlNode;
struct TXmlExportOptions;

class TFmNav;
class TFmNavCompany;
class TFmInitial;
class TFmInitialCompany;
class TFmPeople;
class TFmCompany;
class TFmPredefined;
class TFmCategoryNavPeople;
class TFmCategoryNavCompany;

// Handlers the main window registers and the factory hands to editors and the
// quick view. Field actions pass an action name and the field's value.
using TFieldActionEvent = std::function<void(const QString& ActionName, const QString& Value)>;
using TDoActionEvent = std::function<void(const QString& ActionName, const QString& Value)>;
using TMapActionEvent =
    std::function<void(const QString& Address, const QString& ExtendedAddress, const QString& Street,
                       const QString& Suburb, const QString& City, const QString& Region, const QString& Zip,
                       const QString& Nation, const QString& Geo)>;
using TActionPluginMenuEvent = std::function<void(const QString& FieldName, const QString& FieldValue)>;

class IFormFactory : public ICoreFormFactory {
public:
    ~IFormFactory() override = default;

    // The window whose class is exactly FormClass (a subclass does not count).
    virtual QWidget* FindForm(const QString& FormClass) = 0;
    virtual void SetMdiChildMode(bool Value) = 0;
    virtual void SetHostControl(QWidget* Control) = 0;
    virtual TFmNav* ShowPeopleList(qint64 CategoryId) = 0;
    virtual TFmNavCompany* ShowCompaniesList(qint64 CategoryId) = 0;
    virtual TFmNav* ShowPeopleListByInitial(const QString& Initial) = 0;
    virtual TFmNavCompany* ShowCompaniesListByInitial(const QString& Initial) = 0;
    virtual TFmInitial* CreatePeopleInitials() = 0;
    virtual TFmInitialCompany* CreateCompaniesInitials() = 0;
    virtual TFmPeople* ShowPerson(qint64 Id) = 0;
    virtual TFmCompany* ShowCompany(qint64 Id) = 0;
    virtual void Reserved() = 0;
    virtual TFmPredefined* ShowPredefinedSections() = 0;
    virtual bool AddPeopleInitial(const QString& Initial) = 0;
    virtual void AddCompaniesInitial(const QString& Initial) = 0;
    virtual void RefreshPeopleCategories() = 0;
    virtual void RefreshCompaniesCategories() = 0;
    virtual void RestorePeopleCategory() = 0;
    virtual void RestoreCompaniesCategory() = 0;
    virtual void UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) = 0;
    virtual void UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) = 0;
    virtual void RefreshPeopleList() = 0;
    virtual void RefreshCompaniesList() = 0;
    virtual QWidget* GetLastShownForm() = 0;
    virtual void ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) = 0;
    virtual void SetOnFieldActionChanged(TFieldActionEvent Handler) = 0;
    virtual void SetOnActionPluginMenu(TActionPluginMenuEvent Handler) = 0;
    virtual void SetOnDoAction(TDoActionEvent Handler) = 0;
    virtual void SetOnMapAction(TMapActionEvent Handler) = 0;
    virtual bool ShowOptions() = 0;
    virtual void ShowSearch() = 0;
    virtual void ShowCsvImport(bool CreateCategories) = 0;
    virtual int EditPeopleCategories() = 0;
    virtual int EditCompaniesCategories() = 0;
    virtual TFmCategoryNavPeople* ShowPeopleCategories() = 0;
    virtual TFmCategoryNavCompany* ShowCompaniesCategories() = 0;
    // With Id -1 (not stored yet) IdsText receives the checked ids as comma text.
    virtual void DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) = 0;
    virtual void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) = 0;
    virtual bool PickCategories(QStringList& Ids, QStringList& Names, bool IsCompany) = 0;
    virtual void ShowAbout() = 0;
    virtual bool EditPredefinedField(QString& FieldName, QString& FieldType, QString& FieldAction,
                                     bool& AutoComplete, bool& MultiLine) = 0;
    virtual void ShowPredefinedFields() = 0;
    virtual bool EditCsvTemplateSections(_xmlNode* SectionsNode) = 0;
    virtual bool EditExportTemplateSections(_xmlNode* SectionsNode) = 0;
    virtual bool EditPrintTemplateSections(_xmlNode* SectionsNode) = 0;
    virtual void RefreshPeopleInitials() = 0;
    virtual void RefreshCompaniesInitials() = 0;
    // No value when the list is not open.
    virtual std::optional<QStringList> GetSelectedPeopleIds() = 0;
    virtual std::optional<QStringList> GetSelectedCompaniesIds() = 0;
    virtual void ShowCsvImportWithTemplate(const QString& Caption, const QString& TemplateFile,
                                           bool CreateCategories) = 0;
    virtual TFmNav* ShowPeopleListByCategories(const QStringList& CategoryIds) = 0;
    virtual TFmNavCompany* ShowCompaniesListByCategories(const QStringList& CategoryIds) = 0;
    virtual bool EditWideText(const QString& Caption, QString& Text, int CaretPosition) = 0;
    virtual void ShowImages(const QStringList& Files) = 0;
    virtual void ShowContactPhotos(qint64 Id) = 0;
    virtual int EmailLauncherAddTo(const QString& Address) = 0;
    virtual int EmailLauncherAddCc(const QString& Address) = 0;
    virtual int EmailLauncherAddBcc(const QString& Address) = 0;
    virtual void ShowQuickViewHtml(const QByteArray& Html) = 0;
    virtual void QuickViewContact(qint64 Id) = 0;
    QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id) override = 0;
    QObject* ShowFloatingQuickViewOfNode(_xmlNode* ContactNode, int Left, int Top) override = 0;
    int ShowImportOptions() override = 0;
    virtual bool SearchContactsByDate(const QString& FieldName, const QDate& DateFrom, const QDate& DateTo) = 0;
    virtual void ShowBirthdaySearch() = 0;
    virtual bool EditBasicMapping(QString& Column1, QString& Column2, QString& Column3, QString& Column4,
                                  QString& Column5, QString& Column6) = 0;
    virtual void ShowOneLineAddress() = 0;
    virtual bool IsImageViewerOpen() = 0;
    virtual bool IsQuickViewOpen() = 0;
    virtual qint64 GetQuickViewContactId() = 0;
    // Mode: 0 any field, 1 phone, 2 e-mail, 3 address.
    virtual void ShowQuickSearch(int Mode) = 0;
    // Id 0 leaves Html as it is.
    virtual void GetContactHtml(QString& Html, qint64 Id) = 0;
    virtual void EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                                  const QString& Initial) = 0;
    virtual void ShowPeopleListWithoutCategory() = 0;
    virtual void ShowCompaniesListWithoutCategory() = 0;
    virtual bool IsAvailable() = 0;
    // True for windows that offer IContactList.
    virtual bool IsContactList(QWidget* Form) = 0;
    virtual bool EditPhoneNumber(QString& Prefix, QString& Number) = 0;
    // PeriodName: "today", "tomorrow", "thisweek", "nextweek", "thismonth", "nextmonth".
    virtual int SearchBirthdaysByPeriod(const QString& PeriodName) = 0;
    virtual int SearchBirthdaysBetween(int Month1, int Day1, int Month2, int Day2) = 0;
    // The birthday window of the last birthday search (a TFmBirthday), or nullptr.
    virtual QWidget* GetBirthdayForm() = 0;
    virtual void SetBirthdayForm(QWidget* Form) = 0;
    virtual void ShowImport() = 0;
    virtual void SelectPredefinedLabels(QString& Labels) = 0;
    virtual void EditPredefinedLabels() = 0;
    virtual bool ChooseXmlExportOptions(TXmlExportOptions& Options) = 0;
    virtual void ShowBatchProcessing() = 0;
    virtual bool ChoosePeriod(QDate& DateFrom, QDate& DateTo) = 0;
    virtual void ShowSyncTest() = 0;
    virtual void ShowHelpPage(const QString& Page) = 0;
    // Mailing receives a section name, or OrgId a linked company's id.
    virtual bool ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) = 0;

    // Whether windows of FormClass can be made: commands whose window is
    // missing stay disabled.
    virtual bool IsFormAvailable(const QString& FormClass) = 0;

    template <class T>
    T* FindForm() {
        return static_cast<T*>(FindForm(QString::fromLatin1(T::staticMetaObject.className())));
    }
};
