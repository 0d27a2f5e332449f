#pragma once
// The form factory: every window that one part of the program opens for
// another is made, found and shown here, at most one per window class.
// Window classes join by registering a creator:
//   factory.RegisterForm<TFmNav>();
//   factory.SetMdiArea(main.MdiArea());  factory.SetMdiChildMode(true);
// An operation that opens a dialog, an editor or a quick view whose window
// class is not registered raises EAppError; the lists and panels answer
// nullptr (the main window keeps their commands disabled), and the lookups
// (FindForm, IsFormAvailable, Is...Open) nullptr or false.

#include "forms/FormHelpers.h"
#include "forms/IntfFormFactory.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

#include <QMdiArea>
class ICategoryTree;
class IDataModule;
class IPreferenceStore;
class QMdiSubWindow;
class TGDm;
class TQuickViewForms;
class TFmSync;
class TFmAbout;

// Opens help page Page of programDir's Help folder with Open; a page that is
// not there is reported to the user instead. True when it was opened.
bool OpenHelpPage(const QString& programDir, const QString& page, const std::function<void(const QString&)>& open);
// Opens a help page's file through the launcher, which says so when nothing
// on the desktop shows it: the opener of every help page.
void OpenHelpDocument(const QString& path);

class TFormFactory;

// An operation of the factory that opens a window, the class of the window it
// makes, and a call of it as a command makes it (arguments that need no
// contact of the book; a modal window runs until it is closed).
struct TFormOperation {
    const char* Operation;
    const char* FormClass;
    std::function<void(TFormFactory&)> Open;
};

class TFormFactory : public QObject, public IFormFactory {
    Q_OBJECT
public:
    using TFormCreator = std::function<QWidget*()>;

    explicit TFormFactory(IDataModule* Data = nullptr, QObject* parent = nullptr);
    ~TFormFactory() override;

    // The edition's data module, handed to every window made from now on
    // that takes one (SetDataModule).
    void SetDataModule(IDataModule* Data) { Data_ = Data; }
    IDataModule* DataModule() const { return Data_; }

    void RegisterForm(const QString& FormClass, TFormCreator Creator);
    template <class T>
    void RegisterForm() {
        RegisterForm(QString::fromLatin1(T::staticMetaObject.className()), [this] {
            auto* form = new T();
            if constexpr (requires { form->SetDataModule(Data_); }) form->SetDataModule(Data_);
            return form;
        });
    }
    // The frame whose MDI area holds the child windows; without one, the
    // factory looks for the main window's central MDI area.
    void SetMdiArea(QMdiArea* area) { MdiArea_ = area; }
    // The edition's data module, whose stores the windows are handed as the
    // interfaces they use; the start-up hands it over when it makes the
    // factory. The current edition's module is also its IDataModule.
    void SetDataModule(TGDm* DataModule);
    // nullptr until one is handed over: there is no other to fall back on.
    TGDm* CurrentDataModule() const { return DataModule_; }
    // The module for a window of FormClass that reads the book: nullptr when
    // the class is neither open nor registered (the operation answers as for
    // any missing window); raises EAppError naming the operation when no
    // module was handed over, before any window is made.
    IDataModule* DataModuleFor(const QString& FormClass, const char* operation);
    // What the module offers for the operation; raises EAppError naming it
    // when the edition's layout offers nothing.
    template <class I>
    static I* Offered(I* part, const char* operation) {
        if (!part) RefuseMissingPart(operation);
        return part;
    }
    // Opens a local file with the desktop's default program (help pages).
    void SetDocumentOpener(std::function<void(const QString& path)> opener) { OpenDocument_ = std::move(opener); }
    // The book's preference store the options dialog offers and saves through;
    // unset, the dialog shows the current edition's set and saves the program's settings.
    void SetPreferenceStore(IPreferenceStore* Store) { Preferences_ = Store; }

    // Every operation of this edition's factory that opens a window: each
    // needs its class registered (IsFormAvailable; the floating quick views
    // need the quick views), or the commands that reach it fail. An operation
    // the factory's interfaces gain that opens a window joins this table.
    virtual QList<TFormOperation> FormOperations() const;

    // The shared creation rules; each looks for the existing window first and
    // answers nullptr when the class is not registered.
    QWidget* ShowForm(const QString& FormClass, bool Mdi);
    QWidget* ShowChildForm(const QString& FormClass);
    QWidget* CreateDialog(const QString& FormClass);
    QWidget* FindOrCreateHidden(const QString& FormClass);
    template <class T>
    T* ShowChildForm() {
        return qobject_cast<T*>(ShowChildForm(QString::fromLatin1(T::staticMetaObject.className())));
    }
    template <class T>
    T* CreateDialog() {
        return qobject_cast<T*>(CreateDialog(QString::fromLatin1(T::staticMetaObject.className())));
    }
    // Whether the window was put into the host control rather than shown on its own.
    bool IsDocked(const QWidget* form) const;
    QMdiArea* ChildArea() const;

