#pragma once
// What the contacts XML reader, the category XML and the importers write
// through: contacts with their sections, fields, categories, links and
// mailing addresses, the category trees, the predefined fields and sections
// and the layouts a file carries, and the few lookups the reader needs on
// the way. The import's transaction and its savepoints are the connection's.
// Ids are 64-bit; a layout with narrower ids refuses one that does not fit.
//
//   TXmlToContacts reader;  reader.SetContactSink(&GDm->ContactSink());

#include "data/ContactTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDataModAbstract;

// A new contact with all that is its own, for IContactSink::InsertContact:
// its row, its categories, its sections with their fields, its links to
// itself and, where a section of its own is its mailing address, that
// section's name. Texts as the source gives them; the sink stores them as
// its single inserts do (names on one line, cut to their columns).
struct TNewContact {
    struct TField {
        QString Name;
        QString Value;
        int OrderNo = 0;
    };
    struct TSection {
        QString Name;
        QString Notes;
        int OrderNo = 0;
        QList<TField> Fields;
    };
    bool IsCompany = false;
    QString FullName;
    QString Surname, GivenName, MidName, Title;   // a person's
    QString Initial;
    QString Notes;
    std::optional<qint64> LevelBit;   // none: the book's default region
    std::optional<QString> MailingSection;
    QList<qint64> CategoryIds;        // each once
    QList<TSection> Sections;
    QStringList SelfLinks;            // the relationship names of its links to itself
};

class IContactSink {
public:
    virtual ~IContactSink() = default;

    // The connection the writes go to, for the import's transaction.
    virtual TDataModAbstract& Connection() = 0;

    // ---- Lookups
    virtual bool FieldValueExists(const QString& value) = 0;   // a photo file's name
    virtual qint64 FindPersonIdByName(const QString& fullName) = 0;    // -1 when none
    virtual qint64 FindCompanyIdByName(const QString& fullName) = 0;   // -1 when none
    virtual QList<qint64> PersonIdsByName(const QString& fullName) = 0;
    virtual QList<qint64> PersonIdsByNameParts(const QString& fullName, const QString& givenName,
                                               const QString& surname, const QString& midName) = 0;
    // A name split as the book splits names.
    virtual TNameParts SplitName(const QString& fullName) const = 0;
    // A person's initial as the list's order (by surname or by full name) wants it.
    virtual QString PersonInitial(const QString& fullName, const TNameParts& parts) const = 0;

    // ---- Contacts
    virtual TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                                    const QString& MidName, const QString& Initial, const QString& Title,
                                    const QString& Notes) = 0;
    virtual TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) = 0;
    // The whole contact, or nothing of it: one statement in the common case,
    // so that a contact needs neither a savepoint of its own nor a round trip
    // a row. A name of that kind in the book already raises the database's
    // duplicate error (ErrorIsDuplicateName), as InsertPerson does.
    virtual TContactId InsertContact(const TNewContact& Contact) = 0;
    virtual TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                     TContactId ContactId) = 0;
    virtual TFieldId InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo,
                                 TSectionId SectionId, TContactId ContactId) = 0;
    virtual void SetContactTitle(TContactId ContactId, const QString& Title) = 0;
    virtual void SetContactNotes(TContactId ContactId, const QString& Notes) = 0;
    // Changes the first field of that name in the section, adding it (and the section) when missing.
    virtual void SetContactField(TContactId ContactId, const QString& SectionName, const QString& FieldName,
                                 const QString& Value) = 0;
    // Nothing for the cancel value "-1"; a link of a contact to itself is stored too.
    virtual void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) = 0;
    // The mailing address: a section's name, or a linked company's id (0 for none).
    virtual void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) = 0;
    // The contact's working regions (People.LevelBit); a mask the layout
    // cannot hold leaves the contact in its default region.
    virtual void SetContactLevelBit(TContactId ContactId, qint64 LevelBit) = 0;
    // A logged deletion (an import undone); false when it failed.
    virtual bool DeleteContact(TContactId ContactId) = 0;

    // ---- Categories
    // 0 for an empty path.
    virtual qint64 FindOrAddCategoryPath(const QString& path, bool isCompany) = 0;
    virtual void AddContactToCategory(TContactId contactId, qint64 categoryId) = 0;
    virtual bool FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) = 0;
    virtual qint64 FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) = 0;
    // fn with the id and name of each category of the kind under parentId,
    // in order; the rows are read first, so fn may walk the next level down.
    virtual void ForEachChildCategory(qint64 parentId, bool isCompany,
                                      const std::function<void(qint64 id, const QString& name)>& fn) = 0;

    // ---- The settings a file carries: all rows go, then the file's come in
    virtual void DeleteAllPredefinedFields() = 0;
    virtual bool PredefinedFieldExists(const QString& FieldName) = 0;
    virtual void InsertPredefinedField(const QString& FieldName, const QString& FieldType,
                                       const QString& FieldAction, bool AutoComplete, bool MultiLine) = 0;
    virtual void UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                       const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                       bool MultiLine) = 0;
    virtual void DeleteAllPredefinedSections() = 0;
    virtual void InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) = 0;
    virtual void DeleteAllLayoutProfiles() = 0;
    virtual void InsertLayoutProfile(const QString& Name, const QString& Profile) = 0;
    // The predefined label groups (their XML) in place of the book's.
    virtual void SaveLabelGroups(const QString& Xml) = 0;
};
