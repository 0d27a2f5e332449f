#include "vcard/VCardParser.h"

#include "base/MessageText.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView Trimmed(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && IsBlank(v[b])) ++b;
    while (e > b && IsBlank(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

// The texts of names, parameters and type words that most cards hold, shared
// by every property that holds them, so that reading them allocates nothing.
const QByteArray* CommonText(const char* data, qsizetype size) {
    static const QByteArray kCommon[] = {
        "N", "FN", "TEL", "EMAIL", "ADR", "ORG", "TITLE", "ROLE", "NOTE", "URL", "BDAY", "PHOTO", "NICKNAME",
        "CATEGORIES", "GEO", "LABEL", "REV", "UID", "PRODID", "X-ABLABEL", "TYPE", "ENCODING", "CHARSET", "VALUE",
        "PREF", "HOME", "WORK", "CELL", "VOICE", "FAX", "INTERNET", "QUOTED-PRINTABLE", "BASE64", "B", "UTF-8",
        "JPEG", "PNG", "OTHER", "MEDIATYPE", "LANGUAGE", "KIND", "1", "uri", "date", "text"};
    // The candidates by length and first character, found at once.
    static const auto kIndex = [] {
        std::array<std::vector<const QByteArray*>, 64> index;
        for (const QByteArray& common : kCommon) index[(uchar(common.front()) + common.size() * 7) & 63].push_back(&common);
        return index;
    }();
    if (size == 0) return nullptr;
    for (const QByteArray* common : kIndex[(uchar(data[0]) + size * 7) & 63])
        if (common->size() == size && memcmp(common->constData(), data, size_t(size)) == 0) return common;
    return nullptr;
}

// Names, parameter names and type words in upper case.
QByteArray Upper(QByteArrayView v) {
    char buffer[32];
    const qsizetype size = v.size();
    if (size > qsizetype(sizeof buffer)) return v.toByteArray().toUpper();
    for (qsizetype i = 0; i < size; ++i) buffer[i] = (v[i] >= 'a' && v[i] <= 'z') ? char(v[i] - 32) : v[i];
    if (const QByteArray* common = CommonText(buffer, size)) return *common;
    return QByteArray(buffer, size);
}

// The bytes, shared with the common texts when they are one of them ("UTF-8").
QByteArray Shared(QByteArrayView v) {
    if (const QByteArray* common = CommonText(v.data(), v.size())) return *common;
    return v.toByteArray();
}

// A text of the code as a view whose length is known when compiled: a view
// made of a literal would measure it on every call.
template <qsizetype N>
constexpr QByteArrayView Literal(const char (&text)[N]) {
    return QByteArrayView(text, N - 1);
}

// The first place of c in text, or -1: memchr itself, as the parser looks for
// characters in every name, parameter and value.
qsizetype Find(QByteArrayView text, char c) {
    if (text.isEmpty()) return -1;
    const void* at = std::memchr(text.data(), c, size_t(text.size()));
    return at ? static_cast<const char*>(at) - text.data() : -1;
}
bool Holds(QByteArrayView text, char c) { return Find(text, c) >= 0; }

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.first(prefix.size()), prefix);
}
template <qsizetype N>
bool StartsWithNoCase(QByteArrayView text, const char (&prefix)[N]) {
    return StartsWithNoCase(text, Literal(prefix));
}

// Whether text holds the upper-case word in any letter case.
bool ContainsNoCase(QByteArrayView text, QByteArrayView word) {
    const char first = word.front(), lower = char(first | 0x20);
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i)
        if ((text[i] == first || text[i] == lower) && EqualsAsciiNoCase(text.sliced(i, word.size()), word)) return true;
    return false;
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A line that is the marker, letter case aside. Writers also put a group
// before it (home.begin:vcard) or a stray full stop or blanks after it
// (END:VCARD.), and neither makes the line anything else.
bool IsWholeLine(QByteArrayView line, QByteArrayView marker) {
    if (line.size() < marker.size()) return false;
    qsizetype b = 0;
    while (b < line.size() && (IsAsciiLetterOrDigit(line[b]) || line[b] == '-' || line[b] == '_')) ++b;
    b = (b > 0 && b < line.size() && line[b] == '.') ? b + 1 : 0;
    qsizetype e = line.size();
    while (e > b + marker.size() && !IsAsciiLetterOrDigit(line[e - 1])) --e;
    return e - b == marker.size() && EqualsAsciiNoCase(line.sliced(b, e - b), marker);
}

constexpr QByteArrayView kBeginLine = Literal("BEGIN:VCARD");
constexpr QByteArrayView kEndLine = Literal("END:VCARD");

bool IsCardMarker(QByteArrayView line) { return IsWholeLine(line, kBeginLine) || IsWholeLine(line, kEndLine); }

