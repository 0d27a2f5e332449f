// Migrations and imports cut off part-way, by a real kill (SIGKILL, as a
// power loss ends a program) of the built programs at points of their road:
// VelmoraProxy and VelmoraV5 during the export, VelmoraProxy after the
// export and the copy, VelmoraV6 once part of the contacts is committed and
// once all of them are in but main.ini is not yet pointed at the new book.
// Each next start finds the old book named and whole, and the one that runs
// to its end carries every contact over once. An import cut off on its own
// is told of at the next start, with how far it came.

#include "../legacy/LegacyTestBook.h"
#include "ProgramRun.h"
#include "Proxy.h"

#include "base/MessageText.h"
#include "data/DmG.h"
#include "settings/IniFile.h"
#include "xml/ImportRecord.h"
#include "xml/XmlToContacts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// More persons than one commit group of the import holds.
constexpr int kPersons = kCommitGroupContacts + 500;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A legacy book of kPersons persons, each with a phone at home, who all
// work at one company: more than one commit group of the import.
void MakeLegacyBook(const QString& path) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.StartTransaction();
    const legacy::TLegacyId company = dm.NewPeopleId();
    dm.ExecSql("insert into People (Id, FullName, Initial, IsCompany) values (?, 'Works Ltd', 'W', 1)", {company});
    for (int i = 0; i < kPersons; ++i) {
        const legacy::TLegacyId id = dm.NewPeopleId();
        const QString name = QStringLiteral("Person %1").arg(i, 4, 10, QLatin1Char('0'));
        dm.ExecSql("insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values (?, ?, 'Person', ?, 'P', 0)",
                   {id, name, QString::number(i)});
        dm.ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, 'Home', 1)", {id});
        dm.ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, 'Home', 'Phone', ?, 1)",
                   {id, QStringLiteral("555 %1").arg(i)});
        dm.ExecSql("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, 'works at')", {id, company});
    }
    dm.Commit();
    dm.Disconnect();
}

QStringList Rows(const QString& book, const QString& sql) {
    TGDm gdm;
    gdm.SetDatabase(book);
    EXPECT_TRUE(gdm.Connect()) << book.toStdString();
    QStringList rows;
    for (auto q = gdm.OpenQuery(sql); !q->Eof(); q->Next()) {
        QStringList columns;
        for (int i = 0; i < q->FieldCount(); ++i) columns << q->Fields(i).AsString();
        rows << columns.join(u'|');
    }
    gdm.Disconnect();
    return rows;
}

int Contacts(const QString& book) { return Rows(book, "select count(*) from People").value(0).toInt(); }

class CutOffRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        work = root.path() + QStringLiteral("/old book");
        old = work + QStringLiteral("/data/contacts.fdb");
        copy = work + QStringLiteral("/data/") + kProxyNewDatabase;
        QDir().mkpath(work + QStringLiteral("/data"));
    }
    void WriteMainIni(const QByteArray& text) {
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
    }
    QString Ini(const char* key) const {
        return TIniFile(work + QStringLiteral("/main.ini")).ReadString("General", key, {});
    }
    // After a kill: main.ini names the old book, which is as it was, and no
    // copy of a check is left beside it.
    void ExpectTheOldBookNamedAndWhole(const QByteArray& oldBytes) {
        EXPECT_EQ(Ini("Database").toStdString(), "contacts.fdb");
        EXPECT_TRUE(FileBytes(old) == oldBytes) << "the old book's file changed";
    }

    QTemporaryDir root;
    QString work, old, copy;
};

