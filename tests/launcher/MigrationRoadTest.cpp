// The migration as a user goes through it: a legacy book in a working
// directory, VelmoraProxy started there, its messages answered, VelmoraV5
// exporting, VelmoraV6 importing (its question about the settings answered,
// its window closed once it is done), all three the built programs, each a
// process of its own on the offscreen platform. The new book holds the old
// one's contacts field by field; the old book is as it was.

#include "../legacy/LegacyBookContents.h"
#include "../legacy/LegacyTestBook.h"
#include "ProgramRun.h"
#include "Proxy.h"
#include "XmlDomCreator.h"

#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "db/DatabaseFile.h"
#include "settings/IniFile.h"
#include "xml/XMLAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using legacy_book::ContactsOf;

// The label groups of the old book, its own.
const QString kOldLabels = QStringLiteral("<GS><G Name=\"Old labels\"><![CDATA[First\nSecond]]></G></GS>");

// The old book as the migration's export writes it.
QMap<QString, std::string> LegacyContents(const QString& path, const QString& files) {
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
    TStationSettings settings;
    settings.FilesFolder = files;
    legacy::TXmlDomCreator writer;
    writer.SetDataModule(&dm);
    writer.SetSettings(&settings);
    TXmlExportOptions options;
    options.Categories = options.Settings = options.Links = options.MailMerge = options.LinkedPhoto = true;
    writer.SetOptions(options);
    writer.CreateAllContactsDocument();
    auto contents = ContactsOf(*writer.GetXmlDocument());
    dm.Disconnect();
    return contents;
}

TEST(MigrationRoad, TheThreeProgramsCarryALegacyBookIntoACurrentOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/old book");
    const QString old = work + QStringLiteral("/data/contacts.fdb");
    QDir().mkpath(work + QStringLiteral("/data"));
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), old));
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    QString photoPath;
    {
        legacy::TGDm dm;
        dm.SetDatabase(old);
        dm.OpenConnection();
        dm.LoadCachedLists();
        photoPath = legacy_book::FillBook(dm, root.path());
        dm.Disconnect();
    }
    {
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDatabase=contacts.fdb\n");
    }
    const auto before = LegacyContents(old, root.path());
    ASSERT_EQ(before.size(), 4);

    const TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                                       QStringLiteral("There exist settings"));
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);

    // The user saw the launcher's two messages, then the current edition's question and its summary.
    const QStringList& seen = run.Seen;
    const char* expected[] = {"Current database is for Velmora v5 or below", "Velmora v6 will be launched",
                              "There exist settings in the XML file", "4 record(s) added",
                              "(closing the main window)"};
    ASSERT_EQ(seen.size(), 5) << Report(run);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seen[i].contains(QLatin1String(expected[i]))) << seen[i].toStdString();

    // main.ini names the new book as it named the old one, by its name in data/: the folder can be moved.
    const QString copy = work + QStringLiteral("/data/") + kProxyNewDatabase;
    const TIniFile ini(work + QStringLiteral("/main.ini"));
    EXPECT_EQ(ini.ReadString("General", "Database", {}).toStdString(), kProxyNewDatabase.toStdString());
    EXPECT_FALSE(ini.ValueExists("General", "MigrationTarget"));

    // The new book, written out by the current edition's writer, equals the old one.
    TGDm gdm;
    gdm.SetDatabase(copy);
    ASSERT_TRUE(gdm.Connect());
    TStationSettings settings;
    settings.FilesFolder = work + QStringLiteral("/Files");
    StationSettings = &settings;
    const auto after = legacy_book::CurrentContents(gdm);
    StationSettings = nullptr;
    ASSERT_EQ(before.keys(), after.keys());
    for (const QString& name : before.keys()) EXPECT_EQ(before[name], after[name]) << name.toStdString();

    // The photo arrived as its bytes in the working directory's files.
    const auto photoRow = gdm.OpenQuery(QStringLiteral("select FieldValue from SectionFields where FieldName='Photo'"));
    ASSERT_FALSE(photoRow->Eof());
    QFile original(photoPath), arrived(QDir(work + QStringLiteral("/Files")).filePath(photoRow->Fields(0).AsString()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && arrived.open(QIODevice::ReadOnly)) << arrived.fileName().toStdString();
    EXPECT_EQ(original.readAll(), arrived.readAll());
    gdm.Disconnect();

    // The old book is as it was.
    EXPECT_EQ(LegacyContents(old, root.path()), before);
}