// Where a quoted-printable line's soft break "=" stands, blanks written after
// it aside (as mail programs leave them); -1 for a line without one.
qsizetype SoftBreakAt(QByteArrayView line) {
    qsizetype e = line.size();
    while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    return e > 0 && line[e - 1] == '=' ? e - 1 : -1;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsValidName(QByteArrayView name, bool allowDots) {
    if (name.isEmpty()) return false;
    for (const char c : name)
        if (!IsNameChar(c) && !(allowDots && c == '.')) return false;
    return true;
}

// A property name: letters, digits and dashes; an extension's name (X-...)
// may hold slashes too, as one desktop program's messaging lines do
// (X-messaging/xmpp-All).
bool IsValidPropertyName(QByteArrayView name) {
    if (name.size() > 2 && StartsWithNoCase(name, "X-")) {
        for (const char c : name)
            if (!IsNameChar(c) && c != '/') return false;
        return true;
    }
    return IsValidName(name, false);
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// A line of Base64 text alone, as 2.1 writers continue a photo without indenting it.
bool IsBase64Line(QByteArrayView line) {
    const QByteArrayView t = Trimmed(line);
    if (t.isEmpty()) return false;
    for (const char c : t)
        if (!IsBase64Char(c)) return false;
    return true;
}

QByteArray WithoutWhiteSpace(QByteArrayView v) {
    QByteArray out(v.size(), Qt::Uninitialized);
    char* to = out.data();
    for (const char c : v)
        if (!IsBlank(c) && c != '\r' && c != '\n') *to++ = c;
    out.truncate(to - out.constData());
    return out;
}

bool IsMediaProperty(QByteArrayView name) {
    return name == Literal("PHOTO") || name == Literal("LOGO") || name == Literal("SOUND") || name == Literal("KEY");
}

TVCardVersion VersionOf(QByteArrayView text) {
    const QByteArrayView t = Trimmed(text);
    if (t.startsWith('4')) return TVCardVersion::V40;
    if (t.startsWith('3')) return TVCardVersion::V30;
    return TVCardVersion::V21;
}

// The colon that ends the property's name and parameters: the first one
// outside double quotes, or the first one at all when a quote is not closed.
qsizetype HeadEnd(QByteArrayView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return i;
    }
    return line.indexOf(':');
}

// Parts of text between unescaped separators; a backslash protects the character after it.
QList<QByteArrayView> SplitUnescaped(QByteArrayView text, char separator) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == separator) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(qMin(start, text.size())));
    return parts;
}

// A value that is a Windows path (C:\new), whose backslashes 2.1 writers
// leave as they are.
bool IsPath(QByteArrayView text) {
    return text.size() >= 3 && IsAsciiLetterOrDigit(text[0]) && text[1] == ':' && text[2] == '\\';
}

QByteArray Unescape(QByteArrayView text, TVCardVersion version) {
    if (!Holds(text, '\\')) return text.toByteArray();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    // 2.1 has no \n of its own, but phones and desktop programs write it for
    // a line break as 3.0 does; only a path keeps it as it stands.
    const bool lineBreaks = version != TVCardVersion::V21 || !IsPath(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if ((n == 'n' || n == 'N') && lineBreaks) {
                *to++ = '\n';
                ++i;
                continue;
            }
            // A backslash before a character with no escape of its own gives
            // that character (\" of web mail, \\ \, \; \:). 2.1 writers leave
            // the backslashes of a path as they are (C:\new), so there it
            // stays before a letter or digit.
            if (version != TVCardVersion::V21 || !IsAsciiLetterOrDigit(n)) {
                *to++ = n;
                ++i;
                continue;
            }
        }
        *to++ = c;
    }
    out.truncate(to - out.constData());
    return out;
}

// The same for a whole value: the value itself, shared, when it holds no escape.
QByteArray Unescape(const QByteArray& text, TVCardVersion version) {
    return Holds(text, '\\') ? Unescape(QByteArrayView(text), version) : text;
}

// RFC 6868: ^n is a line feed, ^^ a caret and ^' a double quote in parameter values.
QByteArray DecodeCarets(QByteArrayView v) {
    if (!v.contains('^')) return v.toByteArray();
    QByteArray out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == '^' && i + 1 < v.size()) {
            const char n = v[i + 1];
            if (n == 'n' || n == '^' || n == '\'') {
                out.append(n == 'n' ? '\n' : n == '^' ? '^' : '"');
                ++i;
                continue;
            }
        }
        out.append(v[i]);
    }
    return out;
}

// Values of one parameter: separated by commas outside quotes, and for TYPE
// inside quotes as well (TYPE="work,voice").
QByteArrayList SplitParameterValues(QByteArrayView raw, bool splitInsideQuotes) {
    QByteArrayList values;
    if (!Holds(raw, '"') && !Holds(raw, ',')) {   // one value, as most are
        values.append(Shared(raw));
        return values;
    }
    QByteArray current;
    bool quoted = false;
    for (const char c : raw) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && (!quoted || splitInsideQuotes)) {
            values.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    values.append(current);
    return values;
}

bool IsEncodingWord(QByteArrayView word) {
    return word == Literal("QUOTED-PRINTABLE") || word == Literal("BASE64") || word == Literal("8BIT") || word == Literal("7BIT");
}

TVCardEncoding EncodingOf(QByteArrayView word) {
    if (word == Literal("QUOTED-PRINTABLE")) return TVCardEncoding::QuotedPrintable;
    if (word == Literal("BASE64") || word == Literal("B")) return TVCardEncoding::Base64;
    return TVCardEncoding::None;
}

void AddParameter(TVCardProperty& p, QByteArray name, QByteArrayList values) {
    if (name == Literal("TYPE")) {
        for (QByteArray& v : values)
            if (!v.isEmpty()) p.Types.append(std::move(v));
        return;
    }
    if (name == Literal("ENCODING")) {
        if (!values.isEmpty()) p.Encoding = EncodingOf(values.first());
    } else if (name == Literal("CHARSET")) {
        if (!values.isEmpty()) p.Charset = values.first();
    }
    p.Parameters.append({std::move(name), std::move(values)});
}

