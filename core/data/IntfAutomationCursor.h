#pragma once
// What the automation object asks of a book: a cursor of contact ids that
// clients load (all persons, all companies, a search), walk and act on one
// contact at a time, the name lists they read, and a few lookups by id.
// Ids are 64-bit; a layout with narrower ids refuses one that does not fit.
//
//   cursor.GetPeopleCount();  cursor.LocatePeople(0);
//   const QString phone = cursor.GetField("Home\\Phone");

#include <QDate>
#include <QString>
#include <QStringList>

class IAutomationCursor {
public:
    virtual ~IAutomationCursor() = default;

    // The loaded ids, as decimal texts.
    virtual QStringList CursorIdTexts() const = 0;
    virtual void LocatePeople(int Index) = 0;
    // Loads the given ids (decimal texts): the listed or selected contacts
    // of a window the main window hands over.
    virtual void SetCursorIdTexts(const QStringList& ids) = 0;
    // Whether names are looked up and created as companies.
    virtual void SetCompanyMode(bool value) = 0;
    virtual bool CompanyMode() const = 0;
    // The categories (decimal ids joined by commas) a contact created next joins.
    virtual void SetNewContactCategoryIds(const QString& ids) = 0;

    // Each loads the cursor and returns the number of ids now in it.
    virtual int GetPeopleCount() = 0;
    virtual int GetCompaniesCount() = 0;
    virtual int FindContactsByName(const QString& Text) = 0;
    virtual int FindContactsByEmail(const QString& Text) = 0;
    virtual int FindContactsByPhone(const QString& Text) = 0;
    virtual int FindContactsByFieldAction(const QString& Action, const QString& Text) = 0;
    virtual int FindContactsByFieldType(const QString& FieldType, const QString& Text) = 0;
    // Path: "Section\Field" or a field name alone.
    virtual int FindContactsByField(const QString& Path, const QString& Text) = 0;
    // Visible persons whose date field FieldName (as the birthday format
    // writes it) falls between the two dates, month and day only.
    virtual int FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) = 0;
    // The contact's id (the cursor then holds it alone), or -1 and the cursor unchanged.
    virtual qint64 FindName(const QString& FullName) = 0;

    // The cursor contact.
    virtual QString GetName() = 0;
    virtual QString GetNotes() = 0;
    virtual QString GetField(const QString& Path) = 0;
    virtual void SetNotes(const QString& Text) = 0;
    // An empty value removes the field.
    virtual void SetField(const QString& Path, const QString& Value) = 0;
    // The new id (the cursor then holds it alone), -2 when the name exists, -3 on any other failure.
    virtual qint64 CreateContact(const QString& FullName) = 0;

    // Name lists: each value followed by a carriage return and line feed.
    virtual QString GetPredefinedFields() = 0;
    virtual QString GetExistingFields() = 0;
    virtual QString GetPredefinedSectionNames() = 0;
    // The distinct names of the sections contacts have, in name order.
    virtual QString GetSectionNamesInUse() = 0;

    // By id: false when there is no such contact; an empty name for none.
    virtual bool GetIsCompany(qint64 ContactId, bool& isCompany) = 0;
    virtual QString GetContactName(qint64 ContactId) = 0;
    // Every contact and the deletion logs; a layout without the operation raises EAppError.
    virtual void DeleteAllContacts() = 0;
};
