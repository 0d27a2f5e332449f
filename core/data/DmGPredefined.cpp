/*
 * Runs the SQL behind predefined fields and sections, value suggestions, and stored layout and
 * label profiles. Methods that go through OpenRead share the single QryRead, so they copy what
 * they need into strings or lists before returning, and the next read replaces the rows.
 * LookupPredefinedField and GetFieldValueHistory instead depend on QryValidateRules being open
 * already, and the row the first one lands on is the row the second one starts from.
 */
#include "data/DmG.h"


namespace {
QVariant Flag(bool value) { return QVariant(value ? 1 : 0); }

// Rewinds first, so the cursor's earlier position doesn't matter, and leaves the query at its end.
// An empty result gives an empty list.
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

void Reopen(TReadQuery& q, const QString& sql, const SqlParams& params = {}) {
    q.SetSql(sql);
    q.SetParams(params);
    q.Open();
}

const QString kLabelsProfileName = QStringLiteral("OrvendLabels");
} // namespace

// The list is a snapshot: the insert, update and delete methods below don't touch it, so it has to
// be loaded again to show their changes.
void TGDm::LoadPredefinedFieldNames() {
    Reopen(*QryFieldList, QStringLiteral("select FieldName from PredefinedFields order by FieldName"));
    PredefinedFieldNames = ColumnValues(*QryFieldList, QStringLiteral("FieldName"));
}

// There are three outcomes. With the rules query closed the arguments keep the caller's values, so
// they must be initialised beforehand; an unknown name clears them; a match fills them and leaves
// the cursor on that row.
void TGDm::LookupPredefinedField(const QString& FieldName, QString& FieldType, QString& FieldAction,
                                 bool& MultiLine) {
    if (!QryValidateRules->Active()) return;
    if (QryValidateRules->Locate(QStringLiteral("FieldName"), FieldName, true)) {
        FieldType = QryValidateRules->FieldByName(QStringLiteral("FieldType")).AsString();
        FieldAction = QryValidateRules->FieldByName(QStringLiteral("FieldAction")).AsString();
        MultiLine = QryValidateRules->FieldByName(QStringLiteral("MultiLine")).AsInteger() == 1;
    } else {
        FieldType.clear();
        FieldAction.clear();
        MultiLine = false;
    }
}

void TGDm::OpenPredefinedSections() {
    // The table holds one row per field of a section, so without distinct a section of three
    // fields would be listed three times.
    Reopen(*QryPredefinedSections,
           QStringLiteral("select distinct SectionName from PredefinedSections order by SectionName"));
}

void TGDm::OpenPredefinedSection(const QString& SectionName) {
    Reopen(*QryPredefinedSection,
           QStringLiteral("select FieldName from PredefinedSections where SectionName = ? order by OrderNo"),
           {SectionName});
}

// Unlike OpenPredefinedSections this asks for no order, so callers can't rely on the names being
// sorted.
QStringList TGDm::GetPredefinedSectionNameList() {
    OpenRead(QStringLiteral("select distinct SectionName from PredefinedSections "));
    return ColumnValues(*QryRead, QStringLiteral("SectionName"));
}

bool TGDm::PredefinedFieldExists(const QString& FieldName) {
    return OpenMain(QStringLiteral("select FieldName from PredefinedFields where FieldName = ?"), {FieldName}) > 0;
}

void TGDm::InsertPredefinedField(const QString& FieldName, const QString& FieldType, const QString& FieldAction,
                                 bool AutoComplete, bool MultiLine) {
    // Values bind by position and must follow the column list; OwnerId is a literal and takes no
    // mark.
    ExecSql(QStringLiteral("insert into PredefinedFields (OwnerId, FieldName, FieldType, FieldAction, AutoComplete, "
                           "MultiLine) values (1, ?, ?, ?, ?, ?)"),
            {FieldName, FieldType, FieldAction, Flag(AutoComplete), Flag(MultiLine)});
}

