// The migration as its owner waits for it, on legacy books of 20,000 and
// 100,000 contacts: VelmoraProxy started in the book's working directory,
// its messages answered (the launcher tests' hand), VelmoraV5 writing the
// book with exportall, VelmoraV6 reading it with updatedbwithxml. Timed
// from outside, each round: the export (VelmoraV5 from its start to its
// end), the import (VelmoraV6 from its start to its summary) and the whole
// (VelmoraProxy's start to that summary). Beside them, in the same run:
//   - the floor: the export floor (the legacy book's tables read whole, in
//     the order the writer takes them) plus the import floor (the rows the
//     migration stored, written bare: RowFloorSeconds of ImportBench.h);
//   - gbak -b of the same legacy book, the engine's own backup of it.
// Every round's figures are printed; each ratio is the median over the
// rounds with its range, and the growth compares a contact's cost at the
// largest size with one at the smallest.
//   velmora_bench_migration [ROUNDS] [--sizes 20000,100000]

#include "BenchBook.h"
#include "ImportBench.h"
#include "../tests/launcher/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

QString EmptyLegacyBook() {
    return QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb");
}

void CopyBook(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + from.toStdString());
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// A legacy book of count contacts: every tenth a company, the others
// persons with notes, a title now and then, a mailing section, a link to
// their company; each with a Home section (with notes now and then) and a
// Work section of three fields each; everyone in one of 30 categories of
// persons or 4 of companies, among them two "Friends" and two "Suppliers"
// at the top and two categories without a name at the top and under
// "Siblings", as old books hold them.
void FillLegacyBook(const QString& path, int count) {
    CopyBook(EmptyLegacyBook(), path);
    OnBenchConnection(path, QStringLiteral("bench-legacy-fill"), [&](QSqlDatabase& db) {
        db.transaction();
        QSqlQuery q(db);
        struct TCategory {
            int Id;
            const char* Name;
            int IsCompany, Parent, Order;
        };
        const TCategory categories[] = {
            {1, "Friends", 0, 0, 1},    {2, "Friends", 0, 0, 2},     {3, "School", 0, 2, 1},
            {4, "", 0, 0, 3},           {5, "", 0, 0, 4},            {6, "Siblings", 0, 0, 5},
            {7, "", 0, 6, 1},           {8, "", 0, 6, 2},            {9, "Family", 0, 0, 6},
            {10, "Work", 0, 0, 7},      {11, "Club 1", 0, 21, 1},    {12, "Club 2", 0, 21, 2},
            {13, "Club 3", 0, 21, 3},   {14, "Club 4", 0, 21, 4},    {15, "Club 5", 0, 21, 5},
            {16, "Club 6", 0, 21, 6},   {17, "Club 7", 0, 21, 7},    {18, "Club 8", 0, 21, 8},
            {19, "Club 9", 0, 21, 9},   {20, "Club 10", 0, 21, 10},  {21, "Clubs", 0, 0, 8},
            {22, "Close", 0, 1, 1},     {23, "Close", 0, 2, 2},      {24, "Neighbours", 0, 0, 9},
            {25, "Colleagues", 0, 10, 1}, {26, "Former", 0, 10, 2},  {27, "Holiday", 0, 0, 10},
            {28, "Church", 0, 0, 11},   {29, "Sports", 0, 0, 12},    {30, "Music", 0, 0, 13},
            {31, "Suppliers", 1, 0, 1}, {32, "Suppliers", 1, 0, 2},  {33, "Customers", 1, 0, 3},
            {34, "Partners", 1, 0, 4},
        };
        for (const TCategory& c : categories)
            ExecBound(q, QStringLiteral("insert into Categories (Id, Category, IsCompany, OrderNo, ParentId) values "
                                        "(?, ?, ?, ?, ?)"),
                      {c.Id, QString::fromUtf8(c.Name), c.IsCompany, c.Order, c.Parent});
        // The rows of the contacts [first, last), written by the engine itself.
        const QString block = QStringLiteral(
            "execute block (first_ integer = ?, last_ integer = ?) as "
            "declare i integer; declare id integer; declare n varchar(12); "
            "declare nl char(1); "
            "begin nl = ascii_char(10); i = first_; "
            "while (i < last_) do begin "
            "  id = i + 1; n = i; "
            "  if (mod(i, 10) = 0) then begin "
            "    insert into People (Id, FullName, Notes, Initial, IsCompany) values (:id, 'Company ' || :n, "
            "      'Supplier of parts' || :nl || 'since ' || :n, 'C', 1); "
            "    insert into PeopleCategory (PeopleId, CategoryId) values (:id, 31 + mod(:i / 10, 4)); "
            "  end else begin "
            "    insert into People (Id, FullName, Surname, GivenName, Title, Notes, Initial, IsCompany, Mailing) "
            "      values (:id, 'Person ' || :n || ' Ünal', 'Ünal', 'Person ' || :n, iif(mod(:i, 7) = 0, 'Dr.', "
            "      null), 'Line one' || :nl || 'Line two of ' || :n, 'P', 0, iif(mod(:i, 5) = 1, 'Home', null)); "
            "    insert into PeopleCategory (PeopleId, CategoryId) values (:id, 1 + mod(:i, 30)); "
            "    insert into PeopleCompany (Main, SubEntry, Relat) values (:id, :i / 10 * 10 + 1, 'works at'); "
            "  end "
            "  insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (:id, 'Home', iif(mod(:i, 3) = 0, "
            "    'Gate code ' || :n, null), 0); "
            "  insert into Sections (PeopleId, Name, OrderNo) values (:id, 'Work', 1); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Home', "
            "    'Phone', '555 ' || (5550000 + :i), 0); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Home', "
            "    'E-mail', 'p' || :n || '@example.org', 1); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Home', "
            "    'City', 'Springfield', 2); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Work', "
            "    'Phone', '+1 (555) ' || (1000000 + :i), 0); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Work', "
            "    'E-mail', 'work' || :n || '@example.com', 1); "
            "  insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (:id, 'Work', "
            "    'City', 'Shelbyville', 2); "
            "  i = i + 1; "
            "end end");
        for (int first = 0; first < count; first += 10000) ExecBound(q, block, {first, std::min(count, first + 10000)});
        ExecBound(q, QStringLiteral("alter sequence G_peopleIdGen1 restart with %1").arg(count), {});
        ExecBound(q, QStringLiteral("alter sequence G_categoriesIdGen0 restart with 34"), {});
        if (!db.commit()) throw std::runtime_error(db.lastError().text().toStdString());
    });
}

