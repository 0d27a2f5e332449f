/*
 * Works on raw bytes through views: drops a UTF-8 byte order mark, cuts a buffer into lines and
 * compares names by ASCII letter case. Nothing is copied, so the buffer has to outlive the lines.
 */
#include "ReaderSupport.h"

QByteArrayView WithoutUtf8Bom(QByteArrayView bytes, bool* hadBom) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (hadBom) *hadBom = bom;
    return bom ? bytes.sliced(3) : bytes;
}

TByteLines SplitByteLines(QByteArrayView bytes) {
    TByteLines result;
    const QByteArrayView text = WithoutUtf8Bom(bytes, &result.HadUtf8Bom);
    const char* const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r') continue;
        result.Lines.append(QByteArrayView(data + start, i - start));
        // CR LF is one break, so "a\r\n\r\nb" gives "a", an empty line and "b".
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A final break adds no empty line: "a\n" gives one line.
    if (start < size) result.Lines.append(QByteArrayView(data + start, size - start));
    return result;
}

bool EqualsAsciiNoCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}
