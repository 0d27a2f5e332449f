// Shapes of cards whose values are easily lost or put in the wrong place: a
// person whose formatted name is the firm's, a company that keeps its
// person's name, sort strings, parameters of properties without a rule of
// their own, a phone maker's rows of its own, group cards with values of
// their own, cards written inside cards, labels, addresses of labels and
// the positions of second offices. Each through the shipped template.
#include "vcard/ComExportVCard.h"
#include "vcard/ComImportVCard.h"
#include "vcard/VCardParser.h"

#include "ExportTestSupport.h"
#include "ImportTestSupport.h"

namespace {

// What the import of the bytes gave through the shipped template, a run of
// its own: each contact's head and its "Section/Field=Value" lines, its
// links ("-> Relationship: Name"), what ErrorText said and the summary's notes.
struct TShaped {
    // One text per contact, in the order ContactElements gives them. The first line is the head:
    // full name, 0 for a person or 1 for a company, given name, surname, middle name and title,
    // parted by bars, so "Müller Bau|1||||" is a company without name parts of its own.
    QStringList contacts;
    // The messages run together in one string, each ending in "; ", so a run without problems
    // leaves it empty.
    QString errors;
    QStringList notes;
    QString counts;
};

// Each call builds its own importer and folder, so no contact, message or category carries over
// from one case to the next. The file name is fixed because it comes back at the head of the
// messages, as in "t.vcf: card 3".
TShaped Import(const QByteArray& bytes) {
    TVcardToContacts importer;
    // The expected section and field names come from this shipped template, so renaming a field
    // there changes what these tests see.
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportVCard.xml")));
    importer.SetCodePage(1252);
    // The folder and the file in it go when this function returns, so whatever a test needs has to
    // be copied into the result first.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.vcf");
    QFile file(path);
    // An EXPECT and not an ASSERT, since googletest's fatal checks return without a value and
    // can't stand in a function that returns one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes to disk; the importer opens the file by its path and
    // could otherwise find it empty or cut short.
    file.close();
    importer.ImportFiles({path});
    TShaped out;
    for (const TXmlNode& c : ContactElements(importer)) {
        QString text = HeadOf(c);
        // The line for notes appears only when there are some, and stands before the fields, so
        // expected texts must keep that order: head, notes, fields, links.
        if (!NotesOfContact(c).isEmpty()) text += "\n  notes: " + NotesOfContact(c);
        for (const QString& f : FieldsOfContact(c)) text += "\n  " + f;
        // Links to persons come before links to companies, whatever their order in the card. A
        // link without a relationship still prints its colon, as in "-> : Acme".
        for (const char* list : {"Contacts", "Companies"})
            for (const TXmlNode& link : c.FirstChild(list).Children())
                text += "\n  -> " + link.Attribute("Relat") + ": " + link.Attribute("Name");
        out.contacts << text;
    }
    out.errors = importer.ErrorText;
    out.notes = importer.SummaryNotes;
    out.counts = importer.SummaryCounts;
    return out;
}

struct TCase {
    const char* name;
    QByteArray cards;
    // Written just as Import builds them: real line breaks part the fields, while a break inside a
    // field's value stands as a backslash and an n.
    QStringList contacts;
};

// Taking the table by reference lets the compiler count its rows, so a case can be added without
// touching a number.
template <std::size_t N>
void ExpectContacts(const TCase (&cases)[N]) {
    for (const TCase& c : cases) {
        // All cases fail on the same two lines below, so the trace is what tells which one it was.
        SCOPED_TRACE(c.name);
        const TShaped out = Import(c.cards);
        // Joined into one text, so a missing, surplus or misplaced contact fails as well as a
        // wrong field. The std::string makes googletest print it readably.
        EXPECT_EQ(out.contacts.join("\n").toStdString(), c.contacts.join("\n").toStdString());
        // Holds for each row of a table, so a card that is meant to raise a message needs a test
        // of its own.
        EXPECT_EQ(out.errors, "");
    }
}

// FN equal to ORG makes a company only when N is empty; with N parts the contact stays a person
// and the firm goes to Work/Company. X-ABShowAs:COMPANY or KIND:org makes a company even with N
// parts, which then move to "Contact person". If such a card's FN is just that person, as "Ann
// Lee" is, the organisation gives the name; "ABC Marketing" differs from both, so it stays and
// "ABC, Inc." is kept as Work/Company.
TEST(VCardShapes, APersonStaysAPersonAndACompanyKeepsItsPerson) {
    const TCase cases[] = {
        {"FN equal to ORG beside N parts: a person of that company",
         Card("2.1", "N:Berg;Anna;Maria;Dr.\r\nFN:Berg Consulting\r\nORG:Berg Consulting\r\n"),
         {"Berg Consulting|0|Anna|Berg|Maria|Dr.\n  Work/Company=Berg Consulting"}},
        {"FN equal to ORG beside an empty N: the company, as before",
         Card("3.0", "N:;;;;\r\nFN:Acme\r\nORG:Acme;Sales\r\n"), {"Acme|1||||\n  Office/Department=Sales"}},
        {"the desktop's company card keeps its person's name, suffix and all",
         Card("3.0", "N:Müller;Jörg;Karl;Dr.;jun.\r\nFN:Müller Bau\r\nORG:Müller Bau\r\nX-ABShowAs:COMPANY\r\n"),
         {"Müller Bau|1||||\n  Contact person/Surname=Müller\n  Contact person/Given name=Jörg\n"
          "  Contact person/Middle name=Karl\n  Contact person/Title=Dr.\n  Contact person/Suffix=jun."}},
        {"KIND:org named only by its person is named by its organisation",
         Card("4.0", "KIND:org\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:Lee Imports\r\n"),
         {"Lee Imports|1||||\n  Contact person/Surname=Lee\n  Contact person/Given name=Ann"}},
        {"KIND:org without FN likewise", Card("4.0", "KIND:org\r\nN:Lee;Ann;;;\r\nORG:Lee Imports\r\n"),
         {"Lee Imports|1||||\n  Contact person/Surname=Lee\n  Contact person/Given name=Ann"}},
        {"a company of another name than its organisation keeps both",
         Card("4.0", "KIND:org\r\nN:Lee;Ann;;;\r\nFN:ABC Marketing\r\nORG:ABC\\, Inc.\r\n"),
         {"ABC Marketing|1||||\n  Work/Company=ABC, Inc.\n  Contact person/Surname=Lee\n  Contact person/Given name=Ann"}},
    };
    ExpectContacts(cases);
}

// X-DOOR-CODE has no rule, so its name becomes "Door code" in "More", with the TYPE in brackets to
// keep the work, home and plain codes apart. Of the parameters of X-NOTE-TO-SELF, TYPE and
// LANGUAGE reach the name, types first, while CHARSET, VALUE and PID are dropped. VALUE=date sends
// a property to "Dates" instead. Each SORT-AS stays with its own ORG, so the second lands in "Work
// 2".
TEST(VCardShapes, ParametersThatCarryValues) {
    const TCase cases[] = {
        {"SORT-AS on N goes where a sort string goes, on ORG beside the organisation",
         Card("4.0", "FN:Rene van der Harten\r\nN;SORT-AS=\"Harten,Rene\":van der Harten;Rene;;;\r\n"
                     "ORG;SORT-AS=\"Harten\":Harten B.V.\r\nORG;SORT-AS=Uni,Leiden:Universiteit Leiden\r\n"),
         {"Rene van der Harten|0|Rene|van der Harten||\n  Personal/Sort as=Harten, Rene\n  Work/Company=Harten B.V.\n"
          "  Work/Sort as=Harten\n  Work 2/Company=Universiteit Leiden\n  Work 2/Sort as=Uni, Leiden"}},
        {"a property without a rule keeps its parameters after its name",
         Card("4.0", "FN:T\r\nX-DOOR-CODE;TYPE=work:4471\r\nX-DOOR-CODE;TYPE=home:2580\r\nX-DOOR-CODE:0000\r\n"
                     "X-NOTE-TO-SELF;LANGUAGE=nl;TYPE=pref,work;CHARSET=UTF-8;VALUE=text;PID=1.1:bel eerst\r\n"),
         {"T|0|T|T||\n  More/Door code (work)=4471\n  More/Door code (home)=2580\n  More/Door code=0000\n"
          "  More/Note to self (pref, work, language=nl)=bel eerst"}},
        {"2.1 type words as well, and a date of the user's own",
         Card("2.1", "FN:T\r\nX-LOCKER;WORK:B-17\r\nX-ENTRY-DAY;HOME;VALUE=date:2019-04-01\r\n"),
         {"T|0|T|T||\n  Dates/Entry day (home)=2019-04-01\n  More/Locker (work)=B-17"}},
    };
    ExpectContacts(cases);
}

// A row is its kind, then the value, a type number and the user's own label. For a relation 8
// gives "Mother"; 0 means the label names the field, as with "Coach"; with no number at all it is
// "Related". Type 3 is "Maiden name" for a nickname but "Birthday" for an event, so the number
// means nothing without the kind. "extra" stands after the label, where an event has no place for
// it, and goes to "More".
TEST(VCardShapes, EveryValueOfAPhoneMakersRows) {
    const TCase cases[] = {
        {"an application's row keeps all fifteen values, numbers too",
         Card("2.1", "FN:T\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/vnd.com.example.golf;Handicap 12;4;5;3;4;4;5;3;4;5;4;3;5;4;4\r\n"),
         {"T|0|T|T||\n  More/Vnd.com.example.golf=Handicap 12; 4; 5; 3; 4; 4; 5; 3; 4; 5; 4; 3; 5; 4; 4"}},
        {"a relation by its name alone, by its number, by the user's word",
         Card("2.1", "FN:T\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Jane Doe\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Ida;8;;;;;;;;;;;;;\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/relation;Jo;0;Coach;;;;;;;;;;;;\r\n"),
         {"T|0|T|T||\n  Related people/Related=Jane Doe\n  Related people/Mother=Ida\n  Related people/Coach=Jo"}},
        {"a nickname of another kind under that kind; what a row holds beyond its kind is kept",
         Card("2.1", "FN:T\r\nX-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Tee;1;;;;\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Smith;3;;;;\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;T.;0;Goes by;;;\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2011-09-17;3;;extra\r\n"
                     "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;2019-03-02\r\n"),
         {"T|0|T|T||\n  Personal/Birthday=2011-09-17\n  Personal/Nickname=Tee\n  Personal/Maiden name=Smith\n"
          "  Personal/Goes by=T.\n  Dates/Other=2019-03-02\n  More/Contact event (more)=extra"}},
    };
    ExpectContacts(cases);
}

// A grouped label belongs to the value with the same item prefix. One without a group looks only
// at the value right before it: "Hytta" renames the TEL, but "Stray" follows a NOTE, which takes
// no label, and "After a group" follows a TEL that is in a group. Those two are kept as
// More/Label, and the TEL stays Home/Phone. A label on an ORG is kept as "Org label", so that it
// still shows what it belonged to.
TEST(VCardShapes, LabelsNameTheirValuesOrAreKept) {
    const TCase cases[] = {
        {"a built-in label that says no kind of address names the e-mail address and the web page; HomePage is a web page",
         Card("3.0", "FN:T\r\nitem1.EMAIL;type=INTERNET:a@x\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
                     "item2.EMAIL:w@x\r\nitem2.X-ABLabel:_$!<Work>!$_\r\nitem3.URL:http://o\r\nitem3.X-ABLabel:_$!<Other>!$_\r\n"
                     "item4.URL:http://h\r\nitem4.X-ABLabel:_$!<HomePage>!$_\r\n"),
         {"T|0|T|T||\n  Personal/Other=a@x\n  Work/Email=w@x\n  Internet/Other=http://o\n  Internet/Web page=http://h"}},
        {"a label without a group names the value right before it, where that one takes labels",
         Card("3.0", "FN:T\r\nTEL;type=VOICE:+47 22 33 44 55\r\nX-ABLabel:Hytta\r\nNOTE:n\r\nX-ABLabel:Stray\r\n"
                     "item1.TEL:1\r\nX-ABLabel:After a group\r\n"),
         {"T|0|T|T||\n  notes: n\n  Home/Hytta=+47 22 33 44 55\n  Home/Phone=1\n  More/Label=Stray\n  More/Label=After a group"}},
        {"a label of a value that takes none, or of no value, is kept",
         Card("4.0", "FN:T\r\nitem1.ORG:Test Inc\r\nitem1.X-ABLabel:Work\r\nitem2.X-ABLabel:orphan\r\n"
                     "item3.GEO:geo:59.9,10.7\r\nitem3.X-ABLabel:Cabin\r\n"),
         {"T|0|T|T||\n  Home/Cabin=59.9,10.7\n  Work/Company=Test Inc\n  More/Org label=Work\n  More/Label=orphan"}},
    };
    ExpectContacts(cases);
}

// A LABEL is split only when its last lines can be told apart; otherwise the whole text goes to
// the street, so nothing is lost or misfiled. In the 2.1 ADR cases, joining the soft break leaves
// a backslash before a semicolon, and the count of parts decides. "Flat 2\;Springfield;;12345;USA"
// after the two empty parts gives seven only if that semicolon separates, so the backslash stays
// in the street. With " Block B" there are seven already when it is escaped, so it becomes part of
// the text.
TEST(VCardShapes, AddressesOfLabelsAndPositionsOfOffices) {
    const TCase cases[] = {
        {"four lines that cannot be told apart stay whole in the street",
         Card("3.0", "FN:T\r\nLABEL;TYPE=work:Berg Consulting\\nMaximilianstr. 12\\nDeutschland\\nNur werktags\r\n"),
         {"T|0|T|T||\n  Office/Street=Berg Consulting\\nMaximilianstr. 12\\nDeutschland\\nNur werktags"}},
        {"nor a place followed by two lines",
         Card("3.0", "FN:T\r\nLABEL:12 Mill Lane\\nManchester M1 2AB\\nUnited Kingdom\\nEurope\r\n"),
         {"T|0|T|T||\n  Home/Street=12 Mill Lane\\nManchester M1 2AB\\nUnited Kingdom\\nEurope"}},
        {"a city alone before a country's name, in English or its own language",
         Card("3.0", "FN:T\r\nLABEL:Flat 3\\n12 Rose Court\\nLondon\\nUnited Kingdom\r\nLABEL;WORK:Hafen 4\\nHamburg\\nDeutschland\r\n"),
         {"T|0|T|T||\n  Home/Street=Flat 3\\n12 Rose Court\n  Home/City=London\n  Home/Country=United Kingdom\n"
          "  Office/Street=Hafen 4\n  Office/City=Hamburg\n  Office/Country=Deutschland"}},
        {"a line with a postcode before the last is the place, the last the country",
         Card("3.0", "FN:T\r\nLABEL:c/o Ann Lee\\n1 Main St\\nSpringfield, IL 62701\\nU.S.A.\r\n"),
         {"T|0|T|T||\n  Home/Street=c/o Ann Lee\\n1 Main St\n  Home/City=Springfield\n  Home/Region=IL\n"
          "  Home/Postcode=62701\n  Home/Country=U.S.A."}},
        {"the position of each work address goes with it",
         Card("4.0", "FN:T\r\nADR;TYPE=work;GEO=\"geo:52.37,4.90\":;;Herengracht 182;Amsterdam;;;\r\n"
                     "ADR;TYPE=work;GEO=\"geo:51.92,4.48\":;;Coolsingel 40;Rotterdam;;;\r\n"
                     "ADR;TYPE=work;GEO=\"geo:52.09,5.12\":;;Oudegracht 1;Utrecht;;;\r\n"),
         {"T|0|T|T||\n  Office/Street=Herengracht 182\n  Office/City=Amsterdam\n  Office/Position=52.37,4.9\n"
          "  Office 2/Street=Coolsingel 40\n  Office 2/City=Rotterdam\n  Office 2/Position=51.92,4.48\n"
          "  Office 3/Street=Oudegracht 1\n  Office 3/City=Utrecht\n  Office 3/Position=52.09,5.12"}},
        {"a 2.1 ADR whose part ends in a backslash before a soft break keeps its seven parts",
         Card("2.1", "FN:T\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Flat 2\\=\r\n;Springfield;;12345;USA\r\n"),
         {"T|0|T|T||\n  Home/Street=Flat 2\\\n  Home/City=Springfield\n  Home/Postcode=12345\n  Home/Country=USA"}},
        {"while an escaped semicolon of a whole address stays one",
         Card("2.1", "FN:T\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Flat 2\\=\r\n; Block B;Springfield;;12345;USA\r\n"),
         {"T|0|T|T||\n  Home/Street=Flat 2; Block B\n  Home/City=Springfield\n  Home/Postcode=12345\n  Home/Country=USA"}},
    };
    ExpectContacts(cases);
}

// A group card with values of its own gives a company of its name beside
// the category, and the summary says so; with no member in the import, its
// values are still stored, and the card is not counted as refused.
TEST(VCardShapes, AGroupCardsOwnValuesAreStored) {
    // The first group names a member whose card comes only after it, so members can't be looked up
    // while the cards are still being read in order. "Away" has a member that is nowhere in the
    // input, and "Family" has nothing but its name and member.
    const TShaped out = Import(Card("4.0", "KIND:group\r\nFN:Chess club\r\nMEMBER:urn:uuid:a1\r\nEMAIL:club@chess.example\r\n"
                                           "NOTE:Tuesdays\r\nUID:urn:uuid:g1\r\n") +
                               Card("4.0", "FN:Ann Lee\r\nUID:urn:uuid:a1\r\n") +
                               Card("4.0", "KIND:group\r\nFN:Away\r\nMEMBER:urn:uuid:none\r\nNOTE:Nobody here\r\n") +
                               Card("3.0", "N:Family\r\nFN:Family\r\nX-ADDRESSBOOKSERVER-KIND:group\r\n"
                                           "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:a1\r\n"));
    // "Family" is missing here on purpose: without values of its own, a group becomes a category
    // and no company.
    EXPECT_EQ(out.contacts, (QStringList{"Chess club|1||||\n  notes: Tuesdays\n  Personal/Email=club@chess.example",
                                         "Ann Lee|0|Ann|Lee||", "Away|1||||\n  notes: Nobody here"}));
    EXPECT_EQ(out.errors.toStdString(),
              "t.vcf: card 3 (line 15): the member \"urn:uuid:none\" of the group \"Away\" is not in the file; "
              "t.vcf: card 3 (line 15): the group \"Away\" has no member in the file; no category was made for it; ");
    EXPECT_EQ(out.counts, "");
    // The two lists overlap without being equal: "Chess club" is in both, "Family" only made a
    // category, and "Away" only made a company.
    EXPECT_EQ(out.notes, (QStringList{"2 group card(s) became categories of their members: \"Chess club\", \"Family\".",
                                      "The values of 2 group card(s) of their own were stored in a company of the "
                                      "group's name: \"Chess club\", \"Away\".",
                                      "Left out as the writing programs' own bookkeeping: UID."}));
}

// A card written inside another is a contact of its own, linked to the
// contact of the card that holds it; the holder keeps what follows it.
TEST(VCardShapes, CardsInsideCardsAreContactsOfTheirOwn) {
    // Three ways to hold a card: on the lines after an empty AGENT, bare without any AGENT, and
    // escaped into the value of a 3.0 AGENT. The last is unescaped once to get the card's lines
    // and then read as a card, so the note's doubled backslash first becomes "a\nb" and only then
    // a line break. An AGENT that is a URI holds no card and is kept as a plain value.
    const TShaped out = Import(
        Card("2.1", "N:Smith;John\r\nFN:John Smith\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:Friday;Fred\r\n"
                    "TEL;WORK:1\r\nEND:VCARD\r\nEMAIL:js@x\r\n") +
        Card("2.1", "FN:Holder\r\nBEGIN:VCARD\r\nFN:Acme\r\nORG:Acme\r\nEND:VCARD\r\n") +
        Card("3.0", "FN:Public\r\nAGENT;VALUE=uri:CID:x@host\r\n"
                    "AGENT:BEGIN:VCARD\\nFN:Susan Thomas\\nEMAIL\\;INTERNET:st@x\\nNOTE:a\\\\nb\\nEND:VCARD\\n\r\n"));
    // A held card's contact comes right after its holder. The EMAIL after the inner END:VCARD
    // belongs to John and the TEL before it to Fred; mixing up the two levels would swap them.
    // Only the bare card gives a link without a relationship.
    EXPECT_EQ(out.contacts,
              (QStringList{"John Smith|0|John|Smith||\n  Personal/Email=js@x\n  -> Agent: Fred Friday",
                           "Fred Friday|0|Fred|Friday||\n  Work/Phone=1", "Holder|0|Holder|Holder||\n  -> : Acme",
                           "Acme|1||||", "Public|0|Public|Public||\n  More/Agent=CID:x@host\n  -> Agent: Susan Thomas",
                           "Susan Thomas|0|Susan|Thomas||\n  notes: a\r\nb\n  Personal/Email=st@x"}));
    EXPECT_EQ(out.errors, "");
    EXPECT_EQ(out.notes, (QStringList{"3 card(s) written inside other cards became contacts of their own, each linked to "
                                      "the contact of the card that held it: \"Fred Friday\", \"Acme\", \"Susan Thomas\".",
                                      "1 value(s) without a place of their own were kept in section \"More\"."}));
}

// Calls the parser directly, with no template or importer, so a failure here lies in how cards are
// nested and numbered and not in how values are placed.
TEST(VCardShapes, TheParserFindsTheCardsInsideCards) {
    struct Case {
        const char* name;
        QByteArray text;
        // Numbers follow the order of the BEGIN lines, and held-by is the number of the card
        // around it, 0 for none.
        QStringList cards;   // "number held-by first-line-last-line: names of properties"
        QStringList problems = {};
    };
    const Case cases[] = {
        {"a card inside a card, and one inside that",
         "BEGIN:VCARD\nFN:A\nAGENT:\nBEGIN:VCARD\nFN:B\nBEGIN:VCARD\nFN:C\nEND:VCARD\nTEL:2\nEND:VCARD\nEMAIL:a\nEND:VCARD\n"
         "BEGIN:VCARD\nFN:D\nEND:VCARD\n",
         {"1 0 1-12: FN AGENT EMAIL", "2 1 4-10: FN TEL", "3 2 6-8: FN", "4 0 13-15: FN"}},
        {"a card the input ends inside is left out; the cards in it stand on their own",
         "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nEND:VCARD\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
         {"2 0 3-5: FN", "3 0 6-8: FN"},
         {"card 1 (line 1): the card has no END:VCARD before the next BEGIN:VCARD on line 3; it was left out"}},
        {"the same for two left open",
         "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nFN:B\nBEGIN:VCARD\nFN:C\nEND:VCARD\n",
         {"3 0 5-7: FN"},
         {"card 1 (line 1): the card has no END:VCARD before the next BEGIN:VCARD on line 3; it was left out",
          "card 2 (line 3): the card has no END:VCARD before the next BEGIN:VCARD on line 5; it was left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVCardFile file = TVCardParser::ParseCards(c.text);
        QStringList cards, problems;
        for (const TVCard& card : file.Cards) {
            QStringList names;
            // Lists only the card's own properties, so one that slipped from an inner card into
            // its holder would show up here.
            for (const TVCardProperty& p : card.Properties) names << QString::fromLatin1(p.Name);
            cards << QStringLiteral("%1 %2 %3-%4: %5").arg(card.Number).arg(card.HeldBy).arg(card.FirstLine).arg(card.LastLine)
                         .arg(names.join(' '));
        }
        for (const TVCardProblem& p : file.Problems) problems << p.Text();
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(problems, c.problems);
        // A card left out still counts as begun. Each gives one problem in these cases, so the
        // third adds up as 1 card and 2 problems for 3 BEGIN lines.
        EXPECT_EQ(file.CardsBegun, c.cards.size() + c.problems.size());
    }
}

// Our export writes a company's contact person as its N, and our import
// reads it back there; nothing of it goes out a second time.
TEST(VCardShapes, TheExportWritesTheCompanysPersonBackAsItsN) {
    TVCardContact company;
    company.Id = 3;
    company.IsCompany = true;
    company.FullName = "Müller Bau";
    // The last field has the same name as one of the contact person's but sits in another section.
    // It shows that the writer goes by section and field together, not by the field's name alone.
    company.Fields = {{"Contact person", "Surname", "Müller"}, {"Contact person", "Given name", "Jörg"},
                      {"Contact person", "Suffix", "jun."}, {"Personal", "Suffix", "stray"}};
    TExportVCard writer(1252, FixedClock(2024, 1, 31));
    writer.LoadMap(kShippedTemplates + "/ExportVCard.xml");
    const QByteArray card = writer.WriteCard(company);
    // N is written as surname, given name, middle name, title and suffix. The two missing in the
    // middle must still leave their semicolons, or "jun." would be read back as a middle name. The
    // line breaks at both ends make the check cover the whole line.
    EXPECT_TRUE(card.contains("\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;jun.\r\n")) << card.toStdString();
    // Had the fields been written both as N and as leftovers, the section's name would appear in
    // the card and the import would get them twice.
    EXPECT_FALSE(card.contains("Contact person")) << card.toStdString();
    // The person's suffix field of a company is no part of its contact person's name.
    EXPECT_TRUE(card.contains("X-VELMORA-FIELD:stray")) << card.toStdString();
    // Reading the card back checks writer and reader against each other: the name parts return to
    // "Contact person", and the stray suffix to "Personal" where it started.
    const TShaped back = Import(card);
    EXPECT_EQ(back.contacts, QStringList{"Müller Bau|1||||\n  Contact person/Surname=Müller\n  Contact person/Given name=Jörg\n"
                                         "  Contact person/Suffix=jun.\n  Personal/Suffix=stray"});
}

}  // namespace
