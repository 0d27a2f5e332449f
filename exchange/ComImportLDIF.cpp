/*
 * Imports LDIF entries as contact XML, using a mapping document whose elements name the attribute
 * to read for each contact property and section field. ImportFile reads the bytes, ImportBytes
 * parses them and loops over the entries, and ImportEntry builds one contact. The entry in work is
 * shared through Entry_, which ReadAttribute reads, so it is set on entering ImportEntry and
 * cleared on the ways out. A failing entry is removed and reported, and the user is asked whether
 * to quit. ImportLdifFile wraps this up for one file and hands the contacts on.
 */
#include "ComImportLDIF.h"

#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "data/DmG.h"

#include <QStringDecoder>

namespace {

// Counted in UTF-16 units of the decoded text, not in bytes. If the 2000th unit is the first half
// of a surrogate pair, the cut falls at 1999 so that the pair is not split.
constexpr qsizetype kValueCap = 2000;

// Each of these must exist in the mapping, but may be empty, which means that the property has no
// source attribute.
const char* const kPropertyElements[] = {"FullName", "GivenName", "MidName", "SurName", "Title", "Notes"};

}  // namespace

TLDIFToContacts::TLDIFToContacts(const QString& MappingFileName)
    : Mapping_(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(MappingFileName))) {}

// Shares a mapping that is already loaded, so several importers can use one document without
// parsing it again.
TLDIFToContacts::TLDIFToContacts(std::shared_ptr<TXmlDocument> Mapping) : Mapping_(std::move(Mapping)) {}

QString TLDIFToContacts::ReadAttribute(const QString& Name) const {
    // An empty name is the normal case of an unmapped property, not an error. Entry_ is null
    // outside ImportEntry.
    if (Name.isEmpty() || !Entry_) return {};
    const QByteArray name = Name.toUtf8();
    const TLdifAttribute* attribute = Entry_->Find(name, Qt::CaseSensitive);
    // A value given by URL is never fetched; the reader has noted it.
    if (!attribute || attribute->Kind == TLdifValueKind::Url) return {};
    // Stateless makes a sequence cut off at the end of the value count as an error now, instead of
    // being kept for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Keep the QString type here: decode() returns a lazy object, and the conversion to QString
    // does the decoding. With `auto`, hasError() below would be asked too early.
    QString value = utf8.decode(attribute->Value);
    if (utf8.hasError())
        throw EAppError(QStringLiteral("The value of %1 on line %2 is not UTF-8 text")
                            .arg(QString::fromUtf8(name.left(64)))
                            .arg(attribute->Line));
    // Cut after decoding, so that no character is split.
    if (value.size() > kValueCap) value.truncate(value[kValueCap - 1].isHighSurrogate() ? kValueCap - 1 : kValueCap);
    return value;
}

// Tells two cases apart: a missing mapping element raises, while an empty one gives an empty
// value.
QString TLDIFToContacts::MappedValue(const QString& Element) const {
    const TXmlNode node = Mapping_->DocumentElement().FirstChild(Element);
    if (node.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no %1 element").arg(Element));
    return ReadAttribute(node.Text().trimmed());
}

int TLDIFToContacts::ImportFile(const QString& FileName) {
    return ImportBytes(ReadImportFile(FileName), ImportFileLabel(FileName));
}

int TLDIFToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    StartContacts();
    const TLdifFile file = TLdifReader::Read(Bytes);
    // Problems found by the reader are noted before the loop, so they come ahead of the messages
    // about single entries.
    NoteReadProblems(ErrorText, Label, file.Problems);
    int imported = 0;
    for (const TLdifEntry& entry : file.Entries) {
        if (ImportEntry(entry, Label)) {
            ++imported;
            continue;
        }
        // Asked only after an entry failed with an exception. Yes stops the loop but keeps the
        // contacts already made; No goes on with the next entry.
        if (Prompter().MessageDlg(TranslateText(QStringLiteral("Do you want to quit importing?")),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) == mrYes)
            break;
    }
    return imported;
}

