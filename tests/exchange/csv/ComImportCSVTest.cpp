/*
 * The tests here drive the way from the bytes of a CSV file to contacts. A template, written as
 * XML, says which column feeds which field; the converter takes it with the parsed table, and
 * ConvertRows leaves contacts as XML in ContactsNode, problems in ErrorText and remarks in
 * SummaryNotes. Most tests are tables of cases that set up a new converter for each case, set
 * template, encoding and table before ConvertRows, and then compare those results. The
 * CsvImportTest fixture goes on from there: it hands the converted contacts to the book's database
 * and reads the stored records back. Other tests check title matching, delimiter detection, title
 * row detection and template loading.
 */
#include "import/CodePage.h"
#include "csv/ComImportCSV.h"
#include "import/ReaderSupport.h"

#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/Exceptions.h"
#include "base/IntfCoreForms.h"
#include "data/DmG.h"

#include <QQueue>
#include <optional>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// A CSV import template: the basic columns, then Sections as given.
std::shared_ptr<TXmlDocument> CsvTemplate(const QString& fullName, const QString& given, const QString& mid,
                                          const QString& sur, const QString& title, const QString& notes,
                                          const QString& sections = {}) {
    // The arguments go in unescaped, so they must already be valid XML text. An empty column
    // leaves that part unmapped. The sections text lands beside the basic elements, not inside a
    // Sections element of its own, which lets a caller also pass elements such as DateFormat or
    // Categories through it.
    const QString xml = "<VelmoraCSVImport><FullName>" + fullName + "</FullName><GivenName>" + given +
                        "</GivenName><MidName>" + mid + "</MidName><SurName>" + sur + "</SurName><Title>" + title +
                        "</Title><Notes>" + notes + "</Notes>" + sections + "</VelmoraCSVImport>";
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(xml));
}

// Name|GivenName|MidName|Surname|Title, one per contact.
QStringList ContactsOf(const TXToContacts& importer) {
    // An empty part still keeps its bar, so a contact has four bars whatever it holds: "Bob||||"
    // is a name without parts, while "Lee|||Lee|" has a surname but no given name.
    QStringList out;
    for (const TXmlNode& c : importer.ContactsNode.Children("Contact"))
        out << QStringList{c.Attribute("Name"), c.Attribute("GivenName"), c.Attribute("MidName"),
                           c.Attribute("Surname"), c.Attribute("Title")}
                   .join('|');
    return out;
}

// A name splitter that needs no database, for the converter tests. It cuts at the last blank only,
// so "Ann Marie Lee" gives "Ann Marie" and "Lee", and the middle name and title stay empty.
TNameParts SplitAtLastBlank(const QString& name) {
    TNameParts parts;
    const qsizetype blank = name.lastIndexOf(' ');
    parts.GivenName = blank < 0 ? QString() : name.left(blank);
    // Without a blank the index is -1, so mid(0) makes the whole name the surname. That is why the
    // header cell "Name" is expected as "Name|||Name|" further down.
    parts.Surname = name.mid(blank + 1);
    return parts;
}

