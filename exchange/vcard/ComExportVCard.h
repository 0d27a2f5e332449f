#pragma once
// Writes contacts as vCard 2.1 cards: all of them into one .vcf file, or one
// file per contact. Which section fields become which card lines comes from
// the vCard export map (templates/ExportVCard.xml, root `VelmoraVCard`); the
// name lines, the notes and the REV stamp are fixed. The writer reads no
// database: the caller fills one TVCardContact per contact from the data
// module (LocateContactById; GetNameParts, GetTitle, GetName and GetNotes for
// the name lines and the notes; GetSectionFieldValue for the pairs of
// Map().SectionFields(); GetAddressFields for each of Map().AddressSections()).
//
//   TExportVCard writer(StationSettings->AnsiCodePage);
//   writer.LoadMap(WorkingDir + "templates/ExportVCard.xml");
//   writer.BeginFile(path); for (id : ids) writer.AddContact(Read(id)); writer.SaveFile();
//   // or, one file each:  for (id : ids) writer.SaveContactInFolder(folder, Read(id));
//
// A card is written in the original form: CR LF line ends, no byte order
// mark, heads in the code page, plain ASCII values as they stand, but for
// the escapes readers need. What that form cannot carry gets the forms of
// vCard 2.1 instead: a value that is not ASCII gets
// ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE" and its UTF-8 bytes (this and
// other programs read it back as it was, whatever their code page); a value
// with line breaks gets ";ENCODING=QUOTED-PRINTABLE" after its head and
// "=0D=0A" for each break (a notes line "END:VCARD" no longer ends the card),
// as does a line longer than 75 octets. Quoted-printable lines are at most
// 75 octets, joined by soft line breaks; a blank that would begin the line
// after a soft break is written =20, since one reader drops it there. In
// every text value (all but dates and positions) a backslash, ";" and ","
// are escaped with a backslash:
// readers split a value at either (the parts of N, ADR and ORG, the items of
// a list, and in some readers a note, a number or a formatted name). A photo
// goes out in Base64 on folded lines, followed by an empty line, and one by
// its web address on a line as it stands. A company says it is one
// (X-ABShowAs:COMPANY after FN), its ORG names the organisation it keeps
// when that has another name than the company, and its N is the name of the
// contact person it keeps (the fields of kContactPersonSection), as the
// card the import read gave it.
//
// Map lines (children of `lines`, a missing attribute reads as empty):
//   type="sf" s f vch       one line per value of field f in section s, in
//                           order; a date (yyyy-MM-dd) on a date line (BDAY,
//                           ANNIVERSARY, X-ABDATE) with the time of day of
//                           the field "f time" when the section has one
//                           (1980-05-17T10:30), and a day without a year
//                           (MM-dd) as the desktop address book writes it,
//                           which the readers of other programs keep:
//                           BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-15
//   type="a" a="map" s vch  the postal address of section s from its fields
//                           with the action "map"; pobox and extadr name
//                           the fields of the post office box and the
//                           extended address when no field has that type
//   type="addresses" vch    the address of every other section that has
//                           one (pobox, extadr as above), labelled with the
//                           section's name (item1.ADR:... item1.X-ABLabel:
//                           Holiday home)
//   type="parts" vch        one structured value from its <part s f/>
//                           children (ORG: organisation;unit;...); for a
//                           company, an ORG line's first part is its name
//   type="suffix" s f       the honorific suffix: the fifth part of N
//   type="photo" s f vch    the picture a field names in the files folder,
//                           in Base64 (a web address: VALUE=URL)
//   type="categories" vch   the contact's categories, each as its path
//   type="others" s vch     every field of section s that no other line
//                           names, that is no part of an address and no
//                           predefined field of another type than phone,
//                           and that holds a phone number, each in a group
//                           labelled with the field's name
//                           (item1.TEL;HOME:... item1.X-ABLabel:Summer house);
//                           on a date line (X-ABDATE) instead the fields
//                           that hold a date and are of no other type than
//                           date or bday (item2.X-ABDATE:2010-06-12
//                           item2.X-ABLabel:Wedding); on an IMPP line the
//                           untyped fields that hold an address with its
//                           scheme (xmpp:..., not a web address); on any
//                           other line every untyped field (the names of
//                           related people: X-ABRELATEDNAMES). The labels
//                           the desktop address book has words for go out
//                           in its form (_$!<Spouse>!$_).
//   type="rest" vch         last, wherever it stands: every field of the
//                           contact that no other line wrote, each in a group
//                           with its section and name, a file of the files
//                           folder that the field names in Base64
//                           (item8.X-VELMORA-FIELD:... item8.X-VELMORA-SECTION:
//                           Hobbies item8.X-ABLabel:Club), which the import
//                           puts back where it was
// A date line ("sf" on BDAY, ANNIVERSARY ...) also writes the text of the
// field "f text" (a date the import could not read) with VALUE=text.
// A photo line writes a picture by its web address on one line as it stands
// (PHOTO;VALUE=URL:...), neither folded nor quoted-printable.
// A line with numbered="yes" is written for section s, then for each
// section named s and a number from 2 on ("Work 2"), in number order; on a
// parts line each part's section takes the number. The importer puts the
// second address of a kind, organisation and job title there.
// Other types, and type "a" without a="map", are left out.

