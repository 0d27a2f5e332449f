/*
 * Reads, writes and filters by the region mask of contacts through the data module. A mask coming
 * in passes RegionMaskOf before a statement is built from it, and ids are narrowed to the layout's
 * range.
 */
#include "Regions.h"

#include "DmG.h"
#include "base/Exceptions.h"
#include "db/IdList.h"

namespace legacy {

namespace {

// Bits 0 to 29: the thirty regions.
constexpr qint64 kAllRegions = (qint64(1) << 30) - 1;

// Zero, negatives and bits above 29 are refused: 5 (regions 0 and 2) passes, 1073741824 (bit 30)
// raises, so the cast loses nothing.
qint32 RegionMaskOf(qint64 mask) {
    if (mask <= 0 || (mask & ~kAllRegions) != 0)
        throw EAppError(QStringLiteral("%1 is no mask of working regions.").arg(mask));
    return qint32(mask);
}

} // namespace

qint64 TRegions::ContactRegionMask(qint64 contactId) {
    const auto query = dm_.OpenQuery(QStringLiteral("select LevelBit from People where Id = ?"), {LegacyIdOf(contactId)});
    // A contact without a row gives 0, a mask AssignRegions would refuse.
    return query->Eof() ? 0 : query->FieldByName(QStringLiteral("LevelBit")).AsInteger();
}

// The mask is checked before the empty list returns, so a bad one raises even without contacts.
void TRegions::AssignRegions(const QStringList& contactIds, qint64 mask) {
    const qint32 regions = RegionMaskOf(mask);
    const TIdList ids = ParseLegacyIds(contactIds);
    if (ids.isEmpty()) return;
    RunInTransaction(dm_, [&] {
        ForEachBatch(ids, kMaxInListValues, [&](const TIdList& batch) {
            SqlParams params{regions};
            for (qint64 id : batch) params << qint32(id);
            dm_.ExecSql(QStringLiteral("update People set LevelBit = ? where Id in (") + ParamMarks(batch.size()) +
                            u')',
                        params);
        });
    });
}

std::unique_ptr<IContactListRows> TRegions::OpenContactsInRegions(qint64 mask, bool isCompany) {
    return dm_.OpenContactsInRegions(RegionMaskOf(mask), isCompany);
}

std::unique_ptr<IContactListRows> TGDm::OpenContactsInRegions(qint32 regionMask, bool isCompany) {
    return OpenList(QueryContactsInRegions(regionMask, isCompany), isCompany);
}

} // namespace legacy
