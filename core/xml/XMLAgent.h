#pragma once
// Fills a contacts XML document from the database: a whole export of chosen
// contacts (with settings and the own card when asked), or one contact per
// Contacts element for the quick view. What it reads comes from the statement
// source of the book's layout (TContactXmlSource).
//
//   TXmlDomCreator writer;  writer.SetSource(&source);  writer.SetOptions(options);
//   writer.CreateContactsDocument(ids);
//   if (writer.SaveToFile(path) != 0) report();

#include "data/IntfContactXmlSource.h"
#include "xml/ContactXmlBase.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

// Which optional parts an export writes.
struct TXmlExportOptions {
    bool Categories = false;    // each contact's Categories
    bool Links = false;         // ids, relationships, category ids under Settings
    bool ActionType = false;    // each field's Action
    bool Myself = false;        // read by the caller, who then sets MyselfId
    bool Settings = false;      // the Settings element
    bool LinkedPhoto = false;   // image files embedded as Base64
    bool MailMerge = false;     // each contact's mailing address
};

class TXmlDomCreator : public TContactXMLBase {
public:
    TXmlDomCreator();
    ~TXmlDomCreator() override;

    // What the writer reads (not owned): the statement source of the book's layout.
    void SetSource(TContactXmlSource* source) { source_ = source; }
    void SetMyselfId(qint64 id) { MyselfId = id; }
    void SetOptions(const TXmlExportOptions& options) { Options = options; }
    // Files above this size are never embedded; TBase64ForBinary::MaxEmbeddedSize by default.
    void SetMaxEmbeddedSize(qint64 bytes) { MaxEmbeddedSize = bytes; }

    // Settings, Myself, then one Contacts element with a Contact per id, in
    // list order. An id that is not a number raises EAppError.
    void CreateContactsDocument(const QStringList& ids);
    // A new Contacts element holding the contact; returns its Contact element.
    TXmlNode CreateContactDocument(qint64 id);
    // A new Contacts element holding a deep copy of node (from any document);
    // returns node itself, which stays untouched.
    TXmlNode CreateDocumentFromNode(TXmlNode node);
    // Appends the contact's Contact element under ContactsNode.
    TXmlNode AddContact(qint64 id);
    void AddSettings();
    void AddMyself();
    void AddCategoryTree(bool isCompany, TXmlNode parent);
    void AddMailMerge(TXmlNode contactNode, qint64 id);

    qint64 MyselfId = 0;
    TXmlExportOptions Options;
    qint64 MaxEmbeddedSize;

private:
    TContactXmlSource& Source();
    TXmlNode NewContactsNode();
    // The number of characters that XML could not hold.
    qsizetype AddSections(TXmlNode contact, qint64 id);
    void AddFieldPhoto(TXmlNode field, const QString& value);
    void AddLinks(TXmlNode contact, qint64 id);
    void AddCategories(TXmlNode contact, qint64 id);
    void AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent, int depth);

    TContactXmlSource* source_ = nullptr;
};
