/*
 * Builds the contacts document of an import, makes its records fit the sizes the book allows, and
 * passes it to the XML reader. A run goes StartContacts, then for each record AddContact,
 * BeginSections, and the field and notes calls, which write below CurrentSections, the one piece
 * of shared state that says which contact is being filled. Template-driven importers load their
 * mapping first and can complete it from the shipped template. HandToXmlReader then runs the
 * reader on that same document and reads back the ids left there, from which UndoImportedContacts
 * can later delete the created contacts.
 */
#include "import/ComImportX.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Trim.h"
#include "data/IntfContactSink.h"
#include "db/DataAbstract.h"
#include "settings/FieldVocabulary.h"
#include "settings/GlobalVar.h"
#include "xml/ImportRecord.h"
#include "xml/XmlToContacts.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

// ---- The document being built

void TXToContacts::StartContacts() {
    if (ContactsNode.IsNull())
        ContactsNode = GetXmlDocument()->DocumentElement().AppendElement(QStringLiteral("Contacts"));
    for (TXmlNode child : ContactsNode.Children()) child.Remove();
    // The old sections went with the removed contacts, so the handle is cleared; a field added
    // before the next BeginSections then raises instead of going into a detached element.
    CurrentSections = TXmlNode();
}

// CurrentSections is left alone here: until BeginSections is called for the new contact, fields
// still go to the contact before it.
TXmlNode TXToContacts::AddContact(const QString& Name, bool IsCompany) {
    if (ContactsNode.IsNull()) StartContacts();
    TXmlNode contact = ContactsNode.AppendElement(QStringLiteral("Contact"));
    contact.SetAttribute(QStringLiteral("Name"), Name);
    contact.SetAttribute(QStringLiteral("IsCompany"), IsCompany ? QStringLiteral("1") : QStringLiteral("0"));
    return contact;
}

void TXToContacts::BeginSections(TXmlNode Contact) {
    CurrentSections = Contact.AppendElement(QStringLiteral("Sections"));
}

TXmlNode TXToContacts::FindSection(const QString& SectionName) const {
    if (CurrentSections.IsNull()) return {};
    for (const TXmlNode& section : CurrentSections.Children())
        if (section.IsElement() && section.Attribute(QStringLiteral("Name")) == SectionName) return section;
    return {};
}

// Finds the section or makes it with an empty Fields element. AddField and AddSectionNotes call it
// after their check for empty text, so a section does not come into being for an empty value.
TXmlNode TXToContacts::SectionFor(const QString& SectionName) {
    if (CurrentSections.IsNull()) throw EAppError(QStringLiteral("A field was added before any contact."));
    TXmlNode section = FindSection(SectionName);
    if (section.IsNull()) {
        section = CurrentSections.AppendElement(QStringLiteral("Section"));
        section.SetAttribute(QStringLiteral("Name"), SectionName);
        section.AppendElement(QStringLiteral("Fields"));
    }
    return section;
}

void TXToContacts::AddField(const QString& SectionName, const QString& FieldName, const QString& Value) {
    if (Value.isEmpty()) return;
    TXmlNode section = SectionFor(SectionName);
    TXmlNode fields = section.FirstChild(QStringLiteral("Fields"));
    if (fields.IsNull()) fields = section.AppendElement(QStringLiteral("Fields"));
    fields.AppendElement(QStringLiteral("Field"))
        .SetAttribute(QStringLiteral("Name"), FieldName)
        .SetAttribute(QStringLiteral("Value"), Value);
}

void TXToContacts::AddSectionNotes(const QString& SectionName, const QString& Notes) {
    if (Notes.isEmpty()) return;
    // The reader takes one Notes element per section: later notes join it.
    TXmlNode section = SectionFor(SectionName);
    TXmlNode notes = section.FirstChild(QStringLiteral("Notes"));
    if (notes.IsNull())
        section.AppendElement(QStringLiteral("Notes")).SetText(Notes);
    else
        notes.SetText(notes.Text() + QStringLiteral("\r\n") + Notes);
}

// ---- Standard-import templates

