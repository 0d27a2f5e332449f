#pragma once
// The vCard import's table of properties and the reader that takes one card
// apart by it: into the contact's name, notes and categories, and into the
// values of the standard properties (whose section and field the import
// template gives) or of fixed places of their own.
//
//   TCardReader card(parsed, decode, "a.vcf: card 2 (line 9)", errors);
//   card.Read(splitter);
//   for (const TStandardValue& v : card.Values[SfHomeTelephoneNumber]) Place(v);
//
// Every property of a card goes somewhere: a property with a rule of its own
// (one line of PropertyRules(), or a family read together such as TEL, ADR
// and N) goes where the rule puts it; the writer's bookkeeping (REV, PRODID,
// a program's ids and sync marks) is left out and named once per import; any
// other property is kept in the section kKeptSection under a readable form of
// its name ("X-KADDRESSBOOK-X-Profession" gives "Profession", X-LONG-STRING
// "Long string"), unless the name says a meaning the book has (an
// anniversary goes where dates go, an IM address where messaging goes, a
// spouse where related people go), its parameters after its name ("Door
// code (work)", "Door code (home)"). A value that is no date where a date is
// due is kept as text beside the date ("Birthday text"). A label (X-ABLabel)
// names the value of its group (or, without a group, the value right before
// it); one that names no value is kept too. A phone maker's rows of its own
// (X-ANDROID-CUSTOM) keep every value they hold.
//
// A card is a company by KIND:org, X-ABShowAs:COMPANY, or a formatted name
// equal to its organisation's beside an N without parts; a company's N that
// names a person is its contact person (kContactPersonSection). 4.0 sort
// strings (SORT-AS on N and ORG) go where a sort string goes ("Sort as").

#include "import/KeptValues.h"
#include "vcard/VCardParser.h"
#include "data/ContactTypes.h"
#include "settings/FieldVocabulary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The scheme of an address written as a URI ("xmpp" of xmpp:jane@example.org,
// "https" of https://example.org); empty for text without one. The importer
// and the exporter both tell messaging addresses by it.
QString UriScheme(const QString& Address);

// A company's card whose N names a person (the desktop address book keeps
// the name of a company card's person) keeps that person's name in a section
// of its own, which the export writes back as the company's N.
inline const QString kContactPersonSection = QStringLiteral("Contact person");
// The fields of that section, in the order of N's parts: surname, given
// name, additional names, honorific prefix and suffix.
const QStringList& ContactPersonFields();

// What the table does with a property.
enum class TPropertyRule : quint8 {
    Bookkeeping,   // the writer's own: left out, named once in the summary
    Family,        // read with its family by a reader of its own (N, TEL, ADR, ...)
    Text,          // its text, where the standard property goes, under Field when given
    Date,          // a date there (or its text, beside it, when it is none)
    Relation,      // the name of a related person, Field the relation
    Messaging,     // an address of the service Field (empty: an IM address of no service)
    WebPage,       // a web page of no kind, under Field when given
    File,          // a value held in the card as a file of the files folder, else its text
};

struct TPropertyRuleRow {
    const char* Name;        // upper case, as the parser gives it
    TPropertyRule Rule;
    quint8 Standard = 0;     // where the import template (or the shipped one) puts it; 0: kKeptSection
    const char* Field = "";  // its field name instead of the template's
};

// The table, one line a property; what no line names is kept (above).
const QList<TPropertyRuleRow>& PropertyRules();
// The line of a property name, or null.
const TPropertyRuleRow* PropertyRuleOf(QByteArrayView Name);

// A value of a standard property. It goes into the template's field of that
// property, unless it names a field (a group label, a service) or a section
// (a labelled address) of its own; the second and later of a kind (a second
// home address, organisation or job title) go into the template's section
// followed by their number ("Home 2", "Work 2").
struct TStandardValue {
    QString Text;
    QString FieldName = {};     // instead of the template's field name
    QString FieldSuffix = {};   // after the field's name: the time of a date goes to "Birthday time"
    QString Section = {};       // instead of the template's section
    int Instance = 1;
    // A file (an embedded photo, a binary key) that travels in the document,
    // with its extension; Text is then a name for it until it is stored.
    QByteArray Binary = {};
    QString FileType = {};
};

// A value whose section and field are its own: kept properties, and the
// fields our own export writes under their section (X-VELMORA-FIELD).
struct TPlacedValue {
    QString Section;
    QString Field;
    TStandardValue Value;
};

class TCardReader {
public:
    using TDecode = std::function<QString(const TVCardProperty&, const QByteArray&)>;

    // Place names the card in the notes added to Errors ("a.vcf: card 2 (line 9)").
    TCardReader(const TVCard& Card, TDecode Decode, const QString& Place, QString& Errors);

