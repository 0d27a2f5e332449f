/*
 * Unpacks a ZIP archive with libzip in separate passes, so that what can be refused is refused
 * before files are moved. ListEntries judges the archive's directory, UnpackEntry writes the data
 * into a staging folder, CheckPlace looks at what the target holds and decides where the caller is
 * asked, and MoveIntoPlace carries the staged files over. The list of entries, in archive order,
 * links the passes, and the answers are matched to it by position. Errors leave through Fail as
 * EZipError, and the owners of the archive and the staging folder clean up as the exception
 * passes.
 */
#include "launch/ZipExtract.h"

#include "base/MessageText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

using Reason = EZipError::Reason;

// The archive is only read, so it is discarded, which frees it without the write-back that
// zip_close is made for.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// One accepted entry, as ListEntries hands it to the later passes. The path has been through
// ZipEntryRelativePath and is never empty; size is what the archive declares and stays 0 for a
// folder.
struct Entry {
    zip_uint64_t index = 0;
    QString path;   // relative to the target
    bool isDir = false;
    qint64 size = 0;
};

[[noreturn]] void Fail(Reason reason, const QString& text) { throw EZipError(text, reason); }

QString Shown(const QString& path) { return QuotedValue(QDir::toNativeSeparators(path)); }
QString Size(qint64 bytes) { return QLocale::c().formattedDataSize(bytes); }

// Gives the text for a zip_open error code. The text is copied before zip_error_fini, because the
// error structure may own the string.
QString OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The nearest folder at or above path that exists, as a canonical path.
QString NearestExistingFolder(QString path) {
    // Climbs one folder at a time: for "/a/b/c" where only "/a" exists, it tries "/a/b/c", "/a/b"
    // and then "/a". The root is its own parent, which ends the loop.
    for (;;) {
        const QFileInfo info(path);
        if (info.exists()) return info.canonicalFilePath();
        const QString parent = info.absolutePath();
        if (parent == path) return QString();
        path = parent;
    }
}

// Reads the archive's directory and refuses it as a whole when one entry
// may not be unpacked; nothing is written yet.
QList<Entry> ListEntries(zip_t* archive, const QString& archivePath, const TZipExtractOptions& options) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) Fail(Reason::Unreadable, QStringLiteral("The archive %1 cannot be read.").arg(Shown(archivePath)));
    // Checked before the loop, so an archive with too many entries costs no walk through them.
    if (count > options.MaxEntries)
        Fail(Reason::TooLarge, QStringLiteral("The archive %1 holds more than %2 entries; nothing was unpacked.")
                                   .arg(Shown(archivePath))
                                   .arg(options.MaxEntries));
    QList<Entry> entries;
    // The paths accepted so far. A path is in one of the two sets at most, and the folders include
    // those that only appear as parents of other entries.
    QSet<QString> files, folders;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            Fail(Reason::Unreadable, QStringLiteral("The archive %1 cannot be read: %2")
                                         .arg(Shown(archivePath), QString::fromUtf8(zip_strerror(archive))));
        const QString name = QString::fromUtf8(st.name);
        const auto refuse = [&](Reason reason, const QString& why) {
            Fail(reason, QStringLiteral("The archive %1 holds %2, %3; nothing was unpacked.")
                             .arg(Shown(archivePath), QuotedValue(name), why));
        };
        Entry entry;
        entry.index = zip_uint64_t(i);
        entry.path = ZipEntryRelativePath(name);
        // Taken from the stored name, because the cleaned path has lost its trailing "/".
        entry.isDir = name.endsWith(u'/');
        if (entry.path.isEmpty()) refuse(Reason::UnsafeEntry, QStringLiteral("a name that leads outside its folder"));

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, entry.index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits. For 0xA1FF0000 the
            // shift gives 0xA1FF and the mask leaves 0xA000, which is S_IFLNK, so the entry is
            // refused. A type of 0 means that none was recorded, and the name alone then decides
            // between file and folder.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type == S_IFLNK) refuse(Reason::UnsafeEntry, QStringLiteral("a symbolic link"));
            if (type == S_IFDIR) entry.isDir = true;
            else if (type != 0 && type != S_IFREG) refuse(Reason::UnsafeEntry, QStringLiteral("neither a file nor a folder"));
        }
        // No password is ever set on the archive, so such data could not be read later.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            refuse(Reason::Unreadable, QStringLiteral("an encrypted entry"));
        if (!entry.isDir) {
            if (!(st.valid & ZIP_STAT_SIZE)) refuse(Reason::Unreadable, QStringLiteral("an entry without a size"));
            // Compared as an unsigned number before the conversion below; a huge declared size
            // would otherwise turn negative and pass under the cap.
            if (st.size > zip_uint64_t(options.MaxEntrySize))
                refuse(Reason::TooLarge, QStringLiteral("an entry that unpacks to more than %1").arg(Size(options.MaxEntrySize)));
            entry.size = qint64(st.size);
            total += entry.size;
            // Reaching the cap exactly is allowed. With the default caps, four entries of 64 MiB
            // make 256 MiB and pass, and one more byte is refused. Checking after each entry also
            // keeps the sum from growing far past the cap.
            if (total > options.MaxTotalSize)
                Fail(Reason::TooLarge, QStringLiteral("The archive %1 unpacks to more than %2 in all; nothing was unpacked.")
                                           .arg(Shown(archivePath), Size(options.MaxTotalSize)));
        }
        // One name, one thing: a file not twice, and no name both a file and a folder.
        if (files.contains(entry.path)) refuse(Reason::UnsafeEntry, QStringLiteral("a name given twice"));
        // A folder may be named repeatedly, since archives often list one that an earlier path
        // already implied; only a file of that name is refused.
        if (!entry.isDir && folders.contains(entry.path))
            refuse(Reason::UnsafeEntry, QStringLiteral("a name used for a file and a folder"));
        // For "a/b/c.txt" this visits "a" and "a/b". Each must not be a file already and is then
        // noted as a folder. Together with the test above, this finds a clash in either order: "a"
        // before "a/b" here, "a/b" before "a" there.
        for (qsizetype slash = entry.path.indexOf(u'/'); slash >= 0; slash = entry.path.indexOf(u'/', slash + 1)) {
            if (files.contains(entry.path.left(slash)))
                refuse(Reason::UnsafeEntry, QStringLiteral("a name used for a file and a folder"));
            folders.insert(entry.path.left(slash));
        }
        (entry.isDir ? folders : files).insert(entry.path);
        entries << entry;
    }
    return entries;
}

