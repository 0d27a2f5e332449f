#include "vcard/ComImportVCard.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "settings/FieldVocabulary.h"
#include "settings/GlobalVar.h"
#include "data/IntfContactSink.h"
#include "xml/XmlToContacts.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

QString CardPlace(const QString& Label, const TVCard& Card) {
    return QStringLiteral("%1: card %2 (line %3)").arg(Label).arg(Card.Number).arg(Card.FirstLine);
}

// A group card: 4.0 KIND:group, or the desktop address book's own property.
bool IsGroupCard(const TVCard& Card) {
    for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
        if (const TVCardProperty* kind = Card.Find(name); kind && EqualsAsciiNoCase(kind->Text().trimmed(), "group"))
            return true;
    return false;
}

// A UID as the keys compare it: without urn:uuid: and letter case.
QString UidKey(QString uid) {
    uid = uid.trimmed();
    if (uid.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive)) uid = uid.mid(9).trimmed();
    return QStringLiteral("uid:") + uid.toLower();
}

QString NumberKey(const QString& number) {
    QString digits;
    for (const QChar c : number)
        if (c.isDigit()) digits += c;
    return QStringLiteral("tel:") + digits;
}

// The key a member names a contact by (urn:uuid:..., mailto:..., tel:...,
// or the address of another scheme, as xmpp:...), as KeepMemberKeys files
// the contacts; a bare text is a UID.
QString MemberKey(const QString& member) {
    const QString text = member.trimmed();
    const QString scheme = UriScheme(text).toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("urn")) return UidKey(text);
    const QString rest = text.mid(scheme.size() + 1).trimmed();
    if (scheme == QLatin1String("mailto")) return QStringLiteral("mailto:") + rest.toLower();
    if (scheme == QLatin1String("tel")) return NumberKey(rest);
    return QStringLiteral("im:") + rest.toLower();
}

// Whether bytes that are not UTF-8 throughout hold a UTF-8 sequence of
// several bytes all the same: text written as UTF-8 with a stray byte.
bool HoldsUtf8Sequence(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        const int more = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (more == 0) continue;
        bool whole = true;
        for (int k = 1; k <= more; ++k) whole = whole && i + k < bytes.size() && (uchar(bytes[i + k]) & 0xC0) == 0x80;
        if (whole) return true;
    }
    return false;
}

// Names as the summary quotes them: "A", "B", each and all at a bounded length.
QString QuotedNames(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted << u'"' + QuotedValue(name, 60) + u'"';
    return BoundedMessage(quoted.join(QStringLiteral(", ")));
}

// The name of a standard property as a field of the kept section: its words
// apart ("OfficeLocation" gives "Office location").
QString StandardFieldText(quint8 standard) {
    const QString name = StandardFieldNames().value(standard);
    QString out;
    for (const QChar c : name) {
        if (c.isUpper() && !out.isEmpty()) out += u' ' + QString(c.toLower());
        else out += c;
    }
    return out;
}

// The first contact a card added: the Contact after Before, the list's last
// before the card (none: the list's first); none when the list ends at
// Before. Cards only add to the end of the list, so it is looked for from
// there; counting the list at every card made a file of 100,000 cards take
// most of an hour before the first contact was written.
TXmlNode ContactAddedAfter(const TXmlNode& Contacts, const TXmlNode& Before) {
    if (Contacts.LastChild(QStringLiteral("Contact")) == Before) return {};
    TXmlNode next = Before.IsNull() ? Contacts.FirstChild(QStringLiteral("Contact")) : Before.NextElement();
    while (!next.IsNull() && next.Name() != QLatin1String("Contact")) next = next.NextElement();
    return next;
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
    // UTF-8 with bytes that are not (a stray byte in a quoted-printable
    // value): UTF-8 still, each such byte U+FFFD, and said.
    if (HoldsUtf8Sequence(Bytes)) {
        NotUtf8Lines_.insert(Property.Line);
        return QString::fromUtf8(Bytes);
    }
    ReadInCodePage_ = true;
    return AnsiDecoder_ ? AnsiDecoder_->Decode(Bytes) : QString::fromLatin1(Bytes);
}

