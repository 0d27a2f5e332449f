#pragma once
// Reads a contacts XML document into the database: contacts with their
// sections, fields, photos, categories, links and mailing addresses, and on
// request the settings the file carries. Every importer ends here: it builds
// a contacts XML document (TContactXMLBase) and hands it over. Each Contact
// element is read into a plain record (ContactXmlRecords.h), then written.
//
//   TXmlToContacts reader;  reader.SetContactSink(&sink);  reader.SetFormFactory(factory);
//   reader.SetXmlDocument(std::make_shared<TXmlDocument>());  reader.LoadFromFile(path);
//   int added = reader.ImportContacts();

#include "base/Trim.h"   // IsNoName, for the importers
#include "base/XmlDom.h"
#include "data/ContactRecords.h"
#include "data/ContactTypes.h"
#include "data/IntfContactSink.h"
#include "xml/CategoryXml.h"
#include "xml/ContactXmlRecords.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class ICoreFormFactory;
class IContactSink;

// The import commits after so many contacts or milliseconds. A book keeps
// its pages on disk with forced writes, so every commit writes each page the
// group changed; the indexes of the quick search's word and phone tables
// spread a group's keys over ever more pages as the book grows, and groups
// of a few hundred contacts made a contact at 50,000 cost twice one at
// 1,000. Larger groups keep the cost flat; an import killed part-way loses
// at most the last few seconds of its work (the next start says how far it
// came).
constexpr int kCommitGroupContacts = 2000;
constexpr qint64 kCommitGroupMillis = 5000;

class TXmlToContacts {
public:
    TXmlToContacts();
    ~TXmlToContacts();
    TXmlToContacts(const TXmlToContacts&) = delete;
    TXmlToContacts& operator=(const TXmlToContacts&) = delete;

    // What the contacts go into (not owned).
    void SetContactSink(IContactSink* Sink) { Sink_ = Sink; }
    void SetFormFactory(ICoreFormFactory* FormFactory) { FormFactory_ = FormFactory; }
    void SetXmlDocument(std::shared_ptr<TXmlDocument> Document) { XmlDocument = std::move(Document); }
    // Runs between two contacts so that windows repaint; the GUI passes processEvents.
    void SetMessagePump(std::function<void()> Pump) { Pump_ = std::move(Pump); }
    // Where the quick view of the incoming contact goes (half of it); the
    // station's desktop width when not set.
    void SetScreenWidth(int Width) { ScreenWidth_ = Width; }

    // Told after each commit of ImportContacts how many of the Total Contact
    // elements are gone through (added, updated, skipped or failed), and at
    // its last commit whether the import went through all of them, links and
    // mailing addresses included (Whole): what is in the book should the
    // import be cut off after it.
    void SetOnCommitted(std::function<void(int Settled, int Total, bool Whole)> OnCommitted) {
        OnCommitted_ = std::move(OnCommitted);
    }

    // The import commits after so many contacts or milliseconds, whichever
    // comes first (each contact stays whole behind a savepoint of its own).
    void SetCommitGroup(int Contacts, qint64 Millis) {
        GroupContacts_ = qMax(1, Contacts);
        GroupMillis_ = Millis;
    }

    // A parse error or a root other than Velmora raises.
    void LoadFromFile(const QString& FileName);
    bool HasSettings() const;
    // False when the document has no settings; a wrong root raises first.
    bool ImportSettings();
    // The number of contacts added and committed; shows the summary when
    // there is one. An error that stops the import keeps the contacts before it.
    int ImportContacts();

