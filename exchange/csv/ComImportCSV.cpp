#include "csv/ComImportCSV.h"

#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "vcard/VCardReader.h"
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
    bool OtherNamesField = false;     // a label not listed names the field
    bool OtherNamesSection = false;   // or the section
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
        const QString other = element.Attribute(QStringLiteral("Other")).trimmed();
        set.OtherNamesField = other == QLatin1String("FieldName");
        set.OtherNamesSection = other == QLatin1String("Section");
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

// A template column number as a number; 0 for text that is none.
int ColumnNumber(const QString& Text) {
    bool ok = false;
    const int column = Text.trimmed().toInt(&ok);
    return ok && column >= 1 ? column : 0;
}

// Each column text the template reads, with what it makes of the column.
void ForEachTemplateColumn(const TXmlNode& Root, const std::function<void(const QString& Column, const QString& Role)>& Use) {
    if (Root.IsNull()) return;
    static const std::pair<const char*, const char*> kBasic[] = {
        {"FullName", "the full name"}, {"GivenName", "the given name"}, {"MidName", "the middle name"},
        {"SurName", "the surname"},    {"Title", "the title"},          {"Notes", "the notes"},
        {"Categories", "the categories"},
    };
    for (const auto& [element, role] : kBasic) Use(ElementText(Root, QString::fromLatin1(element)), QString::fromLatin1(role));
    for (const TXmlNode& section : Root.FirstChild(QStringLiteral("Sections")).Children(QStringLiteral("Section"))) {
        const QString sectionName = section.Attribute(QStringLiteral("Name"));
        for (const TXmlNode& field : section.FirstChild(QStringLiteral("Fields")).Children(QStringLiteral("Field"))) {
            const QString place = sectionName + u'/' + field.Attribute(QStringLiteral("Name"));
            const auto attribute = [&](const char* name) { return field.Attribute(QString::fromLatin1(name)); };
            Use(attribute("Value"), attribute("Parts").isEmpty() ? place : place + QStringLiteral(" (when the parts are empty)"));
            Use(attribute("Label"), QStringLiteral("the label of ") + place);
            Use(attribute("Year"), QStringLiteral("the year of ") + place);
            Use(attribute("Month"), QStringLiteral("the month of ") + place);
            Use(attribute("Day"), QStringLiteral("the day of ") + place);
        }
        Use(ElementText(section, QStringLiteral("Notes")), QStringLiteral("the notes of ") + sectionName);
    }
}

// The template's Bookkeeping: values a writing program puts in every
// record (Value: Column, Text), and columns it makes of another's value
// (Derived: Column, From), by template column.
struct TCsvBookkeeping {
    QHash<int, QStringList> Values;
    QHash<int, QList<int>> Derived;
};
TCsvBookkeeping BookkeepingOf(const TXmlNode& Root) {
    TCsvBookkeeping bookkeeping;
    const TXmlNode node = Root.FirstChild(QStringLiteral("Bookkeeping"));
    for (const TXmlNode& value : node.Children(QStringLiteral("Value")))
        if (const int column = ColumnNumber(value.Attribute(QStringLiteral("Column"))))
            bookkeeping.Values[column] << value.Attribute(QStringLiteral("Text")).trimmed();
    for (const TXmlNode& derived : node.Children(QStringLiteral("Derived"))) {
        const int column = ColumnNumber(derived.Attribute(QStringLiteral("Column")));
        const int from = ColumnNumber(derived.Attribute(QStringLiteral("From")));
        if (column && from) bookkeeping.Derived[column] << from;
    }
    return bookkeeping;
}

// Whether a whole address only repeats its parts: what is left of it once
// the parts it holds are taken out (the longest first, so that a part inside
// another stays with it) is blanks and punctuation. A part it leaves out (the
// country of a home address) is no matter.
bool OnlyRepeats(QString Whole, QStringList Parts) {
    std::sort(Parts.begin(), Parts.end(), [](const QString& a, const QString& b) { return a.trimmed().size() > b.trimmed().size(); });
    for (const QString& part : std::as_const(Parts)) {
        const QString p = part.trimmed();
        if (const qsizetype at = p.isEmpty() ? -1 : Whole.indexOf(p, 0, Qt::CaseInsensitive); at >= 0) Whole.remove(at, p.size());
    }
    return std::all_of(Whole.cbegin(), Whole.cend(), [](QChar c) { return c.isSpace() || c.isPunct(); });
}

