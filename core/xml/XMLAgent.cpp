#include "xml/XMLAgent.h"

#include "data/DmG.h"
#include "db/IdList.h"
#include "settings/GlobalVar.h"
#include "xml/Base64ForBinary.h"
#include "xml/CategoryXml.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Text(const TReadQuery& query, const char* field) {
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

bool IsFileName(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// The file an image field's value names: the value itself, else a name
// inside the folder for linked files; empty for a web address or when
// neither exists.
QString PhotoPath(const QString& value) {
    if (value.left(7).toLower() == QStringLiteral("http://")) return QString();
    if (IsFileName(value)) return value;
    if (!StationSettings) return QString();
    const QString folder = QDir::cleanPath(StationSettings->GetFilesFolder());
    if (folder.isEmpty()) return QString();
    const QString inFolder = QDir::cleanPath(folder + u'/' + value);
    // A name that climbs out of the folder names no linked file.
    if (!inFolder.startsWith(folder + u'/')) return QString();
    return IsFileName(inFolder) ? inFolder : QString();
}

} // namespace

TXmlDomCreator::TXmlDomCreator() : MaxEmbeddedSize(TBase64ForBinary::MaxEmbeddedSize()) {}

TGDm& TXmlDomCreator::Dm() const {
    if (!DataModule) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
    return *DataModule;
}

TXmlNode TXmlDomCreator::NewContactsNode() {
    return document_->DocumentElement().AppendElement(QStringLiteral("Contacts"));
}

void TXmlDomCreator::CreateContactsDocument(const QStringList& ids) {
    const TIdList contactIds = ParseIdList(ids);
    AddSettings();
    AddMyself();
    ContactsNode = NewContactsNode();
    for (qint64 id : contactIds) AddContact(id);
}

TXmlNode TXmlDomCreator::CreateContactDocument(qint64 id) {
    ContactsNode = NewContactsNode();
    return AddContact(id);
}

TXmlNode TXmlDomCreator::CreateDocumentFromNode(TXmlNode node) {
    ContactsNode = NewContactsNode();
    ContactsNode.AppendCopy(node);
    return node;
}

TXmlNode TXmlDomCreator::AddContact(qint64 id) {
    TGDm& dm = Dm();
    TXmlNode contact = ContactsNode.AppendElement(QStringLiteral("Contact"));
    {
        const auto people = dm.OpenQuery(QStringLiteral("select * from people where id=?"), {id});
        const QString isCompany = Text(*people, "IsCompany");
        contact.SetAttribute(QStringLiteral("Name"), Text(*people, "FullName"))
            .SetAttribute(QStringLiteral("IsCompany"), isCompany);
        if (isCompany == QStringLiteral("0"))
            contact.SetAttribute(QStringLiteral("GivenName"), Text(*people, "GivenName"))
                .SetAttribute(QStringLiteral("Surname"), Text(*people, "SurName"))
                .SetAttribute(QStringLiteral("MidName"), Text(*people, "MidName"))
                .SetAttribute(QStringLiteral("Title"), Text(*people, "Title"));
        if (Options.Links) contact.SetAttribute(QStringLiteral("ID"), QString::number(id));
        const QString notes = Text(*people, "Notes");
        if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
    }
    AddSections(contact, id);
    if (Options.MailMerge) AddMailMerge(contact, id);
    if (Options.Links) AddLinks(contact, id);
    if (Options.Categories) AddCategories(contact, id);
    return contact;
}

