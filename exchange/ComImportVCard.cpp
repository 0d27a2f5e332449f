/*
 * Turns vCard files into Contact elements by way of the importer's Mapping. ImportVCardFiles sets
 * the template, card mode and code page before it calls ImportFiles, which reads the files;
 * ImportBytes splits the bytes into cards and AddCard makes at most one contact of a card. AddCard
 * first gathers values in lists indexed by standard property and only then walks Mapping to write
 * them out. Problems are appended to ErrorText, and a file or card that throws an Exception does
 * not stop the ones after it. AddCard also sets Utf8Default_, which Decode reads, so it must be
 * set before the card's text is decoded.
 */
#include "ComImportVCard.h"

#include "base/Exceptions.h"
#include "settings/FieldVocabulary.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

// The telephone type flags a number is sorted by; other type words are passed over.
enum TTelFlag : unsigned {
    // One bit per word lets a number carry several types: WORK with FAX is 2 + 16 = 18, and
    // AddCard tests such combinations with masks.
    TfHome = 1u << 0, TfWork = 1u << 1, TfPref = 1u << 2, TfVoice = 1u << 3, TfFax = 1u << 4, TfMsg = 1u << 5,
    TfCell = 1u << 6, TfPager = 1u << 7, TfBbs = 1u << 8, TfModem = 1u << 9, TfCar = 1u << 10, TfIsdn = 1u << 11,
    TfVideo = 1u << 12, TfPcs = 1u << 13, TfText = 1u << 14, TfTextPhone = 1u << 15,
};

// The words are compared exactly, in upper case. The preferred mark counts whether it comes from
// IsPreferred or from a PREF word. A number with no known word gives 0, which AddCard takes as a
// home number.
unsigned TelFlags(const TVCardProperty& p) {
    static const std::pair<const char*, unsigned> kWords[] = {
        {"HOME", TfHome},   {"WORK", TfWork},   {"PREF", TfPref},   {"VOICE", TfVoice},      {"FAX", TfFax},
        {"MSG", TfMsg},     {"CELL", TfCell},   {"PAGER", TfPager}, {"BBS", TfBbs},          {"MODEM", TfModem},
        {"CAR", TfCar},     {"ISDN", TfIsdn},   {"VIDEO", TfVideo}, {"PCS", TfPcs},          {"TEXT", TfText},
        {"TEXTPHONE", TfTextPhone},
    };
    unsigned flags = p.IsPreferred() ? TfPref : 0;
    for (const QByteArray& type : p.Types)
        for (const auto& [word, flag] : kWords)
            if (type == word) flags |= flag;
    return flags;
}

// Line ends as the address book keeps them: CR LF.
QString WithCrLf(QString text) {
    if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
    // The CR LF pairs go first; if lone CRs were replaced before them, a pair would turn into two
    // line ends. "a\r\nb\rc" becomes "a\nb\nc" here and gets its CR LFs in the next step.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// Items joined by ","; an item holding a blank, a comma or a double quote is
// quoted (inner quotes doubled).
QString CommaText(const QStringList& items) {
    QStringList out;
    for (const QString& item : items) {
        // The three items Sales, R&D and "North, East" come out as Sales,R&D,"North, East", so the
        // comma inside the last one does not read as a separator.
        if (item.contains(u' ') || item.contains(u',') || item.contains(u'"'))
            out << u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out << item;
    }
    return out.join(u',');
}

// Blank parts leave no double spaces behind: "Ann", "" and " Lee " give "Ann Lee", and a list of
// blanks gives an empty string, which callers test for a missing name.
QString JoinPresent(const QStringList& parts) {
    QStringList present;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) present << part.trimmed();
    return present.join(u' ');
}

// QString::number ignores the locale and writes a decimal point, so the comma AddCard puts between
// the two coordinates stays unambiguous. At most 12 significant digits are kept.
QString GeoText(double v) { return QString::number(v, 'g', 12); }

// The file extension of an embedded photo: from its first bytes, else from its media type.
QString PhotoFileType(const TVCardProperty& p) {
    // The leading bytes win over the declared media type, so a PNG labelled image/jpeg still gets
    // "png".
    const QByteArray& b = p.Binary;
    if (b.startsWith("\x89PNG")) return QStringLiteral("png");
    if (b.startsWith("\xFF\xD8")) return QStringLiteral("jpg");
    if (b.startsWith("GIF8")) return QStringLiteral("gif");
    if (b.startsWith("BM")) return QStringLiteral("bmp");
    QString media = QString::fromLatin1(p.MediaType).toLower();
    // Without a slash indexOf gives -1, so mid starts at 0 and a bare word such as "png" is kept
    // whole.
    media = media.mid(media.indexOf(u'/') + 1);
    if (media == QLatin1String("jpeg")) return QStringLiteral("jpg");
    QString ext;
    for (const QChar c : media) {
        // Stops at the first character that is not an ASCII letter or digit, and after five
        // characters: "svg+xml" gives "svg". No dot or path separator can thus get into the file
        // name built from the result.
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber() || ext.size() == 5) break;
        ext += c;
    }
    return ext.isEmpty() ? QStringLiteral("jpg") : ext;
}

