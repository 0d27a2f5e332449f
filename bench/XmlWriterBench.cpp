// How fast the contacts XML writers of both editions write whole books of
// 1,000, 10,000 and 100,000 contacts to a file, as exportall writes them
// (settings, categories, links, mailing addresses, photos), each figure
// beside its floor, measured in the same run: the tables that the document
// is made of read whole (People, Sections, SectionFields, the links, the
// memberships, the categories and the predefined fields), one statement a
// table without condition or order, in the order the writer reads them, the
// rows handed on a chunk at a time and dropped. Each ratio is the floor's
// time over the writer's (target at least 0.5), every round's beside it;
// flatness is the time a contact takes at the largest size over the time at
// the smallest (target at most 1.2), and at the largest over the one
// before. The memory lines give the process's and what the program's own
// allocations hold while the writer writes (the rows of the book it keeps
// among them).
//   velmora_bench_xmlwriter [ROUNDS] [--sizes 1000,10000,100000]   (run pinned: taskset -c 0,1)
#include "BenchBook.h"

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

constexpr int kCategories = 20;

// One prepared insert, run row by row.
class TInsert {
public:
    TInsert(QSqlDatabase& db, const QString& sql) : q_(db) {
        if (!q_.prepare(sql)) throw std::runtime_error(q_.lastError().text().toStdString());
    }
    void Run(const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) q_.bindValue(i, values[i]);
        if (!q_.exec()) throw std::runtime_error(q_.lastError().text().toStdString());
    }

private:
    QSqlQuery q_;
};

