#pragma once
// The export of contacts through an export template (root `VelmoraExport`)
// to a CSV file or an Excel workbook: one row per contact, the six basic
// columns first, then one column per field of the template's Sections (and
// one for a section's notes when it asks for them).
//
//   TExportDm dm(StationSettings->AnsiCodePage);
//   dm.SetExportLookups(&lookups);  dm.SetTemplate(TXmlDocument::ParseFile(path));
//   dm.FillTable(list->SelectedIds());  dm.ExportToCsv(target);   // or ExportToExcel
//
// Column names: FullName, GivenName, MidName, SurName, Title, Notes; a field
// column is the section name and the field name with every blank made "_",
// followed by the field's 0-based place among the section's Fields
// ("HomeMobile_phone2"); the nth column of one field of a section gets the
// field's nth value (two Email fields of a contact fill two Email columns),
// a column past the contact's values its first, so that a field named twice
// gives a contact of one value two columns of that value; a notes column is the section name and "Notes",
// blanks kept. Every value is written whole. A template without Sections,
// or a Section without Fields, adds no columns.
//
// The CSV file has a header line with the column names and one line per
// contact, fields separated by ",", lines ended by CR LF (RFC 4180); a value
// holding ",", a double quote, CR or LF is enclosed in double quotes with
// inner quotes doubled (line breaks inside stay as they are); the text is in
// the code page (AnsiCodePage), or, where a value holds a character the code
// page lacks, the whole file in UTF-8 with a byte order mark. The workbook
// (.xlsx) has one sheet: row 1 the column names, then one row per contact,
// every cell a text in Unicode, its line breaks LF, cut only where it passes
// the 32,767 characters a cell holds. Both are written whole to a temporary
// file that then takes the target's name, so a failed export leaves no
// partial file; each says what the user should know of the file written.

#include "import/CodePage.h"

#include <QList>
#include <QString>
#include <QStringList>

class IExportLookups;
class TXmlDocument;

struct TExportColumn {
    enum class TKind { Basic, Field, SectionNotes };
    TKind Kind = TKind::Basic;
    QString Name;
    QString Section;      // Field and SectionNotes
    QString Field;        // Field
};

// One CSV value as RFC 4180 writes it.
QString CsvValue(const QString& value);

class TExportDm {
public:
    explicit TExportDm(quint32 codePage);

    // What the table is read from (not owned).
    void SetExportLookups(IExportLookups* lookups) { lookups_ = lookups; }
    // Raises EAppError "This XML file is invalid as an export template." for
    // a document whose root is not VelmoraExport.
    void SetTemplate(const TXmlDocument& document);
    const QList<TExportColumn>& Columns() const { return columns_; }
    QStringList ColumnNames() const;

    // Appends one row per id, in list order (an id without a contact gives
    // a row of empty values). Raises EAppError for an id that is not a
    // number; the rows read before stay.
    void FillTable(const QStringList& ids);
    const QList<QStringList>& Rows() const { return rows_; }

    // The file's bytes; Utf8, when given, tells whether they are UTF-8.
    QByteArray CsvText(bool* Utf8 = nullptr) const;
    // What the user should know of the file written (it is in UTF-8, values
    // were cut at a cell's size), empty when nothing. Raise EFCreateError
    // (ExportFiles.h) when the file cannot be written.
    QString ExportToCsv(const QString& fileName) const;
    QString ExportToExcel(const QString& fileName) const;

private:
    IExportLookups* lookups_ = nullptr;
    TCodePageEncoder encoder_;
    QList<TExportColumn> columns_;
    QList<QStringList> rows_;
};

// Writes a workbook of one sheet: header in row 1, then the rows, all as
// text cells. Raises EFCreateError.
void WriteXlsxWorkbook(const QString& fileName, const QStringList& header, const QList<QStringList>& rows);
