// The upgrade of older legacy books: books of every older version, made from
// the 2.0 layout (LegacyBook20.sql) and the shipped upgrade scripts, are
// brought to 2.9 and then equal a book made fresh from the legacy script in
// their system tables; a failed step leaves the book at the last version it
// wrote and the next start goes on from there, also after the program was
// killed between two steps; the start-up upgrades before it reads the lists.

#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"
#include "UserFolders.h"

#include "DbSettings.h"
#include "Startup.h"
#include "Upgrade.h"
#include "app/Startup.h"
#include "main/FormMain.h"
#include "base/XslTransform.h"
#include "db/DatabaseFile.h"
#include "settings/GlobalVar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

const QString kUpgradeDir = QStringLiteral(VELMORA_SOURCE_DIR "/resources/legacy-upgrade/");
const QString kBook20 = QStringLiteral(VELMORA_SOURCE_DIR "/tests/legacy/LegacyBook20.sql");
const QString kLegacyScript = QStringLiteral(VELMORA_SOURCE_DIR "/resources/legacy-schema.sql");

// What each version added to the one before, as the fixtures are made: the
// upgrade's own scripts in their order, and the one statement of 2.2.
struct TVersionLevel {
    const char* version;
    QStringList scripts;
    const char* statement = nullptr;
};
const TVersionLevel kLevels[] = {
    {"2.1", {"Upgrade20to21.sql"}},
    {"2.2", {}, "ALTER TABLE PEOPLECOMPANY ADD RELAT VARCHAR(64);"},
    {"2.3", {"Upgrade22to23.sql"}},
    {"2.4", {"Upgrade23to24.sql"}},
    {"2.5", {"Upgrade24to25.sql"}},
    {"2.6", {"Upgrade25to26.sql", "Update26ForTimeStamps.sql"}},
    {"2.7", {"Upgrade26to27.sql"}},
    {"2.8", {"Upgrade27to28.sql"}},
};

// The success messages in the order a book without a version sees them.
const QStringList kAllMessages = {
    "The database is upgraded to version 2.1",   "The database is upgraded to version 2.2.",
    "The database is upgraded to version 2.3.",  "The database is upgraded to 2.4.",
    "The database is upgraded to version 2.5.",  "The database is upgraded to version 2.6.",
    "The database is updated for timestamps.",   "The database is upgraded to version 2.7.",
    "The database is upgraded to version 2.8.",  "The working directory is upgraded to version 2.9.",
};

// The messages of the steps from the one to `version` on.
QStringList MessagesFrom(const QString& version) {
    const qsizetype first = kAllMessages.indexOf(
        QRegularExpression(QStringLiteral(".* upgraded to (version )?%1\\.?").arg(QRegularExpression::escape(version))));
    return kAllMessages.mid(first);
}

void WriteText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A book at the schema level `level` ("2.0" .. "2.8") whose version row says
// `versionText` (no row for an empty text).
void MakeBook(const QString& path, const QString& level, const QString& versionText, const QString& scratch) {
    QStringList scripts = {QStringLiteral(VELMORA_FUNCTIONS_SCRIPT), kBook20};
    int n = 0;
    for (const TVersionLevel& l : kLevels) {
        if (QString::fromLatin1(l.version) > level) break;
        for (const QString& s : l.scripts) scripts << kUpgradeDir + s;
        if (l.statement) {
            const QString file = scratch + QStringLiteral("/statement%1.sql").arg(++n);
            WriteText(file, QString::fromLatin1(l.statement));
            scripts << file;
        }
    }
    if (!versionText.isEmpty()) {
        const QString file = scratch + QStringLiteral("/version.sql");
        WriteText(file, QStringLiteral("INSERT INTO Profiles (ProfileName, Profile) VALUES ('OrvendRegister', "
                                       "'DbVersion=%1');")
                            .arg(versionText));
        scripts << file;
    }
    CreateDatabaseFromScripts(path, scripts);
}

// One text of a list of messages, for readable failures.
std::string Lines(const QStringList& texts) { return texts.join(u'\n').toStdString(); }

