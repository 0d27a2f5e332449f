#include "vcard/ComImportVCard.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "data/NameSplit.h"
#include "settings/FieldVocabulary.h"
#include "data/IntfContactSink.h"
#include "xml/XmlToContacts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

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

// The group label of a property (item2.TEL with item2.X-ABLabel): the type
// words a standard label stands for ("_$!<HomeFAX>!$_"), or else the label
// itself, which becomes the name of the field (or of an address's section).
struct TGroupLabel {
    QByteArrayList Types;
    QString Name;
};

// The word inside a standard label ("_$!<Spouse>!$_" gives Spouse); the text
// itself for a label of the user's own.
QString LabelWord(const QString& label) {
    const QString text = label.trimmed();
    if (text.startsWith(QLatin1String("_$!<")) && text.endsWith(QLatin1String(">!$_")) && text.size() > 8)
        return text.mid(4, text.size() - 8);
    return text;
}

TGroupLabel LabelMeaning(const QString& label) {
    // The desktop address book's home page is a web page of no kind.
    static const std::pair<const char*, QByteArrayList> kStandard[] = {
        {"Mobile", {"CELL"}},        {"iPhone", {"CELL"}},          {"Home", {"HOME"}},
        {"Work", {"WORK"}},          {"Main", {"MAIN"}},            {"HomeFAX", {"HOME", "FAX"}},
        {"WorkFAX", {"WORK", "FAX"}}, {"OtherFAX", {"FAX"}},        {"Pager", {"PAGER"}},
        {"Other", {"OTHER"}},        {"HomePage", {}},
    };
    const QString text = label.trimmed();
    const QString inner = LabelWord(text);
    if (inner == text) return {{}, text};
    for (const auto& [word, types] : kStandard)
        if (inner.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return {types, {}};
    return {{}, inner};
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

// The services of instant messaging: the name of the field an address goes
// under, the property of its own that some writers give it, and the schemes
// of its addresses (IMPP:xmpp:jane@example.org). An address of a service of
// this table is kept without its scheme.
struct TImService {
    const char* Name;
    QList<QByteArray> Properties;
    QStringList Schemes;
};

const QList<TImService>& ImServices() {
    static const QList<TImService> kServices = {
        {"AIM", {"X-AIM"}, {"aim"}},
        {"Jabber", {"X-JABBER"}, {"xmpp", "jabber"}},
        {"ICQ", {"X-ICQ"}, {"icq"}},
        {"MSN", {"X-MSN"}, {"msnim", "msn"}},
        {"Yahoo", {"X-YAHOO"}, {"ymsgr", "yahoo"}},
        {"QQ", {"X-QQ"}, {"qq"}},
        {"Gadu-Gadu", {"X-GADUGADU"}, {"gg", "gadugadu"}},
        {"Google Talk", {"X-GOOGLE-TALK", "X-GTALK"}, {"gtalk", "googletalk"}},
        {"Twitter", {"X-TWITTER"}, {"twitter"}},
        {"GroupWise", {"X-GROUPWISE"}, {"groupwise"}},
        {"Matrix", {"X-MATRIX"}, {"matrix"}},
        // The Skype action works on the field named so.
        {"Skype", {"X-SKYPE", "X-SKYPE-USERNAME"}, {"skype", "callto"}},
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

const TImService* ServiceOfProperty(QByteArrayView name) {
    for (const TImService& s : ImServices())
        for (const QByteArray& p : s.Properties)
            if (p == name) return &s;
    return nullptr;
}

// The scheme of an address written as a URI ("xmpp" of xmpp:jane@example.org); empty without.
QString SchemeOf(const QString& address) {
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):\\S"));
    const QRegularExpressionMatch m = kScheme.match(address);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsInstantMessaging(QByteArrayView name) {
    return name == "IMPP" || name == "X-MS-IMADDRESS" || ServiceOfProperty(name) != nullptr;
}

// Properties that name a person related to the contact, with the relation.
const std::pair<const char*, const char*> kRelationProperties[] = {
    {"X-EVOLUTION-SPOUSE", "Spouse"},      {"X-EVOLUTION-MANAGER", "Manager"}, {"X-EVOLUTION-ASSISTANT", "Assistant"},
    {"X-MS-SPOUSE", "Spouse"},             {"X-MS-MANAGER", "Manager"},        {"X-MS-ASSISTANT", "Assistant"},
    {"X-SPOUSE", "Spouse"},                {"X-MANAGER", "Manager"},           {"X-ASSISTANT", "Assistant"},
    {"X-KADDRESSBOOK-X-SPOUSESNAME", "Spouse"}, {"X-KADDRESSBOOK-X-MANAGERSNAME", "Manager"},
    {"X-KADDRESSBOOK-X-ASSISTANTSNAME", "Assistant"},
};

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

QString CardPlace(const QString& Label, const TVCard& Card) {
    return QStringLiteral("%1: card %2 (line %3)").arg(Label).arg(Card.Number).arg(Card.FirstLine);
}

using TDecode = std::function<QString(const TVCardProperty&, const QByteArray&)>;

// A value of a standard property. It goes into the template's field of that
// property, unless it names a field (a group label, a service) or a section
// (a labelled address) of its own; the second and later of a kind (a second
// home address, organisation or job title) go into the template's section
// followed by their number ("Home 2", "Work 2").
struct TStandardValue {
    QString Text;
    QString FieldName = {};     // instead of the template's field name
    QString FieldSuffix = {};   // after the field's name: the time of a date goes to "Birthday time"
    QString Section = {};       // instead of the template's section
    int Instance = 1;
    // A file (an embedded photo, a binary key) that travels in the document,
    // with its extension; Text is then a name for it until it is stored.
    QByteArray Binary = {};
    QString FileType = {};
};

// Takes one card apart, family by family of its properties, into the values
// of the standard properties and the contact's own attributes.
class TCardReader {
public:
    TCardReader(const TVCard& card, TDecode decode, const QString& place, QString& errors)
        : card_(card), decode_(std::move(decode)), place_(place), errors_(errors) {
        // The labels of the card's groups: the types a standard label stands
        // for count for every property of the group; a label of the user's
        // own names the field of a telephone number or a date, or the
        // section of an address.
        for (const TVCardProperty* label : card_.FindAll("X-ABLABEL")) {
            if (label->Group.isEmpty()) continue;
            const QString text = Text(label);
            labels_.insert(label->Group.toLower(), LabelMeaning(text));
            labelTexts_.insert(label->Group.toLower(), text.trimmed());
        }
    }

    void ReadNames();
    void ReadDates();
    void ReadAddresses();
    void ReadPhones();
    void ReadEmails();
    // Settles the name of a card that gives none, and the name parts of one
    // that gives only a formatted name; false when the card is left out.
    bool SettleName(const std::function<TNameParts(const QString&)>& splitter);
    void ReadWork();
    void ReadRelations();
    void ReadWebAndMessaging();
    void ReadPersonal();
    void ReadPositions();
    void ReadPictures();

    QString Name, Given, Family, Additional, Prefix;
    bool IsCompany = false;
    std::array<QList<TStandardValue>, StandardFieldCount> Values;
    // Positions typed WORK, which go where the business address goes.
    QStringList WorkPositions;
    QStringList Emails, Numbers;

    QString Text(const TVCardProperty* p) const { return p ? WithCrLfLineEnds(decode_(*p, p->Text())) : QString(); }
    QString Decoded(const TVCardProperty& p, const QByteArray& bytes) const { return decode_(p, bytes); }

private:
    // An ORG's organisation (its first part) and its units, the empty ones left out.
    void OrgParts(const TVCardProperty& org, QString& organisation, QStringList& units) const {
        const QByteArrayList parts = org.Components();
        for (int i = 0; i < parts.size(); ++i) {
            const QString part = WithCrLfLineEnds(decode_(org, parts[i])).trimmed();
            if (i == 0) organisation = part;
            else if (!part.isEmpty()) units << part;
        }
    }
    void Add(quint8 standard, TStandardValue value) {
        if (!value.Text.isEmpty()) Values[standard].append(std::move(value));
    }
    void Add(quint8 standard, const QString& value, const QString& fieldName = QString()) {
        Add(standard, TStandardValue{value, fieldName});
    }
    TGroupLabel LabelOf(const TVCardProperty& p) const {
        return p.Group.isEmpty() ? TGroupLabel() : labels_.value(p.Group.toLower());
    }
    QString LabelTextOf(const TVCardProperty& p) const {
        return p.Group.isEmpty() ? QString() : labelTexts_.value(p.Group.toLower());
    }
    QByteArrayList TypesOf(const TVCardProperty& p) const { return p.Types + LabelOf(p).Types; }
    // A date of the card, and its time of day (in the field of the date's
    // name followed by " time"), or a note that it could not be read.
    void AddDate(const TVCardProperty& p, const char* what, quint8 standard, const QString& fieldName = QString()) {
        const std::optional<QString> date = DateText(p);
        if (!date) {
            if (const QString t = Text(&p).trimmed(); !t.isEmpty())
                errors_ += QStringLiteral("%1: the %2 \"%3\" could not be read; ").arg(place_, QLatin1String(what), QuotedValue(t, 60));
            return;
        }
        if (date->isEmpty()) return;
        Add(standard, *date, fieldName);
        Add(standard, TStandardValue{QString::fromLatin1(p.TimeValue()), fieldName, QStringLiteral(" time")});
    }
    // A file of the card: a picture that does not decode whole (cut short on
    // its way, as the rest of a folded photo lost at broken line ends) is
    // kept as it came, and said.
    void AddFile(quint8 standard, const TVCardProperty& p, const QString& fieldName, const QString& fileType, bool picture) {
        if (picture && !PictureDecodesWhole(p.Binary))
            errors_ += QStringLiteral("%1: the %2 on line %3 is no whole picture (%4 bytes); it was kept as it came; ")
                           .arg(place_, QString::fromLatin1(p.Name).toLower())
                           .arg(p.Line)
                           .arg(p.Binary.size());
        const QString name = (picture ? QStringLiteral("photo.") : QStringLiteral("file.")) + fileType;
        Add(standard, TStandardValue{name, fieldName, {}, {}, 1, p.Binary, fileType});
    }

    const TVCard& card_;
    TDecode decode_;
    const QString& place_;
    QString& errors_;
    QHash<QByteArray, TGroupLabel> labels_;
    QHash<QByteArray, QString> labelTexts_;
    QString orgName_, suffix_;
    QStringList divisions_;
    bool hasNameParts_ = false;   // the card has an N with a part that is not empty
};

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
    if (const TVCardProperty* org = card_.Find("ORG")) OrgParts(*org, orgName_, divisions_);
    Name = IsNoName(fn) ? JoinPresent({Given, Family}) : fn;
    if (IsNoName(Name)) Name.clear();
    IsCompany = !orgName_.isEmpty() && Name == orgName_;
    // 4.0 says so in KIND, and one desktop address book in a property of its own.
    const TVCardProperty* kind = card_.Find("KIND");
    const TVCardProperty* showAs = card_.Find("X-ABSHOWAS");
    if ((kind && EqualsAsciiNoCase(kind->Text().trimmed(), "org")) ||
        (showAs && EqualsAsciiNoCase(showAs->Text().trimmed(), "COMPANY")))
        IsCompany = true;
}

void TCardReader::ReadDates() {
    if (const TVCardProperty* bday = card_.Find("BDAY")) AddDate(*bday, "birthday", SfBirthday);
    for (const char* anniversary : {"ANNIVERSARY", "X-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"}) {
        const TVCardProperty* p = card_.Find(anniversary);
        if (!p) continue;
        AddDate(*p, "anniversary", SfAnniversary);
        break;
    }
    // The desktop address book's dates, each named by the label of its group:
    // its standard anniversary, its "other" date, or a name of the user's own.
    for (const TVCardProperty* p : card_.FindAll("X-ABDATE")) {
        const QString label = LabelWord(LabelTextOf(*p));
        if (label.compare(QLatin1String("Anniversary"), Qt::CaseInsensitive) == 0) AddDate(*p, "date", SfAnniversary);
        else AddDate(*p, "date", SfAnniversary, label.isEmpty() ? QStringLiteral("Date") : label);
    }
}

// Every address, each in a section of its own: the first at home and the
// first at work where the template puts them, a second one of a kind in
// that section followed by its number ("Home 2"), an address of another
// kind or with a label of its own in a section named so ("Other", "Holiday
// home"), each with the template's names of the parts.
void TCardReader::ReadAddresses() {
    int homes = 0, works = 0;
    QHash<QString, int> named;   // sections named by a label, by their name without letter case
    for (const TVCardProperty* adr : card_.FindAll("ADR")) {
        const unsigned flags = TypeFlags(TypesOf(*adr));
        const bool work = (flags & TfWork) != 0;
        TStandardValue where;
        QString label = LabelOf(*adr).Name;
        if (label.isEmpty() && (flags & TfOther) && !work) label = QStringLiteral("Other");
        if (!label.isEmpty()) {
            const int n = ++named[label.toLower()];
            where.Section = n == 1 ? label : label + u' ' + QString::number(n);
        } else {
            where.Instance = ++(work ? works : homes);
        }
        const QByteArrayList parts = adr->Components();
        auto add = [&](quint8 standard, int i) {
            where.Text = i < parts.size() ? WithCrLfLineEnds(decode_(*adr, parts[i])).trimmed() : QString();
            Add(standard, where);
        };
        add(work ? SfBusinessAddressPostOfficeBox : SfHomeAddressPostOfficeBox, 0);
        add(work ? SfBusinessAddressUnit : SfHomeAddressUnit, 1);
        add(work ? SfBusinessAddressStreet : SfHomeAddressStreet, 2);
        add(work ? SfBusinessAddressCity : SfHomeAddressCity, 3);
        add(work ? SfBusinessAddressState : SfHomeAddressState, 4);
        add(work ? SfBusinessAddressPostalCode : SfHomeAddressPostalCode, 5);
        add(work ? SfBusinessAddressCountry : SfHomeAddressCountry, 6);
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

// E-mail addresses by their type: work, home, or the personal list.
void TCardReader::ReadEmails() {
    for (const TVCardProperty* email : card_.FindAll("EMAIL")) {
        const QString address = Text(email).trimmed();
        const unsigned flags = TypeFlags(TypesOf(*email));
        if (email->HasType("TLX")) Add(SfTelexNumber, address);
        else if (email->HasType("X400")) continue;
        else if (flags & TfWork) Add(SfEmail2Address, address);
        else if (flags & TfHome) Add(SfEmail1Address, address);
        else Add(SfEmailList, address);
        if (!address.isEmpty()) Emails << address;
    }
}

bool TCardReader::SettleName(const std::function<TNameParts(const QString&)>& splitter) {
    if (Name.isEmpty()) {
        // Named after its other data rather than dropped with them: a card
        // with only an organisation is that company.
        const TFallbackName fallback = NameFromOtherData(orgName_, Emails, Numbers);
        if (fallback.Name.isEmpty()) return false;
        Name = fallback.Name;
        if (fallback.FromOrganisation()) IsCompany = true;
        else errors_ += NamedAfterNote(place_, fallback);
        return true;
    }
    // A formatted name alone (3.0 cards of some programs write no N, web
    // mail an N whose parts are all empty) is split as a person's full name
    // is; a name that is an e-mail address or a number (a card named after
    // its other data) has no parts.
    if (!IsCompany && !hasNameParts_ && !LooksLikeEmailAddress(Name) && !LooksLikePhoneNumber(Name)) {
        const TNameParts parts =
            splitter ? splitter(Name) : SplitPersonName(Name, {}, TNameSplitRules{}).value_or(TNameParts());
        Given = parts.GivenName;
        Family = parts.Surname;
        Additional = parts.MidName;
    }
    return true;
}

// The organisations with their units, the job titles and the roles: the
// first of each where the template puts it (a company's card is its
// organisation), the second of each in that section followed by " 2", and
// so on, so that each organisation stays with its title.
void TCardReader::ReadWork() {
    const QList<const TVCardProperty*> orgs = card_.FindAll("ORG"), titles = card_.FindAll("TITLE"),
                                       roles = card_.FindAll("ROLE");
    const qsizetype jobs = std::max({orgs.size(), titles.size(), roles.size()});
    for (qsizetype i = 0; i < jobs; ++i) {
        const int instance = int(i) + 1;
        QString organisation;
        QStringList units;
        if (i == 0) {
            organisation = IsCompany ? QString() : orgName_;
            units = divisions_;
        } else if (i < orgs.size()) {
            OrgParts(*orgs[i], organisation, units);
        }
        Add(SfCompanyName, TStandardValue{organisation, {}, {}, {}, instance});
        if (!units.isEmpty()) Add(SfDepartment, TStandardValue{ListText(units), {}, {}, {}, instance});
        if (i < titles.size()) Add(SfJobTitle, TStandardValue{Text(titles[i]).trimmed(), {}, {}, {}, instance});
        if (i < roles.size()) Add(SfRole, TStandardValue{Text(roles[i]).trimmed(), {}, {}, {}, instance});
    }
    QStringList nicknames;
    for (const TVCardProperty* nick : card_.FindAll("NICKNAME"))
        for (const QByteArray& item : nick->ListItems())
            if (const QString n = decode_(*nick, item).trimmed(); !n.isEmpty()) nicknames << n;
    // Phones of one maker keep the nickname in a property of their own.
    for (const TVCardProperty* custom : card_.FindAll("X-ANDROID-CUSTOM")) {
        const QByteArrayList parts = custom->Components();
        if (parts.size() > 1 && parts[0] == "vnd.android.cursor.item/nickname")
            if (const QString n = decode_(*custom, parts[1]).trimmed(); !n.isEmpty()) nicknames << n;
    }
    if (!nicknames.isEmpty()) Add(SfNickName, ListText(nicknames));
    Add(SfSuffix, suffix_);
}

// The names of related people, each under its relation: 4.0's RELATED with
// a text value (its TYPE is the relation), the desktop address book's
// labelled X-ABRELATEDNAMES, a phone maker's X-ANDROID-CUSTOM relations,
// and the properties of mail programs (X-EVOLUTION-SPOUSE, X-MS-MANAGER, ...). Spouse, manager, assistant and
// child go where the template puts them; the other relations where the
// spouse goes, under their own name. A RELATED that names a card by its
// UID (urn:uuid:...) is kept as it stands: the relation is the user's, even
// where the book has no card of that UID to name.
void TCardReader::ReadRelations() {
    const auto add = [&](const QString& relation, const QString& name) {
        const QString field = RelationName(relation);
        const quint8 standard = RelationStandard(field);
        Add(standard ? standard : quint8(SfSpouse), name, standard ? QString() : field);
    };
    for (const TVCardProperty& p : card_.Properties) {
        if (p.Name == "RELATED") {
            const QString name = Text(&p).trimmed();
            add(p.Types.isEmpty() ? QString() : QString::fromLatin1(p.Types.first()).toLower(), name);
        } else if (p.Name == "X-ABRELATEDNAMES") {
            add(LabelWord(LabelTextOf(p)), Text(&p).trimmed());
        } else if (p.Name == "X-ANDROID-CUSTOM") {
            // One phone maker's: the name, the relation's number and, for
            // number 0, the user's own word.
            static const char* const kAndroid[] = {nullptr,  "Assistant", "Brother", "Child",       "Domestic partner",
                                                   "Father", "Friend",    "Manager", "Mother",      "Parent",
                                                   "Partner", "Referred by", "Relative", "Sister", "Spouse"};
            const QByteArrayList parts = p.Components();
            if (parts.size() < 3 || parts[0] != "vnd.android.cursor.item/relation") continue;
            const int number = parts[2].trimmed().toInt();
            const QString relation = number > 0 && number < int(std::size(kAndroid)) ? QLatin1String(kAndroid[number])
                                     : parts.size() > 3                           ? decode_(p, parts[3]).trimmed()
                                                                                  : QString();
            add(relation, decode_(p, parts[1]).trimmed());
        } else {
            for (const auto& [property, relation] : kRelationProperties)
                if (p.Name == property) add(QLatin1String(relation), Text(&p).trimmed());
        }
    }
}

// Web pages by their kind: those typed HOME are home pages, those typed
// WORK business pages, the others (and the social network pages that phones
// write as a property of their own, a mail program's blog and video pages)
// web pages of no kind. Then the
// addresses of instant messaging, each under the name of its service.
void TCardReader::ReadWebAndMessaging() {
    for (const TVCardProperty* url : card_.FindAll("URL")) {
        const unsigned flags = TypeFlags(TypesOf(*url));
        Add(flags & TfWork ? SfBusinessHomePage : flags & TfHome ? SfPersonalHomePage : SfWebList, Text(url).trimmed());
    }
    for (const char* page : {"X-SOCIALPROFILE", "X-EVOLUTION-BLOG-URL", "X-EVOLUTION-VIDEO-URL"})
        for (const TVCardProperty* p : card_.FindAll(page)) Add(SfWebList, Text(p).trimmed());

    for (const TVCardProperty& p : card_.Properties) {
        if (!IsInstantMessaging(p.Name)) continue;
        QString address = Text(&p).trimmed();
        const QString scheme = SchemeOf(address);
        // The service: the one the property is of; for IMPP the one its
        // X-SERVICE-TYPE or its group's label names, else that of its scheme.
        QString serviceName;
        const TImService* service = ServiceOfProperty(p.Name);
        if (p.Name == "IMPP") {
            serviceName = Decoded(p, p.ParameterValue("X-SERVICE-TYPE")).trimmed();
            if (serviceName.isEmpty()) serviceName = LabelOf(p).Name;
            service = serviceName.isEmpty() ? ServiceOfScheme(scheme) : ServiceNamed(serviceName);
        }
        // A known service's address goes without its scheme; one of another
        // service keeps it, under the service's name; one of none is an IM address.
        if (service) {
            if (!scheme.isEmpty()) address = address.mid(scheme.size() + 1);
            Add(SfIMAddress, address, QLatin1String(service->Name));
        } else {
            Add(SfIMAddress, address, serviceName);
        }
    }
}

// The person's other values: gender, languages, time zones, phonetic names,
// keys, free/busy and calendar addresses.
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
        Add(SfGender, code == u'1' ? QStringLiteral("Female") : code == u'2' ? QStringLiteral("Male") : QString());
    }
    for (const TVCardProperty* lang : card_.FindAll("LANG")) Add(SfLanguage, Text(lang).trimmed());
    for (const TVCardProperty* tz : card_.FindAll("TZ")) Add(SfLanguage, Text(tz).trimmed(), QStringLiteral("Time zone"));
    for (const auto& [property, standard, field] :
         {std::tuple{"X-PHONETIC-FIRST-NAME", quint8(SfYomiFirstName), ""},
          std::tuple{"X-PHONETIC-MIDDLE-NAME", quint8(SfYomiFirstName), "Phonetic middle name"},
          std::tuple{"X-PHONETIC-LAST-NAME", quint8(SfYomiLastName), ""},
          std::tuple{"SORT-STRING", quint8(SfYomiFirstName), "Sort as"},
          std::tuple{"X-PHONETIC-ORG", quint8(SfYomiCompanyName), ""},
          std::tuple{"FBURL", quint8(SfInternetFreeBusyAddress), ""},
          std::tuple{"CALURI", quint8(SfInternetFreeBusyAddress), "Calendar"},
          std::tuple{"CALADRURI", quint8(SfInternetFreeBusyAddress), "Calendar address"}})
        for (const TVCardProperty* p : card_.FindAll(property)) Add(standard, Text(p).trimmed(), QLatin1String(field));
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
        if (!position || (position->first == 0 && position->second == 0)) continue;
        const QString text = GeoText(position->first) + u',' + GeoText(position->second);
        if (TypeFlags(TypesOf(*geo)) & TfWork) WorkPositions << text;
        else Add(SfGeo, text);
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
    }
}

// A group card: 4.0 KIND:group, or the desktop address book's own property.
bool IsGroupCard(const TVCard& Card) {
    for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
        if (const TVCardProperty* kind = Card.Find(name); kind && EqualsAsciiNoCase(kind->Text().trimmed(), "group"))
            return true;
    return false;
}

// The key a member names a contact by (urn:uuid:..., mailto:..., tel:...,
// xmpp:...), as KeepMemberKeys files the contacts; a bare text is a UID.
QString MemberKey(QString member) {
    member = member.trimmed();
    const auto scheme = [&](const char* prefix) { return member.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); };
    if (scheme("urn:uuid:")) return QStringLiteral("uid:") + member.mid(9).trimmed().toLower();
    if (scheme("mailto:")) return QStringLiteral("mailto:") + member.mid(7).trimmed().toLower();
    if (scheme("tel:")) {
        QString digits;
        for (const QChar c : member.mid(4))
            if (c.isDigit()) digits += c;
        return QStringLiteral("tel:") + digits;
    }
    for (const char* im : {"xmpp:", "sip:", "im:", "aim:", "skype:", "msnim:", "ymsgr:"})
        if (scheme(im)) return QStringLiteral("im:") + member.mid(qsizetype(qstrlen(im))).trimmed().toLower();
    return QStringLiteral("uid:") + member.toLower();
}

}  // namespace

