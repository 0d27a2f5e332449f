/*
 * Reads and writes the predefined fields and sections, the layout profiles and the label groups
 * row through SQL on one database. Three queries are kept as members: the validation rows, whose
 * current row carries a field lookup over to the value history, and two for section lists, which
 * are reopened at each call. Other reads mostly go through the database's shared QryRead and are
 * copied into lists or strings before returning. Field lookups need ReloadValidateRules first, and
 * the list of field names needs LoadPredefinedFieldNames.
 */
#include "data/PredefinedStore.h"

namespace {
// Flags are stored as 1 and 0; the readers below compare with 1, so both sides have to change
// together.
QVariant Flag(bool value) { return QVariant(value ? 1 : 0); }

// Rewinds first, so the query's position on entry does not matter, and leaves it behind the last
// row.
QStringList ColumnValues(TReadQuery& q, const QString& column) {
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(column).AsString();
    return values;
}

// Auto-complete sources: no list at all when there is nothing to offer.
std::unique_ptr<QStringList> ListOrNone(TReadQuery& q, const QString& column) {
    if (q.IsEmpty()) return nullptr;
    return std::make_unique<QStringList>(ColumnValues(q, column));
}

// The parameters are set even when there are none, so a query used again does not depend on what
// its last caller passed.
void Reopen(TReadQuery& q, const QString& sql, const SqlParams& params = {}) {
    q.SetSql(sql);
    q.SetParams(params);
    q.Open();
}

// The key by which the label groups row is found, updated and inserted; under another name, a row
// already stored would no longer be found.
const QString kLabelsProfileName = QStringLiteral("OrvendLabels");
} // namespace

TPredefinedStore::TPredefinedStore(TDataModAbstract& db)
    : db_(db),
      QryValidateRules_(db.NewQuery()),
      QryPredefinedSections_(db.NewQuery()),
      QryPredefinedSection_(db.NewQuery()) {
    // Only the text is set here. The query stays closed until ReloadValidateRules, and lookups do
    // nothing until then.
    QryValidateRules_->SetSql(QStringLiteral("select * from PredefinedFields"));
}

// Fills a copy in memory. The insert, update and delete methods below do not touch it, so it has
// to be loaded again after a change.
void TPredefinedStore::LoadPredefinedFieldNames() {
    auto names = db_.OpenQuery(QStringLiteral("select FieldName from PredefinedFields order by FieldName"));
    PredefinedFieldNames_ = ColumnValues(*names, QStringLiteral("FieldName"));
}

// Closing first makes the open fetch the rows anew; edits to the table do not do this themselves,
// so lookups go on using the rows read before.
void TPredefinedStore::ReloadValidateRules() {
    QryValidateRules_->Close();
    QryValidateRules_->Open();
}

void TPredefinedStore::LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                                             bool& MultiLine) {
    // The three references keep the caller's values here, unlike a name that is not found, which
    // clears them.
    if (!QryValidateRules_->Active()) return;
    if (QryValidateRules_->Locate(QStringLiteral("FieldName"), FieldName, true)) {
        FieldType = QryValidateRules_->FieldByName(QStringLiteral("FieldType")).AsString();
        FieldAction = QryValidateRules_->FieldByName(QStringLiteral("FieldAction")).AsString();
        MultiLine = QryValidateRules_->FieldByName(QStringLiteral("MultiLine")).AsInteger() == 1;
    } else {
        FieldType.clear();
        FieldAction.clear();
        MultiLine = false;
    }
}

TReadQuery& TPredefinedStore::OpenPredefinedSections() {
    Reopen(*QryPredefinedSections_,
           QStringLiteral("select distinct SectionName from PredefinedSections order by SectionName"));
    return *QryPredefinedSections_;
}

// The rows belong to a member query, so PredefinedSectionFieldNames, which comes through here too,
// also replaces rows that a caller is still reading.
TReadQuery& TPredefinedStore::OpenPredefinedSection(const QString& SectionName) {
    Reopen(*QryPredefinedSection_,
           QStringLiteral("select FieldName from PredefinedSections where SectionName = ? order by OrderNo"),
           {SectionName});
    return *QryPredefinedSection_;
}

QStringList TPredefinedStore::GetPredefinedSectionNameList() {
    db_.OpenRead(QStringLiteral("select distinct SectionName from PredefinedSections "));
    return ColumnValues(*db_.QryRead, QStringLiteral("SectionName"));
}

bool TPredefinedStore::PredefinedFieldExists(const QString& FieldName) {
    return db_.OpenMain(QStringLiteral("select FieldName from PredefinedFields where FieldName = ?"), {FieldName}) > 0;
}