void ParseParameters(QByteArrayView text, TVCardProperty& p) {
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            if (text[i] == '"') quoted = !quoted;
            if (text[i] != ';' || quoted) continue;
        }
        const QByteArrayView token = Trimmed(text.sliced(start, i - start));
        start = i + 1;
        if (token.isEmpty()) continue;
        const qsizetype eq = Find(token, '=');
        if (eq < 0) {   // a bare 2.1 word
            QByteArray word = Upper(token);
            // A bare B is Base64 only where a value can be binary (PHOTO;JPEG;B:).
            if (IsEncodingWord(word) || (word == Literal("B") && IsMediaProperty(p.Name)))
                AddParameter(p, Upper("ENCODING"), {std::move(word)});
            else p.Types.append(std::move(word));
            continue;
        }
        QByteArray name = Upper(Trimmed(token.first(eq)));
        const bool upperValues = name == Literal("TYPE") || name == Literal("ENCODING");
        QByteArrayList values = SplitParameterValues(token.sliced(eq + 1), name == Literal("TYPE"));
        for (QByteArray& v : values) {
            if (p.Version != TVCardVersion::V21 && Holds(v, '^')) v = DecodeCarets(v);
            if (upperValues) v = Upper(Trimmed(v));
        }
        AddParameter(p, std::move(name), std::move(values));
    }
}

// "data:image/png;base64,...." into bytes and media type; false for another text.
bool DecodeDataUrl(QByteArrayView value, QByteArray& bytes, QByteArray& mediaType) {
    if (!StartsWithNoCase(value, "data:")) return false;
    const qsizetype comma = value.indexOf(',');
    if (comma < 0) return false;
    const QByteArrayView meta = value.sliced(5, comma - 5);
    const QByteArrayView data = value.sliced(comma + 1);
    const qsizetype semi = meta.indexOf(';');
    mediaType = (semi < 0 ? meta : meta.first(semi)).toByteArray();
    if (meta.size() >= 7 && EqualsAsciiNoCase(meta.last(7), ";base64")) {
        std::optional<QByteArray> decoded = DecodeBase64Leniently(data);
        if (!decoded) return false;
        bytes = std::move(*decoded);
    } else {
        bytes = QByteArray::fromPercentEncoding(data.toByteArray());
    }
    return true;
}


// Whether bytes begin as a file of the kind the property holds: an image for
// PHOTO and LOGO, a sound for SOUND, an OpenPGP key or a certificate for KEY.
bool StartsAsFileOf(QByteArrayView name, QByteArrayView b) {
    const auto at = [&](qsizetype i, QByteArrayView magic) { return b.size() >= i + magic.size() && b.sliced(i, magic.size()) == magic; };
    if (name == "PHOTO" || name == "LOGO")
        return at(0, "\xFF\xD8\xFF") || at(0, "\x89PNG\r\n\x1A\n") || at(0, "GIF87a") || at(0, "GIF89a") || at(0, "BM") ||
               at(0, QByteArrayView("II*\0", 4)) || at(0, QByteArrayView("MM\0*", 4)) || (at(0, "RIFF") && at(8, "WEBP")) ||
               at(4, "ftypheic") || at(4, "ftypmif1") || at(4, "ftypavif");
    if (name == "SOUND")
        return (at(0, "RIFF") && at(8, "WAVE")) || at(0, "OggS") || at(0, "ID3") || at(0, "fLaC") || at(0, ".snd") ||
               at(0, "#!AMR") || (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(4, "ftyp") ||
               (b.size() >= 2 && uchar(b[0]) == 0xFF && (uchar(b[1]) & 0xE0) == 0xE0);
    if (name == "KEY") {
        if (b.size() < 2) return false;
        const uchar tag = uchar(b[0]);
        // An OpenPGP public key packet (old or new format), or a DER sequence of an X.509 certificate.
        return tag == 0x98 || tag == 0x99 || tag == 0x9A || tag == 0xC6 || (tag == 0x30 && (uchar(b[1]) & 0x80));
    }
    return false;
}

// The file that a binary property's value holds as Base64 text without
// saying so (PHOTO;TYPE=JPEG:/9j/4AAQ...): the value must be Base64 through
// and through, and decode to a file of the property's kind; otherwise it is text.
std::optional<QByteArray> UndeclaredBase64(QByteArrayView name, QByteArrayView value) {
    const QByteArray text = WithoutWhiteSpace(value);
    if (text.size() < 8) return std::nullopt;
    for (const char c : text)
        if (!IsBase64Char(c)) return std::nullopt;
    // The start first, so that text is turned down without decoding it whole.
    const QByteArray head = QByteArray::fromBase64(text.first(qMin<qsizetype>(text.size(), 24) / 4 * 4));
    if (!StartsAsFileOf(name, head)) return std::nullopt;
    return DecodeBase64Leniently(text);
}

// A data: URL as some writers escape it, "data:image/png;base64\,iVBOR...":
// the backslashes of its escapes resolved.
QByteArray WithoutEscapes(QByteArrayView value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out.append(value[i]);
    }
    return out;
}


// 8-bit text as UTF-8 sees it: its sequences of several bytes that are UTF-8,
// and its bytes that are not; ASCII text has neither.
struct TUtf8Shape {
    qsizetype Sequences = 0;
    qsizetype Invalid = 0;
    bool Ascii() const { return Sequences == 0 && Invalid == 0; }
};

TUtf8Shape Utf8ShapeOf(QByteArrayView bytes) {
    TUtf8Shape shape;
    const auto* b = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII eight bytes at a time, as most text is.
        while (i + 8 <= n) {
            quint64 word;
            memcpy(&word, b + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const uchar c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length > 0 && i + length <= n && IsUtf8Text(bytes.sliced(i, length))) {
            ++shape.Sequences;
            i += length;
        } else {
            ++shape.Invalid;
            ++i;
        }
    }
    return shape;
}

