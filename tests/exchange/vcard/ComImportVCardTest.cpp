/*
 * Feeds vCard text to TVcardToContacts and compares the resulting contacts, field lists and
 * messages with literal expectations. Many tests go through Convert, whose template has one field
 * for each property name, or through ThroughShippedTemplate, which uses the program's own
 * template; both flatten the XML contact elements into "name=value" strings and hand back
 * ErrorText beside them. Other tests drive the importer by hand where attributes, summary texts or
 * several files matter. The database tests at the end run ImportVCardFiles into a book; there the
 * global StationSettings points at settings owned by the test and has to be reset before those
 * settings die.
 */
#include "vcard/ComImportVCard.h"

#include "ImportTestSupport.h"
#include "ReaderTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The order matters: the fields of a contact come out in the order of the template, not of the
// card. With "TEL;TYPE=work,voice,cell,video,text:1" before "TEL;HOME;FAX;PREF:2" the expected
// list is HomeFaxNumber=2, then BusinessMobileTelephoneNumber=1, because HomeFaxNumber stands
// earlier here. Moving a name therefore changes expectations throughout the tests that use this
// list.
const QStringList kAllProperties{
    "Birthday", "Anniversary", "BusinessAddressStreet", "BusinessAddressCity", "HomeAddressStreet", "HomeAddressUnit",
    "HomeAddressCity", "HomeAddressPostalCode", "BusinessTelephoneNumber", "HomeTelephoneNumber",
    "CompanyMainTelephoneNumber", "PrimaryTelephoneNumber", "BusinessFaxNumber", "HomeFaxNumber",
    "BusinessMobileTelephoneNumber", "MobileTelephoneNumber", "PagerNumber", "CarTelephoneNumber", "VideoPhone",
    "PhoneList", "TelexNumber", "Email1Address", "Email2Address", "EmailList", "CompanyName", "Department", "JobTitle", "Role", "NickName", "Suffix",
    "PersonalHomePage", "BusinessHomePage", "WebList", "IMAddress", "Geo", "Photo"};

// One conversion flattened to strings, so that a table of cases can state its result in a line or
// two. Heads and categories cover all contacts, while fields and notes cover the first one alone;
// a test about a later contact's fields has to read the XML itself.
struct TConverted {
    QStringList heads;        // HeadOf each contact
    QStringList fields;       // FieldsOfContact of the first contact, without "S/"
    QString notes;            // of the first contact
    QStringList categories;   // "name: category, category" of each contact that has any
    QString errors;
};

// Runs one import in memory: template and options first, then StartContacts, the bytes, and
// AddGroups last. The name "t.vcf" is what the expected messages begin with. The default code page
// 1252 is the one that cards without a charset fall back to when their text is not UTF-8.
TConverted Convert(const QByteArray& bytes, bool multiple = true, quint32 codePage = 1252) {
    TVcardToContacts importer;
    importer.SetTemplate(PropertyTemplate(kAllProperties));
    importer.LoadTemplate();
    importer.SetMultipleCards(multiple);
    importer.SetCodePage(codePage);
    importer.StartContacts();
    importer.ImportBytes(bytes, "t.vcf");
    // Groups can only be resolved once the cards are read, since a group may stand before its
    // members. That is also why the messages about members that were not found come after those
    // about reading the cards.
    importer.AddGroups();
    TConverted out;
    const QList<TXmlNode> contacts = ContactElements(importer);
    // Checks run on each contact, whatever the calling test compares, so the order of Categories
    // and Sections is verified by every call of Convert.
    for (const TXmlNode& c : contacts) {
        out.heads << HeadOf(c);
        QStringList names;
        for (const TXmlNode& category : c.FirstChild("Categories").Children("Category")) names << category.Attribute("Name");
        // A contact without categories leaves no entry at all, so a test can expect an empty list
        // for "no category was made" even when there are contacts.
        if (!names.isEmpty()) out.categories << c.Attribute("Name") + ": " + names.join(", ");
        // Categories stand before Sections.
        EXPECT_TRUE(c.FirstChild("Categories").IsNull() || c.FirstChild("Categories").NextElement().Name() == "Sections");
    }
    // With no contact the fields and notes stay empty, and a refused card can be tested like any
    // other.
    if (!contacts.isEmpty()) {
        // The template has a single section "S", so the first two characters, "S/", are the same
        // everywhere and are dropped: "S/Birthday=05-17" becomes "Birthday=05-17".
        for (const QString& f : FieldsOfContact(contacts.first())) out.fields << f.mid(2);
        out.notes = NotesOfContact(contacts.first());
    }
    out.errors = importer.ErrorText;
    return out;
}

