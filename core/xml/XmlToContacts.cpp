#include "xml/XmlToContacts.h"

#include "base/Clock.h"
#include "base/IntfCoreForms.h"
#include "base/MessageText.h"
#include "base/Trim.h"
#include "base/Messages.h"
#include "base/NameInitial.h"
#include "base/Processes.h"
#include "base/Prompter.h"
#include "data/CategoryStore.h"
#include "data/IntfContactSink.h"
#include "data/NameSplit.h"
#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"
#include "settings/GlobalVar.h"
#include "xml/Base64ForBinary.h"
#include "xml/CategoryXml.h"
#include "xml/ContactXmlBase.h"
#include "xml/ContactXmlRecords.h"
#include "xml/FallbackName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

const char* const kInvalidFile = "This XML file is invalid for importing contacts.";
// Bytes of a photo file's stem in the file system's encoding: with the time,
// the position, a "-n" and the extension, and as the hidden name it has
// before its commit, a name stays far below the usual 255-byte limit.
const qsizetype kMaxFileStemBytes = 100;
const QLatin1String kPartSuffix(".velmora-part");

bool AnyImportRunning = false;

// Marks an import as running for its lifetime; refuses a second one.
class TRunningImport {
public:
    TRunningImport() {
        if (AnyImportRunning) throw EAppError(QStringLiteral("An import is running already; wait until it ends."));
        AnyImportRunning = true;
    }
    ~TRunningImport() { AnyImportRunning = false; }
    TRunningImport(const TRunningImport&) = delete;
    TRunningImport& operator=(const TRunningImport&) = delete;
};

// A failure that belongs to one contact: the database refused a value. A lost
// or refused connection, a server gone and a full disk are none, since every
// later contact would fail the same way: the import ends at the first one.
bool IsContactFailure(const EDatabaseError& e) { return !ErrorEndsBulkWrite(e); }

// A photo file of one contact could not be written: that contact fails and
// the import goes on with the next one.
class EPhotoFileError : public EAppError {
public:
    using EAppError::EAppError;
    QString ClassName() const override { return QStringLiteral("EPhotoFileError"); }
    // The folder for linked files could not be made or written in: Why says
    // so, with the folder; empty for another failure.
    static EPhotoFileError FolderRefused(const QString& Folder, const QString& Reason) {
        EPhotoFileError e(Reason);
        e.Refusal = QStringLiteral("%1: %2").arg(QuotedValue(Folder), Reason);
        return e;
    }
    QString Refusal;
};

// A contact name as part of a file name: letters, digits, blank, "-" and
// "_", at most kMaxFileStemBytes bytes of whole characters.
QString FileStemOf(const QString& name) {
    QString stem;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(name[i], name[i + 1]) : name[i].unicode();
        QString c = name.mid(i, pair ? 2 : 1);
        i += pair ? 2 : 1;
        if (!(QChar::isLetterOrNumber(code) || code == u' ' || code == u'-' || code == u'_')) c = QStringLiteral("_");
        const qsizetype size = QFile::encodeName(c).size();
        if (bytes + size > kMaxFileStemBytes) break;
        stem += c;
        bytes += size;
    }
    return stem.trimmed().isEmpty() ? QStringLiteral("contact") : stem;
}

// The extension of a photo's FileType: the part after "=", up to five ASCII
// letters and digits from its start.
QString FileExtensionOf(const QString& fileType) {
    const qsizetype eq = fileType.indexOf(u'=');
    QString ext;
    for (const QChar c : eq < 0 ? fileType : fileType.mid(eq + 1)) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber() || ext.size() == 5) break;
        ext += c;
    }
    return ext;
}

// Something is there under the path, a dangling link included.
bool Occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The hidden name a photo file has until the contact that names it is
// committed; the process id tells a running import's files from those an
// import that was killed left behind.
QString PartNameOf(const QString& name) {
    return u'.' + name + u'.' + QString::number(QCoreApplication::applicationPid()) + kPartSuffix;
}

// Renames a file unless the new name is taken; nothing is ever replaced.
bool MoveWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a new link fails on a taken name too.
    if (::link(source.constData(), target.constData()) != 0) return false;
    ::unlink(source.constData());
    return true;
}

struct TPhotoFile {
    QString PartPath;    // where it is written
    QString FinalPath;   // where it goes after the commit
    QString Name;        // the final name, which the field stores
};

