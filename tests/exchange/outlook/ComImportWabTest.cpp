/*
 * Checks how entries of a Windows Address Book become contacts, using entries made in memory
 * instead of a real book. WabEmailOrder, which puts a contact's addresses in order, is tested
 * alone; the other tests hand entries to TWabToContacts through an IWabSource. Texts of an entry
 * are raw bytes, so the importer needs the code page as well as the template before ImportFromWab.
 * The result is read from ContactsNode, with FieldsOf listing the first contact's fields.
 */
#include "outlook/ComImportWab.h"

#include "StandardImportTemplate.h"
#include "base/Exceptions.h"
#include <gtest/gtest.h>

namespace {

TWabEntry Entry(const QByteArray& name) {
    TWabEntry e;
    e.DisplayName = name;
    return e;
}

// The values of the fields of the first contact.
QStringList FieldsOf(const TXToContacts& importer) {
    // Sections are walked in order but their names are left out, so an expected line reads
    // "Gender=Male".
    QStringList out;
    const TXmlNode contact = importer.ContactsNode.FirstChild("Contact");
    for (const TXmlNode& s : contact.FirstChild("Sections").Children("Section"))
        for (const TXmlNode& f : s.FirstChild("Fields").Children("Field"))
            out << f.Attribute("Name") + "=" + f.Attribute("Value");
    return out;
}

}  // namespace

TEST(WabImport, EmailOrderAndDuplicates) {
    struct Case {
        const char* name;
        QByteArray primary;
        QList<QByteArray> all;
        QList<QByteArray> expected;
    };
    // The primary address comes first and the others follow sorted: z, m, a with m as the primary
    // give m, a, z. A list of a single address is ignored in favour of the primary. Addresses that
    // differ only in case count as one, and the first of them in the list stays, so B and b leave
    // B.
    const Case cases[] = {
        {"primary in the middle of three", "m@x.com", {"z@x.com", "m@x.com", "a@x.com"},
         {"m@x.com", "a@x.com", "z@x.com"}},
        {"one address listed: only the primary", "p@x.com", {"q@x.com"}, {"p@x.com"}},
        {"two differing only in case, neither primary", "p@x.com", {"B@x.com", "b@x.com", "p@x.com"},
         {"p@x.com", "B@x.com"}},
        {"the primary in another case is not added twice", "b@x.com", {"B@x.com", "c@x.com"}, {"b@x.com", "c@x.com"}},
        {"no addresses", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WabEmailOrder(c.primary, c.all), c.expected);
    }
}

TEST(WabImport, EntriesBecomePersonsThroughTheTemplate) {
    // The byte FC is ü in this code page and would not be valid UTF-8. The escape ends before the
    // r because r is no hexadecimal digit.
    TWabEntry e = Entry("J\xFCrgen Roe");   // windows-1252
    e.GivenName = "J\xFCrgen";
    e.Surname = "Roe";
    e.NamePrefix = "Dr";
    e.CompanyName = "Acme";
    e.BusinessTelephoneNumber = "555";
    e.Comment = {"line one", "line two"};
    e.EmailAddress = "m@x.com";
    e.EmailAddresses = {"z@x.com", "m@x.com", "a@x.com"};
    e.Birthday = QDate(1899, 12, 30).daysTo(QDate(1970, 5, 23));
    e.ChildrenNames = {"Mary \"Ann\" Roe", "Tom"};
    e.HomeAddressStreet = {"12 Main St", "Suite 4"};
    e.Gender = 2;
    e.Title = "Boss";
    e.HomeAddressStateOrProvince = "NY";
    // The second entry has no name at all and still has to give a contact, where the Outlook
    // import skips such an item.
    TFixtureWabSource source({e, Entry("")});
    TWabToContacts importer(source);
    importer.SetCodePage(1252);
    // Fields follow the order of this list. All addresses go out under Email1Address, and
    // Email2Address adds none. CompanyName and BusinessTelephoneNumber are filled in the entry but
    // give no field.
    importer.SetTemplate(TemplateOf({"CompanyName", "BusinessTelephoneNumber", "Email1Address", "Birthday",
                                     "Anniversary", "Children", "HomeAddressStreet", "Gender", "JobTitle",
                                     "HomeAddressState", "Email2Address", "Photo"}));
    importer.ImportFromWab();
    const QVector<TXmlNode> contacts = importer.ContactsNode.Children("Contact");
    ASSERT_EQ(contacts.size(), 2);   // every entry gives a contact, a nameless one too
    EXPECT_EQ(contacts[0].Attribute("Name"), QString::fromUtf8("Jürgen Roe"));
    EXPECT_EQ(contacts[0].Attribute("IsCompany"), "0");
    EXPECT_EQ(contacts[0].Attribute("GivenName"), QString::fromUtf8("Jürgen"));
    EXPECT_EQ(contacts[0].Attribute("Title"), "Dr");
    // Each line of the comment ends in CR LF, the last one too.
    EXPECT_EQ(contacts[0].FirstChild("Notes").Text(), "line one\r\nline two\r\n");
    EXPECT_TRUE(contacts[0].FirstChild("Categories").IsNull());
    EXPECT_EQ(FieldsOf(importer),
              (QStringList{"Email1Address=m@x.com", "Email1Address=a@x.com", "Email1Address=z@x.com",
                           "Birthday=1970-05-23", "Children=Mary Ann Roe,Tom", "HomeAddressStreet=12 Main St,Suite 4",
                           "Gender=Male", "JobTitle=Boss", "HomeAddressState=NY"}));
    EXPECT_EQ(contacts[1].Attribute("Name"), "");
    // Without a comment there is no Notes element, rather than an empty one.
    EXPECT_TRUE(contacts[1].FirstChild("Notes").IsNull());
}

TEST(WabImport, AnEmptyBookAndAnInvalidTemplate) {
    TFixtureWabSource empty({});
    TWabToContacts importer(empty);
    importer.SetTemplate(TemplateOf({"Email1Address"}));
    importer.ImportFromWab();
    ASSERT_FALSE(importer.ContactsNode.IsNull());
    EXPECT_TRUE(importer.ContactsNode.Children().isEmpty());

    // A source that remembers whether it was opened, so that the test can tell when the template
    // is checked.
    struct Refusing : IWabSource {
        bool opened = false;
        QList<TWabEntry> Open() override {
            opened = true;
            return {};
        }
    } refusing;
    TWabToContacts bad(refusing);
    bad.SetTemplate(std::make_shared<TXmlDocument>(TXmlDocument::Parse("<Other/>")));
    // SetTemplate accepts the wrong root element, and the error comes from the import, before the
    // address book is opened.
    EXPECT_THROW(bad.ImportFromWab(), EAppError);
    EXPECT_FALSE(refusing.opened);
}
