#pragma once
// A contact's own row and its sections and fields, as the editor loads and
// saves them. Each edition's data module has its own: one layout keys
// sections and fields by id, the other by the contact and the names (a field
// also by its value and place), so a stored section or field is handed back
// with everything it was loaded with.
//
//   IContactData& data = dm.ContactData();
//   for (const TSectionRecord& s : data.LoadContactSections(TContactId(7))) ...
//   data.UpdateField(TStoredField{...}, "Home", "Phone", "555 1234", 0);   // inside a transaction

#include "data/ContactRecords.h"
#include "data/ContactTypes.h"
#include "db/ContactVersion.h"

#include <QString>

#include <memory>
#include <optional>

class TReadQuery;

// A section as stored: its id where the layout has ids (0 otherwise), its
// contact, and the name and order number it is stored under.
struct TStoredSection {
    TContactId ContactId{0};
    TSectionId Id{0};
    QString Name;
    int OrderNo = 0;
};

// A field as stored: its id where the layout has ids (0 otherwise), its
// section as stored, and its name, value and order number as stored.
struct TStoredField {
    TStoredSection Section;
    TFieldId Id{0};
    QString Name;
    QString Value;
    int OrderNo = 0;
};

class IContactData {
public:
    virtual ~IContactData() = default;

    // ---- The contact's row
    // The row of the contact (FullName, Surname, GivenName, MidName, Title,
    // Notes, IsCompany); no row for -1 or a contact that is gone.
    virtual std::unique_ptr<TReadQuery> OpenContactRow(TContactId ContactId) = 0;
    // What a save checks against before it writes (see db/ContactVersion.h).
    virtual TContactVersion ReadContactVersion(TContactId ContactId) = 0;
    // Inside the save's transaction: raises an update conflict when the
    // contact is no longer as it was read.
    virtual void LockUnchangedContact(TContactId ContactId, const TContactVersion& Loaded) = 0;
    virtual TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                                    const QString& MidName, const QString& Initial, const QString& Title,
                                    const QString& Notes) = 0;
    virtual TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) = 0;
    virtual void UpdatePerson(TContactId ContactId, const QString& FullName, const QString& Surname,
                              const QString& GivenName, const QString& MidName, const QString& Title,
                              const QString& Notes, const QString& Initial) = 0;
    virtual void UpdateCompany(TContactId ContactId, const QString& FullName, const QString& Notes,
                               const QString& Initial) = 0;
    // The parts of a person's full name; nothing when the layout's rules
    // leave such a name unsplit (the caller keeps the parts it has).
    virtual std::optional<TNameParts> SplitFullName(const QString& FullName) const = 0;
    // The contact with its sections, fields, links and categories, in a
    // transaction of its own; false (and FailureText) when nothing changed.
    virtual bool DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText = nullptr) = 0;
    // The mailing address: a section's name, or a linked company's id (0 for
    // none); false when the contact is gone.
    virtual bool GetMailing(TContactId ContactId, QString& SectionName, qint64& OrgId) = 0;
    virtual void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) = 0;

    // ---- Sections and fields; every write joins the caller's transaction
    // The contact's sections in stored order, each with its fields in order.
    virtual QList<TSectionRecord> LoadContactSections(TContactId ContactId) = 0;
    // The id of the new section, 0 where the layout has none.
    virtual TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                     TContactId ContactId) = 0;
    virtual void UpdateSection(const TStoredSection& Section, const QString& SectionName, const QString& Notes,
                               int OrderNo) = 0;
    // The section and its fields; ChangeLog logs the deletion of each field.
    virtual void DeleteSection(const TStoredSection& Section, bool ChangeLog) = 0;
    // Section: the section as it stands after this save's write of it.
    virtual TFieldId InsertField(const TStoredSection& Section, const QString& FieldName, const QString& FieldValue,
                                 int OrderNo) = 0;
    // SectionName: the name the field's section has after this save.
    virtual void UpdateField(const TStoredField& Field, const QString& SectionName, const QString& FieldName,
                             const QString& FieldValue, int OrderNo) = 0;
    virtual void DeleteField(const TStoredField& Field) = 0;
    virtual void LogFieldDeletion(TContactId ContactId, const QString& SectionName, const QString& FieldName) = 0;
};
