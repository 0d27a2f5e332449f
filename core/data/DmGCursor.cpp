// The automation cursor of the main data module: a list of contact ids that
// automation clients load, walk and act on one contact at a time.

#include "db/DatabaseErrors.h"
#include "data/DmG.h"
#include "db/IdList.h"

namespace {

// A field path "Section\Field" split at its first backslash; a bare path is a
// field name with no section.
struct TFieldPath {
    // "Work\Phone" has its backslash at 4, which gives section "Work" and field "Phone". Later
    // backslashes stay in the field: "A\B\C" gives "A" and "B\C".
    explicit TFieldPath(const QString& path) {
        const qsizetype slash = path.indexOf(u'\\');
        if (slash < 0) {
            Field = path;
        } else {
            Section = path.left(slash);
            Field = path.mid(slash + 1);
            HasSection = true;
        }
    }
    QString Section;
    QString Field;
    // Tells "\Phone", which names an empty section, from a bare "Phone", since Section is empty in
    // both.
    bool HasSection = false;
};

// The search statements behind the cursor's searches, in full-name order.
const char* const kSearchByEmail =
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields, PredefinedFields "
    "where people.id=sectionfields.contactId and sectionfields.fieldname=PredefinedFields.fieldname "
    "and (PredefinedFields.fieldtype='email' or PredefinedFields.fieldtype='aemail') "
    "and fieldvalue containing ? Order by FullName";
// Only the stored value goes through purephone; the search text is compared as the caller passed
// it.
const char* const kSearchByPhone =
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields, PredefinedFields "
    "where people.id=sectionfields.contactId and sectionfields.fieldname=PredefinedFields.fieldname "
    "and PredefinedFields.fieldtype='phone' and purephone(fieldvalue) containing ? Order by FullName";
// FieldValue is part of the distinct row, so a contact with two different matching values comes
// back twice and its id enters the cursor twice.
const char* const kSearchByFieldAction =
    "select distinct people.ID, Fullname, FieldValue from people, sectionfields, PredefinedFields "
    "where people.id=contactid and sectionfields.fieldname=PredefinedFields.fieldname "
    "and PredefinedFields.fieldAction=? and fieldvalue containing ? Order by FullName";
// Selects no FieldValue, so distinct leaves one row for each contact however many of its fields
// match.
const char* const kSearchByFieldType =
    "select distinct People.ID, FullName from people, sectionfields, PredefinedFields "
    "where People.id=contactId and sectionfields.fieldname=PredefinedFields.fieldname "
    "and PredefinedFields.fieldtype=? and fieldvalue containing ? Order by FullName";
const char* const kSearchByName = "select ID, FullName from people where FullName containing ? order by FullName";

// Ends in a space because callers append further "and" conditions. The contact id is the first
// parameter, and theirs follow in the order of their placeholders.
const char* const kFieldOfContact =
    "select FieldValue from SectionFields, Sections where SectionFields.contactId=Sections.contactId "
    "and SectionFields.SectionId=Sections.Id and SectionFields.contactId=? ";

} // namespace

// ---- Loading the cursor

int TGDm::LoadCursorIds(TReadQuery& Query) {
    // The previous list is dropped even when the query has no rows. CursorIndex is not touched
    // here.
    CursorIds.clear();
    for (Query.First(); !Query.Eof(); Query.Next()) CursorIds << Query.FieldByName(QStringLiteral("Id")).AsString();
    return int(CursorIds.size());
}

int TGDm::LoadCursorIds(std::unique_ptr<TReadQuery> Query) { return LoadCursorIds(*Query); }

// More than a count: the cursor is loaded with the ids of all persons, in name order without
// regard to case, and their number is returned.
int TGDm::GetPeopleCount() {
    return LoadCursorIds(OpenQuery(QStringLiteral("select ID from people where iscompany=0 Order by upper(FullName)")));
}

int TGDm::GetCompaniesCount() {
    return LoadCursorIds(OpenQuery(QStringLiteral("select ID from people where iscompany=1 Order by upper(FullName)")));
}

