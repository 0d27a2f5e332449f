#pragma once
// What the benchmarks share: a driver connection of their own, a book of
// many persons, and the median of rounds.

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <vector>

// The processor time the process has taken so far, in seconds (the
// embedded engine's threads included).
inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs body(QSqlDatabase&) on a driver connection of its own, named name,
// to the database at path with UTF-8 texts; closes and removes it after.
template <class Body>
void OnBenchConnection(const QString& path, const QString& name, Body&& body) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        body(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Prepares sql on q to be read forward only, binds params in their order
// and runs it; raises the driver's error.
inline void ExecBound(QSqlQuery& q, const QString& sql, const QVariantList& params) {
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw std::runtime_error(q.lastError().text().toStdString());
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
}

// Inserts count persons (ids from 1) into the database through one prepared
// statement in one transaction.
inline void FillBenchBook(const QString& path, int count) {
    static const char* const given[] = {"Ann", "John", "Zoë", "Mark", "Lena", "Omar", "Ines", "Piotr", "Yuki", "Carla",
                                        "Ravi", "Maja", "Tomás", "Eva", "Sven", "Nadia"};
    static const char* const surnames[] = {"Smith", "Lee", "Brown", "García", "Novak", "Okafor", "Tanaka", "Müller",
                                           "Rossi", "Dubois", "Kowalski", "Jensen", "Haddad", "Silva", "Ivanova"};
    OnBenchConnection(path, QStringLiteral("bench-fill"), [&](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany, "
                                          "LevelBit) values (?, ?, ?, ?, ?, 0, 1)"));
            const int givenCount = int(std::size(given));
            const int surnameCount = int(std::size(surnames));
            for (int i = 1; i <= count; ++i) {
                const QString g = QString::fromUtf8(given[i % givenCount]);
                const QString s = QString::fromUtf8(surnames[(i / givenCount) % surnameCount]);
                insert.bindValue(0, qint64(i));
                insert.bindValue(1, QStringLiteral("%1 %2 %3").arg(g, s).arg(i));
                insert.bindValue(2, s);
                insert.bindValue(3, g);
                insert.bindValue(4, g.left(1));
                if (!insert.exec()) throw std::runtime_error(insert.lastError().text().toStdString());
            }
        }
        db.commit();
    });
}

// With VELMORA_BENCH_PAGE_BUFFERS=N set, the book's header asks the engine
// for a page cache of N pages (gfix -buffers), in place of the engine's
// default of 2048: what a larger cache would do for the program. Nothing
// otherwise; raises when gfix fails.
inline void ApplyBenchPageBuffers(const QString& path) {
    const QByteArray buffers = qgetenv("VELMORA_BENCH_PAGE_BUFFERS");
    if (buffers.isEmpty()) return;
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-buffers"),
                                        QString::number(buffers.toInt()), path});
    if (!gfix.waitForFinished(60000) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        throw std::runtime_error("gfix -buffers failed: " + gfix.readAllStandardError().toStdString());
    std::printf("page cache of the book: %d pages\n", buffers.toInt());
}

// The value that the share p (0 to 1) of the values do not exceed (nearest rank).
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t rank = std::size_t(std::max(1.0, std::ceil(p * double(v.size()))));
    return v[std::min(rank, v.size()) - 1];
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Prints "ratio <name> = <median of the rounds' values> (range ... over N
// rounds)" and the target after it, e.g. " (target >= 0.7)"; over names
// what the values were measured over.
inline void ReportRatio(const char* name, const std::vector<double>& values, const char* target,
                        const char* over = "rounds") {
    if (values.empty()) return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("ratio %s = %.3f (range %.3f to %.3f over %zu %s)%s\n", name, Median(values), *low, *high,
                values.size(), over, target);
    std::fflush(stdout);
}
