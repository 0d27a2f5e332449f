// exportall as the launcher and a user wait for it: the legacy program,
// VelmoraV5, started with exportall on books of 20,000 and 100,000 contacts
// (those of velmora_bench_xmlwriter: sections, map fields, links,
// categories), timed as a whole process from its start to its end, beside
// the floor of the same run: gbak -b of the same book, the engine's own
// backup, which reads every table whole and writes it to a file. The two
// take turns, after a round of both that warms the caches; every round's
// figures are printed, with each process's processor time and its peak
// memory, and the ratio of the export to the backup (target at most 3).
// The current edition has no exportall: its whole-book export is the
// menu's, whose writer velmora_bench_xmlwriter measures.
//   velmora_bench_exportall [ROUNDS] [--sizes 20000,100000]   (run pinned: taskset -c 0,1)
#include "BenchBook.h"
#include "XmlWriterBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct TRun {
    double Wall = 0;    // seconds from the start to the end of the process
    double Cpu = 0;     // its processor time, user and system
    long PeakMb = 0;    // the most memory it held
};

// Runs program with the arguments (a list, no shell) in env; raises unless
// it ends with 0.
TRun RunProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : arguments) args.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    for (const QString& v : env.toStringList()) vars.push_back(v.toStdString());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()); error != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::to_string(error));
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + args[0]);
    TRun run;
    run.Wall = double(timer.nsecsElapsed()) / 1e9;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.PeakMb = usage.ru_maxrss / 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed with status " + std::to_string(status));
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    std::vector<int> sizes{20000, 100000};
    ReadRoundsAndSizes(argc, argv, rounds, sizes);
    const QString program = QStringLiteral(VELMORA_V5);
    const QString gbak = QStringLiteral("gbak");
    QTemporaryDir dir;
    // A home of its own, so that no running copy of the program and no
    // settings of the user's take part.
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    for (const int count : sizes) {
        const QString work = dir.filePath(QStringLiteral("book-%1").arg(count));
        QDir().mkpath(work);
        const QString book = work + QStringLiteral("/book.fdb");
        if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_LEGACY_DB), book))
            throw std::runtime_error("cannot copy the empty database");
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
        FillBook(book, count, true);
        const QString file = work + QStringLiteral("/all contacts.xml");
        const QString backup = work + QStringLiteral("/book.fbk");
        const QStringList exportAll{QStringLiteral("changedir"), work, QStringLiteral("changedb"), book,
                                    QStringLiteral("exportall"), file};
        std::printf("exportall of %d contacts (VelmoraV5), beside gbak -b of the book:\n", count);
        std::vector<double> ratios, exports, backups;
        for (int r = 0; r <= rounds; ++r) {
            QFile::remove(backup);
            const TRun floor = RunProcess(gbak, {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                 book, backup},
                                          env);
            const TRun exported = RunProcess(program, exportAll, env);
            if (!QFileInfo::exists(file)) throw std::runtime_error("exportall wrote no file");
            if (r == 0) continue;
            exports.push_back(exported.Wall);
            backups.push_back(floor.Wall);
            ratios.push_back(exported.Wall / floor.Wall);
            std::printf("  round %d: exportall %.3f s (processor %.3f s, at most %ld MB), gbak -b %.3f s (processor "
                        "%.3f s, at most %ld MB), exportall over gbak %.2f\n",
                        r, exported.Wall, exported.Cpu, exported.PeakMb, floor.Wall, floor.Cpu, floor.PeakMb,
                        ratios.back());
            std::fflush(stdout);
        }
        std::printf("  median: exportall %.3f s (%.1f us a contact, %.1f MB written), gbak -b %.3f s (%.1f MB)\n",
                    Median(exports), 1e6 * Median(exports) / count, double(QFileInfo(file).size()) / 1e6,
                    Median(backups), double(QFileInfo(backup).size()) / 1e6);
        ReportRatio(QStringLiteral("exportall_over_gbak_%1").arg(count).toUtf8().constData(), ratios,
                    " (target <= 3)");
        QFile::remove(file);
        QFile::remove(backup);
        QFile::remove(book);
    }
    return 0;
}
