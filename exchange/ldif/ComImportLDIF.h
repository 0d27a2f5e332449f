#pragma once
// LDIF files (the directory export of mail programs' address books) as
// persons. An XML mapping names, for the contact's name parts and notes and
// for each field of each section, the LDIF attribute to read; the mapping for
// the common mail-program attribute names ships as
// templates/ImportNetscapeMozillaThunderbird.xml.
//
//   TLDIFToContacts importer(mappingPath);             // a bad mapping raises
//   importer.SetNameSplitter([&](const QString& n) { return sink.SplitName(n); });
//   importer.ImportFile(path);                         // problems in ErrorText
//
// Mapping: a root (any name) with the elements FullName, GivenName, MidName,
// SurName, Title and Notes, whose texts name attributes (empty: not mapped),
// and optionally Sections: one element per section (attribute Name) with
// Fields (one element per field, attributes Name and Value = the attribute)
// and an optional Notes naming the attribute of the section's notes. A field
// whose date lies in three attributes names them instead of Value:
// <Field Name="Birthday" Year="birthyear" Month="birthmonth" Day="birthday"/>
// (yyyy-MM-dd, or MM-dd when the year is missing).

#include "import/ComImportFiles.h"
#include "ldif/LdifReader.h"
#include "data/ContactTypes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

class TLDIFToContacts : public TXToContacts {
public:
    // The mapping in the file; a file that cannot be read or parsed raises.
    explicit TLDIFToContacts(const QString& MappingFileName);
    explicit TLDIFToContacts(std::shared_ptr<TXmlDocument> Mapping);

    // Splits a full name when the mapping maps neither given name nor surname.
    void SetNameSplitter(std::function<TNameParts(const QString&)> Splitter) { Splitter_ = std::move(Splitter); }
    // The code page of plain values that are no UTF-8 (TLdifReader::Read).
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }
    // The mapping the program ships: a field of it whose attributes the
    // mapping names nowhere is read too, into its section (a mapping of an
    // older version, or one the user edited, lacks what is read since).
    void SetShippedMapping(std::shared_ptr<TXmlDocument> Shipped);

    // Starts from an empty Contacts element and turns every entry of the file
    // into a person, and every mailing list (groupOfNames) into a category
    // of its members. A list with values of its own (a description, a
    // nickname, an address) also becomes a company of its name that keeps
    // them. Returns the number of contacts made. A file that cannot be read
    // raises.
    int ImportFile(const QString& FileName);
    int ImportBytes(const QByteArray& Bytes, const QString& Label);
    // One entry as one Contact. False when it failed: the error (naming the
    // file and the entry's line) is in ErrorText and the entry is left out. An
    // entry without a name is named after its organisation, e-mail address or
    // phone number (NameFromFields), and noted; one without any of them is
    // left out, noted, and yields true. Every value of the entry goes
    // somewhere: each value of an attribute that a field reads goes to that
    // field, a labeledURI that none reads is a web page under its label, the
    // writers' bookkeeping (timestamps, record ids, mail preferences) is named
    // once in the summary, and any other attribute, and the further values of
    // a name attribute, are kept in the section "More" under their names.
    bool ImportEntry(const TLdifEntry& Entry, const QString& Label, bool AsCompany = false);
    // The value of the first attribute of that name (letter case aside, as
    // LDIF names are) in the entry being imported, decoded from UTF-8, its
    // line breaks as CR LF. A value that is no UTF-8 raises.
    QString ReadAttribute(const QString& Name) const;
    // Every value of the attributes of that name, in file order, the same way.
    QStringList ReadAttributes(const QString& Name) const;

private:
    QString MappedValue(const QString& Element) const;
    // The values of a mapped field: each value of the attribute its Value
    // names, or the date that the attributes its Year, Month and Day name give
    // (a date that cannot be made is noted in ErrorText and gives nothing).
    QStringList FieldValues(const TXmlNode& Field);
    // A mailing list entry (objectclass groupOfNames) as a category of its
    // members, found by their dn (or the mail= part of it) among the
    // contacts made of the file.
    void AddMailingList(const TLdifEntry& List, const QHash<QString, TXmlNode>& ByDn,
                        const QHash<QString, TXmlNode>& ByMail, const QString& Label);

    // The entries of the file as contacts, the lists as categories (ImportBytes).
    int ImportEntries(const QByteArray& Bytes, const QString& Label);
    // The values of the entry that no part of the mapping reads, kept (see ImportEntry).
    void KeepUnread(const TLdifEntry& Entry, bool AsCompany);
    // The summary's notes of the run: values kept, bookkeeping left out, lists kept as companies.
    void FinishRun();

    std::shared_ptr<TXmlDocument> Mapping_;
    std::shared_ptr<TXmlDocument> Shipped_;
    // The shipped mapping's fields of attributes the mapping lacks, with their sections.
    QList<std::pair<QString, TXmlNode>> ShippedOnly_;
    std::function<TNameParts(const QString&)> Splitter_;
    quint32 CodePage_ = 0;
    const TLdifEntry* Entry_ = nullptr;
    QString Label_;   // the file the entry being imported comes from
    TXmlNode Made_;   // the contact the last entry made, null when it made none
    QSet<QString> Read_;             // the attributes (lower case) that the mapping reads
    QSet<QString> NameAttributes_;   // of them, those of the name parts and the notes
    int KeptValues_ = 0;
    QStringList Bookkeeping_;
    QStringList ListsKept_;          // lists whose own values a company of their name keeps
};

// The LDIF source of the import dialog: the file through the mapping
// (MappingFile, or the shipped mapping of the templates folder when empty)
// into the database. Raises only when the mapping cannot be loaded.
TFileImportResult ImportLdifFile(const QString& FileName, const QString& MappingFile, const TFileImportContext& Context);
