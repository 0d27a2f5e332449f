/*
 * Turns contact records into vCard text in three stages. TVCardMap reads the XML map into an
 * ordered list of lines; ReadVCardContacts uses the map's distinct fields and sections to fill one
 * TVCardContact per id and passes it to a callback; TExportVCard walks the same map to write the
 * card. WriteCard builds into a member buffer that AddLine appends to, and the saving methods take
 * their bytes from it. For a file of several cards the order is BeginFile, AddContact for each
 * contact, then SaveFile, because the cards gather in memory until then.
 */
#include "ComExportVCard.h"

#include "ExportContacts.h"
#include "ExportFiles.h"
#include "base/XmlDom.h"
#include "data/DmG.h"
#include "data/MailingStore.h"

#include <algorithm>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// One component of N or ADR: a ";" in it would start the next component.
QString Component(const QString& value) {
    // Escape each component before the separators are joined in: "A;B" becomes "A\;B" and still
    // counts as one component. Escaping the finished line would also escape its real separators.
    QString escaped = value;
    return escaped.replace(u';', QStringLiteral("\\;"));
}

bool HasLineBreak(const QString& value) { return value.contains(u'\r') || value.contains(u'\n'); }

// Quoted-printable on one line: every line break (CR LF, LF or CR) becomes
// =0D=0A, "=", control and 8-bit bytes =XX, and a blank or tab at the very end
// too; everything else stays.
QByteArray QuotedPrintable(const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    // Three bytes per input byte covers the =XX form. A lone CR or LF writes six, so text made
    // mostly of breaks can still grow past this reserve.
    out.reserve(bytes.size() * 3);
    // The high four bits give the first digit and the low four the second: 0xE9 becomes "=E9".
    const auto encode = [&](uchar b) {
        out += '=';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed; without the cast a byte such as 0xE9 could be negative and
        // give a wrong index into kHex.
        const uchar b = uchar(bytes[i]);
        if (b == '\r' || b == '\n') {
            // Step over the LF of a CR LF pair, or one break would be written as two: "a\r\nb"
            // gives "a=0D=0Ab".
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            out += "=0D=0A";
        } else if ((b == ' ' || b == '\t') && i + 1 < bytes.size()) {
            out += char(b);
        } else if (b > ' ' && b < 0x7F && b != '=') {
            out += char(b);
        } else {
            // What is left here is "=", control bytes, 0x7F, 8-bit bytes and a blank or tab that
            // is the last byte, so "a " ends as "a=20".
            encode(b);
        }
    }
    return out;
}

}  // namespace

// ---- TVCardMap

TVCardMap TVCardMap::Load(const QString& fileName) { return FromDocument(TXmlDocument::ParseFile(fileName)); }

TVCardMap TVCardMap::FromDocument(const TXmlDocument& document) {
    const TXmlNode root = document.DocumentElement();
    if (!root || root.Name() != QLatin1String("VelmoraVCard"))
        throw EAppError(QStringLiteral("This XML file is invalid for importing contacts."));
    const TXmlNode lines = root.FirstChild(QStringLiteral("lines"));
    // Only a missing element raises. A `lines` without usable children gives an empty map, and the
    // card then has just its fixed lines.
    if (!lines) throw EAppError(QStringLiteral("The vCard export map has no element lines."));
    TVCardMap map;
    for (const TXmlNode& element : lines.Children()) {
        TVCardMapLine line;
        const QString type = element.Attribute(QStringLiteral("type"));
        if (type == QLatin1String("sf")) {
            line.Kind = TVCardMapLine::TKind::SectionField;
            line.Field = element.Attribute(QStringLiteral("f"));
        } else if (type == QLatin1String("a") && element.Attribute(QStringLiteral("a")) == QLatin1String("map")) {
            line.Kind = TVCardMapLine::TKind::Address;
        } else {
            continue;
        }
        line.Section = element.Attribute(QStringLiteral("s"));
        line.Head = element.Attribute(QStringLiteral("vch"));
        // Duplicates are kept on purpose of the output: two lines may print the same field under
        // different heads. SectionFields and AddressSections remove the repeats for reading.
        map.Lines.append(line);
    }
    return map;
}

