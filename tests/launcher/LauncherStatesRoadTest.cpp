// VelmoraProxy on a desktop of its own (Xvfb, openbox), in the working
// directory of a legacy book, its messages and those of the programs it
// starts answered with the keyboard: the states in which it does not migrate
// are said in a box, and leave the folder as it was (SIGTERM while its first
// message is up, a working directory that cannot be written, VelmoraV5
// already open in the session); a migration whose new book lacks a contact
// (its photo cannot be written) asks before the new book is named, and keeps
// the old one named on No. The test's hand in each program only notes the
// texts of the boxes (VELMORA_HAND_WATCH), which the test reads.
// VELMORA_ROAD_SHOTS=<folder> keeps screenshots.

#include "../legacy/LegacyBookContents.h"
#include "../legacy/LegacyTestBook.h"
#include "LauncherOnDesktop.h"
#include "ProgramRun.h"
#include "Proxy.h"

#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

class LauncherStatesRoad : public TDesktopSession {
protected:
    void SetUp() override {
        TDesktopSession::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        work = Path("Book");
        book = work + QStringLiteral("/data/contacts.fdb");
        QDir().mkpath(work + QStringLiteral("/data"));
    }
    void TearDown() override {
        for (const QString& folder : std::as_const(frozen)) QProcess::execute(QStringLiteral("chattr"), {"-i", folder});
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(5000);
        }
        TDesktopSession::TearDown();
    }

    // The legacy book, named by main.ini: two persons, or the contacts of
    // legacy_book::FillBook (one of them with a photo).
    void MakeBook(bool withPhoto) {
        ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), book));
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        legacy::TGDm dm;
        dm.SetDatabase(book);
        dm.OpenConnection();
        dm.LoadCachedLists();
        if (withPhoto) {
            legacy_book::FillBook(dm, root.path());
        } else {
            for (const char* name : {"Ann Lee", "John Smith"}) {
                dm.CompanyMode = false;
                ASSERT_EQ(dm.CreateContact(QString::fromLatin1(name)), 0);
            }
        }
        dm.Disconnect();
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDatabase=contacts.fdb\n");
    }
    // What a run that changes nothing leaves as it was (the book's file
    // too, unless a program has it open).
    QByteArray Folder(bool withBook = true) const {
        QByteArray state = FileBytes(work + QStringLiteral("/main.ini")) + (withBook ? FileBytes(book) : QByteArray());
        for (const QString& name : QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            state += name.toUtf8() + '\n';
        for (const QString& name : QDir(work + QStringLiteral("/data")).entryList(QDir::Files)) state += name.toUtf8() + '\n';
        return state;
    }
    static QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcessEnvironment Watched() const {
        QProcessEnvironment watched = env;
        watched.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VELMORA_TEST_PLUGINS));
        watched.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("velmorahand"));
        watched.insert(QStringLiteral("VELMORA_HAND_LOG"), Path("boxes.log"));
        watched.insert(QStringLiteral("VELMORA_HAND_WATCH"), QStringLiteral("1"));
        return watched;
    }
    bool StartTheLauncher() {
        QFile::remove(Path("boxes.log"));
        return StartLauncherOnDesktop(program, Watched(), work);
    }
    // The texts of the boxes shown so far, "program<TAB>text" each.
    QStringList Seen() const {
        return QString::fromUtf8(FileBytes(Path("boxes.log"))).split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits for the next box (one more than seen) and gives its text.
    QString NextBox(qsizetype seen) {
        QStringList now;
        if (!WaitFor([&] { return (now = Seen()).size() > seen; }, 120000)) return {};
        QThread::msleep(500);
        return now.value(seen);
    }
    // The box up, answered with keys: the smallest window titled Velmora
    // (main windows have that title too) gets the keyboard.
    void Answer(const QString& keys, const char* shot) {
        QString box;
        int smallest = 0;
        for (const QString& id : Windows(QStringLiteral("Velmora"))) {
            const QRect r = Geometry(id);
            if (box.isEmpty() || r.width() * r.height() < smallest) box = id, smallest = r.width() * r.height();
        }
        if (box.isEmpty()) return;
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
        Shot(shot);
        Keys(keys);
    }
    // Answers each box with Return until one holds text, which keys answer;
    // then each later one with Return, and the main window of VelmoraV6
    // that stays up is closed (Alt+F4), until the launcher ends. The texts seen.
    QStringList RunThrough(const QString& text, const QString& keys, const char* shot) {
        bool asked = false;
        for (qsizetype seen = 0;;) {
            QElapsedTimer quiet;
            quiet.start();
            while (Seen().size() <= seen) {
                if (program.state() == QProcess::NotRunning || quiet.elapsed() > 180000) return Seen();
                if (asked && quiet.elapsed() > 8000) {
                    const QString main = MainWindow();
                    if (!main.isEmpty()) {
                        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
                        Keys(QStringLiteral("alt+F4"));
                    }
                    quiet.restart();
                }
                // The wait takes the launcher's end in, too.
                program.waitForFinished(100);
            }
            QThread::msleep(500);
            const bool that = !asked && Seen().value(seen).contains(text);
            asked = asked || that;
            Answer(that ? keys : QStringLiteral("Return"), that ? shot : "migration-box");
            ++seen;
        }
    }
    QString Ini(const char* key) const {
        return TIniFile(work + QStringLiteral("/main.ini")).ReadString("General", key, {});
    }

    QString work, book;
    QStringList frozen;
    QProcess other;
};

