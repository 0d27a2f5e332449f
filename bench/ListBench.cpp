// How long the people list takes for 100,000 contacts: the bare list query
// (rows fetched and turned into list rows) beside the time from an empty
// window to its first paint, with the process's peak memory.
//   velmora_bench_list [--benchmark_...]     (offscreen unless QT_QPA_PLATFORM is set)
#include "FormNav.h"
#include "data/DmG.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kContacts = 100000;

const char* const kGiven[] = {"Ann", "John", "Zoë", "Mark", "Lena", "Omar", "Ines", "Piotr", "Yuki", "Carla",
                              "Ravi", "Maja", "Tomás", "Eva", "Sven", "Nadia"};
const char* const kSurnames[] = {"Smith", "Lee", "Brown", "García", "Novak", "Okafor", "Tanaka", "Müller",
                                 "Rossi", "Dubois", "Kowalski", "Jensen", "Haddad", "Silva", "Ivanova"};

// A fresh copy of the empty database with the contacts inserted through one
// prepared statement in one transaction.
QString MakeDatabase(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path)) throw std::runtime_error("cannot copy the empty database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany, "
                                      "LevelBit) values (?, ?, ?, ?, ?, 0, 1)"));
        const int givenCount = int(std::size(kGiven));
        const int surnameCount = int(std::size(kSurnames));
        for (int i = 1; i <= kContacts; ++i) {
            const QString given = QString::fromUtf8(kGiven[i % givenCount]);
            const QString surname = QString::fromUtf8(kSurnames[(i / givenCount) % surnameCount]);
            insert.bindValue(0, qint64(i));
            insert.bindValue(1, QStringLiteral("%1 %2 %3").arg(given, surname).arg(i));
            insert.bindValue(2, surname);
            insert.bindValue(3, given);
            insert.bindValue(4, given.left(1));
            if (!insert.exec()) throw std::runtime_error(insert.lastError().text().toStdString());
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    return path;
}

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

void BM_ListQuery(benchmark::State& state) {
    for (auto _ : state) {
        QList<TContactListRow> rows;
        GDm->FillContactList(rows, GDm->QueryContactsInCategory(false, 0), false);
        if (rows.size() != kContacts) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = kContacts;
    state.counters["peak_MiB"] = PeakMemoryMiB();
}

void BM_ListFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        auto list = std::make_unique<TFmNav>();
        list->resize(260, 600);
        list->ListByCategory(0);
        list->show();
        const QPixmap painted = list->grab();
        benchmark::DoNotOptimize(painted);
        if (list->LstPeople->Count() != kContacts) state.SkipWithError("wrong number of items");
    }
    state.counters["rows"] = kContacts;
    state.counters["peak_MiB"] = PeakMemoryMiB();
}

BENCHMARK(BM_ListQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    const QString path = MakeDatabase(dir);
    std::fprintf(stderr, "peak memory after filling the database: %.1f MiB\n", PeakMemoryMiB());
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(path);
    dm->OpenConnection();
    dm->SetLevelMask(1);
    GDm = dm.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GDm = nullptr;
    dm->Disconnect();
    return 0;
}