bool TLDIFToContacts::ImportEntry(const TLdifEntry& Entry, const QString& Label) {
    // Points at the caller's entry without owning it, so it must not outlive this call.
    Entry_ = &Entry;
    TXmlNode contact;
    try {
        const TXmlNode root = Mapping_->DocumentElement();
        if (root.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no root element"));
        auto mapped = [&](const char* element) {
            const TXmlNode node = root.FirstChild(QString::fromLatin1(element));
            if (node.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no %1 element").arg(QLatin1String(element)));
            return node.Text().trimmed();
        };
        // Checked before a contact is created, so an incomplete mapping fails without leaving
        // anything to undo.
        for (const char* element : kPropertyElements) mapped(element);   // all six must be there

        QString name = MappedValue(QStringLiteral("FullName"));
        if (name.isEmpty()) name = ReadAttribute(QStringLiteral("dn"));
        // The lookup is case-sensitive, so "dn" misses an entry that spells it "DN". This second
        // try uses the entry's own spelling.
        if (name.isEmpty() && Entry.Dn()) name = ReadAttribute(QString::fromUtf8(Entry.Dn()->Name));
        name = name.trimmed();
        if (name.isEmpty()) {
            Entry_ = nullptr;
            ErrorText += QStringLiteral("No name at line %1 (%2); ").arg(Entry.Line).arg(Label);
            // A nameless entry is noted but is not a failure: returning true spares the user the
            // question about quitting.
            return true;
        }
        TNameParts parts;
        // This looks at the mapping, not at the values. If neither attribute is named there, the
        // full name is split; if one is named but empty in this entry, the branch below applies.
        if (mapped("SurName").isEmpty() && mapped("GivenName").isEmpty()) {
            if (Splitter_) parts = Splitter_(name);
        } else {
            parts.GivenName = MappedValue(QStringLiteral("GivenName"));
            parts.MidName = MappedValue(QStringLiteral("MidName"));
            parts.Surname = MappedValue(QStringLiteral("SurName"));
            // With both parts empty the full name fills both: "Info Desk" becomes given name and
            // surname alike.
            if (parts.GivenName.isEmpty() && parts.Surname.isEmpty()) parts.GivenName = parts.Surname = name;
        }
        contact = AddContact(name, false);
        contact.SetAttribute(QStringLiteral("GivenName"), parts.GivenName);
        contact.SetAttribute(QStringLiteral("Surname"), parts.Surname);
        contact.SetAttribute(QStringLiteral("MidName"), parts.MidName);
        contact.SetAttribute(QStringLiteral("Title"), MappedValue(QStringLiteral("Title")));
        if (const QString notes = MappedValue(QStringLiteral("Notes")); !notes.isEmpty())
            contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
        BeginSections(contact);
        if (const TXmlNode sections = root.FirstChild(QStringLiteral("Sections")); !sections.IsNull()) {
            for (const TXmlNode& section : sections.Children()) {
                if (!section.IsElement()) continue;
                const QString sectionName = section.Attribute(QStringLiteral("Name"));
                const TXmlNode fields = section.FirstChild(QStringLiteral("Fields"));
                // Unlike the section's Notes, which may be absent, Fields is required; its absence
                // fails the entry and takes back the contact added above.
                if (fields.IsNull())
                    throw EAppError(QStringLiteral("The section %1 of the LDIF mapping has no Fields element").arg(sectionName));
                for (const TXmlNode& field : fields.Children())
                    if (field.IsElement())
                        AddField(sectionName, field.Attribute(QStringLiteral("Name")),
                                 ReadAttribute(field.Attribute(QStringLiteral("Value")).trimmed()));
                if (const TXmlNode notes = section.FirstChild(QStringLiteral("Notes")); !notes.IsNull())
                    AddSectionNotes(sectionName, ReadAttribute(notes.Text().trimmed()));
            }
        }
    } catch (const Exception& e) {
        // The entry is left out whole rather than stored in part.
        if (!contact.IsNull()) contact.Remove();
        // Drop the reference to the removed contact's sections, so that nothing is added to them
        // later.
        CurrentSections = TXmlNode();
        Entry_ = nullptr;
        ErrorText += QStringLiteral("%1: line %2: Other Errors: %3; ").arg(Label).arg(Entry.Line).arg(ExceptionReport(e));
        return false;
    }
    Entry_ = nullptr;
    return true;
}

TFileImportResult ImportLdifFile(const QString& FileName, const QString& MappingFile, const TFileImportContext& Context) {
    // The importer is built outside the try block, so a mapping file that cannot be loaded raises
    // to the caller instead of being put in the result.
    TLDIFToContacts importer(MappingFile.isEmpty() ? Context.TemplatePath(QStringLiteral("ImportNetscapeMozillaThunderbird.xml"))
                                                   : MappingFile);
    if (Context.DataModule) {
        TGDm* dm = Context.DataModule;
        // Without a data module there is no splitter, and a mapping without name columns then
        // gives contacts with empty name parts.
        importer.SetNameSplitter([dm](const QString& name) { return dm->SplitName(name); });
    }
    TFileImportResult result;
    try {
        importer.ImportFile(FileName);
        // Reached when ImportFile returns, even if entries failed or the user quit; an exception
        // skips it.
        result.FilesRead = 1;
    } catch (const Exception& e) {
        importer.ErrorText += ImportFileLabel(FileName) + QStringLiteral(": ") + e.Message() + QStringLiteral("; ");
    }
    result.ErrorText = importer.ErrorText;
    // Runs after a failure too, so contacts made before the exception are still handed on.
    HandOnContacts(importer, Context, result);
    return result;
}