// The export's floor: the legacy book's tables read whole, each value
// fetched, in the order the writer takes them (the contacts, their
// sections and fields, categories and links, then the settings).
double ExportFloorSeconds(const QString& legacyBook) {
    double seconds = 0;
    OnBenchConnection(legacyBook, QStringLiteral("bench-export-floor"), [&](QSqlDatabase& db) {
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        volatile qsizetype sink = 0;
        for (const char* table : {"People", "Sections", "SectionFields", "PeopleCategory", "PeopleCompany",
                                  "Categories", "ValidateRules", "PredefinedSections", "Profiles", "LayoutProfiles"}) {
            QSqlQuery q(db);
            ExecBound(q, QStringLiteral("select * from %1").arg(QLatin1String(table)), {});
            const int columns = q.record().count();
            while (q.next())
                for (int i = 0; i < columns; ++i) sink = sink + q.value(i).toString().size();
        }
        db.commit();
        seconds = double(timer.nsecsElapsed()) / 1e9;
    });
    return seconds;
}

// gbak -b of the book into a file beside it; the seconds it took.
double GbakSeconds(const QString& book) {
    const QString backup = book + QStringLiteral(".fbk");
    QFile::remove(backup);
    QElapsedTimer timer;
    timer.start();
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-b"), book, backup});
    if (!gbak.waitForFinished(-1) || gbak.exitCode() != 0)
        throw std::runtime_error("gbak failed: " + gbak.readAllStandardError().toStdString());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(backup);
    return seconds;
}

struct TMigrationPhases {
    double Export = 0, Import = 0, Whole = 0;
};

// VelmoraProxy started in work (main.ini naming data/contacts.fdb there), as
// the book's owner starts it, with its own home under root (RunProgram of
// the launcher tests); the phases as seen from outside, every 20 ms.
TMigrationPhases Migrate(const QString& root, const QString& work, int contacts) {
    const QString hand = root + QStringLiteral("/hand.log");
    const QByteArray summary = QByteArray::number(contacts) + " record(s) added";
    QElapsedTimer clock;
    double exportStart = -1, exportEnd = -1, importStart = -1, summaryAt = -1;
    TRunOptions options;
    options.CloseAfter = QStringLiteral("There exist settings");
    options.LimitMs = 3600 * 1000;
    options.WhileRunning = [&](qint64 pid) {
        if (!clock.isValid()) clock.start();
        const double now = double(clock.nsecsElapsed()) / 1e9;
        QStringList running;
        for (const qint64 child : DescendantsOf(pid))
            if (ProcessHoldsOn(child)) running << ProcessName(child);
        if (running.contains(QStringLiteral("VelmoraV5"))) {
            if (exportStart < 0) exportStart = now;
        } else if (exportStart >= 0 && exportEnd < 0) {
            exportEnd = now;
        }
        if (running.contains(QStringLiteral("VelmoraV6")) && importStart < 0) importStart = now;
        if (importStart >= 0 && summaryAt < 0) {
            QFile log(hand);
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(summary)) summaryAt = now;
        }
    };
    const TProgramRun run = RunProgram(root, QStringLiteral("VelmoraProxy"), {}, work, options);
    if (!run.Ended || run.ExitCode != 0 || exportEnd < 0 || importStart < 0 || summaryAt < 0)
        throw std::runtime_error("the migration did not go through: " + Report(run));
    return {exportEnd - exportStart, summaryAt - importStart, summaryAt};
}

