// Reads contacts XML files of 1,000, 10,000 and 100,000 contacts (persons
// and companies with notes, sections, fields, categories and links) into
// fresh address books, each beside its two floors in the same run: the
// statements the import sends, replayed bare, and the rows it stores,
// written bare by prepared statements in one transaction (ImportBench.h).
// Prints every round's figures, the ratios (floor's time over the import's)
// and, at the largest size, what a contact costs at the end over what it
// costs after the first 1,000.
//   velmora_bench_xmlimport [ROUNDS] [--sizes 1000,10000,100000]

#include "ImportBench.h"
#include "xml/ContactXmlBase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A file of persons and companies with sections, fields, categories and links.
void WriteContactsFile(const QString& path, int count) {
    TContactXMLBase base;
    TXmlNode contacts = base.GetXmlDocument()->DocumentElement().AppendElement("Contacts");
    for (int i = 0; i < count; ++i) {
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
            c.AppendElement("Companies")
                .AppendElement("Company")
                .SetAttribute("Name", QStringLiteral("Company %1").arg(i / 10 * 10))
                .SetAttribute("Relat", "works at");
    }
    base.SaveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TImportBenchRoad road;
    road.Name = "xml_import";
    road.Unit = "contacts";
    road.Prepare = [&](int n) {
        const QString file = dir.filePath(QStringLiteral("contacts-%1.xml").arg(n));
        WriteContactsFile(file, n);
        return file;
    };
    road.Import = [&](int n, const QString& db, const std::function<void()>& afterContact) {
        return XmlImportSeconds(n, db, dir.filePath(QStringLiteral("contacts-%1.xml").arg(n)), nullptr, afterContact);
    };
    return RunImportBench("velmora_bench_xmlimport", dir,
                          [&] { RunImportSizes(road, dir, BenchSizes(argc, argv), BenchRounds(argc, argv)); });
}