// Writes decoded Base64 as a new file in folder, under its hidden name. The
// final name is one that is free: "-1", "-2", ... go before the extension
// until neither the file nor its hidden form exists and the contact's other
// photos do not use it. Every failure raises EPhotoFileError.
TPhotoFile WritePhotoFile(const QString& base64, const QString& folder, const QString& stem, const QString& ext,
                          const std::function<bool(const QString&)>& pending) {
    QDir dir(folder);
    // A folder made here is the user's alone, like the working folder's own.
    if (!dir.exists() && !(QDir().mkpath(folder) &&
                           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        throw EPhotoFileError::FolderRefused(
            folder, QFileInfo(folder).exists() || QFileInfo(folder).isSymLink()
                        ? QStringLiteral("something that is no folder has its name")
                        : QStringLiteral("it could not be made"));
    const QString root = QDir::cleanPath(dir.absolutePath()) + u'/';
    for (int n = 0;; ++n) {
        const QString name = stem + (n > 0 ? QStringLiteral("-%1").arg(n) : QString()) +
                             (ext.isEmpty() ? QString() : u'.' + ext);
        const QString path = QDir::cleanPath(root + name);
        if (!path.startsWith(root) || path.mid(root.size()).contains(u'/'))
            throw EPhotoFileError(
                QStringLiteral("The photo file name %1 leaves the folder for linked files").arg(QuotedValue(name)));
        const QString part = root + PartNameOf(name);
        if (Occupied(path) || Occupied(part) || pending(path)) {
            if (n >= 10000) throw EPhotoFileError(QStringLiteral("Cannot create the photo file %1").arg(QuotedValue(path)));
            continue;
        }
        try {
            TBase64ForBinary::DecodeToFile(part, base64);   // never replaces a file
        } catch (const EAppError& e) {
            throw EPhotoFileError::FolderRefused(folder, e.Message());
        }
        return {part, path, name};
    }
}

// Gives the photo files of committed contacts their final names.
void NamePhotoFiles(const QList<TPhotoFile>& photos) {
    for (const TPhotoFile& photo : photos)
        if (!MoveWithoutReplacing(photo.PartPath, photo.FinalPath))
            // Left for the next import, which moves it once the name is free.
            qWarning("Can not name the photo file %s: %s", qPrintable(QuotedValue(photo.FinalPath)),
                     std::strerror(errno));
}

QString FilesFolder() {
    return StationSettings ? StationSettings->GetFilesFolder() : QDir::currentPath() + QStringLiteral("/Files");
}

// The contacts whose repeats were merged, and how many sections and fields went.
struct TMergeNote {
    QStringList Names;
    int Sections = 0;
    int Fields = 0;
    void Add(const QString& name, const TMergedRepeats& merged) {
        Names << QuotedValue(name);
        Sections += merged.Sections;
        Fields += merged.Fields;
    }
    void Add(const TMergeNote& other) {
        Names += other.Names;
        Sections += other.Sections;
        Fields += other.Fields;
    }
};

// The contacts whose writer took characters out that XML cannot hold, and how many.
struct TTakenOutNote {
    QStringList Names;
    qsizetype Chars = 0;
    void Add(const QString& name, const QString& count) { Add(name, qsizetype(count.trimmed().toLongLong())); }
    void Add(const QString& name, qsizetype n) {
        if (n <= 0) return;
        Names << QuotedValue(name);
        Chars += n;
    }
    void Add(const TTakenOutNote& other) {
        Names += other.Names;
        Chars += other.Chars;
    }
};

// A company's address as the contact's mailing address: it waits for the
// links, the company may come later in the file. A section of its own went
// with the contact's row.
bool MailingOfCompany(const TContactRecord& record) { return record.HasMailing && !record.MailingOrg.isEmpty(); }

// What the links and mailing addresses written after the last contact need
// of an added contact, or nothing when it has neither: the rest of the
// record (sections, fields, notes) is not kept for the whole import.
std::optional<TContactRecord> LinksOf(const TContactRecord& record) {
    if (record.LinkedPersons.isEmpty() && record.LinkedCompanies.isEmpty() && !MailingOfCompany(record))
        return std::nullopt;
    TContactRecord links;
    links.Id = record.Id;
    links.IsCompany = record.IsCompany;
    links.LinkedPersons = record.LinkedPersons;
    links.LinkedCompanies = record.LinkedCompanies;
    links.HasMailing = MailingOfCompany(record);
    links.MailingOrg = record.MailingOrg;
    links.MailingSection = record.MailingSection;
    links.MailingOwnSection = record.MailingOwnSection;
    return links;
}

// A made name that is taken already, with its number: "Ann (2)". The name
// is cut so that name and number fit the column; neither is read as a
// pattern, whatever "%" it holds.
QString NumberedName(const QString& name, int number) {
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    return QStringLiteral("%1%2").arg(TrimTrailingBlanks(CutToChars(name, kFullNameChars - suffix.size())), suffix);
}

QString CountText(const char* text, int count) {
    return TranslateText(QString::fromLatin1(text)).replace(QLatin1String("%d"), QString::number(count));
}

} // namespace

// The import's transaction, committed in groups: a commit costs a few
// synchronous page writes, which a commit per contact would pay ten thousand
// times over. A group ends after so many contacts or milliseconds, whichever
// comes first, and at the end of the import. Inside a transaction the caller
// opened, the caller commits, and every contact counts at once.
class TXmlToContacts::TCommitGroup {
public:
    // OnEnd runs after each end of a group: Stored tells whether what the
    // group held is in the database now, or was lost with its transaction.
    TCommitGroup(TDataModAbstract& dm, int Contacts, qint64 Millis, std::function<void(bool Stored)> OnEnd)
        : dm_(dm), own_(!dm.InTransaction()), contacts_(Contacts), millis_(Millis), onEnd_(std::move(OnEnd)) {}
    ~TCommitGroup() {
        if (open_ && dm_.InTransaction()) {
            try {
                dm_.Rollback();
            } catch (...) {
                // The connection that failed the import fails its rollback too.
            }
        }
        DropPhotoFiles();
    }
    TCommitGroup(const TCommitGroup&) = delete;
    TCommitGroup& operator=(const TCommitGroup&) = delete;

    // Before a contact's writes: the group's transaction is open.
    void Open() {
        if (!own_ || open_) return;
        dm_.StartTransaction();
        open_ = true;
        started_.start();
        written_ = 0;
    }
    // A contact's writes are in; its photo files wait for the commit.
    void ContactWritten(const QList<TPhotoFile>& photos) {
        ++written_;
        if (own_) photos_ << photos;
        else NamePhotoFiles(photos);
    }
    void CommitIfDue() {
        if (open_ && (written_ >= contacts_ || started_.elapsed() >= millis_)) Commit();
    }
    void Commit() {
        if (own_ && open_) {
            open_ = false;
            // Whatever ended the transaction meanwhile (a lost connection,
            // a disconnect) took the group with it.
            if (!dm_.InTransaction()) return Lost();
            try {
                dm_.Commit();
            } catch (...) {
                Lost();
                throw;
            }
        }
        NamePhotoFiles(photos_);
        photos_.clear();
        if (onEnd_) onEnd_(true);
    }

private:
    void Lost() {
        DropPhotoFiles();
        if (onEnd_) onEnd_(false);
    }
    void DropPhotoFiles() {
        for (const TPhotoFile& photo : std::as_const(photos_)) QFile::remove(photo.PartPath);
        photos_.clear();
    }

    TDataModAbstract& dm_;
    const bool own_;
    const int contacts_;
    const qint64 millis_;
    std::function<void(bool)> onEnd_;
    bool open_ = false;
    QElapsedTimer started_;
    int written_ = 0;
    QList<TPhotoFile> photos_;
};

// The writes of one contact inside the import's transaction, and what goes
// with them outside the database (photo files, category ids the maps
// learned). A contact's rows go in one statement, which is all or nothing
// by itself; a savepoint of its own is set only before writes besides it
// (a category made on its way, an update of the contact of its name), so
// that those go with it when it fails. Photo files keep their hidden names
// until the group's commit, so that a run that is killed leaves no file
// that a contact names under a name no contact has.
class TXmlToContacts::TContactWrite {
public:
    TContactWrite(TDataModAbstract& dm, TCommitGroup* group) : dm_(dm), group_(group) {
        if (group_) group_->Open();
    }
    ~TContactWrite() {
        if (committed_) return;
        DropPhotos();
        for (const auto& [map, path] : paths_) map->remove(path);
    }
    // Before a write that is not the contact's own statement.
    void Protect() {
        if (!guard_) guard_.emplace(dm_);
    }
    void Commit() {
        if (guard_) guard_->Commit();
        committed_ = true;
        if (group_) group_->ContactWritten(photos_);
        else NamePhotoFiles(photos_);
    }
    void PhotoWritten(const TPhotoFile& photo) { photos_ << photo; }
    bool IsPending(const QString& finalPath) const {
        return std::any_of(photos_.begin(), photos_.end(), [&](const TPhotoFile& p) { return p.FinalPath == finalPath; });
    }
    // The photos of an attempt that did not store the contact.
    void DropPhotos() {
        for (const TPhotoFile& photo : std::as_const(photos_)) QFile::remove(photo.PartPath);
        photos_.clear();
    }
    void PathLearned(QHash<QString, qint64>* map, const QString& path) { paths_.append({map, path}); }

private:
    TDataModAbstract& dm_;
    TCommitGroup* group_;
    std::optional<TTransactionGuard> guard_;
    QList<TPhotoFile> photos_;
    QList<std::pair<QHash<QString, qint64>*, QString>> paths_;
    bool committed_ = false;
};

TXmlToContacts::TXmlToContacts() = default;
TXmlToContacts::~TXmlToContacts() = default;

bool TXmlToContacts::ImportRunning() { return AnyImportRunning; }

void TXmlToContacts::NoteWriteFailure(const QString& Name, bool Lost, const QString& FolderRefusal) {
    const QString named = QuotedValue(Name) + QStringLiteral("; ");
    ErrorText += named;
    if (Lost) Failed_ << Name;
    if (FolderRefusal.isEmpty()) {
        SummaryErrors_ += named;
        return;
    }
    FolderFailed_ << QuotedValue(Name);
    if (FolderRefusal_.isEmpty()) FolderRefusal_ = FolderRefusal;
}

IContactSink& TXmlToContacts::Sink() const {
    if (!Sink_) throw EAppError(QStringLiteral("The XML reader has no data module"));
    return *Sink_;
}

void TXmlToContacts::CheckRoot() const {
    if (!XmlDocument || XmlDocument->DocumentElement().Name() != QLatin1String("Velmora"))
        throw EAppError(QString::fromLatin1(kInvalidFile));
}

void TXmlToContacts::LoadFromFile(const QString& FileName) {
    if (!XmlDocument) XmlDocument = std::make_shared<TXmlDocument>();
    *XmlDocument = TXmlDocument::ParseFile(FileName);
    FromFile_ = true;
    HeldRead_ = false;
    const TXmlNode version = XmlDocument->DocumentElement().FirstChild(QStringLiteral("Version_Info"));
    IsLegacyFile = version.Attribute(QStringLiteral("MajorVersion")) == QLatin1String("1") &&
                   version.Attribute(QStringLiteral("MinorVersion")) == QLatin1String("4");
    CheckRoot();
}

bool TXmlToContacts::HasSettings() const {
    return XmlDocument && !XmlDocument->DocumentElement().FirstChild(QStringLiteral("Settings")).IsNull();
}

// ---- Contacts

int TXmlToContacts::ImportContacts() {
    CheckRoot();
    TRunningImport running;
    PeopleIds.clear();
    CompanyIds.clear();
    CurrentIsCompany = false;
    ErrorText.clear();
    Failed_.clear();
    SummaryErrors_.clear();
    FolderFailed_.clear();
    FolderRefusal_.clear();
    Summary_.clear();
    Cancelled_ = false;
    CutOff_ = false;
    ElementIds_.clear();
    // Ids of categories deleted since an earlier import must not come back.
    PeopleCategoryMap.clear();
    CompanyCategoryMap.clear();
    int updated = 0, skipped = 0;
    SettleLeftPhotoFiles();

    const QVector<TXmlNode> elements =
        XmlDocument->DocumentElement().FirstChild(QStringLiteral("Contacts")).Children();
    ElementIds_ = QList<qint64>(elements.size(), 0);
    EmptyCategoryPaths_.clear();
    NamedPersons_.clear();
    NamedCompanies_.clear();
    StoredPersons_.clear();
    StoredCompanies_.clear();
    LookedUpPersons_.clear();
    LookedUpCompanies_.clear();
    // What the open group holds counts once it is committed. Of the added
    // contacts only those with links or a mailing address are kept, and
    // only what those need.
    int added = 0, groupAdded = 0;
    QList<TContactRecord> linked, groupLinked;
    QStringList groupPeople, groupCompanies;
    QList<std::pair<int, qint64>> groupElements;
    // The names stored in the open group, which the links may name.
    QList<std::pair<bool, QString>> groupNames;
    int groupUpdated = 0;
    TMergeNote merged, groupMerged;
    QStringList named, groupNamed;
    TTakenOutNote takenOut, groupTakenOut;
    TTakenOutNote nameChars, groupNameChars;
    // The categories without a name of this import are named by the settings
    // before it, if any, and by the contacts; the next import counts anew.
    const auto namelessDone = qScopeGuard([this] {
        Nameless_.Clear();
        HeldRead_ = false;
    });
    // The elements gone through, and whether the import went through all of
    // them with their links: what each commit tells OnCommitted_.
    int settled = 0;
    bool whole = false;
    TCommitGroup group(Sink().Connection(), GroupContacts_, GroupMillis_, [&](bool stored) {
        if (!stored) whole = false;
        if (!stored)
            for (const auto& [company, name] : std::as_const(groupNames))
                (company ? StoredCompanies_ : StoredPersons_).remove(name);
        groupNames.clear();
        if (stored && OnCommitted_) OnCommitted_(settled, int(elements.size()), whole);
        if (stored) {
            added += groupAdded;
            linked << groupLinked;
            PeopleIds << groupPeople;
            CompanyIds << groupCompanies;
            updated += groupUpdated;
            for (const auto& [index, id] : std::as_const(groupElements)) ElementIds_[index] = id;
            merged.Add(groupMerged);
            named << groupNamed;
            takenOut.Add(groupTakenOut);
            nameChars.Add(groupNameChars);
        }
        groupAdded = 0;
        groupLinked.clear();
        groupPeople.clear();
        groupCompanies.clear();
        groupElements.clear();
        groupUpdated = 0;
        groupMerged = {};
        groupNamed.clear();
        groupTakenOut = {};
        groupNameChars = {};
    });
    Group_ = &group;
    const auto leave = qScopeGuard([this] { Group_ = nullptr; });
    // A long import shows how far it is and can be cancelled between two contacts.
    const std::unique_ptr<IImportProgress> progress =
        FormFactory_ ? FormFactory_->ImportProgress(int(elements.size())) : nullptr;
    int cancelledAt = -1;
    try {
        int position = 0;
        for (const TXmlNode& element : elements) {
            TContactRecord record;
            ++position;
            const TOutcome outcome = ImportContact(element, record, position);
            if (outcome == TOutcome::Stop) break;
            settled = position;
            switch (outcome) {
            case TOutcome::Added:
            case TOutcome::AddedRenamed:
                ++groupAdded;
                if (std::optional<TContactRecord> links = LinksOf(record)) groupLinked << std::move(*links);
                if (LastMerged_.Any()) groupMerged.Add(record.FullName, LastMerged_);
                if (!LastNamed_.isEmpty()) groupNamed << LastNamed_;
                groupNameChars.Add(record.FullName, NameCharsTakenOut(element, LastNamed_.isEmpty()));
                break;
            case TOutcome::Updated: ++groupUpdated; break;
            case TOutcome::Skipped: ++skipped; break;
            default: break;
            }
            if (outcome != TOutcome::Skipped && outcome != TOutcome::Failed) {
                (CurrentIsCompany ? groupCompanies : groupPeople) << QString::number(record.Id);
                (record.IsCompany ? StoredCompanies_ : StoredPersons_).insert(record.FullName, record.Id);
                groupNames.append({record.IsCompany, record.FullName});
                groupElements.append({position - 1, record.Id});
                groupTakenOut.Add(record.FullName, element.Attribute(QString::fromLatin1(kTakenOutAttribute)));
            }
            group.CommitIfDue();
            if (Pump_) Pump_();
            if (progress && !progress->Advance(position)) {
                cancelledAt = position;
                CutOff_ = progress->EndRequested() && position < int(elements.size());
                break;
            }
        }
        // The links and mailing addresses go in the same transaction, for
        // the contacts committed and those of the open group.
        const QList<TContactRecord> toLink = linked + groupLinked;
        group.Open();
        for (const TContactRecord& record : toLink) ImportContactLinks(record);
        for (const TContactRecord& record : toLink) ImportContactMailing(record);
        whole = settled == int(elements.size());
        group.Commit();
    } catch (...) {
        // An error that stops the import keeps the contacts before it; a
        // lost connection loses the open group and the error tells of it.
        try {
            group.Commit();
        } catch (...) {
        }
        throw;
    }

    // A contact that failed counts what was added, none included.
    if (added > 0 || cancelledAt >= 0 || !Failed_.isEmpty()) Summary_ += CountText("%d record(s) added;", added);
    if (updated > 0) Summary_ += CountText("%d record(s) updated; ", updated);
    if (skipped > 0) Summary_ += CountText("%d record(s) skipped;", skipped);
    if (!ImporterCounts_.isEmpty()) Summary_ += (Summary_.isEmpty() ? QString() : QStringLiteral(" ")) + ImporterCounts_;
    if (!SummaryErrors_.isEmpty())
        Summary_ += QStringLiteral("something wrong when importing these contacts: ") + BoundedMessage(SummaryErrors_);
    if (!FolderFailed_.isEmpty())
        Summary_ += (Summary_.isEmpty() ? QString() : QStringLiteral(" ")) +
                    TranslateText(QStringLiteral("The folder for linked files cannot be written (%1), so %2 contact(s) "
                                                 "with photos were not added: %3."))
                        .arg(FolderRefusal_, QString::number(FolderFailed_.size()),
                             BoundedMessage(FolderFailed_.join(QStringLiteral("; "))));
    if (cancelledAt >= 0)
        Summary_ += (Summary_.isEmpty() ? QString() : QStringLiteral(" ")) +
                    TranslateText(QStringLiteral("The import was cancelled after %1 of %2 contacts."))
                        .arg(cancelledAt)
                        .arg(elements.size());
    Cancelled_ = cancelledAt >= 0;
    QStringList notes;
    if (!merged.Names.isEmpty())
        notes << TranslateText(QStringLiteral("Repeated sections and fields were merged (%1 section(s), %2 field(s)) "
                                              "in these contacts: %3."))
                     .arg(merged.Sections)
                     .arg(merged.Fields)
                     .arg(BoundedMessage(merged.Names.join(QStringLiteral("; "))));
    if (!named.isEmpty())
        notes << TranslateText(QStringLiteral("Contacts without a name were added under a name made from what they "
                                              "hold: %1."))
                     .arg(BoundedMessage(named.join(QStringLiteral("; "))));
    if (takenOut.Chars > 0)
        notes << TranslateText(QStringLiteral("The file's writer took %1 control character(s), which XML cannot "
                                              "hold, out of the names, notes, values, categories and relationships "
                                              "of these contacts: %2."))
                     .arg(takenOut.Chars)
                     .arg(BoundedMessage(takenOut.Names.join(QStringLiteral("; "))));
    if (nameChars.Chars > 0)
        notes << TranslateText(QStringLiteral("%1 control character(s) were taken out of the names and category "
                                              "names of these contacts, which the book keeps on one line: %2."))
                     .arg(nameChars.Chars)
                     .arg(BoundedMessage(nameChars.Names.join(QStringLiteral("; "))));
    notes << Nameless_.Notes();
    if (!EmptyCategoryPaths_.isEmpty()) {
        QStringList paths;
        for (const QString& path : std::as_const(EmptyCategoryPaths_)) paths << QuotedValue(path);
        notes << TranslateText(QStringLiteral("Empty names in %1 category path(s) were skipped, and a path of empty "
                                              "names made no category: %2."))
                     .arg(EmptyCategoryPaths_.size())
                     .arg(BoundedMessage(paths.join(QStringLiteral("; "))));
    }
    notes << SkippedSettings_;
    // What the importer counted over the document's contacts holds only of
    // those that were written.
    if (!Failed_.isEmpty() && !ImporterNotes_.isEmpty() && added + updated > 0)
        notes << TranslateText(QStringLiteral("What follows counts the %1 contact(s) that were not added as well, "
                                              "though nothing of them was kept: %2"))
                     .arg(QString::number(Failed_.size()), ImporterNotes_.join(u' '));
    else if (Failed_.isEmpty())
        notes << ImporterNotes_;
    for (const QString& note : std::as_const(notes))
        Summary_ += (Summary_.isEmpty() ? QString() : QStringLiteral(" ")) + note;
    SkippedSettings_.clear();
    if (!Summary_.isEmpty()) ShowMessageDlg(Summary_, TMsgDlgType::mtInformation, mbOK);
    return added;
}

// Photo files that a killed import left under their hidden names: one that
// a committed contact names is moved into place while its name is free, the
// others are removed. Files of an import still running elsewhere stay.
void TXmlToContacts::SettleLeftPhotoFiles() {
    const QDir dir(FilesFolder());
    if (!dir.exists()) return;
    static const QRegularExpression part(QStringLiteral("^\\.(.+)\\.(\\d{1,10})\\.velmora-part$"));
    const QFileInfoList found =
        dir.entryInfoList({QStringLiteral(".*") + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : found) {
        const QRegularExpressionMatch match = part.match(info.fileName());
        if (!match.hasMatch()) continue;
        const qint64 pid = match.captured(2).toLongLong();
        if (pid != QCoreApplication::applicationPid() && ProcessRuns(pid)) continue;
        const QString name = match.captured(1);
        const QString target = dir.filePath(name);
        if (!Occupied(target) &&
            Sink().FieldValueExists(name) &&
            MoveWithoutReplacing(info.filePath(), target))
            continue;
        QFile::remove(info.filePath());
    }
}

// Each contact goes from its element to a plain record, and from the record
// into the database; a name that is taken already asks the user between the
// two, and the answer decides what the record does.
TXmlToContacts::TOutcome TXmlToContacts::ImportContact(TXmlNode Element, TContactRecord& Record, int Position) {
    Record = ReadContactRecord(Element);
    LastMerged_ = MergeRepeats(Record);
    LastNamed_.clear();
    CurrentIsCompany = Record.IsCompany;
    // A name of blanks and control characters only names nobody (an old book
    // can hold such a contact): the contact is added under a name made from
    // what it holds: a person's name parts, which the user knows it by, else
    // what importers name a record without a name after, else "No name" and
    // its place in the file.
    const bool nameless = IsNoName(Record.FullName);
    const QString fileName = Record.FullName;
    QString madeName, madeFrom;
    if (nameless) {
        TFallbackName fallback;
        if (!Record.IsCompany) fallback = NameFromNameParts(Record.GivenName, Record.MidName, Record.Surname);
        if (fallback.Name.isEmpty()) fallback = NameFromFields(Element);
        madeName = fallback.Name.isEmpty() ? QStringLiteral("No name %1").arg(Position)
                                           : CutToChars(OneLineName(fallback.Name), kFullNameChars);
        madeFrom = fallback.Source;
        Record.FullName = madeName;
    }
    const QString originalName = Record.FullName;
    TOutcome outcome = TOutcome::Added;
    TContactWrite write(Sink().Connection(), Group_);
    try {
        // The document keeps the id too, as later readers of it expect.
        const QString sourceId = Element.Attribute(QStringLiteral("ID")).trimmed();
        TNewContact contact;
        contact.IsCompany = Record.IsCompany;
        contact.Notes = Record.Notes;
        contact.LevelBit = Record.LevelBit;
        // A section of its own as the mailing address goes with the row; a
        // company's address waits for the company.
        if (Record.HasMailing && Record.MailingOrg.isEmpty()) contact.MailingSection = Record.MailingSection;
        contact.CategoryIds = CategoriesOf(write, Record, Element);
        contact.SelfLinks = TakeSelfLinks(Element, Record, fileName, sourceId);
        int clashes = 0;
        while (!InsertContactRows(write, Record, contact)) {
            // A name made here asks nobody: the next free one of its kind is taken.
            if (nameless) {
                if (++clashes > 1000) {
                    NoteWriteFailure(madeName, true);
                    return TOutcome::Failed;
                }
                Record.FullName = NumberedName(madeName, clashes + 1);
                continue;
            }
            const qint64 existing = Record.IsCompany ? Sink().FindCompanyIdByName(Record.FullName)
                                                     : Sink().FindPersonIdByName(Record.FullName);
            const int answer = AskSameName(Element, existing);
            if (answer == mrOk) {
                QString newName = Record.FullName;
                if (!Prompter().InputQuery(TranslateText(QStringLiteral("Change name")),
                                           TranslateText(QStringLiteral("New name")), newName, false) ||
                    IsNoName(newName))
                    return TOutcome::Skipped;
                Record.FullName = newName;
                outcome = TOutcome::AddedRenamed;
                continue;
            }
            if (answer == mrYes) {
                write.Protect();
                if (!UpdateExistingContact(Record, originalName, existing)) {
                    NoteWriteFailure(originalName, true);
                    return TOutcome::Failed;
                }
                write.Commit();
                Record.Id = existing;
                return TOutcome::Updated;
            }
            return answer == mrNo ? TOutcome::Skipped : TOutcome::Stop;
        }
        Element.SetAttribute(QStringLiteral("ID"), QString::number(Record.Id));
        write.Commit();
        if (nameless) {
            // Named as the user finds it now, never by a number of the book.
            LastNamed_ = madeFrom.isEmpty()
                             ? QStringLiteral("%1 (number %2 in the file)")
                                   .arg(QuotedValue(Record.FullName), QString::number(Position))
                             : QStringLiteral("%1 (its %2)").arg(QuotedValue(Record.FullName), madeFrom);
            (Record.IsCompany ? NamedCompanies_ : NamedPersons_) << Record.FullName;
        }
        return outcome;
    } catch (const EDatabaseError& e) {
        if (!IsContactFailure(e)) throw;
        NoteWriteFailure(originalName, true);
        return TOutcome::Failed;
    } catch (const EPhotoFileError& e) {
        if (ErrorIsStorageFull(e)) throw;
        NoteWriteFailure(originalName, true, e.Refusal);
        return TOutcome::Failed;
    }
}

// The contact's rows under the record's name, with its photo files named
// after it; false (and no photo file left) when the name is taken.
bool TXmlToContacts::InsertContactRows(TContactWrite& Write, TContactRecord& Record, TNewContact& Contact) {
    const QString& name = Record.FullName;
    Contact.FullName = name;
    if (Record.IsCompany) {
        Contact.Initial = GetNameInitial(name);
    } else {
        Contact.Surname = Record.Surname;
        Contact.GivenName = Record.GivenName;
        Contact.MidName = Record.MidName;
        Contact.Title = Record.Title;
        TNameParts parts;
        parts.Surname = Record.Surname;
        parts.GivenName = Record.GivenName;
        parts.MidName = Record.MidName;
        Contact.Initial = Sink().PersonInitial(name, parts);
    }
    Contact.Sections = SectionsOf(Write, Record);
    try {
        Record.Id = Sink().InsertContact(Contact).Value;
    } catch (const EDatabaseError& e) {
        if (!ErrorIsDuplicateName(e)) throw;
        Write.DropPhotos();
        return false;
    }
    return true;
}

// The ids of the record's categories, each once; a path met for the first
// time is looked up, and made where missing, behind the contact's savepoint.
// A membership that names a category of the file's trees by its id reaches
// that category, apart from its siblings of the same name.
QList<qint64> TXmlToContacts::CategoriesOf(TContactWrite& Write, const TContactRecord& Record,
                                           const TXmlNode& Element) {
    QHash<QString, qint64>& map = Record.IsCompany ? CompanyCategoryMap : PeopleCategoryMap;
    const QVector<TXmlNode> elements = Element.FirstChild(QStringLiteral("Categories")).Children();
    const bool withElements = FromFile_ && elements.size() == Record.CategoryPaths.size();
    QList<qint64> ids;
    for (qsizetype i = 0; i < Record.CategoryPaths.size(); ++i) {
        const QString& path = Record.CategoryPaths[i];
        const TFileCategoryTrees::TNode* node =
            withElements ? FileCategoryOf(Record.IsCompany, path, elements[i]) : nullptr;
        // XML holds no U+001F, so no path reads as an id's key.
        const QString key = node ? QChar(0x1f) + QString::number(node->SourceId) : path;
        auto found = map.constFind(key);
        qint64 categoryId = 0;
        if (found != map.constEnd()) {
            categoryId = *found;
        } else {
            Write.Protect();
            categoryId = node ? CategoryOfFileNode(node, Record.IsCompany) : CategoryOfPath(path, Record.IsCompany);
            map.insert(key, categoryId);
            Write.PathLearned(&map, key);
        }
        if (categoryId > 0 && !ids.contains(categoryId)) ids << categoryId;
    }
    return ids;
}

// The sections that are stored (those with notes or fields), numbered in
// their order; the fields keep their places, those without a value left
// out. An embedded photo is written as a file named after the contact,
// whose name the field stores.
QList<TNewContact::TSection> TXmlToContacts::SectionsOf(TContactWrite& Write, const TContactRecord& Record) {
    QList<TNewContact::TSection> sections;
    for (const TSectionRecord& section : Record.Sections) {
        if (!section.HasNotes && section.Fields.isEmpty()) continue;
        TNewContact::TSection stored{section.Name, section.Notes, int(sections.size()), {}};
        for (int j = 0; j < section.Fields.size(); ++j) {
            const TFieldRecord& field = section.Fields[j];
            QString value = field.Value;
            if (field.Embedded) {
                const QString stem = FileStemOf(Record.FullName) + Now().toString(QStringLiteral("yyyyMMddhhmmss")) +
                                     QString::number(j);
                const TPhotoFile photo =
                    WritePhotoFile(field.EmbeddedData, FilesFolder(), stem, FileExtensionOf(field.EmbeddedType),
                                   [&](const QString& path) { return Write.IsPending(path); });
                Write.PhotoWritten(photo);
                value = photo.Name;
            }
            if (!value.isEmpty()) stored.Fields.append({field.Name, value, j});
        }
        sections << stored;
    }
    return sections;
}

int TXmlToContacts::AskSameName(TXmlNode Element, qint64 ExistingId) {
    if (!FormFactory_) return mrCancel;
    // The station's desktop is known once a quick view was shown; before
    // that, the screen's: else both views would open at the left edge, the
    // incoming one over the stored one.
    int width = ScreenWidth_;
    if (width < 0 && StationSettings && !StationSettings->DesktopSize.isEmpty())
        width = StationSettings->DesktopSize.width();
    if (width < 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen()) width = screen->availableGeometry().width();
    QPointer<QObject> existing = FormFactory_->ShowFloatingQuickView(0, 0, ExistingId);
    if (existing) existing->setProperty("windowTitle", TranslateText(QStringLiteral("Existing")));
    QPointer<QObject> incoming = FormFactory_->ShowFloatingQuickViewOfNode(Element, qMax(width, 0) / 2, 0);
    if (incoming) incoming->setProperty("windowTitle", TranslateText(QStringLiteral("Importing")));
    const int answer = FormFactory_->ShowImportOptions();
    if (existing) QMetaObject::invokeMethod(existing, "close");
    if (incoming) QMetaObject::invokeMethod(incoming, "close");
    return answer;
}

// Writes by the id the clash lookup found, never through the automation
// cursor, so that an automation client's cursor and mode stay as they were.
bool TXmlToContacts::UpdateExistingContact(const TContactRecord& Record, const QString& OriginalName,
                                           qint64 ExistingId) {
    if (ExistingId <= 0) return false;
    const TContactId id(ExistingId);
    try {
        // A source without titles must not blank the stored one.
        if (!Record.IsCompany && Record.HasTitle) Sink().SetContactTitle(id, Record.Title);
        if (Record.HasNotes) Sink().SetContactNotes(id, Record.Notes);
        for (const TSectionRecord& section : Record.Sections) {
            if (!section.Standard) continue;
            // An embedded photo's value names its file in the source book:
            // it would leave the stored photo's name pointing at nothing.
            for (const TFieldRecord& field : section.Fields)
                if (field.Standard && !field.Embedded)
                    Sink().SetContactField(id, section.Name, field.Name, field.Value);
        }
    } catch (const EDatabaseError& e) {
        if (!IsContactFailure(e)) throw;
        // What was written stays; the contact still counts as updated.
        NoteWriteFailure(OriginalName, false);
    }
    return true;
}

// A link whose other end is the contact itself: by the ids of the source
// book where the file gives both, else by the name (and a person's name
// parts), as the file names the contact. Those go with the contact's rows
// (their relationship names are returned); the other links wait.
QStringList TXmlToContacts::TakeSelfLinks(const TXmlNode& Element, TContactRecord& Record, const QString& FileName,
                                          const QString& SourceId) {
    const bool company = Record.IsCompany;
    QList<TContactLinkRecord>& links = company ? Record.LinkedCompanies : Record.LinkedPersons;
    if (links.isEmpty()) return {};
    const QVector<TXmlNode> nodes = company
                                        ? Element.FirstChild(QStringLiteral("Companies")).Children(QStringLiteral("Company"))
                                        : Element.FirstChild(QStringLiteral("Contacts")).Children(QStringLiteral("Contact"));
    QList<TContactLinkRecord> others;
    QStringList self;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const TContactLinkRecord& link = links[i];
        const QString linkId = i < nodes.size() ? nodes[i].Attribute(QStringLiteral("ID")).trimmed() : QString();
        const bool isSelf = !SourceId.isEmpty() && !linkId.isEmpty()
                                ? linkId == SourceId
                                : link.Name == FileName &&
                                      (company || (link.GivenName == Record.GivenName &&
                                                   link.Surname == Record.Surname && link.MidName == Record.MidName));
        if (isSelf) self << link.Relationship;
        else others << link;
    }
    links = std::move(others);
    return self;
}

QString TXmlToContacts::LinkedName(const QString& Name, bool IsCompany) const {
    const QStringList& named = IsCompany ? NamedCompanies_ : NamedPersons_;
    return IsNoName(Name) && named.size() == 1 ? named.first() : Name;
}

// The contact a link names: the one of that name and kind this import
// stored (the book holds one of a name and kind at the most), else the
// book's, looked up once a name; -1 when there is none, or when persons of
// that name are several and the link's name parts tell none apart.
qint64 TXmlToContacts::LinkedId(const QString& Name, bool IsCompany, const TContactLinkRecord* Person) {
    const QHash<QString, qint64>& stored = IsCompany ? StoredCompanies_ : StoredPersons_;
    if (const auto found = stored.constFind(Name); found != stored.constEnd()) return *found;
    QHash<QString, QList<qint64>>& looked = IsCompany ? LookedUpCompanies_ : LookedUpPersons_;
    auto found = looked.find(Name);
    if (found == looked.end()) {
        QList<qint64> ids;
        if (!IsCompany) ids = Sink().PersonIdsByName(Name);
        else if (const qint64 id = Sink().FindCompanyIdByName(Name); id >= 0) ids << id;
        found = looked.insert(Name, ids);
    }
    if (found->size() == 1) return found->first();
    if (found->isEmpty() || !Person) return -1;
    const QList<qint64> byParts =
        Sink().PersonIdsByNameParts(Name, Person->GivenName, Person->Surname, Person->MidName);
    return byParts.size() == 1 ? byParts.first() : -1;
}

void TXmlToContacts::ImportContactLinks(const TContactRecord& Record) {
    const TContactId contactId(Record.Id);
    for (const TContactLinkRecord& other : Record.LinkedPersons) {
        const qint64 found = LinkedId(LinkedName(other.Name, false), false, &other);
        if (found < 0) continue;
        Sink().AddRelationship(other.Relationship, contactId, TContactId(found));
    }
    for (const TContactLinkRecord& company : Record.LinkedCompanies) {
        const qint64 found = LinkedId(LinkedName(company.Name, true), true);
        if (found < 0) continue;
        Sink().AddRelationship(company.Relationship, contactId, TContactId(found));
    }
}

void TXmlToContacts::ImportContactMailing(const TContactRecord& Record) {
    if (!MailingOfCompany(Record)) return;
    // The company's address, and the contact's own section beside it where
    // the file keeps one; without the company, that section alone.
    const TContactId contactId(Record.Id);
    const qint64 org = LinkedId(Record.MailingOrg, true);
    if (org >= 0) Sink().SetMailing(contactId, Record.MailingOwnSection, org);
    else if (!Record.MailingOwnSection.isEmpty()) Sink().SetMailing(contactId, Record.MailingOwnSection, 0);
}

// ---- Settings

bool TXmlToContacts::ImportSettings() {
    CheckRoot();
    TRunningImport running;
    SkippedSettings_.clear();
    const TXmlNode settings = XmlDocument->DocumentElement().FirstChild(QStringLiteral("Settings"));
    if (settings.IsNull()) return false;
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("PredefinedFields")); !n.IsNull())
        ImportPredefinedFields(n);
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("PredefinedSections")); !n.IsNull())
        ImportPredefinedSections(n);
    // The categories without a name go on into the contacts' paths; their
    // notes come with the contacts' summary.
    Nameless_.Clear();
    TreeCharsTakenOut_ = 0;
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("CategoriesPeople")); !n.IsNull())
        ImportCategoryTree(false, n);
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("CategoriesCompanies")); !n.IsNull())
        ImportCategoryTree(true, n);
    if (TreeCharsTakenOut_ > 0) SkippedSettings_ << TXmlCategories::TakenOutOfCategoryNamesNote(TreeCharsTakenOut_);
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("Preference")); !n.IsNull()) ImportPreference(n);
    if (const TXmlNode n = settings.FirstChild(QStringLiteral("Layouts")); !n.IsNull()) ImportLayouts(n);
    if (const TXmlNode n = settings.FirstChild(QString::fromLatin1(kLabelsElement)); !n.IsNull())
        Sink().SaveLabelGroups(n.Text());
    return true;
}

