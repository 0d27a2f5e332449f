// How long one keystroke of the quick search takes over books of 10,000 to
// 300,000 persons, each with a phone number, an e-mail address, a street and
// a city: the window's search from the changed text to the first hits
// listed, beside its floor, the leanest statement that answers the same
// keystroke (the read that gave the hits listed, without the counts that
// chose it and without any look at the system tables), prepared once on the
// window's own connection and read as far as the window read it; and how
// long one idle turn that lists more hits takes. Each mode reports, for each
// round and as the median and range over the rounds, the 90th percentile of
// the keystrokes that sent a statement beside that of their floors (the
// ratio is of these two), and the 90th percentile and the slowest of every
// keystroke; the books' figures are printed side by side at the end.
//   velmora_bench_quicksearch [ROUNDS] [PERSONS...]   (default 5 rounds of 10000, 100000 and
//                                                     300000; offscreen unless QT_QPA_PLATFORM is set)
// VELMORA_BENCH_BOOKS=FOLDER keeps each book made there (quicksearch-PERSONS.fdb)
// and takes a copy of one found there instead of making it again;
// VELMORA_BENCH_PAGE_BUFFERS=N gives the books a page cache of N pages;
// VELMORA_BENCH_MODES=phone,email measures those modes alone ("name": the
// people list's search by name).
#include "BenchBook.h"
#include "QuickSearchBench.h"
#include "lists/FormNav.h"
#include "search/FormQuickSearch.h"
#include "data/DmG.h"
#include "db/BookLayout.h"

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
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Exec(QSqlQuery& q) {
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// The persons, a section each with a phone number, an e-mail address, a
// street and a city, and the predefined fields that type them. With
// VELMORA_BENCH_WITHOUT_WORDS set, the book is one made before the words of
// the field values were kept.
QString MakeDatabase(const QTemporaryDir& dir, int persons) {
    const QString path = dir.path() + QStringLiteral("/bench-%1.fdb").arg(persons);
    const bool withoutWords = !qEnvironmentVariableIsEmpty("VELMORA_BENCH_WITHOUT_WORDS");
    // A book made by an earlier run, copied, so that a run spares the
    // minutes of making one.
    const QString books = qEnvironmentVariable("VELMORA_BENCH_BOOKS");
    const QString kept = books.isEmpty() ? QString()
                                         : books + QStringLiteral("/quicksearch-%1%2.fdb")
                                                       .arg(persons)
                                                       .arg(withoutWords ? QStringLiteral("-without-words") : QString());
    // The persons are written with their ids: the generator that hands them
    // out in a book made through the program is set as it would be there.
    const auto idsHandedOut = [&] {
        OnBenchConnection(path, QStringLiteral("bench-ids"), [persons](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("set generator GEN_PEOPLE_ID to %1").arg(persons)))
                throw std::runtime_error(q.lastError().text().toStdString());
        });
    };
    if (!kept.isEmpty() && QFile::exists(kept)) {
        if (!QFile::copy(kept, path)) throw std::runtime_error("cannot copy the kept book");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        std::printf("book of %d persons copied from %s\n", persons, qPrintable(kept));
        idsHandedOut();
        return path;
    }
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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
    FillBenchBook(path, persons);
    QElapsedTimer timer;
    timer.start();
    OnBenchConnection(path, QStringLiteral("bench-fields"), [persons](QSqlDatabase& db) {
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
                    .arg(persons)
                    .arg(choice(QStringLiteral("MOD(:n / 7, %1)").arg(std::size(streets)), streets),
                         choice(QStringLiteral("MOD(:n / 11, %1)").arg(std::size(cities)), cities));
            QSqlQuery fill(db);
            if (!fill.exec(block)) throw std::runtime_error(fill.lastError().text().toStdString());
        }
        db.commit();
    });
    std::printf("book of %d persons%s: fields written in %.1f s, file %.0f MB\n", persons,
                withoutWords ? " without the words of the values" : "", double(timer.elapsed()) / 1000,
                double(QFileInfo(path).size()) / 1e6);
    idsHandedOut();
    if (!kept.isEmpty() && !QFile::copy(path, kept)) throw std::runtime_error("cannot keep the book");
    std::fflush(stdout);
    return path;
}

