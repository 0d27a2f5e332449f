#pragma once
// The export lookups on the current layout. A few statements serve the whole
// selection, not one per contact and field, nor one per 1,500 ids in IN lists
// (Firebird compares every row it reads with each value of the list): ids
// that lie close together are read as ranges ("between"), which reads at most
// eight times the rows asked for (the whole list is one range), the lone ones
// in short IN lists; ids that take most of the span between the first and
// the last, outside which the book has no contact (the whole book), read the
// tables without condition, which costs less on every row. The rows are put
// in order here, not by the database (its sort over the wide field rows costs
// more than the reading). The predefined fields are read once, the selection
// a slice of kExportSlice ids at a time.
// The rows come a chunk at a time and their texts go into one store; each
// contact is made from it when its turn comes, in one record that the next
// contact overwrites. What a read stores is kept for the next, so that an
// export that reads as much as the one before takes no new memory.
//
//   GDm->Exports().ReadExportContacts(ids, false, [&](const TExportContact& c) { ... });

#include "data/IntfExportLookups.h"

#include <memory>

class TAutomationCursor;
class TDataModAbstract;

// A slice holds its texts and some 500 bytes a contact besides: a book of
// this many contacts is read in one, its tables whole (a larger one reads
// them again for each slice, or by ranges of ids).
constexpr qsizetype kExportSlice = 100000;

// The statements of one layout; each "where" statement is followed by the
// condition on its contact column (ContactColumn, SectionContactColumn).
struct TExportStatements {
    // FieldName, FieldType, FieldAction.
    QString Predefined = QStringLiteral("select FieldName, FieldType, FieldAction from PredefinedFields");
    // The section key, contact, Name, OrderNo (and the notes).
    QString Sections = QStringLiteral("select Id, ContactId, Name, OrderNo from Sections where ");
    QString SectionsWithNotes = QStringLiteral("select Id, ContactId, Name, OrderNo, Notes from Sections where ");
    // The section key, contact, FieldName, FieldValue, OrderNo, field id.
    QString Fields = QStringLiteral("select SectionId, ContactId, FieldName, FieldValue, OrderNo, Id from "
                                    "SectionFields where ");
    QString SectionContactColumn = QStringLiteral("ContactId");
    // A layout without section ids keys a section by its contact and name:
    // the first column of both statements is then the section name, fields
    // belong to the contact's first section of that name (a field whose
    // section row is missing to a section of its own, after the others),
    // and rows alike in order keep the order the database gave them.
    bool SectionsByName = false;
    // Id, name, ParentId.
    QString Categories = QStringLiteral("select Id, Name, ParentId from Categories");
    // Contact, CategoryId, in that order.
    QString ContactCategories =
        QStringLiteral("select ContactId, CategoryId from PeopleCategory order by ContactId, CategoryId");
};

class TExportStore : public IExportLookups {
public:
    TExportStore(TDataModAbstract& db, TAutomationCursor& cursor);
    ~TExportStore() override;

    void ReadExportContacts(const TIdList& ids, bool sectionNotes,
                            const std::function<void(const TExportContact&)>& each) override;
    QHash<qint64, QStringList> ContactCategoryPaths(const TIdList& ids) override;
    void LocateContactById(qint64 id) override;

protected:
    // Another layout's statements; the subclass puts the cursor.
    TExportStore(TDataModAbstract& db, TExportStatements statements);

private:
    TDataModAbstract& db_;
    TAutomationCursor* cursor_ = nullptr;
    TExportStatements statements_;
    struct TReadBuffers;
    std::unique_ptr<TReadBuffers> buffers_;
};
