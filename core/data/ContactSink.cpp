/*
 * Passes the calls of the contact sink on to the object that does the work: reads by name or value
 * go to lookups_, names, inserts, edits and deletions to writes_, the category tree to
 * categories_, and predefined fields, layouts and labels to predefined_. SetContactLevelBit is the
 * exception and runs its own SQL on db_. No method here opens a transaction or keeps a result, so
 * grouping several calls into one unit is up to the caller. A few methods fix an argument that the
 * sink's interface does not offer, such as the section flag and the deletion log flag.
 */
#include "data/ContactSink.h"

#include "data/CategoryStore.h"
#include "data/ContactLookups.h"
#include "data/ContactWrites.h"
#include "db/DataAbstract.h"
#include "data/PredefinedStore.h"

bool TContactSink::FieldValueExists(const QString& value) { return lookups_.FieldValueExists(value); }
qint64 TContactSink::FindPersonIdByName(const QString& fullName) { return lookups_.FindPersonIdByName(fullName); }
qint64 TContactSink::FindCompanyIdByName(const QString& fullName) { return lookups_.FindCompanyIdByName(fullName); }
QList<qint64> TContactSink::PersonIdsByName(const QString& fullName) { return lookups_.PersonIdsByName(fullName); }
QList<qint64> TContactSink::PersonIdsByNameParts(const QString& fullName, const QString& givenName,
                                                 const QString& surname, const QString& midName) {
    return lookups_.PersonIdsByNameParts(fullName, givenName, surname, midName);
}
TNameParts TContactSink::SplitName(const QString& fullName) const { return writes_.SplitName(fullName); }
// The ListBySurname option decides whether the initial comes from parts or from fullName, so both
// must describe the same name. Calling SplitName first and passing its result on meets this.
QString TContactSink::PersonInitial(const QString& fullName, const TNameParts& parts) const {
    return writes_.PersonInitial(fullName, parts);
}

TContactId TContactSink::InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                                      const QString& MidName, const QString& Initial, const QString& Title,
                                      const QString& Notes) {
    return writes_.InsertPerson(FullName, Surname, GivenName, MidName, Initial, Title, Notes);
}
TContactId TContactSink::InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) {
    return writes_.InsertCompany(FullName, Initial, Notes);
}
// Takes one statement when the contact fits the rooms of a block, otherwise a series of inserts in
// one transaction. The caller gets the new id either way.
TContactId TContactSink::InsertContact(const TNewContact& Contact) { return writes_.InsertContact(Contact); }
TSectionId TContactSink::InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                       TContactId ContactId) {
    return writes_.InsertSection(SectionName, Notes, OrderNo, ContactId);
}
TFieldId TContactSink::InsertField(const QString& FieldName, const QString& FieldValue, int OrderNo,
                                   TSectionId SectionId, TContactId ContactId) {
    return writes_.InsertField(FieldName, FieldValue, OrderNo, SectionId, ContactId);
}
void TContactSink::SetContactTitle(TContactId ContactId, const QString& Title) {
    writes_.SetContactTitle(ContactId, Title);
}
void TContactSink::SetContactNotes(TContactId ContactId, const QString& Notes) {
    writes_.SetContactNotes(ContactId, Notes);
}
// The fixed true makes the section part of the search. A missing section is then created together
// with the field, where false would raise an error for a field that is not found. An empty Value
// deletes the field.
void TContactSink::SetContactField(TContactId ContactId, const QString& SectionName, const QString& FieldName,
                                   const QString& Value) {
    writes_.SetContactField(ContactId, true, SectionName, FieldName, Value);
}
// Goes past TContactWrites::AddRelationship, which drops a link whose two ids are equal.
// InsertRelationship still skips the text "-1".
void TContactSink::AddRelationship(const QString& Relationship, TContactId ContactId, TContactId OtherId) {
    // A link of a contact to itself is kept as the file's book held it.
    writes_.InsertRelationship(Relationship, ContactId, OtherId);
}
void TContactSink::SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) {
    writes_.SetMailing(ContactId, SectionName, OrgId);
}
// Replaces the whole LevelBit column instead of adding a bit to it. An id without a row changes
// nothing and raises no error.
void TContactSink::SetContactLevelBit(TContactId ContactId, qint64 LevelBit) {
    db_.ExecSql(QStringLiteral("update People set LevelBit=? where Id=?"), {LevelBit, ContactId.AsParam()});
}

// The fixed true asks for an entry in the deletion log, which is written only while the
// EnableSyncLog option is on too. No FailureText is passed, so the caller learns of a failure only
// through false.
bool TContactSink::DeleteContact(TContactId ContactId) { return writes_.DeleteContact(true, ContactId); }

qint64 TContactSink::FindOrAddCategoryPath(const QString& path, bool isCompany) {
    return categories_.FindOrAddCategoryPath(path, isCompany);
}
void TContactSink::AddContactToCategory(TContactId contactId, qint64 categoryId) {
    categories_.AddContactToCategory(contactId, categoryId);
}
bool TContactSink::FindCategory(const QString& name, bool isCompany, qint64 parentId, qint64& id) {
    return categories_.FindCategory(name, isCompany, parentId, id);
}
qint64 TContactSink::FindOrInsertCategory(const QString& name, bool isCompany, qint64 parentId, int orderNo) {
    return categories_.FindOrInsertCategory(name, isCompany, parentId, orderNo);
}
void TContactSink::ForEachChildCategory(qint64 parentId, bool isCompany,
                                        const std::function<void(qint64 id, const QString& name)>& fn) {
    categories_.ForEachChildCategory(parentId, isCompany, fn);
}

void TContactSink::DeleteAllPredefinedFields() { predefined_.DeleteAllPredefinedFields(); }
bool TContactSink::PredefinedFieldExists(const QString& FieldName) {
    return predefined_.PredefinedFieldExists(FieldName);
}
void TContactSink::InsertPredefinedField(const QString& FieldName, const QString& FieldType,
                                         const QString& FieldAction, bool AutoComplete, bool MultiLine) {
    predefined_.InsertPredefinedField(FieldName, FieldType, FieldAction, AutoComplete, MultiLine);
}
void TContactSink::UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                         const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                         bool MultiLine) {
    predefined_.UpdatePredefinedField(OldFieldName, NewFieldName, FieldType, FieldAction, AutoComplete, MultiLine);
}
void TContactSink::DeleteAllPredefinedSections() { predefined_.DeleteAllPredefinedSections(); }
void TContactSink::InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) {
    predefined_.InsertPredefinedSectionField(SectionName, FieldName, OrderNo);
}
void TContactSink::DeleteAllLayoutProfiles() { predefined_.DeleteAllLayoutProfiles(); }
void TContactSink::InsertLayoutProfile(const QString& Name, const QString& Profile) {
    predefined_.InsertLayoutProfile(Name, Profile);
}
// The interface and the store use different names for the same text, which is handed on here
// unparsed.
void TContactSink::SaveLabelGroups(const QString& Xml) { predefined_.SaveLabelsProfile(Xml); }
