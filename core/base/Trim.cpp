/*
 * Cuts blanks, control and format characters from the ends of texts, puts names on one line and
 * shortens texts without splitting a character. The left trim and two of the others share one
 * template that walks inward by code points and asks a predicate what goes. CutToChars counts
 * forward by code points, then steps back over marks through WholeCharacterCut. Nothing is kept
 * between calls, and a text with nothing to remove comes back as it was given.
 */
#include "base/Trim.h"

namespace {

bool IsLowChar(char32_t c) { return c <= 32; }

bool TrimmedByUnicode(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    // isSpace does not cover format characters: the zero-width space U+200B goes only because of
    // Other_Format.
    return QChar::isSpace(c) || cat == QChar::Other_Control || cat == QChar::Other_Format;
}

// The code point that starts at pos, and the one that ends before end; a
// surrogate pair counts as one.
qsizetype PointSizeAt(const QString& text, qsizetype pos) {
    // A lone surrogate half counts as one unit, so the size is never 0 and a loop that adds it
    // always moves on.
    return text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate() ? 2 : 1;
}
qsizetype PointSizeBefore(const QString& text, qsizetype end) {
    return text[end - 1].isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate() ? 2 : 1;
}
char32_t PointAt(const QString& text, qsizetype pos, qsizetype size) {
    return size == 2 ? QChar::surrogateToUcs4(text[pos], text[pos + 1]) : text[pos].unicode();
}

template <typename Pred>
QString TrimBy(const QString& text, Pred trimmed, bool right) {
    qsizetype begin = 0, end = text.size();
    while (begin < end) {
        const qsizetype size = PointSizeAt(text, begin);
        if (!trimmed(PointAt(text, begin, size))) break;
        begin += size;
    }
    // end stops at begin, so a text of trimmed characters alone becomes empty. For a tab, a blank,
    // "Home", a blank, CR and LF, begin is 2, end goes from 9 to 6 and four units are kept.
    while (right && end > begin) {
        const qsizetype size = PointSizeBefore(text, end);
        if (!trimmed(PointAt(text, end - size, size))) break;
        end -= size;
    }
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

} // namespace

QString TrimLowChars(const QString& text) { return TrimBy(text, IsLowChar, true); }

QString TrimLeftLowChars(const QString& text) { return TrimBy(text, IsLowChar, false); }

QString TrimUnicode(const QString& text) { return TrimBy(text, TrimmedByUnicode, true); }

QString TrimTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    return end == text.size() ? text : text.left(end);
}

bool BreaksName(QChar c) {
    const QChar::Category cat = c.category();
    return cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
}

QString OneLineName(const QString& text) {
    const qsizetype n = text.size();
    bool clean = n == 0 || (text[0] != u' ' && text[n - 1] != u' ');
    for (qsizetype i = 0; clean && i < n; ++i) clean = !BreaksName(text[i]);
    if (clean) return text;
    // Non-null from the start, so a name that loses all its characters does not turn null.
    QString out = QStringLiteral("");
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u' ' && !BreaksName(text[i])) {
            out += text[i++];
            continue;
        }
        const qsizetype start = i;
        bool breaks = false;
        // The run is taken whole before anything is written, since a break may come after blanks
        // already passed.
        for (; i < n && (text[i] == u' ' || BreaksName(text[i])); ++i) breaks = breaks || BreaksName(text[i]);
        // Blanks alone stay as they are; a run that breaks the line is one blank.
        if (breaks) out += u' ';
        else out += QStringView(text).mid(start, i - start);
    }
    qsizetype begin = 0, end = out.size();
    while (begin < end && out[begin] == u' ') ++begin;
    while (end > begin && out[end - 1] == u' ') --end;
    return begin == 0 && end == out.size() ? out : out.mid(begin, end - begin);
}

QString InitialOfOneLineName(const QString& initial, const QString& storedNameInitial) {
    // A tab as initial comes out of OneLineName empty and is replaced; an initial that was empty
    // to begin with stays empty.
    return initial.isEmpty() || !OneLineName(initial).isEmpty() ? initial : storedNameInitial;
}

qsizetype WholeCharacterCut(const QString& text, qsizetype pos) {
    while (pos > 0) {
        // pos has to be below text.size() here; CutToChars returns earlier when it reaches the
        // end.
        const QChar c = text[pos];
        if (c.isLowSurrogate()) {
            --pos;
            continue;
        }
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[pos + 1]);
        if (!QChar::isMark(code)) break;
        --pos;
    }
    return pos;
}

bool IsNoName(const QString& name) { return TrimUnicode(name).isEmpty(); }

QString CutToChars(const QString& text, qsizetype chars) {
    qsizetype pos = 0;
    // A letter, a surrogate pair and a letter are 4 units; with chars 2, pos goes to 1 and then 3,
    // so the pair is kept whole.
    for (qsizetype count = 0; pos < text.size() && count < chars; ++count) pos += PointSizeAt(text, pos);
    if (pos >= text.size()) return text;
    // The character cut off may carry marks that belong to the one before.
    return text.left(WholeCharacterCut(text, pos));
}
