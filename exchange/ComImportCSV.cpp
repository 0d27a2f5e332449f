/*
 * Converts a parsed CSV table into contact XML under the direction of a template whose elements
 * hold 1-based column numbers. The free functions check and load the template and derive the
 * column definition and delimiter from it. TCSVToContacts::ConvertRows then goes through the rows,
 * finds a name for each, and adds a contact with its name parts, notes and sections. A row without
 * a name is noted in ErrorText and skipped, while an exception ends the conversion and keeps the
 * contacts of earlier rows.
 */
#include "ComImportCSV.h"

#include "base/Exceptions.h"
#include "xml/XmlToContacts.h"

namespace {

const QString kInvalidTemplate = QStringLiteral("This XML file is invalid as an import template.");

// The text of a basic element of the template (empty when it is missing).
QString ElementText(const TXmlNode& Root, const QString& Name) {
    // Trimming makes an element that holds only blanks read like a missing one, which the callers
    // treat as "no column given".
    const TXmlNode node = Root.FirstChild(Name);
    return node.IsNull() ? QString() : node.Text().trimmed();
}

// A template column number as a 0-based index; raises for anything but an
// integer from 1 to kCsvImportColumns.
int ColumnIndex(const QString& ColumnText) {
    // " 7 " gives index 6. Text such as "abc" or "3.5" fails the conversion and raises, as does an
    // empty text, so callers must filter out empty columns first.
    bool ok = false;
    const int column = ColumnText.trimmed().toInt(&ok);
    if (!ok) throw EAppError(QStringLiteral("\"%1\" is not a valid column number").arg(ColumnText));
    if (column < 1 || column > kCsvImportColumns)
        throw EAppError(QStringLiteral("Column %1 is out of range 1 to %2").arg(column).arg(kCsvImportColumns));
    return column - 1;
}

// Empty parts are dropped before joining, so "Ann", "" and "Doe" give "Ann Doe" with a single
// blank.
QString JoinNameParts(std::initializer_list<QString> Parts) {
    QStringList present;
    for (const QString& part : Parts)
        if (!part.isEmpty()) present << part;
    return present.join(u' ');
}

}  // namespace

// Checks only the root element. Column numbers are checked later, when ConvertRows first reads a
// cell through them.
void CheckCsvImportTemplate(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    if (root.IsNull() || root.Name() != QStringLiteral("VelmoraCSVImport")) throw EAppError(kInvalidTemplate);
}

std::shared_ptr<TXmlDocument> LoadCsvImportTemplate(const QString& FileName) {
    auto document = std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(FileName));
    CheckCsvImportTemplate(*document);
    return document;
}

// With ColumnCount 4 and Notes in column 3 the result is "1,2:$256,3:$2048,4:$256".
QByteArray BuildCsvFieldDef(const TXmlDocument& Template, int ColumnCount) {
    int notesColumn = 0;
    if (const TXmlNode root = Template.DocumentElement(); !root.IsNull()) {
        // A missing or non-numeric Notes element converts to 0, which matches no column in the
        // loop, so every column from the second on gets ":$256".
        notesColumn = ElementText(root, QStringLiteral("Notes")).toInt();
    }
    QByteArray def("1");
    for (int n = 2; n <= ColumnCount; ++n)
        def += ',' + QByteArray::number(n) + (n == notesColumn ? ":$2048" : ":$256");
    return def;
}

// A missing or blank element means a comma. A tab has to be given as the word "tab", in any case,
// because ElementText trims a literal tab away.
char CsvImportDelimiter(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    const QString text = root.IsNull() ? QString() : ElementText(root, QStringLiteral("Delimiter"));
    if (text.isEmpty()) return ',';
    if (text.compare(QStringLiteral("tab"), Qt::CaseInsensitive) == 0) return '\t';
    // One printable ASCII character is accepted, which makes the cast to char exact. The double
    // quote is refused.
    if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F && text[0] != u'"')
        return char(text[0].unicode());
    throw EAppError(QStringLiteral("\"%1\" is not a valid column delimiter").arg(text.left(16)));
}

