// How long the legacy edition's quick search makes the user wait over a
// book of the legacy layout with 100,000 persons, each with a phone number,
// an e-mail address, a street and a city, in every mode of the window (and
// "phone_late", the number of the contact the names' order meets last):
// from the keystroke until its first hit is shown in the list, and until the
// list is whole (for a keystroke without hits, until the list is known
// empty), on a book just opened by a new process and warm. The floor of each
// is the plain read of the mode's fields in the order they are stored, with
// the value's test (the layout keeps no index of the values), timed until
// its first row and until its last, on a book just opened and warm in the
// same way (QuickSearchBench.h says how a round runs). For each mode and
// pass, every keystroke of every round, each round's 90th percentile and
// slowest beside the floor's, and their median and range over the rounds.
//   velmora_bench_legacy_quicksearch [ROUNDS] [PERSONS]   (default 3 rounds, 100000;
//                                                         offscreen unless QT_QPA_PLATFORM is set)
// VELMORA_BENCH_BOOKS=FOLDER keeps the book made there (legacy-quicksearch-PERSONS.fdb)
// and takes a copy of one found there instead of making it again;
// VELMORA_BENCH_PAGE_BUFFERS=N gives the book a page cache of N pages;
// VELMORA_BENCH_MODES=phone,email measures those modes alone.
#include "BenchBook.h"
#include "QuickSearchBench.h"
#include "DmG.h"
#include "SearchStore.h"
#include "data/ContactLookups.h"
#include "search/FormQuickSearch.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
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

// The modes measured, with the late number of the book's phone mode.
std::vector<TMode> ModesOf(const QString& path, int persons) {
    return ModesWithLateNumber(
        path, persons, QStringLiteral("select FieldValue from SectionFields where PeopleId = ? and FieldName = 'Phone'"));
}

// The floor: the mode's fields (by their names in the bench's book) in the
// order they are stored, each with its contact, and the value's test; a
// number's digits in their order with anything between them, as the
// pattern of the search tests them.
std::pair<QString, QVariantList> FloorOf(const TMode& mode, const QString& text) {
    const QString head = QStringLiteral("select p.Id, p.FullName, f.FieldValue from SectionFields f join People p on "
                                        "p.Id = f.PeopleId where ");
    switch (mode.Mode) {
    case TFmQuickSearch::Phone: {
        const QString digits = TContactLookups::PhoneDigitsOfText(text);
        QString inOrder = QStringLiteral("%");
        for (const QChar c : digits) inOrder += c + QStringLiteral("%");
        return {head + QStringLiteral("f.FieldName = 'Phone' and f.FieldValue like cast(? as varchar(8191)) and "
                                      "f.FieldValue similar to cast(? as varchar(8191))"),
                {inOrder, legacy::PhoneDigitsPattern(digits)}};
    }
    case TFmQuickSearch::Email:
        return {head + QStringLiteral("f.FieldName = 'Email' and f.FieldValue containing cast(? as varchar(8191))"), {text}};
    case TFmQuickSearch::Address:
        return {head + QStringLiteral("f.FieldName in ('Street', 'City') and f.FieldValue containing cast(? as "
                                      "varchar(8191))"),
                {text}};
    default: return {head + QStringLiteral("f.FieldValue containing cast(? as varchar(8191))"), {text}};
    }
}

// The typist: opens the book as the legacy edition does and types the
// mode's texts at once, waiting after each keystroke until its list is
// whole; then again, each keystroke's floor read after it.
int Typist(const QString& path, const QString& modeName, int persons) {
    const TMode mode = ModeNamed(ModesOf(path, persons), modeName);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    if (!dm.Connect()) throw std::runtime_error("the book did not open");
    dm.LoadCachedLists();
    TTimedRead floors(dm.ConnectionName());
    for (const char* pass : {"open", "warm"}) {
        const bool warm = pass == std::string("warm");
        TFmQuickSearch window;
        window.SetDataSources(&dm.Searches(), &dm);
        window.show();
        for (const QString& typed : mode.Typed) {
            window.StartSearch(mode.Mode);
            for (qsizetype length = 2; length <= typed.size(); ++length) {
                const QString text = typed.left(length);
                QElapsedTimer timer;
                timer.start();
                window.EdSearch->setText(text);
                // The idle turns until the first hit is listed, and until the last.
                while (window.LstPeople->count() == 0 && window.Reading()) QCoreApplication::processEvents();
                const double first = double(timer.nsecsElapsed()) / 1e6;
                while (window.Reading()) QCoreApplication::processEvents();
                const double whole = double(timer.nsecsElapsed()) / 1e6;
                PrintKeystroke(pass, text, first, window.LstPeople->count(), false, whole);
                if (warm) {
                    const auto [sql, params] = FloorOf(mode, text);
                    double floorWhole = 0;
                    const double floorFirst = floors.Run(sql, params, 1, &floorWhole);
                    PrintFloor(pass, text, floorFirst, floorWhole);
                }
            }
        }
    }
    floors.Clear();
    dm.Disconnect();
    return 0;
}

// The floor reader: opens the book with the page cache the program gives
// it and reads the floors of the mode's keystrokes in their order.
int FloorReader(const QString& path, const QString& modeName, int persons) {
    const TMode mode = ModeNamed(ModesOf(path, persons), modeName);
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    TTimedRead floors(dm.ConnectionName());
    for (const QString& text : Keystrokes(mode)) {
        const auto [sql, params] = FloorOf(mode, text);
        double whole = 0;
        const double first = floors.Run(sql, params, 1, &whole);
        PrintFloor("open", text, first, whole);
    }
    floors.Clear();
    dm.Disconnect();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        if (argc == 5 && std::string(argv[1]) == "--type")
            return Typist(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), std::atoi(argv[4]));
        if (argc == 5 && std::string(argv[1]) == "--floors")
            return FloorReader(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_legacy_quicksearch %s: %s\n", argv[1], e.what());
        return 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int persons = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    QTemporaryDir dir;
    try {
        const QString path = MakeLegacyBook(dir, persons);
        ApplyBenchPageBuffers(path);
        {
            legacy::TGDm dm;
            dm.SetDatabase(path);
            dm.OpenConnection();
            ReportPageCache(dm);
            dm.Disconnect();
        }
        for (const TMode& mode : ModesOf(path, persons)) {
            if (!Measured(mode.Name)) continue;
            const std::map<std::string, std::vector<TPass>> passes =
                Rounds("legacy_", mode, rounds, [&] { return ColdRound(path, mode, persons); }, true);
            for (const auto& [pass, keys] : passes) {
                const std::string ratio = "legacy_quicksearch_" + std::string(mode.Name) + "_" + pass + "_vs_floor";
                ReportPass("legacy_", mode.Name, pass.c_str(), keys, ratio.c_str(),
                           "target: first hit p90 <= 100 ms, slowest <= 200 ms", true);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_bench_legacy_quicksearch: %s\n", e.what());
        return 1;
    }
    return 0;
}