// A head reads name, company flag, given name, family name, middle names and title, with bars
// between them. "FN:John Smith" with "N:Smith;John;Paul;Dr.;Jr." gives "John
// Smith|0|John|Smith|Paul|Dr."; the suffix has no place in the head and is expected as the field
// Suffix.
TEST(VCardImport, NamesAndTheCompanyRule) {
    struct Case {
        const char* name;
        QByteArray card;
        QString head;
        QStringList fields;
    };
    // Where N gives no parts, the name itself is split: the first word is the given name, the last
    // the family name, those between the middle names. A single word is both first and last, hence
    // "ACME|0|ACME|ACME||" here and "T|0|T|T||" for the "FN:T" cards of other tests. An address, a
    // number or a company is not split. The company rule compares FN and ORG exactly, letter case
    // included, and a company whose ORG equals its name gets no CompanyName, which would only
    // repeat it.
    const Case cases[] = {
        {"FN and all of N", Card("3.0", "FN:John Smith\r\nN:Smith;John;Paul;Dr.;Jr.\r\n"),
         "John Smith|0|John|Smith|Paul|Dr.", {"Suffix=Jr."}},
        {"additional names joined by one blank", Card("3.0", "FN:A B\r\nN:B;A;Paul,Peter;;\r\n"), "A B|0|A|B|Paul Peter|", {}},
        {"without FN the name is given and family name", Card("3.0", "N:Smith;John;;;\r\n"), "John Smith|0|John|Smith||", {}},
        {"without FN and given name: no leading blank", Card("3.0", "N:Smith;;;;\r\n"), "Smith|0||Smith||", {}},
        {"FN equal to ORG is a company, without a company field", Card("3.0", "FN:Acme\r\nORG:Acme;Sales\r\n"),
         "Acme|1||||", {"Department=Sales"}},
        {"a person keeps the organisation as company name", Card("3.0", "FN:Ann Lee\r\nORG:Acme;Sales, EMEA;R&D\r\n"),
         "Ann Lee|0|Ann|Lee||", {"CompanyName=Acme", "Department=Sales, EMEA, R&D"}},
        {"only ORG: a company named by it", Card("3.0", "ORG:Lone Corp\r\n"), "Lone Corp|1||||", {}},
        {"letter case differs: a person", Card("3.0", "FN:ACME\r\nORG:Acme\r\n"), "ACME|0|ACME|ACME||", {"CompanyName=Acme"}},
        {"FN without N is split as a full name is", Card("3.0", "FN:Frank Dawson\r\nORG:Lotus\r\n"),
         "Frank Dawson|0|Frank|Dawson||", {"CompanyName=Lotus"}},
        {"the same with three words", Card("3.0", "FN:John Paul Smith\r\n"), "John Paul Smith|0|John|Smith|Paul|", {}},
        {"an N whose parts are all empty is split as a card without N", Card("3.0", "FN:John Paul Smith\r\nN:;;;;\r\n"),
         "John Paul Smith|0|John|Smith|Paul|", {}},
        {"a name that is an address has no parts", Card("3.0", "FN:nobody@example.org\r\nN:;;;;\r\n"),
         "nobody@example.org|0||||", {}},
        {"nor has a name that is a number", Card("2.1", "FN:+46 70 555 00 11\r\n"), "+46 70 555 00 11|0||||", {}},
        {"N with a surname alone is not split", Card("3.0", "FN:Anna Maria\r\nN:Maria;;;;\r\n"), "Anna Maria|0||Maria||", {}},
        {"a company by its name is not split", Card("3.0", "FN:Acme Tools\r\nORG:Acme Tools\r\n"), "Acme Tools|1||||", {}},
        // A company card whose organisation has another name keeps it.
        {"KIND:org is a company, not split", Card("4.0", "KIND:org\r\nFN:ABC Marketing\r\nORG:ABC\\, Inc.\r\n"), "ABC Marketing|1||||",
         {"CompanyName=ABC, Inc."}},
        {"a company by the desktop's own flag", Card("3.0", "FN:Shop\r\nORG:Shop Ltd;Retail\r\nX-ABShowAs:COMPANY\r\n"),
         "Shop|1||||", {"CompanyName=Shop Ltd", "Department=Retail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TConverted out = Convert(c.card);
        // Comparing with a list of one also proves that the card gave exactly one contact.
        EXPECT_EQ(out.heads, QStringList{c.head});
        EXPECT_EQ(out.fields, c.fields);
        // None of these name rules is a problem to report, so a message of any kind fails the
        // case.
        EXPECT_EQ(out.errors, "");
    }
    // Without FN, N and ORG a card is named after its first e-mail address,
    // else its first number, and says so; with none of them (or only blanks
    // and control characters) but with something to store it goes to the
    // book without a name, which the book makes; a card with nothing at all
    // (its bookkeeping aside) is refused, and the card is named.
    const TConverted nameless =
        Convert("x\r\n" + Card("3.0", "FN: \r\nNOTE:only a note\r\n") + Card("3.0", "FN:Ok\r\n") +
                Card("3.0", "TEL:+1 555 0100\r\nEMAIL;TYPE=work:x@example.org\r\nEMAIL:y@example.org\r\n") +
                Card("3.0", "FN:\x01\r\nTEL;CELL:+1 555 0101\r\n") + Card("3.0", "FN: \r\nREV:2024-01-01\r\nUID:1\r\n"));
    // Five cards give four contacts: the last one holds only a blank name, REV and UID. The first
    // has an empty name but a note, so it is kept with an empty head. In the fourth the name is a
    // lone control character, which counts as blank, and the telephone number takes its place. A
    // name taken from an address or a number is not split into parts.
    EXPECT_EQ(nameless.heads, (QStringList{"|0||||", "Ok|0|Ok|Ok||", "x@example.org|0||||", "+1 555 0101|0||||"}))
        << nameless.heads.join(", ").toStdString();
    EXPECT_EQ(nameless.errors.toStdString(), "t.vcf: card 3 (line 11): no name; named after its e-mail address \"x@example.org\"; "
                               "t.vcf: card 4 (line 17): no name; named after its phone number \"+1 555 0101\"; "
                               "t.vcf: card 5 (line 22): the card holds no name and nothing else to store; it was left out; ");
    // A name longer than the book's column is cut, never dropped with the
    // rest of the card; the note quotes it at a bounded length.
    const TConverted longName = Convert(Card("3.0", "N:;" + QByteArray(150, 'g') + ";;;\r\nNOTE:" +
                                             QByteArray(5000, 'n') + "\r\n"));
    // The next line indexes the list, so the test has to stop here if the card was dropped.
    ASSERT_EQ(longName.heads.size(), 1);
    // The two limits differ: the name made from the 150 letters stays whole, while the given name
    // is cut to 100. The family name is empty, so no blank is added to the name.
    EXPECT_EQ(longName.heads[0], QString(150, 'g').left(150) + "|0|" + QString(100, 'g') + "|||");
    // The length of a note is not limited by the columns of the names; all 5000 characters have to
    // arrive.
    EXPECT_EQ(longName.notes.size(), 5000);
    // One message only, for the given name, since the name of the contact itself was not
    // shortened.
    EXPECT_EQ(longName.errors, "t.vcf: card 1 (line 1): the given name was cut to 100 characters; ");
}

// Each case puts its TEL lines after "FN:T" and lists the fields they give. The values are single
// digits so that a number can be followed from its line to its field.
TEST(VCardImport, TelephoneFlags) {
    struct Case {
        const char* name;
        QByteArray tels;
        QStringList fields;
    };
    // The kind of device goes before the preference: "TYPE=cell;PREF=1" stays a mobile and
    // "HOME;FAX;PREF" a fax, while a plain preferred number becomes the main number of the company
    // (WORK) or the primary number (HOME or no type). In the same way "TYPE=IPHONE;TYPE=MAIN" is a
    // mobile, but MAIN alone is the company's main number. A number with several types gives one
    // field, not one for each type. A label of the user's own replaces the field name, even on a
    // number typed CELL.
    const Case cases[] = {
        {"WORK and WORK;VOICE are business numbers, WORK;FAX is not",
         "TEL;WORK:1\r\nTEL;WORK;VOICE:2\r\nTEL;WORK;FAX:3\r\n",
         {"BusinessTelephoneNumber=1", "BusinessTelephoneNumber=2", "BusinessFaxNumber=3"}},
        {"untyped, HOME and HOME;VOICE are home numbers", "TEL:1\r\nTEL;HOME:2\r\nTEL;TYPE=home,voice:3\r\n",
         {"HomeTelephoneNumber=1", "HomeTelephoneNumber=2", "HomeTelephoneNumber=3"}},
        {"two CELL: both are mobiles, no pager", "TEL;CELL:1\r\nTEL;TYPE=CELL:2\r\n",
         {"MobileTelephoneNumber=1", "MobileTelephoneNumber=2"}},
        {"the pager number is the PAGER one", "TEL;CELL:1\r\nTEL;PAGER:2\r\n", {"MobileTelephoneNumber=1", "PagerNumber=2"}},
        {"preferred numbers: each once, a mobile stays a mobile",
         "TEL;WORK;PREF:1\r\nTEL;TYPE=cell;PREF=1:2\r\nTEL;PREF:3\r\nTEL;HOME;PREF;VOICE:4\r\n",
         {"CompanyMainTelephoneNumber=1", "PrimaryTelephoneNumber=3", "PrimaryTelephoneNumber=4",
          "MobileTelephoneNumber=2"}},
        {"several types: one field each", "TEL;TYPE=work,voice,cell,video,text:1\r\nTEL;HOME;FAX;PREF:2\r\n",
         {"HomeFaxNumber=2", "BusinessMobileTelephoneNumber=1"}},
        {"an OTHER number goes to the list", "TEL;TYPE=OTHER:1\r\nTEL;X-OTHER;VOICE:2\r\n",
         {"PhoneList=1", "PhoneList=2"}},
        {"group labels: a standard one gives its types, the user's own names the field",
         "item1.TEL:1\r\nitem1.X-ABLabel:_$!<HomeFAX>!$_\r\nITEM2.TEL;TYPE=CELL:2\r\nitem2.X-ABLabel:Summer house\r\n"
         "item3.TEL:3\r\nitem3.X-ABLabel:_$!<Pager>!$_\r\n",
         {"HomeFaxNumber=1", "Summer house=2", "PagerNumber=3"}},
        {"work cell, fax at home, car, video", "TEL;WORK;CELL:1\r\nTEL;FAX:2\r\nTEL;CAR:3\r\nTEL;VIDEO:4\r\n",
         {"HomeFaxNumber=2", "BusinessMobileTelephoneNumber=1", "CarTelephoneNumber=3", "VideoPhone=4"}},
        {"a 4.0 tel: URI loses its scheme", "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-418-656-9254;ext=102\r\n",
         {"BusinessTelephoneNumber=+1-418-656-9254;ext=102"}},
        {"an iPhone number is a mobile; a main number is the main number, as the label Main says",
         "TEL;TYPE=IPHONE;TYPE=MAIN:1\r\nTEL;TYPE=MAIN:2\r\nitem1.TEL:3\r\nitem1.X-ABLabel:_$!<Main>!$_\r\n",
         {"CompanyMainTelephoneNumber=2", "CompanyMainTelephoneNumber=3", "MobileTelephoneNumber=1"}},
        {"unknown type words are passed over", "TEL;TYPE=X-CUSTOM;TYPE=ISH:1\r\n", {"HomeTelephoneNumber=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected lists follow the order of kAllProperties. In the case of the preferred
        // numbers, number 2 therefore comes last, although it is the second line of the card.
        EXPECT_EQ(Convert(Card("3.0", "FN:T\r\n" + c.tels)).fields, c.fields);
    }
}

// Values that need interpreting before they can be stored: dates, coordinates, web pages by kind,
// text in various charsets, messaging and photo references. The messages are compared too, because
// several cases differ only in whether the importer has to say something.
TEST(VCardImport, DatesPositionsWebPagesAndCharsets) {
    struct Case {
        const char* name;
        QByteArray card;
        QStringList fields;
        // Left empty, the head is not compared at all; a case gives it only when the name is what
        // it is about.
        QString head = {};
        // Left empty, this means something stricter than an empty head: the import must say
        // nothing.
        QString errors = {};
    };
    const Case cases[] = {
        {"BDAY with dashes", Card("3.0", "FN:T\r\nBDAY:1980-05-17\r\n"), {"Birthday=1980-05-17"}},
        {"BDAY basic form with a time, which goes beside it", Card("2.1", "FN:T\r\nBDAY:19800517T103000Z\r\n"),
         {"Birthday=1980-05-17", "Birthday time=10:30Z"}},
        {"BDAY without a year is month and day", Card("4.0", "FN:T\r\nBDAY:--0517\r\n"), {"Birthday=05-17"}},
        {"the same with dashes", Card("3.0", "FN:T\r\nBDAY:--05-17\r\n"), {"Birthday=05-17"}},
        {"the day numbered 0 is no birthday", Card("3.0", "FN:T\r\nBDAY:1899-12-30\r\n"), {}},
        {"BDAY as text is kept as the birthday's text", Card("4.0", "FN:T\r\nBDAY;VALUE=text:circa 1800\r\n"),
         {"Birthday text=circa 1800"}},
        {"so is a day that does not exist", Card("4.0", "FN:T\r\nBDAY:--0230\r\n"), {"Birthday text=--0230"}},
        {"ANNIVERSARY with its time", Card("4.0", "FN:T\r\nANNIVERSARY:20090808T1430-0500\r\n"),
         {"Anniversary=2009-08-08", "Anniversary time=14:30-05:00"}},
        {"GEO 3.0, latitude first", Card("3.0", "FN:T\r\nGEO:48.2;16.37\r\n"), {"Geo=48.2,16.37"}},
        {"GEO 4.0 URI", Card("4.0", "FN:T\r\nGEO:geo:46.772673,-71.282945\r\n"), {"Geo=46.772673,-71.282945"}},
        {"GEO at zero gives nothing", Card("3.0", "FN:T\r\nGEO:0;0\r\n"), {}},
        {"URLs by their kind: HOME, WORK, none; equal ones of two kinds are two",
         Card("3.0", "FN:T\r\nURL:http://x\r\nURL;TYPE=HOME:http://h\r\nURL;TYPE=WORK:http://h\r\nitem1.URL:http\\://y\r\n"
                     "item1.X-ABLabel:_$!<HomePage>!$_\r\nitem2.URL:http://w\r\nitem2.X-ABLabel:_$!<Work>!$_\r\n"),
         {"PersonalHomePage=http://h", "BusinessHomePage=http://h", "BusinessHomePage=http://w", "WebList=http://x",
          "WebList=http://y"}},
        {"a long URL is not cut", Card("3.0", "FN:T\r\nURL:http://e/" + QByteArray(300, 'a') + "\r\n"),
         {"WebList=http://e/" + QString(300, 'a')}},
        {"CHARSET decides in 2.1", Card("2.1", "FN;CHARSET=UTF-8:Zo\xC3\xAB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"2.1 without CHARSET is in the code page, and said so", Card("2.1", "FN:Zo\xEB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||"),
         "t.vcf: card 1 names no code page and is not UTF-8; it was read in Windows-1252, the code page of the preferences; "},
        {"2.1 without CHARSET but UTF-8 is UTF-8", Card("2.1", "FN:Zo\xC3\xAB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"quoted-printable UTF-8 without CHARSET", Card("2.1", "FN;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD\r\n"),
         {}, QString::fromUtf8("Иван|0|Иван|Иван||")},
        {"UTF-8 declared as Latin-1 is UTF-8", Card("2.1", "FN;CHARSET=ISO-8859-1:Zo\xC3\xAB\r\n"), {},
         QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"3.0 that is no UTF-8 falls back to the code page", Card("3.0", "FN:Zo\xEB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||"),
         "t.vcf: card 1 names no code page and is not UTF-8; it was read in Windows-1252, the code page of the preferences; "},
        {"3.0 is UTF-8", Card("3.0", "FN:Zo\xC3\xAB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"a UTF-8 mark over text that is not UTF-8: the code page, and said so",
         "\xEF\xBB\xBF" + Card("3.0", "FN:Zo\xEB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||"),
         "t.vcf: the file begins with a UTF-8 byte order mark, but its text is not UTF-8; it was read as Windows-1252; "},
        {"a UTF-8 mark over UTF-8 says nothing", "\xEF\xBB\xBF" + Card("3.0", "FN:Zo\xC3\xAB\r\n"), {},
         QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"a UTF-8 mark over a value in its own charset says nothing",
         "\xEF\xBB\xBF" + Card("2.1", "FN;CHARSET=ISO-8859-1:Zo\xEB\r\n"), {}, QString::fromUtf8("Zoë|0|Zoë|Zoë||")},
        {"a non-Latin charset", Card("2.1", "FN;CHARSET=KOI8-R;ENCODING=QUOTED-PRINTABLE:=E9=D7=C1=CE\r\n"), {},
         QString::fromUtf8("Иван|0|Иван|Иван||")},
        {"UTF-8 with a stray byte stays UTF-8, the byte U+FFFD, and is said",
         Card("2.1", "FN:T\r\nORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91and=C3=BA=A0S.A.\r\n"),
         {QString::fromUtf8("CompanyName=Ñandú\uFFFDS.A.")}, {},
         QString::fromUtf8("t.vcf: card 1 (line 1): line 4 holds bytes that are not UTF-8 within UTF-8 text; each was read as \"\uFFFD\"; ")},
        {"QP soft breaks join a name in the code page",
         Card("2.1", "N;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FC=\r\nller;J=FCrgen;;;\r\n"), {},
         QString::fromUtf8("Jürgen Müller|0|Jürgen|Müller||")},
        {"telex and X.400 mail, the latter under its name", Card("2.1", "FN:T\r\nEMAIL;INTERNET:a@x\r\nEMAIL;TLX:123\r\nEMAIL;X400:c=x\r\n"),
         {"TelexNumber=123", "EmailList=a@x", "X.400=c=x"}},
        {"e-mail addresses by their type",
         Card("3.0", "FN:T\r\nEMAIL;TYPE=WORK:w@x\r\nEMAIL;TYPE=home,pref:h@x\r\nEMAIL:p@x\r\n"
                     "item1.EMAIL:o@x\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"),
         {"Email1Address=h@x", "Email2Address=w@x", "Email2Address=o@x", "EmailList=p@x"}},
        {"instant messaging and the phone's nickname",
         Card("2.1", "FN:T\r\nX-SKYPE-USERNAME:tee\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Teddy;1;;;\r\n"),
         {"NickName=Teddy", "Skype=tee"}},
        {"a photo by reference", Card("3.0", "FN:T\r\nPHOTO;VALUE=uri:http://e/p.jpg\r\n"), {"Photo=http://e/p.jpg"}},
        {"a photo by reference in quoted-printable, as one desktop program writes a long one",
         Card("2.1", "FN:T\r\nPHOTO;VALUE=URL;ENCODING=QUOTED-PRINTABLE:http://e/a-long=\r\n-name.jpg\r\n"),
         {"Photo=http://e/a-long-name.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TConverted out = Convert(c.card);
        EXPECT_EQ(out.fields, c.fields);
        // An empty head would otherwise be taken as an expected contact with an empty head string.
        if (!c.head.isEmpty()) { EXPECT_EQ(out.heads, QStringList{c.head}); }
        // Compared in every case, so an unexpected message fails even a case that is only about
        // its fields.
        EXPECT_EQ(out.errors, c.errors) << out.errors.toStdString();
    }
}

TEST(VCardImport, NotesEmbeddedPhotosAndCardsOfAFile) {
    // Notes: every NOTE on lines of its own, with CR LF between them and
    // none after, so that notes read back from an export stay as they were.
    EXPECT_EQ(Convert(Card("3.0", "FN:T\r\nNOTE:a\\nb\r\nNOTE:c\r\n")).notes, "a\r\nb\r\nc");
    // Two things look alike here: "=0D=0A" is an encoded line break and stays in the note, whereas
    // the "=" at the end of the line is a soft break that vanishes together with the real line
    // end, joining "tw" and "o".
    EXPECT_EQ(Convert(Card("2.1", "FN:T\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atw=\r\no\r\n")).notes, "one\r\ntwo");

    // An inline photo travels as Base64 with its file type.
    const QByteArray png = ReadTestFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/photo.png"));
    // Convert hands back plain strings, but this check needs the attributes Encoding and FileType
    // of the field, so the importer is driven by hand.
    TVcardToContacts importer;
    importer.SetTemplate(PropertyTemplate({"Photo"}));
    importer.LoadTemplate();
    importer.ImportBytes(Card("3.0", "FN:T\r\nPHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n"), "t.vcf");
    // QList::value(0) gives a default node when there is no contact, where first() would be an
    // error; the assertion below then stops the test.
    const TXmlNode field = ContactElements(importer).value(0).FirstChild("Sections").FirstChild("Section")
                               .FirstChild("Fields").FirstChild("Field");
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(field.Attribute("Encoding"), "BASE64");
    EXPECT_EQ(field.Attribute("FileType"), "png");
    // The decoded bytes are compared and not the Base64 text, so the test does not depend on how
    // that text is laid out.
    EXPECT_EQ(QByteArray::fromBase64(field.Text().toLatin1()), png);

    // Three cards, a stray END, a card without END, markers in lower case.
    const TConverted three = Convert(Card("3.0", "FN:a\r\n") + "END:VCARD\r\n" + Card("3.0", "FN:b\r\n") +
                                     "begin:vcard\r\nFN:lost\r\n" + "begin:vcard \r\nfn:c\r\nend:vcard\r\n");
    // The stray END belongs to no card and is not counted. The trailing blank in "begin:vcard "
    // and the lower case of its markers do not stop the last card from being read.
    EXPECT_EQ(three.heads, (QStringList{"a|0|a|a||", "b|0|b|b||", "c|0|c|c||"}));
    EXPECT_EQ(three.errors, "t.vcf: card 3 (line 10): the card has no END:VCARD before the next BEGIN:VCARD "
                            "on line 12; it was left out; ");
    // Without the option a file of one card (or of bare lines) is one card,
    // and a file of several is read card by card all the same; with it, a
    // file without cards says so.
    EXPECT_EQ(Convert("FN:Bare\r\nTEL:1\r\n", false).heads, QStringList{"Bare|0|Bare|Bare||"});
    EXPECT_EQ(Convert(Card("3.0", "FN:One\r\n"), false).heads, QStringList{"One|0|One|One||"});
    const TConverted two = Convert(Card("3.0", "FN:a\r\nTEL;CELL:1\r\n") + Card("3.0", "FN:b\r\nTEL;CELL:2\r\n"), false);
    EXPECT_EQ(two.heads, (QStringList{"a|0|a|a||", "b|0|b|b||"}));
    // The fields are those of the first contact, so a single number proves that the second card's
    // TEL did not run into the first card.
    EXPECT_EQ(two.fields, QStringList{"MobileTelephoneNumber=1"});
    // The same kind of bare lines that pass for one card without the option are refused with it,
    // since then only BEGIN and END make a card.
    EXPECT_EQ(Convert("FN:Bare\r\n", true).errors, "t.vcf: the file holds no vCard; ");
}

// Every card of the fixture set, written in the styles of phones, web mail and
// desktop address books, through the shipped template: the documents are
// golden files, read once line by line against their cards.
TEST(VCardImport, FixtureSetThroughTheShippedTemplate) {
    // The samples come from the source tree, whose path is compiled in, so the test does not
    // depend on the directory it is started from.
    const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard"));
    const QStringList samples = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    // An empty or mistyped directory would give no samples, and the loop below would pass without
    // testing anything.
    ASSERT_GE(samples.size(), 8);
    for (const QString& name : samples) {
        // A new importer for each sample keeps contacts and messages of one file out of the golden
        // file of the next.
        TVcardToContacts importer;
        importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
        importer.SetCodePage(1252);
        // ImportFiles takes over the steps that Convert spells out: the test calls neither
        // LoadTemplate nor StartContacts nor AddGroups. It returns the number of files read.
        EXPECT_EQ(importer.ImportFiles({dir.filePath(name)}), 1);
        // The messages are written below the XML, so a change in what the importer reports shows
        // up in the golden file as well as a change in the contacts. A sample "a.vcf" is compared
        // with "a.xml" in the import data.
        ExpectGolden(importer.ContactsNode.ToString(true) + "\nErrors: " + importer.ErrorText + "\n",
                     kImportData + "vcard/" + QString(name).replace(".vcf", ".xml"));
    }
}

// Damaged copies of the fixtures go through one importer with the shipped template. The seed is
// fixed, so that a failure can be repeated.
TEST(VCardImport, MutatedFixturesNeverCrash) {
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.LoadTemplate();
    // Counts the runs across calls of the lambda, which captures it by reference.
    int runs = 0;
    // A card without a name goes to the book, which names it.
    FuzzImporter("vcard", ".vcf", 20261215u, importer, /*NamelessHandedOn=*/true, [&](const QByteArray& bytes) {
        // Every fourth run reads the bytes without the option of several cards: runs 1, 2 and 3
        // have it, run 4 does not. This way both ways of reading a file get damaged input.
        importer.SetMultipleCards(++runs % 4 != 0);
        // The importer is shared by all runs, so each one starts its contacts anew before it
        // reads.
        importer.StartContacts();
        importer.ImportBytes(bytes, "f.vcf");
    });
}

// A group card is no contact: it becomes a category of the member cards of
// the same import, found by UID or by the address a member names, whether
// the group comes before or after them; members that are not there are
// named, and a group without any makes no category.
TEST(VCardImport, GroupsBecomeCategoriesOfTheirMembers) {
    // The cards of a case are a whole file, with the groups among the persons. Categories are
    // given as "contact: category, category", as Convert builds them.
    struct Case {
        const char* name;
        QByteArray cards;
        QStringList categories;
        // Empty for the cases in which all members are found; then nothing may be said.
        QString errors = {};
    };
    // The persons of the cases: no group is one.
    const QRegularExpression person(u"^(John Doe|Jane Doe|Karin|Olof|Ann)\\|"_qs);
    const QByteArray john = Card("4.0", "FN:John Doe\r\nUID:urn:uuid:03a0e51f-d1aa-4385-8a53-e29025acd8af\r\n");
    const QByteArray jane = Card("4.0", "FN:Jane Doe\r\nUID:urn:uuid:b8767877-b4a1-4c70-9acc-505d3819e519\r\n"
                                        "EMAIL:Jane@Example.com\r\nTEL:+1 418 555 5555\r\nIMPP:xmpp:jane@jabber.example\r\n");
    // Members match loosely: UIDs in any letter case and with or without "urn:uuid:", addresses in
    // any letter case, numbers without regard to blanks or dashes ("+1 418 555 5555" against
    // "tel:+1-418-555-5555"). Several members that lead to the same person give her the category
    // once. A name with a slash comes out in quotes. In the case of the nameless group, card 3 is
    // reported before card 2, because it is refused while reading, whereas members are looked up
    // only after the last card.
    const Case cases[] = {
        {"4.0 KIND:group before its members, UIDs in any letter case",
         Card("4.0", "KIND:group\r\nFN:The Doe family\r\nMEMBER:urn:uuid:03A0E51F-D1AA-4385-8A53-E29025ACD8AF\r\n"
                     "MEMBER:urn:uuid:b8767877-b4a1-4c70-9acc-505d3819e519\r\n") + john + jane,
         {"John Doe: The Doe family", "Jane Doe: The Doe family"}},
        {"the desktop's form after its members, with bare UIDs",
         Card("3.0", "FN:Karin\r\nUID:5D2A6E51-0B5C\r\n") + Card("3.0", "FN:Olof\r\nUID:8F0C2B77\r\n") +
             Card("3.0", "N:Family\r\nFN:Family\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
                         "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:5d2a6e51-0b5c\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:8F0C2B77\r\n"),
         {"Karin: Family", "Olof: Family"}},
        {"members by address: e-mail, telephone, messaging; one that is not there",
         jane + Card("4.0", "KIND:group\r\nFN:Funky list\r\nMEMBER:mailto:jane@example.com\r\nMEMBER:tel:+1-418-555-5555\r\n"
                            "MEMBER:xmpp:jane@jabber.example\r\nMEMBER:sip:nobody@example.com\r\n"),
         {"Jane Doe: Funky list"},
         "t.vcf: card 2 (line 9): the member \"sip:nobody@example.com\" of the group \"Funky list\" is not in the file; "},
        {"a group whose members are all elsewhere makes no category, one without a name is left out",
         john + Card("4.0", "KIND:group\r\nFN:Away\r\nMEMBER:urn:uuid:0b1c\r\n") + Card("4.0", "KIND:group\r\nMEMBER:urn:uuid:x\r\n"),
         {},
         "t.vcf: card 3 (line 12): a group without a name was left out; "
         "t.vcf: card 2 (line 6): the member \"urn:uuid:0b1c\" of the group \"Away\" is not in the file; "
         "t.vcf: card 2 (line 6): the group \"Away\" has no member in the file; no category was made for it; "},
        {"a name with a slash is one category; a member's own category of that name is not doubled",
         Card("3.0", "FN:Ann\r\nUID:a1\r\nCATEGORIES:Work\r\n") +
             Card("4.0", "KIND:group\r\nFN:Work\r\nMEMBER:urn:uuid:a1\r\n") + Card("4.0", "KIND:group\r\nFN:A/B\r\nMEMBER:urn:uuid:a1\r\n"),
         {"Ann: Work, \"A/B\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TConverted out = Convert(c.cards);
        EXPECT_EQ(out.categories, c.categories);
        EXPECT_EQ(out.errors.toStdString(), c.errors.toStdString());
        // The pattern ends with the bar after the name, so it matches the whole name of a person;
        // a contact made from a group by mistake would fail it.
        for (const QString& head : out.heads) EXPECT_TRUE(person.match(head).hasMatch()) << head.toStdString();
    }
    // Members in another file of the same import are found too.
    QTemporaryDir dir;
    // The group's file is listed first, so when it is read none of its members is known yet; they
    // have to be found after the second file.
    QFile group(dir.filePath("group.vcf")), members(dir.filePath("members.vcf"));
    ASSERT_TRUE(group.open(QIODevice::WriteOnly) && members.open(QIODevice::WriteOnly));
    group.write(Card("4.0", "KIND:group\r\nFN:Doe\r\nMEMBER:urn:uuid:03a0e51f-d1aa-4385-8a53-e29025acd8af\r\n"));
    members.write(john);
    // QFile buffers what is written. The files are closed before the import opens them by name, or
    // it could find them empty.
    group.close();
    members.close();
    TVcardToContacts importer;
    importer.SetTemplate(PropertyTemplate(kAllProperties));
    // Both files count as read, although the first gives no contact of its own.
    EXPECT_EQ(importer.ImportFiles({group.fileName(), members.fileName()}), 2);
    const QList<TXmlNode> contacts = ContactElements(importer);
    // One contact from two cards: the group became a category only. The check also guards the
    // index below.
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].FirstChild("Categories").FirstChild("Category").Attribute("Name"), "Doe");
    EXPECT_EQ(importer.ErrorText, "");
}

// The desktop address book's dates: each under the label of its group, where
// the template puts the anniversary; its day without a year.
TEST(VCardImport, LabelledDatesGoWhereTheAnniversaryGoes) {
    // The property X-APPLE-OMIT-YEAR names the year that stands for "none": with 1604,
    // "1604-03-15" becomes "03-15". The labels cover each way of naming a date: a standard label,
    // the user's own words, the standard "Other", and no label at all, which gives the plain name
    // "Date".
    const TConverted out = Convert(Card("3.0", "FN:T\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\n"
                                               "item1.X-ABDATE;type=pref:2009-06-20\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
                                               "item2.X-ABDATE:2015-09-01\r\nitem2.X-ABLabel:First day at school\r\n"
                                               "item3.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-11-02\r\nitem3.X-ABLabel:_$!<Other>!$_\r\n"
                                               "X-ABDATE:2020-01-01\r\nitem5.X-ABDATE:soon\r\nitem5.X-ABLabel:Some day\r\n"));
    // "soon" cannot be read as a date, so it is kept under its label with " text" added, the same
    // way as a birthday given in words, and without a message.
    EXPECT_EQ(out.fields, (QStringList{"Birthday=03-15", "Anniversary=2009-06-20", "First day at school=2015-09-01",
                                       "Other=11-02", "Date=2020-01-01", "Some day text=soon"}));
    EXPECT_EQ(out.errors, "");
    // Through the shipped template: the dates section.
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.LoadTemplate();
    // The anniversary is given twice, once as a property of its own and once as a labelled date,
    // and both lead to the same field. The wedding label has no field in the template and still
    // ends up among the dates.
    importer.ImportBytes(Card("3.0", "FN:T\r\nitem1.X-ABDATE:2015-09-01\r\nitem1.X-ABLabel:Wedding\r\n"
                                     "ANNIVERSARY:2009-06-20\r\nitem2.X-ABDATE:2009-06-20\r\nitem2.X-ABLabel:_$!<Anniversary>!$_\r\n"),
                         "t.vcf");
    // The same anniversary twice goes to the book twice, which keeps one and says so.
    EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)),
              (QStringList{"Dates/Anniversary=2009-06-20", "Dates/Wedding=2015-09-01", "Dates/Anniversary=2009-06-20"}));
}

// A position typed WORK goes with the business address, under the name of
// the template's position field; the others go to the position field.
TEST(VCardImport, WorkPositionsGoWithTheBusinessAddress) {
    // The three positions are of work by type, of no kind, and of work by label. The last is also
    // written without the "geo:" scheme and is read all the same.
    const QByteArray card = Card("4.0", "FN:T\r\nGEO;TYPE=work:geo:46.772673,-71.282945\r\nGEO:geo:48.2,16.37\r\n"
                                        "item1.GEO:52.5,13.4\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n");
    TVcardToContacts shipped;
    shipped.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    shipped.LoadTemplate();
    shipped.ImportBytes(card, "t.vcf");
    // The position without a type comes first, although it is second in the card, because its
    // section stands earlier in the template. The two work positions keep their order from the
    // card.
    EXPECT_EQ(FieldsOfContact(ContactElements(shipped).value(0)),
              (QStringList{"Home/Position=48.2,16.37", "Office/Position=46.772673,-71.282945", "Office/Position=52.5,13.4"}));
    // Without a business address in the template a work position is a position.
    const TConverted noBusiness = [&] {
        TVcardToContacts importer;
        // The template has a home address but nothing of a business address, so there is no
        // section a work position could go with.
        importer.SetTemplate(PropertyTemplate({"Geo", "HomeAddressStreet"}));
        importer.LoadTemplate();
        importer.ImportBytes(card, "t.vcf");
        TConverted out;
        for (const QString& f : FieldsOfContact(ContactElements(importer).value(0))) out.fields << f.mid(2);
        return out;
    }();
    // All three share one field now. The untyped one leads, and the two work positions follow it
    // in the order of the card.
    EXPECT_EQ(noBusiness.fields, (QStringList{"Geo=48.2,16.37", "Geo=46.772673,-71.282945", "Geo=52.5,13.4"}));
}

// A card through the shipped template: "Section/Field=Value" of its contact,
// and what the import said.
std::pair<QStringList, QString> ThroughShippedTemplate(const QByteArray& card) {
    // Each call has its own importer, so neither contacts nor messages of an earlier card can show
    // up in the result.
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.LoadTemplate();
    importer.ImportBytes(card, "t.vcf");
    // Only the first contact is read back, so this suits input of a single card. Without a
    // contact, value(0) gives a default node and not an error.
    return {FieldsOfContact(ContactElements(importer).value(0)), importer.ErrorText};
}

// Cards of one family of properties (after FN:T): the fields each gives
// through the shipped template, and nothing said.
struct TShippedCase {
    const char* name;
    QByteArray version;
    // Whole lines, each ended by CR LF: they are placed between "FN:T" and what Card adds at the
    // end, and a line without its end would run into END:VCARD.
    QByteArray lines;
    // Written "Section/Field=Value" and in the order of the template, which often differs from the
    // order of the lines.
    QStringList fields;
};

// Taking the array by reference keeps its length in the type, so the loop covers the whole table
// and no count has to be passed or kept up to date.
template <std::size_t N>
void ExpectThroughShippedTemplate(const TShippedCase (&cases)[N]) {
    for (const TShippedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [fields, errors] = ThroughShippedTemplate(Card(c.version, "FN:T\r\n" + c.lines));
        // On failure the list is printed with one field to a line, in a form that can be compared
        // with the table.
        EXPECT_EQ(fields, c.fields) << fields.join('\n').toStdString();
        // A case that has to produce a message does not fit this table and needs a test of its
        // own.
        EXPECT_EQ(errors, "");
    }
}

// Every address is kept, each in a section of its own: the first at home
// and at work where the template puts them, a second of a kind in that
// section with its number, another kind or a label of the user's own in a
// section named so, the parts named as the template names them.
TEST(VCardImport, EveryAddressInASectionOfItsOwn) {
    const auto [fields, errors] = ThroughShippedTemplate(Card(
        "3.0", "FN:T\r\nADR;TYPE=HOME:;;Home 1;A;;;\r\nADR;TYPE=WORK:PO 9;Floor 2;Work 1;B;;;\r\nADR:;;Home 2;C;;;\r\n"
               "ADR;TYPE=other:;;Other 1;D;;;\r\nitem1.ADR;TYPE=HOME:;;Label 1;E;;;\r\nitem1.X-ABLabel:Holiday home\r\n"
               "item2.ADR:;;Other 2;F;;;\r\nitem2.X-ABLabel:_$!<Other>!$_\r\nADR;WORK:;;Work 2;G;;;\r\n"
               "item3.ADR:;;Label 2;H;;;\r\nitem3.X-ABLabel:holiday home\r\nitem4.ADR;TYPE=WORK:;;Work 3;I;;;\r\nitem4.X-ABLabel:_$!<Work>!$_\r\n"));
    // A label outranks the type: "Label 1" is typed HOME but goes to "Holiday home". Numbering
    // ignores letter case, so "holiday home" is the second of its name and becomes "holiday home
    // 2", in its own spelling. The work addresses are counted together whether the type or the
    // label says work: Work 1, 2 and 3 give Office, Office 2 and Office 3.
    EXPECT_EQ(fields, (QStringList{"Home/Street=Home 1", "Home/City=A", "Home 2/Street=Home 2", "Home 2/City=C",
                                   "Other/Street=Other 1", "Other/City=D", "Holiday home/Street=Label 1", "Holiday home/City=E",
                                   "Other 2/Street=Other 2", "Other 2/City=F", "holiday home 2/Street=Label 2",
                                   "holiday home 2/City=H", "Office/PO box=PO 9", "Office/Extended address=Floor 2",
                                   "Office/Street=Work 1", "Office/City=B", "Office 2/Street=Work 2", "Office 2/City=G",
                                   "Office 3/Street=Work 3", "Office 3/City=I"}))
        << fields.join('\n').toStdString();
    EXPECT_EQ(errors, "");
}

// Jobs, related people, instant messaging and the smaller values, each in
// the field the shipped template names for it, or under a name of its own
// beside a related one.
TEST(VCardImport, JobsRelationsMessagingAndTheSmallerValues) {
    // Titles pair with organisations in their order: Clerk goes with Acme, Lecturer with Uni, and
    // Mentor, for whom no organisation is left, opens "Work 3" alone. For messaging, a service
    // named by the property outranks the scheme, so "ICQ:aim:1" is an ICQ address. The scheme is
    // dropped where the service has a field of its own ("xmpp:a@j" becomes a@j) and kept where it
    // would be missed ("sip:f@s", "xmpp:b@f" for Facebook). Values of one kind from several
    // writers gather in the same field, as the three managers do.
    const TShippedCase cases[] = {
        {"two organisations with their titles and a role; the second's in numbered sections", "3.0",
         "ORG:Acme;Sales\r\nTITLE:Clerk\r\nROLE:Buyer\r\nORG:Uni;Physics;Optics\r\nTITLE:Lecturer\r\nTITLE:Mentor\r\n",
         {"Work/Company=Acme", "Work/Job title=Clerk", "Work/Role=Buyer", "Work 2/Company=Uni", "Work 2/Job title=Lecturer",
          "Work 3/Job title=Mentor", "Office/Department=Sales", "Office 2/Department=Physics, Optics"}},
        {"related people in 4.0: the relation is the type; one named by its UID is kept as the UID", "4.0",
         "RELATED;TYPE=spouse;VALUE=text:Ann\r\nRELATED;TYPE=co-worker;VALUE=text:Bo\r\nRELATED;VALUE=text:Cy\r\n"
         "RELATED;TYPE=friend:urn:uuid:f81d4fae\r\nRELATED;TYPE=child:Di\r\n",
         {"Related people/Spouse=Ann", "Related people/Co-worker=Bo", "Related people/Related=Cy",
          "Related people/Friend=urn:uuid:f81d4fae", "Related people/Child=Di"}},
        {"the desktop address book's labelled names", "3.0",
         "item1.X-ABRELATEDNAMES:Ann\r\nitem1.X-ABLabel:_$!<Spouse>!$_\r\nitem2.X-ABRELATEDNAMES:Bo\r\nitem2.X-ABLabel:_$!<Manager>!$_\r\n"
         "item3.X-ABRELATEDNAMES:Cy\r\nitem3.X-ABLabel:_$!<Mother>!$_\r\nitem4.X-ABRELATEDNAMES:Di\r\nitem4.X-ABLabel:Godfather\r\n"
         "item5.X-ABRELATEDNAMES:Ed\r\nitem5.X-ABLabel:_$!<Assistant>!$_\r\n",
         {"Related people/Spouse=Ann", "Related people/Mother=Cy", "Related people/Godfather=Di",
          "Related people/Manager=Bo", "Related people/Assistant=Ed"}},
        {"the mail programs' and a phone maker's properties", "3.0",
         "X-EVOLUTION-SPOUSE:Ann\r\nX-EVOLUTION-MANAGER:Bo\r\nX-EVOLUTION-ASSISTANT:Cy\r\nX-MS-MANAGER:Di\r\nX-MS-ASSISTANT:Ed\r\n"
         "X-SPOUSE:Fay\r\nX-ASSISTANT:Gil\r\nX-MANAGER:Hal\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Ida;8;;;\r\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Jo;0;Coach;;\r\n",
         {"Related people/Spouse=Ann", "Related people/Spouse=Fay", "Related people/Mother=Ida", "Related people/Coach=Jo",
          "Related people/Manager=Bo", "Related people/Manager=Di", "Related people/Manager=Hal",
          "Related people/Assistant=Cy", "Related people/Assistant=Ed", "Related people/Assistant=Gil"}},
        {"IMPP of every scheme: a known service without its scheme, another as it is", "4.0",
         "IMPP:xmpp:a@j\r\nIMPP:aim:b\r\nIMPP:icq:1\r\nIMPP:msnim:c@m\r\nIMPP:ymsgr:d\r\nIMPP:skype:e\r\nIMPP:gg:2\r\n"
         "IMPP:qq:3\r\nIMPP:sip:f@s\r\nIMPP:irc://irc.example/g\r\n",
         {"Internet/Jabber=a@j", "Internet/AIM=b", "Internet/ICQ=1", "Internet/MSN=c@m", "Internet/Yahoo=d",
          "Internet/Skype=e", "Internet/Gadu-Gadu=2", "Internet/QQ=3", "Internet/IM=sip:f@s",
          "Internet/IM=irc://irc.example/g"}},
        {"the service an IMPP names, or its label names", "3.0",
         "IMPP;X-SERVICE-TYPE=GoogleTalk:xmpp:a@g\r\nIMPP;X-SERVICE-TYPE=ICQ:aim:1\r\nIMPP;X-SERVICE-TYPE=Facebook:xmpp:b@f\r\n"
         "item1.IMPP:xmpp:c@w\r\nitem1.X-ABLabel:WhatsUp\r\n",
         {"Internet/Google Talk=a@g", "Internet/ICQ=1", "Internet/Facebook=xmpp:b@f", "Internet/WhatsUp=xmpp:c@w"}},
        {"the services' own properties", "2.1",
         "X-MS-IMADDRESS:a@im\r\nX-AIM:b\r\nX-JABBER:c@j\r\nX-ICQ:1\r\nX-MSN:d@m\r\nX-YAHOO:e\r\nX-QQ:2\r\nX-GADUGADU:3\r\n"
         "X-GOOGLE-TALK:f@g\r\nX-TWITTER:@g\r\nX-SKYPE-USERNAME:h\r\n",
         {"Internet/IM=a@im", "Internet/AIM=b", "Internet/Jabber=c@j", "Internet/ICQ=1", "Internet/MSN=d@m",
          "Internet/Yahoo=e", "Internet/QQ=2", "Internet/Gadu-Gadu=3", "Internet/Google Talk=f@g", "Internet/Twitter=@g",
          "Internet/Skype=h"}},
        {"gender in each form", "4.0", "GENDER:F;grrrl\r\nGENDER:M\r\nGENDER:;it's complicated\r\nX-GENDER:Nonbinary\r\nX-WAB-GENDER:1\r\n",
         {"Personal/Gender=Female (grrrl)", "Personal/Gender=Male", "Personal/Gender=it's complicated",
          "Personal/Gender=Nonbinary", "Personal/Gender=Female"}},
        {"languages, time zones, phonetic names, calendars and keys", "4.0",
         "LANG;PREF=1:en\r\nLANG:fr\r\nTZ:-05:00\r\nTZ;VALUE=text:Europe/Vienna\r\nX-PHONETIC-FIRST-NAME:Jon\r\n"
         "X-PHONETIC-MIDDLE-NAME:Kwin\r\nX-PHONETIC-LAST-NAME:Smyth\r\nSORT-STRING:Smith\r\nX-PHONETIC-ORG:Akmi\r\n"
         "FBURL:http://e/busy\r\nCALURI:http://e/cal\r\nCALADRURI:mailto:cal@e\r\nKEY:http://e/key.asc\r\n",
         {"Personal/Language=en", "Personal/Language=fr", "Personal/Time zone=-05:00", "Personal/Time zone=Europe/Vienna",
          "Personal/Phonetic given name=Jon", "Personal/Phonetic middle name=Kwin", "Personal/Sort as=Smith",
          "Personal/Phonetic surname=Smyth", "Work/Phonetic company=Akmi", "Internet/Free/busy=http://e/busy",
          "Internet/Calendar=http://e/cal", "Internet/Calendar address=mailto:cal@e", "Internet/Key=http://e/key.asc"}},
        {"photos by address and logos; URLs of two kinds", "3.0",
         "PHOTO;VALUE=uri:http://e/1.jpg\r\nPHOTO;VALUE=uri:http://e/2.jpg\r\nPHOTO;VALUE=uri:http://e/3.jpg\r\n"
         "LOGO;VALUE=uri:http://e/logo.png\r\nURL;TYPE=home:http://e\r\nURL;TYPE=work:http://e\r\n",
         {"Personal/Photo=http://e/1.jpg", "Personal/Photo=http://e/2.jpg", "Personal/Photo=http://e/3.jpg",
          "Personal/Logo=http://e/logo.png", "Home/Web page=http://e", "Work/Web page=http://e"}},
        {"dates with their times", "3.0",
         "BDAY:1953-10-15T23:10:00Z\r\nANNIVERSARY:19960415T1530\r\nitem1.X-ABDATE:2015-09-01T08:00\r\nitem1.X-ABLabel:School\r\n",
         {"Personal/Birthday=1953-10-15", "Personal/Birthday time=23:10Z", "Dates/Anniversary=1996-04-15",
          "Dates/Anniversary time=15:30", "Dates/School=2015-09-01", "Dates/School time=08:00"}},
    };
    ExpectThroughShippedTemplate(cases);
}

// What has no rule of its own is kept: where its name says a meaning the
// book has, else in the section "More" under a readable form of its name.
// The writers' bookkeeping alone is left out.
TEST(VCardImport, PropertiesWithoutARuleOfTheirOwnAreKept) {
    // The vendor's prefix is dropped from a name, and a name all in capitals is put in lower case
    // after its first letter, while mixed case is kept: "X-LONG-STRING" gives "Long string",
    // "X-Custom-Eye-Colour" gives "Custom Eye Colour". A name that says a day counts only if the
    // value is a date, so "X-WEDDING-DAY:soon" stays in "More". The literal with the separator
    // bytes is split before "b@j" because a C++ hex escape takes all hex digits that follow, and
    // "b" is one.
    const TShippedCase cases[] = {
        {"the desktop program's extension fields, where the book has them", "3.0",
         "X-KADDRESSBOOK-X-Profession:Surveyor\r\nX-KADDRESSBOOK-X-Office:Room 4\r\nX-KADDRESSBOOK-X-Department:Geodesy\r\n"
         "X-KADDRESSBOOK-X-Anniversary:2004-06-19\r\nX-KADDRESSBOOK-X-IMAddress:a@im\r\nX-KADDRESSBOOK-BLOGFEED:http://b/feed\r\n",
         {"Work/Profession=Surveyor", "Work/Office=Room 4", "Office/Department=Geodesy", "Internet/Blog=http://b/feed",
          "Internet/IM=a@im", "Dates/Anniversary=2004-06-19"}},
        {"its messaging lines, each address under its service", "3.0",
         "X-messaging/xmpp-All:a@j\xEE\x80\x80" "b@j\r\nX-messaging/irc-All:nick\r\nX-messaging/twitter-All:@t\r\n"
         "X-messaging/aim-All:c\r\nX-messaging/mystery-All:d\r\n",
         {"Internet/Jabber=a@j", "Internet/Jabber=b@j", "Internet/IRC=nick", "Internet/Twitter=@t", "Internet/AIM=c",
          "Internet/Mystery=d"}},
        {"any other property under its name, without the vendor's prefix", "3.0",
         "X-LONG-STRING:words\r\nX-CUSTOM-SHOE-SIZE:39\r\nX-Custom-Eye-Colour:grey\r\nX-KADDRESSBOOK-Hobby:Chess\r\n"
         "SOURCE:http://e/card.vcf\r\nX-EVOLUTION-THING:t\r\n",
         {"More/Long string=words", "More/Custom shoe size=39", "More/Custom Eye Colour=grey", "More/Hobby=Chess",
          "More/Source=http://e/card.vcf", "More/Thing=t"}},
        {"a label of the user's own names it", "3.0", "item1.X-CUSTOM:EU 39\r\nitem1.X-ABLabel:Shoe size\r\n",
         {"More/Shoe size=EU 39"}},
        {"a name that says a day, or a value typed as a date, goes where dates go", "4.0",
         "X-MYSTERY-DATE:2001-02-03\r\nX-GRADUATION;VALUE=date:2012-07-06\r\nX-WEDDING-DAY:soon\r\n",
         {"Dates/Mystery date=2001-02-03", "Dates/Graduation=2012-07-06", "More/Wedding day=soon"}},
        {"a name that is a relation goes where related people go", "3.0", "X-MOTHER:Ida\r\nX-CUSTOM:x\r\n",
         {"Related people/Mother=Ida", "More/Custom=x"}},
        {"a contact service's encoded names: hexadecimal, Base32, Base64, or none", "3.0",
         "X-FCENCODED-53706F757365:Ann\r\nX-FCENCODED-536F6E:Bo\r\nX-FCENCODED-KNUXG5DFOI:Cy\r\n"
         "X-FCENCODED-R3Jvw59tdXR0ZXI:Di\r\nX-FCENCODED-ZZZ1:Ed\r\n",
         {"Related people/Spouse=Ann", "Related people/Sister=Cy", "More/Son=Bo", QString::fromUtf8("More/Großmutter=Di"),
          "More/Zzz1=Ed"}},
        {"what the family readers do not take: a second name, a kind of its own, a member, a phone's own kind", "4.0",
         "FN:Other name\r\nKIND:location\r\nMEMBER:urn:uuid:x\r\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2011-09-17;3;;;\r\n"
         "X-ANDROID-CUSTOM:vnd.android.cursor.item/im_status;online;2;Away;;\r\n",
         {"Personal/Birthday=2011-09-17", "More/Kind=location", "More/Formatted name=Other name", "More/Member=urn:uuid:x",
          "More/Im status=online; 2; Away"}},
        {"a URL's own label names it; a social page its network", "3.0",
         "item1.URL:http://b\r\nitem1.X-ABLabel:Blog\r\nX-SOCIALPROFILE;type=linkedin:http://l\r\n",
         {"Internet/Blog=http://b", "Internet/Linkedin profile=http://l"}},
        {"related people of several types: named after the first that is a relation", "4.0",
         "RELATED;TYPE=contact,spouse:urn:uuid:1\r\nRELATED;TYPE=pref,friend;VALUE=text:Bo\r\n"
         "RELATED;TYPE=co-worker,friend;VALUE=text:Cy\r\n",
         {"Related people/Spouse, Contact=urn:uuid:1", "Related people/Friend=Bo", "Related people/Co-worker, Friend=Cy"}},
        {"the writers' bookkeeping is left out", "3.0",
         "PRODID:-//x//EN\r\nREV:2024\r\nCLASS:PUBLIC\r\nUID:u1\r\nX-ABUID:a\r\nX-EVOLUTION-FILE-AS:T\r\nX-MOZILLA-HTML:FALSE\r\n"
         "X-KADDRESSBOOK-CRYPTOSIGNPREF:askAlways\r\nX-ID:1\r\nX-ETAG:e\r\nX-MS-OL-DESIGN:<card/>\r\n",
         {}},
    };
    // The last case expects no field at all and, as the helper checks, no message: bookkeeping is
    // dropped silently here and appears only in the summary of an import.
    ExpectThroughShippedTemplate(cases);
}

// Addresses given as labels only: their lines as the parts of the address
// where they can be told apart, else the whole label as the street; a label
// beside its address is left out when it says nothing more, and kept beside
// it when it does.
TEST(VCardImport, AddressesGivenAsLabels) {
    // The label is read from its end: a country if there is one, then the line with the city, and
    // what stands before is the street. "1 Main St, Suite 4, Springfield, IL 62701" on three lines
    // thus gives a street of two lines, then city, region and postcode. If no line can be
    // recognised as the city, the whole label is the street. The doubled backslash puts a
    // backslash and an "n" into the card, which is how vCard 3.0 writes a line break; the expected
    // values show breaks in the same form.
    const TShippedCase cases[] = {
        {"street, postcode and city, country", "3.0", "LABEL;HOME:Hauptstr. 5\\n10115 Berlin\\nGermany\r\n",
         {"Home/Street=Hauptstr. 5", "Home/City=Berlin", "Home/Postcode=10115", "Home/Country=Germany"}},
        {"city, region and postcode",  "3.0","LABEL;TYPE=work:1 Main St\\nSuite 4\\nSpringfield, IL 62701\r\n",
         {"Office/Street=1 Main St\\nSuite 4", "Office/City=Springfield", "Office/Region=IL", "Office/Postcode=62701"}},
        {"a city and a postcode of letters",  "3.0","LABEL:12 Mill Lane\\nManchester M1 2AB\r\n",
         {"Home/Street=12 Mill Lane", "Home/City=Manchester", "Home/Postcode=M1 2AB"}},
        {"a city alone before the country",  "3.0","LABEL:7 Harbour Road\\nCork\\nIreland\r\n",
         {"Home/Street=7 Harbour Road", "Home/City=Cork", "Home/Country=Ireland"}},
        {"lines that cannot be told apart are the street",  "3.0","LABEL:Somewhere\\nnear the old mill\r\n",
         {"Home/Street=Somewhere\\nnear the old mill"}},
        {"one line",  "3.0","LABEL:Postfach 12\r\n", {"Home/Street=Postfach 12"}},
        {"a label that repeats its address is left out",  "3.0","ADR;HOME:;;Main St 1;Springfield;;;\r\nLABEL;HOME:Main St 1\\nSpringfield\r\n",
         {"Home/Street=Main St 1", "Home/City=Springfield"}},
        {"a label that says more is kept beside it", "3.0",
         "ADR;HOME:;;Main St 1;Springfield;;;\r\nLABEL;HOME:c/o Ann Lee\\nMain St 1\\nSpringfield\r\n",
         {"Home/Street=Main St 1", "Home/Label=c/o Ann Lee\\nMain St 1\\nSpringfield", "Home/City=Springfield"}},
    };
    ExpectThroughShippedTemplate(cases);
    // A card that is only a label is a contact, named by the book.
    const auto [fields, errors] = ThroughShippedTemplate(Card("2.1", "LABEL;HOME;ENCODING=QUOTED-PRINTABLE:7 Harbour Road=0D=0ACork=0D=0AIreland\r\n"));
    // In vCard 2.1 the line breaks of the label come as "=0D=0A" in quoted-printable and separate
    // its lines just as "\n" does in 3.0. The card has no FN, yet its address alone is enough to
    // make a contact.
    EXPECT_EQ(fields, (QStringList{"Home/Street=7 Harbour Road", "Home/City=Cork", "Home/Country=Ireland"}));
}

// A working directory's template of the first release lacks most of what is
// read since: the shipped template places it, so that nothing is lost;
// without one, it is kept in "More" under the property's name.
TEST(VCardImport, WhatTheWorkingDirectorysTemplateLacksGoesWhereTheShippedOnePutsIt) {
    // Apart from the name, each line asks for a field that the old template may or may not have,
    // so the two results below show for each property whether its place came from the old
    // template, the shipped one or neither.
    const QByteArray card = Card("4.0", "FN:Ann Lee\r\nGENDER:F\r\nLANG:fr\r\nTZ:-05:00\r\nRELATED;TYPE=spouse;VALUE=text:Bo\r\n"
                                        "ADR;TYPE=other:;;Hill 1;Kiruna;;;\r\nKEY:http://e/k.asc\r\nURL;TYPE=home:http://h\r\n"
                                        "FBURL:http://e/busy\r\nX-KADDRESSBOOK-X-Profession:Pilot\r\n");
    // Imports the same card with or without the shipped template as a second source of places.
    // Nothing else differs between the two runs.
    const auto fieldsWith = [&](bool shipped) {
        TVcardToContacts importer;
        importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(TestDataPath("vcard/maps/ImportVCard-first-release.xml"))));
        // The shipped template is set beside the other one and does not replace it: it is asked
        // where the first has no place for a value.
        if (shipped)
            importer.SetShippedTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
        importer.ImportBytes(card, "t.vcf");
        return FieldsOfContact(ContactElements(importer).value(0));
    };
    // The working directory's template still wins where it has a place: the home page goes to
    // "Internet/Web page" as that template says, although the shipped one would put it in
    // "Home/Web page". The rest, such as gender or the spouse, lands where the shipped template
    // has it.
    EXPECT_EQ(fieldsWith(true),
              (QStringList{"Other/Street=Hill 1", "Other/City=Kiruna", "Internet/Web page=http://h",
                           "Internet/Free/busy=http://e/busy", "Internet/Key=http://e/k.asc", "Personal/Gender=Female",
                           "Personal/Language=fr", "Personal/Time zone=-05:00", "Work/Profession=Pilot",
                           "Related people/Spouse=Bo"}))
        << fieldsWith(true).join('\n').toStdString();
    // The first three entries are the same as above, since they need no second template. The
    // others go to "More" under a readable name, and the relation itself becomes the name of the
    // field: "More/Spouse=Bo".
    EXPECT_EQ(fieldsWith(false),
              (QStringList{"Other/Street=Hill 1", "Other/City=Kiruna", "Internet/Web page=http://h", "More/Gender=Female",
                           "More/Internet free busy address=http://e/busy", "More/Language=fr", "More/Time zone=-05:00",
                           "More/Profession=Pilot", "More/Spouse=Bo", "More/User certificate=http://e/k.asc"}))
        << fieldsWith(false).join('\n').toStdString();
}

// The summary counts the cards the book never sees and names, once for the
// import, what was kept and what was left out.
TEST(VCardImport, TheSummarySaysOnceWhatWasKeptAndLeftOut) {
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    QTemporaryDir dir;
    const QString path = dir.filePath("cards.vcf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Five cards, one for each fate. A and B are stored and bring X-ONE, X-TWO and X-THREE, the
    // three values without a place. The third has a blank name and only REV, so it is refused. The
    // fourth is a group that finds A by its UID. The last has no END and is refused as well.
    file.write(Card("3.0", "FN:A\r\nPRODID:x\r\nREV:1\r\nX-ONE:1\r\nUID:a\r\n") + Card("3.0", "FN:B\r\nPRODID:y\r\nX-TWO:2\r\nX-THREE:3\r\n") +
               Card("3.0", "FN: \r\nREV:2\r\n") + Card("4.0", "KIND:group\r\nFN:G\r\nMEMBER:urn:uuid:a\r\n") +
               "BEGIN:VCARD\r\nFN:cut\r\n");
    // Closed before the import, so that the buffered text is on the disk when the file is opened
    // again by its name.
    file.close();
    EXPECT_EQ(importer.ImportFiles({path}), 1);
    // Only A and B are contacts; the group and the two refused cards are not among them.
    EXPECT_EQ(ContactElements(importer).size(), 2);
    // The group is not counted as refused, because it was put to use as a category.
    EXPECT_EQ(importer.SummaryCounts, "2 cards refused;");
    // The notes sum up the whole import: PRODID and REV occur in two cards each but are named
    // once, and the three values from two cards are one count.
    EXPECT_EQ(importer.SummaryNotes,
              (QStringList{"1 group card(s) became categories of their members: \"G\".",
                           "3 value(s) without a place of their own were kept in section \"More\".",
                           // A UID no related person is named by: the group found its member by it.
                           "Left out as the writing programs' own bookkeeping: PRODID, REV, UID."}));
}

// Files kept from a card: a key held in it, a text key longer than a field,
// a second embedded photo; a picture cut short is kept and said.
TEST(VCardImport, KeysAndPicturesHeldInTheCardTravelAsFiles) {
    const QByteArray png = ReadTestFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/photo.png"));
    // Long enough not to fit a field, so it has to travel as a file. The "\\n" is the break as a
    // card writes it, since the key is one property and cannot hold real line ends.
    const QByteArray longKey = "-----BEGIN PGP PUBLIC KEY BLOCK-----\\n" + QByteArray(800, 'k') + "\\n-----END PGP PUBLIC KEY BLOCK-----";
    TVcardToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.LoadTemplate();
    importer.ImportBytes(Card("3.0", "FN:T\r\nKEY;TYPE=PGP;ENCODING=b:" + QByteArray("pgp key").toBase64() + "\r\nKEY:" + longKey +
                                         "\r\nPHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\nPHOTO;ENCODING=b;TYPE=PNG:" +
                                         png.left(36).toBase64() + "\r\n"),
                         "t.vcf");
    // Each field is noted by its place, file type and decoded size, which is enough to tell the
    // four files apart without comparing their content.
    QStringList files;
    // The call of arg with three strings fills %1 to %3 in one go, and the size then takes %4, the
    // lowest marker left.
    for (const TXmlNode& section : ContactElements(importer).value(0).FirstChild("Sections").Children("Section"))
        for (const TXmlNode& f : section.FirstChild("Fields").Children("Field"))
            files << QStringLiteral("%1/%2 %3 %4 bytes").arg(section.Attribute("Name"), f.Attribute("Name"), f.Attribute("FileType"))
                         .arg(QByteArray::fromBase64(f.Text().toLatin1()).size());
    // The sizes can be worked out from the input: "pgp key" is 7 bytes, and the text key is 36 + 2
    // + 800 + 2 + 34 = 874, with two bytes for each break. The cut picture is the first 36 of the
    // 72 bytes. The file type of the first key comes from its TYPE, while the armoured text is
    // stored as "asc".
    EXPECT_EQ(files, (QStringList{"Personal/Photo png 72 bytes", "Personal/Photo png 36 bytes", "Internet/Key pgp 7 bytes",
                                  "Internet/Key asc 874 bytes"}));
    // The second photo is the seventh line of the card: BEGIN, VERSION, FN, two keys and the whole
    // photo come before it. Its bytes are still in the list above, so the message reports the
    // picture and does not replace it.
    EXPECT_EQ(importer.ErrorText, "t.vcf: card 1 (line 1): the photo on line 7 is no whole picture (36 bytes); it was kept as it came; ");
}

// A file that holds no vCard (empty, a picture named .vcf) says so once,
// with or without the option of several cards per file.
TEST(VCardImport, AFileWithoutAVCardSaysSoOnce) {
    // A real picture, for the case of a file that has the right extension and the wrong content.
    const QByteArray png = ReadTestFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/roundtrip/face.png"));
    for (const bool multiple : {true, false})
        for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\n\r\n"), png, QByteArray("NOTE:only a note\r\n")}) {
            // Names the option in a failure, as the same four inputs run once with it and once
            // without.
            SCOPED_TRACE(multiple);
            const TConverted out = Convert(bytes, multiple);
            EXPECT_EQ(out.heads, QStringList());
            // The whole text is compared, so a second message would fail the test. Without the
            // option, bare lines can pass for a card, as "FN:Bare" does in an earlier test, but a
            // lone NOTE line is not enough for that.
            EXPECT_EQ(out.errors, "t.vcf: the file holds no vCard; ");
        }
}

// A book in a test database together with a folder for the files of its contacts, so that an
// import can be followed up to what is stored.
class VCardImportBook : public FixtureBookTest {
protected:
    void SetUp() override {
        // The base class goes first and opens the book; the settings are put in place once it has
        // succeeded in its part.
        FixtureBookTest::SetUp();
        settings.FilesFolder = files.path();
        // The global takes the address of a member of this fixture, so it is valid only as long as
        // the fixture lives.
        StationSettings = &settings;
    }
    void TearDown() override {
        // Cleared before the base class takes the book down and before the settings are destroyed
        // with the fixture; left set, the pointer would dangle into the next test.
        StationSettings = nullptr;
        FixtureBookTest::TearDown();
    }
    // Reads the fields back from the database and not from the importer's XML, in the same
    // "Section/Field=Value" form that the other tests use.
    QStringList FieldsOf(qint64 id) {
        QStringList out;
        for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(id)))
            for (const TFieldRecord& f : s.Fields) out << s.Name + '/' + f.Name + '=' + f.Value;
        return out;
    }
    // Two folders with separate tasks: "files" is where the book keeps pictures, "temp" holds the
    // input that a test writes. Both are deleted with the fixture.
    QTemporaryDir files, temp;
    TStationSettings settings;
    TScriptedPrompter prompter;
};

TEST_F(VCardImportBook, FilesReachTheBookWithTheirPhotosAndProblemsNamed) {
    const QString broken = temp.filePath("broken.vcf");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Card("3.0", "FN:Good One\r\nTEL;CELL:+1 555\r\nno colon here\r\n") + "BEGIN:VCARD\r\nFN:Cut\r\n");
    out.close();
    const TFileImportResult result = ImportVCardFiles(
        {TestDataPath("vcard/phone-ios-30.vcf"), temp.filePath("missing.vcf"), broken}, true, BookContext(gdm.get()));
    // Three paths were given, but the one that does not exist is not counted. It does not stop the
    // files after it either.
    EXPECT_EQ(result.FilesRead, 2);
    // One contact from the phone's file and Good One from the broken file. The assertion protects
    // the two indexes used below.
    ASSERT_EQ(result.Outcome.AddedIds.size(), 2);
    // This message must be the very first, which also shows that the phone's file before it caused
    // none.
    EXPECT_TRUE(result.ErrorText.startsWith("missing.vcf: Cannot open the file")) << result.ErrorText.toStdString();
    EXPECT_TRUE(result.ErrorText.contains("broken.vcf: card 1 (line 1): line 5 has no colon and was left out; "));
    EXPECT_TRUE(result.ErrorText.contains("broken.vcf: card 2 (line 7): the card has no END:VCARD"));

    const QStringList fields = FieldsOf(result.Outcome.AddedIds[0]);
    EXPECT_TRUE(fields.contains("Personal/Mobile=+1 555 010 0003")) << fields.join(", ").toStdString();
    EXPECT_TRUE(fields.contains("Home/Street=1 Infinite Loop\r\nBuilding 2"));
    EXPECT_TRUE(fields.contains("Office/Department=Research, Development, Lab 4"));
    // The field holds the name of a file in the files folder and not the picture. Everything after
    // the first "=" is taken, so a name with an equals sign would stay whole, and value(0) turns a
    // photo that is not there into an empty string for the check below.
    const QString photo = fields.filter("Personal/Photo=").value(0).section('=', 1);
    ASSERT_FALSE(photo.isEmpty());
    // The bytes on the disk must equal the original picture, so it was neither converted nor cut
    // on its way through Base64 and the book.
    EXPECT_EQ(ReadTestFile(files.filePath(photo)), ReadTestFile(TestDataPath("photo.png")));
    // The exact list shows that the line without a colon left nothing behind in the contact.
    EXPECT_EQ(FieldsOf(result.Outcome.AddedIds[1]), QStringList{"Personal/Mobile=+1 555"});
}

}  // namespace