// Unpacks one file entry into the staging folder, counting what it really
// gives against the caps, whatever its header said.
void UnpackEntry(zip_t* archive, const Entry& entry, const QString& archivePath, const QString& staged,
                 const TZipExtractOptions& options, qint64& total) {
    const auto unreadable = [&](const QString& why) {
        Fail(Reason::Unreadable, QStringLiteral("The entry %1 of the archive %2 cannot be read: %3")
                                     .arg(QuotedValue(entry.path), Shown(archivePath), why));
    };
    // An archive need not list the parent folders of its files, so they are made here.
    if (!QDir().mkpath(QFileInfo(staged).absolutePath()))
        Fail(Reason::WriteFailed, QStringLiteral("The folder for %1 cannot be made.").arg(Shown(staged)));
    QFile out(staged);
    // NewOnly fails when the file is there already. On a file system that ignores letter case, "A"
    // and "a" therefore end in an error instead of one overwriting the other.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        Fail(Reason::WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(Shown(staged), out.errorString()));
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file) unreadable(QString::fromUtf8(zip_strerror(archive)));
    // Closes the entry on the exceptions below too, while the caller still holds the archive open.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
    char buffer[1 << 16];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // libzip also reports a checksum mismatch this way, once the end of the data is reached.
        if (n < 0) unreadable(QString::fromUtf8(zip_file_strerror(file)));
        if (n == 0) break;
        written += n;
        total += n;
        // Tested before the write, so bytes beyond a limit never reach the disk. An entry declared
        // with 100 bytes whose first read gives 65536 is refused at once. The total runs on across
        // all entries of the archive.
        if (written > entry.size || written > options.MaxEntrySize || total > options.MaxTotalSize)
            Fail(Reason::TooLarge, QStringLiteral("The entry %1 of the archive %2 unpacks to more than it says; "
                                                  "nothing was unpacked.")
                                       .arg(QuotedValue(entry.path), Shown(archivePath)));
        if (out.write(buffer, n) != n)
            Fail(Reason::WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(Shown(staged), out.errorString()));
    }
    // More than the declared size was refused in the loop, so a difference here means too little
    // data.
    if (written != entry.size) unreadable(QStringLiteral("the data is cut short"));
    out.close();
    // Buffered data may reach the disk only in close(), so a full disk can first show here.
    if (out.error() != QFileDevice::NoError)
        Fail(Reason::WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(Shown(staged), out.errorString()));
}

