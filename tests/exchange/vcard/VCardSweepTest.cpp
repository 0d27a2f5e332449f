// The vCard fixtures, and the files of other programs and libraries in the
// corpus (tests/data/corpus, or VELMORA_CORPUS), each through the shipped
// template: every value of every card is stored
// (in a contact's name, notes, categories, a field's value or, for a label,
// a field's name), or its property is named in the summary or the problems
// after it. The counts of each file are printed as a table, with the values
// that were neither, and the stored values garbled on the way (a
// replacement character or the marks of UTF-8 read as one byte a letter
// that the file did not hold).
#include "import/CodePage.h"
#include "vcard/ComImportVCard.h"
#include "vcard/VCardParser.h"

#include "ImportTestSupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QUrl>

#include <iostream>

namespace {

// Letters and digits alone, case folded: how a value is found again after
// the import took its punctuation, its scheme or its layout.
QString Key(const QString& text) {
    QString key;
    for (const QChar c : text.toCaseFolded())
        if (c.isLetterOrNumber()) key += c;
    return key;
}

// The forms a value may be stored in: as written; without its URI scheme,
// percent escapes resolved (tel:, xmpp:); a date and its time apart; a
// number as a number (45.000000 as 45).
QStringList KeysOf(const QString& value) {
    QStringList keys{Key(value)};
    static const QRegularExpression kScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!//)"));
    if (const QRegularExpressionMatch m = kScheme.match(value); m.hasMatch())
        keys << Key(QUrl::fromPercentEncoding(value.mid(m.capturedLength()).toUtf8()));
    static const QRegularExpression kDateTime(QStringLiteral("^(-*[0-9-]+)T([0-9:]+)"));
    if (const QRegularExpressionMatch m = kDateTime.match(value); m.hasMatch()) keys << Key(m.captured(1));
    // The desktop address book's year of a day without one.
    if (value.startsWith(QLatin1String("1604-"))) keys << Key(value.mid(5));
    bool number = false;
    const double n = value.toDouble(&number);
    if (number) keys << Key(QString::number(n));
    keys.removeAll(QString());
    return keys;
}

// The items of a value (the parser gives it decoded, in UTF-8): split on unescaped ';' and ',',
// on the line ends of a label and on the private-use separator of the KDE
// program's lists.
QStringList ItemsOf(const TVCardProperty& p) {
    const QString text = QString::fromUtf8(p.Value);
    // 2.1 has no \n of its own, but writers use it as 3.0 does; a path's
    // backslash before a letter or digit stays.
    static const QRegularExpression kPath(QStringLiteral("^[A-Za-z0-9]:\\\\"));
    const bool v21 = p.Version == TVCardVersion::V21, path = v21 && kPath.match(text).hasMatch();
    QStringList items{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            if ((next == u'n' || next == u'N') && !path) c = u'\n';
            else if (v21 && next.isLetterOrNumber()) {
                items.last() += QString(c) + next;
                continue;
            } else {
                items.last() += next;
                continue;
            }
        } else if (c == u';' || c == u',' || c == QChar(0xE000)) {
            items << QString();
            continue;
        }
        if (p.Name == "LABEL" && c == u'\n') items << QString();
        else items.last() += c;
    }
    return items;
}

// Values the import takes as what they say rather than as text to keep: a
// card's kind, the desktop program's company mark, a standard label (the
// kind of the value it labels), a card written inside a card (a contact of
// its own, whose values are checked as its own card's would be).
bool Understood(const TVCardProperty& p, const QString& value) {
    // A card's kind, and a group's members (the category each member is put in).
    if (p.Name == "KIND" || p.Name == "X-ABSHOWAS" || p.Name == "X-ADDRESSBOOKSERVER-KIND" || p.Name == "MEMBER" ||
        p.Name == "X-ADDRESSBOOKSERVER-MEMBER")
        return true;
    // A phone maker's row: its kind, and the number of a kind of relation, name or day.
    if (p.Name == "X-ANDROID-CUSTOM") {
        static const QRegularExpression kKindNumber(QStringLiteral("^[0-9]{1,2}$"));
        if (value.startsWith(QLatin1String("vnd.android.cursor.item/"))) return true;
        if (kKindNumber.match(value).hasMatch() && !p.Value.contains("vnd.android.cursor.item/vnd.")) return true;
    }
    if (p.Name == "X-ABLABEL" && value.startsWith(QLatin1String("_$!<"))) return true;
    return p.Name == "AGENT" && value.startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive);
}

struct TStoredText {
    QString Key;
    bool InMore = false;
};