// A main.ini in work that names the book in its data folder.
void WriteMainIni(const QString& work, const char* database) {
    QFile ini(work + QStringLiteral("/main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QByteArray("[General]\nDatabase=") + database + "\n");
}

// A legacy book as the legacy layout lets it be, with no keys and with the
// rows an old book holds: Dup Section has two Sections rows named Home
// (with Work between them) and a Fax stored twice; Twin Rows has two Home
// rows of one order number, each with notes of its own, and its Phone once;
// a name came with a tab and a line break; Plain Person has fields whose
// name is empty and NULL, and a bell in its notes; Via Company's mailing
// address is its company's, which has none of its own; Phone Mailing's
// mailing section holds a phone alone; Region Two is in the second working
// region only, and a vertical tab is in one of its values; a person and a
// company have no name (the person an e-mail address and notes, linked
// from Plain Person; the company notes alone); a category of each tree has
// no name, and one under each holds a contact; a predefined section names
// a field twice; the label groups and a preference are the book's own.
// Made with the legacy schema's own statements, as the legacy edition's
// windows, imports and older versions wrote them.
// A copy of the empty legacy book at path, opened for the rows a test puts in.
void OpenCopyOfEmptyLegacyBook(const QString& path, legacy::TGDm& dm) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
}

// A People row as the legacy edition's windows write it, its initial the
// name's first character.
legacy::TLegacyId InsertLegacyContact(legacy::TGDm& dm, const QString& name, const QString& given,
                                      const QString& surname, int isCompany) {
    const legacy::TLegacyId id = dm.NewPeopleId();
    dm.ExecSql("insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values (?, ?, ?, ?, ?, ?)",
               {id, name, given, surname, name.left(1), isCompany});
    return id;
}

void FillBookWithOddRows(const QString& path) {
    legacy::TGDm dm;
    OpenCopyOfEmptyLegacyBook(path, dm);
    const auto contact = [&](const QString& name, const QString& given, const QString& surname, int isCompany) {
        return InsertLegacyContact(dm, name, given, surname, isCompany);
    };
    const auto person = [&](const QString& name, const QString& given, const QString& surname) {
        return contact(name, given, surname, 0);
    };
    const legacy::TLegacyId dup = person("Dup Section", "Dup", "Section");
    const legacy::TLegacyId plain = person("Plain Person", "Plain", "Person");
    person("Tab\tName\nLine", "Tab", "Line");
    const legacy::TLegacyId twin = person("Twin Rows", "Twin", "Rows");
    const legacy::TLegacyId lender = contact("Lender Co", QString(), QString(), 1);
    const legacy::TLegacyId via = person("Via Company", "Via", "Company");
    const legacy::TLegacyId phoneMailing = person("Phone Mailing", "Phone", "Mailing");
    const legacy::TLegacyId region = person("Region Two", "Region", "Two");
    const legacy::TLegacyId nobody = person("", "", "");
    const legacy::TLegacyId noCompany = contact("", QString(), QString(), 1);
    const auto section = [&](legacy::TLegacyId id, const char* name, int order, const QVariant& memo) {
        dm.ExecSql("insert into Sections (PeopleId, Name, OrderNo, SectionMemo) values (?, ?, ?, ?)",
                   {id, name, order, memo});
    };
    const auto field = [&](legacy::TLegacyId id, const char* section, const QVariant& name, const char* value,
                           int order) {
        dm.ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                   {id, section, name, value, order});
    };
    section(dup, "Home", 1, "ring twice");
    section(dup, "Work", 2, QVariant());
    section(dup, "Home", 3, QVariant());
    field(dup, "Home", "Phone", "555", 1);
    field(dup, "Home", "E-mail", "dup@example.org", 2);
    field(dup, "Work", "Fax", "556", 1);
    field(dup, "Work", "Fax", "556", 2);
    field(dup, "Work", "Pager", "557", 3);
    section(plain, "Private", 1, QVariant());
    field(plain, "Private", "Phone", "777", 1);
    field(plain, "Private", "", "a line without a label", 2);
    field(plain, "Private", QVariant(QMetaType(QMetaType::QString)), "a line of a NULL label", 3);
    dm.ExecSql("update People set Notes=? where Id=?", {QString::fromUtf8("bell\x07here"), plain});
    section(twin, "Home", 1, "first memo");
    section(twin, "Home", 1, "second memo");
    field(twin, "Home", "Phone", "888", 1);
    dm.AddRelationship(via, lender, "works at");
    dm.ExecSql("update People set MailingIsOrg=? where Id=?", {lender, via});
    section(phoneMailing, "Home", 1, QVariant());
    field(phoneMailing, "Home", "Street", "1 Long Road", 1);
    section(phoneMailing, "Work", 2, QVariant());
    field(phoneMailing, "Work", "Phone", "999", 1);
    dm.ExecSql("update People set Mailing='Work' where Id=?", {phoneMailing});
    dm.ExecSql("update People set LevelBit=2 where Id=?", {region});
    section(region, "Home", 1, QVariant());
    field(region, "Home", "Remark", "tab\x0bvalue", 1);
    dm.ExecSql("update People set Notes='notes of nobody' where Id=?", {nobody});
    section(nobody, "Home", 1, QVariant());
    field(nobody, "Home", "E-mail", "nobody@example.org", 1);
    dm.AddRelationship(plain, nobody, "neighbour");
    dm.ExecSql("update People set Notes='a company without a name' where Id=?", {noCompany});
    const auto namelessCategory = [&](int isCompany) {
        const legacy::TLegacyId id = dm.NewCategoryId();
        dm.ExecSql("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values (?, '', ?, 1, 0)",
                   {id, isCompany});
        return id;
    };
    const legacy::TLegacyId inner = dm.FindOrAddCategory("Inner", false, namelessCategory(0));
    dm.AddContactsToCategory(inner, {QString::number(dup)});
    const legacy::TLegacyId suppliers = dm.FindOrAddCategory("Suppliers", true, namelessCategory(1));
    dm.AddContactsToCategory(suppliers, {QString::number(lender)});
    dm.ExecSql("delete from PredefinedSections");
    for (const char* name : {"Phone", "Fax", "Phone", "E-mail"})
        dm.ExecSql("insert into PredefinedSections (SectionName, FieldName, OrderNo) values ('Office', ?, 1)", {name});
    dm.ExecSql("delete from Profiles where ProfileName in ('OrvendLabels', 'OrvendProfile')");
    dm.ExecSql("insert into Profiles (ProfileName, Profile) values ('OrvendLabels', ?)", {kOldLabels});
    dm.ExecSql("insert into Profiles (ProfileName, Profile) values ('OrvendProfile', 'DefaultCity=Springfield')");
    dm.Disconnect();
}

