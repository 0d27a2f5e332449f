/*
 * Turns the entries of an LDIF file into contacts, guided by an XML mapping that names the
 * attribute for each contact property and field. ImportBytes resets the state of a run,
 * ImportEntries sends the entries through ImportEntry one by one, and FinishRun writes the
 * summary. ImportEntry leaves its result in Made_, which ImportEntries files by dn and mail
 * address so that mailing lists can find their members afterwards. Values that neither the mapping
 * nor the shipped additions read are stored by KeepUnread. Problems are gathered in ErrorText, and
 * an entry that fails is removed whole.
 */
#include "ldif/ComImportLDIF.h"

#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "base/MessageText.h"
#include "data/IntfContactSink.h"
#include "import/KeptValues.h"
#include "xml/XmlToContacts.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace {

// The elements of a mapping whose text is an attribute name. ImportEntry demands that all six
// exist, though each may be empty.
const char* const kPropertyElements[] = {"FullName", "GivenName", "MidName", "SurName", "Title", "Notes"};
// What mail programs and phones write of their own records rather than of
// the person: left out, and named once in the summary. The dn and the
// object classes are every entry's frame and go unnamed.
const char* const kBookkeeping[] = {"modifytimestamp", "createtimestamp", "modifiersname", "creatorsname",
                                    "entryuuid",       "luid",            "mozillausehtmlmail", "changetype"};
const char* const kFrame[] = {"dn", "objectclass"};
// The attributes that make a mailing list a list: its name and its members.
const char* const kListAttributes[] = {"cn", "member", "uniquemember"};

// An attribute's name as mappings name it: lower case, without its options ("cn;lang-de" is cn).
QString BaseName(const QByteArray& Name) {
    const qsizetype semicolon = Name.indexOf(';');
    return QString::fromUtf8(semicolon < 0 ? Name : Name.left(semicolon)).toLower();
}

// The comparison is exact and the names come from BaseName in lower case, so the lists have to be
// written in lower case.
bool IsOneOf(const QString& Name, const auto& List) {
    for (const char* item : List)
        if (Name == QLatin1String(item)) return true;
    return false;
}
// The attributes of a mapping's field that name the entry's attributes it reads (FieldValue).
const char* const kFieldAttributes[] = {"Value", "Year", "Month", "Day"};

}  // namespace

TLDIFToContacts::TLDIFToContacts(const QString& MappingFileName)
    : Mapping_(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(MappingFileName))) {}

TLDIFToContacts::TLDIFToContacts(std::shared_ptr<TXmlDocument> Mapping) : Mapping_(std::move(Mapping)) {}

namespace {

// The attributes a mapping reads (letter case aside), and its fields with their sections.
void ReadMapping(const TXmlDocument& Mapping, QSet<QString>* Attributes, QList<std::pair<QString, TXmlNode>>* Fields) {
    // Either result pointer may be null when the caller wants only the other. A mapping without a
    // root element adds nothing.
    const TXmlNode root = Mapping.DocumentElement();
    if (root.IsNull()) return;
    // Trimmed and in lower case, so that the names can be compared with what BaseName gives for an
    // entry's attributes.
    const auto add = [&](const QString& name) {
        if (Attributes && !name.trimmed().isEmpty()) Attributes->insert(name.trimmed().toLower());
    };
    for (const char* element : kPropertyElements) add(root.FirstChild(QString::fromLatin1(element)).Text());
    for (const TXmlNode& section : root.FirstChild(QStringLiteral("Sections")).Children()) {
        if (!section.IsElement()) continue;
        add(section.FirstChild(QStringLiteral("Notes")).Text());
        for (const TXmlNode& field : section.FirstChild(QStringLiteral("Fields")).Children()) {
            if (!field.IsElement()) continue;
            for (const char* attribute : kFieldAttributes) add(field.Attribute(QString::fromLatin1(attribute)));
            if (Fields) Fields->append({section.Attribute(QStringLiteral("Name")), field});
        }
    }
}

}  // namespace