// Every text of a property that is not a file: its value, its parameters' values, its types.
template <typename F>
void ForEachText(TVCardProperty& p, F&& f) {
    if (!p.HasBinary) f(p.Value);
    for (TVCardParameter& parameter : p.Parameters)
        for (QByteArray& v : parameter.Values) f(v);
    for (QByteArray& t : p.Types) f(t);
}

// Reads the lines [first, end) of one card.
class TCardBuilder {
public:
    TCardBuilder(const QList<QByteArrayView>& lines, QList<TVCardProblem>& problems, quint32 fallbackPage)
        : lines_(lines), problems_(problems), fallbackPage_(LegacyCodePage(fallbackPage)) {}

    // The cards whose text named no code page and was not UTF-8: read in the fallback page.
    const QList<int>& FallbackCards() const { return fallbackCards_; }
    quint32 FallbackPage() const { return fallbackPage_; }

    // The lines of the cards held inside, [begin, end] each in line order, are passed over.
    TVCard Build(qsizetype first, qsizetype end, int number, int firstLine, int lastLine,
                 const QList<std::pair<qsizetype, qsizetype>>& held = {}) {
        TVCard card;
        card.Number = number;
        card.FirstLine = firstLine;
        card.LastLine = lastLine;
        number_ = number;
        firstLine_ = firstLine;
        // The version decides how lines unfold, so it is found first.
        qsizetype nextHeld = 0;
        const auto passHeld = [&](qsizetype& i) {
            while (nextHeld < held.size() && i >= held[nextHeld].first) {
                if (i <= held[nextHeld].second) i = held[nextHeld].second + 1;
                ++nextHeld;
            }
        };
        for (qsizetype i = first; i < end; ++i) {
            passHeld(i);
            if (i >= end) break;
            if (StartsWithNoCase(lines_[i], "VERSION:")) {
                card.VersionText = Trimmed(lines_[i].sliced(8)).toByteArray();
                card.Version = VersionOf(card.VersionText);
                break;
            }
        }
        version_ = card.Version;
        qsizetype starts = 0;   // the lines that begin a property, at most
        for (qsizetype k = first; k < end; ++k) starts += !lines_[k].isEmpty() && !IsBlank(lines_[k][0]) ? 1 : 0;
        card.Properties.reserve(starts);
        nextHeld = 0;
        qsizetype i = first;
        while (i < end) {
            passHeld(i);
            if (i >= end) break;
            const QByteArrayView line = lines_[i];
            const int lineNumber = int(i) + 1;
            ++i;
            if (Trimmed(line).isEmpty() || IsCardMarker(line)) continue;
            if (IsBlank(line[0])) {
                Problem(lineNumber, QStringLiteral("line %1 continues no property and was left out").arg(lineNumber));
                continue;
            }
            // The property's line with its continuations; copied only when there are some.
            QByteArrayView logical = line;
            QByteArray joined;
            const qsizetype headEnd = HeadEnd(line);
            const bool quotedPrintable =
                ContainsNoCase(headEnd < 0 ? line : line.first(headEnd), Literal("QUOTED-PRINTABLE"));
            while (i < end) {
                const QByteArrayView next = lines_[i];
                const qsizetype breakAt = quotedPrintable ? SoftBreakAt(logical) : -1;
                const bool softBreak = breakAt >= 0 && !IsCardMarker(next);
                const bool folded = !softBreak && !next.isEmpty() && IsBlank(next[0]);
                if (!softBreak && !folded) break;
                if (joined.isNull()) {
                    // Room for the lines that look like continuations, so that
                    // a long photo is copied once rather than grown line by line.
                    qsizetype size = line.size();
                    for (qsizetype k = i; k < end; ++k) {
                        const QByteArrayView more = lines_[k];
                        if ((more.isEmpty() || !IsBlank(more[0])) && !(quotedPrintable && SoftBreakAt(lines_[k - 1]) >= 0))
                            break;
                        size += more.size();
                    }
                    joined.reserve(size);
                    joined.append(logical);
                }
                if (softBreak) joined.truncate(breakAt);
                joined.append(softBreak || version_ == TVCardVersion::V21 ? next : next.sliced(1));
                logical = joined;
                ++i;
            }
            TVCardProperty property;
            property.Line = lineNumber;
            property.Version = version_;
            if (!ReadHead(logical, property)) continue;
            if (property.Name == Literal("VERSION")) continue;
            if (property.Encoding == TVCardEncoding::Base64) {
                while (i < end && IsBase64Line(lines_[i])) property.Value.append(lines_[i++]);
            }
            DecodeValue(property);
            card.Properties.append(std::move(property));
        }
        DecodeTexts(card);
        return card;
    }

private:
    void Problem(int line, const QString& message) { problems_.append({number_, firstLine_, line, message}); }

    // Name, group and parameters; the raw value goes to Value.
    bool ReadHead(QByteArrayView logical, TVCardProperty& p) {
        const qsizetype colon = HeadEnd(logical);
        if (colon < 0) {
            Problem(p.Line, QStringLiteral("line %1 has no colon and was left out").arg(p.Line));
            return false;
        }
        const QByteArrayView head = logical.first(colon);
        const qsizetype semi = Find(head, ';');
        const QByteArrayView fullName = Trimmed(semi < 0 ? head : head.first(semi));
        const qsizetype dot = fullName.lastIndexOf('.');
        const QByteArrayView group = dot < 0 ? QByteArrayView() : fullName.first(dot);
        const QByteArrayView name = fullName.sliced(dot + 1);
        if (!IsValidPropertyName(name) || (dot >= 0 && !IsValidName(group, true))) {
            Problem(p.Line, QStringLiteral("line %1 is not a vCard property and was left out").arg(p.Line));
            return false;
        }
        p.Group = group.toByteArray();
        p.Name = Upper(name);
        p.NameAsWritten = QByteArrayView(p.Name) == name ? p.Name : name.toByteArray();
        if (semi >= 0) ParseParameters(head.sliced(semi + 1), p);
        p.Value = logical.sliced(colon + 1).toByteArray();
        return true;
    }

