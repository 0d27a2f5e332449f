/*
 * Checks the steps that bring foreign data into the import: a template is read into a mapping from
 * section and field names to standard fields, values are gathered into an XML list of contacts,
 * and bytes of a code page are turned into text. The mapping is filled through a reference and
 * keeps what was read before an error. The contact document has a state: StartContacts empties the
 * list, AddContact appends to it, and BeginSections picks the contact that later fields and notes
 * go to.
 */
#include "import/CodePage.h"
#include "import/ComImportX.h"

#include "base/Exceptions.h"
#include "settings/FieldVocabulary.h"

#include <gtest/gtest.h>

namespace {

// Writes a mapping as one line, such as Home[Email=N,City=M] Work[], so that order, duplicate
// sections and sections without fields all show in a single comparison.
QString Names(const TSectionsOfFieldAndEnum& mapping) {
    QStringList out;
    for (const TSectionOfFieldAndEnum& section : mapping) {
        QStringList fields;
        for (const TFieldNameAndEnum& field : section.Fields)
            fields << field.FieldName + '=' + QString::number(field.StandardField);
        out << section.SectionName + '[' + fields.join(',') + ']';
    }
    return out.join(' ');
}

TEST(StandardImportTemplate, ReadsSectionsAndFieldsOrRefuses) {
    // The numbers come from the vocabulary, so the cases do not depend on its numbering; 0 stands
    // for an unknown name, and the cases would prove nothing with it.
    const quint8 email = StandardFieldByName("Email1Address"), city = StandardFieldByName("HomeAddressCity");
    ASSERT_NE(email, 0);
    ASSERT_NE(city, 0);
    struct Case {
        const char* name;
        QString xml;
        QString mapping;   // as Names() writes it
        QString error;     // the start of the message raised; empty when none
    };
    const QString e = QString::number(email), c = QString::number(city);
    const Case cases[] = {
        {"root case", "<velmorastandardimport/>", "",
         "This XML template file is invalid. The root element must be VelmoraStandardImport."},
        {"no Sections gives an empty mapping", "<VelmoraStandardImport><Other/></VelmoraStandardImport>", "", ""},
        {"fields in order; empty, unknown and wrong-case values dropped",
         "<VelmoraStandardImport><Sections><Section Name='Home'><Fields>"
         "<Field Name='Email' Value='Email1Address'/><Field Name='X' Value=''/><Field Name='Y'/>"
         "<Field Name='Z' Value='email1address'/><Field Name='City' Value='HomeAddressCity'/>"
         "</Fields></Section></Sections></VelmoraStandardImport>",
         "Home[Email=" + e + ",City=" + c + "]", ""},
        {"duplicate section names give two entries",
         "<VelmoraStandardImport><Sections><Section Name='Home'><Fields><Field Name='Email' Value='Email1Address'/>"
         "</Fields></Section><Section Name='Home'><Fields><Field Name='Email' Value='Email1Address'/></Fields>"
         "</Section></Sections></VelmoraStandardImport>",
         "Home[Email=" + e + "] Home[Email=" + e + "]", ""},
        {"missing Fields names the section; earlier sections stay",
         "<VelmoraStandardImport><Sections><Section Name='Home'><Fields><Field Name='Email' Value='Email1Address'/>"
         "</Fields></Section><Section Name='Work'/></Sections></VelmoraStandardImport>",
         "Home[Email=" + e + "] Work[]", "EAppError~The section has no Fields element.: SectionName:Work Vl Field: Email"},
    };
    // Each case starts with an empty mapping, and the mapping is compared after a failure too. In
    // the last case Work[] is already there when its missing Fields element is found, and the
    // message still names Email, the last field read, which belongs to Home.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TSectionsOfFieldAndEnum mapping;
        const TXmlDocument doc = TXmlDocument::Parse(test.xml);
        QString error;
        try {
            ReadStandardImportTemplate(doc, mapping);
        } catch (const EAppError& failure) {
            error = failure.Message();
        }
        // Only the start of the message is compared. An empty start fits any message, so the next
        // check is the one that catches an error where none is due.
        if (!test.error.isEmpty()) { EXPECT_TRUE(error.startsWith(test.error)) << error.toStdString(); }
        EXPECT_EQ(test.error.isEmpty(), error.isEmpty());
        EXPECT_EQ(Names(mapping), test.mapping);
    }
}

