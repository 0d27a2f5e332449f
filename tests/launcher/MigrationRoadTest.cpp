// The migration as a user goes through it: a legacy book in a working
// directory, VelmoraProxy started there, its messages answered, VelmoraV5
// exporting, VelmoraV6 importing (its question about the settings answered,
// its window closed once it is done), all three the built programs, each a
// process of its own on the offscreen platform. The new book holds the old
// one's contacts field by field; the old book is as it was.

#include "../legacy/LegacyBookContents.h"
#include "../legacy/LegacyTestBook.h"
#include "Proxy.h"
#include "XmlDomCreator.h"

#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"
#include "xml/XMLAgent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

using legacy_book::ContactsOf;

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

// What a program of the build did, run as from a desktop.
struct TProgramRun {
    bool Ended = false;
    int ExitCode = -1;
    QByteArray Output;
    QStringList Seen;   // the texts of the message boxes the hand answered, in turn
};

// Runs the built program (VelmoraProxy, VelmoraV5 or VelmoraV6) with the
// arguments in the folder work, offscreen, in a home of its own under root,
// with the test's hand answering every box and closing the main window once
// a box holding closeAfter was answered.
TProgramRun RunProgram(const QString& root, const QString& program, const QStringList& arguments,
                       const QString& work, const QString& closeAfter) {
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString hand = root + QStringLiteral("/hand.log");
    QFile::remove(hand);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    const auto set = [&env](const char* name, const QString& value) { env.insert(QString::fromLatin1(name), value); };
    set("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    set("HOME", root);
    set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    set("XDG_DATA_HOME", root + QStringLiteral("/share"));
    set("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    set("QT_PLUGIN_PATH", QStringLiteral(VELMORA_TEST_PLUGINS));
    set("QT_QPA_GENERIC_PLUGINS", QStringLiteral("velmorahand"));
    set("VELMORA_HAND_LOG", hand);
    set("VELMORA_HAND_CLOSE_AFTER", closeAfter);

    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + u'/' + program);
    process.setArguments(arguments);
    process.setWorkingDirectory(work);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The programs start as from a desktop, whatever the test runner blocks.
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
    });
    TProgramRun run;
    process.start();
    if (!process.waitForStarted(10000)) return run;
    // Generous for a loaded machine: a hang still shows as a failure.
    run.Ended = process.waitForFinished(240000);
    run.Output = process.readAll();
    if (!run.Ended) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.ExitCode = process.exitCode();
    }
    QFile handLog(hand);
    if (handLog.open(QIODevice::ReadOnly)) run.Seen = QString::fromUtf8(handLog.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

std::string Report(const TProgramRun& run) {
    return run.Output.toStdString() + "\n" + run.Seen.join(u'\n').toStdString();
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

    const QString copy = work + QStringLiteral("/data/") + kProxyNewDatabase;
    EXPECT_EQ(TIniFile(work + QStringLiteral("/main.ini")).ReadString("General", "Database", {}).toStdString(),
              copy.toStdString());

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

// A legacy book as the legacy layout lets it be, with no keys: Dup Section
// has two Sections rows named Home (with Work between them) and a Fax
// stored twice; a name came with a tab and a line break; a category has no
// name, and one under it is Dup Section's. Made with the legacy schema's
// own statements, as the legacy edition's windows and imports wrote them.
void FillBookWithRepeats(const QString& path) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
    const auto person = [&](const QString& name, const QString& given, const QString& surname) {
        const legacy::TLegacyId id = dm.NewPeopleId();
        dm.ExecSql("insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values (?, ?, ?, ?, ?, 0)",
                   {id, name, given, surname, name.left(1)});
        return id;
    };
    const legacy::TLegacyId dup = person("Dup Section", "Dup", "Section");
    const legacy::TLegacyId plain = person("Plain Person", "Plain", "Person");
    person("Tab\tName\nLine", "Tab", "Line");
    const auto section = [&](legacy::TLegacyId id, const char* name, int order, const QVariant& memo) {
        dm.ExecSql("insert into Sections (PeopleId, Name, OrderNo, SectionMemo) values (?, ?, ?, ?)",
                   {id, name, order, memo});
    };
    const auto field = [&](legacy::TLegacyId id, const char* section, const char* name, const char* value, int order) {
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
    const legacy::TLegacyId nameless = dm.NewCategoryId();
    dm.ExecSql("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values (?, '', 0, 1, 0)", {nameless});
    const legacy::TLegacyId inner = dm.FindOrAddCategory("Inner", false, nameless);
    dm.AddContactsToCategory(inner, {QString::number(dup)});
    dm.Disconnect();
}

// A working directory whose main.ini names that book, in its data folder.
void MakeWorkingDirWithRepeats(const QString& work) {
    QDir().mkpath(work + QStringLiteral("/data"));
    FillBookWithRepeats(work + QStringLiteral("/data/contacts.fdb"));
    WriteMainIni(work, "contacts.fdb");
}

// The migrated book as its owner finds it: every contact, each field once.
void ExpectEveryContactEachFieldOnce(const QString& path) {
    TGDm gdm;
    gdm.SetDatabase(path);
    ASSERT_TRUE(gdm.Connect());
    QStringList people;
    for (auto q = gdm.OpenQuery("select FullName, Initial from People order by FullName"); !q->Eof(); q->Next())
        people << q->Fields(0).AsString() + u'|' + q->Fields(1).AsString();
    EXPECT_EQ(people, QStringList({"Dup Section|D", "Plain Person|P", "Tab Name Line|T"}));
    QStringList fields;
    for (auto q = gdm.OpenQuery("select p.FullName, s.Name, s.Notes, f.FieldName, f.FieldValue from SectionFields f "
                                "join Sections s on s.Id = f.SectionId join People p on p.Id = s.ContactId "
                                "order by p.FullName, s.OrderNo, f.OrderNo");
         !q->Eof(); q->Next())
        fields << QStringLiteral("%1/%2(%3)/%4=%5")
                      .arg(q->Fields(0).AsString(), q->Fields(1).AsString(), q->Fields(2).AsString(),
                           q->Fields(3).AsString(), q->Fields(4).AsString());
    EXPECT_EQ(fields, QStringList({"Dup Section/Home(ring twice)/Phone=555",
                                   "Dup Section/Home(ring twice)/E-mail=dup@example.org",
                                   "Dup Section/Work()/Fax=556", "Dup Section/Work()/Pager=557",
                                   "Plain Person/Private()/Phone=777"}));
    // The nameless category made none; the one under it went to the top.
    QStringList categories;
    for (auto q = gdm.OpenQuery("select Name, ParentId from Categories where IsCompany = 0 order by Name"); !q->Eof(); q->Next())
        categories << q->Fields(0).AsString() + u'@' + q->Fields(1).AsString();
    EXPECT_EQ(categories, QStringList({"Inner@0"}));
    EXPECT_EQ(gdm.OpenRead("select 1 from PeopleCategory pc join People p on p.Id = pc.ContactId "
                           "where p.FullName = 'Dup Section'"),
              1);
    gdm.Disconnect();
}

// The road a migration takes, program by program: the built VelmoraV5
// writes the old book with exportall (readable by its owner alone), the
// built VelmoraV6 reads it with updatedbwithxml into a new book, and every
// contact arrives with each field once; the summary says what was merged.
TEST(MigrationRoad, RepeatedSectionsAndFieldsOfALegacyBookArriveOnce) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/repeats");
    MakeWorkingDirWithRepeats(work);

    const QString exported = work + QStringLiteral("/All Contacts.xml");
    const TProgramRun v5 = RunProgram(root.path(), QStringLiteral("VelmoraV5"), {"exportall", exported}, work, {});
    ASSERT_TRUE(v5.Ended) << Report(v5);
    ASSERT_EQ(v5.ExitCode, 0) << Report(v5);
    EXPECT_TRUE(v5.Seen.isEmpty()) << Report(v5);
    EXPECT_EQ(QFile::permissions(exported) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // The export holds the repeats: Phone in both Home elements, Fax twice.
    const QByteArray xml = [&] {
        QFile f(exported);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(xml.count("<Section Name=\"Home\">"), 2) << xml.toStdString();
    EXPECT_EQ(xml.count("Name=\"Phone\" Value=\"555\""), 2) << xml.toStdString();
    EXPECT_EQ(xml.count("Name=\"Fax\" Value=\"556\""), 2) << xml.toStdString();

    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), work + QStringLiteral("/data/new.fdb")));
    QFile::setPermissions(work + QStringLiteral("/data/new.fdb"), QFile::ReadOwner | QFile::WriteOwner);
    WriteMainIni(work, "new.fdb");
    const TProgramRun v6 = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {"updatedbwithxml"}, work,
                                      QStringLiteral("There exist settings"));
    ASSERT_TRUE(v6.Ended) << Report(v6);
    EXPECT_EQ(v6.ExitCode, 0) << Report(v6);
    ASSERT_EQ(v6.Seen.size(), 3) << Report(v6);
    EXPECT_TRUE(v6.Seen[0].contains("There exist settings in the XML file")) << Report(v6);
    const QString summary = v6.Seen[1];
    EXPECT_TRUE(summary.contains("3 record(s) added;")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("something wrong")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Repeated sections and fields were merged (1 section(s), 3 field(s)) in these "
                                 "contacts: Dup Section."))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("Categories without a name are not made: 1 of the file")) << summary.toStdString();
    ExpectEveryContactEachFieldOnce(work + QStringLiteral("/data/new.fdb"));
}

// The same book through VelmoraProxy, as its owner starts the migration.
TEST(MigrationRoad, TheLauncherCarriesALegacyBookWithRepeatsWhole) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/repeats");
    MakeWorkingDirWithRepeats(work);
    const TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                                       QStringLiteral("There exist settings"));
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
    ASSERT_EQ(run.Seen.size(), 5) << Report(run);
    EXPECT_TRUE(run.Seen[3].contains("3 record(s) added;")) << Report(run);
    EXPECT_TRUE(run.Seen[3].contains("Repeated sections and fields were merged")) << Report(run);
    EXPECT_EQ(QFile::permissions(work + QStringLiteral("/All Contacts.xml")) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    ExpectEveryContactEachFieldOnce(work + QStringLiteral("/data/") + kProxyNewDatabase);
}

} // namespace
