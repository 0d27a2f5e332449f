/*
 * Turns Eudora address book files into contacts XML and hands them on as one import. Each record's
 * tags are gathered by standard property, then written through the template's sections and fields,
 * so the template decides where a value lands. All books of a run share one contacts node, one
 * effective field list and one ErrorText. A record that fails is dropped and noted while the rest
 * of its book goes on.
 */
#include "eudora/ComImportEudora.h"

#include "base/Exceptions.h"
#include "settings/FieldVocabulary.h"

#include <QFileInfo>

#include <array>

namespace {

// Separates lines within a tag value: it becomes "; " in a single value, splits a list value into
// several, and becomes CR LF in the notes.
const QChar kBreak(u'\x03');

// The tag that feeds each single-valued standard property.
struct TTagOfProperty {
    // Index into the values array of AddRecord, so it must stay below StandardFieldCount.
    quint8 Standard;
    const char* Tag;
};
const TTagOfProperty kTags[] = {
    {SfBusinessAddressCity, "city2"},       {SfBusinessAddressCountry, "country2"},
    {SfBusinessAddressPostalCode, "zip2"},  {SfBusinessAddressState, "state2"},
    {SfBusinessAddressStreet, "address2"},  {SfBusinessFaxNumber, "fax2"},
    {SfBusinessHomePage, "web2"},           {SfBusinessTelephoneNumber, "phone2"},
    {SfBusinessMobileTelephoneNumber, "mobile2"},
    {SfHomeAddressCity, "city"},            {SfHomeAddressCountry, "country"},
    {SfHomeAddressPostalCode, "zip"},       {SfHomeAddressState, "state"},
    {SfHomeAddressStreet, "address"},       {SfHomeFaxNumber, "fax"},
    {SfHomeTelephoneNumber, "phone"},       {SfMobileTelephoneNumber, "mobile"},
    {SfJobTitle, "title"},                  {SfPersonalHomePage, "web"},
};
// These tags may hold several values, one per line, and each becomes a field of its own.
const TTagOfProperty kListTags[] = {{SfEmailList, "otheremail"}, {SfPhoneList, "otherphone"}, {SfWebList, "otherweb"}};

}  // namespace

void TEudoraToContacts::ImportFile(const QString& FileName) {
    ImportBytes(ReadImportFile(FileName), ImportFileLabel(FileName));
}

// Starts the contacts anew for its one book; call AddBook directly to gather several books in one
// document.
void TEudoraToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    StartContacts();
    AddBook(Bytes, Label);
}

// Returns how many contacts this book added; records without a name and records dropped after an
// exception are not counted.
int TEudoraToContacts::AddBook(const QByteArray& Bytes, const QString& Label) {
    if (!TemplateLoaded_) {
        LoadTemplate();
        // What the working directory's template has no field for goes where
        // the shipped template puts it.
        Effective_ = WithShippedFields();
        // Set only after both steps succeed, so a template that raises is tried again at the next
        // call.
        TemplateLoaded_ = true;
    }
    if (ContactsNode.IsNull()) StartContacts();
    const qsizetype before = ContactsNode.Children().size();
    const TEudoraFile file = TEudoraReader::Read(Bytes);
    NoteReadProblems(ErrorText, Label, file.Problems);
    if (file.HadUtf8Bom && !file.IsUtf8)
        ErrorText += Label + QStringLiteral(": ") + Utf8MarkNotKeptNote(LegacyCodePage(CodePage_)) + QStringLiteral("; ");
    for (const TEudoraRecord& record : file.Records) {
        try {
            AddRecord(record, file.IsUtf8, Label);
        } catch (const Exception& e) {
            // The record may have failed after AddContact, so its half-built contact must go
            // before the next record starts.
            DropContactInProgress(*this);
            ErrorText += QStringLiteral("%1: line %2: %3; ").arg(Label).arg(record.Line).arg(ExceptionReport(e));
        }
    }
    return int(ContactsNode.Children().size() - before);
}