// Makes this contact the whole cursor, at index 0. When the id is not in the book the earlier list
// and index stay as they were.
bool TGDm::LocateContactById(qint64 ContactId) {
    if (OpenRead(QStringLiteral("select ID from people where ID=?"), {ContactId}) == 0) return false;
    CursorIds = QStringList{QryRead->FieldByName(QStringLiteral("ID")).AsString()};
    CursorIndex = 0;
    return true;
}

// Matches the full name exactly, among companies or persons as CompanyMode says. Returns the id
// and makes it the whole cursor, or returns -1 and leaves the cursor alone.
qint64 TGDm::FindName(const QString& FullName) {
    if (OpenRead(QStringLiteral("select ID from people where FullName=? and IsCompany=?"),
                 {FullName, CompanyMode ? 1 : 0}) == 0)
        return -1;
    const qint64 id = QryRead->FieldByName(QStringLiteral("ID")).AsLargeInt();
    CursorIds = QStringList{QString::number(id)};
    CursorIndex = 0;
    return id;
}

int TGDm::FindContactsByName(const QString& Text) {
    return LoadCursorIds(OpenQuery(QLatin1String(kSearchByName), {Text}));
}

int TGDm::FindContactsByEmail(const QString& Text) {
    return LoadCursorIds(OpenQuery(QLatin1String(kSearchByEmail), {Text}));
}

int TGDm::FindContactsByPhone(const QString& Text) {
    return LoadCursorIds(OpenQuery(QLatin1String(kSearchByPhone), {Text}));
}

int TGDm::FindContactsByFieldAction(const QString& Action, const QString& Text) {
    return LoadCursorIds(OpenQuery(QLatin1String(kSearchByFieldAction), {Action, Text}));
}

int TGDm::FindContactsByFieldType(const QString& FieldType, const QString& Text) {
    return LoadCursorIds(OpenQuery(QLatin1String(kSearchByFieldType), {FieldType, Text}));
}

// Takes "Section\Field" or a bare field name, which searches that field in every section. Distinct
// keeps a contact with several matching fields from being listed more than once.
int TGDm::FindContactsByField(const QString& Path, const QString& Text) {
    const TFieldPath path(Path);
    QString sql = QStringLiteral("select distinct SectionFields.ContactId ID from SectionFields, Sections "
                                 "where SectionFields.ContactId=Sections.ContactId and SectionFields.SectionId=Sections.Id "
                                 "and FieldName=? and FieldValue containing ?");
    SqlParams params{path.Field, Text};
    // The condition and its value are both added last, so the parameters stay in the order of the
    // question marks.
    if (path.HasSection) {
        sql += QStringLiteral(" and Sections.Name=?");
        params << path.Section;
    }
    return LoadCursorIds(OpenQuery(sql, params));
}

// ---- The cursor contact

TContactId TGDm::CursorContactId() const {
    // Also covers an empty list, where index 0 already equals the size and throws. The getters and
    // setters of the cursor contact rely on this check and do none of their own.
    if (CursorIndex < 0 || CursorIndex >= CursorIds.size())
        throw EAppError(QStringLiteral("Cursor index out of bounds (%1)").arg(CursorIndex));
    return TContactId(ParseId(CursorIds[CursorIndex]));
}

namespace {
// The column of the cursor contact's row; empty when the row is missing.
QString CursorColumn(TGDm& dm, const QString& column) {
    // A column name cannot be a bound parameter, so it is put into the text; pass fixed names
    // only, never input.
    if (dm.OpenRead(QStringLiteral("select %1 from people where Id=?").arg(column), {dm.CursorContactId().AsParam()}) == 0)
        return {};
    return dm.QryRead->FieldByName(column).AsString();
}
} // namespace

QString TGDm::GetName() { return CursorColumn(*this, QStringLiteral("FullName")); }

QString TGDm::GetTitle() { return CursorColumn(*this, QStringLiteral("Title")); }

QString TGDm::GetNotes() { return CursorColumn(*this, QStringLiteral("Notes")); }

