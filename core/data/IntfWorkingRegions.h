#pragma once
// The working regions of a layout that has them: a contact's regions are the
// bits of its region mask (bit i for "Region " + (i + 1), i from 0 to 29).
// The ordinary lists show the contacts of region 1 only; a contact moved out
// of it is found again through its regions.
//
//   regions.AssignRegions({"12", "15"}, 0b110);          // regions 2 and 3
//   auto rows = regions.OpenContactsInRegions(0b10, false);

#include "data/IntfContactLists.h"

#include <QStringList>

#include <memory>

class IWorkingRegions {
public:
    virtual ~IWorkingRegions() = default;
    // The contact's mask; 0 for a contact that is not in the book.
    virtual qint64 ContactRegionMask(qint64 contactId) = 0;
    // Gives every contact (decimal ids) the mask, all or nothing: an id that
    // is no number or no id of the layout refuses the whole (EAppError)
    // before anything is written.
    virtual void AssignRegions(const QStringList& contactIds, qint64 mask) = 0;
    // The contacts of the kind in any region of the mask, by full name, with
    // the texts of the ordinary lists.
    virtual std::unique_ptr<IContactListRows> OpenContactsInRegions(qint64 mask, bool isCompany) = 0;
};