    using IFormFactory::FindForm;
    QWidget* FindForm(const QString& FormClass) override;
    void SetMdiChildMode(bool Value) override { MdiMode = Value; }
    void SetHostControl(QWidget* Control) override { HostControl = Control; }
    TFmNav* ShowPeopleList(qint64 CategoryId) override;
    TFmNavCompany* ShowCompaniesList(qint64 CategoryId) override;
    TFmNav* ShowPeopleListByInitial(const QString& Initial) override;
    TFmNavCompany* ShowCompaniesListByInitial(const QString& Initial) override;
    TFmInitial* CreatePeopleInitials() override;
    TFmInitialCompany* CreateCompaniesInitials() override;
    TFmPeople* ShowPerson(qint64 Id) override;
    TFmCompany* ShowCompany(qint64 Id) override;
    bool AddPeopleInitial(const QString& Initial) override;
    void AddCompaniesInitial(const QString& Initial) override;
    void UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) override;
    void UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) override;
    void RemoveListItem(qint64 Id) override;
    std::optional<qint64> EditorContactId(bool IsCompany) override;
    void ContactLinksChanged(const QWidget* From, qint64 ContactA, qint64 ContactB) override;
    void RefreshPeopleList() override;
    void RefreshCompaniesList() override;
    QMetaObject::Connection WhenFormsChange(QObject* Receiver, std::function<void()> OnChanged) override;
    QWidget* GetLastShownForm() override { return LastShownForm; }
    void SetOnFieldActionChanged(TFieldActionEvent Handler) override { OnFieldActionChanged = std::move(Handler); }
    void SetOnActionPluginMenu(TActionPluginMenuEvent Handler) override { OnActionPluginMenu = std::move(Handler); }
    void SetOnDoAction(TDoActionEvent Handler) override { OnDoAction = std::move(Handler); }
    void SetOnMapAction(TMapActionEvent Handler) override { OnMapAction = std::move(Handler); }
    void DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) override;
    void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) override;
    void ShowAbout() override;
    void RefreshPeopleInitials() override;
    void RefreshCompaniesInitials() override;
    std::optional<QStringList> GetSelectedPeopleIds() override;
    std::optional<QStringList> GetSelectedCompaniesIds() override;
    TFmNav* ShowPeopleListByCategories(const QStringList& CategoryIds) override;
    TFmNavCompany* ShowCompaniesListByCategories(const QStringList& CategoryIds) override;
    void ShowImages(const QStringList& Files) override;
    void QuickViewContact(qint64 Id) override;
    void ContactSaved(qint64 Id) override;
    QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id) override;
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode& ContactNode, int Left, int Top) override;
    int ShowImportOptions() override;
    // A window with Cancel once the import lasts the delay (a second unless set).
    std::unique_ptr<IImportProgress> ImportProgress(int Total) override;
    void SetImportProgressDelay(int Millis) { ImportProgressDelay_ = Millis; }
    bool IsImageViewerOpen() override { return FindForm(QStringLiteral("TFmImage")) != nullptr; }
    bool IsQuickViewOpen() override { return FindForm(QStringLiteral("TFmQuickView")) != nullptr; }
    qint64 GetQuickViewContactId() override { return QuickViewContactId; }
    void ShowPeopleListWithoutCategory() override;
    void ShowCompaniesListWithoutCategory() override;
    bool IsAvailable() override { return true; }
    bool IsContactList(QWidget* Form) override;
    QWidget* GetBirthdayForm() override { return BirthdayForm; }
    void SetBirthdayForm(QWidget* Form) override { BirthdayForm = Form; }
    void ShowHelpPage(const QString& Page) override;
    bool IsFormAvailable(const QString& FormClass) override { return Creators_.contains(FormClass); }
    bool EditPredefinedField(QString& FieldName, QString& FieldType, QString& FieldAction, bool& AutoComplete,
                             bool& MultiLine) override;
    QString SelectPredefinedLabels() override;
    TFmPredefined* ShowPredefinedSections() override;
    void ShowPredefinedFields() override;
    void EditPredefinedLabels() override;
    bool EditCsvTemplateSections(TXmlDocument& Template) override;
    bool EditExportTemplateSections(TXmlDocument& Template) override;
    bool EditPrintTemplateSections(TXmlDocument& Template) override;
    bool EditBasicMapping(TBasicMappingTexts& Texts) override;
    void EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                          const QString& Initial) override;
    bool EditWideText(const QString& Caption, QString& Text, int CaretPosition) override;
    bool ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) override;
    void ShowContactPhotos(qint64 Id) override;
    bool ChooseXmlExportOptions(TXmlExportOptions& Options) override;
    bool EditPhoneNumber(QString& Prefix, QString& Number) override;
    void ShowOneLineAddress() override;
    bool PickCategories(QStringList& Ids, QStringList& Names, bool IsCompany) override;
    int EditPeopleCategories() override;
    int EditCompaniesCategories() override;
    TFmCategoryNavPeople* ShowPeopleCategories() override;
    TFmCategoryNavCompany* ShowCompaniesCategories() override;
    void RefreshPeopleCategories() override;
    void RefreshCompaniesCategories() override;
    void RestorePeopleCategory() override;
    void RestoreCompaniesCategory() override;
    void ShowQuickViewHtml(const QString& Html) override;
    void GetContactHtml(QString& Html, qint64 Id) override;
    void ChooseLayoutName(const QStringList& Names, bool ReadOnly, QString& Name) override;
    bool ShowOptions() override;
    TFmBatchProcessing* ShowBatchProcessing() override;
    // The import dialog, the same-name question and the CSV window (ImportForms.cpp).
    TFmImportFacade* ShowImport() override;
    void ShowCsvImport(bool CreateCategories) override;
    void ShowCsvImportWithTemplate(const QString& Caption, const QString& TemplateFile,
                                   bool CreateCategories) override;
    void ShowSyncTest() override;
    int EmailLauncherAddTo(const QString& Address) override;
    int EmailLauncherAddCc(const QString& Address) override;
    int EmailLauncherAddBcc(const QString& Address) override;
    // The quick views and their style sheets (RegisterQuickViewForms).
    void SetQuickViewForms(std::unique_ptr<TQuickViewForms> Forms);
    TFmSearchContacts* ShowSearch() override;
    TFmQuickSearch* ShowQuickSearch(int Mode) override;
    bool ChoosePeriod(QDate& DateFrom, QDate& DateTo) override;
    TFmBirthday* ShowBirthdaySearch() override;
    int SearchBirthdaysByPeriod(const QString& PeriodName) override;
    int SearchBirthdaysBetween(int Month1, int Day1, int Month2, int Day2) override;
    bool SearchContactsByDate(const QString& FieldName, QDate DateFrom, QDate DateTo) override;