// Returns false with Parts unchanged when the contact's row is no longer there.
bool TGDm::GetNameParts(TNameParts& Parts) {
    if (OpenRead(QStringLiteral("select Surname, GivenName, MidName from people where Id=?"),
                 {CursorContactId().AsParam()}) == 0)
        return false;
    Parts.Surname = QryRead->FieldByName(QStringLiteral("Surname")).AsString();
    Parts.GivenName = QryRead->FieldByName(QStringLiteral("GivenName")).AsString();
    Parts.MidName = QryRead->FieldByName(QStringLiteral("MidName")).AsString();
    return true;
}

// A bare name can occur in several sections. The ordering settles which value is returned: the
// field in the section with the lowest OrderNo, then the lowest OrderNo within it. No such field
// gives an empty string, the same as an empty value.
QString TGDm::GetField(const QString& Path) {
    const TFieldPath path(Path);
    if (path.HasSection) return GetSectionFieldValue(path.Section, path.Field);
    if (OpenRead(QLatin1String(kFieldOfContact) +
                     QStringLiteral("and FieldName=? order by Sections.OrderNo, SectionFields.OrderNo"),
                 {CursorContactId().AsParam(), path.Field}) == 0)
        return {};
    return QryRead->FieldByName(QStringLiteral("FieldValue")).AsString();
}

QString TGDm::GetSectionFieldValue(const QString& SectionName, const QString& FieldName) {
    if (OpenRead(QLatin1String(kFieldOfContact) +
                     QStringLiteral("and Sections.Name=? and FieldName=? order by Sections.OrderNo, SectionFields.OrderNo"),
                 {CursorContactId().AsParam(), SectionName, FieldName}) == 0)
        return {};
    return QryRead->FieldByName(QStringLiteral("FieldValue")).AsString();
}

void TGDm::SetTitle(const QString& Text) {
    ExecSql(QStringLiteral("update people set Title=? where ID=?"), {Text, CursorContactId().AsParam()});
}

void TGDm::SetNotes(const QString& Text) {
    ExecSql(QStringLiteral("update people set Notes=? where ID=?"), {Text, CursorContactId().AsParam()});
}

// The path is split here, and HasSection goes along so that SetContactField can tell a bare name
// from an empty section name.
void TGDm::SetField(const QString& Path, const QString& Value) {
    const TFieldPath path(Path);
    SetContactField(CursorContactId(), path.HasSection, path.Section, path.Field, Value);
}

// Changes the first field of that name if there is one, and otherwise adds it, creating the
// section when the contact lacks it. An empty value means removal. The search and the writes that
// depend on it run in one transaction.
void TGDm::SetContactField(TContactId contactId, bool HasSection, const QString& SectionName,
                           const QString& FieldName, const QString& Value) {
    RunInTransaction([&] {
        // Parameter order follows the text of the condition: contact, field name, then the section
        // name if one was given.
        SqlParams params{contactId.AsParam(), FieldName};
        QString where = QStringLiteral("Sections.ContactID=? and FieldName=?");
        if (HasSection) {
            where += QStringLiteral(" and Sections.Name=?");
            params << SectionName;
        }
        auto fields = OpenQuery(QStringLiteral("select SectionFields.SectionId, SectionFields.Id as FieldId "
                                               "from SectionFields, Sections where SectionFields.SectionId=Sections.Id "
                                               "and %1 Order by Sections.OrderNo, SectionFields.OrderNo")
                                    .arg(where),
                                params);
        if (!fields->IsEmpty()) {
            // Only the first field of that name changes.
            const QVariant fieldId = fields->FieldByName(QStringLiteral("FieldId")).Value();
            // An empty value deletes the row instead of storing an empty field.
            if (Value.isEmpty()) ExecSql(QStringLiteral("delete from SectionFields where Id=?"), {fieldId});
            else ExecSql(QStringLiteral("update SectionFields set FieldValue=? where Id=?"), {Value, fieldId});
            // Leaves only the lambda; the transaction then ends in the normal way.
            return;
        }
        // Removing a field that does not exist is no error, so this test comes before the demand
        // for a section.
        if (Value.isEmpty()) return;
        // An existing field can be found by its bare name, but a new one needs a section to go
        // into.
        if (!HasSection)
            throw EAppError(QStringLiteral("The contact has no field \"%1\" to set; name its section as Section\\Field")
                                .arg(FieldName));

        if (OpenRead(QStringLiteral("select Id from Sections where ContactId=? and Name=?"),
                     {contactId.AsParam(), SectionName}) > 0) {
            // Read out now, because the next OpenRead puts its own row into QryRead.
            const TSectionId sectionId(QryRead->FieldByName(QStringLiteral("Id")).AsLargeInt());
            OpenRead(QStringLiteral("select max(OrderNo) ok from SectionFields where ContactId=? and SectionId=?"),
                     {contactId.AsParam(), sectionId.AsParam()});
            const TField max = QryRead->FieldByName(QStringLiteral("ok"));
            // The new field goes last: with a highest OrderNo of 4 it gets 5. In a section without
            // fields max is null, and it gets 1.
            InsertField(FieldName, Value, max.IsNull() ? 1 : max.AsInteger() + 1, sectionId, contactId);
            return;
        }
        OpenRead(QStringLiteral("select max(OrderNo) ok from Sections where ContactId=?"), {contactId.AsParam()});
        const TField max = QryRead->FieldByName(QStringLiteral("ok"));
        // The new section goes after the contact's others by the same rule, with empty notes. Its
        // first field starts at 0, so the next one added gets 1.
        const TSectionId sectionId = InsertSection(SectionName, QString(), max.IsNull() ? 1 : max.AsInteger() + 1, contactId);
        InsertField(FieldName, Value, 0, sectionId, contactId);
    });
}

