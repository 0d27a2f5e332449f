#include "TestFiles.h"
#include "vcard/VCardParser.h"

#include "ReaderTestSupport.h"

#include <QFile>

namespace {

const QString kDataDir = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/");

// Bytes as readable text: valid UTF-8 as it is, other bytes as \xHH, controls escaped.
QString Show(const QByteArray& bytes) {
    const QString utf8 = QString::fromUtf8(bytes);
    const bool isUtf8 = utf8.toUtf8() == bytes && !utf8.contains(QChar::ReplacementCharacter);
    QString out = QStringLiteral("\"");
    if (isUtf8) {
        for (const QChar c : utf8) {
            if (c == u'\n') out += QStringLiteral("\\n");
            else if (c == u'\r') out += QStringLiteral("\\r");
            else if (c == u'"' || c == u'\\') out += QStringLiteral("\\") + c;
            else if (c.unicode() < 0x20) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            else out += c;
        }
    } else {
        for (const char b : bytes) {
            const uchar u = uchar(b);
            if (b == '\n') out += QStringLiteral("\\n");
            else if (b == '\r') out += QStringLiteral("\\r");
            else if (b == '"' || b == '\\') out += QStringLiteral("\\") + QChar(u);
            else if (u < 0x20 || u >= 0x7F) out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
            else out += QChar(u);
        }
    }
    return out + u'"';
}

QString ShowList(const QByteArrayList& items) { return QStringList(Mapped(items, Show)).join(QStringLiteral(", ")); }

QString VersionName(TVCardVersion v) {
    return v == TVCardVersion::V40 ? QStringLiteral("4.0") : v == TVCardVersion::V30 ? QStringLiteral("3.0") : QStringLiteral("2.1");
}

// Everything the parser read, one property a line with what the importer reads of it.
QString Dump(const TVCardFile& file) {
    QString out;
    for (const TVCard& card : file.Cards) {
        out += QStringLiteral("card %1, lines %2-%3, version %4 %5\n")
                   .arg(card.Number).arg(card.FirstLine).arg(card.LastLine)
                   .arg(VersionName(card.Version), Show(card.VersionText));
        for (const TVCardProperty& p : card.Properties) {
            out += QStringLiteral("  %1 %2%3").arg(p.Line).arg(p.Group.isEmpty() ? QString() : QString::fromLatin1(p.Group + '.'),
                                                    QString::fromLatin1(p.Name));
            if (!p.Types.isEmpty()) out += QStringLiteral(" types=") + QString::fromLatin1(p.Types.join(','));
            for (const TVCardParameter& param : p.Parameters)
                if (param.Name != "TYPE" && param.Name != "ENCODING" && param.Name != "CHARSET")
                    out += QStringLiteral(" %1=[%2]").arg(QString::fromLatin1(param.Name), ShowList(param.Values));
            if (!p.Charset.isEmpty()) out += QStringLiteral(" charset=") + QString::fromLatin1(p.Charset);
            if (p.Encoding == TVCardEncoding::QuotedPrintable) out += QStringLiteral(" qp");
            if (p.Encoding == TVCardEncoding::Base64) out += QStringLiteral(" base64");
            if (p.IsPreferred()) out += QStringLiteral(" preferred");
            out += u'\n';
            if (p.HasBinary) {
                out += QStringLiteral("      binary %1 bytes, media %2\n").arg(p.Binary.size()).arg(Show(p.MediaType));
                continue;
            }
            out += QStringLiteral("      text %1\n").arg(Show(p.Text()));
            if (p.IsReference()) out += QStringLiteral("      reference, media %1\n").arg(Show(p.MediaType));
            if (p.Name == "N" || p.Name == "ADR" || p.Name == "ORG") {
                QStringList parts;
                for (const QByteArrayList& list : p.ComponentLists()) parts.append(u'[' + ShowList(list) + u']');
                out += QStringLiteral("      parts ") + parts.join(u' ') + u'\n';
            }
            if (p.Name == "NICKNAME" || p.Name == "CATEGORIES") out += QStringLiteral("      items ") + ShowList(p.ListItems()) + u'\n';
            if (p.Name == "BDAY" || p.Name == "ANNIVERSARY")
                out += QStringLiteral("      date ") + (p.DateValue().isValid() ? p.DateValue().toString(Qt::ISODate) : QStringLiteral("none")) + u'\n';
            if (p.Name == "GEO") {
                const auto geo = p.GeoValue();
                out += QStringLiteral("      geo ") + (geo ? QStringLiteral("%1 %2").arg(geo->first).arg(geo->second) : QStringLiteral("none")) + u'\n';
            }
        }
    }
    for (const TVCardProblem& problem : file.Problems) out += QStringLiteral("problem ") + problem.Text() + u'\n';
    return out;
}

// Each sample file against the dump beside it (name.vcf.expected). Set
// VELMORA_UPDATE_EXPECTED=1 to write the dumps after a deliberate change, and
// read every line of the difference before committing it.
TEST(VCardParser, SampleFilesGiveTheirExpectedProperties) {
    const QDir dir(kDataDir + QStringLiteral("vcard"));
    const QStringList samples = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    ASSERT_GE(samples.size(), 8);
    for (const QString& name : samples) {
        const QString actual = Dump(TVCardParser::ParseCards(ReadTestFile(dir.filePath(name))));
        const QString expectedPath = dir.filePath(name + QStringLiteral(".expected"));
        ExpectGolden(actual, expectedPath);
    }
}

// The photo of each writer's style decodes to the same image.
TEST(VCardParser, PhotosOfEveryStyleDecodeToTheImage) {
    struct Case {
        const char* file;
        int card;
        const char* mediaType;
        const char* image = "photo.png";
    };
    const Case cases[] = {
        {"phone-android-21.vcf", 0, "PNG"},     // 2.1, bare type word, indented lines, empty line after
        {"phone-ios-30.vcf", 0, "PNG"},         // 3.0 ENCODING=b, folded
        {"desktop-outlook-21.vcf", 0, "PNG"},   // 2.1 ENCODING=BASE64, deeply indented
        {"desktop-40.vcf", 0, "image/png"},     // 4.0 data: URL, folded
        // Line ends converted twice (CR CR LF) around 41 folded lines.
        {"desktop-outlook-crcrlf-21.vcf", 0, "PNG", "roundtrip/face.png"},
        {"phone-android-pad-21.vcf", 0, "PNG", "photo-pad.png"},   // one "=" too many at its end
    };
    for (const Case& c : cases) {
        const TVCardFile file = TVCardParser::ParseCards(ReadTestFile(kDataDir + QStringLiteral("vcard/") + c.file));
        ASSERT_GT(file.Cards.size(), c.card) << c.file;
        const TVCardProperty* photo = file.Cards[c.card].Find("PHOTO");
        ASSERT_NE(photo, nullptr) << c.file;
        EXPECT_TRUE(photo->HasBinary) << c.file;
        EXPECT_EQ(photo->Binary, ReadTestFile(kDataDir + QLatin1String(c.image))) << c.file;
        EXPECT_EQ(photo->MediaType, QByteArray(c.mediaType)) << c.file;
        // No problem but the note of the code page that text naming none was read in.
        for (const TVCardProblem& problem : file.Problems)
            EXPECT_TRUE(problem.Card == 0 && problem.Message.contains(QLatin1String("names no code page")))
                << c.file << ": " << problem.Text().toStdString();
    }
}

TVCardProperty OnlyProperty(const QByteArray& lines) {
    const TVCardFile file = TVCardParser::ParseCards("BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n");
    EXPECT_EQ(file.Cards.size(), 1);
    if (file.Cards.isEmpty()) return {};
    EXPECT_EQ(file.Cards[0].Properties.size(), 1) << lines.toStdString();
    return file.Cards[0].Properties.value(0);
}

TEST(VCardParser, LinesUnfoldByTheirVersionsRules) {
    struct Case {
        QByteArray lines;
        QByteArray text;
    };
    const Case cases[] = {
        // 3.0 and 4.0: the line break and one blank (or tab) go.
        {"VERSION:3.0\r\nNOTE:ab\r\n cd\r\n\tef\r\n", "abcdef"},
        {"VERSION:4.0\r\nNOTE:one\r\n  two\r\n", "one two"},
        // 2.1 folds at white space and keeps it.
        {"VERSION:2.1\r\nNOTE:one\r\n two\r\n", "one two"},
        // The version decides even when it comes after the folded line.
        {"NOTE:one\n two\nVERSION:3.0\n", "onetwo"},
        // Quoted-printable soft breaks: "=" at the line end joins the next line as it stands.
        {"VERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:ab=\r\ncd=\r\n=3Dx\r\n", "abcd=x"},
        // Blanks a mail program left after the "=" are no part of the value.
        {"VERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:ab= \t\r\ncd\r\n", "abcd"},
        {"VERSION:2.1\r\nNOTE;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:M=FC=\r\nller\r\n", "M\xC3\xBCller"},
        {"VERSION:3.0\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0A=\r\n b\r\n", "a\r\n b"},
        // A soft break before END:VCARD does not swallow the end.
        {"VERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:ab=\r\n", "ab="},
        // Without quoted-printable a trailing "=" is text.
        {"VERSION:2.1\r\nNOTE:a=\r\nX-B:c\r\n", ""},
    };
    for (const Case& c : cases) {
        const TVCardFile file = TVCardParser::ParseCards("BEGIN:VCARD\r\n" + c.lines + "END:VCARD\r\n");
        ASSERT_EQ(file.Cards.size(), 1) << c.lines.toStdString();
        const TVCardProperty* note = file.Cards[0].Find("NOTE");
        ASSERT_NE(note, nullptr) << c.lines.toStdString();
        if (c.text.isEmpty()) {   // the last case: both properties stay apart
            EXPECT_EQ(note->Text(), "a=");
            EXPECT_NE(file.Cards[0].Find("X-B"), nullptr);
            continue;
        }
        EXPECT_EQ(note->Text(), c.text) << c.lines.toStdString();
        EXPECT_TRUE(file.Problems.isEmpty()) << c.lines.toStdString();
    }
}

TEST(VCardParser, ParametersInEverySyntax) {
    struct Case {
        QByteArray line;
        QByteArrayList types;
        QByteArray charset;
        TVCardEncoding encoding;
        bool preferred;
    };
    const Case cases[] = {
        {"TEL;HOME;VOICE:1", {"HOME", "VOICE"}, {}, TVCardEncoding::None, false},
        {"TEL;TYPE=home,voice:1", {"HOME", "VOICE"}, {}, TVCardEncoding::None, false},
        {"TEL;TYPE=\"home,voice\":1", {"HOME", "VOICE"}, {}, TVCardEncoding::None, false},
        {"TEL;type=HOME;type=VOICE;type=pref:1", {"HOME", "VOICE", "PREF"}, {}, TVCardEncoding::None, true},
        {"TEL;TYPE=cell;PREF=1:1", {"CELL"}, {}, TVCardEncoding::None, true},
        {"TEL;WORK;PREF;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:1", {"WORK", "PREF"}, "windows-1252",
         TVCardEncoding::QuotedPrintable, true},
        {"TEL;QUOTED-PRINTABLE;CELL:1", {"CELL"}, {}, TVCardEncoding::QuotedPrintable, false},
        {"TEL; tYpE = Work , Fax :1", {"WORK", "FAX"}, {}, TVCardEncoding::None, false},
        {"TEL;TYPE=:1", {}, {}, TVCardEncoding::None, false},
    };
    for (const Case& c : cases) {
        const TVCardProperty p = OnlyProperty("VERSION:3.0\r\n" + c.line + "\r\n");
        EXPECT_EQ(p.Types, c.types) << c.line.toStdString();
        EXPECT_EQ(p.Charset, c.charset) << c.line.toStdString();
        EXPECT_EQ(p.Encoding, c.encoding) << c.line.toStdString();
        EXPECT_EQ(p.IsPreferred(), c.preferred) << c.line.toStdString();
        EXPECT_EQ(p.Text(), "1") << c.line.toStdString();
    }
    // A quoted parameter value may hold ":" and ";"; only TYPE splits inside quotes;
    // carets stand for line breaks and quotes (RFC 6868) outside 2.1.
    const TVCardProperty label = OnlyProperty("VERSION:4.0\r\nADR;LABEL=\"a:b;c, d^n^'e^'\";TYPE=\"work,x\":;;street\r\n");
    EXPECT_EQ(label.ParameterValue("LABEL"), "a:b;c, d\n\"e\"");
    EXPECT_EQ(label.Types, QByteArrayList({"WORK", "X"}));
    EXPECT_EQ(label.Components().value(2), "street");
    EXPECT_EQ(OnlyProperty("VERSION:2.1\r\nADR;X-L=a^nb:x\r\n").ParameterValue("X-L"), "a^nb");
}

TEST(VCardParser, EscapesAndStructuredValues) {
    struct Case {
        QByteArray version;
        QByteArray line;
        QByteArray text;
        QList<QByteArrayList> parts;
    };
    const Case cases[] = {
        // A backslash before a character with no escape of its own gives that character.
        {"3.0", "NOTE:a\\,b\\;c\\nd\\Ne\\\\f\\:g\\xh", "a,b;c\nd\ne\\f:gxh", {}},
        {"3.0", "NOTE:Prefers \\\"Priya\\\"\\, not \\'Ms.\\'", "Prefers \"Priya\", not 'Ms.'", {}},
        // 2.1 has no \n: a path keeps its backslash before a letter or digit, not before a quote.
        {"2.1", "NOTE:C:\\new\\;x\\\\y\\2 \\\"q\\\"", "C:\\new;x\\y\\2 \"q\"", {}},
        // but phones and desktop programs write \n for a line break there as in 3.0.
        {"2.1", "NOTE:two\\nlines\\;and\\N\\nmore", "two\nlines;and\n\nmore", {}},
        {"3.0", "N:Smith;John;Paul,Peter;Dr.;Jr.", "Smith;John;Paul,Peter;Dr.;Jr.",
         {{"Smith"}, {"John"}, {"Paul", "Peter"}, {"Dr."}, {"Jr."}}},
        {"3.0", "N:O\\;Neil;Ann\\, B;;;", "O;Neil;Ann, B;;;", {{"O;Neil"}, {"Ann, B"}, {""}, {""}, {""}}},
        // In 2.1 a comma inside a part separates nothing.
        {"2.1", "N:Smith, Jr.;John", "Smith, Jr.;John", {{"Smith, Jr."}, {"John"}}},
        {"4.0", "ADR:;;1 Main St\\nApt 2;Town;;;", "", {{""}, {""}, {"1 Main St\nApt 2"}, {"Town"}, {""}, {""}, {""}}},
        {"3.0", "ORG:ABC\\, Inc.;Sales;EMEA", "ABC, Inc.;Sales;EMEA", {{"ABC, Inc."}, {"Sales"}, {"EMEA"}}},
        {"3.0", "N:", "", {{""}}},
        {"3.0", "N:trailing\\", "trailing\\", {{"trailing\\"}}},
    };
    for (const Case& c : cases) {
        const TVCardProperty p = OnlyProperty("VERSION:" + c.version + "\r\n" + c.line + "\r\n");
        if (!c.text.isEmpty()) { EXPECT_EQ(p.Text(), c.text) << c.line.toStdString(); }
        if (!c.parts.isEmpty()) { EXPECT_EQ(p.ComponentLists(), c.parts) << c.line.toStdString(); }
    }
    const TVCardProperty nick = OnlyProperty("VERSION:3.0\r\nNICKNAME:Al,Big\\, Al,\r\n");
    EXPECT_EQ(nick.ListItems(), QByteArrayList({"Al", "Big, Al", ""}));
    const TVCardProperty grouped = OnlyProperty("VERSION:3.0\r\nitem1.tel;type=CELL:+1\r\n");
    EXPECT_EQ(grouped.Group, "item1");
    EXPECT_EQ(grouped.Name, "TEL");
}

TEST(VCardParser, DatesAndPositions) {
    struct DateCase {
        QByteArray value;
        QDate date;
    };
    const DateCase dates[] = {
        {"1980-05-17", QDate(1980, 5, 17)},          {"19800517", QDate(1980, 5, 17)},
        {"1980-05-17T10:30:00Z", QDate(1980, 5, 17)}, {"19800517T103000", QDate(1980, 5, 17)},
        {" 1980-05-17 ", QDate(1980, 5, 17)},          {"--0517", QDate()},
        {"--05-17", QDate()},                          {"19801317", QDate()},
        {"1980-02-30", QDate()},                       {"circa 1800", QDate()},
        {"1980", QDate()},                             {"", QDate()},
    };
    for (const DateCase& c : dates)
        EXPECT_EQ(OnlyProperty("VERSION:3.0\r\nBDAY:" + c.value + "\r\n").DateValue(), c.date) << c.value.toStdString();
    // The time of day of a date, as the time field beside the date keeps it.
    const std::pair<QByteArray, QByteArray> times[] = {
        {"19960415T1530", "15:30"},           {"1953-10-15T23:10:00Z", "23:10Z"},  {"20090808T1430-0500", "14:30-05:00"},
        {"1980-05-17T10:30:45+01:00", "10:30:45+01:00"}, {"19800517T10", "10:00"}, {"1980-05-17T10:30:00.5Z", "10:30Z"},
        {"1980-05-17", ""},                   {"--0412T1030", "10:30"},            {"1980-05-17T1", ""},
    };
    for (const auto& [value, time] : times)
        EXPECT_EQ(OnlyProperty("VERSION:4.0\r\nANNIVERSARY:" + value + "\r\n").TimeValue(), time) << value.toStdString();

    struct GeoCase {
        QByteArray version;
        QByteArray value;
        bool valid;
        double latitude, longitude;
    };
    const GeoCase geos[] = {
        {"3.0", "48.2;16.37", true, 48.2, 16.37},
        {"2.1", "48.2,16.37", true, 48.2, 16.37},
        {"4.0", "geo:46.772673,-71.282945", true, 46.772673, -71.282945},
        {"4.0", "geo:46.7,-71.2;u=35", true, 46.7, -71.2},
        {"3.0", "48.2", false, 0, 0},
        {"3.0", "north;south", false, 0, 0},
    };
    for (const GeoCase& c : geos) {
        const auto geo = OnlyProperty("VERSION:" + c.version + "\r\nGEO:" + c.value + "\r\n").GeoValue();
        ASSERT_EQ(geo.has_value(), c.valid) << c.value.toStdString();
        if (!geo) continue;
        EXPECT_DOUBLE_EQ(geo->first, c.latitude) << c.value.toStdString();
        EXPECT_DOUBLE_EQ(geo->second, c.longitude) << c.value.toStdString();
    }
}

TEST(VCardParser, CardsOfAFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList fns;            // FN of every card read
        QList<int> problemLines;    // lines of the problems reported
    };
    const Case cases[] = {
        {"three cards", "BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nFN:b\nEND:VCARD\nBEGIN:VCARD\nFN:c\nEND:VCARD\n",
         {"a", "b", "c"}, {}},
        {"a stray END adds nothing", "BEGIN:VCARD\nFN:a\nEND:VCARD\nEND:VCARD\n", {"a"}, {}},
        {"lines outside cards are passed over", "junk\n\nBEGIN:VCARD\nFN:a\nEND:VCARD\nmore junk\n", {"a"}, {}},
        {"markers without case and with trailing blanks", "begin:vcard \r\nFN:a\r\nEnd:VCard\t\r\n", {"a"}, {}},
        {"a marker with more text is no marker", "BEGIN:VCARDS\nBEGIN:VCARD\nFN:a\nEND:VCARD x\nEND:VCARD\n", {"a"},
         {}},
        // One phone ends its cards with a full stop; one mail program puts its group before the markers.
        {"a stray full stop after END", "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD.\r\n", {"a"}, {}},
        {"grouped markers", "home.begin:vcard\nfn:a\nhome.end:vcard\n", {"a"}, {}},
        {"an END missing before the next BEGIN", "BEGIN:VCARD\nFN:lost\nBEGIN:VCARD\nFN:b\nEND:VCARD\n", {"b"}, {1}},
        {"an END missing at the end", "BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nFN:cut\n", {"a"}, {4}},
        {"no cards at all", "FN:a\nTEL:1\n", {}, {}},
        {"empty input", "", {}, {}},
        {"a byte order mark before the first card", "\xEF\xBB\xBF" "BEGIN:VCARD\nFN:a\nEND:VCARD\n", {"a"}, {}},
        {"CR line ends", "BEGIN:VCARD\rFN:a\rEND:VCARD\rBEGIN:VCARD\rFN:b\rEND:VCARD", {"a", "b"}, {}},
        // Line ends converted twice: the CRs before an LF end one line, and a folded value stays whole.
        {"CR CR LF line ends", "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:a\r\r\n  b\r\r\nEND:VCARD\r\r\n", {"a b"}, {}},
        {"an empty card", "BEGIN:VCARD\nEND:VCARD\n", {""}, {}},
    };
    for (const Case& c : cases) {
        const TVCardFile file = TVCardParser::ParseCards(c.bytes);
        const QStringList fns = Mapped(file.Cards, [](const TVCard& card) {
            const TVCardProperty* fn = card.Find("FN");
            return fn ? QString::fromUtf8(fn->Text()) : QString();
        });
        EXPECT_EQ(fns, c.fns) << c.name;
        EXPECT_EQ(ProblemLines(file.Problems), c.problemLines) << c.name;
    }
    // Card numbers and lines count from the file's start.
    const TVCardFile two = TVCardParser::ParseCards("x\r\nBEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\nBEGIN:VCARD\r\nbad\r\nEND:VCARD\r\n");
    ASSERT_EQ(two.Cards.size(), 2);
    EXPECT_EQ(two.Cards[1].Number, 2);
    EXPECT_EQ(two.Cards[1].FirstLine, 5);
    EXPECT_EQ(two.Cards[1].LastLine, 7);
    ASSERT_EQ(two.Problems.size(), 1);
    EXPECT_EQ(two.Problems[0].Text(), QStringLiteral("card 2 (line 5): line 6 has no colon and was left out"));
}

