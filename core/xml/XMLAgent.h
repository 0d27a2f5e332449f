#pragma once
// Fills a contacts XML document from the database: a whole export of chosen
// contacts (with settings and the own card when asked), or one contact per
// Contacts element for the quick view. What it reads comes from a statement
// source: the current book's by default; another layout gives its own.
//
//   TXmlDomCreator writer;  writer.SetDataModule(GDm);  writer.SetOptions(options);
//   writer.CreateContactsDocument(ids);
//   if (writer.SaveToFile(path) != 0) report();

#include "db/DataAbstract.h"
#include "db/IdList.h"
#include "xml/ContactXmlBase.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class TGDm;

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

// The rows the writer walks, by the column names it reads.
class TContactXmlSource {
public:
    virtual ~TContactXmlSource() = default;
    // Ids from outside; one that is not an id of the book refuses the list.
    virtual TIdList ParseIds(const QStringList& ids) = 0;
    // FullName, IsCompany, GivenName, SurName, MidName, Title, Notes.
    virtual std::unique_ptr<TReadQuery> ContactRow(qint64 id) = 0;
    // Name, SectionMemo, FieldName, FieldValue: sections in order, their fields in order.
    virtual std::unique_ptr<TReadQuery> Sections(qint64 id) = 0;
    // The action of a predefined field, empty for none.
    virtual QString FieldAction(const QString& fieldName) = 0;
    // The linked companies (FullName, Relat, ID) or persons (also GivenName, Surname, Midname).
    virtual std::unique_ptr<TReadQuery> Links(qint64 id, bool companies) = 0;
    // The contact's categories: id and path ("/" between names, names holding "/" quoted).
    virtual QList<QPair<qint64, QString>> Categories(qint64 id) = 0;
    virtual void ForEachChildCategory(qint64 parentId, bool isCompany,
                                      const std::function<void(qint64 id, const QString& name)>& fn) = 0;
    virtual bool MailingFields(qint64 id, QStringList& names, QStringList& values, QString& section,
                               QString& org) = 0;
    // The connection, for the statements both layouts share.
    virtual TDataModAbstract& Connection() = 0;
    // The Settings parts: the predefined fields into their list, the
    // Preference element's content, the layouts (Name, Profile).
    virtual void AddPredefinedFields(TXmlNode list) = 0;
    virtual void AddPreference(TXmlDocument& document, TXmlNode preference) = 0;
    virtual std::unique_ptr<TReadQuery> Layouts() = 0;
    // The folder of linked files; empty when there is none.
    virtual QString FilesFolder() = 0;

    // Where the layouts' documents differ.
    bool CompanyIds = true;          // with Links, companies carry their ID too
    bool SectionNotesFirst = true;   // a Section's Notes before its Fields
    bool CategoryTreeIds = true;     // with Links, the Settings' category trees carry ids
};

// The current layout's source over the data module (which outlives it), for
// the writers of windows that are handed a source (the quick views).
std::unique_ptr<TContactXmlSource> NewCurrentBookSource(TGDm& dataModule);

class TXmlDomCreator : public TContactXMLBase {
public:
    TXmlDomCreator();
    ~TXmlDomCreator() override;

    void SetDataModule(TGDm* dataModule) { DataModule = dataModule; }
    // Reads from source (not owned) instead of the data module's book.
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

    TGDm* DataModule = nullptr;
    qint64 MyselfId = 0;
    TXmlExportOptions Options;
    qint64 MaxEmbeddedSize;

private:
    TContactXmlSource& Source();
    TXmlNode NewContactsNode();
    void AddSections(TXmlNode contact, qint64 id);
    void AddFieldPhoto(TXmlNode field, const QString& value);
    void AddLinks(TXmlNode contact, qint64 id);
    void AddCategories(TXmlNode contact, qint64 id);
    void AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent, int depth);

    TContactXmlSource* source_ = nullptr;
    std::unique_ptr<TContactXmlSource> ownSource_;   // the data module's, made on first use
};