struct TFileCounts {
    int Values = 0, Stored = 0, More = 0, Named = 0, Lost = 0, Garbled = 0;
    QStringList LostValues, GarbledValues;
};

// What an import of the file would store, and what it said.
struct TImported {
    QList<TStoredText> Stored;
    QStringList FieldValues;
    QSet<QByteArray> Binaries;
    QString Said, Errors;
};

TImported Imported(const QString& path) {
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.SetCodePage(1252);
    importer.ImportFiles({path});
    TImported out;
    out.Errors = importer.ErrorText;
    out.Said = importer.SummaryCounts + u'\n' + importer.SummaryNotes.join(u'\n') + u'\n' + importer.ErrorText;
    const auto store = [&](const QString& text, bool inMore = false) {
        if (!text.trimmed().isEmpty()) out.Stored.append({Key(text), inMore});
    };
    for (const TXmlNode& c : ContactElements(importer)) {
        // The book keeps no name parts of a company.
        store(c.Attribute("Name"));
        if (c.Attribute("IsCompany") != QLatin1String("1"))
            for (const char* a : {"GivenName", "Surname", "MidName", "Title"}) store(c.Attribute(a));
        store(NotesOfContact(c));
        for (const TXmlNode& category : c.FirstChild("Categories").Children()) {
            store(category.Attribute("Name"));
            store(category.Text());
        }
        for (const TXmlNode& s : c.FirstChild("Sections").Children("Section")) {
            const bool more = s.Attribute("Name") == kKeptSection;
            store(s.Attribute("Name"));
            for (const TXmlNode& f : s.FirstChild("Fields").Children("Field")) {
                store(f.Attribute("Value"), more);
                store(f.Attribute("Name"));
                out.FieldValues << f.Attribute("Value");
                if (f.Attribute("Encoding") == QLatin1String("BASE64")) {
                    // A file: a picture, or a value too long for a field kept as text.
                    const QByteArray data = QByteArray::fromBase64(f.Text().toLatin1());
                    out.Binaries.insert(data);
                    store(QString::fromUtf8(data), more);
                }
            }
        }
    }
    return out;
}

