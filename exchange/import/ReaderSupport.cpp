#include "import/ReaderSupport.h"

#include "import/CodePage.h"

#include <QRegularExpression>

QByteArrayView WithoutUtf8Bom(QByteArrayView bytes, bool* hadBom) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (hadBom) *hadBom = bom;
    return bom ? bytes.sliced(3) : bytes;
}

TByteLines SplitByteLines(QByteArrayView bytes) {
    TByteLines result;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        result.Converted = Utf16AsUtf8(bytes.toByteArray(), &result.WasUtf16);
        bytes = result.Converted;
    }
    const QByteArrayView text = WithoutUtf8Bom(bytes, &result.HadUtf8Bom);
    const char* const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r') continue;
        result.Lines.append(QByteArrayView(data + start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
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

bool IsUtf8Text(QByteArrayView Bytes) {
    const auto* b = reinterpret_cast<const uchar*>(Bytes.data());
    const qsizetype n = Bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
        else return false;
        if (i + length > n) return false;
        for (int k = 1; k < length; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

