#include "csv/ComImportCSV.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "xml/XmlToContacts.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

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

const char* const kNameElements[] = {"FullName", "GivenName", "MidName", "SurName", "Title", "Notes"};

// The template's DateFormat: the form of its date cells and the fields that
// are dates.
struct TCsvDates {
    QString Format;
    QStringList Fields;
};
TCsvDates DatesOf(const TXmlNode& Root) {
    const TXmlNode node = Root.FirstChild(QStringLiteral("DateFormat"));
    if (node.IsNull() || node.Text().trimmed().isEmpty()) return {};
    TCsvDates dates{node.Text().trimmed(), {}};
    for (const QString& field : node.Attribute(QStringLiteral("Fields")).split(u',', Qt::SkipEmptyParts))
        if (!field.trimmed().isEmpty()) dates.Fields << field.trimmed();
    if (dates.Fields.isEmpty()) dates.Fields = {QStringLiteral("Birthday"), QStringLiteral("Anniversary")};
    return dates;
}

// The date of a cell as the date fields keep it (yyyy-MM-dd), from the
// template's form or from yyyy-MM-dd itself; nullopt for text in neither.
std::optional<QString> DateCell(const QString& Text, const QString& Format) {
    const QString text = Text.trimmed();
    for (const QString& form : {Format, QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text, form);
        if (date.isValid()) return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return YearlessDate(text);
}

// The categories of a cell: split at the separator, trimmed, each once;
// those that begin with LeaveOut (when given) are left out.
QStringList CategoriesOf(const QString& Cell, const QString& Separator, const QString& LeaveOut) {
    QStringList categories;
    for (const QString& part : Cell.split(Separator)) {
        const QString c = part.trimmed();
        if (c.isEmpty() || categories.contains(c) || (!LeaveOut.isEmpty() && c.startsWith(LeaveOut))) continue;
        categories << c;
    }
    return categories;
}

// The template's Labels elements: by the label (LabelKey), the section and
// field name its values go to (empty: the template's).
struct TCsvLabel {
    QString Section, Field;
};
struct TCsvLabelSet {
    QHash<QString, TCsvLabel> Labels;
    bool OtherNamesField = false;   // a label not listed names the field
};

// A label as it is looked up: letter case, blanks and a leading "*" (the
// writer's mark of the primary value) aside.
QString LabelText(const QString& Label) {
    QString text = Label.trimmed();
    while (text.startsWith(u'*')) text = text.mid(1).trimmed();
    return text.simplified();
}
QString LabelKey(const QString& Label) { return LabelText(Label).toCaseFolded(); }

QHash<QString, TCsvLabelSet> LabelSetsOf(const TXmlNode& Root) {
    QHash<QString, TCsvLabelSet> sets;
    for (const TXmlNode& element : Root.Children(QStringLiteral("Labels"))) {
        TCsvLabelSet& set = sets[element.Attribute(QStringLiteral("Name")).trimmed()];
        set.OtherNamesField = element.Attribute(QStringLiteral("Other")).trimmed() == QLatin1String("FieldName");
        for (const TXmlNode& label : element.Children(QStringLiteral("Label")))
            set.Labels.insert(LabelKey(label.Attribute(QStringLiteral("Text"))),
                              {label.Attribute(QStringLiteral("Section")).trimmed(), label.Attribute(QStringLiteral("Field")).trimmed()});
    }
    return sets;
}

// The sections of a contact in the order of the template's (those it does
// not name after them, as they came).
void InTemplateOrder(TXmlNode Sections, const QStringList& Order) {
    QVector<TXmlNode> children = Sections.Children(QStringLiteral("Section"));
    const auto rank = [&](const TXmlNode& section) {
        const qsizetype index = Order.indexOf(section.Attribute(QStringLiteral("Name")));
        return index < 0 ? Order.size() : index;
    };
    const auto before = [&](const TXmlNode& a, const TXmlNode& b) { return rank(a) < rank(b); };
    if (std::is_sorted(children.cbegin(), children.cend(), before)) return;
    std::stable_sort(children.begin(), children.end(), before);
    for (const TXmlNode& section : std::as_const(children)) Sections.AppendChild(section);
}

// A title whose one run of digits numbers a group of columns ("e-mail 3 -
// value"): its pattern ("e-mail # - value") and the number; no pattern for
// other titles.
struct TNumberedTitle {
    QString Pattern;
    int Number = -1;
};
TNumberedTitle NumberedTitle(const QString& Key) {
    static const QRegularExpression kDigits(QStringLiteral("\\d+"));
    QRegularExpressionMatchIterator runs = kDigits.globalMatch(Key);
    if (!runs.hasNext()) return {};
    const QRegularExpressionMatch run = runs.next();
    if (runs.hasNext() || run.capturedLength() > 6) return {};
    return {Key.left(run.capturedStart()) + u'#' + Key.mid(run.capturedEnd()), run.captured().toInt()};
}

QString JoinNameParts(std::initializer_list<QString> Parts) {
    QStringList present;
    for (const QString& part : Parts)
        if (!part.isEmpty()) present << part;
    return present.join(u' ');
}

}  // namespace

