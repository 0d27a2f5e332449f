#pragma once
// Contact writes: inserts through the stored procedures, deletions with the
// change log, relationships, conversions between person and company, name
// splitting, batch renames and single fields. It is the current layout's
// IContactData and IRelationships: the editor's reads among those come
// from the lookups and the mailing store it is given. Every write of a
// contact's name or name parts, or of a section's or field's name, stores
// it on one line without blank ends (OneLineName), whichever road it came by;
// a contact's name that is blank once trimmed is refused (EAppError) and
// the name parts are cut to their columns (StoredFullName, StoredNameParts).
//
//   TContactId id = GDm->Writes().InsertNamedContact("Ann Lee", false);
//   GDm->Writes().SetContactField(id, true, "Home", "Phone", "555");

#include "data/ContactTypes.h"
#include "data/DataModuleOptions.h"
#include "data/IntfContactData.h"
#include "data/IntfContactDeletion.h"
#include "data/IntfContactSink.h"
#include "data/IntfRelationships.h"
#include "db/DataAbstract.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class TContactLookups;
class TMailingStore;

// Reads a date written with the day, month and year in the order of
// settings' short date format, split by its separator: two numbers mean the
// current year; two-digit years fall within 50 years of the present. Both
// layouts' date conversions read the stored values with it.
bool ParseDateOfFormat(const QString& value, const TDateFormatSettings& settings, QDate& date);

// The rooms of an EXECUTE BLOCK that stores a whole new contact in one
// statement: so many sections, fields, category links and links to itself
// (powers of two, the unused ones left empty, so that a few texts serve a
// whole import), and notes of so many characters at the most. Both
// layouts' InsertContact build their blocks to these rooms.
struct TContactBlockRooms {
    int Sections = 1, Fields = 1, Categories = 1, SelfLinks = 1, Notes = 0;
    int FieldsUsed = 0;
    quint64 Key() const {
        return quint64(Sections) | quint64(Fields) << 8 | quint64(Categories) << 16 | quint64(SelfLinks) << 24 |
               quint64(Notes) << 32;
    }
    // None when the contact is too large for one statement.
    static std::optional<TContactBlockRooms> For(const TNewContact& Contact, qsizetype SelfLinks);
};

// The relationship names that a contact's links to itself store: all but
// the cancel value "-1".
QStringList StoredSelfLinks(const QStringList& Links);

// What both layouts' blocks share. The parameters of the People row (its
// notes of the rooms' length), before the counts: FullName, Surname,
// GivenName, MidName, Title, Initial, Notes, IsCompany, HasLevelBit,
// LevelBit, HasMailing, Mailing.
QString ContactBlockPeopleParams(const TContactBlockRooms& Rooms);
// The parameters sn<i>, sb<i> and so<i> of the i-th section (from 1).
QString ContactBlockSectionParams(int Section, const TContactBlockRooms& Rooms);
// The values of the People row's parameters: Parts none for a company
// (whose name parts and title stay empty); LevelBit invalid for none.
void AppendContactBlockPeople(SqlParams& Params, const TNewContact& Contact, const QString& FullName,
                              const TNameParts* Parts, const QString& Initial, const QVariant& LevelBit);
// The values of every section room, the unused ones empty.
void AppendContactBlockSections(SqlParams& Params, const TNewContact& Contact, const TContactBlockRooms& Rooms);

class TContactWrites : public IContactData, public IRelationships, public IContactDeletion {
public:
    TContactWrites(TDataModAbstract& db, const TDataModulePreferences& options, TContactLookups& lookups,
                   TMailingStore& mailing);