// Runs one table through the converter for each template and compares both the contacts and the
// complete error text, so a case with an empty errors string also proves that nothing was
// reported.
TEST(CsvRowConverter, NamesPartsFallbacksAndProblems) {
    struct Case {
        const char* name;
        std::shared_ptr<TXmlDocument> templ;
        // Goes to SetNameFallback. When true, column 5 supplies a missing name and an empty
        // surname.
        bool fallback;
        QByteArray csv;
        QStringList contacts;
        // The messages stand one after another in row order, each line message ending in "; ". An
        // exception that ends the conversion follows " Other Errors: " with its class and message.
        QString errors;
    };
    const Case cases[] = {
        {"full name column, parts from cells", CsvTemplate("1", "2", "3", "4", "5", ""), false,
         "Ann Lee,Ann,,Lee,Dr\nBob,,,,\n", {"Ann Lee|Ann||Lee|Dr", "Bob||||"}, ""},
        {"name built from the parts, blanks only between present parts", CsvTemplate("", "1", "2", "3", "", ""),
         false, "Ann,,Lee\nAnn,B,Lee\n,,Lee\n", {"Ann Lee|Ann||Lee|", "Ann B Lee|Ann|B|Lee|", "Lee|||Lee|"}, ""},
        {"no name at all is reported by line and left out", CsvTemplate("1", "2", "", "3", "", ""), false,
         "Ann,,\n,,\n   ,,\nCid,,\n", {"Ann||||", "Cid||||"}, "No name at line 2; No name at line 3; "},
        // The row as the CSV window numbers it: the line it begins on, past
        // the lines of a cell's line breaks and the empty lines before it.
        {"a row is named by the line it begins on", CsvTemplate("1", "2", "", "3", "4", ""), false,
         "Ann,,,\"two\nlines\"\n\n,,,\n, ,,\n", {"Ann||||two\r\nlines"}, "No name at line 4; No name at line 5; "},
        // The reader names it after its place ("No name 2"): its value is not lost.
        {"a row without a name but with a value stays", CsvTemplate("1", "2", "", "3", "4", ""), false, ",,,Dr\n",
         {"||||Dr"}, ""},
        {"a name of control characters is no name (two such rows never meet as one)",
         CsvTemplate("1", "2", "", "3", "", ""), false, "\x01\x02,,\n\x01\x02,,\n\x7f \t,,\nDan,,\n", {"Dan||||"},
         "No name at line 1; No name at line 2; No name at line 3; "},
        {"the header line is a row like any other", CsvTemplate("1", "", "", "", "", ""), false,
         "Name,Email\nAnn Lee,a@x\n", {"Name|||Name|", "Ann Lee|Ann||Lee|"}, ""},
        {"neither given name nor surname mapped: the name is split", CsvTemplate("1", "", "", "", "2", ""), false,
         "Ann Marie Lee,Ms\n", {"Ann Marie Lee|Ann Marie||Lee|Ms"}, ""},
        {"fallback names by column 5 and fills an empty surname", CsvTemplate("1", "2", "", "3", "", ""), true,
         "Ann Lee,Ann,Lee,x,Fifth\n,Bob,,,Lee5\nCy,Cy,,,Five\n",
         {"Ann Lee|Ann||Lee|", "Lee5|Bob||Lee5|", "Cy|Cy||Five|"}, ""},
        {"a column past the row reads empty", CsvTemplate("1", "", "", "", "9", ""), false, "Ann Lee\n",
         {"Ann Lee|Ann||Lee|"}, ""},
        {"a bad column number ends the conversion; the failing row is left out whole",
         CsvTemplate("1", "", "", "", "", "",
                     "<Sections><Section Name='Home'><Fields><Field Name='Email' Value='2'/>"
                     "<Field Name='Bad' Value='x'/></Fields></Section></Sections>"),
         false, ",,\nBob,b@x\nCid,\n", {},
         " Other Errors: EAppError--\"x\" is not a valid column number"},
        {"a column below 1 is refused", CsvTemplate("0", "", "", "", "", ""), false, "Ann\n", {},
         " Other Errors: EAppError--Column 0 is out of range 1 to 72"},
        {"a file wider than 72 columns: column 78 is read", CsvTemplate("1", "", "", "", "78", ""), false,
         "Ann Lee" + QByteArray(76, ',') + ",Dr\n", {"Ann Lee|Ann||Lee|Dr"}, ""},
        {"without a name: named after the organisation, the e-mail address, the phone number",
         CsvTemplate("1", "", "", "", "", "",
                     "<Sections><Section Name='Work'><Fields><Field Name='Company' Value='2'/>"
                     "<Field Name='Email' Value='3'/><Field Name='Phone' Value='4'/></Fields></Section></Sections>"),
         false, ",Acme,,\n,,ann@example.org,+1 555 0100\n,,,(0)30 1234\n,,not mail,12\n",
         {"Acme||||", "ann@example.org||||", "(0)30 1234||||", "||||"},
         "Line 1: no name; named after its organisation \"Acme\"; "
         "Line 2: no name; named after its e-mail address \"ann@example.org\"; "
         "Line 3: no name; named after its phone number \"(0)30 1234\"; "},
        {"header rows are passed over, and an empty spreadsheet date is no value",
         std::make_shared<TXmlDocument>(TXmlDocument::Parse(
             "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/><Title>2</Title><Notes/>"
             "<HeaderRows>1</HeaderRows></VelmoraCSVImport>")),
         false, "Name,Birthday\nAnn Lee,0/0/00\nBob Roe,00.00.0000\nCy Poe,1/2/03\n",
         {"Ann Lee|Ann||Lee|", "Bob Roe|Bob||Roe|", "Cy Poe|Cy||Poe|1/2/03"}, ""},
        {"a name longer than the book takes is cut, and says so", CsvTemplate("1", "2", "", "", "", ""), false,
         QByteArray(260, 'N') + "," + QByteArray(150, 'g') + "\n",
         {QString(250, 'N') + "|" + QString(100, 'g') + "|||"},
         "Line 1: the name \"" + QString(60, 'N') + QString::fromUtf8("…") +
             "\" was cut to 250 characters; Line 1: the given name was cut to 100 characters; "},
        {"a template without the basic elements reads no column",
         std::make_shared<TXmlDocument>(TXmlDocument::Parse("<VelmoraCSVImport><FullName>2</FullName></VelmoraCSVImport>")),
         false, "x,Ann Lee,y\n", {"Ann Lee|Ann||Lee|"}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TCSVToContacts converter;
        converter.SetTemplate(test.templ);
        converter.SetNameFallback(test.fallback);
        // The splitter matters only where the template maps neither given name nor surname. Cases
        // that map the parts take them from the cells, so "Bob,,,," stays without a surname.
        converter.SetNameSplitter(SplitAtLastBlank);
        converter.SetTable(TCsvReader::Read(test.csv));
        converter.ConvertRows();
        EXPECT_EQ(ContactsOf(converter), test.contacts);
        // Compared as std::string because GoogleTest prints that as readable text when the
        // comparison fails.
        EXPECT_EQ(converter.ErrorText.toStdString(), test.errors.toStdString());
    }
}

// Compares the whole XML of one contact, then checks which encoding is used to read a name's
// bytes.
TEST(CsvRowConverter, SectionsNotesAndCodePage) {
    TCSVToContacts converter;
    converter.SetTemplate(CsvTemplate("1", "", "", "", "", "4",
                                      "<Sections><Section Name='Home'><Fields><Field Name='Email' Value='2'/>"
                                      "<Field Name='None' Value=''/></Fields><Notes>5</Notes></Section>"
                                      "<Section Name='Work'><Fields><Field Name='Phone' Value='3'/></Fields></Section>"
                                      "</Sections>"));
    // In page 1252 the ë is the single byte EB followed by a blank, which is no valid UTF-8, so
    // the name can only come out right through the code page.
    const TCodePageEncoder encoder(1252);
    converter.SetTable(TCsvReader::Read(encoder.Encode(QString::fromUtf8("Zoë Brown,,555,\"a, \"\"b\"\"\",x < y\n"))));
    // Here the page is set after the table, elsewhere before it. What the test relies on is that
    // both are in place when ConvertRows runs.
    converter.SetCodePage(1252);
    converter.ConvertRows();
    // The full text pins down the order of attributes and elements as well as the rules for empty
    // cells. The e-mail cell is empty and the field "None" has no column, so neither gives a Field
    // element, yet the section Home stays because its notes have text. No splitter is set, so the
    // name parts are written as empty attributes.
    EXPECT_EQ(converter.ContactsNode.ToString(),
              QString::fromUtf8("<Contacts><Contact Name=\"Zo&#xEB; Brown\" IsCompany=\"0\" GivenName=\"\" Surname=\"\" "
                                "MidName=\"\" Title=\"\"><Notes>a, \"b\"</Notes><Sections>"
                                "<Section Name=\"Home\"><Fields/><Notes>x &lt; y</Notes></Section>"
                                "<Section Name=\"Work\"><Fields><Field Name=\"Phone\" Value=\"555\"/></Fields></Section>"
                                "</Sections></Contact></Contacts>"));
    // A byte order mark means UTF-8, whatever the page; so does UTF-8 text
    // without one; only other text is in the page, unless the user chose.
    struct Case {
        QByteArray bytes;
        // The user's choice of page. With nullopt SetEncoding is not called and the bytes
        // themselves decide.
        std::optional<quint32> chosen;
        const char* name;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + "Zo\xC3\xAB", std::nullopt, "Zoë"},
        {"Jos\xC3\xA9", std::nullopt, "José"},
        {"Jos\xE9", std::nullopt, "José"},
        {"Jos\xC3\xA9", 1252, "JosÃ©"},
        {"\xC8\xE2\xE0\xED", 1251, "Иван"},
        // A byte order mark before text that is no UTF-8: the code page, not "Jos\uFFFD".
        {"\xEF\xBB\xBFJos\xE9", std::nullopt, "José"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVToContacts reader;
        reader.SetTemplate(CsvTemplate("1", "", "", "", "", ""));
        // This is the page to fall back on, not a forced one: "Jos\xC3\xA9" is still read as UTF-8
        // "José". Only SetEncoding on the next line forces a page, and then the same bytes become
        // "JosÃ©".
        reader.SetCodePage(1252);
        if (c.chosen) reader.SetEncoding(*c.chosen);
        reader.SetTable(TCsvReader::Read(c.bytes));
        reader.ConvertRows();
        EXPECT_EQ(ContactsOf(reader), QStringList{QString::fromUtf8(c.name) + "||||"});
        // True for the last case alone, whose mark is followed by a lone E9 byte. The first case
        // also begins with the mark, but its text is valid UTF-8, so no message is expected there.
        const bool markNotKept = c.bytes.startsWith("\xEF\xBB\xBF") && !IsUtf8Text(c.bytes);
        EXPECT_EQ(reader.ErrorText, markNotKept ? "the file begins with a UTF-8 byte order mark, but its text is not "
                                                  "UTF-8; it was read as Windows-1252; "
                                                : "");
    }
}

// A list pasted together from two programs: the rows that are UTF-8 are
// read as UTF-8, the others in the code page, and the summary says how many
// rows that was; a byte order mark in the middle is no part of a name. A
// code page the user chose reads every row; a file of one encoding says
// nothing.
TEST(CsvRowConverter, RowsOfMixedEncodingsAreReadRowByRow) {
    // Row 1 is in page 1252, row 2 is UTF-8 behind a byte order mark, row 3 is plain ASCII, and
    // row 4 is in page 1252 with a line break inside its quoted cell. The literal is broken after
    // \xDF because the "e" that follows is a hexadecimal digit and would otherwise become part of
    // the escape.
    const QByteArray pasted = "Fran\xE7ois M\xFCller,Caf\xE9\r\n\xEF\xBB\xBFZo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,"
                              "Krak\xC3\xB3w\r\nPlain,x\r\nJ\xF6rg,\"Stra\xDF" "e\r\n5\"\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<quint32> chosen;
        QStringList people;   // name|notes
        // The whole expected SummaryNotes list; an empty one means that no remark may appear. The
        // count of 2 in the notes covers rows 1 and 4, since the ASCII row reads the same either
        // way and is not counted.
        QStringList notes;
    } cases[] = {
        {"UTF-8 rows among rows in the page", pasted, std::nullopt,
         {QString::fromUtf8("François Müller|Café"), QString::fromUtf8("Zoë Ångström|Kraków"), "Plain|x",
          QString::fromUtf8("Jörg|Straße\r\n5")},
         {"2 row(s) of the file that are not UTF-8 were read in Windows-1252, the other rows as UTF-8."}},
        {"the page chosen by the user", pasted, 1252,
         {QString::fromUtf8("François Müller|Café"), QString::fromUtf8("ZoÃ« Ã…ngstrÃ¶m|KrakÃ³w"), "Plain|x",
          QString::fromUtf8("Jörg|Straße\r\n5")},
         {}},
        {"the page chosen by the user, the UTF-8 rows as UTF-8 still", pasted, 1252,
         {QString::fromUtf8("François Müller|Café"), QString::fromUtf8("Zoë Ångström|Kraków"), "Plain|x",
          QString::fromUtf8("Jörg|Straße\r\n5")},
         {"2 row(s) of the file that are not UTF-8 were read in Windows-1252, the other rows as UTF-8."}},
        {"UTF-8 chosen", pasted, kUtf8CodePage,
         {QString::fromUtf8("Fran\uFFFDois M\uFFFDller|Caf\uFFFD"), QString::fromUtf8("Zoë Ångström|Kraków"), "Plain|x",
          QString::fromUtf8("J\uFFFDrg|Stra\uFFFDe\r\n5")},
         {}},
        {"rows all in the page, and ASCII: no note", "Fran\xE7ois,x\r\nPlain,y\r\n", std::nullopt,
         {QString::fromUtf8("François|x"), "Plain|y"}, {}},
    };
    // The loop runs by index because the third case needs a flag that the table does not hold.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TCSVToContacts converter;
        converter.SetTemplate(CsvTemplate("1", "", "", "", "", "2"));
        converter.SetCodePage(1252);
        // Cases 2 and 3 choose the same page for the same bytes and differ only in this flag,
        // which keeps valid UTF-8 rows as UTF-8. The flag hangs on position 2 in the table, so a
        // case inserted before it would move the flag to the wrong one.
        if (c.chosen) converter.SetEncoding(*c.chosen, /*Utf8Rows=*/i == 2);
        converter.SetTable(TCsvReader::Read(c.bytes));
        converter.ConvertRows();
        QStringList people;
        for (const TXmlNode& contact : converter.ContactsNode.Children("Contact"))
            people << contact.Attribute("Name") + '|' + contact.FirstChild("Notes").Text();
        // The people are printed line by line on failure, which shows at once which row was read
        // in the wrong encoding.
        EXPECT_EQ(people, c.people) << people.join('\n').toStdString();
        EXPECT_EQ(converter.SummaryNotes, c.notes);
        // Mixed encodings are a remark and not a problem: they belong in SummaryNotes and must
        // leave ErrorText empty.
        EXPECT_EQ(converter.ErrorText, "");
    }
}