namespace {

// The working directory's templates are found whatever the letter case of their names.
TEST_F(DatabaseTest, TemplatesOfTheWorkingDirectoryWhateverTheirLetterCase) {
    QTemporaryDir work;
    QDir(work.path()).mkdir("templates");
    // The copy differs from the name asked for below in both its stem and its extension, so on a
    // file system that minds letter case a plain lookup would not find it.
    ASSERT_TRUE(QFile::copy(kShippedTemplates + "/ImportVCard.xml", work.filePath("templates/importvcard.XML")));
    TStationSettings settings;
    settings.SetWorkingDir(work.path());
    // Different from the 1252 used elsewhere in these tests, so the check of the code page shows
    // that the value comes from these settings.
    settings.AnsiCodePage = 1250;
    StationSettings = &settings;
    // The global is set for this one call only. Everything after it works on the context alone,
    // which shows that the context has taken over the code page and the template folder and does
    // not go back to StationSettings.
    const TFileImportContext context = TFileImportContext::FromSettings(gdm->ContactSink(), nullptr);
    StationSettings = nullptr;
    EXPECT_EQ(context.AnsiCodePage, 1250u);
    // The path comes back in the spelling on the disk and not in the one asked for, so that it can
    // be opened as it is.
    EXPECT_EQ(context.TemplatePath("ImportVCard.xml"), work.filePath("templates/importvcard.XML"));
    // For a template that is not in the folder the result is the path with the name as asked, not
    // an empty string.
    EXPECT_EQ(context.TemplatePath("ImportEudora.xml"), work.filePath("templates/ImportEudora.xml"));
    // Runs a whole import on that context, with the template in its odd spelling as the one the
    // working directory offers.
    const TFileImportResult result = ImportVCardFiles({TestDataPath("vcard/webmail-30-contacts.vcf")}, true, context);
    EXPECT_EQ(result.Outcome.AddedIds.size(), 3);
    EXPECT_EQ(result.Outcome.CompanyIds.size(), 1);
}

}  // namespace
