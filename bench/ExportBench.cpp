// How fast books of 1,000, 10,000 and 100,000 contacts (the whole People
// list, in its order) are exported to vCard (by a map of the book's fields,
// and by the shipped map), CSV and xlsx, each as contacts per second beside
// the floor: the same tables read whole (the People rows and every section
// with its fields and their predefined types and actions).
// For each book, after a round that warms the caches, every round's times
// are printed, with the processor time beside each; the ratios are the
// median of the rounds' ratios.
//   velmora_bench_export [ROUNDS [CONTACTS...]]   (default 5 rounds, books of 1,000, 10,000 and 100,000;
//                                                  run pinned: taskset -c 0,1)
// VELMORA_BENCH_KEEP=FOLDER copies the files of the last round of the last book there.
#include "BenchBook.h"
#include "vcard/ComExportVCard.h"
#include "export/DmExport.h"
#include "base/XmlDom.h"
#include "data/DmG.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <iterator>
#include <string>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kContacts[] = {1000, 10000, 100000};   // unless the command line says otherwise

// Every person gets a Personal section (Email, Mobile) and a Home address
// (Street, City, Zip, with their predefined map fields).
void AddSections(const QString& path, int contacts) {
    OnBenchConnection(path, QStringLiteral("bench-sections"), [contacts](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            for (const char* row : {"'Street', 'street'", "'City', 'city'", "'Zip', 'zip'"})
                if (!q.exec(QStringLiteral("insert into PredefinedFields (FieldName, FieldType, FieldAction) values (%1, 'map')")
                                .arg(QString::fromLatin1(row))))
                    throw std::runtime_error(q.lastError().text().toStdString());
            QSqlQuery section(db), field(db);
            section.prepare(QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (?, ?, ?, '', ?)"));
            field.prepare(QStringLiteral(
                "insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?, ?)"));
            qint64 sectionId = 0, fieldId = 0;
            const auto add = [&](qint64 contact, const char* name, int order,
                                 std::initializer_list<std::pair<const char*, QString>> fields) {
                section.bindValue(0, ++sectionId);
                section.bindValue(1, contact);
                section.bindValue(2, QString::fromLatin1(name));
                section.bindValue(3, order);
                if (!section.exec()) throw std::runtime_error(section.lastError().text().toStdString());
                int n = 0;
                for (const auto& [fieldName, value] : fields) {
                    field.bindValue(0, ++fieldId);
                    field.bindValue(1, contact);
                    field.bindValue(2, sectionId);
                    field.bindValue(3, QString::fromLatin1(fieldName));
                    field.bindValue(4, value);
                    field.bindValue(5, ++n);
                    if (!field.exec()) throw std::runtime_error(field.lastError().text().toStdString());
                }
            };
            for (qint64 i = 1; i <= contacts; ++i) {
                add(i, "Personal", 1, {{"Email", QStringLiteral("person%1@example.org").arg(i)},
                                       {"Mobile", QStringLiteral("+1 555 %1").arg(i, 6, 10, QChar(u'0'))}});
                add(i, "Home", 2, {{"Street", QStringLiteral("%1 Main Street").arg(i)}, {"City", QStringLiteral("Springfield")},
                                   {"Zip", QStringLiteral("%1").arg(10000 + i % 90000)}});
            }
        }
        db.commit();
    });
}

// Seconds by the clock and of processor time of the whole process (the
// embedded engine's threads included).
struct TTimes {
    double Wall = 0;
    double Cpu = 0;
    long Faults = 0;   // pages the process touched for the first time
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TTimes Measured(const std::function<void()>& fn) {
    QElapsedTimer timer;
    const double cpu = ProcessCpuSeconds();
    const long faults = MinorFaults();
    timer.start();
    fn();
    return {double(timer.nsecsElapsed()) / 1e9, ProcessCpuSeconds() - cpu, MinorFaults() - faults};
}

// Exports a book of contacts persons rounds times (after a round that warms
// the caches) and prints every round's figures and the ratios to the floor.
void RunBook(int contacts, int rounds) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    FillBenchBook(path, contacts);
    AddSections(path, contacts);

