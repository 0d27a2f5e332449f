// The whole-book export of the legacy edition (exportall) read back by the
// current edition's import: a legacy book with persons, companies, sections,
// both category trees, links, a photo and awkward texts arrives in a fresh
// current book equal field by field; a failed export leaves no file.

#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "XmlDomCreator.h"

#include "base/XmlDom.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "xml/XMLAgent.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

using legacy::TLegacyId;

// A contact as sorted lines "path attr=value": ids and the photo's stored
// value (a file name that differs per book) left out.
void Dump(const TXmlNode& node, const QString& path, QStringList& lines) {
    const QString here = path + u'/' + node.Name();
    const bool photo = node.Name() == QLatin1String("Field") && node.Attribute(QStringLiteral("Name")) == "Photo";
    for (const char* attr : {"Name", "IsCompany", "GivenName", "Surname", "MidName", "Title", "Value", "Relat"}) {
        if (photo && QLatin1String(attr) == QLatin1String("Value")) continue;
        if (node.HasAttribute(QString::fromLatin1(attr)))
            lines << here + u' ' + QLatin1String(attr) + u'=' + node.Attribute(QString::fromLatin1(attr));
    }
    // Siblings are numbered per element name: the order of fields counts,
    // the place of a section's Notes beside its Fields does not.
    QMap<QString, int> index;
    bool hasElements = false;
    for (const TXmlNode& child : node.Children()) {
        if (!child.IsElement()) continue;
        hasElements = true;
        Dump(child, here + u'[' + child.Attribute(QStringLiteral("Name")) + u'#' + QString::number(index[child.Name()]++) + u']',
             lines);
    }
    if (!hasElements && !photo && !node.Text().isEmpty()) lines << here + QStringLiteral(" text=") + node.Text();
}

QMap<QString, std::string> ContactsOf(const TXmlDocument& doc) {
    QMap<QString, std::string> contacts;
    for (const TXmlNode& c : doc.DocumentElement().FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact"))) {
        QStringList lines;
        Dump(c, QString(), lines);
        std::sort(lines.begin(), lines.end());
        contacts[c.Attribute(QStringLiteral("Name"))] = lines.join(u'\n').toStdString();
    }
    return contacts;
}

class LegacyExportAllTest : public LegacyBookTest {
protected:
    void AddField(TLegacyId id, const QString& section, const QString& field, const QString& value, int order,
                  const QString& memo = QString()) {
        if (Count("select count(*) from Sections where PeopleId=? and Name=?", {id, section}) == 0)
            dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo, SectionMemo) values (?, ?, ?, ?)",
                        {id, section, order, memo.isEmpty() ? QVariant() : QVariant(memo)});
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                    {id, section, field, value, order});
    }
    // The book of the round trip.
    void FillBook() {
        dm->InsertPredefinedField("Photo", "text", "image", QString(), false);
        dm->InsertPredefinedField("E-mail", "text", "email", QString(), true);
        dm->LoadCachedLists();
        photoPath = dir.filePath("zoe.png");
        QFile photo(photoPath);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
        photo.close();

        const TLegacyId zoe = AddPerson(QString::fromUtf8("Zoë Ångström"));
        const TLegacyId john = AddPerson("John Smith");
        const TLegacyId acme = AddCompany(QString::fromUtf8("Acme Überhaus"));
        AddCompany("Beta Corp");
        dm->ExecSql("update People set Title=?, Notes=? where Id=?",
                    {"Dr.", QString::fromUtf8("First line\nsecond line – ünïcödé"), zoe});
        AddField(zoe, "Home", "E-mail", "zoe@example.org", 1, "ring after six");
        AddField(zoe, "Home", "Street", QString::fromUtf8("Große Straße 1"), 2);
        AddField(zoe, "Work", "Photo", photoPath, 3);
        AddField(john, "Home", "E-mail", "john@example.org", 1);
        AddField(acme, "Office", "Phone", "+49 30 123", 1);
        dm->AddRelationship(zoe, acme, "works at");
        dm->AddRelationship(zoe, john, "friend");

        const TLegacyId friends = dm->FindOrAddCategory("Friends", false, 0);
        const TLegacyId school = dm->FindOrAddCategory("School", false, friends);
        const TLegacyId sales = dm->FindOrAddCategory("Sales/Marketing", true, 0);
        dm->AddContactsToCategory(school, {QString::number(zoe)});
        dm->AddContactsToCategory(friends, {QString::number(john)});
        dm->AddContactsToCategory(sales, {QString::number(acme)});
    }
    int Export(const QString& file) {
        const int status = legacy::ExportAllContacts(
            {"changedir", dir.path(), "changedb", path, "exportall", file}, file);
        legacy::GDm = dm.get();
        return status;
    }

    QString photoPath;
};

