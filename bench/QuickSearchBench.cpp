// How long one keystroke of the quick search takes over 100,000 persons,
// each with a phone number and an e-mail address: the window's search from
// the changed text to the first hits listed, beside the bare statements the
// window runs for them (TContactLookups::QuickSearchStatements) read through
// the driver; and how long one idle turn that lists more hits takes.
//   velmora_bench_quicksearch [ROUNDS]     (offscreen unless QT_QPA_PLATFORM is set)
#include "BenchBook.h"
#include "lists/FormNav.h"
#include "search/FormQuickSearch.h"
#include "data/DmG.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts = 100000;

void Exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The persons, a section each with a phone number and an e-mail address, and
// the predefined fields that type them.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FillBenchBook(path, kContacts);
    OnBenchConnection(path, QStringLiteral("bench-fields"), [](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from PredefinedFields where FieldName in ('Phone', 'Email')"));
            Exec(q);
            q.prepare(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, "
                                     "MultiLine) values (?, ?, ?, 0, 0)"));
            for (auto [name, type] : {std::pair{"Phone", "phone"}, std::pair{"Email", "email"}}) {
                q.bindValue(0, QString::fromLatin1(name));
                q.bindValue(1, QString::fromLatin1(type));
                q.bindValue(2, QString::fromLatin1(type));
                Exec(q);
            }
            QSqlQuery section(db), field(db);
            section.prepare(QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (?, ?, "
                                           "'Home', '', 1)"));
            field.prepare(QStringLiteral("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, "
                                         "OrderNo) values (?, ?, ?, ?, ?)"));
            for (int i = 1; i <= kContacts; ++i) {
                section.bindValue(0, qint64(i));
                section.bindValue(1, qint64(i));
                Exec(section);
                // Numbers spread over the digits: "+44 (20) 7946-0123" and alike.
                const quint32 n = quint32(i) * 2654435761u;
                const QString phone = QStringLiteral("+%1 (%2) %3-%4")
                                          .arg(n % 90 + 10)
                                          .arg(n / 90 % 900 + 100)
                                          .arg(n / 81000 % 9000 + 1000)
                                          .arg(i % 10000, 4, 10, QLatin1Char('0'));
                const std::pair<const char*, QString> values[] = {
                    {"Phone", phone}, {"Email", QStringLiteral("person%1@example.org").arg(i)}};
                int order = 1;
                for (const auto& [name, value] : values) {
                    field.bindValue(0, qint64(i));
                    field.bindValue(1, qint64(i));
                    field.bindValue(2, QString::fromLatin1(name));
                    field.bindValue(3, value);
                    field.bindValue(4, order++);
                    Exec(field);
                }
            }
        }
        db.commit();
    });
    return path;
}