QString Squeezed(QString text) { return text.simplified(); }

// The book's own objects, one line each: every column of every table in its
// order with type, length, character set, nullability and default; the
// indices with their columns; the key and unique constraints; the triggers
// and functions with their source; the generators.
QStringList SchemaOf(TDataModAbstract& dm) {
    QStringList lines;
    auto add = [&](const QString& sql, const QString& kind) {
        const auto q = dm.OpenQuery(sql);
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList values;
            for (int i = 0; i < q->FieldCount(); ++i) values << Squeezed(q->Fields(i).AsString());
            lines << kind + QLatin1Char(' ') + values.join(QStringLiteral(" | "));
        }
    };
    add("select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
        "coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$character_length, 0), coalesce(f.rdb$field_scale, 0), "
        "coalesce(f.rdb$character_set_id, 0), coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
        "coalesce(rf.rdb$default_source, f.rdb$default_source, '') "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "where coalesce(r.rdb$system_flag, 0) = 0 order by rf.rdb$relation_name, rf.rdb$field_position",
        "column");
    add("select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
        "coalesce(i.rdb$index_type, 0), trim(s.rdb$field_name) from rdb$indices i "
        "join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where coalesce(i.rdb$system_flag, 0) = 0 order by i.rdb$index_name, s.rdb$field_position",
        "index");
    add("select trim(rdb$relation_name), trim(rdb$constraint_type), trim(rdb$index_name) from rdb$relation_constraints "
        "where rdb$constraint_type in ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') order by 1, 2, 3",
        "constraint");
    add("select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, rdb$trigger_sequence, "
        "coalesce(rdb$trigger_inactive, 0), rdb$trigger_source from rdb$triggers "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "trigger");
    add("select trim(rdb$function_name), rdb$function_source from rdb$functions "
        "where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "function");
    add("select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by 1",
        "generator");
    return lines;
}

// Both ways, so that the report names what one book has and the other lacks.
void ExpectSameSchema(const QStringList& actual, const QStringList& expected) {
    const QSet<QString> a(actual.begin(), actual.end()), e(expected.begin(), expected.end());
    for (const QString& line : e - a) ADD_FAILURE() << "missing: " << line.toStdString();
    for (const QString& line : a - e) ADD_FAILURE() << "extra:   " << line.toStdString();
    if (a == e) {
        EXPECT_EQ(actual, expected) << "the objects stand in another order";
    }
}

class LegacyUpgradeTest : public ::testing::Test {
protected:
    // The fresh book at once, the older books as a test first asks for them.
    static void SetUpTestSuite() {
        books = std::make_unique<QTemporaryDir>();
        try {
            CreateDatabaseFromScripts(books->filePath("fresh.fdb"), {VELMORA_FUNCTIONS_SCRIPT, kLegacyScript});
        } catch (const Exception& e) {
            setupError = ExceptionReport(e);
        }
    }
    // "none" (a 2.0 book without a version row), "2.0" to "2.8", "2.10" (a
    // book at 2.1 whose version text sorts before 2.2) or "fresh".
    static QString Fixture(const QString& name) {
        const QString file = books->filePath(name + ".fdb");
        if (QFile::exists(file)) return file;
        if (name == "none") MakeBook(file, "2.0", {}, books->path());
        else if (name == "2.10") MakeBook(file, "2.1", name, books->path());
        else MakeBook(file, name, name, books->path());
        return file;
    }
    static void TearDownTestSuite() { books.reset(); }

    void SetUp() override {
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        workDir = dir.filePath("work/");
        settings.SetWorkingDir(workDir);
        if (freshSchema.isEmpty()) {
            TDataModAbstract fresh;
            fresh.SetDatabase(books->filePath("fresh.fdb"));
            fresh.OpenConnection();
            freshSchema = SchemaOf(fresh);
        }
    }
    void TearDown() override { Close(); }

