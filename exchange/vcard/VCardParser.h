#pragma once
// Reads vCard 2.1, 3.0 and 4.0 cards into properties. Lines are unfolded by
// the rules of the card's version, quoted-printable and Base64 values are
// decoded, parameters are read in both syntaxes (TEL;HOME;VOICE and
// TEL;TYPE=home,voice). Input in UTF-16, with a byte order mark or without,
// is read as such.
//
// Every text the parser gives is UTF-8, decoded from its code page before it
// is split or unescaped (a character of Shift_JIS, Big5 or GBK may end in the
// byte of "\"): text that is UTF-8 throughout the card is UTF-8; other text is
// read in the code page its CHARSET names, else in the one the card names on
// another line (phones name it on some lines only), else as UTF-8 when it is
// mostly UTF-8 with a stray byte, else in the fallback page (the
// preferences'). A byte that the page used does not define becomes U+FFFD,
// and the value is named among the problems; so are the cards read in the
// fallback page, once for the input.
//
//   const TVCardFile file = TVCardParser::ParseCards(bytes, AnsiCodePage);
//   for (const TVCard& card : file.Cards)
//       if (const TVCardProperty* n = card.Find("N")) Use(n->Components());
//   for (const TVCardProblem& p : file.Problems) Report(p.Text());

#include "import/CodePage.h"
#include "import/ReaderSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDate>
#include <QList>

#include <optional>
#include <utility>

enum class TVCardVersion { V21, V30, V40 };

enum class TVCardEncoding { None, QuotedPrintable, Base64 };

// A parameter other than TYPE, whose values are the property's Types.
struct TVCardParameter {
    QByteArray Name;          // upper case; a bare 2.1 encoding word is an ENCODING
    QByteArrayList Values;    // quotes removed; ENCODING values in upper case
};

struct TVCardProperty {
    int Line = 0;                          // the input line the property begins on, 1-based
    TVCardVersion Version = TVCardVersion::V21;
    QByteArray Group;                      // "item1" of item1.TEL, as written; empty without
    QByteArray Name;                       // upper case: "TEL", "X-SKYPE-USERNAME"
    QByteArray NameAsWritten;              // in the letter case of the card: "X-KADDRESSBOOK-X-Profession"
    QList<TVCardParameter> Parameters;     // in the order written, TYPE aside
    // The values of every TYPE parameter and the bare 2.1 type words, upper
    // case, in order: "HOME", "VOICE".
    QByteArrayList Types;
    QByteArray Charset;                    // the CHARSET parameter as written; empty without
    TVCardEncoding Encoding = TVCardEncoding::None;
    // The value after unfolding, quoted-printable decoding and decoding from
    // its code page, as UTF-8, with its backslash escapes as written (Text()
    // and the splitters resolve them). For a Base64 value, the Base64 text
    // without white space.
    QByteArray Value;
    // The code page the property's texts were read in: 0 when they are ASCII,
    // kUtf8CodePage for UTF-8; and how many of their bytes it does not define
    // (each became U+FFFD).
    quint32 CodePage = 0;
    int InvalidBytes = 0;
    // The decoded bytes of a Base64 value or of a data: URL (PHOTO, LOGO, SOUND,
    // KEY), or of a value of those that is Base64 without saying so and
    // decodes to a file of the property's kind (an image's magic bytes).
    QByteArray Binary;
    bool HasBinary = false;
    // The media type of a binary or linked value: that of a data: URL, else
    // the MEDIATYPE parameter, else (before 4.0) the first TYPE ("JPEG", "image/png").
    QByteArray MediaType;

    // The value with its escapes resolved: in 3.0 and 4.0 \n (or \N) is a line
    // feed, and a backslash before any other character gives that character
    // (\\ \, \; \: \"). In 2.1, which has no \n, so does a backslash before
    // anything but a letter or digit; before those it stays (C:\new).
    QByteArray Text() const;
    // A structured value (N, ADR, ORG) split on unescaped ';', each part resolved.
    QByteArrayList Components() const;
    // Components split again on unescaped ','; in 2.1, where parts hold no
    // lists, each part is a list of one.
    QList<QByteArrayList> ComponentLists() const;
    // A list value (NICKNAME, CATEGORIES) split on unescaped ',', each item resolved.
    QByteArrayList ListItems() const;

