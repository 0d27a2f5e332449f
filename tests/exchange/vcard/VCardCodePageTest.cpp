// How the vCard parser reads the bytes of a card: each value decoded from its
// code page before it is split, one code page for the lines of a card that
// name none, the bytes a page does not define named with their value, UTF-16
// with or without a byte order mark, and files held in binary properties
// without ENCODING.
#include "ImportTestSupport.h"
#include "TestFiles.h"
#include "import/CodePage.h"
#include "vcard/VCardParser.h"

#include <QStringDecoder>

namespace vcard_code_page {

// The text in a code page.
QByteArray Encoded(quint32 page, const char* utf8) {
    bool lossless = false;
    const QByteArray bytes = TCodePageEncoder(page).Encode(QString::fromUtf8(utf8), &lossless);
    EXPECT_TRUE(lossless) << page << " " << utf8;
    return bytes;
}

QByteArray QuotedPrintable(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        out += u >= 0x80 || c == '=' ? '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0') : QByteArray(1, c);
    }
    return out;
}

QStringList Texts(const QByteArrayList& parts) {
    QStringList out;
    for (const QByteArray& p : parts) out << QString::fromUtf8(p);
    return out;
}

QStringList ProblemTexts(const TVCardFile& file) {
    QStringList out;
    for (const TVCardProblem& p : file.Problems) out << p.Text();
    return out;
}

// Characters whose second byte is 0x5C, the byte of "\", in the pages of
// Japanese, Chinese and Taiwanese phones; split before decoding, their names
// broke apart at the wrong places.
TEST(VCardCodePage, ValuesAreDecodedBeforeTheyAreSplit) {
    struct Case {
        const char* charset;   // as the card names it
        quint32 page;          // the page that writes the fixture
        const char* family;
        const char* given;
    } cases[] = {
        {"SHIFT_JIS", 932, "ソニー", "太郎"},   // ソ is 83 5C
        {"SHIFT_JIS", 932, "曾", "能子"},       // the family name ends in 5C: "\;" once swallowed the split
        {"Big5", 950, "許功蓋", "淚"},          // B3 5C, A5 5C, BB 5C; B2 5C
        {"GBK", 936, "乗", "丂"},               // 81 5C and 81 40
        {"GB2312", 936, "乗", "王"},            // what writers label GB2312 is GBK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const QByteArray n = Encoded(c.page, c.family) + ';' + Encoded(c.page, c.given) + ";;;";
        ASSERT_TRUE(n.contains('\\'));
        for (const bool qp : {false, true}) {
            const QByteArray head = "N;CHARSET=" + QByteArray(c.charset) + (qp ? ";ENCODING=QUOTED-PRINTABLE:" : ":");
            const TVCardFile file = TVCardParser::ParseCards(Card("2.1", head + (qp ? QuotedPrintable(n) : n) + "\r\n"));
            ASSERT_EQ(file.Cards.size(), 1);
            const TVCardProperty& p = file.Cards[0].Properties.value(0);
            EXPECT_EQ(Texts(p.Components()), (QStringList{QString::fromUtf8(c.family), QString::fromUtf8(c.given), "", "", ""}));
            EXPECT_EQ(ProblemTexts(file), QStringList());
        }
    }
    // A backslash of its own still escapes, in text decoded first.
    const TVCardFile escaped =
        TVCardParser::ParseCards(Card("2.1", "NOTE;CHARSET=SHIFT_JIS:" + Encoded(932, "表\\;ソ") + "\r\n"));
    EXPECT_EQ(Texts(escaped.Cards[0].Properties[0].Components()), QStringList{QString::fromUtf8("表;ソ")});
}