// The titles a template knows against those of a file: where each column
// is found, what the file lacks, what the template does not know, and
// whether the file is of the template's layout.
TEST(CsvTitleFit, ColumnsAreFoundByTheirTitles) {
    // Columns: 1 given name, 2 surname, 3 e-mail 1, 4 e-mail 2, 5 phonetic name (known, not read).
    const auto templ = std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName/><GivenName>1</GivenName><MidName/><SurName>2</SurName><Title/><Notes/>"
        "<HeaderRows>1</HeaderRows><ColumnTitles>First Name,Last Name,E-mail 1 - Value,\n E-mail 2 - Value,"
        "Phonetic Name</ColumnTitles><Sections><Section Name='Home'><Fields><Field Name='Email' Value='3'/>"
        "<Field Name='Email' Value='4'/></Fields></Section></Sections></VelmoraCSVImport>"));
    // One title row and what FitCsvTitles should report for it against the five titles of the
    // template above.
    struct Case {
        const char* name;
        QStringList file;
        // One entry for each template column, in the template's order: the zero-based column of
        // the file where that title was found, or -1 if it was not.
        QList<int> columns;
        // Missing names the template's titles in quotes, and only those a field reads: "Phonetic
        // Name" is absent from several files here but never listed. Unknown gives the file's
        // column counted from 1 with its title, as in 3 "Spouse"; an empty title is not listed.
        QStringList missing, unknown;
        bool fits;
        // The key is the template's column number counted from 1; each pair is the group's number
        // in the title and the file's column counted from 0. In the case with further groups, {4,
        // {{3, 4}, {7, 5}}} says that template column 4, the second e-mail, also takes group 3
        // from file index 4 and group 7 from file index 5.
        QHash<int, QList<std::pair<int, int>>> extra = {};
    };
    // The reordered file shows how to read the table: "e-mail 1 - value", " LAST NAME ", "First
    // Name" gives {2, 1, 0, -1, -1}, as the given name is at index 2, the surname at 1 and the
    // first e-mail at 0. A missing title alone does not stop a file from fitting while a name
    // column is left, but an unknown one such as "Spouse" does.
    const Case cases[] = {
        {"the same titles in the same place", {"First Name", "Last Name", "E-mail 1 - Value", "E-mail 2 - Value", "Phonetic Name"},
         {0, 1, 2, 3, 4}, {}, {}, true},
        {"another order, letter case and blanks aside, one e-mail column fewer",
         {"e-mail 1 - value", " LAST NAME ", "First  Name"}, {2, 1, 0, -1, -1}, {"\"E-mail 2 - Value\""}, {}, true},
        {"a column the template does not know", {"First Name", "Last Name", "Spouse", "E-mail 1 - Value"},
         {0, 1, 3, -1, -1}, {"\"E-mail 2 - Value\""}, {"3 \"Spouse\""}, false},
        {"a surname column missing: the given names still name the contacts", {"First Name", "E-mail 1 - Value"},
         {0, -1, 1, -1, -1}, {"\"Last Name\"", "\"E-mail 2 - Value\""}, {}, true},
        {"the name columns missing", {"Name", "E-mail 1 - Value", ""}, {-1, -1, 1, -1, -1},
         {"\"First Name\"", "\"Last Name\"", "\"E-mail 2 - Value\""}, {"1 \"Name\""}, false},
        // Read by position, a title row of another layout would put each
        // column into the wrong field: no column is read into a field.
        {"nothing in common: the template reads no column", {"Vorname", "Nachname"}, {-1, -1, -1, -1, -1},
         {"\"First Name\"", "\"Last Name\"", "\"E-mail 1 - Value\"", "\"E-mail 2 - Value\""},
         {"1 \"Vorname\"", "2 \"Nachname\""}, false},
        {"more e-mail groups than the template knows: of its layout, read like its last",
         {"First Name", "Last Name", "E-mail 1 - Value", "E-mail 2 - Value", "E-mail 3 - Value", "e-mail 7 - value"},
         {0, 1, 2, 3, -1}, {}, {}, true, {{4, {{3, 4}, {7, 5}}}}},
        {"a numbered title of a pattern the template does not know", {"First Name", "Last Name", "Phone 1 - Value"},
         {0, 1, -1, -1, -1}, {"\"E-mail 1 - Value\"", "\"E-mail 2 - Value\""}, {"3 \"Phone 1 - Value\""}, false},
        {"a further group in a file of another layout is no group", {"E-mail 3 - Value", "Vorname"}, {-1, -1, -1, -1, -1},
         {"\"First Name\"", "\"Last Name\"", "\"E-mail 1 - Value\"", "\"E-mail 2 - Value\""},
         {"1 \"E-mail 3 - Value\"", "2 \"Vorname\""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCsvTitleFit fit = FitCsvTitles(*templ, c.file);
        EXPECT_TRUE(fit.Compared);
        EXPECT_EQ(fit.Columns, c.columns);
        EXPECT_EQ(fit.Missing, c.missing);
        EXPECT_EQ(fit.Unknown, c.unknown);
        // Fits is checked apart from Columns because a file can have some columns found by title
        // and still not be of the template's layout.
        EXPECT_EQ(fit.Fits(), c.fits);
        EXPECT_EQ(fit.Extra, c.extra);
    }
    // What the window says is what the import does.
    EXPECT_EQ(CsvTitleDifferences(FitCsvTitles(*templ, {"Name", "E-mail 1 - Value"}), 2),
              "1 of the file's 2 columns are found by their titles; the file has no columns \"First Name\", "
              "\"Last Name\", \"E-mail 2 - Value\"; the file's column 1 \"Name\" is not known to the template, and "
              "its values are kept in section \"More\" under its title");
    // A file with no title in common gets a sentence of its own instead of the list of missing and
    // unknown columns.
    EXPECT_EQ(CsvTitleDifferences(FitCsvTitles(*templ, {"Vorname", "Nachname"}), 2),
              "none of the file's column titles is one of the template's, so no column is read into the template's "
              "fields: the values of every column are kept in section \"More\" under its title");
    // No titles known, or no title row: nothing is compared.
    EXPECT_FALSE(FitCsvTitles(*CsvTemplate("1", "", "", "", "", ""), {"Name"}).Compared);
    // An empty title list stands for a file without a title row.
    EXPECT_FALSE(FitCsvTitles(*templ, {}).Compared);
    // The converter reads the columns where the titles put them, and keeps
    // the one the template does not know under its title.
    TCSVToContacts converter;
    // The file has its columns nearly in reverse, with the given name in column 4 although the
    // template says 1. Read by position, "x" would become the given name, so the expected "Ann
    // Lee" proves that the titles led the way.
    converter.SetTemplate(templ);
    converter.SetTable(TCsvReader::Read("Other,E-mail 1 - Value,Last Name,First Name\nx,ann@x,Lee,Ann\n"));
    converter.ConvertRows();
    EXPECT_EQ(ContactsOf(converter), QStringList{"Ann Lee|Ann||Lee|"});
    EXPECT_EQ(converter.ContactsNode.FirstChild("Contact").FirstChild("Sections").ToString(),
              "<Sections><Section Name=\"Home\"><Fields><Field Name=\"Email\" Value=\"ann@x\"/></Fields></Section>"
              "<Section Name=\"More\"><Fields><Field Name=\"Other\" Value=\"x\"/></Fields></Section></Sections>");
    // The kept value is counted in a remark, so the user learns that section "More" holds
    // something the template had no field for.
    EXPECT_EQ(converter.SummaryNotes, QStringList{"1 value(s) without a place of their own were kept in section \"More\"."});
    // A group beyond the template's is read as a further value of its field.
    converter.SetTable(TCsvReader::Read("First Name,Last Name,E-mail 1 - Value,E-mail 4 - Value,E-mail 2 - Value\n"
                                        "Ann,Lee,a@x,d@x,b@x\n"));
    // The same converter runs a second time, and the check below takes the first contact, so it
    // needs the contact of the first run to be gone. The value of group 4 is expected last, after
    // group 2, although its column comes earlier in the file: the template's own fields come
    // first, further groups after them.
    converter.ConvertRows();
    EXPECT_EQ(converter.ContactsNode.FirstChild("Contact").FirstChild("Sections").ToString(),
              "<Sections><Section Name=\"Home\"><Fields><Field Name=\"Email\" Value=\"a@x\"/>"
              "<Field Name=\"Email\" Value=\"b@x\"/><Field Name=\"Email\" Value=\"d@x\"/></Fields></Section></Sections>");
    // Titles that are no CSV text make no template.
    EXPECT_THROW(CheckCsvImportTemplate(TXmlDocument::Parse("<VelmoraCSVImport><ColumnTitles>\"open</ColumnTitles></VelmoraCSVImport>")),
                 EAppError);
}

// Dates in the template's form become the date fields' yyyy-MM-dd; the
// categories column becomes the contact's categories.
TEST(CsvRowConverter, DatesInTheTemplatesFormAndCategories) {
    // Builds the template around a given DateFormat element, or none. Column 2 is the birthday,
    // column 3 feeds both Personal/Phone and Dates/Since, and column 4 holds the categories.
    // Feeding two fields from one cell shows which of them is treated as a date.
    const auto templ = [](const QString& dates) {
        return CsvTemplate("1", "", "", "", "", "",
                           dates + "<Categories Separator=';'>4</Categories><Sections><Section Name='Personal'><Fields>"
                                   "<Field Name='Birthday' Value='2'/><Field Name='Phone' Value='3'/></Fields></Section>"
                                   "<Section Name='Dates'><Fields><Field Name='Since' Value='3'/></Fields></Section>"
                                   "</Sections>");
    };
    struct Case {
        const char* name;
        QString dates;
        QByteArray row;
        QStringList fields;      // Section/Field=Value
        QStringList categories;
        // Expected to be empty also where a cell is silently dropped, such as the spreadsheet's
        // "0/0/00".
        QString errors;
    };
    // Without a Fields attribute the birthday is converted, while "5/17/1968" in Phone and Since
    // stays as written. With Fields='Since' it is the other way round: Since becomes 1968-05-17
    // and Birthday keeps "17.5.1968". A value that does not fit the form, or names no real day
    // such as 2/30/1968, is stored unchanged with a message, so the user's text is not lost.
    const Case cases[] = {
        {"month/day/year", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,5/17/1968,5/17/1968,Business;Clients",
         {"Personal/Birthday=1968-05-17", "Personal/Phone=5/17/1968", "Dates/Since=5/17/1968"}, {"Business", "Clients"}, ""},
        {"leading zeros, and yyyy-MM-dd is taken too", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,05/07/1968,,",
         {"Personal/Birthday=1968-05-07"}, {}, ""},
        {"ISO as it stands", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,1968-05-17,,", {"Personal/Birthday=1968-05-17"}, {}, ""},
        {"a date in another form is kept and noted", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,17.05.1968,,",
         {"Personal/Birthday=17.05.1968"}, {},
         "Line 1: the date \"17.05.1968\" of Personal/Birthday is not in the form M/d/yyyy and is kept as it stands; "},
        {"no such day", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,2/30/1968,,", {"Personal/Birthday=2/30/1968"}, {},
         "Line 1: the date \"2/30/1968\" of Personal/Birthday is not in the form M/d/yyyy and is kept as it stands; "},
        {"the fields the template names", "<DateFormat Fields='Since'>d.M.yyyy</DateFormat>", "Ann Lee,17.5.1968,17.5.1968,",
         {"Personal/Birthday=17.5.1968", "Personal/Phone=17.5.1968", "Dates/Since=1968-05-17"}, {}, ""},
        {"without a form the cell stands", "", "Ann Lee,5/17/1968,,", {"Personal/Birthday=5/17/1968"}, {}, ""},
        {"a day without a year, as web mail and cards write it", "<DateFormat>yyyy-MM-dd</DateFormat>",
         "Ann Lee,--05-17,--0229,", {"Personal/Birthday=05-17", "Personal/Phone=--0229", "Dates/Since=--0229"}, {}, ""},
        {"an empty spreadsheet date is no value", "<DateFormat>M/d/yyyy</DateFormat>", "Ann Lee,0/0/00,,", {}, {}, ""},
        {"categories trimmed, each once, empty ones passed over", "", "Ann Lee,,,\" Clients ;;Clients; Vienna/North \"",
         {}, {"Clients", "Vienna/North"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVToContacts converter;
        converter.SetTemplate(templ(c.dates));
        converter.SetTable(TCsvReader::Read(c.row));
        converter.ConvertRows();
        // The rows hold one contact each, so the first is the only one to look at.
        const TXmlNode contact = converter.ContactsNode.FirstChild("Contact");
        QStringList fields, categories;
        for (const TXmlNode& section : contact.FirstChild("Sections").Children("Section"))
            for (const TXmlNode& field : section.FirstChild("Fields").Children("Field"))
                fields << section.Attribute("Name") + '/' + field.Attribute("Name") + '=' + field.Attribute("Value");
        for (const TXmlNode& category : contact.FirstChild("Categories").Children("Category"))
            categories << category.Attribute("Name");
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(converter.ErrorText, c.errors);
    }
}

// "Section/Field=Value" of the first contact's fields, in document order.
QStringList FieldsOfFirst(const TXToContacts& importer) {
    // A section without fields adds nothing to the list, so this helper cannot tell an empty
    // section from a missing one; tests that care compare the XML instead.
    QStringList fields;
    const TXmlNode contact = importer.ContactsNode.FirstChild("Contact");
    for (const TXmlNode& section : contact.FirstChild("Sections").Children("Section"))
        for (const TXmlNode& field : section.FirstChild("Fields").Children("Field"))
            fields << section.Attribute("Name") + '/' + field.Attribute("Name") + '=' + field.Attribute("Value");
    return fields;
}

// A birthday in three columns (a desktop mail program's "Birth Year",
// "Birth Month", "Birth Day") is one date field, as the LDIF import joins them.
TEST(CsvRowConverter, ABirthdayInThreeColumns) {
    // The field has no Value attribute; Year, Month and Day name three columns that together give
    // one value.
    const auto templ = CsvTemplate("1", "", "", "", "", "",
                                   "<Sections><Section Name='Personal'><Fields>"
                                   "<Field Name='Birthday' Year='2' Month='3' Day='4'/></Fields></Section></Sections>");
    struct Case {
        QByteArray row;
        QStringList fields;
        QString errors;
    };
    // Month and day are padded to two digits, so "1980,4,9" gives 1980-04-09. Without a year the
    // value is month and day alone, and 02-29 is accepted since no year rules it out; with 1981,
    // which is no leap year, the same day is refused. Three empty cells give neither field nor
    // message. Unlike a date in a single column, an unreadable one is left out, and the message
    // carries its three parts.
    const Case cases[] = {
        {"Ann Lee,1980,4,9", {"Personal/Birthday=1980-04-09"}, ""},
        {"Ann Lee,1980,04,09", {"Personal/Birthday=1980-04-09"}, ""},
        {"Ann Lee,,12,24", {"Personal/Birthday=12-24"}, ""},
        {"Ann Lee,,2,29", {"Personal/Birthday=02-29"}, ""},
        {"Ann Lee,,,", {}, ""},
        {"Ann Lee,1980,13,9", {},
         "Line 1: the date of the field \"Personal/Birthday\" (year \"1980\", month \"13\", day \"9\") could not be read; "},
        {"Ann Lee,1981,2,29", {},
         "Line 1: the date of the field \"Personal/Birthday\" (year \"1981\", month \"2\", day \"29\") could not be read; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.constData());
        TCSVToContacts converter;
        converter.SetTemplate(templ);
        converter.SetTable(TCsvReader::Read(c.row));
        converter.ConvertRows();
        EXPECT_EQ(FieldsOfFirst(converter), c.fields);
        EXPECT_EQ(converter.ErrorText, c.errors);
    }
}

// A value's label (a column of its own, as web mail writes "E-mail 1 -
// Label") chooses its section or names its field, the sections staying in
// the template's order; several values of a label share a cell; the groups
// of a contact become its categories but for the writer's own.
TEST(CsvRowConverter, LabelsChooseTheSectionAndSeveralValuesShareACell) {
    // Each labelled field names its value column, its label column and the Labels list that
    // translates the label. An entry of that list may give a section, a field name, both or
    // neither; "Other" under Phone gives neither and leaves the field where the template has it.
    // Other='FieldName' lets a label missing from the list become the field's name; the Email list
    // lacks it, so an unknown e-mail label changes nothing.
    const auto templ = std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/><Title/><Notes/>"
        "<HeaderRows>1</HeaderRows><ColumnTitles>Name,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,"
        "Phone 1 - Value,Event 1 - Label,Event 1 - Value</ColumnTitles>"
        "<DateFormat Fields='Date'>yyyy-MM-dd</DateFormat><Categories Separator=':::' LeaveOut='* '>2</Categories>"
        "<Labels Name='Email'><Label Text='Work' Section='Work'/><Label Text='Home' Section='Home'/></Labels>"
        "<Labels Name='Phone' Other='FieldName'><Label Text='Mobile' Field='Mobile'/>"
        "<Label Text='Work Fax' Section='Office' Field='Fax'/><Label Text='Other'/></Labels>"
        "<Labels Name='Event' Other='FieldName'><Label Text='Anniversary' Field='Anniversary'/></Labels>"
        "<Sections><Section Name='Personal'><Fields>"
        "<Field Name='Email' Value='4' Label='3' Labels='Email' Separator=':::'/>"
        "<Field Name='Phone' Value='6' Label='5' Labels='Phone'/></Fields></Section>"
        "<Section Name='Dates'><Fields><Field Name='Date' Value='8' Label='7' Labels='Event'/></Fields></Section>"
        "</Sections></VelmoraCSVImport>"));
    // These titles must stay equal to ColumnTitles in the template above, as the columns are found
    // by title. One case appends the titles of a second group to them.
    const QByteArray titles = "Name,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,"
                              "Event 1 - Label,Event 1 - Value";
    struct Case {
        const char* name;
        QByteArray titles;
        QByteArray row;
        QStringList fields;
        // The defaults here and on the errors let a case leave out what it expects to be empty.
        QStringList categories = {};
        QString errors = {};
    };
    // "* WORK" matches the label "Work" once the mark and the letter case are set aside, and "work
    // fax" moves the number to Office/Fax. Sections that only a label brings in follow those of
    // the template, so Home/Email comes after Personal/Phone although its column is earlier. In "
    // a@x ::: b@x :::" the trailing separator gives no third value. The second phone has no label
    // column and stays Personal/Phone; it does not take over "Mobile" from the first.
    const Case cases[] = {
        {"a label chooses the section, the primary mark and letter case aside", titles,
         "Ann,,* WORK,a@x,work fax,555", {"Work/Email=a@x", "Office/Fax=555"}},
        {"an unknown or empty label leaves the template's", titles, "Ann,,Other,a@x,,555",
         {"Personal/Email=a@x", "Personal/Phone=555"}},
        {"a label of the user's own names the field where the labels say so", titles, "Ann,,School,a@x,Summer house,555",
         {"Personal/Email=a@x", "Personal/Summer house=555"}},
        {"several values of a label in one cell", titles, "Ann,,Home, a@x ::: b@x :::,Other,555",
         {"Personal/Phone=555", "Home/Email=a@x", "Home/Email=b@x"}},
        {"a date named by its label, read as the template's date field", titles,
         "Ann,,,,,,Name day,--05-20", {"Dates/Name day=05-20"}},
        {"the standard label of the anniversary", titles, "Ann,,,,,,Anniversary,2001-06-01", {"Dates/Anniversary=2001-06-01"}},
        {"a date in no known form is kept and noted", titles, "Ann,,,,,,Anniversary,1.6.2001", {"Dates/Anniversary=1.6.2001"}, {},
         "Line 2: the date \"1.6.2001\" of Dates/Date is not in the form yyyy-MM-dd and is kept as it stands; "},
        {"a group beyond the template's keeps its own label", titles + ",E-mail 2 - Label,E-mail 2 - Value,Phone 2 - Value",
         "Ann,,Home,a@x,Mobile,555,,,* Work,w@x,777", {"Personal/Mobile=555", "Personal/Phone=777", "Home/Email=a@x", "Work/Email=w@x"}},
        {"the writer's own groups are no categories", titles, "Ann,* myContacts ::: Friends ::: * starred ::: Work/Clients,,,,,,",
         {}, {"Friends", "Work/Clients"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVToContacts converter;
        converter.SetTemplate(templ);
        converter.SetTable(TCsvReader::Read(c.titles + "\n" + c.row + "\n"));
        converter.ConvertRows();
        EXPECT_EQ(FieldsOfFirst(converter), c.fields);
        QStringList categories;
        for (const TXmlNode& category : converter.ContactsNode.FirstChild("Contact").FirstChild("Categories").Children("Category"))
            categories << category.Attribute("Name");
        // LeaveOut='* ' drops the groups that begin with an asterisk and a blank, so of the four
        // groups in the last case only Friends and Work/Clients remain.
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(converter.ErrorText, c.errors);
    }
}

// Answers the same-name question from a queue (Cancel when exhausted).
class TAnsweringFactory : public ICoreFormFactory {
public:
    // Both quick view calls hand out the same widget, which stays the factory's member, so a
    // caller must not delete it.
    QObject* ShowFloatingQuickView(int, int, qint64) override { return &view; }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode&, int, int) override { return &view; }
    int ShowImportOptions() override { return Answers.isEmpty() ? mrCancel : Answers.dequeue(); }
    // Dialog results such as mrYes, taken from the front, one for each question. A test that
    // expects a same-name question has to fill this before importing, or the question is answered
    // with mrCancel.
    QQueue<int> Answers;
    // Being a QWidget, it needs a QApplication to exist before the factory is made.
    QWidget view;
};

// Imports CSV bytes into the fixture's book and reads the stored people and fields back through
// gdm, so that what is compared is the database and not the XML in between.
class CsvImportTest : public FixtureBookTest {
protected:
    // The order of the members matters, since the values are built from plain brace lists here and
    // in the tests: full name, surname, given name, middle name, title, notes. Surname stands
    // before given name, unlike the columns of the CSV.
    struct TPerson {
        QString FullName, Surname, GivenName, MidName, Title, Notes;
        // The defaulted comparison covers all the members, which lets EXPECT_EQ compare a stored
        // person as a whole.
        bool operator==(const TPerson&) const = default;
    };
    TPerson PersonOf(qint64 id) {
        // The row count must be 1, as the fields are read from the current row of the query
        // afterwards. EXPECT is used because ASSERT returns without a value and so cannot stand in
        // a function that returns one.
        EXPECT_EQ(gdm->OpenRead("select FullName, Surname, GivenName, MidName, Title, Notes from People where Id=?",
                                {id}),
                  1);
        auto f = [&](const char* n) { return gdm->QryRead->FieldByName(n).AsString(); };
        return {f("FullName"), f("Surname"), f("GivenName"), f("MidName"), f("Title"), f("Notes")};
    }
    // "Section/Field=Value" of the contact, in stored order.
    QStringList FieldsOf(qint64 id) {
        QStringList out;
        for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(id)))
            for (const TFieldRecord& f : s.Fields) out << s.Name + '/' + f.Name + '=' + f.Value;
        return out;
    }
    // Gives -1 when no person has the name, and also when several do. A test that expects a
    // certain id therefore also proves that no second person of that name exists.
    qint64 IdOf(const QString& name) {
        gdm->OpenRead("select Id from People where FullName=?", {name});
        return gdm->QryRead->RecordCount() == 1 ? gdm->QryRead->FieldByName("Id").AsLargeInt() : -1;
    }
    // Takes CSV bytes the whole way into the book. The columns are full name, given name, surname,
    // e-mail, city and notes, and no title row is expected. A conversion message fails the test,
    // though the import still goes on so that the caller can check its outcome.
    TImportOutcome Import(const QByteArray& csv) {
        TCSVToContacts converter;
        converter.SetTemplate(CsvTemplate("1", "2", "", "3", "", "6",
                                          "<Sections><Section Name='Home'><Fields><Field Name='Email' Value='4'/>"
                                          "<Field Name='City' Value='5'/></Fields></Section></Sections>"));
        converter.SetCodePage(1252);
        // The book's own splitter is used here instead of the one for the converter tests.
        // Capturing this is fine because the converter lives no longer than the call.
        converter.SetNameSplitter([this](const QString& n) { return gdm->Writes().SplitName(n); });
        converter.SetTable(TCsvReader::Read(csv));
        converter.ConvertRows();
        EXPECT_EQ(converter.ErrorText, "");
        return HandToXmlReader(converter, gdm->ContactSink(), &factory);
    }
    TAnsweringFactory factory;
    // Its Inputs queue holds the new name for the case in which a contact is renamed and added.
    TScriptedPrompter prompter;
};

// Sends awkward cells through quoting, reading, conversion and storing, and expects them back
// unchanged except for line breaks in the notes.
TEST_F(CsvImportTest, SpreadsheetRowsArriveFieldByField) {
    // 1,000 rows as a spreadsheet writes them: quoted commas, doubled quotes,
    // line breaks inside notes, non-ASCII names, CR LF line ends, a BOM.
    QByteArray csv("\xEF\xBB\xBF");
    // Keeps the values before quoting, to compare the stored contacts with.
    QList<QStringList> rows;
    const QStringList given{QString::fromUtf8("Zoë"), QString::fromUtf8("Jürgen"), "Mary-Ann", QString::fromUtf8("Łukasz"),
                            QString::fromUtf8("Иван")};
    for (int i = 0; i < 1000; ++i) {
        // The running number makes each full name different. Without it names would repeat, and
        // the same-name question would be answered with mrCancel because no answers are queued.
        const QString g = given[i % given.size()] + QString::number(i);
        // The two surnames test quoting from both sides: one contains a comma, the other doubled
        // quotes. Row 0, for example, is "Zoë0 O'Brien, Jr." with notes over two lines.
        const QString s = i % 3 == 0 ? QString::fromUtf8("O'Brien, Jr.") : QString::fromUtf8("Sørensen \"Sö\"");
        const QString full = g + ' ' + s;
        const QString notes = i % 7 == 0 ? QStringLiteral("line one\nline, \"two\"") : QString();
        const QStringList row{full, g, s, QStringLiteral("p%1@example.org").arg(i), QString::fromUtf8("Málaga"), notes};
        rows << row;
        QStringList quoted;
        for (const QString& v : row) quoted << CsvQuoteField(v);
        // The bytes are UTF-8 although Import sets page 1252; the byte order mark and the valid
        // UTF-8 text decide over the page.
        csv += quoted.join(',').toUtf8() + "\r\n";
    }
    const TImportOutcome outcome = Import(csv);
    ASSERT_EQ(outcome.Added, 1000);
    // ASSERT stops the test here, because the loop below takes AddedIds by row number and would
    // read past the end of a shorter list.
    ASSERT_EQ(outcome.AddedIds.size(), 1000);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        SCOPED_TRACE(row[0].toStdString());
        // Relies on the ids being listed in the order of the rows.
        const qint64 id = outcome.AddedIds[i];
        // Line breaks inside a cell come in as the book keeps them: CR LF.
        EXPECT_EQ(PersonOf(id), (TPerson{row[0], row[2], row[1], "", "", QString(row[5]).replace("\n", "\r\n")}));
        // The extra parentheses around the braces keep their commas from being taken for further
        // arguments of the macro.
        EXPECT_EQ(FieldsOf(id), (QStringList{"Home/Email=" + row[3], "Home/City=" + row[4]}));
    }
}

// Imports a person whose name is already in the book with each of the three answers, then undoes
// the import and checks that people who were not added by it remain.
TEST_F(CsvImportTest, SameNameAnsweredEachWayAndUndoTakesBackOnlyWhatWasAdded) {
    struct Case {
        const char* name;
        // mrYes updates the stored contact, mrNo leaves it alone, and mrOk adds the new one under
        // another name.
        int answer;
        QString annEmail;   // Ann Lee's Home Email afterwards
        int added;
        int annCount;       // persons named Ann Lee afterwards
    };
    // The second row, New Person, raises no question and is added each time, which makes 1 the
    // lowest count. Renaming also adds "Ann Lee 2", hence 2, and leaves the stored Ann's e-mail as
    // it was.
    const Case cases[] = {
        {"update", mrYes, "ann@new", 1, 1},
        {"skip", mrNo, "ann@example.org", 1, 1},
        {"rename and add", mrOk, "ann@example.org", 2, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // GoogleTest sets the fixture up once for the whole test, so the book is rebuilt by hand
        // for each case. Otherwise the e-mail changed by the update case would still be there in
        // the skip case.
        TearDown();
        SetUp();
        factory.Answers.clear();
        factory.Answers.enqueue(test.answer);
        prompter.Inputs.clear();
        // Only the rename uses this name. The other cases leave it in the queue, which is why the
        // queue is cleared first.
        prompter.Inputs.enqueue(QStringLiteral("Ann Lee 2"));
        // Fixture's Ann Lee (id 2) has the name of the first row.
        const TImportOutcome outcome = Import("Ann Lee,Ann,Lee,ann@new,Oslo,\nNew Person,New,Person,n@x,,\n");
        EXPECT_EQ(outcome.Added, test.added);
        EXPECT_EQ(IdOf("Ann Lee"), qint64(Ann));
        // The fixture's Ann may have other fields, so only the e-mail is picked out. Joining the
        // matches also makes a second Home/Email entry fail the comparison.
        EXPECT_EQ(FieldsOf(Ann).filter("Home/Email=").join(','), "Home/Email=" + test.annEmail);
        EXPECT_EQ(outcome.AddedIds.size(), test.added);
        // An updated contact must not be among the added ids, or the undo would delete a person
        // who was in the book before the import.
        EXPECT_FALSE(outcome.AddedIds.contains(qint64(Ann)));

        // A contact made by other means while the import window was open survives the undo.
        const qint64 other = gdm->Writes().InsertPerson("Meanwhile Made", "Made", "Meanwhile", "", "M", "", "").Value;
        EXPECT_TRUE(UndoImportedContacts(gdm->ContactSink(), outcome.AddedIds).isEmpty());
        EXPECT_EQ(IdOf("New Person"), -1);
        EXPECT_EQ(IdOf("Ann Lee"), qint64(Ann));   // updated or not, it was not added
        EXPECT_NE(IdOf("Meanwhile Made"), -1);
        EXPECT_EQ(IdOf("Meanwhile Made"), other);
        // "starting with" also matches "Ann Lee 2", so the count of 1 in the rename case shows
        // that the undo removed the renamed contact too.
        EXPECT_EQ(gdm->OpenRead("select Id from People where FullName starting with 'Ann Lee'"), test.annCount);
    }
}

// Covers loading a template from disk, the refusal of another root element, and the field
// definition built from the columns.
TEST(CsvImportTemplate, RootAndFieldDefinition) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xml"), bad = dir.filePath("bad.xml");
    CsvTemplate("1", "", "", "", "", "3")->SaveToFile(good);
    TXmlDocument::Parse("<VelmoraStandardImport/>").SaveToFile(bad);
    // For four columns the notes column, 3, is given $2048, where columns 2 and 4 have $256.
    EXPECT_EQ(BuildCsvFieldDef(*LoadCsvImportTemplate(good), 4), "1,2:$256,3:$2048,4:$256");
    // Without a column count the definition has 72 entries, which 71 commas separate.
    EXPECT_EQ(BuildCsvFieldDef(*CsvTemplate("1", "", "", "", "", "")).count(','), 71);
    // A plain try block is used because EXPECT_THROW checks only the type of the exception, while
    // the message is to be checked as well.
    try {
        LoadCsvImportTemplate(bad);
        ADD_FAILURE() << "a template of another root was taken";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), "This XML file is invalid as an import template.");
    }
}

}  // namespace