void TEudoraToContacts::AddRecord(const TEudoraRecord& Record, bool Utf8, const QString& Label) {
    // Cleared before anything below can raise, so a failing record does not leave the previous
    // contact's sections current.
    CurrentSections = TXmlNode();
    const TCodePageDecoder decoder(ImportCodePage(Utf8, CodePage_));
    auto decode = [&](const QByteArray& bytes) { return decoder.Decode(bytes); };
    auto tag = [&](const char* name) { return decode(Record.TagValue(name)); };

    const QString name = decode(Record.Nickname).trimmed();
    if (name.isEmpty()) {
        ErrorText += QStringLiteral("No name at line %1 (%2); ").arg(Record.Line).arg(Label);
        return;
    }
    std::array<QStringList, StandardFieldCount> values;
    // "1 Main St", a break and "Floor 2" give the one value "1 Main St; Floor 2"; an empty tag
    // adds nothing.
    for (const TTagOfProperty& t : kTags)
        if (const QString value = tag(t.Tag).replace(kBreak, QStringLiteral("; ")).trimmed(); !value.isEmpty())
            values[t.Standard] << value;
    for (const TTagOfProperty& t : kListTags)
        for (const QString& line : tag(t.Tag).split(kBreak))
            if (!line.trimmed().isEmpty()) values[t.Standard] << line.trimmed();
    // Every address of the record goes under the same property, so two addresses give that field
    // twice.
    for (const TEudoraAddress& address : Record.Addresses)
        if (const QString a = decode(address.Address).trimmed(); !a.isEmpty()) values[SfEmail1Address] << a;

    TXmlNode contact = AddContact(name, false);
    contact.SetAttribute(QStringLiteral("GivenName"), tag("first").replace(kBreak, QStringLiteral("; ")));
    contact.SetAttribute(QStringLiteral("Surname"), tag("last").replace(kBreak, QStringLiteral("; ")));
    contact.SetAttribute(QStringLiteral("MidName"), QString());
    // The notes keep the line break that ends the note line.
    if (!Record.Notes.trimmed().isEmpty())
        contact.AppendElement(QStringLiteral("Notes"))
            .SetText(decode(Record.Notes).replace(kBreak, QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    BeginSections(contact);
    // The template's order decides the order of the fields. A property that no field names is not
    // written, and one that two fields name is written under both.
    for (const TSectionOfFieldAndEnum& section : std::as_const(Effective_))
        for (const TFieldNameAndEnum& field : section.Fields)
            for (const QString& value : values[field.StandardField]) AddField(section.SectionName, field.FieldName, value);
}

// "Friends.TXT" gives "Friends"; "nndbase.txt" in any letter case gives "Eudora".
QString EudoraBookName(const QString& FileName) {
    QString name = QFileInfo(FileName).fileName();
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) name.chop(4);
    return name.compare(QLatin1String("nndbase"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Eudora") : name;
}

TFileImportResult ImportEudoraFiles(const QStringList& FileNames, const TFileImportContext& Context) {
    TEudoraToContacts importer;
    importer.SetTemplate(LoadImportTemplate(Context, QStringLiteral("ImportEudora.xml")));
    if (const QString shipped = Context.ShippedTemplatePath(QStringLiteral("ImportEudora.xml")); !shipped.isEmpty())
        importer.SetShippedTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(shipped)));
    importer.SetCodePage(Context.AnsiCodePage);
    importer.StartContacts();
    TFileImportResult result;
    for (const QString& fileName : FileNames) {
        QByteArray bytes;
        try {
            bytes = ReadImportFile(fileName);
        } catch (const Exception& e) {
            importer.ErrorText += ImportFileLabel(fileName) + QStringLiteral(": ") + e.Message() + QStringLiteral("; ");
            // An unreadable file still gets its entry, so that ContactsPerFile stays in step with
            // FileNames; FilesRead does not count it.
            result.ContactsPerFile << 0;
            continue;
        }
        // A bad template raises at the first book.
        result.ContactsPerFile << importer.AddBook(bytes, ImportFileLabel(fileName));
        ++result.FilesRead;
    }
    // The books go to the database together: one import, one summary.
    result.ErrorText = importer.ErrorText;
    HandOnContacts(importer, Context, result);
    return result;
}
