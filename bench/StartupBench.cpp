// How long the start-up takes to the mapped main window on a book of
// 100,000 persons beside the same on an empty book, rounds taking turns.
//   velmora_bench_startup [ROUNDS]     (offscreen unless QT_QPA_PLATFORM is set)
#include "BenchBook.h"
#include "main/FormMain.h"
#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kContacts = 100000;

// One start on the book's folder; the milliseconds to the mapped main window.
double StartOnce(const QString& folder) {
    TStartupHooks hooks;
    hooks.InstallPrompter = false;
    hooks.InstanceName = QStringLiteral("velmora-bench-startup-") + QString::number(QCoreApplication::applicationPid());
    TFmMain* shown = nullptr;
    double ms = -1;
    QElapsedTimer timer;
    double beforeShow = 0, afterShow = 0;
    hooks.BeforeShow = [&](TFmMain& main) {
        shown = &main;
        beforeShow = double(timer.nsecsElapsed()) / 1e6;
    };
    hooks.RunMessageLoop = [&] {
        afterShow = double(timer.nsecsElapsed()) / 1e6;
        QElapsedTimer wait;
        wait.start();
        while (shown && !(shown->windowHandle() && shown->windowHandle()->isExposed()) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        ms = double(timer.nsecsElapsed()) / 1e6;
        // The list fills after the window maps: let it, then close.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        if (shown) shown->close();
        return 0;
    };
    timer.start();
    if (RunVelmoraV6({QStringLiteral("changedir"), folder}, hooks) != 0 || ms < 0)
        throw std::runtime_error("the start-up failed");
    std::printf("  to show %.1f ms, shown %.1f ms, mapped %.1f ms\n", beforeShow, afterShow, ms);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir root;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, (root.path() + u'/' + QLatin1String(name)).toUtf8());
    const QString empty = root.path() + QStringLiteral("/empty"), big = root.path() + QStringLiteral("/big");
    int result = 0;
    try {
        for (const QString& folder : {empty, big}) {
            QDir().mkpath(folder);
            StartOnce(folder);   // the first start gives the folder its address book
        }
        FillBenchBook(big + QStringLiteral("/data/default.fdb"), kContacts);
        StartOnce(empty);
        StartOnce(big);
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            const double e = StartOnce(empty);
            const double b = StartOnce(big);
            std::printf("round %d: empty book %.1f ms, %d persons %.1f ms\n", round, e, kContacts, b);
            std::fflush(stdout);
            ratios.push_back(b / e);
        }
        std::printf("ratio startup_big_vs_empty = %.3f (target <= 1.5)\n", Median(ratios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_startup: %s\n", e.what());
        result = 1;
    }
    return result;
}
