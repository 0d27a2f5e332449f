// The automation cursor of the main data module: a list of contact ids that
// automation clients load, walk and act on one contact at a time.

#include "data/AutomationCursor.h"
#include "db/ConnectionReport.h"

#include "data/CategoryStore.h"
#include "data/ContactLookups.h"
#include "data/ContactWrites.h"
#include "db/DatabaseErrors.h"
#include "db/IdList.h"

namespace {

// A field path "Section\Field" split at its first backslash; a bare path is a
// field name with no section.
struct TFieldPath {
    // Only the first backslash cuts, so Home\Phone gives section Home and field Phone, and
    // Home\Phone\2 keeps Phone\2 as the field.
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
    // Kept apart from Section because a path that starts with a backslash has an empty section
    // name, which is not the same as a bare field name.
    bool HasSection = false;
};

// The search by field type (the others are the lookups' searches), in full-name order.
const char* const kSearchByFieldType =
    "select distinct People.ID, FullName from people, sectionfields, PredefinedFields "
    "where People.id=contactId and sectionfields.fieldname=PredefinedFields.fieldname "
    "and PredefinedFields.fieldtype=? and fieldvalue containing ? Order by FullName";

// The common start of the field reads. It ends in a space so that callers can append further "and"
// conditions and the order, and its one mark takes the contact id, which must therefore be the
// first parameter.
const char* const kFieldOfContact =
    "select FieldValue from SectionFields, Sections where SectionFields.contactId=Sections.contactId "
    "and SectionFields.SectionId=Sections.Id and SectionFields.contactId=? ";

} // namespace

// ---- Loading the cursor

const QStringList& TAutomationCursor::CursorIds() const {
    // The returned reference is to the member itself, so a statement left by a count has to run
    // first; a later load changes the list behind the reference.
    ReadPendingIds();
    return CursorIds_;
}

void TAutomationCursor::SetCursorIds(const QStringList& ids) { ReplaceIds(ids); }

void TAutomationCursor::ReplaceIds(QStringList Ids) {
    // A statement still waiting from an earlier count must go, or the next use of the cursor would
    // overwrite these ids with those of the count.
    PendingIds_.clear();
    CursorIds_ = std::move(Ids);
}

// Const because readers of the cursor call it; the list and the statement are mutable for this
// reason.
void TAutomationCursor::ReadPendingIds() const {
    if (PendingIds_.isEmpty()) return;
    const std::unique_ptr<TReadQuery> query = db_.OpenQuery(PendingIds_);
    QStringList ids;
    ids.reserve(query->RecordCount());
    for (query->First(); !query->Eof(); query->Next()) ids << query->Fields(0).AsString();
    CursorIds_ = std::move(ids);
    // Cleared last: if the query raises, the list and the statement are as before and the next use
    // tries again.
    PendingIds_.clear();
}

// Takes the column named Id, not the first one, so a statement passed here must have a column of
// that name; FindContactsByField renames ContactId to ID for it. The ids are collected before the
// cursor changes, so a failing read leaves the old list.
int TAutomationCursor::LoadCursorIds(TReadQuery& Query) {
    QStringList ids;
    for (Query.First(); !Query.Eof(); Query.Next()) ids << Query.FieldByName(QStringLiteral("Id")).AsString();
    ReplaceIds(std::move(ids));
    return int(CursorIds_.size());
}

int TAutomationCursor::LoadCursorIds(std::unique_ptr<TReadQuery> Query) { return LoadCursorIds(*Query); }

// A client that only counts reads no ids; the first use of the cursor does.
int TAutomationCursor::CountIdsLater(const QString& Count, const QString& Ids) {
    // The count runs first, so when it fails the cursor still has its old ids. The ids are read by
    // a separate, later statement: a contact added or deleted in between makes the list differ
    // from the number returned here.
    const int count = db_.OpenQuery(Count)->Fields(0).AsInteger();
    CursorIds_.clear();
    PendingIds_ = Ids;
    return count;
}