void TXmlDomCreator::AddSections(TXmlNode contact, qint64 id) {
    TGDm& dm = Dm();
    const bool lookUp = Options.ActionType || Options.LinkedPhoto;
    if (lookUp && !dm.ValidateRules().Active()) dm.ValidateRules().Open();
    const auto rows = dm.QueryContactSections(id);
    TXmlNode sections = contact.AppendElement(QStringLiteral("Sections"));
    TXmlNode fields;
    QString lastName;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString sectionName = Text(*rows, "Name");
        // Consecutive sections of one name form one element; the first row
        // always opens one, even for a section without a name.
        if (!fields || sectionName != lastName) {
            lastName = sectionName;
            TXmlNode section =
                sections.AppendElement(QStringLiteral("Section")).SetAttribute(QStringLiteral("Name"), sectionName);
            const QString memo = Text(*rows, "SectionMemo");
            if (!memo.isEmpty()) section.AppendElement(QStringLiteral("Notes")).SetText(memo);
            fields = section.AppendElement(QStringLiteral("Fields"));
        }
        const QString fieldName = Text(*rows, "FieldName");
        if (fieldName.isEmpty()) continue;
        const QString value = Text(*rows, "FieldValue");
        TXmlNode field = fields.AppendElement(QStringLiteral("Field"))
                             .SetAttribute(QStringLiteral("Name"), fieldName)
                             .SetAttribute(QStringLiteral("Value"), value);
        if (!lookUp) continue;
        QString type, action;
        bool multiLine = false;
        dm.LookupPredefinedField(fieldName, type, action, multiLine);
        if (Options.ActionType) field.SetAttribute(QStringLiteral("Action"), action);
        if (Options.LinkedPhoto && action == QStringLiteral("image") && !value.isEmpty()) AddFieldPhoto(field, value);
    }
}

void TXmlDomCreator::AddFieldPhoto(TXmlNode field, const QString& value) const {
    const QString path = PhotoPath(value);
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = TBase64ForBinary::ReadEmbeddableFile(path, MaxEmbeddedSize);
    if (!bytes) return;
    field.SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
        .SetAttribute(QStringLiteral("FileType"), TBase64ForBinary::GetFileType(path))
        .SetText(TBase64ForBinary::EncodeBytes(*bytes));
}

