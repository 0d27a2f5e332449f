#pragma once
// What the quick search benchmarks share: the keystroke in the window, the
// idle turn after it, the floor beside them and the texts typed.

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

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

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
// as far as the window read it: a walk in name order for its first rows
// (firstRows), any other whole. The milliseconds; no statement: 0.
class TFloor {
public:
    explicit TFloor(QString connection) : connection_(std::move(connection)) {}
    double Run(const std::vector<TSent>& sent, int firstRows, bool every = false) {
        std::vector<const TSent*> answers;
        for (const TSent& statement : sent)
            if (!Chooses(statement)) answers.push_back(&statement);
        if (answers.empty()) return 0;
        if (!every) answers.erase(answers.begin(), answers.end() - 1);
        double ms = 0;
        for (const TSent* answer : answers) ms += Read(*answer, firstRows);
        return ms;
    }
    void Clear() { prepared_.clear(); }

private:
    double Read(const TSent& answer, int firstRows) {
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
        for (int count = 0; (!walk || count < firstRows) && q->next(); ++count)
            for (int c = 0; c < columns; ++c) (void)q->value(c).toString();
        q->finish();
        return double(timer.nsecsElapsed()) / 1e6;
    }
    QString connection_;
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


// The times of one mode: each keystroke's, its floor's (keystrokes that sent
// a statement), each one's ratio to its floor, and the idle turns after those
// that left hits to read.
struct TModeTimes {
    std::vector<double> Times, Floors, Ratios, Idle;
};

// Types the mode's texts into a quick search window over the searches, a
// character at a time from the second on, rounds times after a round that
// warms the caches; prints each keystroke. every: the floor replays every
// statement that read hits (see TFloor).
inline TModeTimes TypeInMode(TDataModAbstract& dm, IContactSearches& searches, IContactLists& lists,
                             const TMode& mode, int rounds, TFloor& floor, bool every) {
    TModeTimes t;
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
                std::printf("%s '%s': %d%s hits listed, floor %.1f ms, keystroke %.1f ms", mode.Name,
                            qPrintable(text), hits, more ? "+" : "", bare, ms);
                if (more) std::printf(", next idle turn %.1f ms", turn);
                std::printf("\n");
                t.Times.push_back(ms);
                // A text that searches what the hits listed were searched for
                // sends nothing: it has no floor.
                if (bare > 0) {
                    t.Floors.push_back(bare);
                    t.Ratios.push_back(ms / bare);
                } else {
                    std::printf("  (the hits listed kept, no statement sent)\n");
                }
                if (more) t.Idle.push_back(turn);
            }
        }
    }
    std::fflush(stdout);
    return t;
}
