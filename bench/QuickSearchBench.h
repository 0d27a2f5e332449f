#pragma once
// What the quick search benchmarks share: the texts typed, a book's file
// put out of the system's file cache, a child process that types into a
// book it has just opened and one that reads the floors, and the report of
// the rounds.
//
// A round of a mode runs two new processes on the book, each after the
// book's pages were dropped from the system's file cache: the typist opens
// the book as the program does and types the mode's texts at once, a
// character at a time from the second, into the window (the first pass: the
// book just opened), then types them again (the second pass: warm), the
// floor of each warm keystroke read after it on the same connection; the
// floor reader opens the book with the same page cache and reads the floors
// of the same keystrokes in the same order (the floor of the book just
// opened). A floor is the least work a keystroke needs, written here apart
// from the program's statements: the read through the index of the text
// that gives as many hits as the window listed, in any order (see the
// benchmark's FloorOf). Each child prints one line per keystroke:
//   K <pass> <text> <ms> <hits> <more>    (pass: "open" or "warm"; more: 1 while hits are left to read)
//   F <pass> <text> <ms> <whole ms> <way in>
// with tabs between.

#include "BenchBook.h"
#include "db/DataAbstract.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Prints the page cache the engine gave the open book (the program sizes
// it, see db/PageCache.h).
inline void ReportPageCache(TDataModAbstract& dm) {
    const auto q = dm.OpenQuery(QStringLiteral("select mon$page_buffers, mon$page_size from mon$database"));
    const qint64 pages = q->Fields(0).AsLargeInt(), size = q->Fields(1).AsLargeInt();
    std::printf("page cache of the book: %lld pages of %lld KB (%.0f MB)\n", qlonglong(pages), qlonglong(size / 1024),
                double(pages * size) / 1048576.0);
}

struct TMode {
    const char* Name;
    int Mode;   // TFmQuickSearch's; -1 for the people list's search by name
    std::vector<QString> Typed;
};

// Each text typed a character at a time: the first keystrokes find many
// hits, the last ones few.
inline std::vector<TMode> QuickSearchModes() {
    return {
        {"phone", 1, {QStringLiteral("7946012"), QStringLiteral("4401"), QStringLiteral("(207) 7946-01")}},
        {"any_field", 0, {QStringLiteral("person4711"), QStringLiteral("Mill Lane 47"), QString::fromUtf8("München")}},
        {"email", 2, {QStringLiteral("person4711"), QStringLiteral("@example.o")}},
        {"address", 3, {QStringLiteral("Mill Lane 47"), QString::fromUtf8("Kraków")}},
    };
}

// The mode of that name among modes.
inline const TMode& ModeNamed(const std::vector<TMode>& modes, const QString& name) {
    for (const TMode& mode : modes)
        if (name == QLatin1String(mode.Name)) return mode;
    throw std::runtime_error("no such mode");
}

// The keystrokes of a mode: each text a character at a time from the second.
inline std::vector<QString> Keystrokes(const TMode& mode) {
    std::vector<QString> keys;
    for (const QString& typed : mode.Typed)
        for (qsizetype length = 2; length <= typed.size(); ++length) keys.push_back(typed.left(length));
    return keys;
}

// The contact of the book whose name comes last in the order of the names,
// and among the last ids: "Zoë Tanaka 99938" in a book of 100,000 (given
// name i % 16 == 2, surname (i / 16) % 15 == 6, the greatest such i within
// the book whose decimal starts with the highest digit). Its number is
// typed as the phone mode's "late" text: a walk down the names meets its
// only hit last.
inline int LateContact(int persons) {
    int best = 0;
    QString bestText;
    for (int i = persons; i >= 1 && i > persons - 2000000; --i) {
        if (i % 16 != 2 || (i / 16) % 15 != 6) continue;
        const QString text = QString::number(i);
        if (best == 0 || text > bestText) {
            best = i;
            bestText = text;
        }
        if (bestText.startsWith(u'9') && text.size() < bestText.size()) break;
    }
    return best;
}

// The share (0 to 1) of the file's pages in the system's file cache.
inline double CachedShare(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    double share = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = sysconf(_SC_PAGESIZE);
            const std::size_t pages = (std::size_t(st.st_size) + std::size_t(page) - 1) / std::size_t(page);
            std::vector<unsigned char> in(pages);
            if (mincore(map, std::size_t(st.st_size), in.data()) == 0)
                share = double(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) /
                        double(pages);
            munmap(map, std::size_t(st.st_size));
        }
    }
    ::close(fd);
    return share;
}