int TAutomationCursor::GetPeopleCount() {
    return CountIdsLater(QStringLiteral("select count(*) from people where iscompany=0"),
                         QStringLiteral("select ID from people where iscompany=0 Order by upper(FullName)"));
}

int TAutomationCursor::GetCompaniesCount() {
    return CountIdsLater(QStringLiteral("select count(*) from people where iscompany=1"),
                         QStringLiteral("select ID from people where iscompany=1 Order by upper(FullName)"));
}

// Finds persons and companies alike, whatever CompanyMode_ says. A missing id leaves both list and
// index as they were; a found one becomes the only entry, with the index on it.
bool TAutomationCursor::LocateContactById(qint64 ContactId) {
    if (db_.OpenRead(QStringLiteral("select ID from people where ID=?"), {ContactId}) == 0) return false;
    ReplaceIds(QStringList{db_.QryRead->FieldByName(QStringLiteral("ID")).AsString()});
    CursorIndex_ = 0;
    return true;
}

// An exact match on the name within the kind that CompanyMode_ selects: 1 for companies, 0 for
// persons. When several contacts share the name, the first row read wins.
qint64 TAutomationCursor::FindName(const QString& FullName) {
    if (db_.OpenRead(QStringLiteral("select ID from people where FullName=? and IsCompany=?"),
                     {FullName, CompanyMode_ ? 1 : 0}) == 0)
        return -1;
    const qint64 id = db_.QryRead->FieldByName(QStringLiteral("ID")).AsLargeInt();
    ReplaceIds(QStringList{QString::number(id)});
    CursorIndex_ = 0;
    return id;
}

// The search hands its query back through found, and the ids of that query replace the cursor. The
// e-mail, phone and field action searches work in the same way.
int TAutomationCursor::FindContactsByName(const QString& Text) {
    std::unique_ptr<TReadQuery> found;
    lookups_.SearchByName(Text, found);
    return LoadCursorIds(std::move(found));
}

int TAutomationCursor::FindContactsByEmail(const QString& Text) {
    std::unique_ptr<TReadQuery> found;
    lookups_.SearchByEmail(Text, found);
    return LoadCursorIds(std::move(found));
}

int TAutomationCursor::FindContactsByPhone(const QString& Text) {
    std::unique_ptr<TReadQuery> found;
    lookups_.SearchByPhone(Text, found);
    return LoadCursorIds(std::move(found));
}

int TAutomationCursor::FindContactsByFieldAction(const QString& Action, const QString& Text) {
    std::unique_ptr<TReadQuery> found;
    lookups_.SearchByFieldAction(Action, Text, found);
    return LoadCursorIds(std::move(found));
}

int TAutomationCursor::FindContactsByFieldType(const QString& FieldType, const QString& Text) {
    // The values follow the order of the marks in the statement: field type first, then the text
    // to look for.
    return LoadCursorIds(db_.OpenQuery(QLatin1String(kSearchByFieldType), {FieldType, Text}));
}

int TAutomationCursor::FindContactsByField(const QString& Path, const QString& Text) {
    const TFieldPath path(Path);
    // Distinct lists a contact once even when several of its fields match.
    QString sql = QStringLiteral(
        "select distinct SectionFields.ContactId ID from SectionFields, Sections "
        "where SectionFields.ContactId=Sections.ContactId and SectionFields.SectionId=Sections.Id "
        "and FieldName=? and FieldValue containing ?");
    SqlParams params{path.Field, Text};
    // The section condition is appended last, so its value must be added last too: Home\Phone with
    // the text 555 binds Phone, 555, Home. A bare field name searches the fields of every section.
    if (path.HasSection) {
        sql += QStringLiteral(" and Sections.Name=?");
        params << path.Section;
    }
    return LoadCursorIds(db_.OpenQuery(sql, params));
}

// ---- The cursor contact