// If "TEL;HOME" and "TEL;WORK" both name the same section and field, the pair is returned once,
// while WriteCard still writes both lines from that one value.
QList<TSectionFieldName> TVCardMap::SectionFields() const {
    QList<TSectionFieldName> pairs;
    for (const TVCardMapLine& line : Lines) {
        if (line.Kind != TVCardMapLine::TKind::SectionField) continue;
        const bool known = std::any_of(pairs.cbegin(), pairs.cend(), [&](const TSectionFieldName& p) {
            return p.Section == line.Section && p.Field == line.Field;
        });
        if (!known) pairs.append({line.Section, line.Field});
    }
    return pairs;
}

QStringList TVCardMap::AddressSections() const {
    QStringList sections;
    for (const TVCardMapLine& line : Lines)
        if (line.Kind == TVCardMapLine::TKind::Address && !sections.contains(line.Section)) sections.append(line.Section);
    return sections;
}

// ---- TVCardContact

TVCardContact TVCardContact::NotFound(qint64 id) {
    TVCardContact contact;
    // The id is kept so that RequireFound can name it in its message.
    contact.Id = id;
    contact.Found = false;
    return contact;
}

// A pair that is absent and a pair with an empty value look the same to the caller; WriteCard
// leaves out the line for both.
QString TVCardContact::FieldValue(const QString& section, const QString& field) const {
    for (const TVCardFieldValue& f : Fields)
        if (f.Section == section && f.Field == field) return f.Value;
    return QString();
}

TAddressParts TVCardContact::AddressOf(const QString& section) const {
    for (const TVCardAddress& a : Addresses)
        if (a.Section == section) return a.Parts;
    return TAddressParts();
}

// ---- TExportVCard

TExportVCard::TExportVCard(quint32 codePage, std::function<QDateTime()> clock)
    : encoder_(codePage), clock_(clock ? std::move(clock) : Now) {}

// Appends one property line to card_, choosing among three forms by the value: plain,
// quoted-printable in the code page, or quoted-printable in UTF-8.
void TExportVCard::AddLine(const QString& head, const QString& value) {
    bool lossless = true;
    QByteArray bytes = encoder_.Encode(value, &lossless);
    card_ += encoder_.Encode(head);
    // Test for loss before line breaks. A value with both problems needs the UTF-8 form, and
    // QuotedPrintable handles its breaks there as well; the code page bytes are then dropped.
    if (!lossless) {
        card_ += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
        card_ += QuotedPrintable(value.toUtf8());
    } else if (HasLineBreak(value)) {
        card_ += ";ENCODING=QUOTED-PRINTABLE:";
        card_ += QuotedPrintable(bytes);
    } else {
        card_ += ':';
        card_ += bytes;
    }
    card_ += kCrLf;
}

// The returned reference is to card_, which the next call clears and refills, so a caller that
// needs the card longer must copy it.
const QByteArray& TExportVCard::WriteCard(const TVCardContact& contact) {
    card_.clear();
    if (!contact.Found) return card_;
    card_ += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    // The separators are written even around empty parts, because position gives a part its
    // meaning: surname "Doe", given name "Ann", no middle name and title "Dr" give
    // "N:Doe;Ann;;Dr".
    AddLine(QStringLiteral("N"), Component(contact.Surname) + u';' + Component(contact.GivenName) + u';' +
                                     Component(contact.MidName) + u';' + Component(contact.Title));
    AddLine(QStringLiteral("FN"), contact.FullName);
    if (!contact.Notes.isEmpty()) AddLine(QStringLiteral("NOTE"), contact.Notes);
    for (const TVCardMapLine& line : map_.Lines) {
        if (line.Kind == TVCardMapLine::TKind::SectionField) {
            const QString value = contact.FieldValue(line.Section, line.Field);
            if (!value.isEmpty()) AddLine(line.Head, value);
            continue;
        }
        const TAddressParts a = contact.AddressOf(line.Section);
        // An address held as one text wins over the separate parts. It goes in the third of the
        // seven ADR components, the street, with two empty ones before it and four after.
        if (!a.Address.isEmpty()) {
            AddLine(line.Head, QStringLiteral(";;") + Component(a.Address) + QStringLiteral(";;;;"));
        } else if (!(a.ExtendedAddress.isEmpty() && a.Street.isEmpty() && a.City.isEmpty() && a.Region.isEmpty() &&
                     a.Zip.isEmpty() && a.Nation.isEmpty())) {
            // The empty first string is the post office box, which has no source here. Street "1
            // Main St", city "Rome" and zip "00100" give ";;1 Main St;Rome;;00100;". With all
            // parts empty no line is written.
            AddLine(line.Head, QStringList{QString(), Component(a.ExtendedAddress), Component(a.Street),
                                           Component(a.City), Component(a.Region), Component(a.Zip),
                                           Component(a.Nation)}
                                   .join(u';'));
        }
    }
    card_ += RevLine();
    card_ += "END:VCARD\r\n";
    return card_;
}