// The names are compared exactly, so the property name has to be in upper case to match.
bool IsInstantMessaging(QByteArrayView name) {
    static const char* const kNames[] = {"IMPP",  "X-SKYPE", "X-SKYPE-USERNAME", "X-AIM",         "X-ICQ",
                                         "X-JABBER", "X-MSN", "X-YAHOO",         "X-GOOGLE-TALK", "X-GTALK"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

QString CardPlace(const QString& Label, const TVCard& Card) {
    return QStringLiteral("%1: card %2 (line %3)").arg(Label).arg(Card.Number).arg(Card.FirstLine);
}

}  // namespace

// Picks the charset in steps: the one the property names, if Qt knows it; then UTF-8 when the file
// had a byte order mark or the card is not version 2.1; then the ANSI code page; then Latin-1 when
// no code page decoder has been made.
QString TVcardToContacts::Decode(const TVCardProperty& Property, const QByteArray& Bytes) const {
    if (Bytes.isEmpty()) return {};
    if (!Property.Charset.isEmpty()) {
        // One decoder per charset name, kept for the run.
        static thread_local QHash<QByteArray, std::shared_ptr<QStringDecoder>> decoders;
        // The upper-case key makes "utf-8" and "UTF-8" share a decoder. An unknown charset is kept
        // too, as an invalid decoder, so its lookup is not repeated for each value.
        std::shared_ptr<QStringDecoder>& decoder = decoders[Property.Charset.toUpper()];
        if (!decoder) decoder = std::make_shared<QStringDecoder>(Property.Charset.constData());
        if (decoder->isValid()) {
            // The decoder is reused between values; an incomplete multi-byte sequence at the end
            // of one value would otherwise run into the next.
            decoder->resetState();
            return decoder->decode(Bytes);
        }
    }
    if (Utf8Default_ || Property.Version != TVCardVersion::V21) return QString::fromUtf8(Bytes);
    return AnsiDecoder_ ? AnsiDecoder_->Decode(Bytes) : QString::fromLatin1(Bytes);
}

// The flag is set only after LoadTemplate returns, so a load that throws is tried again on the
// next call.
void TVcardToContacts::EnsureTemplate() {
    if (TemplateLoaded_) return;
    LoadTemplate();
    TemplateLoaded_ = true;
}

int TVcardToContacts::ImportFiles(const QStringList& FileNames) {
    EnsureTemplate();
    ErrorText.clear();
    // Starts a fresh contact list once per call, before the loop, so that the contacts of all the
    // files end up together.
    StartContacts();
    int read = 0;
    for (const QString& fileName : FileNames) {
        QByteArray bytes;
        try {
            bytes = ReadImportFile(fileName);
        } catch (const Exception& e) {
            // A file that cannot be read is reported and left out of the returned count. A file
            // that was read counts even if it yields no contact.
            ErrorText += ImportFileLabel(fileName) + QStringLiteral(": ") + e.Message() + QStringLiteral("; ");
            continue;
        }
        ImportBytes(bytes, ImportFileLabel(fileName));
        ++read;
    }
    return read;
}

void TVcardToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    // Lets ImportBytes be called without ImportFiles before it; later calls add to the list
    // already started.
    if (ContactsNode.IsNull()) StartContacts();
    // Code page 0 is compared as 1252, so a decoder that reports 1252 is kept for it. The decoder
    // is rebuilt only when the code page has changed since the last call.
    if (!AnsiDecoder_ || AnsiDecoder_->CodePage() != (CodePage_ == 0 ? 1252u : CodePage_))
        AnsiDecoder_ = std::make_unique<TCodePageDecoder>(CodePage_);
    const TVCardFile file = MultipleCards_ ? TVCardParser::ParseCards(Bytes) : TVCardParser::ParseAsOneCard(Bytes);
    NoteReadProblems(ErrorText, Label, file.Problems);
    // Blank input is passed over without a message. The check is made only in multiple-card mode,
    // since the other mode reads the bytes as one card.
    if (MultipleCards_ && file.Cards.isEmpty() && !Bytes.trimmed().isEmpty())
        ErrorText += Label + QStringLiteral(": the file holds no card between BEGIN:VCARD and END:VCARD; ");
    for (const TVCard& card : file.Cards) {
        try {
            AddCard(card, file.HadUtf8Bom, Label);
        } catch (const Exception& e) {
            // AddCard may throw after AddContact has already put an element in the document; the
            // half-filled contact is dropped so that only finished ones remain.
            DropContactInProgress(*this);
            ErrorText += CardPlace(Label, card) + QStringLiteral(": ") + ExceptionReport(e) + QStringLiteral("; ");
        }
    }
}

