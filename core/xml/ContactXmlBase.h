#pragma once
// The document and header of every file in the contacts XML format. Writers
// and importers start from it, add a Contacts element under the root and hand
// the document on.
//
//   TContactXMLBase base;
//   TXmlNode contacts = base.GetXmlDocument()->DocumentElement().AppendElement("Contacts");

#include "base/XmlDom.h"

#include <QDateTime>

#include <memory>

// What this program writes beyond the format's own parts; its reader reads
// them and other readers pass over them.
// A Contact's working regions (People.LevelBit), when they are not the
// first region alone.
inline constexpr char kLevelBitAttribute[] = "LevelBit";
// How many characters that XML cannot hold (control characters) the
// writer took out of a Contact's names, notes, values, category paths and
// relationship names; on a Category of the Settings' trees, of its name.
inline constexpr char kTakenOutAttribute[] = "ControlCharsTakenOut";
// Under Settings: the book's predefined label groups (their XML as text).
inline constexpr char kLabelsElement[] = "Labels";
// Under MailMerge, after its fields: the contact's own mailing section where
// the address is that of a company (org), since the book keeps both choices.
inline constexpr char kOwnSectionElement[] = "OwnSection";

class TContactXMLBase {
public:
    TContactXMLBase();
    virtual ~TContactXMLBase() = default;

    // The owned document; it lives as long as the last holder keeps it.
    std::shared_ptr<TXmlDocument> GetXmlDocument() const { return document_; }
    // Builds a fresh header: root Velmora with Version_Info and Locale.
    void InitDocument();
    // 0 when the file was written, 1 when anything failed (nothing is raised).
    int SaveToFile(const QString& fileName) const;

    // The header's creation stamp of a time: UTC, "yyyyMMdd'T'hhmmss'Z'".
    static QString CreateDateText(const QDateTime& time);

    // The element that receives Contact elements: the Contacts (or Myself)
    // element its owner last added; null after InitDocument.
    TXmlNode ContactsNode;

protected:
    std::shared_ptr<TXmlDocument> document_;
};
