#pragma once
// Rows of a CSV file as persons: a CSV import template (root VelmoraCSVImport)
// names the columns of the full name, the name parts, the title and the notes
// (1-based column numbers as element text), and under Sections which column
// goes to which field of which section. The converter builds the contacts XML
// document; HandToXmlReader (ComImportX.h) writes it.
//
//   TCSVToContacts converter;
//   converter.SetTemplate(LoadCsvImportTemplate(path));  converter.SetTable(TCsvReader::Read(bytes));
//   converter.SetCodePage(StationSettings->AnsiCodePage);
//   converter.SetNameSplitter([&](const QString& n) { return sink.SplitName(n); });
//   converter.ConvertRows();                       // problems in converter.ErrorText
//   const TImportOutcome outcome = HandToXmlReader(converter, sink, factory);

#include "import/ComImportX.h"
#include "csv/CsvReader.h"
#include "data/ContactTypes.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

// The columns a CSV import shows at least: 1 to 72; a file with wider rows
// has as many columns as its widest row.
inline constexpr int kCsvImportColumns = 72;
// The columns of a loaded file: kCsvImportColumns, or its widest row.
int CsvColumnCount(const TCsvTable& Table);
// The code page a file's cells are in: kUtf8CodePage when the file is UTF-8
// text throughout (UTF-16 was made so), else LegacyCodePage(FallbackPage),
// also behind a UTF-8 byte order mark (ImportCodePage).
quint32 CsvTextEncoding(const TCsvTable& Table, quint32 FallbackPage);

// The cells of a file as text in its encoding: kUtf8CodePage reads every row
// as UTF-8; a code page reads the rows that are UTF-8 text as UTF-8 and only
// the others in the page, so that a list pasted together from two programs
// comes out whole, row by row; unless the user chose the page for the file
// (Utf8Rows false), which then reads every row.
//
//   const TCsvCellDecoder decoder(CsvTextEncoding(table, page));
//   const QString text = decoder.Decode(row, row.Fields[0]);
class TCsvCellDecoder {
public:
    explicit TCsvCellDecoder(quint32 Encoding, bool Utf8Rows = true) : Page_(Encoding), Utf8Rows_(Utf8Rows) {}
    // The encoding (kUtf8CodePage, or the page of the rows that are no UTF-8).
    quint32 Encoding() const { return Page_.CodePage(); }
    bool Utf8Rows() const { return Utf8Rows_; }
    QString Decode(const TCsvRow& Row, const QByteArray& Cell) const {
        return Utf8Rows_ && Row.IsUtf8 && !Row.IsAscii ? QString::fromUtf8(Cell) : Page_.Decode(Cell);
    }

private:
    TCodePageDecoder Page_;
    bool Utf8Rows_ = true;
};
// The rows a code page reads of a file that mixes them with UTF-8 rows
// beyond ASCII (rows that are no UTF-8 text); 0 for a file of one encoding.
int CsvRowsInCodePage(const TCsvTable& Table);
// The rows of the template's optional HeaderRows element (the lines of
// column titles at the top of the file, which are not imported); 0 without
// one. Text that is no number from 0 on raises EAppError.
int CsvHeaderRows(const TXmlDocument& Template);
// The rows before the data when the first row holds column titles (the
// template's HeaderRows, at least 1), or when it does not (0).
int CsvTitleRows(const TXmlDocument& Template, bool FirstRowHoldsTitles);
// Whether the first row of the file holds column titles rather than a
// contact: with a template that knows its column titles, when one of the
// row's cells is one of them; with one that names its header rows, as it
// says; else, and for a row of titles of another layout, when the row reads
// as titles: no cell of it looks like data (an e-mail address, a phone
// number, a web address, a date or a number), no title repeats, and a later
// row has such data in a column the row names.
bool CsvFirstRowHoldsTitles(const TXmlDocument& Template, const TCsvTable& Table, quint32 CodePage);

// The column titles the template was made for: its optional ColumnTitles
// element holds the title row of such a file as CSV text ("First Name,Last
// Name,..."), title n being that of column n. Empty without one.
QStringList CsvColumnTitles(const TXmlDocument& Template);
// The column numbers the template reads (name parts, title, notes, section
// fields and notes, categories), each once, in ascending order; text that is
// no number is passed over.
QList<int> CsvTemplateColumns(const TXmlDocument& Template);
// The titles of the file: the cells of the last of its TitleRows rows,
// decoded from the code page and trimmed; empty without title rows or
// when the file has fewer rows.
QStringList CsvFileTitles(const TCsvTable& Table, int TitleRows, quint32 CodePage);

