#include "XmlDomCreator.h"

#include "DmG.h"
#include "base/Exceptions.h"
#include "settings/GlobalVar.h"
#include "xml/Base64ForBinary.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace legacy {

namespace {

QString Text(const TReadQuery& query, const char* field) {
    return query.FieldByName(QString::fromLatin1(field)).AsString();
}

bool IsFileName(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString PathName(const QString& name) {
    if (!name.contains(u'/') && !name.contains(u'"')) return name;
    QString quoted = name;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Deeper trees than this are a parent chain that loops.
constexpr int kMaxCategoryDepth = 64;

} // namespace

TXmlDomCreator::TXmlDomCreator() : MaxEmbeddedSize(TBase64ForBinary::MaxEmbeddedSize()) {
    document_->DocumentElement()
        .FirstChild(QStringLiteral("Version_Info"))
        .SetAttribute(QStringLiteral("MinorVersion"), QStringLiteral("4"));
}

TGDm& TXmlDomCreator::Dm() const {
    if (!DataModule) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
    return *DataModule;
}

TStationSettings* TXmlDomCreator::CurrentSettings() const { return Settings ? Settings : StationSettings; }

TXmlNode TXmlDomCreator::NewContactsNode() {
    return document_->DocumentElement().AppendElement(QStringLiteral("Contacts"));
}

void TXmlDomCreator::CreateContactsDocument(const QStringList& ids) {
    const TIdList contactIds = ParseLegacyIds(ids);
    AddSettings();
    AddMyself();
    ContactsNode = NewContactsNode();
    for (qint64 id : contactIds) AddContact(TLegacyId(id));
}

void TXmlDomCreator::CreateAllContactsDocument() {
    QStringList ids;
    const auto rows = Dm().OpenQuery(QStringLiteral("select id from people"));
    for (rows->First(); !rows->Eof(); rows->Next()) ids << Text(*rows, "id");
    CreateContactsDocument(ids);
}

TXmlNode TXmlDomCreator::CreateContactDocument(TLegacyId id) {
    ContactsNode = NewContactsNode();
    return AddContact(id);
}

TXmlNode TXmlDomCreator::CreateDocumentFromNode(TXmlNode node) {
    ContactsNode = NewContactsNode();
    ContactsNode.AppendCopy(node);
    return node;
}

TXmlNode TXmlDomCreator::AddContact(TLegacyId id) {
    TGDm& dm = Dm();
    TXmlNode contact = ContactsNode.AppendElement(QStringLiteral("Contact"));
    {
        const auto people = dm.OpenQuery(QStringLiteral("select * from people where id=?"), {id});
        if (people->Eof()) throw EAppError(QStringLiteral("There is no contact with the id %1").arg(id));
        const QString isCompany = Text(*people, "IsCompany");
        contact.SetAttribute(QStringLiteral("Name"), Text(*people, "FullName"))
            .SetAttribute(QStringLiteral("IsCompany"), isCompany);
        if (isCompany == QStringLiteral("0")) {
            contact.SetAttribute(QStringLiteral("GivenName"), Text(*people, "GivenName"))
                .SetAttribute(QStringLiteral("Surname"), Text(*people, "SurName"))
                .SetAttribute(QStringLiteral("MidName"), Text(*people, "MidName"))
                .SetAttribute(QStringLiteral("Title"), Text(*people, "Title"));
            if (Options.Links) contact.SetAttribute(QStringLiteral("ID"), QString::number(id));
        }
        const QString notes = Text(*people, "Notes");
        if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
    }
    AddSections(contact, id);
    if (Options.MailMerge) AddMailMerge(contact, id);
    if (Options.Links) AddLinks(contact, id);
    if (Options.Categories) AddCategories(contact, id);
    return contact;
}

void TXmlDomCreator::AddSections(TXmlNode contact, TLegacyId id) {
    TGDm& dm = Dm();
    const bool lookUp = Options.ActionType || Options.LinkedPhoto;
    if (lookUp && !dm.QryValidateRules->Active()) dm.QryValidateRules->Open();
    const auto rows = dm.QueryContactSections(id);
    TXmlNode sections = contact.AppendElement(QStringLiteral("Sections"));
    TXmlNode fields;
    QString lastName;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString sectionName = Text(*rows, "Name");
        // Consecutive rows of one section form one element; the first row
        // always opens one, so a section without a name keeps its fields.
        if (!fields || sectionName != lastName) {
            lastName = sectionName;
            TXmlNode section =
                sections.AppendElement(QStringLiteral("Section")).SetAttribute(QStringLiteral("Name"), sectionName);
            fields = section.AppendElement(QStringLiteral("Fields"));
            const QString memo = Text(*rows, "SectionMemo");
            if (!memo.isEmpty()) section.AppendElement(QStringLiteral("Notes")).SetText(memo);
        }
        const QString fieldName = Text(*rows, "FieldName");
        if (fieldName.isEmpty()) continue;
        const QString value = Text(*rows, "FieldValue");
        TXmlNode field = fields.AppendElement(QStringLiteral("Field"))
                             .SetAttribute(QStringLiteral("Name"), fieldName)
                             .SetAttribute(QStringLiteral("Value"), value);
        if (!lookUp) continue;
        QString type, action, pattern;
        dm.LookupPredefinedField(fieldName, type, action, pattern);
        if (Options.ActionType) field.SetAttribute(QStringLiteral("Action"), action);
        if (Options.LinkedPhoto && action == QStringLiteral("image") && !value.isEmpty()) AddFieldPhoto(field, value);
    }
}

void TXmlDomCreator::AddFieldPhoto(TXmlNode field, const QString& value) const {
    if (value.left(7).toLower() == QStringLiteral("http://")) return;
    QString path;
    if (IsFileName(value)) {
        path = value;
    } else if (const TStationSettings* s = CurrentSettings()) {
        const QString folder = QDir::cleanPath(s->GetFilesFolder());
        const QString inFolder = QDir::cleanPath(folder + u'/' + value);
        // A name that climbs out of the folder names no linked file.
        if (!folder.isEmpty() && inFolder.startsWith(folder + u'/') && IsFileName(inFolder)) path = inFolder;
    }
    if (path.isEmpty()) return;
    const std::optional<QByteArray> bytes = TBase64ForBinary::ReadEmbeddableFile(path, MaxEmbeddedSize);
    if (!bytes) return;
    field.SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
        .SetAttribute(QStringLiteral("FileType"), TBase64ForBinary::GetFileType(path))
        .SetText(TBase64ForBinary::EncodeBytes(*bytes));
}

void TXmlDomCreator::AddLinks(TXmlNode contact, TLegacyId id) {
    TGDm& dm = Dm();
    {
        const auto companies = dm.OpenQuery(
            QStringLiteral("select PeopleCompany.*, FullName from PeopleCompany, People  where Main=? and "
                           "PeopleCompany.SubEntry=People.Id and IsCompany=1 Order by FullName"),
            {id});
        if (!companies->IsEmpty()) {
            TXmlNode list = contact.AppendElement(QStringLiteral("Companies"));
            for (companies->First(); !companies->Eof(); companies->Next())
                list.AppendElement(QStringLiteral("Company"))
                    .SetAttribute(QStringLiteral("Name"), Text(*companies, "FullName"))
                    .SetAttribute(QStringLiteral("Relat"), Text(*companies, "Relat"))
                    .SetAttribute(QStringLiteral("ID"), Text(*companies, "SubEntry"));
        }
    }
    const auto persons = dm.OpenQuery(
        QStringLiteral("select PeopleCompany.*, FullName, GivenName, Surname, Midname from PeopleCompany, People  "
                       "where Main=? and PeopleCompany.SubEntry=People.Id and IsCompany=0 Order by FullName"),
        {id});
    if (persons->IsEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Contacts"));
    for (persons->First(); !persons->Eof(); persons->Next())
        list.AppendElement(QStringLiteral("Contact"))
            .SetAttribute(QStringLiteral("Name"), Text(*persons, "FullName"))
            .SetAttribute(QStringLiteral("Relat"), Text(*persons, "Relat"))
            .SetAttribute(QStringLiteral("GivenName"), Text(*persons, "GivenName"))
            .SetAttribute(QStringLiteral("Surname"), Text(*persons, "Surname"))
            .SetAttribute(QStringLiteral("MidName"), Text(*persons, "Midname"))
            .SetAttribute(QStringLiteral("ID"), Text(*persons, "SubEntry"));
}

QString TXmlDomCreator::CategoryPath(TLegacyId id) {
    TGDm& dm = Dm();
    QString path;
    QSet<TLegacyId> visited;
    while (id != 0 && !visited.contains(id)) {
        visited.insert(id);
        const auto row = dm.OpenQuery(QStringLiteral("select category, parentid from categories where id=?"), {id});
        if (row->Eof()) break;
        path = PathName(Text(*row, "category")) + u'/' + path;
        id = TLegacyId(row->FieldByName(QStringLiteral("parentid")).AsInteger());
    }
    return path;
}

void TXmlDomCreator::AddCategories(TXmlNode contact, TLegacyId id) {
    const auto rows = Dm().OpenQuery(QStringLiteral("select category, categoryid, parentid from peoplecategory, "
                                                    "categories where id=categoryid and peopleid=? order by category"),
                                     {id});
    if (rows->IsEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QString path = CategoryPath(TLegacyId(rows->FieldByName(QStringLiteral("categoryid")).AsInteger()));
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
        const auto rows = dm.OpenQuery(QStringLiteral("select * from ValidateRules"));
        for (rows->First(); !rows->Eof(); rows->Next())
            list.AppendElement(QStringLiteral("Field"))
                .SetAttribute(QStringLiteral("Name"), Text(*rows, "FieldName"))
                .SetAttribute(QStringLiteral("Type"), Text(*rows, "FieldType"))
                .SetAttribute(QStringLiteral("Action"), Text(*rows, "FieldAction"))
                .SetAttribute(QStringLiteral("History"),
                              QString::number(rows->FieldByName(QStringLiteral("r")).AsInteger()));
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
    if (const TStationSettings* s = CurrentSettings()) {
        QString lines;
        for (const QString& line : s->OptionsToKeyValues()) lines += line + u'\n';
        preference.AppendCDataText(lines);
    }
    TXmlNode layouts = settings.AppendElement(QStringLiteral("Layouts"));
    const auto rows = dm.OpenQuery(QStringLiteral("select * from LayoutProfiles"));
    for (rows->First(); !rows->Eof(); rows->Next())
        layouts.AppendElement(QStringLiteral("Layout"))
            .SetAttribute(QStringLiteral("Name"), Text(*rows, "ProfileName"))
            .AppendCDataText(Text(*rows, "Profile"));
}

void TXmlDomCreator::AddMyself() {
    if (MyselfId <= 0) return;
    ContactsNode = document_->DocumentElement().AppendElement(QStringLiteral("Myself"));
    AddContact(MyselfId);
}

void TXmlDomCreator::AddCategoryTree(bool isCompany, TXmlNode parent) { AddCategoryLevel(isCompany, 0, parent, 0); }

void TXmlDomCreator::AddCategoryLevel(bool isCompany, TLegacyId parentId, TXmlNode parent, int depth) {
    if (depth > kMaxCategoryDepth) return;
    QList<TLegacyId> ids;
    {
        const auto rows = Dm().OpenQuery(
            QStringLiteral("select id from Categories where ParentID=? and IsCompany=? order by OrderNo"),
            {parentId, isCompany ? 1 : 0});
        for (rows->First(); !rows->Eof(); rows->Next()) ids << TLegacyId(rows->Fields(0).AsInteger());
    }
    for (TLegacyId id : ids) {
        TXmlNode category = parent.AppendElement(QStringLiteral("Category"))
                                .SetAttribute(QStringLiteral("Name"), Dm().GetCategoryName(id));
        if (id != parentId) AddCategoryLevel(isCompany, id, category, depth + 1);
    }
}

void TXmlDomCreator::AddMailMerge(TXmlNode contactNode, TLegacyId id) {
    QStringList names, values;
    QString section, org;
    if (!Dm().GetMailingFields(id, values, section, org, names)) return;
    TXmlNode mailMerge = contactNode.AppendElement(QStringLiteral("MailMerge"));
    if (!org.isEmpty()) mailMerge.AppendElement(QStringLiteral("org")).SetText(org);
    if (!section.isEmpty()) mailMerge.AppendElement(QStringLiteral("Section")).SetText(section);
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        mailMerge.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), names[i])
            .SetAttribute(QStringLiteral("Value"), values[i]);
}

} // namespace legacy
