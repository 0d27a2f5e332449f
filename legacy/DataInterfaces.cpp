/*
 * Translates the contact, category, predefined data and label calls of the windows into SQL on a
 * layout with 32-bit ids and no ids for sections or fields. Ids are narrowed while the parameters
 * are built, so a bad one throws before its statement runs. Changing or deleting a section or
 * field first goes through PickSection or PickField, which count the matching rows and return a
 * condition with its parameters; the write then appends that condition and those parameters to its
 * own. The contact writes open no transaction here, so the caller's must span the whole save.
 */
#include "DataInterfaces.h"

#include "DmG.h"
#include "base/Exceptions.h"
#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/NameSplit.h"
#include "data/ContactLookups.h"
#include "data/PredefinedStore.h"

#include <QHash>

#include <limits>

namespace legacy {

namespace {

// The version columns of the contact (see db/ContactVersion.h) on this layout.
const QString kVersionSql = QStringLiteral(
    "select p.IsCompany, p.FullNameTime, p.SurnameTime, p.GivenNameTime, p.MidNameTime, p.TitleTime, p.NotesTime, "
    "(select count(*) from Sections s where s.PeopleId = p.Id), "
    "(select max(s.rdb$record_version) from Sections s where s.PeopleId = p.Id), "
    "(select count(*) from SectionFields f where f.PeopleId = p.Id), "
    "(select max(f.rdb$record_version) from SectionFields f where f.PeopleId = p.Id) "
    "from People p where p.Id = ?");

// The Profiles row SaveLabelsProfile writes, in its update and its insert alike.
const QString kLabelsRow = QStringLiteral("OrvendLabels");

// The range is tested before the cast, as a cast alone would quietly yield another contact's id:
// 2147483647 passes, 2147483648 throws. The word in what only serves the message, so the user
// learns which id was refused.
TLegacyId LegacyId(qint64 id, const char* what) {
    if (id < std::numeric_limits<TLegacyId>::min() || id > std::numeric_limits<TLegacyId>::max())
        throw EAppError(QStringLiteral("The %1 id %2 does not fit the 32-bit ids of this address book; nothing is "
                                       "written.")
                            .arg(QLatin1String(what))
                            .arg(id));
    return TLegacyId(id);
}

TLegacyId Id(TContactId id) { return LegacyId(id.Value, "contact"); }

// Stored texts may be null; a key compares them as empty texts.
QString NotNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Section names are stored on one line without blank ends, as the editor
// keeps them after a save (names of contacts and fields are stored on one
// line too, see OneLineName).
QString StoredName(const QString& name) { return NotNull(OneLineName(name)); }

// The table and condition are spliced into the statement and only the values are bound, so callers
// must pass fixed SQL text there, not user input. The count is read from the shared QryRead, so a
// result a caller still needs must not be kept in it. A count yields one row even when nothing
// matches, hence no test for an empty result.
int CountRows(TDataModAbstract& dm, const QString& table, const QString& where, const SqlParams& params) {
    dm.OpenRead(QStringLiteral("select count(*) as n from %1 where %2").arg(table, where), params);
    return dm.QryRead->FieldByName(QStringLiteral("n")).AsInteger();
}

// Copies one column from the first row to the last, keeping row order and duplicates; a query
// without rows gives an empty list. The query is left at its end.
QStringList Column(TReadQuery& q, const QString& column) {
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(column).AsString();
    return values;
}

} // namespace

TLegacyId LegacyContactId(qint64 id) { return LegacyId(id, "contact"); }
TLegacyId LegacyCategoryId(qint64 id) { return LegacyId(id, "category"); }

// ---- The contact's row

std::unique_ptr<TReadQuery> TDataInterfaces::OpenContactRow(TContactId ContactId) {
    return dm_.OpenQuery(QStringLiteral("select * from people where Id = ?"), {Id(ContactId)});
}

// Uses the same statement as LockUnchangedContact, so the version taken at loading and the one
// checked before saving cover the same columns. A column added to the statement counts for both.
TContactVersion TDataInterfaces::ReadContactVersion(TContactId ContactId) {
    return ReadContactVersionWith(dm_, kVersionSql, Id(ContactId));
}

void TDataInterfaces::LockUnchangedContact(TContactId ContactId, const TContactVersion& Loaded) {
    LockUnchangedContactWith(dm_, kVersionSql, Id(ContactId), Loaded);
}

namespace {
// A person's name and its parts as stored (never blank, the parts cut to
// their columns), with the initial of the stored name.
struct TStoredPersonName {
    QString FullName;
    TNameParts Parts;
    QString Initial;
};
// Shared by InsertPerson and UpdatePerson, so that a name is cut and cleaned the same way whether
// the contact is new or edited.
TStoredPersonName StoredPersonName(TGDm& dm, const QString& FullName, const QString& Surname,
                                   const QString& GivenName, const QString& MidName, const QString& Initial) {
    // The parts go in as surname, middle name, given name, which is not the order of this
    // function's parameters; two swapped strings would still compile.
    TStoredPersonName name{StoredFullName(FullName), StoredNameParts({Surname, MidName, GivenName}), {}};
    // Filled in a second step because the suggested initial must come from the stored name and
    // parts, which may be shorter than what was typed.
    name.Initial = InitialOfOneLineName(Initial, dm.ContactSink().PersonInitial(name.FullName, name.Parts));
    return name;
}
} // namespace

TContactId TDataInterfaces::InsertPerson(const QString& FullName, const QString& Surname, const QString& GivenName,
                                         const QString& MidName, const QString& Initial, const QString& Title,
                                         const QString& Notes) {
    const TStoredPersonName name = StoredPersonName(dm_, FullName, Surname, GivenName, MidName, Initial);
    // Taken before the insert, so the id can be bound like the other values and returned without
    // reading the row back.
    const TLegacyId id = dm_.NewPeopleId();
    dm_.ExecSql(QStringLiteral("insert into people (FullName, Surname, GivenName, MidName, Title, Notes, initial, Id, "
                               "IsCompany) Values (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {name.FullName, name.Parts.Surname, name.Parts.GivenName, name.Parts.MidName, Title, Notes,
                 name.Initial, id});
    return TContactId(id);
}

// Stores no name parts, and the suggested initial comes straight from the stored name through
// GetNameInitial instead of the contact sink a person uses.
TContactId TDataInterfaces::InsertCompany(const QString& FullName, const QString& Initial, const QString& Notes) {
    const QString name = StoredFullName(FullName);
    const TLegacyId id = dm_.NewPeopleId();
    dm_.ExecSql(QStringLiteral("insert into people (FullName, Notes, initial, Id, IsCompany) Values (?, ?, ?, ?, 1)"),
                {name, Notes, InitialOfOneLineName(Initial, GetNameInitial(name)), id});
    return TContactId(id);
}

// Initial comes last here but before Title in InsertPerson; all are strings, so the compiler does
// not catch a mix-up. IsCompany is left as it was, so an update does not turn a company into a
// person.
void TDataInterfaces::UpdatePerson(TContactId ContactId, const QString& FullName, const QString& Surname,
                                   const QString& GivenName, const QString& MidName, const QString& Title,
                                   const QString& Notes, const QString& Initial) {
    const TStoredPersonName name = StoredPersonName(dm_, FullName, Surname, GivenName, MidName, Initial);
    dm_.ExecSql(QStringLiteral("update people set FullName=?, SurName=?, GivenName=?, MidName=?, Title=?, Notes=?, "
                               "Initial=? where id=?"),
                {name.FullName, name.Parts.Surname, name.Parts.GivenName, name.Parts.MidName, Title, Notes,
                 name.Initial, Id(ContactId)});
}

// Writes just these three columns; the name parts, the title and IsCompany of the row keep their
// values.
void TDataInterfaces::UpdateCompany(TContactId ContactId, const QString& FullName, const QString& Notes,
                                    const QString& Initial) {
    const QString name = StoredFullName(FullName);
    dm_.ExecSql(QStringLiteral("update people set FullName=?, Notes=?, Initial=? where id=?"),
                {name, Notes, InitialOfOneLineName(Initial, GetNameInitial(name)), Id(ContactId)});
}

std::optional<TNameParts> TDataInterfaces::SplitFullName(const QString& FullName) const {
    return dm_.SplitName(FullName);
}

bool TDataInterfaces::DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText) {
    return dm_.DeleteContact(LogDeletion, ContactId, FailureText);
}