void ReadStandardImportTemplate(const TXmlDocument& Template, TSectionsOfFieldAndEnum& Mapping) {
    const TXmlNode root = Template.DocumentElement();
    if (root.IsNull() || root.Name() != QStringLiteral("VelmoraStandardImport"))
        throw EAppError(
            QStringLiteral("This XML template file is invalid. The root element must be VelmoraStandardImport."));
    const TXmlNode sections = root.FirstChild(QStringLiteral("Sections"));
    if (sections.IsNull()) return;
    QString sectionName, fieldName, value;
    try {
        for (const TXmlNode& sectionNode : sections.Children()) {
            if (!sectionNode.IsElement()) continue;
            sectionName = sectionNode.Attribute(QStringLiteral("Name"));
            // Appended before its fields are read, because the loop below fills Mapping.last(); a
            // section without a Fields element therefore stays in Mapping, empty, when the error
            // is raised.
            Mapping.append(TSectionOfFieldAndEnum{sectionName, {}});
            const TXmlNode fields = sectionNode.FirstChild(QStringLiteral("Fields"));
            if (fields.IsNull()) throw EAppError(QStringLiteral("The section has no Fields element."));
            for (const TXmlNode& field : fields.Children()) {
                if (!field.IsElement()) continue;
                fieldName = field.Attribute(QStringLiteral("Name"));
                value = field.Attribute(QStringLiteral("Value"));
                // Index 0 stands for a value that names no standard property; such a field is
                // passed over without an error.
                const quint8 index = StandardFieldByName(value);
                if (index != 0) Mapping.last().Fields.append(TFieldNameAndEnum{fieldName, index});
            }
        }
    } catch (const Exception& e) {
        // The three names are declared outside the try so that they are still readable here. They
        // hold what was read last: if a section lacks Fields, the field and value quoted belong to
        // an earlier section, or are empty in the first.
        throw EAppError(e.ClassName() + u'~' + e.Message() + QStringLiteral(": SectionName:") + sectionName +
                        QStringLiteral(" Vl Field: ") + fieldName + QStringLiteral(" Static Field: ") + value);
    }
}

// Adds to Mapping without clearing it, so a second call on the same importer would list the
// sections twice.
bool TStandardsToContacts::LoadTemplate() {
    if (!Template_) throw EAppError(QStringLiteral("No import template was given."));
    ReadStandardImportTemplate(*Template_, Mapping);
    return true;
}

// Works on a copy, so Mapping itself stays as the template gave it. The shipped template is parsed
// again on each call and raises if it is invalid.
TSectionsOfFieldAndEnum TStandardsToContacts::WithShippedFields(QSet<quint8>* Placed) const {
    TSectionsOfFieldAndEnum effective = Mapping;
    QSet<quint8> placed;
    for (const TSectionOfFieldAndEnum& section : Mapping)
        for (const TFieldNameAndEnum& field : section.Fields) placed.insert(field.StandardField);
    if (ShippedTemplate_) {
        TSectionsOfFieldAndEnum shipped;
        ReadStandardImportTemplate(*ShippedTemplate_, shipped);
        for (const TSectionOfFieldAndEnum& section : std::as_const(shipped)) {
            TSectionOfFieldAndEnum missing{section.SectionName, {}};
            // The set is not extended inside this loop, so two shipped fields for one standard
            // property are both taken when Mapping has none for it. If Mapping places property 5
            // and a shipped section has fields for 5, 7 and 7, both fields for 7 are added and the
            // one for 5 is not.
            for (const TFieldNameAndEnum& field : section.Fields)
                if (!placed.contains(field.StandardField)) missing.Fields << field;
            // Added as a section of its own at the end, even when Mapping has one of the same
            // name; SectionFor brings the two together by name when fields are written.
            if (!missing.Fields.isEmpty()) effective << missing;
        }
        for (const TSectionOfFieldAndEnum& section : std::as_const(effective))
            for (const TFieldNameAndEnum& field : section.Fields) placed.insert(field.StandardField);
    }
    if (Placed) *Placed = placed;
    return effective;
}

// ---- Records that a book could not take as they stand

QString WithCrLfLineEnds(QString Text) {
    if (!Text.contains(u'\n') && !Text.contains(u'\r')) return Text;
    // A run of CRs before an LF is one line end (CR CR LF of a text whose line
    // ends were converted twice), as the readers of lines take it.
    static const QRegularExpression kCrsBeforeLf(QStringLiteral("\r+\n"));
    // Everything becomes LF first, so that the last step cannot double a CR that is already there:
    // "a", CR CR LF, "b", CR, "c" turns into a, LF, b, LF, c and then gets CR LF twice. CRs with
    // no LF after them count as one line end each.
    Text.replace(kCrsBeforeLf, QStringLiteral("\n")).replace(u'\r', u'\n');
    return Text.replace(u'\n', QStringLiteral("\r\n"));
}

