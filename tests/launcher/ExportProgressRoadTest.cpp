// The migration's export as a user sees it: VelmoraProxy on a desktop of
// its own (Xvfb, openbox) in the working directory of a legacy book of
// 20,000 contacts, its messages answered with the keyboard. While VelmoraV5
// exports the book, its progress window ("Export") is on the screen; closing
// it cancels the export, which leaves no file, and the launcher says so with
// main.ini naming the old book. Run again, the export runs through and its
// file holds every contact. VELMORA_ROAD_SHOTS=<folder> keeps screenshots.
//
// The progress window shows once the export has run for a second, and a
// book of this size is written in less on a fast machine: the test slows
// VelmoraV5 down, as a machine many times slower would run it, by stopping
// it (SIGSTOP) and letting it go on (SIGCONT) for a few milliseconds at a
// time; while it is stopped, the test looks for the window.

#include "../legacy/LegacyTestBook.h"
#include "LauncherOnDesktop.h"
#include "ProgramRun.h"
#include "Proxy.h"

#include "base/XmlDom.h"
#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

constexpr int kContacts = 20000;

// A legacy book of kContacts persons, each with a home section of two fields.
void MakeBook(const QString& path) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.ExecSql(QStringLiteral(
                   "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                   "insert into People (Id, FullName, GivenName, Surname, Initial, IsCompany) values "
                   "(:i, 'Person ' || :i, 'Person', :i, 'P', 0); "
                   "insert into Sections (PeopleId, Name, OrderNo) values (:i, 'Home', 1); "
                   "insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                   "(:i, 'Home', 'Phone', '555 ' || :i, 1); "
                   "insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values "
                   "(:i, 'Home', 'Email', 'person' || :i || '@example.org', 2); "
                   "i = i + 1; end end")
                   .arg(kContacts));
    dm.Disconnect();
}

class ExportProgressRoad : public TDesktopSession {
protected:
    // Starts VelmoraProxy in the working directory and answers its first message.
    bool StartTheMigration() {
        if (!StartLauncherOnDesktop(program, env, work)) return false;
        return AnswerMessage("migration-announced");
    }
    // The launcher's message (its window is titled Velmora) answered with Return.
    bool AnswerMessage(const char* shot) {
        QStringList boxes;
        if (!WaitFor([&] { return !(boxes = Windows(QStringLiteral("Velmora"))).isEmpty(); }, 60000)) return false;
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), boxes.first()});
        Shot(shot);
        Keys(QStringLiteral("Return"));
        return WaitFor([&] { return Windows(QStringLiteral("Velmora")).isEmpty(); }, 10000);
    }
    // The VelmoraV5 that the launcher started; 0 until there is one.
    qint64 Exporter() {
        for (const qint64 pid : DescendantsOf(program.processId()))
            if (ProcessName(pid) == QLatin1String("VelmoraV5")) return pid;
        return 0;
    }
    // VelmoraV5 slowed down until its progress window is up; the window,
    // with VelmoraV5 stopped, or empty when it ended without one.
    QString SlowedUntilTheProgressShows(qint64 exporter) {
        for (int turn = 0; turn < 20000; ++turn) {
            ::kill(pid_t(exporter), SIGSTOP);
            const QStringList shown = Windows(QStringLiteral("Export"));
            if (!shown.isEmpty()) return shown.first();
            if (ProcessName(exporter).isEmpty()) return {};
            // Stopped for most of each turn, however fast the machine looks
            // for the window: on an idle one the export ran through first.
            QThread::msleep(9);
            ::kill(pid_t(exporter), SIGCONT);
            QThread::msleep(3);
        }
        return {};
    }
    // VelmoraV5 let go on, slowed down, for a while (time to paint its
    // window), then stopped again; false when it ended meanwhile.
    bool SlowedFor(qint64 exporter, int millis) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < millis) {
            ::kill(pid_t(exporter), SIGCONT);
            QThread::msleep(2);
            ::kill(pid_t(exporter), SIGSTOP);
            QThread::msleep(10);
        }
        return !ProcessName(exporter).isEmpty();
    }

    QString work;
};

TEST_F(ExportProgressRoad, TheExportShowsItsProgressAndItsCancelLeavesTheOldBookNamed) {
    work = Path("Book");
    QDir().mkpath(work + QStringLiteral("/data"));
    MakeBook(work + QStringLiteral("/data/contacts.fdb"));
    if (HasFatalFailure()) return;
    {
        QFile ini(work + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nDatabase=contacts.fdb\n");
    }
    const QString exported = work + u'/' + kProxyExportFile;

    ASSERT_TRUE(StartTheMigration()) << program.readAll().toStdString();
    qint64 exporter = 0;
    ASSERT_TRUE(WaitFor([&] { return (exporter = Exporter()) != 0; }, 30000)) << "VelmoraV5 was not started";
    const QString window = SlowedUntilTheProgressShows(exporter);
    ASSERT_FALSE(window.isEmpty()) << "no progress window while the export ran";
    const QRect shown = Geometry(window);
    EXPECT_GT(shown.width(), 100);
    EXPECT_GT(shown.height(), 40);
    ASSERT_TRUE(SlowedFor(exporter, 600)) << "the export ended before its window was painted";
    Shot("export-progress");
    // Closing the window is its Cancel: it goes to VelmoraV5 as soon as it runs again.
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    Keys(QStringLiteral("alt+F4"));
    ::kill(pid_t(exporter), SIGCONT);
    ASSERT_TRUE(WaitFor([&] { return ProcessName(exporter).isEmpty(); }, 60000));
    // The launcher says that the export was cancelled, and that nothing changed, and ends.
    EXPECT_TRUE(AnswerMessage("export-cancelled"));
    ASSERT_TRUE(program.waitForFinished(30000));
    const QByteArray said = program.readAll();
    EXPECT_EQ(program.exitCode(), int(ProxyExportCancelled)) << said.toStdString();
    EXPECT_TRUE(said.contains("The export was cancelled in the window of VelmoraV5")) << said.toStdString();
    EXPECT_TRUE(said.contains("main.ini still names the old address book")) << said.toStdString();
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_FALSE(QFile::exists(exported + QStringLiteral(".part")));
    EXPECT_EQ(TIniFile(work + QStringLiteral("/main.ini")).ReadString("General", "Database", {}).toStdString(),
              "contacts.fdb");

    // Again, without Cancel: the whole book in the file, then the import's announcement.
    ASSERT_TRUE(StartTheMigration());
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(exported); }, 120000)) << program.readAll().toStdString();
    QStringList boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = Windows(QStringLiteral("Velmora"))).isEmpty(); }, 60000));
    Shot("import-announced");
    const TXmlDocument file = TXmlDocument::ParseFile(exported);
    EXPECT_EQ(file.DocumentElement().FirstChild(QStringLiteral("Contacts")).Children().size(), kContacts);
    KillTree(program.processId());
    program.waitForFinished(5000);
}

} // namespace
