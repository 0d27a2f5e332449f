// The legacy data module: life cycle, names, and the writes of contacts,
// sections, fields and relationships. Lists, searches, lookups and the
// automation cursor are in DmGLookups.cpp; categories, predefined data and
// profiles in DmGCategories.cpp.

#include "DmG.h"

#include "DataInterfaces.h"

#include "base/Messages.h"
#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/ContactWrites.h"
#include "data/MailingStore.h"
#include "data/NameSplit.h"
#include "db/ConnectionReport.h"
#include "db/DatabaseErrors.h"
#include "settings/GlobalVar.h"

#include <QDate>

namespace legacy {

// The constructor does not set this; whoever creates the module assigns it. The destructor resets
// it to nullptr, but only when it still points to the instance being destroyed.
TGDm* GDm = nullptr;

// An empty second text returns the first one unchanged, so no trailing comma can appear; any other
// pair is left to the mailing store's joining.
QString JoinWithComma(const QString& first, const QString& second) {
    if (second.isEmpty()) return first;
    return TMailingStore::JoinWithComma(first, second);
}

// Sets up the four long-lived queries and gives three of them their statement without opening
// them; QryPeopleReport gets no statement here. Interfaces_ is the last member declared in the
// class, so the stores and options already exist when it is built with a reference to this module.
// Keep it last if members are added.
TGDm::TGDm(QObject* parent)
    : TDataModAbstract(parent),
      QryValidateRules(NewQuery()),
      QryPredefinedSection(NewQuery()),
      QryPredefinedSections(NewQuery()),
      QryPeopleReport(NewQuery()),
      Interfaces_(std::make_unique<TDataInterfaces>(*this)) {
    ConfigureScriptProcessor(*this);
    // The module's own record until it follows settings.
    Options_.SetLevelMask(1);
    Options_.SetBirthdayDateFormat(QStringLiteral("yyyy-MM-dd"));
    QryValidateRules->SetSql(QStringLiteral("select * from ValidateRules"));
    // The section name stays a parameter, so it has to be bound each time before this query is
    // opened.
    QryPredefinedSection->SetSql(
        QStringLiteral("select FieldName from PredefinedSections where SectionName = ?\norder by OrderNo"));
    QryPredefinedSections->SetSql(QStringLiteral("select distinct SectionName from PredefinedSections\norder by SectionName"));
}

TGDm::~TGDm() {
    // A second module, for instance a temporary one, may be destroyed without taking the global
    // pointer away from the main one.
    if (GDm == this) GDm = nullptr;
}

// These accessors hand out either Interfaces_ or store members. The module owns all of them, so
// the returned references and pointers must not outlive it.
IContactData& TGDm::ContactData() { return *Interfaces_; }
IRelationships& TGDm::Relationships() { return Relationships_; }
IContactCategories& TGDm::ContactCategories() { return *Interfaces_; }
IPredefinedData& TGDm::PredefinedData() { return *Interfaces_; }
ILabelGroups& TGDm::LabelGroups() { return *Interfaces_; }
IContactSink* TGDm::ContactImport() { return &ContactSink_; }
ICategoryTree* TGDm::CategoryTrees() { return &CategoryTree_; }

bool TGDm::Connect() { return ConnectShowingFailure(*this); }

bool TGDm::EnableMultiRel() const {
    // This option has no copy in the module's own record: while no settings are followed,
    // Followed() gives null and the answer is false.
    const TStationSettings* settings = Options_.Followed();
    return settings && settings->EnableMultiRel;
}

// ---- Cached lists

void TGDm::LoadCachedLists() {
    // Fills what later calls take from memory: the field names, the open rules query that
    // LookupPredefinedField searches, and the surnames that SplitName works with. The statements
    // need a connected database, so call this after Connect.
    LoadPredefinedFieldNames();
    QryValidateRules->Open();
    LoadSurnames();
}

// Clears the list first, so a repeated call replaces the names instead of doubling them. The list
// is a snapshot; changes to ValidateRules show up only after another load.
void TGDm::LoadPredefinedFieldNames() {
    PredefinedFieldNames.clear();
    const auto q = OpenQuery(QStringLiteral("select FieldName from ValidateRules order by FieldName"));
    for (q->First(); !q->Eof(); q->Next()) PredefinedFieldNames << q->FieldByName(QStringLiteral("FieldName")).AsString();
}

// SplitName passes this list to the name splitting, so the way a full name is divided can change
// after a reload.
void TGDm::LoadSurnames() {
    Surnames.clear();
    const auto q = OpenQuery(QStringLiteral("select surname from surnames "));
    for (q->First(); !q->Eof(); q->Next()) Surnames << q->FieldByName(QStringLiteral("surname")).AsString();
}

void TGDm::LookupPredefinedField(const QString& name, QString& type, QString& action, QString& pattern) {
    if (!QryValidateRules->Active()) return;
    // Locate moves the shared rules query, and its cursor stays on the row found.
    // GetFieldValueHistory depends on that position, so another lookup in between changes which
    // field it reports on.
    if (!QryValidateRules->Locate(QStringLiteral("FieldName"), name, true)) {
        type.clear();
        action.clear();
        pattern.clear();
        return;
    }
    type = QryValidateRules->FieldByName(QStringLiteral("FieldType")).AsString();
    action = QryValidateRules->FieldByName(QStringLiteral("FieldAction")).AsString();
    pattern = QryValidateRules->FieldByName(QStringLiteral("Regx")).AsString();
}

namespace {
// GEN_ID with step 1 raises the generator and returns the new value; RDB$DATABASE serves as a
// table of exactly one row. Generators stand outside transactions, so a rolled back insert leaves
// a gap in the ids and never gives a number back. The read goes through QryRead and replaces
// whatever result was there. The generator name is put into the text, not bound, so pass constants
// only.
TLegacyId NextGeneratorValue(TDataModAbstract& dm, const char* generator) {
    dm.OpenRead(QStringLiteral("select GEN_ID(%1, 1) AS NEW_VALUE FROM RDB$DATABASE").arg(QLatin1String(generator)));
    return TLegacyId(dm.QryRead->FieldByName(QStringLiteral("New_Value")).AsLargeInt());
}

// "in (?, ...)" lists of at most 1500 ids, each run with the leading values.
void ForEachIdBatch(const TIdList& ids, const std::function<void(const QString& marks, const SqlParams& ids)>& fn) {
    // 3200 ids become runs of 1500, 1500 and 200. Each run is a statement of its own, so a caller
    // that needs all or nothing must open the transaction around the whole call, as the two rename
    // methods do.
    ForEachBatch(ids, kMaxInListValues, [&](const TIdList& batch) {
        SqlParams params;
        for (const qint64 id : batch) params << id;
        fn(ParamMarks(batch.size()), params);
    });
}
} // namespace

TLegacyId TGDm::NewPeopleId() { return NextGeneratorValue(*this, "G_peopleIdGen1"); }

TLegacyId TGDm::NewCategoryId() { return NextGeneratorValue(*this, "G_categoriesIdGen0"); }

// ---- Names

std::optional<TNameParts> TGDm::SplitName(const QString& fullName) const {
    // The split depends on the loaded Surnames; before LoadSurnames has run it works with an empty
    // list.
    TNameSplitRules rules;
    rules.CutAtBracket = false;
    rules.RefuseFourWords = true;
    return SplitPersonName(fullName, Surnames, rules);
}

// For "John Smith" split into Smith and John, the initial is computed from "Smith" when contacts
// are listed by surname and from "John Smith" otherwise. The choice is made at the time of
// writing, so switching the option leaves stored initials alone until they are recomputed.
QString TGDm::PersonInitial(const QString& fullName, const TNameParts& parts) const {
    return GetNameInitial(ListBySurname() ? parts.Surname : fullName);
}

// ---- Contacts

bool TGDm::DeleteContact(TLegacyId id) { return DeleteContactRows(id, true, nullptr); }

bool TGDm::DeleteContact(bool LogDeletion, TContactId ContactId, QString* FailureText) {
    TLegacyId id = 0;
    try {
        // LegacyIdOf raises when the 64-bit id does not fit the layout's 32 bits. Catching it here
        // turns that into the same false and failure text that a failed statement gives.
        id = LegacyIdOf(ContactId.Value);
    } catch (const Exception& e) {
        if (FailureText) *FailureText = ExceptionReport(e);
        return false;
    }
    return DeleteContactRows(id, LogDeletion, FailureText);
}

bool TGDm::DeleteContactRows(TLegacyId id, bool logDeletion, QString* failureText) {
    try {
        // The guard covers all the statements, so leaving the block through an exception before
        // Commit drops the partial deletion. Rows that refer to the contact are spread over
        // several tables, and a new table keyed by contact needs its delete in this block too.
        TTransactionGuard guard(*this);
        ExecSql(QStringLiteral("delete from sectionfields where PeopleId=?"), {id});
        ExecSql(QStringLiteral("delete from sections where PeopleId=?"), {id});
        ExecSql(QStringLiteral("delete from people where Id=?"), {id});
        // The contact can stand on either side of a link, so both columns are tested and the id is
        // bound twice.
        ExecSql(QStringLiteral("delete from PeopleCompany where SubEntry=? or Main=?"), {id, id});
        ExecSql(QStringLiteral("delete from PeopleCategory where PeopleId=?"), {id});
        if (EnableSyncLog() && logDeletion) {
            // The insert names no columns, so it relies on DeletionLog having exactly two, the id
            // first and the time second.
            ExecSql(QStringLiteral("Insert into DeletionLog Values(?, CURRENT_TIMESTAMP)"), {id});
            // Once the whole contact is logged as deleted, its separately logged field deletions
            // are removed.
            ExecSql(QStringLiteral("delete from FieldDeletionLog where PeopleID=?"), {id});
        }
        guard.Commit();
        return true;
    } catch (const Exception& e) {
        if (failureText) *failureText = ExceptionReport(e);
        return false;
    }
}

void TGDm::DeleteContactsCreatedBetween(const QDateTime& from, const QDateTime& to) {
    // BETWEEN includes both ends. The extra second takes in creation times with a fraction: with
    // 10:00:00 as the end, a contact created at 10:00:00.4 is still found, and so is one created
    // at exactly 10:00:01.
    const auto q = OpenQuery(QStringLiteral("select id from people where CreateDate between ? and ?"),
                             {from, to.addSecs(1)});
    // Each contact is deleted in its own transaction and the result is not looked at, so one
    // failure does not stop the others or undo earlier deletions. The deletions are logged when
    // the sync log is on.
    for (q->First(); !q->Eof(); q->Next()) DeleteContact(TLegacyId(q->FieldByName(QStringLiteral("id")).AsInteger()));
}

void TGDm::ClearDeletionLogs() {
    RunInTransaction(*this, [&] {
        ExecSql(QStringLiteral("Delete from DeletionLog"));
        ExecSql(QStringLiteral("Delete from FieldDeletionLog"));
    });
}

void TGDm::AddRelationship(TLegacyId main, TLegacyId other, const QString& name) {
    if (main != other) InsertRelationship(main, other, name);
}

void TGDm::InsertRelationship(TLegacyId main, TLegacyId other, const QString& name) {
    if (name == QLatin1String("-1")) return;
    ExecSql(QStringLiteral("Insert into PeopleCompany (Main, SubEntry, Relat) Values (?, ?, ?)"), {main, other, name});
}

// Links stored without a name (null) are removed along with those of the given name, whatever name
// is passed. The direction matters: a link with Main and SubEntry the other way round stays.
void TGDm::DeleteRelationship(TLegacyId main, TLegacyId other, const QString& name) {
    ExecSql(QStringLiteral("delete from PeopleCompany where Main=? and  SubEntry= ? and (Relat=? or Relat is null)"),
            {main, other, name});
}

// Rewrites the kind, the name parts and the initial from the full name, which itself stays as it
// is. An id without a contact returns quietly.
void TGDm::ConvertKind(TLegacyId id, bool toCompany) {
    OpenRead(QStringLiteral("select fullname from people where id=?"), {id});
    if (QryRead->Eof()) return;
    // Copied out of QryRead before anything else runs, because the next OpenRead on the module
    // replaces that result.
    const QString fullName = QryRead->FieldByName(QStringLiteral("fullname")).AsString();
    RunInTransaction(*this, [&] {
        if (toCompany) {
            ExecSql(QStringLiteral("update people set IsCompany=1 , SurName='', GivenName='', MidName='', Initial=? "
                                   "where id=?"),
                    {GetNameInitial(fullName), id});
        } else {
            // A name that SplitName declines, such as one of four words, gives empty parts. The
            // three part columns are then blanked and only FullName carries the name.
            const TNameParts parts = SplitName(fullName).value_or(TNameParts{});
            ExecSql(QStringLiteral("update people set IsCompany=0 , SurName=?, GivenName=?, MidName=?, Initial=? "
                                   "where id=?"),
                    {parts.Surname, parts.GivenName, parts.MidName, PersonInitial(fullName, parts), id});
        }
        // Categories are kept apart for people and companies, so memberships from the former kind
        // are dropped rather than carried over.
        ExecSql(QStringLiteral("Delete from PeopleCategory where PeopleId=?"), {id});
        // Only links in which the contact is the SubEntry go; those that have it as Main remain.
        ExecSql(QStringLiteral("Delete from PeopleCompany where SubEntry =?"), {id});
    });
}

void TGDm::ConvertToPerson(TLegacyId id) { ConvertKind(id, false); }

void TGDm::ConvertToCompany(TLegacyId id) { ConvertKind(id, true); }

namespace {
// The column name goes into the statement text and also serves to read the result, so it must be a
// plain column name from the code, never input. Companies are left out by the condition, and so
// are rows whose IsCompany is null. All updates share one transaction, so a failure part way
// leaves the old initials.
void RecomputeInitialsOf(TDataModAbstract& dm, const QString& column) {
    const auto q = dm.OpenQuery(QStringLiteral("select id, %1 from people where iscompany=0").arg(column));
    RunInTransaction(dm, [&] {
        for (q->First(); !q->Eof(); q->Next())
            dm.ExecSql(QStringLiteral("update people set initial=? where id=?"),
                       {GetNameInitial(q->FieldByName(column).AsString()), q->FieldByName(QStringLiteral("id")).Value()});
    });
}
} // namespace

void TGDm::RecomputeInitialsFromFullName() { RecomputeInitialsOf(*this, QStringLiteral("fullname")); }

void TGDm::RecomputeInitialsFromSurname() { RecomputeInitialsOf(*this, QStringLiteral("surname")); }

void TGDm::RenameSection(const QString& oldName, const QString& givenName, const QStringList& ids) {
    const QString newName = OneLineName(givenName);
    const TIdList parsed = ParseLegacyIds(ids);
    // An empty list would otherwise reach the statements as "in ()", which is not valid SQL.
    if (parsed.isEmpty()) return;
    RunInTransaction(*this, [&] {
        // Fields name their section by its name alone: a contact that has a
        // section of the new name already keeps the old one, or the fields of
        // the two would mix. The fields go first, while the test still holds.
        const QString keeps = QStringLiteral(" and not exists (select 1 from Sections s where s.PeopleId = %1.PeopleId "
                                             "and s.Name = ?)");
        // The values must follow the order of the marks. For ids 5 and 9 they are new name, old
        // name, 5, 9, and the new name again for the "not exists" test. When old and new names are
        // equal, that test finds the section itself and nothing is changed.
        ForEachIdBatch(parsed, [&](const QString& marks, const SqlParams& batch) {
            ExecSql(QStringLiteral("update SectionFields set SectionName = ? where SectionName = ? and PeopleId in (%1)")
                            .arg(marks) +
                        keeps.arg(QStringLiteral("SectionFields")),
                    SqlParams{newName, oldName} + batch + SqlParams{newName});
            ExecSql(QStringLiteral("update Sections set Name = ? where Name = ? and PeopleId in (%1)").arg(marks) +
                        keeps.arg(QStringLiteral("Sections")),
                    SqlParams{newName, oldName} + batch + SqlParams{newName});
        });
    });
}

// Unlike the section rename, this makes no test for a field that already has the new name: a
// section may hold several fields of one name, so the renamed field simply stands beside the
// others.
void TGDm::RenameFieldInSections(const QString& section, const QString& oldField, const QString& givenField,
                                 const QStringList& ids) {
    const QString newField = OneLineName(givenField);
    const TIdList parsed = ParseLegacyIds(ids);
    if (parsed.isEmpty()) return;
    RunInTransaction(*this, [&] {
        ForEachIdBatch(parsed, [&](const QString& marks, const SqlParams& batch) {
            ExecSql(QStringLiteral("update SectionFields set FieldName = ? where SectionName = ? and FieldName=? and "
                                   "PeopleId in (%1)")
                        .arg(marks),
                    SqlParams{newField, section, oldField} + batch);
        });
    });
}

void TGDm::RecomputeInitials(bool BySurname) {
    if (BySurname) RecomputeInitialsFromSurname();
    else RecomputeInitialsFromFullName();
}

namespace {
// The ids go through the legacy range check and become text because the overloads that do the work
// take text lists and parse them back to numbers.
QStringList IdTexts(const QList<qint64>& ids) {
    QStringList texts;
    for (const qint64 id : WithinLegacyRange(ids)) texts << QString::number(id);
    return texts;
}
} // namespace

bool TGDm::RenameSection(const QString& OldName, const QString& NewName, const QList<qint64>& ContactIds) {
    if (IsBlankBatchName(NewName) || ContactIds.isEmpty()) return false;
    // The cast-free call picks the overload by its argument types: the text list leads to the
    // method that runs the statements, while the number list would lead back here. True means the
    // batch ran, not that a contact had such a section.
    RenameSection(OldName, NewName, IdTexts(ContactIds));
    return true;
}

bool TGDm::RenameField(const QString& SectionName, const QString& OldFieldName, const QString& NewFieldName,
                       const QList<qint64>& ContactIds) {
    if (IsBlankBatchName(NewFieldName) || ContactIds.isEmpty()) return false;
    RenameFieldInSections(SectionName, OldFieldName, NewFieldName, IdTexts(ContactIds));
    return true;
}

bool TGDm::RenameRelationship(const QString&, const QString&) {
    throw EAppError(QStringLiteral("Relationship names are not changed in a batch in this address book."));
}

void TGDm::ConvertContacts(const QList<qint64>& ContactIds, bool ToCompany) {
    const TIdList ids = WithinLegacyRange(ContactIds);
    if (ids.isEmpty()) return;
    // ConvertKind opens a transaction for each contact inside this one. Treating the batch as a
    // single unit therefore relies on inner calls joining the outer transaction.
    RunInTransaction(*this, [&] {
        for (const qint64 id : ids) ConvertKind(TLegacyId(id), ToCompany);
    });
}

void TGDm::RunScript(const QString& Script) {
    ConfigureScriptProcessor(*this);
    RunInTransaction(*this, [&] { ExecScript(Script); });
}

QString TGDm::StructureVersion() { return Connected() ? TDataModAbstract::StructureVersion() : QString(); }

void TGDm::ConvertDateFieldsToIso(const TDateFormatSettings& format) {
    // Only fields whose name has a rule of type "date" are considered. The rows are read through a
    // query of their own, apart from the updates below.
    const auto q = OpenQuery(QStringLiteral(
        "select PeopleId, SectionName, SectionFields.FieldName, FieldValue  from SectionFields, ValidateRules  where "
        "SectionFields.FieldName = ValidateRules.fieldname and FieldType='date' "));
    RunInTransaction(*this, [&] {
        for (q->First(); !q->Eof(); q->Next()) {
            const QString value = q->FieldByName(QStringLiteral("FieldValue")).AsString();
            QDate date;
            // Read as the current edition reads them: years of two or four digits.
            if (!ParseDateOfFormat(value, format, date)) continue;
            // There is no field id, so the old value is part of the condition. With a
            // day/month/year format "03/04/1985" becomes "1985-04-03"; equal duplicates in a
            // section change together on the first hit, and the later hits match nothing.
            ExecSql(QStringLiteral("update SectionFields set FieldValue = ? where PeopleId=? and SectionName=? and "
                                   "FieldName=? and FieldValue=?"),
                    {date.toString(QStringLiteral("yyyy-MM-dd")), q->FieldByName(QStringLiteral("PeopleId")).Value(),
                     q->FieldByName(QStringLiteral("SectionName")).AsString(),
                     q->FieldByName(QStringLiteral("FieldName")).AsString(), value});
        }
    });
}

namespace {
// The highest OrderNo the statement finds; none reads as 0.
int MaxOrderNo(TDataModAbstract& dm, const QString& sql, const SqlParams& params) {
    // An aggregate without grouping returns one row even when nothing matches, so no Eof test is
    // needed; the column must carry the alias "ok".
    dm.OpenRead(sql, params);
    return dm.QryRead->FieldByName(QStringLiteral("ok")).AsInteger();
}

// A field added after the section's last one (or as its first, OrderNo 0).
void InsertLegacyField(TDataModAbstract& dm, qint64 id, const QString& section, const QString& field,
                       const QString& value, std::optional<int> orderNo) {
    // A section whose highest number is 2 gives the new field 3; one without fields gives 0 + 1 =
    // 1. An explicit number skips the lookup.
    const int order = orderNo ? *orderNo
                              : MaxOrderNo(dm,
                                           QStringLiteral("select max(OrderNo) ok from SectionFields where PeopleID=? "
                                                          "and SectionName=?"),
                                           {id, section}) + 1;
    dm.ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                              "Values (?, ?, ?, ?, ?)"),
               {id, section, field, value, order});
}