// Returns false, with a note in ErrorText and no contact added, when neither FN, N nor ORG gives a
// name. The name is settled before AddContact is called, so nothing has to be undone in that case.
bool TVcardToContacts::AddCard(const TVCard& Card, bool Utf8Default, const QString& Label) {
    Utf8Default_ = Utf8Default;
    // Lets go of the sections of the card before, also when this card ends early for want of a
    // name.
    CurrentSections = TXmlNode();
    auto text = [&](const TVCardProperty* p) { return p ? WithCrLf(Decode(*p, p->Text())) : QString(); };
    // Items are split as bytes and decoded one by one, so a separator that appears only after
    // decoding cannot split a name.
    auto joinedItems = [&](const TVCardProperty& p, const QByteArrayList& items) {
        QStringList decoded;
        for (const QByteArray& item : items) decoded << Decode(p, item);
        return JoinPresent(decoded);
    };

    // ---- Names and the company decision
    const TVCardProperty* fnProperty = Card.Find("FN");
    const QString fn = text(fnProperty).trimmed();
    QString family, given, additional, prefix, suffix;
    if (const TVCardProperty* n = Card.Find("N")) {
        const QList<QByteArrayList> parts = n->ComponentLists();
        // Trailing components may be missing from N; an index past the end gives an empty string
        // instead of reading outside the list.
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
            const QString part = Decode(*org, parts[i]).trimmed();
            // The first ORG component is the organization, the ones after it its units:
            // "Acme;Sales;Export" gives the name Acme and the divisions Sales and Export.
            if (i == 0) orgName = part;
            else if (!part.isEmpty()) divisions << part;
        }
    }
    QString name = fn.isEmpty() ? JoinPresent({given, family}) : fn;
    // A card whose display name equals its organization is taken as a company. FN "Acme" with ORG
    // "Acme;Sales" is one; FN "Ann Lee" with the same ORG is a person.
    bool isCompany = !orgName.isEmpty() && name == orgName;
    // 4.0 says so in KIND, and one desktop address book in a property of its own.
    const TVCardProperty* kind = Card.Find("KIND");
    const TVCardProperty* showAs = Card.Find("X-ABSHOWAS");
    if ((kind && EqualsAsciiNoCase(kind->Text().trimmed(), "org")) ||
        (showAs && EqualsAsciiNoCase(showAs->Text().trimmed(), "COMPANY")))
        isCompany = true;
    if (name.isEmpty() && !orgName.isEmpty()) {
        name = orgName;
        isCompany = true;
    }
    if (name.isEmpty()) {
        ErrorText += QStringLiteral("No name at line %1 (%2, card %3); ").arg(Card.FirstLine).arg(Label).arg(Card.Number);
        return false;
    }

    // ---- The standard properties the card feeds
    std::array<QStringList, StandardFieldCount> values;
    // Empty values are dropped here, so the callers below can pass on whatever they read without
    // testing it first.
    auto add = [&](quint8 standard, const QString& value) {
        if (!value.isEmpty()) values[standard] << value;
    };

    if (const TVCardProperty* bday = Card.Find("BDAY")) {
        const QDate date = bday->DateValue();
        // The date must lie after 1899-12-30 to be kept: 1899-12-31 is one day on and passes,
        // while day zero itself and earlier dates are left out.
        static const QDate kDayZero(1899, 12, 30);
        if (date.isValid() && date > kDayZero && kDayZero.daysTo(date) < 732000)
            add(SfBirthday, date.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // The names are tried in this order and the first with a valid date wins, so an unreadable
    // ANNIVERSARY still lets X-ANNIVERSARY supply the date.
    for (const char* anniversary : {"ANNIVERSARY", "X-ANNIVERSARY", "X-MS-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"}) {
        if (const TVCardProperty* p = Card.Find(anniversary); p && p->DateValue().isValid()) {
            add(SfAnniversary, p->DateValue().toString(QStringLiteral("yyyy-MM-dd")));
            break;
        }
    }

    bool workAddress = false, homeAddress = false;
    for (const TVCardProperty* adr : Card.FindAll("ADR")) {
        const bool work = adr->HasType("WORK");
        // Only the first WORK address and the first other one are used, since the address parts
        // are separate properties and a second address would mix with them. An address typed both
        // HOME and WORK counts as business, one without a type as home.
        if (work ? workAddress : homeAddress) continue;
        (work ? workAddress : homeAddress) = true;
        const QByteArrayList parts = adr->Components();
        auto part = [&](int i) { return i < parts.size() ? WithCrLf(Decode(*adr, parts[i])).trimmed() : QString(); };
        add(work ? SfBusinessAddressPostOfficeBox : SfHomeAddressPostOfficeBox, part(0));
        add(work ? SfBusinessAddressUnit : SfHomeAddressUnit, part(1));
        add(work ? SfBusinessAddressStreet : SfHomeAddressStreet, part(2));
        add(work ? SfBusinessAddressCity : SfHomeAddressCity, part(3));
        add(work ? SfBusinessAddressState : SfHomeAddressState, part(4));
        add(work ? SfBusinessAddressPostalCode : SfHomeAddressPostalCode, part(5));
        add(work ? SfBusinessAddressCountry : SfHomeAddressCountry, part(6));
    }

    // Telephone numbers: the "every" classes take each of theirs; the others
    // the last number of their kind. A number no class takes is kept in the
    // phone list, so that no number of the card is lost.
    struct TNumber {
        QString Number;
        unsigned Flags;
        // Set once a field has received the number; whatever is still unset at the end goes to the
        // phone list.
        bool Taken = false;
    };
    QList<TNumber> numbers;
    for (const TVCardProperty* tel : Card.FindAll("TEL")) {
        QString number = text(tel).trimmed();
        // Version 4.0 cards may give the number as a URI; "tel:+1-555" becomes "+1-555".
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
        if (!number.isEmpty()) numbers.append({number, TelFlags(*tel)});
    }
    const unsigned businessOnly = TfWork | TfVoice, homeOnly = TfHome | TfVoice;
    for (TNumber& t : numbers) {
        // The mask asks that no bits other than WORK and VOICE are set. WORK alone and WORK with
        // VOICE pass; WORK with FAX leaves the fax bit over and is left to the searches below.
        if ((t.Flags & TfWork) && (t.Flags & ~businessOnly) == 0) {
            add(SfBusinessTelephoneNumber, t.Number);
            t.Taken = true;
        } else if (!(t.Flags & TfWork) && (t.Flags & ~homeOnly) == 0) {
            add(SfHomeTelephoneNumber, t.Number);
            t.Taken = true;
        }
    }
    // Searches from the end, so the last qualifying number wins. Taken is not tested, so one
    // number can fill several fields: WORK, PREF and CELL together make it both the company main
    // and the business mobile number. Of two plain CELL numbers the second becomes the mobile
    // number and the first stays for the phone list.
    auto last = [&](quint8 standard, auto qualifies) {
        for (qsizetype i = numbers.size() - 1; i >= 0; --i) {
            if (!qualifies(numbers[i].Flags)) continue;
            add(standard, numbers[i].Number);
            numbers[i].Taken = true;
            return;
        }
    };
    last(SfCompanyMainTelephoneNumber, [](unsigned f) { return (f & TfWork) && (f & TfPref); });
    last(SfPrimaryTelephoneNumber, [](unsigned f) { return (f & TfPref) && !(f & TfWork); });
    last(SfBusinessFaxNumber, [](unsigned f) { return (f & TfWork) && (f & TfFax); });
    last(SfHomeFaxNumber, [](unsigned f) { return (f & TfFax) && !(f & TfWork); });
    last(SfBusinessMobileTelephoneNumber, [](unsigned f) { return (f & TfWork) && (f & TfCell); });
    last(SfMobileTelephoneNumber, [](unsigned f) { return (f & TfCell) && !(f & TfWork); });
    last(SfPagerNumber, [](unsigned f) { return (f & TfPager) != 0; });
    last(SfCarTelephoneNumber, [](unsigned f) { return (f & TfCar) != 0; });
    last(SfVideoPhone, [](unsigned f) { return (f & TfVideo) != 0; });
    for (const TNumber& t : numbers)
        if (!t.Taken) add(SfPhoneList, t.Number);

    for (const TVCardProperty* email : Card.FindAll("EMAIL")) {
        const QString address = text(email).trimmed();
        // An address typed TLX is a telex number, and one typed X400 is left out of the e-mail
        // list.
        if (email->HasType("TLX")) add(SfTelexNumber, address);
        else if (!email->HasType("X400")) add(SfEmailList, address);
    }

    // A company contact gets no company name of its own; where its name came from ORG the field
    // would only repeat it.
    if (!isCompany) add(SfCompanyName, orgName);
    if (!divisions.isEmpty()) add(SfDepartment, CommaText(divisions));
    add(SfJobTitle, text(Card.Find("TITLE")).trimmed());
    add(SfRole, text(Card.Find("ROLE")).trimmed());
    QStringList nicknames;
    for (const TVCardProperty* nick : Card.FindAll("NICKNAME"))
        for (const QByteArray& item : nick->ListItems())
            if (const QString n = Decode(*nick, item).trimmed(); !n.isEmpty()) nicknames << n;
    // Phones of one maker keep the nickname in a property of their own.
    for (const TVCardProperty* custom : Card.FindAll("X-ANDROID-CUSTOM")) {
        const QByteArrayList parts = custom->Components();
        // The first component names the kind of entry and the second holds its value, so
        // ";"-separated entries of other kinds are passed over.
        if (parts.size() > 1 && parts[0] == "vnd.android.cursor.item/nickname")
            if (const QString n = Decode(*custom, parts[1]).trimmed(); !n.isEmpty()) nicknames << n;
    }
    if (!nicknames.isEmpty()) add(SfNickName, CommaText(nicknames));
    add(SfSuffix, suffix);

    // Web pages: the first entry is the personal page unless it is typed
    // WORK; the first WORK entry is the business page; the rest go to the list.
    const QList<const TVCardProperty*> urls = Card.FindAll("URL");
    // Remembers which entries already have a page field. For a plain entry a, a WORK entry b and a
    // plain entry c, a is the personal page, b the business page and c goes to the list.
    QList<bool> urlTaken(urls.size(), false);
    if (!urls.isEmpty() && !urls[0]->HasType("WORK")) {
        add(SfPersonalHomePage, text(urls[0]).trimmed());
        urlTaken[0] = true;
    }
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!urls[i]->HasType("WORK")) continue;
        add(SfBusinessHomePage, text(urls[i]).trimmed());
        urlTaken[i] = true;
        break;
    }
    for (qsizetype i = 0; i < urls.size(); ++i)
        if (!urlTaken[i]) add(SfWebList, text(urls[i]).trimmed());

    // Walks the properties themselves instead of searching name by name, so the addresses keep the
    // order of the card.
    for (const TVCardProperty& p : Card.Properties)
        if (IsInstantMessaging(p.Name)) add(SfIMAddress, text(&p).trimmed());

    if (const TVCardProperty* geo = Card.Find("GEO")) {
        // The position 0,0 is treated as no position at all.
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
    QString notes;
    for (const TVCardProperty* note : Card.FindAll("NOTE")) {
        const QString body = WithCrLf(Decode(*note, note->Text()));
        if (body.isEmpty()) continue;
        notes += body + QStringLiteral("\r\n");
    }
    if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping) {
        for (const TFieldNameAndEnum& field : section.Fields) {
            if (field.StandardField == SfPhoto && embeddedPhoto) {
                // The picture itself travels in the document; the reader writes
                // it to the files folder and stores the file's name.
                AddField(section.SectionName, field.FieldName, QStringLiteral("photo.") + PhotoFileType(*photo));
                // AddField has just appended the photo field, so it is the last child of the
                // section's Fields; the picture must be attached before another field is added.
                TXmlNode added = FindSection(section.SectionName).FirstChild(QStringLiteral("Fields")).Children().last();
                added.SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
                    .SetAttribute(QStringLiteral("FileType"), PhotoFileType(*photo))
                    .SetText(QString::fromLatin1(photo->Binary.toBase64()));
                // The embedded picture stands in for the text values of this field.
                continue;
            }
            // Several values give several fields of the same name, and a property mapped to two
            // fields is written to both. An empty list writes nothing. StandardField is used as an
            // index and has to stay below StandardFieldCount.
            for (const QString& value : values[field.StandardField]) AddField(section.SectionName, field.FieldName, value);
        }
    }
    return true;
}

TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context) {
    TVcardToContacts importer;
    // The template has to be in place before ImportFiles, which loads it on its first run.
    importer.SetTemplate(LoadImportTemplate(Context, QStringLiteral("ImportVCard.xml")));
    importer.SetMultipleCards(MultipleCards);
    importer.SetCodePage(Context.AnsiCodePage);
    TFileImportResult result;
    result.FilesRead = importer.ImportFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    // Comes last because it works on the finished contacts and on a result that already holds the
    // count and error text.
    HandOnContacts(importer, Context, result);
    return result;
}