// SIGTERM while the launcher's first message is up, a working directory
// that cannot be written, VelmoraV5 open in the session: each is said (the
// request needs no words), the launcher ends at once with its own status,
// and the folder is as it was: no export, no copy, main.ini unchanged.
TEST_F(LauncherStatesRoad, EachStateThatStopsTheMigrationIsSaidAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeBook(false));
    struct Case {
        const char* what;
        std::function<bool()> before;   // false: the case cannot be made here (said)
        QString said;                   // the first box's text
        int status;
    } cases[] = {
        {"SIGTERM at the first message", [] { return true; }, "Current database is for Velmora v5 or below",
         ProxyEnded},
        {"a working directory that cannot be written",
         [&] {
             // Even root cannot write into an immutable folder.
             if (QProcess::execute(QStringLiteral("chattr"), {"+i", work}) != 0) return false;
             frozen << work;
             return true;
         },
         QStringLiteral("The address book cannot be migrated here: %1 cannot be written").arg(work), ProxyNotWritable},
        {"VelmoraV5 open in the session",
         [&] {
             other.setProcessEnvironment(env);
             other.setChildProcessModifier(ResetSignals);
             other.setProcessChannelMode(QProcess::MergedChannels);
             other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraV5"),
                         {QStringLiteral("changedir"), work});
             return other.waitForStarted(5000) &&
                    WaitFor([&] { return !Windows(QStringLiteral("Velmora")).isEmpty(); }, 30000);
         },
         "Velmora is already running in this session (VelmoraV5 or VelmoraV6). Close VelmoraV5 first",
         ProxyOtherCopyRuns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = Folder();
        if (!c.before()) {
            std::printf("skipped \"%s\": chattr cannot make a folder immutable here\n", c.what);
            continue;
        }
        // VelmoraV5 has written its own files by the time its window is up.
        const bool open = c.status == ProxyOtherCopyRuns;
        const QByteArray unchanged = Folder(!open);
        ASSERT_TRUE(StartTheLauncher());
        const QString first = NextBox(0);
        ASSERT_TRUE(first.contains(c.said)) << first.toStdString() << "\n" << program.readAll().toStdString();
        EXPECT_TRUE(first.contains("Nothing was changed") || c.status == ProxyEnded) << first.toStdString();
        QElapsedTimer clock;
        clock.start();
        if (c.status == ProxyEnded) {
            Shot("launcher-sigterm-at-its-first-message");
            program.terminate();
        } else {
            Answer(QStringLiteral("Return"), c.status == ProxyNotWritable ? "launcher-folder-not-writable"
                                                                          : "launcher-velmorav5-open");
        }
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_LT(clock.elapsed(), 3000);
        const QByteArray said = program.readAll();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(program.exitCode(), c.status) << said.toStdString();
        EXPECT_EQ(Seen().size(), 1) << Seen().join(u'\n').toStdString();
        EXPECT_TRUE(Folder(!open) == unchanged) << "the folder changed";
        if (open) {
            EXPECT_EQ(other.state(), QProcess::Running) << "VelmoraV5 stays open";
            other.terminate();
            ASSERT_TRUE(other.waitForFinished(20000));
            EXPECT_EQ(other.exitCode(), 0) << other.readAll().toStdString();
        }
        for (const QString& folder : std::as_const(frozen)) QProcess::execute(QStringLiteral("chattr"), {"-i", folder});
        frozen.clear();
        if (!open) EXPECT_TRUE(Folder() == before);
    }
}

// The folder for linked files is a plain file: the photo of one contact
// cannot be written, so the new book lacks that contact. VelmoraV6 names it
// and asks; No keeps the old book named (the next run migrates again), Yes
// makes the new book, without it, the book of the folder.
TEST_F(LauncherStatesRoad, ANewBookThatLacksAContactIsNamedOnlyWhenTheUserSaysSo) {
    ASSERT_NO_FATAL_FAILURE(MakeBook(true));
    {
        QFile blocker(work + QStringLiteral("/Files"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString question = QStringLiteral("1 contact(s) of the old address book did not arrive in the new address "
                                            "book defaultv6.fdb: \"%1\".")
                                 .arg(QString::fromUtf8("Zoë Ångström"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ASSERT_TRUE(StartTheLauncher());
        const QStringList seen = RunThrough(question, yes ? QStringLiteral("alt+y") : QStringLiteral("alt+n"),
                                            yes ? "migration-lacking-a-contact-yes" : "migration-lacking-a-contact-no");
        const QString all = seen.join(u'\n');
        const QByteArray said = program.readAll();
        ASSERT_TRUE(all.contains(question)) << all.toStdString() << "\n" << said.toStdString();
        // The summary said why, with the count of what was added.
        EXPECT_TRUE(all.contains("3 record(s) added;")) << all.toStdString();
        EXPECT_TRUE(all.contains("The folder for linked files cannot be written")) << all.toStdString();
        if (!yes) {
            EXPECT_EQ(program.exitCode(), ProxyImportFailed) << said.toStdString();
            EXPECT_TRUE(all.contains("The migration is not finished")) << all.toStdString();
            EXPECT_EQ(Ini("Database").toStdString(), "contacts.fdb");
            EXPECT_EQ(Ini("MigrationTarget").toStdString(), kProxyNewDatabase.toStdString());
        } else {
            EXPECT_TRUE(all.contains("It is done again from the start")) << all.toStdString();
            EXPECT_EQ(program.exitCode(), ProxyDone) << said.toStdString();
            EXPECT_EQ(Ini("Database").toStdString(), kProxyNewDatabase.toStdString());
            EXPECT_EQ(Ini("MigrationTarget").toStdString(), "");
        }
        // The old book is never changed.
        legacy::TGDm dm;
        dm.SetDatabase(book);
        ASSERT_TRUE(dm.Connect());
        EXPECT_EQ(legacy_book::Count(dm, "select count(*) from People", {}), 4);
        dm.Disconnect();
    }
}

} // namespace