// What stands at target + "/" + path: the folders on the way must be real
// folders inside the target (not links out of it), and the last part must
// be of the entry's kind. True when a file is there already.
bool CheckPlace(const QString& target, const Entry& entry) {
    // Walks down from the target one part at a time: "a/b.txt" tests target/a and then
    // target/a/b.txt.
    const QStringList parts = entry.path.split(u'/');
    QString at = target;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += u'/' + parts[i];
        const QFileInfo info(at);
        const bool last = i == parts.size() - 1;
        // exists() follows links, so a dangling link needs the second test to be noticed. Where a
        // part is missing, nothing can lie below it, and the entry's place is free.
        if (!info.exists() && !info.isSymLink()) return false;
        if (last && !entry.isDir) {
            // A link in a file's own place counts as an existing file, even when it points to a
            // folder, because MoveIntoPlace replaces the link itself.
            if (info.isDir() && !info.isSymLink())
                Fail(Reason::Conflict, QStringLiteral("%1 is a folder; the archive holds a file of that name. "
                                                      "Nothing was unpacked.")
                                           .arg(Shown(at)));
            return true;
        }
        if (info.isSymLink())
            Fail(Reason::Conflict, QStringLiteral("%1 is a link; nothing is unpacked through it. Nothing was unpacked.")
                                       .arg(Shown(at)));
        if (!info.isDir())
            Fail(Reason::Conflict, QStringLiteral("%1 is a file; the archive needs a folder of that name. "
                                                  "Nothing was unpacked.")
                                       .arg(Shown(at)));
    }
    // Only a folder entry gets here, with all its parts already real folders. There is nothing to
    // replace, so no question is asked.
    return false;
}

// Moves a staged file over its place; the place's own link, when it is
// one, is replaced, never followed.
void MoveIntoPlace(const QString& staged, const QString& dest) {
    std::error_code ec;
    // The rename replaces an existing file in one step and acts on a link itself, not on what it
    // points to. With the error code passed in, a failure comes back as a value and not as a
    // filesystem exception.
    std::filesystem::rename(QFile::encodeName(staged).toStdString(), QFile::encodeName(dest).toStdString(), ec);
    if (!ec) return;
    // Staging lies beside the target, but the target or a folder in it can be a mount point of its
    // own. A rename cannot cross file systems, so the data is copied instead.
    if (ec == std::errc::cross_device_link) {
        // QSaveFile would write through a link to the file it points to, so the link is removed
        // first.
        if (QFileInfo(dest).isSymLink()) QFile::remove(dest);
        QFile in(staged);
        QSaveFile out(dest);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            while (!in.atEnd()) {
                const QByteArray chunk = in.read(1 << 16);
                if (chunk.isEmpty() || out.write(chunk) != chunk.size()) break;
            }
            // QSaveFile puts the new content in place only on commit(), and commit() fails after a
            // failed write. An existing regular file therefore stays whole until the copy is
            // complete.
            if (in.atEnd() && out.commit()) return;
        }
        Fail(Reason::WriteFailed, QStringLiteral("%1 cannot be written: %2").arg(Shown(dest), out.errorString()));
    }
    Fail(Reason::WriteFailed,
         QStringLiteral("%1 cannot be written: %2").arg(Shown(dest), QString::fromLocal8Bit(ec.message().c_str())));
}

} // namespace

QString ZipEntryRelativePath(const QString& entryName) {
    if (entryName.isEmpty() || entryName.startsWith(u'/') || entryName.contains(u'\\') || entryName.contains(QChar(0)))
        return QString();
    // "C:..." names a drive, whatever follows.
    if (entryName.size() >= 2 && entryName[1] == u':' && entryName[0].unicode() < 128 && entryName[0].isLetter())
        return QString();
    // "./a//b/" gives "a/b". A ".." part refuses the name even where the path would stay inside,
    // as in "a/../b".
    QStringList parts;
    for (const QString& part : entryName.split(u'/')) {
        if (part.isEmpty() || part == u".") continue;
        if (part == u"..") return QString();
        parts << part;
    }
    return parts.join(u'/');
}