    void DecodeValue(TVCardProperty& p) {
        if (p.Encoding == TVCardEncoding::QuotedPrintable) {
            p.Value = DecodeQuotedPrintable(p.Value);
        } else if (p.Encoding == TVCardEncoding::Base64) {
            p.Value = WithoutWhiteSpace(p.Value);
            QByteArray::FromBase64Result strict = QByteArray::fromBase64Encoding(p.Value, QByteArray::AbortOnBase64DecodingErrors);
            std::optional<QByteArray> decoded = strict ? std::optional<QByteArray>(std::move(*strict)) : DecodeBase64Leniently(p.Value);
            if (decoded) {
                p.Binary = std::move(*decoded);
                p.HasBinary = true;
            } else {
                Problem(p.Line, QStringLiteral("the Base64 value of %1 on line %2 could not be decoded")
                                    .arg(QString::fromLatin1(p.Name))
                                    .arg(p.Line));
            }
        }
        QByteArray dataType;
        if (!p.HasBinary && p.Encoding == TVCardEncoding::None && IsMediaProperty(p.Name) &&
            StartsWithNoCase(p.Value, "data:")) {
            if (DecodeDataUrl(p.Value.contains('\\') ? WithoutEscapes(p.Value) : p.Value, p.Binary, dataType))
                p.HasBinary = true;
            else
                Problem(p.Line, QStringLiteral("the data URL of %1 on line %2 could not be decoded")
                                    .arg(QString::fromLatin1(p.Name))
                                    .arg(p.Line));
        } else if (!p.HasBinary && p.Encoding == TVCardEncoding::None && IsMediaProperty(p.Name) &&
                   !EqualsAsciiNoCase(p.ParameterValue("VALUE"), "URI") && !EqualsAsciiNoCase(p.ParameterValue("VALUE"), "URL")) {
            if (std::optional<QByteArray> file = UndeclaredBase64(p.Name, p.Value)) {
                p.Value = WithoutWhiteSpace(p.Value);
                p.Binary = std::move(*file);
                p.HasBinary = true;
            }
        }
        // In 4.0 TYPE says home or work; before it, it names the format of a photo or key.
        if (p.HasBinary || p.IsReference()) {
            if (!dataType.isEmpty()) p.MediaType = dataType;
            else if (p.HasParameter("MEDIATYPE")) p.MediaType = p.ParameterValue("MEDIATYPE");
            else if (!p.Types.isEmpty() && p.Version != TVCardVersion::V40) p.MediaType = p.Types.first();
        }
    }


    const TCodePageDecoder& Decoder(quint32 page) {
        std::unique_ptr<TCodePageDecoder>& decoder = decoders_[page];
        if (!decoder) decoder = std::make_unique<TCodePageDecoder>(page);
        return *decoder;
    }

