#pragma once
// The categories a contact is in, as far as the editor writes them: the
// categories chosen for a new contact join it at its first save.
//
//   dm.ContactCategories().AddContactToCategory(TContactId(7), 12);   // inside the save's transaction

#include "data/ContactTypes.h"

class IContactCategories {
public:
    virtual ~IContactCategories() = default;
    virtual void AddContactToCategory(TContactId ContactId, qint64 CategoryId) = 0;
};
