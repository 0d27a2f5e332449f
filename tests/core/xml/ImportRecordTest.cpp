// What an import keeps for the next start while it runs: the reader tells
// each commit how far it has come, the record follows it and goes when the
// import ends in the program; a start tells of a record left behind once,
// for its own book only, and never of an import that still runs.
#include "EndedProcess.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"
#include "xml/ImportRecord.h"
#include "xml/ImportXml.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A process's start time as /proc tells it (clock ticks after the boot).
QByteArray StartTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

QByteArray BootId() {
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return id.open(QIODevice::ReadOnly) ? id.readAll().trimmed() : QByteArray();
}

QString Contacts(int count, const QString& broken = {}) {
    QString body = QStringLiteral("<Velmora><Contacts>");
    for (int i = 1; i <= count; ++i)
        body += QStringLiteral("<Contact Name=\"Person %1\" IsCompany=\"%2\"/>")
                    .arg(i)
                    .arg(i == 4 && !broken.isEmpty() ? broken : QStringLiteral("0"));
    return body + QStringLiteral("</Contacts></Velmora>");
}

class ImportRecordTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        settings.SetWorkingDir(dir.path());
        settings.FilesFolder = dir.filePath("Files");
        StationSettings = &settings;
    }
    void TearDown() override {
        StationSettings = nullptr;
        DatabaseTest::TearDown();
    }
    QString RecordPath() const { return dir.filePath(kImportRecordFile); }
    // A record as an import of another run left it.
    void LeaveRecord(const QString& book, qint64 process, const QString& file = QStringLiteral("/home/me/All Contacts.xml")) {
        TIniFile ini(RecordPath());
        for (const auto& [key, value] : {std::pair{"File", file}, {"Book", book}, {"Done", QStringLiteral("200")},
                                         {"Total", QStringLiteral("2300")}, {"Process", QString::number(process)}})
            ini.WriteString("Import", key, value);
        ini.UpdateFile();
    }

    // The record as the lines given, in the record's section.
    void LeaveRecordLines(const QByteArray& lines, const QString& at = {}) {
        QFile file(at.isEmpty() ? RecordPath() : at);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Import]\n" + lines);
    }
    QByteArray Record(const QString& book, int done, int total) const {
        return QStringLiteral("File=/home/me/cards.vcf\nBook=%1\nDone=%2\nTotal=%3\nProcess=%4\n")
            .arg(book).arg(done).arg(total).arg(EndedProcessId())
            .toUtf8();
    }

    QTemporaryDir dir;
    TStationSettings settings;
    TScriptedPrompter prompter;
};

