#include "vcard/ComImportVCard.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "settings/FieldVocabulary.h"
#include "xml/XmlToContacts.h"

#include <QHash>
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
    if (date.isValid()) return date == kDayZero ? QString() : date.toString(QStringLiteral("yyyy-MM-dd"));
    const QByteArray t = p.Text().trimmed();
    if (t.startsWith("--")) {
        QByteArray digits = t.mid(2);
        const qsizetype stop = digits.indexOf('T');
        if (stop >= 0) digits.truncate(stop);
        digits.replace('-', "");
        bool ok = digits.size() == 4;
        for (const char c : digits) ok = ok && c >= '0' && c <= '9';
        if (ok && QDate(2000, digits.left(2).toInt(), digits.mid(2).toInt()).isValid())
            return QString::fromLatin1(digits.left(2) + '-' + digits.mid(2));
    }
    return std::nullopt;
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
    return AnsiDecoder_ ? AnsiDecoder_->Decode(Bytes) : QString::fromLatin1(Bytes);
}

void TVcardToContacts::EnsureTemplate() {
    if (TemplateLoaded_) return;
    LoadTemplate();
    TemplateLoaded_ = true;
}

int TVcardToContacts::ImportFiles(const QStringList& FileNames) {
    EnsureTemplate();
    ErrorText.clear();
    StartContacts();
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
    return read;
}

void TVcardToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    if (ContactsNode.IsNull()) StartContacts();
    if (!AnsiDecoder_ || AnsiDecoder_->CodePage() != LegacyCodePage(CodePage_))
        AnsiDecoder_ = std::make_unique<TCodePageDecoder>(LegacyCodePage(CodePage_));
    // A file of several cards is read card by card whatever the option says:
    // phones and web mail write a whole address book into one file.
    const bool cardByCard = MultipleCards_ || TVCardParser::CountCards(Bytes) > 1;
    const TVCardFile file = cardByCard ? TVCardParser::ParseCards(Bytes) : TVCardParser::ParseAsOneCard(Bytes);
    NoteReadProblems(ErrorText, Label, file.Problems);
    if (cardByCard && file.Cards.isEmpty() && !Bytes.trimmed().isEmpty())
        ErrorText += Label + QStringLiteral(": the file holds no card between BEGIN:VCARD and END:VCARD; ");
    for (const TVCard& card : file.Cards) {
        try {
            AddCard(card, Label);
        } catch (const Exception& e) {
            DropContactInProgress(*this);
            ErrorText += CardPlace(Label, card) + QStringLiteral(": ") + ExceptionReport(e) + QStringLiteral("; ");
        }
    }
}

