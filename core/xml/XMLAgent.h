#pragma once
// Fills a contacts XML document from the database: a whole export of chosen
// contacts (with settings and the own card when asked), or one contact per
// Contacts element for the quick view. What it reads comes from the statement
// source of the book's layout (TContactXmlSource), a set of contacts at a
// time: a few statements read the rows of a hundred contacts, which are
// then written in the order of the list; a selection of (nearly) the whole
// book, which sets would read at many times the cost of its tables, reads
// each table whole once instead (TContactXmlBook), holding the book's rows
// (up to TContactXmlBook::kMostContacts contacts; larger books go in sets).
// A whole export may also go straight to a file as it is written
// (WriteContactsDocument), each contact's text written without its nodes,
// so that the document is never held.
//
//   TXmlDomCreator writer;  writer.SetSource(&source);  writer.SetOptions(options);
//   writer.CreateContactsDocument(ids);
//   if (writer.SaveToFile(path) != 0) report();
//
//   writer.Progress = [&](int done, int total) { return progress.Advance(done); };
//   QFile file(path);  file.open(QIODevice::WriteOnly);
//   if (!writer.WriteContactsDocument(ids, file)) cancelled();

#include "data/IntfContactXmlSource.h"
#include "xml/ContactXmlBase.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class TContactXmlBook;
class TXmlElementOut;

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

// What the writer read of a set of contacts (TXmlDomCreator::ReadSet).
struct TContactXmlSet {
    struct TContact {
        QString FullName, IsCompany, GivenName, Surname, MidName, Title, Notes;
        QVariant LevelBit;
        QString Mailing;
        qint64 MailingIsOrg = 0;
    };
    struct TSectionRow {
        QString Name, Memo, FieldName, FieldValue;
        qint64 Key = 0;
    };
    struct TLink {
        QString FullName, Relat, Id, GivenName, Surname, MidName;
    };
    // The contact's mailing address as the MailMerge element gives it.
    struct TMailing {
        QString Org, Section;
        QStringList Names, Values;
        // The contact's own mailing section, where a company's address
        // serves: the book keeps both choices.
        QString OwnSection;
    };
    QHash<qint64, TContact> Contacts;
    QHash<qint64, QList<TSectionRow>> Sections;
    QHash<qint64, QList<TLink>> Companies, Persons;
    QHash<qint64, QList<QPair<qint64, QString>>> Categories;   // id and path
    QHash<qint64, TMailing> Mailing;                          // contacts with a mailing choice

    void Clear();
};

class TXmlDomCreator : public TContactXMLBase {
public:
    // The contacts whose rows one round of statements reads. The engine
    // takes the list of ids as a chain of comparisons that each row it
    // finds goes through, so that a row costs more the longer the list,
    // while short lists mean more statements: writing 20,000 contacts,
    // sets of 50, 250 and 500 were all slower than sets of 100 (by a sixth
    // to a half).
    static constexpr int kSetSize = 100;

    TXmlDomCreator();
    ~TXmlDomCreator() override;

    // What the writer reads (not owned): the statement source of the book's layout.
    void SetSource(TContactXmlSource* source) { source_ = source; }
    void SetMyselfId(qint64 id) { MyselfId = id; }
    void SetOptions(const TXmlExportOptions& options) { Options = options; }
    // Files above this size are never embedded; TBase64ForBinary::MaxEmbeddedSize by default.
    void SetMaxEmbeddedSize(qint64 bytes) { MaxEmbeddedSize = bytes; }

    // Settings, Myself, then one Contacts element with a Contact per id, in
    // list order. An id that is not a number raises EAppError. False when
    // Progress stopped it (the document then holds the contacts written so far).
    bool CreateContactsDocument(const QStringList& ids);
    // The same document as CreateContactsDocument builds, written to out as
    // its text (the bytes of GetXmlDocument()->ToUtf8(true, true) of that
    // document) while the contacts are read; the document itself keeps only
    // what comes before the contacts. False when Progress stopped it: what
    // was written is then not a whole document. A device that takes no more
    // raises EAppError.
    bool WriteContactsDocument(const QStringList& ids, QIODevice& out);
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

    // Reads the rows of the contacts (at most kSetSize of them) that the
    // options ask for, a statement per part for the whole set.
    void ReadSet(const TIdList& ids, TContactXmlSet& set);

    qint64 MyselfId = 0;
    TXmlExportOptions Options;
    qint64 MaxEmbeddedSize;
    // The contacts whose rows one round of statements reads, at most kSetSize.
    int SetSize = kSetSize;
    // Told before the first contact of a whole export and after each one
    // how many of how many are written; false stops the export there.
    std::function<bool(int done, int total)> Progress;

private:
    struct TRun;
    // What one document's making keeps while it reads its sets: the
    // categories, the actions of the field names, the companies that lend
    // their address, the whole book's rows where it reads them, one
    // transaction for all reads.
    class TRunScope;
    // How the mailing addresses are read: the rows of contacts outside the
    // set into the run's lenders (none where there is no contact), and the
    // map fields of the contacts' mailing sections.
    struct TMailingReads {
        std::function<void(const TIdList&)> Lenders;
        std::function<void(const TIdList&, QHash<qint64, QPair<QStringList, QStringList>>&)> Fields;
    };
    TContactXmlSource& Source();
    TXmlNode NewContactsNode();
    // The contacts in list order, a set at a time, into out; written is told
    // after each contact. False when Progress stopped it.
    bool AddContacts(const TIdList& ids, TXmlElementOut& out, const std::function<void()>& written);
    // Whether the ids are (nearly) every contact of the book, more than a
    // set and at most TContactXmlBook::kMostContacts, whose tables are then
    // read whole.
    bool ReadsWholeBook(const TIdList& ids);
    // The set as ReadSet reads it, from the rows of the whole book.
    void FillSet(const TContactXmlBook& book, const TIdList& ids, TContactXmlSet& set);
    void CheckFound(const TIdList& ids, const TContactXmlSet& set);
    void AddContactOf(const TContactXmlSet& set, qint64 id, TXmlElementOut& out);
    // The number of characters that XML could not hold.
    qsizetype AddSections(TXmlElementOut& out, const QList<TContactXmlSet::TSectionRow>& rows);
    void AddFieldPhoto(TXmlElementOut& out, const QString& value);
    qsizetype AddLinks(TXmlElementOut& out, const TContactXmlSet& set, qint64 id);
    qsizetype AddCategories(TXmlElementOut& out, const TContactXmlSet& set, qint64 id);
    static void AddMailMergeOf(TXmlElementOut& out, const TContactXmlSet::TMailing& mailing);
    void AddCategoryLevel(bool isCompany, qint64 parentId, TXmlNode parent, int depth);
    QString ActionOf(const QString& fieldName);
    // Every category of the book: id -> name, parent.
    const QHash<qint64, QPair<QString, qint64>>& Categories();
    QString CategoryPath(qint64 categoryId);
    TMailingReads SetReads();
    void ReadMailing(const TIdList& ids, TContactXmlSet& set, const TMailingReads& reads);
    // Runs the statement over the ids (at most kSetSize), each row handed to
    // fn; with an order, the rows by the contact and then those columns
    // (see TContactXmlStatements).
    void ForRows(const QString& sql, const TIdList& ids, const std::function<void(const QVector<QVariant>&)>& fn,
                 const QList<int>& order = {});

    TContactXmlSource* source_ = nullptr;
    TRun* run_ = nullptr;
};