void TVcardToContacts::EnsureTemplate() {
    if (TemplateLoaded_) return;
    // A caller may have loaded it already.
    if (Mapping.isEmpty()) LoadTemplate();
    TemplateLoaded_ = true;
    // What the working directory's template has no field for goes where the
    // shipped template puts it.
    Effective_ = WithShippedFields(&Placed_);
}

void TVcardToContacts::StartRun() {
    Groups_.clear();
    MemberKeys_.clear();
    UidContacts_.clear();
    RelatedUids_.clear();
    Bookkeeping_.clear();
    Refused_ = 0;
    KeptValues_ = 0;
    LabelsRepeatingAddress_ = 0;
    GroupsMade_.clear();
    GroupCompanies_.clear();
    HeldCardsLinked_.clear();
    UidsLeftOut_ = 0;
    SummaryCounts.clear();
    SummaryNotes.clear();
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
    FinishRun();
    return read;
}

void TVcardToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    EnsureTemplate();
    // A document without contacts starts a run of its own: what earlier runs
    // kept for their groups is gone with their contacts.
    if (ContactsNode.IsNull()) StartContacts();
    if (ContactsNode.FirstChild(QStringLiteral("Contact")).IsNull()) {
        MemberKeys_.clear();
        UidContacts_.clear();
    }
    if (!AnsiDecoder_ || AnsiDecoder_->CodePage() != LegacyCodePage(CodePage_))
        AnsiDecoder_ = std::make_unique<TCodePageDecoder>(LegacyCodePage(CodePage_));
    // A file of several cards is read card by card whatever the option says:
    // phones and web mail write a whole address book into one file.
    const qsizetype begins = TVCardParser::CountCards(Bytes);
    const bool cardByCard = MultipleCards_ || begins > 1;
    const quint32 page = LegacyCodePage(CodePage_);
    const TVCardFile file = cardByCard ? TVCardParser::ParseCards(Bytes, page) : TVCardParser::ParseAsOneCard(Bytes, page);
    const qsizetype errorsBefore = ErrorText.size();
    // Only a file without a BEGIN:VCARD line needs to know whether it gave a contact.
    const qsizetype contactsBefore = begins == 0 ? ContactsNode.Children(QStringLiteral("Contact")).size() : 0;
    for (const TVCardProblem& problem : file.Problems) ErrorText += Label + QStringLiteral(": ") + problem.Text() + QStringLiteral("; ");
    // The cards the parser left out (no END:VCARD) are refused.
    const int refusedBefore = Refused_;
    Refused_ += int(file.CardsBegun - file.Cards.size());
    ReadInCodePage_ = false;
    // The contacts of the file's cards by the cards' numbers, for the cards they hold.
    QHash<int, std::pair<TXmlNode, const TVCard*>> contactOfCard;
    for (const TVCard& card : file.Cards) {
        try {
            const TXmlNode before = ContactsNode.LastChild(QStringLiteral("Contact"));
            if (!AddCard(card, Label)) ++Refused_;
            if (const TXmlNode added = ContactAddedAfter(ContactsNode, before); !added.IsNull()) {
                contactOfCard.insert(card.Number, {added, &card});
                // A card written inside another (a 2.1 AGENT) is linked to it.
                if (const auto holder = contactOfCard.constFind(card.HeldBy); card.HeldBy != 0 && holder != contactOfCard.cend())
                    LinkHeldCard(holder->first, added, holder->second->Find("AGENT") ? QStringLiteral("Agent") : QString());
            }
            // Lines without BEGIN:VCARD are a card only when they name someone.
            if (begins == 0) {
                const QVector<TXmlNode> contacts = ContactsNode.Children(QStringLiteral("Contact"));
                if (contacts.size() > contactsBefore && contacts.last().Attribute(QStringLiteral("Name")).isEmpty())
                    TXmlNode(contacts.last()).Remove();
            }
        } catch (const Exception& e) {
            DropContactInProgress(*this);
            ErrorText += CardPlace(Label, card) + QStringLiteral(": ") + ExceptionReport(e) + QStringLiteral("; ");
            ++Refused_;
        }
    }
    // A file without a BEGIN:VCARD line that gives no contact (an empty file,
    // a picture or another file named .vcf) is no vCard: said once, in place
    // of what its lines would say.
    if (begins == 0 && ContactsNode.Children(QStringLiteral("Contact")).size() == contactsBefore) {
        ErrorText.truncate(errorsBefore);
        ErrorText += Label + QStringLiteral(": the file holds no vCard; ");
        Refused_ = refusedBefore;
        return;
    }
    // A mark that says UTF-8 over values that are not: they were read in the code page.
    if (file.HadUtf8Bom && ReadInCodePage_)
        ErrorText += Label + QStringLiteral(": ") + Utf8MarkNotKeptNote(AnsiDecoder_->CodePage()) + QStringLiteral("; ");
}