// Whether a cell reads as data rather than as a column title.
bool LooksLikeData(const QString& Cell) {
    static const QRegularExpression kDateOrNumber(QStringLiteral(R"(^[0-9]+([./-][0-9]+)*$)"));
    const QString text = Cell.trimmed();
    return LooksLikeEmailAddress(text) || LooksLikePhoneNumber(text) || text.contains(QLatin1String("://")) ||
           text.startsWith(QLatin1String("www."), Qt::CaseInsensitive) || kDateOrNumber.match(text).hasMatch();
}

// A first row of titles of no layout the template knows: no cell of it is
// data, no title repeats, and below it a column it names holds data.
bool LooksLikeTitleRow(const TCsvTable& Table, const TCsvCellDecoder& Decoder) {
    if (Table.Rows.size() < 2) return false;
    const TCsvRow& first = Table.Rows.first();
    QStringList titles;
    QSet<QString> seen;
    for (const QByteArray& cell : first.Fields) {
        const QString title = Decoder.Decode(first, cell).trimmed();
        titles << title;
        if (title.isEmpty()) continue;
        if (LooksLikeData(title) || seen.contains(title.toCaseFolded())) return false;
        seen.insert(title.toCaseFolded());
    }
    for (qsizetype r = 1; r < std::min<qsizetype>(Table.Rows.size(), 50); ++r) {
        const TCsvRow& row = Table.Rows[r];
        for (qsizetype c = 0; c < std::min(row.Fields.size(), titles.size()); ++c)
            if (!titles[c].isEmpty() && LooksLikeData(Decoder.Decode(row, row.Fields[c]))) return true;
    }
    return false;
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
    ForEachTemplateColumn(Template.DocumentElement(), [&](const QString& text, const QString&) {
        if (const int column = ColumnNumber(text); column && !columns.contains(column)) columns << column;
    });
    std::sort(columns.begin(), columns.end());
    return columns;
}

QStringList CsvFileTitles(const TCsvTable& Table, int TitleRows, quint32 CodePage) {
    if (TitleRows < 1 || Table.Rows.size() < TitleRows) return {};
    const TCsvCellDecoder decoder(CodePage);
    const TCsvRow& row = Table.Rows[TitleRows - 1];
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
    for (int n = 0; n < titles.size(); ++n) {
        // A column of the same title in the same place is taken first.
        const bool samePlace = n < FileTitles.size() && key(FileTitles[n]) == key(titles[n]) && !titles[n].isEmpty();
        fit.Columns << (samePlace ? n : titles[n].isEmpty() ? -1 : fileColumn.value(key(titles[n]), -1));
    }
    const TXmlNode root = Template.DocumentElement();
    // A file without a middle name column still names its people; one
    // without any of the full name, given name and surname columns does not.
    bool nameRead = false, nameFound = false;
    for (const char* element : {"FullName", "GivenName", "SurName"})
        if (const int c = ElementText(root, QString::fromLatin1(element)).toInt(); c >= 1 && c <= titles.size()) {
            nameRead = true;
            nameFound = nameFound || fit.Columns[c - 1] >= 0;
        }
    fit.MissingName = nameRead && !nameFound;
    for (const int column : CsvTemplateColumns(Template)) {
        if (column > titles.size() || fit.Columns[column - 1] >= 0 || titles[column - 1].isEmpty()) continue;
        fit.Missing << QStringLiteral("\"%1\"").arg(QuotedValue(titles[column - 1], 40));
    }
    return fit;
}

