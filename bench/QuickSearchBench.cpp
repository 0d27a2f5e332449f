// How long one keystroke of the quick search takes over 100,000 persons,
// each with a phone number, an e-mail address, a street and a city: the
// window's search from the changed text to the first hits listed, beside the
// bare statements the window sent for them, read through the driver; and how
// long one idle turn that lists more hits takes. Each mode reports the 90th
// percentile and the slowest keystroke.
//   velmora_bench_quicksearch [ROUNDS]     (offscreen unless QT_QPA_PLATFORM is set)
// VELMORA_BENCH_KEEP_BOOK=FILE keeps a copy of the book made; VELMORA_BENCH_BOOK=FILE
// takes a copy of that book instead of making one.
#include "BenchBook.h"
#include "lists/FormNav.h"
#include "search/FormQuickSearch.h"
#include "data/DmG.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kContacts = 100000;

void Exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The persons, a section each with a phone number, an e-mail address, a
// street and a city, and the predefined fields that type them. With
// VELMORA_BENCH_WITHOUT_WORDS set, the book is one made before the words of
// the field values were kept.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    // A book made by an earlier run (kept with VELMORA_BENCH_KEEP_BOOK),
    // copied, so that a run spares the minutes of making one.
    const QString given = qEnvironmentVariable("VELMORA_BENCH_BOOK");
    if (!given.isEmpty()) {
        if (!QFile::copy(given, path)) throw std::runtime_error("cannot copy the book of VELMORA_BENCH_BOOK");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        std::printf("book of %d persons copied from %s\n", kContacts, qPrintable(given));
        return path;
    }
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const bool withoutWords = !qEnvironmentVariableIsEmpty("VELMORA_BENCH_WITHOUT_WORDS");
    if (withoutWords)
        OnBenchConnection(path, QStringLiteral("bench-schema"), [](QSqlDatabase& db) {
            for (const char* sql : {"drop trigger SectionFields_Words", "drop trigger People_Words", "drop procedure Words_Of",
                                    "drop procedure Word_Id", "drop table FieldWords", "drop table NameWords",
                                    "drop table WordSuffixes", "drop table Words"}) {
                QSqlQuery q(db);
                q.prepare(QString::fromLatin1(sql));
                Exec(q);
            }
        });
    FillBenchBook(path, kContacts);
    QElapsedTimer timer;
    timer.start();
    OnBenchConnection(path, QStringLiteral("bench-fields"), [](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("delete from PredefinedFields where FieldName in ('Phone', 'Email', 'Street', "
                                     "'City')"));
            Exec(q);
            q.prepare(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction, AutoComplete, "
                                     "MultiLine) values (?, ?, ?, 0, 0)"));
            for (auto [name, type, action] : {std::tuple{"Phone", "phone", "phone"}, std::tuple{"Email", "email", "email"},
                                              std::tuple{"Street", "street", "map"}, std::tuple{"City", "city", "map"}}) {
                q.bindValue(0, QString::fromLatin1(name));
                q.bindValue(1, QString::fromLatin1(type));
                q.bindValue(2, QString::fromLatin1(action));
                Exec(q);
            }
            static const char* const streets[] = {"Mill Lane", "Station Road", "Church Street", "Hauptstraße",
                                                  "Rue de la Paix", "Park Avenue", "Via Roma", "Kings Road",
                                                  "Calle Mayor", "Oak Lane", "High Street", "Ulica Długa"};
            static const char* const cities[] = {"Springfield", "Riverton", "Lyon", "München", "Kraków", "Porto",
                                                 "Millbrook", "Oakham", "Sevilla", "Leeds", "Graz", "Bergen"};
            // One block on the server writes them: the triggers' work, without
            // a round trip per row.
            const auto choice = [](const QString& index, const auto& names) {
                QString decode = QStringLiteral("DECODE(") + index;
                for (std::size_t k = 0; k + 1 < std::size(names); ++k)
                    decode += QStringLiteral(", %1, '%2'").arg(k).arg(QString::fromUtf8(names[k]));
                return decode + QStringLiteral(", '%1')").arg(QString::fromUtf8(names[std::size(names) - 1]));
            };
            // Numbers spread over the digits: "+44 (20) 7946-0123" and alike.
            const QString block =
                QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE n BIGINT; BEGIN WHILE (i <= %1) DO BEGIN "
                    "INSERT INTO Sections (Id, ContactId, Name, Notes, OrderNo) VALUES (:i, :i, 'Home', '', 1); "
                    "n = MOD(CAST(:i AS BIGINT) * 2654435761, 4294967296); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Phone', '+' || (MOD(:n, 90) + 10) || ' (' || (MOD(:n / 90, 900) + 100) || ') ' || "
                    "(MOD(:n / 81000, 9000) + 1000) || '-' || LPAD(MOD(:i, 10000), 4, '0'), 1); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Email', 'person' || :i || '@example.org', 2); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'Street', %2 || ' ' || (MOD(:i, 199) + 1), 3); "
                    "INSERT INTO SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) VALUES (:i, :i, "
                    "'City', %3, 4); "
                    "i = i + 1; END END")
                    .arg(kContacts)
                    .arg(choice(QStringLiteral("MOD(:n / 7, %1)").arg(std::size(streets)), streets),
                         choice(QStringLiteral("MOD(:n / 11, %1)").arg(std::size(cities)), cities));
            QSqlQuery fill(db);
            if (!fill.exec(block)) throw std::runtime_error(fill.lastError().text().toStdString());
        }
        db.commit();
    });
    std::printf("book of %d persons%s: fields written in %.1f s, file %.0f MB\n", kContacts,
                withoutWords ? " without the words of the values" : "", double(timer.elapsed()) / 1000,
                double(QFileInfo(path).size()) / 1e6);
    const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP_BOOK");
    if (!keep.isEmpty() && !QFile::copy(path, keep)) throw std::runtime_error("cannot keep the book");
    std::fflush(stdout);
    return path;
}

