// Runs of bare CRs (an old Mac file, or line ends mangled on the way) through
// every reader that splits its input at line ends: the CSV reader, the vCard
// parser and the Eudora reader take a run in one pass, count each CR as the
// end of a line, and read what stands after it on the right line. A run
// long enough that rereading it at each CR would take minutes shows that
// none does.
#include "csv/ComImportCSV.h"
#include "csv/CsvReader.h"
#include "eudora/EudoraReader.h"
#include "import/ReaderSupport.h"
#include "vcard/VCardParser.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLongRun = 300000;
const QByteArray kRun(kLongRun, '\r');

TEST(ReaderLineEnds, LineEndsAtTakesARunWhole) {
    struct Case {
        QByteArray text;
        qsizetype length;
        int lines;
    };
    const Case cases[] = {
        {"", 0, 0},       {"x\r", 0, 0},      {"\n\r", 1, 1},      {"\r\n", 2, 1},  {"\r\r\nx", 3, 1},
        {"\rx", 1, 1},    {"\r\r\rx", 3, 3},  {"\r\r\r", 3, 3},    {"\r\r\n\r", 3, 1},
        {kRun, kLongRun, kLongRun},           {kRun + "\n", kLongRun + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(8).toPercentEncoding().toStdString());
        const TLineEnds ends = LineEndsAt(c.text);
        EXPECT_EQ(ends.Length, c.length);
        EXPECT_EQ(ends.Lines, c.lines);
    }
    // The first line end alone: one CR of a run that no LF follows.
    EXPECT_EQ(LineEndLength("\r\r\rx"), 1);
    EXPECT_EQ(LineEndLength("\r\r\nx"), 3);
}

TEST(ReaderLineEnds, SplitLinesCountsEveryCrOfARun) {
    EXPECT_EQ(SplitByteLines("x\r\r\ry").Lines, (QList<QByteArrayView>{"x", "", "", "y"}));
    EXPECT_EQ(SplitByteLines("x\r\r\ny\r").Lines, (QList<QByteArrayView>{"x", "y"}));
    const TByteLines crs = SplitByteLines(kRun);
    ASSERT_EQ(crs.Lines.size(), kLongRun);
    EXPECT_TRUE(std::all_of(crs.Lines.cbegin(), crs.Lines.cend(), [](QByteArrayView line) { return line.isEmpty(); }));
    const QByteArray bytes = "a" + kRun + "b\r\n";   // the lines are views into it
    const TByteLines after = SplitByteLines(bytes);
    ASSERT_EQ(after.Lines.size(), kLongRun + 1);
    EXPECT_EQ(after.Lines.first(), "a");
    EXPECT_EQ(after.Lines.last(), "b");
}

TEST(ReaderLineEnds, TheCsvReaderTakesRunsBetweenRowsAndInsideCells) {
    EXPECT_TRUE(TCsvReader::Read(kRun).Rows.isEmpty());
    // Between rows: empty lines, counted; inside quotes: the cell's own.
    const TCsvTable table = TCsvReader::Read("Ann Lee,\"" + kRun + "\"" + kRun + "Bob Roe,\"x\r\r\ny\"\r\n");
    ASSERT_EQ(table.Rows.size(), 2);
    EXPECT_EQ(table.Rows[0].Fields.value(1), kRun);
    EXPECT_EQ(table.Rows[1].Line, 2 * kLongRun + 1);
    EXPECT_EQ(table.Rows[1].Fields, (QList<QByteArray>{"Bob Roe", "x\r\r\ny"}));
    // A missing quote after a run names the line it began on.
    try {
        TCsvReader::Read(kRun + "a,\"" + kRun);
        ADD_FAILURE() << "an open quote was taken";
    } catch (const EFileFormatError& e) {
        EXPECT_EQ(e.Line(), kLongRun + 1);
    }
}

TEST(ReaderLineEnds, ACellOfCrsBecomesTheBooksLineEnds) {
    TCSVToContacts converter;
    converter.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/><Title/><Notes>2</Notes>"
        "</VelmoraCSVImport>")));
    converter.SetTable(TCsvReader::Read("Ann Lee,\"top" + kRun + "bottom\nend\"\r\n"));
    converter.ConvertRows();
    const QString notes = converter.ContactsNode.FirstChild("Contact").FirstChild("Notes").Text();
    QString expected = QStringLiteral("top");
    for (int i = 0; i < kLongRun; ++i) expected += QStringLiteral("\r\n");
    EXPECT_EQ(notes, expected + QStringLiteral("bottom\r\nend"));
}

TEST(ReaderLineEnds, TheVCardParserReadsTheCardAroundARun) {
    const TVCardFile crs = TVCardParser::ParseCards(kRun);
    EXPECT_TRUE(crs.Cards.isEmpty());
    EXPECT_EQ(crs.CardsBegun, 0);
    // A run between two properties, and one before the next card.
    const TVCardFile file = TVCardParser::ParseCards("BEGIN:VCARD\rVERSION:3.0\rFN:Ann Lee" + kRun +
                                                     "NOTE:after\rEND:VCARD" + kRun + "BEGIN:VCARD\r\nFN:Bob\r\nEND:VCARD\r\n");
    ASSERT_EQ(file.Cards.size(), 2);
    ASSERT_EQ(file.Cards[0].Properties.size(), 2);
    EXPECT_EQ(file.Cards[0].Find("NOTE")->Text(), "after");
    EXPECT_EQ(file.Cards[0].LastLine, kLongRun + 4);
    EXPECT_EQ(file.Cards[1].FirstLine, 2 * kLongRun + 4);
    EXPECT_EQ(file.Cards[1].Find("FN")->Text(), "Bob");
}

TEST(ReaderLineEnds, TheEudoraReaderFindsTheRecordsAroundARun) {
    EXPECT_TRUE(TEudoraReader::Read(kRun).Records.isEmpty());
    const TEudoraFile file = TEudoraReader::Read("alias ann ann@example.org" + kRun + "alias bob bob@example.org\r" +
                                                 "note bob <name:Bob Roe>\r");
    ASSERT_EQ(file.Records.size(), 2);
    EXPECT_EQ(file.Records[0].Nickname, "ann");
    EXPECT_EQ(file.Records[1].Line, kLongRun + 1);
    EXPECT_EQ(file.Records[1].NoteLine, kLongRun + 2);
    EXPECT_EQ(file.Records[1].TagValue("name"), "Bob Roe");
}

}  // namespace