#include "import/CodePage.h"
#include "base/Clock.h"
#include "data/ContactRecords.h"
#include "base/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class IExportLookups;
class TReplacingFile;
class TXmlDocument;

// One line that the map asks for, in map order.
struct TVCardMapLine {
    enum class TKind {
        SectionField,   // type "sf": the values of field Field in section Section
        Address,        // type "a" with a="map": the postal address of section Section
        Parts,          // type "parts": a structured value of Parts
        Suffix,         // type "suffix": the value of Field in Section ends the N line
        Photo,          // type "photo": the picture field Field in Section names
        Categories,     // type "categories": the contact's categories
        Others,         // type "others": the numbers of Section under names of their own
        Addresses,      // type "addresses": the addresses of the sections no address line writes
        Rest            // type "rest": every field no other line writes
    };
    TKind Kind = TKind::SectionField;
    QString Section;   // attribute s
    QString Field;     // attribute f
    QString Head;      // attribute vch: the property name and its parameters, "TEL;HOME"
    QString PoBox;     // Address: attribute pobox, the field of the post office box
    QString ExtendedAddress;   // Address: attribute extadr
    QList<TSectionFieldName> Parts;   // Parts: the <part s f/> children in order
    bool Numbered = false;     // numbered="yes": also for the sections "Section 2", "Section 3", ...

    // The property name of Head, in upper case ("TEL" of "tel;home").
    QString Property() const;
};

// The vCard export map. Children of `lines` of another type, or of type "a"
// without a="map", are left out when it is read; missing attributes read as
// empty.
class TVCardMap {
public:
    // Raise EAppError "This XML file is invalid for importing contacts." for
    // another root, EAppError "The vCard export map has no element lines." for
    // a map without `lines`, and EXmlError for a file that cannot be read or
    // parsed.
    static TVCardMap Load(const QString& fileName);
    static TVCardMap FromDocument(const TXmlDocument& document);

    QList<TVCardMapLine> Lines;

    // What the caller reads for each contact: the (section, field) pairs of
    // the lines that name fields (every line but the address and category
    // lines; with an address line's pobox and extadr fields), and the sections
    // of the address lines, each once, in map order.
    QList<TSectionFieldName> SectionFields() const;
    QStringList AddressSections() const;
    // Whether a line writes the categories, or a picture.
    bool HasKind(TVCardMapLine::TKind kind) const;
};

// One value of a contact's section field.
struct TVCardFieldValue {
    QString Section;
    QString Field;
    QString Value;
    QString Type = {};     // of the predefined field of that name; empty when there is none
    QString Action = {};
    // The bytes of the file of the files folder the value names, for the
    // fields that keep files and that no line of the map writes.
    QByteArray File = {};
};

// The address parts of one section, as GetAddressFields gives them.
struct TVCardAddress {
    QString Section;
    TAddressParts Parts;
};

// The picture a photo field names: its bytes when the file is in the files
// folder, else (a web address) nothing, and the value is written as a URL.
struct TVCardPhoto {
    QString Section;
    QString Field;
    QString Value;
    QByteArray Bytes;
};

// What a card is made of, for one contact id.
struct TVCardContact {
    qint64 Id = 0;
    // False when LocateContactById found no such contact: such a record gives no card.
    bool Found = true;
    bool IsCompany = false;
    QString Surname;
    QString GivenName;
    QString MidName;
    QString Title;
    QString FullName;
    QString Notes;
    // Field values in section order, then field order; every value of a
    // (section, field) pair is written, in this order. Names are compared
    // exactly. Every field of the contact: the numbered, "addresses" and
    // "others" lines read fields the map does not name.
    QList<TVCardFieldValue> Fields;
    // One entry per section of Map().AddressSections() (a missing one reads
    // as empty), then one per other section that has fields with the
    // action "map", in section order.
    QList<TVCardAddress> Addresses;
    // The pictures of the map's photo lines, in field order.
    QList<TVCardPhoto> Photos;
    // The paths of the contact's categories ("Friends", "Work/Clients").
    QStringList Categories;