    // A copy of the fixture book, connected.
    void Open(const QString& fixture) {
        Close();
        path = dir.filePath("book.fdb");
        QFile::remove(path);
        QString file;
        try {
            file = Fixture(fixture);
        } catch (const Exception& e) {
            FAIL() << fixture.toStdString() << ": " << ExceptionReport(e).toStdString();
        }
        ASSERT_TRUE(QFile::copy(file, path)) << fixture.toStdString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Connect();
    }
    void Connect() {
        dm = std::make_unique<legacy::TGDm>();
        dm->SetDatabase(path);
        dm->OpenConnection();
        db = std::make_unique<legacy::TDbSettings>();
        db->SetDataModule(dm.get());
        db->SetSettings(&settings);
    }
    void Close() {
        db.reset();
        if (dm && dm->Connected()) dm->Disconnect();
        dm.reset();
    }
    // As the start-up reads the version just before it upgrades.
    bool Upgrade(const QString& scriptDir = kUpgradeDir) {
        settings.DbVersion.clear();
        db->ReadDbVersion();
        legacy::TDatabaseUpgrade upgrade(*dm, *db, settings);
        upgrade.ScriptDir = scriptDir;
        upgrade.TemplateDir = templateDir;
        return upgrade.Run();
    }
    int Count(const QString& sql, const SqlParams& params = {}) {
        dm->OpenRead(sql, params);
        return dm->QryRead->Fields(0).AsInteger();
    }
    QString StoredVersion() {
        if (dm->OpenRead("select Profile from Profiles where ProfileName = 'OrvendRegister'") == 0) return "<none>";
        return dm->QryRead->Fields(0).AsString();
    }
    // A folder of the shipped scripts with one of them replaced.
    QString ScriptsWith(const QString& name, const QByteArray& text) {
        const QString scripts = dir.filePath("scripts/");
        QDir().mkpath(scripts);
        for (const QString& s : QDir(kUpgradeDir).entryList({"*.sql"})) {
            QFile::remove(scripts + s);
            QFile::copy(kUpgradeDir + s, scripts + s);
        }
        QFile::remove(scripts + name);
        if (!text.isNull()) {
            QFile f(scripts + name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        return scripts;
    }
    // A contact with sections numbered 0, 2, 5, 9 and a field, in the
    // columns a 2.0 book has.
    void AddOldContact() {
        dm->ExecSql("insert into People (Id, FullName, Surname, Initial, IsCompany) values (7, ?, ?, 'Z', 0)",
                    {QString::fromUtf8("Zoë O'Neil"), QString::fromUtf8("O'Neil")});
        const int orders[] = {0, 2, 5, 9};
        for (const int order : orders)
            dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (7, ?, ?)",
                        {QStringLiteral("Section %1").arg(order), order});
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue) values "
                    "(7, 'Section 2', 'Phone', '+49 30 1234')");
    }
    QList<int> SectionOrder(int peopleId) {
        QList<int> order;
        const auto q = dm->OpenQuery("select OrderNo from Sections where PeopleId = ? order by Name", {peopleId});
        for (q->First(); !q->Eof(); q->Next()) order << q->Fields(0).AsInteger();
        return order;
    }
    void ExpectAtTheLayout() {
        EXPECT_EQ(settings.DbVersion, "2.9");
        EXPECT_EQ(StoredVersion(), "DbVersion=2.9");
        ExpectSameSchema(SchemaOf(*dm), freshSchema);
    }

    static inline std::unique_ptr<QTemporaryDir> books;
    static inline QString setupError;
    static inline QStringList freshSchema;
    QTemporaryDir dir;
    QString path;
    QString workDir;
    QString templateDir = QStringLiteral(VELMORA_DATASET_DIR "/templates/");
    TStationSettings settings;
    std::unique_ptr<legacy::TGDm> dm;
    std::unique_ptr<legacy::TDbSettings> db;
};

