// The CSV and Excel export through an export template on a book of the
// legacy layout: the current exporter over the legacy lookups, the files
// read back field by field; and the lookups' own points (fields found by
// their section's name, categories of the legacy tables, 32-bit ids).
#include "LegacyTestBook.h"

#include "base/Exceptions.h"
#include "base/XmlDom.h"
#include "csv/CsvReader.h"
#include "export/DmExport.h"
#include "launch/ZipExtract.h"

#include <QFile>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Exports a book of the legacy layout to CSV and to an Excel workbook and compares both with one
// table of expected fields. SetUp stores a person and a company with chosen fields through the
// base fixture's dm, so the base SetUp has to run first. Filled sets up an exporter over dm's
// lookups with a fixed template, and the first test writes both files from that one exporter and
// parses them back. The second test calls the lookups directly, without exporter or files.
class LegacyExportTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        AddRule(QStringLiteral("Phone"), QStringLiteral("phone"));
        AddRule(QStringLiteral("Street"), QStringLiteral("text"), QStringLiteral("map"));
        zoe = AddPerson(QStringLiteral("Zoë Anne D'Arcy"));
        dm->ExecSql(QStringLiteral("update People set Title = ?, Notes = ? where Id = ?"),
                    {QStringLiteral("Dr."), QStringLiteral("Met in Çeşme, \"twice\"\r\nsecond line"), zoe});
        AddLegacyField(zoe, QStringLiteral("Home Address"), QStringLiteral("Phone"), QStringLiteral("+44 20 7946 0958"),
                       QStringLiteral("Gate code 4711, \"blue\" door"));
        AddLegacyField(zoe, QStringLiteral("Home Address"), QStringLiteral("Street"), QStringLiteral("12 Rue d'Été"));
        // A second Phone in the same section gives the template's second Phone column a value of
        // its own: the first column takes the number ending in 0958, the second the one ending in
        // 0000.
        AddLegacyField(zoe, QStringLiteral("Home Address"), QStringLiteral("Phone"), QStringLiteral("+44 20 7946 0000"));
        AddLegacyField(zoe, QStringLiteral("Büro"), QStringLiteral("Web"), QStringLiteral("https://example.org/zoë"));
        // A field row whose section row is missing still belongs to its section name.
        dm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                                   "values (?, ?, ?, ?, 0)"),
                    {zoe, QStringLiteral("Lost"), QStringLiteral("Note"), QStringLiteral("kept")});
        cafe = AddCompany(QStringLiteral("Café O'Brien & Söhne"));
        AddLegacyField(cafe, QStringLiteral("Büro"), QStringLiteral("Web"), QStringLiteral("https://café.example"));
        AddLegacyField(cafe, QStringLiteral("Home Address"), QStringLiteral("Street"), QString(81, u'x') + u'é');
    }
    // The lookups and the template are set before FillTable, which makes one row per id in the
    // order given, also for an id the book does not have. The exporter is handed the address of
    // dm's lookups, so it is used only while the fixture's dm lives.
    TExportDm Filled(const QStringList& ids) {
        // 65001 is the Windows code page number of UTF-8; the CSV test decodes the fields as UTF-8
        // to match.
        TExportDm exporter(65001);
        exporter.SetExportLookups(&dm->Exports());
        exporter.SetTemplate(TXmlDocument::Parse(QStringLiteral(
            "<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/><Sections>"
            "<Section Name=\"Home Address\"><Fields><Field Name=\"Phone\"/><Field Name=\"Street\"/>"
            "<Field Name=\"Phone\"/></Fields><Notes/></Section>"
            "<Section Name=\"Büro\"><Fields><Field Name=\"Web\"/></Fields></Section>"
            "<Section Name=\"Lost\"><Fields><Field Name=\"Note\"/></Fields></Section>"
            "</Sections></VelmoraExport>")));
        exporter.FillTable(ids);
        return exporter;
    }
    legacy::TLegacyId zoe = 0, cafe = 0;
};

// A field column is named by section, field and the field's position in its section's template,
// with the space of the section turned into an underscore: Phone, Street, Phone of "Home Address"
// end in 0, 1 and 2. The notes column keeps the space, and only the section with a Notes element
// in the template has one.
const QStringList kHeader = {"FullName",       "GivenName",   "MidName",         "SurName",
                             "Title",          "Notes",       "Home_AddressPhone0", "Home_AddressStreet1",
                             "Home_AddressPhone2", "Home AddressNotes", "BüroWeb0", "LostNote0"};

} // namespace