// Puts the book's pages out of the system's file cache (they are written
// out first, so that the cache may let them go): the next process that
// opens the book reads it from the disk, as after a restart of the machine.
inline void DropFromFileCache(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open the book to drop its pages");
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// One keystroke as the children report it.
struct TKeystroke {
    QString Text;
    double Ms = 0;        // the keystroke (legacy: until its first hit was shown)
    double WholeMs = 0;   // legacy: until the list was whole
    int Hits = 0;
    bool More = false;
    double Floor = 0;        // the floor's time (legacy: until its first row)
    double FloorWhole = 0;   // legacy: until its last row
    int FloorChoice = 0;     // which of the floor's ways in
};

// The keystrokes of one pass of one child run, in their order.
using TPass = std::vector<TKeystroke>;

// Prints one child's line.
inline void PrintKeystroke(const char* pass, const QString& text, double ms, int hits, bool more, double wholeMs = 0) {
    std::printf("K\t%s\t%s\t%.3f\t%d\t%d\t%.3f\n", pass, text.toUtf8().constData(), ms, hits, more ? 1 : 0, wholeMs);
    std::fflush(stdout);
}
inline void PrintFloor(const char* pass, const QString& text, double ms, double wholeMs = 0, int choice = 0) {
    std::printf("F\t%s\t%s\t%.3f\t%.3f\t%d\n", pass, text.toUtf8().constData(), ms, wholeMs, choice);
    std::fflush(stdout);
}

// Runs this program again with args and takes in the keystrokes and the
// floors it prints, by pass; its other lines are printed as they are.
inline std::map<std::string, TPass> RunChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted(60000)) throw std::runtime_error("the child did not start");
    QByteArray out;
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    out += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the child failed: " + args.join(u' ').toStdString() + "\n" + out.toStdString());
    std::map<std::string, TPass> passes;
    std::map<std::string, std::size_t> floors;   // the next keystroke of a pass to take a floor
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 7 && f[0] == "K") {
            TKeystroke k;
            k.Text = QString::fromUtf8(f[2]);
            k.Ms = f[3].toDouble();
            k.Hits = f[4].toInt();
            k.More = f[5] == "1";
            k.WholeMs = f[6].toDouble();
            passes[f[1].toStdString()].push_back(k);
        } else if (f.size() >= 5 && f[0] == "F") {
            TPass& pass = passes[f[1].toStdString()];
            std::size_t& next = floors[f[1].toStdString()];
            // A floor read apart comes in a pass of its own, keystroke by keystroke.
            if (next >= pass.size()) pass.push_back({QString::fromUtf8(f[2])});
            pass[next].Floor = f[3].toDouble();
            pass[next].FloorWhole = f[4].toDouble();
            if (f.size() >= 6) pass[next].FloorChoice = f[5].toInt();
            ++next;
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    return passes;
}

// One round of a mode on the book: the typist ("--type" BOOK MODE PERSONS)
// and the floor reader ("--floors" with the same and then floorArgs of what
// the typist printed), each in a process of its own started after the
// book's pages left the file cache; the passes, with the floors of the
// book just opened put beside its keystrokes.
inline std::map<std::string, TPass> ColdRound(
    const QString& path, const TMode& mode, int persons,
    const std::function<QStringList(std::map<std::string, TPass>&)>& floorArgs = {}) {
    const QStringList args{path, QString::fromLatin1(mode.Name), QString::number(persons)};
    DropFromFileCache(path);
    const double cached = CachedShare(path);
    std::map<std::string, TPass> passes = RunChild(QStringList{QStringLiteral("--type")} + args);
    const QStringList more = floorArgs ? floorArgs(passes) : QStringList();
    DropFromFileCache(path);
    std::map<std::string, TPass> floors = RunChild(QStringList{QStringLiteral("--floors")} + args + more);
    TPass& open = passes["open"];
    const TPass& openFloors = floors["open"];
    for (std::size_t i = 0; i < open.size() && i < openFloors.size(); ++i) {
        open[i].Floor = openFloors[i].Floor;
        open[i].FloorWhole = openFloors[i].FloorWhole;
    }
    std::printf("%s: %.1f%% of the book's file in the file cache when the typist started\n", mode.Name, cached * 100);
    return passes;
}