// How the title row of a file fits a template that knows its column titles.
// Columns are found by their titles, letter case and blanks around aside, so
// a file whose columns stand in another order, or that lacks some (exports
// that write only the e-mail and phone columns they use), is read right.
struct TCsvTitleFit {
    bool Compared = false;      // the template knows titles and the file has a title row
    int Matched = 0;            // titles of the file that the template knows
    // "\"Given Name\"": titles the template reads that the file lacks.
    QStringList Missing;
    bool MissingName = false;   // the file has none of the template's full name, given name and surname columns
    // "5 \"Phonetic First Name\"": the file's columns whose titles the
    // template does not know; their values are kept in section "More".
    QStringList Unknown;
    // For the template's column n (index n - 1), the index of the file's
    // column of that title, -1 when the file has none (so when no title
    // matched, the template reads no column); empty when nothing was
    // compared (then the template's numbers are the file's columns).
    QList<int> Columns;
    // The file's columns of numbered groups beyond the template's: exports
    // write as many e-mail, phone and address groups as their contacts use,
    // so a file may have "E-mail 5 - Value" where the template knows "E-mail
    // 1 - Value" to "E-mail 4 - Value". Such a column is of the template's
    // layout and is read like the template's column of the highest number
    // of its pattern: under that column n, (the group's number, the index of
    // the file's column), in file order.
    QHash<int, QList<std::pair<int, int>>> Extra;

    // The file is of the template's layout: every title of the file known
    // (or of a further group of a known pattern, Extra), the name columns there.
    bool Fits() const { return Compared && Matched > 0 && Unknown.isEmpty() && !MissingName; }
    // Worth telling the user before the import.
    bool Differs() const { return Compared && !Fits(); }
};
TCsvTitleFit FitCsvTitles(const TXmlDocument& Template, const QStringList& FileTitles);
// What differs, and so what the import does, for a message: "30 of the
// file's 33 columns are found by their titles; the file has no column "Given
// Name"; the file's columns 1 "First Name", 2 "Last Name" are not known to the
// template, and their values are kept in section "More" under these titles";
// at most MaxShown titles of each kind are named.
QString CsvTitleDifferences(const TCsvTitleFit& Fit, int FileColumns, int MaxShown = 8);

// What the template makes of each column of the file, by the file's column
// (index 0 for column 1): "Personal/Email", "the label of Personal/Email",
// "the given name", "the categories"; empty for a column it does not read,
// whose values are kept in section "More" under the column's title.
QStringList CsvColumnRoles(const TXmlDocument& Template, const TCsvTitleFit& Fit, int FileColumns, bool NameFallback = false);

// The template in the file; a root other than VelmoraCSVImport raises
// EAppError "This XML file is invalid as an import template.", and column
// titles, header rows or a delimiter that are none raise EAppError too.
std::shared_ptr<TXmlDocument> LoadCsvImportTemplate(const QString& FileName);
// The same check for a document at hand (the template editor's).
void CheckCsvImportTemplate(const TXmlDocument& Template);

// The column definition of the CSV grid: "1", then ",n:$256" for columns 2
// to ColumnCount, ":$2048" for the template's notes column instead. The
// widths describe the columns; no cell is cut to them.
QByteArray BuildCsvFieldDef(const TXmlDocument& Template, int ColumnCount = kCsvImportColumns);
// The column separator of the file: the template's optional Delimiter element
// (one character, or "tab"), a comma without one. Other text raises EAppError.
char CsvImportDelimiter(const TXmlDocument& Template);
// The template's Delimiter, when it names one.
std::optional<char> CsvTemplateDelimiter(const TXmlDocument& Template);
// The delimiters the CSV window offers.
inline constexpr char kCsvDelimiters[] = {',', ';', '\t'};
// The delimiter the file is written with: of kCsvDelimiters, the one that
// splits its first rows alike into the most columns (Preferred, the
// template's, when it splits them alike into more than one); a comma for a
// file of one column.
char DetectCsvDelimiter(QByteArrayView Bytes, std::optional<char> Preferred = std::nullopt);