// A new section after the contact's last one, 220 further on, holding the field.
void InsertLegacySectionWithField(TDataModAbstract& dm, qint64 id, const QString& section, const QString& field,
                                  const QString& value) {
    // With the last section at 440 the new one gets 660, and the first section of a contact gets
    // 220.
    const int order =
        MaxOrderNo(dm, QStringLiteral("select max(OrderNo) ok from Sections where PeopleID=?"), {id}) + 220;
    dm.ExecSql(QStringLiteral("insert into Sections (PeopleID, Name, OrderNo) Values (?, ?, ?)"), {id, section, order});
    // The section was just created, so its first field takes 0 and needs no lookup. Both inserts
    // rely on the transaction opened by SetFieldOf.
    InsertLegacyField(dm, id, section, field, value, 0);
}

// Sets the first field of the name (OrderNo of the rows found) unless one
// holds the value already; an empty value deletes every field of the name.
void SetFoundField(TDataModAbstract& dm, qint64 id, const QString& section, const QString& field, const QString& value,
                   int firstOrderNo) {
    if (value.isEmpty()) {
        dm.ExecSql(QStringLiteral("delete from SectionFields where PeopleID=? and SectionName=? and FieldName=?"),
                   {id, section, field});
        return;
    }
    // OpenRead gives the number of rows found. If the fields of this name hold "1" and "2" and the
    // value is "2", nothing is written and "1" stays, so the same value does not appear twice.
    if (dm.OpenRead(QStringLiteral("select OrderNo from SectionFields where PeopleID=? and SectionName=? and "
                                   "FieldName=? and FieldValue=?"),
                    {id, section, field, value}) > 0)
        return;
    // OrderNo stands in for a row id here, narrowing the update to the first of several fields
    // with the same name.
    dm.ExecSql(QStringLiteral("update SectionFields set FieldValue=? where PeopleID=? and SectionName=? and "
                              "FieldName=? and OrderNo=? "),
               {value, id, section, field, firstOrderNo});
}

} // namespace

