#pragma once
// The working-regions dialog ("Regions"): thirty check boxes, "Region 1" to
// "Region 30", one per bit of a region mask; and the three commands that use
// it on a contact list: regions of the selected contacts, of the current
// contact, and the list of the contacts in chosen regions.
//
//   qint32 mask = 1;
//   if (TFmRegions(parent).Execute(mask)) regions.AssignRegions(list->SelectedIds(), mask);
//   AssignRegionsToSelected(list, regions, [&](qint32& m) { return factory.EditRegions(m); });

#include <QDialog>

#include <functional>

class IContactList;
class IWorkingRegions;
class QListWidget;
class QPushButton;
class TFmNav;

class TFmRegions : public QDialog {
    Q_OBJECT
public:
    static constexpr int RegionCount = 30;

    explicit TFmRegions(QWidget* parent = nullptr);

    // Bit i set for each ticked item i.
    qint32 GetRegionMask() const;
    // Ticks item i for each set bit i of the mask (bits 0 to 29) and shows
    // the dialog modally; on OK the mask becomes the ticked regions. A mask
    // of 0 then becomes 1 (region 1), also after Cancel. True on OK.
    bool Execute(qint32& Mask);

    QListWidget* ListBox;
    QPushButton *BnOK, *BnCancel;
};

// The factory's EditRegions: the dialog run on the mask; true on OK.
using TEditRegions = std::function<bool(qint32& Mask)>;

// The commands on the active contact list (nullptr: none is active). Each
// does nothing when its list is missing or gives no contact; an error while
// reading or writing is shown in a warning box and leaves the data as they
// were.
// The selected contacts get the regions chosen from region 1 on. True when
// regions were written (the lists then show what they show anew).
bool AssignRegionsToSelected(IContactList* List, IWorkingRegions& Regions, const TEditRegions& EditRegions);
// The current contact's regions, ticked, are changed; true when written.
bool AssignRegionsToCurrent(IContactList* List, IWorkingRegions& Regions, const TEditRegions& EditRegions);
// The people or companies list shows the contacts of the chosen regions.
void ListContactsOfRegions(TFmNav* List, IWorkingRegions& Regions, const TEditRegions& EditRegions);
