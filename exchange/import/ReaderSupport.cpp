/*
 * Low-level reading of source bytes for the importers: splitting into lines, lenient base64, and
 * tests on ASCII and UTF-8 text. LineEndsAt holds the one rule for line ends, which LineEndLength
 * and SplitByteLines both follow.
 */
#include "import/ReaderSupport.h"

#include "import/CodePage.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

QByteArrayView WithoutUtf8Bom(QByteArrayView bytes, bool* hadBom) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (hadBom) *hadBom = bom;
    return bom ? bytes.sliced(3) : bytes;
}

TLineEnds LineEndsAt(QByteArrayView text) {
    if (text.isEmpty()) return {};
    if (text[0] == '\n') return {1, 1};
    if (text[0] != '\r') return {};
    // CR CR LF (a file whose line ends were converted twice) ends one line,
    // as CR LF does; CRs that no LF follows end a line each.
    qsizetype crs = 1;
    while (crs < text.size() && text[crs] == '\r') ++crs;
    // CR CR LF gives length 3 and one line; CR CR before other text gives length 2 and two lines.
    if (crs < text.size() && text[crs] == '\n') return {crs + 1, 1};
    return {crs, int(std::min<qsizetype>(crs, std::numeric_limits<int>::max()))};
}

qsizetype LineEndLength(QByteArrayView text) {
    const TLineEnds ends = LineEndsAt(text);
    // Steps over a run of lone CRs one at a time, so a caller moving by this length meets each
    // empty line.
    return ends.Lines > 1 ? 1 : ends.Length;
}

TByteLines SplitByteLines(QByteArrayView bytes) {
    TByteLines result;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The lines are views, into Converted for UTF-16 and otherwise into the caller's bytes,
        // which must outlive the result.
        result.Converted = Utf16AsUtf8(bytes.toByteArray(), &result.WasUtf16);
        bytes = result.Converted;
    }
    const QByteArrayView text = WithoutUtf8Bom(bytes, &result.HadUtf8Bom);
    const char* const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size;) {
        const char c = data[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        const TLineEnds ends = LineEndsAt(text.sliced(i));
        // For "a", CR CR, "b" this adds "a", the loop below adds one empty line, and "b" follows
        // after the scan.
        result.Lines.append(QByteArrayView(data + start, i - start));
        // The empty lines between the CRs of a run that no LF follows.
        for (int n = 1; n < ends.Lines; ++n) result.Lines.append(QByteArrayView(data + i + n, 0));
        i += ends.Length;
        start = i;
    }
    // A text that ends with a line end gets no extra empty line.
    if (start < size) result.Lines.append(QByteArrayView(data + start, size - start));
    return result;
}

std::optional<QByteArray> DecodeBase64Leniently(QByteArrayView Text) {
    QByteArray clean;
    clean.reserve(Text.size());
    for (const char c : Text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.append(c);
    if (auto strict = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors)) return std::move(*strict);
    // Piece by piece between pads: each piece decodes on its own.
    QByteArray out, piece;
    const auto flush = [&] {
        // Five letters such as "QUJDR" are four that decode to "ABC" and one left over, which is
        // dropped.
        if (piece.size() % 4 == 1) piece.chop(1);   // six bits make no byte
        if (!piece.isEmpty()) out += QByteArray::fromBase64(piece);
        piece.clear();
    };
    for (const char c : std::as_const(clean)) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // A pad closes a piece, so joined encodings keep their alignment: "QUI=QUI=" gives "ABAB".
        // A character outside the alphabet refuses the whole text.
        if (letter) piece.append(c);
        else if (c == '=') flush();
        else return std::nullopt;
    }
    flush();
    return out;
}

// Folds a to z only; other bytes, such as those of accented letters, must match exactly.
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
        // The lead byte gives the length and the top bits: E2 82 AC has length 3 and builds 0x2,
        // 0x82, then 0x20AC. Stray continuation bytes, C0, C1 and F5 upwards are refused.
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
        else return false;
        // A sequence cut short at the end makes the whole text fail, so a block cut mid-character
        // does not pass.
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