// Sets "section\field" of a contact; with onlyOlderFields a field changed in
// the last 5 seconds is kept and the value added as a further field.
void TGDm::SetFieldOf(TLegacyId id, const QString& givenSection, const QString& givenField, const QString& value,
                      bool onlyOlderFields) {
    // Names on one line, as every write stores them.
    const QString section = OneLineName(givenSection), field = OneLineName(givenField);
    TDataModAbstract& dm = *this;
    RunInTransaction(dm, [&] {
        // Without the section, a value creates the section together with the field, while an empty
        // value has nothing to delete and creates nothing.
        if (dm.OpenRead(QStringLiteral("select Name from Sections where PeopleID=? and Name=?"), {id, section}) == 0) {
            if (!value.isEmpty()) InsertLegacySectionWithField(dm, id, section, field, value);
            return;
        }
        // A field changed 2 seconds ago fails this condition, is not found below, and the value is
        // then inserted as another row. A null DateModified fails it as well, since the comparison
        // is then unknown.
        const QString older = onlyOlderFields
                                  ? QStringLiteral(" and DateModified < dateadd(-5 second to current_timestamp)")
                                  : QString();
        dm.OpenRead(QStringLiteral("select OrderNo from SectionFields where PeopleID=? and SectionName=? and "
                                   "FieldName=?%1 Order by OrderNo")
                        .arg(older),
                    {id, section, field});
        if (!dm.QryRead->Eof()) {
            // The order number is passed by value, read before SetFoundField reuses QryRead for
            // its own query. Sorting by OrderNo makes this the first matching field.
            SetFoundField(dm, id, section, field, value, dm.QryRead->FieldByName(QStringLiteral("OrderNo")).AsInteger());
        } else if (!value.isEmpty()) {
            InsertLegacyField(dm, id, section, field, value, std::nullopt);
        }
    });
}