    // The first value of the parameter of that (upper-case) name; empty without.
    QByteArray ParameterValue(QByteArrayView name) const;
    bool HasParameter(QByteArrayView name) const;
    // Whether Types holds the (upper-case) type.
    bool HasType(QByteArrayView type) const;
    // TYPE=PREF (2.1, 3.0) or a PREF parameter (4.0).
    bool IsPreferred() const;
    // Whether a PHOTO, LOGO, SOUND or KEY names its data by URL instead of
    // holding it: VALUE=URL or VALUE=uri, a 4.0 value other than data:, or a
    // value with "://"; quoted-printable or not, but not Base64.
    bool IsReference() const;
    // The date of a BDAY or ANNIVERSARY: 19800517, 1980-05-17, either followed
    // by a time. Invalid for a date without a year (--0517) or for text.
    QDate DateValue() const;
    // The time of day of a BDAY or ANNIVERSARY that gives one
    // (20090808T1430-0500, 1953-10-15T23:10:00Z) as "hh:mm", with ":ss"
    // when the seconds are not 0 and its zone ("Z", "-05:00"); empty without.
    QByteArray TimeValue() const;
    // Latitude and longitude of a GEO: "48.2;16.37" (3.0), "48.2,16.37" (2.1)
    // or "geo:48.2,16.37" (4.0).
    std::optional<std::pair<double, double>> GeoValue() const;
};

struct TVCard {
    int Number = 0;        // 1 for the first card of the input (counting those left out)
    int FirstLine = 0;     // its BEGIN:VCARD line (the first line when the input is read as one card)
    int LastLine = 0;      // its END:VCARD line (the last line when read as one card)
    // The Number of the card this one stands inside (a 2.1 AGENT writes the
    // agent's card inside the card, BEGIN:VCARD to END:VCARD); 0 for none.
    int HeldBy = 0;
    TVCardVersion Version = TVCardVersion::V21;
    QByteArray VersionText;              // as the VERSION property gives it; empty without one
    // The code page of its texts that name none: 0 when all are ASCII.
    quint32 CodePage = 0;
    QList<TVCardProperty> Properties;    // in card order, without BEGIN, END and VERSION

    // The first property of that (upper-case) name, or null.
    const TVCardProperty* Find(QByteArrayView name) const;
    QList<const TVCardProperty*> FindAll(QByteArrayView name) const;
};

// A part of the input that was left out or read with a guess, in the card
// it belongs to: "card 2 (line 5): line 6 has no colon and was left out".
struct TVCardProblem {
    int Card = 0;       // the card's number among the BEGIN:VCARD lines of the input; 0 outside one
    int CardLine = 0;   // the card's first line
    int Line = 0;       // the line the problem is on, 1-based
    QString Message;    // names the line itself where it is not the card's
    QString Text() const;
};

struct TVCardFile {
    QList<TVCard> Cards;
    QList<TVCardProblem> Problems;   // lines left out or read with a guess; each names the card
    // The cards the input begins (its BEGIN:VCARD lines; 1 when it is read
    // as one card): those that are not in Cards were left out, and said so.
    int CardsBegun = 0;
    bool HadUtf8Bom = false;
    bool WasUtf16 = false;
};

class TVCardParser {
public:
    // The cards between whole lines BEGIN:VCARD and END:VCARD (letter case
    // and trailing blanks ignored), in the order of their BEGIN lines. Lines
    // outside a card and an END without its BEGIN are passed over. A card
    // inside a card whose END follows it is a card of its own (HeldBy); a
    // card whose END is missing (the input ends first) is left out and
    // reported, and the cards inside it are cards of the input.
    // FallbackCodePage reads text that names no code page and is not UTF-8.
    static TVCardFile ParseCards(QByteArrayView bytes, quint32 FallbackCodePage = 1252);
    // All lines of the input as one card, BEGIN and END lines passed over: the
    // result has exactly one card.
    static TVCardFile ParseAsOneCard(QByteArrayView bytes, quint32 FallbackCodePage = 1252);
    // The whole lines BEGIN:VCARD of the input (letter case and trailing blanks ignored).
    static qsizetype CountCards(QByteArrayView bytes);
};

// Decodes quoted-printable text: =XX (either case) is the byte; a "=" that
// starts no such pair stays as it is. Soft line breaks are joined before.
QByteArray DecodeQuotedPrintable(QByteArrayView text);