    // Every text of the card as UTF-8, decoded before anything splits it (a
    // character of Shift_JIS, Big5 or GBK may end in the byte of "\"). Text
    // that is UTF-8 throughout the card is UTF-8, whatever the card names.
    // Other text is read in the code page its property names, else in the
    // one the card names on any line (phones name it on some lines only),
    // else as UTF-8 when it is mostly that (a stray byte in it), else in the
    // fallback page. Bytes that the page used does not define become U+FFFD,
    // and each value holding one is named.
    void DecodeTexts(TVCard& card) {
        const qsizetype count = card.Properties.size();
        struct TSeen {
            quint32 Own = 0;   // the page its CHARSET names; 0 without one or for one not known
            TUtf8Shape Shape;
        };
        QVarLengthArray<TSeen, 32> seen(count);
        bool any = false, allUtf8 = true;
        quint32 declared = 0;
        qsizetype sequences = 0, invalid = 0;   // of the texts that name no page of their own, or UTF-8
        for (qsizetype i = 0; i < count; ++i) {
            TVCardProperty& p = card.Properties[i];
            TSeen& s = seen[i];
            ForEachText(p, [&](const QByteArray& text) {
                const TUtf8Shape shape = Utf8ShapeOf(text);
                s.Shape.Sequences += shape.Sequences;
                s.Shape.Invalid += shape.Invalid;
            });
            if (s.Shape.Ascii()) continue;
            any = true;
            allUtf8 = allUtf8 && s.Shape.Invalid == 0;
            s.Own = p.Charset.isEmpty() ? 0 : CharsetCodePage(p.Charset);
            if (s.Own != 0 && s.Own != kUtf8CodePage) {
                if (declared == 0) declared = s.Own;
            } else {
                sequences += s.Shape.Sequences;
                invalid += s.Shape.Invalid;
            }
        }
        if (!any) return;
        // Pages named anywhere in the card, for its lines that name none.
        if (declared == 0)
            for (const TVCardProperty& p : std::as_const(card.Properties))
                if (const quint32 page = p.Charset.isEmpty() ? 0 : CharsetCodePage(p.Charset); page != 0 && page != kUtf8CodePage) {
                    declared = page;
                    break;
                }
        const bool utf8Card = sequences > invalid;
        card.CodePage = allUtf8 ? kUtf8CodePage : declared != 0 ? declared : utf8Card ? kUtf8CodePage : fallbackPage_;
        bool readInFallback = false;
        QList<int> strayLines;
        for (qsizetype i = 0; i < count; ++i) {
            TVCardProperty& p = card.Properties[i];
            const TSeen& s = seen[i];
            if (s.Shape.Ascii()) continue;
            quint32 page = kUtf8CodePage;
            if (!allUtf8) {
                if (s.Own != 0 && s.Own != kUtf8CodePage) page = s.Own;
                else if (s.Own == kUtf8CodePage && (s.Shape.Invalid == 0 || s.Shape.Sequences > s.Shape.Invalid)) page = kUtf8CodePage;
                else if (s.Own != kUtf8CodePage && declared == 0 && utf8Card) page = kUtf8CodePage;
                else page = declared != 0 ? declared : fallbackPage_;
                if (s.Own == 0 && !p.Charset.isEmpty() && !EqualsAsciiNoCase(p.Charset, "UTF-8"))
                    Problem(p.Line, QStringLiteral("line %1 names the code page \"%2\", which is not known here; it was read in %3")
                                        .arg(p.Line)
                                        .arg(QuotedValue(QString::fromLatin1(p.Charset), 30), CodePageName(page)));
            }
            readInFallback = readInFallback || (page == fallbackPage_ && declared == 0);
            if (page == kUtf8CodePage) {
                p.CodePage = kUtf8CodePage;
                if (s.Shape.Invalid == 0) continue;
                // UTF-8 with stray bytes: each of them U+FFFD.
                ForEachText(p, [](QByteArray& text) {
                    if (!IsUtf8Text(text)) text = QString::fromUtf8(text).toUtf8();
                });
                strayLines.append(p.Line);
                continue;
            }
            const TCodePageDecoder& decoder = Decoder(page);
            p.CodePage = decoder.CodePage();
            int undefined = 0;
            ForEachText(p, [&](QByteArray& text) {
                if (Utf8ShapeOf(text).Ascii()) return;
                int bad = 0;
                text = decoder.DecodeToUtf8(text, &bad);
                undefined += bad;
            });
            p.InvalidBytes = undefined;
            if (undefined > 0) {
                const QString name = QString::fromLatin1(p.Group.isEmpty() ? p.NameAsWritten : p.Group + '.' + p.NameAsWritten);
                const QString value = QuotedValue(QString::fromUtf8(p.HasBinary ? QByteArray() : p.Value), 60);
                Problem(p.Line, undefined == 1
                                    ? QStringLiteral("%1 on line %2 (\"%3\") holds a byte that %4 does not define; it was read as \"%5\"")
                                          .arg(name).arg(p.Line).arg(value, CodePageName(p.CodePage), QString(QChar::ReplacementCharacter))
                                    : QStringLiteral("%1 on line %2 (\"%3\") holds %4 bytes that %5 does not define; each was read as \"%6\"")
                                          .arg(name).arg(p.Line).arg(value).arg(undefined)
                                          .arg(CodePageName(p.CodePage), QString(QChar::ReplacementCharacter)));
            }
        }
        if (!strayLines.isEmpty()) {
            std::sort(strayLines.begin(), strayLines.end());
            strayLines.erase(std::unique(strayLines.begin(), strayLines.end()), strayLines.end());
            QStringList numbers;
            for (const int line : std::as_const(strayLines)) numbers << QString::number(line);
            Problem(strayLines.first(), QStringLiteral("line %1 holds bytes that are not UTF-8 within UTF-8 text; each was read as \"%2\"")
                                            .arg(numbers.join(QStringLiteral(", ")), QString(QChar::ReplacementCharacter)));
        }
        if (readInFallback) fallbackCards_.append(card.Number);
    }

    const QList<QByteArrayView>& lines_;
    QList<TVCardProblem>& problems_;
    quint32 fallbackPage_ = 1252;
    std::map<quint32, std::unique_ptr<TCodePageDecoder>> decoders_;
    QList<int> fallbackCards_;
    TVCardVersion version_ = TVCardVersion::V21;
    int number_ = 0;
    int firstLine_ = 0;
};

// The note of the cards read in the fallback page, once for the input: the
// mark of UTF-8 it began with was wrong, or the cards named no code page.
void NoteFallbackCards(const TCardBuilder& builder, bool hadUtf8Bom, QList<TVCardProblem>& problems) {
    const QList<int>& cards = builder.FallbackCards();
    if (cards.isEmpty()) return;
    const QString page = CodePageName(builder.FallbackPage());
    if (hadUtf8Bom) {
        problems.append({0, 0, 0, Utf8MarkNotKeptNote(builder.FallbackPage())});
        return;
    }
    if (cards.size() == 1) {
        problems.append({0, 0, 0, QStringLiteral("card %1 names no code page and is not UTF-8; it was read in %2, the code page "
                                                 "of the preferences").arg(cards.first()).arg(page)});
        return;
    }
    QStringList numbers;
    for (qsizetype i = 0; i < cards.size() && i < 10; ++i) numbers << QString::number(cards[i]);
    QString list = numbers.mid(0, numbers.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + numbers.last();
    if (cards.size() > 10) list = numbers.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(cards.size() - 10);
    problems.append({0, 0, 0, QStringLiteral("cards %1 name no code page and are not UTF-8; they were read in %2, the code "
                                             "page of the preferences").arg(list, page)});
}

} // namespace