// The reader tells every commit how many elements are through, and only the
// last commit of an import that went through them all says it is whole.
TEST_F(ImportRecordTest, TheReaderTellsEachCommitHowFarItCame) {
    struct Case {
        const char* what;
        QString xml;
        QStringList told;   // "settled/total whole?" per commit
        bool raises;
    } cases[] = {
        {"every contact", Contacts(5), {"2/5 no", "4/5 no", "5/5 whole"}, false},
        // A value that stops the import: what was committed before it stays, never whole.
        {"stopped at the fourth", Contacts(5, QStringLiteral("yes")), {"2/5 no", "3/5 no"}, true},
        {"no contacts", QStringLiteral("<Velmora><Contacts/></Velmora>"), {"0/0 whole"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TXmlToContacts reader;
        reader.SetContactSink(&gdm->ContactSink());
        reader.SetXmlDocument(std::make_shared<TXmlDocument>(TXmlDocument::Parse(c.xml)));
        reader.SetCommitGroup(2, 3'600'000);
        QStringList told;
        reader.SetOnCommitted([&](int settled, int total, bool whole) {
            told << QStringLiteral("%1/%2 %3").arg(settled).arg(total).arg(whole ? "whole" : "no");
        });
        bool raised = false;
        try {
            reader.ImportContacts();
        } catch (const std::exception&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(told, c.told);
        gdm->ExecSql("delete from People");
    }
}

// Through the whole import of a file: the record counts the file's contacts
// while the import runs, and is gone when it ends, whole or failed.
TEST_F(ImportRecordTest, TheRecordFollowsTheImportAndGoesWhenItEnds) {
    const QString file = dir.filePath("import.xml");
    for (const QString& xml : {Contacts(3), Contacts(5, QStringLiteral("yes"))}) {
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(xml.toUtf8());
        }
        QStringList seen;
        TXmlImportResult result;
        const bool ok = ImportXmlFile(file, gdm->ContactSink(), nullptr, result, [&] {
            const TIniFile ini(RecordPath());
            seen << ini.ReadString("Import", "Done", "-") + u'/' + ini.ReadString("Import", "Total", "-");
            EXPECT_EQ(ini.ReadString("Import", "File", {}), file);
            EXPECT_EQ(ini.ReadString("Import", "Book", {}), gdm->DatabaseName);
        });
        EXPECT_EQ(result.Whole, ok);
        EXPECT_FALSE(QFile::exists(RecordPath()));
        EXPECT_EQ(seen.value(0), ok ? "0/3" : "0/5") << seen.join(' ').toStdString();
        gdm->ExecSql("delete from People");
    }
}

TEST_F(ImportRecordTest, AStartTellsOfARecordOfItsBookOnceAndLeavesOthers) {
    const QString book = gdm->DatabaseName;
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    struct Case {
        const char* what;
        QString book;
        qint64 process;
        QString file;
        bool said;
    } cases[] = {
        {"this book, a run that was killed", book, EndedProcessId(), QStringLiteral("/home/me/All Contacts.xml"), true},
        {"a file name holding %2", book, EndedProcessId(), QStringLiteral("/home/me/100%2 off.xml"), true},
        {"another book", QStringLiteral("/elsewhere/other.fdb"), EndedProcessId(), QStringLiteral("/x.xml"), false},
        {"an import that still runs", book, running.processId(), QStringLiteral("/x.xml"), false},
        // A killed run that had the id this process has now (ids are given again).
        {"a killed run of this process's id", book, QCoreApplication::applicationPid(), QStringLiteral("/x.xml"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Messages.clear();
        LeaveRecord(c.book, c.process, c.file);
        SayCutOffImport(settings.WorkingDir, book);
        if (c.said) {
            ASSERT_EQ(prompter.Messages.size(), 1);
            EXPECT_TRUE(prompter.Messages[0].startsWith(
                QStringLiteral("The import of %1 ended after 200 of 2300 contacts, cut off").arg(c.file)))
                << prompter.Messages[0].toStdString();
            EXPECT_FALSE(QFile::exists(RecordPath()));
            // Once.
            SayCutOffImport(settings.WorkingDir, book);
            EXPECT_EQ(prompter.Messages.size(), 1);
        } else {
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
            EXPECT_TRUE(QFile::exists(RecordPath()));
        }
    }
    // An import under way in this process (the start's own message shows
    // while it runs) is not taken for one cut off.
    {
        prompter.Messages.clear();
        TImportRecord underWay(settings.WorkingDir, QStringLiteral("/x.xml"), book, 3);
        SayCutOffImport(settings.WorkingDir, book);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(RecordPath()));
    }
    EXPECT_FALSE(QFile::exists(RecordPath()));
    // An import of this run that ends leaves the record of another import alone.
    {
        LeaveRecord(book, running.processId());
        TImportRecord mine(QString(), QStringLiteral("/x.xml"), book, 3);
        mine.Remove();
        EXPECT_TRUE(QFile::exists(RecordPath()));
    }
    running.kill();
    running.waitForFinished();
}

// What lies under the record's name is read only when it is a plain file of
// a record's size, and read without waiting: a FIFO, a huge file, a link or
// a folder is none of ours, says nothing and stays as it is.
TEST_F(ImportRecordTest, OnlyAPlainFileOfARecordsSizeIsRead) {
    const QString book = gdm->DatabaseName;
    const QByteArray record = Record(book, 3, 10);
    const QString elsewhere = dir.filePath("elsewhere.ini");
    struct Case {
        const char* what;
        std::function<void()> make;
        bool said;
    } cases[] = {
        {"a plain record", [&] { LeaveRecordLines(record); }, true},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(RecordPath()).constData(), 0600), 0); }, false},
        {"a file larger than a record",
         [&] { LeaveRecordLines(record + QByteArray(kImportRecordMaxBytes, '#') + '\n'); }, false},
        {"a link to a record elsewhere",
         [&] {
             LeaveRecordLines(record, elsewhere);
             ASSERT_TRUE(QFile::link(elsewhere, RecordPath()));
         },
         false},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(RecordPath())); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Messages.clear();
        ASSERT_NO_FATAL_FAILURE(c.make());
        const QFileInfo before(RecordPath());
        QElapsedTimer clock;
        clock.start();
        SayCutOffImport(settings.WorkingDir, book);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(prompter.Messages.size(), c.said ? 1 : 0) << prompter.Messages.join('\n').toStdString();
        if (!c.said) {
            const QFileInfo after(RecordPath());
            EXPECT_TRUE(after.exists() || after.isSymLink());
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
        }
        QFile::remove(RecordPath());
        QDir().rmdir(RecordPath());
    }
    // An import's own record replaces what lies there instead of writing
    // through it: the file a link leads to stays as it was.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "writing over a FIFO" : "writing over a link");
        LeaveRecordLines("Done=untouched\n", elsewhere);
        if (fifo) ASSERT_EQ(::mkfifo(QFile::encodeName(RecordPath()).constData(), 0600), 0);
        else ASSERT_TRUE(QFile::link(elsewhere, RecordPath()));
        {
            TImportRecord record(settings.WorkingDir, QStringLiteral("/x.vcf"), book, 4);
            record.Committed(2);
            const QFileInfo now(RecordPath());
            EXPECT_TRUE(now.isFile() && !now.isSymLink());
            const TIniFile ini(RecordPath());
            EXPECT_EQ(ini.ReadString("Import", "Done", {}), "2");
        }
        EXPECT_FALSE(QFileInfo(RecordPath()).exists() || QFileInfo(RecordPath()).isSymLink());
        QFile outside(elsewhere);
        ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
        EXPECT_EQ(outside.readAll(), "[Import]\nDone=untouched\n");
    }
}