// Each replacement of a table runs in one transaction, so that a failure
// leaves the old rows rather than an emptied table.
void TXmlToContacts::ImportPredefinedFields(TXmlNode Parent) {
    TTransactionGuard guard(Sink().Connection());
    Sink().DeleteAllPredefinedFields();
    for (const TXmlNode field : Parent.Children(QStringLiteral("Field"))) {
        const QString name = field.Attribute(QStringLiteral("Name"));
        const QString type = field.Attribute(QStringLiteral("Type"));
        const QString action = field.Attribute(QStringLiteral("Action"));
        const bool history = field.Attribute(QStringLiteral("History")) == QLatin1String("1");
        const bool multiLine = field.Attribute(QStringLiteral("MultiLine")) == QLatin1String("1");
        if (Sink().PredefinedFieldExists(name)) Sink().UpdatePredefinedField(name, name, type, action, history, multiLine);
        else Sink().InsertPredefinedField(name, type, action, history, multiLine);
    }
    guard.Commit();
}

void TXmlToContacts::ImportPredefinedSections(TXmlNode Parent) {
    TTransactionGuard guard(Sink().Connection());
    Sink().DeleteAllPredefinedSections();
    // A field a predefined section names twice (a book without keys holds
    // such rows) is kept once, in its first place.
    QSet<QString> taken;
    for (const TXmlNode section : Parent.Children(QStringLiteral("Section"))) {
        const QString sectionName = section.Attribute(QStringLiteral("Name"));
        QString fieldName;
        // A field that cannot be stored cuts its section short there; the
        // summary of the next contact import says so.
        const auto cutShort = [&](const QString& reason) {
            SkippedSettings_ << TranslateText(QStringLiteral("The predefined section \"%1\" was cut short before its "
                                                             "field \"%2\": %3"))
                                    .arg(QuotedValue(sectionName), QuotedValue(fieldName), reason);
        };
        try {
            for (const TXmlNode field : section.Children(QStringLiteral("Field"))) {
                fieldName = field.Attribute(QStringLiteral("Name"));
                bool ok = false;
                const int order = field.Attribute(QStringLiteral("Order")).trimmed().toInt(&ok);
                if (!ok) throw EAppError(QStringLiteral("The order of a predefined field is not a number"));
                // As the table compares them: trailing blanks do not count.
                const QString key = TrimTrailingBlanks(sectionName) + QChar(0) + TrimTrailingBlanks(fieldName);
                if (taken.contains(key)) continue;
                taken.insert(key);
                Sink().InsertPredefinedSectionField(sectionName, fieldName, order);
            }
        } catch (const EDatabaseError& e) {
            // Firebird undoes only the failed statement.
            if (!IsContactFailure(e)) throw;
            cutShort(BoundedMessage(ExceptionReport(e)));
        } catch (const EAppError& e) {
            cutShort(TranslateText(e.Message()));
        }
    }
    guard.Commit();
}