bool TDataInterfaces::GetMailing(TContactId ContactId, QString& SectionName, qint64& OrgId) {
    // The data module fills a 32-bit variable, which is widened afterwards. OrgId is assigned only
    // on success, so on false it keeps the caller's value.
    TLegacyId company = 0;
    if (!dm_.GetMailing(Id(ContactId), SectionName, company)) return false;
    OrgId = company;
    return true;
}

void TDataInterfaces::SetMailing(TContactId ContactId, const QString& SectionName, qint64 OrgId) {
    const TLegacyId id = Id(ContactId);
    // The mailing address is either a company's or one of the contact's own sections, and each
    // branch clears the other choice. OrgId 7 stores an empty Mailing and MailingIsOrg 7; OrgId 0
    // with "Home" stores "Home" and 0. Negative ids count as no company.
    if (OrgId > 0)
        dm_.ExecSql(QStringLiteral("update People set Mailing='', MailingIsOrg=? where Id=?"),
                    {LegacyId(OrgId, "company"), id});
    else
        dm_.ExecSql(QStringLiteral("update People set Mailing=?, MailingIsOrg=0 where Id=?"), {SectionName, id});
}

// ---- Sections and fields

QList<TSectionRecord> TDataInterfaces::LoadContactSections(TContactId ContactId) {
    // Two queries serve the whole contact, however many sections it has: the fields are read first
    // and grouped by section name, then each section picks up its group.
    const TLegacyId id = Id(ContactId);
    QHash<QString, QList<TFieldRecord>> fieldsBySection;
    const auto fields = dm_.OpenQuery(QStringLiteral("select SectionName, FieldName, FieldValue, OrderNo from "
                                                     "SectionFields where PeopleId=? order by OrderNo"),
                                      {id});
    for (fields->First(); !fields->Eof(); fields->Next()) {
        TFieldRecord field;
        field.Name = fields->FieldByName(QStringLiteral("FieldName")).AsString();
        field.Value = fields->FieldByName(QStringLiteral("FieldValue")).AsString();
        field.OrderNo = fields->FieldByName(QStringLiteral("OrderNo")).AsInteger();
        // The first field of a section creates its list. The rows arrive by OrderNo, so appending
        // keeps each list in that order.
        fieldsBySection[fields->FieldByName(QStringLiteral("SectionName")).AsString()] << field;
    }
    QList<TSectionRecord> result;
    const auto sections = dm_.OpenQuery(
        QStringLiteral("select Name, SectionMemo, OrderNo from Sections where PeopleId=? order by OrderNo"), {id});
    for (sections->First(); !sections->Eof(); sections->Next()) {
        TSectionRecord section;
        section.Name = sections->FieldByName(QStringLiteral("Name")).AsString();
        section.Notes = sections->FieldByName(QStringLiteral("SectionMemo")).AsString();
        section.OrderNo = sections->FieldByName(QStringLiteral("OrderNo")).AsInteger();
        // The name is the only link, compared exactly. A section without fields gets an empty
        // list, sections of one name each get the same fields, and fields whose section has no row
        // do not appear in the result.
        section.Fields = fieldsBySection.value(section.Name);
        result << section;
    }
    return result;
}

