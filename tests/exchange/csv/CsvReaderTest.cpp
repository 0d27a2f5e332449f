/*
 * Feeds byte strings to TCsvReader::Read and checks the rows, their start lines and the encoding
 * flags that come back, then the errors for unclosed quotes and unusable delimiters. FieldsOf and
 * LinesOf flatten a table into plain lists, so one comparison covers all its rows. The tests share
 * no state: each builds its own inputs or loads the sample files afresh. The quoting test goes the
 * other way, writing cells with CsvQuoteField and reading the joined row back.
 */
#include "csv/CsvReader.h"

#include "ReaderTestSupport.h"

namespace {

using Rows = QList<QList<QByteArray>>;

Rows FieldsOf(const TCsvTable& table) { return Mapped(table.Rows, [](const TCsvRow& row) { return row.Fields; }); }

// Line is the line a row begins on, counted from 1, so it can run ahead of the row's index when
// cells span lines or empty lines are skipped.
QList<int> LinesOf(const TCsvTable& table) { return Mapped(table.Rows, [](const TCsvRow& row) { return row.Line; }); }

TEST(CsvReader, TrickyInputs) {
    struct Case {
        const char* name;
        // A literal converts only up to its first zero byte, so inputs holding zeros must give
        // their length: "a\0b,c\n" is 6 bytes. A wrong count would cut the input or read past it.
        QByteArray bytes;
        char delimiter;
        Rows rows;
        QList<int> lines;
    };
    const Case cases[] = {
        {"empty input", "", ',', {}, {}},
        {"a byte order mark alone", "\xEF\xBB\xBF", ',', {}, {}},
        {"only line ends", "\r\n\n\r", ',', {}, {}},
        {"CR LF", "a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"LF", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR", "a,b\rc,d\r", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
        // Line ends converted twice: CRs before an LF are one line end.
        {"CR CR LF", "a,b\r\r\nc,\"d\r\r\ne\"\r\r\n\r\r\nf\r\r\n", ',', {{"a", "b"}, {"c", "d\r\r\ne"}, {"f"}}, {1, 2, 5}},
        {"no line end at the end", "a,b\r\nc", ',', {{"a", "b"}, {"c"}}, {1, 2}},
        {"empty lines make no rows", "a\r\n\r\n\nb\n", ',', {{"a"}, {"b"}}, {1, 4}},
        {"empty fields", ",,\n,", ',', {{"", "", ""}, {"", ""}}, {1, 2}},
        {"the delimiter inside quotes", "\"Lee, Ann\",x\n", ',', {{"Lee, Ann", "x"}}, {1}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\",\"\"\n", ',', {{"say \"hi\"", "\"", ""}}, {1}},
        {"line breaks inside quotes are kept and counted", "\"a\r\nb\nc\rd\",e\nf\n", ',',
         {{"a\r\nb\nc\rd", "e"}, {"f"}}, {1, 5}},
        {"a quote inside an unquoted field", "5\" disk,x\"y\"\n", ',', {{"5\" disk", "x\"y\""}}, {1}},
        {"text after the closing quote", "\"ab\"cd,e\n", ',', {{"abcd", "e"}}, {1}},
        {"blanks around fields are kept", " a , \"b\" \n", ',', {{" a ", " \"b\" "}}, {1}},
        {"a byte order mark before the first field", "\xEF\xBB\xBF\"x\",y\n", ',', {{"x", "y"}}, {1}},
        // Files put one after the other: each one's mark is left out too.
        {"byte order marks at the beginnings of later lines", "a\n\xEF\xBB\xBF\"b\",c\n\xEF\xBB\xBF\n\xEF\xBB\xBF" "d\xEF\xBB\xBF\n",
         ',', {{"a"}, {"b", "c"}, {"d\xEF\xBB\xBF"}}, {1, 2, 4}},
        {"semicolons", "a;\"b;c\";d,e\n", ';', {{"a", "b;c", "d,e"}}, {1}},
        {"tabs", "a\tb c\t\"d\te\"\n", '\t', {{"a", "b c", "d\te"}}, {1}},
        {"8-bit bytes stay as they are", "Fran\xE7ois,\xFF\n", ',', {{"Fran\xE7ois", "\xFF"}}, {1}},
        {"a NUL byte is a byte", QByteArray("a\0b,c\n", 6), ',', {{QByteArray("a\0b", 3), "c"}}, {1}},
        // UTF-16 behind its byte order mark, as spreadsheets save "Unicode
        // text": the cells come out as UTF-8, and a line break in quotes
        // stays inside its cell.
        {"UTF-16 little endian, tabs", QByteArray("\xFF\xFE\"\0Z\0\xEB\0\n\0x\0\"\0\t\0\x41\x01\r\0\n\0", 22), '\t',
         {{"Z\xC3\xAB\nx", "\xC5\x81"}}, {1}},
        {"UTF-16 big endian, commas", QByteArray("\xFE\xFF\0a\0,\0\"\0b\0\r\0\n\0c\0\"\0\n\0d", 22), ',',
         {{"a", "b\r\nc"}, {"d"}}, {1, 3}},
        {"a lone byte at the end of UTF-16", QByteArray("\xFF\xFEx\0y", 5), ',', {{"x\xEF\xBF\xBD"}}, {1}},
    };
    for (const Case& c : cases) {
        const TCsvTable table = TCsvReader::Read(c.bytes, c.delimiter);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; the streamed
        // name tells which one failed.
        EXPECT_EQ(FieldsOf(table), c.rows) << c.name;
        EXPECT_EQ(LinesOf(table), c.lines) << c.name;
    }
    // The literal is split because a is a hex digit: written together, \xBFa would be read as one
    // escape.
    EXPECT_TRUE(TCsvReader::Read("\xEF\xBB\xBF" "a").HadUtf8Bom);
    EXPECT_FALSE(TCsvReader::Read("a").HadUtf8Bom);
    // One UTF-16 unit behind its mark. Its high byte is zero, hence the explicit length 4. The
    // table describes the converted text, so HadUtf8Bom is set although the input's mark was a
    // UTF-16 one.
    const TCsvTable utf16 = TCsvReader::Read(QByteArray("\xFF\xFE\xE9\0", 4));
    EXPECT_TRUE(utf16.WasUtf16 && utf16.IsUtf8 && utf16.HadUtf8Bom);
    // "ÿþ" as the first letters of a code page file is no UTF-16 mark there.
    EXPECT_FALSE(TCsvReader::Read("a\xFF\xFE").WasUtf16);
    // Each row says whether it is UTF-8 text, and whether it is ASCII: a
    // list pasted together from two programs mixes them.
    const TCsvTable mixed = TCsvReader::Read("ascii,x\nJos\xC3\xA9,\"a\nb\"\nJos\xE9,y\n\"Z\xC3\xAB\",\xE9\n");
    // Two digits per row, IsUtf8 then IsAscii. Row 2 holds C3 A9, valid UTF-8 but not ASCII: "10".
    // Row 3 has a lone E9: "00". Row 4 has a valid C3 AB in one cell and a lone E9 in the other,
    // and the one bad cell decides: "00".
    EXPECT_EQ(Mapped(mixed.Rows, [](const TCsvRow& row) { return QString("%1%2").arg(row.IsUtf8).arg(row.IsAscii); }),
              (QList<QString>{"11", "10", "00", "00"}));
    // A single row that is not UTF-8 clears the flag of the whole table.
    EXPECT_FALSE(mixed.IsUtf8);
}

TEST(CsvReader, AMissingClosingQuoteNamesTheLineWhereTheFieldBegan) {
    struct Case {
        QByteArray bytes;
        int line;
    };
    const Case cases[] = {
        {"\"open", 1},
        {"a,b\r\nc,\"open\r\nmore\r\nlines", 2},
        {"a\rb\r\"x\"\"\r", 3},        // a doubled quote does not close the field
        {"\"ok\"\n\n\"\n", 3},
    };
    for (const Case& c : cases) {
        try {
            // Relies on the default delimiter being a comma. With another one, the quote in
            // c,"open would stand inside an unquoted field and raise nothing.
            TCsvReader::Read(c.bytes);
            ADD_FAILURE() << "no error for " << c.bytes.toStdString();
        } catch (const EFileFormatError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.bytes.toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("line %1").arg(c.line))) << e.Message().toStdString();
            // 18 characters are the 16 of the class name and the two dashes after it.
            EXPECT_EQ(ExceptionReport(e).left(18), QStringLiteral("EFileFormatError--"));
        }
    }
    // A quote or a line end cannot be the delimiter. The call is refused for the argument itself,
    // as the text "a" contains neither.
    EXPECT_THROW(TCsvReader::Read("a", '"'), EAppError);
    EXPECT_THROW(TCsvReader::Read("a", '\n'), EAppError);
}

