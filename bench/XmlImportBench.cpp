// Reads a file of 10,000 contacts into a fresh address book and reports the
// rate and the process's peak memory.

#include "data/DmG.h"
#include "settings/GlobalVar.h"
#include "xml/ContactXmlBase.h"
#include "xml/XmlToContacts.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

void BM_ImportXmlFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("contacts.xml");
    WriteContactsFile(file);
    TStationSettings settings;
    settings.FilesFolder = dir.path();
    StationSettings = &settings;
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = dir.filePath(QStringLiteral("bench%1.fdb").arg(added));
        QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        TGDm dm;
        dm.SetDatabase(db);
        dm.OpenConnection();
        state.ResumeTiming();

        TXmlToContacts reader;
        reader.SetDataModule(&dm);
        reader.SetXmlDocument(std::make_shared<TXmlDocument>());
        reader.LoadFromFile(file);
        const int n = reader.ImportContacts();
        if (n != kContacts) state.SkipWithError("not every contact was added");
        added += n;

        state.PauseTiming();
        dm.Disconnect();
        QFile::remove(db);
        state.ResumeTiming();
    }
    StationSettings = nullptr;
    state.counters["contacts_per_s"] = benchmark::Counter(double(added), benchmark::Counter::kIsRate);
    state.counters["peak_rss_KiB"] = double(PeakMemoryKiB());
}
// Wall time: most of an import is spent waiting for the database.
BENCHMARK(BM_ImportXmlFile)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