// Tries contact and name first and adds the order number only when several rows answer, so a
// section with a unique name is found even if its order number has changed. With two "Home" rows
// numbered 0 and 1, the first count is 2 and OrderNo 1 then narrows it to 1; if both were numbered
// 0, the second count is 2 again and the call throws.
QString TDataInterfaces::PickSection(const TStoredSection& Section, SqlParams& Params, bool& SharesItsName) {
    Params = {Id(Section.ContactId), NotNull(Section.Name)};
    const QString byName = QStringLiteral("PeopleId=? and Name=?");
    const int found = CountRows(dm_, QStringLiteral("Sections"), byName, Params);
    // Set before any return, and still true when the order number singles out the row, because
    // DeleteSection has to know about the shared name even then.
    SharesItsName = found > 1;
    if (found == 1) return byName;
    if (found == 0)
        throw EAppError(QStringLiteral("The section \"%1\" is no longer stored; someone else may have changed the "
                                       "contact. Nothing is saved.")
                            .arg(Section.Name));
    const QString byOrder = byName + QStringLiteral(" and OrderNo=?");
    // Must be added together with the third question mark of byOrder: the parameters handed back
    // always have to match the returned condition in number and order.
    Params << Section.OrderNo;
    if (CountRows(dm_, QStringLiteral("Sections"), byOrder, Params) == 1) return byOrder;
    throw EAppError(QStringLiteral("The contact has several sections named \"%1\" that cannot be told apart. Nothing "
                                   "is saved; give them different names first.")
                        .arg(Section.Name));
}

