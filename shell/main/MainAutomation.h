#pragma once
// The main window's automation support: what the automation object asks of
// the running program (IVuvevuZadudiriHost), answered through the main
// window and its form factory. Also the change-log test command
// (A_TestChangeLog) and the deferred showing of contacts: a ShowContact or
// ViewContact that arrives while the main window is still starting is kept
// and carried out each time the window's start-up state is set.
//
//   TMainAutomation* automation = main.Automation();
//   automation->GetListedPeopleCount();   // the cursor := the listed people

#include "automation/IntfVuvevuZadudiri.h"

#include <QObject>
#include <QStringList>

class IFormFactory;
class IAutomationCursor;
class IContactLookups;
class IMainWindow;

class TMainAutomation : public QObject, public IVuvevuZadudiriHost {
    Q_OBJECT
public:
    explicit TMainAutomation(IMainWindow& Main);

    // The automation cursor the lists load and the look-up of a contact's
    // kind; unset, the cursor stays empty and no editor opens by id.
    void SetDataModule(IAutomationCursor* Cursor, IContactLookups* Lookups) {
        this->Cursor = Cursor;
        this->Lookups = Lookups;
    }

    int GetSelectedPeopleCount() override;
    int GetListedPeopleCount() override;
    int GetSelectedCompaniesCount() override;
    int GetListedCompaniesCount() override;
    void ShowApplication() override;
    void RestoreApplication() override;
    void MinimizeApplication() override;
    void RefreshNavigators() override;
    void ClearPeopleEdit() override;
    void ClearCompanyEdit() override;
    QString GetContactsEmails(bool SelectedOnly, const QString& Separator) override;
    // Names and addresses of the active list's contacts; the names of those
    // without an address are shown once. False when the active window is no
    // contact list or no address was found.
    bool GetEmailsOfActiveList(QStringList& Names, QStringList& Emails, bool SelectedOnly);
    void BeginCategories() override;
    void EndCategories() override;
    void DoAction(const QString& ActionName, const QString& Value) override;
    bool IsShowInProgress() override;
    void SetDeferredShowIndex(int Index) override { DeferredShowIndex = Index; }
    void SetDeferredViewId(qint64 Id) override { DeferredViewId = Id; }
    void ShowPerson(qint64 Id) override;
    void ShowCompany(qint64 Id) override;
    void QuickViewContact(qint64 Id) override;
    QString GetContactHtml(qint64 Id) override;
    void SearchContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) override;
    int SearchBirthdaysByPeriod(const QString& Command) override;
    int SearchBirthdaysBetween(int M1, int D1, int M2, int D2) override;

    // Opens the editor of the request kept during start-up: the ViewContact
    // id when above 0, else the contact at the ShowContact index when above
    // 0; the request stays kept.
    void CarryOutDeferredShow();

private:
    IFormFactory& Factory() const;
    int LoadCursor(const char* FormClass, bool Selected);
    void OpenEditor(qint64 Id);

    IMainWindow& Main;
    IAutomationCursor* Cursor = nullptr;
    IContactLookups* Lookups = nullptr;
    int DeferredShowIndex = 0;
    qint64 DeferredViewId = 0;
};