void TGDm::UpdatePredefinedField(const QString& OldFieldName, const QString& NewFieldName, const QString& FieldType,
                                 const QString& FieldAction, bool AutoComplete, bool MultiLine) {
    // The old name is bound last, for the where clause, which lets the same statement rename the
    // field.
    ExecSql(QStringLiteral("update PredefinedFields set FieldName = ?, FieldType = ?, FieldAction = ?, "
                           "AutoComplete = ?, MultiLine = ? where FieldName = ?"),
            {NewFieldName, FieldType, FieldAction, Flag(AutoComplete), Flag(MultiLine),
             OldFieldName});
}

void TGDm::DeletePredefinedField(const QString& FieldName) {
    ExecSql(QStringLiteral("delete from PredefinedFields where FieldName = ?"), {FieldName});
}

void TGDm::DeletePredefinedSection(const QString& SectionName) {
    ExecSql(QStringLiteral("delete from PredefinedSections where SectionName = ?"), {SectionName});
}

void TGDm::InsertPredefinedSectionField(const QString& SectionName, const QString& FieldName, int OrderNo) {
    ExecSql(QStringLiteral("insert into PredefinedSections (OwnerId, SectionName, FieldName, OrderNo) "
                           "values (1, ?, ?, ?)"),
            {SectionName, FieldName, QVariant(OrderNo)});
}

void TGDm::ReplacePredefinedSection(const QString& OldName, const QString& SectionName,
                                    const QList<TPredefinedSectionField>& Fields) {
    // The delete and the inserts form one transaction. Renaming A to B with three fields removes
    // the rows of A and writes three for B; an empty list only deletes. Commit is reached only
    // after every insert has returned.
    TTransactionGuard guard(*this);
    DeletePredefinedSection(OldName);
    for (const auto& field : Fields) InsertPredefinedSectionField(SectionName, field.FieldName, field.OrderNo);
    guard.Commit();
}

// Suggests values for the field on the current rules row. Null means either that there is no such
// row or that no value is stored. Both names are upper-cased, so "Email" and "EMAIL" share one
// history.
std::unique_ptr<QStringList> TGDm::GetFieldValueHistory() {
    if (!QryValidateRules->Active() || QryValidateRules->Eof()) return nullptr;
    const QString fieldName = QryValidateRules->FieldByName(QStringLiteral("FieldName")).AsString();
    OpenRead(QStringLiteral("select distinct FieldValue as v from SectionFields "
                            "where upper(FieldName) = upper(cast(? as varchar(100)))"),
             {fieldName});
    return ListOrNone(*QryRead, QStringLiteral("v"));
}

std::unique_ptr<QStringList> TGDm::GetTitleHistory() {
    OpenRead(QStringLiteral("select distinct Title as v from People where IsCompany = 0"));
    return ListOrNone(*QryRead, QStringLiteral("v"));
}

bool TGDm::LayoutProfileExists(const QString& Name) {
    OpenRead(QStringLiteral("select count(*) as ok from LayoutProfiles where Name = ?"), {Name});
    // A count yields one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return QryRead->FieldByName(QStringLiteral("ok")).AsInteger() >= 1;
}

QString TGDm::GetLayoutProfile(const QString& Name) {
    // A missing profile and one stored empty both come back as an empty string;
    // LayoutProfileExists tells them apart.
    if (OpenRead(QStringLiteral("select Profile from LayoutProfiles where Name = ?"), {Name}) == 0) return {};
    return QryRead->FieldByName(QStringLiteral("Profile")).AsString();
}

QStringList TGDm::GetLayoutProfileNames() {
    OpenRead(QStringLiteral("select Name from LayoutProfiles order by Name"));
    return ColumnValues(*QryRead, QStringLiteral("Name"));
}

QString TGDm::GetLabelsProfile() {
    if (OpenRead(QStringLiteral("select profile from vlprofiles where profilename = ?"), {kLabelsProfileName}) == 0)
        return {};
    return QryRead->FieldByName(QStringLiteral("profile")).AsString();
}

bool TGDm::LabelsProfileExists() {
    OpenRead(QStringLiteral("select count(*) as ok from vlprofiles where profilename = ?"), {kLabelsProfileName});
    return QryRead->FieldByName(QStringLiteral("ok")).AsInteger() > 0;
}
