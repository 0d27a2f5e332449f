#include "XmlDomCreator.h"

#include "DmG.h"
#include "base/Exceptions.h"
#include "data/CategoryStore.h"
#include "settings/GlobalVar.h"

#include <QSet>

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

std::unique_ptr<TReadQuery> TLegacyXmlSource::ContactRow(qint64 id) {
    auto row = Dm().OpenQuery(QStringLiteral("select * from people where id=?"), {id});
    if (row->Eof()) throw EAppError(QStringLiteral("There is no contact with the id %1").arg(id));
    return row;
}

std::unique_ptr<TReadQuery> TLegacyXmlSource::Sections(qint64 id) {
    const TLegacyId contact = LegacyIdOf(id);
    // Rows of one name and order number are told apart by where they are stored.
    return Dm().OpenQuery(
        QStringLiteral("with s as (select Name, SectionMemo, row_number() over (partition by Name order by OrderNo, "
                       "rdb$db_key) as NameRow, row_number() over (order by OrderNo, rdb$db_key) as SectionRow "
                       "from Sections where PeopleId = ?) "
                       "select s.Name, s.SectionMemo, s.SectionRow as SectionKey, f.FieldName, f.FieldValue, "
                       "f.OrderNo as FieldOrder from s left join SectionFields f on f.PeopleId = ? and "
                       "f.SectionName = s.Name and s.NameRow = 1 "
                       "union all "
                       "select f.SectionName, null, 1000000000 + dense_rank() over (order by f.SectionName), "
                       "f.FieldName, f.FieldValue, f.OrderNo from SectionFields f where f.PeopleId = ? and not "
                       "exists (select 1 from Sections s2 where s2.PeopleId = f.PeopleId and s2.Name = f.SectionName) "
                       "order by 3, 6"),
        {contact, contact, contact});
}

QString TLegacyXmlSource::FieldAction(const QString& fieldName) {
    TGDm& dm = Dm();
    if (!dm.QryValidateRules->Active()) dm.QryValidateRules->Open();
    QString type, action, pattern;
    dm.LookupPredefinedField(fieldName, type, action, pattern);
    return action;
}

std::unique_ptr<TReadQuery> TLegacyXmlSource::Links(qint64 id, bool companies) {
    return Dm().OpenQuery(
        companies ? QStringLiteral("select PeopleCompany.Relat as Relat, PeopleCompany.SubEntry as ID, FullName from "
                                   "PeopleCompany, People  where Main=? and PeopleCompany.SubEntry=People.Id and "
                                   "IsCompany=1 Order by FullName")
                  : QStringLiteral("select PeopleCompany.Relat as Relat, PeopleCompany.SubEntry as ID, FullName, "
                                   "GivenName, Surname, Midname from PeopleCompany, People  where Main=? and "
                                   "PeopleCompany.SubEntry=People.Id and IsCompany=0 Order by FullName"),
        {id});
}

QString TLegacyXmlSource::CategoryPath(TLegacyId id) {
    TGDm& dm = Dm();
    QString path;
    QSet<TLegacyId> visited;
    while (id != 0 && !visited.contains(id)) {
        visited.insert(id);
        const auto row = dm.OpenQuery(QStringLiteral("select category, parentid from categories where id=?"), {id});
        if (row->Eof()) break;
        path = TCategoryStore::PathName(Text(*row, "category")) + u'/' + path;
        id = TLegacyId(row->FieldByName(QStringLiteral("parentid")).AsInteger());
    }
    return path;
}

QList<QPair<qint64, QString>> TLegacyXmlSource::Categories(qint64 id) {
    QList<QPair<qint64, QString>> categories;
    const auto rows = Dm().OpenQuery(QStringLiteral("select category, categoryid, parentid from peoplecategory, "
                                                    "categories where id=categoryid and peopleid=? order by category"),
                                     {id});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const TLegacyId categoryId = TLegacyId(rows->FieldByName(QStringLiteral("categoryid")).AsInteger());
        categories.append({categoryId, CategoryPath(categoryId)});
    }
    return categories;
}

void TLegacyXmlSource::ForEachChildCategory(qint64 parentId, bool isCompany,
                                            const std::function<void(qint64, const QString&)>& fn) {
    Dm().CategoryTree().ForEachChildCategory(parentId, isCompany, fn);
}

bool TLegacyXmlSource::MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section,
                                     QString& org) {
    return Dm().GetMailingFields(TLegacyId(id), values, section, org, names);
}

bool TLegacyXmlSource::MailingChoice(qint64 id, QString& section, QString& org) {
    return Dm().GetMailingChoice(TLegacyId(id), section, org);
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

void TXmlDomCreator::CreateAllContactsDocument() {
    QStringList ids;
    const auto rows = Source.Connection().OpenQuery(QStringLiteral("select id from people"));
    for (rows->First(); !rows->Eof(); rows->Next()) ids << Text(*rows, "id");
    CreateContactsDocument(ids);
}

} // namespace legacy