TEST_F(LegacyUpgradeTest, EveryOlderVersionReachesTheLayoutOfAFreshBook) {
    struct Case {
        const char* fixture;
        const char* firstStep;   // the version of the first step that runs
    };
    const Case cases[] = {
        {"none", "2.1"}, {"2.0", "2.1"}, {"2.1", "2.2"}, {"2.10", "2.2"}, {"2.2", "2.3"}, {"2.3", "2.4"},
        {"2.4", "2.5"},  {"2.5", "2.6"}, {"2.6", "2.7"}, {"2.7", "2.8"},  {"2.8", "2.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Open(c.fixture);
        AddOldContact();
        QDir(workDir).removeRecursively();
        TScriptedPrompter prompter;
        EXPECT_TRUE(Upgrade());
        EXPECT_EQ(Lines(prompter.Messages), Lines(MessagesFrom(c.firstStep)));
        ExpectAtTheLayout();
        // The contact and its field are still there; the sections are
        // numbered anew unless the book had reached 2.8.
        EXPECT_EQ(Count("select count(*) from People where Id = 7 and FullName = ?", {QString::fromUtf8("Zoë O'Neil")}),
                  1);
        dm->OpenRead("select FieldValue, DateModified from SectionFields where PeopleId = 7");
        EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "+49 30 1234");
        // Fields from before the time stamps count as changed at the upgrade.
        EXPECT_FALSE(dm->QryRead->Fields(1).IsNull());
        EXPECT_EQ(SectionOrder(7), QString::fromLatin1(c.firstStep) == QLatin1String("2.9")
                                       ? QList<int>({0, 2, 5, 9})
                                       : QList<int>({0, 1, 2, 3}));
        // The lists of the legacy module work on the upgraded book.
        EXPECT_NO_THROW(dm->LoadCachedLists());
        EXPECT_EQ(dm->Surnames.size(), 18);
        EXPECT_TRUE(QFile::exists(workDir + "templates/iCalendarDescription.xsl"));
    }
}

TEST_F(LegacyUpgradeTest, BooksAtOrAboveTheLevelRunNoStep) {
    for (const char* version : {"2.9", "3.0"}) {
        SCOPED_TRACE(version);
        Open("fresh");
        dm->ExecSql("update Profiles set Profile = ? where ProfileName = 'OrvendRegister'",
                    {QStringLiteral("DbVersion=") + version});
        TScriptedPrompter prompter;
        // No script is there to run: a step would fail.
        EXPECT_TRUE(Upgrade(dir.filePath("no-scripts/")));
        EXPECT_EQ(Lines(prompter.Messages), Lines(QStringList()));
        EXPECT_EQ(settings.DbVersion, version);
        EXPECT_FALSE(QFile::exists(workDir + "templates"));
    }
}

TEST_F(LegacyUpgradeTest, EveryStepRunsAgainHarmlessly) {
    // A book brought up to 2.9 is told it has no version: every step repeats
    // on a book it has changed already, as after a kill within each step.
    Open("none");
    AddOldContact();
    {
        TScriptedPrompter first;
        ASSERT_TRUE(Upgrade());
    }
    dm->ExecSql("delete from Profiles where ProfileName = 'OrvendRegister'");
    TScriptedPrompter prompter;
    EXPECT_TRUE(Upgrade());
    EXPECT_EQ(Lines(prompter.Messages), Lines(kAllMessages));
    ExpectAtTheLayout();
    EXPECT_EQ(SectionOrder(7), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(Count("select count(*) from surnames"), 18);
}

TEST_F(LegacyUpgradeTest, ExistingTemplateInTheWorkingDirectoryIsKept) {
    Open("2.8");
    QDir().mkpath(workDir + "templates");
    WriteText(workDir + "templates/iCalendarDescription.xsl", "mine");
    TScriptedPrompter prompter;
    EXPECT_TRUE(Upgrade());
    QFile kept(workDir + "templates/iCalendarDescription.xsl");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
}

TEST_F(LegacyUpgradeTest, SectionsAreNumberedInTheirOldOrderPerContact) {
    Open("fresh");
    struct Row { int people; int order; };
    // Contact 1 as the Part's example, contact 2 with two sections sharing a
    // number and one below zero, contact 3 untouched at 1.
    const Row rows[] = {{1, 0}, {1, 2}, {1, 5}, {1, 9}, {2, 7}, {2, 3}, {2, 3}, {2, -1}, {3, 1}};
    int n = 0;
    for (const Row& r : rows)
        dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, ?, ?)",
                    {r.people, QStringLiteral("S%1").arg(++n), r.order});
    legacy::RenumberSectionOrder(*dm);
    EXPECT_EQ(SectionOrder(1), QList<int>({0, 1, 2, 3}));
    // S5 (7) is last; S6 and S7 (both 3) take 1 and 2 between them.
    const QList<int> second = SectionOrder(2);
    EXPECT_EQ(second[0], 3);
    EXPECT_EQ(QSet<int>({second[1], second[2]}), QSet<int>({1, 2}));
    EXPECT_EQ(second[3], -1);
    EXPECT_EQ(SectionOrder(3), QList<int>({1}));
}

