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
void FillBookWithOddRows(const QString& path) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
    const auto contact = [&](const QString& name, const QString& given, const QString& surname, int isCompany) {
        const legacy::TLegacyId id = dm.NewPeopleId();
        dm.ExecSql("insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values (?, ?, ?, ?, ?, ?)",
                   {id, name, given, surname, name.left(1), isCompany});
        return id;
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
    QStringList links = Rows(gdm, "select p.FullName, r.Relationship, o.FullName from ContactsRelationships r "
                                  "join People p on p.Id = r.ContactId join People o on o.Id = r.Other");
    links.sort();
    EXPECT_EQ(links, QStringList({"Plain Person|neighbour|nobody@example.org", "Via Company|works at|Lender Co"}));
    // The nameless categories made none; the ones under them went to the top.
    EXPECT_EQ(Rows(gdm, "select c.Name, c.ParentId, c.IsCompany, p.FullName from Categories c left join PeopleCategory "
                        "pc on pc.CategoryId = c.Id left join People p on p.Id = pc.ContactId order by c.IsCompany"),
              QStringList({"Inner|0|0|Dup Section", "Suppliers|0|1|Lender Co"}));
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
                                   "contact \\d+ as nobody@example.org \\(its e-mail address\\); contact (\\d+) as "
                                   "No name \\1\\.")
                    .match(summary)
                    .hasMatch())
        << text;
    EXPECT_TRUE(summary.contains("The file's writer took 2 control character(s), which XML cannot hold, out of the "
                                 "names, notes and values of these contacts: Plain Person; Region Two."))
        << text;
    EXPECT_EQ(summary.count("Categories without a name"), 1) << text;
    EXPECT_TRUE(summary.contains("Categories without a name are not made: 1 in the people's tree and 1 in the "
                                 "companies' tree of the file were left out"))
        << text;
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

    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), work + QStringLiteral("/data/new.fdb")));
    QFile::setPermissions(work + QStringLiteral("/data/new.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    WriteMainIni(work, "new.fdb");
    const TProgramRun v6 = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {"updatedbwithxml"}, work,
                                      QStringLiteral("There exist settings"));
    ASSERT_TRUE(v6.Ended) << Report(v6);
    EXPECT_EQ(v6.ExitCode, 0) << Report(v6);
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
    const TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                                       QStringLiteral("There exist settings"));
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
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
    const QString rows = root.path() + QStringLiteral("/rows.sql");
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO People (Id, FullName, Surname, GivenName, Notes, Initial, IsCompany) "
                "VALUES (1, 'Early Bird', 'Bird', 'Early', 'met in 1999', 'E', 0);\n"
                "INSERT INTO People (Id, FullName, Initial, IsCompany) VALUES (2, 'Old Works', 'O', 1);\n"
                "INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (1, 'Home', 'gate code 12', 1);\n"
                "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                "VALUES (1, 'Home', 'Phone', '555 0101', 0);\n"
                "INSERT INTO PeopleCompany (Main, SubEntry) VALUES (2, 1);\n");
    }
    CreateDatabaseFromScripts(old, {QStringLiteral(VELMORA_FUNCTIONS_SCRIPT),
                                    QStringLiteral(VELMORA_SOURCE_DIR "/tests/legacy/LegacyBook20.sql"), rows});
    WriteMainIni(work, "contacts.fdb");
    const TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                                       QStringLiteral("There exist settings"));
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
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
