#include "XmlDomCreator.h"

#include "DmG.h"
#include "base/Exceptions.h"
#include "data/RowStore.h"
#include "settings/GlobalVar.h"

namespace legacy {

namespace {

QString Text(const TReadQuery& query, const char* field) {
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

} // namespace

TLegacyXmlSource::TLegacyXmlSource() {
    // The legacy document: companies without ids, a Section's Fields before
    // its Notes, category trees without ids.
    CompanyIds = false;
    SectionNotesFirst = false;
    CategoryTreeIds = false;
    // Each Sections row is a section; a contact without its row is refused.
    SectionKeys = true;
    MissingContactRaises = true;
    Whole.People = QStringLiteral(
        "select Id, FullName, IsCompany, GivenName, SurName, MidName, Title, Notes, LevelBit, Mailing, MailingIsOrg "
        "from People");
    Statements.Contacts = Whole.People + QStringLiteral(" where Id in (%1)");
    // Each Sections row is a section (SectionKey) and each field row comes
    // once, with the first section of its name: fields name their section
    // only by its name, so a join would give them once per section of that
    // name. Fields whose section row is missing follow, a section per name.
    // Rows of one name and order number are told apart by where they are
    // stored. In order by SectionKey, then the field's OrderNo.
    Statements.Sections = QStringLiteral(
        "with s as (select PeopleId, Name, SectionMemo, row_number() over (partition by PeopleId, Name order by "
        "OrderNo, StoredAt) as NameRow, row_number() over (partition by PeopleId order by OrderNo, StoredAt) as "
        "SectionRow from (select PeopleId, Name, SectionMemo, OrderNo, %2 as StoredAt from Sections where PeopleId "
        "in (%1)) k) "
        "select s.PeopleId, s.Name, s.SectionMemo, s.SectionRow as SectionKey, f.FieldName, f.FieldValue, "
        "f.OrderNo as FieldOrder from s left join SectionFields f on f.PeopleId = s.PeopleId and f.SectionName = "
        "s.Name and s.NameRow = 1 "
        "union all "
        "select f.PeopleId, f.SectionName, null, 1000000000 + dense_rank() over (partition by f.PeopleId order by "
        "f.SectionName), f.FieldName, f.FieldValue, f.OrderNo from SectionFields f where f.PeopleId in (%1) and not "
        "exists (select 1 from Sections s2 where s2.PeopleId = f.PeopleId and s2.Name = f.SectionName)");
    Statements.Sections.replace(QStringLiteral("%2"), StoredAtSql(QStringLiteral("Sections")));
    Statements.SectionsOrder = {3, 6};
    // Links to others of one name (the same other twice) in the order they are stored.
    Statements.Companies = QStringLiteral(
        "select PeopleCompany.Main, FullName, PeopleCompany.Relat as Relat, PeopleCompany.SubEntry as ID from "
        "PeopleCompany, People where Main in (%1) and PeopleCompany.SubEntry = People.Id and IsCompany = 1 order by "
        "PeopleCompany.Main, FullName, ") + StoredAtSql(QStringLiteral("PeopleCompany"));
    Statements.Persons = QStringLiteral(
        "select PeopleCompany.Main, FullName, PeopleCompany.Relat as Relat, PeopleCompany.SubEntry as ID, GivenName, "
        "Surname, Midname from PeopleCompany, People where Main in (%1) and PeopleCompany.SubEntry = People.Id and "
        "IsCompany = 0 order by PeopleCompany.Main, FullName, ") + StoredAtSql(QStringLiteral("PeopleCompany"));
    // "+ 0" keeps the plan from starting at the categories, which reads the
    // members of each category for each set.
    Statements.Memberships = QStringLiteral(
        "select pc.PeopleId, pc.CategoryId from PeopleCategory pc, Categories c where c.Id = pc.CategoryId + 0 "
        "and pc.PeopleId in (%1) order by pc.PeopleId, c.Category, pc.CategoryId");
    Statements.Categories = QStringLiteral("select Id, Category, ParentId from Categories");
    // The set bounds the fields' rows and leads the plan; "|| ''" keeps the
    // plan from starting at the field names, which reads the fields of the
    // whole book for each set. In order by the field's OrderNo.
    Statements.MailingFields = QStringLiteral(
        "select p.Id, f.FieldName, f.FieldValue, f.OrderNo from People p join SectionFields f on f.PeopleId = p.Id "
        "and f.SectionName = p.Mailing join ValidateRules v on v.FieldName = f.FieldName || '' where v.FieldAction "
        "= 'map' and f.PeopleId in (%1)");
    Statements.MailingFieldsOrder = {3};

    // Fields name their section by name; sections and fields without ids
    // come in the order they are stored.
    Whole.Sections = QStringLiteral("select PeopleId, Name, SectionMemo, OrderNo from Sections");
    Whole.Fields = QStringLiteral("select PeopleId, SectionName, FieldName, FieldValue, OrderNo from SectionFields");
    Whole.Links = QStringLiteral("select Main, SubEntry, Relat from PeopleCompany");
    Whole.Memberships = QStringLiteral("select PeopleId, CategoryId from PeopleCategory");
    Whole.Predefined = QStringLiteral("select FieldName, FieldAction from ValidateRules");
    Whole.FieldsByName = true;
}

TGDm& TLegacyXmlSource::Dm() const {
    if (!DataModule) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
    return *DataModule;
}

TStationSettings* TLegacyXmlSource::CurrentSettings() const { return Settings ? Settings : StationSettings; }

TDataModAbstract& TLegacyXmlSource::Connection() { return Dm(); }

std::unique_ptr<TReadQuery> TLegacyXmlSource::PredefinedSections() {
    return Dm().OpenQuery(QStringLiteral("select * from PredefinedSections order by SectionName, OrderNo"));
}

TIdList TLegacyXmlSource::ParseIds(const QStringList& ids) { return ParseLegacyIds(ids); }

QString TLegacyXmlSource::FieldAction(const QString& fieldName) {
    TGDm& dm = Dm();
    if (!dm.QryValidateRules->Active()) dm.QryValidateRules->Open();
    QString type, action, pattern;
    dm.LookupPredefinedField(fieldName, type, action, pattern);
    return action;
}

void TLegacyXmlSource::ForEachChildCategory(qint64 parentId, bool isCompany,
                                            const std::function<void(qint64, const QString&)>& fn) {
    Dm().CategoryTree().ForEachChildCategory(parentId, isCompany, fn);
}

void TLegacyXmlSource::AddPredefinedFields(TXmlNode list) {
    const auto rows = Dm().OpenQuery(QStringLiteral("select * from ValidateRules"));
    for (rows->First(); !rows->Eof(); rows->Next())
        list.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), Text(*rows, "FieldName"))
            .SetAttribute(QStringLiteral("Type"), Text(*rows, "FieldType"))
            .SetAttribute(QStringLiteral("Action"), Text(*rows, "FieldAction"))
            .SetAttribute(QStringLiteral("History"), QString::number(rows->FieldByName(QStringLiteral("r")).AsInteger()));
}

