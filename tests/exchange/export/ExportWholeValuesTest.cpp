// Every value of a contact leaves through the CSV and Excel exports whole, as
// other programs read the files back (Python's csv module, openpyxl): names
// and titles as long as the book holds them, in letters the code page lacks,
// notes of any length with their line breaks; a workbook cuts a value only at
// the size of its cell, and says so.

#include "export/DmExport.h"
#include "ExportTestSupport.h"
#include "TestDatabase.h"
#include "base/XmlDom.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Missing and Rows exclude each other: a non-empty Missing says why nothing was read, so callers
// look at it before they judge Rows.
struct TReadBack {
    QString Missing;                 // why the reader could not run here
    QList<QStringList> Rows;
};

// The file as another program reads it.
TReadBack ReadIndependently(const QString& path) {
    TReadBack result;
    // The fixed path wins when it exists; the search path is only the fallback, and an empty
    // result from it ends in Missing.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        result.Missing = QStringLiteral("python3 is not installed");
        return result;
    }
    QProcess process;
    process.start(python, {QStringLiteral(VELMORA_SOURCE_DIR "/tests/exchange/export/read_table_independently.py"), path});
    // A fatal assertion cannot stand in a function that returns a value, so a failed run goes on:
    // output that is no JSON parses to an empty object, and the caller's check of the row count
    // stops there.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The script prints one JSON object, with "missing" as a text or "rows" as an array of arrays;
    // a key that is absent reads as an empty text or array.
    const QJsonObject said = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    result.Missing = said.value(QStringLiteral("missing")).toString();
    for (const QJsonValue& row : said.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        // toString() gives an empty text for a number or a null, so the script has to hand over
        // each cell as a string.
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        result.Rows << cells;
    }
    return result;
}

// Puts one person with very long values into the fixture book and fills the table of dm with that
// person alone; both tests then export the same row and compare it with Expected().
class ExportWholeValues : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // This is 20 characters long: 13 copies make 260, cut to 249 plus the final letter for a
        // name of 250; 6 copies make 120, cut to 99 plus one for a given name of 100.
        const QString greek = QStringLiteral("Αλεξάνδρα-Ευφροσύνη ");
        // As long as the book holds them, ending in a letter (the book keeps no trailing blank).
        name = greek.repeated(13).left(249) + u'Ω';
        given = greek.repeated(6).left(99) + u'Ω';
        surname = QStringLiteral("Παπαδοπούλου-").repeated(8).left(99) + u'Ω';
        title = QStringLiteral("Dr. ").repeated(25);
        // Ten lines of 34 characters and nineteen of 35 make 1005; the cut to 1000 drops "ds." and
        // its line break, so the notes end in "wor" and no CR LF pair is split.
        for (int i = 0; notes.size() < 1000; ++i) notes += QStringLiteral("Line %1 of the notes, with words.\r\n").arg(i);
        notes = notes.left(1000);
        street = QStringLiteral("Οδός Ερμού 1, ").repeated(50).left(700);
        // 2200 lines of 19 characters are 41800, and still 39600 once each CR LF counts as one
        // character.
        sectionNotes = QStringLiteral("A very long note.\r\n").repeated(2200);   // more than a cell holds
        // The surname goes in before the given name here, while the template below puts the given
        // name first.
        const TContactId id = gdm->Writes().InsertPerson(name, surname, given, QString(), name.left(1), title, notes);
        const TSectionId home = gdm->Writes().InsertSection(QStringLiteral("Home"), sectionNotes, 1, id);
        gdm->Writes().InsertField(QStringLiteral("Street"), street, 1, home, id);
        ids = {QString::number(id.Value)};
        // FillTable is handed only the ids, so the lookups it reads from and the template that
        // sets its columns come before it.
        dm.SetExportLookups(&gdm->Exports());
        dm.SetTemplate(TXmlDocument::Parse(QStringLiteral(
            "<VelmoraExport><FullName/><GivenName/><MidName/><SurName/><Title/><Notes/><Sections><Section Name=\"Home\">"
            "<Fields><Field Name=\"Street\"/></Fields><Notes/></Section></Sections></VelmoraExport>")));
        dm.FillTable(ids);
    }
    // The values in the column order of the template; the third is the middle name, which this
    // person lacks. The section notes must stay last, because the workbook test shortens
    // expected.last().
    QStringList Expected() const { return {name, given, QString(), surname, title, notes, street, sectionNotes}; }

    QString name, given, surname, title, notes, street, sectionNotes;
    QStringList ids;
    TExportDm dm{1252};
    QTemporaryDir out;
};