    TGDm dm;
    GDm = &dm;
    dm.SetDatabase(path);
    if (!dm.Connect()) throw std::runtime_error("cannot connect");
    // The whole People list, in the order the list shows it.
    QStringList ids;
    {
        const auto listed = dm.OpenQuery(QStringLiteral("select Id from People order by FullName"));
        for (const QVector<QVariant>& row : listed->Rows()) ids << row[0].toString();
    }
    if (ids.size() != contacts) throw std::runtime_error("wrong number of contacts");

    const TVCardMap map = TVCardMap::FromDocument(TXmlDocument::Parse(QStringLiteral(
        "<VelmoraVCard><lines><line type='sf' s='Personal' f='Mobile' vch='TEL;CELL'/>"
        "<line type='sf' s='Personal' f='Email' vch='EMAIL;INTERNET'/>"
        "<line type='a' a='map' s='Home' vch='ADR;HOME'/></lines></VelmoraVCard>")));
    // The map the program ships, whose many lines each card walks.
    const TVCardMap shippedMap = TVCardMap::Load(QStringLiteral(VELMORA_TEMPLATES "/ExportVCard.xml"));
    const QString exportTemplate = QStringLiteral(
        "<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/><Sections>"
        "<Section Name='Personal'><Fields><Field Name='Email'/><Field Name='Mobile'/></Fields></Section>"
        "<Section Name='Home'><Fields><Field Name='Street'/><Field Name='City'/><Field Name='Zip'/></Fields></Section>"
        "</Sections></VelmoraExport>");