void TVcardToContacts::AddValue(const QString& Section, const QString& Field, const TStandardValue& Value) {
    AddField(Section, Field, Value.Text);
    if (Value.Binary.isEmpty() || Value.Text.isEmpty()) return;
    // The file itself travels in the document; the reader writes it to the
    // files folder and stores the file's name.
    FindSection(Section).FirstChild(QStringLiteral("Fields")).Children().last()
        .SetAttribute(QStringLiteral("Encoding"), QStringLiteral("BASE64"))
        .SetAttribute(QStringLiteral("FileType"), Value.FileType)
        .SetText(QString::fromLatin1(Value.Binary.toBase64()));
}

bool TVcardToContacts::AddCard(const TVCard& Card, const QString& Label) {
    EnsureTemplate();
    CurrentSections = TXmlNode();
    const QString place = CardPlace(Label, Card);
    if (IsGroupCard(Card)) return AddGroupCard(Card, place);

    NotUtf8Lines_.clear();
    TCardReader card(Card, [this](const TVCardProperty& p, const QByteArray& b) { return Decode(p, b); }, place, ErrorText);
    card.Read(Splitter_);
    if (!AddContactOf(card, place)) return false;
    // The cards it holds as the text of an AGENT (3.0): contacts of their
    // own, each linked to this one; one without a VERSION is of this card's.
    const TXmlNode holder = ContactsNode.LastChild(QStringLiteral("Contact"));
    for (QByteArray held : std::as_const(card.HeldCards)) {
        if (!held.contains("\nVERSION:") && !held.contains("\nversion:") && !Card.VersionText.isEmpty()) {
            const qsizetype lineEnd = held.indexOf('\n');
            held.insert(lineEnd < 0 ? held.size() : lineEnd + 1, "VERSION:" + Card.VersionText + "\r\n");
        }
        TVCardFile inner = TVCardParser::ParseCards(held);
        for (const TVCardProblem& problem : std::as_const(inner.Problems))
            ErrorText += place + QStringLiteral(": the card of its AGENT: ") + problem.Message + QStringLiteral("; ");
        for (TVCard& heldCard : inner.Cards) {
            heldCard.Number = Card.Number;
            heldCard.FirstLine = Card.FirstLine;
            const TXmlNode before = ContactsNode.LastChild(QStringLiteral("Contact"));
            if (!AddCard(heldCard, Label)) ++Refused_;
            if (const TXmlNode added = ContactAddedAfter(ContactsNode, before); !added.IsNull())
                LinkHeldCard(holder, added, QStringLiteral("Agent"));
        }
    }
    return true;
}