const QByteArray& TExportVCard::RevLine() {
    const QDateTime now = clock_();
    // The same second of the same clock gives the same line: it is formatted
    // once a second, not for every card (the conversion to UTC reads the time
    // zone). Times of other kinds are formatted each time.
    const bool keyed = now.timeSpec() == Qt::LocalTime || now.timeSpec() == Qt::UTC;
    // The time is reduced to the second of the day, so 13:05:09 is 46800 + 300 + 9 = 47109. The
    // date and the time spec belong to the key too, since the same reading in local time and in
    // UTC can be different moments.
    const TRevKey key{now.date(), now.time().hour() * 3600 + now.time().minute() * 60 + now.time().second(),
                      int(now.timeSpec())};
    if (!keyed || rev_.isEmpty() || !(key == revKey_)) {
        rev_ = "REV:" + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + kCrLf;
        revKey_ = key;
    }
    return rev_;
}

// Empties the buffer for a new file; nothing is written to disk before SaveFile. SaveFile leaves
// the buffer as it is, so a second file needs its own BeginFile.
void TExportVCard::BeginFile(const QString& fileName) {
    fileName_ = fileName;
    file_.clear();
}

void TExportVCard::AddContact(const TVCardContact& contact) { file_ += WriteCard(contact); }

void TExportVCard::SaveFile() { WriteFileReplacing(fileName_, file_); }

// The single-contact methods call this before they write, because WriteCard would return an empty
// card and an empty file would result. AddContact does without it and simply adds nothing.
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

void ReadVCardContacts(TGDm& dm, const TVCardMap& map, const QStringList& ids, int addressOrder,
                       const std::function<void(const TVCardContact&)>& each) {
    // Parse the whole list first, so that a bad id raises before a contact has been handed on.
    const TIdList list = ParseIdList(ids);
    const QList<TSectionFieldName> pairs = map.SectionFields();
    const QStringList addressSections = map.AddressSections();
    qint64 lastFound = 0;
    ReadExportContacts(dm, list, false, [&](const TExportContact& read) {
        // A missing contact is still passed to the callback, which can then count or report it;
        // lastFound keeps the previous id.
        if (!read.Found) return each(TVCardContact::NotFound(read.Id));
        lastFound = read.Id;
        TVCardContact card;
        card.Id = read.Id;
        card.Surname = read.Surname;
        card.GivenName = read.GivenName;
        card.MidName = read.MidName;
        card.Title = read.Title;
        card.FullName = read.FullName;
        card.Notes = read.Notes;
        // Empty values are stored as well; WriteCard is where they are dropped.
        for (const TSectionFieldName& pair : pairs)
            card.Fields.append({pair.Section, pair.Field, read.FieldValue(pair.Section, pair.Field)});
        for (const QString& section : addressSections) {
            TVCardAddress address{section, TAddressParts()};
            // Each map field of the section adds its piece to the same address.Parts, with
            // addressOrder passed along for every field.
            for (const TExportField* f : read.MapFields(section))
                AddAddressPart(address.Parts, f->Type, f->Value, addressOrder);
            card.Addresses.append(address);
        }
        each(card);
    });
    // Zero means that no contact was found, and the cursor is then not moved here. An exception
    // from the callback also skips this step.
    if (lastFound != 0) dm.LocateContactById(lastFound);
}
