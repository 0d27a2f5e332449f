// Other programs' real address-book files (tests/data/corpus, or the folder
// in VELMORA_CORPUS), each imported into a new book through the same
// import code the import window runs. Every value a file holds must be in
// the book or named in what the import said: the value itself, its property
// or attribute, or the card or line it stands on (a card refused, a line
// left out). A file's .expected.txt, where its source lists the values its
// own reader finds, must be found the same way. Values are compared by their
// letters and digits, so that a date stored as 1954-04-21 is the 19540421 of
// the file and a phone number keeps its digits.
//
// The values of a file are read here on their own, without the importers'
// readers: vCard lines unfolded, quoted-printable and Base64 undone, bytes
// read as UTF-8 where they are UTF-8, else in the card's code page; LDIF
// attributes. A new vCard or LDIF file dropped into the corpus is swept with
// no change here. CSV files need the template a user would pick for them:
// the CSV import's road test (tests/legacy/CsvImportRoadTest.cpp) takes
// each through the window and holds every cell to the book.

#include "ldif/ComImportLDIF.h"
#include "ldif/LdifReader.h"
#include "vcard/ComImportVCard.h"

#include "BookDump.h"
#include "ImportTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/IntfCoreForms.h"
#include "base/Prompter.h"
#include "settings/GlobalVar.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

// Letters and digits only, in lower case: what a value is compared by.
QString Key(const QString& text) {
    QString key;
    key.reserve(text.size());
    for (const QChar c : text)
        if (c.isLetterOrNumber()) key += c.toLower();
    return key;
}

// A value's forms that the book may keep in its place: a URI's address
// without its scheme (tel:, xmpp:, geo: ...; a web address stays whole), a
// decimal number without its trailing zeros, a date-time as its date and its
// time (a time of midnight says nothing).
QStringList FormsOf(const QString& value) {
    static const QRegularExpression kScheme(QStringLiteral("^(?!https?:|ftp:)[A-Za-z][A-Za-z0-9+.-]*:(?!//)"));
    static const QRegularExpression kNumber(QStringLiteral("^-?\\d+\\.\\d*?0+$"));
    static const QRegularExpression kDateTime(QStringLiteral("^(\\d{4}-?\\d\\d-?\\d\\d)T(\\d\\d):?(\\d\\d)(?::?(\\d\\d))?(.*)$"));
    QString v = value.trimmed();
    v.remove(kScheme);
    if (kNumber.match(v).hasMatch()) {
        while (v.endsWith(u'0')) v.chop(1);
        if (v.endsWith(u'.')) v.chop(1);
    }
    const QRegularExpressionMatch dt = kDateTime.match(v);
    if (!dt.hasMatch()) return {v};
    QStringList forms{dt.captured(1)};
    const bool midnight = dt.captured(2) == QLatin1String("00") && dt.captured(3) == QLatin1String("00") &&
                          dt.captured(4).toInt() == 0;
    if (!midnight) forms << dt.captured(2) + dt.captured(3);
    return forms;
}

// The kind of contact a KIND value makes, which the book keeps as the contact's kind.
bool IsKindOfContact(const QString& property, const QString& value) {
    static const QStringList kKinds = {QStringLiteral("individual"), QStringLiteral("org"),
                                       QStringLiteral("organization"), QStringLiteral("group")};
    if (property.compare(QLatin1String("KIND"), Qt::CaseInsensitive) == 0 && kKinds.contains(value.trimmed().toLower()))
        return true;
    // The desktop address book's own labels (_$!<HomePage>!$_) are kinds of
    // value, as TYPE=HOME is: the field they give is the meaning.
    static const QRegularExpression kBuiltInLabel(QStringLiteral("^_\\$!<[A-Za-z]+>!\\$_$"));
    return property.compare(QLatin1String("X-ABLABEL"), Qt::CaseInsensitive) == 0 && kBuiltInLabel.match(value.trimmed()).hasMatch();
}