    // Reads every property of the card. Splitter splits a formatted name
    // into name parts for a card without them; without one, the name is
    // split without the book's known surnames.
    void Read(const std::function<TNameParts(const QString&)>& Splitter);
    // Reads a group card's own values (its e-mail address, its note, ...)
    // as those of a company named GroupName: its name, its members and its
    // kind are the group's, and are not read again.
    void ReadGroupValues(const QString& GroupName);

    // Whether the card gives anything to store besides its name.
    bool HasContent() const;

    QString Name, Given, Family, Additional, Prefix;
    bool IsCompany = false;
    // The name came from the card's other data (organisation, e-mail, number).
    TFallbackName NamedAfter;
    QString Notes;                 // every NOTE, one after the other on lines of their own
    QStringList Categories;        // as paths ("Work/Clients")
    std::array<QList<TStandardValue>, StandardFieldCount> Values;
    QList<TPlacedValue> Placed;
    // Positions typed WORK, which go where the business address goes: the
    // first work address's section, or for a position of the second work
    // address the section of that address ("Office 2").
    struct TWorkPosition {
        QString Text;
        int Instance = 1;
    };
    QList<TWorkPosition> WorkPositions;
    // The cards a card holds (3.0 writes another person's card as the
    // text of its AGENT), as bytes to be read as cards of their own.
    QList<QByteArray> HeldCards;

    // How members of groups and related people name this card: its UIDs,
    // e-mail addresses, numbers and messaging addresses, as written.
    QStringList Uids, Emails, Numbers, MessagingAddresses;
    // The UIDs the card's related people are named by (urn:uuid:...): the
    // cards of those UIDs keep them.
    QStringList RelatedUids;

    // What the import summary says once for all cards.
    int KeptValues = 0;                 // values stored in kKeptSection
    QSet<QByteArray> Bookkeeping;       // names of the properties left out as bookkeeping
    int LabelsRepeatingAddress = 0;     // LABELs that only repeat their address

    QString Text(const TVCardProperty* p) const;
    QString Decoded(const TVCardProperty& p, const QByteArray& bytes) const { return decode_(p, bytes); }

private:
    void ReadNames();
    void ReadDates();
    void ReadAddresses();
    void ReadPhones();
    void ReadEmails();
    void SettleName(const std::function<TNameParts(const QString&)>& splitter);
    void ReadWork();
    void ReadRelations();
    void ReadWebAndMessaging();
    void ReadPersonal();
    void ReadPositions();
    void ReadPictures();
    void ReadNotesAndCategories();
    void ReadByTable();

    struct TGroupLabel {
        QByteArrayList Types;
        QString Name;
    };
    void OrgParts(const TVCardProperty& org, QString& organisation, QStringList& units) const;
    void Add(quint8 standard, TStandardValue value);
    void Add(quint8 standard, const QString& value, const QString& fieldName = QString());
    void Keep(const QString& field, TStandardValue value);
    TGroupLabel LabelOf(const TVCardProperty& p) const;
    QString LabelTextOf(const TVCardProperty& p) const;
    QByteArrayList TypesOf(const TVCardProperty& p) const;
    void AddDate(const TVCardProperty& p, quint8 standard, const QString& fieldName = QString());
    void AddFile(quint8 standard, const TVCardProperty& p, const QString& fieldName, const QString& fileType, bool picture);
    void AddRelation(const QString& relation, const QString& name);
    void AddMessaging(const QString& service, QString address);
    // A property without a line of its own: where its name says, else kept.
    void ReadUnknown(const TVCardProperty& p);
    void ReadAndroidCustom(const TVCardProperty& p);
    void ReadOwnField(const TVCardProperty& p);
    // The labels no value took as its name or its kind: kept, so that none is lost.
    void KeepUnusedLabels();
    // The field name a standard label gives a value whose kind it does not
    // name (_$!<Other>!$_ on an e-mail address gives "Other"); empty when
    // the label is none, is the user's own, or names the kind.
    QString StandardLabelName(const TVCardProperty& p, unsigned KindFlags) const;
    QString SortAs(const TVCardProperty& p) const;

    const TVCard& card_;
    TDecode decode_;
    QString place_;
    QString& errors_;
    // The labels by their group's name in small letters; a label without a
    // group by a key of the value before it (ungrouped_).
    QByteArray LabelKey(const TVCardProperty& p) const;
    QHash<const TVCardProperty*, QByteArray> ungrouped_;
    QHash<QByteArray, TGroupLabel> labels_;
    QHash<QByteArray, QString> labelTexts_;
    QString orgName_, suffix_;
    QStringList divisions_;
    bool hasNameParts_ = false;   // the card has an N with a part that is not empty
    bool kindOrg_ = false;        // KIND:org or X-ABShowAs:COMPANY
    bool group_ = false;          // a group card's own values are read
    QString groupName_;
    // The groups whose label a value took (its name, its kind or its section).
    mutable QSet<QByteArray> labelsUsed_;
};
