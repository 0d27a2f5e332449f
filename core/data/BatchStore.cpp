/*
 * Checks the arguments of a bulk change and runs it through the contact writes inside one
 * transaction. The overloads that take ids as text parse the whole list and hand it to their
 * counterparts with numbers, so no transaction starts for a list that does not parse. A rename
 * returns false when it was refused beforehand; true means that it ran, not that a row matched.
 * Failures reach the caller as exceptions.
 */
#include "data/BatchStore.h"

#include "data/DmG.h"
#include "db/IdList.h"

// Only a reference is kept, so the contact writes must outlive this store.
TBatchStore::TBatchStore(TGDm& dm) : writes_(dm.Writes()) {}

void TBatchStore::RecomputeInitials(bool BySurname) {
    writes_.RunInTransaction([&] {
        if (BySurname) writes_.RecomputeInitialsFromSurname();
        else writes_.RecomputeInitialsFromFullName();
    });
}

bool TBatchStore::RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) {
    // A section renamed to nothing would go with its fields at the next save.
    if (IsBlankBatchName(NewName) || ContactIds.isEmpty()) return false;
    writes_.RunInTransaction([&] { writes_.RenameSection(OldName, NewName, ContactIds); });
    return true;
}

bool TBatchStore::RenameSection(const QString& OldName, const QString& NewName, const QStringList& ContactIds) {
    // Tested before parsing, so a blank new name or an empty list gives false; the ids are not
    // looked at and raise nothing.
    if (IsBlankBatchName(NewName) || ContactIds.isEmpty()) return false;
    return RenameSection(OldName, NewName, ParseIdList(ContactIds));
}

bool TBatchStore::RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                              const QList<qint64>& ContactIds) {
    if (IsBlankBatchName(NewFieldName) || ContactIds.isEmpty()) return false;
    writes_.RunInTransaction([&] { writes_.RenameFieldInSections(SectionName, OldFieldName, NewFieldName, ContactIds); });
    return true;
}

bool TBatchStore::RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                              const QStringList& ContactIds) {
    if (IsBlankBatchName(NewFieldName) || ContactIds.isEmpty()) return false;
    return RenameField(SectionName, OldFieldName, NewFieldName, ParseIdList(ContactIds));
}

bool TBatchStore::RenameRelationship(const QString& OldText, const QString& NewText) {
    // An empty OldText would match every name.
    if (IsBlankBatchName(OldText) || IsBlankBatchName(NewText)) return false;
    writes_.RunInTransaction([&] { writes_.RenameRelationship(OldText, NewText); });
    return true;
}

void TBatchStore::ConvertDateFieldsToIso(const TDateFormatSettings& Format) {
    writes_.RunInTransaction([&] { writes_.ConvertDateFieldsToIso(Format); });
}

void TBatchStore::ConvertContacts(const QStringList& ContactIds, bool ToCompany) {
    // A list with one element that is not a number converts nothing.
    ConvertContacts(ParseIdList(ContactIds), ToCompany);
}

void TBatchStore::ConvertContacts(const QList<qint64>& ContactIds, bool ToCompany) {
    // Returns before a transaction is opened for nothing.
    if (ContactIds.isEmpty()) return;
    writes_.RunInTransaction([&] {
        // The loop is inside the transaction, not the other way round: if the third of five
        // contacts fails, the first two conversions are undone as well.
        for (const qint64 id : ContactIds) {
            if (ToCompany) writes_.ConvertToCompany(TContactId(id));
            else writes_.ConvertToPerson(TContactId(id));
        }
    });
}