    TContactId InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                            const QString& MidName, const QString& Initial, const QString& Title,
                            const QString& Notes) override;
    TContactId InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) override;
    TSectionId InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                             TContactId ContactId) override;
    TFieldId InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo, TSectionId SectionId,
                         TContactId ContactId);
    // A whole new contact as the inserts above and InsertRelationship,
    // SetMailing and the region mask would store it, in one EXECUTE BLOCK
    // (a statement is all or nothing); a contact too large for one runs
    // them one by one behind a savepoint (RunInTransaction).
    TContactId InsertContact(const TNewContact& Contact);
    // The People row of a stored person or company as the editor saves it.
    void UpdatePerson(TContactId ContactId, const QString& FullName, const QString& Surname, const QString& GivenName,
                      const QString& MidName, const QString& Title, const QString& Notes,
                      const QString& Initial) override;
    void UpdateCompany(TContactId ContactId, const QString& FullName, const QString& Notes,
                       const QString& Initial) override;
    // The editor's section and field writes; none starts a transaction.
    void UpdateSection(TSectionId SectionId, const QString& SectionName, const QString& Notes, int OrderNo);
    void UpdateField(TFieldId FieldId, const QString& FieldName, const QString& FieldValue, int OrderNo);
    void DeleteField(TFieldId FieldId);
    // Removes a stored section with its fields; with changeLog each field is
    // logged first under the section's stored name.
    void DeleteSection(TContactId ContactId, TSectionId SectionId, const QString& OldName, bool ChangeLog);
    // One line of the change log's field deletions.
    void LogFieldDeletion(TContactId ContactId, const QString& SectionName, const QString& FieldName) override;
    void SetContactTitle(TContactId ContactId, const QString& Title);
    void SetContactNotes(TContactId ContactId, const QString& Notes);
    // The mailing address: a section's name, or a linked company's id (0 for none).
    void SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) override;
    // False when anything failed; then nothing of the deletion stays, and
    // FailureText (when given) receives the report of the failure.
    bool DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText = nullptr) override;
    void DeleteAllContacts();
    // Created from StartTime to one second after EndTime, both taken in whole seconds.
    void DeleteContactsCreatedBetween(const QDateTime& StartTime, const QDateTime& EndTime);
    // "-1" (the relationship dialog's cancel) and a link to itself add nothing.
    void AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    // The same, but a link of a contact to itself, which the editor never
    // makes and an imported book may hold, is kept.
    void InsertRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId);
    // Removes the link of that name and a nameless link between the two.
    void DeleteRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) override;
    // Replaces OldText inside every relationship name, ignoring case.
    void RenameRelationship(const QString& OldText, const QString& NewText);
    // Both leave every category and every link that points to the contact.
    void ConvertToPerson(TContactId ContactId);
    void ConvertToCompany(TContactId ContactId);
    TNameParts SplitName(const QString& FullName) const;
    void RecomputeInitialsFromFullName();
    void RecomputeInitialsFromSurname();
    // A contact that has a section named NewName already is skipped; other
    // failures are shown one by one and the rest goes on.
    void RenameSection(const QString& OldName, const QString& NewName, const QStringList& ContactIds);
    void RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds);
    void RenameFieldInSections(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                               const QStringList& ContactIds);
    void RenameFieldInSections(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                               const QList<qint64>& ContactIds);
    // Rewrites the values of date fields written under Settings as yyyy-MM-dd.
    void ConvertDateFieldsToIso(const TDateFormatSettings& Settings);
    // One field from an incoming change; fields the user changed in the last
    // 5 seconds are left alone.
    void SyncSetField(const QString& SectionName, const QString& FieldName, TContactId ContactId,
                      const QString& Value);
    TContactId CreateContactForSync(const QString& Name, bool IsCompany);
    void ClearDeletionLogs();

    // A person's initial: of the surname when listing by surname, else of the full name.
    QString PersonInitial(const QString& FullName, const TNameParts& Parts) const;
    // Inserts a person (name split) or a company of that name; no transaction.
    TContactId InsertNamedContact(const QString& Name, bool IsCompany);
    // An empty Value removes the field; a value changes the first field of
    // that name (in section order). Without a section and without such a
    // field, a value raises EAppError; with a section, the field (and the
    // section) are added. A section name may hold "\".
    void SetContactField(TContactId ContactId, bool HasSection, const QString& SectionName, const QString& FieldName,
                         const QString& Value);
    // Runs fn in a transaction of its own, or inside the caller's one behind a
    // savepoint; either way a failure undoes fn's statements and passes on.
    void RunInTransaction(const std::function<void()>& fn);
    // Names every link from ContactId to OtherId (Old is not asked: the
    // names of two contacts' links join in one); "-1" changes nothing.
    void UpdateLinkRelationship(const QString& Relationship, const QString& Old, TContactId ContactId,
                                TContactId OtherId) override;
    // Names the link from OtherId to ContactId that was named Old (or had no
    // name); "-1" changes nothing.
    void UpdateAssociatedRelationship(const QString& Relationship, const QString& Old, TContactId OtherId,
                                      TContactId ContactId) override;

    // ---- The editor's contact and section reads, and its writes by stored section and field
    std::unique_ptr<TReadQuery> OpenContactRow(TContactId ContactId) override;
    TContactVersion ReadContactVersion(TContactId ContactId) override;
    void LockUnchangedContact(TContactId ContactId, const TContactVersion& Loaded) override;
    std::optional<TNameParts> SplitFullName(const QString& FullName) const override { return SplitName(FullName); }
    bool GetMailing(TContactId ContactId, QString& SectionName, qint64& OrgId) override;
    QList<TSectionRecord> LoadContactSections(TContactId ContactId) override;
    void UpdateSection(const TStoredSection& Section, const QString& SectionName, const QString& Notes,
                       int OrderNo) override {
        UpdateSection(Section.Id, SectionName, Notes, OrderNo);
    }
    void DeleteSection(const TStoredSection& Section, bool ChangeLog) override {
        DeleteSection(Section.ContactId, Section.Id, Section.Name, ChangeLog);
    }
    TFieldId InsertField(const TStoredSection& Section, const QString& FieldName, const QString& FieldValue,
                         int OrderNo) override {
        return InsertField(FieldName, FieldValue, OrderNo, Section.Id, Section.ContactId);
    }
    void UpdateField(const TStoredField& Field, const QString&, const QString& FieldName, const QString& FieldValue,
                     int OrderNo) override {
        UpdateField(Field.Id, FieldName, FieldValue, OrderNo);
    }
    void DeleteField(const TStoredField& Field) override { DeleteField(Field.Id); }

    // ---- The relationship tabs' reads
    TRepeatedLink RepeatedLinks() const override { return TRepeatedLink::JoinNames; }
    QStringList RelationshipNames() override;
    QList<TRelationLink> LinksFromContact(TContactId ContactId, bool Companies) override;
    QList<TRelationLink> LinksToContact(TContactId ContactId) override;
    QString GetContactName(TContactId ContactId) override;
    bool GetIsCompany(TContactId ContactId, bool& IsCompany) override;
    qint64 SelectedPersonId() const override;
    qint64 SelectedCompanyId() const override;

private:
    // One contact's statements one by one, for a contact too large for a block.
    TContactId InsertContactRowByRow(const TNewContact& Contact);

    // Initial, or the initial of the stored name when Initial is a blank or
    // a control character (taken from a name before it was put on one line);
    // Parts for a person, null for a company.
    QString StoredInitial(const QString& Initial, const QString& FullName, const TNameParts* Parts) const;

    TDataModAbstract& db_;
    const TDataModulePreferences& options_;
    TContactLookups& lookups_;
    TMailingStore& mailing_;
    // The texts of InsertContact's blocks, by their rooms.
    QHash<quint64, QString> blockTexts_;
};
