/*
 * Holds three ordered name tables and finds a name's position in them by a shared linear search.
 * The positions are the values of the enums in the header, so table and enum must change together:
 * nothing here compares them, and a name slipped into the middle of one alone would shift the
 * meaning of the later positions. Each table starts with an empty name, which lets 0 stand both
 * for no name and for a name not found. A table is built on the first call that needs it and lives
 * until the program ends.
 */
#include "settings/FieldVocabulary.h"

namespace {
// Linear on purpose: the tables are short and this keeps the first of equal
// entries, should a table ever hold one twice.
quint8 PositionIn(const QStringList& table, const QString& name) {
    // The comparison is exact: "phone" is found at 16 in the type table, while "Phone" runs
    // through that whole table and ends at 0. A quint8 holds positions up to 255, so a table may
    // have at most 256 entries; the longest has 128.
    for (qsizetype i = 0; i < table.size(); ++i)
        if (table[i] == name) return quint8(i);
    return 0;
}
} // namespace

// The order follows FieldTypePosition, not the alphabet: aphoto stands at 24, after yahoo at 23,
// and zip closes the table at 25. A new type goes at the end here and just before FieldTypeCount
// in the enum, which keeps that count equal to the table's size of 26.
const QStringList& FieldTypeNames() {
    static const QStringList names{
        QString(), QStringLiteral("address"), QStringLiteral("aemail"), QStringLiteral("aurl"),
        QStringLiteral("bday"), QStringLiteral("city"), QStringLiteral("date"), QStringLiteral("datetime"),
        QStringLiteral("email"), QStringLiteral("extadr"), QStringLiteral("geo"), QStringLiteral("icq"),
        QStringLiteral("int"), QStringLiteral("msn"), QStringLiteral("nation"), QStringLiteral("num"),
        QStringLiteral("phone"), QStringLiteral("photo"), QStringLiteral("qq"), QStringLiteral("region"),
        QStringLiteral("skype"), QStringLiteral("street"), QStringLiteral("url"), QStringLiteral("yahoo"),
        QStringLiteral("aphoto"), QStringLiteral("zip"),
    };
    return names;
}

// The order follows FieldActionPosition. The name idlink stands at 11 and OfferedFieldActionCount
// takes that value, so positions 0 to 10 lie below the limit; an action placed before idlink would
// raise the limit as well as move the later positions.
const QStringList& FieldActionNames() {
    static const QStringList names{
        QString(), QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("web"),
        QStringLiteral("file"), QStringLiteral("image"), QStringLiteral("phone"), QStringLiteral("skype"),
        QStringLiteral("person"), QStringLiteral("org"), QStringLiteral("map"), QStringLiteral("idlink"),
        QStringLiteral("idedit"), QStringLiteral("calink"),
    };
    return names;
}

