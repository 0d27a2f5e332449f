/*
 * Turns the address parts held by the map services object into display text or into a web map
 * request, which goes to the launcher to be opened. A request is the search address from the
 * preferences followed by the encoded location, and coordinates win over parts, parts over free
 * text. The street variants first cut a copy of the parts at a road type and then take the same
 * path. The helpers work on copies or read the preferences, so building text or a request leaves
 * the object's parts unchanged. The parts must therefore be set before a call, since nothing here
 * fills them.
 */
#include "launch/MapServices.h"

#include "settings/GlobalVar.h"
#include "launch/Launcher.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The preferences as stored when nothing is stored.
const TPreferences& DefaultPreferences() {
    // Built once, on the first call, by loading an empty set of stored values. The cast copies the
    // TPreferences part out of scratch, so the result outlives it.
    static const TPreferences defaults = [] {
        TStationSettings scratch;
        scratch.OptionsFromKeyValues({});
        return static_cast<TPreferences>(scratch);
    }();
    return defaults;
}

// Without station settings the defaults answer. The reference is to the live settings, so a
// changed preference counts from the next call on.
const TPreferences& Preferences() { return StationSettings ? *StationSettings : DefaultPreferences(); }

bool IsWebAddress(const QString& text) {
    // An empty text is no valid QUrl and gives false, so an address that was never filled in also
    // falls back to the default one.
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Settings imported from a file may carry any text here; only a web address is used.
QString MapSearchAddress() {
    const QString stored = Preferences().GoogleBaseURL;
    return IsWebAddress(stored) ? stored : DefaultPreferences().GoogleBaseURL;
}

// Each UTF-8 byte that is not an ASCII letter or digit as "%XX".
QString EncodeNonAlphanumeric(const QString& text) {
    // Qt leaves "-", ".", "_" and "~" bare unless they are listed as second argument; with the
    // list "a-b" becomes "a%2Db".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("-._~")));
}

// One part of an address request: "+", the part with its first blank as "+", encoded, ",".
QString RequestPiece(QString part) {
    if (part.isEmpty()) return QString();
    // The plus is put in before the encoding and so is encoded itself: "10 Main St" gives
    // "+10%2BMain%20St,". An empty part adds nothing, not even its comma.
    const qsizetype blank = part.indexOf(QLatin1Char(' '));
    if (blank >= 0) part[blank] = QLatin1Char('+');
    return QLatin1Char('+') + EncodeNonAlphanumeric(part) + QLatin1Char(',');
}

// Coordinates that go into the request as they are: two plain decimal numbers.
bool IsPlainCoordinates(const QString& geo) {
    // "51.5,-0.125" matches and keeps its comma and signs; "51.5, -0.125" has a blank, does not
    // match and is encoded by the caller.
    static const QRegularExpression plain(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+),[-+]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return plain.match(geo).hasMatch();
}

// Takes the parts by value because the defaults are written into them below; the caller's object
// must not pick them up.
QString RequestFor(TAddressParts parts) {
    const QString base = MapSearchAddress();
    if (!parts.Geo.isEmpty())
        return base + (IsPlainCoordinates(parts.Geo) ? parts.Geo : EncodeNonAlphanumeric(parts.Geo));
    // Tested before the defaults are filled in: a default city would otherwise make the parts look
    // present and the free text would never be used.
    if (parts.Street.isEmpty() && parts.City.isEmpty() && parts.Region.isEmpty())
        return base + PercentEncodeEveryByte(parts.Address);
    const TPreferences& prefs = Preferences();
    if (parts.City.isEmpty()) parts.City = prefs.DefaultCity;
    if (parts.Region.isEmpty()) parts.Region = prefs.DefaultRegion;
    if (parts.Nation.isEmpty()) parts.Nation = prefs.DefaultNation;
    return base + RequestPiece(parts.Street) + RequestPiece(parts.City) + RequestPiece(parts.Region) +
           RequestPiece(parts.Zip) + RequestPiece(parts.Nation);
}

// The free text is cut only when there is no street. Coordinates are left alone, and as RequestFor
// looks at them first, the cut has no effect on a section that has them.
TAddressParts CutStreet(TAddressParts parts) {
    const QString& roadTypes = Preferences().RoadTypes;
    if (!parts.Street.isEmpty())
        parts.Street = TMapServices::CutAtRoadType(parts.Street, roadTypes);
    else
        parts.Address = TMapServices::CutAtRoadType(parts.Address, roadTypes);
    return parts;
}

// The longest start of text whose UTF-8 form has at most maxBytes bytes; a
// character is never split.
QString LeftUtf8(const QString& text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        // Bytes this character takes in UTF-8. With maxBytes 4, "ab€" gives "ab": two bytes are
        // used and the euro sign needs three more.
        const qsizetype length = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + length > maxBytes) break;
        bytes += length;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

// Line and Part drop the ending along with an empty text, so missing fields leave no blank lines
// or doubled separators.
QString Line(const QString& text) { return text.isEmpty() ? QString() : text + kCrLf; }
QString Part(const QString& text, const QString& separator) { return text.isEmpty() ? QString() : text + separator; }

// The leading decimal number of text ("." as decimal separator), read as a
// single-precision value; 0 when text does not begin with one.
float LeadingNumber(const QByteArray& text) {
    // The number is matched first because toFloat refuses a text with anything behind the number;
    // "51.5 N" gives 51.5.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(QString::fromUtf8(text));
    if (!m.hasMatch()) return 0.0f;
    bool ok = false;
    const float value = QLocale::c().toFloat(m.captured(0).trimmed(), &ok);
    return ok ? value : 0.0f;
}

// Degrees, the degree sign, minutes, "'", seconds (width 6, three decimals), '"'.
QString Angular(float value) {
    // The sign is dropped here; the caller shows it as a compass letter. 10.5 gives 10 degrees,
    // 0.5 * 60 = 30 minutes and 0 seconds.
    const double a = std::fabs(double(value));
    long degrees = long(a);
    const double fraction = a - double(degrees);
    long minutes = long(fraction * 60.0);
    double seconds = (fraction - double(minutes) / 60.0) * 3600.0;
    // Rounding in the subtraction can leave a tiny negative rest, which would print with a minus
    // sign.
    if (seconds < 0.0) seconds = 0.0;
    // Seconds that round to 60.000 carry into the minutes and degrees.
    if (QString::asprintf("%.3f", seconds) == QLatin1String("60.000")) {
        seconds = 0.0;
        // 10 degrees, 59 minutes and 59.9997 seconds thus become 11 degrees, 0 minutes and 0
        // seconds.
        if (++minutes == 60) {
            minutes = 0;
            ++degrees;
        }
    }
    return QString::number(degrees) + QChar(0x00B0) + QString::number(minutes) + QLatin1Char('\'') +
           QString::asprintf("%6.3f", seconds) + QLatin1Char('"');
}

}  // namespace