void TLegacyXmlSource::AddPreference(TXmlDocument&, TXmlNode preference) {
    const TStationSettings* s = CurrentSettings();
    if (!s) return;
    QString lines;
    for (const QString& line : s->OptionsToKeyValues()) lines += line + u'\n';
    preference.AppendCDataText(lines);
}

std::unique_ptr<TReadQuery> TLegacyXmlSource::Layouts() {
    return Dm().OpenQuery(QStringLiteral("select ProfileName as Name, Profile from LayoutProfiles"));
}

QString TLegacyXmlSource::LabelGroups() {
    QString text;
    Dm().GetLabelsProfile(text);
    return text;
}

QString TLegacyXmlSource::FilesFolder() {
    const TStationSettings* s = CurrentSettings();
    return s ? s->GetFilesFolder() : QString();
}

TXmlDomCreator::TXmlDomCreator() {
    SetSource(&Source);
    document_->DocumentElement()
        .FirstChild(QStringLiteral("Version_Info"))
        .SetAttribute(QStringLiteral("MinorVersion"), QStringLiteral("4"));
}

QStringList TXmlDomCreator::AllContactIds() {
    QStringList ids;
    const auto rows = Source.Connection().OpenQuery(QStringLiteral("select id from people"));
    for (rows->First(); !rows->Eof(); rows->Next()) ids << Text(*rows, "id");
    return ids;
}

bool TXmlDomCreator::CreateAllContactsDocument() { return CreateContactsDocument(AllContactIds()); }

bool TXmlDomCreator::WriteAllContactsDocument(QIODevice& out) { return WriteContactsDocument(AllContactIds(), out); }

} // namespace legacy