// The people list's search by name, a character at a time from the second
// on (the first lists by initial): from the changed text to the first rows
// in the list, beside its floor (read as the quick search's is: the list's
// rows for its first chunk). The times of each round measured.
std::vector<TModeTimes> ListNameSearch(int rounds, TFloor& floor) {
    TFmNav list;
    list.SetDataSources(&GDm->Lookups(), &GDm->Writes());
    list.SetQuickSearchVisible(true);
    list.show();
    const QString typed = QStringLiteral("Dubois 4711");
    std::vector<TModeTimes> all(static_cast<std::size_t>(rounds));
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
            const double bare = floor.Run(sent, TContactListModel::kFirstChunk);
            if (round == 0) continue;   // warms the caches
            if (round == 1)
                std::printf("name '%s': %d rows listed, floor %.1f ms, keystroke %.1f ms\n", qPrintable(text),
                            list.LstPeople->Count(), bare, ms);
            all[std::size_t(round - 1)].Add(ms, bare);
        }
        list.EdSearch->clear();
    }
    return all;
}

const char* const kTargets = "target p90 <= 50 ms, slowest <= 100 ms";

// Whether the mode (or "name", the list's search) is measured: every one,
// or those VELMORA_BENCH_MODES names (e.g. "phone,email").
bool Measured(const char* mode) {
    const QString modes = qEnvironmentVariable("VELMORA_BENCH_MODES");
    return modes.isEmpty() || modes.split(u',', Qt::SkipEmptyParts).contains(QLatin1String(mode));
}

// Every mode and the list's search by name on one book; the figures of each
// round by mode name.
std::map<std::string, std::vector<TRoundFigures>> OneBook(int rounds, int persons) {
    std::map<std::string, std::vector<TRoundFigures>> figures;
    TFloor floor(GDm->ConnectionName());
    for (const TMode& mode : kModes) {
        if (!Measured(mode.Name)) continue;
        const std::string ratio = "quicksearch_" + std::string(mode.Name) + "_vs_floor_" + std::to_string(persons);
        figures[mode.Name] =
            ReportMode("", mode.Name, TypeInMode(*GDm, GDm->Searches(), GDm->Lookups(), mode, rounds, floor, false),
                       ratio.c_str(), kTargets);
    }
    if (!Measured("name")) return figures;
    const std::string ratio = "quicksearch_name_vs_floor_" + std::to_string(persons);
    figures["name"] = ReportMode("", "name", ListNameSearch(rounds, floor), ratio.c_str(), kTargets);
    floor.Clear();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {10000, 100000, 300000};
    QTemporaryDir dir;
    std::vector<std::map<std::string, std::vector<TRoundFigures>>> books;
    try {
        for (const int persons : sizes) {
            const QString path = MakeDatabase(dir, persons);
            ApplyBenchPageBuffers(path);
            auto dm = std::make_unique<TGDm>();
            dm->SetDatabase(path);
            dm->OpenConnection();
            // A kept book made before the layout's latest indexes gets them
            // as the program's connection gives them.
            QElapsedTimer upgrade;
            upgrade.start();
            const QStringList made = AddMissingIndexes(*dm);
            if (!made.isEmpty())
                std::printf("indexes made in the book: %s, in %.1f s\n", qPrintable(made.join(u", ")),
                            double(upgrade.elapsed()) / 1000);
            ReportPageCache(*dm);
            dm->SetLevelMask(1);
            GDm = dm.get();
            std::printf("---- %d persons\n", persons);
            books.push_back(OneBook(rounds, persons));
            GDm = nullptr;
            dm->Disconnect();
            QFile::remove(path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_quicksearch: %s\n", e.what());
        GDm = nullptr;
        return 1;
    }
    // The books side by side: the median over the rounds, their range after it.
    std::printf("\nmedian (range) over %d rounds\n%-24s", rounds, "persons");
    for (const int persons : sizes) std::printf("%22d", persons);
    std::printf("\n");
    const auto row = [&](const std::string& mode, const char* what, double TRoundFigures::*field) {
        if (!Measured(mode.c_str())) return;
        std::printf("%-24s", (mode + " " + what).c_str());
        for (const auto& book : books)
            std::printf("%22s", SpreadText(Spread(book.at(mode), field), field == &TRoundFigures::Ratio ? "%.2f" : "%.1f")
                                    .c_str());
        std::printf("\n");
    };
    // p90 and floor p90 over the keystrokes that sent a statement; "all"
    // over every keystroke.
    for (const char* mode : {"phone", "any_field", "email", "address", "name"}) {
        row(mode, "p90 ms", &TRoundFigures::P90);
        row(mode, "floor p90 ms", &TRoundFigures::FloorP90);
        row(mode, "all p90 ms", &TRoundFigures::AllP90);
        row(mode, "slowest ms", &TRoundFigures::Slowest);
        if (std::string(mode) != "name") row(mode, "idle slowest ms", &TRoundFigures::IdleSlowest);
        row(mode, "ratio to floor", &TRoundFigures::Ratio);
    }
    std::fflush(stdout);
    return 0;
}