TEST_F(LegacyExportAllTest, TheCurrentImportReadsBackEveryContactFieldByField) {
    FillBook();
    const QString file = dir.filePath("all contacts.xml");
    ASSERT_EQ(Export(file), 0);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + ".part"));
    const TXmlDocument exported = TXmlDocument::ParseFile(file);
    EXPECT_EQ(exported.DocumentElement().FirstChild("Version_Info").Attribute("MinorVersion"), "4");

    // Into a fresh current book, settings included.
    TTempDatabase current;
    TGDm gdm;
    gdm.SetDatabase(current.Path());
    gdm.OpenConnection();
    ::GDm = &gdm;
    QTemporaryDir files;
    TStationSettings settings;
    settings.FilesFolder = files.path();
    StationSettings = &settings;
    TScriptedPrompter prompter;
    prompter.Buttons << mrYes << mrOk;
    TXmlImportResult result;
    const bool imported = ImportXmlFile(file, gdm, nullptr, result);
    EXPECT_TRUE(imported) << prompter.Messages.join('\n').toStdString();
    EXPECT_EQ(result.Added, 4);

    // The current book written by the current writer holds the same contacts.
    TXmlDomCreator writer;
    writer.SetDataModule(&gdm);
    TXmlExportOptions options;
    options.Categories = options.Links = options.LinkedPhoto = true;
    writer.SetOptions(options);
    QStringList ids;
    const auto rows = gdm.OpenQuery("select id from people");
    for (rows->First(); !rows->Eof(); rows->Next()) ids << rows->Fields(0).AsString();
    writer.CreateContactsDocument(ids);
    const auto before = ContactsOf(exported);
    const auto after = ContactsOf(*writer.GetXmlDocument());
    ASSERT_EQ(before.keys(), after.keys());
    for (const QString& name : before.keys()) EXPECT_EQ(before[name], after[name]) << name.toStdString();

    // The photo travelled as its bytes.
    const auto photoRow = gdm.OpenQuery("select FieldValue from SectionFields where FieldName='Photo'");
    ASSERT_FALSE(photoRow->Eof());
    QFile original(photoPath), copy(QDir(files.path()).filePath(photoRow->Fields(0).AsString()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(original.readAll(), copy.readAll());

    // The predefined fields came with the settings.
    gdm.OpenRead("select count(*) from PredefinedFields where FieldName in ('Photo', 'E-mail')");
    EXPECT_EQ(gdm.QryRead->Fields(0).AsInteger(), 2);

    StationSettings = nullptr;
    ::GDm = nullptr;
    gdm.Disconnect();
}

TEST_F(LegacyExportAllTest, AFailedExportLeavesNoFileAndSaysSo) {
    struct Case {
        const char* what;
        QString book;     // the database named by changedb
        QString file;     // the export's target
    };
    const QString folderGone = dir.filePath("no such folder/out.xml");
    const Case cases[] = {
        {"the book cannot be opened", dir.filePath("missing.fdb"), dir.filePath("out.xml")},
        {"the file cannot be written", path, folderGone},
        {"no file named", path, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedPrompter prompter;
        const int status =
            legacy::ExportAllContacts({"changedir", dir.path(), "changedb", c.book, "exportall", c.file}, c.file);
        legacy::GDm = dm.get();
        EXPECT_NE(status, 0);
        if (!c.file.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.file));
            EXPECT_FALSE(QFile::exists(c.file + ".part"));
        }
    }
}

TEST_F(LegacyExportAllTest, ABookWithoutContactsGivesHeaderSettingsAndEmptyContacts) {
    const QString file = dir.filePath("empty.xml");
    ASSERT_EQ(Export(file), 0);
    const TXmlDocument doc = TXmlDocument::ParseFile(file);
    const TXmlNode root = doc.DocumentElement();
    EXPECT_FALSE(root.FirstChild("Settings").IsNull());
    ASSERT_FALSE(root.FirstChild("Contacts").IsNull());
    EXPECT_TRUE(root.FirstChild("Contacts").Children("Contact").isEmpty());
}

} // namespace
