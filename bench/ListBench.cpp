// How long the people list takes for 100,000 contacts: the time from an
// empty window to its first paint beside the list's statement read bare, on
// the connection the window reads through, for the rows the window reads
// before it paints (its first chunk), and the heap the list holds, read
// whole, beside the raw (id, text) pairs.
//   velmora_bench_list [ROUNDS]     (offscreen unless QT_QPA_PLATFORM is set)
#include "BenchBook.h"
#include "lists/FormNav.h"
#include "data/DmG.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts = 100000;

// A fresh copy of the empty database with the contacts.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FillBenchBook(path, kContacts);
    return path;
}

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// Bytes of the heap in use, every arena.
double HeapBytes() { return double(mallinfo2().uordblks); }

// The list's statement read through the driver on the window's own open
// connection (the data module's), each row turned into the (id, text) pair
// the list keeps: its first rows (the floor of the first paint), or all of
// them; the milliseconds from the statement sent to the last row read.
double BareStatement(int rows, QList<TContactListRow>* keep) {
    const TContactListStatement st = GDm->Lookups().ListInCategory(false, 0);
    QSqlQuery q(QSqlDatabase::database(GDm->ConnectionName(), false));
    QElapsedTimer timer;
    timer.start();
    ExecBound(q, st.Rows, st.Params);
    QList<TContactListRow> read;
    while (read.size() < rows && q.next()) read.append({q.value(1).toString(), q.value(0).toLongLong()});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (read.size() != std::min(rows, kContacts)) throw std::runtime_error("wrong number of rows");
    if (keep) *keep = std::move(read);
    q.finish();
    return ms;
}

// The list window from nothing to its first paint; peak, when given, is the
// most heap it held above what was in use before, until read whole.
double FirstPaint(double* peak) {
    const double before = HeapBytes();
    double most = 0;
    QElapsedTimer timer;
    timer.start();
    auto list = std::make_unique<TFmNav>();
    list->SetDataSources(&GDm->Lookups(), &GDm->Writes());
    QObject::connect(list->LstPeople->Items(), &QAbstractItemModel::rowsInserted,
                     [&] { most = std::max(most, HeapBytes() - before); });
    list->resize(260, 600);
    list->ListByCategory(0);
    list->show();
    const QPixmap painted = list->grab();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (painted.isNull() || list->LstPeople->Count() == 0) throw std::runtime_error("nothing painted");
    if (list->LstPeople->Items()->Rows().size() != kContacts) throw std::runtime_error("wrong number of items");
    most = std::max(most, HeapBytes() - before);
    if (peak) *peak = most;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString path = MakeDatabase(dir);
    std::fprintf(stderr, "peak memory after filling the database: %.1f MiB\n", PeakMemoryMiB());
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(path);
    dm->OpenConnection();
    dm->SetLevelMask(1);
    GDm = dm.get();
    int result = 0;
    try {
        // A round of each warms the caches.
        BareStatement(TContactListModel::kFirstChunk, nullptr);
        FirstPaint(nullptr);
        std::vector<double> times, memory;
        for (int round = 1; round <= rounds; ++round) {
            const double bare = BareStatement(TContactListModel::kFirstChunk, nullptr);
            double peak = 0;
            const double paint = FirstPaint(&peak);
            // The pairs themselves, as the list keeps them.
            const double before = HeapBytes();
            QList<TContactListRow> pairs;
            const double whole = BareStatement(kContacts, &pairs);
            const double raw = HeapBytes() - before;
            std::printf("round %d: bare statement %.1f ms for the first %d rows (%.1f ms for all), first paint %.1f "
                        "ms; list peak %.1f MiB, raw pairs %.1f MiB\n",
                        round, bare, TContactListModel::kFirstChunk, whole, paint, peak / 1048576.0, raw / 1048576.0);
            std::fflush(stdout);
            times.push_back(paint / bare);
            memory.push_back(peak / raw);
        }
        ReportRatio("list_first_paint_vs_first_rows", times, " (target <= 1.5)");
        ReportRatio("list_memory_vs_raw_pairs", memory, " (target <= 1.2)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_list: %s\n", e.what());
        result = 1;
    }
    GDm = nullptr;
    dm->Disconnect();
    return result;
}
