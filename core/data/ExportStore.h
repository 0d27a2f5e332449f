#pragma once
// The export lookups on the current layout. A few statements serve the whole
// selection, not one per contact and field, nor one per 1,500 ids in IN lists
// (Firebird compares every row it reads with each value of the list): ids
// that lie close together are read as ranges ("between"), which reads at most
// eight times the rows asked for (the whole list is one range), the lone ones
// in short IN lists; the rows are put in order here, not by the database (its
// sort over the wide field rows costs more than the reading). The predefined
// fields are read once, the selection a slice of kExportSlice ids at a time.
//
//   GDm->Exports().ReadExportContacts(ids, false, [&](const TExportContact& c) { ... });

#include "data/IntfExportLookups.h"

class TAutomationCursor;
class TDataModAbstract;

constexpr qsizetype kExportSlice = 20000;

class TExportStore : public IExportLookups {
public:
    TExportStore(TDataModAbstract& db, TAutomationCursor& cursor) : db_(db), cursor_(cursor) {}

    void ReadExportContacts(const TIdList& ids, bool sectionNotes,
                            const std::function<void(const TExportContact&)>& each) override;
    QHash<qint64, QStringList> ContactCategoryPaths(const TIdList& ids) override;
    void LocateContactById(qint64 id) override;

private:
    TDataModAbstract& db_;
    TAutomationCursor& cursor_;
};
