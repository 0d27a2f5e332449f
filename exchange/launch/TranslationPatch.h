#pragma once
// A translation pack: a ZIP archive with the folders "locale" (the program's
// gettext catalogues) and "templates" (templates for the working directory,
// among them "Settings.xml", a contacts XML file carrying preferences).
//
//   TTranslationPatch patch;
//   patch.Unzip(pack, scratch);                                // raises EZipError
//   if (!CopyFolderInto(scratch + "/locale", userLocale, ask)) ...
//
// The scratch folder is a fresh private folder of the caller's (a
// QTemporaryDir), never a fixed name in a shared place: a fixed name there
// invites a link planted by another user and mixes an older pack's files
// into the next.

#include "launch/ZipExtract.h"

#include <QString>

#include <functional>

class TTranslationPatch {
public:
    // Unpacks every entry with its stored path into Folder; true when done.
    // What ZipExtract refuses (paths leaving the folder, links, damaged or
    // oversized archives) raises EZipError and leaves Folder unchanged.
    bool Unzip(const QString& ZipFile, const QString& Folder);
};

// Asked before an existing file is replaced; Cancel stops the copy.
using TReplaceQuestion = std::function<TZipReplace(const QString& target)>;

// Copies the folder Source with everything below it into Destination, where
// it arrives under its own name (Source "…/locale" into "…/share" gives
// "…/share/locale"). Folders are made without asking; only regular files are
// copied, links are never followed. False when Source is no folder, a copy
// failed or the question was answered Cancel; what was copied stays.
bool CopyFolderInto(const QString& Source, const QString& Destination, const TReplaceQuestion& Ask);

// The user's own catalogue folder, which the program reads before the one
// beside it: the installed program folder is not writable.
QString UserLocaleFolder();