TEST_F(LegacyExportTest, CsvAndWorkbookReadBackFieldByField) {
    const TExportDm exporter = Filled({QString::number(zoe), QStringLiteral("99999"), QString::number(cafe)});
    // The rows follow the ids passed to Filled. The unknown id in the middle must leave a blank
    // row, not vanish, or the company would move up one row. The company has its full name only;
    // the parts of a person's name stay empty.
    const QList<QStringList> expected = {
        kHeader,
        {"Zoë Anne D'Arcy", "Zoë", "Anne", "D'Arcy", "Dr.", "Met in Çeşme, \"twice\"\r\nsecond line",
         "+44 20 7946 0958", "12 Rue d'Été", "+44 20 7946 0000", "Gate code 4711, \"blue\" door",
         "https://example.org/zoë", "kept"},
        QStringList(12),   // an id without a contact
        // A value as long as the book holds it, whole.
        {"Café O'Brien & Söhne", "", "", "", "", "", "", QString(81, u'x') + u'é', "", "", "https://café.example", ""},
    };

    const QString csvPath = dir.filePath(QStringLiteral("contacts.csv"));
    exporter.ExportToCsv(csvPath);
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const TCsvTable table = TCsvReader::Read(csv.readAll());
    // Fatal on a mismatch, because the loop below indexes the parsed rows by the expected count:
    // the header and three ids make four.
    ASSERT_EQ(table.Rows.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r) {
        QStringList fields;
        for (const QByteArray& f : table.Rows[r].Fields) fields << QString::fromUtf8(f);
        EXPECT_EQ(fields, expected[r]) << "CSV row " << r;
    }

    const QString xlsxPath = dir.filePath(QStringLiteral("contacts.xlsx"));
    exporter.ExportToExcel(xlsxPath);
    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    // A workbook is a zip archive, so its sheet is checked as plain XML after unpacking.
    ExtractZip(xlsxPath, unpacked, {});
    const TXmlDocument sheet = TXmlDocument::ParseFile(unpacked + QStringLiteral("/xl/worksheets/sheet1.xml"));
    const TXmlNode data = sheet.DocumentElement().FirstChild(QStringLiteral("sheetData"));
    ASSERT_TRUE(data);
    // Rows and cells by their references; an empty cell is not written, and
    // a line break is written as the workbook's own program writes it, LF.
    QList<QStringList> rows(expected.size(), QStringList(12));
    for (const TXmlNode& row : data.Children(QStringLiteral("row"))) {
        // Row references count from 1, so "4" becomes index 3. A missing attribute converts to 0
        // and gives -1, which the next check refuses before it is used as an index.
        const int r = row.Attribute(QStringLiteral("r")).toInt() - 1;
        ASSERT_TRUE(r >= 0 && r < rows.size()) << r;
        // The column comes from the first letter of the reference alone: "H4" gives 'H' - 'A' = 7,
        // the Street column. This holds while the table stays within A to Z; its 12 columns end at
        // L.
        for (const TXmlNode& cell : row.Children(QStringLiteral("c")))
            rows[r][cell.Attribute(QStringLiteral("r")).at(0).unicode() - 'A'] = cell.Text();
    }
    for (qsizetype r = 0; r < expected.size(); ++r) {
        QStringList cells = expected[r];
        // Only the workbook's expectation is changed; the CSV must give the CR LF back as stored.
        for (QString& cell : cells) cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(rows[r], cells) << "sheet row " << r;
    }
}

TEST_F(LegacyExportTest, LookupsReadTheLegacyTables) {
    // The path is given with a slash at its end and is expected back without one.
    const qint64 friends = dm->FindOrAddCategoryPath(QStringLiteral("Amis d'Été/Près/"), false);
    dm->AddContactsToCategory(legacy::TLegacyId(friends), {QString::number(zoe)});
    const QHash<qint64, QStringList> paths = dm->Exports().ContactCategoryPaths({zoe, cafe});
    EXPECT_EQ(paths.value(zoe), QStringList{QStringLiteral("Amis d'Été/Près")});
    // A contact without a category has no entry at all, rather than an entry with an empty list.
    EXPECT_FALSE(paths.contains(cafe));

    // Fields in section order, then field order; the section without its row last.
    QStringList fields;
    dm->Exports().ReadExportContacts({zoe}, true, [&](const TExportContact& c) {
        EXPECT_TRUE(c.Found);
        // Type and action come from the rules added in SetUp: Street has both ("text/map"), Phone
        // a type only, and Web and Note have no rule, so their entries end in two slashes.
        for (const TExportField& f : c.Fields) fields << f.Section + u'/' + f.Field + u'/' + f.Type + u'/' + f.Action;
        EXPECT_EQ(c.SectionNotes(QStringLiteral("Home Address")), QStringLiteral("Gate code 4711, \"blue\" door"));
    });
    EXPECT_EQ(fields, QStringList({"Home Address/Phone/phone/", "Home Address/Street/text/map",
                                   "Home Address/Phone/phone/", "Büro/Web//", "Lost/Note//"}));

    // An id beyond the layout's 32 bits is refused before any read.
    EXPECT_THROW(dm->Exports().ReadExportContacts({qint64(std::numeric_limits<qint32>::max()) + 1}, false,
                                                  [](const TExportContact&) {}),
                 EAppError);
}