void TPredefinedStore::InsertPredefinedField(const QString& FieldName, const QString& FieldType,
                                             const QString& FieldAction, bool AutoComplete, bool MultiLine) {
    db_.ExecSql(
        QStringLiteral("insert into PredefinedFields (OwnerId, FieldName, FieldType, FieldAction, AutoComplete, "
                       "MultiLine) values (1, ?, ?, ?, ?, ?)"),
        {FieldName, FieldType, FieldAction, Flag(AutoComplete), Flag(MultiLine)});
}

// OldFieldName is passed last because its placeholder stands in the where clause, behind the new
// values. The statement changes PredefinedFields alone and leaves the names held in
// PredefinedSections as they are.
void TPredefinedStore::UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName,
                                             const QString& FieldType, const QString& FieldAction, bool AutoComplete,
                                             bool MultiLine) {
    db_.ExecSql(QStringLiteral("update PredefinedFields set FieldName = ?, FieldType = ?, FieldAction = ?, "
                               "AutoComplete = ?, MultiLine = ? where FieldName = ?"),
                {NewFieldName, FieldType, FieldAction, Flag(AutoComplete), Flag(MultiLine), OldFieldName});
}

void TPredefinedStore::DeletePredefinedField(const QString& FieldName) {
    db_.ExecSql(QStringLiteral("delete from PredefinedFields where FieldName = ?"), {FieldName});
}

void TPredefinedStore::DeletePredefinedSection(const QString& SectionName) {
    db_.ExecSql(QStringLiteral("delete from PredefinedSections where SectionName = ?"), {SectionName});
}

void TPredefinedStore::InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) {
    db_.ExecSql(QStringLiteral("insert into PredefinedSections (OwnerId, SectionName, FieldName, OrderNo) "
                               "values (1, ?, ?, ?)"),
                {SectionName, FieldName, QVariant(OrderNo)});
}

void TPredefinedStore::ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                                const QList<TPredefinedSectionField>& Fields) {
    // If an insert throws, Commit is not reached and the old section stays. Deleting before
    // inserting also lets OldName and SectionName be the same; with no fields, the section is just
    // removed.
    TTransactionGuard guard(db_);
    DeletePredefinedSection(OldName);
    for (const auto& field : Fields) InsertPredefinedSectionField(SectionName, field.FieldName, field.OrderNo);
    guard.Commit();
}

// No transaction is opened here, so a caller that empties and refills the table as one step has to
// hold it.
void TPredefinedStore::DeleteAllPredefinedFields() { db_.ExecSql(QStringLiteral("delete from PredefinedFields")); }

void TPredefinedStore::DeleteAllPredefinedSections() {
    db_.ExecSql(QStringLiteral("delete from PredefinedSections"));
}

void TPredefinedStore::DeleteAllLayoutProfiles() { db_.ExecSql(QStringLiteral("delete from LayoutProfiles")); }

void TPredefinedStore::InsertLayoutProfile(const QString& Name, const QString& Profile) {
    db_.ExecSql(QStringLiteral("Insert into LayoutProfiles (OwnerId, Name, Profile) Values (1, ?, ?)"), {Name, Profile});
}

std::unique_ptr<QStringList> TPredefinedStore::GetFieldValueHistory() {
    // The field comes from the row that LookupPredefinedField left current, so the lookup has to
    // run first. The values are read through another query, which leaves that row in place.
    if (!QryValidateRules_->Active() || QryValidateRules_->Eof()) return nullptr;
    QStringList values = FieldValueHistory(QryValidateRules_->FieldByName(QStringLiteral("FieldName")).AsString());
    if (values.isEmpty()) return nullptr;
    return std::make_unique<QStringList>(std::move(values));
}

std::unique_ptr<QStringList> TPredefinedStore::GetTitleHistory() {
    db_.OpenRead(QStringLiteral("select distinct Title as v from People where IsCompany = 0"));
    return ListOrNone(*db_.QryRead, QStringLiteral("v"));
}

// Both sides are put in upper case, so values stored under "Phone" and "PHONE" come back in one
// list. The cast gives the placeholder a type inside upper, where no column supplies one.
QStringList TPredefinedStore::FieldValueHistory(const QString& FieldName) {
    db_.OpenRead(QStringLiteral("select distinct FieldValue as v from SectionFields "
                                "where upper(FieldName) = upper(cast(? as varchar(100)))"),
                 {FieldName});
    return ColumnValues(*db_.QryRead, QStringLiteral("v"));
}

// Turns the null that stands for no titles into an empty list.
QStringList TPredefinedStore::TitleHistory() {
    const auto titles = GetTitleHistory();
    return titles ? *titles : QStringList();
}

