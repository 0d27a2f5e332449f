#include "data/ContactXmlStore.h"

#include "data/CategoryStore.h"
#include "data/ContactLookups.h"
#include "data/DmG.h"
#include "data/MailingStore.h"
#include "data/PredefinedStore.h"
#include "settings/GlobalVar.h"

namespace {

QString Text(const TReadQuery& query, const char* field) {
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

}  // namespace

TIdList TContactXmlStore::ParseIds(const QStringList& ids) { return ParseIdList(ids); }

std::unique_ptr<TReadQuery> TContactXmlStore::ContactRow(qint64 id) {
    return db_.OpenQuery(QStringLiteral("select * from people where id=?"), {id});
}

std::unique_ptr<TReadQuery> TContactXmlStore::Sections(qint64 id) { return lookups_.QueryContactSections(id); }

QString TContactXmlStore::FieldAction(const QString& fieldName) {
    if (!predefined_.ValidateRules().Active()) predefined_.ValidateRules().Open();
    QString type, action;
    bool multiLine = false;
    predefined_.LookupPredefinedField(fieldName, type, action, multiLine);
    return action;
}

std::unique_ptr<TReadQuery> TContactXmlStore::Links(qint64 id, bool companies) {
    return db_.OpenQuery(
        companies ? QStringLiteral("select ContactsRelationships.Relationship as Relat, ContactsRelationships.Other "
                                   "as ID, FullName from ContactsRelationships, People  where ContactId=? and "
                                   "ContactsRelationships.Other=People.Id and IsCompany=1 Order by FullName")
                  : QStringLiteral("select ContactsRelationships.Relationship as Relat, ContactsRelationships.Other "
                                   "as ID, FullName, GivenName, Surname, Midname from ContactsRelationships, "
                                   "People  where ContactId=? and ContactsRelationships.Other=People.Id and "
                                   "IsCompany=0 Order by FullName"),
        {id});
}

QList<QPair<qint64, QString>> TContactXmlStore::Categories(qint64 id) {
    QList<QPair<qint64, QString>> categories;
    const auto rows = db_.OpenQuery(QStringLiteral("select name, categoryid, parentid from peoplecategory, "
                                                   "categories where id=categoryid and ContactId=? order by name"),
                                    {id});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const qint64 categoryId = rows->FieldByName(QStringLiteral("categoryid")).AsLargeInt();
        // The path quotes every name that holds "/", the category's own
        // included, so that an import finds the same category.
        categories.append({categoryId, categories_.GetCategoryPath(categoryId)});
    }
    return categories;
}

void TContactXmlStore::ForEachChildCategory(qint64 parentId, bool isCompany,
                                            const std::function<void(qint64, const QString&)>& fn) {
    categories_.ForEachChildCategory(parentId, isCompany, fn);
}

bool TContactXmlStore::MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section,
                                     QString& org) {
    return mailing_.GetMailingFields(id, names, values, section, org);
}

bool TContactXmlStore::MailingChoice(qint64 id, QString& section, QString& org) {
    return mailing_.GetMailingChoice(id, section, org);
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
