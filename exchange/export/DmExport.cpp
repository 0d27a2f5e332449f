/*
 * Builds a table of contact values and writes it as CSV or as a workbook. SetTemplate turns the
 * template's XML into columns, FillTable adds a row of values in column order for each contact
 * read, and the two exports write those rows under the column names. The template has to be set
 * before the table is filled, because setting it drops the rows, while a second FillTable adds to
 * them. The exports leave the table as it is, so both can run on the same rows.
 */
#include "export/DmExport.h"

#include "data/IntfExportLookups.h"
#include "export/ExportFiles.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/XmlDom.h"
#include "db/DataAbstract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include <xlsxwriter.h>

namespace {

// The order is tied to the case numbers in BasicValue: FillTable numbers the basic columns from 0
// as it meets them. A column added or moved here needs the same change there.
const char* const kBasicColumns[] = {"FullName", "GivenName", "MidName", "SurName", "Title", "Notes"};
// The most characters a cell of a workbook holds.
constexpr qsizetype kCellChars = 32767;

QString BasicValue(const TExportContact& c, int column) {
    switch (column) {
    case 0: return c.FullName;
    case 1: return c.GivenName;
    case 2: return c.MidName;
    case 3: return c.Surname;
    case 4: return c.Title;
    default: return c.Notes;
    }
}

// The nth value (0-based) of the column's field in its section, in field
// order; a column past the contact's values takes the first, as every column
// of a field named twice does; empty when the contact has none.
QString NthFieldValue(const TExportContact& c, const TExportColumn& column, int n) {
    QString first;
    for (const TExportField& f : c.Fields) {
        if (f.Section != column.Section || f.Field != column.Field || f.Value.isEmpty()) continue;
        // Only filled values of the field count. With the values "", "a" and "b", n = 1 skips the
        // empty one, passes "a" and returns "b"; n = 2 runs out and falls back to "a".
        if (n-- == 0) return f.Value;
        if (first.isEmpty()) first = f.Value;
    }
    return first;
}

// The text as UTF-8 with a zero after it, in buffer, which keeps its memory
// from one text to the next: ASCII byte by byte, another text as toUtf8
// gives it.
const char* Utf8Text(const QString& text, QByteArray& buffer) {
    const qsizetype size = text.size();
    // Enough for ASCII, with one byte per character; QByteArray keeps the closing zero behind its
    // size by itself. The returned pointer holds only until the buffer is next changed.
    buffer.resize(size);
    char* out = buffer.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i].unicode();
        if (u >= 0x80) {
            // The first character beyond ASCII discards the bytes copied so far and converts the
            // whole text anew.
            buffer = text.toUtf8();
            return buffer.constData();
        }
        out[i] = char(u);
    }
    return buffer.constData();
}

} // namespace

