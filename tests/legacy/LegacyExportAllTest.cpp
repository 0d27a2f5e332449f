// The whole-book export of the legacy edition (exportall) read back by the
// current edition's import: a legacy book with persons, companies, sections,
// both category trees, links, a photo and awkward texts arrives in a fresh
// current book equal field by field; a failed export leaves no file.

#include "FolderEvents.h"
#include "LegacyBookContents.h"
#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "XmlDomCreator.h"

#include "base/Clock.h"
#include "base/XmlDom.h"
#include "settings/GlobalVar.h"
#include "xml/ImportXml.h"
#include "xml/XMLAgent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

namespace {

using legacy::TLegacyId;

using legacy_book::ContactsOf;

class LegacyExportAllTest : public LegacyBookTest {
protected:
    // The book of the round trip.
    void FillBook() { photoPath = legacy_book::FillBook(*dm, dir.path()); }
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
    // The legacy document's own layout: persons carry ids, companies none; a
    // section's Fields come before its Notes. The category trees carry their
    // ids, which keep categories of one name under one parent apart.
    for (const TXmlNode& c : exported.DocumentElement().FirstChild("Contacts").Children("Contact")) {
        SCOPED_TRACE(c.Attribute("Name").toStdString());
        EXPECT_EQ(c.HasAttribute("ID"), c.Attribute("IsCompany") == "0");
        for (const TXmlNode& section : c.FirstChild("Sections").Children("Section")) {
            QStringList order;
            for (const TXmlNode& child : section.Children())
                if (child.IsElement()) order << child.Name();
            EXPECT_EQ(order.first(), "Fields");
        }
    }
    const TXmlNode tree = exported.DocumentElement().FirstChild("Settings").FirstChild("CategoriesPeople");
    ASSERT_FALSE(tree.FirstChild("Category").IsNull());
    EXPECT_EQ(tree.FirstChild("Category").Attribute("Name"), "Friends");
    EXPECT_TRUE(tree.FirstChild("Category").HasAttribute("ID"));
    EXPECT_TRUE(tree.FirstChild("Category").FirstChild("Category").HasAttribute("ID"));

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
    const bool imported = ImportXmlFile(file, gdm.ContactSink(), nullptr, result);
    EXPECT_TRUE(imported) << prompter.Messages.join('\n').toStdString();
    EXPECT_EQ(result.Added, 4);