void TXmlToContacts::ImportCategoryTree(bool IsCompany, TXmlNode Parent) {
    TTransactionGuard guard(Sink().Connection());
    int order = 0;
    ImportCategoryChildren(IsCompany, Parent, 0, QString(), QString(), order);
    guard.Commit();
}

namespace {
// The parts of a path key: a category's names from the top, trimmed as
// paths trim them, an empty one for a category without a name.
const QChar kKeySeparator(0x1f);
QString KeyPart(const QString& name) { return TCategoryStore::IsNoCategoryName(name) ? QString() : name.trimmed(); }

// The names of a membership's path in a file, from the top: the writers
// write each stored name (quoted where it holds "/" or a quote) followed by
// "/", the last "/" left out or not, so "Friends//" is a category without a
// name under Friends. A path of nothing at all is the membership of the
// category without a name at the top. The C0 control characters are taken
// out as the trees' names lose them.
QStringList FilePathNames(const QString& path) {
    qsizetype ignored = 0;
    QStringList names;
    TCategoryStore::SplitCategoryPath(names, TXmlCategories::StoredCategoryName(path, ignored));
    if (names.isEmpty()) names << QString();
    return names;
}
} // namespace

// A category without a name is made under a made name when categories or
// contacts are in it; one that holds nothing is left out. A name the file
// repeats under one parent for another category is stored under its number.
void TXmlToContacts::ImportCategoryChildren(bool IsCompany, TXmlNode Parent, qint64 ParentId, const QString& Path,
                                            const QString& Key, int& Order) {
    ReadFileCategories();
    for (const TXmlNode child : Parent.Children()) {
        QString name = TXmlCategories::StoredCategoryName(child.Attribute(QStringLiteral("Name")), TreeCharsTakenOut_);
        const QString key = (ParentId == 0 ? QString() : Key + kKeySeparator) + KeyPart(name);
        const TFileCategoryTrees::TNode* node = FileTrees_.Of(IsCompany, TFileCategoryTrees::SourceIdOf(child));
        const QString path = Path.isEmpty() ? QString() : Path + u'/';
        if (TCategoryStore::IsNoCategoryName(name)) {
            if (child.Children().isEmpty() && !HeldByContacts(IsCompany, key, node)) {
                Nameless_.LeftOut(IsCompany);
                continue;
            }
            name = Nameless_.NameUnder(IsCompany, ParentId, Path, node ? node->SourceId : -1);
        } else if (node && node->Renumbered) {
            name = node->Name;
            Nameless_.Renumbered(IsCompany, path + name);
        }
        const qint64 id = Sink().FindOrInsertCategory(name, IsCompany, ParentId, Order++);
        int order = 0;
        ImportCategoryChildren(IsCompany, child, id, path + name, key, order);
    }
}