std::optional<QString> DateFromParts(const QString& Year, const QString& Month, const QString& Day) {
    const QString year = Year.trimmed(), month = Month.trimmed(), day = Day.trimmed();
    if (year.isEmpty() && month.isEmpty() && day.isEmpty()) return QString();
    bool yearOk = year.isEmpty(), monthOk = false, dayOk = false;
    // An empty month or day fails toInt, so a year alone gives nullopt. With an empty year, month
    // 2 and day 29 give "02-29"; with the year 1981 the same day is refused.
    const int y = year.isEmpty() ? 2000 : year.toInt(&yearOk), m = month.toInt(&monthOk), d = day.toInt(&dayOk);
    // A day without a year is checked against a leap year, so that 29 February stands.
    if (!yearOk || !monthOk || !dayOk || y < 1 || y > 9999 || !QDate(y, m, d).isValid()) return std::nullopt;
    return year.isEmpty() ? QDate(2000, m, d).toString(QStringLiteral("MM-dd")) : QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd"));
}

QString UnreadDatePartsNote(const QString& Place, const QString& FieldName, const QString& Year, const QString& Month,
                            const QString& Day) {
    // All five texts go into a single arg call, which fills the places in one pass; with chained
    // calls a "%2" inside a source's value would be taken for a place to fill.
    return QStringLiteral("%1: the date of the field \"%2\" (year \"%3\", month \"%4\", day \"%5\") could not be read; ")
        .arg(Place, QuotedValue(FieldName, 60), QuotedValue(Year.trimmed(), 20), QuotedValue(Month.trimmed(), 20),
             QuotedValue(Day.trimmed(), 20));
}

std::optional<QString> YearlessDate(const QString& Text) {
    const QString text = Text.trimmed();
    if (!text.startsWith(QLatin1String("--"))) return std::nullopt;
    QString digits = text.mid(2);
    // Brings --MM-dd to the form of --MMdd: "02-29" becomes "0229", which is then split into "02"
    // and "29".
    if (digits.size() == 5 && digits[2] == u'-') digits.remove(2, 1);
    if (digits.size() != 4) return std::nullopt;
    // The digits are checked here because toInt also accepts a sign: "--+1+2" would otherwise pass
    // as 2 January.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    const std::optional<QString> date = DateFromParts(QString(), digits.left(2), digits.mid(2));
    return date && !date->isEmpty() ? date : std::nullopt;
}

// Changes the element in place, so it has to run once the contact's names, categories and fields
// are set and before the document is handed on. Problems are appended to ErrorText, and what it
// held before is kept.
void FitContactToBook(TXmlNode Contact, const QString& Place, QString& ErrorText, bool KeepRepeats) {
    const auto cut = [&](const QString& text, qsizetype chars, const QString& what) {
        if (text.size() <= chars) return text;   // fewer units than characters allowed: fits
        // The size counts UTF-16 units, while the limit counts characters. A text of 60 characters
        // outside the basic plane has 120 units and gets past the quick check above, yet
        // CutToChars need not shorten it to 100 characters, so no note is written.
        const QString fitted = CutToChars(text, chars);
        if (fitted.size() < text.size())
            ErrorText += QStringLiteral("%1: %2 was cut to %3 characters; ").arg(Place, what).arg(chars);
        return fitted;
    };
    const auto cutAttribute = [&](TXmlNode node, const char* attribute, qsizetype chars, const QString& what) {
        const QString name = QString::fromLatin1(attribute);
        if (!node.HasAttribute(name)) return;
        const QString value = node.Attribute(name);
        const QString fitted = cut(value, chars, what);
        if (fitted.size() != value.size()) node.SetAttribute(name, fitted);
    };
    const QString name = Contact.Attribute(QStringLiteral("Name"));
    cutAttribute(Contact, "Name", kFullNameChars, QStringLiteral("the name \"%1\"").arg(QuotedValue(name, 60)));
    cutAttribute(Contact, "GivenName", kNamePartChars, QStringLiteral("the given name"));
    cutAttribute(Contact, "Surname", kNamePartChars, QStringLiteral("the surname"));
    cutAttribute(Contact, "MidName", kNamePartChars, QStringLiteral("the middle name"));
    cutAttribute(Contact, "Title", kNamePartChars, QStringLiteral("the title"));

    for (TXmlNode category : Contact.FirstChild(QStringLiteral("Categories")).Children(QStringLiteral("Category"))) {
        const QString path = category.Attribute(QStringLiteral("Name"));
        // The limit holds for one level, not for the whole path: with levels of 120 and 30
        // characters the first is cut to 100, the second stays, and the path is joined again.
        QStringList levels = path.split(u'/');
        bool changed = false;
        for (QString& level : levels) {
            const QString fitted =
                cut(level, kCategoryNameChars, QStringLiteral("the category \"%1\"").arg(QuotedValue(level, 60)));
            changed = changed || fitted.size() != level.size();
            level = fitted;
        }
        if (changed) category.SetAttribute(QStringLiteral("Name"), levels.join(u'/'));
    }

    for (TXmlNode section : Contact.FirstChild(QStringLiteral("Sections")).Children(QStringLiteral("Section"))) {
        cutAttribute(section, "Name", kSectionNameChars,
                     QStringLiteral("the section name \"%1\"").arg(QuotedValue(section.Attribute(QStringLiteral("Name")), 60)));
        // Read after the cut, so that later notes quote the name as it will be stored.
        const QString sectionName = section.Attribute(QStringLiteral("Name"));
        // Starts afresh for each section: the same field and value in another section is no
        // repeat.
        QSet<QPair<QString, QString>> seen;
        for (TXmlNode field : section.FirstChild(QStringLiteral("Fields")).Children(QStringLiteral("Field"))) {
            cutAttribute(field, "Name", kFieldNameChars,
                         QStringLiteral("the field name \"%1\"").arg(QuotedValue(field.Attribute(QStringLiteral("Name")), 60)));
            const QString fieldName = field.Attribute(QStringLiteral("Name"));
            // A value with an Encoding attribute is left whole, since a cut in encoded text would
            // spoil what it decodes to; it is also exempt from the check for repeats.
            if (!field.HasAttribute(QStringLiteral("Encoding")))
                cutAttribute(field, "Value", kFieldValueChars,
                             QStringLiteral("the value of \"%1\"").arg(QuotedValue(sectionName + u'/' + fieldName, 60)));
            if (KeepRepeats || field.HasAttribute(QStringLiteral("Encoding"))) continue;
            // Built from the name and value after cutting, so two values that differ only past
            // character 700 count as repeats and the first one stays.
            const QPair<QString, QString> key{fieldName, field.Attribute(QStringLiteral("Value"))};
            if (seen.contains(key)) field.Remove();
            else seen.insert(key);
        }
    }
}

