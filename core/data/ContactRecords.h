#pragma once
// Plain records that the data module fills and windows show, and that the
// contacts XML reader hands to its writes: a contact with its sections,
// fields, categories, links and mailing address.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One field of a section; Id 0 while it is not stored.
struct TFieldRecord {
    qint64 Id = 0;
    QString Name;
    QString Value;
    int OrderNo = 0;   // as stored; the editor keys a field by it where a layout has no ids
    // A photo that comes with the record (a contacts file embeds it): its
    // Base64 data and file type. Stored, it becomes a file whose name is the
    // field's value.
    bool Embedded = false;
    QString EmbeddedData;
    QString EmbeddedType;
    // Read from a Field element of a contacts file; an update of an existing
    // contact takes only those.
    bool Standard = true;
};

// One section of a contact with its fields in order; Id 0 while it is not stored.
struct TSectionRecord {
    qint64 Id = 0;
    QString Name;
    QString Notes;
    bool HasNotes = false;   // a contacts file gave notes (perhaps empty ones)
    int OrderNo = 0;
    QList<TFieldRecord> Fields;
    // Read from a Section element of a contacts file; see TFieldRecord::Standard.
    bool Standard = true;
};

// A link from a contact to another one, named by the other's name.
struct TContactLinkRecord {
    QString Name;
    QString GivenName;
    QString Surname;
    QString MidName;
    QString Relationship;
};

// One person or company as an importer hands it over.
struct TContactRecord {
    qint64 Id = 0;   // set once the contact is stored
    QString FullName;
    bool IsCompany = false;
    QString Surname;
    QString GivenName;
    QString MidName;
    // Title and notes are left alone in an update when the source has none.
    QString Title;
    bool HasTitle = false;
    QString Notes;
    bool HasNotes = false;
    // Category paths (see TCategoryStore), top level first.
    QStringList CategoryPaths;
    QList<TSectionRecord> Sections;
    QList<TContactLinkRecord> LinkedPersons;
    QList<TContactLinkRecord> LinkedCompanies;
    // The mailing address: a linked company's (MailingOrg) or a section's.
    bool HasMailing = false;
    QString MailingOrg;
    QString MailingSection;
    // With a company's address, the contact's own mailing section as well:
    // the book keeps both choices.
    QString MailingOwnSection;
    // The working regions (People.LevelBit) a contacts file gives; none:
    // the book's default for a new contact.
    std::optional<qint64> LevelBit;
};

// One entry of a people or company list: the text shown and the contact id.
struct TContactListRow {
    QString Text;
    qint64 Id = 0;
};

// A section name and a field name that a custom print keeps.
struct TSectionFieldName {
    QString Section;
    QString Field;
};

// The parts of one postal address, as the map fields of a section hold them.
struct TAddressParts {
    QString Address;          // a one-line address
    QString ExtendedAddress;
    QString Street;
    QString City;
    QString Region;
    QString Zip;
    QString Nation;
    QString Geo;
};
// One link on an editor's relationship tabs: the other contact, its name
// and kind, and the relationship's name (empty when it has none).
struct TRelationLink {
    qint64 OtherId = 0;
    QString FullName;
    QString Relationship;
    bool IsCompany = false;
};
