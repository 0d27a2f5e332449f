/*
 * Shows a region mask as a list of check boxes, where the row number is the bit number, and runs
 * three commands on a contact list through an EditRegions callback. Each command works inside
 * Guarded: it gets its contacts or a starting mask, lets the callback change that mask in place,
 * and passes it on only when the callback returned true. The bool results tell of the write and
 * not of the dialog, since the flag is set after AssignRegions has returned.
 */
#include "options/FormRegions.h"

#include "base/Messages.h"
#include "data/IntfWorkingRegions.h"
#include "forms/IntfListAgent.h"
#include "lists/FormNav.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFmRegions::TFmRegions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmRegions"));
    setWindowTitle(QStringLiteral("Regions"));
    auto* layout = new QVBoxLayout(this);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    for (int i = 0; i < RegionCount; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Region ") + QString::number(i + 1), ListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(ListBox, 1);
    auto* buttons = new QHBoxLayout;
    BnOK = new QPushButton(QStringLiteral("OK"), this);
    BnOK->setObjectName(QStringLiteral("BnOK"));
    BnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    BnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BnOK);
    buttons->addWidget(BnCancel);
    layout->addLayout(buttons);
    connect(BnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(220, 360);
}

qint32 TFmRegions::GetRegionMask() const {
    qint32 mask = 0;
    // Rows 0 and 3 ticked give 1 + 8 = 9. The highest row is 29, so the sign bit is never set.
    for (int i = 0; i < RegionCount; ++i)
        if (ListBox->item(i)->checkState() == Qt::Checked) mask |= qint32(1) << i;
    return mask;
}

bool TFmRegions::Execute(qint32& Mask) {
    // Rows are unticked as well as ticked, so nothing stays from an earlier run of the same
    // dialog. Mask 5 ticks rows 0 and 2, "Region 1" and "Region 3".
    for (int i = 0; i < RegionCount; ++i)
        ListBox->item(i)->setCheckState((Mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    const bool ok = exec() == QDialog::Accepted;
    if (ok) Mask = GetRegionMask();
    if (Mask == 0) Mask = 1;
    return ok;
}

namespace {

// A failure of a command: its message in a warning box.
void Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const Exception& e) {
        ShowMessageDlg(e.Message(), TMsgDlgType::mtWarning, mbOK);
    }
}

} // namespace

bool AssignRegionsToSelected(IContactList* List, IWorkingRegions& Regions, const TEditRegions& EditRegions) {
    if (!List) return false;
    bool written = false;
    Guarded([&] {
        const QStringList ids = List->SelectedIds();
        if (ids.isEmpty()) return;
        // The contacts' present regions are not read; the one mask chosen here goes to all the
        // ids.
        qint32 mask = 1;
        if (!EditRegions(mask)) return;
        Regions.AssignRegions(ids, mask);
        written = true;
    });
    return written;
}

bool AssignRegionsToCurrent(IContactList* List, IWorkingRegions& Regions, const TEditRegions& EditRegions) {
    if (!List) return false;
    bool written = false;
    Guarded([&] {
        const qint64 id = List->CurrentId();
        if (id <= 0) return;
        // Bits the dialog does not show are not kept.
        qint32 mask = qint32(Regions.ContactRegionMask(id) & ((qint64(1) << TFmRegions::RegionCount) - 1));
        // The limit is 2^30 - 1, so the narrowed mask is never negative. A mask with higher bits
        // only arrives here as 0, with nothing ticked.
        if (!EditRegions(mask)) return;
        Regions.AssignRegions({QString::number(id)}, mask);
        written = true;
    });
    return written;
}

void ListContactsOfRegions(TFmNav* List, IWorkingRegions& Regions, const TEditRegions& EditRegions) {
    if (!List) return;
    Guarded([&] {
        qint32 mask = 1;
        if (EditRegions(mask)) List->ShowContactsInRegions(Regions, mask);
    });
}