struct TSent {
    QString Sql;
    QVariantList Params;
};

// The floor: every statement the window sent for the keystroke (the look at
// the book's tables, the counts through the index, the bounded read and the
// ordered one), on a connection of its own, read through the driver as far
// as the window reads them: a walk in name order for its first rows
// (firstRows), the others whole; the milliseconds.
double BareSearch(const std::vector<TSent>& sent, int firstRows) {
    double ms = 0;
    OnBenchConnection(GDm->DatabaseName, QStringLiteral("bench-floor"), [&](QSqlDatabase& db) {
        QElapsedTimer timer;
        timer.start();
        for (const TSent& statement : sent) {
            const bool walk = statement.Sql.contains(QLatin1String(" order UNQ1_PEOPLE")) ||
                              statement.Sql.endsWith(QLatin1String(" order by FullName"));
            QSqlQuery q(db);
            ExecBound(q, statement.Sql, statement.Params);
            const int columns = q.record().count();
            for (int count = 0; (!walk || count < firstRows) && q.next(); ++count)
                for (int c = 0; c < columns; ++c) (void)q.value(c).toString();
        }
        ms = double(timer.nsecsElapsed()) / 1e6;
    });
    return ms;
}

// One keystroke in the window: the text changes and the hits are listed;
// sent receives the statements the window sent for them.
double Keystroke(TFmQuickSearch& window, const QString& text, int* hits, std::vector<TSent>* sent) {
    GDm->OnStatement = [sent](const QString& sql, const SqlParams& params) { sent->push_back({sql, params}); };
    QElapsedTimer timer;
    timer.start();
    window.EdSearch->setText(text);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    GDm->OnStatement = nullptr;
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

// The people list's search by name, a character at a time from the second
// on (the first lists by initial): from the changed text to the first rows
// in the list, beside the bare statements the list sent for them (read as
// the quick search's are: the list's rows for its first chunk, the others
// whole).
void ListNameSearch(int rounds) {
    TFmNav list;
    list.SetDataSources(&GDm->Lookups(), &GDm->Writes());
    list.SetQuickSearchVisible(true);
    list.show();
    const QString typed = QStringLiteral("Dubois 4711");
    std::vector<double> ratios, times, bares;
    for (int round = 0; round <= rounds; ++round) {
        GDm->Lookups().ForgetQuickSearchCounts();
        for (int length = 2; length <= typed.size(); ++length) {
            const QString text = typed.left(length);
            std::vector<TSent> sent;
            GDm->OnStatement = [&sent](const QString& sql, const SqlParams& params) { sent.push_back({sql, params}); };
            QElapsedTimer timer;
            timer.start();
            list.EdSearch->setText(text);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            GDm->OnStatement = nullptr;
            const double bare = BareSearch(sent, TContactListModel::kFirstChunk);
            if (round == 0) continue;   // warms the caches
            std::printf("name '%s': %d rows listed, bare statements %.1f ms, keystroke %.1f ms\n", qPrintable(text),
                        list.LstPeople->Count(), bare, ms);
            ratios.push_back(ms / bare);
            times.push_back(ms);
            bares.push_back(bare);
        }
        list.EdSearch->clear();
    }
    std::printf("keystroke_name p90 %.1f ms, slowest %.1f ms (target p90 <= 50 ms); bare statements p90 %.1f ms, "
                "slowest %.1f ms\n",
                Percentile(times, 0.9), *std::max_element(times.begin(), times.end()), Percentile(bares, 0.9),
                *std::max_element(bares.begin(), bares.end()));
    ReportRatio("quicksearch_name_vs_statement", ratios, " (target <= 1.5)", "keystrokes");
    std::fflush(stdout);
}

struct TMode {
    const char* Name;
    int Mode;
    std::vector<const char*> Typed;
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
        {"phone", TFmQuickSearch::Phone, {"7946012", "4401", "(207) 7946-01"}},
        {"any_field", TFmQuickSearch::AnyField, {"person4711", "Mill Lane 47", "München"}},
        {"email", TFmQuickSearch::Email, {"person4711", "@example.o"}},
        {"address", TFmQuickSearch::Address, {"Mill Lane 47", "Kraków"}},
    };
    int result = 0;
    try {
        for (const TMode& mode : modes) {
            TFmQuickSearch window;
            window.SetDataSources(&GDm->Searches(), &GDm->Lookups());
            window.show();
            std::vector<double> ratios, times, bares, idle;
            for (int round = 0; round <= rounds; ++round) {
                for (const char* typedText : mode.Typed) {
                    const QString typed = QString::fromUtf8(typedText);
                    window.StartSearch(mode.Mode);
                    // Each keystroke from the second character on searches.
                    for (int length = 2; length <= typed.size(); ++length) {
                        const QString text = typed.left(length);
                        int hits = 0;
                        std::vector<TSent> sent;
                        const double window_ms = Keystroke(window, text, &hits, &sent);
                        const bool more = window.Reading();
                        const double turn = IdleTurn(window);
                        const double bare = BareSearch(sent, TFmQuickSearch::FirstHits);
                        if (round == 0) continue;   // warms the caches
                        std::printf("%s '%s': %d%s hits listed, bare statements %.1f ms, keystroke %.1f ms", mode.Name,
                                    qPrintable(text), hits, more ? "+" : "", bare, window_ms);
                        if (more) std::printf(", next idle turn %.1f ms", turn);
                        std::printf("\n");
                        // A text that searches what the hits listed were
                        // searched for sends nothing: it has no floor.
                        if (!sent.empty()) ratios.push_back(window_ms / bare);
                        else std::printf("  (the hits listed kept, no statement sent)\n");
                        times.push_back(window_ms);
                        bares.push_back(bare);
                        if (more) idle.push_back(turn);
                    }
                }
            }
            std::printf("keystroke_%s p90 %.1f ms, slowest %.1f ms (target p90 <= 50 ms); bare statements p90 %.1f "
                        "ms, slowest %.1f ms\n",
                        mode.Name, Percentile(times, 0.9), *std::max_element(times.begin(), times.end()),
                        Percentile(bares, 0.9), *std::max_element(bares.begin(), bares.end()));
            if (!idle.empty())
                std::printf("idle_turn_%s median %.1f ms, slowest %.1f ms\n", mode.Name, Median(idle),
                            *std::max_element(idle.begin(), idle.end()));
            ReportRatio(("quicksearch_" + std::string(mode.Name) + "_vs_statement").c_str(), ratios, " (target <= 1.5)", "keystrokes");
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
