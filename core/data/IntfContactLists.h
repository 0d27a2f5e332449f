#pragma once
// What the people and companies lists and their initials windows read: the
// contacts of one kind by category, by initial, without a category or by a
// part of their name, each list as (Id, shown text) rows read a chunk at a
// time, and the few lookups a list makes for its listed contacts. Each
// layout's data module gives its own.
//
//   std::unique_ptr<IContactListRows> rows = lists.OpenContactsInCategory(false, 0);
//   rows->Fetch(80, [&](TContactListRow row) { shown << row; });

#include "data/ContactRecords.h"

#include <QStringList>

#include <functional>
#include <memory>

// The rows of one list, in the order of the full names. Rows not read yet
// are read on the next Fetch; Count gives the number of the whole list.
class IContactListRows {
public:
    virtual ~IContactListRows() = default;
    virtual bool AtEnd() const = 0;
    // Hands up to Max rows to Row; the number handed.
    virtual int Fetch(int Max, const std::function<void(TContactListRow)>& Row) = 0;
    // The number of rows of the list, read or not; raises when it cannot be told.
    virtual int Count() = 0;
};

class IContactLists {
public:
    virtual ~IContactLists() = default;

    // The visible contacts of the kind in the category; 0 or -1: every one of the kind.
    virtual std::unique_ptr<IContactListRows> OpenContactsInCategory(bool isCompany, qint64 categoryId) = 0;
    // In any of the categories (decimal ids); every one of the kind when empty.
    virtual std::unique_ptr<IContactListRows> OpenContactsInCategories(const QStringList& categoryIds,
                                                                       bool isCompany) = 0;
    // Of the initial; every one of the kind for an empty initial.
    virtual std::unique_ptr<IContactListRows> OpenContactsByInitial(const QString& initial, bool isCompany) = 0;
    virtual std::unique_ptr<IContactListRows> OpenUncategorizedContacts(bool isCompany) = 0;
    // The contacts of the kind whose full name contains the text (every level).
    virtual std::unique_ptr<IContactListRows> OpenContactsByName(const QString& text, bool isCompany) = 0;

    // The initials of the visible contacts of the kind, after an empty first entry.
    virtual void GetInitials(QStringList& list, bool isCompany) = 0;

    // The contact last made current in the people or companies list; -1 for none.
    virtual void SetSelectedPersonId(qint64 id) = 0;
    virtual void SetSelectedCompanyId(qint64 id) = 0;
    // A new list was read: no contact is current in it yet.
    virtual void ListReplaced() = 0;

    // False for a contact that is not in the book, leaving isCompany as it was.
    virtual bool GetIsCompany(qint64 contactId, bool& isCompany) = 0;
    // Both empty when the contact has no e-mail field.
    virtual void GetNameAndEmail(qint64 contactId, QString& name, QString& email) = 0;
    // The contact as plain-text lines.
    virtual QStringList GetContactText(qint64 contactId) = 0;
};
