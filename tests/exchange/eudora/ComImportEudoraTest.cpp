/*
 * Turns Eudora nickname files into contact elements with TEudoraToContacts and checks names,
 * notes, fields and error text. Convert sets the template and code page before importing, then
 * flattens the result into a TBook that the table of cases compares. Further tests compare whole
 * XML trees with stored ones, feed in mutated books, and use a template that lacks fields. The
 * last test carries files all the way into the test database.
 */
#include "eudora/ComImportEudora.h"

#include "import/CodePage.h"
#include "ImportTestSupport.h"
#include "ReaderTestSupport.h"
#include "TestDatabase.h"

namespace {

// The properties the test template has fields for. Tags arrive under these names: phone as
// HomeTelephoneNumber, address as HomeAddressStreet, title as JobTitle.
const QStringList kEudoraProperties{"Email1Address", "HomeTelephoneNumber", "HomeAddressStreet", "HomeAddressCity",
                                    "EmailList", "PhoneList", "JobTitle", "BusinessTelephoneNumber"};

// One converted book. The three lists run in parallel: entry i of each belongs to the same
// contact, while errors covers the whole book.
struct TBook {
    QStringList heads, notes;
    QList<QStringList> fields;   // per contact, without "S/"
    QString errors;
};

// A new importer for each call keeps contacts and error text of one case out of the next.
TBook Convert(const QByteArray& bytes, quint32 codePage = 1252) {
    TEudoraToContacts importer;
    importer.SetTemplate(PropertyTemplate(kEudoraProperties));
    importer.SetCodePage(codePage);
    // The bytes come from memory; the name serves the error text, which begins with "nndbase.txt:
    // ".
    importer.ImportBytes(bytes, "nndbase.txt");
    TBook book;
    for (const TXmlNode& c : ContactElements(importer)) {
        book.heads << HeadOf(c);
        book.notes << NotesOfContact(c);
        // Cuts two characters, so "S/JobTitle=Clerk" becomes "JobTitle=Clerk". This holds only for
        // fields that begin with S/: a tag used in the cases needs its property in
        // kEudoraProperties, or a label such as "Home/Phone" would lose two letters.
        book.fields << Mapped(FieldsOfContact(c), [](const QString& f) { return f.mid(2); });
    }
    book.errors = importer.ErrorText;
    return book;
}

TEST(EudoraImport, RecordsOfABook) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList heads;
        QStringList notes;
        QList<QStringList> fields;
    };
    // Written with CR LF so that the LF and CR cases can be derived from it. They copy it first,
    // because replace changes the array it is called on.
    const QByteArray john = "alias john john@example.com\r\nnote john <first:John><last:Smith><phone:555 1234>Met at the fair\r\n";
    // Byte 03 is a line break inside a value and is treated by field: "; " in an address, CR LF in
    // notes, a separator in otheremail, where two in a row still give just two addresses. Notes
    // end in CR LF whatever the file uses. A UTF-8 mark takes precedence over the code page 1252
    // that Convert sets.
    const Case cases[] = {
        {"an alias with its note line", john, {"john|0|John|Smith||"}, {"Met at the fair\r\n"},
         {{"Email1Address=john@example.com", "HomeTelephoneNumber=555 1234"}}},
        {"LF line ends", QByteArray(john).replace("\r\n", "\n"), {"john|0|John|Smith||"}, {"Met at the fair\r\n"},
         {{"Email1Address=john@example.com", "HomeTelephoneNumber=555 1234"}}},
        {"CR line ends", QByteArray(john).replace("\r\n", "\r"), {"john|0|John|Smith||"}, {"Met at the fair\r\n"},
         {{"Email1Address=john@example.com", "HomeTelephoneNumber=555 1234"}}},
        {"a quoted nickname with a blank", "alias \"John Smith\" js@x\r\n", {"John Smith|0||||"}, {""},
         {{"Email1Address=js@x"}}},
        {"two addresses, with and without a blank after the comma, one in angle brackets",
         "alias team a@x,b@y, \"Doe, Jane\" <jane@z>\r\n", {"team|0||||"}, {""},
         {{"Email1Address=a@x", "Email1Address=b@y", "Email1Address=jane@z"}}},
        {"an alias without addresses gives none", "alias nobody\r\n", {"nobody|0||||"}, {""}, {{}}},
        {"a note line not below its alias is no part of it", "alias a a@x\r\n\r\nnote a <first:A>Later\r\n",
         {"a|0||||"}, {""}, {{"Email1Address=a@x"}}},
        {"a caret in the note line keeps the line", "alias c c@x\r\nnote c <first:C>one ^ two\r\n", {"c|0|C|||"},
         {"one ^ two\r\n"}, {{"Email1Address=c@x"}}},
        {"line breaks in tags and notes",
         "alias s s@x\r\nnote s <address:Main St\x03Suite 4><otheremail:a@x\x03\x03" "b@y><city:Oslo>Two\x03lines\r\n",
         {"s|0||||"}, {"Two\r\nlines\r\n"},
         {{"Email1Address=s@x", "HomeAddressStreet=Main St; Suite 4", "HomeAddressCity=Oslo", "EmailList=a@x",
           "EmailList=b@y"}}},
        {"the code page", "alias fran\xE7ois f@x\r\nnote fran\xE7ois <title:G\xE9rant>\r\n",
         {QString::fromUtf8("françois|0||||")}, {""}, {{"Email1Address=f@x", QString::fromUtf8("JobTitle=Gérant")}}},
        {"UTF-8 after a byte order mark", "\xEF\xBB\xBF" "alias zo\xC3\xAB z@x\r\n", {QString::fromUtf8("zoë|0||||")},
         {""}, {{"Email1Address=z@x"}}},
    };
    for (const Case& c : cases) {
        // Attaches the case name to each failure below, until the end of the loop body.
        SCOPED_TRACE(c.name);
        const TBook book = Convert(c.bytes);
        EXPECT_EQ(book.heads, c.heads);
        EXPECT_EQ(book.notes, c.notes);
        EXPECT_EQ(book.fields, c.fields);
    }
    // Lines the reader leaves out are named with the book and the line.
    EXPECT_EQ(Convert("alias a a@x\r\nnote b <first:B>\r\ngarbage\r\n").errors,
              "nndbase.txt: line 2: the note line for \"b\" is not directly below the alias line of that nickname and "
              "was left out; nndbase.txt: line 3: the line is neither an alias nor a note line and was left out; ");
}

