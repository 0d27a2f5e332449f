#include "data/ContactXmlStore.h"

#include "data/CategoryStore.h"
#include "data/DmG.h"
#include "data/PredefinedStore.h"
#include "data/RowStore.h"
#include "settings/GlobalVar.h"

namespace {

QString Text(const TReadQuery& query, const char* field) {
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

}  // namespace

TContactXmlStore::TContactXmlStore(TDataModAbstract& db, TPredefinedStore& predefined, TContactLookups&,
                                   TCategoryStore& categories, TMailingStore&)
    : db_(db), predefined_(predefined), categories_(categories) {
    // The statements of the contacts' own rows and of the mailing address
    // are those of the lookups and the mailing store, over a set of contacts.
    Whole.People = QStringLiteral(
        "select Id, FullName, IsCompany, GivenName, SurName, MidName, Title, Notes, LevelBit, Mailing, MailingIsOrg "
        "from People");
    Statements.Contacts = Whole.People + QStringLiteral(" where Id in (%1)");
    // In order by the section's OrderNo and Id, then the field's.
    Statements.Sections = QStringLiteral(
        "select s.ContactId, s.Name, s.Notes as SectionMemo, s.Id as SectionKey, f.FieldName, f.FieldValue, "
        "s.OrderNo, f.OrderNo, f.Id from Sections s left join SectionFields f on s.ContactId = f.ContactId and s.Id "
        "= f.SectionId where s.ContactId in (%1)");
    Statements.SectionsOrder = {6, 3, 7, 8};
    // Links to others of one name (the same other twice) in the order they are stored.
    Statements.Companies = QStringLiteral(
        "select r.ContactId, p.FullName, r.Relationship as Relat, r.Other as ID from ContactsRelationships r, People p "
        "where r.ContactId in (%1) and r.Other = p.Id and p.IsCompany = 1 order by r.ContactId, p.FullName, ") +
        StoredAtSql(QStringLiteral("r"));
    Statements.Persons = QStringLiteral(
        "select r.ContactId, p.FullName, r.Relationship as Relat, r.Other as ID, p.GivenName, p.Surname, p.Midname "
        "from ContactsRelationships r, People p where r.ContactId in (%1) and r.Other = p.Id and p.IsCompany = 0 "
        "order by r.ContactId, p.FullName, ") + StoredAtSql(QStringLiteral("r"));
    // "+ 0" keeps the plan from starting at the categories, which reads the
    // members of each category for each set.
    Statements.Memberships = QStringLiteral(
        "select pc.ContactId, pc.CategoryId from PeopleCategory pc, Categories c where c.Id = pc.CategoryId + 0 "
        "and pc.ContactId in (%1) order by pc.ContactId, c.Name, pc.CategoryId");
    Statements.Categories = QStringLiteral("select Id, Name, ParentId from Categories");
    // The set bounds the fields' rows, whose index leads the plan; "|| ''"
    // keeps the plan from starting at the field names instead, which reads
    // the fields of the whole book for each set. In order by the field's
    // OrderNo and Id.
    Statements.MailingFields = QStringLiteral(
        "select s.ContactId, f.FieldName, f.FieldValue, f.OrderNo, f.Id from People p join Sections s on "
        "s.ContactId = p.Id and s.Name = p.Mailing join SectionFields f on f.ContactId = s.ContactId and "
        "f.SectionId = s.Id join PredefinedFields d on d.FieldName = f.FieldName || '' where d.FieldAction = 'map' "
        "and f.ContactId in (%1)");
    Statements.MailingFieldsOrder = {3, 4};

    Whole.Sections = QStringLiteral("select ContactId, Name, Notes, OrderNo, Id from Sections");
    Whole.Fields = QStringLiteral("select ContactId, SectionId, FieldName, FieldValue, OrderNo, Id from SectionFields");
    Whole.Links = QStringLiteral("select ContactId, Other, Relationship from ContactsRelationships");
    Whole.Memberships = QStringLiteral("select ContactId, CategoryId from PeopleCategory");
    Whole.Predefined = QStringLiteral("select FieldName, FieldAction from PredefinedFields");
}

TIdList TContactXmlStore::ParseIds(const QStringList& ids) { return ParseIdList(ids); }

QString TContactXmlStore::FieldAction(const QString& fieldName) {
    if (!predefined_.ValidateRules().Active()) predefined_.ValidateRules().Open();
    QString type, action;
    bool multiLine = false;
    predefined_.LookupPredefinedField(fieldName, type, action, multiLine);
    return action;
}

void TContactXmlStore::ForEachChildCategory(qint64 parentId, bool isCompany,
                                            const std::function<void(qint64, const QString&)>& fn) {
    categories_.ForEachChildCategory(parentId, isCompany, fn);
}

std::unique_ptr<TReadQuery> TContactXmlStore::PredefinedSections() {
    return db_.OpenQuery(QStringLiteral("select * from PredefinedSections order by SectionName, OrderNo"));
}

void TContactXmlStore::AddPredefinedFields(TXmlNode list) {
    const auto rows = db_.OpenQuery(QStringLiteral("select * from PredefinedFields"));
    for (rows->First(); !rows->Eof(); rows->Next())
        list.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), Text(*rows, "FieldName"))
            .SetAttribute(QStringLiteral("Type"), Text(*rows, "FieldType"))
            .SetAttribute(QStringLiteral("Action"), Text(*rows, "FieldAction"))
            .SetAttribute(QStringLiteral("History"),
                          QString::number(rows->FieldByName(QStringLiteral("AutoComplete")).AsInteger()))
            .SetAttribute(QStringLiteral("MultiLine"),
                          QString::number(rows->FieldByName(QStringLiteral("MultiLine")).AsInteger()));
}

void TContactXmlStore::AddPreference(TXmlDocument& document, TXmlNode preference) {
    if (StationSettings) StationSettings->AppendWindowsOptions(document, preference);
}

std::unique_ptr<TReadQuery> TContactXmlStore::Layouts() {
    return predefined_.OpenLayoutProfiles();
}

QString TContactXmlStore::LabelGroups() { return predefined_.GetLabelsProfile(); }

QString TContactXmlStore::FilesFolder() { return StationSettings ? StationSettings->GetFilesFolder() : QString(); }

std::unique_ptr<TContactXmlSource> NewCurrentBookSource(TGDm& dataModule) {
    return std::make_unique<TContactXmlStore>(dataModule, dataModule.Predefined(), dataModule.Lookups(),
                                              dataModule.Categories(), dataModule.Mailing());
}
