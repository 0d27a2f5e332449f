#include "vcard/VCardReader.h"

#include "base/MessageText.h"
#include "base/Trim.h"
#include "data/NameSplit.h"
#include "import/ComImportFiles.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

// ---- The table

const QList<TPropertyRuleRow>& PropertyRules() {
    using R = TPropertyRule;
    static const QList<TPropertyRuleRow> kRows = {
        // The writers' bookkeeping: the format's own lines, the writing
        // program's ids, sync marks, display and crypto preferences.
        {"VERSION", R::Bookkeeping}, {"PRODID", R::Bookkeeping}, {"REV", R::Bookkeeping}, {"CLASS", R::Bookkeeping},
        {"PROFILE", R::Bookkeeping}, {"MAILER", R::Bookkeeping}, {"CLIENTPIDMAP", R::Bookkeeping},
        {"X-ABUID", R::Bookkeeping}, {"X-ID", R::Bookkeeping}, {"X-ETAG", R::Bookkeeping},
        {"X-ABADR", R::Bookkeeping}, {"X-IMAGETYPE", R::Bookkeeping}, {"X-IMAGEHASH", R::Bookkeeping},
        {"X-SHARED-PHOTO-DISPLAY-PREF", R::Bookkeeping}, {"X-IRMC-LUID", R::Bookkeeping},
        {"X-EVOLUTION-FILE-AS", R::Bookkeeping}, {"X-EVOLUTION-UI-SLOT", R::Bookkeeping},
        {"X-EVOLUTION-WEBDAV-ETAG", R::Bookkeeping}, {"X-EVOLUTION-WEBDAV-HREF", R::Bookkeeping},
        {"X-EVOLUTION-LIST-SHOW-ADDRESSES", R::Bookkeeping}, {"X-MOZILLA-HTML", R::Bookkeeping},
        {"X-MS-OL-DESIGN", R::Bookkeeping}, {"X-MS-OL-DEFAULT-POSTAL-ADDRESS", R::Bookkeeping},
        {"X-KADDRESSBOOK-CRYPTOPROTOPREF", R::Bookkeeping}, {"X-KADDRESSBOOK-CRYPTOSIGNPREF", R::Bookkeeping},
        {"X-KADDRESSBOOK-CRYPTOENCRYPTPREF", R::Bookkeeping},

        // Families, each read together by a reader of its own.
        {"N", R::Family}, {"FN", R::Family}, {"ORG", R::Family}, {"TITLE", R::Family}, {"ROLE", R::Family},
        {"NICKNAME", R::Family}, {"X-ANDROID-CUSTOM", R::Family}, {"TEL", R::Family}, {"EMAIL", R::Family},
        {"ADR", R::Family}, {"LABEL", R::Family}, {"NOTE", R::Family}, {"CATEGORIES", R::Family}, {"BDAY", R::Family},
        {"X-ABDATE", R::Family}, {"X-ABLABEL", R::Family}, {"GEO", R::Family}, {"PHOTO", R::Family},
        {"LOGO", R::Family}, {"KEY", R::Family}, {"URL", R::Family}, {"IMPP", R::Family}, {"RELATED", R::Family},
        {"X-ABRELATEDNAMES", R::Family}, {"GENDER", R::Family}, {"X-GENDER", R::Family}, {"X-WAB-GENDER", R::Family},
        {"KIND", R::Family}, {"X-ABSHOWAS", R::Family}, {"MEMBER", R::Family}, {"X-ADDRESSBOOKSERVER-KIND", R::Family},
        {"X-ADDRESSBOOKSERVER-MEMBER", R::Family}, {"UID", R::Family}, {"X-VELMORA-FIELD", R::Family},
        {"X-VELMORA-SECTION", R::Family},

        // One property, one place.
        {"LANG", R::Text, SfLanguage}, {"TZ", R::Text, SfLanguage, "Time zone"},
        {"X-PHONETIC-FIRST-NAME", R::Text, SfYomiFirstName}, {"X-PHONETIC-MIDDLE-NAME", R::Text, SfYomiFirstName, "Phonetic middle name"},
        {"X-PHONETIC-LAST-NAME", R::Text, SfYomiLastName}, {"SORT-STRING", R::Text, SfYomiFirstName, "Sort as"},
        {"X-PHONETIC-ORG", R::Text, SfYomiCompanyName}, {"FBURL", R::Text, SfInternetFreeBusyAddress},
        {"CALURI", R::Text, SfInternetFreeBusyAddress, "Calendar"},
        {"CALADRURI", R::Text, SfInternetFreeBusyAddress, "Calendar address"},
        {"X-KADDRESSBOOK-OPENPGPFP", R::Text, SfUserCertificate, "OpenPGP fingerprint"},
        {"X-KADDRESSBOOK-X-PROFESSION", R::Text, SfProfession}, {"X-KADDRESSBOOK-X-OFFICE", R::Text, SfOfficeLocation},
        {"X-KADDRESSBOOK-X-DEPARTMENT", R::Text, SfDepartment},
        {"ANNIVERSARY", R::Date, SfAnniversary}, {"X-ANNIVERSARY", R::Date, SfAnniversary},
        {"X-MS-ANNIVERSARY", R::Date, SfAnniversary}, {"X-EVOLUTION-ANNIVERSARY", R::Date, SfAnniversary},
        {"X-KADDRESSBOOK-X-ANNIVERSARY", R::Date, SfAnniversary},
        {"X-EVOLUTION-SPOUSE", R::Relation, 0, "Spouse"}, {"X-EVOLUTION-MANAGER", R::Relation, 0, "Manager"},
        {"X-EVOLUTION-ASSISTANT", R::Relation, 0, "Assistant"}, {"X-MS-SPOUSE", R::Relation, 0, "Spouse"},
        {"X-MS-MANAGER", R::Relation, 0, "Manager"}, {"X-MS-ASSISTANT", R::Relation, 0, "Assistant"},
        {"X-SPOUSE", R::Relation, 0, "Spouse"}, {"X-MANAGER", R::Relation, 0, "Manager"},
        {"X-ASSISTANT", R::Relation, 0, "Assistant"}, {"X-KADDRESSBOOK-X-SPOUSESNAME", R::Relation, 0, "Spouse"},
        {"X-KADDRESSBOOK-X-MANAGERSNAME", R::Relation, 0, "Manager"},
        {"X-KADDRESSBOOK-X-ASSISTANTSNAME", R::Relation, 0, "Assistant"},
        {"X-AIM", R::Messaging, 0, "AIM"}, {"X-JABBER", R::Messaging, 0, "Jabber"}, {"X-ICQ", R::Messaging, 0, "ICQ"},
        {"X-MSN", R::Messaging, 0, "MSN"}, {"X-YAHOO", R::Messaging, 0, "Yahoo"}, {"X-QQ", R::Messaging, 0, "QQ"},
        {"X-GADUGADU", R::Messaging, 0, "Gadu-Gadu"}, {"X-GOOGLE-TALK", R::Messaging, 0, "Google Talk"},
        {"X-GTALK", R::Messaging, 0, "Google Talk"}, {"X-TWITTER", R::Messaging, 0, "Twitter"},
        {"X-GROUPWISE", R::Messaging, 0, "GroupWise"}, {"X-MATRIX", R::Messaging, 0, "Matrix"},
        {"X-SKYPE", R::Messaging, 0, "Skype"}, {"X-SKYPE-USERNAME", R::Messaging, 0, "Skype"},
        {"X-MS-IMADDRESS", R::Messaging}, {"X-KADDRESSBOOK-X-IMADDRESS", R::Messaging}, {"X-SIP", R::Messaging, 0, "SIP"},
        {"X-SOCIALPROFILE", R::WebPage}, {"X-EVOLUTION-BLOG-URL", R::WebPage}, {"X-EVOLUTION-VIDEO-URL", R::WebPage},
        {"X-KADDRESSBOOK-BLOGFEED", R::WebPage, 0, "Blog"},
        {"SOUND", R::File, 0, "Sound"},
    };
    return kRows;
}

const TPropertyRuleRow* PropertyRuleOf(QByteArrayView Name) {
    static const QHash<QByteArray, const TPropertyRuleRow*> kByName = [] {
        QHash<QByteArray, const TPropertyRuleRow*> byName;
        for (const TPropertyRuleRow& row : PropertyRules()) byName.insert(QByteArray(row.Name), &row);
        return byName;
    }();
    return kByName.value(Name.toByteArray(), nullptr);
}

const QStringList& ContactPersonFields() {
    static const QStringList kFields = {QStringLiteral("Surname"), QStringLiteral("Given name"),
                                        QStringLiteral("Middle name"), QStringLiteral("Title"), QStringLiteral("Suffix")};
    return kFields;
}