// The file imported whole, and each of its cards (with the cards it holds)
// imported as a file of its own: a value counts as stored only where the
// import of its own card stored it.
TFileCounts Sweep(const QString& path) {
    const TImported whole = Imported(path);
    TFileCounts counts;
    QString source;
    // As the import reads the file, card by card; the lines of cards it
    // refused (no END:VCARD, or none of the file's lines a BEGIN:VCARD) as
    // one card more, whose values the problems name.
    // Cards are cut out of the text as the import reads it: UTF-16 as UTF-8.
    const QByteArray bytes = Utf16AsUtf8(ReadTestFile(path), nullptr, /*WithoutMark=*/true);
    TVCardFile file = TVCardParser::ParseCards(bytes);
    if (file.CardsBegun > file.Cards.size() || file.CardsBegun == 0) {
        TVCard refused = TVCardParser::ParseAsOneCard(bytes).Cards.value(0);
        refused.Number = 0;
        refused.Properties.removeIf([&](const TVCardProperty& p) {
            return std::any_of(file.Cards.cbegin(), file.Cards.cend(),
                               [&](const TVCard& c) { return p.Line >= c.FirstLine && p.Line <= c.LastLine; });
        });
        file.Cards.append(refused);
    }
    const TByteLines lines = SplitByteLines(bytes);
    QTemporaryDir dir;
    QHash<int, int> outermost;   // card number -> the card it stands in, or itself
    QHash<int, TImported> ofCard;
    for (const TVCard& card : std::as_const(file.Cards)) {
        outermost.insert(card.Number, card.HeldBy ? outermost.value(card.HeldBy) : card.Number);
        if (card.HeldBy || card.Number == 0) continue;
        QByteArray own;
        for (int line = card.FirstLine; line <= card.LastLine; ++line) own += lines.Lines[line - 1].toByteArray() + "\r\n";
        ofCard.insert(card.Number, Imported(WriteTestFile(dir.filePath(QStringLiteral("card%1.vcf").arg(card.Number)), own)));
    }
    for (const TVCard& card : file.Cards) {
        // A group's name is the category of members in other cards: the whole file's.
        const TVCardProperty* kind = card.Find("KIND") ? card.Find("KIND") : card.Find("X-ADDRESSBOOKSERVER-KIND");
        const bool group = kind && kind->Text().trimmed().compare("group", Qt::CaseInsensitive) == 0;
        const TImported& imported = card.Number == 0 || group ? whole : ofCard[outermost.value(card.Number)];
        const QList<TStoredText>& stored = imported.Stored;
        const QString said = imported.Said + u'\n' + whole.Said;
        for (const TVCardProperty& p : card.Properties) {
            // Its name as a word of the summary, or its line named among the problems.
            const QRegularExpression name(QStringLiteral("\\b(%1|%2)\\b(?!-)")
                                              .arg(QRegularExpression::escape(QString::fromLatin1(p.Name)),
                                                   QRegularExpression::escape(QString::fromUtf8(p.NameAsWritten))));
            const bool named = (card.Number == 0 && !whole.Errors.isEmpty()) || name.match(said).hasMatch() || said.contains(QRegularExpression(QStringLiteral("line %1\\b").arg(p.Line)));
            QStringList values;
            if (p.HasBinary) {
                values << QStringLiteral("<%1 bytes>").arg(p.Binary.size());
            } else {
                for (const QString& item : ItemsOf(p))
                    if (!Key(item).isEmpty()) values << item;
            }
            for (const QString& value : std::as_const(values)) {
                source += value + u'\n';
                ++counts.Values;
                bool found = false, onlyMore = true;
                if (p.HasBinary) {
                    found = imported.Binaries.contains(p.Binary);
                    onlyMore = false;
                } else if (Understood(p, value)) {
                    found = true;
                    onlyMore = false;
                } else {
                    for (const QString& key : KeysOf(value))
                        for (const TStoredText& s : std::as_const(stored))
                            if (s.Key.contains(key)) {
                                found = true;
                                onlyMore = onlyMore && s.InMore;
                            }
                    // A line of a label may be split into the parts of an address
                    // ("Manchester M1 2AB" into city and postcode): word by word.
                    if (!found && p.Name == "LABEL") {
                        found = true;
                        onlyMore = false;
                        for (const QString& word : value.split(u' ', Qt::SkipEmptyParts))
                            found = found && (Key(word).isEmpty() ||
                                              std::any_of(stored.cbegin(), stored.cend(),
                                                          [&](const TStoredText& s) { return s.Key.contains(Key(word)); }));
                    }
                }
                if (found && onlyMore) ++counts.More;
                else if (found) ++counts.Stored;
                else if (named) ++counts.Named;
                else {
                    ++counts.Lost;
                    counts.LostValues << QStringLiteral("card %1 line %2 %3: %4").arg(card.Number).arg(p.Line)
                                             .arg(QString::fromUtf8(p.NameAsWritten), value);
                }
            }
        }
    }
    static const QRegularExpression kMojibake(QStringLiteral("[\\x{00C2}\\x{00C3}][\\x{0080}-\\x{00BF}]|\\x{00E2}\\x{20AC}|\\x{FFFD}"));
    for (const QString& value : std::as_const(whole.FieldValues)) {
        const QRegularExpressionMatch m = kMojibake.match(value);
        if (m.hasMatch() && !source.contains(m.captured())) {
            ++counts.Garbled;
            counts.GarbledValues << value;
        }
    }
    return counts;
}

// Every vCard file below the folder: its counts printed as a table, and
// none of its values lost or garbled.
void ExpectEveryValueStoredOrNamed(const QDir& folder) {
    QStringList files;
    for (QDirIterator it(folder.path(), {"*.vcf", "*.vcard", "vcard_with_groups.ics"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.isEmpty());
    TFileCounts total;
    std::cout << "file | values | stored | More | named | lost | garbled\n";
    for (const QString& path : std::as_const(files)) {
        const TFileCounts c = Sweep(path);
        const std::string name = folder.relativeFilePath(path).toStdString();
        std::cout << name << " | " << c.Values << " | " << c.Stored << " | " << c.More << " | " << c.Named << " | " << c.Lost
                  << " | " << c.Garbled << '\n';
        EXPECT_EQ(c.LostValues, QStringList()) << name;
        EXPECT_EQ(c.GarbledValues, QStringList()) << name;
        total.Values += c.Values;
        total.Stored += c.Stored;
        total.More += c.More;
        total.Named += c.Named;
        total.Lost += c.Lost;
        total.Garbled += c.Garbled;
    }
    std::cout << "all " << files.size() << " files | " << total.Values << " | " << total.Stored << " | " << total.More << " | "
              << total.Named << " | " << total.Lost << " | " << total.Garbled << '\n';
}

TEST(VCardSweep, OurFixturesKeepEveryValue) { ExpectEveryValueStoredOrNamed(QDir(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard"))); }

TEST(VCardSweep, OtherProgramsFilesKeepEveryValue) {
    const QDir corpus(CorpusDir());
    if (!corpus.exists()) GTEST_SKIP() << "no corpus at " << corpus.path().toStdString();
    ExpectEveryValueStoredOrNamed(corpus);
}

}  // namespace
