#pragma once
// vCard files (.vcf, one card or many per file, versions 2.1, 3.0 and 4.0) as
// contacts. The standard-import template templates/ImportVCard.xml says which
// section and field each standard property goes to; this unit decides which
// part of a card feeds which standard property. A card is a company when its
// organisation name equals its formatted name (or it has only an
// organisation, or it says so: KIND:org, X-ABShowAs:COMPANY); every other
// card is a person.
//
//   const TFileImportResult result = ImportVCardFiles({"a.vcf", "b.vcf"}, true, context);
//
// Texts that are UTF-8 are read as UTF-8; other bytes are decoded by the
// property's CHARSET, else in the code page of the preferences (LegacyCodePage),
// as older 2.1 writers use it; in a file that begins with a UTF-8 byte order
// mark, such a value is noted (Utf8MarkNotKeptNote).
//
// Besides the standard properties of the template, a card gives its
// contact: its CATEGORIES as categories (made when missing), its NOTEs as
// the notes, one after the other. Each telephone number, e-mail address and
// web page goes into one field, by its types (and those a group's standard
// label stands for, "_$!<HomeFAX>!$_"); a group's own label ("Summer house")
// names the field of a telephone number instead of the template. E-mail
// addresses typed WORK feed Email2Address, those typed HOME Email1Address,
// the others EmailList; web pages typed HOME PersonalHomePage, WORK
// BusinessHomePage, the others WebList. A birthday without a year is kept as
// "MM-dd", the time of a date in a field of the date's name and " time". A
// labelled date of a group (item1.X-ABDATE with item1.X-ABLabel) is an
// anniversary when its label says so, else a date under the name of its
// label, both where the template puts the anniversary. A position typed
// WORK goes to the section of the business address, under the name of the
// position field.
//
// Nothing of a card is dropped for want of a place: every address goes into
// a section of its own (the second of a kind into the template's section
// followed by its number, "Home 2"; one of another kind or with a label of
// the user's own into a section of that name, "Other", "Holiday home"), and
// so do the second and later ORG, TITLE and ROLE ("Work 2"). Related people
// go where the template puts the spouse, each under its relation; an
// address of instant messaging where it puts IMAddress, under the name of
// its service (a Skype name under "Skype", which the Skype action works
// on); the time zone where the language goes, the calendar where the
// free/busy address goes, logos where the photo goes. Embedded photos and
// binary keys travel as files.
//
// A card with a formatted name and no name parts (or an N whose parts are
// all empty) gets them split from the formatted name, as a full name of a
// person is split elsewhere, unless the name is an e-mail address or a
// number. A card without a name is named after its organisation (and is
// that company), else its first e-mail address, else its first number, and
// says so in ErrorText, as it says what was cut to fit the book
// (FitContactToBook), what could not be read and a picture that is no whole
// picture. A file without BEGIN:VCARD that gives no contact holds no vCard,
// and says so once.
//
// A group card (4.0 KIND:group with MEMBER lines, or the desktop address
// book's X-ADDRESSBOOKSERVER-KIND:group with X-ADDRESSBOOKSERVER-MEMBER) is
// no contact: it becomes a category, named by its formatted name, of the
// member cards of the same import (found by UID, or by the address of a
// mailto:, tel:, xmpp: or sip: member). A member that no card of the import
// is is named in ErrorText.

#include "import/ComImportFiles.h"
#include "vcard/VCardParser.h"
#include "data/ContactTypes.h"

#include <QHash>

#include <functional>

class TVcardToContacts : public TStandardsToContacts {
public:
    // Several cards per file between BEGIN:VCARD and END:VCARD lines; without
    // it the lines of a file with one BEGIN:VCARD (or none) are one card. A
    // file with more is read card by card either way.
    void SetMultipleCards(bool Value) { MultipleCards_ = Value; }
    void SetCodePage(quint32 CodePage) { CodePage_ = CodePage; }
    // Splits a formatted name into name parts for a card without them; without
    // one, the name is split without the book's known surnames.
    void SetNameSplitter(std::function<TNameParts(const QString&)> Splitter) { Splitter_ = std::move(Splitter); }

    // Loads the template (once), starts from an empty Contacts element and
    // reads every file in order, then makes the categories of the groups
    // (AddGroups); returns the number of files read. A file that cannot be
    // read, the problems of a card and a card without a name are noted in
    // ErrorText, naming the file and the card; the others are read.
    int ImportFiles(const QStringList& FileNames);
    // The cards of one file's bytes (Label names the file in ErrorText). The
    // groups among them wait for AddGroups.
    void ImportBytes(const QByteArray& Bytes, const QString& Label);
    // Adds the Contact element of one card, or keeps a group card for
    // AddGroups; false (and a note in ErrorText) when the card gives no name
    // and is left out.
    bool AddCard(const TVCard& Card, const QString& Label);
    // The groups read since the run began as categories of their members
    // among the contacts of the run; a member not found, and a group with no
    // member found (which makes no category), are noted in ErrorText.
    void AddGroups();

private:
    QString Decode(const TVCardProperty& Property, const QByteArray& Bytes) const;
    void EnsureTemplate();
    void StartRun();
    bool AddGroupCard(const TVCard& Card, const QString& Place);
    // Notes how the members of groups can find the contact of a card.
    void KeepMemberKeys(const TVCard& Card, const TXmlNode& Contact);

    bool MultipleCards_ = true;
    quint32 CodePage_ = 0;
    bool TemplateLoaded_ = false;
    std::unique_ptr<TCodePageDecoder> AnsiDecoder_;
    // A value of the file being read went to the code page (no UTF-8, no charset).
    mutable bool ReadInCodePage_ = false;
    std::function<TNameParts(const QString&)> Splitter_;

    struct TGroupCard {
        QString Name;
        QStringList Members;   // as the card gives them: urn:uuid:..., mailto:...
        QString Place;
    };
    QList<TGroupCard> Groups_;
    // The contacts of the run by the keys a member names them with:
    // "uid:...", "mailto:...", "tel:..." (digits), "im:...".
    QHash<QString, TXmlNode> MemberKeys_;
};

// The vCard source of the import dialog: the files through the shipped (or
// the working directory's) templates/ImportVCard.xml into the database.
// Raises only for a template that is missing or wrong; every problem of the
// files is in the result's ErrorText.
TFileImportResult ImportVCardFiles(const QStringList& FileNames, bool MultipleCards, const TFileImportContext& Context);