QString UriScheme(const QString& Address) {
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):\\S"));
    const QRegularExpressionMatch m = kScheme.match(Address.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

// The telephone type flags a number is sorted by; other type words are passed over.
enum TTelFlag : unsigned {
    TfHome = 1u << 0, TfWork = 1u << 1, TfPref = 1u << 2, TfVoice = 1u << 3, TfFax = 1u << 4, TfMsg = 1u << 5,
    TfCell = 1u << 6, TfPager = 1u << 7, TfBbs = 1u << 8, TfModem = 1u << 9, TfCar = 1u << 10, TfIsdn = 1u << 11,
    TfVideo = 1u << 12, TfPcs = 1u << 13, TfText = 1u << 14, TfTextPhone = 1u << 15, TfOther = 1u << 16,
    TfMain = 1u << 17,
};

unsigned TypeFlags(const QByteArrayList& types) {
    static const std::pair<const char*, unsigned> kWords[] = {
        {"HOME", TfHome},   {"WORK", TfWork},   {"PREF", TfPref},   {"VOICE", TfVoice},      {"FAX", TfFax},
        {"MSG", TfMsg},     {"CELL", TfCell},   {"PAGER", TfPager}, {"BBS", TfBbs},          {"MODEM", TfModem},
        {"CAR", TfCar},     {"ISDN", TfIsdn},   {"VIDEO", TfVideo}, {"PCS", TfPcs},          {"TEXT", TfText},
        {"TEXTPHONE", TfTextPhone}, {"OTHER", TfOther}, {"X-OTHER", TfOther}, {"IPHONE", TfCell}, {"MAIN", TfMain},
    };
    unsigned flags = 0;
    for (const QByteArray& type : types)
        for (const auto& [word, flag] : kWords)
            if (type == word) flags |= flag;
    return flags;
}

// The word inside a standard label ("_$!<Spouse>!$_" gives Spouse); the text
// itself for a label of the user's own.
QString LabelWord(const QString& label) {
    const QString text = label.trimmed();
    if (text.startsWith(QLatin1String("_$!<")) && text.endsWith(QLatin1String(">!$_")) && text.size() > 8)
        return text.mid(4, text.size() - 8);
    return text;
}

// Items joined by ", ", as one field holds a list (the units of an
// organisation, nicknames); the items themselves stay as they are.
QString ListText(const QStringList& items) { return items.join(QStringLiteral(", ")); }

QString JoinPresent(const QStringList& parts) {
    QStringList present;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) present << part.trimmed();
    return present.join(u' ');
}

QString GeoText(double v) { return QString::number(v, 'g', 12); }

// Every value of the property's parameters of that (upper-case) name, in order.
QByteArrayList ParameterValues(const TVCardProperty& p, QByteArrayView name) {
    QByteArrayList values;
    for (const TVCardParameter& parameter : p.Parameters)
        if (parameter.Name == name) values += parameter.Values;
    return values;
}

// A date of BDAY or ANNIVERSARY as the date fields keep it: yyyy-MM-dd, or
// MM-dd for a day without a year (--0412, --04-12). Empty for the day
// numbered 0 of some writers (1899-12-30), which means none; nullopt for
// text that gives no date.
std::optional<QString> DateText(const TVCardProperty& p) {
    const QDate date = p.DateValue();
    static const QDate kDayZero(1899, 12, 30);
    if (date.isValid() && date == kDayZero) return QString();
    // The desktop address book writes a day without a year in a year it
    // names as none (BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15).
    if (date.isValid() && p.HasParameter("X-APPLE-OMIT-YEAR") &&
        p.ParameterValue("X-APPLE-OMIT-YEAR").trimmed().toInt() == date.year())
        return date.toString(QStringLiteral("MM-dd"));
    if (date.isValid()) return date.toString(QStringLiteral("yyyy-MM-dd"));
    // A day without a year, perhaps with a time after it (--0412T1030).
    QByteArray t = p.Text().trimmed();
    if (const qsizetype time = t.indexOf('T'); time >= 0) t.truncate(time);
    return YearlessDate(QString::fromLatin1(t));
}

// The file extension of an embedded photo: from its first bytes, else from its media type.
QString PhotoFileType(const TVCardProperty& p) {
    const QByteArray& b = p.Binary;
    if (b.startsWith("\x89PNG")) return QStringLiteral("png");
    if (b.startsWith("\xFF\xD8")) return QStringLiteral("jpg");
    if (b.startsWith("GIF8")) return QStringLiteral("gif");
    if (b.startsWith("BM")) return QStringLiteral("bmp");
    QString media = QString::fromLatin1(p.MediaType).toLower();
    media = media.mid(media.indexOf(u'/') + 1);
    if (media == QLatin1String("jpeg")) return QStringLiteral("jpg");
    QString ext;
    for (const QChar c : media) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber() || ext.size() == 5) break;
        ext += c;
    }
    return ext.isEmpty() ? QStringLiteral("jpg") : ext;
}

// The file extension of a key kept as a file: by its type or media type.
QString KeyFileType(const TVCardProperty& p) {
    const QString media = QString::fromLatin1(p.MediaType).toLower();
    if (media.contains(QLatin1String("pgp"))) return QStringLiteral("pgp");
    if (media.contains(QLatin1String("x509")) || media.contains(QLatin1String("pkix"))) return QStringLiteral("cer");
    for (const char* ext : {"pgp", "cer", "asc"})
        if (media == QLatin1String(ext)) return QLatin1String(ext);
    return QStringLiteral("key");
}

// The file extension of a sound or another file kept from a card: by its
// type or media type.
QString FileTypeOf(const TVCardProperty& p, const QString& fallback) {
    const QString media = QString::fromLatin1(p.MediaType).toLower();
    if (media.contains(QLatin1String("pgp"))) return QStringLiteral("pgp");
    if (media.contains(QLatin1String("x509")) || media.contains(QLatin1String("pkix"))) return QStringLiteral("cer");
    const QString sub = media.mid(media.indexOf(u'/') + 1);
    if (sub == QLatin1String("mpeg")) return QStringLiteral("mp3");
    if (sub == QLatin1String("basic")) return QStringLiteral("au");
    QString ext;
    for (const QChar c : sub) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber() || ext.size() == 5) return fallback;
        ext += c;
    }
    return ext.isEmpty() ? fallback : ext;
}

// The services of instant messaging: the name of the field an address goes
// under and the schemes of its addresses (IMPP:xmpp:jane@example.org). An
// address of a service of this table is kept without its scheme. The
// services' own properties (X-JABBER) are lines of the property table.
struct TImService {
    const char* Name;
    QStringList Schemes;
};

const QList<TImService>& ImServices() {
    static const QList<TImService> kServices = {
        {"AIM", {"aim"}},
        {"Jabber", {"xmpp", "jabber"}},
        {"ICQ", {"icq"}},
        {"MSN", {"msnim", "msn"}},
        {"Yahoo", {"ymsgr", "yahoo"}},
        {"QQ", {"qq"}},
        {"Gadu-Gadu", {"gg", "gadugadu", "gadu"}},
        {"Google Talk", {"gtalk", "googletalk"}},
        {"Twitter", {"twitter"}},
        {"GroupWise", {"groupwise"}},
        {"Matrix", {"matrix"}},
        // An irc: address is a web address of its own: it keeps its scheme.
        {"IRC", {}},
        // The Skype action works on the field named so.
        {"Skype", {"skype", "callto"}},
    };
    return kServices;
}

// A service's name without blanks, dashes and letter case ("GoogleTalk" is Google Talk).
QString ServiceKey(const QString& name) {
    QString key;
    for (const QChar c : name)
        if (c.isLetterOrNumber()) key += c.toLower();
    return key;
}

const TImService* ServiceNamed(const QString& name) {
    for (const TImService& s : ImServices())
        if (ServiceKey(QLatin1String(s.Name)) == ServiceKey(name)) return &s;
    return nullptr;
}

const TImService* ServiceOfScheme(const QString& scheme) {
    for (const TImService& s : ImServices())
        if (s.Schemes.contains(scheme.toLower())) return &s;
    return nullptr;
}

// A relation as the field of the related person is named: the first letter
// in upper case (RELATED;TYPE=co-worker gives Co-worker).
QString RelationName(QString word) {
    word = word.trimmed();
    if (word.isEmpty()) return QStringLiteral("Related");
    if (word == word.toLower()) word[0] = word[0].toUpper();
    return word;
}

