#include "vcard/ComImportVCard.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "data/NameSplit.h"
#include "settings/FieldVocabulary.h"
#include "data/IntfContactSink.h"
#include "xml/XmlToContacts.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace {

// The telephone type flags a number is sorted by; other type words are passed over.
enum TTelFlag : unsigned {
    TfHome = 1u << 0, TfWork = 1u << 1, TfPref = 1u << 2, TfVoice = 1u << 3, TfFax = 1u << 4, TfMsg = 1u << 5,
    TfCell = 1u << 6, TfPager = 1u << 7, TfBbs = 1u << 8, TfModem = 1u << 9, TfCar = 1u << 10, TfIsdn = 1u << 11,
    TfVideo = 1u << 12, TfPcs = 1u << 13, TfText = 1u << 14, TfTextPhone = 1u << 15, TfOther = 1u << 16,
};

unsigned TypeFlags(const QByteArrayList& types) {
    static const std::pair<const char*, unsigned> kWords[] = {
        {"HOME", TfHome},   {"WORK", TfWork},   {"PREF", TfPref},   {"VOICE", TfVoice},      {"FAX", TfFax},
        {"MSG", TfMsg},     {"CELL", TfCell},   {"PAGER", TfPager}, {"BBS", TfBbs},          {"MODEM", TfModem},
        {"CAR", TfCar},     {"ISDN", TfIsdn},   {"VIDEO", TfVideo}, {"PCS", TfPcs},          {"TEXT", TfText},
        {"TEXTPHONE", TfTextPhone}, {"OTHER", TfOther}, {"X-OTHER", TfOther}, {"IPHONE", TfCell},
    };
    unsigned flags = 0;
    for (const QByteArray& type : types)
        for (const auto& [word, flag] : kWords)
            if (type == word) flags |= flag;
    return flags;
}

// The group label of a property (item2.TEL with item2.X-ABLabel): the type
// words a standard label stands for ("_$!<HomeFAX>!$_"), or else the label
// itself, which becomes the name of the field.
struct TGroupLabel {
    QByteArrayList Types;
    QString Name;
};

