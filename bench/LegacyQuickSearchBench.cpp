// How long one keystroke of the legacy edition's quick search takes over a
// book of the legacy layout with 100,000 persons, each with a phone number,
// an e-mail address, a street and a city: the window's search from the
// changed text to the first hits listed, beside the floor of the same
// statements (each prepared once on the window's own connection and read
// through the driver as far as the window read it), and one idle turn that
// lists more hits. Each mode reports, for each round and as the median and
// range over the rounds, the 90th percentile of the keystrokes that sent a
// statement beside that of their floors (the ratio is of these two), and the
// 90th percentile and the slowest of every keystroke.
//   velmora_bench_legacy_quicksearch [ROUNDS] [PERSONS]   (default 5 rounds, 100000;
//                                                         offscreen unless QT_QPA_PLATFORM is set)
// VELMORA_BENCH_BOOKS=FOLDER keeps the book made there (legacy-quicksearch-PERSONS.fdb)
// and takes a copy of one found there instead of making it again;
// VELMORA_BENCH_PAGE_BUFFERS=N gives the book a page cache of N pages.
#include "BenchBook.h"
#include "QuickSearchBench.h"
#include "DmG.h"
#include "SearchStore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The persons with their fields, written by one block on the server, and
// the predefined fields that type them.
QString MakeLegacyBook(const QTemporaryDir& dir, int persons) {
    const QString path = dir.path() + QStringLiteral("/legacy-%1.fdb").arg(persons);
    const QString books = qEnvironmentVariable("VELMORA_BENCH_BOOKS");
    const QString kept =
        books.isEmpty() ? QString() : books + QStringLiteral("/legacy-quicksearch-%1.fdb").arg(persons);
    const QString from = !kept.isEmpty() && QFile::exists(kept) ? kept : QStringLiteral(VELMORA_LEGACY_EMPTY_DB);
    if (!QFile::copy(from, path)) throw std::runtime_error("cannot copy the book");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // The persons are written with their ids: the generator that hands them
    // out is set as the program would have left it.
    const auto idsHandedOut = [&] {
        OnBenchConnection(path, QStringLiteral("bench-legacy-ids"), [persons](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("set generator G_peopleIdGen1 to %1").arg(persons)))
                throw std::runtime_error(q.lastError().text().toStdString());
        });
    };
    if (from == kept) {
        std::printf("legacy book of %d persons copied from %s\n", persons, qPrintable(kept));
        idsHandedOut();
        return path;
    }
    QElapsedTimer timer;
    timer.start();
    OnBenchConnection(path, QStringLiteral("bench-legacy-fill"), [persons](QSqlDatabase& db) {
        for (const QString& sql : {
                 QStringLiteral("delete from ValidateRules where FieldName in ('Phone', 'Email', 'Street', 'City')"),
                 QStringLiteral("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('Phone', "
                                "'phone', 'phone')"),
                 QStringLiteral("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('Email', "
                                "'email', 'email')"),
                 QStringLiteral("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('Street', "
                                "'street', 'map')"),
                 QStringLiteral("insert into ValidateRules (FieldName, FieldType, FieldAction) values ('City', "
                                "'city', 'map')"),
                 // The names of FillBenchBook, numbers spread over the digits
                 // ("+44 (207) 7946-0123" and alike), streets and cities of a few.
                 QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE n BIGINT; DECLARE g VARCHAR(20); DECLARE s "
                     "VARCHAR(20); BEGIN WHILE (i <= %1) DO BEGIN "
                     "g = DECODE(MOD(:i, 16), 0, 'Ann', 1, 'John', 2, 'Zoë', 3, 'Mark', 4, 'Lena', 5, 'Omar', 6, "
                     "'Ines', 7, 'Piotr', 8, 'Yuki', 9, 'Carla', 10, 'Ravi', 11, 'Maja', 12, 'Tomás', 13, 'Eva', 14, "
                     "'Sven', 'Nadia'); "
                     "s = DECODE(MOD(:i / 16, 15), 0, 'Smith', 1, 'Lee', 2, 'Brown', 3, 'García', 4, 'Novak', 5, "
                     "'Okafor', 6, 'Tanaka', 7, 'Müller', 8, 'Rossi', 9, 'Dubois', 10, 'Kowalski', 11, 'Jensen', 12, "
                     "'Haddad', 13, 'Silva', 'Ivanova'); "
                     "INSERT INTO People (Id, FullName, Surname, GivenName, Initial, IsCompany, LevelBit) VALUES "
                     "(:i, :g || ' ' || :s || ' ' || :i, :s, :g, LEFT(:g, 1), 0, 1); "
                     "INSERT INTO Sections (PeopleId, Name, SectionMemo, OrderNo) VALUES (:i, 'Home', '', 1); "
                     "n = MOD(CAST(:i AS BIGINT) * 2654435761, 4294967296); "
                     "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (:i, "
                     "'Home', 'Phone', '+' || (MOD(:n, 90) + 10) || ' (' || (MOD(:n / 90, 900) + 100) || ') ' || "
                     "(MOD(:n / 81000, 9000) + 1000) || '-' || LPAD(MOD(:i, 10000), 4, '0'), 1); "
                     "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (:i, "
                     "'Home', 'Email', 'person' || :i || '@example.org', 2); "
                     "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (:i, "
                     "'Home', 'Street', DECODE(MOD(:n / 7, 6), 0, 'Mill Lane', 1, 'Station Road', 2, 'Hauptstraße', "
                     "3, 'Via Roma', 4, 'Ulica Długa', 'High Street') || ' ' || (MOD(:i, 199) + 1), 3); "
                     "INSERT INTO SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) VALUES (:i, "
                     "'Home', 'City', DECODE(MOD(:n / 11, 6), 0, 'Springfield', 1, 'Lyon', 2, 'München', 3, "
                     "'Kraków', 4, 'Leeds', 'Porto'), 4); "
                     "i = i + 1; END END")
                     .arg(persons)}) {
            QSqlQuery q(db);
            if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
        }
    });
    std::printf("legacy book of %d persons made in %.1f s, file %.0f MB\n", persons, double(timer.elapsed()) / 1000,
                double(QFileInfo(path).size()) / 1e6);
    idsHandedOut();
    if (!kept.isEmpty() && !QFile::copy(path, kept)) throw std::runtime_error("cannot keep the book");
    std::fflush(stdout);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int persons = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    QTemporaryDir dir;
    try {
        legacy::TGDm dm;
        const QString path = MakeLegacyBook(dir, persons);
        ApplyBenchPageBuffers(path);
        dm.SetDatabase(path);
        dm.OpenConnection();
        ReportPageCache(dm);
        dm.LoadCachedLists();
        TFloor floor(dm.ConnectionName(), legacy::TSearchStore::WalkFirstRows,
                     dm.Searches().WalkOnlyFrom <= persons ? dm.Searches().KeystrokeMs : 0);
        for (const TMode& mode : kModes) {
            const std::string ratio = "legacy_quicksearch_" + std::string(mode.Name) + "_vs_floor";
            ReportMode("legacy_", mode.Name, TypeInMode(dm, dm.Searches(), dm, mode, rounds, floor, true),
                       ratio.c_str(), "target p90 <= 100 ms");
        }
        floor.Clear();
        dm.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_legacy_quicksearch: %s\n", e.what());
        return 1;
    }
    return 0;
}