// A working directory whose main.ini names that book, in its data folder.
void MakeWorkingDirWithOddRows(const QString& work) {
    QDir().mkpath(work + QStringLiteral("/data"));
    FillBookWithOddRows(work + QStringLiteral("/data/contacts.fdb"));
    WriteMainIni(work, "contacts.fdb");
}

QStringList Rows(TGDm& gdm, const QString& sql) {
    QStringList rows;
    for (auto q = gdm.OpenQuery(sql); !q->Eof(); q->Next()) {
        QStringList columns;
        for (int i = 0; i < q->FieldCount(); ++i) columns << q->Fields(i).AsString();
        rows << columns.join(u'|');
    }
    return rows;
}

// The links of a current book ("contact|relationship|other"), sorted.
QStringList LinkRows(TGDm& gdm) {
    QStringList links = Rows(gdm, "select p.FullName, r.Relationship, o.FullName from ContactsRelationships r "
                                  "join People p on p.Id = r.ContactId join People o on o.Id = r.Other");
    links.sort();
    return links;
}

// The categories of a current book with their parents' names and their
// members ("tree|parent/name|member", a row per member), sorted.
QStringList CategoryRows(TGDm& gdm) {
    QStringList categories = Rows(gdm, "select c.IsCompany, coalesce((select u.Name from Categories u where u.Id = "
                                       "c.ParentId) || '/', '') || c.Name, p.FullName from Categories c left join "
                                       "PeopleCategory pc on pc.CategoryId = c.Id left join People p on p.Id = "
                                       "pc.ContactId");
    categories.sort();
    return categories;
}

// The migrated book as its owner finds it: every contact and every value,
// each field once, both mailing choices, the region, the contacts without a
// name under names made from what they hold, the categories, the
// predefined sections, the label groups and the preference.
void ExpectTheWholeOldBook(const QString& path) {
    TGDm gdm;
    gdm.SetDatabase(path);
    ASSERT_TRUE(gdm.Connect());
    const QString noName = Rows(gdm, "select FullName from People where FullName starting with 'No name '").value(0);
    EXPECT_TRUE(QRegularExpression("^No name \\d+$").match(noName).hasMatch()) << noName.toStdString();
    QStringList people = Rows(gdm, "select FullName, IsCompany, Initial, LevelBit, Mailing, "
                                   "(select FullName from People o where o.Id = p.MailingIsOrg), Notes from People p");
    people.sort();
    EXPECT_EQ(people, QStringList({"Dup Section|0|D|1|||", "Lender Co|1|L|1|||", noName + "|1|N|1|||a company without a name",
                                   "Phone Mailing|0|P|1|Work||", "Plain Person|0|P|1|||bellhere",
                                   "Region Two|0|R|2|||", "Tab Name Line|0|T|1|||", "Twin Rows|0|T|1|||",
                                   "Via Company|0|V|1||Lender Co|", "nobody@example.org|0|N|1|||notes of nobody"}));
    EXPECT_EQ(Rows(gdm, "select p.FullName, s.Name, s.Notes, f.FieldName, f.FieldValue from SectionFields f "
                        "join Sections s on s.Id = f.SectionId join People p on p.Id = s.ContactId "
                        "order by p.FullName, s.OrderNo, f.OrderNo"),
              QStringList({"Dup Section|Home|ring twice|Phone|555", "Dup Section|Home|ring twice|E-mail|dup@example.org",
                           "Dup Section|Work||Fax|556", "Dup Section|Work||Pager|557",
                           "Phone Mailing|Home||Street|1 Long Road", "Phone Mailing|Work||Phone|999",
                           "Plain Person|Private||Phone|777", "Plain Person|Private|||a line without a label",
                           "Plain Person|Private|||a line of a NULL label", "Region Two|Home||Remark|tabvalue",
                           "Twin Rows|Home|first memo\nsecond memo|Phone|888",
                           "nobody@example.org|Home||E-mail|nobody@example.org"}));
    EXPECT_EQ(LinkRows(gdm), QStringList({"Plain Person|neighbour|nobody@example.org", "Via Company|works at|Lender Co"}));
    // The categories without a name arrive as "No name 1" of each tree, with the ones under them.
    EXPECT_EQ(CategoryRows(gdm), QStringList({"0|No name 1/Inner|Dup Section", "0|No name 1|", "1|No name 1/Suppliers|Lender Co",
                                       "1|No name 1|"}));
    EXPECT_EQ(Rows(gdm, "select FieldName from PredefinedSections where SectionName = 'Office' order by FieldName"),
              QStringList({"E-mail", "Fax", "Phone"}));
    EXPECT_EQ(Rows(gdm, "select profile from vlprofiles where profilename = 'OrvendLabels'"), QStringList({kOldLabels}));
    EXPECT_TRUE(Rows(gdm, "select WindowsOptions from Profiles").join(u' ').contains("Springfield"));
    gdm.Disconnect();
}

