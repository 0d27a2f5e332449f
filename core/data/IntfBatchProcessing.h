#pragma once
// The address book's changes in bulk, as the batch processing window runs
// them: initials, section and field names of chosen contacts, old dates into
// the ISO form, relationship names. Each call is one transaction: all of its
// change or, when it fails, none (the failure passes on). A blank new name,
// or an empty list of contacts, changes nothing.
//
//   batch.RenameSection(QStringLiteral("Home"), QStringLiteral("Private"), ids);

#include "data/ContactTypes.h"

#include <QList>
#include <QString>

class IBatchProcessing {
public:
    virtual ~IBatchProcessing() = default;

    // The initials of every person, of the surname or of the full name.
    virtual void RecomputeInitials(bool BySurname) = 0;
    // In the sections named OldName of the contacts; false when nothing was tried.
    virtual bool RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) = 0;
    virtual bool RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                             const QList<qint64>& ContactIds) = 0;
    // The values of date fields written under Format become yyyy-MM-dd.
    virtual void ConvertDateFieldsToIso(const TDateFormatSettings& Format) = 0;
    // Whether the layout keeps relationship names that RenameRelationship can change.
    virtual bool CanRenameRelationships() const = 0;
    // OldText becomes NewText inside every relationship name (letter case
    // ignored); false for a blank OldText or NewText.
    virtual bool RenameRelationship(const QString& OldText, const QString& NewText) = 0;
};

// True when the name is empty or only blanks: a batch does nothing with it.
inline bool IsBlankBatchName(const QString& name) { return name.trimmed().isEmpty(); }