// The delimiter element may be absent or empty, which means a comma, or hold one character or the
// word "tab". Two characters are refused, and so is the quote, which already encloses cells.
TEST(CsvImportTemplate, TheDelimiterTheTemplateNames) {
    struct Case {
        const char* element;
        char delimiter;   // 0: refused
    };
    const Case cases[] = {
        {"", ','}, {"<Delimiter/>", ','}, {"<Delimiter>;</Delimiter>", ';'}, {"<Delimiter>tab</Delimiter>", '\t'},
        {"<Delimiter>|</Delimiter>", '|'}, {"<Delimiter>;;</Delimiter>", 0}, {"<Delimiter>\"</Delimiter>", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.element);
        const TXmlDocument templ = TXmlDocument::Parse(QStringLiteral("<VelmoraCSVImport><FullName>1</FullName>") +
                                                       test.element + "</VelmoraCSVImport>");
        // A zero delimiter is no character to compare with; it marks the cases in which an
        // EAppError is expected instead.
        if (test.delimiter) EXPECT_EQ(CsvImportDelimiter(templ), test.delimiter);
        else EXPECT_THROW(CsvImportDelimiter(templ), EAppError);
    }
}

namespace {

// The delimiter a file is written with, as the CSV window finds it when the
// file is loaded.
TEST(CsvFileShape, TheDelimiterIsFound) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // The delimiter the template names, if it names one. It is a preference and gives way when
        // it does not split the file.
        std::optional<char> preferred;
        char delimiter;
    };
    // In "a,b;c\nd,e;f\n" comma and semicolon both split the rows into two cells, so the
    // template's semicolon wins. In "a;b;c\nd;e;f\n" the preferred comma is nowhere to be found
    // and the file's semicolon is taken. A single row that splits differently, such as "Bob;y;z"
    // among rows with one comma, does not outweigh the others, and a file with nothing to split by
    // falls back to the comma.
    const Case cases[] = {
        {"commas", "Name,E-mail\nAnn Lee,ann@lee.example\n", {}, ','},
        {"semicolons, a comma in a value", "Name;E-mail\n\"Lee, Ann\";ann@lee.example\nBob;bob@x\n", {}, ';'},
        {"commas, semicolons inside quoted values", "Name,Notes\nAnn,\"a; b; c\"\nBob,\"d; e\"\n", {}, ','},
        {"tabs", "Name\tE-mail\tPhone\nAnn\tann@x\t555\n", {}, '\t'},
        {"a value over lines in quotes", "Name;Notes\nAnn;\"one\ntwo, three\"\nBob;x\n", {}, ';'},
        {"one column", "E-mail\nann@x\nbob@x\n", {}, ','},
        {"one column with the template's semicolon", "E-mail\nann@x\n", ';', ';'},
        {"the template's delimiter where it splits the rows alike", "a,b;c\nd,e;f\n", ';', ';'},
        {"the template's delimiter where it does not: the file's", "a;b;c\nd;e;f\n", ',', ';'},
        {"rows of other widths do not make the delimiter", "Name,Notes\nAnn,x\nBob;y;z\nCid,w\nDan,v\nEve,u\n", {}, ','},
        {"empty", "", {}, ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectCsvDelimiter(c.bytes, c.preferred), c.delimiter);
    }
    // A quoted value cut off at the end of the part first looked at: the
    // whole file decides.
    QByteArray big = "Name;Notes\n";
    // A row is 40 bytes, so with the 11 bytes of the title line the file has 120,011. Each row
    // also has a comma inside its quotes, which would count as a delimiter if a cut within a value
    // made the quotes be misread.
    for (int i = 0; i < 3000; ++i) big += "Ann;\"" + QByteArray(30, 'x') + ", y\"\n";
    EXPECT_EQ(DetectCsvDelimiter(big), ';');
}

