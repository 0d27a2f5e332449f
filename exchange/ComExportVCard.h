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
// A card is written byte for byte in the original form: CR LF line ends, no
// byte order mark, every line in the code page, values unescaped. Three kinds
// of value could not be written that way without damaging the card, and get
// the forms of vCard 2.1 instead: a value with line breaks gets
// ";ENCODING=QUOTED-PRINTABLE" after its head and "=0D=0A" for each break (a
// notes line "END:VCARD" no longer ends the card); a value that the code page
// cannot hold gets ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE" and its UTF-8
// bytes (nothing turns into "?"); a ";" inside a component of N or ADR is
// written "\;". Quoted-printable values stay on one line.

#include "CodePage.h"
#include "base/Clock.h"
#include "data/ContactRecords.h"
#include "base/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TGDm;
class TXmlDocument;

// One line that the map asks for, in map order.
struct TVCardMapLine {
    enum class TKind {
        SectionField,   // type "sf": the value of field Field in section Section
        Address         // type "a" with a="map": the postal address of section Section
    };
    TKind Kind = TKind::SectionField;
    QString Section;   // attribute s
    QString Field;     // attribute f (SectionField only)
    QString Head;      // attribute vch: the property name and its parameters, "TEL;HOME"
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
    // the "sf" lines and the sections of the address lines, each once, in map order.
    QList<TSectionFieldName> SectionFields() const;
    QStringList AddressSections() const;
};

// One value of a contact's section field.
struct TVCardFieldValue {
    QString Section;
    QString Field;
    QString Value;
};

// The address parts of one section, as GetAddressFields gives them.
struct TVCardAddress {
    QString Section;
    TAddressParts Parts;
};

// What a card is made of, for one contact id.
struct TVCardContact {
    qint64 Id = 0;
    // False when LocateContactById found no such contact: such a record gives no card.
    bool Found = true;
    QString Surname;
    QString GivenName;
    QString MidName;
    QString Title;
    QString FullName;
    QString Notes;
    // Field values in section order, then field order: the first one of a
    // (section, field) pair is written, as GetSectionFieldValue gives it. Names
    // are compared exactly. Pairs that the map does not name are not needed.
    QList<TVCardFieldValue> Fields;
    // One entry per section of Map().AddressSections() (a missing one reads as empty).
    QList<TVCardAddress> Addresses;

    static TVCardContact NotFound(qint64 id);
    // The first value of the pair; empty when there is none.
    QString FieldValue(const QString& section, const QString& field) const;
    TAddressParts AddressOf(const QString& section) const;
};

class TExportVCard {
public:
    // clock gives the REV stamp (converted to UTC).
    explicit TExportVCard(quint32 codePage, std::function<QDateTime()> clock = Now);

    void LoadMap(const QString& fileName) { map_ = TVCardMap::Load(fileName); }
    void SetMap(TVCardMap map) { map_ = std::move(map); }
    const TVCardMap& Map() const { return map_; }

    // Builds the contact's card into the current card and returns it (every
    // line followed by CR LF); empty for a contact that was not found.
    const QByteArray& WriteCard(const TVCardContact& contact);
    const QByteArray& CurrentCard() const { return card_; }

    // One file of several cards, in the order added. A contact that was not
    // found adds nothing.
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
    const QByteArray& RevLine();
    void RequireFound(const TVCardContact& contact) const;

    TCodePageEncoder encoder_;
    std::function<QDateTime()> clock_;
    TVCardMap map_;
    QByteArray card_;
    struct TRevKey {
        QDate Date;
        int Second = -1;
        int Spec = -1;
        bool operator==(const TRevKey&) const = default;
    };
    TRevKey revKey_;
    QByteArray rev_;
    QByteArray file_;
    QString fileName_;
};

// Reads what the cards of ids need from the data module, in the order of the
// ids, a batch of contacts at a time (the address parts of the sections of
// the map's address lines assembled from the batch's map fields with the
// AddressOrder preference, as GetAddressFields assembles them), and hands
// each record on.
// The automation cursor is left on the last contact found, as reading each
// through LocateContactById left it. Raises EAppError for an id that is not
// a number, before anything is read.
void ReadVCardContacts(TGDm& dm, const TVCardMap& map, const QStringList& ids, int addressOrder,
                       const std::function<void(const TVCardContact&)>& each);