QByteArray DecodeQuotedPrintable(QByteArrayView text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                *to++ = char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (c == '=' && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {   // a soft break left in
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        *to++ = c;
    }
    out.truncate(to - out.constData());
    return out;
}

QString TVCardProblem::Text() const {
    return Card > 0 ? QStringLiteral("card %1 (line %2): %3").arg(Card).arg(CardLine).arg(Message) : Message;
}

QByteArray TVCardProperty::Text() const { return Unescape(Value, Version); }

QByteArrayList TVCardProperty::Components() const {
    QByteArrayList parts;
    // A value of one part without escapes is that part, shared.
    if (!Holds(Value, ';') && !Holds(Value, '\\')) {
        parts.append(Value);
        return parts;
    }
    parts.reserve(Value.count(';') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        if (Value[i] == '\\') ++i;
        else if (Value[i] == ';') {
            parts.append(Unescape(QByteArrayView(Value).sliced(start, i - start), Version));
            start = i + 1;
        }
    }
    parts.append(Unescape(QByteArrayView(Value).sliced(qMin(start, Value.size())), Version));
    return parts;
}

QList<QByteArrayList> TVCardProperty::ComponentLists() const {
    QList<QByteArrayList> parts;
    for (const QByteArrayView part : SplitUnescaped(Value, ';')) {
        QByteArrayList items;
        if (Version == TVCardVersion::V21) items.append(Unescape(part, Version));
        else
            for (const QByteArrayView item : SplitUnescaped(part, ',')) items.append(Unescape(item, Version));
        parts.append(items);
    }
    return parts;
}

QByteArrayList TVCardProperty::ListItems() const {
    QByteArrayList items;
    for (const QByteArrayView item : SplitUnescaped(Value, ',')) items.append(Unescape(item, Version));
    return items;
}

QByteArray TVCardProperty::ParameterValue(QByteArrayView name) const {
    for (const TVCardParameter& p : Parameters)
        if (p.Name == name) return p.Values.isEmpty() ? QByteArray() : p.Values.first();
    return {};
}

bool TVCardProperty::HasParameter(QByteArrayView name) const {
    for (const TVCardParameter& p : Parameters)
        if (p.Name == name) return true;
    return false;
}

bool TVCardProperty::HasType(QByteArrayView type) const {
    for (const QByteArray& t : Types)
        if (t == type) return true;
    return false;
}

bool TVCardProperty::IsPreferred() const { return HasType("PREF") || HasParameter("PREF"); }

bool TVCardProperty::IsReference() const {
    // A quoted-printable value is text like any other (a URL some writers encode so).
    if (HasBinary || !IsMediaProperty(Name) || Encoding == TVCardEncoding::Base64 || Value.isEmpty()) return false;
    const QByteArray value = ParameterValue("VALUE");
    if (EqualsAsciiNoCase(value, "URL") || EqualsAsciiNoCase(value, "URI")) return true;
    return Version == TVCardVersion::V40 || Value.contains("://");
}

QDate TVCardProperty::DateValue() const {
    const QByteArray t = Text().trimmed();
    auto digits = [&](qsizetype from, qsizetype count, int& out) {
        if (from + count > t.size()) return false;
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (digits(0, 4, y) && t.size() >= 10 && t[4] == '-' && t[7] == '-' && digits(5, 2, m) && digits(8, 2, d))
        return QDate(y, m, d);
    if (digits(0, 4, y) && digits(4, 2, m) && digits(6, 2, d)) return QDate(y, m, d);
    return {};
}

QByteArray TVCardProperty::TimeValue() const {
    const QByteArray t = Text().trimmed();
    const qsizetype mark = t.indexOf('T');
    if (mark < 0) return {};
    // The time: hh, hhmm, hhmmss or hh:mm[:ss]; a fraction of a second is passed over.
    auto isDigit = [&](qsizetype k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    QByteArray digits;
    qsizetype i = mark + 1;
    for (; isDigit(i) || (i < t.size() && t[i] == ':'); ++i)
        if (t[i] != ':') digits.append(t[i]);
    if (i < t.size() && (t[i] == '.' || t[i] == ','))
        for (++i; isDigit(i); ++i) {}
    if (digits.size() != 2 && digits.size() != 4 && digits.size() != 6) return {};
    QByteArray out = digits.first(2) + ':' + (digits.size() >= 4 ? digits.sliced(2, 2) : QByteArray("00"));
    if (digits.size() == 6 && digits.sliced(4, 2) != "00") out += ':' + digits.sliced(4, 2);
    // The zone: Z, or an offset of hours and perhaps minutes.
    const QByteArrayView zone = QByteArrayView(t).sliced(i).trimmed();
    if (zone == "Z" || zone == "z") return out + 'Z';
    if (!zone.isEmpty() && (zone[0] == '+' || zone[0] == '-')) {
        QByteArray offset;
        for (const char c : zone.sliced(1))
            if (c >= '0' && c <= '9') offset.append(c);
        if (offset.size() == 2 || offset.size() == 4)
            return out + zone[0] + offset.first(2) + ':' + (offset.size() == 4 ? offset.sliced(2) : QByteArray("00"));
    }
    return out;
}

std::optional<std::pair<double, double>> TVCardProperty::GeoValue() const {
    QByteArray t = Text().trimmed();
    char separator = t.contains(';') ? ';' : ',';
    if (StartsWithNoCase(t, "geo:")) {
        t = t.mid(4);
        const qsizetype semi = t.indexOf(';');   // URI parameters (";u=35")
        if (semi >= 0) t.truncate(semi);
        separator = ',';
    }
    const QList<QByteArray> parts = t.split(separator);
    if (parts.size() < 2) return std::nullopt;
    bool okLat = false, okLon = false;
    const double latitude = parts[0].trimmed().toDouble(&okLat);
    const double longitude = parts[1].trimmed().toDouble(&okLon);
    if (!okLat || !okLon) return std::nullopt;
    return std::make_pair(latitude, longitude);
}

const TVCardProperty* TVCard::Find(QByteArrayView name) const {
    for (const TVCardProperty& p : Properties)
        if (p.Name == name) return &p;
    return nullptr;
}

QList<const TVCardProperty*> TVCard::FindAll(QByteArrayView name) const {
    QList<const TVCardProperty*> found;
    for (const TVCardProperty& p : Properties)
        if (p.Name == name) found.append(&p);
    return found;
}

namespace {

// The input as UTF-8 when it is UTF-16 with a byte order mark or without one.
QByteArrayView AsBytes(QByteArrayView bytes, QByteArray& converted, bool& wasUtf16) {
    const bool mark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!mark && (bytes.size() < 8 || (bytes[0] != 0 && bytes[1] != 0))) return bytes;
    converted = Utf16AsUtf8(bytes.toByteArray(), &wasUtf16, /*WithoutMark=*/true);
    return wasUtf16 ? QByteArrayView(converted) : bytes;
}

}  // namespace

TVCardFile TVCardParser::ParseCards(QByteArrayView input, quint32 FallbackCodePage) {
    QByteArray converted;
    bool wasUtf16 = false;
    const QByteArrayView bytes = AsBytes(input, converted, wasUtf16);
    const TByteLines text = SplitByteLines(bytes);
    TVCardFile file;
    file.WasUtf16 = wasUtf16;
    // A mark that the conversion from UTF-16 put there is none of the file's.
    file.HadUtf8Bom = text.HadUtf8Bom && !wasUtf16;
    qsizetype begins = 0;
    for (const QByteArrayView line : text.Lines) begins += IsWholeLine(line, kBeginLine) ? 1 : 0;
    file.Cards.reserve(begins);
    TCardBuilder builder(text.Lines, file.Problems, FallbackCodePage);
    // Cards are numbered by their BEGIN:VCARD lines, as the user counts them
    // in the file, whether or not they are read. A BEGIN inside a card opens
    // a card held by it; an END closes the card opened last.
    struct TSpan {
        qsizetype Begin = 0, End = -1;
        int Number = 0;
        QList<TSpan> Held;
    };
    QList<TSpan> open, read;
    int number = 0;
    for (qsizetype i = 0; i < text.Lines.size(); ++i) {
        const QByteArrayView line = text.Lines[i];
        if (IsWholeLine(line, kBeginLine)) {
            open.append({i, -1, ++number, {}});
        } else if (IsWholeLine(line, kEndLine) && !open.isEmpty()) {
            TSpan span = open.takeLast();
            span.End = i;
            (open.isEmpty() ? read : open.last().Held).append(std::move(span));
        }
    }
    // Cards the input ends inside are left out; the cards they hold stand on their own.
    while (!open.isEmpty()) {
        TSpan span = open.takeFirst();
        // The next BEGIN: that of the first card it holds, or of the next card left open.
        qsizetype next = span.Held.isEmpty() ? -1 : span.Held.first().Begin;
        if (!open.isEmpty() && (next < 0 || open.first().Begin < next)) next = open.first().Begin;
        file.Problems.append({span.Number, int(span.Begin) + 1, int(span.Begin) + 1,
                              next < 0 ? QStringLiteral("the card has no END:VCARD; it was left out")
                                       : QStringLiteral("the card has no END:VCARD before the next BEGIN:VCARD on line %1; "
                                                        "it was left out")
                                             .arg(next + 1)});
        read += span.Held;
    }
    const std::function<void(const TSpan&, int)> build = [&](const TSpan& span, int heldBy) {
        QList<std::pair<qsizetype, qsizetype>> held;
        for (const TSpan& inner : span.Held) held.append({inner.Begin, inner.End});
        file.Cards.append(builder.Build(span.Begin + 1, span.End, span.Number, int(span.Begin) + 1, int(span.End) + 1, held));
        file.Cards.last().HeldBy = heldBy;
        for (const TSpan& inner : span.Held) build(inner, span.Number);
    };
    std::sort(read.begin(), read.end(), [](const TSpan& a, const TSpan& b) { return a.Number < b.Number; });
    for (const TSpan& span : std::as_const(read)) build(span, 0);
    // The problems card by card, as the cards come in the input.
    std::stable_sort(file.Problems.begin(), file.Problems.end(),
                     [](const TVCardProblem& a, const TVCardProblem& b) { return a.Card < b.Card; });
    file.CardsBegun = number;
    NoteFallbackCards(builder, file.HadUtf8Bom, file.Problems);
    return file;
}

TVCardFile TVCardParser::ParseAsOneCard(QByteArrayView input, quint32 FallbackCodePage) {
    QByteArray converted;
    bool wasUtf16 = false;
    const TByteLines text = SplitByteLines(AsBytes(input, converted, wasUtf16));
    TVCardFile file;
    file.WasUtf16 = wasUtf16;
    file.HadUtf8Bom = text.HadUtf8Bom && !wasUtf16;
    TCardBuilder builder(text.Lines, file.Problems, FallbackCodePage);
    const int count = int(text.Lines.size());
    file.Cards.append(builder.Build(0, count, 1, count > 0 ? 1 : 0, count));
    file.CardsBegun = 1;
    NoteFallbackCards(builder, file.HadUtf8Bom, file.Problems);
    return file;
}

qsizetype TVCardParser::CountCards(QByteArrayView input) {
    QByteArray converted;
    bool wasUtf16 = false;
    const QByteArrayView bytes = AsBytes(input, converted, wasUtf16);
    qsizetype count = 0;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        QByteArrayView line = bytes.sliced(start, end - start);
        if (start == 0) line = WithoutUtf8Bom(line, nullptr);
        if (IsWholeLine(line, kBeginLine)) ++count;
        start = end + 1;
    }
    return count;
}