void TVcardToContacts::LinkHeldCard(TXmlNode Holder, const TXmlNode& Held, const QString& Relationship) {
    const QString name = Held.Attribute(QStringLiteral("Name"));
    // One the book names (a card without a name) cannot be found by its name.
    if (name.trimmed().isEmpty()) return;
    const bool company = Held.Attribute(QStringLiteral("IsCompany")).toInt() > 0;
    const QString listName = company ? QStringLiteral("Companies") : QStringLiteral("Contacts");
    TXmlNode list = Holder.FirstChild(listName);
    if (list.IsNull()) list = Holder.AppendElement(listName);
    TXmlNode link = list.AppendElement(company ? QStringLiteral("Company") : QStringLiteral("Contact"));
    link.SetAttribute(QStringLiteral("Name"), name).SetAttribute(QStringLiteral("Relat"), Relationship);
    if (!company)
        for (const char* part : {"GivenName", "Surname", "MidName"})
            link.SetAttribute(QString::fromLatin1(part), Held.Attribute(QString::fromLatin1(part)));
    HeldCardsLinked_ << name;
}

bool TVcardToContacts::AddContactOf(TCardReader& card, const QString& place) {
    if (!NotUtf8Lines_.isEmpty()) {
        QList<int> lines(NotUtf8Lines_.cbegin(), NotUtf8Lines_.cend());
        std::sort(lines.begin(), lines.end());
        QStringList numbers;
        for (const int line : lines) numbers << QString::number(line);
        ErrorText += QStringLiteral("%1: line %2 holds bytes that are not UTF-8 within UTF-8 text; each was read as \"%3\"; ")
                         .arg(place, numbers.join(QStringLiteral(", ")), QString(QChar::ReplacementCharacter));
    }
    Bookkeeping_.unite(card.Bookkeeping);
    if (card.Name.isEmpty() && !card.HasContent()) {
        ErrorText += place + QStringLiteral(": the card holds no name and nothing else to store; it was left out; ");
        return false;
    }
    KeptValues_ += card.KeptValues;
    LabelsRepeatingAddress_ += card.LabelsRepeatingAddress;

    // ---- The Contact element; one without a name is named by the book.
    TXmlNode contact = AddContact(card.Name, card.IsCompany);
    contact.SetAttribute(QStringLiteral("GivenName"), card.Given);
    contact.SetAttribute(QStringLiteral("Surname"), card.Family);
    contact.SetAttribute(QStringLiteral("MidName"), card.Additional);
    contact.SetAttribute(QStringLiteral("Title"), card.Prefix);
    if (!card.Notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(card.Notes);
    if (!card.Categories.isEmpty()) {
        TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
        for (const QString& c : std::as_const(card.Categories))
            list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), c);
    }

    // A work position goes to the section of the business address, under
    // the name the template gives the position; without either, it is a
    // position as any other.
    QString workSection, positionField;
    for (const TSectionOfFieldAndEnum& section : std::as_const(Effective_))
        for (const TFieldNameAndEnum& field : section.Fields) {
            if (field.StandardField == SfGeo && positionField.isEmpty()) positionField = field.FieldName;
            const bool business = field.StandardField == SfBusinessAddressStreet || field.StandardField == SfBusinessAddressCity ||
                                  field.StandardField == SfBusinessAddressPostalCode || field.StandardField == SfBusinessAddressCountry;
            if (business && workSection.isEmpty()) workSection = section.SectionName;
        }
    if (workSection.isEmpty() || positionField.isEmpty()) {
        for (const TCardReader::TWorkPosition& position : std::as_const(card.WorkPositions))
            card.Values[SfGeo].append({position.Text});
        card.WorkPositions.clear();
    }

    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : std::as_const(Effective_)) {
        for (const TFieldNameAndEnum& field : section.Fields) {
            for (const TStandardValue& value : card.Values[field.StandardField]) {
                const QString sectionName = !value.Section.isEmpty() ? value.Section
                                            : value.Instance > 1   ? section.SectionName + u' ' + QString::number(value.Instance)
                                                                   : section.SectionName;
                AddValue(sectionName, (value.FieldName.isEmpty() ? field.FieldName : value.FieldName) + value.FieldSuffix, value);
            }
        }
        // The position of the second work address goes with it ("Office 2").
        if (section.SectionName == workSection)
            for (const TCardReader::TWorkPosition& position : std::as_const(card.WorkPositions))
                AddField(position.Instance > 1 ? workSection + u' ' + QString::number(position.Instance) : workSection,
                         positionField, position.Text);
    }
    // A standard property neither template places is kept under its name.
    for (quint8 standard = 1; standard < StandardFieldCount; ++standard) {
        if (Placed_.contains(standard)) continue;
        for (const TStandardValue& value : card.Values[standard]) {
            QString field = value.FieldName.isEmpty() ? StandardFieldText(standard) : value.FieldName;
            if (value.Instance > 1) field += u' ' + QString::number(value.Instance);
            AddValue(value.Section.isEmpty() ? kKeptSection : value.Section, field + value.FieldSuffix, value);
            ++KeptValues_;
        }
    }
    for (const TPlacedValue& placed : std::as_const(card.Placed)) AddValue(placed.Section, placed.Field, placed.Value);
    FitContactToBook(contact, place, ErrorText, /*KeepRepeats=*/true);
    KeepMemberKeys(card, contact);
    return true;
}