// What the summary of the import says about that book, each thing once.
void ExpectTheSummaryOfTheOddRows(const QString& summary) {
    const std::string text = summary.toStdString();
    EXPECT_TRUE(summary.contains("10 record(s) added;")) << text;
    EXPECT_FALSE(summary.contains("something wrong")) << text;
    // What the old book held twice: two sections, one field.
    EXPECT_TRUE(summary.contains("Repeated sections and fields were merged (2 section(s), 1 field(s)) in these "
                                 "contacts: Dup Section; Twin Rows."))
        << text;
    EXPECT_TRUE(QRegularExpression("Contacts without a name were added under a name made from what they hold: "
                                   "nobody@example.org \\(its e-mail address\\); No name (\\d+) \\(number \\1 in "
                                   "the file\\)\\.")
                    .match(summary)
                    .hasMatch())
        << text;
    EXPECT_TRUE(summary.contains("The file's writer took 2 control character(s), which XML cannot hold, out of the "
                                 "names, notes, values, categories and relationships of these contacts: Plain "
                                 "Person; Region Two."))
        << text;
    EXPECT_EQ(summary.count("Categories without a name"), 1) << text;
    EXPECT_TRUE(summary.contains("Categories without a name that hold contacts or categories were made under a name: "
                                 "No name 1 in the people's tree; No name 1 in the companies' tree."))
        << text;
}

// ---- Values the road used to change or drop

// Some of these values are the writer's to keep (the control characters it
// takes out of category names, relationship names and name parts, counted
// in ControlCharsTakenOut; the mailing section beside the mailing company),
// others the import's (made names, self-links).

// The rows of a query on the current-layout book at path.
QStringList BookRows(const QString& path, const QString& sql) {
    TGDm gdm;
    gdm.SetDatabase(path);
    EXPECT_TRUE(gdm.Connect()) << path.toStdString();
    const QStringList rows = Rows(gdm, sql);
    gdm.Disconnect();
    return rows;
}

// VelmoraV6 updatedbwithxml in work, reading "All Contacts.xml" into a new
// empty book data/new.fdb that main.ini then names, its question about the
// settings answered Yes; the run, its three boxes seen.
TProgramRun ImportIntoNewBook(const QString& root, const QString& work) {
    const QString book = work + QStringLiteral("/data/new.fdb");
    EXPECT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), book));
    QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    WriteMainIni(work, "new.fdb");
    const TProgramRun v6 = RunProgram(root, QStringLiteral("VelmoraV6"), {"updatedbwithxml"}, work,
                                      QStringLiteral("There exist settings"));
    EXPECT_TRUE(v6.Ended) << Report(v6);
    EXPECT_EQ(v6.ExitCode, 0) << Report(v6);
    EXPECT_EQ(v6.Seen.size(), 3) << Report(v6);
    return v6;
}

// VelmoraProxy started in work, whose main.ini then names contacts.fdb in
// its data folder, as the book's owner starts the migration.
TProgramRun MigrateWithTheLauncher(const QString& root, const QString& work) {
    WriteMainIni(work, "contacts.fdb");
    const TProgramRun run = RunProgram(root, QStringLiteral("VelmoraProxy"), {}, work,
                                       QStringLiteral("There exist settings"));
    EXPECT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
    return run;
}

// A book of the first release (layout 2.0, no version row) at path, with
// the rows the statements give.
void MakeFirstReleaseBook(const QString& path, const QByteArray& statements) {
    const QString rows = path + QStringLiteral(".rows.sql");
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(statements);
    }
    CreateDatabaseFromScripts(path, {QStringLiteral(VELMORA_FUNCTIONS_SCRIPT),
                                     QStringLiteral(VELMORA_SOURCE_DIR "/tests/legacy/LegacyBook20.sql"), rows});
    QFile::remove(rows);
}

