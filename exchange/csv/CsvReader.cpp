#include "csv/CsvReader.h"

#include "import/CodePage.h"
#include "import/ReaderSupport.h"

#include <algorithm>

namespace {

// One pass over the bytes; pos always stands on the next unread byte.
class TCsvScanner {
public:
    TCsvScanner(QByteArrayView text, char delimiter) : data_(text.data()), size_(text.size()), delimiter_(delimiter) {}

    QList<TCsvRow> ReadRows() {
        QList<TCsvRow> rows;
        while (pos_ < size_) {
            // The byte order mark of a file pasted in after another.
            if (QByteArrayView(data_ + pos_, size_ - pos_).startsWith("\xEF\xBB\xBF")) pos_ += 3;
            if (pos_ >= size_) break;
            if (AtLineEnd()) {   // an empty line
                SkipLineEnd();
                continue;
            }
            TCsvRow row;
            row.Line = line_;
            const qsizetype start = pos_;
            for (;;) {
                row.Fields.append(ReadField());
                if (pos_ < size_ && data_[pos_] == delimiter_) {
                    ++pos_;
                    continue;
                }
                break;   // at a line end or the end of the input
            }
            const QByteArrayView bytes(data_ + start, pos_ - start);
            row.IsAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
            row.IsUtf8 = row.IsAscii || IsUtf8Text(bytes);
            if (pos_ < size_) SkipLineEnd();
            rows.append(std::move(row));
        }
        return rows;
    }

private:
    bool AtLineEnd() const { return data_[pos_] == '\n' || data_[pos_] == '\r'; }

    // A run of CRs is passed in one step: the lines it ends are counted, and
    // the empty ones between its CRs make no rows.
    void SkipLineEnd() {
        const TLineEnds ends = LineEndsAt(QByteArrayView(data_ + pos_, size_ - pos_));
        pos_ += ends.Length;
        line_ += ends.Lines;
    }

    // Stops before the delimiter or line end that ends the field.
    QByteArray ReadField() {
        if (pos_ < size_ && data_[pos_] == '"') return ReadQuotedField();
        const qsizetype start = pos_;
        while (pos_ < size_ && data_[pos_] != delimiter_ && !AtLineEnd()) ++pos_;
        return QByteArray(data_ + start, pos_ - start);
    }

    QByteArray ReadQuotedField() {
        const int startLine = line_;
        ++pos_;   // the opening quote
        QByteArray field;
        qsizetype runStart = pos_;
        for (;;) {
            if (pos_ >= size_)
                throw EFileFormatError(
                    QStringLiteral("The quoted field that begins on line %1 has no closing quote.").arg(startLine),
                    startLine);
            const char c = data_[pos_];
            if (c == '"') {
                field.append(data_ + runStart, pos_ - runStart);
                if (pos_ + 1 < size_ && data_[pos_ + 1] == '"') {   // a doubled quote
                    field.append('"');
                    pos_ += 2;
                    runStart = pos_;
                    continue;
                }
                ++pos_;   // the closing quote
                break;
            }
            if (c == '\r' || c == '\n') {   // a line break inside the field is kept
                SkipLineEnd();
                continue;
            }
            ++pos_;
        }
        // Text between the closing quote and the end of the field.
        const qsizetype rest = pos_;
        while (pos_ < size_ && data_[pos_] != delimiter_ && !AtLineEnd()) ++pos_;
        field.append(data_ + rest, pos_ - rest);
        return field;
    }

    const char* data_;
    qsizetype size_;
    char delimiter_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

template <typename Text, typename Char>
Text QuoteField(const Text& field, Char delimiter, Char quote) {
    bool needsQuotes = false;
    for (const auto c : field) {
        if (c == delimiter || c == quote || c == Char('\r') || c == Char('\n')) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) return field;
    Text quoted;
    quoted.reserve(field.size() + 2);
    quoted.append(quote);
    for (const auto c : field) {
        if (c == quote) quoted.append(quote);
        quoted.append(c);
    }
    quoted.append(quote);
    return quoted;
}

} // namespace

TCsvTable TCsvReader::Read(QByteArrayView bytes, char delimiter) {
    if (delimiter == '"' || delimiter == '\r' || delimiter == '\n')
        throw EAppError(QStringLiteral("A CSV delimiter cannot be a quote or a line break."));
    TCsvTable table;
    // UTF-16 is scanned as UTF-8: the delimiters, quotes and line ends are
    // then single bytes, as in every other file.
    QByteArray converted;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        converted = Utf16AsUtf8(bytes.toByteArray(), &table.WasUtf16);
        bytes = converted;
    }
    const QByteArrayView text = WithoutUtf8Bom(bytes, &table.HadUtf8Bom);
    table.Rows = TCsvScanner(text, delimiter).ReadRows();
    table.IsUtf8 = IsUtf8Text(text);
    for (const TCsvRow& row : table.Rows) table.Columns = std::max(table.Columns, int(row.Fields.size()));
    return table;
}

QByteArray CsvQuoteField(const QByteArray& field, char delimiter) {
    return QuoteField(field, delimiter, '"');
}

QString CsvQuoteField(const QString& field, QChar delimiter) {
    return QuoteField(field, delimiter, QChar(u'"'));
}