class TCSVToContacts : public TStandardsToContacts {
public:
    void SetTable(TCsvTable Table) { Table_ = std::move(Table); }
    const TCsvTable& Table() const { return Table_; }
    // Without a full name, name (and an empty surname) from column 5.
    void SetNameFallback(bool Value) { NameFallback_ = Value; }
    // The code page of the cells that are not UTF-8: a file that is UTF-8
    // text (or began with a byte order mark) is read as UTF-8 whatever the page.
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }
    // The encoding the user chose for the cells (kUtf8CodePage for UTF-8),
    // whatever the file looks like; with Utf8Rows, the rows that are UTF-8
    // are still read as UTF-8 (TCsvCellDecoder), as the file's own encoding is.
    void SetEncoding(quint32 CodePage, bool Utf8Rows = false) {
        Encoding_ = CodePage;
        Utf8Rows_ = Utf8Rows;
    }
    // The rows of titles before the data (CsvTitleRows), as the user sees
    // the file; unset, the template's HeaderRows.
    void SetTitleRows(std::optional<int> Rows) { TitleRows_ = Rows; }
    // Splits a full name when the template maps neither given name nor surname.
    void SetNameSplitter(std::function<TNameParts(const QString&)> Splitter) { Splitter_ = std::move(Splitter); }

    // Builds one Contact per row after the title rows. When the template
    // knows its column titles and the file has a title row, each column is
    // found by its title (FitCsvTitles): a title the file lacks gives empty
    // cells, and when no title matches the template reads no column. Every
    // filled cell of a column the template does not read (CsvColumnRoles) is
    // kept in the section "More" under the column's title (the file's, else
    // the template's, else "Column n"), and SummaryNotes says how many; but
    // for the writer's bookkeeping (its Bookkeeping element: Value children
    // (Column, Text) name a value a program writes when there is none,
    // Derived children (Column, From) a column a program makes of another's
    // value, such as a display name holding the address), which reads as an
    // empty cell wherever it stands and is named once in SummaryNotes. Dates: with the template's DateFormat
    // element ("M/d/yyyy", the form of Qt's date formats), a cell of a date
    // field (attribute Fields of DateFormat, comma-separated; "Birthday" and
    // "Anniversary" without it) in that form, or in the form yyyy-MM-dd, is
    // stored as yyyy-MM-dd, a day without a year (--MM-dd) as MM-dd; one in
    // none of them is kept as it stands, and noted (a date field renamed by
    // its label is a date by the template's field name). Categories: the
    // cell of the template's Categories element, split at its Separator
    // attribute (";" without one), gives the contact's categories, each a
    // path as the book keeps them ("Clients/Vienna"); an item that begins
    // with the text of its LeaveOut attribute (a web mail's own groups, "*
    // myContacts") is left out, and named in SummaryNotes. A field may say
    // more of its cells:
    //   Year, Month, Day (columns, instead of Value): a date kept in three
    //     columns, yyyy-MM-dd or MM-dd without a year (DateFromParts);
    //   Separator: the cell holds several values ("a@x ::: b@x"), each a field;
    //   Label and Labels: the column of the value's label ("Work", "* Home")
    //     and the template's Labels element of that Name, whose Label
    //     children (attributes Text, Section, Field) say in which section and
    //     under which field name a value of that label goes (letter case and
    //     a leading "*", a writer's mark of the primary value, aside); a label
    //     it does not list leaves the template's, unless its attribute Other
    //     is "FieldName" (the label names the field) or "Section" (the label
    //     names the section);
    //   Parts: the columns of the parts of an address, of which the field's
    //     value is the whole ("Address 1 - Formatted"): it is the field's
    //     value only when they are all empty; otherwise it is left out when
    //     it only repeats them (and counted in SummaryNotes), and kept in
    //     "More" when it says more.
    // Columns of numbered groups beyond the template's (TCsvTitleFit::Extra)
    // are read as further values of their field, with their own labels and
    // parts. A row without a name is named after its other data
    // (NameFromFields) and says so; one that holds nothing else either the
    // reader names ("No name 3"); a row without any value adds "No name at
    // line n; " to ErrorText, n being the number the CSV window gives the row
    // (the line of the file it begins on), as every note of a row names it
    // ("Line n: ..."). A cell that is an empty date of a spreadsheet
    // ("0/0/00") is empty. The rows are decoded by TCsvCellDecoder: a file
    // that mixes UTF-8 rows with rows in the code page says in SummaryNotes
    // how many were read in the page; one that begins with a UTF-8 byte order
    // mark but has no UTF-8 row beyond ASCII is read in the code page, and
    // noted; the line breaks in a cell become CR LF, as the book keeps them.
    // A column number that is no integer from 1 on ends the conversion with
    // " Other Errors: class--message" (the rows before stay); a column past a
    // row's last field is an empty cell.
    void ConvertRows();

private:
    struct TRowCells;
    // The values one template field gives for a row, into their sections.
    void AddTemplateField(const TRowCells& Cells, const QString& SectionName, const TXmlNode& Field, const QString& Place);
    // The columns of the row that hold the writer's bookkeeping; Names, the
    // row's name cells, are what a derived column may repeat beside its source.
    void FindBookkeeping(TRowCells& Cells, const QStringList& Names);
    // The row's filled cells that the template does not read, into "More".
    void KeepUnreadCells(const TRowCells& Cells);
    // The value of a column without a place of its own, under its title.
    void Keep(const TRowCells& Cells, int Index, const QString& Value);
    void AddRunNotes();

    TCsvTable Table_;
    bool NameFallback_ = false;
    quint32 CodePage_ = 0;
    std::optional<quint32> Encoding_;
    bool Utf8Rows_ = true;
    std::optional<int> TitleRows_;
    std::function<TNameParts(const QString&)> Splitter_;
    // What the run kept, left out and repeated, for SummaryNotes.
    int Kept_ = 0;
    int FormattedRepeats_ = 0;
    QStringList Bookkeeping_;
};