TGroupLabel LabelMeaning(const QString& label) {
    static const std::pair<const char*, QByteArrayList> kStandard[] = {
        {"Mobile", {"CELL"}},        {"iPhone", {"CELL"}},          {"Home", {"HOME"}},
        {"Work", {"WORK"}},          {"Main", {"WORK", "PREF"}},    {"HomeFAX", {"HOME", "FAX"}},
        {"WorkFAX", {"WORK", "FAX"}}, {"OtherFAX", {"FAX"}},        {"Pager", {"PAGER"}},
        {"Other", {"OTHER"}},        {"HomePage", {"HOME"}},
    };
    QString inner = label.trimmed();
    if (!inner.startsWith(QLatin1String("_$!<")) || !inner.endsWith(QLatin1String(">!$_")) || inner.size() < 8)
        return {{}, inner};
    inner = inner.mid(4, inner.size() - 8);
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

bool IsInstantMessaging(QByteArrayView name) {
    static const char* const kNames[] = {"IMPP",  "X-SKYPE", "X-SKYPE-USERNAME", "X-AIM",         "X-ICQ",
                                         "X-JABBER", "X-MSN", "X-YAHOO",         "X-GOOGLE-TALK", "X-GTALK"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

bool IsSkype(const TVCardProperty& p, const QString& value) {
    return p.Name == "X-SKYPE" || p.Name == "X-SKYPE-USERNAME" || value.startsWith(QLatin1String("skype:"), Qt::CaseInsensitive);
}

QString CardPlace(const QString& Label, const TVCard& Card) {
    return QStringLiteral("%1: card %2 (line %3)").arg(Label).arg(Card.Number).arg(Card.FirstLine);
}

using TDecode = std::function<QString(const TVCardProperty&, const QByteArray&)>;

// A value of a standard property; it may carry the name of its field (a
// group label) instead of the template's.
struct TStandardValue {
    QString Text;
    QString FieldName;
};

// Takes one card apart, family by family of its properties, into the values
// of the standard properties and the contact's own attributes.
class TCardReader {
public:
    TCardReader(const TVCard& card, TDecode decode, const QString& place, QString& errors)
        : card_(card), decode_(std::move(decode)), place_(place), errors_(errors) {
        // The labels of the card's groups: the types a standard label stands
        // for count for every property of the group; a label of the user's
        // own names the field of a telephone number or a date.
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
    void ReadWebAndMessaging();
    void ReadPositions();
    void ReadPhoto();

    QString Name, Given, Family, Additional, Prefix;
    bool IsCompany = false;
    std::array<QList<TStandardValue>, StandardFieldCount> Values;
    // Positions typed WORK, which go where the business address goes.
    QStringList WorkPositions;
    const TVCardProperty* EmbeddedPhoto = nullptr;
    QStringList Emails, Numbers;

    QString Text(const TVCardProperty* p) const { return p ? WithCrLfLineEnds(decode_(*p, p->Text())) : QString(); }
    QString Decoded(const TVCardProperty& p, const QByteArray& bytes) const { return decode_(p, bytes); }

private:
    void Add(quint8 standard, const QString& value, const QString& fieldName = QString()) {
        if (!value.isEmpty()) Values[standard].append({value, fieldName});
    }
    TGroupLabel LabelOf(const TVCardProperty& p) const {
        return p.Group.isEmpty() ? TGroupLabel() : labels_.value(p.Group.toLower());
    }
    QByteArrayList TypesOf(const TVCardProperty& p) const { return p.Types + LabelOf(p).Types; }
    // A date of the card, or a note that it could not be read.
    std::optional<QString> DateOf(const TVCardProperty& p, const char* what) {
        if (std::optional<QString> date = DateText(p)) return date;
        if (const QString t = Text(&p).trimmed(); !t.isEmpty())
            errors_ += QStringLiteral("%1: the %2 \"%3\" could not be read; ").arg(place_, QLatin1String(what), QuotedValue(t, 60));
        return std::nullopt;
    }

    const TVCard& card_;
    TDecode decode_;
    const QString& place_;
    QString& errors_;
    QHash<QByteArray, TGroupLabel> labels_;
    QHash<QByteArray, QString> labelTexts_;
    QString orgName_, suffix_;
    QStringList divisions_;
    bool hasNameParts_ = false;   // the card has an N, if an empty one
};

void TCardReader::ReadNames() {
    const QString fn = Text(card_.Find("FN")).trimmed();
    auto joinedItems = [&](const TVCardProperty& p, const QByteArrayList& items) {
        QStringList decoded;
        for (const QByteArray& item : items) decoded << decode_(p, item);
        return JoinPresent(decoded);
    };
    if (const TVCardProperty* n = card_.Find("N")) {
        hasNameParts_ = true;
        const QList<QByteArrayList> parts = n->ComponentLists();
        auto part = [&](int i) { return i < parts.size() ? joinedItems(*n, parts[i]) : QString(); };
        Family = part(0);
        Given = part(1);
        Additional = part(2);
        Prefix = part(3);
        suffix_ = part(4);
    }
    if (const TVCardProperty* org = card_.Find("ORG")) {
        const QByteArrayList parts = org->Components();
        for (int i = 0; i < parts.size(); ++i) {
            const QString part = WithCrLfLineEnds(decode_(*org, parts[i])).trimmed();
            if (i == 0) orgName_ = part;
            else if (!part.isEmpty()) divisions_ << part;
        }
    }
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
    if (const TVCardProperty* bday = card_.Find("BDAY"))
        if (const std::optional<QString> date = DateOf(*bday, "birthday")) Add(SfBirthday, *date);
    for (const char* anniversary : {"ANNIVERSARY", "X-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"}) {
        const TVCardProperty* p = card_.Find(anniversary);
        if (!p) continue;
        if (const std::optional<QString> date = DateOf(*p, "anniversary")) Add(SfAnniversary, *date);
        break;
    }
    // The desktop address book's dates, each named by the label of its group:
    // its standard anniversary, its "other" date, or a name of the user's own.
    for (const TVCardProperty* p : card_.FindAll("X-ABDATE")) {
        const std::optional<QString> date = DateOf(*p, "date");
        if (!date || date->isEmpty()) continue;
        QString label = p->Group.isEmpty() ? QString() : labelTexts_.value(p->Group.toLower());
        if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")) && label.size() > 8)
            label = label.mid(4, label.size() - 8);
        if (label.compare(QLatin1String("Anniversary"), Qt::CaseInsensitive) == 0) Add(SfAnniversary, *date);
        else Add(SfAnniversary, *date, label.isEmpty() ? QStringLiteral("Date") : label);
    }
}

void TCardReader::ReadAddresses() {
    bool workAddress = false, homeAddress = false;
    for (const TVCardProperty* adr : card_.FindAll("ADR")) {
        const bool work = (TypeFlags(TypesOf(*adr)) & TfWork) != 0;
        if (work ? workAddress : homeAddress) continue;
        (work ? workAddress : homeAddress) = true;
        const QByteArrayList parts = adr->Components();
        auto part = [&](int i) { return i < parts.size() ? WithCrLfLineEnds(decode_(*adr, parts[i])).trimmed() : QString(); };
        Add(work ? SfBusinessAddressPostOfficeBox : SfHomeAddressPostOfficeBox, part(0));
        Add(work ? SfBusinessAddressUnit : SfHomeAddressUnit, part(1));
        Add(work ? SfBusinessAddressStreet : SfHomeAddressStreet, part(2));
        Add(work ? SfBusinessAddressCity : SfHomeAddressCity, part(3));
        Add(work ? SfBusinessAddressState : SfHomeAddressState, part(4));
        Add(work ? SfBusinessAddressPostalCode : SfHomeAddressPostalCode, part(5));
        Add(work ? SfBusinessAddressCountry : SfHomeAddressCountry, part(6));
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
    every(SfCompanyMainTelephoneNumber, [](unsigned f) { return (f & TfWork) && (f & TfPref); });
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
    // A formatted name alone (3.0 cards of some programs write no N) is
    // split as a person's full name is; an N whose parts are empty keeps
    // them so, as the card says.
    if (!IsCompany && !hasNameParts_) {
        const TNameParts parts =
            splitter ? splitter(Name) : SplitPersonName(Name, {}, TNameSplitRules{}).value_or(TNameParts());
        Given = parts.GivenName;
        Family = parts.Surname;
        Additional = parts.MidName;
    }
    return true;
}

void TCardReader::ReadWork() {
    if (!IsCompany) Add(SfCompanyName, orgName_);
    if (!divisions_.isEmpty()) Add(SfDepartment, ListText(divisions_));
    Add(SfJobTitle, Text(card_.Find("TITLE")).trimmed());
    Add(SfRole, Text(card_.Find("ROLE")).trimmed());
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

// Web pages: the first entry is the personal page unless it is typed WORK;
// the first WORK entry is the business page; the rest go to the list, and
// the social network pages after them. Then the addresses of instant
// messaging.
void TCardReader::ReadWebAndMessaging() {
    const QList<const TVCardProperty*> urls = card_.FindAll("URL");
    QList<bool> urlTaken(urls.size(), false);
    auto urlFlags = [&](qsizetype i) { return TypeFlags(TypesOf(*urls[i])); };
    if (!urls.isEmpty() && !(urlFlags(0) & TfWork)) {
        Add(SfPersonalHomePage, Text(urls[0]).trimmed());
        urlTaken[0] = true;
    }
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!(urlFlags(i) & TfWork)) continue;
        Add(SfBusinessHomePage, Text(urls[i]).trimmed());
        urlTaken[i] = true;
        break;
    }
    for (qsizetype i = 0; i < urls.size(); ++i)
        if (!urlTaken[i]) Add(SfWebList, Text(urls[i]).trimmed());
    // Phones write a social network's page of the contact as a property of
    // its own; it is a web page of theirs.
    for (const TVCardProperty* social : card_.FindAll("X-SOCIALPROFILE"))
        Add(SfWebList, Text(social).trimmed());

    for (const TVCardProperty& p : card_.Properties) {
        if (!IsInstantMessaging(p.Name)) continue;
        const QString address = Text(&p).trimmed();
        // A Skype name is kept in the field the Skype action works on.
        Add(SfIMAddress, address, IsSkype(p, address) ? QStringLiteral("Skype") : QString());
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

void TCardReader::ReadPhoto() {
    const TVCardProperty* photo = card_.Find("PHOTO");
    if (photo && photo->IsReference()) Add(SfPhoto, Text(photo).trimmed());
    if (photo && photo->HasBinary && !photo->Binary.isEmpty()) EmbeddedPhoto = photo;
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
    const bool cardByCard = MultipleCards_ || TVCardParser::CountCards(Bytes) > 1;
    const TVCardFile file = cardByCard ? TVCardParser::ParseCards(Bytes) : TVCardParser::ParseAsOneCard(Bytes);
    NoteReadProblems(ErrorText, Label, file.Problems);
    if (cardByCard && file.Cards.isEmpty() && !Bytes.trimmed().isEmpty())
        ErrorText += Label + QStringLiteral(": the file holds no card between BEGIN:VCARD and END:VCARD; ");
    ReadInCodePage_ = false;
    for (const TVCard& card : file.Cards) {
        try {
            AddCard(card, Label);
        } catch (const Exception& e) {
            DropContactInProgress(*this);
            ErrorText += CardPlace(Label, card) + QStringLiteral(": ") + ExceptionReport(e) + QStringLiteral("; ");
        }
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
    card.ReadWebAndMessaging();
    card.ReadPositions();
    card.ReadPhoto();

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
        for (const QString& position : std::as_const(card.WorkPositions)) card.Values[SfGeo].append({position, {}});
        card.WorkPositions.clear();
    }

    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping) {
        for (const TFieldNameAndEnum& field : section.Fields) {
            if (field.StandardField == SfPhoto && card.EmbeddedPhoto) {
                // The picture itself travels in the document; the reader writes
                // it to the files folder and stores the file's name.
                const TVCardProperty& photo = *card.EmbeddedPhoto;
                AddField(section.SectionName, field.FieldName, QStringLiteral("photo.") + PhotoFileType(photo));
                TXmlNode added = FindSection(section.SectionName).FirstChild(QStringLiteral("Fields")).Children().last();
                added.SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
                    .SetAttribute(QStringLiteral("FileType"), PhotoFileType(photo))
                    .SetText(QString::fromLatin1(photo.Binary.toBase64()));
                continue;
            }
            for (const TStandardValue& value : card.Values[field.StandardField])
                AddField(section.SectionName, value.FieldName.isEmpty() ? field.FieldName : value.FieldName, value.Text);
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
