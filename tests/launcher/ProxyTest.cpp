// The launcher's decision and its migration steps, over real books (current
// layout, legacy layout, a legacy book with a view named VLPROFILES) and
// stub editions: shell scripts that record their folder and arguments and
// end with the exit code a case chooses. The stub VelmoraV6 ends the
// migration as the real one does once its import is whole: it moves the
// name of main.ini's MigrationTarget to Database.

#include "../legacy/LegacyTestBook.h"
#include "Proxy.h"
#include "ScriptedPrompter.h"
#include "Startup.h"

#include "settings/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The launcher reads VelmoraV5's status for a cancelled export.
static_assert(kExportCancelledExit == legacy::ExportCancelled);

enum class TBook { None, Current, Legacy, LegacyWithView };

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        programs = root.path() + QStringLiteral("/programs/");
        // A blank in the working directory's name: it reaches the editions whole.
        work = root.path() + QStringLiteral("/my books");
        QDir().mkpath(programs + QStringLiteral("Dataset/data"));
        QDir().mkpath(work + QStringLiteral("/data"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_DATASET_DIR) + QStringLiteral("/data/default.fdb"),
                                programs + kProxyTemplateDatabase));
        before = QDir::currentPath();
        QDir::setCurrent(work);
    }
    void TearDown() override { QDir::setCurrent(before); }

    // A stub edition: appends "name|folder|[arg][arg]" to the log; V5 writes
    // the file named after exportall when asked to, V6 ends the migration
    // unless told that its import was not whole.
    void WriteStub(const char* name, int exitCode, bool writesExport = false, bool importWhole = true) {
        const QString path = programs + QString::fromLatin1(name);
        QFile stub(path);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        QByteArray text = "#!/bin/sh\n{ printf '%s|%s|' '" + QByteArray(name) + "' \"$(pwd)\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >> '" +
                          Log().toUtf8() + "'\n";
        if (writesExport) text += "printf '<Velmora/>' > \"$2\"\n";
        if (importWhole && QByteArray(name) == "VelmoraV6")
            text += "t=$(sed -n 's/^MigrationTarget=//p' main.ini 2>/dev/null)\n"
                    "[ -n \"$t\" ] && sed -i -e \"s|^Database=.*|Database=$t|\" -e '/^MigrationTarget=/d' main.ini\n";
        text += "exit " + QByteArray::number(exitCode) + "\n";
        stub.write(text);
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Log() const { return root.path() + QStringLiteral("/calls.log"); }
    QStringList Calls() const {
        QFile log(Log());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The book at path, and main.ini naming it by databaseValue (and a
    // migration's target, when one is given).
    void MakeBook(TBook kind, const QString& path, const QString& databaseValue, const QString& target = {}) {
        if (kind == TBook::None) return;
        QDir().mkpath(QFileInfo(path).path());
        const QString source = kind == TBook::Current ? QStringLiteral(VELMORA_EMPTY_DB) : EmptyLegacyBookPath();
        ASSERT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (kind == TBook::LegacyWithView) {
            TDataModAbstract dm;
            dm.SetDatabase(path);
            dm.OpenConnection();
            dm.ExecSql(QStringLiteral("create view VLPROFILES (Id) as select 1 from rdb$database"));
            dm.Disconnect();
        }
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("; the book of this folder\n[General]\nDatabase=" + databaseValue.toUtf8() + "\nDemoDatabase=demo.fdb\n");
        if (!target.isEmpty()) ini.write("MigrationTarget=" + target.toUtf8() + "\n");
    }
    QByteArray MainIni() const {
        QFile ini(work + QStringLiteral("/main.ini"));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }

    QTemporaryDir root;
    QString programs, work, before;
};

TEST_F(ProxyTest, DecidesBetweenStartingAndMigratingAndStopsWhereAStepFails) {
    const QString exportFile = QStringLiteral("[exportall][%1/All Contacts.xml]");
    struct Case {
        const char* what;
        TBook book;
        bool absolute;          // main.ini names the book by a path outside the working directory
        QString firstArgument;
        int v5Exit = 0;
        bool v5Writes = true;
        bool staleExport = false;   // an "All Contacts.xml" of an earlier run lies there
        bool templateThere = true;
        int existingCopy = 0;       // 0 none, else the answer to the question about replacing it
        bool v5There = true;
        int status;
        QStringList calls;          // "name|[args]" (the folder is always the working directory)
        bool repointed;             // main.ini names the copy afterwards
        const char* message;        // held by the last message shown; empty: none shown
        bool importWhole = true;    // VelmoraV6 read every contact in
        bool cutOffBefore = false;  // an earlier migration was cut off: main.ini names its copy as the target
        const char* first = "";     // held by the first message
        bool otherCopy = false;     // a copy of Velmora runs in the session
        bool ended = false;         // a termination request came before the run
    };
    const QString v6Import = QStringLiteral("VelmoraV6|[updatedbwithxml]");
    // The export reads the copy the check was made on ({copy}: beside the book).
    const QString v5Export = QStringLiteral("VelmoraV5|") + exportFile.arg(work) + QStringLiteral("[changedb][{copy}]");
    const Case cases[] = {
        {"a current book starts VelmoraV6 in its folder", TBook::Current, false, {}, 0, true, false, true, 0, true,
         ProxyDone, {QStringLiteral("VelmoraV6|[changedir][%1]").arg(work)}, false, ""},
        {"createaddressbook is passed through", TBook::None, false, "createaddressbook", 0, true, false, true, 0, true,
         ProxyDone, {QStringLiteral("VelmoraV6|[createaddressbook]")}, false, ""},
        {"CreateAddressBook is not the switch", TBook::Current, false, "CreateAddressBook", 0, true, false, true, 0,
         true, ProxyDone, {QStringLiteral("VelmoraV6|[changedir][%1]").arg(work)}, false, ""},
        {"no main.ini ends silently", TBook::None, false, {}, 0, true, false, true, 0, true, ProxyNotConnected, {},
         false, ""},
        {"a legacy book is migrated", TBook::Legacy, false, {}, 0, true, false, true, 0, true, ProxyDone,
         {v5Export, v6Import}, true, "data in XML will be imported"},
        {"a view named VLPROFILES is a legacy book", TBook::LegacyWithView, false, {}, 0, true, false, true, 0, true,
         ProxyDone, {v5Export, v6Import}, true, "data in XML will be imported"},
        {"a book elsewhere gets its copy beside it", TBook::Legacy, true, {}, 0, true, false, true, 0, true, ProxyDone,
         {v5Export, v6Import}, true, "data in XML will be imported"},
        {"the export fails", TBook::Legacy, false, {}, 3, false, false, true, 0, true, ProxyExportFailed, {v5Export},
         false, "exit code 3"},
        {"the export ends well but the file is missing", TBook::Legacy, false, {}, 0, false, false, true, 0, true,
         ProxyExportFailed, {v5Export}, false, "wrote no file"},
        {"only an old export file lies there", TBook::Legacy, false, {}, 0, false, true, true, 0, true,
         ProxyExportFailed, {v5Export}, false, "wrote no file"},
        {"the copy fails (no empty book shipped)", TBook::Legacy, false, {}, 0, true, false, false, 0, true,
         ProxyCopyFailed, {v5Export}, false, "Something wrong."},
        {"an existing copy is kept when the user says No", TBook::Legacy, false, {}, 0, true, false, true, mrNo, true,
         ProxyCopyFailed, {v5Export}, false, "already exists"},
        {"an existing copy is replaced after Yes", TBook::Legacy, false, {}, 0, true, false, true, mrYes, true,
         ProxyDone, {v5Export, v6Import}, true, "data in XML will be imported"},
        {"VelmoraV5 missing changes nothing", TBook::Legacy, false, {}, 0, true, false, true, 0, false,
         ProxyStartFailed, {}, false, "is missing"},
        // main.ini names the copy as the target only: the old book stays the book.
        {"an import that is not whole leaves the old book named", TBook::Legacy, false, {}, 0, true, false, true, 0,
         true, ProxyImportFailed, {v5Export, v6Import}, false, "data in XML will be imported", false},
        {"a migration cut off earlier is done again, its copy replaced unasked", TBook::Legacy, false, {}, 0, true,
         false, true, 1, true, ProxyDone, {v5Export, v6Import}, true, "data in XML will be imported", true, true,
         "An earlier migration of this address book was cut off"},
        {"a book elsewhere, cut off earlier, is done again", TBook::Legacy, true, {}, 0, true, false, true, 1, true,
         ProxyDone, {v5Export, v6Import}, true, "data in XML will be imported", true, true, "It is done again"},
        // VelmoraV5's exit status for a cancelled export is said as such.
        {"the export is cancelled in VelmoraV5's window", TBook::Legacy, false, {}, kExportCancelledExit, false, false,
         true, 0, true, ProxyExportCancelled, {v5Export}, false,
         "The export was cancelled in the window of VelmoraV5, so the address book is not migrated."},
        // The migration's VelmoraV6 would hand over to the running copy: nothing starts.
        {"a copy of Velmora runs in the session", TBook::Legacy, false, {}, 0, true, false, true, 0, true,
         ProxyOtherCopyRuns, {}, false, "Close VelmoraV5 first", true, false, "Velmora is already running", true},
        {"a termination request before the first message", TBook::Legacy, false, {}, 0, true, false, true, 0, true,
         ProxyEnded, {}, false, "", true, false, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(work).removeRecursively();
        QDir().mkpath(work + QStringLiteral("/data"));
        QDir::setCurrent(work);
        QDir(root.path() + QStringLiteral("/store")).removeRecursively();
        QFile::remove(Log());
        const QString book = c.absolute ? root.path() + QStringLiteral("/store/old.fdb") : work + QStringLiteral("/data/contacts.fdb");
        const QString copy = QFileInfo(book).path() + u'/' + kProxyNewDatabase;
        // main.ini names the copy as it named the book: in data/ by its bare name.
        const QString copyNamed = c.absolute ? copy : kProxyNewDatabase;
        MakeBook(c.book, book, c.absolute ? book : QStringLiteral("contacts.fdb"), c.cutOffBefore ? copyNamed : QString());
        QFile::remove(programs + QStringLiteral("VelmoraV5"));
        if (c.v5There) WriteStub("VelmoraV5", c.v5Exit, c.v5Writes);
        WriteStub("VelmoraV6", 0, false, c.importWhole);
        const QString exported = work + QStringLiteral("/All Contacts.xml");
        if (c.staleExport) {
            QFile old(exported);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("<Velmora/>");
            old.flush();
            old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        }
        if (!c.templateThere) QFile::rename(programs + kProxyTemplateDatabase, programs + QStringLiteral("elsewhere.fdb"));
        if (c.existingCopy) {
            QFile existing(copy);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("an earlier copy");
        }
        const QByteArray iniBefore = MainIni();
        QByteArray bookBefore;
        if (QFile file(book); file.open(QIODevice::ReadOnly)) bookBefore = file.readAll();

        TScriptedPrompter prompter;
        if (c.existingCopy && !c.cutOffBefore) prompter.Buttons << mrOk << c.existingCopy;
        TProxy proxy(programs);
        proxy.OtherCopyRuns = [&c] { return c.otherCopy; };
        if (c.ended) proxy.RequestEnd(SIGTERM);
        const QStringList arguments = c.firstArgument.isEmpty() ? QStringList() : QStringList{c.firstArgument};
        EXPECT_EQ(proxy.LauncherMain(arguments), c.status);
        // createaddressbook and a current book start without waiting.
        for (int i = 0; i < 50 && Calls().size() < c.calls.size(); ++i) QThread::msleep(100);

        QStringList expected;
        const QString copyOfBook = QFileInfo(book).path() + QStringLiteral("/.velmora-check-*/") + QFileInfo(book).fileName();
        for (const QString& call : c.calls)
            expected << call.section(u'|', 0, 0) + u'|' + work + u'|' + QString(call.section(u'|', 1)).replace("{copy}", copyOfBook);
        static const QRegularExpression checkFolder(QStringLiteral("/\\.velmora-check-[^/]+/"));
        EXPECT_EQ(Calls().join(u'\n').replace(checkFolder, QStringLiteral("/.velmora-check-*/")).toStdString(),
                  expected.join(u'\n').toStdString());
        // The old book is read from a copy, which is gone again: its file is as it was.
        if (c.book != TBook::None) {
            QFile file(book);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll() == bookBefore) << "the book's file changed";
            EXPECT_TRUE(QDir(QFileInfo(book).path()).entryList({QStringLiteral(".velmora-check-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
        }
        const TIniFile ini(work + QStringLiteral("/main.ini"));
        if (c.repointed) {
            EXPECT_EQ(ini.ReadString("General", "Database", {}).toStdString(), copyNamed.toStdString());
            EXPECT_FALSE(ini.ValueExists("General", "MigrationTarget"));
            QFile made(copy), shipped(programs + kProxyTemplateDatabase);
            ASSERT_TRUE(made.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
            EXPECT_TRUE(made.readAll() == shipped.readAll());
            EXPECT_TRUE(MainIni().startsWith("; the book of this folder\n[General]\n"));
            EXPECT_TRUE(MainIni().contains("DemoDatabase=demo.fdb"));
        } else if (c.calls.contains(v6Import)) {
            // VelmoraV6 was started on the copy, but main.ini still names the old book.
            EXPECT_EQ(ini.ReadString("General", "Database", {}).toStdString(), "contacts.fdb");
            EXPECT_EQ(ini.ReadString("General", "MigrationTarget", {}).toStdString(), copyNamed.toStdString());
        } else {
            EXPECT_EQ(MainIni(), iniBefore);
        }
        if (c.existingCopy == mrNo) {
            QFile kept(copy);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "an earlier copy");
        }
        EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".part")));
        if (c.book != TBook::None) { EXPECT_TRUE(QFile::exists(book)); }
        if (*c.message)
            EXPECT_TRUE(!prompter.Messages.isEmpty() && prompter.Messages.last().contains(QLatin1String(c.message)))
                << prompter.Messages.join(u'\n').toStdString();
        else
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(prompter.Messages.value(0).contains(QLatin1String(c.first)))
            << prompter.Messages.join(u'\n').toStdString();
        if (c.book == TBook::Legacy && !c.cutOffBefore) {
            EXPECT_FALSE(prompter.Messages.join(u'\n').contains("cut off")) << prompter.Messages.join(u'\n').toStdString();
        }
        if (!c.templateThere) QFile::rename(programs + QStringLiteral("elsewhere.fdb"), programs + kProxyTemplateDatabase);
    }
}

// A second launcher started in the folder while a migration runs there
// (the first holds its lock) changes nothing and says so; once the first
// is done, or died, the next one migrates.
TEST_F(ProxyTest, ASecondLauncherInTheFolderWaitsForTheFirstsMigration) {
    MakeBook(TBook::Legacy, work + QStringLiteral("/data/contacts.fdb"), QStringLiteral("contacts.fdb"));
    WriteStub("VelmoraV5", 0, true);
    WriteStub("VelmoraV6", 0);
    const QByteArray iniBefore = MainIni();
    {
        QLockFile first(work + QStringLiteral("/.velmora-proxy.lock"));
        ASSERT_TRUE(first.tryLock(0));
        TScriptedPrompter prompter;
        EXPECT_EQ(TProxy(programs).LauncherMain({}), ProxyOtherCopyRuns);
        EXPECT_TRUE(Calls().isEmpty());
        EXPECT_EQ(MainIni(), iniBefore);
        ASSERT_FALSE(prompter.Messages.isEmpty());
        EXPECT_TRUE(prompter.Messages.last().contains("Another VelmoraProxy is migrating")) << prompter.Messages.last().toStdString();
    }
    TScriptedPrompter prompter;
    EXPECT_EQ(TProxy(programs).LauncherMain({}), ProxyDone);
    EXPECT_EQ(Calls().size(), 2);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/.velmora-proxy.lock")));
}

TEST_F(ProxyTest, ASecondRunAfterTheMigrationStartsTheCurrentEditionDirectly) {
    MakeBook(TBook::Legacy, work + QStringLiteral("/data/contacts.fdb"), QStringLiteral("contacts.fdb"));
    WriteStub("VelmoraV5", 0, true);
    WriteStub("VelmoraV6", 0);
    TScriptedPrompter prompter;
    ASSERT_EQ(TProxy(programs).LauncherMain({}), ProxyDone);
    ASSERT_EQ(Calls().size(), 2);
    EXPECT_EQ(prompter.Messages.size(), 2);
    ASSERT_EQ(TProxy(programs).LauncherMain({}), ProxyDone);
    for (int i = 0; i < 50 && Calls().size() < 3; ++i) QThread::msleep(100);
    EXPECT_EQ(Calls().value(2).toStdString(), QStringLiteral("VelmoraV6|%1|[changedir][%1]").arg(work).toStdString());
    EXPECT_EQ(prompter.Messages.size(), 2);
}

} // namespace
