#include "csv/ComImportCSV.h"

#include "base/Exceptions.h"
#include "xml/XmlToContacts.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kInvalidTemplate = QStringLiteral("This XML file is invalid as an import template.");

// The text of a basic element of the template (empty when it is missing).
QString ElementText(const TXmlNode& Root, const QString& Name) {
    const TXmlNode node = Root.FirstChild(Name);
    return node.IsNull() ? QString() : node.Text().trimmed();
}

// A template column number as a 0-based index; raises for anything but an
// integer from 1 on.
int ColumnIndex(const QString& ColumnText, int Columns) {
    bool ok = false;
    const int column = ColumnText.trimmed().toInt(&ok);
    if (!ok) throw EAppError(QStringLiteral("\"%1\" is not a valid column number").arg(ColumnText.left(16)));
    if (column < 1) throw EAppError(QStringLiteral("Column %1 is out of range 1 to %2").arg(column).arg(Columns));
    return column - 1;
}

// "0/0/00", "00.00.0000", "0000-00-00": the empty date that spreadsheet and
// mail program exports write into a date column without a date.
bool IsEmptyDate(const QByteArray& Cell) {
    static const QRegularExpression kZeroDate(QStringLiteral(R"(^\s*0+([/.-])0+\g{1}0+\s*$)"));
    return Cell.size() <= 16 && Cell.contains('0') && kZeroDate.match(QString::fromLatin1(Cell)).hasMatch();
}

QString JoinNameParts(std::initializer_list<QString> Parts) {
    QStringList present;
    for (const QString& part : Parts)
        if (!part.isEmpty()) present << part;
    return present.join(u' ');
}

}  // namespace

int CsvColumnCount(const TCsvTable& Table) { return std::max(kCsvImportColumns, Table.Columns); }

quint32 CsvTextEncoding(const TCsvTable& Table, quint32 FallbackPage) {
    return Table.HadUtf8Bom || Table.IsUtf8 ? kUtf8CodePage : LegacyCodePage(FallbackPage);
}

int CsvHeaderRows(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    const QString text = root.IsNull() ? QString() : ElementText(root, QStringLiteral("HeaderRows"));
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int rows = text.toInt(&ok);
    if (!ok || rows < 0) throw EAppError(QStringLiteral("\"%1\" is not a valid number of header rows").arg(text.left(16)));
    return rows;
}

void CheckCsvImportTemplate(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    if (root.IsNull() || root.Name() != QStringLiteral("VelmoraCSVImport")) throw EAppError(kInvalidTemplate);
}

std::shared_ptr<TXmlDocument> LoadCsvImportTemplate(const QString& FileName) {
    auto document = std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(FileName));
    CheckCsvImportTemplate(*document);
    return document;
}

QByteArray BuildCsvFieldDef(const TXmlDocument& Template, int ColumnCount) {
    int notesColumn = 0;
    if (const TXmlNode root = Template.DocumentElement(); !root.IsNull()) {
        notesColumn = ElementText(root, QStringLiteral("Notes")).toInt();
    }
    QByteArray def("1");
    for (int n = 2; n <= ColumnCount; ++n)
        def += ',' + QByteArray::number(n) + (n == notesColumn ? ":$2048" : ":$256");
    return def;
}

char CsvImportDelimiter(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    const QString text = root.IsNull() ? QString() : ElementText(root, QStringLiteral("Delimiter"));
    if (text.isEmpty()) return ',';
    if (text.compare(QStringLiteral("tab"), Qt::CaseInsensitive) == 0) return '\t';
    if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F && text[0] != u'"')
        return char(text[0].unicode());
    throw EAppError(QStringLiteral("\"%1\" is not a valid column delimiter").arg(text.left(16)));
}

void TCSVToContacts::ConvertRows() {
    ErrorText.clear();
    StartContacts();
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
    const bool splitName = givenCol.isEmpty() && surCol.isEmpty();

    const TCodePageDecoder decoder(Encoding_ ? *Encoding_ : CsvTextEncoding(Table_, CodePage_));
    const int columns = CsvColumnCount(Table_);
    const int headerRows = CsvHeaderRows(*Template());
    const TCsvRow* row = nullptr;
    auto cell = [&](const QString& column) -> QString {
        if (column.isEmpty()) return {};
        const int index = ColumnIndex(column, columns);
        if (index >= row->Fields.size()) return {};
        const QByteArray& bytes = row->Fields[index];
        if (IsEmptyDate(bytes)) return {};
        return WithCrLfLineEnds(decoder.Decode(bytes));
    };
    static const QString kFallbackColumn = QStringLiteral("5");

    int counter = 0;
    TXmlNode building;   // the contact of the row being converted
    try {
        for (const TCsvRow& current : Table_.Rows) {
            building = TXmlNode();
            row = &current;
            if (++counter <= headerRows) continue;
            QString name = cell(fullNameCol);
            if (name.isEmpty() && NameFallback_) name = cell(kFallbackColumn);
            if (name.isEmpty() && !NameFallback_) name = JoinNameParts({cell(givenCol), cell(midCol), cell(surCol)});
            if (IsNoName(name)) name.clear();
            TXmlNode contact = AddContact(name, false);
            building = contact;
            TNameParts parts;
            if (splitName) {
                if (Splitter_ && !name.isEmpty()) parts = Splitter_(name);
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
            const QString place = QStringLiteral("Line %1").arg(counter);
            if (name.isEmpty()) {
                // Named after its other data rather than dropped with them.
                const TFallbackName fallback = NameFromFields(contact);
                if (fallback.Name.isEmpty()) {
                    contact.Remove();
                    CurrentSections = TXmlNode();
                    building = TXmlNode();
                    ErrorText += QStringLiteral("No name at line %1; ").arg(counter);
                    continue;
                }
                contact.SetAttribute(QStringLiteral("Name"), fallback.Name);
                ErrorText += NamedAfterNote(place, fallback);
            }
            FitContactToBook(contact, place, ErrorText);
        }
    } catch (const Exception& e) {
        // The failing row is left out whole rather than stored in part.
        if (!building.IsNull()) {
            building.Remove();
            CurrentSections = TXmlNode();
        }
        ErrorText += QStringLiteral(" Other Errors: ") + ExceptionReport(e);
    }
}
