/*
 * Turns address book entries with 8-bit texts into persons in the contacts XML. ImportFromWab
 * opens the source and makes one decoder for the run; ConvertContactItem adds a contact for each
 * entry and passes the template's fields to MapStandardField. Dates and gender go through the
 * functions shared with the Outlook importer, plain texts through a table of member pointers. The
 * code page must be set before ImportFromWab, as the decoder is built from it once.
 */
#include "outlook/ComImportWab.h"

#include "outlook/ComImportOutlook.h"
#include "base/Messages.h"
#include "settings/FieldVocabulary.h"

#include <QMap>

#include <algorithm>

namespace {

// Lines joined by commas with every double quote removed.
QByteArray JoinedLines(const QList<QByteArray>& Lines) {
    // Works on the raw bytes, before decoding. Unlike FlatStreet it keeps empty lines at the end:
    // "1 Main St" and "" give "1 Main St,".
    QByteArray out;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (i) out += ',';
        out += Lines[i];
    }
    return out.replace('"', QByteArray());
}

using TEntryText = QByteArray TWabEntry::*;

// The standard properties read as text, with the entry's property for each.
const QMap<QString, TEntryText>& TextProperties() {
    // The keys are the template's property names, and the members may be called otherwise:
    // JobTitle reads Title, BusinessAddressState reads BusinessAddressStateOrProvince. A new plain
    // text property needs only a line here; one that is a list or a number needs a branch in
    // MapStandardField.
    static const QMap<QString, TEntryText> map{
        {"BusinessAddressCity", &TWabEntry::BusinessAddressCity},
        {"BusinessAddressCountry", &TWabEntry::BusinessAddressCountry},
        {"BusinessAddressPostalCode", &TWabEntry::BusinessAddressPostalCode},
        {"BusinessAddressState", &TWabEntry::BusinessAddressStateOrProvince},
        {"BusinessFaxNumber", &TWabEntry::BusinessFaxNumber},
        {"BusinessHomePage", &TWabEntry::BusinessHomePage},
        {"Department", &TWabEntry::DepartmentName},
        {"HomeAddressCity", &TWabEntry::HomeAddressCity},
        {"HomeAddressCountry", &TWabEntry::HomeAddressCountry},
        {"HomeAddressPostalCode", &TWabEntry::HomeAddressPostalCode},
        {"HomeAddressState", &TWabEntry::HomeAddressStateOrProvince},
        {"HomeFaxNumber", &TWabEntry::HomeFaxNumber},
        {"HomeTelephoneNumber", &TWabEntry::HomeTelephoneNumber},
        {"JobTitle", &TWabEntry::Title},
        {"MobileTelephoneNumber", &TWabEntry::MobileTelephoneNumber},
        {"NickName", &TWabEntry::Nickname},
        {"OfficeLocation", &TWabEntry::OfficeLocation},
        {"PagerNumber", &TWabEntry::PagerTelephoneNumber},
        {"PersonalHomePage", &TWabEntry::PersonalHomePage},
        {"Spouse", &TWabEntry::SpouseName},
    };
    return map;
}

}  // namespace

QString WabUnavailableText() { return TranslateText(QString::fromUtf8(kWabUnavailable)); }

QList<QByteArray> WabEmailOrder(const QByteArray& Primary, const QList<QByteArray>& Addresses) {
    QList<QByteArray> out;
    if (!Primary.isEmpty()) out << Primary;
    // A list of one adds nothing, whatever address it holds.
    if (Addresses.size() < 2) return out;
    QList<QByteArray> sorted;
    for (const QByteArray& address : Addresses) {
        const auto same = [&](const QByteArray& other) { return address.compare(other, Qt::CaseInsensitive) == 0; };
        if (address.isEmpty() || std::any_of(sorted.begin(), sorted.end(), same)) continue;
        sorted << address;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QByteArray& address : sorted)
        if (address.compare(Primary, Qt::CaseInsensitive) != 0) out << address;
    return out;
}

// The source is opened before StartContacts, so a source that raises does so before the new
// document is begun.
void TWabToContacts::ImportFromWab() {
    LoadTemplate();
    const QList<TWabEntry> entries = Source_.Open();
    StartContacts();
    const TCodePageDecoder decoder(CodePage_);
    for (const TWabEntry& entry : entries) ConvertContactItem(entry, decoder);
}

// Every entry is added as a person under its display name; there is no company case as in the
// Outlook importer.
void TWabToContacts::ConvertContactItem(const TWabEntry& Entry, const TCodePageDecoder& Decoder) {
    TXmlNode contact = AddContact(Decoder.Decode(Entry.DisplayName), false);
    contact.SetAttribute(QStringLiteral("GivenName"), Decoder.Decode(Entry.GivenName));
    contact.SetAttribute(QStringLiteral("Surname"), Decoder.Decode(Entry.Surname));
    contact.SetAttribute(QStringLiteral("MidName"), Decoder.Decode(Entry.MiddleName));
    contact.SetAttribute(QStringLiteral("Title"), Decoder.Decode(Entry.NamePrefix));
    QByteArray comment;
    // Each line gets its line end, the last one too. An entry without comment lines gives an empty
    // text and no Notes element.
    for (const QByteArray& line : Entry.Comment) comment += line + "\r\n";
    if (const QString notes = Decoder.Decode(comment); !notes.isEmpty())
        contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping)
        for (const TFieldNameAndEnum& field : section.Fields)
            MapStandardField(Entry, Decoder, section.SectionName, field.StandardField, field.FieldName);
}

// A property with neither a branch nor a table entry reaches the final AddField with an empty
// value.
void TWabToContacts::MapStandardField(const TWabEntry& Entry, const TCodePageDecoder& Decoder,
                                      const QString& SectionName, quint8 StandardField, const QString& FieldName) {
    const QString property = StandardFieldNames().value(StandardField);
    QString value;
    if (property == u"Anniversary") {
        value = OutlookDateText(Entry.WeddingAnniversary);
    } else if (property == u"Birthday") {
        value = OutlookDateText(Entry.Birthday);
    } else if (property == u"BusinessAddressStreet") {
        value = Decoder.Decode(JoinedLines(Entry.BusinessAddressStreet));
    } else if (property == u"HomeAddressStreet") {
        value = Decoder.Decode(JoinedLines(Entry.HomeAddressStreet));
    } else if (property == u"Children") {
        value = Decoder.Decode(JoinedLines(Entry.ChildrenNames));
    } else if (property == u"Gender") {
        value = GenderText(Entry.Gender);
    } else if (property == u"Email1Address") {
        // All addresses go out under Email1Address, one field each, so Email2Address and
        // Email3Address have no branch. The return keeps the common AddField from adding another.
        for (const QByteArray& address : WabEmailOrder(Entry.EmailAddress, Entry.EmailAddresses))
            AddField(SectionName, FieldName, Decoder.Decode(address));
        return;
    } else if (const auto it = TextProperties().constFind(property); it != TextProperties().constEnd()) {
        // The table gives a pointer to a member, which is applied to this entry.
        value = Decoder.Decode(Entry.*(it.value()));
    }
    AddField(SectionName, FieldName, value);
}
