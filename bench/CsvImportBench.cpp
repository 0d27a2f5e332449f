// Imports CSV files of 1,000, 10,000 and 100,000 rows through an import
// template into fresh address books, each beside the two floors of the
// contacts XML import of the same contacts (the file the converter's
// document saves to): the statements that import sends, replayed bare, and
// the rows it stores, written bare (ImportBench.h).
//   velmora_bench_csvimport [ROUNDS] [--sizes 1000,10000,100000]

#include "csv/ComImportCSV.h"
#include "csv/CsvReader.h"
#include "ImportBench.h"
#include "data/DmG.h"
#include "settings/GlobalVar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

QByteArray CsvRows(int count) {
    QByteArray csv;
    for (int i = 0; i < count; ++i) {
        const QStringList row{QStringLiteral("Person %1 Ünal").arg(i), QStringLiteral("Person %1").arg(i),
                              QStringLiteral("Ünal"), QString::number(5550000 + i),
                              QStringLiteral("p%1@example.org").arg(i), QStringLiteral("Springfield, \"North\""),
                              QStringLiteral("Line one\nLine two of %1").arg(i)};
        QStringList quoted;
        for (const QString& v : row) quoted << CsvQuoteField(v);
        csv += quoted.join(',').toLatin1() + "\r\n";   // code page 1252
    }
    return csv;
}

std::shared_ptr<TXmlDocument> Template() {
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName>1</FullName><GivenName>2</GivenName><MidName/><SurName>3</SurName><Title/>"
        "<Notes>7</Notes><Sections>"
        "<Section Name='Home'><Fields><Field Name='Phone' Value='4'/><Field Name='Email' Value='5'/>"
        "<Field Name='City' Value='6'/></Fields></Section>"
        "<Section Name='Work'><Fields><Field Name='Phone' Value='4'/><Field Name='Email' Value='5'/>"
        "<Field Name='City' Value='6'/></Fields></Section></Sections></VelmoraCSVImport>"));
}

// The file's bytes to the database: read, parse, convert, hand over; the
// seconds it took. SaveXmlTo, when given, receives the converter's document.
double CsvOnce(int count, const QString& db, const QString& csvFile, const QString* saveXmlTo,
               const std::function<void()>& afterContact = {}) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
    TAfterEachContact progress(afterContact);
    QElapsedTimer timer;
    timer.start();
    QFile file(csvFile);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the CSV file");
    TCSVToContacts converter;
    converter.SetTemplate(Template());
    converter.SetCodePage(1252);
    converter.SetNameSplitter([&](const QString& n) { return dm.Writes().SplitName(n); });
    converter.SetTable(TCsvReader::Read(file.readAll()));
    converter.ConvertRows();
    if (saveXmlTo) converter.SaveToFile(*saveXmlTo);
    const TImportOutcome outcome = HandToXmlReader(converter, dm.ContactSink(), &progress);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.Disconnect();
    if (outcome.Added != count) throw std::runtime_error("not every row was added");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto csv = [&](int n) { return dir.filePath(QStringLiteral("rows-%1.csv").arg(n)); };
    TImportBenchRoad road;
    road.Name = "csv_import";
    road.Unit = "rows";
    road.Prepare = [&](int n) {
        {
            QFile out(csv(n));
            out.open(QIODevice::WriteOnly);
            out.write(CsvRows(n));
        }
        const QString xml = dir.filePath(QStringLiteral("rows-%1.xml").arg(n));
        const QString warm = FreshImportDatabase(dir, n, "warm");
        CsvOnce(n, warm, csv(n), &xml);
        QFile::remove(warm);
        return xml;
    };
    road.Import = [&](int n, const QString& db, const std::function<void()>& afterContact) {
        return CsvOnce(n, db, csv(n), nullptr, afterContact);
    };
    return RunImportBench("velmora_bench_csvimport", dir,
                          [&] { RunImportSizes(road, dir, BenchSizes(argc, argv), BenchRounds(argc, argv)); });
}