void TXmlToContacts::ReadFileCategories() {
    if (HeldRead_) return;
    HeldRead_ = true;
    FileTrees_.Clear();
    const TXmlNode root = XmlDocument->DocumentElement();
    const TXmlNode settings = root.FirstChild(QStringLiteral("Settings"));
    FileTrees_.Read(false, settings.FirstChild(QStringLiteral("CategoriesPeople")));
    FileTrees_.Read(true, settings.FirstChild(QStringLiteral("CategoriesCompanies")));
    for (const int tree : {0, 1}) {
        Held_[tree].clear();
        HeldIds_[tree].clear();
    }
    for (const TXmlNode contact : root.FirstChild(QStringLiteral("Contacts")).Children()) {
        const bool company = contact.Attribute(QStringLiteral("IsCompany")).trimmed().toInt() > 0;
        for (const TXmlNode category : contact.FirstChild(QStringLiteral("Categories")).Children()) {
            const QString path = category.Attribute(QStringLiteral("Name"));
            if (const TFileCategoryTrees::TNode* node = FileCategoryOf(company, path, category)) {
                HeldIds_[company ? 1 : 0].insert(node->SourceId);
                continue;
            }
            QStringList names = FilePathNames(path);
            for (QString& name : names) name = KeyPart(name);
            Held_[company ? 1 : 0].insert(names.join(kKeySeparator));
        }
    }
}

