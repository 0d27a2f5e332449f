#pragma once
// Reads comma-separated text (RFC 4180) into rows of fields, and quotes fields
// for writers. Fields stay bytes: the importer decodes a row as UTF-8 when it
// is UTF-8 text, else from the code page it is given (a list pasted together
// from two programs mixes them). A file with a UTF-16 byte order mark is read
// as UTF-16: its fields come out as UTF-8.
//
//   const TCsvTable table = TCsvReader::Read(bytes);          // or (bytes, ';')
//   for (const TCsvRow& row : table.Rows) Use(row.Line, row.Fields);
//   out += CsvQuoteField(value) + ',';                         // writing

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

struct TCsvRow {
    int Line = 0;                // the line on which the row begins, 1-based
    QList<QByteArray> Fields;    // as many as the row has; quotes removed
    bool IsUtf8 = true;          // the row's bytes are UTF-8 text (ASCII is)
    bool IsAscii = true;         // the row's bytes are ASCII
};

struct TCsvTable {
    QList<TCsvRow> Rows;
    bool HadUtf8Bom = false;     // the file began with a UTF-8 byte order mark, left out of the first field
    bool IsUtf8 = false;         // the file is UTF-8 text throughout (ASCII is)
    bool WasUtf16 = false;       // the file was UTF-16 behind its byte order mark, read as UTF-8 (HadUtf8Bom is set)
    int Columns = 0;             // the fields of the widest row
};

class TCsvReader {
public:
    // Every row of the input; there is no header row. A field in double quotes
    // may hold the delimiter, line breaks (kept as written) and doubled quotes
    // (one quote each); text after its closing quote is kept as it stands. A
    // quote inside an unquoted field is an ordinary character. Lines end with
    // CR LF, LF or CR; an empty line is no row, so empty input gives no rows.
    // A UTF-8 byte order mark at the beginning of a line (where files were
    // put one after the other) is left out as the file's own is.
    // A quoted field without its closing quote raises EFileFormatError naming
    // the line where the field began, and nothing is returned. A delimiter that
    // is a quote, CR or LF raises EAppError.
    static TCsvTable Read(QByteArrayView bytes, char delimiter = ',');
};

// The field as RFC 4180 writes it: in double quotes, with every quote doubled,
// when it holds the delimiter, a quote, CR or LF; otherwise unchanged.
QByteArray CsvQuoteField(const QByteArray& field, char delimiter = ',');
QString CsvQuoteField(const QString& field, QChar delimiter = u',');