// Reopens the query behind OpenPredefinedSections, so rows a caller still holds from there are
// replaced.
QStringList TPredefinedStore::PredefinedSectionNames() {
    TReadQuery& sections = OpenPredefinedSections();
    return ColumnValues(sections, QStringLiteral("SectionName"));
}

QStringList TPredefinedStore::PredefinedSectionFieldNames(const QString& SectionName) {
    TReadQuery& fields = OpenPredefinedSection(SectionName);
    return ColumnValues(fields, QStringLiteral("FieldName"));
}

// The opened rows are a temporary that lives to the end of this statement, long enough to be
// copied into the list.
QList<TPredefinedField> TPredefinedStore::ReadPredefinedFields() { return PredefinedFieldsOf(*OpenPredefinedFields()); }

QList<TPredefinedField> PredefinedFieldsOf(TReadQuery& rows) {
    QList<TPredefinedField> result;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TPredefinedField field;
        field.Name = rows.FieldByName(QStringLiteral("FieldName")).AsString();
        field.Type = rows.FieldByName(QStringLiteral("FieldType")).AsString();
        field.Action = rows.FieldByName(QStringLiteral("FieldAction")).AsString();
        field.AutoComplete = rows.FieldByName(QStringLiteral("AutoComplete")).AsInteger() == 1;
        field.MultiLine = rows.FieldByName(QStringLiteral("MultiLine")).AsInteger() == 1;
        result << field;
    }
    return result;
}

bool TPredefinedStore::LayoutProfileExists(const QString& Name) {
    db_.OpenRead(QStringLiteral("select count(*) as ok from LayoutProfiles where Name = ?"), {Name});
    // A count gives one row even when nothing matches, so the field can be read without asking for
    // an empty result.
    return db_.QryRead->FieldByName(QStringLiteral("ok")).AsInteger() >= 1;
}

// A missing layout and one stored with an empty text both give an empty string;
// LayoutProfileExists tells them apart.
QString TPredefinedStore::GetLayoutProfile(const QString& Name) {
    if (db_.OpenRead(QStringLiteral("select Profile from LayoutProfiles where Name = ?"), {Name}) == 0) return {};
    return db_.QryRead->FieldByName(QStringLiteral("Profile")).AsString();
}

QStringList TPredefinedStore::GetLayoutProfileNames() {
    db_.OpenRead(QStringLiteral("select Name from LayoutProfiles order by Name"));
    return ColumnValues(*db_.QryRead, QStringLiteral("Name"));
}

bool TPredefinedStore::SaveLayoutProfile(const QString& Name, const QString& Profile) {
    if (LayoutProfileExists(Name)) {
        db_.ExecSql(QStringLiteral("update LayoutProfiles set Profile = ? where Name = ?"), {Profile, Name});
        return false;
    }
    InsertLayoutProfile(Name, Profile);
    return true;
}

void TPredefinedStore::DeleteLayoutProfile(const QString& Name) {
    db_.ExecSql(QStringLiteral("delete from LayoutProfiles where Name = ?"), {Name});
}

// Gives the caller a query of its own, so later reads through the shared QryRead do not disturb a
// walk over the layouts.
std::unique_ptr<TReadQuery> TPredefinedStore::OpenLayoutProfiles() {
    return db_.OpenQuery(QStringLiteral("select * from LayoutProfiles"));
}

QString TPredefinedStore::GetLabelsProfile() {
    if (db_.OpenRead(QStringLiteral("select profile from vlprofiles where profilename = ?"), {kLabelsProfileName}) == 0)
        return {};
    return db_.QryRead->FieldByName(QStringLiteral("profile")).AsString();
}

bool TPredefinedStore::LabelsProfileExists() {
    db_.OpenRead(QStringLiteral("select count(*) as ok from vlprofiles where profilename = ?"), {kLabelsProfileName});
    return db_.QryRead->FieldByName(QStringLiteral("ok")).AsInteger() > 0;
}

// The row is looked for first because an update that matches no row would store nothing.
void TPredefinedStore::SaveLabelsProfile(const QString& Xml) {
    if (LabelsProfileExists())
        db_.ExecSql(QStringLiteral("update vlprofiles set profile = ? where profilename = ?"), {Xml, kLabelsProfileName});
    else
        db_.ExecSql(QStringLiteral("insert into vlprofiles (profilename, profile) values (?, ?)"),
                    {kLabelsProfileName, Xml});
}

// PredefinedFieldsOf reads these five columns by name, so the select has to keep them all.
std::unique_ptr<TReadQuery> TPredefinedStore::OpenPredefinedFields() {
    return db_.OpenQuery(QStringLiteral("select FieldName, FieldType, FieldAction, AutoComplete, MultiLine "
                                        "from PredefinedFields order by FieldName"));
}
