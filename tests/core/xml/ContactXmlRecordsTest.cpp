// A Contact element read into a plain record, without a database.
#include "xml/ContactXmlRecords.h"

#include <gtest/gtest.h>

// One element with a part of each kind, including elements of unexpected names, whose entries must
// be kept and marked rather than dropped. The blanks around the 0 in IsCompany must not keep it
// from being read as a number.
TEST(ContactXmlRecords, AnElementBecomesARecordWithWhatTheWritesNeed) {
    const TXmlDocument doc = TXmlDocument::Parse(QStringLiteral(R"(
<Contact Name="Ann Lee" IsCompany=" 0 " GivenName="Ann" Surname="Lee">
  <Sections>
    <Section Name="Home"><Notes/><Fields>
      <Field Name="Phone" Value="555"/>
      <Field Name="Photo" Value="old.png" Encoding="BASE64" FileType="image=png">UE5H</Field>
      <Other Name="Odd" Value="1"/>
    </Fields></Section>
    <Extra Name="Elsewhere"/>
  </Sections>
  <Categories><Category Name="Friends/"/><Group Name="Club/"/></Categories>
  <Contacts><Contact Name="Bob" Relat="brother" Surname="Lee"/></Contacts>
  <Companies><Company Name="Acme Ltd" Relat="works at"/></Companies>
  <MailMerge><Section>Home</Section></MailMerge>
</Contact>)"));
    const TContactRecord r = ReadContactRecord(doc.DocumentElement());
    EXPECT_EQ(r.FullName, "Ann Lee");
    EXPECT_FALSE(r.IsCompany);
    EXPECT_EQ(r.Surname, "Lee");
    EXPECT_FALSE(r.HasTitle);
    EXPECT_FALSE(r.HasNotes);
    EXPECT_EQ(r.CategoryPaths, (QStringList{"Friends/", "Club/"}));
    ASSERT_EQ(r.Sections.size(), 2);
    const TSectionRecord& home = r.Sections[0];
    EXPECT_TRUE(home.Standard);
    // An empty Notes element still counts as having notes, whereas the contact itself has no Notes
    // element and so answers false above.
    EXPECT_TRUE(home.HasNotes);
    EXPECT_TRUE(home.Notes.isEmpty());
    ASSERT_EQ(home.Fields.size(), 3);
    EXPECT_EQ(home.Fields[0].Value, "555");
    EXPECT_FALSE(home.Fields[0].Embedded);
    EXPECT_TRUE(home.Fields[1].Embedded);
    // For an embedded field the Value attribute stays the file name. The element's text goes to
    // EmbeddedData still encoded, so a caller has to decode it.
    EXPECT_EQ(home.Fields[1].Value, "old.png");
    EXPECT_EQ(home.Fields[1].EmbeddedData, "UE5H");
    EXPECT_EQ(home.Fields[1].EmbeddedType, "image=png");
    EXPECT_FALSE(home.Fields[2].Standard);
    // Extra sits where a Section is expected, so its entry is kept with Standard false, like the
    // field read from Other.
    EXPECT_FALSE(r.Sections[1].Standard);
    EXPECT_FALSE(r.Sections[1].HasNotes);
    ASSERT_EQ(r.LinkedPersons.size(), 1);
    EXPECT_EQ(r.LinkedPersons[0].Relationship, "brother");
    EXPECT_EQ(r.LinkedPersons[0].Surname, "Lee");
    ASSERT_EQ(r.LinkedCompanies.size(), 1);
    EXPECT_EQ(r.LinkedCompanies[0].Name, "Acme Ltd");
    EXPECT_TRUE(r.HasMailing);
    EXPECT_TRUE(r.MailingOrg.isEmpty());
    EXPECT_EQ(r.MailingSection, "Home");
}

TEST(ContactXmlRecords, KindTitleAndNotesAsTheFileGivesThem) {
    struct Case {
        const char* xml;
        bool isCompany, hasTitle, hasNotes;
    };
    // A number above zero makes a company (1 and 2), while -1 makes a person. An empty Title
    // attribute or an empty Notes element still sets its flag, because the flags record presence
    // and not content.
    const Case cases[] = {
        {R"(<Contact Name="A" IsCompany="1"/>)", true, false, false},
        {R"(<Contact Name="A" IsCompany="2" Title=""><Notes/></Contact>)", true, true, true},
        {R"(<Contact Name="A" IsCompany="-1" Title="Dr."/>)", false, true, false},
    };
    for (const Case& c : cases) {
        const TContactRecord r = ReadContactRecord(TXmlDocument::Parse(QString::fromLatin1(c.xml)).DocumentElement());
        EXPECT_EQ(r.IsCompany, c.isCompany) << c.xml;
        EXPECT_EQ(r.HasTitle, c.hasTitle) << c.xml;
        EXPECT_EQ(r.HasNotes, c.hasNotes) << c.xml;
    }
    // An IsCompany that is no whole number is refused with EAppError instead of being taken for a
    // person; the empty string is refused too.
    for (const char* kind : {"", "yes", "1.5"}) {
        const TXmlDocument doc = TXmlDocument::Parse(QStringLiteral("<Contact Name=\"A\" IsCompany=\"%1\"/>").arg(kind));
        EXPECT_THROW(ReadContactRecord(doc.DocumentElement()), EAppError) << kind;
    }
}
