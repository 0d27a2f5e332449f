#include "vcard/VCardParser.h"

#include <algorithm>
#include <functional>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView Trimmed(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && IsBlank(v[b])) ++b;
    while (e > b && IsBlank(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

// Names, parameter names and type words in upper case. The common ones come
// from a table of shared texts, so that reading them allocates nothing.
QByteArray Upper(QByteArrayView v) {
    static const QByteArray kCommon[] = {
        "N", "FN", "TEL", "EMAIL", "ADR", "ORG", "TITLE", "ROLE", "NOTE", "URL", "BDAY", "PHOTO", "NICKNAME",
        "CATEGORIES", "GEO", "LABEL", "REV", "UID", "PRODID", "X-ABLABEL", "TYPE", "ENCODING", "CHARSET", "VALUE",
        "PREF", "HOME", "WORK", "CELL", "VOICE", "FAX", "INTERNET", "QUOTED-PRINTABLE", "BASE64", "B", "UTF-8",
        "JPEG", "PNG", "OTHER", "MEDIATYPE", "LANGUAGE", "KIND"};
    char buffer[32];
    if (v.size() > qsizetype(sizeof buffer)) return v.toByteArray().toUpper();
    for (qsizetype i = 0; i < v.size(); ++i) buffer[i] = (v[i] >= 'a' && v[i] <= 'z') ? char(v[i] - 32) : v[i];
    const QByteArrayView upper(buffer, v.size());
    for (const QByteArray& common : kCommon)
        if (common == upper) return common;
    return upper.toByteArray();
}

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.first(prefix.size()), prefix);
}

bool ContainsNoCase(QByteArrayView text, QByteArrayView word) {
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i)
        if (EqualsAsciiNoCase(text.sliced(i, word.size()), word)) return true;
    return false;
}

// A line that is exactly the marker, letter case and trailing blanks aside.
bool IsWholeLine(QByteArrayView line, QByteArrayView marker) {
    if (line.size() < marker.size()) return false;
    qsizetype e = line.size();
    while (e > marker.size() && IsBlank(line[e - 1])) --e;
    return e == marker.size() && EqualsAsciiNoCase(line.first(e), marker);
}

bool IsCardMarker(QByteArrayView line) { return IsWholeLine(line, "BEGIN:VCARD") || IsWholeLine(line, "END:VCARD"); }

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
    QByteArray out;
    out.reserve(v.size());
    for (const char c : v)
        if (!IsBlank(c) && c != '\r' && c != '\n') out.append(c);
    return out;
}

