#pragma once
// The legacy edition's form factory: the current edition's factory with the
// legacy operation set. What differs is said here and nowhere else:
// - the ids of contacts and categories are 32-bit: every operation that takes
//   one refuses an id beyond that range with EAppError before it opens or
//   changes anything;
// - there is no category picker (PickCategories raises);
// - EditRegions runs the working-regions dialog;
// - the mailing sources, the photo files and the category tree come from
//   the legacy book;
// - the relationship question is the dialog with the names apart, its
//   choices the book's PeopleCompany names, made for each question; the
//   relationship tabs take Alt and Ctrl+Alt short cuts; the batch window
//   words its third choice as this edition does;
// - the windows joined are those of RegisterLegacyForms, all made with the
//   legacy data module; the contact editors take this edition's keys (Alt+Y
//   deletes a section, Ctrl+Alt+V pastes lines, ...) and name the mail merge
//   command A_MailingAddress;
// - the CSV import window's grid is defined as this edition defines it
//   (legacy/CsvFieldDef.h);
// - the About box names VelmoraV5 and its version.
//
//   legacy::TFormFactory factory(dm);   // registers the edition's windows
//   factory.ShowPerson(id);
//   qint32 mask = 1;  if (factory.EditRegions(mask)) ...

#include "app/ComFormFactory.h"

#include <QString>

#include <functional>

namespace legacy {

class TGDm;

// The operation the legacy edition has beyond the current one's.
class IRegionForms {
public:
    virtual ~IRegionForms() = default;
    // The working-regions dialog on Mask (in and out); true when the user
    // pressed OK.
    virtual bool EditRegions(qint32& Mask) = 0;
};

class TFormFactory : public ::TFormFactory, public IRegionForms {
    Q_OBJECT
public:
    // Dm may be null (a factory without a book); the windows then read nothing.
    explicit TFormFactory(TGDm* Dm, QObject* parent = nullptr);

    // The working-regions dialog joins here: T has bool Execute(qint32& Mask).
    template <class T>
    void RegisterRegionsForm() {
        RegisterForm<T>();
        RegionsFormClass_ = QString::fromLatin1(T::staticMetaObject.className());
        RunRegions_ = [](QWidget* dialog, qint32& Mask) { return static_cast<T*>(dialog)->Execute(Mask); };
    }
    bool EditRegions(qint32& Mask) override;

    // ---- Operations taking a contact or category id: range-checked first.
    TFmNav* ShowPeopleList(qint64 CategoryId) override;
    TFmNavCompany* ShowCompaniesList(qint64 CategoryId) override;
    TFmPeople* ShowPerson(qint64 Id) override;
    TFmCompany* ShowCompany(qint64 Id) override;
    void UpdatePeopleListItem(const QString& Text, bool IsNew, qint64 Id) override;
    void UpdateCompaniesListItem(const QString& Text, bool IsNew, qint64 Id) override;
    void RemoveListItem(qint64 Id) override;
    void DefineContactCategories(bool IsCompany, QString& IdsText, qint64 Id) override;
    void DefineCategoriesOfContacts(const QStringList& Ids, bool IsCompany) override;
    TFmNav* ShowPeopleListByCategories(const QStringList& CategoryIds) override;
    TFmNavCompany* ShowCompaniesListByCategories(const QStringList& CategoryIds) override;
    void QuickViewContact(qint64 Id) override;
    QObject* ShowFloatingQuickView(int Left, int Top, qint64 Id) override;
    void GetContactHtml(QString& Html, qint64 Id) override;
    bool ChooseMailing(QString& Mailing, qint64& OrgId, qint64 ContactId) override;
    void ShowContactPhotos(qint64 Id) override;

    // Not an operation of this edition: raises EAppError.
    bool PickCategories(QStringList& Ids, QStringList& Names, bool IsCompany) override;

    void EditRelationship(const QString& Name1, const QString& Name2, QString& Relationship,
                          const QString& Initial) override;
    TFmBatchProcessing* ShowBatchProcessing() override;

    // The current edition's operations without PickCategories, with EditRegions.
    QList<TFormOperation> FormOperations() const override;

protected:
    void PrepareSyncWindow(TFmSync& Window) override;
    // The About box names this edition and its version.
    void PrepareAbout(TFmAbout& About) override;
    QStringList MailingSources(qint64 ContactId, int& SectionCount) override;
    QStringList ContactPhotoFiles(qint64 ContactId) override;
    ICategoryTree* CategoryTreeFor(const QString& FormClass, const char* operation) override;

private:
    TGDm* Dm_ = nullptr;
    QString RegionsFormClass_;
    std::function<bool(QWidget*, qint32&)> RunRegions_;
};

// The windows of the legacy edition, each made with the factory's legacy data
// module: every window an operation of FormOperations opens.
void RegisterLegacyForms(TFormFactory& Factory);
// The CSV import window with this edition's grid (RegisterLegacyForms joins it).
void RegisterLegacyCsvImportForm(TFormFactory& Factory);

} // namespace legacy
