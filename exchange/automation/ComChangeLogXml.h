#pragma once
// The change log: the document (root `VelmoraChangeLog`) in which the address
// book and a synchronising program exchange the contacts created, changed and
// deleted since a point in time (the anchor). TChangeLogXml builds one; the
// change reader fills it from the database, one contact at a time, with the
// ids in decimal and the contact's six row properties (FullName, Surname,
// GivenName, MidName, Title, Notes; empty section) before its section fields.
// ReadChangeLog turns an incoming document into plain records for the sync
// updater, which applies them; reading touches nothing, so a document that
// cannot be read changes nothing.
//
//   TChangeLogXml log(TStationSettings::GetProgramVersion());
//   log.InitDocument(TChangeLogXml::FormatAnchor(anchor));
//   log.OpenNewList(); log.AddContact("12", false); log.AddField("", "FullName", "Ann Lee");
//   const QString forClient = log.RootMarkup();         // or log.SaveToFile(path)
//   for (const TChangeLogList& list : ReadChangeLogText(text).Lists) Apply(list);
//
// Elements follow each other without white space. A value keeps its line
// breaks; characters that XML 1.0 cannot hold (control characters other than
// tab, CR and LF, U+FFFE, U+FFFF, a lone surrogate) are left out of it, so
// that every log can be read back.

#include "base/Exceptions.h"
#include "base/XmlDom.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TChangeLogXml {
public:
    // sourceVersion: the text of SourceVersion (the program's file version).
    explicit TChangeLogXml(QString sourceVersion);

    // The anchor as LastAnchor holds it: "yyyy-MM-dd hh:mm:ss", 24-hour clock.
    static QString FormatAnchor(const QDateTime& anchor);

    // Starts a new document: the root with LastAnchor, Source "Velmora",
    // SourceVersion and an empty Changes.
    void InitDocument(const QString& lastAnchor);
    // Appends Delete to Changes unless it exists; the current list stays.
    void OpenDeleteList();
    // Appends New and makes it the current list, when there is no current
    // list yet; otherwise nothing changes.
    void OpenNewList();
    // Makes the first Update of Changes the current list, appending one when
    // there is none.
    void OpenUpdateList();
    // The calls below raise EAppError when their list or contact entry was not
    // opened first.
    void AddDeletedContact(const QString& id);
    // Appends C to the current list and makes it the current contact entry.
    void AddContact(const QString& id, bool isCompany);
    // A Field of the current contact entry; an empty section for a row property.
    void AddField(const QString& sectionName, const QString& fieldName, const QString& value);

    const TXmlDocument& Document() const { return document_; }
    // The root element's markup alone, without declaration (the automation text).
    QString RootMarkup() const;
    // The document with its declaration, as UTF-8, replacing the file.
    // Raises EFCreateError; the file is then unchanged.
    void SaveToFile(const QString& path) const;

private:
    QString sourceVersion_;
    TXmlDocument document_;
    TXmlNode changes_;
    TXmlNode delete_;
    TXmlNode currentList_;
    TXmlNode currentContact_;
};

// ---- Reading

// The text of an ID that should be a number and is not, read through NumericId().
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

struct TChangeLogField {
    QString Name;      // attribute Name
    QString Section;   // attribute Section; empty for a row property
    QString Value;     // the element's text
};

// One child element of a list, whatever its name.
struct TChangeLogEntry {
    QString IdText;           // attribute ID as written; empty when missing
    bool IsCompany = false;   // attribute IsCompany is exactly "1"
    QList<TChangeLogField> Fields;   // every child element, in order
    QString Markup;           // the entry's own XML markup

    // IdText as a 64-bit decimal number (a sign allowed, nothing else);
    // raises EConvertError "'IdText' is not a valid integer value" otherwise.
    qint64 NumericId() const;
};

struct TChangeLogList {
    enum class TKind { Update, New, Delete };
    TKind Kind = TKind::New;
    QList<TChangeLogEntry> Entries;
};

struct TChangeLog {
    // The Update, New and Delete children of Changes in document order,
    // chosen by local name (a namespace prefix does not count); other
    // children are left out.
    QList<TChangeLogList> Lists;
};

// The root's name is not looked at; LastAnchor, Source and SourceVersion are
// not read. A root without a child Changes raises EAppError "There is no
// element Changes in the XML.".
TChangeLog ReadChangeLog(const TXmlDocument& document);
// The same for a text; one that is not well-formed raises EXmlError.
TChangeLog ReadChangeLogText(const QString& text);
