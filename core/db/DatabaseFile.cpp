#include "db/DatabaseFile.h"

#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"
#include "settings/Credentials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <ibase.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The unique key over a section's field name and value needs large pages.
constexpr int kPageSize = 16384;

QString StatusText(const ISC_STATUS* status) {
    QString text;
    char buffer[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty()) text += u'\n';
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}
} // namespace

void CreateDatabaseFile(const QString& path, const QString& givenUser, const QString& password) {
    const QString user = givenUser.isEmpty() ? DefaultUserName() : givenUser;
    QString quotedPath = path;
    quotedPath.replace(u'\'', QStringLiteral("''"));
    QString statement = QStringLiteral("CREATE DATABASE '%1' USER '%2'").arg(quotedPath, QString(user).replace(u'\'', QStringLiteral("''")));
    if (!password.isEmpty()) statement += QStringLiteral(" PASSWORD '%1'").arg(QString(password).replace(u'\'', QStringLiteral("''")));
    statement += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET UTF8").arg(kPageSize);
    const QByteArray sql = statement.toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
        const QString text = StatusText(status);
        throw EDatabaseError(text, ClassifyDatabaseError(int(isc_sqlcode(status)), text), int(isc_sqlcode(status)));
    }
    isc_detach_database(status, &db);
}

void CreateDatabaseFromScript(const QString& path, const QString& scriptPath) {
    CreateDatabaseFromScripts(path, {scriptPath});
}

void CreateDatabaseFromScripts(const QString& path, const QStringList& scriptPaths) {
    QStringList texts;
    for (const QString& scriptPath : scriptPaths) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly))
            throw EAppError(QStringLiteral("Can not read the schema script %1").arg(scriptPath));
        texts << QString::fromUtf8(script.readAll());
    }
    CreateDatabaseFile(path);
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.TheSQLProcessor.DelimiterType = TDelimiterType::SetTerm;
    for (const QString& text : std::as_const(texts)) dm.ExecScript(text);
    dm.Disconnect();
}

QString RestoringFolder(const QString& databasePath) { return databasePath + QStringLiteral(".restoring"); }

QString RestoringCopyPath(const QString& databasePath) {
    return RestoringFolder(databasePath) + u'/' + QFileInfo(databasePath).fileName();
}

namespace {
// Removes a file or a link itself (never what a link points to).
void RemoveEntry(const QFileInfo& entry) {
    if (entry.isSymLink() || entry.isFile()) QFile::remove(entry.filePath());
}
}  // namespace

void RemoveLeftRestoreCopy(const QString& databasePath) {
    if (databasePath.isEmpty() || !QFileInfo(databasePath).isAbsolute()) return;
    const QFileInfo left(RestoringFolder(databasePath));
    if (left.isDir() && !left.isSymLink()) {
        // The private folder of the copy: what is in it, then the folder.
        const QDir folder(left.filePath());
        for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            RemoveEntry(entry);
        QDir().rmdir(left.filePath());
        return;
    }
    // An earlier version wrote the copy itself beside the database.
    RemoveEntry(left);
}

bool MakeRestoringFolder(const QString& databasePath) {
    RemoveLeftRestoreCopy(databasePath);
    return ::mkdir(QFile::encodeName(RestoringFolder(databasePath)).constData(), 0700) == 0;
}

bool MakeFilePrivate(const QString& path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// ---- A backup while gbak writes it

namespace {
// The first bytes of every gbak backup: its record of the backup's format.
constexpr char kBackupStart[] = {'\x00', '\x02', '\x04'};

// "<name>.writing", or "<name>.writing<number>" when that was taken.
bool IsWritingName(const QString& name) {
    static const QRegularExpression writing(QStringLiteral("^.+\\.writing[0-9]*$"));
    return writing.match(name).hasMatch();
}
}  // namespace

TBackupWriting::TBackupWriting(const QString& backupFile) {
    for (int n = 1; n < 1000 && fd_ < 0; ++n) {
        path_ = backupFile + QStringLiteral(".writing") + (n == 1 ? QString() : QString::number(n));
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        path_.clear();
        return;
    }
    // Held while the backup runs: a file with a holder is a backup in progress.
    ::flock(fd_, LOCK_EX);
}

TBackupWriting::~TBackupWriting() {
    if (fd_ >= 0) ::close(fd_);
}

int RemoveLeftBackupWritings(const QString& folder) {
    if (folder.isEmpty()) return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!IsWritingName(entry.fileName())) continue;
        const QByteArray path = QFile::encodeName(entry.filePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        char start[sizeof kBackupStart] = {};
        // Only the user's own, that no running backup holds, and that is empty
        // or begins as a backup does: a file of another kind that happens to
        // have such a name stays.
        const bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          (st.st_size == 0 || (::pread(fd, start, sizeof start, 0) == ssize_t(sizeof start) &&
                                               std::memcmp(start, kBackupStart, sizeof start) == 0));
        if (left && ::unlink(path.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}
