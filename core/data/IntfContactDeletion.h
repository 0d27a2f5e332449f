#pragma once
// Deleting one contact from the windows that list contacts (the lists, the
// search window): the contact with its sections, fields, links and
// categories, logged for synchronisation when asked and the change log is on.
//
//   QString why;
//   if (!deletion.DeleteContact(true, TContactId(id), &why)) report(why);

#include "data/ContactTypes.h"

#include <QString>

class IContactDeletion {
public:
    virtual ~IContactDeletion() = default;
    // False (nothing deleted) on a failure, whose report goes to FailureText.
    virtual bool DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText = nullptr) = 0;
};
