/*
 * Builds the contacts XML from a tree of Outlook items and a field template. ImportFromOutlook
 * prepares both, then ImportFolder walks the tree and hands contact items to ConvertContactItem,
 * which adds the element with its names, notes and categories and sends the mapped fields through
 * MapStandardField. That method chooses the conversion by property name: dates, streets, e-mail
 * addresses, links and pictures have their own, other texts pass unchanged. The files folder and a
 * known ExchangeDomain must be set before the run, which reads them as it goes.
 */
#include "outlook/ComImportOutlook.h"

#include "export/ExportFiles.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "settings/FieldVocabulary.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Properties a template may name that give no field here: names, notes and
// categories are the contact's own, the rest Outlook does not hold as text.
const QSet<QString>& SilentProperties() {
    static const QSet<QString> names{
        "Body", "Categories", "Companies", "CreationTime", "EntryID", "LastModificationTime",
        "Email1AddressType", "Email1DisplayName", "Email1EntryID", "Email2AddressType", "Email2DisplayName",
        "Email2EntryID", "Email3AddressType", "Email3DisplayName", "Email3EntryID", "FileAs", "FirstName",
        "FullName", "Initials", "Journal", "LastName", "MailingAddress", "MiddleName", "SelectedMailingAddress",
        "Title", "EmailList", "PhoneList", "WebList", "BusinessMobileTelephoneNumber", "HomeAddressUnit",
        "BusinessAddressUnit", "Role", "VideoPhone", "Geo", "Notes", "IMAddress", "LastFieldType"};
    return names;
}

// The lines of a street as one line: joined by commas, double quotes dropped.
QString FlatStreet(const QString& Street) {
    // "\r\n" stands first in the pattern so that a Windows line end splits once; with "\r" first
    // it would leave an empty line between two real ones.
    QStringList lines = Street.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Only empty lines at the end were dropped, one inside still gives its comma: "1 Main
    // St\r\n\r\nSuite 4\r\n" becomes "1 Main St,,Suite 4".
    return lines.join(u',').remove(u'"');
}

// The categories text split at its commas only, each trimmed.
QStringList SplitCategories(const QString& Text) {
    // A semicolon does not separate, and an empty part stays as an empty name: "Friends, ,Work;
    // Old" gives "Friends", "" and "Work; Old".
    QStringList out;
    for (const QString& part : Text.split(u',')) {
        // Trimming takes off code units up to 0x20, control characters included; a no-break space
        // (0xA0) stays.
        qsizetype b = 0, e = part.size();
        while (b < e && part[b].unicode() <= 0x20) ++b;
        while (e > b && part[e - 1].unicode() <= 0x20) --e;
        out << part.mid(b, e - b);
    }
    return out;
}