TEST_F(ExportWholeValues, ACsvFileHoldsEveryValueWholeInUtf8WhereTheCodePageLacksItsLetters) {
    const QString path = out.filePath(QStringLiteral("long.csv"));
    // The return value is the message for the user; it is empty when there is nothing to tell, as
    // for the plain file below. This check holds even where the reader cannot run.
    EXPECT_EQ(dm.ExportToCsv(path),
              QStringLiteral("The file was written in UTF-8: some values hold characters that the code page 1252 cannot hold."));
    const TReadBack read = ReadIndependently(path);
    if (!read.Missing.isEmpty()) GTEST_SKIP() << read.Missing.toStdString();
    // One row of column names and one contact; fatal, because the rows are indexed next.
    ASSERT_EQ(read.Rows.size(), 2);
    EXPECT_EQ(read.Rows[0], dm.ColumnNames());
    const QStringList expected = Expected();
    ASSERT_EQ(read.Rows[1].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(dm.ColumnNames()[i].toStdString());
        // The lengths are compared first, so that a cut value shows as two numbers beside the long
        // texts.
        EXPECT_EQ(read.Rows[1][i].size(), expected[i].size());
        EXPECT_EQ(read.Rows[1][i], expected[i]);
    }
    // Text the code page holds stays in it.
    TExportDm plain(1252);
    plain.SetExportLookups(&gdm->Exports());
    // A template without elements still exports the name, which is what the byte check below looks
    // for.
    plain.SetTemplate(TXmlDocument::Parse(QStringLiteral("<VelmoraExport/>")));
    plain.FillTable({QString::number(Zoe)});
    EXPECT_EQ(plain.ExportToCsv(out.filePath(QStringLiteral("plain.csv"))), QString());
    // In code page 1252 ë is the single byte EB; in UTF-8 it would be C3 AB, so this tells the two
    // encodings apart.
    EXPECT_TRUE(ReadBytes(out.filePath(QStringLiteral("plain.csv"))).contains("Zo\xEB"));
}

TEST_F(ExportWholeValues, AWorkbookCutsOnlyAtTheSizeOfItsCellAndWritesLineBreaksAsItsOwnProgramDoes) {
    const QString path = out.filePath(QStringLiteral("long.xlsx"));
    // Only the section notes pass the limit, and the message names the contact by the first 60 of
    // its 250 characters, followed by an ellipsis.
    EXPECT_EQ(dm.ExportToExcel(path).toStdString(),
              QStringLiteral("Values longer than the 32767 characters a cell of a workbook holds were cut there, in these "
                             "contacts: %1\u2026.")
                  .arg(name.left(60))
                  .toStdString());
    const TReadBack read = ReadIndependently(path);
    if (!read.Missing.isEmpty()) GTEST_SKIP() << read.Missing.toStdString();
    ASSERT_EQ(read.Rows.size(), 2);
    QStringList expected = Expected();
    // The line breaks shrink before the cut, since the limit counts the characters the cell really
    // holds: 1820 lines of 18 make 32760, and the last 7 are "A very ". Cutting first would expect
    // too short a text.
    for (QString& value : expected) value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.last().truncate(32767);
    ASSERT_EQ(read.Rows[1].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(dm.ColumnNames()[i].toStdString());
        EXPECT_EQ(read.Rows[1][i].size(), expected[i].size());
        EXPECT_EQ(read.Rows[1][i], expected[i]);
        // This is the escape a workbook uses for a carriage return; finding it would mean that a
        // CR was written along with the line feed.
        EXPECT_FALSE(read.Rows[1][i].contains(QStringLiteral("_x000D_")));
    }
}

}  // namespace