// A book of count contacts in either layout: every tenth a company, the
// others persons with an e-mail address and a mobile number and a home
// address (map fields), every third person choosing its home address for
// its mail, every fifth its company's; every fourth person works at a
// company (a link), every contact is in one of twenty categories (two
// levels).
void FillBook(const QString& path, int count, bool legacy) {
    OnBenchConnection(path, QStringLiteral("bench-fill"), [&](QSqlDatabase& db) {
        db.transaction();
        {
            QSqlQuery q(db);
            const QString rules = legacy ? QStringLiteral("ValidateRules") : QStringLiteral("PredefinedFields");
            for (const char* row : {"'Street', 'street', 'map'", "'City', 'city', 'map'", "'Zip', 'zip', 'map'",
                                    "'Email', 'email', 'email'", "'Mobile', 'phone', 'phone'"})
                if (!q.exec(QStringLiteral("insert into %1 (FieldName, FieldType, FieldAction) values (%2)")
                                .arg(rules, QString::fromLatin1(row))))
                    throw std::runtime_error(q.lastError().text().toStdString());
            TInsert category(db, legacy ? QStringLiteral("insert into Categories (Id, Category, IsCompany, OrderNo, "
                                                         "ParentId) values (?, ?, ?, ?, ?)")
                                        : QStringLiteral("insert into Categories (Id, Name, IsCompany, OrderNo, "
                                                         "ParentId) values (?, ?, ?, ?, ?)"));
            for (int c = 1; c <= kCategories; ++c)
                category.Run({c, QStringLiteral("Group %1").arg(c), c > kCategories / 2 ? 1 : 0, c,
                              c % 5 == 1 ? 0 : c - (c - 1) % 5});
            TInsert people(db, QStringLiteral("insert into People (Id, FullName, Surname, GivenName, Initial, "
                                              "IsCompany, LevelBit, Mailing, MailingIsOrg) values (?, ?, ?, ?, ?, ?, "
                                              "1, ?, ?)"));
            TInsert section(db, legacy ? QStringLiteral("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) "
                                                        "values (?, ?, '', ?)")
                                       : QStringLiteral("insert into Sections (Id, ContactId, Name, Notes, OrderNo) "
                                                        "values (?, ?, ?, '', ?)"));
            TInsert field(db, legacy ? QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, "
                                                      "FieldValue, OrderNo) values (?, ?, ?, ?, ?)")
                                     : QStringLiteral("insert into SectionFields (Id, ContactId, SectionId, FieldName, "
                                                      "FieldValue, OrderNo) values (?, ?, ?, ?, ?, ?)"));
            TInsert link(db, legacy ? QStringLiteral("insert into PeopleCompany (Main, SubEntry, Relat) values (?, ?, ?)")
                                    : QStringLiteral("insert into ContactsRelationships (ContactId, Other, Relationship) "
                                                     "values (?, ?, ?)"));
            TInsert member(db, legacy ? QStringLiteral("insert into PeopleCategory (PeopleId, CategoryId) values (?, ?)")
                                      : QStringLiteral("insert into PeopleCategory (ContactId, CategoryId) values (?, ?)"));
            qint64 sectionId = 0, fieldId = 0;
            const auto addSection = [&](qint64 contact, const QString& name, int order,
                                        std::initializer_list<std::pair<const char*, QString>> fields) {
                ++sectionId;
                if (legacy) section.Run({contact, name, order});
                else section.Run({sectionId, contact, name, order});
                int n = 0;
                for (const auto& [fieldName, value] : fields) {
                    ++n;
                    if (legacy) field.Run({contact, name, QString::fromLatin1(fieldName), value, n});
                    else field.Run({++fieldId, contact, sectionId, QString::fromLatin1(fieldName), value, n});
                }
            };
            for (qint64 i = 1; i <= count; ++i) {
                const bool company = i % 10 == 0;
                // The company a person works at: the next one in the book.
                const qint64 employer = qMin<qint64>((i / 10 + 1) * 10, count - count % 10);
                const QString given = company ? QString() : QStringLiteral("Given%1").arg(i);
                const QString surname = company ? QString() : QStringLiteral("Surname%1").arg(i % 997);
                const QString name = company ? QStringLiteral("Company %1").arg(i) : given + u' ' + surname;
                // The companies lend their office address.
                const QString mailing = company ? QStringLiteral("Office") : i % 3 == 0 ? QStringLiteral("Home") : QString();
                const bool companyMail = !company && i % 5 == 0 && employer > 0;
                people.Run({i, name, surname, given, name.left(1), company ? 1 : 0, mailing, companyMail ? employer : 0});
                if (!company)
                    addSection(i, QStringLiteral("Personal"), 1,
                               {{"Email", QStringLiteral("person%1@example.org").arg(i)},
                                {"Mobile", QStringLiteral("+1 555 %1").arg(i, 6, 10, QChar(u'0'))}});
                addSection(i, company ? QStringLiteral("Office") : QStringLiteral("Home"), 2,
                           {{"Street", QStringLiteral("%1 Main Street").arg(i)}, {"City", QStringLiteral("Springfield")},
                            {"Zip", QStringLiteral("%1").arg(10000 + i % 90000)}});
                if (!company && i % 4 == 0 && employer > 0) link.Run({i, employer, QStringLiteral("works at")});
                member.Run({i, company ? kCategories / 2 + 1 + i % (kCategories / 2) : 1 + i % (kCategories / 2)});
            }
        }
        db.commit();
    });
}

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

// Rounds of the writer into a file and of its floor, taking turns.
TFigures Measure(int rounds, const QString& file, TDataModAbstract& db, bool legacy,
                 const std::function<std::unique_ptr<TXmlDomCreator>()>& make, const QStringList& ids) {
    TFigures figures;
    for (int r = 0; r < rounds; ++r) {
        figures.Writer.push_back(Seconds([&] {
            const auto writer = make();
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the file");
            const long before = HeapKilobytes();
            writer->Progress = [&figures, before](int done, int) {
                if (done % 1000 == 0) figures.MostHeap = std::max(figures.MostHeap, HeapKilobytes() - before);
                return true;
            };
            if (!writer->WriteContactsDocument(ids, out)) throw std::runtime_error("the export stopped");
            if (!out.flush()) throw std::runtime_error("cannot write the file");
        }));
        figures.Floor.push_back(Seconds([&] {
            if (ReadTablesWhole(db, legacy) < ids.size()) throw std::runtime_error("too few rows read");
        }));
        std::printf("  round %d: writer %.3f s, floor %.3f s, ratio %.3f\n", r + 1, figures.Writer.back(),
                    figures.Floor.back(), figures.Floor.back() / figures.Writer.back());
        std::fflush(stdout);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    std::vector<int> sizes{1000, 10000, 100000};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--sizes") && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLocal8Bit(argv[++i]).split(u',')) sizes.push_back(s.toInt());
        } else {
            rounds = std::max(1, arg.toInt());
        }
    }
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