// Whether the first row holds titles: by the template's titles, by its
// header rows, else by how the row reads beside the rows below it.
TEST(CsvFileShape, ATitleRowIsToldFromARowOfData) {
    // The three templates stand for the three ways to decide: titled knows its column titles,
    // headed only says that there is a header row, and bare says nothing about either.
    const TXmlDocument titled = TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName>1</FullName><HeaderRows>1</HeaderRows><ColumnTitles>Name,E-mail</ColumnTitles>"
        "</VelmoraCSVImport>");
    const TXmlDocument headed =
        TXmlDocument::Parse("<VelmoraCSVImport><FullName>1</FullName><HeaderRows>1</HeaderRows></VelmoraCSVImport>");
    const TXmlDocument bare = TXmlDocument::Parse("<VelmoraCSVImport><FullName>1</FullName></VelmoraCSVImport>");
    struct Case {
        const char* name;
        // Points at one of the three templates above, which outlive the table.
        const TXmlDocument* templ;
        QByteArray bytes;
        bool titles;
    };
    // One known title is enough under the titled template, so "e-mail,Whatever" counts. Where no
    // title matches, the rows below decide: "Vorname,Mail" stands above an address and is taken
    // for titles. Under the headed template even "Ann Lee,ann@x" counts as titles, because its
    // header row is believed. With the bare one, "Ann,Lee" above "Bob,Roe" is data, as nothing
    // below it differs in kind.
    const Case cases[] = {
        {"one of the template's titles, letter case aside", &titled, "e-mail,Whatever\nann@x,Ann\n", true},
        {"data under a titled template", &titled, "Ann Lee,ann@x\n", false},
        {"titles of another layout under a titled template", &titled, "Vorname,Mail\nAnn,ann@x.example\n", true},
        {"a template of header rows", &headed, "Ann Lee,ann@x\nBob,bob@x\n", true},
        {"titles above addresses and phones", &bare, "Name,Mail,Tel\nAnn,ann@x.example,+1 555 0100\n", true},
        {"a first row of data", &bare, "Ann,ann@x.example\nBob,bob@x.example\n", false},
        {"a first row with a date", &bare, "Ann,1980-04-09\nBob,x\n", false},
        {"a title repeated is no title row", &bare, "Name,Name\nAnn,ann@x.example\n", false},
        {"nothing below reads as data", &bare, "Ann,Lee\nBob,Roe\n", false},
        {"one row only", &bare, "Name,Mail\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvFirstRowHoldsTitles(*c.templ, TCsvReader::Read(c.bytes), kUtf8CodePage), c.titles);
    }
    // The answer about the first row overrides the template both ways: a template with a header
    // row gives 0 when the file has no titles, and one without gives 1 when it has.
    EXPECT_EQ(CsvTitleRows(headed, true), 1);
    EXPECT_EQ(CsvTitleRows(headed, false), 0);
    EXPECT_EQ(CsvTitleRows(bare, true), 1);
}