void TGDm::SyncSetField(TLegacyId id, const QString& section, const QString& field, const QString& value) {
    SetFieldOf(id, section, field, value, true);
}

// Stores only the full name, the id and the kind; the name parts and the initial are not filled
// in. Unlike DeleteContact, a failure is passed on as an exception, and the id already drawn is
// then not used again.
TLegacyId TGDm::CreateContactForSync(const QString& fullName, bool isCompany) {
    TTransactionGuard guard(*this);
    const TLegacyId id = NewPeopleId();
    ExecSql(QStringLiteral("insert into people (FullName, Id, IsCompany) Values (?,  ?, ?)"),
            {StoredFullName(fullName), id, isCompany ? 1 : 0});
    guard.Commit();
    return id;
}

// The left join keeps a section without fields as a single row with null field columns. Sorting by
// section order first keeps the rows of a section together, which GetContactText needs; sections
// of one contact should therefore have different order numbers.
std::unique_ptr<TReadQuery> TGDm::QueryContactSections(TLegacyId id) {
    return OpenQuery(QStringLiteral("select * from sections left join sectionfields on "
                                    "sections.peopleid=sectionfields.peopleid  and  sections.name = "
                                    "sectionfields.sectionname where sections.peopleid= ? order by sections.orderno,  "
                                    "sectionfields.orderno "),
                     {id});
}

