#include "ldif/ComImportLDIF.h"

#include "ImportTestSupport.h"
#include "ReaderTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

namespace {

// A mapping with the six name elements as given and one section "S" with the fields given.
std::shared_ptr<TXmlDocument> Mapping(const QString& fullName, const QString& given = "givenName",
                                      const QString& sur = "sn", const QString& fields = "<Field Name='Mail' Value='mail'/>",
                                      const QString& notes = "description") {
    return std::make_shared<TXmlDocument>(TXmlDocument::Parse(
        "<M><FullName>" + fullName + "</FullName><GivenName>" + given + "</GivenName><MidName/><SurName>" + sur +
        "</SurName><Title/><Notes>" + notes + "</Notes><Sections><Section Name='S'><Fields>" + fields +
        "</Fields><Notes>info</Notes></Section></Sections></M>"));
}

TNameParts SplitThree(const QString& name) {
    const QStringList words = name.split(' ');
    TNameParts parts;
    parts.GivenName = words.value(0);
    parts.Surname = words.size() > 1 ? words.last() : QString();
    parts.MidName = words.size() > 2 ? words.mid(1, words.size() - 2).join(' ') : QString();
    return parts;
}

TEST(LdifImport, ValuesOfEntryLines) {
    struct Case {
        const char* name;
        QByteArray entry;
        QString head;
        QStringList fields;
    };
    const QByteArray longName = QByteArray(1999, 'a') + "\xC3\xA9" + "tail";   // é across position 2000
    const Case cases[] = {
        {"plain value", "dn: cn=x\ncn: John\n", "John|0|John|John||", {}},
        {"no blank after the colon", "dn: cn=x\ncn:John\n", "John|0|John|John||", {}},
        {"Base64 value", "dn: cn=x\ncn:: Sm9obg==\n", "John|0|John|John||", {}},
        {"a folded value is joined", "dn: cn=x\ncn: Jo\n hn Smith\nsn: Sm\n ith\n", "John Smith|0||Smith||", {}},
        {"dn fallback without the mapped attribute", "dn: cn=John Smith,o=Sales\nsn: Smith\n",
         "cn=John Smith,o=Sales|0||Smith||", {}},
        {"a field takes every value of its attribute", "dn: cn=x\ncn: A\nmail: a@x\nmail: b@x\n", "A|0|A|A||",
         {"S/Mail=a@x", "S/Mail=b@x"}},
        {"names are matched without their letter case; a name's further values are kept",
         "dn: cn=x\nCN: Upper\ncn: lower\nMAIL: m@x\n", "Upper|0|Upper|Upper||", {"S/Mail=m@x", "More/cn=lower"}},
        {"section notes", "dn: cn=x\ncn: N\ninfo: left < right & up\n", "N|0|N|N||", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLDIFToContacts importer(Mapping("cn"));
        EXPECT_EQ(importer.ImportBytes(c.entry, "t.ldif"), 1);
        const QList<TXmlNode> contacts = ContactElements(importer);
        ASSERT_EQ(contacts.size(), 1);
        EXPECT_EQ(HeadOf(contacts[0]), c.head);
        EXPECT_EQ(FieldsOfContact(contacts[0]), c.fields);
        EXPECT_EQ(importer.ErrorText, "");
    }
    TLDIFToContacts importer(Mapping("cn"));
    importer.ImportBytes("dn: cn=x\ncn: N\ninfo: left < right & up\n", "t.ldif");
    EXPECT_EQ(ContactElements(importer)[0].FirstChild("Sections").FirstChild("Section").FirstChild("Notes").Text(),
              "left < right & up");
    // Notes of any length arrive whole.
    TLDIFToContacts whole(Mapping("cn"));
    whole.ImportBytes("dn: cn=x\ncn: N\ndescription: " + longName + "\n", "t.ldif");
    EXPECT_EQ(NotesOfContact(ContactElements(whole)[0]), QString(1999, 'a') + QString::fromUtf8("étail"));
    // A name longer than the book takes is cut to it, and says so.
    TLDIFToContacts cut(Mapping("cn"));
    cut.ImportBytes("dn: cn=x\ncn: " + QByteArray(300, 'n') + "\n", "t.ldif");
    EXPECT_EQ(HeadOf(ContactElements(cut)[0]), QString(250, 'n') + "|0|" + QString(100, 'n') + "|" + QString(100, 'n') + "||");
    EXPECT_EQ(cut.ErrorText.toStdString(), "t.ldif: line 1: the name \"" + std::string(60, 'n') +
                                               "\u2026\" was cut to 250 characters; t.ldif: line 1: the given name was cut to "
                                               "100 characters; t.ldif: line 1: the surname was cut to 100 characters; ");
}

// A mailing list (groupOfNames) is no person: it becomes a category of its
// members, found by their dn or the mail in it, before or after the list.
TEST(LdifImport, MailingListsBecomeCategoriesOfTheirMembers) {
    TLDIFToContacts importer(Mapping("cn"));
    const QByteArray ldif = "dn: cn=Friends\nobjectclass: top\nobjectclass: groupOfNames\ncn: Friends\n"
                            "member: cn=Ann Lee,mail=ann@example.org\nmember: CN=Bob Roe, mail=bob@example.org\n"
                            "member: cn=Gone,mail=gone@example.org\n\n"
                            "dn: cn=Ann Lee,mail=ann@example.org\ncn: Ann Lee\nmail: ann@example.org\n\n"
                            "dn: cn=Bob Roe,mail=bob@example.org\ncn: Bob Roe\n\n"
                            "dn: mail=cy@example.org\ncn: Cy\nmail: cy@example.org\n\n"
                            "dn: cn=A/B\nobjectClass: GroupOfNames\ncn: A/B\nmember: cn=Cy,mail=cy@example.org\n\n"
                            "dn: cn=Empty\nobjectclass: groupOfNames\ncn: Empty\n";
    EXPECT_EQ(importer.ImportBytes(ldif, "t.ldif"), 3);
    QStringList categories;
    for (const TXmlNode& c : ContactElements(importer)) {
        QStringList names;
        for (const TXmlNode& category : c.FirstChild("Categories").Children("Category")) names << category.Attribute("Name");
        categories << c.Attribute("Name") + ":" + names.join(',');
        // Categories stand before Sections.
        EXPECT_TRUE(c.FirstChild("Categories").IsNull() || c.FirstChild("Categories").NextElement().Name() == "Sections");
    }
    EXPECT_EQ(categories, (QStringList{"Ann Lee:Friends", "Bob Roe:Friends", "Cy:\"A/B\""}));
    EXPECT_EQ(importer.ErrorText.toStdString(),
              "t.ldif: line 1: the member \"cn=Gone,mail=gone@example.org\" of the list \"Friends\" is not in the file; "
              "t.ldif: line 25: the list \"Empty\" has no member in the file; no category was made for it; ");
}

// Every value of an entry goes somewhere: what the mapping has no place for
// is kept in "More" under its attribute's name, a labeled URI is a web page
// under its label, and the writers' own bookkeeping is named once.
TEST(LdifImport, AttributesWithoutAPlaceAreKeptOrNamed) {
    struct Case {
        const char* name;
        QByteArray entry;
        QStringList fields;
    };
    const Case cases[] = {
        {"an attribute of a phone's export", "dn: cn=x\ncn: A\nworkPhone: 555 0101\n", {"More/workPhone=555 0101"}},
        {"a labeled URI with and without its label",
         "dn: cn=x\ncn: A\nlabeledURI: http://example.org Our club\nlabeledURI: https://a.example\n",
         {"Internet/Our club=http://example.org", "Internet/Web page=https://a.example"}},
        {"an option stays in the name", "dn: cn=x\ncn: A\ncn;lang-de: Anna\n", {"More/cn;lang-de=Anna"}},
        {"empty values and the entry's frame keep nothing", "dn: cn=x\nobjectclass: top\ncn: A\nmail: \nfoo:\n", {}},
        {"bookkeeping is not kept", "dn: cn=x\ncn: A\nmodifytimestamp: 0Z\nluid: 0002\nmozillaUseHtmlMail: TRUE\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLDIFToContacts importer(Mapping("cn"));
        EXPECT_EQ(importer.ImportBytes(c.entry, "t.ldif"), 1);
        EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)), c.fields);
        EXPECT_EQ(importer.ErrorText, "");
    }
    TLDIFToContacts importer(Mapping("cn"));
    importer.ImportBytes("dn: cn=x\ncn: A\nworkPhone: 1\nluid: 1\n\ndn: cn=y\ncn: B\nuid: b\nLUID: 2\n"
                         "mozillaUseHtmlMail: FALSE\n", "t.ldif");
    EXPECT_EQ(importer.SummaryNotes,
              (QStringList{"2 value(s) without a place of their own were kept in section \"More\".",
                           "Left out as the writing programs' own bookkeeping: luid, mozillaUseHtmlMail."}));
    // The shipped mapping gives a phone's work phone its place.
    TLDIFToContacts shipped(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml");
    shipped.ImportBytes("dn: cn=x\ncn: A\nworkPhone: 555 0101\n", "t.ldif");
    EXPECT_EQ(FieldsOfContact(ContactElements(shipped).value(0)), QStringList{"Work/Phone=555 0101"});
}

// A mailing list's own values (its description, nickname, address) are kept
// by a company of its name beside the category of its members.
TEST(LdifImport, AMailingListsOwnValuesAreKeptByACompanyOfItsName) {
    TScriptedPrompter prompter;
    TLDIFToContacts importer(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml");
    importer.SetNameSplitter(SplitThree);
    const QByteArray ldif = "dn: cn=Ann Lee,mail=ann@example.org\ncn: Ann Lee\nmail: ann@example.org\n\n"
                            "dn: cn=Choir\nobjectclass: groupOfNames\ncn: Choir\nmozillaNickname: singers\n"
                            "description: Tuesdays at eight\nmember: cn=Ann Lee,mail=ann@example.org\n\n"
                            "dn: cn=Plain\nobjectclass: groupOfNames\ncn: Plain\nmember: cn=Ann Lee,mail=ann@example.org\n";
    EXPECT_EQ(importer.ImportBytes(ldif, "t.ldif"), 2);
    const QList<TXmlNode> contacts = ContactElements(importer);
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(HeadOf(contacts[1]), "Choir|1||||");
    EXPECT_EQ(NotesOfContact(contacts[1]), "Tuesdays at eight");
    EXPECT_EQ(FieldsOfContact(contacts[1]), QStringList{"Personal/Nickname=singers"});
    EXPECT_EQ(importer.SummaryNotes,
              QStringList{"1 mailing list(s) kept their own values in a company of their name: \"Choir\"."});
    EXPECT_EQ(importer.ErrorText, "");
}

TEST(LdifImport, NamePartsEntriesAndFailures) {
    TScriptedPrompter prompter;
    // Neither given name nor surname mapped: the name is split.
    TLDIFToContacts split(Mapping("cn", "", ""));
    split.SetNameSplitter(SplitThree);
    split.ImportBytes("dn: cn=x\ncn: John Paul Smith\n", "t.ldif");
    EXPECT_EQ(HeadOf(ContactElements(split)[0]), "John Paul Smith|0|John|Smith|Paul|");

    // Mapped, but the entry has its name alone (as phones write it): split
    // the same way, not the whole name as both parts; without a splitter
    // both parts keep the whole name.
    TLDIFToContacts nameOnly(Mapping("cn"));
    nameOnly.SetNameSplitter(SplitThree);
    nameOnly.ImportBytes("dn: cn=x\ncn: Per Ek\n\ndn: cn=y\ncn: Ann\ngivenName: Ann\n", "t.ldif");
    EXPECT_EQ(HeadOf(ContactElements(nameOnly)[0]), "Per Ek|0|Per|Ek||");
    EXPECT_EQ(HeadOf(ContactElements(nameOnly)[1]), "Ann|0|Ann|||");
    TLDIFToContacts unsplit(Mapping("cn"));
    unsplit.ImportBytes("dn: cn=x\ncn: Per Ek\n", "t.ldif");
    EXPECT_EQ(HeadOf(ContactElements(unsplit)[0]), "Per Ek|0|Per Ek|Per Ek||");

    // Runs of empty lines, a last one-line dn entry, a version line and a nameless entry.
    TLDIFToContacts entries(Mapping("cn"));
    EXPECT_EQ(entries.ImportBytes("version: 1\n\n\ndn: cn=a\ncn: A\n\n\n\ndn: cn=b\ncn: B\n\n\n\ndn: cn=c", "t.ldif"), 3);
    EXPECT_EQ(Mapped(ContactElements(entries), [](const TXmlNode& c) { return c.Attribute("Name"); }),
              (QStringList{"A", "B", "cn=c"}));
    TLDIFToContacts nameless(Mapping("cn"));
    EXPECT_EQ(nameless.ImportBytes("objectclass: top\n\ndn: cn=a\ncn: A\n", "t.ldif"), 2);
    EXPECT_EQ(nameless.ErrorText, "No name at line 1 (t.ldif); ");
    EXPECT_EQ(ContactElements(nameless).size(), 1);

    // A Base64 value that is no UTF-8 fails its entry, which is left out
    // whole; the user is asked whether to quit (No goes on, Yes stops).
    const QByteArray bad = "dn: cn=a\ncn: Bad\nmail:: Yf9AeA==\n\ndn: cn=b\ncn: Good\n\ndn: cn=c\ncn: C\nmail:: /g==\n\ndn: cn=d\ncn: D\n";
    prompter.Buttons.clear();
    prompter.Buttons << mrNo << mrYes;
    TLDIFToContacts failing(Mapping("cn"));
    EXPECT_EQ(failing.ImportBytes(bad, "t.ldif"), 1);
    EXPECT_EQ(Mapped(ContactElements(failing), [](const TXmlNode& c) { return c.Attribute("Name"); }), QStringList{"Good"});
    EXPECT_EQ(failing.ErrorText, "t.ldif: line 1: Other Errors: EAppError--The value of mail on line 3 is not UTF-8 text; "
                                 "t.ldif: line 8: Other Errors: EAppError--The value of mail on line 10 is not UTF-8 text; ");
    EXPECT_EQ(prompter.Messages, (QStringList{"Do you want to quit importing?", "Do you want to quit importing?"}));

    // A mapping without one of the six elements fails every entry.
    prompter.Buttons.clear();
    prompter.Buttons << mrNo;
    TLDIFToContacts incomplete(std::make_shared<TXmlDocument>(TXmlDocument::Parse("<M><FullName>cn</FullName></M>")));
    EXPECT_EQ(incomplete.ImportBytes("dn: cn=a\ncn: A\n", "t.ldif"), 0);
    EXPECT_EQ(incomplete.ErrorText, "t.ldif: line 1: Other Errors: EAppError--The LDIF mapping has no GivenName element; ");
}

// A date kept in three attributes (Thunderbird's birthyear, birthmonth and
// birthday) as the book keeps dates; one that gives no day is noted.
TEST(LdifImport, DatesFromThreeAttributes) {
    struct Case {
        const char* name;
        QByteArray lines;
        QStringList fields;
        QString errors = {};
    };
    const Case cases[] = {
        {"year, month and day", "birthyear: 1985\nbirthmonth: 7\nbirthday: 4\n", {"S/Birthday=1985-07-04"}},
        {"written with leading zeros", "birthyear: 1985\nbirthmonth: 07\nbirthday: 04\n", {"S/Birthday=1985-07-04"}},
        {"without a year: month and day", "birthmonth: 12\nbirthday: 24\n", {"S/Birthday=12-24"}},
        {"29 February without a year", "birthmonth: 2\nbirthday: 29\n", {"S/Birthday=02-29"}},
        {"none of them: no field", "", {}},
        {"a day that does not exist", "birthyear: 1985\nbirthmonth: 2\nbirthday: 30\n", {},
         "t.ldif: line 1: the date of the field \"Birthday\" (year \"1985\", month \"2\", day \"30\") could not be read; "},
        {"a year alone", "birthyear: 1985\n", {},
         "t.ldif: line 1: the date of the field \"Birthday\" (year \"1985\", month \"\", day \"\") could not be read; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLDIFToContacts importer(Mapping("cn", "givenName", "sn",
                                         "<Field Name='Birthday' Year='birthyear' Month='birthmonth' Day='birthday'/>"));
        EXPECT_EQ(importer.ImportBytes("dn: cn=x\ncn: X\n" + c.lines, "t.ldif"), 1);
        EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)), c.fields);
        EXPECT_EQ(importer.ErrorText.toStdString(), c.errors.toStdString());
    }
}

