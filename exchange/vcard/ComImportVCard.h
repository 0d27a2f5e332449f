#pragma once
// vCard files (.vcf, one card or many per file, versions 2.1, 3.0 and 4.0) as
// contacts. The standard-import template templates/ImportVCard.xml says which
// section and field each standard property goes to, and the shipped one
// where the working directory's has no field for one; VCardReader.h decides
// which part of a card feeds which standard property, and keeps what has no
// place of its own. A card is a company when its organisation name equals
// its formatted name and its N names no person (or it has only an
// organisation, or it says so: KIND:org, X-ABShowAs:COMPANY); every other
// card is a person. A card written inside another (a 2.1 AGENT holds the
// agent's card between its own BEGIN:VCARD and END:VCARD, 3.0 writes it as
// the AGENT's text) is a contact of its own, linked to the contact of the
// card that holds it (relationship "Agent").
//
//   const TFileImportResult result = ImportVCardFiles({"a.vcf", "b.vcf"}, true, context);
//
// Texts that are UTF-8 are read as UTF-8; other bytes are decoded by the
// property's CHARSET, else in the code page of the preferences (LegacyCodePage),
// as older 2.1 writers use it; UTF-8 with a stray byte stays UTF-8, the byte
// read as U+FFFD, and is said. In a file that begins with a UTF-8 byte order
// mark, a value read in the code page is noted (Utf8MarkNotKeptNote).
//
// Every note of a card has one form: "file: card N (line L): ...". A card
// without a name is named after its organisation (and is that company),
// else its first e-mail address, else its first number, and says so; a card
// without any of them but with something to store is handed on without a
// name, which the book gives it; a card with nothing at all is refused. A
// file without BEGIN:VCARD that gives no contact holds no vCard, and says so
// once. The summary (SummaryCounts, SummaryNotes) counts the refused cards
// beside the book's counts, and says once for the import how many values
// were kept in kKeptSection, which bookkeeping was left out, the group cards
// that became categories and the address labels that only repeated their
// address.
//
// A group card (4.0 KIND:group with MEMBER lines, or the desktop address
// book's X-ADDRESSBOOKSERVER-KIND:group with X-ADDRESSBOOKSERVER-MEMBER) is
// no contact: it becomes a category, named by its formatted name, of the
// member cards of the same import (found by UID, or by the address of a
// mailto:, tel:, xmpp: or sip: member). A member that no card of the import
// is is named in ErrorText. The group card's own values (the list's e-mail
// address, its note) go to a company of the group's name, and the summary
// says so. A UID that a related person of the import is named by stays with
// its card (kKeptSection, "UID").

#include "import/ComImportFiles.h"
#include "vcard/VCardReader.h"
#include "data/ContactTypes.h"

#include <QHash>
#include <QSet>

#include <functional>

class TVcardToContacts : public TStandardsToContacts {
public:
    // Several cards per file between BEGIN:VCARD and END:VCARD lines; without
    // it the lines of a file with one BEGIN:VCARD (or none) are one card. A
    // file with more is read card by card either way.
    void SetMultipleCards(bool Value) { MultipleCards_ = Value; }
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }
    // The shipped template (SetShippedTemplate) places a standard property
    // that the template (SetTemplate) has no field for; without it, such
    // values are kept in kKeptSection under the property's name.
    // Splits a formatted name into name parts for a card without them; without
    // one, the name is split without the book's known surnames.
    void SetNameSplitter(std::function<TNameParts(const QString&)> Splitter) { Splitter_ = std::move(Splitter); }

    // Loads the template (once), starts from an empty Contacts element and
    // reads every file in order, then makes the categories of the groups
    // (AddGroups) and the summary (FinishRun); returns the number of files
    // read. A file that cannot be read, the problems of a card and a card
    // that is refused are noted in ErrorText, naming the file and the card;
    // the others are read.
    int ImportFiles(const QStringList& FileNames);
    // The cards of one file's bytes (Label names the file in ErrorText). The
    // groups among them wait for AddGroups.
    void ImportBytes(const QByteArray& Bytes, const QString& Label);
    // Adds the Contact element of one card, or keeps a group card for
    // AddGroups; false (and a note in ErrorText) when the card is refused.
    bool AddCard(const TVCard& Card, const QString& Label);
    // The groups read since the run began as categories of their members
    // among the contacts of the run; a member not found, and a group with no
    // member found (which makes no category), are noted in ErrorText. The
    // UIDs that related people are named by go to their cards.
    void AddGroups();
    // The run's counts and notes into SummaryCounts and SummaryNotes.
    void FinishRun();

private:
    QString Decode(const TVCardProperty& Property, const QByteArray& Bytes) const;
    void EnsureTemplate();
    void StartRun();
    bool AddGroupCard(const TVCard& Card, const QString& Place);
    // The Contact element of what the reader read; false (and a note) when
    // the card holds nothing to store.
    bool AddContactOf(TCardReader& Card, const QString& Place);
    // Links the contact of a card written inside another card to that
    // card's contact, by name, as the reader links contacts.
    void LinkHeldCard(TXmlNode Holder, const TXmlNode& Held, const QString& Relationship);
    void AddValue(const QString& Section, const QString& Field, const TStandardValue& Value);
    // Notes how the members of groups, and related people, can find the
    // contact of a card: by what its reader read.
    void KeepMemberKeys(const TCardReader& Card, const TXmlNode& Contact);

    bool MultipleCards_ = true;
    quint32 CodePage_ = 0;
    bool TemplateLoaded_ = false;
    // The template's mapping, then the shipped one's fields of the standard
    // properties it lacks; the standard properties either places.
    TSectionsOfFieldAndEnum Effective_;
    QSet<quint8> Placed_;
    std::unique_ptr<TCodePageDecoder> AnsiDecoder_;
    // A value of the file being read went to the code page (no UTF-8, no charset).
    mutable bool ReadInCodePage_ = false;
    // The lines of the card being read whose UTF-8 held bytes that are not.
    mutable QSet<int> NotUtf8Lines_;
    std::function<TNameParts(const QString&)> Splitter_;

    struct TGroupCard {
        QString Name;
        QStringList Members;   // as the card gives them: urn:uuid:..., mailto:...
        QString Place;
        bool ValuesStored = false;   // its own values went to a company of its name
    };
    QList<TGroupCard> Groups_;
    // The contacts of the run by the keys a member names them with:
    // "uid:...", "mailto:...", "tel:..." (digits), "im:...".
    QHash<QString, TXmlNode> MemberKeys_;
    // The contacts of the run by their UID's key, with the UID as written;
    // the keys of the UIDs that related people are named by.
    QHash<QString, std::pair<TXmlNode, QString>> UidContacts_;
    QSet<QString> RelatedUids_;

    // What the summary says of the run.
    int Refused_ = 0;
    int KeptValues_ = 0;
    int LabelsRepeatingAddress_ = 0;
    int UidsLeftOut_ = 0;
    QSet<QByteArray> Bookkeeping_;
    QStringList GroupsMade_;
    QStringList GroupCompanies_;    // groups whose own values went to a company of their name
    QStringList HeldCardsLinked_;   // contacts of cards held inside other cards
};

// The vCard source of the import dialog: the files through the shipped (or
// the working directory's) templates/ImportVCard.xml into the database.
// Raises only for a template that is missing or wrong; every problem of the
// files is in the result's ErrorText.
TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context);
