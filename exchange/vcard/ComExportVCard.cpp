#include "vcard/ComExportVCard.h"

#include "base/LinkedFiles.h"

#include "vcard/VCardReader.h"

#include "data/IntfExportLookups.h"
#include "export/ExportFiles.h"
#include "import/ReaderSupport.h"
#include "base/XmlDom.h"
#include "data/MailingStore.h"
#include "settings/GlobalVar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// The octets of a line before its CR LF.
constexpr qsizetype kLineChars = 75;

// A text value as readers take it apart: they split values at ";" (the
// parts of N, ADR and ORG, and in some readers a note or a number too) and
// at "," (lists, and in some readers a formatted name), so both are escaped
// with a backslash, as the backslash itself is.
QString Escaped(const QString& value) {
    if (!value.contains(u'\\') && !value.contains(u';') && !value.contains(u',')) return value;
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == u'\\' || c == u';' || c == u',') out += u'\\';
        out += c;
    }
    return out;
}

bool HasLineBreak(const QString& value) { return value.contains(u'\r') || value.contains(u'\n'); }

bool IsAscii(const QString& value) {
    return std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Quoted-printable on lines of at most kLineChars octets, joined by soft
// line breaks ("=" at the end of a line); the first line follows a head of
// headChars. Every line break of the value (CR LF, LF or CR) becomes =0D=0A;
// "=", control and 8-bit bytes become =XX, as does a blank or tab at the very
// end; everything else stays.
// One widespread reader joins a soft break only after an encoded character,
// and takes an encoded character as a character of the text, never as a
// separator or an escape: so the character before each soft break is
// written =XX, and it is never a ";", a "," or part of an escape, which stay
// as they are; the bytes of one character stay on one line.
QByteArray QuotedPrintable(const QByteArray& bytes, qsizetype headChars) {
    static const char kHex[] = "0123456789ABCDEF";
    struct TUnit {
        QByteArray Plain;
        QByteArray Encoded;   // empty for a unit that must stay as it is
    };
    QList<TUnit> units;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            units.append(TUnit{"=0D=0A", "=0D=0A"});
            continue;
        }
        if (b == ';' || b == ',' || (b == '\\' && i + 1 < bytes.size() && uchar(bytes[i + 1]) < 0x80 && bytes[i + 1] > ' ')) {
            const qsizetype length = b == '\\' ? 2 : 1;   // an escape with the character it protects
            units.append(TUnit{bytes.mid(i, length), {}});
            i += length - 1;
            continue;
        }
        qsizetype length = 1;   // a UTF-8 sequence is one character
        if (b >= 0xC0)
            while (length < 4 && i + length < bytes.size() && (uchar(bytes[i + length]) & 0xC0) == 0x80) ++length;
        TUnit unit;
        for (qsizetype k = i; k < i + length; ++k) {
            unit.Encoded += '=';
            unit.Encoded += kHex[uchar(bytes[k]) >> 4];
            unit.Encoded += kHex[uchar(bytes[k]) & 0x0F];
        }
        const bool last = i + length == bytes.size();
        const bool plain = length == 1 && ((b > ' ' && b < 0x7F && b != '=') || ((b == ' ' || b == '\t') && !last));
        unit.Plain = plain ? QByteArray(1, char(b)) : unit.Encoded;
        units.append(unit);
        i += length - 1;
    }
    QList<qsizetype> rest(units.size() + 1, 0);   // the plain length from a unit to the end
    for (qsizetype k = units.size() - 1; k >= 0; --k) rest[k] = rest[k + 1] + units[k].Plain.size();
    QByteArray out;
    out.reserve(rest[0] + rest[0] / kLineChars * 6 + 8);
    qsizetype used = headChars, i = 0;
    while (i < units.size()) {
        // A blank that a soft break would leave at the start of the next line
        // is written =20 (=09): one widespread reader drops the blanks there,
        // as it would of a folded line.
        if (used == 0 && (units[i].Plain == " " || units[i].Plain == "\t")) {
            rest[i] += units[i].Encoded.size() - units[i].Plain.size();
            units[i].Plain = units[i].Encoded;
        }
        if (used + rest[i] <= kLineChars) {
            for (; i < units.size(); ++i) out += units[i].Plain;
            break;
        }
        // The most units that fit with an encoded one last and the "=" after it.
        qsizetype end = i, prefix = 0;
        for (qsizetype j = i; j < units.size() && used + prefix + 4 <= kLineChars; prefix += units[j++].Plain.size())
            if (!units[j].Encoded.isEmpty() && used + prefix + units[j].Encoded.size() + 1 <= kLineChars) end = j + 1;
        if (end > i) {
            for (qsizetype k = i; k + 1 < end; ++k) out += units[k].Plain;
            out += units[end - 1].Encoded;
            i = end;
        } else if (used == 0) {
            // A line of separators and escapes alone: it breaks after them.
            for (qsizetype length = 0; i < units.size() && length + units[i].Plain.size() + 1 <= kLineChars; ++i) {
                length += units[i].Plain.size();
                out += units[i].Plain;
            }
        }
        out += "=\r\n";
        used = 0;
    }
    return out;
}

