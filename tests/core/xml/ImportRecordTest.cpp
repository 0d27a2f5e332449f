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
#include <QProcess>
#include <QTemporaryDir>

namespace {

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

} // namespace
