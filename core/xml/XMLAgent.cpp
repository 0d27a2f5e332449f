#include "xml/XMLAgent.h"

#include "data/DmG.h"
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

// Deeper trees than this are a parent chain that loops.
constexpr int kMaxCategoryDepth = 64;

// The current book's statements, on the writer's data module.
class TCurrentBookSource : public TContactXmlSource {
public:
    explicit TCurrentBookSource(TGDm* const& dataModule) : dataModule_(dataModule) {}

    TIdList ParseIds(const QStringList& ids) override { return ParseIdList(ids); }
    std::unique_ptr<TReadQuery> ContactRow(qint64 id) override {
        return Dm().OpenQuery(QStringLiteral("select * from people where id=?"), {id});
    }
    std::unique_ptr<TReadQuery> Sections(qint64 id) override { return Dm().QueryContactSections(id); }
    QString FieldAction(const QString& fieldName) override {
        TGDm& dm = Dm();
        if (!dm.ValidateRules().Active()) dm.ValidateRules().Open();
        QString type, action;
        bool multiLine = false;
        dm.LookupPredefinedField(fieldName, type, action, multiLine);
        return action;
    }
    std::unique_ptr<TReadQuery> Links(qint64 id, bool companies) override {
        return Dm().OpenQuery(
            companies ? QStringLiteral("select ContactsRelationships.Relationship as Relat, ContactsRelationships.Other "
                                       "as ID, FullName from ContactsRelationships, People  where ContactId=? and "
                                       "ContactsRelationships.Other=People.Id and IsCompany=1 Order by FullName")
                      : QStringLiteral("select ContactsRelationships.Relationship as Relat, ContactsRelationships.Other "
                                       "as ID, FullName, GivenName, Surname, Midname from ContactsRelationships, "
                                       "People  where ContactId=? and ContactsRelationships.Other=People.Id and "
                                       "IsCompany=0 Order by FullName"),
            {id});
    }
    QList<QPair<qint64, QString>> Categories(qint64 id) override {
        TGDm& dm = Dm();
        QList<QPair<qint64, QString>> categories;
        const auto rows = dm.OpenQuery(QStringLiteral("select name, categoryid, parentid from peoplecategory, "
                                                      "categories where id=categoryid and ContactId=? order by name"),
                                       {id});
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const qint64 categoryId = rows->FieldByName(QStringLiteral("categoryid")).AsLargeInt();
            // The path quotes every name that holds "/", the category's own
            // included, so that an import finds the same category.
            categories.append({categoryId, dm.GetCategoryPath(categoryId)});
        }
        return categories;
    }
    void ForEachChildCategory(qint64 parentId, bool isCompany,
                              const std::function<void(qint64, const QString&)>& fn) override {
        ::ForEachChildCategory(Dm(), parentId, isCompany, fn);
    }
    bool MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section, QString& org) override {
        return Dm().GetMailingFields(id, names, values, section, org);
    }
    TDataModAbstract& Connection() override { return Dm(); }
    void AddPredefinedFields(TXmlNode list) override {
        const auto rows = Dm().OpenQuery(QStringLiteral("select * from PredefinedFields"));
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
    void AddPreference(TXmlDocument& document, TXmlNode preference) override {
        if (StationSettings) StationSettings->AppendWindowsOptions(document, preference);
    }
    std::unique_ptr<TReadQuery> Layouts() override {
        return Dm().Predefined().OpenLayoutProfiles();
    }
    QString FilesFolder() override { return StationSettings ? StationSettings->GetFilesFolder() : QString(); }

private:
    TGDm& Dm() const {
        if (!dataModule_) throw EAppError(QStringLiteral("The contacts XML writer has no data module"));
        return *dataModule_;
    }
    TGDm* const& dataModule_;
};

} // namespace

namespace {
// The data module the source reads, held before the source is made.
struct TFixedDataModule {
    TGDm* DataModule;
};
class TFixedBookSource : private TFixedDataModule, public TCurrentBookSource {
public:
    explicit TFixedBookSource(TGDm& dataModule) : TFixedDataModule{&dataModule}, TCurrentBookSource(DataModule) {}
};
} // namespace

std::unique_ptr<TContactXmlSource> NewCurrentBookSource(TGDm& dataModule) {
    return std::make_unique<TFixedBookSource>(dataModule);
}

TXmlDomCreator::TXmlDomCreator() : MaxEmbeddedSize(TBase64ForBinary::MaxEmbeddedSize()) {}

TXmlDomCreator::~TXmlDomCreator() = default;

TContactXmlSource& TXmlDomCreator::Source() {
    if (source_) return *source_;
    if (!ownSource_) ownSource_ = std::make_unique<TCurrentBookSource>(DataModule);
    return *ownSource_;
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
    {
        const auto people = source.ContactRow(id);
        const QString isCompany = Text(*people, "IsCompany");
        contact.SetAttribute(QStringLiteral("Name"), Text(*people, "FullName"))
            .SetAttribute(QStringLiteral("IsCompany"), isCompany);
        const bool person = isCompany == QStringLiteral("0");
        if (person)
            contact.SetAttribute(QStringLiteral("GivenName"), Text(*people, "GivenName"))
                .SetAttribute(QStringLiteral("Surname"), Text(*people, "SurName"))
                .SetAttribute(QStringLiteral("MidName"), Text(*people, "MidName"))
                .SetAttribute(QStringLiteral("Title"), Text(*people, "Title"));
        if (Options.Links && (person || source.CompanyIds)) contact.SetAttribute(QStringLiteral("ID"), QString::number(id));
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
    TContactXmlSource& source = Source();
    const bool lookUp = Options.ActionType || Options.LinkedPhoto;
    const auto rows = source.Sections(id);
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
            if (!source.SectionNotesFirst) fields = section.AppendElement(QStringLiteral("Fields"));
            const QString memo = Text(*rows, "SectionMemo");
            if (!memo.isEmpty()) section.AppendElement(QStringLiteral("Notes")).SetText(memo);
            if (source.SectionNotesFirst) fields = section.AppendElement(QStringLiteral("Fields"));
        }
        const QString fieldName = Text(*rows, "FieldName");
        if (fieldName.isEmpty()) continue;
        const QString value = Text(*rows, "FieldValue");
        TXmlNode field = fields.AppendElement(QStringLiteral("Field"))
                             .SetAttribute(QStringLiteral("Name"), fieldName)
                             .SetAttribute(QStringLiteral("Value"), value);
        if (!lookUp) continue;
        const QString action = source.FieldAction(fieldName);
        if (Options.ActionType) field.SetAttribute(QStringLiteral("Action"), action);
        if (Options.LinkedPhoto && action == QStringLiteral("image") && !value.isEmpty()) AddFieldPhoto(field, value);
    }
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
        const auto rows = source.Connection().OpenQuery(
            QStringLiteral("select * from PredefinedSections order by SectionName, OrderNo"));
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
    if (!Source().MailingFields(id, names, values, section, org)) return;
    TXmlNode mailMerge = contactNode.AppendElement(QStringLiteral("MailMerge"));
    if (!org.isEmpty()) mailMerge.AppendElement(QStringLiteral("org")).SetText(org);
    if (!section.isEmpty()) mailMerge.AppendElement(QStringLiteral("Section")).SetText(section);
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        mailMerge.AppendElement(QStringLiteral("Field"))
            .SetAttribute(QStringLiteral("Name"), names[i])
            .SetAttribute(QStringLiteral("Value"), values[i]);
}
