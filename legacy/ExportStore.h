#pragma once
// What the exporters read of the chosen contacts on the legacy layout: the
// current edition's reads over People, Sections (PeopleId, Name,
// SectionMemo) and SectionFields (PeopleId, SectionName), the predefined
// fields of ValidateRules and the categories of Categories.Category and
// PeopleCategory.PeopleId. A field belongs to its contact's section of its
// section name. Ids are 32-bit: one that does not fit refuses the read
// (EAppError) before any statement runs.
//
//   legacy::TExportStore& lookups = dm.Exports();
//   TExportDm exporter(codePage);  exporter.SetExportLookups(&lookups);

#include "data/ExportStore.h"

namespace legacy {

class TGDm;

TExportStatements ExportStatements();

class TExportStore : public ::TExportStore {
public:
    explicit TExportStore(TGDm& dm);

    void ReadExportContacts(const TIdList& ids, bool sectionNotes,
                            const std::function<void(const TExportContact&)>& each) override;
    QHash<qint64, QStringList> ContactCategoryPaths(const TIdList& ids) override;
    // Puts the automation cursor on the contact.
    void LocateContactById(qint64 id) override;

private:
    TGDm& dm_;
};

} // namespace legacy