QString TVcardToContacts::Decode(const TVCardProperty& Property, const QByteArray& Bytes) const {
    if (Bytes.isEmpty()) return {};
    // Text that is UTF-8 is read as such, whatever the card declares; other
    // bytes in the declared charset, else in the code page.
    if (IsUtf8Text(Bytes)) return QString::fromUtf8(Bytes);
    if (!Property.Charset.isEmpty() && !EqualsAsciiNoCase(Property.Charset, "UTF-8")) {
        // One decoder per charset name, kept for the run.
        static thread_local QHash<QByteArray, std::shared_ptr<QStringDecoder>> decoders;
        std::shared_ptr<QStringDecoder>& decoder = decoders[Property.Charset.toUpper()];
        if (!decoder) decoder = std::make_shared<QStringDecoder>(Property.Charset.constData());
        if (decoder->isValid()) {
            decoder->resetState();
            return decoder->decode(Bytes);
        }
    }
    ReadInCodePage_ = true;
    return AnsiDecoder_ ? AnsiDecoder_->Decode(Bytes) : QString::fromLatin1(Bytes);
}

void TVcardToContacts::EnsureTemplate() {
    if (TemplateLoaded_) return;
    LoadTemplate();
    TemplateLoaded_ = true;
}

void TVcardToContacts::StartRun() {
    Groups_.clear();
    MemberKeys_.clear();
}

