/*
 * Unpacks a translation archive through ExtractZip and merges a folder tree into another folder.
 * CopyFolderInto walks the source and leaves each regular file to CopyFile, which asks before it
 * replaces one. A Cancel travels back through the cancelled flag and ends the walk, while other
 * failures are only remembered, so the remaining files are still copied.
 */
#include "launch/TranslationPatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool TTranslationPatch::Unzip(const QString& ZipFile, const QString& Folder) {
    TZipExtractOptions options;
    // Without this answer ExtractZip would keep files already in Folder.
    options.Replace = [](const QString&) { return TZipReplace::Replace; };
    ExtractZip(ZipFile, Folder, options);
    return true;
}

namespace {

bool CopyFile(const QString& from, const QString& to, const TReplaceQuestion& ask, bool& cancelled) {
    const QFileInfo target(to);
    // Links are refused first, since exists() follows them and reports a dangling one as absent.
    if (target.isSymLink() || target.isDir()) return false;
    if (target.exists()) {
        const TZipReplace answer = ask ? ask(to) : TZipReplace::Keep;
        if (answer == TZipReplace::Cancel) {
            cancelled = true;
            return false;
        }
        // Keeping the old file counts as success, so CopyFolderInto can still return true.
        if (answer == TZipReplace::Keep) return true;
        // Written beside the old file and renamed over it, so a failed write
        // keeps the old one.
        const QString part = to + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a leftover .part file would make it fail.
        QFile::remove(part);
        if (!QFile::copy(from, part)) return false;
        // QFile::rename does not overwrite either, so the old file has to go first.
        QFile::remove(to);
        return QFile::rename(part, to);
    }
    return QFile::copy(from, to);
}

} // namespace

bool CopyFolderInto(const QString& Source, const QString& Destination, const TReplaceQuestion& Ask) {
    const QFileInfo source(Source);
    if (!source.isDir() || source.isSymLink()) return false;
    const QDir from(source.absoluteFilePath());
    const QString root = QDir(Destination).filePath(source.fileName());
    if (QFileInfo(root).isSymLink() || !QDir().mkpath(root)) return false;
    bool ok = true, cancelled = false;
    QDirIterator it(from.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !cancelled) {
        const QFileInfo entry(it.next());
        const QString relative = from.relativeFilePath(entry.filePath());
        const QString target = QDir(root).filePath(relative);
        if (entry.isSymLink()) continue;
        if (entry.isDir()) {
            if (QFileInfo(target).isSymLink() || !QDir().mkpath(target)) ok = false;
        } else if (entry.isFile()) {
            if (QFileInfo(QFileInfo(target).path()).isSymLink() || !CopyFile(entry.filePath(), target, Ask, cancelled))
                ok = false;
        }
    }
    return ok && !cancelled;
}

QString UserLocaleFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Velmora/locale"));
}
