#pragma once
// The fixed vocabularies of fields: field types (how a value is entered and
// formatted), field actions (what the action button and the quick view's links
// do with a value) and the standard property names that the standard import
// template maps its columns onto. A predefined field stores its type and action
// by name; code turns the name into its position and branches on that, so the
// order of each table is fixed.
//
//   switch (FieldTypeByName(type)) { case FtBday: ...; case FtPhone: ...; }

#include <QString>
#include <QStringList>

enum FieldTypePosition : quint8 {
    FtNone, FtAddress, FtAEmail, FtAUrl, FtBday, FtCity, FtDate, FtDateTime, FtEmail, FtExtAdr, FtGeo,
    FtIcq, FtInt, FtMsn, FtNation, FtNum, FtPhone, FtPhoto, FtQq, FtRegion, FtSkype, FtStreet, FtUrl,
    FtYahoo, FtAPhoto, FtZip,
    FieldTypeCount
};

enum FieldActionPosition : quint8 {
    FaNone, FaName, FaEmail, FaWeb, FaFile, FaImage, FaPhone, FaSkype, FaPerson, FaOrg, FaMap, FaIdLink,
    FaIdEdit, FaCaLink,
    FieldActionCount
};

// The predefined-field editor offers the actions before FaIdLink only.
inline constexpr int OfferedFieldActionCount = FaIdLink;

// Positions 1 to 112 follow the contact item properties of the Outlook object
// model; the rest are our own, LastFieldType closing the table.
enum StandardFieldPosition : quint8 {
    SfNone, SfBillingInformation, SfBody, SfCategories, SfCompanies, SfCreationTime, SfEntryID,
    SfLastModificationTime, SfMileage, SfAccount, SfAnniversary, SfAssistantName, SfAssistantTelephoneNumber,
    SfBirthday, SfBusiness2TelephoneNumber, SfBusinessAddress, SfBusinessAddressCity,
    SfBusinessAddressCountry, SfBusinessAddressPostalCode, SfBusinessAddressPostOfficeBox,
    SfBusinessAddressState, SfBusinessAddressStreet, SfBusinessFaxNumber, SfBusinessHomePage,
    SfBusinessTelephoneNumber, SfCallbackTelephoneNumber, SfCarTelephoneNumber, SfChildren,
    SfCompanyMainTelephoneNumber, SfCompanyName, SfCustomerID, SfDepartment, SfEmail1Address,
    SfEmail1AddressType, SfEmail1DisplayName, SfEmail1EntryID, SfEmail2Address, SfEmail2AddressType,
    SfEmail2DisplayName, SfEmail2EntryID, SfEmail3Address, SfEmail3AddressType, SfEmail3DisplayName,
    SfEmail3EntryID, SfFileAs, SfFirstName, SfFTPSite, SfFullName, SfGender, SfGovernmentIDNumber, SfHobby,
    SfHome2TelephoneNumber, SfHomeAddress, SfHomeAddressCity, SfHomeAddressCountry, SfHomeAddressPostalCode,
    SfHomeAddressPostOfficeBox, SfHomeAddressState, SfHomeAddressStreet, SfHomeFaxNumber,
    SfHomeTelephoneNumber, SfInitials, SfInternetFreeBusyAddress, SfISDNNumber, SfJobTitle, SfJournal,
    SfLanguage, SfLastName, SfMailingAddress, SfMailingAddressCity, SfMailingAddressCountry,
    SfMailingAddressPostalCode, SfMailingAddressPostOfficeBox, SfMailingAddressState, SfMailingAddressStreet,
    SfManagerName, SfMiddleName, SfMobileTelephoneNumber, SfNetMeetingAlias, SfNetMeetingServer, SfNickName,
    SfOfficeLocation, SfOrganizationalIDNumber, SfOtherAddress, SfOtherAddressCity, SfOtherAddressCountry,
    SfOtherAddressPostalCode, SfOtherAddressPostOfficeBox, SfOtherAddressState, SfOtherAddressStreet,
    SfOtherFaxNumber, SfOtherTelephoneNumber, SfPagerNumber, SfPersonalHomePage, SfPrimaryTelephoneNumber,
    SfProfession, SfRadioTelephoneNumber, SfReferredBy, SfSelectedMailingAddress, SfSpouse, SfSuffix,
    SfTelexNumber, SfTitle, SfTTYTDDTelephoneNumber, SfUser1, SfUser2, SfUser3, SfUser4, SfUserCertificate,
    SfWebPage, SfYomiCompanyName, SfYomiFirstName, SfYomiLastName, SfLinks, SfEmailList, SfPhoneList,
    SfWebList, SfBusinessMobileTelephoneNumber, SfHomeAddressUnit, SfBusinessAddressUnit, SfRole,
    SfVideoPhone, SfGeo, SfPhoto, SfNotes, SfComputerNetworkName, SfIMAddress, SfLastFieldType,
    StandardFieldCount
};

// The tables by position; position 0 is the empty name in each.
const QStringList& FieldTypeNames();
const QStringList& FieldActionNames();
const QStringList& StandardFieldNames();

// The position of the name in its table, 0 when it is not there. Names compare
// exactly (letter case and blanks count), so "" and an unknown name both give 0.
quint8 FieldTypeByName(const QString& name);
quint8 FieldActionByName(const QString& name);
quint8 StandardFieldByName(const QString& name);