bool IsMediaProperty(QByteArrayView name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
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

bool IsAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

QByteArray Unescape(QByteArrayView text, TVCardVersion version) {
    if (!text.contains('\\')) return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if ((n == 'n' || n == 'N') && version != TVCardVersion::V21) {
                out.append('\n');
                ++i;
                continue;
            }
            // A backslash before a character with no escape of its own gives
            // that character (\" of web mail, \\ \, \; \:). 2.1 writers leave
            // the backslashes of a path as they are (C:\new), so there it
            // stays before a letter or digit.
            if (version != TVCardVersion::V21 || !IsAsciiLetterOrDigit(n)) {
                out.append(n);
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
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
    return word == "QUOTED-PRINTABLE" || word == "BASE64" || word == "8BIT" || word == "7BIT";
}

TVCardEncoding EncodingOf(QByteArrayView word) {
    if (word == "QUOTED-PRINTABLE") return TVCardEncoding::QuotedPrintable;
    if (word == "BASE64" || word == "B") return TVCardEncoding::Base64;
    return TVCardEncoding::None;
}

void AddParameter(TVCardProperty& p, QByteArray name, QByteArrayList values) {
    if (name == "TYPE") {
        for (QByteArray& v : values)
            if (!v.isEmpty()) p.Types.append(std::move(v));
        return;
    }
    if (name == "ENCODING") {
        if (!values.isEmpty()) p.Encoding = EncodingOf(values.first());
    } else if (name == "CHARSET") {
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
        const qsizetype eq = token.indexOf('=');
        if (eq < 0) {   // a bare 2.1 word
            QByteArray word = Upper(token);
            if (IsEncodingWord(word)) AddParameter(p, Upper("ENCODING"), {std::move(word)});
            else p.Types.append(std::move(word));
            continue;
        }
        QByteArray name = Upper(Trimmed(token.first(eq)));
        const bool upperValues = name == "TYPE" || name == "ENCODING";
        QByteArrayList values = SplitParameterValues(token.sliced(eq + 1), name == "TYPE");
        for (QByteArray& v : values) {
            if (p.Version != TVCardVersion::V21) v = DecodeCarets(v);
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

// Reads the lines [first, end) of one card.
class TCardBuilder {
public:
    TCardBuilder(const QList<QByteArrayView>& lines, QList<TVCardProblem>& problems)
        : lines_(lines), problems_(problems) {}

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
                ContainsNoCase(headEnd < 0 ? line : line.first(headEnd), "QUOTED-PRINTABLE");
            while (i < end) {
                const QByteArrayView next = lines_[i];
                const bool softBreak = quotedPrintable && logical.endsWith('=') && !IsCardMarker(next);
                const bool folded = !softBreak && !next.isEmpty() && IsBlank(next[0]);
                if (!softBreak && !folded) break;
                if (joined.isNull()) joined = logical.toByteArray();
                if (softBreak) joined.chop(1);
                joined.append(softBreak || version_ == TVCardVersion::V21 ? next : next.sliced(1));
                logical = joined;
                ++i;
            }
            TVCardProperty property;
            property.Line = lineNumber;
            property.Version = version_;
            if (!ReadHead(logical, property)) continue;
            if (property.Name == "VERSION") continue;
            if (property.Encoding == TVCardEncoding::Base64) {
                while (i < end && IsBase64Line(lines_[i])) property.Value.append(lines_[i++]);
            }
            DecodeValue(property);
            card.Properties.append(std::move(property));
        }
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
        const qsizetype semi = head.indexOf(';');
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
        p.NameAsWritten = name.toByteArray();
        if (semi >= 0) ParseParameters(head.sliced(semi + 1), p);
        p.Value = logical.sliced(colon + 1).toByteArray();
        return true;
    }

    void DecodeValue(TVCardProperty& p) {
        if (p.Encoding == TVCardEncoding::QuotedPrintable) {
            p.Value = DecodeQuotedPrintable(p.Value);
        } else if (p.Encoding == TVCardEncoding::Base64) {
            p.Value = WithoutWhiteSpace(p.Value);
            std::optional<QByteArray> decoded = DecodeBase64Leniently(p.Value);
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
            if (DecodeDataUrl(p.Value, p.Binary, dataType))
                p.HasBinary = true;
            else
                Problem(p.Line, QStringLiteral("the data URL of %1 on line %2 could not be decoded")
                                    .arg(QString::fromLatin1(p.Name))
                                    .arg(p.Line));
        }
        // In 4.0 TYPE says home or work; before it, it names the format of a photo or key.
        if (p.HasBinary || p.IsReference()) {
            if (!dataType.isEmpty()) p.MediaType = dataType;
            else if (p.HasParameter("MEDIATYPE")) p.MediaType = p.ParameterValue("MEDIATYPE");
            else if (!p.Types.isEmpty() && p.Version != TVCardVersion::V40) p.MediaType = p.Types.first();
        }
    }

    const QList<QByteArrayView>& lines_;
    QList<TVCardProblem>& problems_;
    TVCardVersion version_ = TVCardVersion::V21;
    int number_ = 0;
    int firstLine_ = 0;
};

} // namespace

QByteArray DecodeQuotedPrintable(QByteArrayView text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        if (c == '=' && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {   // a soft break left in
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        out.append(c);
    }
    return out;
}

QString TVCardProblem::Text() const {
    return Card > 0 ? QStringLiteral("card %1 (line %2): %3").arg(Card).arg(CardLine).arg(Message) : Message;
}

QByteArray TVCardProperty::Text() const { return Unescape(Value, Version); }

QByteArrayList TVCardProperty::Components() const {
    QByteArrayList parts;
    for (const QByteArrayView part : SplitUnescaped(Value, ';')) parts.append(Unescape(part, Version));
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

TVCardFile TVCardParser::ParseCards(QByteArrayView bytes) {
    const TByteLines text = SplitByteLines(bytes);
    TVCardFile file;
    file.HadUtf8Bom = text.HadUtf8Bom;
    qsizetype begins = 0;
    for (const QByteArrayView line : text.Lines) begins += IsWholeLine(line, "BEGIN:VCARD") ? 1 : 0;
    file.Cards.reserve(begins);
    TCardBuilder builder(text.Lines, file.Problems);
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
        if (IsWholeLine(line, "BEGIN:VCARD")) {
            open.append({i, -1, ++number, {}});
        } else if (IsWholeLine(line, "END:VCARD") && !open.isEmpty()) {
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
    return file;
}

TVCardFile TVCardParser::ParseAsOneCard(QByteArrayView bytes) {
    const TByteLines text = SplitByteLines(bytes);
    TVCardFile file;
    file.HadUtf8Bom = text.HadUtf8Bom;
    TCardBuilder builder(text.Lines, file.Problems);
    const int count = int(text.Lines.size());
    file.Cards.append(builder.Build(0, count, 1, count > 0 ? 1 : 0, count));
    file.CardsBegun = 1;
    return file;
}

qsizetype TVCardParser::CountCards(QByteArrayView bytes) {
    qsizetype count = 0;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        QByteArrayView line = bytes.sliced(start, end - start);
        if (start == 0) line = WithoutUtf8Bom(line, nullptr);
        if (IsWholeLine(line, "BEGIN:VCARD")) ++count;
        start = end + 1;
    }
    return count;
}