TEST(CsvReader, SampleFiles) {
    const QList<QByteArray> samples = ReadSamples(QStringLiteral("csv"), QStringLiteral(".csv"));
    // Fatal on a mismatch, because the samples are picked by index below.
    ASSERT_EQ(samples.size(), 3);   // in name order: semicolon-cr, spreadsheet-cp1252, webmail-utf8-bom

    const TCsvTable semicolons = TCsvReader::Read(samples[0], ';');
    // Bare CRs end the rows here, yet the CR inside the last quoted city stays in its cell.
    EXPECT_EQ(FieldsOf(semicolons), Rows({{"Name", "Phone", "City"}, {"Gruber; Franz", "+43 1 123", "Wien"},
                                          {"Dupont", "+33 1 23", "Saint-\rDenis"}}));

    const TCsvTable sheet = TCsvReader::Read(samples[1]);
    ASSERT_EQ(sheet.Rows.size(), 5);
    EXPECT_EQ(LinesOf(sheet), QList<int>({1, 3, 4, 5, 6}));
    EXPECT_EQ(sheet.Rows[0].Fields.size(), 9);
    EXPECT_EQ(sheet.Rows[0].Fields[5], "Met at the fair, 2019");
    EXPECT_EQ(sheet.Rows[0].Fields[7], "12 High St\r\nFlat 3");
    EXPECT_EQ(sheet.Rows[1].Fields[0], "Lee, Ann");
    EXPECT_EQ(sheet.Rows[1].Fields[5], "She said \"hello\"");
    EXPECT_EQ(sheet.Rows[2].Fields[0], "Fran\xE7ois Bront\xEB");
    // Nine default-built arrays compare equal to nine empty fields: a row made only of empty cells
    // is kept, unlike an empty line.
    EXPECT_EQ(sheet.Rows[3].Fields, QList<QByteArray>(9));
    EXPECT_EQ(sheet.Rows[4].Fields[1], "Given Only");

    const TCsvTable webmail = TCsvReader::Read(samples[2]);
    EXPECT_TRUE(webmail.HadUtf8Bom);
    ASSERT_EQ(webmail.Rows.size(), 3);
    EXPECT_EQ(webmail.Rows[0].Fields[0], "First Name");   // no header row: the titles are a row like any other
    EXPECT_EQ(QString::fromUtf8(webmail.Rows[1].Fields[3]), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(QString::fromUtf8(webmail.Rows[2].Fields[3]), QStringLiteral("Quote: \"Dobrý den\""));
}

TEST(CsvReader, QuotedFieldsReadBackAsWritten) {
    struct Case {
        QString field;
        QString quoted;
    };
    // Quotes are added only for a delimiter, a quote, a CR or an LF, and inner quotes are doubled.
    // Blanks need none, and the semicolon in the last case needs none because the default
    // delimiter is a comma.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral(" blanks "), QStringLiteral(" blanks ")},
        {QStringLiteral("Lee, Ann"), QStringLiteral("\"Lee, Ann\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\r\nlines\"")},
        {QStringLiteral("cr\ronly"), QStringLiteral("\"cr\ronly\"")},
        {QStringLiteral("Zoë; Ünal"), QStringLiteral("Zoë; Ünal")},
    };
    QList<QByteArray> fields;
    QByteArrayList written;
    for (const Case& c : cases) {
        EXPECT_EQ(CsvQuoteField(c.field), c.quoted) << c.field.toStdString();
        fields.append(c.field.toUtf8());
        // The byte overload writes the row while the QString overload is checked above, so both
        // are exercised on the same fields.
        written.append(CsvQuoteField(fields.last()));
    }
    // The same kind of field needs quotes or not depending on the delimiter passed in.
    EXPECT_EQ(CsvQuoteField(QStringLiteral("a;b"), u';'), QStringLiteral("\"a;b\""));
    EXPECT_EQ(CsvQuoteField(QByteArray("a\tb"), '\t'), QByteArray("\"a\tb\""));
    // A row written with the quoting reads back field for field.
    EXPECT_EQ(FieldsOf(TCsvReader::Read(written.join(',') + "\r\n")), Rows({fields}));
}

TEST(CsvReader, MutatedSamplesNeverCrashOrHang) {
    const QList<QByteArray> samples = ReadSamples(QStringLiteral("csv"), QStringLiteral(".csv"));
    const int raised = FuzzReader(samples, 4000, 20240602u, [](const QByteArray& bytes) {
        // Both delimiters are tried on each input, since a quote that opens a field under one can
        // stand in the middle of a field under the other.
        TCsvReader::Read(bytes, ',');
        TCsvReader::Read(bytes, ';');
    });
    EXPECT_GT(raised, 0);   // unbalanced quotes do come up, and are reported as such
}

} // namespace