QString PercentEncodeEveryByte(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char b : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside hex. "ü" is C3 BC and gives "%C3%BC".
        const auto byte = static_cast<unsigned char>(b);
        encoded += QLatin1Char('%');
        encoded += QLatin1Char(hex[byte >> 4]);
        encoded += QLatin1Char(hex[byte & 0x0F]);
    }
    return encoded;
}

TMapServices::TMapServices(QObject* owner) : QObject(owner) {}

QString TMapServices::GetMultiLineAddress(bool Reversed) const {
    // Reversed, each filled line ends in CR LF, the street too; in normal order the country comes
    // last without one.
    if (Reversed) return Line(Nation) + Line(Region) + Line(Zip) + Line(City) + Line(Street);
    return Line(Street) + Line(City) + Line(Region + QStringLiteral("  ") + Zip) + Nation;
}

QString TMapServices::GetSingleLineAddress(bool Reversed, const QString& Separator) const {
    if (Reversed)
        return Part(Nation, Separator) + Part(Region, Separator) + Part(Zip, Separator) + Part(City, Separator) +
               Street;
    // The region is followed by two blanks instead of the separator. With ", " and no region: "Elm
    // 5, Bonn, 53111, Germany".
    return Part(Street, Separator) + Part(City, Separator) + Part(Region, QStringLiteral("  ")) +
           Part(Zip, Separator) + Nation;
}

QString TMapServices::GetLocationText() const {
    if (!Geo.isEmpty()) return Geo;
    // The street alone decides: with a city but no street the free text is shown.
    if (Street.isEmpty()) return Address;
    const QChar comma = QLatin1Char(',');
    return ExtendedAddress + comma + Street + comma + City + comma + Region + QLatin1Char(' ') + Zip + comma + Nation;
}

QString TMapServices::MapRequest() const { return RequestFor(*this); }

QString TMapServices::MapRequestFromStreet() const { return RequestFor(CutStreet(*this)); }

bool TMapServices::OpenMap() const { return Launcher().OpenUrl(MapRequest()); }

bool TMapServices::OpenMapFromStreet() const { return Launcher().OpenUrl(MapRequestFromStreet()); }

QString TMapServices::GetGeoAsAngular() const {
    const QByteArray geo = Geo.toUtf8();
    const qsizetype comma = geo.indexOf(',');
    const float latitude = comma < 0 ? 0.0f : LeadingNumber(geo.left(comma));
    const float longitude = LeadingNumber(comma < 0 ? geo.left(12) : geo.mid(comma + 1, 12));
    // "-33.5,18.25" gives S 33°30' 0.000" E 18°15' 0.000". At most 12 bytes after the comma are
    // read for the longitude.
    return QLatin1String(latitude >= 0 ? "N " : "S ") + Angular(latitude) +
           QLatin1String(longitude >= 0 ? " E " : " W ") + Angular(longitude);
}

QString TMapServices::CutAtRoadType(const QString& text, const QString& roadTypes) {
    QStringList words;
    for (const QString& word : roadTypes.split(QLatin1Char(','))) {
        const QString trimmed = word.trimmed();
        // The boundary stands only before the word, so "St" also finds "Stone". Escaping keeps the
        // dot of "St." a plain dot.
        if (!trimmed.isEmpty()) words << QStringLiteral("\\b") + QRegularExpression::escape(trimmed);
    }
    // An empty alternative would match any text, so a list without words must end here.
    if (words.isEmpty()) return text;
    // Without Unicode properties "\b" is a boundary of ASCII words.
    const QRegularExpression expression(QStringLiteral("[^,]*(") + words.join(QLatin1Char('|')) + QLatin1Char(')'),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = expression.match(text);
    if (!m.hasMatch()) return text;
    // Keeps what follows the segment too: with "Street", "Suite 4, 12 Oak Street, Rear" gives " 12
    // Oak Street, Rear", the blank after the comma included.
    return LeftUtf8(text.mid(m.capturedStart(0)), 100);
}

TMapServices& MapServices() {
    // QPointer turns null when the application deletes the object, so a later call makes a new one
    // instead of using a dangling pointer.
    static QPointer<TMapServices> instance;
    if (!instance) instance = new TMapServices(QCoreApplication::instance());
    return *instance;
}