int TVcardToContacts::ImportFiles(const QStringList& FileNames) {
    EnsureTemplate();
    ErrorText.clear();
    StartContacts();
    StartRun();
    int read = 0;
    for (const QString& fileName : FileNames) {
        QByteArray bytes;
        try {
            bytes = ReadImportFile(fileName);
        } catch (const Exception& e) {
            ErrorText += ImportFileLabel(fileName) + QStringLiteral(": ") + e.Message() + QStringLiteral("; ");
            continue;
        }
        ImportBytes(bytes, ImportFileLabel(fileName));
        ++read;
    }
    AddGroups();
    return read;
}

void TVcardToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    // A document without contacts starts a run of its own: what earlier runs
    // kept for their groups is gone with their contacts.
    if (ContactsNode.IsNull()) StartContacts();
    if (ContactsNode.Children(QStringLiteral("Contact")).isEmpty()) MemberKeys_.clear();
    if (!AnsiDecoder_ || AnsiDecoder_->CodePage() != LegacyCodePage(CodePage_))
        AnsiDecoder_ = std::make_unique<TCodePageDecoder>(LegacyCodePage(CodePage_));
    // A file of several cards is read card by card whatever the option says:
    // phones and web mail write a whole address book into one file.
    const qsizetype begins = TVCardParser::CountCards(Bytes);
    const bool cardByCard = MultipleCards_ || begins > 1;
    const TVCardFile file = cardByCard ? TVCardParser::ParseCards(Bytes) : TVCardParser::ParseAsOneCard(Bytes);
    const qsizetype errorsBefore = ErrorText.size();
    // Only a file without a BEGIN:VCARD line needs to know whether it gave a contact.
    const qsizetype contactsBefore = begins == 0 ? ContactsNode.Children(QStringLiteral("Contact")).size() : 0;
    NoteReadProblems(ErrorText, Label, file.Problems);
    ReadInCodePage_ = false;
    for (const TVCard& card : file.Cards) {
        try {
            AddCard(card, Label);
        } catch (const Exception& e) {
            DropContactInProgress(*this);
            ErrorText += CardPlace(Label, card) + QStringLiteral(": ") + ExceptionReport(e) + QStringLiteral("; ");
        }
    }
    // A file without a BEGIN:VCARD line that gives no contact (an empty file,
    // a picture or another file named .vcf) is no vCard: said once, in place
    // of what its lines would say.
    if (begins == 0 && ContactsNode.Children(QStringLiteral("Contact")).size() == contactsBefore) {
        ErrorText.truncate(errorsBefore);
        ErrorText += Label + QStringLiteral(": the file holds no vCard; ");
        return;
    }
    // A mark that says UTF-8 over values that are not: they were read in the code page.
    if (file.HadUtf8Bom && ReadInCodePage_)
        ErrorText += Label + QStringLiteral(": ") + Utf8MarkNotKeptNote(AnsiDecoder_->CodePage()) + QStringLiteral("; ");
}