void TLDIFToContacts::SetShippedMapping(std::shared_ptr<TXmlDocument> Shipped) {
    Shipped_ = std::move(Shipped);
    // Emptied before the test, so a null mapping switches the additions off again.
    ShippedOnly_.clear();
    if (!Shipped_) return;
    QSet<QString> read;
    ReadMapping(*Mapping_, &read, nullptr);
    QList<std::pair<QString, TXmlNode>> fields;
    ReadMapping(*Shipped_, nullptr, &fields);
    for (const auto& [section, field] : std::as_const(fields)) {
        QSet<QString> own;
        for (const char* attribute : kFieldAttributes)
            if (const QString a = field.Attribute(QString::fromLatin1(attribute)).trimmed(); !a.isEmpty()) own.insert(a.toLower());
        // A shipped field is added only when the mapping in use reads none of its attributes. If a
        // shipped date reads birthyear, birthmonth and birthday and the mapping already reads
        // birthday somewhere, the whole field is left out, so no value is stored twice.
        if (!own.isEmpty() && !own.intersects(read)) ShippedOnly_.append({section, field});
    }
}

namespace {

// The value as text, its line breaks as the book keeps them. A value given by
// URL is never fetched (the reader has noted it) and gives nothing.
QString DecodedValue(const TLdifAttribute& Attribute) {
    if (Attribute.Kind == TLdifValueKind::Url) return {};
    // Stateless makes a sequence cut off at the end an error, where the decoder would otherwise
    // wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString value = utf8.decode(Attribute.Value);
    if (utf8.hasError())
        throw EAppError(QStringLiteral("The value of %1 on line %2 is not UTF-8 text")
                            .arg(QString::fromUtf8(Attribute.Name.left(64)))
                            .arg(Attribute.Line));
    return WithCrLfLineEnds(value);
}

}  // namespace

QString TLDIFToContacts::ReadAttribute(const QString& Name) const {
    // ImportEntry points Entry_ at its entry and clears it on each way out, so outside it there is
    // nothing to read. An empty name stands for a property the mapping leaves unmapped.
    if (Name.isEmpty() || !Entry_) return {};
    // Attribute names are case-insensitive (RFC 2849): "facsimiletelephonenumber" is "facsimileTelephoneNumber".
    const TLdifAttribute* attribute = Entry_->Find(Name.toUtf8(), Qt::CaseInsensitive);
    return attribute ? DecodedValue(*attribute) : QString();
}

QStringList TLDIFToContacts::ReadAttributes(const QString& Name) const {
    QStringList values;
    if (Name.isEmpty() || !Entry_) return values;
    // An attribute given several times yields one value for each occurrence, and empty ones are
    // dropped.
    for (const TLdifAttribute* attribute : Entry_->FindAll(Name.toUtf8(), Qt::CaseInsensitive))
        if (const QString value = DecodedValue(*attribute); !value.isEmpty()) values << value;
    return values;
}

