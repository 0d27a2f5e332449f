#pragma once
// Windows Address Book entries as persons. A source (IWabSource) opens the
// address book and hands out its entries with their 8-bit texts; the importer
// decodes them with the preferences' code page and maps them through a
// standard-import template. HandToXmlReader (ComImportX.h) writes the result.
//
// No source reads the current user's address book or .wab files on this
// system (WabUnavailableText says so); the importer serves sources that can.
//
//   TWabToContacts importer(source);
//   importer.SetCodePage(StationSettings->AnsiCodePage);
//   importer.SetTemplate(templateDoc);
//   importer.ImportFromWab();

#include "import/ComImportX.h"

#include <QByteArray>
#include <QList>

// One entry as the address book keeps it. Dates count days from 1899-12-30.
struct TWabEntry {
    QByteArray DisplayName, GivenName, Surname, MiddleName, NamePrefix;
    QList<QByteArray> Comment;   // lines
    QByteArray EmailAddress;     // the primary address
    QList<QByteArray> EmailAddresses;
    double WeddingAnniversary = 0, Birthday = 0;
    int Gender = 0;
    QByteArray BusinessAddressCity, BusinessAddressCountry, BusinessAddressPostalCode,
        BusinessAddressStateOrProvince, BusinessFaxNumber, BusinessHomePage, DepartmentName, HomeAddressCity,
        HomeAddressCountry, HomeAddressPostalCode, HomeAddressStateOrProvince, HomeFaxNumber, HomeTelephoneNumber,
        Title, MobileTelephoneNumber, Nickname, OfficeLocation, PagerTelephoneNumber, PersonalHomePage, SpouseName,
        BusinessTelephoneNumber, CompanyName;
    QList<QByteArray> BusinessAddressStreet, HomeAddressStreet, ChildrenNames;
};

class IWabSource {
public:
    virtual ~IWabSource() = default;
    // Opens the address book and returns its entries (groups are not
    // entries); raises when it cannot be opened.
    virtual QList<TWabEntry> Open() = 0;
};

class TFixtureWabSource : public IWabSource {
public:
    explicit TFixtureWabSource(QList<TWabEntry> Entries) : Entries_(std::move(Entries)) {}
    QList<TWabEntry> Open() override { return Entries_; }

private:
    QList<TWabEntry> Entries_;
};

// What the address book tab says: no current user's address book here, and
// .wab files cannot be read here (WabUnavailableText: the same, translated).
inline constexpr const char* kWabUnavailable =
    "The address book of the current user (Outlook Express, Windows Address Book) does not exist on this system, "
    "and .wab files cannot be read here. Export the address book from Windows as vCard or CSV files and import "
    "those.";
QString WabUnavailableText();

// The addresses of the e-mail field in order: the primary first, then (when
// the entry lists two or more) the others sorted without regard to case,
// each once, none equal to the primary without regard to case.
QList<QByteArray> WabEmailOrder(const QByteArray& Primary, const QList<QByteArray>& Addresses);

class TWabToContacts : public TStandardsToContacts {
public:
    explicit TWabToContacts(IWabSource& Source) : Source_(Source) {}
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }
    // Loads the template (raises before the source is opened), opens the
    // source and converts every entry.
    void ImportFromWab();

private:
    void ConvertContactItem(const TWabEntry& Entry, const TCodePageDecoder& Decoder);
    void MapStandardField(const TWabEntry& Entry, const TCodePageDecoder& Decoder, const QString& SectionName,
                          quint8 StandardField, const QString& FieldName);

    IWabSource& Source_;
    quint32 CodePage_ = 0;
};