TEST_F(CutOffRoad, AMigrationKilledAnywhereIsDoneAgainFromTheOldBookAndNeverOpensAHalfFilledOne) {
    MakeLegacyBook(old);
    WriteMainIni("[General]\nDatabase=contacts.fdb\nDemoDatabase=demo.fdb\n");
    QByteArray oldBytes = FileBytes(old);
    const QByteArray iniBefore = FileBytes(work + QStringLiteral("/main.ini"));

    SCOPED_TRACE("killed during the export");
    // 1. Everything killed while VelmoraV5 exports: nothing has changed.
    bool v5Seen = false;
    TRunOptions duringExport;
    duringExport.WhileRunning = [&](qint64 proxy) {
        for (const qint64 child : DescendantsOf(proxy))
            if (ProcessName(child) == QLatin1String("VelmoraV5")) {
                v5Seen = true;
                KillTree(proxy);
            }
    };
    TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work, duringExport);
    ASSERT_TRUE(run.Ended && v5Seen) << Report(run);
    EXPECT_EQ(run.ExitCode, -1) << Report(run);
    EXPECT_TRUE(FileBytes(work + QStringLiteral("/main.ini")) == iniBefore);
    ExpectTheOldBookNamedAndWhole(oldBytes);
    EXPECT_FALSE(QFile::exists(copy));

    SCOPED_TRACE("the launcher killed after the copy");
    // 2. VelmoraProxy killed after the export and the copy, before it starts
    //    VelmoraV6: main.ini names the copy only as the migration's target.
    run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                     {.Environment = {{"VELMORA_HAND_KILL_AT", "Velmora v6 will be launched"}}});
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_TRUE(run.Seen.value(1).contains("Velmora v6 will be launched")) << Report(run);
    EXPECT_TRUE(run.Seen.value(2).endsWith("(killed at that box)")) << Report(run);
    ExpectTheOldBookNamedAndWhole(oldBytes);
    EXPECT_EQ(Ini("MigrationTarget").toStdString(), kProxyNewDatabase.toStdString());
    // The check's copy of the old book that the killed first run left beside it is gone.
    EXPECT_TRUE(QDir(work + QStringLiteral("/data"))
                    .entryList({QStringLiteral(".velmora-check-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
    // VelmoraV6 started on its own does not take the copy for the book.
    run = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {}, work, QString());
    ASSERT_TRUE(run.Ended) << Report(run);
    ASSERT_EQ(run.Seen.size(), 1) << Report(run);
    EXPECT_TRUE(run.Seen[0].contains("is an address book of the older layout. VelmoraProxy")) << Report(run);
    // Its look at the layout attached the old book, which rewrote the counters in its header.
    oldBytes = FileBytes(old);

    SCOPED_TRACE("VelmoraV6 killed part-way");
    // 3. VelmoraV6 killed once part of the contacts is committed: the copy is
    //    half filled, and main.ini does not name it.
    run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                     {.Environment = {{"VELMORA_HAND_KILL_IMPORTED", "1"}}});
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, ProxyImportFailed) << Report(run);
    EXPECT_TRUE(run.Seen.value(0).contains("An earlier migration of this address book was cut off")) << Report(run);
    EXPECT_TRUE(run.Seen.last().startsWith("Velmora\t(killed after ")) << Report(run);
    ExpectTheOldBookNamedAndWhole(oldBytes);
    EXPECT_EQ(Ini("MigrationTarget").toStdString(), kProxyNewDatabase.toStdString());
    const int halfFilled = Contacts(copy);
    EXPECT_GT(halfFilled, 0);
    EXPECT_LT(halfFilled, kPersons + 1);

    SCOPED_TRACE("VelmoraV6 killed at its summary");
    // 4. VelmoraV6 killed with every contact in, while it shows its summary,
    //    before it names the new book in main.ini.
    run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work,
                     {.Environment = {{"VELMORA_HAND_KILL_AT", "record(s) added"}}});
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, ProxyImportFailed) << Report(run);
    EXPECT_TRUE(run.Seen.last().endsWith("(killed at that box)")) << Report(run);
    ExpectTheOldBookNamedAndWhole(oldBytes);
    EXPECT_EQ(Contacts(copy), kPersons + 1);

    SCOPED_TRACE("the migration finished");
    // 5. The next start finishes the migration: every contact once, with its
    //    field and its link, and main.ini names the new book as it named the old.
    run = RunProgram(root.path(), QStringLiteral("VelmoraProxy"), {}, work, QStringLiteral("There exist settings"));
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
    ASSERT_EQ(run.Seen.size(), 5) << Report(run);
    EXPECT_TRUE(run.Seen[0].contains("It is done again from the start")) << Report(run);
    EXPECT_TRUE(run.Seen[3].contains(QStringLiteral("%1 record(s) added;").arg(kPersons + 1))) << Report(run);
    EXPECT_FALSE(run.Seen.join(u'\n').contains("The import of")) << Report(run);
    EXPECT_EQ(Ini("Database").toStdString(), kProxyNewDatabase.toStdString());
    EXPECT_FALSE(TIniFile(work + QStringLiteral("/main.ini")).ValueExists("General", "MigrationTarget"));
    EXPECT_TRUE(FileBytes(work + QStringLiteral("/main.ini")).contains("DemoDatabase=demo.fdb"));
    EXPECT_TRUE(FileBytes(old) == oldBytes);
    EXPECT_EQ(Rows(copy, "select count(*), count(distinct FullName) from People"),
              QStringList{QStringLiteral("%1|%1").arg(kPersons + 1)});
    EXPECT_EQ(Rows(copy, "select count(*) from SectionFields where FieldName = 'Phone'"),
              QStringList{QString::number(kPersons)});
    EXPECT_EQ(Rows(copy, "select count(*) from ContactsRelationships"), QStringList{QString::number(kPersons)});
    EXPECT_FALSE(QFile::exists(work + u'/' + kImportRecordFile));
}

