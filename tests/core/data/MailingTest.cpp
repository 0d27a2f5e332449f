/*
 * Checks how the postal address of a contact is found: which sections and linked companies can
 * supply it, which one is chosen, and how its fields become address parts. SetUp first widens the
 * set of fields marked "map" in the vocabulary, then the tests call the store behind
 * gdm->Mailing() on fixture contacts and compare the return value with the output arguments.
 * Several outputs start with stale content, so a call that fails to reset them is noticed. Id 999
 * plays the contact that does not exist.
 */
#include "TestDatabase.h"

namespace {

class MailingTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // These three are already in the fixture's vocabulary, so they are updated; a second
        // insert of the same name would break the unique key.
        gdm->ExecScript("update PredefinedFields set FieldAction='map' where FieldName in ('City', 'Zip', 'Country')");
        // Shares the type "street" with the field Street, so one section can hold several street
        // lines that have to be joined.
        gdm->ExecScript(
            "insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Street 2', 'street', 'map')");
        gdm->ExecScript("insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Ext', 'extadr', 'map')");
        gdm->ExecScript("insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Geo', 'geo', 'map')");
        gdm->ExecScript("insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Pin', 'pin', 'map')");
    }
    // Adds one contact field directly by SQL. The value is decoded as UTF-8, and orderNo places
    // the field among those the section already has.
    void AddField(qint64 contact, qint64 section, const char* name, const char* value, int orderNo) {
        gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                     {contact, section, QString(name), QString::fromUtf8(value), orderNo});
    }
};

std::string Joined(const QStringList& list) { return list.join(u'|').toStdString(); }

} // namespace

TEST_F(MailingTest, SourcesAreSectionsThenLinkedCompanies) {
    int sectionCount = -1;
    // The count separates the two kinds of source: the first sectionCount entries are section
    // names, the rest are companies written as id=name.
    EXPECT_EQ(Joined(gdm->Mailing().GetMailingSources(John, sectionCount)), "Home|Work|5=Acme Ltd");   // the linked person adds none
    EXPECT_EQ(sectionCount, 2);
    EXPECT_EQ(Joined(gdm->Mailing().GetMailingSources(999, sectionCount)), "");
    EXPECT_EQ(sectionCount, 0);
}

TEST_F(MailingTest, MailingChoice) {
    QString mailing = "x";
    qint64 org = -1;
    // True with an empty section name is a valid answer: Ann has chosen a company, and org holds
    // its id.
    EXPECT_TRUE(gdm->Mailing().GetMailing(Ann, mailing, org));
    EXPECT_TRUE(mailing.isEmpty());
    EXPECT_EQ(org, Acme);
    EXPECT_FALSE(gdm->Mailing().GetMailing(999, mailing, org));
    // For an unknown contact org keeps the value of the call before, so the return value has to be
    // checked first.
    EXPECT_EQ(org, Acme);
}

TEST_F(MailingTest, MailingFieldsFollowTheCompanyLink) {
    QStringList names, values;
    QString mailing, org = "stale";
    // Ann's own choice names no section, so the fields come from the section Acme has chosen,
    // Office. Here org receives the company's name, not its id.
    EXPECT_TRUE(gdm->Mailing().GetMailingFields(Ann, names, values, mailing, org));
    EXPECT_EQ(Joined(names), "Street|City|Zip|Country");
    EXPECT_EQ(Joined(values), "10 Industrial Road|Shelbyville|54321|USA");
    EXPECT_EQ(mailing.toStdString(), "Office");
    EXPECT_EQ(org.toStdString(), "Acme Ltd");

    names.clear();
    values.clear();
    EXPECT_TRUE(gdm->Mailing().GetMailingFields(John, names, values, mailing, org));
    EXPECT_EQ(Joined(values), "1 Main Street|Springfield|12345|USA");
    EXPECT_EQ(mailing.toStdString(), "Home");
    // John's address is his own, so the "Acme Ltd" left by the first call must be gone.
    EXPECT_TRUE(org.isEmpty());

    EXPECT_FALSE(gdm->Mailing().GetMailingFields(Zoe, names, values, mailing, org));   // nothing chosen
    EXPECT_TRUE(org.isEmpty());
    EXPECT_FALSE(gdm->Mailing().GetMailingFields(999, names, values, mailing, org));
}