QString CsvTitleDifferences(const TCsvTitleFit& Fit, int FileColumns, int MaxShown) {
    const auto listed = [MaxShown](const QStringList& items) {
        QString text = items.mid(0, MaxShown).join(QStringLiteral(", "));
        if (items.size() > MaxShown) text += QStringLiteral(" and %1 more").arg(items.size() - MaxShown);
        return text;
    };
    if (!Fit.Compared) return {};
    const QString kept = QStringLiteral("kept in section \"%1\" under %2").arg(kKeptSection);
    if (Fit.Matched == 0)
        return QStringLiteral("none of the file's column titles is one of the template's, so no column is read into "
                              "the template's fields: the values of every column are ") +
               kept.arg(QStringLiteral("its title"));
    QStringList parts;
    int found = 0;
    for (const int index : Fit.Columns) found += index >= 0 ? 1 : 0;
    for (const auto& groups : Fit.Extra) found += int(groups.size());
    parts << QStringLiteral("%1 of the file's %2 columns are found by their titles").arg(found).arg(FileColumns);
    if (!Fit.Missing.isEmpty())
        parts << (Fit.Missing.size() == 1 ? QStringLiteral("the file has no column %1") : QStringLiteral("the file has no columns %1"))
                     .arg(listed(Fit.Missing));
    if (!Fit.Unknown.isEmpty())
        parts << (Fit.Unknown.size() == 1
                      ? QStringLiteral("the file's column %1 is not known to the template, and its values are %2")
                            .arg(listed(Fit.Unknown), kept.arg(QStringLiteral("its title")))
                      : QStringLiteral("the file's columns %1 are not known to the template, and their values are %2")
                            .arg(listed(Fit.Unknown), kept.arg(QStringLiteral("these titles"))));
    return parts.join(QStringLiteral("; "));
}