// A prepared read on a connection of the registry, timed as the user waits:
// from the values bound until firstRows rows were read (0: every row), and
// until the last row with readAll.
class TTimedRead {
public:
    explicit TTimedRead(QString connection) : connection_(std::move(connection)) {}
    // The milliseconds until the first row (or firstRows rows) and, with
    // whole, until the last; read, the rows read.
    double Run(const QString& sql, const QVariantList& params, int firstRows, double* whole = nullptr,
               int* read = nullptr) {
        auto& q = prepared_[sql];
        if (!q) {
            q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
            q->setForwardOnly(true);
            if (!q->prepare(sql)) throw std::runtime_error(q->lastError().text().toStdString() + "\n" + sql.toStdString());
        }
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
        if (!q->exec()) throw std::runtime_error(q->lastError().text().toStdString());
        const int columns = q->record().count();
        double first = -1;
        int rows = 0;
        while ((whole || firstRows <= 0 || rows < firstRows) && q->next()) {
            for (int c = 0; c < columns; ++c) (void)q->value(c).toString();
            ++rows;
            if (first < 0 && (firstRows <= 0 ? rows == 1 : rows == firstRows)) first = double(timer.nsecsElapsed()) / 1e6;
        }
        const double end = double(timer.nsecsElapsed()) / 1e6;
        q->finish();
        if (read) *read = rows;
        if (whole) *whole = end;
        return first < 0 ? end : first;
    }
    void Clear() { prepared_.clear(); }

private:
    QString connection_;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

// The figures of one pass of a round of a mode.
struct TPassFigures {
    double P90 = 0, Slowest = 0, FloorP90 = 0, FloorSlowest = 0, Ratio = 0;
    double WholeP90 = 0, WholeSlowest = 0, FloorWholeP90 = 0, WholeRatio = 0;   // legacy
    std::size_t Keystrokes = 0;
};

inline double Slowest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

inline TPassFigures PassFigures(const TPass& pass) {
    std::vector<double> ms, floors, whole, floorWhole;
    for (const TKeystroke& k : pass) {
        ms.push_back(k.Ms);
        floors.push_back(k.Floor);
        whole.push_back(k.WholeMs);
        floorWhole.push_back(k.FloorWhole);
    }
    TPassFigures f;
    f.Keystrokes = pass.size();
    f.P90 = Percentile(ms, 0.9);
    f.Slowest = Slowest(ms);
    f.FloorP90 = Percentile(floors, 0.9);
    f.FloorSlowest = Slowest(floors);
    f.Ratio = f.FloorP90 > 0 ? f.P90 / f.FloorP90 : 0;
    f.WholeP90 = Percentile(whole, 0.9);
    f.WholeSlowest = Slowest(whole);
    f.FloorWholeP90 = Percentile(floorWhole, 0.9);
    f.WholeRatio = f.FloorWholeP90 > 0 ? f.WholeP90 / f.FloorWholeP90 : 0;
    return f;
}

// One figure over the rounds: its median and range, as "12.3 (10.1-15.0)".
inline std::string SpreadText(const std::vector<TPassFigures>& rounds, double TPassFigures::*field,
                              const char* format = "%.1f") {
    std::vector<double> v;
    for (const TPassFigures& r : rounds) v.push_back(r.*field);
    if (v.empty()) return "-";
    char median[32], low[32], high[32], text[112];
    std::snprintf(median, sizeof median, format, Median(v));
    std::snprintf(low, sizeof low, format, *std::min_element(v.begin(), v.end()));
    std::snprintf(high, sizeof high, format, *std::max_element(v.begin(), v.end()));
    std::snprintf(text, sizeof text, "%s (%s-%s)", median, low, high);
    return text;
}

// Every keystroke of a pass with its floor, as a line each.
inline void PrintPass(const char* prefix, const char* mode, const char* pass, std::size_t round, const TPass& keys,
                      bool legacy) {
    for (const TKeystroke& k : keys) {
        if (legacy)
            std::printf("%s%s %s round %zu '%s': %d%s hits, first hit %.1f ms, whole %.1f ms; floor first row %.1f ms, "
                        "last row %.1f ms\n",
                        prefix, mode, pass, round, qPrintable(k.Text), k.Hits, k.More ? "+" : "", k.Ms, k.WholeMs,
                        k.Floor, k.FloorWhole);
        else
            std::printf("%s%s %s round %zu '%s': %d%s hits listed, keystroke %.1f ms, floor %.1f ms\n", prefix, mode,
                        pass, round, qPrintable(k.Text), k.Hits, k.More ? "+" : "", k.Ms, k.Floor);
    }
}

// The figures of one pass (e.g. "open") of a mode over its rounds: each
// round's, then the median and range over them, each beside its floor and
// as a ratio; "ratio <name> = ..." for the ratio of the 90th percentiles.
inline void ReportPass(const char* prefix, const char* mode, const char* pass, const std::vector<TPass>& rounds,
                       const char* ratioName, const char* targets, bool legacy) {
    std::vector<TPassFigures> figures;
    for (const TPass& keys : rounds) figures.push_back(PassFigures(keys));
    for (std::size_t r = 0; r < figures.size(); ++r) {
        const TPassFigures& f = figures[r];
        if (legacy)
            std::printf("%s%s %s round %zu over %zu keystrokes: first hit p90 %.1f ms, slowest %.1f ms, floor p90 %.1f "
                        "ms, ratio %.2f; whole p90 %.1f ms, slowest %.1f ms, floor p90 %.1f ms, ratio %.2f\n",
                        prefix, mode, pass, r + 1, f.Keystrokes, f.P90, f.Slowest, f.FloorP90, f.Ratio, f.WholeP90,
                        f.WholeSlowest, f.FloorWholeP90, f.WholeRatio);
        else
            std::printf("%s%s %s round %zu over %zu keystrokes: p90 %.1f ms, slowest %.1f ms, floor p90 %.1f ms, floor "
                        "slowest %.1f ms, ratio %.2f\n",
                        prefix, mode, pass, r + 1, f.Keystrokes, f.P90, f.Slowest, f.FloorP90, f.FloorSlowest, f.Ratio);
    }
    if (legacy)
        std::printf("%s%s %s: first hit p90 %s ms, slowest %s ms, floor p90 %s ms; whole p90 %s ms, slowest %s ms, floor "
                    "p90 %s ms (%s); median (range) over %zu rounds\n",
                    prefix, mode, pass, SpreadText(figures, &TPassFigures::P90).c_str(),
                    SpreadText(figures, &TPassFigures::Slowest).c_str(),
                    SpreadText(figures, &TPassFigures::FloorP90).c_str(),
                    SpreadText(figures, &TPassFigures::WholeP90).c_str(),
                    SpreadText(figures, &TPassFigures::WholeSlowest).c_str(),
                    SpreadText(figures, &TPassFigures::FloorWholeP90).c_str(), targets, figures.size());
    else
        std::printf("%s%s %s: p90 %s ms, slowest %s ms, floor p90 %s ms, floor slowest %s ms (%s); median (range) over "
                    "%zu rounds\n",
                    prefix, mode, pass, SpreadText(figures, &TPassFigures::P90).c_str(),
                    SpreadText(figures, &TPassFigures::Slowest).c_str(),
                    SpreadText(figures, &TPassFigures::FloorP90).c_str(),
                    SpreadText(figures, &TPassFigures::FloorSlowest).c_str(), targets, figures.size());
    std::vector<double> ratios;
    for (const TPassFigures& f : figures)
        if (f.FloorP90 > 0) ratios.push_back(f.Ratio);
    ReportRatio(ratioName, ratios, " (the keystroke's p90 over its floor's p90)");
    if (legacy) {
        std::vector<double> whole;
        for (const TPassFigures& f : figures)
            if (f.FloorWholeP90 > 0) whole.push_back(f.WholeRatio);
        ReportRatio((std::string(ratioName) + "_whole").c_str(), whole, " (the whole list's p90 over its floor's p90)");
    }
    std::fflush(stdout);
}

// Whether the mode is measured: every one, or those VELMORA_BENCH_MODES
// names (e.g. "phone,email").
inline bool Measured(const char* mode) {
    const QString modes = qEnvironmentVariable("VELMORA_BENCH_MODES");
    return modes.isEmpty() || modes.split(u',', Qt::SkipEmptyParts).contains(QLatin1String(mode));
}

// Round after round of a mode, each round's passes printed as they come
// (PrintPass); by pass, the keystrokes of every round.
template <class TRound>
std::map<std::string, std::vector<TPass>> Rounds(const char* edition, const TMode& mode, int rounds,
                                                 const TRound& round, bool legacy) {
    std::map<std::string, std::vector<TPass>> passes;
    for (int n = 1; n <= rounds; ++n)
        for (auto& [pass, keys] : round()) {
            PrintPass(edition, mode.Name, pass.c_str(), std::size_t(n), keys, legacy);
            passes[pass].push_back(keys);
        }
    return passes;
}

// The modes of the quick search, with the phone mode's "late" number: that
// of the late contact, read by lateNumber (its id bound).
inline std::vector<TMode> ModesWithLateNumber(const QString& path, int persons, const QString& lateNumber) {
    std::vector<TMode> modes = QuickSearchModes();
    QString late;
    OnBenchConnection(path, QStringLiteral("bench-late"), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        ExecBound(q, lateNumber, {qint64(LateContact(persons))});
        if (q.next()) late = q.value(0).toString();
    });
    if (!late.isEmpty()) modes.push_back({"phone_late", 1, {late}});
    return modes;
}
