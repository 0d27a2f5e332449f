/*
 * Supplies the statement texts for the legacy tables and puts an id check in front of the base
 * store's reads. The constructor hands the texts to the base class once; after that both reads
 * check their ids here and leave the querying to the base.
 */
#include "ExportStore.h"

#include "DataInterfaces.h"
#include "DmG.h"

namespace legacy {

namespace {

void CheckIds(const TIdList& ids) {
    // Called for its exception alone: the converted id is dropped, and an empty list passes.
    for (qint64 id : ids) LegacyContactId(id);
}

} // namespace

TExportStatements ExportStatements() {
    TExportStatements s;
    s.Predefined = QStringLiteral("select FieldName, FieldType, FieldAction from ValidateRules");
    // Texts that end in "where " cannot run alone; a condition has to be appended first.
    s.Sections = QStringLiteral("select Name, PeopleId, Name, OrderNo from Sections where ");
    s.SectionsWithNotes = QStringLiteral("select Name, PeopleId, Name, OrderNo, SectionMemo from Sections where ");
    s.Fields = QStringLiteral("select SectionName, PeopleId, FieldName, FieldValue, OrderNo from SectionFields where ");
    s.SectionContactColumn = QStringLiteral("PeopleId");
    s.SectionsByName = true;
    s.Categories = QStringLiteral("select Id, Category, ParentId from Categories");
    s.ContactCategories =
        QStringLiteral("select PeopleId, CategoryId from PeopleCategory order by PeopleId, CategoryId");
    return s;
}

TExportStore::TExportStore(TGDm& dm) : ::TExportStore(dm, ExportStatements()), dm_(dm) {}

void TExportStore::ReadExportContacts(const TIdList& ids, bool sectionNotes,
                                      const std::function<void(const TExportContact&)>& each) {
    CheckIds(ids);
    ::TExportStore::ReadExportContacts(ids, sectionNotes, each);
}

QHash<qint64, QStringList> TExportStore::ContactCategoryPaths(const TIdList& ids) {
    CheckIds(ids);
    return ::TExportStore::ContactCategoryPaths(ids);
}

void TExportStore::LocateContactById(qint64 id) { dm_.LocateContactById(LegacyContactId(id)); }

} // namespace legacy
