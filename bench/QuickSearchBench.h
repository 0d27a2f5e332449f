#pragma once
// What the quick search benchmarks share: the keystroke in the window, the
// idle turn after it, the floor beside them and the texts typed.

#include "BenchBook.h"
#include "db/DataAbstract.h"
#include "data/IntfContactLists.h"
#include "data/IntfContactSearches.h"
#include "search/FormQuickSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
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

struct TSent {
    QString Sql;
    QVariantList Params;
};

// Whether the statement only chose the way to the hits: a count through an
// index, or a look at the system tables.
inline bool Chooses(const TSent& statement) {
    return statement.Sql.startsWith(QLatin1String("select count(")) || statement.Sql.contains(QLatin1String("RDB$"));
}

// The floor of a keystroke, on the connection the window reads through
// (connection: its name): by default the last statement the window sent that
// read hits (the bounded read, or the walk in name order when that met too
// many), which alone answers the keystroke; with every set, each statement
// that read hits, in turn. Each is prepared once and read through the driver
// as far as the window read it: a walk in name order until it gave its first
// hits (firstRows rows with a value; a contact walked past without a hit
// gives a row without one), or for walkRows rows when another statement
// read hits after it (the walk that came first and found too few), any other
// whole; with walkMs, a walk stops after that many milliseconds too, as the
// keystroke's walk of a large legacy book does. The milliseconds; no
// statement: 0.
class TFloor {
public:
    explicit TFloor(QString connection, int walkRows = 0, int walkMs = 0)
        : connection_(std::move(connection)), walkRows_(walkRows), walkMs_(walkMs) {}
    double Run(const std::vector<TSent>& sent, int firstRows, bool every = false) {
        std::vector<const TSent*> answers;
        for (const TSent& statement : sent)
            if (!Chooses(statement)) answers.push_back(&statement);
        if (answers.empty()) return 0;
        if (!every) answers.erase(answers.begin(), answers.end() - 1);
        double ms = 0;
        for (std::size_t i = 0; i < answers.size(); ++i)
            ms += Read(*answers[i], firstRows, i + 1 < answers.size() ? walkRows_ : 0);
        return ms;
    }
    void Clear() { prepared_.clear(); }

private:
    double Read(const TSent& answer, int firstRows, int walkRows) {
        const bool walk = answer.Sql.contains(QLatin1String(" order UNQ1_PEOPLE")) ||
                          answer.Sql.contains(QLatin1String(" order by "));
        auto& q = prepared_[answer.Sql];
        if (!q) {
            q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
            q->setForwardOnly(true);
            if (!q->prepare(answer.Sql)) throw std::runtime_error(q->lastError().text().toStdString());
        }
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < answer.Params.size(); ++i) q->bindValue(i, answer.Params[i]);
        if (!q->exec()) throw std::runtime_error(q->lastError().text().toStdString());
        const int columns = q->record().count();
        const auto walking = [&](int rows, int hits) {
            if (walkMs_ > 0 && timer.elapsed() >= walkMs_) return false;
            return walkRows > 0 ? rows < walkRows : hits < firstRows;
        };
        for (int hits = 0, rows = 0; (!walk || walking(rows, hits)) && q->next(); ++rows) {
            for (int c = 0; c < columns; ++c) (void)q->value(c).toString();
            if (columns < 3 || !q->isNull(2)) ++hits;
        }
        q->finish();
        return double(timer.nsecsElapsed()) / 1e6;
    }
    QString connection_;
    int walkRows_;
    int walkMs_;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

// One keystroke in the window: the text changes and the hits are listed;
// sent receives the statements the window sent for them.
inline double Keystroke(TDataModAbstract& dm, TFmQuickSearch& window, const QString& text, int* hits,
                        std::vector<TSent>* sent) {
    dm.OnStatement = [sent](const QString& sql, const SqlParams& params) { sent->push_back({sql, params}); };
    QElapsedTimer timer;
    timer.start();
    window.EdSearch->setText(text);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    dm.OnStatement = nullptr;
    if (hits) *hits = window.LstPeople->count();
    return ms;
}