    int ImportedPeopleCount() const { return int(PeopleIds.size()); }
    int ImportedCompanyCount() const { return int(CompanyIds.size()); }
    const QStringList& ImportedPeopleIds() const { return PeopleIds; }
    const QStringList& ImportedCompanyIds() const { return CompanyIds; }
    // Per child element of Contacts, in document order, the id of the contact
    // the last ImportContacts committed it as (added, renamed or updated); 0
    // for one skipped, failed or not reached.
    const QList<qint64>& ElementIds() const { return ElementIds_; }
    // The summary the last ImportContacts showed (empty when none).
    const QString& Summary() const { return Summary_; }
    // What the importer that built the document says in the next
    // ImportContacts' summary: Counts after the reader's counts ("1 card
    // refused;"), Notes after its own notes.
    void SetImporterSummary(QString Counts, QStringList Notes) {
        ImporterCounts_ = std::move(Counts);
        ImporterNotes_ = std::move(Notes);
    }
    // The names of the contacts the last ImportContacts could not write (a
    // value the book refused, a photo whose file could not be written), in
    // file order: gone through, but not in the book.
    const QStringList& FailedContacts() const { return Failed_; }
    // Whether the user cancelled the last ImportContacts in its progress window.
    bool Cancelled() const { return Cancelled_; }
    // Whether the last ImportContacts stopped for the program's end, with the
    // rest of the file still to come.
    bool CutOff() const { return CutOff_; }
    // Notes on the settings the last ImportSettings left as they were (a
    // folder for linked files outside the working directory, a map address
    // that is no web address, a predefined section cut short at a field that
    // could not be stored); the next ImportContacts adds them to its summary.
    const QStringList& SkippedSettings() const { return SkippedSettings_; }

    // True while any reader imports; a second import is refused meanwhile.
    static bool ImportRunning();

    QString ErrorText;
    bool IsLegacyFile = false;

private:
    enum class TOutcome { Added, AddedRenamed, Updated, Skipped, Failed, Stop };
    class TContactWrite;
    class TCommitGroup;

    void CheckRoot() const;
    // Record receives the contact as read, with its id once written;
    // Position counts the elements from 1 (the "No name" note names it).
    TOutcome ImportContact(TXmlNode Element, TContactRecord& Record, int Position);
    // ---- The record into the database. False when the name is taken.
    bool InsertContactRows(TContactWrite& Write, TContactRecord& Record, TNewContact& Contact);
    QList<qint64> CategoriesOf(TContactWrite& Write, const TContactRecord& Record, const TXmlNode& Element);
    QList<TNewContact::TSection> SectionsOf(TContactWrite& Write, const TContactRecord& Record);
    bool UpdateExistingContact(const TContactRecord& Record, const QString& OriginalName, qint64 ExistingId);
    void ImportContactLinks(const TContactRecord& Record);
    void ImportContactMailing(const TContactRecord& Record);
    // The same-name question between reading and writing: the existing and
    // the incoming contact side by side, then the import options.
    int AskSameName(TXmlNode Element, qint64 ExistingId);
    void ImportPredefinedFields(TXmlNode Parent);
    void ImportPredefinedSections(TXmlNode Parent);
    void ImportCategoryTree(bool IsCompany, TXmlNode Parent);
    // Path names the category by its names from the top ("Friends/Close");
    // Key is how a contact's path through it reads (HeldByContacts).
    void ImportCategoryChildren(bool IsCompany, TXmlNode Parent, qint64 ParentId, const QString& Path,
                                const QString& Key, int& Order);
    // Whether a contact of the document is in the category its path key
    // names, or in the one of the file's trees with its id (Node).
    bool HeldByContacts(bool IsCompany, const QString& Key, const TFileCategoryTrees::TNode* Node);
    // Reads what the document's memberships and trees say of its categories, once.
    void ReadFileCategories();
    // The category of a contact's path, made where missing (0 for none).
    qint64 CategoryOfPath(const QString& Path, bool IsCompany);
    // The category of the file's trees that a membership (Path, its Category
    // element) names by its id, when its path is that category's; else none.
    const TFileCategoryTrees::TNode* FileCategoryOf(bool IsCompany, const QString& Path, const TXmlNode& Element);
    // The category of the file's trees as the import stores it, made where missing.
    qint64 CategoryOfFileNode(const TFileCategoryTrees::TNode* Node, bool IsCompany);
    // The links of the contact to itself, stored with it; the other links wait.
    QStringList TakeSelfLinks(const TXmlNode& Element, TContactRecord& Record, const QString& FileName,
                              const QString& SourceId);
    void ImportPreference(TXmlNode Preference);
    bool TakeFilesFolder(const QString& Folder);
    void SettleLeftPhotoFiles();
    void ImportLayouts(TXmlNode Parent);
    // The name of a linked contact: a contact without a name is the one this
    // import named, when it named only one of that kind.
    QString LinkedName(const QString& Name, bool IsCompany) const;
    qint64 LinkedId(const QString& Name, bool IsCompany, const TContactLinkRecord* Person = nullptr);
    IContactSink& Sink() const;
    // A contact whose writes did not all go in: named in ErrorText; Lost, it
    // is not in the book; FolderRefusal says why the folder for linked files
    // took none of its photos.
    void NoteWriteFailure(const QString& Name, bool Lost, const QString& FolderRefusal = QString());