bool IsDateProperty(const QString& property) {
    return property == QLatin1String("BDAY") || property == QLatin1String("ANNIVERSARY") ||
           property == QLatin1String("X-ANNIVERSARY") || property == QLatin1String("X-MS-ANNIVERSARY") ||
           property == QLatin1String("X-ABDATE");
}

// A date field's value: yyyy-MM-dd, or MM-dd without a year.
bool IsDateValue(const QString& value) {
    static const QRegularExpression kDate(QStringLiteral(R"(^(\d{4}-)?\d\d-\d\d$)"));
    return kDate.match(value.trimmed()).hasMatch();
}

// A value whose property is no text: a date, or a position (latitude,
// longitude with a comma in 2.1), which stays as it is.
QString PropertyValue(const QString& property, const QString& value) {
    if (IsDateProperty(property)) return value;
    if (property == QLatin1String("GEO")) return value;
    return Escaped(value);
}

// A date field's value as a card writes it, with the time of day of the
// field of its name and " time" when there is one (yyyy-MM-ddThh:mm): a day
// without a year (MM-dd) in the form the desktop address book writes it and
// the readers of other programs keep its day in (1604-03-15 with
// X-APPLE-OMIT-YEAR=1604 after the head; --0315 reads back as no date in
// one of them); any other text as it is.
struct TCardDate {
    QString Value;
    QString HeadParameters;
};

TCardDate CardDate(const QString& value, const QString& time) {
    static const QRegularExpression kMonthDay(QStringLiteral(R"(^(\d\d)-(\d\d)$)"));
    const QString t = time.trimmed();
    const QRegularExpressionMatch m = kMonthDay.match(value.trimmed());
    if (m.hasMatch())
        return {QStringLiteral("1604-") + m.captured(1) + u'-' + m.captured(2) + (t.isEmpty() ? QString() : u'T' + t),
                QStringLiteral(";X-APPLE-OMIT-YEAR=1604")};
    if (!t.isEmpty() && IsDateValue(value)) return {value.trimmed() + u'T' + t, {}};
    return {value, {}};
}

// The names of the fields that keep the time of day of a date field, and
// the text of a date the import could not read as one.
QString TimeFieldOf(const QString& dateField) { return dateField + QStringLiteral(" time"); }
QString TextFieldOf(const QString& dateField) { return dateField + QStringLiteral(" text"); }

// A label as the desktop address book writes the labels it has words for
// (_$!<Spouse>!$_); the user's own words as they are.
QString CardLabel(const QString& name) {
    static const char* const kStandard[] = {"Other",  "Spouse", "Partner", "Child",   "Parent",    "Mother", "Father",
                                            "Brother", "Sister", "Friend", "Manager", "Assistant"};
    for (const char* word : kStandard)
        if (name == QLatin1String(word)) return QStringLiteral("_$!<") + name + QStringLiteral(">!$_");
    return name;
}

// Whether a section's name is that of a line's section followed by a
// number from 2 on ("Home 2" of "Home"); the number, else 0.
int InstanceNumber(const QString& section, const QString& base) {
    if (section.size() < base.size() + 2 || !section.startsWith(base) || section[base.size()] != u' ') return 0;
    bool ok = false;
    const int n = QStringView(section).sliced(base.size() + 1).toInt(&ok);
    return ok && n >= 2 && QString::number(n) == QStringView(section).sliced(base.size() + 1) ? n : 0;
}

// A text that names its scheme (xmpp:jane@example.org), as an address of
// instant messaging does, and is no web address.
bool IsMessagingAddress(const QString& value) {
    const QString scheme = UriScheme(value).toLower();
    if (scheme.isEmpty()) return false;
    return scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp") &&
           scheme != QLatin1String("file") && scheme != QLatin1String("mailto");
}

// The TYPE of a picture, from its first bytes, else from its file name.
QByteArray PhotoType(const QByteArray& bytes, const QString& name) {
    if (bytes.startsWith("\x89PNG")) return "PNG";
    if (bytes.startsWith("\xFF\xD8")) return "JPEG";
    if (bytes.startsWith("GIF8")) return "GIF";
    if (bytes.startsWith("BM")) return "BMP";
    const QString ext = QFileInfo(name).suffix().toUpper();
    if (ext == QLatin1String("JPG")) return "JPEG";
    return ext.isEmpty() ? QByteArray("JPEG") : ext.toLatin1();
}

