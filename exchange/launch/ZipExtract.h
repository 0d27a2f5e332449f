#pragma once
// Unpacks a ZIP archive (a translation pack) into one folder and nowhere
// else.
//
//   TZipExtractOptions options;                       // the caps against zip bombs
//   options.Replace = [&](const QString& path) { return AskReplace(path); };
//   const TZipExtractResult r = ExtractZip(packPath, folder, options);
//   if (r.Cancelled) ...                              // nothing was changed
//
// Every entry is read into a private folder beside the target first; only
// when the whole archive was read, and every question about existing files
// was answered, are the files moved into the target. So an archive that is
// refused, damaged or cut short leaves the target as it was. Refused are
// entries whose name would leave the folder ("..", an absolute path, a drive
// letter, a backslash), symbolic links and other entries that are neither
// files nor folders (by their Unix attributes), a name given twice, and
// entries beyond the size caps. Files are written with the default
// permissions, whatever the archive says.

#include "base/Exceptions.h"

#include <QString>
#include <QStringList>

#include <functional>

class EZipError : public EAppError {
public:
    enum class Reason {
        Unreadable,    // not a ZIP archive, cut short, or an entry's data is damaged
        UnsafeEntry,   // a name outside the folder, a link, a name given twice
        TooLarge,      // an entry, the whole or the number of entries over its cap
        Conflict,      // the target holds a folder or a link where a file goes, or the other way round
        WriteFailed,   // the disk refused a folder or a file
    };
    EZipError(QString message, Reason reason) : EAppError(std::move(message)), reason_(reason) {}
    QString ClassName() const override { return QStringLiteral("EZipError"); }
    Reason ErrorReason() const { return reason_; }

private:
    Reason reason_;
};

enum class TZipReplace { Keep, Replace, Cancel };

struct TZipExtractOptions {
    qint64 MaxEntrySize = qint64(64) << 20;    // bytes one entry unpacks to
    qint64 MaxTotalSize = qint64(256) << 20;   // bytes the whole archive unpacks to
    int MaxEntries = 10000;
    // Asked once for each file of the archive that exists in the target
    // already (the path relative to the target, with "/"), in archive order,
    // before anything is moved. Cancel stops with nothing changed. Without a
    // question, existing files are kept.
    std::function<TZipReplace(const QString& relativePath)> Replace;
};

struct TZipExtractResult {
    QStringList Written;      // files moved into the target, relative paths in archive order
    QStringList Kept;         // files of the archive not written because the target's were kept
    bool Cancelled = false;   // the question was answered Cancel: nothing was changed
};

// Unpacks archivePath into targetFolder, which is created when missing.
// Raises EZipError; the target is then unchanged.
TZipExtractResult ExtractZip(const QString& archivePath, const QString& targetFolder,
                             const TZipExtractOptions& options = {});

// The entry name as a path relative to the folder it is unpacked into ("."
// and empty parts dropped, "/" between the parts, no trailing "/"), or an
// empty text when the name would leave that folder or is no path at all.
QString ZipEntryRelativePath(const QString& entryName);