// Thunderbird writes the company as company beside o: either gives the
// company, and both together give it once.
TEST(LdifImport, TheCompanyFromEitherAttribute) {
    struct Case {
        QByteArray lines;
        QStringList fields;
    } cases[] = {
        {"o: Acme\ncompany: Acme\n", {"Work/Company=Acme"}},
        {"company: Acme\n", {"Work/Company=Acme"}},
        {"o: Acme\n", {"Work/Company=Acme"}},
    };
    for (const Case& c : cases) {
        TLDIFToContacts importer(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml");
        importer.ImportBytes("dn: cn=x\ncn: X\n" + c.lines, "t.ldif");
        EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)), c.fields) << c.lines.toStdString();
    }
}

// A mapping the user cut down keeps what it has; a field of the shipped
// mapping whose attributes it names nowhere is read too, where the shipped
// one puts it. An attribute the mapping names, in a field of its own, is
// read there only.
TEST(LdifImport, WhatTheMappingLacksGoesWhereTheShippedOnePutsIt) {
    TLDIFToContacts importer(Mapping("cn", "givenName", "sn", "<Field Name='Mail' Value='mail'/><Field Name='Tel' Value='homePhone'/>"));
    importer.SetShippedMapping(std::make_shared<TXmlDocument>(TXmlDocument::ParseFile(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml")));
    importer.ImportBytes("dn: cn=Jo\ncn: Jo\nmail: jo@x\nhomePhone: 555\nmobile: 0170\no: Acme\nbirthyear: 1980\nbirthmonth: 5\n"
                         "birthday: 17\ndescription: hi\n",
                         "t.ldif");
    EXPECT_EQ(FieldsOfContact(ContactElements(importer).value(0)),
              (QStringList{"S/Mail=jo@x", "S/Tel=555", "Personal/Mobile=0170", "Personal/Birthday=1980-05-17",
                           "Work/Company=Acme"}));
    EXPECT_EQ(importer.ErrorText, "");
}

TEST(LdifImport, MailProgramExportThroughTheShippedMapping) {
    for (const char* name : {"thunderbird-export", "thunderbird-v115-birthdays", "directory-rfc2849", "malformed"}) {
        TScriptedPrompter prompter;
        TLDIFToContacts importer(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml");
        importer.SetNameSplitter(SplitThree);
        importer.ImportFile(TestDataPath(QStringLiteral("ldif/%1.ldif").arg(name)));
        ExpectGolden(importer.ContactsNode.ToString(true) + "\nErrors: " + importer.ErrorText + "\n",
                     kImportData + "ldif/" + name + ".xml");
    }
}

TEST(LdifImport, MutatedFixturesNeverCrash) {
    TScriptedPrompter prompter;
    TLDIFToContacts importer(kShippedTemplates + "/ImportNetscapeMozillaThunderbird.xml");
    importer.SetNameSplitter(SplitThree);
    FuzzImporter("ldif", ".ldif", 20261216u, importer, [&](const QByteArray& bytes) { importer.ImportBytes(bytes, "f.ldif"); });
}

TEST_F(DatabaseTest, LdifFileReachesTheBook) {
    TScriptedPrompter prompter;
    const TFileImportContext context = BookContext(gdm.get());
    const TFileImportResult result = ImportLdifFile(TestDataPath("ldif/thunderbird-export.ldif"), {}, context);
    EXPECT_EQ(result.FilesRead, 1);
    // Two persons; the mailing list is their category, not a third person.
    ASSERT_EQ(result.Outcome.AddedIds.size(), 2);
    for (const qint64 id : result.Outcome.AddedIds) {
        gdm->OpenRead("select c.Name from PeopleCategory pc join Categories c on c.Id = pc.CategoryId where pc.ContactId=?", {id});
        ASSERT_EQ(gdm->QryRead->RecordCount(), 1);
        EXPECT_EQ(gdm->QryRead->FieldByName("Name").AsString(), "Mailing List");
    }
    QStringList fields;
    for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(result.Outcome.AddedIds[1])))
        for (const TFieldRecord& f : s.Fields) fields << s.Name + '/' + f.Name + '=' + f.Value;
    EXPECT_EQ(fields, QStringList{"Personal/Email=zoe@example.com"});
    gdm->OpenRead("select FullName, GivenName, Surname from People where Id=?", {result.Outcome.AddedIds[1]});
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), QString::fromUtf8("Zoë Ünal"));
    EXPECT_EQ(gdm->QryRead->FieldByName("Surname").AsString(), QString::fromUtf8("Ünal"));
    const TFileImportResult missing = ImportLdifFile("/nonexistent/x.ldif", {}, context);
    EXPECT_EQ(missing.FilesRead, 0);
    EXPECT_TRUE(missing.ErrorText.startsWith("x.ldif: Cannot open the file")) << missing.ErrorText.toStdString();
}

}  // namespace
