#include "xml/XMLAgent.h"

#include "xml/Base64ForBinary.h"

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

// Deeper trees than this are a parent chain that loops.
constexpr int kMaxCategoryDepth = 64;

} // namespace

TXmlDomCreator::TXmlDomCreator() : MaxEmbeddedSize(TBase64ForBinary::MaxEmbeddedSize()) {}

TXmlDomCreator::~TXmlDomCreator() = default;

TContactXmlSource& TXmlDomCreator::Source() {
    if (!source_) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
    return *source_;
}

TXmlNode TXmlDomCreator::NewContactsNode() {
    return document_->DocumentElement().AppendElement(QStringLiteral("Contacts"));
}

void TXmlDomCreator::CreateContactsDocument(const QStringList& ids) {
    const TIdList contactIds = Source().ParseIds(ids);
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
    TContactXmlSource& source = Source();
    TXmlNode contact = ContactsNode.AppendElement(QStringLiteral("Contact"));
    // The characters that XML cannot hold go; the contact says how many.
    qsizetype takenOut = 0;
    const auto text = [&takenOut](const QString& value) {
        takenOut += NonXmlCharCount(value);
        return value;
    };
    {
        const auto people = source.ContactRow(id);
        const QString isCompany = Text(*people, "IsCompany");
        contact.SetAttribute(QStringLiteral("Name"), text(Text(*people, "FullName")))
            .SetAttribute(QStringLiteral("IsCompany"), isCompany);
        const bool person = isCompany == QStringLiteral("0");
        if (person)
            contact.SetAttribute(QStringLiteral("GivenName"), text(Text(*people, "GivenName")))
                .SetAttribute(QStringLiteral("Surname"), text(Text(*people, "SurName")))
                .SetAttribute(QStringLiteral("MidName"), text(Text(*people, "MidName")))
                .SetAttribute(QStringLiteral("Title"), text(Text(*people, "Title")));
        if (Options.Links && (person || source.CompanyIds)) contact.SetAttribute(QStringLiteral("ID"), QString::number(id));
        // The working regions, where the contact is not in the first alone
        // (a new contact's default in both layouts).
        if (people->HasField(QStringLiteral("LevelBit"))) {
            const TField levelBit = people->FieldByName(QStringLiteral("LevelBit"));
            if (!levelBit.IsNull() && levelBit.AsLargeInt() != 1)
                contact.SetAttribute(QString::fromLatin1(kLevelBitAttribute), QString::number(levelBit.AsLargeInt()));
        }
        const QString notes = text(Text(*people, "Notes"));
        if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
    }
    takenOut += AddSections(contact, id);
    if (takenOut > 0) contact.SetAttribute(QString::fromLatin1(kTakenOutAttribute), QString::number(takenOut));
    if (Options.MailMerge) AddMailMerge(contact, id);
    if (Options.Links) AddLinks(contact, id);
    if (Options.Categories) AddCategories(contact, id);
    return contact;
}

qsizetype TXmlDomCreator::AddSections(TXmlNode contact, qint64 id) {
    TContactXmlSource& source = Source();
    const bool lookUp = Options.ActionType || Options.LinkedPhoto;
    const auto rows = source.Sections(id);
    TXmlNode sections = contact.AppendElement(QStringLiteral("Sections"));
    TXmlNode fields;
    QString lastName;
    QVariant lastKey;
    const bool keyed = rows->HasField(QStringLiteral("SectionKey"));
    qsizetype takenOut = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString sectionName = Text(*rows, "Name");
        const QVariant key = keyed ? rows->FieldByName(QStringLiteral("SectionKey")).Value() : QVariant();
        // A section per key where the layout gives one, else consecutive
        // sections of one name form one element; the first row always opens
        // one, even for a section without a name.
        if (!fields || (keyed ? key != lastKey : sectionName != lastName)) {
            lastName = sectionName;
            lastKey = key;
            takenOut += NonXmlCharCount(sectionName);
            TXmlNode section =
                sections.AppendElement(QStringLiteral("Section")).SetAttribute(QStringLiteral("Name"), sectionName);
            if (!source.SectionNotesFirst) fields = section.AppendElement(QStringLiteral("Fields"));
            const QString memo = Text(*rows, "SectionMemo");
            takenOut += NonXmlCharCount(memo);
            if (!memo.isEmpty()) section.AppendElement(QStringLiteral("Notes")).SetText(memo);
            if (source.SectionNotesFirst) fields = section.AppendElement(QStringLiteral("Fields"));
        }
        const QString fieldName = Text(*rows, "FieldName");
        const QString value = Text(*rows, "FieldValue");
        // Every field that holds a value, one without a name too (the row of
        // a section without fields holds neither).
        if (fieldName.isEmpty() && value.isEmpty()) continue;
        takenOut += NonXmlCharCount(fieldName) + NonXmlCharCount(value);
        TXmlNode field = fields.AppendElement(QStringLiteral("Field"))
                             .SetAttribute(QStringLiteral("Name"), fieldName)
                             .SetAttribute(QStringLiteral("Value"), value);
        if (!lookUp) continue;
        const QString action = source.FieldAction(fieldName);
        if (Options.ActionType) field.SetAttribute(QStringLiteral("Action"), action);
        if (Options.LinkedPhoto && action == QStringLiteral("image") && !value.isEmpty()) AddFieldPhoto(field, value);
    }
    return takenOut;
}