// Quotes a value only when it holds a separator, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b", while a plain word or an empty value stays as it is.
QString CsvValue(const QString& value) {
    bool quote = false;
    for (const QChar c : value)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    if (!quote) return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

TExportDm::TExportDm(quint32 codePage) : encoder_(codePage) {}

void TExportDm::SetTemplate(const TXmlDocument& document) {
    const TXmlNode root = document.DocumentElement();
    // Checked before anything is cleared, so a wrong template leaves the earlier columns and rows
    // in place.
    if (!root || root.Name() != QLatin1String("VelmoraExport"))
        throw EAppError(QStringLiteral("This XML file is invalid as an export template."));
    columns_.clear();
    // Rows filled for the earlier columns would not line up with the new ones.
    rows_.clear();
    for (const char* basic : kBasicColumns) columns_.append({TExportColumn::TKind::Basic, QString::fromLatin1(basic), {}, {}});
    const TXmlNode sections = root.FirstChild(QStringLiteral("Sections"));
    if (!sections) return;
    for (const TXmlNode& section : sections.Children(QStringLiteral("Section"))) {
        const QString name = section.Attribute(QStringLiteral("Name"));
        if (const TXmlNode fields = section.FirstChild(QStringLiteral("Fields"))) {
            // The number runs through one section and keeps the names apart when a field is listed
            // twice. Section "Phone" with the fields "Home" and "Home Fax" gives "PhoneHome0" and
            // "PhoneHome_Fax1".
            int position = 0;
            for (const TXmlNode& field : fields.Children(QStringLiteral("Field"))) {
                const QString fieldName = field.Attribute(QStringLiteral("Name"));
                QString column = name + fieldName;
                column.replace(u' ', u'_');
                // Section and field are stored as the template writes them, because NthFieldValue
                // compares them exactly; only the column name has its blanks replaced.
                columns_.append({TExportColumn::TKind::Field, column + QString::number(position++), name, fieldName});
            }
        }
        if (section.FirstChild(QStringLiteral("Notes")))
            columns_.append({TExportColumn::TKind::SectionNotes, name + QStringLiteral("Notes"), name, {}});
    }
}

QStringList TExportDm::ColumnNames() const {
    QStringList names;
    for (const TExportColumn& c : columns_) names << c.Name;
    return names;
}

void TExportDm::FillTable(const QStringList& ids) {
    if (!lookups_) throw EAppError(QStringLiteral("The export has no data module."));
    // Tells the reader whether any column needs the section notes at all.
    const bool sectionNotes = std::any_of(columns_.cbegin(), columns_.cend(), [](const TExportColumn& c) {
        return c.Kind == TExportColumn::TKind::SectionNotes;
    });
    // The nth column of a (section, field) pair takes the pair's nth value.
    QList<int> occurrence;
    // Worked out once, since it depends on the columns and not on the contact. If a field is
    // listed three times, its columns get 0, 1 and 2. The numbers are used for field columns only.
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        int before = 0;
        for (qsizetype j = 0; j < i; ++j)
            if (columns_[j].Kind == TExportColumn::TKind::Field && columns_[j].Section == columns_[i].Section &&
                columns_[j].Field == columns_[i].Field)
                ++before;
        occurrence << before;
    }
    lookups_->ReadExportContacts(ParseIdList(ids), sectionNotes, [&](const TExportContact& contact) {
        QStringList row;
        row.reserve(columns_.size());
        // Starts again at 0 for each contact, so that the first basic column always takes the full
        // name.
        int basic = 0;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            const TExportColumn& column = columns_[i];
            QString value;
            switch (column.Kind) {
            case TExportColumn::TKind::Basic: value = BasicValue(contact, basic++); break;
            case TExportColumn::TKind::Field: value = NthFieldValue(contact, column, occurrence[i]); break;
            case TExportColumn::TKind::SectionNotes: value = contact.SectionNotes(column.Section); break;
            }
            // Empty values are added too: each row must have as many values as there are columns,
            // or later values would move under the wrong heading.
            row << value;
        }
        rows_.append(row);
    });
}

QByteArray TExportDm::CsvText(bool* Utf8) const {
    // In the code page while it holds every character; else the whole file
    // in UTF-8 behind its byte order mark, so that no value loses a letter.
    const bool utf8 = encoder_.CodePage() == kUtf8CodePage;
    // Writes the whole table in one encoding. In the code page it gives up with nullopt at the
    // first value that would lose a character, so a file never mixes two encodings.
    const auto text = [&](bool inUtf8) {
        // The mark tells readers the file is not in the page they expect.
        QByteArray out = inUtf8 && !utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const auto line = [&](const QStringList& values) {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (i > 0) out += ',';
                const QString value = CsvValue(values[i]);
                if (inUtf8) {
                    out += value.toUtf8();
                    continue;
                }
                bool lossless = true;
                out += encoder_.Encode(value, &lossless);
                if (!lossless) return false;
            }
            out += "\r\n";
            return true;
        };
        bool whole = line(ColumnNames());
        // A failed header or row ends the loop, as the text is then thrown away.
        for (qsizetype r = 0; whole && r < rows_.size(); ++r) whole = line(rows_[r]);
        return whole ? std::optional<QByteArray>(out) : std::nullopt;
    };
    std::optional<QByteArray> written = text(utf8);
    // True both for a UTF-8 code page and for the fallback; ExportToCsv tells the two apart by the
    // code page.
    if (Utf8) *Utf8 = utf8 || !written;
    // The second attempt always has a value, because the UTF-8 branch never reports a loss.
    return written ? *written : *text(true);
}