// Works like PickSection but accepts rows that stay alike. Given three equal phone fields numbered
// 0, 1 and 1, order 0 finds one row, order 1 finds two and sets Alike, and order 2 finds none and
// throws.
QString TDataInterfaces::PickField(const TStoredField& Field, SqlParams& Params, bool& Alike) {
    Params = {Id(Field.Section.ContactId), NotNull(Field.Section.Name), NotNull(Field.Name), NotNull(Field.Value)};
    // In SQL a null column equals nothing, not even empty text, so without coalesce a field stored
    // with a null name or value could not be found again.
    const QString byKey = QStringLiteral("PeopleId=? and SectionName=? and coalesce(FieldName, '')=? and "
                                         "coalesce(FieldValue, '')=?");
    Alike = false;
    const int found = CountRows(dm_, QStringLiteral("SectionFields"), byKey, Params);
    if (found == 1) return byKey;
    if (found == 0)
        throw EAppError(QStringLiteral("The field \"%1\" of section \"%2\" is no longer stored as it was read; "
                                       "someone else may have changed the contact. Nothing is saved.")
                            .arg(Field.Name, Field.Section.Name));
    const QString byOrder = byKey + QStringLiteral(" and OrderNo=?");
    Params << Field.OrderNo;
    const int placed = CountRows(dm_, QStringLiteral("SectionFields"), byOrder, Params);
    if (placed == 0)
        throw EAppError(QStringLiteral("Section \"%1\" holds several fields \"%2\" of the same value, and the one "
                                       "edited cannot be told from the others. Nothing is saved.")
                            .arg(Field.Section.Name, Field.Name));
    // More than one row is no error here: they agree in every column of the condition, so it does
    // not matter which one the caller changes, as long as it limits the statement to one.
    Alike = placed > 1;
    return byOrder;
}

TSectionId TDataInterfaces::InsertSection(const QString& SectionName, const QString& Notes, int OrderNo,
                                          TContactId ContactId) {
    dm_.ExecSql(QStringLiteral("Insert into sections (PeopleId, Name, SectionMemo, OrderNo) Values (?, ?, ?, ?)"),
                {Id(ContactId), StoredName(SectionName), Notes, OrderNo});
    // There is no id to return, so 0 stands in; later calls find the row again through
    // PickSection.
    return TSectionId(0);
}

// This statement writes only the section's own row. The section name held by each field is written
// by UpdateField, so a rename has to go through both.
void TDataInterfaces::UpdateSection(const TStoredSection& Section, const QString& SectionName, const QString& Notes,
                                    int OrderNo) {
    SqlParams key;
    bool sharesItsName = false;
    // The shared-name flag is not needed afterwards, as the returned condition already matches
    // exactly one row.
    const QString where = PickSection(Section, key, sharesItsName);
    dm_.ExecSql(QStringLiteral("update sections set Name=?, SectionMemo=?, OrderNo=? where ") + where,
                SqlParams{StoredName(SectionName), Notes, OrderNo} + key);
}

// Refuses a shared name before anything is written, then logs the field names, deletes the fields
// and finally the section. It opens no TTransactionGuard of its own, so the caller's transaction
// must hold these statements together.
void TDataInterfaces::DeleteSection(const TStoredSection& Section, bool ChangeLog) {
    SqlParams key;
    bool sharesItsName = false;
    const QString where = PickSection(Section, key, sharesItsName);
    // The fields name their section only by its name: of two sections of one
    // name neither's fields could be told from the other's.
    if (sharesItsName)
        throw EAppError(QStringLiteral("The contact has several sections named \"%1\"; the fields of one cannot be "
                                       "told from the other's. Nothing is saved; give them different names first.")
                            .arg(Section.Name));
    const TLegacyId id = Id(Section.ContactId);
    // Has to run before the delete below, which removes the names it reads. They are copied into a
    // list first, so the loop does not step through an open query while the log is written.
    if (ChangeLog)
        for (const QString& field :
             Column(*dm_.OpenQuery(QStringLiteral("select FieldName from sectionfields where PeopleId=? and "
                                                  "SectionName=?"),
                                   {id, NotNull(Section.Name)}),
                    QStringLiteral("FieldName")))
            LogFieldDeletion(Section.ContactId, Section.Name, field);
    dm_.ExecSql(QStringLiteral("delete from sectionfields where PeopleId=? and SectionName=?"),
                {id, NotNull(Section.Name)});
    // With shared names refused above, the condition here is contact and name alone, and key holds
    // just those two values.
    dm_.ExecSql(QStringLiteral("delete from sections where ") + where, key);
}

