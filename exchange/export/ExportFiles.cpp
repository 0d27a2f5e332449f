/*
 * Writes bytes to a uniquely named temporary file beside the target, syncs and closes it, and only
 * then gives it the target's name. TTempFile owns the descriptor and the name, and its destructor
 * removes whatever was not renamed, so each throw on the way cleans up. TReplacingFile wraps it
 * for a target that may be overwritten, while WriteNewFileInFolder tries numbered names until
 * PlaceNew finds a free one. System failures come out as EFCreateError with the reason errno gave.
 */
#include "export/ExportFiles.h"

#include "base/MessageText.h"
#include "base/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names taken before WriteNewFileInFolder gives up.
constexpr int kMaxNumberedNames = 10000;
// Counts the base name only: a numbered suffix, at most 8 bytes for " (10000)", and the extension
// come on top.
constexpr qsizetype kMaxNameBytes = 200;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

EFCreateError CreateError(const QString& path, const QString& reason) {
    return EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QuotedValue(QDir::toNativeSeparators(path)), reason));
}

// write may take only part of the bytes, so the loop moves on by what was taken, and a call
// interrupted by a signal (EINTR) is repeated.
void WriteBytes(int fd, QByteArrayView bytes, const QString& target) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw CreateError(target, SystemReason(errno));
        }
        data += written;
        left -= written;
    }
}

// EINVAL is let through because fsync gives it for a file that does not support syncing, which is
// no write error.
void Sync(int fd, const QString& target) {
    if (::fsync(fd) != 0 && errno != EINVAL) throw CreateError(target, SystemReason(errno));
}

void WriteAll(int fd, const QByteArray& bytes, const QString& target) {
    WriteBytes(fd, bytes, target);
    Sync(fd, target);
}

// A file beside the target that holds the bytes until it takes the target's
// name; it is removed on every way out that does not place it.
class TTempFile {
public:
    // Delegates to the opening constructor, so the object counts as built before Write runs: a
    // throw from Write or Finish still runs the destructor, which removes the file.
    TTempFile(const QString& folder, const QString& target, const QByteArray& bytes) : TTempFile(folder, target) {
        Write(bytes);
        Finish();
    }
    // Open for Write; Finish puts it on disk.
    TTempFile(const QString& folder, const QString& target) : target_(target) {
        if (!QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).isDir())
            throw CreateError(target, QStringLiteral("The folder does not exist."));
        for (int attempt = 0; fd_ < 0; ++attempt) {
            const QString name = QStringLiteral(".velmora-%1-%2.tmp")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
            path_ = QFile::encodeName(QDir(folder).filePath(name));
            // O_EXCL makes a name already in use fail with EEXIST rather than open that file; the
            // loop then draws another random name. The umask narrows 0666.
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
                path_.clear();
                throw CreateError(target, SystemReason(errno));
            }
        }
    }
    void Write(QByteArrayView bytes) { WriteBytes(fd_, bytes, target_); }
    void Finish() {
        Sync(fd_, target_);
        const int fd = fd_;
        // Cleared before close, so that the destructor does not close the same descriptor number
        // again when close reports an error.
        fd_ = -1;
        if (::close(fd) != 0) throw CreateError(target_, SystemReason(errno));
    }
    ~TTempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.isEmpty()) ::unlink(path_.constData());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Gives the temporary file the target's permissions.
    void CopyMode(const QByteArray& target) {
        struct stat st {};
        // The mask drops the file type bits: a mode of 0100640 gives 0640. Without a target to
        // read, the temporary file keeps the mode it was created with.
        if (::stat(target.constData(), &st) == 0) ::chmod(path_.constData(), st.st_mode & 07777);
    }

    void Replace(const QByteArray& target) {
        // The temporary file lies in the target's folder, so rename replaces the target in one
        // step. Clearing the path afterwards keeps the destructor from unlinking a name that is no
        // longer its own.
        if (::rename(path_.constData(), target.constData()) != 0) throw CreateError(target_, SystemReason(errno));
        path_.clear();
    }

    // False when a file of that name exists. Where the file system cannot
    // rename without replacing, the bytes are written to a file created only
    // when no such file exists, and removed again when that fails.
    bool PlaceNew(const QByteArray& target, const QString& shown, const QByteArray& bytes) {
        // RENAME_NOREPLACE checks for the name and takes it in one step, so a file appearing
        // between two calls is not overwritten.
        if (::renameat2(AT_FDCWD, path_.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            path_.clear();
            return true;
        }
        if (errno == EEXIST) return false;
        // These three codes mean the kernel or file system lacks the flag and lead to the direct
        // write below; other errors end the export.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw CreateError(shown, SystemReason(errno));
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) return false;
            throw CreateError(shown, SystemReason(errno));
        }
        try {
            WriteAll(fd, bytes, shown);
        } catch (...) {
            ::close(fd);
            ::unlink(target.constData());
            throw;
        }
        if (::close(fd) != 0) {
            // Saved first, since unlink may change errno.
            const int error = errno;
            ::unlink(target.constData());
            throw CreateError(shown, SystemReason(error));
        }
        // path_ is still set here, so the destructor removes the temporary file, whose bytes now
        // stand in the target as well.
        return true;
    }

