// Imports a CSV file of 10,000 rows through an import template into a fresh
// address book, beside the floor of the contacts XML import of the same
// contacts (the file the converter's document saves to): the statements that
// import sends, replayed bare; and prints the ratio of the rates.
//   velmora_bench_csvimport [ROUNDS]

#include "BenchBook.h"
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

const int kRows = 10000;

QByteArray CsvRows() {
    QByteArray csv;
    for (int i = 0; i < kRows; ++i) {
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

// The file's bytes to the database: read, parse, convert, hand over.
double CsvOnce(const QString& db, const QString& csvFile, const QString* saveXmlTo) {
    TGDm dm;
    dm.SetDatabase(db);
    dm.OpenConnection();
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
    const TImportOutcome outcome = HandToXmlReader(converter, dm.ContactSink(), nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.Disconnect();
    if (outcome.Added != kRows) throw std::runtime_error("not every row was added");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString csvFile = dir.filePath("rows.csv"), xmlFile = dir.filePath("contacts.xml");
    {
        QFile out(csvFile);
        out.open(QIODevice::WriteOnly);
        out.write(CsvRows());
    }
    return RunImportBench("velmora_bench_csvimport", dir, [&] {
        CsvOnce(FreshImportDatabase(dir, 0, "warm"), csvFile, &xmlFile);
        // The floor: the statements the XML import of the same contacts sends.
        std::vector<TImportStatement> trace;
        XmlImportSeconds(kRows, FreshImportDatabase(dir, 0, "trace"), xmlFile, &trace);
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            const double csv = CsvOnce(FreshImportDatabase(dir, round, "csv"), csvFile, nullptr);
            const double floor = ReplaySeconds(FreshImportDatabase(dir, round, "floor"), trace);
            std::printf("round %d: CSV import %.0f rows/s, floor %.0f contacts/s\n", round, kRows / csv,
                        kRows / floor);
            std::fflush(stdout);
            ratios.push_back(floor / csv);
        }
        ReportRatio("csv_import_vs_xml_floor", ratios, " (target >= 0.7)");
    });
}
