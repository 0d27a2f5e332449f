// Reads a file of 10,000 contacts into a fresh address book, beside the floor
// of the same statements prepared once in one transaction, and prints the
// ratio of the two rates; then reads a file of 50,000 contacts and prints
// how much the contacts around the 50,000th cost beside those around the
// 1,000th, in time and in CPU time (the process's, the database engine's
// threads with it, and of that the kernel's share and the page faults): each
// the median of ten blocks of 200 contacts around it; and the same of its
// floor, the statements it sent replayed on a fresh book, without and with
// the savepoint around each contact.
//   velmora_bench_xmlimport [ROUNDS] [--growth-only]
// Under callgrind (valgrind --tool=callgrind --instr-atstart=no), the growth
// collects only the 200 contacts after the 1,000th and after the 49,000th,
// of the import and of its floors, each dumped apart ("import 1000", ...),
// so that the instructions per contact can be told apart by library.
// With VELMORA_BENCH_WITHOUT_WORDS set, the growing book keeps neither the
// words nor the endings of the digits.

#include "BenchBook.h"
#include "ImportBench.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/ContactXmlBase.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
// Callgrind's markers cost nothing outside valgrind; without its header the
// windows are simply not marked.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const int kContacts = 10000;
const int kGrowthContacts = 50000;

// A file of persons and companies with sections, fields, categories and links.
void WriteContactsFile(const QString& path, int count) {
    TContactXMLBase base;
    TXmlNode contacts = base.GetXmlDocument()->DocumentElement().AppendElement("Contacts");
    for (int i = 0; i < count; ++i) {
        const bool company = i % 10 == 0;
        TXmlNode c = contacts.AppendElement("Contact");
        c.SetAttribute("Name", (company ? QStringLiteral("Company %1") : QStringLiteral("Person %1 Ünal")).arg(i));
        c.SetAttribute("IsCompany", company ? "1" : "0");
        if (!company) {
            c.SetAttribute("GivenName", QStringLiteral("Person %1").arg(i));
            c.SetAttribute("Surname", QStringLiteral("Ünal"));
        }
        c.AppendElement("Notes").SetText(QStringLiteral("Line one\nLine two of %1").arg(i));
        TXmlNode sections = c.AppendElement("Sections");
        for (const char* name : {"Home", "Work"}) {
            TXmlNode fields = sections.AppendElement("Section").SetAttribute("Name", name).AppendElement("Fields");
            fields.AppendElement("Field").SetAttribute("Name", "Phone").SetAttribute("Value", QString::number(5550000 + i));
            fields.AppendElement("Field").SetAttribute("Name", "Email").SetAttribute(
                "Value", QStringLiteral("p%1@example.org").arg(i));
            fields.AppendElement("Field").SetAttribute("Name", "City").SetAttribute("Value", "Springfield");
        }
        c.AppendElement("Categories").AppendElement("Category").SetAttribute(
            "Name", company ? QStringLiteral("Suppliers/") : QStringLiteral("Friends/Group %1/").arg(i % 20));
        if (!company)
            c.AppendElement("Companies").AppendElement("Company").SetAttribute("Name", QStringLiteral("Company %1").arg(i / 10 * 10)).SetAttribute("Relat", "works at");
    }
    base.SaveToFile(path);
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}


// The cost of one contact at points of a growing book: the time and CPU time
// between the end of each contact and the next, in blocks of 200 contacts
// (one commit each); at a point, the median of the ten blocks around it, so
// that a moment when other work takes the machine does not count as the
// book's growth.
struct TGrowth {
    std::vector<double> Wall, Cpu;   // at the end of each contact
    std::vector<double> Sys, Faults; // the kernel's share of the CPU time, and the page faults
    static constexpr int kBlock = 200;
    // The median per contact of a running total over the ten blocks around contact.
    double PerContact(const std::vector<double>& total, int contact) const {
        const int last = int(total.size()) - 1;
        const int from = std::clamp(contact - 5 * kBlock, 0, std::max(0, last - 10 * kBlock));
        std::vector<double> blocks;
        for (int b = from; b + kBlock <= last && blocks.size() < 10; b += kBlock)
            blocks.push_back((total[b + kBlock] - total[b]) / kBlock);
        return Median(blocks);
    }
    std::pair<double, double> Around(int contact) const { return {PerContact(Wall, contact), PerContact(Cpu, contact)}; }
    // " (system x ms, y page faults)" around contact.
    QByteArray KernelNote(int contact) const {
        return QByteArray(" (system ") + QByteArray::number(PerContact(Sys, contact) * 1e3, 'f', 2) + " ms, " +
               QByteArray::number(PerContact(Faults, contact), 'f', 1) + " page faults)";
    }
};

