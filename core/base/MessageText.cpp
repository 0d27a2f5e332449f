#include "base/MessageText.h"

#include "base/Trim.h"

#include <QList>

#include <algorithm>

namespace {

const QChar kEllipsis(0x2026);
constexpr char16_t kFsi = 0x2068, kPdi = 0x2069, kPdf = 0x202C;

QString CutAt(const QString& text, qsizetype pos) { return text.left(WholeCharacterCut(text, pos)) + kEllipsis; }

bool IsLineBreakOrControl(QChar c) {
    return c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

// LRE, RLE, LRO, RLO: open until their PDF (or the end of the isolate around them).
bool OpensEmbedding(char16_t c) { return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; }
// LRI, RLI, FSI: open until their PDI.
bool OpensIsolate(char16_t c) { return c == 0x2066 || c == 0x2067 || c == kFsi; }

// The controls that change the order of what follows them.
bool IsExplicitBidiControl(char16_t c) { return OpensEmbedding(c) || OpensIsolate(c) || c == kPdf || c == kPdi; }

// Zero-width characters and marks: they show nothing, and the marks change
// the direction of the neutral characters beside them.
bool IsZeroWidthControl(char16_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0x061C || c == 0xFEFF;
}

bool NeedsIsolate(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (IsExplicitBidiControl(u) || IsZeroWidthControl(u)) return true;
        // The halves of a pair say nothing of their direction; those letters are rare in names.
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

}  // namespace

QString IsolatedText(const QString& text) {
    QString result;
    result.reserve(text.size() + 4);
    result += QChar(kFsi);
    // What the text opened and has not closed yet, innermost last: true for an isolate.
    QList<bool> open;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == kPdi) {
            // Its isolate closes the embeddings inside it too; without one
            // it would close the isolate around the text.
            if (!open.contains(true)) continue;
            while (!open.takeLast()) {}
        } else if (u == kPdf) {
            if (!open.isEmpty() && !open.last()) open.removeLast();
        } else if (OpensIsolate(u)) {
            open << true;
        } else if (OpensEmbedding(u)) {
            open << false;
        }
        result += c;
    }
    for (auto it = open.crbegin(); it != open.crend(); ++it) result += QChar(*it ? kPdi : kPdf);
    result += QChar(kPdi);
    return result;
}

QString QuotedValue(const QString& value, qsizetype maxChars) {
    QString result = value.size() > maxChars ? CutAt(value, maxChars) : value;
    for (QChar& c : result)
        if (IsLineBreakOrControl(c)) c = u' ';
    return NeedsIsolate(result) ? IsolatedText(result) : result;
}

QString BoundedMessage(const QString& text, qsizetype maxChars, qsizetype maxLines) {
    qsizetype cut = qMin(text.size(), maxChars);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (text[i] == u'\n' && ++lines > maxLines) {
            cut = i;
            break;
        }
    }
    const QString bounded = cut < text.size() ? CutAt(text, cut) : text;
    if (std::none_of(bounded.cbegin(), bounded.cend(), [](QChar c) { return IsExplicitBidiControl(c.unicode()); }))
        return bounded;
    QString result;
    result.reserve(bounded.size() + 16);
    qsizetype start = 0;
    const auto endWord = [&](qsizetype end) {
        const QString word = bounded.mid(start, end - start);
        const bool controlled =
            std::any_of(word.cbegin(), word.cend(), [](QChar c) { return IsExplicitBidiControl(c.unicode()); });
        result += controlled ? IsolatedText(word) : word;
    };
    for (qsizetype i = 0; i < bounded.size(); ++i) {
        const QChar c = bounded[i];
        if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t') {
            endWord(i);
            result += c;
            start = i + 1;
        }
    }
    endWord(bounded.size());
    return result;
}