// Name is the field in the section here, Value the Outlook property it is filled from. Two entries
// may share a field: Email2Address and Email3Address both go to Email under Home, while
// Email1Address goes to Business.
const QString kShippedTemplate = QStringLiteral(
    "<VelmoraStandardImport><Sections>"
    "<Section Name=\"Business\"><Fields>"
    "<Field Name=\"Company\" Value=\"CompanyName\"/><Field Name=\"Department\" Value=\"Department\"/>"
    "<Field Name=\"Job Title\" Value=\"JobTitle\"/><Field Name=\"Phone\" Value=\"BusinessTelephoneNumber\"/>"
    "<Field Name=\"Phone 2\" Value=\"Business2TelephoneNumber\"/><Field Name=\"Fax\" Value=\"BusinessFaxNumber\"/>"
    "<Field Name=\"Email\" Value=\"Email1Address\"/><Field Name=\"Web\" Value=\"BusinessHomePage\"/>"
    "<Field Name=\"Street\" Value=\"BusinessAddressStreet\"/><Field Name=\"City\" Value=\"BusinessAddressCity\"/>"
    "<Field Name=\"State\" Value=\"BusinessAddressState\"/>"
    "<Field Name=\"Postal Code\" Value=\"BusinessAddressPostalCode\"/>"
    "<Field Name=\"Country\" Value=\"BusinessAddressCountry\"/>"
    "</Fields></Section>"
    "<Section Name=\"Home\"><Fields>"
    "<Field Name=\"Phone\" Value=\"HomeTelephoneNumber\"/><Field Name=\"Mobile\" Value=\"MobileTelephoneNumber\"/>"
    "<Field Name=\"Fax\" Value=\"HomeFaxNumber\"/><Field Name=\"Email\" Value=\"Email2Address\"/>"
    "<Field Name=\"Email\" Value=\"Email3Address\"/><Field Name=\"Web\" Value=\"PersonalHomePage\"/>"
    "<Field Name=\"Street\" Value=\"HomeAddressStreet\"/><Field Name=\"City\" Value=\"HomeAddressCity\"/>"
    "<Field Name=\"State\" Value=\"HomeAddressState\"/><Field Name=\"Postal Code\" Value=\"HomeAddressPostalCode\"/>"
    "<Field Name=\"Country\" Value=\"HomeAddressCountry\"/>"
    "</Fields></Section>"
    "<Section Name=\"Personal\"><Fields>"
    "<Field Name=\"Birthday\" Value=\"Birthday\"/><Field Name=\"Anniversary\" Value=\"Anniversary\"/>"
    "<Field Name=\"Gender\" Value=\"Gender\"/><Field Name=\"Spouse\" Value=\"Spouse\"/>"
    "<Field Name=\"Children\" Value=\"Children\"/><Field Name=\"Nickname\" Value=\"NickName\"/>"
    "<Field Name=\"Contact\" Value=\"Links\"/><Field Name=\"Photo\" Value=\"Photo\"/>"
    "</Fields></Section>"
    "</Sections></VelmoraStandardImport>");

}  // namespace

// Day 1 is 1899-12-31 and 36526 is 2000-01-01.
QString OutlookDateText(double Days) {
    // The range is tested in the positive and then negated, so that NaN is refused too. The test
    // also keeps the conversion to qint64 below within range.
    if (!(Days > 0 && Days < 732000)) return {};
    // The conversion cuts off the time of day: 36526.75 is still 2000-01-01.
    return QDate(1899, 12, 30).addDays(qint64(Days)).toString(QStringLiteral("yyyy-MM-dd"));
}

QString GenderText(int Gender) {
    if (Gender == 1) return TranslateText(QStringLiteral("Female"));
    if (Gender == 2) return TranslateText(QStringLiteral("Male"));
    return {};
}

// WorkingDir must end with a separator, since the relative path is appended directly. A file in
// the templates folder replaces the built-in mapping as a whole; the two are not merged.
std::shared_ptr<TXmlDocument> LoadOutlookImportTemplate(const QString& WorkingDir) {
    const QString file = WorkingDir + QStringLiteral("templates/ImportOutlook.xml");
    if (QFileInfo(file).isFile()) return std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(file));
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(kShippedTemplate));
}

// Source is kept by reference and read again in ImportFromOutlook, so it must outlive the
// importer.
TOutlookToContacts::TOutlookToContacts(IOutlookSource& Source) : Source_(Source) {
    const QString version = Source_.Version();
    bool ok = false;
    // Two characters are enough for the major number: "12.0.6423" gives 12, which is above 10.9,
    // and "10.0" gives 10, which is not, so version 11 is the first with pictures.
    const double major = version.left(2).toDouble(&ok);
    if (!ok) throw EAppError(QStringLiteral("'%1' is not a valid Outlook version").arg(version.left(40)));
    HasPictures_ = major > 10.9;
}

// ImportGroups_ must be set before the walk, because ConvertContactItem reads it for each contact.
void TOutlookToContacts::ImportFromOutlook(bool ImportGroups) {
    LoadTemplate();
    ImportGroups_ = ImportGroups;
    StartContacts();
    ImportFolder(Source_.ContactsFolder());
}