// One value of a file, with what names it in a summary.
struct TFileValue {
    QString Text;             // the decoded text; empty for a binary value
    QByteArray Binary;        // the bytes of a binary value
    QString Property;         // the property or attribute it belongs to
    int Card = 0;             // 1-based place of its card or entry; 0 when the file has none
    int FirstLine = 0, LastLine = 0;   // the lines of its card or entry
};

// ---- vCard, read on its own

QString DecodeBytes(const QByteArray& bytes, const QByteArray& charset) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    const QByteArray page = charset.isEmpty() ? QByteArray("windows-1252") : charset;
    QStringDecoder named(page.constData());
    if (named.isValid()) return named.decode(bytes);
    QStringDecoder cp1252("windows-1252");
    return cp1252.decode(bytes);
}

QByteArray QuotedPrintable(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The file as text lines of bytes, UTF-16 made UTF-8.
QList<QByteArray> VCardLines(QByteArray bytes) {
    const bool bigEndian = bytes.startsWith("\xFE\xFF") || (bytes.size() > 1 && bytes[0] == 0 && bytes[1] != 0);
    const bool littleEndian = bytes.startsWith("\xFF\xFE") || (bytes.size() > 1 && bytes[0] != 0 && bytes[1] == 0);
    if (bigEndian || littleEndian) {
        QStringDecoder utf16(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
        bytes = QString(utf16.decode(bytes)).toUtf8();
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes.split('\n');
}

// The values of a card written inside a value (an AGENT's), a line each:
// what follows its property's colon; empty when the value holds no card.
QStringList ValuesOfCardInside(const QString& text) {
    if (!text.trimmed().startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive)) return {};
    QStringList values;
    for (const QString& line : text.split(u'\n')) {
        const QString name = line.section(u':', 0, 0).section(u';', 0, 0).trimmed().toUpper();
        if (name.isEmpty() || name == QLatin1String("BEGIN") || name == QLatin1String("END") || name == QLatin1String("VERSION"))
            continue;
        values << line.section(u':', 1);
    }
    return values;
}

QList<TFileValue> VCardValues(const QByteArray& bytes) {
    struct TLine {
        QByteArray Text;
        int Number;
    };
    // Unfolded: a line that begins with a blank continues the one before; a
    // quoted-printable value that ends in "=" goes on in the next line.
    QList<TLine> lines;
    int number = 0;
    for (const QByteArray& raw : VCardLines(bytes)) {
        ++number;
        if (!lines.isEmpty() && (raw.startsWith(' ') || raw.startsWith('\t'))) {
            lines.last().Text += raw.mid(1);
            continue;
        }
        if (!lines.isEmpty() && lines.last().Text.endsWith('=') &&
            lines.last().Text.left(lines.last().Text.indexOf(':')).toUpper().contains("QUOTED-PRINTABLE")) {
            lines.last().Text.chop(1);
            lines.last().Text += raw;
            continue;
        }
        lines.append({raw, number});
    }
    QList<TFileValue> values;
    int card = 0, cardStart = 0, depth = 0;
    QByteArray cardCharset;
    qsizetype cardFirstValue = 0;
    for (const TLine& line : lines) {
        qsizetype colon = -1;
        bool quoted = false;
        for (qsizetype i = 0; i < line.Text.size(); ++i) {
            if (line.Text[i] == '"') quoted = !quoted;
            if (line.Text[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon < 0) continue;
        QList<QByteArray> head = line.Text.left(colon).split(';');
        QByteArray name = head.takeFirst().trimmed().toUpper();
        if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) name = name.mid(dot + 1);
        const QByteArray raw = line.Text.mid(colon + 1);
        if (name == "BEGIN" && raw.trimmed().toUpper() == "VCARD") {
            if (depth++ == 0) {
                ++card;
                cardStart = line.Number;
                cardCharset.clear();
                cardFirstValue = values.size();
            }
            continue;
        }
        // One phone ends its cards with "END:VCARD.".
        if (name == "END" && raw.trimmed().toUpper().startsWith("VCARD") && raw.trimmed().size() <= 6) {
            if (--depth == 0)
                for (qsizetype i = cardFirstValue; i < values.size(); ++i) values[i].LastLine = line.Number;
            depth = std::max(depth, 0);
            continue;
        }
        if (name == "VERSION") continue;
        bool qp = false, base64 = false;
        QByteArray charset;
        for (const QByteArray& parameter : std::as_const(head)) {
            const QByteArray p = parameter.trimmed().toUpper();
            if (p == "QUOTED-PRINTABLE" || p == "ENCODING=QUOTED-PRINTABLE") qp = true;
            if (p == "BASE64" || p == "B" || p == "ENCODING=B" || p == "ENCODING=BASE64") base64 = true;
            if (p.startsWith("CHARSET=")) charset = parameter.trimmed().mid(8);
        }
        // One code page for a card: a line that names none is in the one another line named.
        if (!charset.isEmpty()) cardCharset = charset;
        TFileValue value;
        value.Property = QString::fromLatin1(name);
        value.Card = card;
        value.FirstLine = cardStart;
        value.LastLine = line.Number;
        QByteArray data = raw;
        if (data.startsWith("data:") || data.startsWith("DATA:")) {
            QByteArray payload = data.mid(data.indexOf(',') + 1);
            if (payload.isEmpty() && data.contains("\\,")) payload = data.mid(data.indexOf("\\,") + 2);
            value.Binary = QByteArray::fromBase64(payload);
            values << value;
            continue;
        }
        if (base64) {
            value.Binary = QByteArray::fromBase64(data.trimmed());
            values << value;
            continue;
        }
        if (qp) data = QuotedPrintable(data);
        const QString text = DecodeBytes(data, charset.isEmpty() ? cardCharset : charset);
        // A card inside a card becomes a contact of its own: its values are the values.
        if (name == "AGENT") {
            QString unescaped = text;
            unescaped.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\N"), QLatin1String("\n"));
            unescaped.replace(QLatin1String("\\,"), QLatin1String(",")).replace(QLatin1String("\\;"), QLatin1String(";"));
            unescaped.replace(QLatin1String("\\:"), QLatin1String(":"));
            if (const QStringList inside = ValuesOfCardInside(unescaped); !inside.isEmpty()) {
                for (const QString& v : inside) {
                    value.Text = v;
                    if (!Key(v).isEmpty()) values << value;
                }
                continue;
            }
        }
        // The parts of a structured value, each a value of its own.
        QString part;
        // A label's lines are split into their parts (postcode and city) by
        // the import: each word of them is a value.
        const auto flush = [&] {
            for (const QString& piece : name == "LABEL" ? part.split(u' ', Qt::SkipEmptyParts) : QStringList{part}) {
                if (Key(piece).isEmpty()) continue;
                value.Text = piece;
                values << value;
            }
            part.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\\' && i + 1 < text.size()) {
                const QChar next = text[++i];
                if ((next == u'n' || next == u'N') && name == "LABEL") flush();
                else part += next == u'n' || next == u'N' ? QChar(u'\n') : next;
            } else if (c == u';' || c == u',' || (name == "LABEL" && c == u'\n')) {
                flush();   // the parts of a value, and the lines of an address label
            } else {
                part += c;
            }
        }
        flush();
    }
    return values;
}

// ---- LDIF, read by its reader alone (the reader does no mapping)

QList<TFileValue> LdifValues(const QByteArray& bytes) {
    QList<TFileValue> values;
    const TLdifFile file = TLdifReader::Read(bytes, 1252);
    int entry = 0;
    for (const TLdifEntry& e : file.Entries) {
        ++entry;
        const int last = e.Attributes.isEmpty() ? e.Line : e.Attributes.last().Line;
        for (const TLdifAttribute& a : e.Attributes) {
            const QByteArray name = a.Name.toLower();
            if (name == "dn" || name == "objectclass") continue;
            TFileValue value;
            value.Property = QString::fromUtf8(a.Name);
            value.Card = entry;
            value.FirstLine = e.Line;
            value.LastLine = last;
            value.Text = QString::fromUtf8(a.Value);
            if (!Key(value.Text).isEmpty()) values << value;
        }
    }
    return values;
}

// The values a source's .expected.txt lists: "  - Key: value" or
// "  - NAME {parameters} (type): value" items, a value going on over the
// lines up to the next item, "[a | b | [c | d]]" the parts of a structured
// one, "\r", "\n", "\," and "\:" as its source writes them. The version and
// the phone's own record ids (LUID) and location types ("? Location") are
// no values of the contact.
struct TExpected {
    QString Key;
    QString Value;
    QString Type;   // "binary": Value is Base64 of a file's bytes
};

QList<TExpected> ExpectedValues(const QString& path) {
    QFile file(path);
    QList<TExpected> values;
    if (!file.open(QIODevice::ReadOnly)) return values;
    static const QRegularExpression kItem(QStringLiteral("^  - ([^:]*?)(?: \\{[^}]*\\})?(?: \\(([^)]*)\\))?: ?(.*)$"));
    QList<TExpected> items;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = kItem.match(line);
        if (m.hasMatch()) items.append({m.captured(1).trimmed(), m.captured(3), m.captured(2)});
        else if (!items.isEmpty() && !line.startsWith(QLatin1String("Contact ")) && !line.startsWith(QLatin1String("Card ")))
            items.last().Value += u'\n' + line;
    }
    for (TExpected& item : items) {
        if (item.Key == QLatin1String("VERSION") || item.Key == QLatin1String("LUID") || item.Key.startsWith(u'?')) continue;
        QString value = item.Value;
        for (const char* escaped : {"\\r", "\\n"}) value.replace(QLatin1String(escaped), QLatin1String("\n"));
        for (const char* escaped : {"\\,", "\\:", "\\;"}) value.replace(QLatin1String(escaped), QString(QLatin1Char(escaped[1])));
        if (const QStringList inside = ValuesOfCardInside(value); !inside.isEmpty()) {
            for (const QString& v : inside)
                if (!Key(v).isEmpty()) values.append({item.Key, v, item.Type});
            continue;
        }
        // The parts of a structured value, and of a list ("a,b", "a ; b").
        static const QRegularExpression kParts(QStringLiteral("\\s*[|;,]\\s*"));
        for (QString part : value.split(kParts)) {
            part.remove(u'[').remove(u']');
            if (!Key(part).isEmpty()) values.append({item.Key, part, item.Type});
        }
    }
    return values;
}

// The same-name question answered "add it under another name", as a user
// keeps every contact of a file: the name asked for is the name and a number.
class TAddAllFactory : public ICoreFormFactory {
public:
    QObject* ShowFloatingQuickView(int, int, qint64) override { return nullptr; }
    QObject* ShowFloatingQuickViewOfNode(const TXmlNode&, int, int) override { return nullptr; }
    int ShowImportOptions() override { return mrOk; }
};

struct TSweepPrompter : TScriptedPrompter {
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override {
        TScriptedPrompter::InputQuery(caption, prompt, value, masked);
        value += QStringLiteral(" (%1)").arg(++renamed);
        return true;
    }
    int renamed = 0;
};

// ---- The sweep

enum class TKind { VCard, Ldif, Unknown };

TKind KindOf(const QString& path, const QByteArray& bytes) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ldif")) return TKind::Ldif;
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard")) return TKind::VCard;
    // A card under another name (a .ics that holds a vCard).
    QByteArray ascii = bytes;
    ascii.replace('\0', QByteArray());
    if (ascii.toUpper().contains("BEGIN:VCARD")) return TKind::VCard;
    return TKind::Unknown;
}