// The record's numbers are checked: what a message says of them is what
// they can mean, never "-5 of 0" nor "those 0 contacts".
TEST_F(ImportRecordTest, TheNumbersOfARecordAreCheckedBeforeTheyAreSaid) {
    const QString book = gdm->DatabaseName;
    const QString unknown = QStringLiteral("The import of /home/me/cards.vcf was cut off before it was done (the program "
                                           "was stopped before it could finish, or the computer went off), and how far "
                                           "it came is not known.");
    struct Case {
        const char* done;
        const char* total;
        QString said;
    } cases[] = {
        {"-5", "0", unknown},
        {"-5", "10", unknown},
        {"3", "-1", unknown},
        {"12", "10", unknown},
        {"3", "0", unknown},
        {"three", "10", unknown},
        {"3", "", unknown},
        {"99999999999", "99999999999", unknown},
        {"0", "10", QStringLiteral("The import of /home/me/cards.vcf was cut off before the first of its 10 contacts was "
                                   "in the address book (the program was stopped before it could finish, or the "
                                   "computer went off): nothing of it is there.")},
        {"3", "10", QStringLiteral("The import of /home/me/cards.vcf ended after 3 of 10 contacts, cut off before it "
                                   "was done")},
        {" 10 ", "10", QStringLiteral("The import of /home/me/cards.vcf ended after 10 of 10 contacts, cut off")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.done) + " of " + c.total);
        prompter.Messages.clear();
        LeaveRecordLines(QStringLiteral("File=/home/me/cards.vcf\nBook=%1\nDone=%2\nTotal=%3\nProcess=%4\n")
                             .arg(book, QString::fromLatin1(c.done), QString::fromLatin1(c.total))
                             .arg(EndedProcessId())
                             .toUtf8());
        SayCutOffImport(settings.WorkingDir, book);
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].startsWith(c.said)) << prompter.Messages[0].toStdString();
        EXPECT_FALSE(QFile::exists(RecordPath()));
    }
}

// A run is told from a living one by its boot and its process's start time
// as well as its id: an id that another program has now (after a reboot, or
// given again on this boot) does not hide the cut-off.
TEST_F(ImportRecordTest, ARecordedRunIsToldFromALivingProgramOfItsId) {
    const QString book = gdm->DatabaseName;
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    const qint64 pid = other.processId();
    const QByteArray boot = BootId(), started = StartTimeOf(pid);
    ASSERT_FALSE(boot.isEmpty());
    ASSERT_FALSE(started.isEmpty());
    const QByteArray own = StartTimeOf(QCoreApplication::applicationPid());
    struct Case {
        const char* what;
        qint64 process;
        QByteArray boot, started;
        bool said;
    } cases[] = {
        {"the run goes on", pid, boot, started, false},
        {"another program has the id on this boot", pid, boot, QByteArray::number(started.toLongLong() - 100), true},
        {"the id was the run's before a reboot", pid, "00000000-1111-2222-3333-444444444444", started, true},
        {"the id is this process's, of another run", QCoreApplication::applicationPid(), boot,
         QByteArray::number(own.toLongLong() + 7), true},
        // Of an earlier version, without boot and start time: the id alone tells.
        {"the id alone, of a living program", pid, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Messages.clear();
        QByteArray lines = QStringLiteral("File=/home/me/cards.vcf\nBook=%1\nDone=3\nTotal=10\nProcess=%2\n")
                               .arg(book)
                               .arg(c.process)
                               .toUtf8();
        if (!c.boot.isEmpty()) lines += "Boot=" + c.boot + "\nStarted=" + c.started + '\n';
        LeaveRecordLines(lines);
        SayCutOffImport(settings.WorkingDir, book);
        EXPECT_EQ(prompter.Messages.size(), c.said ? 1 : 0) << prompter.Messages.join('\n').toStdString();
        EXPECT_EQ(QFile::exists(RecordPath()), !c.said);
        QFile::remove(RecordPath());
    }
    other.kill();
    other.waitForFinished();
}

// The program's end stopping an import keeps its record, saying that the
// links of what came in were made; files read together are named as one
// import.
TEST_F(ImportRecordTest, ARecordKeptAtTheProgramsEndSaysWhatWasMade) {
    const QString book = gdm->DatabaseName;
    {
        TImportRecord record(settings.WorkingDir, QStringList{"/cards/a.vcf", "/cards/b.vcf", "/cards/c.vcf"}, book, 9);
        record.Committed(7);
        record.Keep();
        // Kept, it is not this run's import under way.
    }
    ASSERT_TRUE(QFile::exists(RecordPath()));
    SayCutOffImport(settings.WorkingDir, book);
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].toStdString(),
              "The import of /cards/a.vcf (and 2 more files read with it) ended after 7 of 9 contacts: the program "
              "was ended before it was done. What those 7 contacts brought is in the address book, with the links "
              "between them and their mailing addresses. Import the file again to bring in the rest.");
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

} // namespace