// Returns the new contact's id, -2 when the name is already taken, or -3 for any other failure.
// Exceptions do not leave this method, so callers must test the result. CompanyMode decides
// between a company and a person.
qint64 TGDm::CreateContact(const QString& FullName) {
    try {
        // Refused before anything is written when an entry is not a number.
        TIdList categories;
        // Repeated ids are dropped with their order kept, so 3, 5, 3 becomes 3, 5 and no
        // membership is inserted twice.
        for (const qint64 id : ParseIdText(NewContactCategoryIds))
            if (!categories.contains(id)) categories << id;
        // Declared outside the lambda because the id is needed after the transaction.
        TContactId id(0);
        RunInTransaction([&] {
            id = InsertNamedContact(FullName, CompanyMode);
            for (const qint64 category : categories)
                ExecSql(QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"),
                        {id.AsParam(), category});
        });
        // Reached only once the transaction has gone through, so a failed creation leaves the
        // cursor where it was.
        CursorIds = QStringList{QString::number(id.Value)};
        CursorIndex = 0;
        return id.Value;
    } catch (const Exception& e) {
        return ErrorIsDuplicateName(e) ? -2 : -3;
    } catch (...) {
        return -3;
    }
}

// ---- Name lists

QString TGDm::GetColumnText(const QString& Sql, const QString& Column) {
    // Runs on the shared QryRead, so whatever a caller had open there is replaced.
    OpenRead(Sql);
    QString text;
    // Each value is followed by a line break, the last one included: A and B give "A\r\nB\r\n". No
    // rows give an empty string.
    for (QryRead->First(); !QryRead->Eof(); QryRead->Next())
        text += QryRead->FieldByName(Column).AsString() + QStringLiteral("\r\n");
    return text;
}

// Lists the names in use in contacts' fields, whether or not they are predefined.
QString TGDm::GetExistingFields() {
    return GetColumnText(QStringLiteral("select distinct FieldName from SectionFields"), QStringLiteral("FieldName"));
}

QString TGDm::GetPredefinedFields() {
    return GetColumnText(QStringLiteral("select FieldName from PredefinedFields"), QStringLiteral("FieldName"));
}

// Distinct, because PredefinedSections can hold several rows for one section name.
QString TGDm::GetPredefinedSectionNames() {
    return GetColumnText(QStringLiteral("select distinct SectionName from PredefinedSections"),
                         QStringLiteral("SectionName"));
}

QString TGDm::GetExistingSectionNames() { return QStringLiteral("Nothing in GetExistingSectionNames"); }