void TXmlDomCreator::AddLinks(TXmlNode contact, qint64 id) {
    TGDm& dm = Dm();
    {
        const auto companies = dm.OpenQuery(
            QStringLiteral("select ContactsRelationships.*, FullName from ContactsRelationships, People  where "
                           "ContactId=? and ContactsRelationships.Other=People.Id and IsCompany=1 Order by FullName"),
            {id});
        if (!companies->IsEmpty()) {
            TXmlNode list = contact.AppendElement(QStringLiteral("Companies"));
            for (companies->First(); !companies->Eof(); companies->Next())
                list.AppendElement(QStringLiteral("Company"))
                    .SetAttribute(QStringLiteral("Name"), Text(*companies, "fullname"))
                    .SetAttribute(QStringLiteral("Relat"), Text(*companies, "Relationship"))
                    .SetAttribute(QStringLiteral("ID"), Text(*companies, "Other"));
        }
    }
    const auto persons = dm.OpenQuery(
        QStringLiteral("select ContactsRelationships.*, FullName, GivenName, Surname, Midname from "
                       "ContactsRelationships, People  where ContactId=? and ContactsRelationships.Other=People.Id "
                       "and IsCompany=0 Order by FullName"),
        {id});
    if (persons->IsEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Contacts"));
    for (persons->First(); !persons->Eof(); persons->Next())
        list.AppendElement(QStringLiteral("Contact"))
            .SetAttribute(QStringLiteral("Name"), Text(*persons, "fullname"))
            .SetAttribute(QStringLiteral("Relat"), Text(*persons, "Relationship"))
            .SetAttribute(QStringLiteral("GivenName"), Text(*persons, "GivenName"))
            .SetAttribute(QStringLiteral("Surname"), Text(*persons, "Surname"))
            .SetAttribute(QStringLiteral("MidName"), Text(*persons, "Midname"))
            .SetAttribute(QStringLiteral("ID"), Text(*persons, "Other"));
}

void TXmlDomCreator::AddCategories(TXmlNode contact, qint64 id) {
    TGDm& dm = Dm();
    const auto rows = dm.OpenQuery(QStringLiteral("select name, categoryid, parentid from peoplecategory, categories "
                                                  "where id=categoryid and ContactId=? order by name"),
                                   {id});
    if (rows->IsEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // The path of the category itself quotes every name that holds "/",
        // its own included, so that an import finds the same category.
        QString path = dm.GetCategoryPath(rows->FieldByName(QStringLiteral("categoryid")).AsLargeInt());
        if (path.endsWith(u'/')) path.chop(1);
        list.AppendElement(QStringLiteral("Category"))
            .SetAttribute(QStringLiteral("Name"), path)
            .SetAttribute(QStringLiteral("ID"), Text(*rows, "categoryid"));
    }
}

void TXmlDomCreator::AddSettings() {
    if (!Options.Settings) return;
    TGDm& dm = Dm();
    TXmlNode settings = document_->DocumentElement().AppendElement(QStringLiteral("Settings"));
    {
        TXmlNode list = settings.AppendElement(QStringLiteral("PredefinedFields"));
        const auto rows = dm.OpenQuery(QStringLiteral("select * from PredefinedFields"));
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
    {
        TXmlNode list = settings.AppendElement(QStringLiteral("PredefinedSections"));
        const auto rows = dm.OpenQuery(QStringLiteral("select * from PredefinedSections order by SectionName, OrderNo"));
        TXmlNode section;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString name = Text(*rows, "SectionName");
            if (!section || section.Attribute(QStringLiteral("Name")) != name)
                section = list.AppendElement(QStringLiteral("Section")).SetAttribute(QStringLiteral("Name"), name);
            section.AppendElement(QStringLiteral("Field"))
                .SetAttribute(QStringLiteral("Name"), Text(*rows, "FieldName"))
                .SetAttribute(QStringLiteral("Order"), Text(*rows, "OrderNo"));
        }
    }
    AddCategoryTree(false, settings.AppendElement(QStringLiteral("CategoriesPeople")));
    AddCategoryTree(true, settings.AppendElement(QStringLiteral("CategoriesCompanies")));
    TXmlNode preference = settings.AppendElement(QStringLiteral("Preference"));
    if (StationSettings) StationSettings->AppendWindowsOptions(*document_, preference);
    TXmlNode layouts = settings.AppendElement(QStringLiteral("Layouts"));
    const auto rows = dm.OpenQuery(QStringLiteral("select * from LayoutProfiles"));
    for (rows->First(); !rows->Eof(); rows->Next())
        layouts.AppendElement(QStringLiteral("Layout"))
            .SetAttribute(QStringLiteral("Name"), Text(*rows, "Name"))
            .AppendCDataText(Text(*rows, "Profile"));
}

void TXmlDomCreator::AddMyself() {
    if (MyselfId <= 0) return;
    ContactsNode = document_->DocumentElement().AppendElement(QStringLiteral("Myself"));
    AddContact(MyselfId);
}

void TXmlDomCreator::AddCategoryTree(bool isCompany, TXmlNode parent) { AddCategoryLevel(isCompany, 0, parent); }

void TXmlDomCreator::AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent) {
    ForEachChildCategory(Dm(), parentId, isCompany, [&](qint64 id, const QString& name) {
        TXmlNode category =
            parent.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
        if (Options.Links) category.SetAttribute(QStringLiteral("ID"), QString::number(id));
        AddCategoryLevel(isCompany, id, category);
    });
}

void TXmlDomCreator::AddMailMerge(TXmlNode contactNode, qint64 id) {
    QStringList names, values;
    QString section, org;
    if (!Dm().GetMailingFields(id, names, values, section, org)) return;
    TXmlNode mailMerge = contactNode.AppendElement(QStringLiteral("MailMerge"));
    if (!org.isEmpty()) mailMerge.AppendElement(QStringLiteral("org")).SetText(org);
    if (!section.isEmpty()) mailMerge.AppendElement(QStringLiteral("Section")).SetText(section);
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        mailMerge.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), names[i])
            .SetAttribute(QStringLiteral("Value"), values[i]);
}