void TXmlDomCreator::AddFieldPhoto(TXmlNode field, const QString& value) {
    // The file the value names: the value itself, else a name inside the
    // folder for linked files; none for a web address.
    if (value.left(7).toLower() == QStringLiteral("http://")) return;
    QString path;
    if (IsFileName(value)) {
        path = value;
    } else {
        const QString folder = QDir::cleanPath(Source().FilesFolder());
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

void TXmlDomCreator::AddLinks(TXmlNode contact, qint64 id) {
    TContactXmlSource& source = Source();
    {
        const auto companies = source.Links(id, true);
        if (!companies->IsEmpty()) {
            TXmlNode list = contact.AppendElement(QStringLiteral("Companies"));
            for (companies->First(); !companies->Eof(); companies->Next())
                list.AppendElement(QStringLiteral("Company"))
                    .SetAttribute(QStringLiteral("Name"), Text(*companies, "FullName"))
                    .SetAttribute(QStringLiteral("Relat"), Text(*companies, "Relat"))
                    .SetAttribute(QStringLiteral("ID"), Text(*companies, "ID"));
        }
    }
    const auto persons = source.Links(id, false);
    if (persons->IsEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Contacts"));
    for (persons->First(); !persons->Eof(); persons->Next())
        list.AppendElement(QStringLiteral("Contact"))
            .SetAttribute(QStringLiteral("Name"), Text(*persons, "FullName"))
            .SetAttribute(QStringLiteral("Relat"), Text(*persons, "Relat"))
            .SetAttribute(QStringLiteral("GivenName"), Text(*persons, "GivenName"))
            .SetAttribute(QStringLiteral("Surname"), Text(*persons, "Surname"))
            .SetAttribute(QStringLiteral("MidName"), Text(*persons, "Midname"))
            .SetAttribute(QStringLiteral("ID"), Text(*persons, "ID"));
}

void TXmlDomCreator::AddCategories(TXmlNode contact, qint64 id) {
    const QList<QPair<qint64, QString>> categories = Source().Categories(id);
    if (categories.isEmpty()) return;
    TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
    for (const auto& [categoryId, fullPath] : categories) {
        QString path = fullPath;
        if (path.endsWith(u'/')) path.chop(1);
        list.AppendElement(QStringLiteral("Category"))
            .SetAttribute(QStringLiteral("Name"), path)
            .SetAttribute(QStringLiteral("ID"), QString::number(categoryId));
    }
}

void TXmlDomCreator::AddSettings() {
    if (!Options.Settings) return;
    TContactXmlSource& source = Source();
    TXmlNode settings = document_->DocumentElement().AppendElement(QStringLiteral("Settings"));
    source.AddPredefinedFields(settings.AppendElement(QStringLiteral("PredefinedFields")));
    {
        TXmlNode list = settings.AppendElement(QStringLiteral("PredefinedSections"));
        const auto rows = source.PredefinedSections();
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
    source.AddPreference(*document_, settings.AppendElement(QStringLiteral("Preference")));
    TXmlNode layouts = settings.AppendElement(QStringLiteral("Layouts"));
    const auto rows = source.Layouts();
    for (rows->First(); !rows->Eof(); rows->Next())
        layouts.AppendElement(QStringLiteral("Layout"))
            .SetAttribute(QStringLiteral("Name"), Text(*rows, "Name"))
            .AppendCDataText(Text(*rows, "Profile"));
    const QString labels = source.LabelGroups();
    if (!labels.isEmpty()) settings.AppendElement(QString::fromLatin1(kLabelsElement)).AppendCDataText(labels);
}

void TXmlDomCreator::AddMyself() {
    if (MyselfId <= 0) return;
    ContactsNode = document_->DocumentElement().AppendElement(QStringLiteral("Myself"));
    AddContact(MyselfId);
}

void TXmlDomCreator::AddCategoryTree(bool isCompany, TXmlNode parent) { AddCategoryLevel(isCompany, 0, parent, 0); }

void TXmlDomCreator::AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent, int depth) {
    // A parent chain that loops ends the walk instead of recursing forever.
    if (depth > kMaxCategoryDepth) return;
    TContactXmlSource& source = Source();
    source.ForEachChildCategory(parentId, isCompany, [&](qint64 id, const QString& name) {
        TXmlNode category =
            parent.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
        if (Options.Links && source.CategoryTreeIds) category.SetAttribute(QStringLiteral("ID"), QString::number(id));
        if (id != parentId) AddCategoryLevel(isCompany, id, category, depth + 1);
    });
}

void TXmlDomCreator::AddMailMerge(TXmlNode contactNode, qint64 id) {
    QStringList names, values;
    QString section, org;
    if (!Source().MailingFields(id, names, values, section, org)) {
        // A choice that gives no address (a section without address fields,
        // a company without an address of its own) is the contact's choice
        // all the same: it goes without the address's fields.
        names.clear();
        values.clear();
        if (!Source().MailingChoice(id, section, org)) return;
    }
    TXmlNode mailMerge = contactNode.AppendElement(QStringLiteral("MailMerge"));
    if (!org.isEmpty()) mailMerge.AppendElement(QStringLiteral("org")).SetText(org);
    if (!section.isEmpty()) mailMerge.AppendElement(QStringLiteral("Section")).SetText(section);
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        mailMerge.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), names[i])
            .SetAttribute(QStringLiteral("Value"), values[i]);
}