TZipExtractResult ExtractZip(const QString& archivePath, const QString& targetFolder, const TZipExtractOptions& options) {
    // libzip takes an empty file for an empty archive; it is no archive at all.
    if (QFileInfo(archivePath).isFile() && QFileInfo(archivePath).size() == 0)
        Fail(Reason::Unreadable, QStringLiteral("The archive %1 cannot be read: it is empty.").arg(Shown(archivePath)));
    int openError = 0;
    // ZIP_CHECKCONS has libzip make extra consistency checks on the archive and fail to open it
    // when they do not hold.
    ZipPtr archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive)
        Fail(Reason::Unreadable,
             QStringLiteral("The archive %1 cannot be read: %2").arg(Shown(archivePath), OpenErrorText(openError)));
    const QList<Entry> entries = ListEntries(archive.get(), archivePath, options);

    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && !targetInfo.isDir())
        Fail(Reason::Conflict, QStringLiteral("%1 is not a folder; nothing was unpacked.").arg(Shown(target)));
    // Links in the target's own path are resolved here, so the caller may name a linked folder;
    // CheckPlace then refuses only links below it.
    const QString place = targetInfo.exists() ? targetInfo.canonicalFilePath() : target;

    // The staging folder: private, beside the target (so the files move by
    // renaming), and removed on every way out.
    const QString besides = NearestExistingFolder(QFileInfo(place).absolutePath());
    if (besides.isEmpty())
        Fail(Reason::WriteFailed, QStringLiteral("No temporary folder can be made beside %1.").arg(Shown(target)));
    QTemporaryDir staging(besides + QStringLiteral("/.velmora-unpack-XXXXXX"));
    if (!staging.isValid())
        Fail(Reason::WriteFailed,
             QStringLiteral("No temporary folder can be made beside %1: %2").arg(Shown(target), staging.errorString()));

    // Bytes really unpacked so far, carried from entry to entry by reference.
    qint64 total = 0;
    for (const Entry& entry : entries) {
        const QString staged = staging.filePath(entry.path);
        if (entry.isDir) {
            if (!QDir().mkpath(staged))
                Fail(Reason::WriteFailed, QStringLiteral("The folder %1 cannot be made.").arg(Shown(staged)));
        } else {
            UnpackEntry(archive.get(), entry, archivePath, staged, options, total);
        }
    }

    // The whole archive is read; ask about existing files before moving any.
    QList<TZipReplace> answers;
    // Each entry gets an answer, folders included, so that answers[i] belongs to entries[i] in the
    // moving loop. CheckPlace raises its conflicts here too, while nothing has been moved.
    for (const Entry& entry : entries) {
        TZipReplace answer = TZipReplace::Replace;
        if (CheckPlace(place, entry)) answer = options.Replace ? options.Replace(entry.path) : TZipReplace::Keep;
        if (answer == TZipReplace::Cancel) {
            TZipExtractResult cancelled;
            cancelled.Cancelled = true;
            // Returns before the target folder is made, so a missing target stays missing after a
            // Cancel.
            return cancelled;
        }
        answers << answer;
    }

    TZipExtractResult result;
    if (!QDir().mkpath(place)) Fail(Reason::WriteFailed, QStringLiteral("The folder %1 cannot be made.").arg(Shown(place)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const QString dest = place + u'/' + entry.path;
        if (entry.isDir) {
            if (!QDir().mkpath(dest))
                Fail(Reason::WriteFailed, QStringLiteral("The folder %1 cannot be made.").arg(Shown(dest)));
            continue;
        }
        // Keep is only possible for a file that CheckPlace found in the target; a file with a free
        // place carries Replace without a question.
        if (answers[i] == TZipReplace::Keep) {
            result.Kept << entry.path;
            continue;
        }
        // As in staging, the parent folders may have no entries of their own.
        if (!QDir().mkpath(QFileInfo(dest).absolutePath()))
            Fail(Reason::WriteFailed, QStringLiteral("The folder for %1 cannot be made.").arg(Shown(dest)));
        MoveIntoPlace(staging.filePath(entry.path), dest);
        result.Written << entry.path;
    }
    return result;
}