    // Each run's wall and processor time: the names, and the times of the
    // rounds by run.
    const char* const names[] = {"floor", "read", "vcard", "csv", "xlsx", "xlsx_file", "vcard_shipped", "floor_again"};
    constexpr int kRuns = int(std::size(names));
    std::vector<std::vector<TTimes>> times(kRuns);
    // Round 0 warms the caches (the engine's pages, the allocator's memory)
    // and is not counted.
    int round = 0;
    const auto measure = [&](int run, const std::function<void()>& fn) {
        const TTimes t = Measured(fn);
        if (round > 0) times[std::size_t(run)].push_back(t);
    };
    for (; round <= rounds; ++round) {
        // The floor (measured first and last in each round, the lesser
        // counting: what runs before it may leave the engine's caches
        // colder for it) reads the rows that the exports read, with the same
        // columns (People; Sections; SectionFields; the predefined fields'
        // types and actions), each table by one statement without condition
        // or order, its rows handed on a chunk at a time and dropped: the
        // cheapest way found to read them (cheaper than one join of sections
        // and fields, and than keeping every row read, whose memory the
        // allocator may hand back and take anew each round).
        const auto floorRun = [&] {
            const auto rows = [&](const QString& sql) {
                int count = 0;
                const auto cursor = dm.OpenCursor(sql);
                while (!cursor->AtEnd()) count += cursor->Fetch(4096, [](const QVector<QVariant>&) {});
                return count;
            };
            const int people = rows(QStringLiteral(
                "select Id, IsCompany, FullName, GivenName, MidName, Surname, Title, Notes from People"));
            const int sections = rows(QStringLiteral("select Id, ContactId, Name, OrderNo from Sections"));
            const int fields =
                rows(QStringLiteral("select SectionId, ContactId, FieldName, FieldValue, OrderNo, Id from SectionFields"));
            const int predefined = rows(QStringLiteral("select FieldName, FieldType, FieldAction from PredefinedFields"));
            if (people != contacts || sections != 2 * contacts || fields != 5 * contacts || predefined == 0)
                throw std::runtime_error("wrong number of rows");
        };
        measure(0, floorRun);
        // What the exports share: the contacts read for them, nothing written.
        measure(1, [&] { dm.Exports().ReadExportContacts(ParseIdList(ids), false, [](const TExportContact&) {}); });
        const auto cards = [&](const TVCardMap& cardMap, const QString& file) {
            TExportVCard writer(1252);
            writer.SetMap(cardMap);
            writer.BeginFile(dir.path() + u'/' + file);
            ReadVCardContacts(dm.Exports(), cardMap, ids, 0, [&](const TVCardContact& c) { writer.AddContact(c); });
            writer.SaveFile();
        };
        measure(2, [&] { cards(map, QStringLiteral("all.vcf")); });
        measure(6, [&] { cards(shippedMap, QStringLiteral("shipped.vcf")); });
        // Each export with what it holds, made and dropped inside its time,
        // as the floor's rows are.
        const auto filled = [&] {
            TExportDm table(1252);
            table.SetExportLookups(&dm.Exports());
            table.SetTemplate(TXmlDocument::Parse(exportTemplate));
            table.FillTable(ids);
            return table;
        };
        measure(3, [&] { filled().ExportToCsv(dir.path() + QStringLiteral("/all.csv")); });
        measure(4, [&] { filled().ExportToExcel(dir.path() + QStringLiteral("/all.xlsx")); });
        // The workbook alone, of a table read before.
        const TExportDm table = filled();
        measure(5, [&] { table.ExportToExcel(dir.path() + QStringLiteral("/all.xlsx")); });
        measure(kRuns - 1, floorRun);
    }
    // Every round's figures, then the rates and the ratios to the floor over
    // the rounds: by the clock (the target), and by the processor time the
    // process spent (the engine reads in it), which the machine's load does
    // not lengthen.
    std::printf("\n%d contacts: milliseconds by round, wall (processor) and the pages touched first:\n%-6s", contacts,
                "round");
    for (const char* name : names) std::printf("%24s", name);
    std::printf("\n");
    for (int r = 0; r < rounds; ++r) {
        std::printf("%-6d", r + 1);
        for (int run = 0; run < kRuns; ++run) {
            const TTimes& t = times[std::size_t(run)][std::size_t(r)];
            char cell[40];
            std::snprintf(cell, sizeof cell, "%.0f (%.0f) %ld", t.Wall * 1000, t.Cpu * 1000, t.Faults);
            std::printf("%24s", cell);
        }
        std::printf("\n");
    }
    // The floor of each round: the lesser of its two.
    for (int r = 0; r < rounds; ++r) {
        TTimes& first = times[0][std::size_t(r)];
        const TTimes& again = times[kRuns - 1][std::size_t(r)];
        if (again.Wall < first.Wall) first = again;
    }
    const auto rate = [&](int run, double TTimes::*what) {
        std::vector<double> v;
        for (const TTimes& t : times[std::size_t(run)]) v.push_back(t.*what);
        return contacts / Median(v);
    };
    std::printf("book of %d contacts\n", contacts);
    std::printf("floor: %.0f contacts/s\n", rate(0, &TTimes::Wall));
    std::printf("read for the exports: %.0f contacts/s\n", rate(1, &TTimes::Wall));
    for (const auto& [name, run] :
         {std::pair{"vcard", 2}, std::pair{"csv", 3}, std::pair{"xlsx", 4}, std::pair{"vcard_shipped", 6}}) {
        std::printf("%s: %.0f contacts/s\n", name, rate(run, &TTimes::Wall));
        // The ratio of each round to the floor of that round.
        std::vector<double> ratios, cpuRatios;
        for (int r = 0; r < rounds; ++r) {
            const TTimes& floorTimes = times[0][std::size_t(r)];
            const TTimes& t = times[std::size_t(run)][std::size_t(r)];
            ratios.push_back(floorTimes.Wall / t.Wall);
            cpuRatios.push_back(floorTimes.Cpu / t.Cpu);
        }
        std::printf("  by round:");
        for (const double r : ratios) std::printf(" %.3f", r);
        std::printf("\n");
        const std::string ratio = std::string("export_") + name + '_' + std::to_string(contacts);
        ReportRatio(ratio.c_str(), ratios, run == 6 ? " (with the shipped map)" : " (target >= 0.5)");
        ReportRatio((ratio + "_processor").c_str(), cpuRatios, " (by processor time)");
    }
    // The files of the last round, to compare the output of two builds.
    if (const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP"); !keep.isEmpty())
        for (const char* name : {"all.vcf", "all.csv", "all.xlsx", "shipped.vcf"}) {
            QFile::remove(keep + u'/' + QLatin1String(name));
            QFile::copy(dir.path() + u'/' + QLatin1String(name), keep + u'/' + QLatin1String(name));
        }
    dm.Disconnect();
    GDm = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> books;
    for (int a = 2; a < argc; ++a) books.push_back(std::max(1, std::atoi(argv[a])));
    if (books.empty()) books.assign(std::begin(kContacts), std::end(kContacts));
    for (const int contacts : books) RunBook(contacts, rounds);
    return 0;
}