TEST(VCardParser, AWholeFileAsOneCard) {
    // Without the markers every line belongs to the one card; with several cards their properties meet.
    const TVCardFile bare = TVCardParser::ParseAsOneCard("VERSION:3.0\nFN:Ann Lee\nTEL;TYPE=CELL:1\n");
    ASSERT_EQ(bare.Cards.size(), 1);
    EXPECT_EQ(bare.Cards[0].Version, TVCardVersion::V30);
    EXPECT_EQ(bare.Cards[0].Properties.size(), 2);
    const TVCardFile merged = TVCardParser::ParseAsOneCard("BEGIN:VCARD\nFN:a\nEND:VCARD\nBEGIN:VCARD\nFN:b\nEND:VCARD\n");
    ASSERT_EQ(merged.Cards.size(), 1);
    EXPECT_EQ(merged.Cards[0].FindAll("FN").size(), 2);
    EXPECT_EQ(merged.Cards[0].FirstLine, 1);
    EXPECT_EQ(merged.Cards[0].LastLine, 6);
    EXPECT_EQ(TVCardParser::ParseAsOneCard("").Cards.size(), 1);
}

TEST(VCardParser, QuotedPrintableDecoding) {
    struct Case {
        QByteArray encoded, decoded;
    };
    const Case cases[] = {
        {"M=FCller", "M\xFCller"}, {"m=fcller", "m\xFCller"}, {"=0D=0A", "\r\n"}, {"a=3Db", "a=b"},
        {"bad =ZZ", "bad =ZZ"},     {"end=", "end="},          {"end=4", "end=4"}, {"soft=\r\nbreak", "softbreak"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.encoded), c.decoded) << c.encoded.toStdString();
}