bool TVcardToContacts::AddCard(const TVCard& Card, const QString& Label) {
    CurrentSections = TXmlNode();
    const QString place = CardPlace(Label, Card);
    if (IsGroupCard(Card)) return AddGroupCard(Card, place);

    TCardReader card(Card, [this](const TVCardProperty& p, const QByteArray& b) { return Decode(p, b); }, place, ErrorText);
    card.ReadNames();
    card.ReadDates();
    card.ReadAddresses();
    card.ReadPhones();
    card.ReadEmails();
    if (!card.SettleName(Splitter_)) {
        ErrorText += QStringLiteral("No name at line %1 (%2, card %3); ").arg(Card.FirstLine).arg(Label).arg(Card.Number);
        return false;
    }
    card.ReadWork();
    card.ReadRelations();
    card.ReadWebAndMessaging();
    card.ReadPersonal();
    card.ReadPositions();
    card.ReadPictures();

    // ---- The Contact element
    TXmlNode contact = AddContact(card.Name, card.IsCompany);
    contact.SetAttribute(QStringLiteral("GivenName"), card.Given);
    contact.SetAttribute(QStringLiteral("Surname"), card.Family);
    contact.SetAttribute(QStringLiteral("MidName"), card.Additional);
    contact.SetAttribute(QStringLiteral("Title"), card.Prefix);
    // The notes of every NOTE, one after the other on lines of their own.
    QStringList notes;
    for (const TVCardProperty* note : Card.FindAll("NOTE"))
        if (const QString body = card.Text(note); !body.isEmpty()) notes << body;
    if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes.join(QStringLiteral("\r\n")));
    // Categories become the contact's categories, made when missing; a "/"
    // in one names a category under another, as the book's paths do. A 2.1
    // card may separate them by ";" instead of ",".
    QStringList categories;
    for (const TVCardProperty* p : Card.FindAll("CATEGORIES")) {
        QByteArrayList items = p->ListItems();
        if (p->Version == TVCardVersion::V21 && items.size() == 1 && !p->Value.contains(','))
            items = p->Components();
        for (const QByteArray& item : items)
            if (const QString c = card.Decoded(*p, item).trimmed(); !c.isEmpty() && !categories.contains(c)) categories << c;
    }
    if (!categories.isEmpty()) {
        TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
        for (const QString& c : categories) list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), c);
    }

    // A work position goes to the section of the business address, under
    // the name the template gives the position; without either, it is a
    // position as any other.
    QString workSection, positionField;
    for (const TSectionOfFieldAndEnum& section : Mapping)
        for (const TFieldNameAndEnum& field : section.Fields) {
            if (field.StandardField == SfGeo && positionField.isEmpty()) positionField = field.FieldName;
            const bool business = field.StandardField == SfBusinessAddressStreet || field.StandardField == SfBusinessAddressCity ||
                                  field.StandardField == SfBusinessAddressPostalCode || field.StandardField == SfBusinessAddressCountry;
            if (business && workSection.isEmpty()) workSection = section.SectionName;
        }
    if (workSection.isEmpty() || positionField.isEmpty()) {
        for (const QString& position : std::as_const(card.WorkPositions)) card.Values[SfGeo].append({position});
        card.WorkPositions.clear();
    }

    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping) {
        for (const TFieldNameAndEnum& field : section.Fields) {
            for (const TStandardValue& value : card.Values[field.StandardField]) {
                const QString sectionName = !value.Section.isEmpty() ? value.Section
                                            : value.Instance > 1   ? section.SectionName + u' ' + QString::number(value.Instance)
                                                                   : section.SectionName;
                const QString fieldName = (value.FieldName.isEmpty() ? field.FieldName : value.FieldName) + value.FieldSuffix;
                AddField(sectionName, fieldName, value.Text);
                if (value.Binary.isEmpty()) continue;
                // The file itself travels in the document; the reader writes
                // it to the files folder and stores the file's name.
                FindSection(sectionName).FirstChild(QStringLiteral("Fields")).Children().last()
                    .SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
                    .SetAttribute(QStringLiteral("FileType"), value.FileType)
                    .SetText(QString::fromLatin1(value.Binary.toBase64()));
            }
        }
        if (section.SectionName == workSection)
            for (const QString& position : std::as_const(card.WorkPositions)) AddField(workSection, positionField, position);
    }
    FitContactToBook(contact, place, ErrorText);
    KeepMemberKeys(Card, contact);
    return true;
}