bool TVcardToContacts::AddCard(const TVCard& Card, const QString& Label) {
    CurrentSections = TXmlNode();
    const QString place = CardPlace(Label, Card);
    auto text = [&](const TVCardProperty* p) { return p ? WithCrLfLineEnds(Decode(*p, p->Text())) : QString(); };
    auto joinedItems = [&](const TVCardProperty& p, const QByteArrayList& items) {
        QStringList decoded;
        for (const QByteArray& item : items) decoded << Decode(p, item);
        return JoinPresent(decoded);
    };
    // The labels of the card's groups: the types a standard label stands for
    // count for every property of the group; a label of the user's own names
    // the field of a telephone number.
    QHash<QByteArray, TGroupLabel> labels;
    for (const TVCardProperty* label : Card.FindAll("X-ABLABEL"))
        if (!label->Group.isEmpty()) labels.insert(label->Group.toLower(), LabelMeaning(text(label)));
    auto labelOf = [&](const TVCardProperty& p) -> TGroupLabel {
        return p.Group.isEmpty() ? TGroupLabel() : labels.value(p.Group.toLower());
    };
    auto typesOf = [&](const TVCardProperty& p) { return p.Types + labelOf(p).Types; };

    // ---- Names and the company decision
    const QString fn = text(Card.Find("FN")).trimmed();
    QString family, given, additional, prefix, suffix;
    if (const TVCardProperty* n = Card.Find("N")) {
        const QList<QByteArrayList> parts = n->ComponentLists();
        auto part = [&](int i) { return i < parts.size() ? joinedItems(*n, parts[i]) : QString(); };
        family = part(0);
        given = part(1);
        additional = part(2);
        prefix = part(3);
        suffix = part(4);
    }
    QString orgName;
    QStringList divisions;
    if (const TVCardProperty* org = Card.Find("ORG")) {
        const QByteArrayList parts = org->Components();
        for (int i = 0; i < parts.size(); ++i) {
            const QString part = WithCrLfLineEnds(Decode(*org, parts[i])).trimmed();
            if (i == 0) orgName = part;
            else if (!part.isEmpty()) divisions << part;
        }
    }
    QString name = IsNoName(fn) ? JoinPresent({given, family}) : fn;
    if (IsNoName(name)) name.clear();
    bool isCompany = !orgName.isEmpty() && name == orgName;
    // 4.0 says so in KIND, and one desktop address book in a property of its own.
    const TVCardProperty* kind = Card.Find("KIND");
    const TVCardProperty* showAs = Card.Find("X-ABSHOWAS");
    if ((kind && EqualsAsciiNoCase(kind->Text().trimmed(), "org")) ||
        (showAs && EqualsAsciiNoCase(showAs->Text().trimmed(), "COMPANY")))
        isCompany = true;

    // ---- The standard properties the card feeds; a value may carry the
    // name of its field (a group label) instead of the template's.
    struct TValue {
        QString Text;
        QString FieldName;
    };
    std::array<QList<TValue>, StandardFieldCount> values;
    auto add = [&](quint8 standard, const QString& value, const QString& fieldName = QString()) {
        if (!value.isEmpty()) values[standard].append({value, fieldName});
    };

    if (const TVCardProperty* bday = Card.Find("BDAY")) {
        if (const std::optional<QString> date = DateText(*bday)) add(SfBirthday, *date);
        else if (const QString t = text(bday).trimmed(); !t.isEmpty())
            ErrorText += QStringLiteral("%1: the birthday \"%2\" could not be read; ").arg(place, QuotedValue(t, 60));
    }
    for (const char* anniversary : {"ANNIVERSARY", "X-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"}) {
        const TVCardProperty* p = Card.Find(anniversary);
        if (!p) continue;
        if (const std::optional<QString> date = DateText(*p)) add(SfAnniversary, *date);
        else if (const QString t = text(p).trimmed(); !t.isEmpty())
            ErrorText += QStringLiteral("%1: the anniversary \"%2\" could not be read; ").arg(place, QuotedValue(t, 60));
        break;
    }

    bool workAddress = false, homeAddress = false;
    for (const TVCardProperty* adr : Card.FindAll("ADR")) {
        const bool work = (TypeFlags(typesOf(*adr)) & TfWork) != 0;
        if (work ? workAddress : homeAddress) continue;
        (work ? workAddress : homeAddress) = true;
        const QByteArrayList parts = adr->Components();
        auto part = [&](int i) { return i < parts.size() ? WithCrLfLineEnds(Decode(*adr, parts[i])).trimmed() : QString(); };
        add(work ? SfBusinessAddressPostOfficeBox : SfHomeAddressPostOfficeBox, part(0));
        add(work ? SfBusinessAddressUnit : SfHomeAddressUnit, part(1));
        add(work ? SfBusinessAddressStreet : SfHomeAddressStreet, part(2));
        add(work ? SfBusinessAddressCity : SfHomeAddressCity, part(3));
        add(work ? SfBusinessAddressState : SfHomeAddressState, part(4));
        add(work ? SfBusinessAddressPostalCode : SfHomeAddressPostalCode, part(5));
        add(work ? SfBusinessAddressCountry : SfHomeAddressCountry, part(6));
    }

    // Telephone numbers, each into one field: the kinds that name a line
    // (fax, mobile, pager, car, video) before home and work, and a
    // preferred number by its preference only when nothing else names it.
    // A number no class takes is kept in the phone list, so that no number
    // of the card is lost.
    struct TNumber {
        QString Number;
        unsigned Flags;
        QString FieldName;
        bool Taken = false;
    };
    QList<TNumber> numbers;
    QStringList allNumbers;
    for (const TVCardProperty* tel : Card.FindAll("TEL")) {
        QString number = text(tel).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
        if (number.isEmpty()) continue;
        numbers.append({number, TypeFlags(typesOf(*tel)) | (tel->IsPreferred() ? TfPref : 0u), labelOf(*tel).Name});
        allNumbers << number;
    }
    auto every = [&](quint8 standard, auto qualifies) {
        for (TNumber& t : numbers) {
            if (t.Taken || !qualifies(t.Flags)) continue;
            add(standard, t.Number, t.FieldName);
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
        if (!t.Taken) add(SfPhoneList, t.Number, t.FieldName);

    // E-mail addresses by their type: work, home, or the personal list.
    QStringList emails;
    for (const TVCardProperty* email : Card.FindAll("EMAIL")) {
        const QString address = text(email).trimmed();
        const QByteArrayList types = typesOf(*email);
        if (email->HasType("TLX")) add(SfTelexNumber, address);
        else if (email->HasType("X400")) continue;
        else if (TypeFlags(types) & TfWork) add(SfEmail2Address, address);
        else if (TypeFlags(types) & TfHome) add(SfEmail1Address, address);
        else add(SfEmailList, address);
        if (!address.isEmpty()) emails << address;
    }

    if (name.isEmpty()) {
        // Named after its other data rather than dropped with them: a card
        // with only an organisation is that company.
        const TFallbackName fallback = NameFromOtherData(orgName, emails, allNumbers);
        if (fallback.Name.isEmpty()) {
            ErrorText += QStringLiteral("No name at line %1 (%2, card %3); ").arg(Card.FirstLine).arg(Label).arg(Card.Number);
            return false;
        }
        name = fallback.Name;
        if (fallback.FromOrganisation()) isCompany = true;
        else ErrorText += NamedAfterNote(place, fallback);
    }

    if (!isCompany) add(SfCompanyName, orgName);
    if (!divisions.isEmpty()) add(SfDepartment, ListText(divisions));
    add(SfJobTitle, text(Card.Find("TITLE")).trimmed());
    add(SfRole, text(Card.Find("ROLE")).trimmed());
    QStringList nicknames;
    for (const TVCardProperty* nick : Card.FindAll("NICKNAME"))
        for (const QByteArray& item : nick->ListItems())
            if (const QString n = Decode(*nick, item).trimmed(); !n.isEmpty()) nicknames << n;
    // Phones of one maker keep the nickname in a property of their own.
    for (const TVCardProperty* custom : Card.FindAll("X-ANDROID-CUSTOM")) {
        const QByteArrayList parts = custom->Components();
        if (parts.size() > 1 && parts[0] == "vnd.android.cursor.item/nickname")
            if (const QString n = Decode(*custom, parts[1]).trimmed(); !n.isEmpty()) nicknames << n;
    }
    if (!nicknames.isEmpty()) add(SfNickName, ListText(nicknames));
    add(SfSuffix, suffix);

    // Web pages: the first entry is the personal page unless it is typed
    // WORK; the first WORK entry is the business page; the rest go to the list.
    const QList<const TVCardProperty*> urls = Card.FindAll("URL");
    QList<bool> urlTaken(urls.size(), false);
    auto urlFlags = [&](qsizetype i) { return TypeFlags(typesOf(*urls[i])); };
    if (!urls.isEmpty() && !(urlFlags(0) & TfWork)) {
        add(SfPersonalHomePage, text(urls[0]).trimmed());
        urlTaken[0] = true;
    }
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!(urlFlags(i) & TfWork)) continue;
        add(SfBusinessHomePage, text(urls[i]).trimmed());
        urlTaken[i] = true;
        break;
    }
    for (qsizetype i = 0; i < urls.size(); ++i)
        if (!urlTaken[i]) add(SfWebList, text(urls[i]).trimmed());

    for (const TVCardProperty& p : Card.Properties) {
        if (!IsInstantMessaging(p.Name)) continue;
        const QString address = text(&p).trimmed();
        // A Skype name is kept in the field the Skype action works on.
        add(SfIMAddress, address, IsSkype(p, address) ? QStringLiteral("Skype") : QString());
    }

    if (const TVCardProperty* geo = Card.Find("GEO")) {
        if (const auto position = geo->GeoValue(); position && (position->first != 0 || position->second != 0))
            add(SfGeo, GeoText(position->first) + u',' + GeoText(position->second));
    }
    const TVCardProperty* photo = Card.Find("PHOTO");
    if (photo && photo->IsReference()) add(SfPhoto, text(photo).trimmed());
    const bool embeddedPhoto = photo && photo->HasBinary && !photo->Binary.isEmpty();

    // ---- The Contact element
    TXmlNode contact = AddContact(name, isCompany);
    contact.SetAttribute(QStringLiteral("GivenName"), given);
    contact.SetAttribute(QStringLiteral("Surname"), family);
    contact.SetAttribute(QStringLiteral("MidName"), additional);
    contact.SetAttribute(QStringLiteral("Title"), prefix);
    // The notes of every NOTE, one after the other on lines of their own.
    QStringList notes;
    for (const TVCardProperty* note : Card.FindAll("NOTE"))
        if (const QString body = WithCrLfLineEnds(Decode(*note, note->Text())); !body.isEmpty()) notes << body;
    if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes.join(QStringLiteral("\r\n")));
    // Categories become the contact's categories, made when missing; a "/"
    // in one names a category under another, as the book's paths do.
    QStringList categories;
    for (const TVCardProperty* p : Card.FindAll("CATEGORIES")) {
        QByteArrayList items = p->ListItems();
        if (p->Version == TVCardVersion::V21 && items.size() == 1 && items[0].contains(';')) items = items[0].split(';');
        for (const QByteArray& item : items)
            if (const QString c = Decode(*p, item).trimmed(); !c.isEmpty() && !categories.contains(c)) categories << c;
    }
    if (!categories.isEmpty()) {
        TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
        for (const QString& c : categories) list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), c);
    }
    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping) {
        for (const TFieldNameAndEnum& field : section.Fields) {
            if (field.StandardField == SfPhoto && embeddedPhoto) {
                // The picture itself travels in the document; the reader writes
                // it to the files folder and stores the file's name.
                AddField(section.SectionName, field.FieldName, QStringLiteral("photo.") + PhotoFileType(*photo));
                TXmlNode added = FindSection(section.SectionName).FirstChild(QStringLiteral("Fields")).Children().last();
                added.SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
                    .SetAttribute(QStringLiteral("FileType"), PhotoFileType(*photo))
                    .SetText(QString::fromLatin1(photo->Binary.toBase64()));
                continue;
            }
            for (const TValue& value : values[field.StandardField])
                AddField(section.SectionName, value.FieldName.isEmpty() ? field.FieldName : value.FieldName, value.Text);
        }
    }
    FitContactToBook(contact, place, ErrorText);
    return true;
}

TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context) {
    TVcardToContacts importer;
    importer.SetTemplate(LoadImportTemplate(Context, QStringLiteral("ImportVCard.xml")));
    importer.SetMultipleCards(MultipleCards);
    importer.SetCodePage(Context.AnsiCodePage);
    TFileImportResult result;
    result.FilesRead = importer.ImportFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    return result;
}