// The floor: the statements of the window's search on a connection of their
// own, read through the driver as far as the window reads them for its
// first hits (the bounded read, and the ordered one's first rows when the
// bounded one meets more hits than its bound); the milliseconds.
double BareSearch(const TQuickSearchStatements& statements, int firstRows) {
    double ms = 0;
    OnBenchConnection(GDm->DatabaseName, QStringLiteral("bench-floor"), [&](QSqlDatabase& db) {
        auto read = [&](const QString& sql, int max) {
            QSqlQuery q(db);
            ExecBound(q, sql, statements.Params);
            int count = 0;
            while (count < max && q.next()) {
                (void)q.value(1).toString();
                (void)q.value(2).toString();
                ++count;
            }
            return count;
        };
        QElapsedTimer timer;
        timer.start();
        if (read(statements.Bounded, TContactLookups::QuickSearchBound + 1) > TContactLookups::QuickSearchBound)
            read(statements.Ordered, firstRows);
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    return ms;
}

// One keystroke in the window: the text changes and the hits are listed.
double Keystroke(TFmQuickSearch& window, const QString& text, int* hits) {
    QElapsedTimer timer;
    timer.start();
    window.EdSearch->setText(text);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (hits) *hits = window.LstPeople->count();
    return ms;
}

// One idle turn of the window: the next hits are listed; 0 when none were left.
double IdleTurn(TFmQuickSearch& window) {
    if (!window.Reading()) return 0;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The floor of the list's name search: its statement read through the
// driver as far as the list reads it before it paints (the first chunk).
double BareListRead(const TContactListStatement& statement) {
    double ms = 0;
    OnBenchConnection(GDm->DatabaseName, QStringLiteral("bench-floor"), [&](QSqlDatabase& db) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(db);
        ExecBound(q, statement.Rows, statement.Params);
        for (int count = 0; count < TContactListModel::kFirstChunk && q.next(); ++count) (void)q.value(1).toString();
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    return ms;
}

// The people list's search by name, a character at a time from the second
// on (the first lists by initial): from the changed text to the first rows
// in the list, beside the bare statement.
void ListNameSearch(int rounds) {
    TFmNav list;
    list.SetDataSources(&GDm->Lookups(), &GDm->Writes());
    list.SetQuickSearchVisible(true);
    list.show();
    const QString typed = QStringLiteral("Dubois 4711");
    std::vector<double> ratios, times;
    for (int round = 0; round <= rounds; ++round) {
        for (int length = 2; length <= typed.size(); ++length) {
            const QString text = typed.left(length);
            const double bare = BareListRead(GDm->Lookups().ListByName(text, false));
            QElapsedTimer timer;
            timer.start();
            list.EdSearch->setText(text);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (round == 0) continue;   // warms the caches
            std::printf("name '%s': %d rows listed, bare statement %.1f ms, keystroke %.1f ms\n", qPrintable(text),
                        list.LstPeople->Count(), bare, ms);
            ratios.push_back(ms / bare);
            times.push_back(ms);
        }
        list.EdSearch->clear();
    }
    std::printf("keystroke_name median %.1f ms, slowest %.1f ms (aim <= 50 ms)\n", Median(times),
                *std::max_element(times.begin(), times.end()));
    std::printf("ratio quicksearch_name_vs_statement = %.3f (target <= 1.5)\n", Median(ratios));
    std::fflush(stdout);
}

struct TMode {
    const char* Name;
    int Mode;
    const char* Typed;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString path = MakeDatabase(dir);
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(path);
    dm->OpenConnection();
    dm->SetLevelMask(1);
    GDm = dm.get();
    // Each text typed a character at a time: the first keystrokes find many
    // hits, the last ones few.
    const TMode modes[] = {
        {"phone", TFmQuickSearch::Phone, "7946012"},
        {"any_field", TFmQuickSearch::AnyField, "person4711"},
        {"email", TFmQuickSearch::Email, "person4711"},
    };
    int result = 0;
    try {
        for (const TMode& mode : modes) {
            TFmQuickSearch window;
            window.SetDataSources(&GDm->Searches(), &GDm->Lookups());
            window.show();
            window.StartSearch(mode.Mode);
            const QString typed = QString::fromLatin1(mode.Typed);
            std::vector<double> ratios, times, idle;
            for (int round = 0; round <= rounds; ++round) {
                window.StartSearch(mode.Mode);
                // Each keystroke from the second character on searches.
                for (int length = 2; length <= typed.size(); ++length) {
                    const QString text = typed.left(length);
                    int hits = 0;
                    const double bare =
                        BareSearch(GDm->Lookups().QuickSearchStatements(mode.Mode, text), TFmQuickSearch::FirstHits);
                    const double window_ms = Keystroke(window, text, &hits);
                    const bool more = window.Reading();
                    const double turn = IdleTurn(window);
                    if (round == 0) continue;   // warms the caches
                    std::printf("%s '%s': %d%s hits listed, bare statements %.1f ms, keystroke %.1f ms", mode.Name,
                                qPrintable(text), hits, more ? "+" : "", bare, window_ms);
                    if (more) std::printf(", next idle turn %.1f ms", turn);
                    std::printf("\n");
                    ratios.push_back(window_ms / bare);
                    times.push_back(window_ms);
                    if (more) idle.push_back(turn);
                }
            }
            std::printf("keystroke_%s median %.1f ms, slowest %.1f ms (aim <= 50 ms)\n", mode.Name, Median(times),
                        *std::max_element(times.begin(), times.end()));
            if (!idle.empty())
                std::printf("idle_turn_%s median %.1f ms, slowest %.1f ms\n", mode.Name, Median(idle),
                            *std::max_element(idle.begin(), idle.end()));
            std::printf("ratio quicksearch_%s_vs_statement = %.3f (target <= 1.5)\n", mode.Name, Median(ratios));
            std::fflush(stdout);
        }
        ListNameSearch(rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_quicksearch: %s\n", e.what());
        result = 1;
    }
    GDm = nullptr;
    dm->Disconnect();
    return result;
}