void TVcardToContacts::KeepMemberKeys(const TVCard& Card, const TXmlNode& Contact) {
    const auto keep = [&](const QString& key) {
        if (!key.endsWith(u':') && !MemberKeys_.contains(key)) MemberKeys_.insert(key, Contact);
    };
    for (const TVCardProperty* uid : Card.FindAll("UID")) {
        const QString text = QString::fromUtf8(uid->Text()).trimmed();
        if (!text.isEmpty()) keep(MemberKey(text.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive) ? text : QStringLiteral("urn:uuid:") + text));
    }
    for (const TVCardProperty* email : Card.FindAll("EMAIL"))
        keep(QStringLiteral("mailto:") + Decode(*email, email->Text()).trimmed().toLower());
    for (const TVCardProperty* tel : Card.FindAll("TEL")) {
        const QString number = Decode(*tel, tel->Text()).trimmed();
        keep(MemberKey(number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? number : QStringLiteral("tel:") + number));
    }
    for (const TVCardProperty& p : Card.Properties) {
        if (!IsInstantMessaging(p.Name)) continue;
        QString address = Decode(p, p.Text()).trimmed();
        // IMPP names its scheme (xmpp:a@b); the older properties give the address alone.
        if (p.Name == "IMPP" && address.contains(u':')) address = address.mid(address.indexOf(u':') + 1);
        keep(QStringLiteral("im:") + address.trimmed().toLower());
    }
}