TVCardMapLine::TKind KindOf(const QString& type) {
    using K = TVCardMapLine::TKind;
    if (type == QLatin1String("parts")) return K::Parts;
    if (type == QLatin1String("suffix")) return K::Suffix;
    if (type == QLatin1String("photo")) return K::Photo;
    if (type == QLatin1String("others")) return K::Others;
    if (type == QLatin1String("rest")) return K::Rest;
    return K::Categories;
}

}  // namespace

// ---- TVCardMap

QString TVCardMapLine::Property() const {
    const qsizetype semi = Head.indexOf(u';');
    return (semi < 0 ? Head : Head.left(semi)).trimmed().toUpper();
}

TVCardMap TVCardMap::Load(const QString& fileName) { return FromDocument(TXmlDocument::ParseFile(fileName)); }

TVCardMap TVCardMap::FromDocument(const TXmlDocument& document) {
    const TXmlNode root = document.DocumentElement();
    if (!root || root.Name() != QLatin1String("VelmoraVCard"))
        throw EAppError(QStringLiteral("This XML file is invalid for importing contacts."));
    const TXmlNode lines = root.FirstChild(QStringLiteral("lines"));
    if (!lines) throw EAppError(QStringLiteral("The vCard export map has no element lines."));
    TVCardMap map;
    for (const TXmlNode& element : lines.Children()) {
        if (!element.IsElement()) continue;
        TVCardMapLine line;
        const QString type = element.Attribute(QStringLiteral("type"));
        if (type == QLatin1String("sf")) {
            line.Kind = TVCardMapLine::TKind::SectionField;
        } else if ((type == QLatin1String("a") && element.Attribute(QStringLiteral("a")) == QLatin1String("map")) ||
                   type == QLatin1String("addresses")) {
            line.Kind = type == QLatin1String("a") ? TVCardMapLine::TKind::Address : TVCardMapLine::TKind::Addresses;
            line.PoBox = element.Attribute(QStringLiteral("pobox"));
            line.ExtendedAddress = element.Attribute(QStringLiteral("extadr"));
        } else if (type == QLatin1String("parts") || type == QLatin1String("suffix") ||
                   type == QLatin1String("photo") || type == QLatin1String("categories") ||
                   type == QLatin1String("others") || type == QLatin1String("rest")) {
            line.Kind = KindOf(type);
            for (const TXmlNode& part : element.Children(QStringLiteral("part")))
                line.Parts.append({part.Attribute(QStringLiteral("s")), part.Attribute(QStringLiteral("f"))});
        } else {
            continue;
        }
        line.Section = element.Attribute(QStringLiteral("s"));
        line.Field = element.Attribute(QStringLiteral("f"));
        line.Head = element.Attribute(QStringLiteral("vch"));
        line.Numbered = element.Attribute(QStringLiteral("numbered")) == QLatin1String("yes");
        map.Lines.append(line);
    }
    return map;
}

QList<TSectionFieldName> TVCardMap::SectionFields() const {
    QList<TSectionFieldName> pairs;
    const auto note = [&](const QString& section, const QString& field) {
        const bool known = std::any_of(pairs.cbegin(), pairs.cend(), [&](const TSectionFieldName& p) {
            return p.Section == section && p.Field == field;
        });
        if (!known) pairs.append({section, field});
    };
    for (const TVCardMapLine& line : Lines) {
        switch (line.Kind) {
        case TVCardMapLine::TKind::SectionField:
        case TVCardMapLine::TKind::Suffix:
        case TVCardMapLine::TKind::Photo: note(line.Section, line.Field); break;
        case TVCardMapLine::TKind::Parts:
            for (const TSectionFieldName& part : line.Parts) note(part.Section, part.Field);
            break;
        case TVCardMapLine::TKind::Address:
            if (!line.PoBox.isEmpty()) note(line.Section, line.PoBox);
            if (!line.ExtendedAddress.isEmpty()) note(line.Section, line.ExtendedAddress);
            break;
        case TVCardMapLine::TKind::Categories:
        case TVCardMapLine::TKind::Addresses:
        case TVCardMapLine::TKind::Others:
        case TVCardMapLine::TKind::Rest: break;
        }
    }
    return pairs;
}

QStringList TVCardMap::AddressSections() const {
    QStringList sections;
    for (const TVCardMapLine& line : Lines)
        if (line.Kind == TVCardMapLine::TKind::Address && !sections.contains(line.Section)) sections.append(line.Section);
    return sections;
}

bool TVCardMap::HasKind(TVCardMapLine::TKind kind) const {
    return std::any_of(Lines.cbegin(), Lines.cend(), [&](const TVCardMapLine& l) { return l.Kind == kind; });
}