TContactId TAutomationCursor::CursorContactId() const {
    ReadPendingIds();
    // This test also covers an empty list, since index 0 is then not below the size 0.
    // LocatePeople stores an index unchecked, so a bad one shows up here.
    if (CursorIndex_ < 0 || CursorIndex_ >= CursorIds_.size())
        throw EAppError(QStringLiteral("Cursor index out of bounds (%1)").arg(CursorIndex_));
    return TContactId(ParseId(CursorIds_[CursorIndex_]));
}

namespace {
// The column of the cursor contact's row; empty when the row is missing.
QString CursorColumn(TDataModAbstract& dm, TContactId id, const QString& column) {
    // A column name cannot be a bound parameter, so it is put into the statement text. Pass fixed
    // names only, as the three callers below do, and never text from a client.
    if (dm.OpenRead(QStringLiteral("select %1 from people where Id=?").arg(column), {id.AsParam()}) == 0) return {};
    return dm.QryRead->FieldByName(column).AsString();
}
} // namespace

QString TAutomationCursor::GetName() { return CursorColumn(db_, CursorContactId(), QStringLiteral("FullName")); }

QString TAutomationCursor::GetTitle() { return CursorColumn(db_, CursorContactId(), QStringLiteral("Title")); }

QString TAutomationCursor::GetNotes() { return CursorColumn(db_, CursorContactId(), QStringLiteral("Notes")); }

bool TAutomationCursor::GetNameParts(TNameParts& Parts) {
    if (db_.OpenRead(QStringLiteral("select Surname, GivenName, MidName from people where Id=?"),
                     {CursorContactId().AsParam()}) == 0)
        return false;
    // Parts is written only from here on, after a row was found.
    Parts.Surname = db_.QryRead->FieldByName(QStringLiteral("Surname")).AsString();
    Parts.GivenName = db_.QryRead->FieldByName(QStringLiteral("GivenName")).AsString();
    Parts.MidName = db_.QryRead->FieldByName(QStringLiteral("MidName")).AsString();
    return true;
}

QString TAutomationCursor::GetField(const QString& Path) {
    const TFieldPath path(Path);
    if (path.HasSection) return GetSectionFieldValue(path.Section, path.Field);
    // With a bare name the order decides which field is read: if two sections both hold Phone, the
    // one in the section with the lower OrderNo is returned, and within one section the field with
    // the lower OrderNo.
    if (db_.OpenRead(QLatin1String(kFieldOfContact) +
                         QStringLiteral("and FieldName=? order by Sections.OrderNo, SectionFields.OrderNo"),
                     {CursorContactId().AsParam(), path.Field}) == 0)
        return {};
    return db_.QryRead->FieldByName(QStringLiteral("FieldValue")).AsString();
}

// Empty text comes back both for a field that does not exist and for one whose value is empty;
// callers cannot tell them apart.
QString TAutomationCursor::GetSectionFieldValue(const QString& SectionName, const QString& FieldName) {
    if (db_.OpenRead(
            QLatin1String(kFieldOfContact) +
                QStringLiteral("and Sections.Name=? and FieldName=? order by Sections.OrderNo, SectionFields.OrderNo"),
            {CursorContactId().AsParam(), SectionName, FieldName}) == 0)
        return {};
    return db_.QryRead->FieldByName(QStringLiteral("FieldValue")).AsString();
}

void TAutomationCursor::SetTitle(const QString& Text) { writes_.SetContactTitle(CursorContactId(), Text); }

void TAutomationCursor::SetNotes(const QString& Text) { writes_.SetContactNotes(CursorContactId(), Text); }

void TAutomationCursor::SetField(const QString& Path, const QString& Value) {
    const TFieldPath path(Path);
    // HasSection goes along with the names so that the writes can tell a bare field name from a
    // path with an empty section.
    writes_.SetContactField(CursorContactId(), path.HasSection, path.Section, path.Field, Value);
}