private:
    QString target_;
    QByteArray path_;
    int fd_ = -1;
};

// Only for characters outside surrogate pairs; SafeFileName counts a pair as 4 bytes itself.
qsizetype Utf8Length(QChar c) { return c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3; }

// Covers both control ranges, 0x00-0x1F and 0x7F-0x9F, and the Unicode line and paragraph
// separators.
bool IsRefused(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 ||
           QStringView(u"/\\:*?\"<>|").contains(c);
}

// Dots and blanks are dropped in any mix, so " ..Ann. " gives "Ann" and "..." gives an empty name.
QString TrimmedName(QString name) {
    qsizetype from = 0;
    while (from < name.size() && (name[from] == u'.' || name[from].isSpace())) ++from;
    qsizetype to = name.size();
    while (to > from && (name[to - 1] == u'.' || name[to - 1].isSpace())) --to;
    return name.mid(from, to - from);
}

}  // namespace

QString SafeFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            if (bytes + 4 > kMaxNameBytes) break;
            safe += c;
            safe += name[++i];
            bytes += 4;
            continue;
        }
        // A surrogate without its partner has no UTF-8 form, so it becomes "_" like a refused
        // character.
        const QChar kept = c.isSurrogate() || IsRefused(c) ? QChar(u'_') : c;
        if (bytes + Utf8Length(kept) > kMaxNameBytes) break;
        safe += kept;
        bytes += Utf8Length(kept);
    }
    // Cutting first keeps the cut within the bytes even when dots go at the end.
    safe = TrimmedName(safe);
    return safe.isEmpty() ? QStringLiteral("unnamed") : safe;
}

// Temp doubles as the state: it is set while parts may still be written and empty after a
// successful Commit, which is how Write and Commit know to refuse.
struct TReplacingFile::TState {
    QByteArray Target;   // where a link leads
    std::optional<TTempFile> Temp;
};

TReplacingFile::TReplacingFile(const QString& path) : d_(std::make_unique<TState>()) {
    QFileInfo info(path);
    QString target = path;
    if (info.isSymLink()) {
        target = info.symLinkTarget();
        info = QFileInfo(target);
    }
    d_->Target = QFile::encodeName(target);
    // The folder is that of the link's target, so the later rename replaces the file and not the
    // link; messages still name the path the caller gave.
    d_->Temp.emplace(info.absolutePath(), path);
}

TReplacingFile::~TReplacingFile() = default;

void TReplacingFile::Write(QByteArrayView bytes) {
    if (!d_->Temp) throw EAppError(QStringLiteral("The file is written already."));
    d_->Temp->Write(bytes);
}

void TReplacingFile::Commit() {
    if (!d_->Temp) throw EAppError(QStringLiteral("The file is written already."));
    // The order matters: the bytes are synced and the old permissions copied before the file
    // becomes visible under its name.
    d_->Temp->Finish();
    if (QFileInfo::exists(QFile::decodeName(d_->Target))) d_->Temp->CopyMode(d_->Target);
    d_->Temp->Replace(d_->Target);
    d_->Temp.reset();
}

void WriteFileReplacing(const QString& path, const QByteArray& bytes) {
    TReplacingFile file(path);
    file.Write(bytes);
    file.Commit();
}

QString WriteNewFileInFolder(const QString& folder, const QString& name, const QString& extension,
                             const QByteArray& bytes) {
    const QString base = SafeFileName(name);
    const QString suffix = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
    const QDir dir(folder);
    const QString first = dir.filePath(base + suffix);
    // One temporary file serves all the attempts; bytes go along to PlaceNew only for its direct
    // write.
    TTempFile temp(folder, first, bytes);
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString path = n == 1 ? first : dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (temp.PlaceNew(QFile::encodeName(path), path, bytes)) return path;
    }
    throw CreateError(first, QStringLiteral("Every numbered name of the file is taken."));
}

void RemoveLeftTempFiles(const QString& folder) {
    // ".velmora-<pid>-<16 hex>.tmp"; an older build named them without the process id.
    static const QRegularExpression left(QStringLiteral("^\\.velmora-(?:(\\d{1,10})-)?[0-9a-f]{16}\\.tmp$"));
    const QDir dir(folder);
    // Hidden is needed because the names start with a dot. The wildcard is looser than the
    // pattern, which then rejects a name such as ".velmora-old.tmp".
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral(".velmora-*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = left.match(info.fileName());
        if (!match.hasMatch()) continue;
        const QString pid = match.captured(1);
        // A name without a process id cannot be tied to a running process, so it is removed
        // straight away.
        if (!pid.isEmpty() && ProcessRuns(pid.toLongLong())) continue;
        QFile::remove(info.filePath());
    }
}
