// Reads a file of 10,000 contacts into a fresh address book, beside the floor
// of the same statements prepared once in one transaction, and prints the
// ratio of the two rates.
//   velmora_bench_xmlimport [ROUNDS]

#include "BenchBook.h"
#include "ImportBench.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/ContactXmlBase.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const int kContacts = 10000;

// A file of persons and companies with sections, fields, categories and links.
void WriteContactsFile(const QString& path) {
    TContactXMLBase base;
    TXmlNode contacts = base.GetXmlDocument()->DocumentElement().AppendElement("Contacts");
    for (int i = 0; i < kContacts; ++i) {
        const bool company = i % 10 == 0;
        TXmlNode c = contacts.AppendElement("Contact");
        c.SetAttribute("Name", (company ? QStringLiteral("Company %1") : QStringLiteral("Person %1 Ünal")).arg(i));
        c.SetAttribute("IsCompany", company ? "1" : "0");
        if (!company) {
            c.SetAttribute("GivenName", QStringLiteral("Person %1").arg(i));
            c.SetAttribute("Surname", QStringLiteral("Ünal"));
        }
        c.AppendElement("Notes").SetText(QStringLiteral("Line one\nLine two of %1").arg(i));
        TXmlNode sections = c.AppendElement("Sections");
        for (const char* name : {"Home", "Work"}) {
            TXmlNode fields = sections.AppendElement("Section").SetAttribute("Name", name).AppendElement("Fields");
            fields.AppendElement("Field").SetAttribute("Name", "Phone").SetAttribute("Value", QString::number(5550000 + i));
            fields.AppendElement("Field").SetAttribute("Name", "Email").SetAttribute(
                "Value", QStringLiteral("p%1@example.org").arg(i));
            fields.AppendElement("Field").SetAttribute("Name", "City").SetAttribute("Value", "Springfield");
        }
        c.AppendElement("Categories").AppendElement("Category").SetAttribute(
            "Name", company ? QStringLiteral("Suppliers/") : QStringLiteral("Friends/Group %1/").arg(i % 20));
        if (!company)
            c.AppendElement("Companies").AppendElement("Company").SetAttribute("Name", QStringLiteral("Company %1").arg(i / 10 * 10)).SetAttribute("Relat", "works at");
    }
    base.SaveToFile(path);
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct TStatement {
    QString Sql;
    SqlParams Params;
};

// A fresh copy of the empty address book under a new name.
// Imports the file into a fresh book; the seconds it took. Trace, when
// given, receives every statement the import sends.
double ImportOnce(const QString& db, const QString& file, std::vector<TStatement>* trace) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    if (trace)
        dm.OnStatement = [trace](const QString& sql, const SqlParams& params) { trace->push_back({sql, params}); };
    QElapsedTimer timer;
    timer.start();
    TXmlToContacts reader;
    reader.SetContactSink(&dm.ContactSink());
    reader.SetXmlDocument(std::make_shared<TXmlDocument>());
    reader.LoadFromFile(file);
    const int n = reader.ImportContacts();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.OnStatement = nullptr;
    dm.Disconnect();
    if (n != kContacts) throw std::runtime_error("not every contact was added");
    return seconds;
}

// The floor: the procedure calls and lookups the import made, each text
// prepared once, all in one transaction, through the driver directly. The
// savepoints around each contact are left out: they are what the import
// pays for keeping each contact whole.
double ReplayOnce(const QString& path, const std::vector<TStatement>& trace) {
    double seconds = 0;
    OnBenchConnection(path, QStringLiteral("bench-floor"), [&](QSqlDatabase& db) {
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        {
            QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
            for (const TStatement& s : trace) {
                if (s.Sql.startsWith(QLatin1String("SAVEPOINT ")) || s.Sql.startsWith(QLatin1String("RELEASE SAVEPOINT ")))
                    continue;
                std::shared_ptr<QSqlQuery>& q = prepared[s.Sql];
                if (!q) {
                    q = std::make_shared<QSqlQuery>(db);
                    q->setForwardOnly(true);
                    if (!q->prepare(s.Sql)) throw std::runtime_error(q->lastError().text().toStdString());
                }
                for (int i = 0; i < s.Params.size(); ++i) q->bindValue(i, s.Params[i]);
                if (!q->exec()) throw std::runtime_error(q->lastError().text().toStdString());
                if (q->isSelect() && q->record().count() > 0 &&
                    !s.Sql.startsWith(QLatin1String("EXECUTE"), Qt::CaseInsensitive))
                    while (q->next()) benchmark::DoNotOptimize(q->value(0));
                q->finish();
            }
        }
        db.commit();
        seconds = double(timer.nsecsElapsed()) / 1e9;
    });
    return seconds;
}

} // namespace

// Rounds of the import and its floor taking turns, each on a fresh book;
// the ratio is the median of the rounds' ratios of the rates.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString file = dir.filePath("contacts.xml");
    WriteContactsFile(file);
    return RunImportBench("velmora_bench_xmlimport", dir, [&] {
        std::vector<TStatement> trace;
        ImportOnce(FreshImportDatabase(dir, 0, "trace"), file, &trace);
        std::printf("statements the import sends: %zu (%.1f a contact)\n", trace.size(), double(trace.size()) / kContacts);
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            const double import = ImportOnce(FreshImportDatabase(dir, round, "import"), file, nullptr);
            const double floor = ReplayOnce(FreshImportDatabase(dir, round, "floor"), trace);
            std::printf("round %d: import %.0f contacts/s, floor %.0f contacts/s\n", round, kContacts / import,
                        kContacts / floor);
            std::fflush(stdout);
            ratios.push_back(floor / import);
        }
        std::printf("peak memory: %ld KiB\n", PeakMemoryKiB());
        std::printf("ratio xml_import_vs_floor = %.3f (target >= 0.5)\n", Median(ratios));
    });
}
