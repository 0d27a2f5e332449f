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
//   converter.SetNameSplitter([&](const QString& n) { return GDm->SplitName(n); });
//   converter.ConvertRows();                       // problems in converter.ErrorText
//   const TImportOutcome outcome = HandToXmlReader(converter, *GDm, factory);

#include "import/ComImportX.h"
#include "csv/CsvReader.h"
#include "data/ContactTypes.h"

#include <functional>
#include <optional>

// The columns a CSV import shows at least: 1 to 72; a file with wider rows
// has as many columns as its widest row.
inline constexpr int kCsvImportColumns = 72;
// The columns of a loaded file: kCsvImportColumns, or its widest row.
int CsvColumnCount(const TCsvTable& Table);
// The code page a file's cells are in: kUtf8CodePage when the file began with
// a UTF-8 byte order mark or is UTF-8 text throughout, else
// LegacyCodePage(FallbackPage).
quint32 CsvTextEncoding(const TCsvTable& Table, quint32 FallbackPage);
// The rows of the template's optional HeaderRows element (the lines of
// column titles at the top of the file, which are not imported); 0 without
// one. Text that is no number from 0 on raises EAppError.
int CsvHeaderRows(const TXmlDocument& Template);

// The template in the file; a root other than VelmoraCSVImport raises
// EAppError "This XML file is invalid as an import template."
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
    // whatever the file looks like.
    void SetEncoding(quint32 CodePage) { Encoding_ = CodePage; }
    // Splits a full name when the template maps neither given name nor surname.
    void SetNameSplitter(std::function<TNameParts(const QString&)> Splitter) { Splitter_ = std::move(Splitter); }

    // Builds one Contact per row after the template's HeaderRows. A row
    // without a name is named after its other data (NameFromFields) and says
    // so; one without any adds "No name at line n; " to ErrorText. A cell
    // that is an empty date of a spreadsheet ("0/0/00") is empty; the line
    // breaks in a cell become CR LF, as the book keeps them. A column
    // number that is no integer from 1 on ends the conversion with
    // " Other Errors: class--message" (the rows before stay); a column past a
    // row's last field is an empty cell.
    void ConvertRows();

private:
    TCsvTable Table_;
    bool NameFallback_ = false;
    quint32 CodePage_ = 0;
    std::optional<quint32> Encoding_;
    std::function<TNameParts(const QString&)> Splitter_;
};