// Under callgrind, the instructions of the contacts in the windows only:
// Mark runs after each contact, counted from 1.
class TCallgrindWindows {
public:
    explicit TCallgrindWindows(const char* what) : what_(what) {}
    void Mark(int contact) {
        if (!RUNNING_ON_VALGRIND) return;
        for (const int at : kAt) {
            if (contact == at) {
                CALLGRIND_ZERO_STATS;
                CALLGRIND_START_INSTRUMENTATION;
            } else if (contact == at + kWindow) {
                CALLGRIND_STOP_INSTRUMENTATION;
                const QByteArray name = QByteArray(what_) + ' ' + QByteArray::number(at);
                CALLGRIND_DUMP_STATS_AT(name.constData());
            }
        }
    }
    static constexpr int kAt[] = {1000, 49000};
    static constexpr int kWindow = 200;

private:
    const char* what_;
};

// The rounds of the import of 10,000 contacts beside its floor.
void Rounds(const QTemporaryDir& dir, const QString& file, int rounds) {
    std::vector<TImportStatement> trace;
    XmlImportSeconds(kContacts, FreshImportDatabase(dir, 0, "trace"), file, &trace);
    std::printf("statements the import sends: %zu (%.1f a contact)\n", trace.size(), double(trace.size()) / kContacts);
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const double import = XmlImportSeconds(kContacts, FreshImportDatabase(dir, round, "import"), file);
        const double floor = ReplaySeconds(FreshImportDatabase(dir, round, "floor"), trace);
        std::printf("round %d: import %.0f contacts/s, floor %.0f contacts/s\n", round, kContacts / import,
                    kContacts / floor);
        std::fflush(stdout);
        ratios.push_back(floor / import);
    }
    std::printf("peak memory: %ld KiB\n", PeakMemoryKiB());
    ReportRatio("xml_import_vs_floor", ratios, " (target >= 0.7)");
    std::fflush(stdout);
}