bool TXmlToContacts::HeldByContacts(bool IsCompany, const QString& Key, const TFileCategoryTrees::TNode* Node) {
    ReadFileCategories();
    const int tree = IsCompany ? 1 : 0;
    return Held_[tree].contains(Key) || (Node && HeldIds_[tree].contains(Node->SourceId));
}

const TFileCategoryTrees::TNode* TXmlToContacts::FileCategoryOf(bool IsCompany, const QString& Path,
                                                                const TXmlNode& Element) {
    ReadFileCategories();
    const TFileCategoryTrees::TNode* node = FileTrees_.Of(IsCompany, TFileCategoryTrees::SourceIdOf(Element));
    if (!node) return nullptr;
    // A path that is not the one of the id's category (a file edited by
    // hand) goes by its names.
    const QList<const TFileCategoryTrees::TNode*> chain = FileTrees_.Chain(node);
    const QStringList names = FilePathNames(Path);
    if (names.size() != chain.size()) return nullptr;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (KeyPart(names[i]) != chain[i]->FileName) return nullptr;
    return node;
}

qint64 TXmlToContacts::CategoryOfFileNode(const TFileCategoryTrees::TNode* Node, bool IsCompany) {
    QString prefix, shown;
    qint64 parent = 0;
    for (const TFileCategoryTrees::TNode* level : FileTrees_.Chain(Node)) {
        const QString name =
            level->Name.isEmpty() ? Nameless_.NameUnder(IsCompany, parent, shown, level->SourceId) : level->Name;
        shown += (shown.isEmpty() ? QString() : QStringLiteral("/")) + name;
        if (level->Renumbered) Nameless_.Renumbered(IsCompany, shown);
        prefix += TCategoryStore::PathName(name) + u'/';
        parent = Sink().FindOrAddCategoryPath(prefix, IsCompany);
    }
    return parent;
}