// Base64 as other readers decode it: pads too many or too few, pads of
// pieces, blanks and line breaks; only text that is no Base64 is refused.
TEST(VCardParser, Base64DecodesWhatOtherReadersDecode) {
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {"QUJD", "ABC"},   {"QUI=", "AB"},     {"QUI", "AB"},        {"QUI==", "AB"},   {"QUJD=", "ABC"},
        {"QQ==QUI=", "AAB"}, {"QU JD\r\n RQ==", "ABCE"}, {"QUJDR", "ABC"},
        {"", ""},          {"QU*D", std::nullopt}, {"-_-_", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(DecodeBase64Leniently(text), bytes) << text.toStdString();
    // In a card: a photo with one pad too many is read, one that is no Base64 refused.
    const TVCardProperty padded = OnlyProperty("VERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=PNG:QUI==\r\n");
    EXPECT_TRUE(padded.HasBinary);
    EXPECT_EQ(padded.Binary, "AB");
    const TVCardFile refused = TVCardParser::ParseCards("BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:Q*==\r\nEND:VCARD\r\n");
    ASSERT_EQ(refused.Problems.size(), 1);
    EXPECT_EQ(refused.Problems[0].Text(), "card 1 (line 1): the Base64 value of PHOTO on line 3 could not be decoded");
}

TEST(VCardParser, MutatedSamplesNeverCrashOrHang) {
    const QList<QByteArray> samples = ReadSamples(QStringLiteral("vcard"), QStringLiteral(".vcf"));
    FuzzReader(samples, 4000, 20240601u, [](const QByteArray& bytes) {
        for (const TVCardFile& file : {TVCardParser::ParseCards(bytes), TVCardParser::ParseAsOneCard(bytes)}) {
            for (const TVCard& card : file.Cards)
                for (const TVCardProperty& p : card.Properties) {
                    // Every reading the importer may ask for.
                    p.Text(), p.ComponentLists(), p.ListItems(), p.DateValue(), p.GeoValue(), p.IsReference();
                }
        }
    });
}

} // namespace