class CorpusSweep : public ::testing::Test {
protected:
    void SetUp() override { StationSettings = &settings; }
    void TearDown() override { StationSettings = nullptr; }

    TStationSettings settings;
};

TEST_F(CorpusSweep, EveryValueOfOtherProgramsFilesIsStoredOrNamed) {
    QStringList files;
    QDirIterator it(CorpusDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".md")) || path.endsWith(QLatin1String(".expected.txt")) ||
            path.contains(QLatin1String("/LICENSES/")))
            continue;
        files << path;
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.isEmpty()) << "no files in " << CorpusDir().toStdString();
    int swept = 0;
    for (const QString& path : files) {
        const QString label = QDir(CorpusDir()).relativeFilePath(path);
        SCOPED_TRACE(label.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const TKind kind = KindOf(path, bytes);
        if (kind == TKind::Unknown) continue;
        ++swept;

        TShippedBook book;
        settings.FilesFolder = book.Files();
        TSweepPrompter prompter;
        TAddAllFactory factory;
        TFileImportContext context = BookContext(&book.dm);
        context.FormFactory = &factory;
        const TFileImportResult result = kind == TKind::Ldif ? ImportLdifFile(path, {}, context)
                                                             : ImportVCardFiles({path}, true, context);
        // Line breaks as the dump shows them ("\\r\\n") are no letters of a value.
        const QString stored =
            DumpBook(book.dm.Exports(), book.dm, book.Files()).replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
        const QString said = prompter.Messages.join(u'\n') + u'\n' + result.ErrorText;
        const QString storedKey = Key(stored), saidKey = Key(said);
        const QString saidUpper = said.toUpper();

        const auto named = [&](const TFileValue& v) {
            if (!v.Property.isEmpty() && saidUpper.contains(v.Property.toUpper())) return true;
            if (v.Card > 0 && said.contains(QStringLiteral("card %1 ").arg(v.Card))) return true;
            for (int line = v.FirstLine; line > 0 && line <= v.LastLine; ++line)
                if (said.contains(QStringLiteral("line %1:").arg(line)) || said.contains(QStringLiteral("line %1 ").arg(line)))
                    return true;
            return false;
        };
        const auto found = [&](const QString& text) {
            for (const QString& form : FormsOf(text))
                if (const QString key = Key(form); !storedKey.contains(key) && !saidKey.contains(key)) return false;
            return true;
        };
        QStringList lost;
        const QList<TFileValue> values = kind == TKind::Ldif ? LdifValues(bytes) : VCardValues(bytes);
        for (const TFileValue& v : values) {
            if (!v.Binary.isNull()) {
                const QString digest =
                    QString::fromLatin1(QCryptographicHash::hash(v.Binary, QCryptographicHash::Md5).toHex().left(12));
                if (v.Binary.isEmpty() || stored.contains(digest) || named(v)) continue;
                lost << QStringLiteral("%1 (card %2): %3 bytes, not in Files").arg(v.Property).arg(v.Card).arg(v.Binary.size());
                continue;
            }
            if (found(v.Text) || IsKindOfContact(v.Property, v.Text) || named(v)) continue;
            lost << QStringLiteral("%1 (card %2): \"%3\"").arg(v.Property).arg(v.Card).arg(v.Text.left(80));
        }
        for (const TExpected& expected : ExpectedValues(path + QStringLiteral(".expected.txt"))) {
            if (expected.Type == QLatin1String("binary")) {
                const QByteArray data = QByteArray::fromBase64(expected.Value.toLatin1());
                if (stored.contains(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().left(12))))
                    continue;
            }
            if (found(expected.Value) || IsKindOfContact(expected.Key, expected.Value) ||
                saidUpper.contains(expected.Key.toUpper()))
                continue;
            lost << QStringLiteral("%1, as its source expects: \"%2\"").arg(expected.Key, expected.Value.left(80));
        }
        EXPECT_TRUE(lost.isEmpty()) << "neither stored nor named:\n  " << lost.join(QStringLiteral("\n  ")).toStdString()
                                    << "\nthe book:\n" << stored.toStdString() << "the import said:\n" << said.toStdString();
    }
    EXPECT_GT(swept, 0);
}

}  // namespace