QStringList TGDm::GetContactText(qint64 contactId) { return GetContactText(LegacyIdOf(contactId)); }

QStringList TGDm::GetContactText(TLegacyId id) {
    QStringList lines;
    TReadQuery* contact = QueryContactRecord(id);
    // A missing contact row only leaves out the heading lines; any sections stored under the id
    // are still listed.
    if (!contact->Eof()) {
        auto column = [&](const char* name) { return contact->FieldByName(QLatin1String(name)).AsString(); };
        lines << QStringLiteral("Name: ") + column("FullName");
        if (contact->FieldByName(QStringLiteral("IsCompany")).AsInteger() == 0) {
            lines << QStringLiteral("Surname: ") + column("Surname") << QStringLiteral("Mid name: ") + column("MidName")
                  << QStringLiteral("Given name: ") + column("GivenName") << QStringLiteral("Title: ") + column("Title");
        }
        lines << QStringLiteral("Notes: ") + column("Notes");
    }
    const auto sections = QueryContactSections(id);
    QString previous;
    for (sections->First(); !sections->Eof(); sections->Next()) {
        const QString name = sections->FieldByName(QStringLiteral("Name")).AsString();
        // Rows repeat the section columns for every field, so the name and memo are written only
        // when the name differs from the previous row's.
        if (name != previous) {
            lines << name;
            const QString memo = sections->FieldByName(QStringLiteral("SectionMemo")).AsString();
            if (!memo.isEmpty()) lines << QStringLiteral("  Notes: ") + memo;
        }
        previous = name;
        lines << QStringLiteral("  ") + sections->FieldByName(QStringLiteral("FieldName")).AsString() +
                     QStringLiteral(": ") + sections->FieldByName(QStringLiteral("FieldValue")).AsString();
    }
    return lines;
}

} // namespace legacy