// A legacy book with: a company only in a category without a name at the
// top, a person in a category under another one, and a third one that
// nobody is in; a person in a category whose name holds an EOT; a link
// named with an SOH; a given name ending in DEL; a person linked to itself;
// a person whose mailing address is its company's while it has a mailing
// section of its own; a person without a name, named Ghost Writer by its
// parts; and a name that starts with a capital outside ASCII.
void FillBookWithTrickyValues(const QString& path) {
    legacy::TGDm dm;
    OpenCopyOfEmptyLegacyBook(path, dm);
    const auto contact = std::bind_front(InsertLegacyContact, std::ref(dm));
    const auto category = [&](const QString& name, int isCompany, legacy::TLegacyId parent, int order) {
        const legacy::TLegacyId id = dm.NewCategoryId();
        dm.ExecSql("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values (?, ?, ?, ?, ?)",
                   {id, name, isCompany, order, parent});
        return id;
    };
    const auto member = [&](legacy::TLegacyId contact, legacy::TLegacyId category) {
        dm.ExecSql("insert into PeopleCategory (PeopleId, CategoryId) values (?, ?)", {contact, category});
    };
    const auto field = [&](legacy::TLegacyId id, const char* section, const char* name, const QString& value) {
        dm.ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, ?, 1)", {id, section});
        dm.ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, ?, ?, "
                   "?, 1)",
                   {id, section, name, value});
    };
    const legacy::TLegacyId works = contact("Flat Works", "", "", 1);
    member(works, category("", 1, 0, 1));
    const legacy::TLegacyId nested = contact("Nested Person", "Nested", "Person", 0);
    member(nested, category("Inner", 0, category("", 0, 0, 1), 1));
    category("", 0, 0, 2);
    const legacy::TLegacyId cat = contact("Cat Member", "Cat", "Member", 0);
    member(cat, category(QStringLiteral("Cat\x04" "egory"), 0, 0, 3));
    const legacy::TLegacyId rel = contact("Rel Person", "Rel", "Person", 0);
    dm.ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, ?)",
               {rel, works, QStringLiteral("rel\x01" "at")});
    contact("Gina Del", QStringLiteral("Gina\x7f"), "Del", 0);
    const legacy::TLegacyId mirror = contact("Mirror Self", "Mirror", "Self", 0);
    dm.ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, 'self')", {mirror, mirror});
    const legacy::TLegacyId both = contact("Both Mail", "Both", "Mail", 0);
    field(both, "Home", "Street", "1 Long Road");
    dm.ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, 'works at')", {both, works});
    dm.ExecSql("update People set Mailing='Home', MailingIsOrg=? where Id=?", {works, both});
    const legacy::TLegacyId ghost = contact("", "Ghost", "Writer", 0);
    field(ghost, "Home", "E-mail", "ghost@example.org");
    contact(QString::fromUtf8("Żółć Gęś"), QString::fromUtf8("Żółć"), QString::fromUtf8("Gęś"), 0);
    dm.Disconnect();
}

class LegacyValuesRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        work = root.path() + QStringLiteral("/tricky values");
        QDir().mkpath(work + QStringLiteral("/data"));
    }
    QTemporaryDir root;
    QString work;
};