    // The current book written by the current writer holds the same contacts.
    const auto before = ContactsOf(exported);
    const auto after = legacy_book::CurrentContents(gdm);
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
    // A folder that is not there is made (as a save dialog makes one); one
    // that cannot be, since a file holds its name, fails the export.
    {
        QFile plain(dir.filePath("plain file"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const QString folderBlocked = dir.filePath("plain file/out.xml");
    const Case cases[] = {
        {"the book cannot be opened", dir.filePath("missing.fdb"), dir.filePath("out.xml")},
        {"the file cannot be written", path, folderBlocked},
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

// The file holds the whole book: like the book and its backups it is the
// owner's alone, whatever the umask, also when it replaces an older export
// that others could read.
TEST_F(LegacyExportAllTest, TheExportIsReadableByItsOwnerAlone) {
    const mode_t umaskBefore = ::umask(022);
    const QString file = dir.filePath("All Contacts.xml");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "replacing a file others could read" : "writing a new file");
        if (run == 1) {
            ASSERT_TRUE(QFile::remove(file));
        }
        ASSERT_EQ(Export(file), 0);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(TXmlDocument::ParseFile(file).DocumentElement().FirstChild("Contacts").IsNull());
    }
    ::umask(umaskBefore);
}

// An older export is replaced in one step, by a rename over it: its name
// never stands without a whole file behind it, not even for a moment.
TEST_F(LegacyExportAllTest, AnOlderExportIsReplacedByOneRename) {
    const QString file = dir.filePath("All Contacts.xml");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    TFolderEvents events(dir.path());
    ASSERT_EQ(Export(file), 0);
    const QStringList seen = events.Read();
    EXPECT_FALSE(seen.contains("removed All Contacts.xml")) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen.filter("All Contacts.xml").filter(QRegularExpression("^(removed|moved in) All Contacts.xml$")),
              QStringList{"moved in All Contacts.xml"})
        << seen.join(u'\n').toStdString();
    EXPECT_FALSE(TXmlDocument::ParseFile(file).DocumentElement().FirstChild("Contacts").IsNull());
}

// The legacy writer reads its contacts a set at a time and writes what the
// book holds whole: the document is the same for sets of one contact and of
// many, built or written as it is read; a contact's link to itself goes
// along; a mailing section beside a mailing company goes with the company
// (and arrives in a current book with both); a category without a name is
// written in the path quoted.
TEST_F(LegacyExportAllTest, TheWriterReadsInSetsAndWritesSelfLinksBothMailingChoicesAndNamelessCategories) {
    FillBook();
    dm->OpenRead("select Id from People where FullName = 'John Smith'");
    const TLegacyId john = TLegacyId(dm->QryRead->Fields(0).AsInteger());
    dm->OpenRead("select Id from People where IsCompany = 1 and FullName <> 'Beta Corp'");
    const TLegacyId acme = TLegacyId(dm->QryRead->Fields(0).AsInteger());
    dm->ExecSql("update People set Mailing = 'Home', MailingIsOrg = ? where Id = ?", {acme, john});
    dm->ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, 'myself')", {john, john});
    const TLegacyId friends = dm->FindOrAddCategory("Friends", false, 0);
    dm->ExecSql("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values (90, '', 0, 9, ?)", {friends});
    dm->AddContactsToCategory(90, {QString::number(john)});

    SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), Qt::UTC); });
    TXmlExportOptions options;
    options.Categories = options.Settings = options.Links = options.MailMerge = true;
    const auto built = [&](int setSize) {
        legacy::TXmlDomCreator writer;
        writer.SetDataModule(dm.get());
        writer.SetOptions(options);
        writer.SetSize = setSize;
        EXPECT_TRUE(writer.CreateAllContactsDocument());
        return writer.GetXmlDocument()->ToUtf8(true, true);
    };
    const QByteArray whole = built(legacy::TXmlDomCreator::kSetSize);
    EXPECT_EQ(built(1), whole);
    legacy::TXmlDomCreator streaming;
    streaming.SetDataModule(dm.get());
    streaming.SetOptions(options);
    streaming.SetSize = 3;
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    EXPECT_TRUE(streaming.WriteAllContactsDocument(streamed));
    EXPECT_EQ(streamed.data().toStdString(), whole.toStdString());
    SetClock({});

    const TXmlDocument read = TXmlDocument::ParseBytes(whole);
    TXmlNode johnNode;
    for (const TXmlNode& c : read.DocumentElement().FirstChild("Contacts").Children())
        if (c.Attribute("Name") == "John Smith") johnNode = c;
    ASSERT_FALSE(johnNode.IsNull());
    const TXmlNode mailing = johnNode.FirstChild("MailMerge");
    EXPECT_EQ(mailing.FirstChild("org").Text(), QString::fromUtf8("Acme Überhaus"));
    EXPECT_TRUE(mailing.FirstChild("Section").IsNull());
    EXPECT_EQ(mailing.FirstChild("OwnSection").Text(), "Home");
    const auto self = johnNode.FirstChild("Contacts").Children();
    ASSERT_EQ(self.size(), 1);
    EXPECT_EQ(self[0].Attribute("Name"), "John Smith");
    EXPECT_EQ(self[0].Attribute("Relat"), "myself");
    QStringList paths;
    for (const TXmlNode& category : johnNode.FirstChild("Categories").Children()) paths << category.Attribute("Name");
    EXPECT_EQ(paths, QStringList({"Friends/\"\"", "Friends"}));

    // Into a current book: the company gives the address, the section stays chosen beside it.
    const QString file = dir.filePath("mailing.xml");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(whole);
    }
    TTempDatabase current;
    TGDm gdm;
    gdm.SetDatabase(current.Path());
    gdm.OpenConnection();
    ::GDm = &gdm;
    TScriptedPrompter prompter;
    prompter.Buttons << mrYes << mrOk;
    TXmlImportResult result;
    EXPECT_TRUE(ImportXmlFile(file, gdm.ContactSink(), nullptr, result)) << prompter.Messages.join('\n').toStdString();
    gdm.OpenRead("select p.Mailing, o.FullName from People p join People o on o.Id = p.MailingIsOrg "
                 "where p.FullName = 'John Smith'");
    EXPECT_EQ(gdm.QryRead->Fields(0).AsString(), "Home");
    EXPECT_EQ(gdm.QryRead->Fields(1).AsString(), QString::fromUtf8("Acme Überhaus"));
    ::GDm = nullptr;
    gdm.Disconnect();
}