QString TExportDm::ExportToCsv(const QString& fileName) const {
    bool utf8 = false;
    WriteFileReplacing(fileName, CsvText(&utf8));
    // A message is due only for the fallback; with UTF-8 as the chosen code page the file is what
    // was asked for.
    if (!utf8 || encoder_.CodePage() == kUtf8CodePage) return {};
    return TranslateText(QStringLiteral("The file was written in UTF-8: some values hold characters that the code page "
                                        "%1 cannot hold."))
        .arg(encoder_.CodePage());
}

QString TExportDm::ExportToExcel(const QString& fileName) const {
    // A cell takes its line breaks as the workbook's own program writes
    // them (LF), and at most kCellChars characters.
    QList<QStringList> rows = rows_;
    QStringList cut;
    for (QStringList& row : rows) {
        bool cutHere = false;
        for (QString& value : row) {
            // CR LF has to go first; replacing single CRs before it would turn each pair into two
            // line breaks.
            value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
            if (value.size() <= kCellChars) continue;
            // When the last character that fits is the first half of a surrogate pair, the cut is
            // made one earlier, at 32766, so that no half character remains.
            value.truncate(value[kCellChars - 1].isHighSurrogate() ? kCellChars - 1 : kCellChars);
            cutHere = true;
        }
        // The contact is named by its first column, the full name, once however many of its values
        // were cut.
        if (cutHere) cut << QuotedValue(row.value(0), 60);
    }
    WriteXlsxWorkbook(fileName, ColumnNames(), rows);
    if (cut.isEmpty()) return {};
    // The names are filled in last, so a "%1" inside a name is not taken for a place to fill.
    return BoundedMessage(TranslateText(QStringLiteral("Values longer than the %1 characters a cell of a workbook holds "
                                                       "were cut there, in these contacts: %2."))
                              .arg(kCellChars)
                              .arg(cut.join(QStringLiteral(", "))));
}

void WriteXlsxWorkbook(const QString& fileName, const QStringList& header, const QList<QStringList>& rows) {
    const auto failed = [&](const QString& reason) {
        return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                 .arg(QuotedValue(QDir::toNativeSeparators(fileName)), reason));
    };
    // The library writes only to a named file: it goes to a private folder
    // first and reaches the target as a whole.
    QTemporaryDir scratch;
    if (!scratch.isValid()) throw failed(scratch.errorString());
    const QByteArray scratchFile = QFile::encodeName(scratch.filePath(QStringLiteral("export.xlsx")));
    const QByteArray scratchDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    // In this mode the library writes rows out as it goes instead of holding the sheet in memory,
    // so cells must come row by row from the top, as the loops below do.
    options.constant_memory = LXW_TRUE;
    // The library's own temporary files go to the private folder as well. scratchDir must live
    // until the workbook is closed.
    options.tmpdir = const_cast<char*>(scratchDir.constData());
    lxw_workbook* workbook = workbook_new_opt(scratchFile.constData(), &options);
    if (!workbook) throw failed(QStringLiteral("The workbook could not be started."));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // A missing sheet is noted as an error instead of thrown at once, so that the workbook still
    // reaches workbook_close.
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    QByteArray utf8;
    const auto writeRow = [&](lxw_row_t r, const QStringList& values) {
        for (qsizetype c = 0; c < values.size() && error == LXW_NO_ERROR; ++c) {
            // An empty value writes no cell; c still counts on, so the values after it keep their
            // columns.
            if (values[c].isEmpty()) continue;
            error = worksheet_write_string(sheet, r, lxw_col_t(c), Utf8Text(values[c], utf8), nullptr);
        }
    };
    if (error == LXW_NO_ERROR) writeRow(0, header);
    // Row 0 is the header, so rows[r] goes to row r + 1. The first error ends both loops.
    for (qsizetype r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) writeRow(lxw_row_t(r + 1), rows[r]);
    // Closing writes the file and frees the workbook, so it must happen after an error too. An
    // earlier error is kept in preference to the one from closing.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) throw failed(QString::fromUtf8(lxw_strerror(error)));
    // The file is complete only after the close above. The folder goes away with scratch on return
    // or on a throw, and written, declared later, is closed before that.
    QFile written(QFile::decodeName(scratchFile));
    if (!written.open(QIODevice::ReadOnly)) throw failed(written.errorString());
    WriteFileReplacing(fileName, written.readAll());
}