void TVcardToContacts::KeepMemberKeys(const TCardReader& Card, const TXmlNode& Contact) {
    const auto keep = [&](const QString& key) {
        if (!key.endsWith(u':') && !MemberKeys_.contains(key)) MemberKeys_.insert(key, Contact);
    };
    for (const QString& uid : Card.Uids) {
        keep(UidKey(uid));
        if (!UidContacts_.contains(UidKey(uid))) UidContacts_.insert(UidKey(uid), {Contact, uid});
    }
    for (const QString& email : Card.Emails) keep(QStringLiteral("mailto:") + email.trimmed().toLower());
    for (const QString& number : Card.Numbers) keep(NumberKey(number));
    for (const QString& address : Card.MessagingAddresses) {
        const QString scheme = UriScheme(address);
        keep(QStringLiteral("im:") + (scheme.isEmpty() ? address : address.mid(scheme.size() + 1)).trimmed().toLower());
    }
    for (const QString& uid : Card.RelatedUids) RelatedUids_.insert(UidKey(uid));
}

bool TVcardToContacts::AddGroupCard(const TVCard& Card, const QString& Place) {
    const auto text = [&](const TVCardProperty* p) { return p ? Decode(*p, p->Text()).trimmed() : QString(); };
    TGroupCard group;
    group.Place = Place;
    group.Name = text(Card.Find("FN"));
    if (IsNoName(group.Name))
        if (const TVCardProperty* n = Card.Find("N")) {
            QStringList parts;
            for (const QByteArray& part : n->Components())
                if (const QString p = Decode(*n, part).trimmed(); !p.isEmpty()) parts << p;
            group.Name = parts.join(u' ');
        }
    if (IsNoName(group.Name)) {
        ErrorText += QStringLiteral("%1: a group without a name was left out; ").arg(Place);
        return false;
    }
    for (const char* name : {"MEMBER", "X-ADDRESSBOOKSERVER-MEMBER"})
        for (const TVCardProperty* member : Card.FindAll(name))
            if (const QString m = text(member); !m.isEmpty()) group.Members << m;
    // The group's own values (the list's address, its note) are stored in a
    // company of the group's name, beside the category.
    NotUtf8Lines_.clear();
    TCardReader values(Card, [this](const TVCardProperty& p, const QByteArray& b) { return Decode(p, b); }, Place, ErrorText);
    values.ReadGroupValues(group.Name);
    Bookkeeping_.unite(values.Bookkeeping);
    group.ValuesStored = values.HasContent() && AddContactOf(values, Place);
    if (group.ValuesStored) GroupCompanies_ << group.Name;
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
        if (members == 0) {
            ErrorText += QStringLiteral("%1: the group \"%2\" has no member in the file; no category was made for it; ")
                             .arg(group.Place, QuotedValue(group.Name, 60));
            if (!group.ValuesStored) ++Refused_;
        } else {
            GroupsMade_ << group.Name;
        }
    }
    Groups_.clear();
    // The UID of a card that a related person of the import is named by
    // stays with it, so that the relation keeps its meaning; other UIDs are
    // the writer's bookkeeping.
    const TXmlNode before = CurrentSections;
    for (auto it = UidContacts_.cbegin(); it != UidContacts_.cend(); ++it) {
        const TXmlNode contact = it.value().first;
        if (!RelatedUids_.contains(it.key()) || !present.contains(contact.Handle())) {
            ++UidsLeftOut_;
            continue;
        }
        CurrentSections = contact.FirstChild(QStringLiteral("Sections"));
        if (!CurrentSections.IsNull()) AddField(kKeptSection, QStringLiteral("UID"), it.value().second);
    }
    CurrentSections = before;
    UidContacts_.clear();
}