// A working directory under dir for a migration of the legacy book: the
// book as data/contacts.fdb, main.ini naming it.
QString WorkingDirectory(const QTemporaryDir& dir, const QString& name, const QString& legacyBook) {
    const QString work = dir.filePath(name);
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/data"));
    CopyBook(legacyBook, work + QStringLiteral("/data/contacts.fdb"));
    QFile ini(work + QStringLiteral("/main.ini"));
    if (!ini.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write main.ini");
    ini.write("[General]\nDatabase=contacts.fdb\n");
    return work;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = BenchRounds(argc, argv);
    std::vector<int> sizes = BenchSizes(argc, argv);
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || QByteArray(argv[i]) == "--sizes";
    if (!given) sizes = {20000, 100000};
    QTemporaryDir dir;
    return RunImportBench("velmora_bench_migration", dir, [&] {
        std::vector<std::pair<int, double>> perContact;   // size, median seconds a contact of the whole
        for (const int n : sizes) {
            const QString legacy = dir.filePath(QStringLiteral("legacy-%1.fdb").arg(n));
            {
                QElapsedTimer fill;
                fill.start();
                FillLegacyBook(legacy, n);
                std::printf("%d contacts: the legacy book filled in %.1f s\n", n, double(fill.nsecsElapsed()) / 1e9);
            }
            // A first migration, outside the rounds, gives the rows that the
            // import floor writes again.
            const QString warm = WorkingDirectory(dir, QStringLiteral("warm-%1").arg(n), legacy);
            Migrate(dir.path(), warm, n);
            const QString migrated = warm + QStringLiteral("/data/defaultv6.fdb");
            std::vector<double> exportRatio, importRatio, wholeRatio, overGbak, exportOverGbak, importOverGbak, whole;
            for (int round = 1; round <= rounds; ++round) {
                TMigrationPhases phases;
                double exportFloor = 0, importFloor = 0, gbak = 0;
                const auto runMigration = [&] {
                    const QString work = WorkingDirectory(dir, QStringLiteral("round-%1").arg(round), legacy);
                    phases = Migrate(dir.path(), work, n);
                    QDir(work).removeRecursively();
                };
                const auto runFloor = [&] {
                    exportFloor = ExportFloorSeconds(legacy);
                    const QString rows = FreshImportDatabase(dir, round, "rows");
                    importFloor = RowFloorSeconds(migrated, rows);
                    QFile::remove(rows);
                };
                const auto runGbak = [&] { gbak = GbakSeconds(legacy); };
                // Turns that change from round to round, so that a machine
                // busy with other work weighs on each alike.
                if (round % 3 == 1) runMigration(), runFloor(), runGbak();
                else if (round % 3 == 2) runFloor(), runGbak(), runMigration();
                else runGbak(), runMigration(), runFloor();
                const double floor = exportFloor + importFloor;
                std::printf("%d contacts, round %d: export %.1f s (floor %.2f s, ratio %.3f), import %.1f s (row "
                            "floor %.1f s, ratio %.3f), whole %.1f s (floor %.1f s, ratio %.3f); gbak -b %.2f s: "
                            "the whole %.1f times it, the export %.1f, the import %.1f\n",
                            n, round, phases.Export, exportFloor, exportFloor / phases.Export, phases.Import,
                            importFloor, importFloor / phases.Import, phases.Whole, floor, floor / phases.Whole, gbak,
                            phases.Whole / gbak, phases.Export / gbak, phases.Import / gbak);
                std::fflush(stdout);
                exportRatio.push_back(exportFloor / phases.Export);
                importRatio.push_back(importFloor / phases.Import);
                wholeRatio.push_back(floor / phases.Whole);
                overGbak.push_back(phases.Whole / gbak);
                exportOverGbak.push_back(phases.Export / gbak);
                importOverGbak.push_back(phases.Import / gbak);
                whole.push_back(phases.Whole / n);
            }
            const QByteArray size = QByteArray::number(n);
            ReportRatio(("migration_export_vs_floor_" + size).constData(), exportRatio, "");
            ReportRatio(("migration_import_vs_rows_" + size).constData(), importRatio, "");
            ReportRatio(("migration_vs_floor_" + size).constData(), wholeRatio, " (target >= 0.25)");
            ReportRatio(("migration_over_gbak_" + size).constData(), overGbak, " (target <= 25)");
            ReportRatio(("migration_export_over_gbak_" + size).constData(), exportOverGbak, "");
            ReportRatio(("migration_import_over_gbak_" + size).constData(), importOverGbak, "");
            perContact.emplace_back(n, Median(whole));
            QDir(warm).removeRecursively();
            QFile::remove(legacy);
        }
        if (perContact.size() > 1) {
            const auto& [small, smallCost] = perContact.front();
            const auto& [large, largeCost] = perContact.back();
            const QByteArray name = "migration_growth_" + QByteArray::number(large) + "_vs_" + QByteArray::number(small);
            ReportRatio(name.constData(), {largeCost / smallCost}, " (target <= 1.2)", "medians");
        }
    });
}