// The standard property of a relation that has one; 0 for the others, which
// go where the spouse goes, under their own name.
quint8 RelationStandard(const QString& relation) {
    static const std::pair<const char*, quint8> kStandard[] = {
        {"Spouse", SfSpouse}, {"Manager", SfManagerName}, {"Assistant", SfAssistantName}, {"Child", SfChildren}};
    for (const auto& [name, standard] : kStandard)
        if (relation.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return standard;
    return 0;
}

// The words that name a relation when a property's own name is one
// (X-CUSTOM-Mother, a contact service's encoded labels).
bool IsRelationWord(const QString& word) {
    static const char* const kWords[] = {"Spouse",  "Partner", "Domestic partner", "Child",   "Parent", "Mother",
                                         "Father",  "Brother", "Sister",           "Sibling", "Friend", "Manager",
                                         "Assistant", "Relative", "Referred by"};
    for (const char* w : kWords)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The vendors whose word follows the X- of their extensions' names
// (X-KADDRESSBOOK-X-Profession, X-EVOLUTION-..., X-MS-...).
bool IsVendorWord(const QString& word) {
    static const char* const kVendors[] = {"KADDRESSBOOK", "EVOLUTION", "MS",    "MOZILLA", "ANDROID", "APPLE",
                                           "GOOGLE",       "NOKIA",     "WAB",   "OUTLOOK", "SYNCML",  "FUNAMBOL",
                                           "SAMSUNG",      "MOTOROLA",  "SONYERICSSON", "ABC"};
    for (const char* v : kVendors)
        if (word.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A name that one contact service writes encoded (X-FCENCODED-...), as its
// text when it decodes to readable text: hexadecimal, Base32 or Base64 of
// UTF-8. Nothing for a name that decodes to none of them.
QString DecodedName(const QByteArray& encoded) {
    const auto readable = [](const QByteArray& bytes) -> QString {
        if (bytes.isEmpty() || !IsUtf8Text(bytes)) return {};
        const QString text = QString::fromUtf8(bytes).trimmed();
        bool letter = false;
        for (const QChar c : text) {
            if (!c.isPrint()) return {};
            letter = letter || c.isLetter();
        }
        return letter ? text : QString();
    };
    static const QRegularExpression kHex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (kHex.match(QString::fromLatin1(encoded)).hasMatch())
        if (const QString text = readable(QByteArray::fromHex(encoded)); !text.isEmpty()) return text;
    // Base32 (RFC 4648) without its pads.
    static const QRegularExpression kBase32(QStringLiteral("^[A-Za-z2-7]+$"));
    if (kBase32.match(QString::fromLatin1(encoded)).hasMatch()) {
        QByteArray bytes;
        quint32 buffer = 0;
        int bits = 0;
        for (const char c : encoded) {
            const int v = c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' : c - '2' + 26;
            buffer = buffer << 5 | quint32(v);
            bits += 5;
            if (bits >= 8) {
                bytes.append(char(buffer >> (bits - 8) & 0xFF));
                bits -= 8;
            }
        }
        if (const QString text = readable(bytes); !text.isEmpty()) return text;
    }
    const QByteArray base64 = QByteArray::fromBase64(encoded, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return readable(base64);
}

// The readable form of a property's name: without its X- and a vendor's
// word ("X-KADDRESSBOOK-X-Profession" gives "Profession"), its words apart,
// and a name written all in capitals in small letters but the first
// (X-LONG-STRING gives "Long string"). A contact service's encoded names are
// decoded.
QString ReadableName(const TVCardProperty& p) {
    QString name = QString::fromLatin1(p.NameAsWritten.isEmpty() ? p.Name : p.NameAsWritten);
    const auto stripX = [&name] {
        if (name.size() > 2 && name.startsWith(QLatin1String("X-"), Qt::CaseInsensitive)) name = name.mid(2);
    };
    stripX();
    static const QLatin1String kEncoded("FCENCODED-");
    if (name.startsWith(kEncoded, Qt::CaseInsensitive) && name.size() > kEncoded.size()) {
        const QString encoded = name.mid(kEncoded.size());
        if (const QString decoded = DecodedName(encoded.toLatin1()); !decoded.isEmpty()) return decoded;
        name = encoded;
    }
    const qsizetype dash = name.indexOf(u'-');
    if (dash > 0 && dash + 1 < name.size() && IsVendorWord(name.left(dash))) {
        name = name.mid(dash + 1);
        stripX();
    }
    QStringList words = name.split(QRegularExpression(QStringLiteral("[-_/ ]+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QString::fromLatin1(p.Name);
    if (name == name.toUpper()) {
        for (QString& w : words) w = w.toLower();
    }
    words[0][0] = words[0][0].toUpper();
    return words.join(u' ');
}

// The parameters of a property without a rule of its own as they follow
// its name: " (work, pref, x-service=abc)"; empty without any. The words of
// the syntax (CHARSET, ENCODING, VALUE) and a sync program's PID are none.
QString ParametersText(const TVCardProperty& p, const std::function<QString(const TVCardProperty&, const QByteArray&)>& decode) {
    QStringList words;
    for (const QByteArray& type : p.Types)
        if (const QString t = decode(p, type).trimmed().toLower(); !t.isEmpty() && !words.contains(t)) words << t;
    for (const TVCardParameter& parameter : p.Parameters) {
        if (parameter.Name == "CHARSET" || parameter.Name == "ENCODING" || parameter.Name == "VALUE" || parameter.Name == "PID")
            continue;
        QStringList values;
        for (const QByteArray& v : parameter.Values)
            if (const QString t = decode(p, v).trimmed(); !t.isEmpty()) values << t;
        words << QString::fromLatin1(parameter.Name).toLower() + (values.isEmpty() ? QString() : u'=' + values.join(u','));
    }
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words.join(QStringLiteral(", ")) + u')';
}

// Whether a readable name speaks of a day (a date of the user's own).
bool NamesADay(const QString& name) {
    for (const char* word : {"date", "day", "anniversary", "birthday"})
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// The words of a text, in small letters, for telling whether one text says
// more than another.
QSet<QString> WordsOf(const QString& text) {
    QSet<QString> words;
    static const QRegularExpression kApart(QStringLiteral("[\\s,;]+"));
    for (const QString& w : text.toLower().split(kApart, Qt::SkipEmptyParts)) words.insert(w);
    return words;
}

// The parts of an address written as lines (a LABEL), where they can be
// told apart with confidence: the line of the place (postcode and city,
// city and region and postcode, or city and region) last or before a last
// line without digits, the country; before them the street. A city alone
// counts only in three lines, after a street with its number, before the
// country ("7 Harbour Road", "Cork", "Ireland"). Any other label (a line
// more after the country, a name before the street) is the street, whole.
struct TLabelAddress {
    QString Street, City, Region, Postcode, Country;
};

// The seven parts of an ADR. 2.1 knows no escape for the backslash itself:
// a writer that leaves one at the end of a part (a quoted-printable line
// that breaks right after it, "Flat 2\=" before ";Springfield") puts it
// before the ";" that ends the part. Where reading each "\;" as an escaped
// ";" leaves the address short of its parts and reading it as a backslash
// and the end of the part gives no more than seven, the second reading holds.
QByteArrayList AddressComponents(const TVCardProperty& adr) {
    QByteArrayList parts = adr.Components();
    if (adr.Version != TVCardVersion::V21 || parts.size() >= 7 || !adr.Value.contains("\\;")) return parts;
    TVCardProperty literal = adr;
    literal.Value.clear();
    for (qsizetype i = 0; i < adr.Value.size(); ++i) {
        const char c = adr.Value[i];
        const char next = i + 1 < adr.Value.size() ? adr.Value[i + 1] : '\0';
        if (c == '\\' && next == '\\') {
            literal.Value += "\\\\";
            ++i;
        } else if (c == '\\' && next == ';') {
            literal.Value += "\\\\";   // the backslash as a character of the part
        } else {
            literal.Value += c;
        }
    }
    const QByteArrayList apart = literal.Components();
    return apart.size() <= 7 ? apart : parts;
}

// Whether the text is the name of a country, in English or in its own
// language ("Germany", "Deutschland"), or one of the short forms of the
// English-speaking ones ("USA", "U.K.").
bool IsCountryName(const QString& text) {
    static const QSet<QString> kNames = [] {
        QSet<QString> names{QStringLiteral("usa"), QStringLiteral("u.s.a."), QStringLiteral("us"), QStringLiteral("u.s."),
                            QStringLiteral("uk"), QStringLiteral("u.k."), QStringLiteral("great britain"),
                            QStringLiteral("england"), QStringLiteral("scotland"), QStringLiteral("wales"),
                            QStringLiteral("northern ireland"), QStringLiteral("united states of america")};
        for (int t = int(QLocale::AnyTerritory) + 1; t <= int(QLocale::LastTerritory); ++t)
            names.insert(QLocale::territoryToString(QLocale::Territory(t)).toLower());
        for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            names.insert(locale.nativeTerritoryName().toLower());
        names.remove(QString());
        return names;
    }();
    return kNames.contains(text.trimmed().toLower());
}

TLabelAddress AddressOfLabel(const QString& label) {
    QStringList lines;
    for (const QString& line : label.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    TLabelAddress a;
    a.Street = lines.size() < 2 ? lines.value(0) : label.trimmed();
    if (lines.size() < 2) return a;
    static const QRegularExpression kDigit(QStringLiteral("\\d"));
    // "10115 Berlin", "D-10115 Berlin"; "Springfield, IL 62701", "Ottawa, ON K1A 0B1";
    // "Springfield 62701", "Manchester M1 2AB"; "Springfield, IL".
    static const QRegularExpression kCodeFirst(QStringLiteral("^(\\d{4,6}|[A-Z]{1,2}-\\d{4,5})\\s+(\\D.*)$"));
    static const QRegularExpression kCityRegionCode(QStringLiteral("^(\\D+?),\\s*(\\D+?)\\s+(\\d{5}(?:-\\d{4})?|[A-Z]\\d[A-Z] ?\\d[A-Z]\\d)$"));
    static const QRegularExpression kCityCode(QStringLiteral("^(\\D+?)\\s+(\\d{4,6}(?:-\\d{4})?|[A-Z]{1,2}\\d[A-Z\\d]? ?\\d[A-Z]{2})$"));
    static const QRegularExpression kCityRegion(QStringLiteral("^(\\D+?),\\s*(\\D+)$"));
    // The place read from one line; false when the line is no place.
    const auto readPlace = [&](const QString& place, TLabelAddress& out) {
        QRegularExpressionMatch m;
        if ((m = kCodeFirst.match(place)).hasMatch()) {
            out.Postcode = m.captured(1);
            out.City = m.captured(2).trimmed();
        } else if ((m = kCityRegionCode.match(place)).hasMatch()) {
            out.City = m.captured(1).trimmed();
            out.Region = m.captured(2).trimmed();
            out.Postcode = m.captured(3);
        } else if ((m = kCityCode.match(place)).hasMatch()) {
            out.City = m.captured(1).trimmed();
            out.Postcode = m.captured(2);
        } else if ((m = kCityRegion.match(place)).hasMatch()) {
            out.City = m.captured(1).trimmed();
            out.Region = m.captured(2).trimmed();
        } else {
            return false;
        }
        return true;
    };
    TLabelAddress parts;
    const QString& last = lines.last();
    if (readPlace(last, parts)) {
        // The place last, without a country.
        parts.Street = lines.mid(0, lines.size() - 1).join(QStringLiteral("\r\n"));
        return parts;
    }
    if (lines.size() < 3 || last.contains(kDigit)) return a;
    // The place before the country: a city alone only before the name of a
    // country, and where no line before it is a place itself.
    const QString& place = lines[lines.size() - 2];
    if (!readPlace(place, parts)) {
        if (place.contains(kDigit) || place.contains(u',') || !IsCountryName(last)) return a;
        for (qsizetype i = 0; i + 2 < lines.size(); ++i)
            if (TLabelAddress other; readPlace(lines[i], other) && lines[i].contains(kDigit)) return a;
        parts.City = place;
    }
    parts.Street = lines.mid(0, lines.size() - 2).join(QStringLiteral("\r\n"));
    parts.Country = last;
    return parts;
}

// The kind of an address, as ADR and LABEL give it: the first at home and at
// work where the template puts them, another kind or a label of the user's
// own in a section named so.
struct TAddressKind {
    bool Work = false;
    QString Label;   // the section's name for a labelled or other address
};

}  // namespace

// ---- The reader

TCardReader::TCardReader(const TVCard& Card, TDecode Decode, const QString& Place, QString& Errors)
    : card_(Card), decode_(std::move(Decode)), place_(Place), errors_(Errors) {
    // The labels of the card's groups: the types a standard label stands
    // for count for every property of the group; a label of the user's
    // own names the field of a telephone number or a date, or the
    // section of an address.
    static const std::pair<const char*, QByteArrayList> kStandard[] = {
        {"Mobile", {"CELL"}},        {"iPhone", {"CELL"}},          {"Home", {"HOME"}},
        {"Work", {"WORK"}},          {"Main", {"MAIN"}},            {"HomeFAX", {"HOME", "FAX"}},
        {"WorkFAX", {"WORK", "FAX"}}, {"OtherFAX", {"FAX"}},        {"Pager", {"PAGER"}},
        {"Other", {"OTHER"}},        {"HomePage", {}},
    };
    // A label without a group (a program that wrote the card again left the
    // group out) labels the value right before it, where that value takes
    // labels and has none of its own.
    static const char* const kLabelled[] = {"TEL", "EMAIL", "ADR", "LABEL", "URL", "IMPP", "X-ABDATE", "X-ABRELATEDNAMES"};
    for (qsizetype i = 0; i < card_.Properties.size(); ++i) {
        const TVCardProperty* label = &card_.Properties[i];
        if (label->Name != "X-ABLABEL") continue;
        QByteArray key = label->Group.toLower();
        if (key.isEmpty() && i > 0) {
            const TVCardProperty& before = card_.Properties[i - 1];
            if (before.Group.isEmpty() &&
                std::any_of(std::begin(kLabelled), std::end(kLabelled), [&](const char* name) { return before.Name == name; })) {
                key = "\x01" + QByteArray::number(i - 1);
                ungrouped_.insert(&before, key);
            }
        }
        if (key.isEmpty()) continue;
        const QString text = Text(label).trimmed();
        const QString inner = LabelWord(text);
        TGroupLabel meaning{{}, inner};
        if (inner != text)
            for (const auto& [word, types] : kStandard)
                if (inner.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) meaning = {types, {}};
        labels_.insert(key, meaning);
        labelTexts_.insert(key, text);
    }
}

QByteArray TCardReader::LabelKey(const TVCardProperty& p) const {
    return p.Group.isEmpty() ? ungrouped_.value(&p) : p.Group.toLower();
}

QString TCardReader::Text(const TVCardProperty* p) const { return p ? WithCrLfLineEnds(decode_(*p, p->Text())) : QString(); }

void TCardReader::OrgParts(const TVCardProperty& org, QString& organisation, QStringList& units) const {
    const QByteArrayList parts = org.Components();
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = WithCrLfLineEnds(decode_(org, parts[i])).trimmed();
        if (i == 0) organisation = part;
        else if (!part.isEmpty()) units << part;
    }
}

void TCardReader::Add(quint8 standard, TStandardValue value) {
    if (!value.Text.isEmpty()) Values[standard].append(std::move(value));
}

void TCardReader::Add(quint8 standard, const QString& value, const QString& fieldName) {
    Add(standard, TStandardValue{value, fieldName});
}

void TCardReader::Keep(const QString& field, TStandardValue value) {
    if (value.Text.isEmpty() && value.Binary.isEmpty()) return;
    // A text longer than a field holds is kept whole, as a file.
    if (value.Binary.isEmpty() && value.Text.size() > kFieldValueChars) {
        value.Binary = value.Text.toUtf8();
        value.FileType = QStringLiteral("txt");
        value.Text = QStringLiteral("file.txt");
    }
    Placed.append({kKeptSection, field, std::move(value)});
    ++KeptValues;
}

// A value asking for its group's label takes it: a label no value took is
// kept on its own at the end (KeepUnusedLabels).
TCardReader::TGroupLabel TCardReader::LabelOf(const TVCardProperty& p) const {
    const QByteArray key = LabelKey(p);
    if (key.isEmpty()) return TGroupLabel();
    labelsUsed_.insert(key);
    return labels_.value(key);
}

QString TCardReader::LabelTextOf(const TVCardProperty& p) const {
    const QByteArray key = LabelKey(p);
    if (key.isEmpty()) return QString();
    labelsUsed_.insert(key);
    return labelTexts_.value(key);
}

// The sort string of a property (4.0 SORT-AS, its items apart by ", "); empty without one.
QString TCardReader::SortAs(const TVCardProperty& p) const {
    QStringList items;
    for (const QByteArray& value : ParameterValues(p, "SORT-AS"))
        for (const QByteArray& item : value.split(','))
            if (const QString text = decode_(p, item).trimmed(); !text.isEmpty()) items << text;
    return items.join(QStringLiteral(", "));
}

QString TCardReader::StandardLabelName(const TVCardProperty& p, unsigned KindFlags) const {
    const QString text = LabelTextOf(p);
    const QString word = LabelWord(text);
    if (word == text.trimmed() || !LabelOf(p).Name.isEmpty()) return {};
    return TypeFlags(LabelOf(p).Types) & KindFlags ? QString() : word;
}

QByteArrayList TCardReader::TypesOf(const TVCardProperty& p) const { return p.Types + LabelOf(p).Types; }

// A date of the card, and its time of day (in the field of the date's name
// followed by " time"); text that is no date is kept beside it, in the field
// of the date's name followed by " text".
void TCardReader::AddDate(const TVCardProperty& p, quint8 standard, const QString& fieldName) {
    const std::optional<QString> date = DateText(p);
    if (!date) {
        if (const QString t = Text(&p).trimmed(); !t.isEmpty())
            Add(standard, TStandardValue{t, fieldName, QStringLiteral(" text")});
        return;
    }
    if (date->isEmpty()) return;
    Add(standard, *date, fieldName);
    Add(standard, TStandardValue{QString::fromLatin1(p.TimeValue()), fieldName, QStringLiteral(" time")});
}

// A file of the card: a picture that does not decode whole (cut short on its
// way, as the rest of a folded photo lost at broken line ends) is kept as it
// came, and said.
void TCardReader::AddFile(quint8 standard, const TVCardProperty& p, const QString& fieldName, const QString& fileType,
                          bool picture) {
    if (picture && !PictureDecodesWhole(p.Binary))
        errors_ += QStringLiteral("%1: the %2 on line %3 is no whole picture (%4 bytes); it was kept as it came; ")
                       .arg(place_, QString::fromLatin1(p.Name).toLower())
                       .arg(p.Line)
                       .arg(p.Binary.size());
    const QString name = (picture ? QStringLiteral("photo.") : QStringLiteral("file.")) + fileType;
    TStandardValue value{name, fieldName, {}, {}, 1, p.Binary, fileType};
    if (standard) Add(standard, std::move(value));
    else Keep(fieldName, std::move(value));
}

void TCardReader::AddRelation(const QString& relation, const QString& name) {
    const QString field = RelationName(relation);
    const quint8 standard = RelationStandard(field);
    Add(standard ? standard : quint8(SfSpouse), name, standard ? QString() : field);
    if (name.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive)) RelatedUids << name.mid(9).trimmed();
}

// An address of instant messaging under the name of its service: a known
// service's without its scheme, another's with it; one of no service is an
// IM address.
void TCardReader::AddMessaging(const QString& serviceName, QString address) {
    address = address.trimmed();
    if (address.isEmpty()) return;
    MessagingAddresses << address;
    const QString scheme = UriScheme(address);
    const TImService* service = serviceName.isEmpty() ? ServiceOfScheme(scheme) : ServiceNamed(serviceName);
    if (service) {
        if (!scheme.isEmpty()) address = address.mid(scheme.size() + 1);
        Add(SfIMAddress, address, QLatin1String(service->Name));
    } else {
        Add(SfIMAddress, address, serviceName);
    }
}

void TCardReader::ReadGroupValues(const QString& GroupName) {
    group_ = true;
    groupName_ = GroupName;
    Read({});
}

void TCardReader::Read(const std::function<TNameParts(const QString&)>& Splitter) {
    ReadNames();
    ReadDates();
    ReadAddresses();
    ReadPhones();
    ReadEmails();
    SettleName(Splitter);
    ReadWork();
    ReadRelations();
    ReadWebAndMessaging();
    ReadPersonal();
    ReadPositions();
    ReadPictures();
    ReadNotesAndCategories();
    ReadByTable();
    KeepUnusedLabels();
}

void TCardReader::KeepUnusedLabels() {
    for (qsizetype i = 0; i < card_.Properties.size(); ++i) {
        const TVCardProperty* label = &card_.Properties[i];
        if (label->Name != "X-ABLABEL") continue;
        const QString text = Text(label).trimmed();
        if (text.isEmpty()) continue;
        const QByteArray group = label->Group.toLower();
        if (labelsUsed_.contains(group.isEmpty() ? "\x01" + QByteArray::number(i - 1) : group)) continue;
        // Named after what it labels, where its group holds a value.
        QString field = QStringLiteral("Label");
        for (const TVCardProperty& p : card_.Properties)
            if (!group.isEmpty() && p.Group.toLower() == group && p.Name != "X-ABLABEL") {
                field = ReadableName(p) + QStringLiteral(" label");
                break;
            }
        Keep(field, {text});
    }
}

bool TCardReader::HasContent() const {
    if (!Notes.isEmpty() || !Categories.isEmpty() || !Placed.isEmpty() || !WorkPositions.isEmpty()) return true;
    if (!JoinPresent({Given, Family, Additional, Prefix}).isEmpty()) return true;
    return std::any_of(Values.cbegin(), Values.cend(), [](const QList<TStandardValue>& v) { return !v.isEmpty(); });
}

void TCardReader::ReadNames() {
    const QString fn = Text(card_.Find("FN")).trimmed();
    auto joinedItems = [&](const TVCardProperty& p, const QByteArrayList& items) {
        QStringList decoded;
        for (const QByteArray& item : items) decoded << decode_(p, item);
        return JoinPresent(decoded);
    };
    if (const TVCardProperty* n = card_.Find("N")) {
        const QList<QByteArrayList> parts = n->ComponentLists();
        auto part = [&](int i) { return i < parts.size() ? joinedItems(*n, parts[i]) : QString(); };
        Family = part(0);
        Given = part(1);
        Additional = part(2);
        Prefix = part(3);
        suffix_ = part(4);
        hasNameParts_ = !JoinPresent({Family, Given, Additional, Prefix, suffix_}).isEmpty();
    }
    // A group card's N and FN are the group's name, which its values go under.
    if (group_) {
        Family = Given = Additional = Prefix = suffix_ = QString();
        hasNameParts_ = false;
    }
    const TVCardProperty* org = card_.Find("ORG");
    if (org) OrgParts(*org, orgName_, divisions_);
    Name = group_ ? groupName_ : IsNoName(fn) ? JoinPresent({Given, Family}) : fn;
    if (IsNoName(Name)) Name.clear();
    // 4.0 says so in KIND, and one desktop address book in a property of its own.
    const TVCardProperty* kind = card_.Find("KIND");
    const TVCardProperty* showAs = card_.Find("X-ABSHOWAS");
    kindOrg_ = (kind && EqualsAsciiNoCase(kind->Text().trimmed(), "org")) ||
               (showAs && EqualsAsciiNoCase(showAs->Text().trimmed(), "COMPANY"));
    // A card whose formatted name is its organisation's is that company,
    // unless its N names a person: then it is a person of that company.
    IsCompany = group_ || kindOrg_ || (!orgName_.isEmpty() && Name == orgName_ && !hasNameParts_);
    // A company's card named only by its person's name is named by its organisation.
    if (kindOrg_ && !orgName_.isEmpty() &&
        (IsNoName(fn) || (hasNameParts_ && (fn == JoinPresent({Given, Family}) ||
                                            fn == JoinPresent({Prefix, Given, Additional, Family, suffix_})))))
        Name = orgName_;
    // The sort string of 4.0 (SORT-AS on N) where a sort string goes; that
    // of an organisation goes beside its name (ReadWork).
    if (const TVCardProperty* n = card_.Find("N"); n && !group_) Add(SfYomiFirstName, SortAs(*n), QStringLiteral("Sort as"));
    // A KIND of another meaning than a person, a company or a group is kept.
    if (kind && !kindOrg_) {
        const QByteArray k = kind->Text().trimmed();
        if (!k.isEmpty() && !EqualsAsciiNoCase(k, "individual") && !EqualsAsciiNoCase(k, "group"))
            Keep(QStringLiteral("Kind"), {Text(kind).trimmed()});
    }
}

void TCardReader::ReadDates() {
    for (const TVCardProperty* bday : card_.FindAll("BDAY")) AddDate(*bday, SfBirthday);
    for (const TPropertyRuleRow& row : PropertyRules()) {
        if (row.Rule != TPropertyRule::Date) continue;
        for (const TVCardProperty* p : card_.FindAll(row.Name)) AddDate(*p, row.Standard, QString::fromLatin1(row.Field));
    }
    // The desktop address book's dates, each named by the label of its group:
    // its standard anniversary, its "other" date, or a name of the user's own.
    for (const TVCardProperty* p : card_.FindAll("X-ABDATE")) {
        const QString label = LabelWord(LabelTextOf(*p));
        if (label.compare(QLatin1String("Anniversary"), Qt::CaseInsensitive) == 0) AddDate(*p, SfAnniversary);
        else AddDate(*p, SfAnniversary, label.isEmpty() ? QStringLiteral("Date") : label);
    }
}

// Every address, each in a section of its own: the first at home and the
// first at work where the template puts them, a second one of a kind in
// that section followed by its number ("Home 2"), an address of another
// kind or with a label of its own in a section named so ("Other", "Holiday
// home"), each with the template's names of the parts. A LABEL (the
// formatted text of an address) that says more than the address of its kind
// is kept beside it; one without an ADR of its kind is that address.
void TCardReader::ReadAddresses() {
    struct TAddress {
        TAddressKind Kind;
        QStringList Parts;   // post office box, extended address, street, city, region, postcode, country
        QString Label;       // the label that goes with it
        QString Position = {};   // its GEO parameter
        bool FromLabel = false;  // a LABEL without an ADR of its kind: the label is the address
    };
    QList<TAddress> addresses;
    const auto kindOf = [&](const TVCardProperty& p) {
        const unsigned flags = TypeFlags(TypesOf(p));
        TAddressKind kind{(flags & TfWork) != 0, LabelOf(p).Name};
        if (kind.Label.isEmpty() && (flags & TfOther) && !kind.Work) kind.Label = QStringLiteral("Other");
        return kind;
    };
    const auto sameKind = [](const TAddressKind& a, const TAddressKind& b) {
        return a.Work == b.Work && a.Label.compare(b.Label, Qt::CaseInsensitive) == 0;
    };
    for (const TVCardProperty* adr : card_.FindAll("ADR")) {
        TAddress address{kindOf(*adr), {}, {}};
        for (const QByteArray& part : AddressComponents(*adr)) address.Parts << WithCrLfLineEnds(decode_(*adr, part)).trimmed();
        while (address.Parts.size() < 7) address.Parts << QString();
        // 4.0 gives the formatted address in a parameter (its line breaks
        // written \n, as the standard's own example does), and its position.
        if (adr->HasParameter("LABEL")) {
            QByteArray label = adr->ParameterValue("LABEL");
            label.replace("\\n", "\n").replace("\\N", "\n");
            address.Label = WithCrLfLineEnds(decode_(*adr, label)).trimmed();
        }
        address.Position = decode_(*adr, adr->ParameterValue("GEO")).trimmed();
        addresses << address;
    }
    // Each LABEL goes with the first address of its kind that has none yet.
    for (const TVCardProperty* label : card_.FindAll("LABEL")) {
        const QString text = Text(label).trimmed();
        if (text.isEmpty()) continue;
        const TAddressKind kind = kindOf(*label);
        auto it = std::find_if(addresses.begin(), addresses.end(), [&](const TAddress& a) {
            return sameKind(a.Kind, kind) && a.Label.isEmpty();
        });
        if (it != addresses.end()) {
            it->Label = text;
            continue;
        }
        const TLabelAddress parts = AddressOfLabel(text);
        addresses << TAddress{kind, {{}, {}, parts.Street, parts.City, parts.Region, parts.Postcode, parts.Country}, text, {}, true};
    }

    int homes = 0, works = 0;
    QHash<QString, int> named;   // sections named by a label, by their name without letter case
    for (TAddress& address : addresses) {
        TStandardValue where;
        if (!address.Kind.Label.isEmpty()) {
            const int n = ++named[address.Kind.Label.toLower()];
            where.Section = n == 1 ? address.Kind.Label : address.Kind.Label + u' ' + QString::number(n);
        } else {
            where.Instance = ++(address.Kind.Work ? works : homes);
        }
        const bool work = address.Kind.Work;
        const quint8 standards[] = {
            quint8(work ? SfBusinessAddressPostOfficeBox : SfHomeAddressPostOfficeBox),
            quint8(work ? SfBusinessAddressUnit : SfHomeAddressUnit),
            quint8(work ? SfBusinessAddressStreet : SfHomeAddressStreet),
            quint8(work ? SfBusinessAddressCity : SfHomeAddressCity),
            quint8(work ? SfBusinessAddressState : SfHomeAddressState),
            quint8(work ? SfBusinessAddressPostalCode : SfHomeAddressPostalCode),
            quint8(work ? SfBusinessAddressCountry : SfHomeAddressCountry)};
        for (int i = 0; i < 7; ++i) {
            where.Text = address.Parts.value(i);
            Add(standards[i], where);
        }
        // Its position where the positions of its kind go.
        if (!address.Position.isEmpty()) {
            QString position = address.Position;
            TVCardProperty geo;
            geo.Value = address.Position.toUtf8();
            geo.Version = TVCardVersion::V40;
            if (const auto latLon = geo.GeoValue()) position = GeoText(latLon->first) + u',' + GeoText(latLon->second);
            if (work && address.Kind.Label.isEmpty()) {
                WorkPositions.append({position, where.Instance});
            } else {
                TStandardValue at = where;
                at.Text = position;
                Add(SfGeo, at);
            }
        }
        // The formatted text, where it says more than the parts, beside the street.
        if (address.Label.isEmpty() || address.FromLabel) continue;
        const QSet<QString> partWords = WordsOf(address.Parts.join(u' '));
        if (WordsOf(address.Label).subtract(partWords).isEmpty()) {
            ++LabelsRepeatingAddress;
            continue;
        }
        where.Text = address.Label;
        where.FieldName = QStringLiteral("Label");
        Add(standards[2], where);
    }
}

// Telephone numbers, each into one field: the kinds that name a line (fax,
// mobile, pager, car, video) before home and work, and a preferred number by
// its preference only when nothing else names it. A number no class takes is
// kept in the phone list, so that no number of the card is lost.
void TCardReader::ReadPhones() {
    struct TNumber {
        QString Number;
        unsigned Flags;
        QString FieldName;
        bool Taken = false;
    };
    QList<TNumber> numbers;
    for (const TVCardProperty* tel : card_.FindAll("TEL")) {
        QString number = Text(tel).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
        if (number.isEmpty()) continue;
        numbers.append({number, TypeFlags(TypesOf(*tel)) | (tel->IsPreferred() ? TfPref : 0u), LabelOf(*tel).Name});
        Numbers << number;
    }
    auto every = [&](quint8 standard, auto qualifies) {
        for (TNumber& t : numbers) {
            if (t.Taken || !qualifies(t.Flags)) continue;
            Add(standard, t.Number, t.FieldName);
            t.Taken = true;
        }
    };
    // Voice mail on a line (MSG) makes it no other kind of line.
    const unsigned businessOnly = TfWork | TfVoice | TfMsg, homeOnly = TfHome | TfVoice | TfMsg;
    every(SfPhoneList, [](unsigned f) { return (f & TfOther) != 0; });
    every(SfBusinessFaxNumber, [](unsigned f) { return (f & TfWork) && (f & TfFax); });
    every(SfHomeFaxNumber, [](unsigned f) { return (f & TfFax) && !(f & TfWork); });
    every(SfBusinessMobileTelephoneNumber, [](unsigned f) { return (f & TfWork) && (f & TfCell); });
    every(SfMobileTelephoneNumber, [](unsigned f) { return (f & TfCell) && !(f & TfWork); });
    every(SfPagerNumber, [](unsigned f) { return (f & TfPager) != 0; });
    every(SfCarTelephoneNumber, [](unsigned f) { return (f & TfCar) != 0; });
    every(SfVideoPhone, [](unsigned f) { return (f & TfVideo) != 0; });
    every(SfBusinessTelephoneNumber, [&](unsigned f) { return (f & TfWork) && (f & ~businessOnly) == 0; });
    every(SfHomeTelephoneNumber, [&](unsigned f) { return !(f & TfWork) && (f & ~homeOnly) == 0; });
    // A main number (TYPE=MAIN) is the main number, as the label "Main" says.
    every(SfCompanyMainTelephoneNumber, [](unsigned f) { return (f & TfMain) || ((f & TfWork) && (f & TfPref)); });
    every(SfPrimaryTelephoneNumber, [](unsigned f) { return (f & TfPref) && !(f & TfWork); });
    for (const TNumber& t : numbers)
        if (!t.Taken) Add(SfPhoneList, t.Number, t.FieldName);
}

// E-mail addresses by their type: work, home, or the personal list; a label
// of the user's own names the field.
void TCardReader::ReadEmails() {
    for (const TVCardProperty* email : card_.FindAll("EMAIL")) {
        const QString address = Text(email).trimmed();
        const unsigned flags = TypeFlags(TypesOf(*email));
        // A label of the user's own names it, and so does a standard label
        // that says no kind of address (_$!<Other>!$_).
        QString field = LabelOf(*email).Name;
        if (field.isEmpty()) field = StandardLabelName(*email, TfHome | TfWork);
        if (email->HasType("TLX")) Add(SfTelexNumber, address, field);
        else if (flags & TfWork) Add(SfEmail2Address, address, field);
        else if (flags & TfHome) Add(SfEmail1Address, address, field);
        // An X.400 address is an address as any other.
        else Add(SfEmailList, address, field.isEmpty() && email->HasType("X400") ? QStringLiteral("X.400") : field);
        if (!address.isEmpty() && !email->HasType("TLX") && !email->HasType("X400")) Emails << address;
    }
}

void TCardReader::SettleName(const std::function<TNameParts(const QString&)>& splitter) {
    if (Name.isEmpty()) {
        // Named after its other data rather than dropped with them: a card
        // with only an organisation is that company. A card with none of
        // them stays without a name, which the book makes.
        NamedAfter = NameFromOtherData(orgName_, Emails, Numbers);
        Name = NamedAfter.Name;
        if (NamedAfter.FromOrganisation()) IsCompany = true;
        else if (!Name.isEmpty()) errors_ += NamedAfterNote(place_, NamedAfter);
    } else if (!IsCompany && !hasNameParts_ && !LooksLikeEmailAddress(Name) && !LooksLikePhoneNumber(Name)) {
        // A formatted name alone (3.0 cards of some programs write no N, web
        // mail an N whose parts are all empty) is split as a person's full
        // name is; a name that is an e-mail address or a number (a card named
        // after its other data), or the name the book gives a contact
        // without one ("No name 2"), has no parts.
        static const QRegularExpression kMadeName(QStringLiteral("^No name \\d+( \\(\\d+\\))?$"));
        if (!kMadeName.match(Name).hasMatch()) {
            const TNameParts parts =
                splitter ? splitter(Name) : SplitPersonName(Name, {}, TNameSplitRules{}).value_or(TNameParts());
            Given = parts.GivenName;
            Family = parts.Surname;
            Additional = parts.MidName;
        }
    }
    // A company has no name parts of its own: the person its N names is
    // the company's contact person, kept whole.
    if (IsCompany && hasNameParts_) {
        const QString parts[] = {Family, Given, Additional, Prefix, suffix_};
        for (int i = 0; i < 5; ++i)
            if (!parts[i].isEmpty()) Placed.append({kContactPersonSection, ContactPersonFields()[i], {parts[i]}});
        Family.clear();
        Given.clear();
        Additional.clear();
        Prefix.clear();
        suffix_.clear();
    }
}

// The organisations with their units, the job titles and the roles: the
// first of each where the template puts it, the second of each in that
// section followed by " 2", and so on, so that each organisation stays with
// its title. A company's card is its organisation, unless the organisation
// is another name than the company's (FN "ABC Marketing", ORG "ABC, Inc.").
void TCardReader::ReadWork() {
    const QList<const TVCardProperty*> orgs = card_.FindAll("ORG"), titles = card_.FindAll("TITLE"),
                                       roles = card_.FindAll("ROLE");
    const qsizetype jobs = std::max({orgs.size(), titles.size(), roles.size()});
    for (qsizetype i = 0; i < jobs; ++i) {
        const int instance = int(i) + 1;
        QString organisation;
        QStringList units;
        if (i == 0) {
            organisation = IsCompany && orgName_ == Name ? QString() : orgName_;
            units = divisions_;
        } else if (i < orgs.size()) {
            OrgParts(*orgs[i], organisation, units);
        }
        Add(SfCompanyName, TStandardValue{organisation, {}, {}, {}, instance});
        if (i < orgs.size()) Add(SfCompanyName, TStandardValue{SortAs(*orgs[i]), QStringLiteral("Sort as"), {}, {}, instance});
        if (!units.isEmpty()) Add(SfDepartment, TStandardValue{ListText(units), {}, {}, {}, instance});
        if (i < titles.size()) Add(SfJobTitle, TStandardValue{Text(titles[i]).trimmed(), {}, {}, {}, instance});
        if (i < roles.size()) Add(SfRole, TStandardValue{Text(roles[i]).trimmed(), {}, {}, {}, instance});
    }
    QStringList nicknames;
    for (const TVCardProperty* nick : card_.FindAll("NICKNAME"))
        for (const QByteArray& item : nick->ListItems())
            if (const QString n = decode_(*nick, item).trimmed(); !n.isEmpty()) nicknames << n;
    // Phones of one maker keep the nickname in a property of their own, its
    // kind by number (1 the nickname, 0 the user's own word); a name of
    // another kind goes where the nickname goes, under that kind.
    QList<std::pair<QString, QString>> otherNames;
    for (const TVCardProperty* custom : card_.FindAll("X-ANDROID-CUSTOM")) {
        static const char* const kKinds[] = {nullptr, nullptr, "Other name", "Maiden name", "Short name", "Initials"};
        const QByteArrayList parts = custom->Components();
        if (parts.size() < 2 || parts[0] != "vnd.android.cursor.item/nickname") continue;
        const QString n = decode_(*custom, parts[1]).trimmed();
        const int kind = parts.value(2).trimmed().toInt();
        const QString label = kind > 1 && kind < int(std::size(kKinds)) ? QLatin1String(kKinds[kind])
                              : kind == 0                                ? decode_(*custom, parts.value(3)).trimmed()
                                                                         : QString();
        if (n.isEmpty()) continue;
        if (label.isEmpty()) nicknames << n;
        else otherNames.append({label, n});
    }
    if (!nicknames.isEmpty()) Add(SfNickName, ListText(nicknames));
    for (const auto& [label, n] : std::as_const(otherNames)) Add(SfNickName, n, label);
    Add(SfSuffix, suffix_);
}

// The names of related people, each under its relation: 4.0's RELATED (its
// types are the relation: the first that names one, the others after it,
// "Spouse, Contact"), the desktop address book's labelled X-ABRELATEDNAMES,
// a phone maker's X-ANDROID-CUSTOM relations, and the properties of mail
// programs in the table. Spouse, manager, assistant and child go where the
// template puts them; the other relations where the spouse goes, under their
// own name. A RELATED that names a card by its UID (urn:uuid:...) is kept as
// it stands, and that card keeps its UID.
void TCardReader::ReadRelations() {
    for (const TVCardProperty& p : card_.Properties) {
        if (p.Name == "RELATED") {
            QStringList types;
            for (const QByteArray& type : p.Types)
                if (!EqualsAsciiNoCase(type, "PREF")) types << QString::fromLatin1(type).toLower();
            // "contact" says only that the person is one of the user's contacts.
            const auto relation = std::find_if(types.begin(), types.end(), [](const QString& t) { return t != QLatin1String("contact"); });
            if (relation != types.end()) std::rotate(types.begin(), relation, relation + 1);
            for (QString& t : types) t = RelationName(t);
            const QString name = Text(&p).trimmed();
            if (types.size() <= 1) {
                AddRelation(types.value(0), name);
            } else {
                const quint8 standard = RelationStandard(types.first());
                Add(standard ? standard : quint8(SfSpouse), name, types.join(QStringLiteral(", ")));
                if (name.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive)) RelatedUids << name.mid(9).trimmed();
            }
        } else if (p.Name == "X-ABRELATEDNAMES") {
            AddRelation(LabelWord(LabelTextOf(p)), Text(&p).trimmed());
        } else if (p.Name == "X-ANDROID-CUSTOM") {
            // One phone maker's: the name, the relation's number and, for
            // number 0, the user's own word.
            static const char* const kAndroid[] = {nullptr,  "Assistant", "Brother", "Child",       "Domestic partner",
                                                   "Father", "Friend",    "Manager", "Mother",      "Parent",
                                                   "Partner", "Referred by", "Relative", "Sister", "Spouse"};
            // A row of the name alone (no number) is a relation of no kind.
            const QByteArrayList parts = p.Components();
            if (parts.size() < 2 || parts[0] != "vnd.android.cursor.item/relation") continue;
            const int number = parts.value(2).trimmed().toInt();
            const QString relation = number > 0 && number < int(std::size(kAndroid)) ? QLatin1String(kAndroid[number])
                                                                                    : decode_(p, parts.value(3)).trimmed();
            AddRelation(relation, decode_(p, parts[1]).trimmed());
        } else if (const TPropertyRuleRow* row = PropertyRuleOf(p.Name); row && row->Rule == TPropertyRule::Relation) {
            AddRelation(QString::fromLatin1(row->Field), Text(&p).trimmed());
        }
    }
}

// Web pages by their kind: those typed HOME are home pages, those typed
// WORK business pages, the others (and the pages of the table's properties:
// social networks, blogs) web pages of no kind, each under the label of its
// group where it has one of the user's own. Then the addresses of instant
// messaging, each under the name of its service.
void TCardReader::ReadWebAndMessaging() {
    for (const TVCardProperty* url : card_.FindAll("URL")) {
        const unsigned flags = TypeFlags(TypesOf(*url));
        QString field = LabelOf(*url).Name;
        if (const QString standard = StandardLabelName(*url, TfHome | TfWork);
            field.isEmpty() && standard.compare(QLatin1String("HomePage"), Qt::CaseInsensitive) != 0)
            field = standard;
        Add(flags & TfWork ? SfBusinessHomePage : flags & TfHome ? SfPersonalHomePage : SfWebList, Text(url).trimmed(), field);
    }
    for (const TPropertyRuleRow& row : PropertyRules()) {
        if (row.Rule != TPropertyRule::WebPage) continue;
        for (const TVCardProperty* p : card_.FindAll(row.Name)) {
            // A social network's page under the network's name ("Twitter profile").
            QString field = QString::fromLatin1(row.Field);
            if (p->Name == "X-SOCIALPROFILE" && !p->Types.isEmpty() && !EqualsAsciiNoCase(p->Types.first(), "PREF")) {
                field = QString::fromLatin1(p->Types.first()).toLower() + QStringLiteral(" profile");
                field[0] = field[0].toUpper();
            }
            Add(SfWebList, Text(p).trimmed(), field);
        }
    }

    for (const TVCardProperty& p : card_.Properties) {
        if (p.Name == "IMPP") {
            // The service its X-SERVICE-TYPE or its group's label names (the
            // standard label "Other" too), else that of its scheme.
            QString service = Decoded(p, p.ParameterValue("X-SERVICE-TYPE")).trimmed();
            if (service.isEmpty()) service = LabelOf(p).Name;
            if (service.isEmpty() && LabelWord(LabelTextOf(p)).compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0)
                service = QStringLiteral("Other");
            AddMessaging(service, Text(&p));
        } else if (const TPropertyRuleRow* row = PropertyRuleOf(p.Name); row && row->Rule == TPropertyRule::Messaging) {
            AddMessaging(QString::fromLatin1(row->Field), Text(&p));
        }
    }
}

// The person's other values: gender, the table's texts (languages, time
// zones, phonetic names, free/busy and calendar addresses), keys.
void TCardReader::ReadPersonal() {
    for (const TVCardProperty* gender : card_.FindAll("GENDER")) {
        // 4.0: a sex (M, F, O, N, U) and the person's own words for the gender.
        static const std::pair<const char*, const char*> kSexes[] = {
            {"M", "Male"}, {"F", "Female"}, {"O", "Other"}, {"N", "None"}, {"U", "Unknown"}};
        const QByteArrayList parts = gender->Components();
        QString sex = parts.isEmpty() ? QString() : decode_(*gender, parts[0]).trimmed();
        for (const auto& [letter, word] : kSexes)
            if (sex.compare(QLatin1String(letter), Qt::CaseInsensitive) == 0) sex = QLatin1String(word);
        const QString identity = parts.size() > 1 ? decode_(*gender, parts[1]).trimmed() : QString();
        Add(SfGender, sex.isEmpty() ? identity : identity.isEmpty() ? sex : sex + QStringLiteral(" (") + identity + u')');
    }
    for (const TVCardProperty* gender : card_.FindAll("X-GENDER")) Add(SfGender, Text(gender).trimmed());
    // The address book of one desktop system: 1 female, 2 male.
    for (const TVCardProperty* gender : card_.FindAll("X-WAB-GENDER")) {
        const QString code = Text(gender).trimmed();
        Add(SfGender, code == u'1' ? QStringLiteral("Female") : code == u'2' ? QStringLiteral("Male") : code);
    }
    for (const TPropertyRuleRow& row : PropertyRules()) {
        if (row.Rule != TPropertyRule::Text) continue;
        for (const TVCardProperty* p : card_.FindAll(row.Name)) Add(row.Standard, Text(p).trimmed(), QString::fromLatin1(row.Field));
    }
    // A key by its address or as its text; a binary key, and a text longer
    // than a field holds, as a file.
    for (const TVCardProperty* key : card_.FindAll("KEY")) {
        if (key->HasBinary) {
            AddFile(SfUserCertificate, *key, {}, KeyFileType(*key), false);
            continue;
        }
        const QString text = Text(key).trimmed();
        if (text.size() <= kFieldValueChars) {
            Add(SfUserCertificate, text);
            continue;
        }
        TVCardProperty asFile = *key;
        asFile.Binary = text.toUtf8();
        AddFile(SfUserCertificate, asFile, {}, QStringLiteral("asc"), false);
    }
}

// Every position, latitude first; one typed WORK goes with the business address.
void TCardReader::ReadPositions() {
    for (const TVCardProperty* geo : card_.FindAll("GEO")) {
        const auto position = geo->GeoValue();
        if (!position) {
            // A position the card writes in a form of its own is kept as it stands.
            if (const QString text = Text(geo).trimmed(); !text.isEmpty()) Add(SfGeo, text);
            continue;
        }
        if (position->first == 0 && position->second == 0) continue;
        const QString text = GeoText(position->first) + u',' + GeoText(position->second);
        if (TypeFlags(TypesOf(*geo)) & TfWork) WorkPositions.append({text});
        else Add(SfGeo, text, LabelOf(*geo).Name);
    }
}

// Every photo, and the logos under a field of their own where the photo goes:
// one given by its address as that address, one held in the card as a file.
void TCardReader::ReadPictures() {
    for (const TVCardProperty& p : card_.Properties) {
        if (p.Name != "PHOTO" && p.Name != "LOGO") continue;
        const QString field = p.Name == "LOGO" ? QStringLiteral("Logo") : QString();
        if (p.IsReference()) Add(SfPhoto, Text(&p).trimmed(), field);
        else if (p.HasBinary && !p.Binary.isEmpty()) AddFile(SfPhoto, p, field, PhotoFileType(p), true);
        // Neither an address nor a picture (a name, a path): kept as it stands.
        else if (p.Encoding != TVCardEncoding::Base64) Add(SfPhoto, Text(&p).trimmed(), field);
    }
}

// The notes of every NOTE, one after the other on lines of their own; the
// categories, made when missing ("/" in one names a category under another,
// as the book's paths do; a 2.1 card may separate them by ";").
void TCardReader::ReadNotesAndCategories() {
    QStringList notes;
    for (const TVCardProperty* note : card_.FindAll("NOTE"))
        if (const QString body = Text(note); !body.isEmpty()) notes << body;
    Notes = notes.join(QStringLiteral("\r\n"));
    for (const TVCardProperty* p : card_.FindAll("CATEGORIES")) {
        QByteArrayList items = p->ListItems();
        if (p->Version == TVCardVersion::V21 && items.size() == 1 && !p->Value.contains(',')) items = p->Components();
        for (const QByteArray& item : items)
            if (const QString c = decode_(*p, item).trimmed(); !c.isEmpty() && !Categories.contains(c)) Categories << c;
    }
}

// What no family read: the bookkeeping is named, the files of the table kept,
// the fields of our own export put back, every other property kept by its name.
void TCardReader::ReadByTable() {
    for (const TVCardProperty& p : card_.Properties) {
        const TPropertyRuleRow* row = PropertyRuleOf(p.Name);
        if (p.Name == "UID") {
            if (const QString uid = Text(&p).trimmed(); !uid.isEmpty()) Uids << uid;
        } else if (p.Name == "X-ANDROID-CUSTOM") {
            ReadAndroidCustom(p);
        } else if ((p.Name == "FN" || p.Name == "N") && &p != card_.Find(p.Name)) {
            // A second name of the card.
            QStringList parts;
            for (const QByteArray& part : p.Components()) parts << decode_(p, part);
            if (const QString text = JoinPresent(parts); !text.isEmpty() && text != Name)
                Keep(p.Name == "FN" ? QStringLiteral("Formatted name") : QStringLiteral("Name"), {text});
        } else if (p.Name == "MEMBER" || p.Name == "X-ADDRESSBOOKSERVER-MEMBER") {
            // A member of no group: this card is none.
            if (!group_) Keep(QStringLiteral("Member"), {Text(&p).trimmed()});
        } else if (p.Name == "X-VELMORA-FIELD") {
            ReadOwnField(p);
        } else if (p.Name == "AGENT" && Text(&p).trimmed().startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive)) {
            // Another person's card written as this one's value: a card of its own.
            HeldCards << Text(&p).trimmed().toUtf8();
        } else if (!row) {
            ReadUnknown(p);
        } else if (row->Rule == TPropertyRule::Bookkeeping) {
            Bookkeeping.insert(p.Name);
        } else if (p.Name == "SOUND" && !p.HasBinary && p.HasType("X-IRMC-N")) {
            // Japanese phones write the reading of the name here, in N's parts.
            const QList<QByteArray> parts = p.Components();
            Add(SfYomiLastName, decode_(p, parts.value(0)).trimmed());
            Add(SfYomiFirstName, decode_(p, parts.value(1)).trimmed());
            QStringList rest;
            for (qsizetype i = 2; i < parts.size(); ++i) rest << decode_(p, parts[i]).trimmed();
            if (const QString more = JoinPresent(rest); !more.isEmpty()) Keep(QStringLiteral("Phonetic name, more"), {more});
        } else if (row->Rule == TPropertyRule::File) {
            const QString field = QString::fromLatin1(row->Field);
            if (p.HasBinary && !p.Binary.isEmpty()) AddFile(row->Standard, p, field, FileTypeOf(p, QStringLiteral("bin")), false);
            else if (row->Standard) Add(row->Standard, Text(&p).trimmed(), field);
            else Keep(field, {Text(&p).trimmed()});
        }
    }
}

// A field our own export wrote under its section and name (a field no other
// line of the card holds): item1.X-VELMORA-FIELD, item1.X-VELMORA-SECTION,
// item1.X-ABLabel.
void TCardReader::ReadOwnField(const TVCardProperty& p) {
    QString section, field = LabelTextOf(p);
    if (!p.Group.isEmpty())
        for (const TVCardProperty& other : card_.Properties)
            if (other.Name == "X-VELMORA-SECTION" && other.Group.compare(p.Group, Qt::CaseInsensitive) == 0)
                section = Text(&other).trimmed();
    if (section.isEmpty()) section = kKeptSection;
    if (field.isEmpty()) field = QStringLiteral("Value");
    TStandardValue value;
    if (p.HasBinary && !p.Binary.isEmpty()) {
        value.FileType = FileTypeOf(p, QStringLiteral("bin"));
        value.Text = QStringLiteral("file.") + value.FileType;
        value.Binary = p.Binary;
    } else {
        value.Text = Text(&p);
    }
    if (!value.Text.isEmpty()) Placed.append({section, field, std::move(value)});
}

// A phone maker's rows of its own kinds: its nickname and relations are read
// with their families; its dates (1 anniversary, 3 birthday, 2 and 0 others
// under their label) go where dates go; any other kind is kept under the
// kind's name, its values in order.
void TCardReader::ReadAndroidCustom(const TVCardProperty& p) {
    const QByteArrayList parts = p.Components();
    const QByteArray kind = parts.value(0);
    QString name = QString::fromLatin1(kind.mid(kind.lastIndexOf('/') + 1)).replace(u'_', u' ');
    if (name.isEmpty()) name = QStringLiteral("Android");
    name[0] = name[0].toUpper();
    const auto part = [&](qsizetype i) { return decode_(p, parts.value(i)).trimmed(); };
    // The phone's own kinds: the value, the number of its kind and, for
    // number 0, the user's word for it. Nicknames and relations are read with
    // their families, dates here; whatever else such a row holds is kept.
    if (kind == "vnd.android.cursor.item/nickname" || kind == "vnd.android.cursor.item/relation" ||
        kind == "vnd.android.cursor.item/contact_event") {
        const int type = part(2).toInt();
        bool labelTaken = type == 0;   // the kind's word: for the user's own kind of nickname or relation
        if (kind == "vnd.android.cursor.item/relation") labelTaken = type <= 0 || type > 14;
        if (kind == "vnd.android.cursor.item/contact_event" && parts.size() >= 2) {
            TVCardProperty date = p;
            date.Value = parts[1];
            labelTaken = type != 3 && type != 1;
            if (type == 3) AddDate(date, SfBirthday);
            else if (type == 1) AddDate(date, SfAnniversary);
            else AddDate(date, SfAnniversary, part(3).isEmpty() ? QStringLiteral("Other") : part(3));
        }
        QStringList rest;
        for (qsizetype i = labelTaken ? 4 : 3; i < parts.size(); ++i)
            if (!part(i).isEmpty()) rest << part(i);
        if (!rest.isEmpty()) Keep(name + QStringLiteral(" (more)"), {rest.join(QStringLiteral("; "))});
        return;
    }
    // A row of another kind (an application's own): every value it holds, in order.
    QStringList values;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!part(i).isEmpty()) values << part(i);
    Keep(name, {values.join(QStringLiteral("; "))});
}

void TCardReader::ReadUnknown(const TVCardProperty& p) {
    // One desktop program's older messaging lines: X-messaging/xmpp-All, its
    // addresses apart by U+E000.
    static const QRegularExpression kMessaging(QStringLiteral("^X-MESSAGING/([^/]+?)(-ALL)?$"));
    if (const QRegularExpressionMatch m = kMessaging.match(QString::fromLatin1(p.Name)); m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        const TImService* service = ServiceOfScheme(scheme);
        if (!service) service = ServiceNamed(scheme);
        QString name = service ? QLatin1String(service->Name) : QString();
        if (name.isEmpty()) {
            name = m.captured(1).toLower();
            name[0] = name[0].toUpper();
        }
        for (const QString& address : Text(&p).split(QChar(0xE000), Qt::SkipEmptyParts)) {
            MessagingAddresses << address.trimmed();
            Add(SfIMAddress, address.trimmed(), name);
        }
        return;
    }
    // The name: the label of the property's group when it is the user's own,
    // else the property's name made readable.
    QString name = LabelOf(p).Name;
    if (name.isEmpty()) name = ReadableName(p);
    // Its parameters stay with it, so that two values told apart by them
    // (TYPE=work, TYPE=home) stay apart: "Foo (work)", "Foo (home)".
    const QString named = name + ParametersText(p, [this](const TVCardProperty& q, const QByteArray& b) { return decode_(q, b); });
    if (p.HasBinary && !p.Binary.isEmpty()) {
        AddFile(0, p, named, FileTypeOf(p, QStringLiteral("bin")), false);
        return;
    }
    const QString text = Text(&p).trimmed();
    if (text.isEmpty()) return;
    // The meanings a name can say that the book has a place for.
    const QString word = ServiceKey(name);
    if (IsRelationWord(name)) return AddRelation(name, text);
    if (word == QLatin1String("anniversary")) return AddDate(p, SfAnniversary);
    if (EqualsAsciiNoCase(p.ParameterValue("VALUE"), "date") || (NamesADay(name) && DateText(p) && !DateText(p)->isEmpty()))
        return AddDate(p, SfAnniversary, named);
    if (word == QLatin1String("profession")) return Add(SfProfession, text);
    if (word == QLatin1String("office")) return Add(SfOfficeLocation, text);
    if (word == QLatin1String("department")) return Add(SfDepartment, text);
    if (word == QLatin1String("im") || word == QLatin1String("imaddress")) return AddMessaging({}, text);
    if (word == QLatin1String("blog") || word == QLatin1String("blogfeed")) return Add(SfWebList, text, QStringLiteral("Blog"));
    Keep(named, {Text(&p)});
}