void TVcardToContacts::FinishRun() {
    // The cards the reader never sees are counted beside its own counts.
    if (Refused_ > 0)
        SummaryCounts = Refused_ == 1 ? TranslateText(QStringLiteral("1 card refused;"))
                                      : TranslateText(QStringLiteral("%1 cards refused;")).arg(Refused_);
    if (!GroupsMade_.isEmpty())
        SummaryNotes << TranslateText(QStringLiteral("%1 group card(s) became categories of their members: %2."))
                            .arg(GroupsMade_.size())
                            .arg(QuotedNames(GroupsMade_));
    if (!GroupCompanies_.isEmpty())
        SummaryNotes << TranslateText(QStringLiteral("The values of %1 group card(s) of their own were stored in a company of "
                                                     "the group's name: %2."))
                            .arg(GroupCompanies_.size())
                            .arg(QuotedNames(GroupCompanies_));
    if (!HeldCardsLinked_.isEmpty())
        SummaryNotes << TranslateText(QStringLiteral("%1 card(s) written inside other cards became contacts of their own, "
                                                     "each linked to the contact of the card that held it: %2."))
                            .arg(HeldCardsLinked_.size())
                            .arg(QuotedNames(HeldCardsLinked_));
    if (KeptValues_ > 0) SummaryNotes << KeptValuesNote(KeptValues_);
    if (LabelsRepeatingAddress_ > 0)
        SummaryNotes << TranslateText(QStringLiteral("%1 address label(s) (LABEL) that only repeat their card's address "
                                                     "were left out."))
                            .arg(LabelsRepeatingAddress_);
    // The writers' bookkeeping, each kind once; VERSION is every card's.
    QSet<QByteArray> kinds = Bookkeeping_;
    kinds.remove("VERSION");
    if (UidsLeftOut_ > 0) kinds.insert("UID");
    if (!kinds.isEmpty()) {
        QStringList names;
        for (const QByteArray& kind : std::as_const(kinds)) names << QString::fromLatin1(kind);
        SummaryNotes << BookkeepingNote(names);
    }
}

TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context) {
    TVcardToContacts importer;
    importer.SetTemplate(LoadImportTemplate(Context, QStringLiteral("ImportVCard.xml")));
    // The shipped template places what the working directory's lacks.
    if (const QString shipped = Context.ShippedTemplatePath(QStringLiteral("ImportVCard.xml")); !shipped.isEmpty())
        importer.SetShippedTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(shipped)));
    importer.SetMultipleCards(MultipleCards);
    importer.SetCodePage(Context.AnsiCodePage);
    if (IContactSink* sink = Context.Sink) importer.SetNameSplitter([sink](const QString& name) { return sink->SplitName(name); });
    TFileImportResult result;
    result.FilesRead = importer.ImportFiles(FileNames);
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    // Without a contact for the book there is no summary of its own: the
    // counts and notes come with the problems.
    if (result.Contacts == 0) {
        if (!importer.SummaryCounts.isEmpty()) result.ErrorText += importer.SummaryCounts + u' ';
        for (const QString& note : std::as_const(importer.SummaryNotes)) result.ErrorText += note + u' ';
    }
    return result;
}