// VelmoraV5 exports the book, VelmoraV6 reads it in; each value arrives as
// the old book held it, or the summary names what was changed.
TEST_F(LegacyValuesRoad, EachValueArrivesOrTheSummaryNamesIt) {
    FillBookWithTrickyValues(work + QStringLiteral("/data/contacts.fdb"));
    WriteMainIni(work, "contacts.fdb");
    const QString exported = work + QStringLiteral("/All Contacts.xml");
    const TProgramRun v5 = RunProgram(root.path(), QStringLiteral("VelmoraV5"), {"exportall", exported}, work);
    ASSERT_TRUE(v5.Ended) << Report(v5);
    ASSERT_EQ(v5.ExitCode, 0) << Report(v5);

    const QString book = work + QStringLiteral("/data/new.fdb");
    const TProgramRun v6 = ImportIntoNewBook(root.path(), work);
    ASSERT_EQ(v6.Seen.size(), 3) << Report(v6);

    TGDm gdm;
    gdm.SetDatabase(book);
    ASSERT_TRUE(gdm.Connect());
    QStringList people = Rows(gdm, "select FullName, IsCompany, GivenName, Surname, Initial, Mailing, (select "
                                    "FullName from People o where o.Id = p.MailingIsOrg) from People p");
    people.sort();
    EXPECT_EQ(people, QStringList({
                          // The mailing section beside the mailing company.
                          "Both Mail|0|Both|Mail|B|Home|Flat Works",
                          "Cat Member|0|Cat|Member|C||",
                          "Flat Works|1|||F||",
                          "Ghost Writer|0|Ghost|Writer|G||",
                          "Gina Del|0|Gina|Del|G||",
                          "Mirror Self|0|Mirror|Self|M||",
                          "Nested Person|0|Nested|Person|N||",
                          "Rel Person|0|Rel|Person|R||",
                          QString::fromUtf8("Żółć Gęś|0|Żółć|Gęś|Ż||"),
                      }));
    EXPECT_EQ(LinkRows(gdm), QStringList({"Both Mail|works at|Flat Works", "Mirror Self|self|Mirror Self",
                                          "Rel Person|relat|Flat Works"}));
    EXPECT_EQ(CategoryRows(gdm), QStringList({"0|Category|Cat Member", "0|No name 1/Inner|Nested Person", "0|No name 1|",
                                       "1|No name 1|Flat Works"}));
    EXPECT_EQ(Rows(gdm, "select f.FieldName, f.FieldValue from SectionFields f join People p on p.Id = f.ContactId "
                        "where p.FullName = 'Ghost Writer'"),
              QStringList({"E-mail|ghost@example.org"}));
    gdm.Disconnect();

    EXPECT_EQ(v6.Seen[1].section(u'\t', 1).toStdString(),
              "9 record(s) added; Contacts without a name were added under a name made from what they hold: Ghost "
              "Writer (its given name and surname). "
              // The EOT, the SOH and (as the writer writes DEL) nothing of the DEL.
              "The file's writer took 2 control character(s), which XML cannot hold, out of the names, notes, "
              "values, categories and relationships of these contacts: Cat Member; Rel Person. "
              "1 control character(s) were taken out of the names and category names of these contacts, which the "
              "book keeps on one line: Gina Del. "
              "Categories without a name that hold contacts or categories were made under a name: No name 1 in the "
              "people's tree; No name 1 in the companies' tree. Categories without a name that hold neither contacts "
              "nor categories are not made: 1 in the people's tree of the file were left out.");
}

// A book of the first release, whose category tree is flat: a company in
// only a category without a name stays in it, under the name made for it,
// through VelmoraProxy as its owner migrates it.
TEST_F(LegacyValuesRoad, ACompanyOfTheFirstReleaseInACategoryWithoutANameStaysInIt) {
    MakeFirstReleaseBook(work + QStringLiteral("/data/contacts.fdb"),
                         "INSERT INTO People (Id, FullName, Initial, IsCompany) VALUES (1, 'Old Works', 'O', 1);\n"
                         "INSERT INTO People (Id, FullName, Initial, IsCompany) VALUES (2, 'Named Works', 'N', 1);\n"
                         "INSERT INTO Categories (Id, Category, IsCompany, OrderNo) VALUES (1, '', 1, 1);\n"
                         "INSERT INTO Categories (Id, Category, IsCompany, OrderNo) VALUES (2, 'Suppliers', 1, 2);\n"
                         "INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (1, 1);\n"
                         "INSERT INTO PeopleCategory (PeopleId, CategoryId) VALUES (2, 2);\n");
    const TProgramRun run = MigrateWithTheLauncher(root.path(), work);
    ASSERT_EQ(run.Seen.size(), 5) << Report(run);
    const QString book = work + QStringLiteral("/data/") + kProxyNewDatabase;
    QStringList categories = BookRows(book, "select c.IsCompany, c.ParentId, c.Name, p.FullName from Categories c join "
                                        "PeopleCategory pc on pc.CategoryId = c.Id join People p on p.Id = "
                                        "pc.ContactId");
    categories.sort();
    EXPECT_EQ(categories, QStringList({"1|0|No name 1|Old Works", "1|0|Suppliers|Named Works"}));
    EXPECT_EQ(run.Seen[3].section(u'\t', 1).toStdString(),
              "2 record(s) added; Categories without a name that hold contacts or categories were made under a "
              "name: No name 1 in the companies' tree.");
}

