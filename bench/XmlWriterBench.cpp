// How fast the contacts XML writers of both editions write whole books of
// 1,000, 10,000 and 100,000 contacts to a file, as exportall writes them
// (settings, categories, links, mailing addresses, photos), each figure
// beside its floor, measured in the same run: the tables that the document
// is made of read whole (People, Sections, SectionFields, the links, the
// memberships, the categories and the predefined fields), one statement a
// table without condition or order, in the order the writer reads them, the
// rows handed on a chunk at a time and dropped. Each round writes the book
// between two floors, the lesser counting, after a round that warms the
// caches. Each ratio is the floor's time over the writer's (target at least
// 0.5), every round's beside it; flatness is the time a contact takes at
// the largest size over the time at the smallest (target at most 1.2), and
// at the largest over the one before. The memory lines give the process's
// and what the program's own allocations hold while the writer writes (the
// rows of the book it keeps among them).
//   velmora_bench_xmlwriter [ROUNDS] [--sizes 1000,10000,100000]   (run pinned: taskset -c 0,1)
#include "BenchBook.h"
#include "XmlWriterBook.h"

#include "DmG.h"
#include "XmlDomCreator.h"
#include "data/DmG.h"
#include "xml/XMLAgent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

double Seconds(const std::function<void()>& fn) {
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The most memory the process has held since the last ResetPeak (Linux:
// VmHWM, which writing "5" to clear_refs starts again), so that the figure
// is that of the measured rounds, not of filling the book; the process's
// peak where that is not there.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A line of /proc/self/status in kilobytes; -1 where there is none.
long StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

long PeakKilobytes() {
    if (const long peak = StatusKilobytes("VmHWM:"); peak >= 0) return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The memory the program's allocations hold (glibc's count, all arenas and
// the large blocks it maps); -1 where that is not known. The engine's page
// cache is not among them: it takes memory of its own as pages are read, up
// to the size the program gives it (the book's, within a share of the
// machine's memory), so the process grows with the book even where the
// writer does not.
long HeapKilobytes() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}

struct TFigures {
    std::vector<double> Writer, Floor;
    // Kilobytes, looked at every 1,000 contacts the writer writes: the most
    // the heap held above what it held before the round (the ids and all).
    long MostHeap = -1;
};

// The exportall options: settings, categories, links, mailing addresses, photos.
TXmlExportOptions WholeBookOptions() {
    TXmlExportOptions options;
    options.Categories = options.Settings = options.Links = options.MailMerge = options.LinkedPhoto = true;
    return options;
}

// The tables of the document read whole, each by one statement, the rows
// handed on a chunk at a time and dropped; the rows read.
qint64 ReadTablesWhole(TDataModAbstract& db, bool legacy) {
    const QStringList tables =
        legacy ? QStringList{QStringLiteral("select Id, FullName, IsCompany, GivenName, SurName, MidName, Title, Notes, "
                                            "LevelBit, Mailing, MailingIsOrg from People"),
                             QStringLiteral("select PeopleId, Name, SectionMemo, OrderNo from Sections"),
                             QStringLiteral("select PeopleId, SectionName, FieldName, FieldValue, OrderNo from "
                                            "SectionFields"),
                             QStringLiteral("select Main, SubEntry, Relat from PeopleCompany"),
                             QStringLiteral("select PeopleId, CategoryId from PeopleCategory"),
                             QStringLiteral("select Id, Category, ParentId from Categories"),
                             QStringLiteral("select FieldName, FieldAction from ValidateRules")}
               : QStringList{QStringLiteral("select Id, FullName, IsCompany, GivenName, SurName, MidName, Title, Notes, "
                                            "LevelBit, Mailing, MailingIsOrg from People"),
                             QStringLiteral("select ContactId, Name, Notes, OrderNo, Id from Sections"),
                             QStringLiteral("select ContactId, SectionId, FieldName, FieldValue, OrderNo, Id from "
                                            "SectionFields"),
                             QStringLiteral("select ContactId, Other, Relationship from ContactsRelationships"),
                             QStringLiteral("select ContactId, CategoryId from PeopleCategory"),
                             QStringLiteral("select Id, Name, ParentId from Categories"),
                             QStringLiteral("select FieldName, FieldAction from PredefinedFields")};
    qint64 rows = 0;
    for (const QString& sql : tables) {
        const auto cursor = db.OpenCursor(sql);
        while (!cursor->AtEnd()) rows += cursor->Fetch(4096, [](const QVector<QVariant>&) {});
    }
    return rows;
}

// Rounds of the writer into a file, each between two of its floor, the
// lesser of which counts (what runs before the floor may leave the engine's
// caches colder for it), after a round of both that warms the caches.
TFigures Measure(int rounds, const QString& file, TDataModAbstract& db, bool legacy,
                 const std::function<std::unique_ptr<TXmlDomCreator>()>& make, const QStringList& ids) {
    TFigures figures;
    const auto floor = [&] {
        return Seconds([&] {
            if (ReadTablesWhole(db, legacy) < ids.size()) throw std::runtime_error("too few rows read");
        });
    };
    for (int r = 0; r <= rounds; ++r) {
        const double before = floor();
        const double writer = Seconds([&] {
            const auto w = make();
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the file");
            const long heap = HeapKilobytes();
            w->Progress = [&figures, heap](int done, int) {
                if (done % 1000 == 0) figures.MostHeap = std::max(figures.MostHeap, HeapKilobytes() - heap);
                return true;
            };
            if (!w->WriteContactsDocument(ids, out)) throw std::runtime_error("the export stopped");
            if (!out.flush()) throw std::runtime_error("cannot write the file");
        });
        const double after = floor();
        if (r == 0) continue;
        figures.Writer.push_back(writer);
        figures.Floor.push_back(std::min(before, after));
        std::printf("  round %d: writer %.3f s, floor %.3f s (%.3f before, %.3f after), ratio %.3f\n", r, writer,
                    figures.Floor.back(), before, after, figures.Floor.back() / writer);
        std::fflush(stdout);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    std::vector<int> sizes{1000, 10000, 100000};
    ReadRoundsAndSizes(argc, argv, rounds, sizes);
    QTemporaryDir dir;
    const QString emptyLegacy =
        QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb");
    std::map<std::pair<bool, int>, double> perContact;
    for (const bool legacy : {false, true}) {
        const char* edition = legacy ? "legacy" : "current";
        for (const int count : sizes) {
            const QString path = dir.path() + QStringLiteral("/%1-%2.fdb").arg(QLatin1String(edition)).arg(count);
            if (!QFile::copy(legacy ? emptyLegacy : QStringLiteral(VELMORA_EMPTY_DB), path))
                throw std::runtime_error("cannot copy the empty database");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            FillBook(path, count, legacy);
            ApplyBenchPageBuffers(path);
            const QString file = dir.path() + QStringLiteral("/all.xml");
            TFigures figures;
            std::printf("%s writer, %d contacts:\n", edition, count);
            ResetPeak();
            const long before = StatusKilobytes("VmRSS:");
            if (legacy) {
                legacy::TGDm dm;
                dm.SetDatabase(path);
                dm.OpenConnection();
                dm.LoadCachedLists();
                legacy::TXmlDomCreator reader;
                reader.SetDataModule(&dm);
                const QStringList ids = reader.AllContactIds();
                figures = Measure(rounds, file, dm, true, [&] {
                    auto writer = std::make_unique<legacy::TXmlDomCreator>();
                    writer->SetDataModule(&dm);
                    writer->SetOptions(WholeBookOptions());
                    return std::unique_ptr<TXmlDomCreator>(std::move(writer));
                }, ids);
                dm.Disconnect();
            } else {
                TGDm dm;
                dm.SetDatabase(path);
                if (!dm.Connect()) throw std::runtime_error("cannot connect");
                dm.LoadCachedLists();
                QStringList ids;
                {
                    const auto rows = dm.OpenQuery(QStringLiteral("select Id from People"));
                    for (const QVector<QVariant>& row : rows->Rows()) ids << row[0].toString();
                }
                figures = Measure(rounds, file, dm, false, [&] {
                    auto writer = std::make_unique<TXmlDomCreator>();
                    writer->SetSource(&dm.XmlSource());
                    writer->SetOptions(WholeBookOptions());
                    return writer;
                }, ids);
                dm.Disconnect();
            }
            std::vector<double> ratios;
            for (std::size_t r = 0; r < figures.Writer.size(); ++r) ratios.push_back(figures.Floor[r] / figures.Writer[r]);
            const double writer = Median(figures.Writer);
            perContact[{legacy, count}] = writer / count;
            std::printf("  median: writer %.3f s (%.1f us a contact, %.1f MB written); floor %.3f s (%.1f us a "
                        "contact); process %ld MB before the rounds, at most %ld MB in them; the writer's heap at "
                        "most %.1f MB\n",
                        writer, 1e6 * writer / count, double(QFileInfo(file).size()) / 1e6, Median(figures.Floor),
                        1e6 * Median(figures.Floor) / count, before / 1024, PeakKilobytes() / 1024,
                        double(figures.MostHeap) / 1024);
            ReportRatio(QStringLiteral("%1_writer_%2").arg(QLatin1String(edition)).arg(count).toUtf8().constData(),
                        ratios, " (target >= 0.5)");
            QFile::remove(path);
        }
        if (sizes.size() > 1)
            std::printf("flatness %s = %.3f (a contact at %d over one at %d; target <= 1.2)\n", edition,
                        perContact[{legacy, sizes.back()}] / perContact[{legacy, sizes.front()}], sizes.back(),
                        sizes.front());
        if (sizes.size() > 2) {
            const int before = sizes[sizes.size() - 2];
            std::printf("flatness %s from %d = %.3f (a contact at %d over one at %d)\n", edition, before,
                        perContact[{legacy, sizes.back()}] / perContact[{legacy, before}], sizes.back(), before);
        }
        std::fflush(stdout);
    }
    return 0;
}