// ---- TVCardContact

TVCardContact TVCardContact::NotFound(qint64 id) {
    TVCardContact contact;
    contact.Id = id;
    contact.Found = false;
    return contact;
}

QString TVCardContact::FieldValue(const QString& section, const QString& field) const {
    for (const TVCardFieldValue& f : Fields)
        if (f.Section == section && f.Field == field && !f.Value.isEmpty()) return f.Value;
    return QString();
}

QStringList TVCardContact::FieldValues(const QString& section, const QString& field) const {
    QStringList values;
    for (const TVCardFieldValue& f : Fields)
        if (f.Section == section && f.Field == field && !f.Value.isEmpty()) values << f.Value;
    return values;
}

TAddressParts TVCardContact::AddressOf(const QString& section) const {
    for (const TVCardAddress& a : Addresses)
        if (a.Section == section) return a.Parts;
    return TAddressParts();
}

// ---- TExportVCard

TExportVCard::TExportVCard(quint32 codePage, std::function<QDateTime()> clock)
    : encoder_(codePage), clock_(clock ? std::move(clock) : Now) {}

TExportVCard::~TExportVCard() = default;
TExportVCard::TExportVCard(TExportVCard&&) noexcept = default;
TExportVCard& TExportVCard::operator=(TExportVCard&&) noexcept = default;

void TExportVCard::SetMap(TVCardMap map) {
    map_ = std::move(map);
    named_ = map_.SectionFields();
    properties_.clear();
    for (const TVCardMapLine& line : map_.Lines) properties_ << line.Property();
}

void TExportVCard::AddLine(const QString& head, const QString& value) {
    const QByteArray headBytes = encoder_.Encode(head);
    QByteArrayView parameters;
    QByteArray bytes;
    if (!IsAscii(value)) {
        parameters = ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE";
        bytes = value.toUtf8();
    } else {
        bytes = value.toLatin1();
        // A line too long goes out in soft-broken quoted-printable, which
        // readers join alike; a folded 2.1 line keeps its blank in some
        // readers and loses it in others.
        if (HasLineBreak(value) || headBytes.size() + 1 + bytes.size() > kLineChars)
            parameters = ";ENCODING=QUOTED-PRINTABLE";
    }
    // Appended piece by piece: no line is put together apart first.
    card_ += headBytes;
    card_.append(parameters);
    card_ += ':';
    if (parameters.isEmpty()) card_ += bytes;
    else card_ += QuotedPrintable(bytes, headBytes.size() + parameters.size() + 1);
    card_ += kCrLf;
}

// A web address on a line of its own, as it stands: a URL is ASCII, and a
// line folded or soft-broken inside it would read back with a blank or a
// break in it in some readers. An address outside ASCII goes as any text.
void TExportVCard::AddUrlLine(const QString& head, const QString& url) {
    if (!IsAscii(url) || HasLineBreak(url)) return AddLine(head, url);
    card_ += encoder_.Encode(head) + ':' + url.toLatin1() + kCrLf;
}

// A file of the files folder in Base64 on folded lines, followed by an empty line.
void TExportVCard::AddFileLines(const QString& head, const QByteArray& bytes, const QByteArray& type) {
    constexpr qsizetype kFileChars = 72;   // Base64 of a folded line, after its blank
    card_ += encoder_.Encode(head) + ";ENCODING=BASE64;TYPE=" + type + ':' + kCrLf;
    const QByteArray base64 = bytes.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += kFileChars) card_ += ' ' + base64.mid(i, kFileChars) + kCrLf;
    card_ += kCrLf;   // the end of the Base64 value
}

void TExportVCard::AddPhoto(const TVCardMapLine& line, const TVCardPhoto& photo) {
    if (photo.Bytes.isEmpty()) {
        // A picture by its address; a key (or another file line) that is text, as its text.
        if (photo.Value.contains(QLatin1String("://"))) AddUrlLine(line.Head + QStringLiteral(";VALUE=URL"), photo.Value);
        else if (line.Property() != QLatin1String("PHOTO") && line.Property() != QLatin1String("LOGO"))
            AddLine(line.Head, Escaped(photo.Value));
        return;
    }
    AddFileLines(line.Head, photo.Bytes, PhotoType(photo.Bytes, photo.Value));
}