qint64 TXmlToContacts::CategoryOfPath(const QString& Path, bool IsCompany) {
    QStringList names;
    if (FromFile_) {
        names = FilePathNames(Path);
    } else {
        TCategoryStore::SplitCategoryPath(names, Path);
    }
    const bool anyNameless = std::any_of(names.begin(), names.end(), TCategoryStore::IsNoCategoryName);
    if (!FromFile_) {
        // An importer's empty part names no category.
        if (anyNameless && !EmptyCategoryPaths_.contains(Path)) EmptyCategoryPaths_ << Path;
        return Sink().FindOrAddCategoryPath(Path, IsCompany);
    }
    if (!anyNameless) {
        QString path;
        for (const QString& name : std::as_const(names)) path += TCategoryStore::PathName(name.trimmed()) + u'/';
        return Sink().FindOrAddCategoryPath(path, IsCompany);
    }
    QString prefix, shown;
    qint64 parent = 0;
    for (QString name : std::as_const(names)) {
        name = TCategoryStore::IsNoCategoryName(name) ? Nameless_.NameUnder(IsCompany, parent, shown) : name.trimmed();
        prefix += TCategoryStore::PathName(name) + u'/';
        shown += (shown.isEmpty() ? QString() : QStringLiteral("/")) + name;
        parent = Sink().FindOrAddCategoryPath(prefix, IsCompany);
    }
    return parent;
}