void TCSVToContacts::ConvertRows() {
    ErrorText.clear();
    StartContacts();
    // These checks stand outside the try block, so a missing or wrong template raises to the
    // caller, whereas errors in the rows end up in ErrorText.
    if (!Template()) throw EAppError(QStringLiteral("No import template is loaded."));
    CheckCsvImportTemplate(*Template());
    const TXmlNode root = Template()->DocumentElement();
    const QString fullNameCol = ElementText(root, QStringLiteral("FullName"));
    const QString givenCol = ElementText(root, QStringLiteral("GivenName"));
    const QString midCol = ElementText(root, QStringLiteral("MidName"));
    const QString surCol = ElementText(root, QStringLiteral("SurName"));
    const QString titleCol = ElementText(root, QStringLiteral("Title"));
    const QString notesCol = ElementText(root, QStringLiteral("Notes"));
    const TXmlNode sections = root.FirstChild(QStringLiteral("Sections"));
    // The middle name column has no say here: a template that maps only MidName still has the full
    // name split.
    const bool splitName = givenCol.isEmpty() && surCol.isEmpty();

    const TCodePageDecoder decoder(CodePage_);
    const bool utf8 = Table_.HadUtf8Bom;
    const TCsvRow* row = nullptr;
    // Reads a cell of the current row through `row`, which must be set before the first call. An
    // empty column text or a row too short for the column gives an empty string; a bad column
    // number raises.
    auto cell = [&](const QString& column) -> QString {
        if (column.isEmpty()) return {};
        const int index = ColumnIndex(column);
        if (index >= row->Fields.size()) return {};
        const QByteArray& bytes = row->Fields[index];
        return utf8 ? QString::fromUtf8(bytes) : decoder.Decode(bytes);
    };
    // Given in the template's 1-based form because it goes through cell() too, so it reads index
    // 4.
    static const QString kFallbackColumn = QStringLiteral("5");

    int counter = 0;
    TXmlNode building;   // the contact of the row being converted
    try {
        for (const TCsvRow& current : Table_.Rows) {
            // Reset before anything can raise; otherwise an error while reading this row's name
            // would remove the previous row's finished contact.
            building = TXmlNode();
            row = &current;
            // Counts skipped rows too, so the number in the message is the row's position in the
            // table.
            ++counter;
            QString name = cell(fullNameCol);
            if (name.isEmpty() && NameFallback_) name = cell(kFallbackColumn);
            // With the fallback switched on, the name parts are not joined, even if the fallback
            // column is empty as well.
            if (name.isEmpty() && !NameFallback_) name = JoinNameParts({cell(givenCol), cell(midCol), cell(surCol)});
            if (IsNoName(name)) {
                ErrorText += QStringLiteral("No name at line %1; ").arg(counter);
                continue;
            }
            TXmlNode contact = AddContact(name, false);
            building = contact;
            TNameParts parts;
            if (splitName) {
                // Without a splitter the parts stay empty and the contact keeps just its full
                // name, apart from the surname fallback below.
                if (Splitter_) parts = Splitter_(name);
            } else {
                parts.GivenName = cell(givenCol);
                parts.MidName = cell(midCol);
                parts.Surname = cell(surCol);
            }
            if (parts.Surname.isEmpty() && NameFallback_) parts.Surname = cell(kFallbackColumn);
            contact.SetAttribute(QStringLiteral("GivenName"), parts.GivenName);
            contact.SetAttribute(QStringLiteral("Surname"), parts.Surname);
            contact.SetAttribute(QStringLiteral("MidName"), parts.MidName);
            contact.SetAttribute(QStringLiteral("Title"), cell(titleCol));
            if (const QString notes = cell(notesCol); !notes.isEmpty())
                contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
            // AddField and AddSectionNotes are given a section name but no contact, so the
            // sections of this contact must be opened first.
            BeginSections(contact);
            for (const TXmlNode& section : sections.IsNull() ? QVector<TXmlNode>() : sections.Children()) {
                if (!section.IsElement()) continue;
                const QString sectionName = section.Attribute(QStringLiteral("Name"));
                const TXmlNode fields = section.FirstChild(QStringLiteral("Fields"));
                if (!fields.IsNull()) {
                    for (const TXmlNode& field : fields.Children()) {
                        if (!field.IsElement()) continue;
                        AddField(sectionName, field.Attribute(QStringLiteral("Name")),
                                 cell(field.Attribute(QStringLiteral("Value")).trimmed()));
                    }
                }
                const QString sectionNotesCol = ElementText(section, QStringLiteral("Notes"));
                if (!sectionNotesCol.isEmpty()) AddSectionNotes(sectionName, cell(sectionNotesCol));
            }
        }
    } catch (const Exception& e) {
        // The failing row is left out whole rather than stored in part.
        if (!building.IsNull()) {
            building.Remove();
            // CurrentSections would otherwise still refer to the contact just removed.
            CurrentSections = TXmlNode();
        }
        ErrorText += QStringLiteral(" Other Errors: ") + ExceptionReport(e);
    }
}