// One idle turn of the window: the next hits are listed; 0 when none were left.
inline double IdleTurn(TFmQuickSearch& window) {
    if (!window.Reading()) return 0;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct TMode {
    const char* Name;
    int Mode;
    std::vector<const char*> Typed;
};

// Each text typed a character at a time: the first keystrokes find many
// hits, the last ones few.
inline const TMode kModes[] = {
    {"phone", TFmQuickSearch::Phone, {"7946012", "4401", "(207) 7946-01"}},
    {"any_field", TFmQuickSearch::AnyField, {"person4711", "Mill Lane 47", "München"}},
    {"email", TFmQuickSearch::Email, {"person4711", "@example.o"}},
    {"address", TFmQuickSearch::Address, {"Mill Lane 47", "Kraków"}},
};


// The times of one round of a mode: each keystroke's; those of the
// keystrokes that sent a statement, with their floors in the same order
// (one that sent none, its hits found among those before, takes about no
// time and has no floor); and the idle turns after those that left hits
// to read.
struct TModeTimes {
    std::vector<double> Times, Sent, Floors, Idle;
    // A keystroke of ms and its floor (0: it sent no statement).
    void Add(double ms, double floor) {
        Times.push_back(ms);
        if (floor <= 0) return;
        Sent.push_back(ms);
        Floors.push_back(floor);
    }
};

// Types the mode's texts into a quick search window over the searches, a
// character at a time from the second on, rounds times after a round that
// warms the caches; prints each keystroke of the first round measured. The
// times of each round measured. every: the floor replays every statement
// that read hits (see TFloor).
inline std::vector<TModeTimes> TypeInMode(TDataModAbstract& dm, IContactSearches& searches, IContactLists& lists,
                                          const TMode& mode, int rounds, TFloor& floor, bool every) {
    std::vector<TModeTimes> all(std::size_t(std::max(rounds, 0)));
    TFmQuickSearch window;
    window.SetDataSources(&searches, &lists);
    window.show();
    for (int round = 0; round <= rounds; ++round) {
        for (const char* typedText : mode.Typed) {
            const QString typed = QString::fromUtf8(typedText);
            window.StartSearch(mode.Mode);
            for (int length = 2; length <= typed.size(); ++length) {
                const QString text = typed.left(length);
                int hits = 0;
                std::vector<TSent> sent;
                const double ms = Keystroke(dm, window, text, &hits, &sent);
                const bool more = window.Reading();
                const double turn = IdleTurn(window);
                const double bare = floor.Run(sent, TFmQuickSearch::FirstHits, every);
                if (round == 0) continue;   // warms the caches
                TModeTimes& t = all[std::size_t(round - 1)];
                if (round == 1) {
                    std::printf("%s '%s': %d%s hits listed, floor %.1f ms, keystroke %.1f ms", mode.Name,
                                qPrintable(text), hits, more ? "+" : "", bare, ms);
                    if (more) std::printf(", next idle turn %.1f ms", turn);
                    // A text that searches what the hits listed were searched
                    // for sends nothing, and one typed on may be looked for
                    // among the hits before: no floor.
                    std::printf(bare > 0 ? "\n" : " (no statement sent)\n");
                }
                t.Add(ms, bare);
                if (more) t.Idle.push_back(turn);
            }
        }
    }
    std::fflush(stdout);
    return all;
}

// The figures of one round of a mode. P90, FloorP90 and Ratio are taken
// over the same keystrokes, those that sent a statement; AllP90 and Slowest
// over every keystroke, as the user meets them.
struct TRoundFigures {
    double P90 = 0, Slowest = 0, FloorP90 = 0, FloorSlowest = 0, IdleSlowest = 0, Ratio = 0, AllP90 = 0;
    std::size_t Keystrokes = 0, Sent = 0;
};

inline double Slowest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

inline TRoundFigures RoundFigures(const TModeTimes& t) {
    TRoundFigures f;
    f.P90 = Percentile(t.Sent, 0.9);
    f.AllP90 = Percentile(t.Times, 0.9);
    f.Slowest = Slowest(t.Times);
    f.FloorP90 = Percentile(t.Floors, 0.9);
    f.FloorSlowest = Slowest(t.Floors);
    f.IdleSlowest = Slowest(t.Idle);
    f.Keystrokes = t.Times.size();
    f.Sent = t.Sent.size();
    // A keystroke whose hits came from a few rows after a count has a floor
    // of a fraction of a millisecond: the ratio is that of the 90th
    // percentiles.
    f.Ratio = f.FloorP90 > 0 ? f.P90 / f.FloorP90 : 0;
    return f;
}

// One figure over the rounds: its median and range.
struct TSpread {
    double Median = 0, Low = 0, High = 0;
    std::size_t Rounds = 0;
};

inline TSpread Spread(const std::vector<TRoundFigures>& rounds, double TRoundFigures::*field) {
    std::vector<double> v;
    for (const TRoundFigures& r : rounds) v.push_back(r.*field);
    TSpread s;
    s.Rounds = v.size();
    if (v.empty()) return s;
    s.Median = Median(v);
    s.Low = *std::min_element(v.begin(), v.end());
    s.High = *std::max_element(v.begin(), v.end());
    return s;
}

// "12.3 (10.1-15.0)"
inline std::string SpreadText(const TSpread& s, const char* format = "%.1f") {
    char median[32], low[32], high[32], text[112];
    std::snprintf(median, sizeof median, format, s.Median);
    std::snprintf(low, sizeof low, format, s.Low);
    std::snprintf(high, sizeof high, format, s.High);
    std::snprintf(text, sizeof text, "%s (%s-%s)", median, low, high);
    return text;
}

// Prints a mode's figures, round by round and then over its rounds: over
// the keystrokes that sent a statement, their 90th percentile beside the
// floor's and their ratio; over every keystroke, the 90th percentile and the
// slowest against the targets; the slowest idle turn; and the ratio to the
// floor as "ratio <name> = ...". prefix goes before the figures' names ("",
// "legacy_").
inline std::vector<TRoundFigures> ReportMode(const char* prefix, const char* name, const std::vector<TModeTimes>& times,
                                             const char* ratioName, const char* targets) {
    std::vector<TRoundFigures> rounds;
    for (const TModeTimes& t : times) rounds.push_back(RoundFigures(t));
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const TRoundFigures& f = rounds[r];
        std::printf("%skeystroke_%s round %zu: over the %zu of %zu keystrokes that sent a statement p90 %.1f ms, floor "
                    "p90 %.1f ms, ratio %.2f; over all p90 %.1f ms, slowest %.1f ms",
                    prefix, name, r + 1, f.Sent, f.Keystrokes, f.P90, f.FloorP90, f.Ratio, f.AllP90, f.Slowest);
        if (!times[r].Idle.empty()) std::printf("; idle turn slowest %.1f ms", f.IdleSlowest);
        std::printf("\n");
    }
    std::printf("%skeystroke_%s over the keystrokes that sent a statement: p90 %s ms, floor p90 %s ms, floor slowest %s "
                "ms; over all keystrokes: p90 %s ms, slowest %s ms (%s); median (range) over %zu rounds\n",
                prefix, name, SpreadText(Spread(rounds, &TRoundFigures::P90)).c_str(),
                SpreadText(Spread(rounds, &TRoundFigures::FloorP90)).c_str(),
                SpreadText(Spread(rounds, &TRoundFigures::FloorSlowest)).c_str(),
                SpreadText(Spread(rounds, &TRoundFigures::AllP90)).c_str(),
                SpreadText(Spread(rounds, &TRoundFigures::Slowest)).c_str(), targets, rounds.size());
    bool idle = false;
    for (const TModeTimes& t : times) idle = idle || !t.Idle.empty();
    if (idle)
        std::printf("%sidle_turn_%s slowest %s ms (target <= 20 ms)\n", prefix, name,
                    SpreadText(Spread(rounds, &TRoundFigures::IdleSlowest)).c_str());
    std::vector<double> ratios;
    for (const TRoundFigures& r : rounds)
        if (r.FloorP90 > 0) ratios.push_back(r.Ratio);
    ReportRatio(ratioName, ratios,
                " (keystroke p90 over floor p90, both over the keystrokes that sent a statement; target <= 1.5)");
    std::fflush(stdout);
    return rounds;
}
