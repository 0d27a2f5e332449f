#pragma once
// What the main window's commands and the automation object read from a
// window that lists contacts (people and companies lists, search results,
// birthdays). Found on a window with dynamic_cast; the window owns its life.

#include <QString>
#include <QStringList>

#include <memory>

class IContactList {
public:
    virtual ~IContactList() = default;
    // Decimal ids of the selected items, in list order.
    virtual QStringList SelectedIds() = 0;
    // Decimal ids of all listed items, in list order.
    virtual QStringList ListedIds() = 0;
    // Id of the current item; -1 when the list is empty.
    virtual qint64 CurrentId() = 0;
    // Appends name and address of every contact that has an address to Names
    // and Emails; the others' names, each followed by "; ", go to
    // NamesWithoutEmail. True when at least one address was found.
    virtual bool GetEmails(QString& NamesWithoutEmail, QStringList& Names, QStringList& Emails,
                           bool SelectedOnly) = 0;
    // Plain-text lines of the contacts; nullptr means nothing to render.
    virtual std::unique_ptr<QStringList> ContactsAsText(bool SelectedOnly) = 0;
    virtual void QuickViewCurrent() = 0;
};