// ---- Hand-off and undo

TImportOutcome HandToXmlReader(const TXToContacts& Importer, IContactSink& Sink, ICoreFormFactory* FormFactory,
                               const QStringList& Sources) {
    TXmlToContacts reader;
    reader.SetContactSink(&Sink);
    reader.SetFormFactory(FormFactory);
    // The reader gets the importer's own document, not a copy; the ids it sets on the Contact
    // elements are read from Importer.ContactsNode below.
    reader.SetXmlDocument(Importer.GetXmlDocument());
    reader.SetImporterSummary(Importer.SummaryCounts, Importer.SummaryNotes);
    std::optional<TImportRecord> record;
    // Without source files or station settings there is no record, and the import runs the same.
    // The follower must be set before ImportContacts for it to hear of the commits.
    if (!Sources.isEmpty() && StationSettings) {
        const int total = Importer.ContactsNode.IsNull() ? 0 : int(Importer.ContactsNode.Children().size());
        record.emplace(StationSettings->WorkingDir, Sources, Sink.Connection().DatabaseName, total);
        reader.SetOnCommitted(record->Follower());
    }
    TImportOutcome outcome;
    outcome.Added = reader.ImportContacts();
    // Must come after ImportContacts, as it depends on how the run ended.
    if (record && reader.CutOff()) record->Keep();
    outcome.PeopleIds = reader.ImportedPeopleIds();
    outcome.CompanyIds = reader.ImportedCompanyIds();
    outcome.ElementIds = reader.ElementIds();
    outcome.Cancelled = reader.Cancelled();
    outcome.ReaderErrors = reader.ErrorText;
    outcome.ImporterErrors = Importer.ErrorText;
    // The reader marks each contact it created with its new id; of those,
    // only the ones it committed (listed) count as added.
    const QSet<QString> listed(outcome.PeopleIds.begin(), outcome.PeopleIds.end());
    const QSet<QString> listedCompanies(outcome.CompanyIds.begin(), outcome.CompanyIds.end());
    if (!Importer.ContactsNode.IsNull()) {
        for (const TXmlNode& contact : Importer.ContactsNode.Children(QStringLiteral("Contact"))) {
            const QString id = contact.Attribute(QStringLiteral("ID"));
            // An updated contact is listed but carries no new id, and one whose commit failed may
            // carry an id but is not listed; both stay out, so that undo does not delete them.
            if (!id.isEmpty() && (listed.contains(id) || listedCompanies.contains(id))) outcome.AddedIds << id.toLongLong();
        }
    }
    return outcome;
}

// Goes on after a failed deletion, so one contact that cannot be removed does not keep the rest in
// the book.
QList<qint64> UndoImportedContacts(IContactSink& Sink, const QList<qint64>& AddedIds) {
    QList<qint64> failed;
    for (qint64 id : AddedIds)
        if (!Sink.DeleteContact(TContactId(id))) failed << id;
    return failed;
}
