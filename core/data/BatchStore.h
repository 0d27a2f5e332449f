#pragma once
// The address book's changes in bulk: initials, section, field and
// relationship names, old dates into the ISO form, and persons and companies
// into each other. Each call is one transaction: it makes all of its change
// or, when it fails, none, and passes the failure on. A blank new name, or an
// empty list of contacts, changes nothing.
//
//   dm.Batch().RenameSection(QStringLiteral("Home"), QStringLiteral("Private"), selectedIds);

#include "data/ContactTypes.h"
#include "data/IntfBatchProcessing.h"
#include "data/IntfContactConversion.h"

#include <QStringList>

class TContactWrites;
class TGDm;

class TBatchStore : public IBatchProcessing, public IContactConversion {
public:
    // Over the data module's contact writes.
    explicit TBatchStore(TGDm& dm);

    // The initials of every person, of the surname or of the full name.
    void RecomputeInitials(bool BySurname) override;
    // In the sections named OldName of the contacts; a contact that has a
    // section named NewName already keeps both. False when nothing was tried.
    bool RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) override;
    bool RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                     const QList<qint64>& ContactIds) override;
    bool CanRenameRelationships() const override { return true; }
    // OldText becomes NewText inside every relationship name (letter case
    // ignored); false for a blank OldText or NewText.
    bool RenameRelationship(const QString& OldText, const QString& NewText) override;
    // The values of date fields written under Format become yyyy-MM-dd;
    // other values, and fields of other types, stay as they are.
    void ConvertDateFieldsToIso(const TDateFormatSettings& Format) override;
    // Every contact of the list becomes a company (or a person), leaving its
    // categories and the links to it; when one fails, all stay as they were.
    void ConvertContacts(const QList<qint64>& ContactIds, bool ToCompany) override;

    // The same for ids as the lists give them; one entry that is not a
    // number refuses the whole list (EAppError) before anything changes.
    bool RenameSection(const QString& OldName, const QString& NewName, const QStringList& ContactIds);
    bool RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                     const QStringList& ContactIds);
    void ConvertContacts(const QStringList& ContactIds, bool ToCompany);

private:
    TContactWrites& writes_;
};