TEST_F(LegacyUpgradeTest, FailedStepLeavesTheLastVersionWrittenAndTheNextStartGoesOn) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* script;          // replaced in a copy of the scripts (none: the template goes)
        QByteArray text;             // its text; null removes it
        const char* versionAfter;    // stored after the failure
        int successes;               // messages of success before the failure
        const char* failure;         // what the box ends with; empty: the runner's own box
        const char* resumeAt;        // the first step of the next start
    };
    const QByteArray bad = "INSERT INTO NoSuchTable VALUES (1);\n";
    const Case cases[] = {
        {"statement fails after 2.1 and 2.2", "none", "Upgrade22to23.sql", bad, "DbVersion=2.2", 2,
         " while upgrading database from 2.2 to 2.3.", "2.3"},
        {"script missing", "2.3", "Upgrade23to24.sql", QByteArray(), "DbVersion=2.3", 0,
         "Upgrade23to24.sql does not exist. while upgrading database from 2.3 to 2.4.", "2.4"},
        {"time stamps fail", "2.5", "Update26ForTimeStamps.sql", bad, "DbVersion=2.5", 0,
         " while updating timestamps.", "2.6"},
        {"script over 64 KB", "2.6", "Upgrade26to27.sql", QByteArray(70'000, ' '), "DbVersion=2.6", 0, "", "2.7"},
        {"template missing", "2.7", nullptr, QByteArray(), "DbVersion=2.8", 1,
         "iCalendarDescription.xsl does not exist. while upgrading database from 2.8 to 2.9.", "2.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.fixture);
        const QString before = StoredVersion();
        const QString scripts = c.script ? ScriptsWith(c.script, c.text) : kUpgradeDir;
        const QString shippedTemplates = templateDir;
        if (!c.script) templateDir = dir.filePath("no-templates/");
        {
            TScriptedPrompter prompter;
            EXPECT_FALSE(Upgrade(scripts));
            ASSERT_EQ(prompter.Messages.size(), c.successes + 1);
            const QString failure = prompter.Messages.last();
            if (*c.failure) {
                EXPECT_TRUE(failure.endsWith(QString::fromLatin1(c.failure))) << failure.toStdString();
                EXPECT_TRUE(failure.startsWith("EDatabaseError~") || failure.startsWith("EAppError~"))
                    << failure.toStdString();
            } else {
                EXPECT_EQ(failure, "The SQL script file should not larger than 64 KB");
            }
            EXPECT_EQ(StoredVersion(), c.versionAfter) << "stored before: " << before.toStdString();
            EXPECT_EQ(QStringLiteral("DbVersion=") + settings.DbVersion, c.versionAfter);
        }
        templateDir = shippedTemplates;
        // The next start, with the shipped files, goes on where the book stands.
        TScriptedPrompter prompter;
        EXPECT_TRUE(Upgrade());
        EXPECT_EQ(Lines(prompter.Messages), Lines(MessagesFrom(c.resumeAt)));
        ExpectAtTheLayout();
    }
}

// Started by the next test as a process of its own: upgrades the book it is
// given and stops for good once the step to 2.5 is written.
TEST(LegacyUpgradeChild, UpgradesTheBookItIsGivenAndWaitsAfter25) {
    const QByteArray book = qgetenv("VELMORA_CHILD_BOOK");
    if (book.isEmpty()) GTEST_SKIP() << "run by KilledBetweenStepsGoesOnFromTheVersionReached";
    TStationSettings settings;
    settings.SetWorkingDir(QString::fromLocal8Bit(qgetenv("VELMORA_CHILD_WORK")));
    legacy::TGDm dm;
    dm.SetDatabase(QString::fromLocal8Bit(book));
    dm.OpenConnection();
    legacy::TDbSettings db;
    db.SetDataModule(&dm);
    db.SetSettings(&settings);
    db.ReadDbVersion();
    legacy::TDatabaseUpgrade upgrade(dm, db, settings);
    upgrade.ScriptDir = kUpgradeDir;
    upgrade.OnStepWritten = [&](const QString& version) {
        if (version != "2.5") return;
        QFile marker(QString::fromLocal8Bit(qgetenv("VELMORA_CHILD_MARKER")));
        (void)marker.open(QIODevice::WriteOnly);
        marker.close();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    upgrade.Run();
}

TEST_F(LegacyUpgradeTest, KilledBetweenStepsGoesOnFromTheVersionReached) {
    Open("none");
    AddOldContact();
    Close();
    const QString marker = dir.filePath("at-2.5");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_CHILD_BOOK", path);
    env.insert("VELMORA_CHILD_WORK", workDir);
    env.insert("VELMORA_CHILD_MARKER", marker);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LegacyUpgradeChild.UpgradesTheBookItIsGivenAndWaitsAfter25"});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(marker) && child.state() == QProcess::Running && timer.elapsed() < 60'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(QFile::exists(marker)) << child.readAll().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10'000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    Connect();
    EXPECT_EQ(StoredVersion(), "DbVersion=2.5");
    TScriptedPrompter prompter;
    EXPECT_TRUE(Upgrade());
    EXPECT_EQ(Lines(prompter.Messages), Lines(MessagesFrom("2.6")));
    ExpectAtTheLayout();
    EXPECT_EQ(SectionOrder(7), QList<int>({0, 1, 2, 3}));
}

// The template the step to 2.9 copies: a birthday's description as plain
// lines, phones and e-mail first, empty fields left out.
TEST(LegacyCalendarTemplate, DescribesAContactInPlainLines) {
    const TXmlDocument contact = TXmlDocument::Parse(QString::fromUtf8(
        "<Velmora><Contacts><Contact Name=\"Zoë O'Neil\" Title=\"Dr. &lt;h.c.&gt;\"><Sections>"
        "<Section Name=\"Home\"><Fields><Field Name=\"Street\" Value=\"3 Lantern Lane\"/>"
        "<Field Name=\"Fax\" Value=\"\"/><Field Name=\"Mobile\" Action=\"phone\" Value=\"+1 555-0101\"/>"
        "</Fields></Section><Section Name=\"Work\"><Fields>"
        "<Field Name=\"Email\" Action=\"email\" Value=\"zoe@example.com\"/></Fields></Section></Sections>"
        "<Contacts><Contact Name=\"Ben\" Relat=\"Brother\"/></Contacts></Contact></Contacts></Velmora>"));
    const TXslStyleSheet sheet = TXslStyleSheet::LoadFile(kUpgradeDir + "iCalendarDescription.xsl");
    EXPECT_EQ(sheet.TransformToString(contact).toStdString(),
              "Dr. <h.c.>\nHome Mobile: +1 555-0101\nWork Email: zoe@example.com\nHome Street: 3 Lantern Lane\n");
}

// ---- The start-up upgrades an older book before it reads the cached lists.

TEST_F(LegacyUpgradeTest, ProgramStartUpgradesTheBookFromTheProgramFolder) {
    Open("none");
    Close();
    TStationSettings* const before = StationSettings;
    StationSettings = nullptr;
    // changedir enters a folder that is there.
    ASSERT_TRUE(QDir().mkpath(workDir));
    {
        TScriptedPrompter prompter;
        legacy::TLegacyBook book;
        ASSERT_EQ(legacy::OpenLegacyBook({"changedir", workDir, "changedb", path}, book, false, true),
                  legacy::StartOpen);
        // The scripts and the template were found beside the program.
        EXPECT_EQ(Lines(prompter.Messages), Lines(kAllMessages));
        EXPECT_EQ(book.Settings->DbVersion, "2.9");
        EXPECT_EQ(book.Dm->Surnames.size(), 18);
        EXPECT_TRUE(QFile::exists(workDir + "templates/iCalendarDescription.xsl"));
    }
    {
        // Opening it again runs nothing.
        TScriptedPrompter prompter;
        legacy::TLegacyBook book;
        ASSERT_EQ(legacy::OpenLegacyBook({"changedir", workDir, "changedb", path}, book, false, true),
                  legacy::StartOpen);
        EXPECT_EQ(Lines(prompter.Messages), Lines(QStringList()));
    }
    StationSettings = before;
    legacy::GDm = nullptr;
}

TEST_F(LegacyUpgradeTest, ProgramStartOpensABookWhoseFirstStepFailed) {
    Open("none");
    Close();
    TStationSettings* const before = StationSettings;
    StationSettings = &settings;
    settings.ProgramDir = ScriptsWith("Upgrade20to21.sql", "INSERT INTO NoSuchTable VALUES (1);\n");
    {
        TScriptedPrompter prompter;
        legacy::TLegacyBook book;
        EXPECT_EQ(legacy::OpenLegacyBook({"changedir", workDir, "changedb", path}, book, false, true),
                  legacy::StartOpen);
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].endsWith(" while upgrading database to 2.1.")) << Lines(prompter.Messages);
        EXPECT_EQ(book.Settings->DbVersion, "");
        EXPECT_TRUE(book.Dm->Connected());
        EXPECT_TRUE(book.Dm->Surnames.isEmpty());
    }
    StationSettings = before;
    legacy::GDm = nullptr;
}

// The program's own start upgrades the book before it reads the lists, and
// its main window's first show would upgrade again: a failing step is said
// once at each start, not twice.
TEST_F(LegacyUpgradeTest, TheProgramSaysAFailedStepOnceAtEachStart) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* script;          // replaced in a copy of the scripts
        QByteArray text;             // its text; null removes it
        const char* failure;         // the whole box, or its end
    };
    const Case cases[] = {
        {"script over 64 KB", "2.6", "Upgrade26to27.sql", QByteArray(70'000, ' '),
         "The SQL script file should not larger than 64 KB"},
        {"script missing", "2.3", "Upgrade23to24.sql", QByteArray(),
         "Upgrade23to24.sql does not exist. while upgrading database from 2.3 to 2.4."},
    };
    TUserFolders folders(dir.path());
    ASSERT_TRUE(QDir().mkpath(workDir));
    TStationSettings* const before = StationSettings;
    StationSettings = &settings;
    TStartupHooks hooks;
    hooks.InstallPrompter = false;
    hooks.InstanceName = QStringLiteral("velmora-legacy-upgrade-test-") + QString::number(QCoreApplication::applicationPid());
    TFmMain* shown = nullptr;
    hooks.BeforeShow = [&shown](TFmMain& main) { shown = &main; };
    hooks.RunMessageLoop = [&shown] {
        QCoreApplication::processEvents();
        if (shown) shown->close();
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.fixture);
        Close();
        settings.ProgramDir = ScriptsWith(c.script, c.text);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            TScriptedPrompter prompter;
            shown = nullptr;
            EXPECT_EQ(legacy::RunLegacyProgram({"changedir", workDir, "changedb", path}, hooks), 0);
            EXPECT_NE(shown, nullptr) << "the book opens as far as it got";
            const auto said = std::count_if(prompter.Messages.begin(), prompter.Messages.end(), [&c](const QString& m) {
                return m.endsWith(QString::fromLatin1(c.failure));
            });
            EXPECT_EQ(said, 1) << Lines(prompter.Messages);
        }
    }
    StationSettings = before;
    legacy::GDm = nullptr;
}

} // namespace