TEST(EudoraImport, ShippedBooksAndMutations) {
    for (const char* name : {"nndbase", "book-lf", "book-mac-cr"}) {
        TEudoraToContacts importer;
        importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportEudora.xml")));
        importer.SetCodePage(1252);
        importer.ImportFile(TestDataPath(QStringLiteral("eudora/%1.txt").arg(name)));
        // The error text is compared along with the XML, so a line newly left out shows up even if
        // the contacts stay the same.
        ExpectGolden(importer.ContactsNode.ToString(true) + "\nErrors: " + importer.ErrorText + "\n",
                     kImportData + "eudora/" + name + ".xml");
    }
    // A single importer takes the mutated inputs one after another; the lambda holds it by
    // reference.
    TEudoraToContacts importer;
    importer.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportEudora.xml")));
    FuzzImporter("eudora", ".txt", 20261217u, importer, [&](const QByteArray& bytes) { importer.ImportBytes(bytes, "f.txt"); });
}

// A template the user cut down keeps what it has; what it has no field for
// goes where the shipped template puts it.
TEST(EudoraImport, WhatTheTemplateLacksGoesWhereTheShippedOnePutsIt) {
    TEudoraToContacts importer;
    // Only the address has a field here, so phone, fax and title depend on the shipped template
    // set next.
    importer.SetTemplate(PropertyTemplate({"Email1Address"}));
    importer.SetShippedTemplate(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportEudora.xml")));
    importer.ImportBytes("alias jo jo@x\r\nnote jo <phone:555 1234><fax:555 9><title:Clerk>\r\n", "nndbase.txt");
    // The address fills the template's own S/ field. The others become labelled fields: <phone:555
    // 1234> gives "Home/Phone=555 1234".
    EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)),
              (QStringList{"S/Email1Address=jo@x", "Home/Phone=555 1234", "Home/Fax=555 9", "Work/Job title=Clerk"}));
}

TEST_F(DatabaseTest, EudoraBooksReachTheBookOneAfterTheOther) {
    // The path in the middle does not exist. Its failure is reported in ErrorText and must not
    // keep the third file from being read, hence two files read out of three.
    const TFileImportResult result = ImportEudoraFiles(
        {TestDataPath("eudora/nndbase.txt"), "/nonexistent/book.txt", TestDataPath("eudora/book-lf.txt")}, BookContext(gdm.get()));
    EXPECT_EQ(result.FilesRead, 2);
    EXPECT_TRUE(result.ErrorText.contains("book.txt: Cannot open the file")) << result.ErrorText.toStdString();
    // Each converted contact must have received an id in the database.
    EXPECT_EQ(result.Outcome.AddedIds.size(), result.Contacts);
    EXPECT_GT(result.Contacts, 3);
    // The nickname is stored as FullName, the name tags as GivenName and Surname. OpenRead has to
    // come first, as it fills the QryRead the checks read from.
    gdm->OpenRead("select GivenName, Surname, Notes from People where FullName='john'");
    EXPECT_EQ(gdm->QryRead->FieldByName("Surname").AsString(), "Smith");
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "Met at the fair\r\n");
}

}  // namespace