    IContactSink* Sink_ = nullptr;
    TCommitGroup* Group_ = nullptr;   // while ImportContacts runs
    int GroupContacts_ = kCommitGroupContacts;
    qint64 GroupMillis_ = kCommitGroupMillis;
    ICoreFormFactory* FormFactory_ = nullptr;
    std::shared_ptr<TXmlDocument> XmlDocument;
    std::function<void()> Pump_;
    std::function<void(int, int, bool)> OnCommitted_;
    int ScreenWidth_ = -1;
    QStringList PeopleIds;
    QStringList CompanyIds;
    bool CurrentIsCompany = false;
    QHash<QString, qint64> PeopleCategoryMap;
    QHash<QString, qint64> CompanyCategoryMap;
    QList<qint64> ElementIds_;
    QString Summary_;
    bool Cancelled_ = false;
    bool CutOff_ = false;
    QStringList Failed_;
    // The failures the summary names after "something wrong when importing
    // these contacts: "; those of the folder for linked files it names apart.
    QString SummaryErrors_;
    QStringList FolderFailed_;
    QString FolderRefusal_;
    QStringList SkippedSettings_;
    QString ImporterCounts_;
    QStringList ImporterNotes_;
    // What MergeRepeats merged in the contact read last.
    TMergedRepeats LastMerged_;
    // The contact read last had no name: how it was named ("contact 3 as ..."), else empty.
    QString LastNamed_;
    // The names given to contacts without a name in this import, of persons
    // and of companies: a link or a mailing address that names a contact
    // without a name reaches it under its new name when it is the only one.
    QStringList NamedPersons_;
    QStringList NamedCompanies_;
    // The contacts this import stored (added or updated), by name, of
    // persons and of companies; and the book's answers for the other names
    // its links and mailing addresses name.
    QHash<QString, qint64> StoredPersons_, StoredCompanies_;
    QHash<QString, QList<qint64>> LookedUpPersons_, LookedUpCompanies_;
    // Category paths of this import that held empty names, in the order met.
    QStringList EmptyCategoryPaths_;
    // A file's paths are made of stored category names, so an empty name
    // in one is a category without a name (made under a made name); in a
    // document an importer built it is an empty part, skipped.
    bool FromFile_ = false;
    // The categories without a name met by ImportSettings and ImportContacts,
    // made under one name for both; the notes go with the contacts' summary.
    TNamelessCategories Nameless_;
    // Per tree, once read: the path keys of the document's memberships that
    // name no category of the file's trees by its id, and the ids of those
    // that do; the trees of the document's Settings by their ids (read even
    // when the settings are not imported, for the memberships).
    bool HeldRead_ = false;
    QSet<QString> Held_[2];
    QSet<qint64> HeldIds_[2];
    TFileCategoryTrees FileTrees_;
    // Control characters taken out of the names of the file's category trees.
    qsizetype TreeCharsTakenOut_ = 0;
};