// The order follows StandardFieldPosition, for example FirstName at 45 and Links at 113.
// LastFieldType stands last at 127, so a new name goes just before it both here and in the enum,
// and that moves no other position.
const QStringList& StandardFieldNames() {
    static const QStringList names{
        QString(), QStringLiteral("BillingInformation"), QStringLiteral("Body"), QStringLiteral("Categories"),
        QStringLiteral("Companies"), QStringLiteral("CreationTime"), QStringLiteral("EntryID"),
        QStringLiteral("LastModificationTime"), QStringLiteral("Mileage"), QStringLiteral("Account"),
        QStringLiteral("Anniversary"), QStringLiteral("AssistantName"),
        QStringLiteral("AssistantTelephoneNumber"), QStringLiteral("Birthday"),
        QStringLiteral("Business2TelephoneNumber"), QStringLiteral("BusinessAddress"),
        QStringLiteral("BusinessAddressCity"), QStringLiteral("BusinessAddressCountry"),
        QStringLiteral("BusinessAddressPostalCode"), QStringLiteral("BusinessAddressPostOfficeBox"),
        QStringLiteral("BusinessAddressState"), QStringLiteral("BusinessAddressStreet"),
        QStringLiteral("BusinessFaxNumber"), QStringLiteral("BusinessHomePage"),
        QStringLiteral("BusinessTelephoneNumber"), QStringLiteral("CallbackTelephoneNumber"),
        QStringLiteral("CarTelephoneNumber"), QStringLiteral("Children"),
        QStringLiteral("CompanyMainTelephoneNumber"), QStringLiteral("CompanyName"),
        QStringLiteral("CustomerID"), QStringLiteral("Department"), QStringLiteral("Email1Address"),
        QStringLiteral("Email1AddressType"), QStringLiteral("Email1DisplayName"),
        QStringLiteral("Email1EntryID"), QStringLiteral("Email2Address"), QStringLiteral("Email2AddressType"),
        QStringLiteral("Email2DisplayName"), QStringLiteral("Email2EntryID"), QStringLiteral("Email3Address"),
        QStringLiteral("Email3AddressType"), QStringLiteral("Email3DisplayName"),
        QStringLiteral("Email3EntryID"), QStringLiteral("FileAs"), QStringLiteral("FirstName"),
        QStringLiteral("FTPSite"), QStringLiteral("FullName"), QStringLiteral("Gender"),
        QStringLiteral("GovernmentIDNumber"), QStringLiteral("Hobby"), QStringLiteral("Home2TelephoneNumber"),
        QStringLiteral("HomeAddress"), QStringLiteral("HomeAddressCity"),
        QStringLiteral("HomeAddressCountry"), QStringLiteral("HomeAddressPostalCode"),
        QStringLiteral("HomeAddressPostOfficeBox"), QStringLiteral("HomeAddressState"),
        QStringLiteral("HomeAddressStreet"), QStringLiteral("HomeFaxNumber"),
        QStringLiteral("HomeTelephoneNumber"), QStringLiteral("Initials"),
        QStringLiteral("InternetFreeBusyAddress"), QStringLiteral("ISDNNumber"), QStringLiteral("JobTitle"),
        QStringLiteral("Journal"), QStringLiteral("Language"), QStringLiteral("LastName"),
        QStringLiteral("MailingAddress"), QStringLiteral("MailingAddressCity"),
        QStringLiteral("MailingAddressCountry"), QStringLiteral("MailingAddressPostalCode"),
        QStringLiteral("MailingAddressPostOfficeBox"), QStringLiteral("MailingAddressState"),
        QStringLiteral("MailingAddressStreet"), QStringLiteral("ManagerName"), QStringLiteral("MiddleName"),
        QStringLiteral("MobileTelephoneNumber"), QStringLiteral("NetMeetingAlias"),
        QStringLiteral("NetMeetingServer"), QStringLiteral("NickName"), QStringLiteral("OfficeLocation"),
        QStringLiteral("OrganizationalIDNumber"), QStringLiteral("OtherAddress"),
        QStringLiteral("OtherAddressCity"), QStringLiteral("OtherAddressCountry"),
        QStringLiteral("OtherAddressPostalCode"), QStringLiteral("OtherAddressPostOfficeBox"),
        QStringLiteral("OtherAddressState"), QStringLiteral("OtherAddressStreet"),
        QStringLiteral("OtherFaxNumber"), QStringLiteral("OtherTelephoneNumber"),
        QStringLiteral("PagerNumber"), QStringLiteral("PersonalHomePage"),
        QStringLiteral("PrimaryTelephoneNumber"), QStringLiteral("Profession"),
        QStringLiteral("RadioTelephoneNumber"), QStringLiteral("ReferredBy"),
        QStringLiteral("SelectedMailingAddress"), QStringLiteral("Spouse"), QStringLiteral("Suffix"),
        QStringLiteral("TelexNumber"), QStringLiteral("Title"), QStringLiteral("TTYTDDTelephoneNumber"),
        QStringLiteral("User1"), QStringLiteral("User2"), QStringLiteral("User3"), QStringLiteral("User4"),
        QStringLiteral("UserCertificate"), QStringLiteral("WebPage"), QStringLiteral("YomiCompanyName"),
        QStringLiteral("YomiFirstName"), QStringLiteral("YomiLastName"), QStringLiteral("Links"),
        QStringLiteral("EmailList"), QStringLiteral("PhoneList"), QStringLiteral("WebList"),
        QStringLiteral("BusinessMobileTelephoneNumber"), QStringLiteral("HomeAddressUnit"),
        QStringLiteral("BusinessAddressUnit"), QStringLiteral("Role"), QStringLiteral("VideoPhone"),
        QStringLiteral("Geo"), QStringLiteral("Photo"), QStringLiteral("Notes"),
        QStringLiteral("ComputerNetworkName"), QStringLiteral("IMAddress"), QStringLiteral("LastFieldType"),
    };
    return names;
}

quint8 FieldTypeByName(const QString& name) { return PositionIn(FieldTypeNames(), name); }
// Positions mean something only within their own table: "phone" is 6 here but 16 among the types.
quint8 FieldActionByName(const QString& name) { return PositionIn(FieldActionNames(), name); }
// "Geo" gives 122 here and "geo" gives 0; in the type table it is the other way round, with "geo"
// at 10 and "Geo" not found.
quint8 StandardFieldByName(const QString& name) { return PositionIn(StandardFieldNames(), name); }