// A migration's import that ends before every contact is in (here: the
// file is not there) leaves main.ini naming the old book, says so, and
// ends VelmoraV6, so that nothing is typed into the unfinished book.
TEST_F(CutOffRoad, AMigrationImportThatFailsLeavesTheOldBookNamedAndEndsTheProgram) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    WriteMainIni("[General]\nDatabase=contacts.fdb\nMigrationTarget=defaultv6.fdb\n");
    const QByteArray iniBefore = FileBytes(work + QStringLiteral("/main.ini"));
    const TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {"updatedbwithxml"}, work, QString());
    ASSERT_TRUE(run.Ended) << Report(run);
    EXPECT_EQ(run.ExitCode, 0) << Report(run);
    ASSERT_EQ(run.Seen.size(), 2) << Report(run);
    EXPECT_TRUE(run.Seen[0].contains("while importing contacts from XML")) << Report(run);
    EXPECT_TRUE(run.Seen[1].contains("The migration is not finished: not every contact of the old address book was "
                                     "read into defaultv6.fdb. main.ini still names the old address book"))
        << Report(run);
    EXPECT_TRUE(FileBytes(work + QStringLiteral("/main.ini")) == iniBefore);
}

// The contacts XML file of kPersons persons that the import tests read, in
// the working directory.
QString WriteContactsFile(const QString& work) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                     "MinorVersion=\"5\"/><Contacts>";
    for (int i = 0; i < kPersons; ++i)
        xml += "<Contact Name=\"Person " + QByteArray::number(i) + "\" IsCompany=\"0\"><Sections><Section "
               "Name=\"Home\"><Fields><Field Name=\"Phone\" Value=\"555 " + QByteArray::number(i) +
               "\"/></Fields></Section></Sections></Contact>";
    xml += "</Contacts></Velmora>";
    const QString file = work + QStringLiteral("/All Contacts.xml");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size()) return {};
    return file;
}

// An import killed part-way keeps the contacts it committed; the next start
// of the program on that book says how far it came, once. An import that a
// termination request (a logout, a shutdown) stops part-way is as much cut
// off: the program ends at its last whole contact, and the next start says
// so too.
TEST_F(CutOffRoad, TheNextStartSaysHowFarAKilledImportCame) {
    for (const char* ending : {"VELMORA_HAND_KILL_IMPORTED", "VELMORA_HAND_TERM_IMPORTED"}) {
        SCOPED_TRACE(ending);
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        WriteMainIni("[General]\nDatabase=defaultv6.fdb\n");
        const QString file = WriteContactsFile(work);
        ASSERT_FALSE(file.isEmpty());

        const bool killed = QByteArray(ending) == "VELMORA_HAND_KILL_IMPORTED";
        TProgramRun run = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {"updatedbwithxml"}, work,
                                     {.Environment = {{ending, "1"}}});
        ASSERT_TRUE(run.Ended) << Report(run);
        if (killed) {
            ASSERT_EQ(run.ExitCode, -1) << "the import ended before it was killed\n" << Report(run);
        } else {
            ASSERT_TRUE(run.Seen.join(u'\n').contains("(sent SIGTERM after")) << Report(run);
            ASSERT_EQ(run.ExitCode, 0) << Report(run);
        }
        const int committed = Contacts(copy);
        EXPECT_GT(committed, 0);
        EXPECT_LT(committed, kPersons);

        run = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {}, work, QStringLiteral("The import of"));
        ASSERT_TRUE(run.Ended) << Report(run);
        EXPECT_EQ(run.ExitCode, 0) << Report(run);
        ASSERT_EQ(run.Seen.size(), 2) << Report(run);
        const QString said = QStringLiteral("The import of %1 ended after %2 of %3 contacts")
                                 .arg(QuotedValue(file), QString::number(committed), QString::number(kPersons));
        EXPECT_TRUE(run.Seen[0].contains(said)) << Report(run) << "\nexpected: " << said.toStdString();
        // A kill leaves the links undone; an ending request makes them for
        // what came in before it ends.
        EXPECT_TRUE(run.Seen[0].contains(killed ? "not yet the links between contacts and the mailing addresses"
                                                : "with the links between them and their mailing addresses"))
            << Report(run);
        EXPECT_FALSE(QFile::exists(work + u'/' + kImportRecordFile));
        // Said once: the start after it says nothing.
        run = RunProgram(root.path(), QStringLiteral("VelmoraV6"), {}, work, {.Environment = {{"VELMORA_HAND_CLOSE_IDLE", "1"}}});
        ASSERT_TRUE(run.Ended) << Report(run);
        EXPECT_EQ(run.Seen, QStringList{"Velmora\t(closing the main window)"}) << Report(run);
        EXPECT_EQ(Contacts(copy), committed);
    }
}

} // namespace