// What a writing program puts in every record, and an address written whole
// beside its parts, are left out and named; a value that says more is kept.
TEST(CsvRowConverter, BookkeepingAndAddressesWrittenWholeAreLeftOutAndNamed) {
    // Columns 4 and 6 are bookkeeping when they hold the stated text, and column 5 when it only
    // repeats the name and the address from column 3. Column 7 is the whole address, and its Parts
    // name columns 8 and 9, against which it is compared.
    const auto templ = std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<VelmoraCSVImport><FullName/><GivenName>1</GivenName><MidName/><SurName>2</SurName><Title/><Notes/>"
        "<HeaderRows>1</HeaderRows><ColumnTitles>First Name,Last Name,E-mail,E-mail Type,E-mail Display Name,"
        "Sensitivity,Address,Street,City</ColumnTitles>"
        "<Bookkeeping><Value Column='4' Text='SMTP'/><Derived Column='5' From='3'/><Value Column='6' Text='Normal'/>"
        "</Bookkeeping><Sections><Section Name='Home'><Fields><Field Name='Email' Value='3'/>"
        "<Field Name='Street' Value='7' Parts='8,9'/><Field Name='Street' Value='8'/><Field Name='City' Value='9'/>"
        "</Fields></Section></Sections></VelmoraCSVImport>"));
    // Must stay equal to the template's ColumnTitles. A column kept in section "More" takes its
    // field name from here, as in "More/E-mail Type".
    const QByteArray titles = "First Name,Last Name,E-mail,E-mail Type,E-mail Display Name,Sensitivity,Address,Street,City\n";
    struct Case {
        const char* name;
        QByteArray row;
        QStringList fields;
        QStringList notes;
    };
    // "smtp" is dropped although the template writes "SMTP", so letter case does not count,
    // whereas "EX" is kept. "Ann Lee (a@x)" only repeats name and address and goes, while "Boss
    // (a@x)" says something new and stays. The address "Main St 1\nSpringfield" equals its parts
    // and is left out; with "Back door" between them it is kept whole in section "More"; with both
    // parts empty it becomes the street itself.
    const Case cases[] = {
        {"the writer's defaults and a display name of the name and address", "Ann,Lee,a@x,smtp,Ann Lee (a@x),Normal,,,",
         {"Home/Email=a@x"}, {"Left out as the writing programs' own bookkeeping: E-mail Display Name, E-mail Type \"smtp\", "
                              "Sensitivity \"Normal\"."}},
        {"values other than the defaults are kept", "Ann,Lee,a@x,EX,Ann at work,Private,,,",
         {"Home/Email=a@x", "More/E-mail Type=EX", "More/E-mail Display Name=Ann at work", "More/Sensitivity=Private"},
         {"3 value(s) without a place of their own were kept in section \"More\"."}},
        {"a display name of the user's own beside the address", "Ann,Lee,a@x,,Boss (a@x),,,,",
         {"Home/Email=a@x", "More/E-mail Display Name=Boss (a@x)"},
         {"1 value(s) without a place of their own were kept in section \"More\"."}},
        {"an address that only repeats its parts", "Ann,Lee,,,,,\"Main St 1\nSpringfield\",Main St 1,Springfield",
         {"Home/Street=Main St 1", "Home/City=Springfield"},
         {"1 address(es) written whole beside their parts, which they only repeat, were left out."}},
        {"an address that says more than its parts", "Ann,Lee,,,,,\"Main St 1\nBack door\nSpringfield\",Main St 1,Springfield",
         {"Home/Street=Main St 1", "Home/City=Springfield", "More/Address=Main St 1\r\nBack door\r\nSpringfield"},
         {"1 value(s) without a place of their own were kept in section \"More\"."}},
        {"an address without parts is the street", "Ann,Lee,,,,,\"Main St 1, Springfield\",,",
         {"Home/Street=Main St 1, Springfield"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVToContacts converter;
        converter.SetTemplate(templ);
        converter.SetTable(TCsvReader::Read(titles + c.row + "\n"));
        converter.ConvertRows();
        EXPECT_EQ(FieldsOfFirst(converter), c.fields);
        // The remarks are compared as a whole list, so a value that was dropped without being
        // named, or kept without being counted, fails the case.
        EXPECT_EQ(converter.SummaryNotes, c.notes);
    }
}

}  // namespace