// Failures come back as numbers, not exceptions. Parsing the category ids is inside the try as
// well, so a bad entry there ends as -3 like other failures.
qint64 TAutomationCursor::CreateContact(const QString& FullName) {
    try {
        // Refused before anything is written when an entry is not a number.
        TIdList categories;
        // Repeated ids are dropped so that the contact is linked to each category once: 3,5,3
        // becomes 3,5 in that order.
        for (const qint64 id : ParseIdText(NewContactCategoryIds_))
            if (!categories.contains(id)) categories << id;
        TContactId id(0);
        // The contact and its category links belong to one transaction, so a link that cannot be
        // written does not leave a contact without its categories.
        writes_.RunInTransaction([&] {
            id = writes_.InsertNamedContact(FullName, CompanyMode_);
            for (const qint64 category : categories) categories_.AddContactToCategory(id, category);
        });
        // Done after the transaction has ended, so a failed creation leaves the cursor where it
        // was.
        ReplaceIds(QStringList{QString::number(id.Value)});
        CursorIndex_ = 0;
        return id.Value;
    } catch (const Exception& e) {
        // Only a duplicate name gets its own number, which lets a client tell a name already taken
        // from other trouble.
        return ErrorIsDuplicateName(e) ? -2 : -3;
    } catch (...) {
        return -3;
    }
}

// ---- Name lists

QString TAutomationCursor::GetColumnText(const QString& Sql, const QString& Column) {
    return ColumnText(db_, Sql, Column);
}

QString TAutomationCursor::GetExistingFields() {
    return GetColumnText(QStringLiteral("select distinct FieldName from SectionFields"), QStringLiteral("FieldName"));
}

QString TAutomationCursor::GetPredefinedFields() {
    return GetColumnText(QStringLiteral("select FieldName from PredefinedFields"), QStringLiteral("FieldName"));
}

QString TAutomationCursor::GetPredefinedSectionNames() {
    return GetColumnText(QStringLiteral("select distinct SectionName from PredefinedSections"),
                         QStringLiteral("SectionName"));
}

QString TAutomationCursor::GetExistingSectionNames() { return QStringLiteral("Nothing in GetExistingSectionNames"); }

QString TAutomationCursor::GetSectionNamesInUse() {
    return GetColumnText(QStringLiteral("select distinct Name from Sections order by Name"), QStringLiteral("Name"));
}

int TAutomationCursor::FindContactsByDate(const QString& FieldName, const QDate& DateBegin, const QDate& DateEnd) {
    // The values bind in the order of the marks: level mask, field name, date format, first and
    // last date. Field values are text, so the database converts them with the birthday format of
    // the options, while the two bounds go as yyyy-MM-dd whatever that format is. A row is kept
    // when the comparing function yields 0, and companies are left out.
    return LoadCursorIds(db_.OpenQuery(
        QStringLiteral("select People.ID from SectionFields, People where People.Id=SectionFields.ContactId and "
                       "bit_and(LevelBit, ?)> 0 and "
                       "IsCompany=0 and FieldName=? and "
                       "fud_birthdaybetween(fud_pchartodate(?, FieldValue), ?, ?)=0"),
        {options_.LevelMask(), FieldName, options_.BirthdayDateFormat(), DateBegin.toString(QStringLiteral("yyyy-MM-dd")),
         DateEnd.toString(QStringLiteral("yyyy-MM-dd"))}));
}

bool TAutomationCursor::GetIsCompany(qint64 ContactId, bool& isCompany) {
    return lookups_.GetIsCompany(ContactId, isCompany);
}

QString TAutomationCursor::GetContactName(qint64 ContactId) { return lookups_.GetContactName(ContactId); }

void TAutomationCursor::DeleteAllContacts() {
    // Contacts go first, so that clearing the logs afterwards also takes whatever entries this
    // deletion put there. Ids already loaded stay in the cursor; GetName and its kin then find no
    // row and return empty text.
    writes_.DeleteAllContacts();
    writes_.ClearDeletionLogs();
}