// The section name passes through StoredName as in InsertSection, so both rows hold the same text;
// a difference would leave the field without its section on loading.
TFieldId TDataInterfaces::InsertField(const TStoredSection& Section, const QString& FieldName,
                                      const QString& FieldValue, int OrderNo) {
    dm_.ExecSql(QStringLiteral("Insert into sectionfields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                               "Values (?, ?, ?, ?, ?)"),
                {Id(Section.ContactId), StoredName(Section.Name), OneLineName(FieldName), FieldValue, OrderNo});
    return TFieldId(0);
}

// Field describes the row as it was read and the other parameters what it becomes, so a
// SectionName unlike Field.Section.Name moves the field to another section.
void TDataInterfaces::UpdateField(const TStoredField& Field, const QString& SectionName, const QString& FieldName,
                                  const QString& FieldValue, int OrderNo) {
    SqlParams key;
    bool alike = false;
    const QString where = PickField(Field, key, alike);
    // Firebird's "rows 1" limits the statement to one row. Without it, editing one of two
    // identical fields would change both.
    dm_.ExecSql(QStringLiteral("update sectionfields set SectionName=?, FieldName=?, FieldValue=?, OrderNo=? where ") +
                    where + (alike ? QStringLiteral(" rows 1") : QString()),
                SqlParams{StoredName(SectionName), OneLineName(FieldName), FieldValue, OrderNo} + key);
}

// Does not write the deletion log; a caller that wants the entry calls LogFieldDeletion as well.
void TDataInterfaces::DeleteField(const TStoredField& Field) {
    SqlParams key;
    bool alike = false;
    const QString where = PickField(Field, key, alike);
    dm_.ExecSql(QStringLiteral("delete from sectionfields where ") + where + (alike ? QStringLiteral(" rows 1") : QString()),
                key);
}

// The insert names no columns, so the four values rely on the table's own column order and count.
// The time is the database server's, not this computer's.
void TDataInterfaces::LogFieldDeletion(TContactId ContactId, const QString& SectionName, const QString& FieldName) {
    dm_.ExecSql(QStringLiteral("insert into fielddeletionlog values(?, ?, ?, CURRENT_TIMESTAMP)"),
                {Id(ContactId), SectionName, FieldName});
}

// ---- Categories

void TDataInterfaces::AddContactToCategory(TContactId ContactId, qint64 CategoryId) {
    // Both ids are checked while the parameter list is built, so either one out of range stops the
    // insert. Whether the contact is already in the category is not looked up first.
    dm_.ExecSql(QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) Values (?, ?)"),
                {Id(ContactId), LegacyId(CategoryId, "category")});
}

// ---- Predefined fields and sections

QStringList TDataInterfaces::PredefinedSectionNames() {
    // The data module hands back a reference to a query, so nothing is owned here, unlike the
    // results of OpenQuery.
    return Column(dm_.OpenPredefinedSections(), QStringLiteral("SectionName"));
}

QStringList TDataInterfaces::PredefinedSectionFieldNames(const QString& SectionName) {
    return Column(dm_.OpenPredefinedSection(SectionName), QStringLiteral("FieldName"));
}

QStringList TDataInterfaces::PredefinedFieldNames() { return dm_.GetPredefinedFieldNames(); }

void TDataInterfaces::LoadPredefinedFieldNames() { dm_.LoadPredefinedFieldNames(); }

// The data module also returns a pattern, which the interface has no place for and which is
// dropped. MultiLine is set to false in every case, in line with Capabilities.
void TDataInterfaces::LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                                            bool& MultiLine) {
    QString pattern;
    dm_.LookupPredefinedField(FieldName, FieldType, FieldAction, pattern);
    MultiLine = false;
}

void TDataInterfaces::ReloadValidateRules() {
    // Closing and opening runs the query again, which is how rows changed since the last opening
    // come into view.
    dm_.QryValidateRules->Close();
    dm_.QryValidateRules->Open();
}