bool TVcardToContacts::AddGroupCard(const TVCard& Card, const QString& Place) {
    const auto text = [&](const TVCardProperty* p) { return p ? Decode(*p, p->Text()).trimmed() : QString(); };
    TGroupCard group;
    group.Place = Place;
    group.Name = text(Card.Find("FN"));
    if (IsNoName(group.Name))
        if (const TVCardProperty* n = Card.Find("N")) {
            QStringList parts;
            for (const QByteArray& part : n->Components()) parts << Decode(*n, part);
            group.Name = JoinPresent(parts);
        }
    if (IsNoName(group.Name)) {
        ErrorText += QStringLiteral("%1: a group without a name was left out; ").arg(Place);
        return false;
    }
    for (const char* name : {"MEMBER", "X-ADDRESSBOOKSERVER-MEMBER"})
        for (const TVCardProperty* member : Card.FindAll(name))
            if (const QString m = text(member); !m.isEmpty()) group.Members << m;
    Groups_.append(group);
    return true;
}

void TVcardToContacts::AddGroups() {
    // Only the contacts still in the document can join a group.
    QSet<_xmlNode*> present;
    if (!ContactsNode.IsNull())
        for (const TXmlNode& contact : ContactsNode.Children(QStringLiteral("Contact"))) present.insert(contact.Handle());
    for (const TGroupCard& group : std::as_const(Groups_)) {
        int members = 0;
        for (const QString& member : group.Members) {
            const TXmlNode contact = MemberKeys_.value(MemberKey(member));
            if (contact.IsNull() || !present.contains(contact.Handle())) {
                ErrorText += QStringLiteral("%1: the member \"%2\" of the group \"%3\" is not in the file; ")
                                 .arg(group.Place, QuotedValue(member, 60), QuotedValue(group.Name, 60));
                continue;
            }
            AddListCategory(contact, group.Name);
            ++members;
        }
        if (members == 0)
            ErrorText += QStringLiteral("%1: the group \"%2\" has no member in the file; no category was made for it; ")
                             .arg(group.Place, QuotedValue(group.Name, 60));
    }
    Groups_.clear();
}

TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context) {
    TVcardToContacts importer;
    importer.SetTemplate(LoadImportTemplate(Context, QStringLiteral("ImportVCard.xml")));
    importer.SetMultipleCards(MultipleCards);
    importer.SetCodePage(Context.AnsiCodePage);
    if (IContactSink* sink = Context.Sink) importer.SetNameSplitter([sink](const QString& name) { return sink->SplitName(name); });
    TFileImportResult result;
    result.FilesRead = importer.ImportFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    return result;
}