    static TVCardContact NotFound(qint64 id);
    // The first value of the pair; empty when there is none.
    QString FieldValue(const QString& section, const QString& field) const;
    // Every value of the pair, in order.
    QStringList FieldValues(const QString& section, const QString& field) const;
    TAddressParts AddressOf(const QString& section) const;
};

class TExportVCard {
public:
    // clock gives the REV stamp (converted to UTC).
    explicit TExportVCard(quint32 codePage, std::function<QDateTime()> clock = Now);
    ~TExportVCard();
    TExportVCard(TExportVCard&&) noexcept;
    TExportVCard& operator=(TExportVCard&&) noexcept;

    void LoadMap(const QString& fileName) { SetMap(TVCardMap::Load(fileName)); }
    void SetMap(TVCardMap map);
    const TVCardMap& Map() const { return map_; }

    // Builds the contact's card into the current card and returns it (every
    // line followed by CR LF); empty for a contact that was not found.
    const QByteArray& WriteCard(const TVCardContact& contact);
    const QByteArray& CurrentCard() const { return card_; }

    // One file of several cards, in the order added. A contact that was not
    // found adds nothing. The cards go to the file's folder a part at a time
    // (TReplacingFile), and the file takes its name at SaveFile, which raises
    // EFCreateError when it could not be written; a writer that goes without
    // SaveFile leaves nothing.
    void BeginFile(const QString& fileName);
    void AddContact(const TVCardContact& contact);
    void SaveFile();

    // The contact's card alone in a file the user chose, replaced when it
    // exists. A contact that was not found raises EAppError and writes nothing.
    void SaveContact(const QString& fileName, const TVCardContact& contact);
    // The card in folder under the contact's full name (SafeFileName, the next
    // free "Name (2).vcf" when taken; no file is replaced). Returns the path.
    // The save dialog for one contact proposes SafeFileName(FullName) + ".vcf".
    QString SaveContactInFolder(const QString& folder, const TVCardContact& contact);

private:
    void AddLine(const QString& head, const QString& value);
    QString AddressValue(const TVCardMapLine& line, const TVCardContact& contact, const QString& section) const;
    void AddPhoto(const TVCardMapLine& line, const TVCardPhoto& photo);
    void AddUrlLine(const QString& head, const QString& url);
    void AddFileLines(const QString& head, const QByteArray& bytes, const QByteArray& type);
    const QByteArray& RevLine();
    void RequireFound(const TVCardContact& contact) const;

    TCodePageEncoder encoder_;
    std::function<QDateTime()> clock_;
    TVCardMap map_;
    QList<TSectionFieldName> named_;   // map_.SectionFields()
    QStringList properties_;           // the Property() of each of map_.Lines
    QByteArray card_;
    struct TRevKey {
        QDate Date;
        int Second = -1;
        int Spec = -1;
        bool operator==(const TRevKey&) const = default;
    };
    TRevKey revKey_;
    QByteArray rev_;
    QElapsedTimer revRead_;       // since the clock was read for rev_
    qint64 revSecondLeft_ = 0;    // about the milliseconds left of its second then
    QByteArray file_;   // the cards not written to out_ yet
    QString fileName_;
    std::unique_ptr<TReplacingFile> out_;
    std::exception_ptr outFailed_;   // how writing a part failed
};

// Reads what the cards of ids need from the data module, in the order of the
// ids, a batch of contacts at a time (every field; the address parts of the
// sections of the map's address lines and of every other section with map
// fields, assembled from the batch's map fields with the
// AddressOrder preference, as GetAddressFields assembles them; the pictures
// of the photo lines from filesFolder, the station's files folder when it is
// empty; the category paths when the map writes categories), and hands each
// record on.
// The automation cursor is left on the last contact found, as reading each
// through LocateContactById left it. Raises EAppError for an id that is not
// a number, before anything is read.
void ReadVCardContacts(IExportLookups& lookups, const TVCardMap& map, const QStringList& ids, int addressOrder,
                       const std::function<void(const TVCardContact&)>& each, const QString& filesFolder = QString());