TEST_F(MailingTest, MailingLinkChainThatLoopsStops) {
    // The first parameter is the target, the second the contact changed. Together the two updates
    // give Ann to Acme to Beta and back to Acme, a chain that never reaches a section.
    gdm->ExecSql("update People set MailingIsOrg=? where Id=?", {qint64(Beta), qint64(Acme)});
    gdm->ExecSql("update People set MailingIsOrg=? where Id=?", {qint64(Acme), qint64(Beta)});
    QStringList names, values;
    QString mailing, org;
    EXPECT_FALSE(gdm->Mailing().GetMailingFields(Ann, names, values, mailing, org));
    EXPECT_TRUE(names.isEmpty());
    // The shortest loop: a company that names itself.
    gdm->ExecSql("update People set MailingIsOrg=? where Id=?", {qint64(Acme), qint64(Acme)});
    EXPECT_FALSE(gdm->Mailing().GetMailingFields(Acme, names, values, mailing, org));
}

TEST_F(MailingTest, MapFieldsOfSectionAppend) {
    QStringList names{"kept"}, values{"kept"};
    // Found fields are added behind what the lists already hold, so a caller who wants only this
    // section must clear them first.
    EXPECT_TRUE(gdm->Mailing().GetMapFieldsOfSection(John, "Home", names, values));
    EXPECT_EQ(Joined(names), "kept|Street|City|Zip|Country");
    EXPECT_FALSE(gdm->Mailing().GetMapFieldsOfSection(John, "Work", names, values));
    // The quotes are part of the name looked for, so no section matches and nothing is appended:
    // the size stays at 1 + 4 = 5.
    EXPECT_FALSE(gdm->Mailing().GetMapFieldsOfSection(John, "Home' or '1'='1", names, values));
    EXPECT_EQ(names.size(), 5);
}

TEST_F(MailingTest, AddressPartsInEachOrder) {
    AddField(John, 1, "Street 2", "Apt 4", 8);
    AddField(John, 1, "Street 2", "", 9);   // an empty line adds no comma
    AddField(John, 1, "Ext", "", 10);
    AddField(John, 1, "Geo", "1.5,2.5", 11);
    AddField(John, 1, "Pin", "ignored", 12);
    const struct {
        int order;
        // In these cases an odd order reverses the street lines and an even one keeps them: 2
        // gives the same text as 0, while 3 and 7 give the same as 1.
        const char* street;
    } cases[] = {{0, "1 Main Street, Apt 4"}, {1, "Apt 4, 1 Main Street"}, {2, "1 Main Street, Apt 4"},
                 {3, "Apt 4, 1 Main Street"}, {7, "Apt 4, 1 Main Street"}};
    for (const auto& c : cases) {
        TAddressParts parts;
        parts.Address = "stale";
        EXPECT_TRUE(gdm->Mailing().GetAddressFields(John, "Home", c.order, parts));
        EXPECT_EQ(parts.Street.toStdString(), c.street) << c.order;
        EXPECT_EQ((parts.City + "|" + parts.Zip + "|" + parts.Nation + "|" + parts.Geo).toStdString(),
                  "Springfield|12345|USA|1.5,2.5");
        // Ext was stored empty and no field supplies a region, so both stay empty, and the stale
        // Address is cleared.
        EXPECT_TRUE(parts.Address.isEmpty() && parts.ExtendedAddress.isEmpty() && parts.Region.isEmpty());
    }
    // With a single street line the order makes no difference and no comma appears.
    for (int order : {0, 1}) {
        TAddressParts parts;
        EXPECT_TRUE(gdm->Mailing().GetAddressFields(Acme, "Office", order, parts));
        EXPECT_EQ(parts.Street.toStdString(), "10 Industrial Road");
    }
    TAddressParts parts;
    parts.City = "stale";
    EXPECT_FALSE(gdm->Mailing().GetAddressFields(John, "Work", 0, parts));
    // The parts are emptied even when the section yields no address.
    EXPECT_TRUE(parts.City.isEmpty());
    EXPECT_FALSE(gdm->Mailing().GetAddressFields(999, "Home", 0, parts));
}

TEST_F(MailingTest, JoinWithComma) {
    // Only an empty left side drops the comma. An empty right side keeps it, as in "A, ", so a
    // caller must skip empty values itself.
    EXPECT_EQ(TMailingStore::JoinWithComma("", "B").toStdString(), "B");
    EXPECT_EQ(TMailingStore::JoinWithComma("A", "B").toStdString(), "A, B");
    EXPECT_EQ(TMailingStore::JoinWithComma("A", "").toStdString(), "A, ");
}

TEST_F(MailingTest, ImageFieldValues) {
    AddField(Zoe, 4, "Photo", "zoe.jpg", 2);
    QStringList list{"stale"};
    gdm->Mailing().GetImageFieldValues(Zoe, list);
    EXPECT_EQ(Joined(list), "zoe.jpg");
    // The list is replaced, not extended: "zoe.jpg" from the previous call is gone because John
    // has no image.
    gdm->Mailing().GetImageFieldValues(John, list);
    EXPECT_TRUE(list.isEmpty());
}