QString TLDIFToContacts::MappedValue(const QString& Element) const {
    const TXmlNode node = Mapping_->DocumentElement().FirstChild(Element);
    // A missing element is an error in the mapping, while an empty one means that the property is
    // not mapped and gives an empty text.
    if (node.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no %1 element").arg(Element));
    return ReadAttribute(node.Text().trimmed());
}

QStringList TLDIFToContacts::FieldValues(const TXmlNode& Field) {
    const auto named = [&](const char* attribute) { return Field.Attribute(QString::fromLatin1(attribute)).trimmed(); };
    // A field that names a Month or a Day is a date in parts, and its Value is then not read. A
    // field with a Year alone still counts as an ordinary one.
    if (named("Month").isEmpty() && named("Day").isEmpty()) return ReadAttributes(named("Value"));
    // A date kept in attributes of its own (birthyear, birthmonth, birthday).
    const QString year = ReadAttribute(named("Year")), month = ReadAttribute(named("Month")), day = ReadAttribute(named("Day"));
    if (const std::optional<QString> date = DateFromParts(year, month, day)) return {*date};
    // Parts that make no date give no value; they are passed to the note with the place and the
    // field's name.
    ErrorText += UnreadDatePartsNote(QStringLiteral("%1: line %2").arg(Label_).arg(Entry_ ? Entry_->Line : 0),
                                     Field.Attribute(QStringLiteral("Name")), year, month, day);
    return {};
}

int TLDIFToContacts::ImportFile(const QString& FileName) {
    return ImportBytes(ReadImportFile(FileName), ImportFileLabel(FileName));
}

namespace {

bool IsMailingList(const TLdifEntry& Entry) {
    // An entry usually has several object classes, and one match among them is enough.
    for (const TLdifAttribute* a : Entry.FindAll("objectclass"))
        if (EqualsAsciiNoCase(a->Value.trimmed(), "groupOfNames") || EqualsAsciiNoCase(a->Value.trimmed(), "groupOfUniqueNames"))
            return true;
    return false;
}

// A distinguished name as members name it: letter case and the blanks around
// its separators aside.
QString DnKey(const QByteArray& Dn) {
    // "CN = Ann, O=Club" and "cn=Ann,o=Club" both become "cn=ann,o=club". A comma inside a value
    // splits it as well, but entries and members go through the same steps, so their keys still
    // agree.
    QStringList parts;
    for (const QString& part : QString::fromUtf8(Dn).split(u',')) {
        const qsizetype eq = part.indexOf(u'=');
        parts << (eq < 0 ? part.trimmed() : part.left(eq).trimmed() + u'=' + part.mid(eq + 1).trimmed());
    }
    return parts.join(u',').toLower();
}

// The mail= part of a distinguished name, for members whose entry has another dn.
QString DnMail(const QByteArray& Dn) {
    for (const QString& part : QString::fromUtf8(Dn).split(u',')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("mail"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed().toLower();
    }
    return QString();
}

}  // namespace

int TLDIFToContacts::ImportBytes(const QByteArray& Bytes, const QString& Label) {
    // The importer can be used for several runs, so the counters and lists of the last one are
    // cleared before any entry is read.
    StartContacts();
    SummaryNotes.clear();
    KeptValues_ = 0;
    Bookkeeping_.clear();
    ListsKept_.clear();
    // What the mapping reads, and the shipped mapping's fields besides.
    Read_.clear();
    // These attributes are in Read_ as well. They are listed apart because a name part or the
    // notes take one value only, which KeepUnread has to know.
    NameAttributes_.clear();
    ReadMapping(*Mapping_, &Read_, nullptr);
    // ImportEntry fills these fields too; without their attributes in Read_, KeepUnread would
    // store the same values again.
    for (const auto& [section, field] : std::as_const(ShippedOnly_))
        for (const char* attribute : kFieldAttributes)
            if (const QString a = field.Attribute(QString::fromLatin1(attribute)).trimmed(); !a.isEmpty()) Read_.insert(a.toLower());
    if (const TXmlNode root = Mapping_->DocumentElement(); !root.IsNull())
        for (const char* element : kPropertyElements)
            if (const QString a = root.FirstChild(QString::fromLatin1(element)).Text().trimmed(); !a.isEmpty())
                NameAttributes_.insert(a.toLower());
    const int imported = ImportEntries(Bytes, Label);
    FinishRun();
    return imported;
}

int TLDIFToContacts::ImportEntries(const QByteArray& Bytes, const QString& Label) {
    // The entries live in this object until the return, so the pointers gathered in lists stay
    // valid.
    const TLdifFile file = TLdifReader::Read(Bytes, CodePage_);
    NoteReadProblems(ErrorText, Label, file.Problems);
    int imported = 0;
    // Mailing lists become categories of their members, once every member
    // of the file has its contact.
    QList<const TLdifEntry*> lists;
    QHash<QString, TXmlNode> byDn, byMail;
    for (const TLdifEntry& entry : file.Entries) {
        if (IsMailingList(entry)) {
            lists << &entry;
            continue;
        }
        if (ImportEntry(entry, Label)) {
            ++imported;
            // An entry without anything to name it by succeeds but leaves no contact, so there is
            // nothing for a list to find.
            if (!Made_.IsNull()) {
                // When two entries share a dn, the later contact replaces the earlier one in the
                // table.
                if (const TLdifAttribute* dn = entry.Dn()) byDn.insert(DnKey(dn->Value), Made_);
                if (const TLdifAttribute* mail = entry.Find("mail"))
                    byMail.insert(QString::fromUtf8(mail->Value).trimmed().toLower(), Made_);
            }
            continue;
        }
        // Asked after each entry that failed. Yes ends the run before the lists are handled, so
        // the contacts made so far stay but get no categories from them.
        if (Prompter().MessageDlg(TranslateText(QStringLiteral("Do you want to quit importing?")),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) == mrYes)
            return imported;
    }
    for (const TLdifEntry* list : lists) AddMailingList(*list, byDn, byMail, Label);
    // A list counts only when it became a company; one that merely gave its members a category
    // does not.
    return imported + int(ListsKept_.size());
}

void TLDIFToContacts::AddMailingList(const TLdifEntry& List, const QHash<QString, TXmlNode>& ByDn,
                                     const QHash<QString, TXmlNode>& ByMail, const QString& Label) {
    const TLdifAttribute* cn = List.Find("cn");
    QString name = cn ? QString::fromUtf8(cn->Value).trimmed() : QString();
    // A list without a cn takes its whole dn as its name.
    if (name.isEmpty() && List.Dn()) name = QString::fromUtf8(List.Dn()->Value).trimmed();
    const QString place = QStringLiteral("%1: line %2").arg(Label).arg(List.Line);
    if (IsNoName(name)) {
        ErrorText += QStringLiteral("%1: a mailing list without a name was left out; ").arg(place);
        return;
    }
    int members = 0;
    QList<const TLdifAttribute*> listed = List.FindAll("member");
    listed << List.FindAll("uniqueMember");
    for (const TLdifAttribute* member : std::as_const(listed)) {
        // A contact missing from one table comes back as a null node, which leads to the next
        // attempt: the dn first, then the mail= part of it.
        TXmlNode contact = ByDn.value(DnKey(member->Value));
        if (contact.IsNull()) contact = ByMail.value(DnMail(member->Value));
        if (contact.IsNull()) {
            ErrorText += QStringLiteral("%1: the member \"%2\" of the list \"%3\" is not in the file; ")
                             .arg(place, QuotedValue(QString::fromUtf8(member->Value), 60), QuotedValue(name, 60));
            // An unknown member is noted and the others still get the category.
            continue;
        }
        AddListCategory(contact, name);
        ++members;
    }
    if (members == 0)
        ErrorText += QStringLiteral("%1: the list \"%2\" has no member in the file; no category was made for it; ")
                         .arg(place, QuotedValue(name, 60));
    // What the list says of itself (its description, nickname, address)
    // is kept by a company of its name.
    for (const TLdifAttribute& attribute : List.Attributes) {
        // Looks for a first attribute that says more than the list's name, members and
        // bookkeeping. A list without one makes no company.
        const QString base = BaseName(attribute.Name);
        if (IsOneOf(base, kListAttributes) || IsOneOf(base, kFrame) || IsOneOf(base, kBookkeeping) ||
            attribute.Value.trimmed().isEmpty())
            continue;
        if (ImportEntry(List, Label, true) && !Made_.IsNull()) ListsKept_ << name;
        // The call above imports the entry with all its attributes, so a second round would make
        // the company twice.
        return;
    }
}

void TLDIFToContacts::FinishRun() {
    if (!ListsKept_.isEmpty()) {
        QStringList names;
        // The names go into the message after the count, so a "%1" within a name is not filled in
        // as a placeholder.
        for (const QString& name : std::as_const(ListsKept_)) names << u'"' + QuotedValue(name, 60) + u'"';
        SummaryNotes << TranslateText(QStringLiteral("%1 mailing list(s) kept their own values in a company of their name: %2."))
                            .arg(ListsKept_.size())
                            .arg(BoundedMessage(names.join(QStringLiteral(", "))));
    }
    if (KeptValues_ > 0) SummaryNotes << KeptValuesNote(KeptValues_);
    if (!Bookkeeping_.isEmpty()) SummaryNotes << BookkeepingNote(Bookkeeping_);
}

void TLDIFToContacts::KeepUnread(const TLdifEntry& Entry, bool AsCompany) {
    QHash<QString, int> seen;
    for (const TLdifAttribute& attribute : Entry.Attributes) {
        const QString base = BaseName(attribute.Name);
        // Counted before anything is skipped, so it is the position among all attributes of that
        // base name. "cn" and "cn;lang-de" share a base, which makes the second of them number 2.
        const int nth = ++seen[base];
        if (IsOneOf(base, kFrame) || (AsCompany && IsOneOf(base, kListAttributes))) continue;
        const QString value = DecodedValue(attribute).trimmed();
        // A value given by URL decodes to nothing and is passed over here as well.
        if (value.isEmpty()) continue;
        if (IsOneOf(base, kBookkeeping)) {
            if (!Bookkeeping_.contains(QString::fromUtf8(attribute.Name), Qt::CaseInsensitive))
                Bookkeeping_ << QString::fromUtf8(attribute.Name);
            continue;
        }
        // A field reads every value of its attribute; a name part or the
        // notes only the first, so the further ones are kept beside them.
        if (Read_.contains(base) && (!NameAttributes_.contains(base) || nth == 1)) continue;
        if (base == QLatin1String("labeleduri")) {
            // "URL label" (RFC 2079): a web page, under its label when it has one.
            const qsizetype blank = value.indexOf(u' ');
            const QString label = blank < 0 ? QString() : value.mid(blank + 1).trimmed();
            // Without a blank the position is -1, and left(-1) returns the whole value as the
            // address. These entries do not raise KeptValues_, since they land in an ordinary
            // section.
            AddField(QStringLiteral("Internet"), label.isEmpty() ? QStringLiteral("Web page") : label, value.left(blank));
            continue;
        }
        AddField(kKeptSection, QString::fromUtf8(attribute.Name), value);
        ++KeptValues_;
    }
}

// Makes one contact, or a company when AsCompany is set. False means that an exception removed it
// again; an entry with nothing to name it by is dropped too but returns true, so ImportEntries
// does not ask about quitting.
bool TLDIFToContacts::ImportEntry(const TLdifEntry& Entry, const QString& Label, bool AsCompany) {
    Entry_ = &Entry;
    Label_ = Label;
    // Cleared before the work starts, so a failure cannot leave the previous entry's contact for
    // ImportEntries to file.
    Made_ = TXmlNode();
    TXmlNode contact;
    try {
        const TXmlNode root = Mapping_->DocumentElement();
        if (root.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no root element"));
        auto mapped = [&](const char* element) {
            const TXmlNode node = root.FirstChild(QString::fromLatin1(element));
            if (node.IsNull()) throw EAppError(QStringLiteral("The LDIF mapping has no %1 element").arg(QLatin1String(element)));
            return node.Text().trimmed();
        };
        for (const char* element : kPropertyElements) mapped(element);   // all six must be there

        QString name = MappedValue(QStringLiteral("FullName"));
        // The dn stands in when the mapped full name is empty, so the name may be a whole
        // distinguished name.
        if (name.isEmpty()) name = ReadAttribute(QStringLiteral("dn"));
        if (name.isEmpty() && Entry.Dn()) name = ReadAttribute(QString::fromUtf8(Entry.Dn()->Name));
        name = name.trimmed();
        TNameParts parts;
        if (AsCompany) {
            // A company has no name parts.
        } else if (mapped("SurName").isEmpty() && mapped("GivenName").isEmpty()) {
            // This branch depends on the mapping, not on the entry: neither name part is mapped.
            // Without a splitter the parts stay empty.
            if (Splitter_ && !IsNoName(name)) parts = Splitter_(name);
        } else {
            parts.GivenName = MappedValue(QStringLiteral("GivenName"));
            parts.MidName = MappedValue(QStringLiteral("MidName"));
            parts.Surname = MappedValue(QStringLiteral("SurName"));
            // An entry with its name alone (phones write cn only) has it split
            // as an unmapped one has, where a name of several words would
            // stand whole as both given name and surname.
            if (parts.GivenName.isEmpty() && parts.Surname.isEmpty()) {
                // A splitter is optional. Without one, or for a name that IsNoName rejects, the
                // whole name goes into both parts.
                if (Splitter_ && !IsNoName(name)) parts = Splitter_(name);
                else parts.GivenName = parts.Surname = name;
            }
        }
        // Emptied so that the step after the fields looks for a better name in the contact's other
        // data.
        if (IsNoName(name)) name.clear();
        // The contact exists from here on, so each later way out that gives up has to remove it.
        contact = AddContact(name, AsCompany);
        contact.SetAttribute(QStringLiteral("GivenName"), parts.GivenName);
        contact.SetAttribute(QStringLiteral("Surname"), parts.Surname);
        contact.SetAttribute(QStringLiteral("MidName"), parts.MidName);
        contact.SetAttribute(QStringLiteral("Title"), MappedValue(QStringLiteral("Title")));
        if (const QString notes = MappedValue(QStringLiteral("Notes")); !notes.isEmpty())
            contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
        // AddField and AddSectionNotes are given no contact, so the sections have to be opened for
        // this one before they are called.
        BeginSections(contact);
        if (const TXmlNode sections = root.FirstChild(QStringLiteral("Sections")); !sections.IsNull()) {
            for (const TXmlNode& section : sections.Children()) {
                if (!section.IsElement()) continue;
                const QString sectionName = section.Attribute(QStringLiteral("Name"));
                const TXmlNode fields = section.FirstChild(QStringLiteral("Fields"));
                if (fields.IsNull())
                    throw EAppError(QStringLiteral("The section %1 of the LDIF mapping has no Fields element").arg(sectionName));
                // An attribute with three values gives three fields of the same name.
                for (const TXmlNode& field : fields.Children())
                    if (field.IsElement())
                        for (const QString& value : FieldValues(field))
                            AddField(sectionName, field.Attribute(QStringLiteral("Name")), value);
                if (const TXmlNode notes = section.FirstChild(QStringLiteral("Notes")); !notes.IsNull())
                    AddSectionNotes(sectionName, ReadAttribute(notes.Text().trimmed()));
            }
        }
        // Added after the mapping's own fields, through the same FieldValues, so shipped dates in
        // parts work alike.
        for (const auto& [sectionName, field] : std::as_const(ShippedOnly_))
            for (const QString& value : FieldValues(field)) AddField(sectionName, field.Attribute(QStringLiteral("Name")), value);
        // Runs before the fallback name is sought, so the values kept here are already in the
        // contact by then.
        KeepUnread(Entry, AsCompany);
        const QString place = QStringLiteral("%1: line %2").arg(Label).arg(Entry.Line);
        if (name.isEmpty()) {
            // Named after its other data rather than dropped with them.
            const TFallbackName fallback = NameFromFields(contact);
            if (fallback.Name.isEmpty()) {
                contact.Remove();
                // It would otherwise still refer to the sections of the contact just removed.
                CurrentSections = TXmlNode();
                Entry_ = nullptr;
                ErrorText += QStringLiteral("No name at line %1 (%2); ").arg(Entry.Line).arg(Label);
                return true;
            }
            contact.SetAttribute(QStringLiteral("Name"), fallback.Name);
            ErrorText += NamedAfterNote(place, fallback);
        }
        FitContactToBook(contact, place, ErrorText);
        // Set only when everything before has succeeded, so a null Made_ reliably means that no
        // contact came of the entry.
        Made_ = contact;
    } catch (const Exception& e) {
        // The entry is left out whole rather than stored in part.
        if (!contact.IsNull()) contact.Remove();
        CurrentSections = TXmlNode();
        Entry_ = nullptr;
        ErrorText += QStringLiteral("%1: line %2: Other Errors: %3; ").arg(Label).arg(Entry.Line).arg(ExceptionReport(e));
        // Makes ImportEntries ask whether to quit.
        return false;
    }
    Entry_ = nullptr;
    return true;
}

TFileImportResult ImportLdifFile(const QString& FileName, const QString& MappingFile, const TFileImportContext& Context) {
    // Built outside the try block, so an exception raised while loading the mapping goes to the
    // caller and not into the result's ErrorText.
    TLDIFToContacts importer(MappingFile.isEmpty() ? Context.TemplatePath(QStringLiteral("ImportNetscapeMozillaThunderbird.xml"))
                                                   : MappingFile);
    importer.SetCodePage(Context.AnsiCodePage);
    // The working directory's mapping: what it has no place for goes where the shipped one puts it.
    if (const QString shipped = Context.ShippedTemplatePath(QStringLiteral("ImportNetscapeMozillaThunderbird.xml"));
        MappingFile.isEmpty() && !shipped.isEmpty())
        importer.SetShippedMapping(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(shipped)));
    if (Context.Sink) {
        // The splitter keeps this plain pointer, so the sink has to last as long as the importer,
        // which ends with this function.
        IContactSink* sink = Context.Sink;
        importer.SetNameSplitter([sink](const QString& name) { return sink->SplitName(name); });
    }
    TFileImportResult result;
    try {
        importer.ImportFile(FileName);
        // Reached only when the import raised nothing, so a file that could not be read is not
        // counted.
        result.FilesRead = 1;
    } catch (const Exception& e) {
        importer.ErrorText += ImportFileLabel(FileName) + QStringLiteral(": ") + e.Message() + QStringLiteral("; ");
    }
    result.ErrorText = importer.ErrorText;
    // Also done after an exception, so contacts made before it are still handed on.
    HandOnContacts(importer, Context, result);
    return result;
}