// Fields and notes are addressed by section name alone; the document finds the section in the
// current contact or creates it at its first value.
TEST(ImportDocument, SectionsInOrderOfFirstValueWithMarkupKeptAsText) {
    TXToContacts doc;
    doc.StartContacts();
    // The name is given as plain text; the markup characters are escaped only when the document is
    // written. The false comes out as IsCompany="0".
    TXmlNode ann = doc.AddContact("Ann & <Lee>", false);
    ann.SetAttribute("GivenName", "Ann");
    // From here on fields go to this contact, until BeginSections is called with another one.
    doc.BeginSections(ann);
    doc.AddField("Work", "Phone", "");          // no value: no section yet
    doc.AddField("Home", "Email", "ann@example.org");
    // The first value for Work comes after Home already exists, so Work stands second although it
    // was named first.
    doc.AddField("Work", "Phone", "1 < 2 & 3");
    // A repeated field name adds a second Field element and does not replace the first value.
    doc.AddField("Home", "Email", "second@example.org");
    doc.AddSectionNotes("Home", "a < b & c");
    // More notes for the same section are joined to the earlier ones with a CR LF; the empty notes
    // below create no section.
    doc.AddSectionNotes("Home", "second");
    doc.AddSectionNotes("Empty", "");
    TXmlNode bob = doc.AddContact("Bob", false);
    doc.BeginSections(bob);
    doc.AddField("Home", "Email", "bob@example.org");   // a section of its own contact

    // The CR has to be written as a character reference: an XML parser turns a bare CR LF into a
    // single line feed, and the notes would come back changed.
    EXPECT_EQ(doc.ContactsNode.ToString(),
              "<Contacts>"
              "<Contact Name=\"Ann &amp; &lt;Lee&gt;\" IsCompany=\"0\" GivenName=\"Ann\"><Sections>"
              "<Section Name=\"Home\"><Fields><Field Name=\"Email\" Value=\"ann@example.org\"/>"
              "<Field Name=\"Email\" Value=\"second@example.org\"/></Fields>"
              "<Notes>a &lt; b &amp; c&#13;\nsecond</Notes></Section>"
              "<Section Name=\"Work\"><Fields><Field Name=\"Phone\" Value=\"1 &lt; 2 &amp; 3\"/></Fields></Section>"
              "</Sections></Contact>"
              "<Contact Name=\"Bob\" IsCompany=\"0\"><Sections><Section Name=\"Home\"><Fields>"
              "<Field Name=\"Email\" Value=\"bob@example.org\"/></Fields></Section></Sections></Contact>"
              "</Contacts>");
    // Read back, the notes are the text as given.
    const TXmlDocument reread = TXmlDocument::ParseBytes(doc.GetXmlDocument()->ToUtf8());
    // The first section of the first contact, which is Home, the only one with notes.
    const TXmlNode notes = reread.DocumentElement()
                               .FirstChild("Contacts").FirstChild("Contact").FirstChild("Sections")
                               .FirstChild("Section").FirstChild("Notes");
    EXPECT_EQ(notes.Text(), "a < b & c\r\nsecond");

    // A new run starts from an empty list.
    doc.StartContacts();
    // The two contacts from before are gone, so one document object can serve several runs.
    EXPECT_TRUE(doc.ContactsNode.Children().isEmpty());
}

// Decoding must undo what the encoder of the same page did, for text that the page can hold in
// full.
TEST(CodePageDecoder, RoundTripsWithTheEncoder) {
    struct Case {
        quint32 page;
        QString text;
    };
    // The euro sign, the dash and the curly quotes are in code page 1252 but not in Latin-1, so
    // decoding as Latin-1 would fail the first case.
    const Case cases[] = {
        {1252, QString::fromUtf8("Zoë Müller, Façade € – “quoted”")},
        {0, QString::fromUtf8("Ærøskøbing")},
        {1251, QString::fromUtf8("Иван Петров")},
        {1250, QString::fromUtf8("Łódź Žluťoučký")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        const TCodePageEncoder encoder(test.page);
        bool lossless = false;
        const QByteArray bytes = encoder.Encode(test.text, &lossless);
        // Fatal, because a character the encoder had to replace could not come back, and the
        // comparison below would then blame the decoder.
        ASSERT_TRUE(lossless);
        EXPECT_EQ(TCodePageDecoder(test.page).Decode(bytes), test.text);
    }
    // A byte the page leaves undefined reads as the replacement character; the rest is kept.
    EXPECT_EQ(TCodePageDecoder(1252).Decode("a\x81" "b"), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
    // A page number that is not known falls back to 1252, and CodePage() reports the page really
    // used.
    EXPECT_EQ(TCodePageDecoder(999999).CodePage(), 1252u);
}

}  // namespace