// A file may point the linked files elsewhere or the map search at any
// address: take those two only when they are sound, keep the rest as given.
void TXmlToContacts::ImportPreference(TXmlNode Preference) {
    if (!StationSettings) return;
    const QString oldFilesFolder = StationSettings->FilesFolder;
    const QString oldBaseUrl = StationSettings->GoogleBaseURL;
    if (IsLegacyFile) {
        QStringList lines = Preference.Text().split(u'\n');
        for (QString& line : lines)
            if (line.endsWith(u'\r')) line.chop(1);
        StationSettings->OptionsFromKeyValues(lines);
    } else {
        const TXmlNode options = Preference.FirstChild(QStringLiteral("WindowsOptions"));
        if (options.IsNull()) return;
        StationSettings->ApplyWindowsOptions(options);
    }
    const QString folder = StationSettings->FilesFolder;
    if (folder != oldFilesFolder && !TakeFilesFolder(folder)) {
        StationSettings->FilesFolder = oldFilesFolder;
        SkippedSettings_ << TranslateText(QStringLiteral("The folder for linked files in the file's settings (%1) "
                                                         "was not taken."))
                                .arg(QuotedValue(folder));
    }
    const QString baseUrl = StationSettings->GoogleBaseURL;
    const QUrl url(baseUrl);
    const QString scheme = url.scheme().toLower();
    if (baseUrl != oldBaseUrl &&
        (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))) {
        StationSettings->GoogleBaseURL = oldBaseUrl;
        SkippedSettings_ << TranslateText(QStringLiteral("The map address in the file's settings (%1) was not taken: "
                                                         "it is no web address."))
                                .arg(QuotedValue(baseUrl));
    }
}

// An imported folder for linked files, where later imports write photos, is
// taken when it is the working directory's own Files folder or an existing
// folder inside the working directory (links resolved), or when the user
// confirms its exact path.
bool TXmlToContacts::TakeFilesFolder(const QString& Folder) {
    if (!QDir::isAbsolutePath(Folder)) return false;
    const QString clean = QDir::cleanPath(Folder);
    const QString workingDir = StationSettings->WorkingDir;
    if (!workingDir.isEmpty() && clean == QDir::cleanPath(workingDir + QStringLiteral("Files"))) return true;
    const QFileInfo info(clean);
    if (!info.isDir()) return false;
    const QString root = workingDir.isEmpty() ? QString() : QFileInfo(workingDir).canonicalFilePath();
    if (!root.isEmpty() && info.canonicalFilePath().startsWith(root + u'/')) return true;
    // A path that a question cannot show whole is not asked about.
    if (clean != QuotedValue(clean)) return false;
    return ShowMessageDlg(TranslateText(QStringLiteral("The settings of the XML file name this folder for linked files, "
                                                       "outside the working directory %1:\n\n%2\n\nPhotos of later "
                                                       "imports will be written there. Will you use this folder?"))
                              .arg(QuotedValue(workingDir), clean),
                          TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

void TXmlToContacts::ImportLayouts(TXmlNode Parent) {
    TTransactionGuard guard(Sink().Connection());
    Sink().DeleteAllLayoutProfiles();
    for (const TXmlNode layout : Parent.Children(QStringLiteral("Layout")))
        Sink().InsertLayoutProfile(layout.Attribute(QStringLiteral("Name")), layout.Text());
    guard.Commit();
}
