#pragma once
// How the exporters put their files on disk. A file is written whole to a
// temporary file in the target folder and only then renamed to its name, so a
// failure (a folder that does not exist or cannot be written, a full disk)
// leaves neither a partial file nor the temporary one behind. A file named
// after data (a contact's full name) gets a safe name of one path component
// that stays in its folder, and never replaces a file that is already there:
// the next free "Name (2).vcf", "Name (3).vcf", ... is taken instead. The
// temporary file is hidden and carries the writing process's id
// (".velmora-<pid>-<random>.tmp"): one that a killed run left in a folder is
// removed by the next export into that folder (RemoveLeftTempFiles).
//
//   WriteFileReplacing(chosenPath, bytes);                            // a file the user picked
//   const QString path = WriteNewFileInFolder(folder, fullName, u"vcf"_s, bytes);

#include "base/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A file that could not be created or written. The message names the file
// (quoted at a bounded length) and the system's reason.
class EFCreateError : public EAppError {
public:
    using EAppError::EAppError;
    QString ClassName() const override { return QStringLiteral("EFCreateError"); }
};

// A name from data made fit to be one file name of a folder: "/", "\", the
// characters that other systems refuse in names (: * ? " < > |) and control
// characters become "_"; blanks at both ends, dots at the start (no hidden
// file, no "." or "..") and dots at the end are dropped; the name is cut at a
// character boundary to at most 200 bytes of UTF-8. An empty result becomes
// "unnamed". The extension is not part of it.
QString SafeFileName(const QString& name);

// Writes bytes to path, replacing a file of that name (for a file the user
// chose). A link is followed, and a replaced file keeps its permissions.
// Raises EFCreateError; path is then unchanged.
void WriteFileReplacing(const QString& path, const QByteArray& bytes);

// The same for a file written a part at a time: the parts go to the hidden
// temporary file in the folder of path, which takes its name at Commit. A
// writer that goes without Commit removes it; path is unchanged then. Each
// raises EFCreateError.
//
//   TReplacingFile file(path);  for (...) file.Write(part);  file.Commit();
class TReplacingFile {
public:
    explicit TReplacingFile(const QString& path);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    void Write(QByteArrayView bytes);
    void Commit();

private:
    struct TState;
    std::unique_ptr<TState> d_;
};

// Writes bytes into folder as SafeFileName(name) + "." + extension, or, when
// that name is taken, the first free "name (N).extension" from N = 2 on. An
// existing file is never replaced, also not one that appears meanwhile.
// Returns the path written. Raises EFCreateError (a folder that does not exist
// included); nothing is left in the folder then.
QString WriteNewFileInFolder(const QString& folder, const QString& name, const QString& extension,
                             const QByteArray& bytes);

// Removes the temporary files that exports killed while they wrote left in
// folder; those of a process that still runs (an export under way) stay.
// Nothing is said when one cannot be removed: the export goes on.
void RemoveLeftTempFiles(const QString& folder);