QStringList CsvColumnRoles(const TXmlDocument& Template, const TCsvTitleFit& Fit, int FileColumns, bool NameFallback) {
    QStringList roles(FileColumns);
    QHash<int, QString> byTemplateColumn;
    const auto place = [&](int index, const QString& role) {
        if (index >= 0 && index < FileColumns && roles[index].isEmpty()) roles[index] = role;
    };
    const auto fileIndex = [&](int column) {
        return column - 1 < Fit.Columns.size() ? Fit.Columns[column - 1] : column - 1;
    };
    ForEachTemplateColumn(Template.DocumentElement(), [&](const QString& text, const QString& role) {
        const int column = ColumnNumber(text);
        if (!column || byTemplateColumn.contains(column)) return;
        byTemplateColumn.insert(column, role);
        place(fileIndex(column), role);
    });
    if (NameFallback) place(fileIndex(5), QStringLiteral("the name, when the full name is empty"));
    // The further groups of a column the template reads are read as it is.
    for (auto it = Fit.Extra.cbegin(); it != Fit.Extra.cend(); ++it)
        if (byTemplateColumn.contains(it.key()))
            for (const auto& [number, index] : it.value()) place(index, byTemplateColumn.value(it.key()));
    return roles;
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

int CsvTitleRows(const TXmlDocument& Template, bool FirstRowHoldsTitles) {
    return FirstRowHoldsTitles ? std::max(1, CsvHeaderRows(Template)) : 0;
}

bool CsvFirstRowHoldsTitles(const TXmlDocument& Template, const TCsvTable& Table, quint32 CodePage) {
    if (Table.Rows.isEmpty()) return false;
    const TCsvCellDecoder decoder(CodePage);
    if (const QStringList known = CsvColumnTitles(Template); !known.isEmpty()) {
        QSet<QString> keys;
        for (const QString& title : known)
            if (!title.isEmpty()) keys.insert(title.simplified().toCaseFolded());
        const TCsvRow& first = Table.Rows.first();
        for (const QByteArray& cell : first.Fields)
            if (keys.contains(decoder.Decode(first, cell).simplified().toCaseFolded())) return true;
    } else if (CsvHeaderRows(Template) > 0) {
        return true;
    }
    return LooksLikeTitleRow(Table, decoder);
}

void CheckCsvImportTemplate(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    if (root.IsNull() || root.Name() != QStringLiteral("VelmoraCSVImport")) throw EAppError(kInvalidTemplate);
    CsvColumnTitles(Template);   // raises for titles that are no CSV text
    CsvHeaderRows(Template);     // and for a number of header rows or a delimiter that is none
    CsvTemplateDelimiter(Template);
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

char CsvImportDelimiter(const TXmlDocument& Template) { return CsvTemplateDelimiter(Template).value_or(','); }

std::optional<char> CsvTemplateDelimiter(const TXmlDocument& Template) {
    const TXmlNode root = Template.DocumentElement();
    const QString text = root.IsNull() ? QString() : ElementText(root, QStringLiteral("Delimiter"));
    if (text.isEmpty()) return std::nullopt;
    if (text.compare(QStringLiteral("tab"), Qt::CaseInsensitive) == 0) return '\t';
    if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F && text[0] != u'"')
        return char(text[0].unicode());
    throw EAppError(QStringLiteral("\"%1\" is not a valid column delimiter").arg(text.left(16)));
}

char DetectCsvDelimiter(QByteArrayView Bytes, std::optional<char> Preferred) {
    // The first rows are enough; a quoted cell cut off at the end of the
    // sample sends the reader to the whole file.
    constexpr qsizetype kSample = 64 * 1024;
    constexpr qsizetype kRows = 20;
    const QByteArrayView sample = Bytes.first(std::min(Bytes.size(), kSample));
    // The columns of the first row, when the rows after it have as many
    // (a row or two of another width aside); 0 when they do not.
    const auto columns = [&](char delimiter) -> qsizetype {
        TCsvTable table;
        try {
            table = TCsvReader::Read(sample, delimiter);
        } catch (const EFileFormatError&) {
            try {
                table = TCsvReader::Read(Bytes, delimiter);
            } catch (const EFileFormatError&) {
                return 0;
            }
        }
        if (table.Rows.isEmpty()) return 0;
        const qsizetype width = table.Rows.first().Fields.size();
        const qsizetype rows = std::min<qsizetype>(table.Rows.size(), kRows);
        qsizetype alike = 0;
        for (qsizetype r = 0; r < rows; ++r) alike += table.Rows[r].Fields.size() == width ? 1 : 0;
        return width > 1 && alike * 5 >= rows * 4 ? width : 0;
    };
    if (Preferred && columns(*Preferred) > 1) return *Preferred;
    char best = Preferred.value_or(',');
    qsizetype most = 1;
    for (const char delimiter : kCsvDelimiters)
        if (const qsizetype n = columns(delimiter); n > most) most = n, best = delimiter;
    return best;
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
    // By the file's column: whether the template reads it, and the title
    // its values are kept under when it does not.
    QList<bool> Read;
    QStringList Titles;
    // The bookkeeping of the template, by the file's column, and the
    // columns of the row that hold it, which read as empty.
    QHash<int, QStringList> BookkeepingValues;
    QHash<int, QList<int>> DerivedFrom;
    QSet<int> Bookkeeping;

    // One value of a template field: its cell and label, the file's column
    // it stands in, and the number of its group beyond the template's (-1
    // for the template's own).
    struct TValue {
        QString Text, Label;
        int Index = -1;
        int Number = -1;
    };

    // The cell of the file's column Index (empty past the row's end).
    QString At(int Index) const { return Bookkeeping.contains(Index) ? QString() : Written(Index); }
    // The same, bookkeeping too.
    QString Written(int Index) const {
        if (Index < 0 || Index >= Row->Fields.size()) return {};
        const QByteArray& bytes = Row->Fields[Index];
        if (IsEmptyDate(bytes)) return {};
        return WithCrLfLineEnds(Decoder->Decode(*Row, bytes));
    }
    // The file's column of a template column number; raises for text that is none.
    int IndexOf(const QString& Column) const {
        if (Column.isEmpty()) return -1;
        const int index = ColumnIndex(Column, Columns);
        return index < Fit.Columns.size() ? Fit.Columns[index] : index;
    }
    // The cell of a template column number; raises for text that is none.
    QString Cell(const QString& Column) const { return At(IndexOf(Column)); }
    // The file's column of the template column's group of that number (the
    // template's own for -1); -1 when the file has none.
    int GroupIndex(const QString& Column, int Number) const {
        if (Column.isEmpty()) return -1;
        if (Number < 0) return IndexOf(Column);
        for (const auto& [n, index] : Fit.Extra.value(ColumnIndex(Column, Columns) + 1))
            if (n == Number) return index;
        return -1;
    }
    // The values of a template column and their labels: its own cell, then
    // those of the file's groups beyond the template's (TCsvTitleFit::Extra),
    // each with the label of its own group.
    QList<TValue> Values(const QString& ValueColumn, const QString& LabelColumn) const {
        QList<TValue> values{{Cell(ValueColumn), Cell(LabelColumn), IndexOf(ValueColumn), -1}};
        if (ValueColumn.isEmpty()) return values;
        for (const auto& [number, index] : Fit.Extra.value(ColumnIndex(ValueColumn, Columns) + 1))
            values.append({At(index), At(GroupIndex(LabelColumn, number)), index, number});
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
        if (set->OtherNamesSection) return {LabelText(Label), Field};
        return {Section, set->OtherNamesField ? LabelText(Label) : Field};
    }
};

void TCSVToContacts::Keep(const TRowCells& Cells, int Index, const QString& Value) {
    if (Value.trimmed().isEmpty()) return;
    AddField(kKeptSection, Cells.Titles.value(Index), Value);
    ++Kept_;
}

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
    const QStringList partColumns = attribute("Parts").split(u',', Qt::SkipEmptyParts);
    for (const TRowCells::TValue& cell : Cells.Values(attribute("Value"), attribute("Label"))) {
        if (!partColumns.isEmpty() && !cell.Text.trimmed().isEmpty()) {
            // An address written whole beside its parts: the parts hold it,
            // unless it says more than they do.
            QStringList parts;
            for (const QString& column : partColumns) parts << Cells.At(Cells.GroupIndex(column.trimmed(), cell.Number));
            if (std::any_of(parts.cbegin(), parts.cend(), [](const QString& p) { return !p.trimmed().isEmpty(); })) {
                if (OnlyRepeats(cell.Text, parts)) ++FormattedRepeats_;
                else Keep(Cells, cell.Index, cell.Text);
                continue;
            }
        }
        QStringList values{cell.Text};
        if (!separator.isEmpty()) {
            values.clear();
            for (const QString& part : cell.Text.split(separator))
                if (!part.trimmed().isEmpty()) values << part.trimmed();
        }
        const auto [section, name] = Cells.Labelled(SectionName, fieldName, cell.Label, attribute("Labels"));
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

void TCSVToContacts::FindBookkeeping(TRowCells& Cells, const QStringList& Names) {
    Cells.Bookkeeping.clear();
    // What the writing program puts in every record is no value of the contact's.
    for (auto it = Cells.BookkeepingValues.cbegin(); it != Cells.BookkeepingValues.cend(); ++it) {
        const QString value = Cells.Written(it.key()).trimmed();
        for (const QString& written : it.value()) {
            if (value.isEmpty() || value.compare(written, Qt::CaseInsensitive) != 0) continue;
            Cells.Bookkeeping.insert(it.key());
            const QString item = QStringLiteral("%1 \"%2\"").arg(Cells.Titles.value(it.key()), QuotedValue(value, 40));
            if (!Bookkeeping_.contains(item)) Bookkeeping_ << item;
        }
    }
    // Nor is what it makes of another column's value and the contact's name
    // (a display name "Ann Lee (ann@lee.example)"); a name of the user's own
    // beside the address is a value.
    for (auto it = Cells.DerivedFrom.cbegin(); it != Cells.DerivedFrom.cend(); ++it) {
        const QString value = Cells.Written(it.key());
        for (const int from : it.value()) {
            const QString source = Cells.Written(from).trimmed();
            if (value.trimmed().isEmpty() || source.isEmpty() || !value.contains(source, Qt::CaseInsensitive) ||
                !OnlyRepeats(value, QStringList(Names) << source))
                continue;
            Cells.Bookkeeping.insert(it.key());
            if (!Bookkeeping_.contains(Cells.Titles.value(it.key()))) Bookkeeping_ << Cells.Titles.value(it.key());
        }
    }
}

void TCSVToContacts::KeepUnreadCells(const TRowCells& Cells) {
    for (int index = 0; index < Cells.Row->Fields.size(); ++index)
        if (index >= Cells.Read.size() || !Cells.Read[index]) Keep(Cells, index, Cells.At(index));
}

void TCSVToContacts::AddRunNotes() {
    if (Kept_ > 0)
        SummaryNotes << TranslateText(QStringLiteral("%1 value(s) without a place of their own were kept in section \"%2\"."))
                            .arg(Kept_)
                            .arg(kKeptSection);
    if (FormattedRepeats_ > 0)
        SummaryNotes << TranslateText(QStringLiteral("%1 address(es) written whole beside their parts, which they only "
                                                     "repeat, were left out."))
                            .arg(FormattedRepeats_);
    if (!Bookkeeping_.isEmpty()) {
        QStringList items = Bookkeeping_;
        std::sort(items.begin(), items.end());
        SummaryNotes << TranslateText(QStringLiteral("Left out as the writing programs' own bookkeeping: %1."))
                            .arg(BoundedMessage(items.join(QStringLiteral(", "))));
    }
}

void TCSVToContacts::ConvertRows() {
    ErrorText.clear();
    SummaryNotes.clear();
    Kept_ = 0;
    FormattedRepeats_ = 0;
    Bookkeeping_.clear();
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
    const int headerRows = TitleRows_ ? *TitleRows_ : CsvHeaderRows(*Template());
    TRowCells cells;
    cells.Decoder = &decoder;
    cells.Columns = CsvColumnCount(Table_);
    // Columns found by their titles, where the template knows them.
    const QStringList fileTitles = CsvFileTitles(Table_, headerRows, encoding);
    cells.Fit = FitCsvTitles(*Template(), fileTitles);
    cells.Dates = DatesOf(root);
    cells.LabelSets = LabelSetsOf(root);
    // What is not read is kept under its title: the file's, the template's
    // for a file read by the template's numbers, else the column's number.
    const QStringList roles = CsvColumnRoles(*Template(), cells.Fit, Table_.Columns, NameFallback_);
    const QStringList templateTitles = CsvColumnTitles(*Template());
    for (int index = 0; index < Table_.Columns; ++index) {
        cells.Read << !roles[index].isEmpty();
        QString title = fileTitles.value(index);
        if (title.isEmpty() && cells.Fit.Columns.isEmpty()) title = templateTitles.value(index);
        cells.Titles << (title.isEmpty() ? QStringLiteral("Column %1").arg(index + 1) : title);
    }
    const TCsvBookkeeping bookkeeping = BookkeepingOf(root);
    const auto byFileColumn = [&](int column) {
        return column - 1 < cells.Fit.Columns.size() ? cells.Fit.Columns[column - 1] : column - 1;
    };
    for (auto it = bookkeeping.Values.cbegin(); it != bookkeeping.Values.cend(); ++it)
        cells.BookkeepingValues[byFileColumn(it.key())] << it.value();
    for (auto it = bookkeeping.Derived.cbegin(); it != bookkeeping.Derived.cend(); ++it)
        for (const int from : it.value()) cells.DerivedFrom[byFileColumn(it.key())] << byFileColumn(from);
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
            FindBookkeeping(cells, {cell(fullNameCol), cell(givenCol), cell(midCol), cell(surCol)});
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
            const QString notes = cell(notesCol);
            if (!notes.isEmpty()) contact.AppendElement(QStringLiteral("Notes")).SetText(notes);
            // The row as the CSV window numbers it: by the line it begins on.
            const QString place = QStringLiteral("Line %1").arg(current.Line);
            const QString categoriesCell = cell(categoriesCol);
            if (const QStringList categories = CategoriesOf(categoriesCell, separator, leaveOut); !categories.isEmpty()) {
                TXmlNode list = contact.AppendElement(QStringLiteral("Categories"));
                for (const QString& category : categories)
                    list.AppendElement(QStringLiteral("Category")).SetAttribute(QStringLiteral("Name"), category);
            }
            // The writer's own groups, named once.
            if (!leaveOut.isEmpty())
                for (const QString& part : categoriesCell.split(separator))
                    if (const QString group = part.trimmed(); group.startsWith(leaveOut)) {
                        const QString item = QStringLiteral("%1 \"%2\"").arg(cells.Titles.value(cells.IndexOf(categoriesCol)),
                                                                            QuotedValue(group, 40));
                        if (!Bookkeeping_.contains(item)) Bookkeeping_ << item;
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
            KeepUnreadCells(cells);
            if (name.isEmpty()) {
                // Named after its other data rather than dropped with them;
                // one that holds nothing at all is no contact.
                const TFallbackName fallback = NameFromFields(contact);
                if (!fallback.Name.isEmpty()) {
                    contact.SetAttribute(QStringLiteral("Name"), fallback.Name);
                    ErrorText += NamedAfterNote(place, fallback);
                } else if (notes.isEmpty() && CurrentSections.Children().isEmpty() &&
                           contact.FirstChild(QStringLiteral("Categories")).IsNull() && cell(titleCol).isEmpty()) {
                    contact.Remove();
                    CurrentSections = TXmlNode();
                    building = TXmlNode();
                    ErrorText += QStringLiteral("No name at line %1; ").arg(current.Line);
                    continue;
                }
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
    AddRunNotes();
}