// The value of an ADR line for a section's address; empty when it has none.
QString TExportVCard::AddressValue(const TVCardMapLine& line, const TVCardContact& contact, const QString& section) const {
    TAddressParts a = contact.AddressOf(section);
    const QString poBox = line.PoBox.isEmpty() ? QString() : contact.FieldValue(section, line.PoBox);
    if (a.ExtendedAddress.isEmpty() && !line.ExtendedAddress.isEmpty())
        a.ExtendedAddress = contact.FieldValue(section, line.ExtendedAddress);
    if (!a.Address.isEmpty()) return u';' + Escaped(poBox) + u';' + Escaped(a.Address) + QStringLiteral(";;;;");
    if (poBox.isEmpty() && a.ExtendedAddress.isEmpty() && a.Street.isEmpty() && a.City.isEmpty() && a.Region.isEmpty() &&
        a.Zip.isEmpty() && a.Nation.isEmpty())
        return {};
    return QStringList{Escaped(poBox), Escaped(a.ExtendedAddress), Escaped(a.Street), Escaped(a.City),
                       Escaped(a.Region), Escaped(a.Zip), Escaped(a.Nation)}
        .join(u';');
}

const QByteArray& TExportVCard::WriteCard(const TVCardContact& contact) {
    card_.clear();
    if (!contact.Found) return card_;
    // The fields a line has written; those no line writes go out at the end.
    QList<bool> written(contact.Fields.size(), false);
    const auto markPair = [&](const QString& section, const QString& field) {
        for (qsizetype i = 0; i < contact.Fields.size(); ++i)
            if (contact.Fields[i].Section == section && contact.Fields[i].Field == field) written[i] = true;
    };
    const auto markFirst = [&](const QString& section, const QString& field) {
        for (qsizetype i = 0; i < contact.Fields.size(); ++i)
            if (contact.Fields[i].Section == section && contact.Fields[i].Field == field) {
                written[i] = true;
                return;
            }
    };
    const auto markAddress = [&](const TVCardMapLine& line, const QString& section) {
        for (qsizetype i = 0; i < contact.Fields.size(); ++i) {
            const TVCardFieldValue& f = contact.Fields[i];
            if (f.Section == section && (f.Action == QLatin1String("map") || f.Field == line.PoBox || f.Field == line.ExtendedAddress))
                written[i] = true;
        }
    };

    // Each line's property, as SetMap found it.
    const auto propertyOf = [&](const TVCardMapLine& line) -> const QString& {
        return properties_[&line - map_.Lines.constData()];
    };

    card_ += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    QStringList n{Escaped(contact.Surname), Escaped(contact.GivenName), Escaped(contact.MidName), Escaped(contact.Title)};
    // A company's N is the name of its contact person, where it keeps one,
    // as the card it was read from gave it; a person's suffix comes from the
    // map's suffix line.
    bool suffixFromMap = !contact.IsCompany;
    if (contact.IsCompany) {
        QStringList parts;
        for (const QString& field : ContactPersonFields()) parts << Escaped(contact.FieldValue(kContactPersonSection, field));
        if (!parts.join(QString()).isEmpty()) {
            for (const QString& field : ContactPersonFields()) markFirst(kContactPersonSection, field);
            while (parts.size() > 4 && parts.last().isEmpty()) parts.removeLast();
            n = parts;
        } else {
            suffixFromMap = true;
        }
    }
    for (const TVCardMapLine& line : map_.Lines) {
        if (!suffixFromMap || line.Kind != TVCardMapLine::TKind::Suffix) continue;
        if (const QString suffix = contact.FieldValue(line.Section, line.Field); !suffix.isEmpty()) {
            n << Escaped(suffix);
            markFirst(line.Section, line.Field);
            break;
        }
    }
    AddLine(QStringLiteral("N"), n.join(u';'));
    int groups = 0;
    AddLine(QStringLiteral("FN"), Escaped(contact.FullName));
    // A company says it is one, as the desktop address book marks it.
    if (contact.IsCompany) card_ += "X-ABShowAs:COMPANY\r\n";
    if (!contact.Notes.isEmpty()) AddLine(QStringLiteral("NOTE"), Escaped(contact.Notes));

    // The contact's sections, in order, each once.
    QStringList sections;
    sections.reserve(contact.Fields.size() + contact.Addresses.size());
    for (const TVCardFieldValue& f : contact.Fields)
        if (!sections.contains(f.Section)) sections << f.Section;
    for (const TVCardAddress& a : contact.Addresses)
        if (!sections.contains(a.Section)) sections << a.Section;
    // The numbers of the sections that repeat one of the bases ("Home 2"), in order.
    const auto instances = [&](const QStringList& bases) {
        QList<int> numbers;
        for (const QString& section : std::as_const(sections))
            for (const QString& base : bases)
                if (const int number = InstanceNumber(section, base); number && !numbers.contains(number)) numbers << number;
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    // Only a name that ends in a number repeats a line's section.
    const bool repeats = std::any_of(sections.cbegin(), sections.cend(),
                                     [](const QString& section) { return !section.isEmpty() && section.back().isDigit(); });
    const QList<int> first{1};
    // Const, so that walking the copy of first does not copy it again.
    const auto sectionsOf = [&](const TVCardMapLine& line) -> const QList<int> {
        if (!line.Numbered || !repeats) return first;
        QStringList bases{line.Section};
        for (const TSectionFieldName& part : line.Parts) bases << part.Section;
        return first + instances(bases);
    };
    const auto numbered = [](const QString& section, int number) {
        return number == 1 ? section : section + u' ' + QString::number(number);
    };
    // The sections whose address an address line writes; the others are the addresses line's.
    QStringList addressed;
    for (const TVCardMapLine& line : map_.Lines)
        if (line.Kind == TVCardMapLine::TKind::Address)
            for (const int number : sectionsOf(line)) addressed << numbered(line.Section, number);

    for (const TVCardMapLine& line : map_.Lines) {
        for (const int number : sectionsOf(line)) {
            const QString section = numbered(line.Section, number);
            switch (line.Kind) {
            case TVCardMapLine::TKind::SectionField: {
                const QString& property = propertyOf(line);
                const bool date = IsDateProperty(property);
                for (const QString& value : contact.FieldValues(section, line.Field)) {
                    if (!date) {
                        AddLine(line.Head, PropertyValue(property, value));
                        continue;
                    }
                    const TCardDate d = CardDate(value, contact.FieldValue(section, TimeFieldOf(line.Field)));
                    AddLine(line.Head + d.HeadParameters, d.Value);
                }
                markPair(section, line.Field);
                if (!date) break;
                // The time of day went with the date; a date the import could
                // not read is its text.
                if (!contact.FieldValues(section, line.Field).isEmpty()) markPair(section, TimeFieldOf(line.Field));
                for (const QString& text : contact.FieldValues(section, TextFieldOf(line.Field)))
                    AddLine(line.Head + QStringLiteral(";VALUE=text"), Escaped(text));
                markPair(section, TextFieldOf(line.Field));
                break;
            }
            case TVCardMapLine::TKind::Address:
                if (const QString value = AddressValue(line, contact, section); !value.isEmpty()) {
                    AddLine(line.Head, value);
                    markAddress(line, section);
                }
                break;
            case TVCardMapLine::TKind::Addresses:
                // Every other address, labelled with the name of its section.
                for (const TVCardAddress& a : contact.Addresses) {
                    if (addressed.contains(a.Section)) continue;
                    const QString value = AddressValue(line, contact, a.Section);
                    if (value.isEmpty()) continue;
                    const QString group = QStringLiteral("item%1.").arg(++groups);
                    AddLine(group + line.Head, value);
                    AddLine(group + QStringLiteral("X-ABLabel"), Escaped(CardLabel(a.Section)));
                    markAddress(line, a.Section);
                }
                break;
            case TVCardMapLine::TKind::Parts: {
                QStringList parts;
                for (const TSectionFieldName& part : line.Parts) {
                    parts << contact.FieldValue(numbered(part.Section, number), part.Field);
                    markFirst(numbered(part.Section, number), part.Field);
                }
                const bool org = propertyOf(line) == QLatin1String("ORG");
                // A company is its organisation, unless it keeps one of another name.
                if (contact.IsCompany && org && number == 1) {
                    if (parts.isEmpty()) parts << QString();
                    if (parts[0].isEmpty()) parts[0] = contact.FullName;
                }
                // The units of an organisation are a list: an empty one is none.
                if (org)
                    for (qsizetype i = parts.size() - 1; i > 0; --i)
                        if (parts[i].isEmpty()) parts.removeAt(i);
                while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
                if (parts.isEmpty()) break;
                for (QString& part : parts) part = Escaped(part);
                AddLine(line.Head, parts.join(u';'));
                break;
            }
            case TVCardMapLine::TKind::Photo:
                for (const TVCardPhoto& photo : contact.Photos) {
                    if (photo.Section != section || photo.Field != line.Field) continue;
                    // A picture that is no file and no web address goes with the other fields.
                    const bool writes = !photo.Bytes.isEmpty() || photo.Value.contains(QLatin1String("://")) ||
                                        (propertyOf(line) != QLatin1String("PHOTO") && propertyOf(line) != QLatin1String("LOGO"));
                    if (!writes) continue;
                    AddPhoto(line, photo);
                    for (qsizetype i = 0; i < contact.Fields.size(); ++i)
                        if (contact.Fields[i].Section == section && contact.Fields[i].Field == line.Field &&
                            contact.Fields[i].Value == photo.Value)
                            written[i] = true;
                }
                break;
            case TVCardMapLine::TKind::Categories: {
                QStringList items;
                for (const QString& path : contact.Categories) items << Escaped(path);
                if (!items.isEmpty()) AddLine(line.Head, items.join(u','));
                break;
            }
            case TVCardMapLine::TKind::Others: {
                // Numbers, dates on a date line, addresses of messaging on an
                // IMPP line, every value on another line: each under its
                // field's name.
                const QString& property = propertyOf(line);
                const bool dates = IsDateProperty(property);
                for (qsizetype i = 0; i < contact.Fields.size(); ++i) {
                    const TVCardFieldValue& f = contact.Fields[i];
                    if (written[i] || f.Section != section || f.Action == QLatin1String("map")) continue;
                    const bool untyped = f.Type.isEmpty();
                    const bool fits = dates ? IsDateValue(f.Value) && (untyped || f.Type == QLatin1String("date") ||
                                                                        f.Type == QLatin1String("bday"))
                                      : property == QLatin1String("TEL")
                                          ? LooksLikePhoneNumber(f.Value) && (untyped || f.Type == QLatin1String("phone"))
                                      : property == QLatin1String("IMPP") ? IsMessagingAddress(f.Value) && untyped
                                                                          : untyped;
                    if (!fits) continue;
                    const bool isNamed = std::any_of(named_.cbegin(), named_.cend(), [&](const TSectionFieldName& n) {
                        return n.Section == f.Section && n.Field == f.Field;
                    });
                    if (isNamed) continue;
                    const QString group = QStringLiteral("item%1.").arg(++groups);
                    if (dates) {
                        const TCardDate d = CardDate(f.Value, contact.FieldValue(section, TimeFieldOf(f.Field)));
                        AddLine(group + line.Head + d.HeadParameters, d.Value);
                        markPair(section, TimeFieldOf(f.Field));
                    } else {
                        AddLine(group + line.Head, Escaped(f.Value));
                    }
                    AddLine(group + QStringLiteral("X-ABLabel"), Escaped(CardLabel(f.Field)));
                    written[i] = true;
                }
                break;
            }
            case TVCardMapLine::TKind::Suffix:
            case TVCardMapLine::TKind::Rest: break;
            }
        }
    }
    // A "rest" line, wherever it stands, writes last: every field no other
    // line wrote, under its section and name, so that our own import puts it
    // back where it was and other programs still read it.
    const auto rest = std::find_if(map_.Lines.cbegin(), map_.Lines.cend(),
                                   [](const TVCardMapLine& l) { return l.Kind == TVCardMapLine::TKind::Rest; });
    for (qsizetype i = 0; rest != map_.Lines.cend() && i < contact.Fields.size(); ++i) {
        if (written[i]) continue;
        const TVCardFieldValue& f = contact.Fields[i];
        const QString group = QStringLiteral("item%1.").arg(++groups);
        if (!f.File.isEmpty())
            AddFileLines(group + rest->Head, f.File, QFileInfo(f.Value).suffix().toUpper().toLatin1().left(8));
        else
            AddLine(group + rest->Head, Escaped(f.Value));
        AddLine(group + QStringLiteral("X-VELMORA-SECTION"), Escaped(f.Section));
        AddLine(group + QStringLiteral("X-ABLabel"), Escaped(f.Field));
    }
    card_ += RevLine();
    card_ += "END:VCARD\r\n";
    return card_;
}

const QByteArray& TExportVCard::RevLine() {
    // Reading the local time looks the time zone up, a file's status each
    // time: while the steady clock says that the second the clock gave last
    // is not over yet, its line stands without another reading.
    if (!rev_.isEmpty() && revRead_.isValid() && revRead_.nsecsElapsed() < revSecondLeft_ * 1000000) return rev_;
    const QDateTime now = clock_();
    // The same second of the same clock gives the same line: it is formatted
    // once a second, not for every card (the conversion to UTC reads the time
    // zone). Times of other kinds are formatted each time.
    const bool keyed = now.timeSpec() == Qt::LocalTime || now.timeSpec() == Qt::UTC;
    const TRevKey key{now.date(), now.time().hour() * 3600 + now.time().minute() * 60 + now.time().second(),
                      int(now.timeSpec())};
    if (!keyed || rev_.isEmpty() || !(key == revKey_)) {
        rev_ = "REV:" + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + kCrLf;
        revKey_ = key;
    }
    // The milliseconds are cut, and the two clocks may differ a little: the
    // second is taken to end 3 ms early.
    revSecondLeft_ = keyed ? 997 - now.time().msec() : 0;
    revRead_.start();
    return rev_;
}

void TExportVCard::BeginFile(const QString& fileName) {
    fileName_ = fileName;
    file_.clear();
    out_.reset();
    outFailed_ = nullptr;
}

void TExportVCard::AddContact(const TVCardContact& contact) {
    file_ += WriteCard(contact);
    // A part at a time, through the same memory: a file held whole would
    // take fresh pages for every 4 KB of it.
    constexpr qsizetype kFilePart = 256 * 1024;
    if (file_.size() < kFilePart) return;
    if (!outFailed_) {
        try {
            if (!out_) out_ = std::make_unique<TReplacingFile>(fileName_);
            out_->Write(file_);
        } catch (const EFCreateError&) {
            outFailed_ = std::current_exception();
            out_.reset();
        }
    }
    file_.resize(0);
}

void TExportVCard::SaveFile() {
    if (outFailed_) std::rethrow_exception(outFailed_);
    if (!out_) return WriteFileReplacing(fileName_, file_);
    out_->Write(file_);
    file_.clear();
    const std::unique_ptr<TReplacingFile> out = std::move(out_);
    out->Commit();
}

void TExportVCard::RequireFound(const TVCardContact& contact) const {
    if (!contact.Found) throw EAppError(QStringLiteral("There is no contact with the id %1.").arg(contact.Id));
}

void TExportVCard::SaveContact(const QString& fileName, const TVCardContact& contact) {
    RequireFound(contact);
    WriteFileReplacing(fileName, WriteCard(contact));
}

QString TExportVCard::SaveContactInFolder(const QString& folder, const TVCardContact& contact) {
    RequireFound(contact);
    return WriteNewFileInFolder(folder, contact.FullName, QStringLiteral("vcf"), WriteCard(contact));
}

namespace {

// The bytes of a picture kept in the files folder; empty for a value that
// names no file there (a web address, a path elsewhere, a link leading out).
QByteArray PictureInFolder(const QString& folder, const QString& name) {
    const TLinkedFile picture = LocateLinkedFile(name, folder);
    if (picture.Found.isEmpty()) return {};
    QFile file(picture.Found);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

void ReadVCardContacts(IExportLookups& lookups, const TVCardMap& map, const QStringList& ids, int addressOrder,
                       const std::function<void(const TVCardContact&)>& each, const QString& filesFolder) {
    const TIdList list = ParseIdList(ids);
    const QStringList addressSections = map.AddressSections();
    QList<TSectionFieldName> photoFields;
    for (const TVCardMapLine& line : map.Lines)
        if (line.Kind == TVCardMapLine::TKind::Photo) photoFields.append({line.Section, line.Field});
    const QString folder = !filesFolder.isEmpty() ? filesFolder : StationSettings ? StationSettings->GetFilesFolder() : QString();
    const QHash<qint64, QStringList> categories =
        map.HasKind(TVCardMapLine::TKind::Categories) ? lookups.ContactCategoryPaths(list) : QHash<qint64, QStringList>();
    qint64 lastFound = 0;
    lookups.ReadExportContacts(list, false, [&](const TExportContact& read) {
        if (!read.Found) return each(TVCardContact::NotFound(read.Id));
        lastFound = read.Id;
        TVCardContact card;
        card.Id = read.Id;
        card.IsCompany = read.IsCompany;
        card.Surname = read.Surname;
        card.GivenName = read.GivenName;
        card.MidName = read.MidName;
        card.Title = read.Title;
        card.FullName = read.FullName;
        card.Notes = read.Notes;
        card.Fields.reserve(read.Fields.size());
        QStringList sections = addressSections;   // those of the address lines, then every other with an address
        for (const TExportField& f : read.Fields) {
            if (f.Action == QLatin1String("map") && !sections.contains(f.Section)) sections << f.Section;
            // Every field: numbered sections, labelled addresses and the
            // "others" lines read fields the map does not name.
            const bool photo = std::any_of(photoFields.cbegin(), photoFields.cend(), [&](const TSectionFieldName& p) {
                return p.Section == f.Section && p.Field == f.Field;
            });
            // The files of the fields no photo line writes: those the import
            // kept (a sound, a long text) and those that name a file.
            const bool file = !photo && !f.Value.isEmpty() &&
                              (f.Section == kKeptSection || f.Action == QLatin1String("file") ||
                               f.Action == QLatin1String("image") || f.Type == QLatin1String("photo"));
            if (!f.Value.isEmpty())
                card.Fields.append({f.Section, f.Field, f.Value, f.Type, f.Action, file ? PictureInFolder(folder, f.Value) : QByteArray()});
            if (photo && !f.Value.isEmpty()) card.Photos.append({f.Section, f.Field, f.Value, PictureInFolder(folder, f.Value)});
        }
        for (const QString& section : std::as_const(sections)) {
            TVCardAddress address{section, TAddressParts()};
            for (const TExportField* f : read.MapFields(section))
                AddAddressPart(address.Parts, f->Type, f->Value, addressOrder);
            card.Addresses.append(address);
        }
        card.Categories = categories.value(read.Id);
        each(card);
    });
    if (lastFound != 0) lookups.LocateContactById(lastFound);
}