// The lines that name no code page are read in the one the card names on
// another line, before or after them; cards that name none and are not UTF-8
// are read in the fallback page and named once; text that is UTF-8
// throughout the card is UTF-8, whatever the card names.
TEST(VCardCodePage, ACardIsReadInOneCodePage) {
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 fallback;
        QStringList fn;   // the FN of each card
        QStringList problems;
    } cases[] = {
        {"Greek named on the FN line only",
         Card("2.1", "N:" + Encoded(1253, "Παπαδόπουλος;Βαγγέλης") + "\r\nFN;CHARSET=WINDOWS-1253:" +
                         Encoded(1253, "Βαγγέλης") + "\r\nADR;ENCODING=QUOTED-PRINTABLE:" +
                         QuotedPrintable(Encoded(1253, ";;;Αθήνα")) + "\r\n"),
         1252, {"Βαγγέλης"}, {}},
        {"named on a later line",
         Card("2.1", "FN:" + Encoded(20866, "Ольга") + "\r\nN;CHARSET=KOI8-R:" + Encoded(20866, "Смирнова") + "\r\n"),
         1252, {"Ольга"}, {}},
        {"ISO-8859-5", Card("2.1", "FN;CHARSET=ISO-8859-5:" + Encoded(28595, "Жанна") + "\r\n"), 1252, {"Жанна"}, {}},
        {"no page named: the fallback page, and said",
         Card("2.1", "FN:" + Encoded(1251, "Віталій Коваленко") + "\r\n"), 1251, {"Віталій Коваленко"},
         {"card 1 names no code page and is not UTF-8; it was read in Windows-1251, the code page of the preferences"}},
        {"several such cards are named together",
         Card("2.1", "FN:Zo\xEB\r\n") + Card("3.0", "FN:Zo\xC3\xAB\r\n") + Card("2.1", "FN:Ren\xE9\r\n"), 1252,
         {"Zoë", "Zoë", "René"},
         {"cards 1 and 3 name no code page and are not UTF-8; they were read in Windows-1252, the code page of the preferences"}},
        {"UTF-8 throughout the card is UTF-8 although it names Latin-1",
         Card("2.1", "N;CHARSET=ISO-8859-1:M\xC3\xBCller\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\n"), 1252, {"Jürgen Müller"}, {}},
        {"a page not known here: the text is read as if it named none",
         Card("2.1", "FN;CHARSET=X-UNHEARD-OF:Zo\xEB\r\n"), 1252, {"Zoë"},
         {"card 1 (line 1): line 3 names the code page \"X-UNHEARD-OF\", which is not known here; it was read in Windows-1252",
          "card 1 names no code page and is not UTF-8; it was read in Windows-1252, the code page of the preferences"}},
        {"a byte the page does not define is named with its value",
         Card("2.1", "N;CHARSET=WINDOWS-1251:" + Encoded(1251, "Коваленко;Віталій") + "\r\nFN:" +
                         Encoded(1251, "Віталій") + "\x98" + Encoded(1251, "Коваленко") + "\r\n"),
         1252, {"Віталій\uFFFDКоваленко"},
         {"card 1 (line 1): FN on line 4 (\"Віталій\uFFFDКоваленко\") holds a byte that Windows-1251 does not define; it was "
          "read as \"\uFFFD\""}},
        {"UTF-8 with a stray byte stays UTF-8",
         Card("2.1", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91and=C3=BA=A0S.A.\r\n"), 1252, {"Ñandú\uFFFDS.A."},
         {"card 1 (line 1): line 3 holds bytes that are not UTF-8 within UTF-8 text; each was read as \"\uFFFD\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVCardFile file = TVCardParser::ParseCards(c.bytes, c.fallback);
        QStringList fn;
        for (const TVCard& card : file.Cards) fn << QString::fromUtf8(card.Find("FN") ? card.Find("FN")->Text() : QByteArray());
        EXPECT_EQ(fn, c.fn);
        EXPECT_EQ(ProblemTexts(file), c.problems);
    }
    // The parameters of a card are read in its page too.
    const TVCardFile labelled = TVCardParser::ParseCards(
        Card("2.1", "FN;CHARSET=WINDOWS-1253:x\r\nADR;LABEL=" + Encoded(1253, "Αθήνα") + ":;;;\r\n"));
    EXPECT_EQ(QString::fromUtf8(labelled.Cards[0].Properties[1].ParameterValue("LABEL")), QString::fromUtf8("Αθήνα"));
}

// A file in UTF-16 without a byte order mark, as some desktop programs
// write one, in either byte order; with a mark as before.
TEST(VCardCodePage, Utf16WithoutAByteOrderMark) {
    const QString text = QString::fromUtf8("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Šťastná\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b\r\nEND:VCARD\r\n");
    QStringEncoder little(QStringEncoder::Utf16LE), big(QStringEncoder::Utf16BE);
    const QByteArray forms[] = {little.encode(text), big.encode(text), "\xFF\xFE" + little.encode(text),
                                "\xFE\xFF" + big.encode(text)};
    for (const QByteArray& bytes : forms) {
        EXPECT_EQ(TVCardParser::CountCards(bytes), 2);
        const TVCardFile file = TVCardParser::ParseCards(bytes);
        ASSERT_EQ(file.Cards.size(), 2);
        EXPECT_TRUE(file.WasUtf16);
        EXPECT_EQ(QString::fromUtf8(file.Cards[0].Find("FN")->Text()), QString::fromUtf8("Zoë Šťastná"));
        EXPECT_EQ(ProblemTexts(file), QStringList());
        EXPECT_EQ(QString::fromUtf8(TVCardParser::ParseAsOneCard(bytes).Cards[0].Find("FN")->Text()), QString::fromUtf8("Zoë Šťastná"));
    }
    // Text whose every other byte is 0 only now and then is no UTF-16.
    EXPECT_FALSE(TVCardParser::ParseCards(QByteArray("BEGIN:VCARD\r\nFN:a\0b\r\nEND:VCARD\r\n", 32)).WasUtf16);
}

// PHOTO, LOGO, SOUND and KEY in Base64 without ENCODING are files when the
// text is Base64 throughout and decodes to a file of the property's kind;
// anything else stays text.
TEST(VCardCodePage, BinaryValuesWithoutTheirEncoding) {
    const QByteArray jpeg = ReadTestFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard/face.jpg"));
    const QByteArray png = ReadTestFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard/logo.png"));
    const QByteArray pgp = QByteArray("\x99\x01\x0D\x04", 4) + QByteArray(40, 'k');
    const QByteArray wav = QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(20, '\1');
    struct Case {
        const char* name;
        QByteArray version, line;
        QByteArray binary;    // empty: no file
        QByteArray text = {};   // the text, when there is no file
    } cases[] = {
        {"3.0 PHOTO;TYPE=JPEG", "3.0", "PHOTO;TYPE=JPEG:" + jpeg.toBase64(), jpeg},
        {"folded, and a LOGO", "3.0", "LOGO;TYPE=PNG:" + png.toBase64().insert(20, "\r\n "), png},
        {"4.0 without a data: URL", "4.0", "PHOTO;MEDIATYPE=image/jpeg:" + jpeg.toBase64(), jpeg},
        {"2.1 PHOTO;JPEG;B:", "2.1", "PHOTO;JPEG;B:" + jpeg.toBase64(), jpeg},
        {"a key", "3.0", "KEY;TYPE=PGP:" + pgp.toBase64(), pgp},
        {"a sound", "3.0", "SOUND;TYPE=WAVE:" + wav.toBase64(), wav},
        {"a data: URL with an escaped comma", "4.0", "PHOTO:data:image/png;base64\\," + png.toBase64(), png},
        {"Base64 of text is text", "3.0", "PHOTO:aGVsbG8gd29ybGQh", {}, "aGVsbG8gd29ybGQh"},
        {"a picture where a key is due is text", "3.0", "KEY:" + png.toBase64(), {}, png.toBase64()},
        {"a name is text", "3.0", "PHOTO:portrait", {}, "portrait"},
        {"a file by reference stays one", "3.0", "PHOTO;VALUE=uri:http://example.org/" + jpeg.toBase64().left(20), {},
         "http://example.org/" + jpeg.toBase64().left(20)},
        {"Base64 of an image in a note is the note", "3.0", "NOTE:" + png.toBase64(), {}, png.toBase64()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVCardFile file = TVCardParser::ParseCards(Card(c.version, c.line + "\r\n"));
        ASSERT_EQ(file.Cards.size(), 1);
        const TVCardProperty& p = file.Cards[0].Properties.value(0);
        EXPECT_EQ(p.HasBinary, !c.binary.isEmpty());
        if (!c.binary.isEmpty()) EXPECT_EQ(p.Binary, c.binary);
        else EXPECT_EQ(p.Text(), c.text);
        EXPECT_EQ(ProblemTexts(file), QStringList());
    }
    // A bare B elsewhere is a type word as it was.
    const TVCardFile tel = TVCardParser::ParseCards(Card("2.1", "TEL;B:12\r\n"));
    EXPECT_EQ(tel.Cards[0].Properties[0].Types, QByteArrayList{"B"});
    EXPECT_EQ(tel.Cards[0].Properties[0].Encoding, TVCardEncoding::None);
}

TEST(VCardCodePage, CharsetNamesAsWritersWriteThem) {
    const std::pair<const char*, quint32> names[] = {
        {"UTF-8", kUtf8CodePage}, {"utf8", kUtf8CodePage}, {"windows-1253", 1253}, {"CP1251", 1251},   {"WIN-1250", 1250},
        {"ISO-8859-5", 28595},    {"iso_8859-7", 28597},   {"ISO-8859-1", 1252},   {"US-ASCII", 1252}, {"KOI8-R", 20866},
        {"koi8-u", 21866},        {"Shift_JIS", 932},      {"x-sjis", 932},        {"Big5", 950},      {"GBK", 936},
        {"GB2312", 936},          {"GB18030", 54936},      {"EUC-KR", 949},        {"EUC-JP", 20932},  {"cp866", 866},
        {"X-UNHEARD-OF", 0},      {"", 0},                 {"ISO-8859-12", 0},
    };
    for (const auto& [name, page] : names) EXPECT_EQ(CharsetCodePage(name), page) << name;
    // Each page named has a conversion here: a decoder of its own, not the fallback.
    for (const auto& [name, page] : names) {
        if (page != 0) {
            EXPECT_EQ(TCodePageDecoder(page).CodePage(), page) << name;
        }
    }
    int invalid = 0;
    EXPECT_EQ(TCodePageDecoder(1251).DecodeToUtf8("\xC2\x98\xB3", &invalid), "\xD0\x92\xEF\xBF\xBD\xD1\x96");
    EXPECT_EQ(invalid, 1);
}

}  // namespace vcard_code_page