int CsvColumnCount(const TCsvTable& Table) { return std::max(kCsvImportColumns, Table.Columns); }

quint32 CsvTextEncoding(const TCsvTable& Table, quint32 FallbackPage) { return ImportCodePage(Table.IsUtf8, FallbackPage); }

int CsvRowsInCodePage(const TCsvTable& Table) {
    int paged = 0;
    bool utf8 = false;
    for (const TCsvRow& row : Table.Rows) {
        paged += row.IsUtf8 ? 0 : 1;
        utf8 = utf8 || (row.IsUtf8 && !row.IsAscii);
    }
    return utf8 ? paged : 0;
}

QStringList CsvColumnTitles(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    const TXmlNode node = root.IsNull() ? TXmlNode() : root.FirstChild(QStringLiteral("ColumnTitles"));
    if (node.IsNull()) return {};
    const QByteArray text = node.Text().simplified().toUtf8();
    const TCsvTable table = TCsvReader::Read(text);
    QStringList titles;
    if (!table.Rows.isEmpty())
        for (const QByteArray& title : table.Rows.first().Fields) titles << QString::fromUtf8(title).trimmed();
    return titles;
}

QList<int> CsvTemplateColumns(const TXmlDocument& Template) {
    QList<int> columns;
    const auto add = [&](const QString& text) {
        bool ok = false;
        const int column = text.trimmed().toInt(&ok);
        if (ok && column >= 1 && !columns.contains(column)) columns << column;
    };
    const TXmlNode root = Template.DocumentElement();
    if (root.IsNull()) return columns;
    for (const char* element : kNameElements) add(ElementText(root, QString::fromLatin1(element)));
    add(ElementText(root, QStringLiteral("Categories")));
    for (const TXmlNode& section : root.FirstChild(QStringLiteral("Sections")).Children(QStringLiteral("Section"))) {
        for (const TXmlNode& field : section.FirstChild(QStringLiteral("Fields")).Children(QStringLiteral("Field")))
            for (const char* attribute : {"Value", "Label", "Year", "Month", "Day"})
                add(field.Attribute(QString::fromLatin1(attribute)));
        add(ElementText(section, QStringLiteral("Notes")));
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

QStringList CsvFileTitles(const TXmlDocument& Template, const TCsvTable& Table, quint32 CodePage) {
    const int headerRows = CsvHeaderRows(Template);
    if (headerRows < 1 || Table.Rows.size() < headerRows) return {};
    const TCsvCellDecoder decoder(CodePage);
    const TCsvRow& row = Table.Rows[headerRows - 1];
    QStringList titles;
    for (const QByteArray& cell : row.Fields) titles << decoder.Decode(row, cell).trimmed();
    return titles;
}

TCsvTitleFit FitCsvTitles(const TXmlDocument& Template, const QStringList& FileTitles) {
    TCsvTitleFit fit;
    const QStringList titles = CsvColumnTitles(Template);
    if (titles.isEmpty() || FileTitles.isEmpty()) return fit;
    fit.Compared = true;
    const auto key = [](const QString& title) { return title.simplified().toCaseFolded(); };
    QHash<QString, int> fileColumn;   // the first column of each title
    for (int i = 0; i < FileTitles.size(); ++i)
        if (!FileTitles[i].isEmpty() && !fileColumn.contains(key(FileTitles[i]))) fileColumn.insert(key(FileTitles[i]), i);
    QSet<QString> known;
    for (const QString& title : titles) known.insert(key(title));
    // The template's numbered groups: for each pattern, the numbers it
    // knows and its column of the highest number.
    QHash<QString, QSet<int>> numbers;
    QHash<QString, std::pair<int, int>> last;   // pattern: (number, template column 1-based)
    for (int n = 0; n < titles.size(); ++n) {
        const TNumberedTitle numbered = NumberedTitle(key(titles[n]));
        if (numbered.Pattern.isEmpty()) continue;
        numbers[numbered.Pattern].insert(numbered.Number);
        if (!last.contains(numbered.Pattern) || last[numbered.Pattern].first < numbered.Number)
            last.insert(numbered.Pattern, {numbered.Number, n + 1});
    }
    for (const QString& title : FileTitles) fit.Matched += !title.isEmpty() && known.contains(key(title)) ? 1 : 0;
    for (int i = 0; i < FileTitles.size(); ++i) {
        if (FileTitles[i].isEmpty() || known.contains(key(FileTitles[i]))) continue;
        // A group beyond the template's is of its layout only in a file of it.
        const TNumberedTitle numbered = NumberedTitle(key(FileTitles[i]));
        if (fit.Matched > 0 && last.contains(numbered.Pattern) && !numbers[numbered.Pattern].contains(numbered.Number))
            fit.Extra[last[numbered.Pattern].second] << std::pair{numbered.Number, i};
        else
            fit.Unknown << QStringLiteral("%1 \"%2\"").arg(i + 1).arg(QuotedValue(FileTitles[i], 40));
    }
    if (fit.Matched == 0) return fit;
    for (int n = 0; n < titles.size(); ++n) {
        // A column of the same title in the same place is taken first.
        const bool samePlace = n < FileTitles.size() && key(FileTitles[n]) == key(titles[n]) && !titles[n].isEmpty();
        fit.Columns << (samePlace ? n : titles[n].isEmpty() ? -1 : fileColumn.value(key(titles[n]), -1));
    }
    const TXmlNode root = Template.DocumentElement();
    QList<int> nameColumns;
    for (const char* element : {"FullName", "GivenName", "MidName", "SurName"})
        if (const int c = ElementText(root, QString::fromLatin1(element)).toInt(); c >= 1) nameColumns << c;
    for (const int column : CsvTemplateColumns(Template)) {
        if (column > titles.size() || fit.Columns[column - 1] >= 0 || titles[column - 1].isEmpty()) continue;
        fit.Missing << QStringLiteral("\"%1\"").arg(QuotedValue(titles[column - 1], 40));
        fit.MissingName = fit.MissingName || nameColumns.contains(column);
    }
    return fit;
}

QString CsvTitleDifferences(const TCsvTitleFit& Fit, int MaxShown) {
    const auto listed = [MaxShown](const QStringList& items) {
        QString text = items.mid(0, MaxShown).join(QStringLiteral(", "));
        if (items.size() > MaxShown) text += QStringLiteral(" and %1 more").arg(items.size() - MaxShown);
        return text;
    };
    QStringList parts;
    if (Fit.Compared && Fit.Matched == 0)
        parts << QStringLiteral("none of the file's column titles is one of the template's");
    if (!Fit.Missing.isEmpty())
        parts << (Fit.Missing.size() == 1 ? QStringLiteral("the file has no column %1") : QStringLiteral("the file has no columns %1"))
                     .arg(listed(Fit.Missing));
    if (!Fit.Unknown.isEmpty())
        parts << (Fit.Unknown.size() == 1 ? QStringLiteral("the file's column %1 is not known to the template and is not imported")
                                          : QStringLiteral("the file's columns %1 are not known to the template and are not imported"))
                     .arg(listed(Fit.Unknown));
    return parts.join(QStringLiteral("; "));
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
    CsvColumnTitles(Template);   // raises for titles that are no CSV text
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

// The cells of the row being converted, each column found as the
// template's titles say, and what the template says of its fields.
struct TCSVToContacts::TRowCells {
    const TCsvRow* Row = nullptr;
    const TCsvCellDecoder* Decoder = nullptr;
    TCsvTitleFit Fit;
    int Columns = 0;
    TCsvDates Dates;
    QHash<QString, TCsvLabelSet> LabelSets;

    // The cell of the file's column Index (empty past the row's end).
    QString At(int Index) const {
        if (Index < 0 || Index >= Row->Fields.size()) return {};
        const QByteArray& bytes = Row->Fields[Index];
        if (IsEmptyDate(bytes)) return {};
        return WithCrLfLineEnds(Decoder->Decode(*Row, bytes));
    }
    // The cell of a template column number; raises for text that is none.
    QString Cell(const QString& Column) const {
        if (Column.isEmpty()) return {};
        int index = ColumnIndex(Column, Columns);
        if (index < Fit.Columns.size()) index = Fit.Columns[index];
        return At(index);
    }
    // The values of a template column and their labels: its own cell, then
    // those of the file's groups beyond the template's (TCsvTitleFit::Extra),
    // each with the label of its own group.
    QList<std::pair<QString, QString>> Values(const QString& ValueColumn, const QString& LabelColumn) const {
        QList<std::pair<QString, QString>> values{{Cell(ValueColumn), Cell(LabelColumn)}};
        if (ValueColumn.isEmpty()) return values;
        const QList<std::pair<int, int>> labels =
            LabelColumn.isEmpty() ? QList<std::pair<int, int>>() : Fit.Extra.value(ColumnIndex(LabelColumn, Columns) + 1);
        for (const auto& [number, index] : Fit.Extra.value(ColumnIndex(ValueColumn, Columns) + 1)) {
            const auto label = std::find_if(labels.cbegin(), labels.cend(), [n = number](const auto& l) { return l.first == n; });
            values.append({At(index), label == labels.cend() ? QString() : At(label->second)});
        }
        return values;
    }
    // The section and field name of a value of that label.
    std::pair<QString, QString> Labelled(const QString& Section, const QString& Field, const QString& Label,
                                         const QString& SetName) const {
        const QString key = LabelKey(Label);
        const auto set = LabelSets.constFind(SetName);
        if (SetName.isEmpty() || key.isEmpty() || set == LabelSets.cend()) return {Section, Field};
        if (const auto label = set->Labels.constFind(key); label != set->Labels.cend())
            return {label->Section.isEmpty() ? Section : label->Section, label->Field.isEmpty() ? Field : label->Field};
        return {Section, set->OtherNamesField ? LabelText(Label) : Field};
    }
};

void TCSVToContacts::AddTemplateField(const TRowCells& Cells, const QString& SectionName, const TXmlNode& Field,
                                      const QString& Place) {
    const auto attribute = [&](const char* name) { return Field.Attribute(QString::fromLatin1(name)).trimmed(); };
    const QString fieldName = Field.Attribute(QStringLiteral("Name"));
    if (!attribute("Month").isEmpty() || !attribute("Day").isEmpty()) {
        // A date in three columns (birth year, month and day).
        const QString year = Cells.Cell(attribute("Year")), month = Cells.Cell(attribute("Month")), day = Cells.Cell(attribute("Day"));
        if (const std::optional<QString> date = DateFromParts(year, month, day)) AddField(SectionName, fieldName, *date);
        else ErrorText += UnreadDatePartsNote(Place, SectionName + u'/' + fieldName, year, month, day);
        return;
    }
    const QString separator = Field.Attribute(QStringLiteral("Separator"));
    const bool isDate = !Cells.Dates.Format.isEmpty() && Cells.Dates.Fields.contains(fieldName);
    for (const auto& [cell, label] : Cells.Values(attribute("Value"), attribute("Label"))) {
        QStringList values{cell};
        if (!separator.isEmpty()) {
            values.clear();
            for (const QString& part : cell.split(separator))
                if (!part.trimmed().isEmpty()) values << part.trimmed();
        }
        const auto [section, name] = Cells.Labelled(SectionName, fieldName, label, attribute("Labels"));
        for (QString value : std::as_const(values)) {
            if (!value.isEmpty() && isDate) {
                if (const std::optional<QString> date = DateCell(value, Cells.Dates.Format)) value = *date;
                else
                    ErrorText += QStringLiteral("%1: the date \"%2\" of %3 is not in the form %4 and is kept as it stands; ")
                                     .arg(Place, QuotedValue(value, 40), SectionName + u'/' + fieldName, Cells.Dates.Format);
            }
            AddField(section, name, value);
        }
    }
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

    SummaryNotes.clear();
    const quint32 encoding = Encoding_ ? *Encoding_ : CsvTextEncoding(Table_, CodePage_);
    const bool utf8Rows = !Encoding_ || Utf8Rows_;
    const TCsvCellDecoder decoder(encoding, utf8Rows);
    const int rowsInCodePage = encoding == kUtf8CodePage || !utf8Rows ? 0 : CsvRowsInCodePage(Table_);
    if (rowsInCodePage > 0)
        SummaryNotes << TranslateText(QStringLiteral("%1 row(s) of the file that are not UTF-8 were read in %2, the "
                                                     "other rows as UTF-8."))
                            .arg(rowsInCodePage)
                            .arg(CodePageName(decoder.Encoding()));
    else if (Table_.HadUtf8Bom && !Table_.IsUtf8 && encoding != kUtf8CodePage)
        ErrorText += Utf8MarkNotKeptNote(decoder.Encoding()) + QStringLiteral("; ");
    const int headerRows = CsvHeaderRows(*Template());
    TRowCells cells;
    cells.Decoder = &decoder;
    cells.Columns = CsvColumnCount(Table_);
    // Columns found by their titles, where the template knows them.
    cells.Fit = FitCsvTitles(*Template(), CsvFileTitles(*Template(), Table_, encoding));
    cells.Dates = DatesOf(root);
    cells.LabelSets = LabelSetsOf(root);
    const TXmlNode categoriesNode = root.FirstChild(QStringLiteral("Categories"));
    const QString categoriesCol = ElementText(root, QStringLiteral("Categories"));
    QString separator = categoriesNode.Attribute(QStringLiteral("Separator"));
    if (separator.isEmpty()) separator = QStringLiteral(";");
    const QString leaveOut = categoriesNode.Attribute(QStringLiteral("LeaveOut"));
    const auto cell = [&cells](const QString& column) { return cells.Cell(column); };
    static const QString kFallbackColumn = QStringLiteral("5");
    // The order of the template's sections, which values sent elsewhere by
    // their labels keep.
    QStringList sectionOrder;
    for (const TXmlNode& section : sections.IsNull() ? QVector<TXmlNode>() : sections.Children())
        if (section.IsElement() && !sectionOrder.contains(section.Attribute(QStringLiteral("Name"))))
            sectionOrder << section.Attribute(QStringLiteral("Name"));

    int counter = 0;
    TXmlNode building;   // the contact of the row being converted
    try {
        for (const TCsvRow& current : Table_.Rows) {
            building = TXmlNode();
            cells.Row = &current;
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
            // The row as the CSV window numbers it: by the line it begins on.
            const QString place = QStringLiteral("Line %1").arg(current.Line);
            if (const QStringList categories = CategoriesOf(cell(categoriesCol), separator, leaveOut); !categories.isEmpty()) {
                TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
                for (const QString& category : categories)
                    list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), category);
            }
            BeginSections(contact);
            for (const TXmlNode& section : sections.IsNull() ? QVector<TXmlNode>() : sections.Children()) {
                if (!section.IsElement()) continue;
                const QString sectionName = section.Attribute(QStringLiteral("Name"));
                const TXmlNode fields = section.FirstChild(QStringLiteral("Fields"));
                if (!fields.IsNull())
                    for (const TXmlNode& field : fields.Children())
                        if (field.IsElement()) AddTemplateField(cells, sectionName, field, place);
                const QString sectionNotesCol = ElementText(section, QStringLiteral("Notes"));
                if (!sectionNotesCol.isEmpty()) AddSectionNotes(sectionName, cell(sectionNotesCol));
            }
            InTemplateOrder(CurrentSections, sectionOrder);
            if (name.isEmpty()) {
                // Named after its other data rather than dropped with them.
                const TFallbackName fallback = NameFromFields(contact);
                if (fallback.Name.isEmpty()) {
                    contact.Remove();
                    CurrentSections = TXmlNode();
                    building = TXmlNode();
                    ErrorText += QStringLiteral("No name at line %1; ").arg(current.Line);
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