QList<TPredefinedField> TDataInterfaces::ReadPredefinedFields() {
    // The aliases give the columns the names under which the shared reader PredefinedFieldsOf
    // receives them, with a constant 0 for the flag this table lacks.
    const auto rows = dm_.OpenQuery(QStringLiteral("select FieldName, FieldType, FieldAction, r as AutoComplete, "
                                                   "0 as MultiLine from ValidateRules order by FieldName"));
    return PredefinedFieldsOf(*rows);
}

// Searches the fields of all contacts and ignores the case of the field name, so "phone" also
// finds values stored under "Phone". Each value comes once, in no promised order.
QStringList TDataInterfaces::FieldValueHistory(const QString& FieldName) {
    const auto q = dm_.OpenQuery(QStringLiteral("select distinct fieldValue as v from sectionfields where "
                                                "upper(fieldName) = upper(?)"),
                                 {FieldName});
    return Column(*q, QStringLiteral("v"));
}

QStringList TDataInterfaces::TitleHistory() { return dm_.GetTitleHistory(); }

// The unnamed last parameter is the multi-line flag, ignored because the table has no column for
// it.
void TDataInterfaces::InsertPredefinedField(const QString& FieldName, const QString& FieldType,
                                            const QString& FieldAction, bool AutoComplete, bool) {
    dm_.InsertPredefinedField(FieldName, FieldType, FieldAction, QStringLiteral(""), AutoComplete);
}

void TDataInterfaces::UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                            const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                            bool) {
    // The data module's update expects a pattern but the interface passes none, so the stored one
    // is read and handed back; otherwise an edit would wipe it. It is looked up by the old name,
    // since the new one is not stored yet. If no row is found, the pattern is empty.
    const auto stored =
        dm_.OpenQuery(QStringLiteral("select Regx from ValidateRules where FieldName=?"), {OldFieldName});
    const QString pattern = stored->IsEmpty() ? QStringLiteral("") : stored->FieldByName(QStringLiteral("Regx")).AsString();
    dm_.UpdatePredefinedField(OldFieldName, NewFieldName, FieldType, FieldAction, pattern, AutoComplete);
}

void TDataInterfaces::DeletePredefinedField(const QString& FieldName) { dm_.DeletePredefinedField(FieldName); }

void TDataInterfaces::DeletePredefinedSection(const QString& SectionName) {
    dm_.DeletePredefinedSection(SectionName);
}

void TDataInterfaces::InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName,
                                                   int OrderNo) {
    dm_.InsertPredefinedSectionField(SectionName, FieldName, OrderNo);
}

// Deletes under the old name and inserts under the new one, which covers a rename and an edit
// alike. An empty field list leaves the section deleted.
void TDataInterfaces::ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                               const QList<TPredefinedSectionField>& Fields) {
    TTransactionGuard guard(dm_);
    // Must come before the inserts: when both names are equal, a later delete would take the new
    // rows too.
    dm_.DeletePredefinedSection(OldName);
    for (const TPredefinedSectionField& field : Fields)
        dm_.InsertPredefinedSectionField(SectionName, field.FieldName, field.OrderNo);
    // Reached only when every insert has succeeded, so a failing one does not commit the deletion
    // by itself.
    guard.Commit();
}

// ---- Label groups

bool TDataInterfaces::LabelsProfileExists() { return dm_.LabelsProfileExists(); }

QString TDataInterfaces::GetLabelsProfile() {
    // Starts empty, so that is what the caller gets if the data module writes nothing into it.
    QString text;
    dm_.GetLabelsProfile(text);
    return text;
}

void TDataInterfaces::SaveLabelsProfile(const QString& Xml) {
    // Keeps the test for the row and the write that depends on it in one transaction.
    TTransactionGuard guard(dm_);
    // The two statements take their values in opposite order, the text first in the update and the
    // row name first in the insert.
    if (dm_.LabelsProfileExists())
        dm_.ExecSql(QStringLiteral("update Profiles set Profile=? where ProfileName=?"), {Xml, kLabelsRow});
    else
        dm_.ExecSql(QStringLiteral("insert into Profiles (ProfileName, Profile) Values (?, ?)"), {kLabelsRow, Xml});
    guard.Commit();
}

} // namespace legacy
