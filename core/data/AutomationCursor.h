#pragma once
// The automation cursor: a list of contact ids that automation clients load,
// walk and act on one contact at a time, and the name lists they read.
//
//   cursor.GetPeopleCount();  cursor.LocatePeople(0);
//   QString phone = cursor.GetField("Home\\Phone");

#include "data/ContactTypes.h"
#include "data/DataModuleOptions.h"
#include "data/IntfAutomationCursor.h"
#include "db/DataAbstract.h"

#include <QStringList>

#include <memory>

class TCategoryStore;
class TContactLookups;
class TContactWrites;

class TAutomationCursor : public IAutomationCursor {
public:
    TAutomationCursor(TDataModAbstract& db, const TDataModulePreferences& options, TContactWrites& writes,
                      TCategoryStore& categories, TContactLookups& lookups)
        : db_(db), options_(options), writes_(writes), categories_(categories), lookups_(lookups) {}

    // The loaded ids (decimal texts) and the index of the cursor contact.
    const QStringList& CursorIds() const;
    QStringList CursorIdTexts() const override { return CursorIds(); }
    void SetCursorIds(const QStringList& ids);
    void SetCursorIdTexts(const QStringList& ids) override { SetCursorIds(ids); }
    int CursorIndex() const { return CursorIndex_; }
    // Whether names are looked up and created as companies.
    bool CompanyMode() const override { return CompanyMode_; }
    void SetCompanyMode(bool value) override { CompanyMode_ = value; }
    // The categories (decimal ids joined by commas) a created contact joins.
    const QString& NewContactCategoryIds() const { return NewContactCategoryIds_; }
    void SetNewContactCategoryIds(const QString& ids) override { NewContactCategoryIds_ = ids; }

    // Each returns the number of ids now in CursorIds; CursorIndex keeps its
    // value. The two counts count only: the ids of all persons (or
    // companies) are read when the cursor is first used after them.
    int GetPeopleCount() override;
    int GetCompaniesCount() override;
    void LocatePeople(int Index) override { CursorIndex_ = Index; }
    bool LocateContactById(qint64 ContactId);
    // -1 and the cursor unchanged when no contact of the kind has the name.
    qint64 FindName(const QString& FullName) override;
    int FindContactsByName(const QString& Text) override;
    int FindContactsByEmail(const QString& Text) override;
    int FindContactsByPhone(const QString& Text) override;
    int FindContactsByFieldAction(const QString& Action, const QString& Text) override;
    int FindContactsByFieldType(const QString& FieldType, const QString& Text) override;
    // Path: "Section\Field" or a field name alone.
    int FindContactsByField(const QString& Path, const QString& Text) override;
    int LoadCursorIds(TReadQuery& Query);
    int LoadCursorIds(std::unique_ptr<TReadQuery> Query);

    // The cursor contact: CursorIds[CursorIndex]. An index out of range or an
    // id that is not a number raises EAppError before any statement runs.
    TContactId CursorContactId() const;
    QString GetName() override;
    // False, and Parts unchanged, when the contact is missing.
    bool GetNameParts(TNameParts& Parts);
    QString GetTitle();
    QString GetNotes() override;
    QString GetField(const QString& Path) override;
    QString GetSectionFieldValue(const QString& SectionName, const QString& FieldName);
    void SetTitle(const QString& Text);
    void SetNotes(const QString& Text) override;
    // An empty Value removes the field. A bare field name changes the first
    // field of that name; when there is none, a value raises EAppError.
    void SetField(const QString& Path, const QString& Value) override;
    // The new id, -2 when the name exists, -3 on any other failure.
    qint64 CreateContact(const QString& FullName) override;

    // Name lists: each value followed by a carriage return and line feed.
    QString GetColumnText(const QString& Sql, const QString& Column);
    QString GetExistingFields() override;
    QString GetPredefinedFields() override;
    QString GetPredefinedSectionNames() override;
    QString GetExistingSectionNames();
    QString GetSectionNamesInUse() override;
    int FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) override;
    bool GetIsCompany(qint64 ContactId, bool& isCompany) override;
    QString GetContactName(qint64 ContactId) override;
    // Every contact, then both deletion logs.
    void DeleteAllContacts() override;

private:
    TDataModAbstract& db_;
    const TDataModulePreferences& options_;
    TContactWrites& writes_;
    TCategoryStore& categories_;
    TContactLookups& lookups_;
    // Loads the ids that a count left to read, if any.
    void ReadPendingIds() const;
    int CountIdsLater(const QString& Count, const QString& Ids);
    void ReplaceIds(QStringList Ids);

    mutable QStringList CursorIds_;
    // The statement of the ids a count left to read; empty when none.
    mutable QString PendingIds_;
    int CursorIndex_ = 0;
    bool CompanyMode_ = false;
    QString NewContactCategoryIds_;
};