// A legacy book may hold categories of one name under one parent, which a
// current book cannot: two "Friends" at the top (one with a "School"), two
// without a name at the top and two under "Siblings", two "Suppliers" of
// companies, each with its own members. Through VelmoraProxy every one
// arrives as a category of its own with its members, the later of a name
// under a number, and the summary names each one renumbered or named.
TEST_F(LegacyValuesRoad, CategoriesOfOneNameUnderOneParentStayApartWithTheirMembers) {
    const QString old = work + QStringLiteral("/data/contacts.fdb");
    {
        legacy::TGDm dm;
        OpenCopyOfEmptyLegacyBook(old, dm);
        const auto category = [&](const QString& name, int isCompany, legacy::TLegacyId parent, int order) {
            const legacy::TLegacyId id = dm.NewCategoryId();
            dm.ExecSql("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values (?, ?, ?, ?, ?)",
                       {id, name, isCompany, order, parent});
            return id;
        };
        const auto member = [&](const QString& name, int isCompany, legacy::TLegacyId category) {
            const QStringList parts = name.split(u' ');
            const legacy::TLegacyId id =
                InsertLegacyContact(dm, name, isCompany ? QString() : parts[0], isCompany ? QString() : parts[1],
                                    isCompany);
            dm.ExecSql("insert into PeopleCategory (PeopleId, CategoryId) values (?, ?)", {id, category});
        };
        member("Ann Able", 0, category("Friends", 0, 0, 1));
        const legacy::TLegacyId friends = category("Friends", 0, 0, 2);
        member("Bob Brook", 0, friends);
        member("Carl Cole", 0, category("School", 0, friends, 1));
        member("Eve East", 0, category("", 0, 0, 3));
        member("Finn Fox", 0, category("", 0, 0, 4));
        const legacy::TLegacyId siblings = category("Siblings", 0, 0, 5);
        member("Gus Gray", 0, category("", 0, siblings, 1));
        member("Hal Hill", 0, category("", 0, siblings, 2));
        member("Iron Works", 1, category("Suppliers", 1, 0, 1));
        member("Jet Works", 1, category("Suppliers", 1, 0, 2));
        // The old book's rows as the current book's are read below.
        QStringList rows;
        for (auto q = dm.OpenQuery("select c.IsCompany, coalesce((select u.Category from Categories u where u.Id = "
                                   "c.ParentId) || '/', '') || c.Category, p.FullName from Categories c left join "
                                   "PeopleCategory pc on pc.CategoryId = c.Id left join People p on p.Id = "
                                   "pc.PeopleId");
             !q->Eof(); q->Next())
            rows << q->Fields(0).AsString() + u'|' + q->Fields(1).AsString() + u'|' + q->Fields(2).AsString();
        rows.sort();
        EXPECT_EQ(rows, QStringList({"0|Friends/School|Carl Cole", "0|Friends|Ann Able", "0|Friends|Bob Brook",
                                     "0|Siblings/|Gus Gray", "0|Siblings/|Hal Hill", "0|Siblings|", "0||Eve East",
                                     "0||Finn Fox", "1|Suppliers|Iron Works", "1|Suppliers|Jet Works"}));
        dm.Disconnect();
    }
    const TProgramRun run = MigrateWithTheLauncher(root.path(), work);
    ASSERT_EQ(run.Seen.size(), 5) << Report(run);

    TGDm gdm;
    gdm.SetDatabase(work + QStringLiteral("/data/") + kProxyNewDatabase);
    ASSERT_TRUE(gdm.Connect());
    // Row for row the old book's: ten categories, nine members.
    EXPECT_EQ(CategoryRows(gdm), QStringList({"0|Friends 2/School|Carl Cole", "0|Friends 2|Bob Brook",
                                              "0|Friends|Ann Able", "0|No name 1|Eve East", "0|No name 2|Finn Fox",
                                              "0|Siblings/No name 3|Gus Gray", "0|Siblings/No name 4|Hal Hill",
                                              "0|Siblings|", "1|Suppliers 2|Jet Works", "1|Suppliers|Iron Works"}));
    EXPECT_EQ(Rows(gdm, "select count(*) from Categories"), QStringList{"10"});
    gdm.Disconnect();
    EXPECT_EQ(run.Seen[3].section(u'\t', 1).toStdString(),
              "9 record(s) added; Categories without a name that hold contacts or categories were made under a "
              "name: No name 1 in the people's tree; No name 2 in the people's tree; Siblings/No name 3 in the "
              "people's tree; Siblings/No name 4 in the people's tree. Categories that the file names twice under "
              "one parent were kept apart, the later ones under a number: Friends 2 in the people's tree; "
              "Suppliers 2 in the companies' tree.");
}

