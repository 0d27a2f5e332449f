#pragma once
// What the automation object asks of the running program's windows: the
// main window's automation support (the cursor from the lists, restoring and
// minimising, new-contact editors, e-mail texts of the active list, the
// categories of created contacts, refreshing the lists, field actions, the
// deferred showing of contacts during start-up) and the windows it opens
// through the form factory. The shell implements it (TMainAutomation).

#include <QDate>
#include <QString>

class IVuvevuZadudiriHost {
public:
    virtual ~IVuvevuZadudiriHost() = default;

    // The cursor := ids selected or listed in the people or companies list;
    // their number, 0 (and the cursor unchanged) when the list is not open.
    virtual int GetSelectedPeopleCount() = 0;
    virtual int GetListedPeopleCount() = 0;
    virtual int GetSelectedCompaniesCount() = 0;
    virtual int GetListedCompaniesCount() = 0;

    virtual void ShowApplication() = 0;
    virtual void RestoreApplication() = 0;
    virtual void MinimizeApplication() = 0;
    virtual void RefreshNavigators() = 0;
    // The person or company editor on a new, empty contact.
    virtual void ClearPeopleEdit() = 0;
    virtual void ClearCompanyEdit() = 0;
    // "Name <address>" and the separator per address of the active list.
    virtual QString GetContactsEmails(bool SelectedOnly, const QString& Separator) = 0;
    // The user picks the categories of contacts created until EndCategories.
    virtual void BeginCategories() = 0;
    virtual void EndCategories() = 0;
    virtual void DoAction(const QString& ActionName, const QString& Value) = 0;

    // While the main window is still starting, editors are opened later.
    virtual bool IsShowInProgress() = 0;
    virtual void SetDeferredShowIndex(int Index) = 0;
    virtual void SetDeferredViewId(qint64 Id) = 0;

    virtual void ShowPerson(qint64 Id) = 0;
    virtual void ShowCompany(qint64 Id) = 0;
    virtual void QuickViewContact(qint64 Id) = 0;
    virtual QString GetContactHtml(qint64 Id) = 0;
    // The search window on the same date condition; nothing when it is not available.
    virtual void SearchContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) = 0;
    // The birthday window on a named period or a range; the number of hits.
    virtual int SearchBirthdaysByPeriod(const QString& Command) = 0;
    virtual int SearchBirthdaysBetween(int M1, int D1, int M2, int D2) = 0;
};