// One import of 50,000 contacts into a fresh book: what the contacts cost
// as it grows.
void Growth(const QTemporaryDir& dir, const QString& growthFile) {
    const QString db = FreshImportDatabase(dir, 0, "growth");
    if (!qEnvironmentVariableIsEmpty("VELMORA_BENCH_WITHOUT_WORDS")) {
        // What the words and the endings of the digits cost as the book grows.
        OnBenchConnection(db, QStringLiteral("bench-schema"), [](QSqlDatabase& connection) {
            for (const char* sql : {"drop trigger SectionFields_Suffixes", "drop trigger SectionFields_Words",
                                    "drop trigger People_Words"}) {
                QSqlQuery q(connection);
                if (!q.exec(QString::fromLatin1(sql))) throw std::runtime_error(q.lastError().text().toStdString());
            }
        });
        std::printf("without the words of the values and names and the endings of the digits\n");
    }
    TGrowth growth;
    std::vector<TImportStatement> trace;
    QElapsedTimer clock;
    clock.start();
    double cpu0 = ProcessCpuSeconds();
    TCallgrindWindows importWindows("import"), floorWindows("floor");
    const auto mark = [&](TGrowth& into, TCallgrindWindows& windows) {
        into.Wall.push_back(double(clock.nsecsElapsed()) / 1e9);
        into.Cpu.push_back(ProcessCpuSeconds() - cpu0);
        into.Sys.push_back(SystemSeconds());
        into.Faults.push_back(PageFaults());
        windows.Mark(int(into.Wall.size()));
    };
    const double all = XmlImportSeconds(kGrowthContacts, db, growthFile, nullptr, [&] { mark(growth, importWindows); });
    for (const int at : {1000, 10000, 25000, 49000}) {
        const auto [wall, cpu] = growth.Around(at);
        std::printf("around contact %d: %.2f ms a contact, CPU %.2f ms%s\n", at, wall * 1e3, cpu * 1e3,
                    growth.KernelNote(at).constData());
    }
    std::printf("%d contacts in %.0f s, links and mailing addresses after the last contact %.1f s\n",
                kGrowthContacts, all, all - growth.Wall.back());
    const auto first = growth.Around(1000), last = growth.Around(49000);
    std::printf("ratio xml_import_50000th_vs_1000th = %.3f, CPU %.3f (target <= 1.2)\n", last.first / first.first,
                last.second / first.second);
    // The statements for the floors come from an untimed import of the same
    // file on a fresh book, which sends the same statements with the same
    // ids. Kept during the timed import, the trace (about a million
    // statements with their values) would spread the program's heap with
    // allocations the program itself never keeps, and its contacts would
    // pay for it in cache misses as the heap grows.
    XmlImportSeconds(kGrowthContacts, FreshImportDatabase(dir, 0, "growth-trace"), growthFile, &trace);
    // The floor as the book grows: the same statements, each contact's
    // timed alike, on a fresh book; what the engine's own work grows by.
    TGrowth floor;
    const QString floorDb = FreshImportDatabase(dir, 0, "growth-floor");
    clock.restart();
    cpu0 = ProcessCpuSeconds();
    ReplaySeconds(floorDb, trace, kCommitGroupContacts, [&] { mark(floor, floorWindows); });
    for (const int at : {1000, 10000, 25000, 49000}) {
        const auto [wall, cpu] = floor.Around(at);
        std::printf("floor around contact %d: %.2f ms a contact, CPU %.2f ms%s\n", at, wall * 1e3, cpu * 1e3,
                    floor.KernelNote(at).constData());
    }
    const auto floorFirst = floor.Around(1000), floorLast = floor.Around(49000);
    std::printf("ratio floor_50000th_vs_1000th = %.3f, CPU %.3f\n", floorLast.first / floorFirst.first,
                floorLast.second / floorFirst.second);
    // The same with the savepoint that keeps each contact whole: what the
    // engine's share of the import grows by.
    TGrowth kept;
    TCallgrindWindows keptWindows("floor with savepoints");
    clock.restart();
    cpu0 = ProcessCpuSeconds();
    ReplaySeconds(FreshImportDatabase(dir, 0, "growth-floor-savepoints"), trace, kCommitGroupContacts,
                  [&] { mark(kept, keptWindows); }, true);
    for (const int at : {1000, 10000, 25000, 49000}) {
        const auto [wall, cpu] = kept.Around(at);
        std::printf("floor with savepoints around contact %d: %.2f ms a contact, CPU %.2f ms%s\n", at, wall * 1e3,
                    cpu * 1e3, kept.KernelNote(at).constData());
    }
    const auto keptFirst = kept.Around(1000), keptLast = kept.Around(49000);
    std::printf("ratio floor_with_savepoints_50000th_vs_1000th = %.3f, CPU %.3f\n", keptLast.first / keptFirst.first,
                keptLast.second / keptFirst.second);
    // The program's own share: the import's CPU beside that of its statements.
    std::printf("import CPU beyond its statements: %.3f ms a contact around the 1000th, %.3f ms around the 49000th\n",
                (first.second - keptFirst.second) * 1e3, (last.second - keptLast.second) * 1e3);
}

} // namespace

// Rounds of the import and its floor taking turns, each on a fresh book;
// the ratio is the median of the rounds' ratios of the rates. Then the
// growing book.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool growthOnly = argc > 2 && std::strcmp(argv[2], "--growth-only") == 0;
    QTemporaryDir dir;
    const QString file = dir.filePath("contacts.xml"), growthFile = dir.filePath("growth.xml");
    WriteContactsFile(file, kContacts);
    WriteContactsFile(growthFile, kGrowthContacts);
    return RunImportBench("velmora_bench_xmlimport", dir, [&] {
        if (!growthOnly) Rounds(dir, file, rounds);
        Growth(dir, growthFile);
    });
}