// A book of more than one set of contacts is read table by table, and what
// is written is what the sets write, ties and all: sections of one name and
// order, fields of names that differ in trailing blanks only, fields whose
// section is gone, a map rule given twice, links and a category given twice.
TEST_F(LegacyExportAllTest, TheWholeBookIsReadTableByTableAndWritesWhatTheSetsWrite) {
    FillBook();
    dm->OpenRead("select max(Id) from People");
    const TLegacyId first = TLegacyId(dm->QryRead->Fields(0).AsInteger()) + 1;
    const TLegacyId friends = dm->FindOrAddCategory("Friends", false, 0);
    dm->ExecSql("execute block (f integer = ?, c integer = ?) as declare i integer; begin i = f; "
                "while (i < f + 120) do begin "
                "insert into People (Id, FullName, GivenName, Surname, IsCompany, Mailing) values "
                "(:i, 'Person ' || :i, 'Person', :i, 0, iif(mod(:i, 2) = 0, 'Home', null)); "
                "insert into Sections (PeopleId, Name, OrderNo) values (:i, 'Home', 1); "
                "insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                "(:i, 'Home', 'Street', :i || ' Main Street', 1); "
                "insert into PeopleCategory (PeopleId, CategoryId) values (:i, :c); "
                "i = i + 1; end end",
                {first, friends});
    const TLegacyId ties = first + 120;
    dm->ExecSql("insert into People (Id, FullName, GivenName, IsCompany, Mailing) values (?, 'Ties', 'Ties', 0, "
                "'Home ')",
                {ties});
    for (const auto& [name, memo, order] : {std::tuple{"B", "b", QVariant(5)}, {"A", "a", QVariant(5)},
                                            {"Home", "first", QVariant(1)}, {"Home", "second", QVariant(1)},
                                            {"Nulls", "", QVariant()}})
        dm->ExecSql("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, ?, ?, ?)",
                    {ties, QString::fromLatin1(name), QString::fromLatin1(memo), order});
    dm->ExecSql("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('Region', 'text', 'map ')");
    dm->ExecSql("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('Region', 'text', 'map')");
    for (const auto& [section, name, value, order] :
         {std::tuple{"Home", "Street ", "2 Side Street", 2}, {"Home", "Street", "1 Side Street", 2},
          {"Home ", "Region", "Ohio", 1}, {"A", "Email", "a@example.org", 1}, {"Nulls", "Note", "x", 0},
          {"Work", "Phone", "555 2", 2}, {"Work ", "Phone ", "555 1", 1}, {"Away", "Phone", "555 3", 1}})
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                    "(?, ?, ?, ?, ?)",
                    {ties, QString::fromLatin1(section), QString::fromLatin1(name), QString::fromLatin1(value), order});
    dm->OpenRead("select Id from People where IsCompany = 1 and FullName <> 'Beta Corp'");
    const TLegacyId acme = TLegacyId(dm->QryRead->Fields(0).AsInteger());
    for (const auto& [other, relat] : {std::pair{acme, "zeta"}, {acme, "alpha"}, {ties, "self"}, {first, "one"},
                                       {first + 1, "two"}})
        dm->ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, ?)",
                    {ties, other, QString::fromLatin1(relat)});
    for (const TLegacyId category : {friends, friends, TLegacyId(999)})
        dm->ExecSql("insert into PeopleCategory (PeopleId, CategoryId) values (?, ?)", {ties, category});

    SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30, 15), Qt::UTC); });
    TXmlExportOptions options;
    options.Categories = options.Settings = options.Links = options.MailMerge = true;
    QStringList sent;
    QByteArray flat;
    const auto document = [&](int setSize, bool streamed) {
        legacy::TXmlDomCreator writer;
        writer.SetDataModule(dm.get());
        writer.SetOptions(options);
        writer.SetSize = setSize;
        sent.clear();
        dm->OnStatement = [&sent](const QString& sql, const SqlParams&) { sent << sql; };
        QBuffer text;
        text.open(QIODevice::WriteOnly);
        EXPECT_TRUE(streamed ? writer.WriteAllContactsDocument(text) : writer.CreateAllContactsDocument());
        dm->OnStatement = nullptr;
        if (!streamed) flat = writer.GetXmlDocument()->ToUtf8();
        return streamed ? text.data() : writer.GetXmlDocument()->ToUtf8(true, true);
    };
    const QByteArray bySets = document(1, false);
    const QByteArray whole = document(legacy::TXmlDomCreator::kSetSize, false);
    EXPECT_TRUE(sent.contains(legacy::TLegacyXmlSource().Whole.Fields)) << sent.join('\n').toStdString();
    EXPECT_FALSE(sent.join('\n').contains(" in (")) << "a statement over the ids";
    EXPECT_EQ(whole.toStdString(), bySets.toStdString());
    EXPECT_EQ(document(legacy::TXmlDomCreator::kSetSize, true).toStdString(), bySets.toStdString());
    EXPECT_EQ(document(7, true).toStdString(), bySets.toStdString());
    SetClock({});

    const TXmlDocument read = TXmlDocument::ParseBytes(flat);
    TXmlNode tiesNode;
    for (const TXmlNode& c : read.DocumentElement().FirstChild("Contacts").Children())
        if (c.Attribute("Name") == "Ties") tiesNode = c;
    ASSERT_FALSE(tiesNode.IsNull());
    QStringList sections;
    for (const TXmlNode& s : tiesNode.FirstChild("Sections").Children())
        sections << s.Attribute("Name") + "(" + QString::number(s.FirstChild("Fields").Children().size()) + ")";
    EXPECT_EQ(sections, QStringList({"Nulls(1)", "Home(3)", "Home(0)", "B(0)", "A(1)", "Away(1)", "Work (2)"}));
    QStringList links;
    for (const TXmlNode& l : tiesNode.FirstChild("Companies").Children()) links << l.Attribute("Relat");
    for (const TXmlNode& l : tiesNode.FirstChild("Contacts").Children()) links << l.Attribute("Relat");
    EXPECT_EQ(links, QStringList({"zeta", "alpha", "one", "two", "self"}));
    EXPECT_EQ(tiesNode.FirstChild("Categories").Children().size(), 2);
}
} // namespace