signals:
    // A window class was registered: what IsFormAvailable answers may have changed.
    void FormsChanged();

protected:
    // What the mailing dialog offers for a contact (its sections, then its
    // companies as "id=name"; SectionCount: how many are sections) and the
    // photo files of a contact, read from the edition's book.
    virtual QStringList MailingSources(qint64 ContactId, int& SectionCount);
    virtual QStringList ContactPhotoFiles(qint64 ContactId);
    // The category tree the category windows of FormClass are given: null
    // when FormClass is not registered; the operation fails when the factory
    // has no book.
    virtual ICategoryTree* CategoryTreeFor(const QString& FormClass, const char* operation);
    // The change-log test window is handed the book's sync writes, change
    // log and upkeep once, when it is first made.
    virtual void PrepareSyncWindow(TFmSync& Window);
    // The About box before it shows: the edition it names (the current one
    // by default).
    virtual void PrepareAbout(TFmAbout& About);
    // Raises EAppError for an operation whose window class is not registered:
    // a program that lacks a window its menus offer is a fault to be seen.
    [[noreturn]] void NotAvailable(const char* operation) const;

private:
    int ImportProgressDelay_ = 1000;
    // The person or company editor on the contact Id, with this factory and the handlers.
    template <class TEditor>
    TEditor* ShowEditor(qint64 Id, const char* operation);
    QWidget* CreateForm(const QString& FormClass);
    QMdiSubWindow* SubWindowOf(const QWidget* form) const;
    void BringToFront(QWidget* form);
    void CentreOnMainWindow(QWidget* dialog) const;
    // The label groups window in choose or edit mode, filled from the database.
    QString RunLabels(bool EditMode);
    bool EditTemplateSections(TXmlDocument& Template, int Mode, const char* Caption);
    // The category editor, and the assignment dialog made for one of its
    // operations, of the kind's colour and tree; freed after use.
    int EditCategories(bool IsCompany);
    void RunCategoryDialog(bool IsCompany, const std::function<void(class TFmDefineCategories&)>& Run);
    template <class TPanel>
    TPanel* ShowCategoryPanel(bool IsCompany);
    template <class TPanel>
    void RestoreCategory(bool IsCompany);

    bool MdiMode = false;
    QPointer<QWidget> HostControl;
    // Stale references once their windows close, so held weakly.
    QPointer<QWidget> LastShownForm;
    qint64 QuickViewContactId = 0;
    QPointer<QWidget> BirthdayForm;
    TFieldActionEvent OnFieldActionChanged;
    TDoActionEvent OnDoAction;
    TMapActionEvent OnMapAction;
    TActionPluginMenuEvent OnActionPluginMenu;

    QMap<QString, TFormCreator> Creators_;
    [[noreturn]] static void RefuseMissingPart(const char* operation);
    IDataModule* Data_ = nullptr;
    IPreferenceStore* Preferences_ = nullptr;
    QList<QPointer<QWidget>> Forms_;
    QPointer<QMdiArea> MdiArea_;
    TGDm* DataModule_ = nullptr;
    std::function<void(const QString&)> OpenDocument_;
    // The photo viewer, made and placed where it was last closed.
    QWidget* ImageViewer();
    // Kept for the whole run, with the relationship names known at its making.
    QPointer<QWidget> RelationshipDialog;
    std::unique_ptr<TQuickViewForms> QuickViews_;
};