// Recursion goes depth first, and all levels append to the same ContactsNode. An error raised in a
// subfolder passes up through every level and ends the whole walk.
void TOutlookToContacts::ImportFolder(const TOutlookFolder& Folder) {
    for (const TOutlookItem& item : Folder.Items) {
        if (!item.IsContact) continue;
        // The list's last element before the item, looked for from the end:
        // counting the list at every item made a large folder quadratic.
        const TXmlNode before = ContactsNode.LastElement();
        // For the first contact "before" is null, so the clean-up loop then runs until the list is
        // empty. Contacts finished earlier stay in place, as the loop stops at "before".
        try {
            ConvertContactItem(item);
        } catch (const Exception& e) {
            // Nothing of the failing contact stays in the document.
            for (TXmlNode last = ContactsNode.LastElement(); !last.IsNull() && !(last == before);
                 last = ContactsNode.LastElement())
                last.Remove();
            // CurrentSections may still refer to the contact just removed, so it is reset before
            // the error goes on.
            CurrentSections = TXmlNode();
            throw EAppError(e.ClassName() + QStringLiteral(": ") + e.Message() +
                            QStringLiteral(" while importing contact ") + item.Text(QStringLiteral("FullName")));
        }
    }
    for (const TOutlookFolder& sub : Folder.Folders) ImportFolder(sub);
}

// Returns false when the item has neither name and nothing was added; ImportFolder goes on in
// either case.
bool TOutlookToContacts::ConvertContactItem(const TOutlookItem& Item) {
    const QString fullName = Item.Text(QStringLiteral("FullName"));
    const QString companyName = Item.Text(QStringLiteral("CompanyName"));
    TXmlNode contact;
    // The full name decides first, so an item with both names becomes a person and its company
    // name can still arrive as a field.
    if (!fullName.isEmpty()) {
        contact = AddContact(fullName, false);
        contact.SetAttribute(QStringLiteral("GivenName"), Item.Text(QStringLiteral("FirstName")));
        contact.SetAttribute(QStringLiteral("Surname"), Item.Text(QStringLiteral("LastName")));
        contact.SetAttribute(QStringLiteral("MidName"), Item.Text(QStringLiteral("MiddleName")));
        contact.SetAttribute(QStringLiteral("Title"), Item.Text(QStringLiteral("Title")));
        // Set anew for each contact before its fields are mapped, since MapStandardField would
        // otherwise go by the previous contact.
        IsCompanyContact_ = false;
    } else if (!companyName.isEmpty()) {
        contact = AddContact(companyName, true);
        IsCompanyContact_ = true;
    } else {
        return false;
    }
    if (const QString body = Item.Text(QStringLiteral("Body")); !body.isEmpty())
        contact.AppendElement(QStringLiteral("Notes")).SetText(body);
    // Categories are written only when groups are imported, one Category element for each part of
    // the text.
    if (const QString categories = Item.Text(QStringLiteral("Categories")); ImportGroups_ && !categories.isEmpty()) {
        TXmlNode node = contact.AppendElement(QStringLiteral("Categories"));
        for (const QString& name : SplitCategories(categories))
            node.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), name);
    }
    // The sections are begun on this contact before the first field is mapped; the fields then
    // follow in template order.
    BeginSections(contact);
    for (const TSectionOfFieldAndEnum& section : Mapping)
        for (const TFieldNameAndEnum& field : section.Fields)
            MapStandardField(Item, section.SectionName, field.StandardField, field.FieldName);
    return true;
}

