#pragma once
// The working regions on the legacy layout: People.LevelBit is the region
// mask. Masks and ids are 32-bit; each is checked before a statement runs.
// An assignment writes in batches of at most 1500 ids inside one
// transaction, so a failure leaves every mask as it was.
//
//   legacy::TRegions& regions = dm.Regions();
//   regions.AssignRegions(list->SelectedIds(), mask);

#include "data/IntfWorkingRegions.h"

namespace legacy {

class TGDm;

class TRegions : public IWorkingRegions {
public:
    explicit TRegions(TGDm& dm) : dm_(dm) {}

    qint64 ContactRegionMask(qint64 contactId) override;
    void AssignRegions(const QStringList& contactIds, qint64 mask) override;
    std::unique_ptr<IContactListRows> OpenContactsInRegions(qint64 mask, bool isCompany) override;

private:
    TGDm& dm_;
};

} // namespace legacy