// The road a migration takes, program by program: the built VelmoraV5
// writes the old book with exportall (readable by its owner alone), the
// built VelmoraV6 reads it with updatedbwithxml into a new book, and every
// contact arrives whole, each field once; the summary says what was merged,
// named and left out.
TEST(MigrationRoad, EveryRowOfAnOldLegacyBookArrives) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/odd rows");
    MakeWorkingDirWithOddRows(work);

    const QString exported = work + QStringLiteral("/All Contacts.xml");
    const TProgramRun v5 = RunProgram(root.path(), QStringLiteral("VelmoraV5"), {"exportall", exported}, work);
    ASSERT_TRUE(v5.Ended) << Report(v5);
    ASSERT_EQ(v5.ExitCode, 0) << Report(v5);
    EXPECT_TRUE(v5.Seen.isEmpty()) << Report(v5);
    EXPECT_EQ(QFile::permissions(exported) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // The export holds what the book holds, each row once: a Home element
    // per Sections row, Dup Section's Phone once, its Fax twice (two rows).
    const QByteArray xml = [&] {
        QFile f(exported);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(xml.count("<Section Name=\"Home\">"), 7) << xml.toStdString();
    EXPECT_EQ(xml.count("Name=\"Phone\" Value=\"555\""), 1) << xml.toStdString();
    EXPECT_EQ(xml.count("Name=\"Fax\" Value=\"556\""), 2) << xml.toStdString();
    EXPECT_EQ(xml.count("LevelBit=\"2\""), 1) << xml.toStdString();

    const TProgramRun v6 = ImportIntoNewBook(root.path(), work);
    ASSERT_EQ(v6.Seen.size(), 3) << Report(v6);
    EXPECT_TRUE(v6.Seen[0].contains("There exist settings in the XML file")) << Report(v6);
    ExpectTheSummaryOfTheOddRows(v6.Seen[1]);
    ExpectTheWholeOldBook(work + QStringLiteral("/data/new.fdb"));
}

// The same book through VelmoraProxy, as its owner starts the migration.
TEST(MigrationRoad, TheLauncherCarriesAnOldLegacyBookWhole) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/odd rows");
    MakeWorkingDirWithOddRows(work);
    const TProgramRun run = MigrateWithTheLauncher(root.path(), work);
    ASSERT_EQ(run.Seen.size(), 5) << Report(run);
    ExpectTheSummaryOfTheOddRows(run.Seen[3]);
    EXPECT_EQ(QFile::permissions(work + QStringLiteral("/All Contacts.xml")) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    ExpectTheWholeOldBook(work + QStringLiteral("/data/") + kProxyNewDatabase);
}

// A book the legacy edition never opened since its first release (layout
// 2.0, no version row): the launcher's export brings its copy to the layout
// without a word and carries the contacts over; the old book stays at 2.0.
TEST(MigrationRoad, TheLauncherCarriesABookOfTheFirstRelease) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/first release");
    const QString old = work + QStringLiteral("/data/contacts.fdb");
    QDir().mkpath(work + QStringLiteral("/data"));
    MakeFirstReleaseBook(old, "INSERT INTO People (Id, FullName, Surname, GivenName, Notes, Initial, IsCompany) "
                              "VALUES (1, 'Early Bird', 'Bird', 'Early', 'met in 1999', 'E', 0);\n"
                              "INSERT INTO People (Id, FullName, Initial, IsCompany) VALUES (2, 'Old Works', 'O', 1);\n"
                              "INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (1, 'Home', "
                              "'gate code 12', 1);\n"
                              "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                              "VALUES (1, 'Home', 'Phone', '555 0101', 0);\n"
                              "INSERT INTO PeopleCompany (Main, SubEntry) VALUES (2, 1);\n");
    const TProgramRun run = MigrateWithTheLauncher(root.path(), work);
    ASSERT_GE(run.Seen.size(), 3) << Report(run);
    EXPECT_TRUE(run.Seen[1].contains("Velmora v6 will be launched")) << Report(run);

    TGDm gdm;
    gdm.SetDatabase(work + QStringLiteral("/data/") + kProxyNewDatabase);
    ASSERT_TRUE(gdm.Connect());
    EXPECT_EQ(Rows(gdm, "select p.FullName, p.Notes, s.Name, s.Notes, f.FieldName, f.FieldValue from People p "
                        "join Sections s on s.ContactId = p.Id join SectionFields f on f.SectionId = s.Id"),
              QStringList{"Early Bird|met in 1999|Home|gate code 12|Phone|555 0101"});
    // The person works at the company, whichever side the link is stored on.
    EXPECT_EQ(Rows(gdm, "select c.FullName from People p join ContactsRelationships l on p.Id in (l.ContactId, l.Other) "
                        "join People c on c.Id in (l.ContactId, l.Other) and c.Id <> p.Id "
                        "where p.FullName = 'Early Bird'"),
              QStringList{"Old Works"});
    gdm.Disconnect();
    legacy::TGDm dm;
    dm.SetDatabase(old);
    dm.OpenConnection();
    EXPECT_EQ(dm.OpenRead(QStringLiteral("select * from Profiles where ProfileName = 'OrvendRegister'")), 0);
    dm.Disconnect();
}

// exportall into a folder that is not there yet makes it, as a save dialog
// does, and writes the file into it.
TEST(MigrationRoad, TheExportMakesTheFolderItIsToldToWriteInto) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/odd rows");
    MakeWorkingDirWithOddRows(work);
    const QString exported = root.path() + QStringLiteral("/not there/nor this/All Contacts.xml");
    const TProgramRun v5 = RunProgram(root.path(), QStringLiteral("VelmoraV5"), {"exportall", exported}, work);
    ASSERT_TRUE(v5.Ended) << Report(v5);
    EXPECT_EQ(v5.ExitCode, 0) << Report(v5);
    EXPECT_FALSE(v5.Output.contains("could not be written")) << Report(v5);
    TXmlDocument document = TXmlDocument::ParseFile(exported);
    EXPECT_EQ(document.DocumentElement().FirstChild("Contacts").Children("Contact").size(), 10);
}

} // namespace