// Finds the property name for the template's field number, converts the item's value and adds it
// as one field. Links and Photo add their fields themselves, none or several, and return before
// the common AddField at the end.
void TOutlookToContacts::MapStandardField(const TOutlookItem& Item, const QString& SectionName, quint8 StandardField,
                                          const QString& FieldName) {
    const QString property = StandardFieldNames().value(StandardField);
    // A number without a name gives an empty string and is skipped. The silent names are tested
    // before the branches, so a name put in that set is ignored even if a branch below handles it.
    if (property.isEmpty() || SilentProperties().contains(property)) return;
    QString value;
    if (property == u"Anniversary" || property == u"Birthday") {
        // A date the item lacks reads as 0, which OutlookDateText turns into an empty text.
        value = OutlookDateText(Item.Dates.value(property, 0));
    } else if (property == u"BusinessAddressStreet" || property == u"HomeAddressStreet" ||
               property == u"OtherAddressStreet") {
        value = FlatStreet(Item.Text(property));
    } else if (property == u"CompanyName") {
        // For a company the name is already that of the contact itself, so the value stays empty
        // here.
        if (!IsCompanyContact_) value = Item.Text(property);
    } else if (property == u"Email1Address" || property == u"Email2Address" || property == u"Email3Address") {
        value = Item.Text(property);
        // The first six characters carry the number: "Email1Address" gives "Email1" and so
        // "Email1AddressType".
        const QString type = Item.Text(property.left(6) + QStringLiteral("AddressType"));
        if (type == u"EX" && !value.isEmpty()) value = ExchangeToSmtpAddress(value);
    } else if (property == u"Gender") {
        value = GenderText(Item.Gender);
    } else if (property == u"Links") {
        // Each link of type 40 becomes a field of its own under the same name.
        for (const TOutlookLink& link : Item.Links)
            if (link.Type == 40) AddField(SectionName, FieldName, link.Name);
        return;
    } else if (property == u"Photo") {
        if (HasPictures_ && Item.HasPicture) SavePictures(Item, SectionName, FieldName);
        return;
    } else {
        value = Item.Text(property);
    }
    AddField(SectionName, FieldName, value);
}

QString TOutlookToContacts::ExchangeToSmtpAddress(const QString& Address) {
    static const QString kMarker = QStringLiteral("Recipients/cn=");
    const qsizetype at = Address.indexOf(kMarker, 0, Qt::CaseInsensitive);
    if (at < 0) {
        ErrorText += QStringLiteral("The Exchange address %1 names no mailbox; it is kept as it is.\r\n").arg(Address);
        return Address;
    }
    // The answer is kept in ExchangeDomain, so one given domain serves all later addresses, and a
    // caller that sets it beforehand gets no question. While it stays empty, the next Exchange
    // address asks again.
    if (ExchangeDomain.isEmpty()) {
        Prompter().MessageDlg(
            TranslateText(QStringLiteral("The Outlook Contacts contain Email addresses of Exchange type, please input "
                                         "a domain name for all such Email addresses. ")) +
                TranslateText(QStringLiteral("For example, with the domain example.com the mailbox jsmith becomes "
                                             "jsmith@example.com.")),
            TMsgDlgType::mtInformation, mbOK, 0);
        QString answer;
        if (Prompter().InputQuery(TranslateText(QStringLiteral("Input domain name for Email addresses of Exchange type")),
                                  QString(), answer, false))
            ExchangeDomain = answer.trimmed();
    }
    if (ExchangeDomain.isEmpty()) {
        ErrorText += QStringLiteral("No domain was given for the Exchange address %1; it is kept as it is.\r\n")
                         .arg(Address);
        return Address;
    }
    // At most 100 characters are taken after the marker.
    return Address.mid(at + kMarker.size(), 100) + u'@' + ExchangeDomain;
}

// Called only when the version and the item both have pictures; without a files folder nothing is
// written and no field is added.
void TOutlookToContacts::SavePictures(const TOutlookItem& Item, const QString& SectionName, const QString& FieldName) {
    if (FilesFolder_.isEmpty()) return;
    for (const TOutlookAttachment& attachment : Item.Attachments) {
        // Only an attachment at position 0 with exactly this name, case included, counts as the
        // contact's picture.
        if (attachment.Position != 0 || attachment.FileName != u"ContactPicture.jpg") continue;
        const QString path = WriteNewFileInFolder(
            FilesFolder_, Item.Text(QStringLiteral("FullName")) + QStringLiteral("_Outlook"), QStringLiteral("jpg"),
            attachment.Bytes);
        // The field holds the bare file name from the returned path, so it has to be looked up in
        // the files folder.
        AddField(SectionName, FieldName, QFileInfo(path).fileName());
    }
}
