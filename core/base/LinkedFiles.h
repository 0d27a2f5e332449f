#pragma once
// The files that contact values name (photos, linked documents). A name
// without a folder lies in the working directory's Files folder, and a value
// never makes the program read or open a file outside that folder: a value
// from an import may name any path ("/etc/passwd", "../../x"), or a link in
// the folder may lead out of it. A web address (http, https) names no file.
//
//   const TLinkedFile file = LocateLinkedFile(value, settings.GetFilesFolder());
//   if (file.Outside) ShowMessageDlg(OutsideFilesFolderText(value), ...);
//   else if (!file.Found.isEmpty()) Launcher().OpenFile(file.Found);

#include <QString>

struct TLinkedFile {
    // What the value names in the Files folder, when it is there: the name
    // itself, or its spelling there when only the letter case differs.
    QString Found;
    // Where the value was looked for, when nothing is there.
    QString LookedUp;
    // The value names a place outside the Files folder; nothing of it is read.
    bool Outside = false;
    // The value is an http or https address, for a browser.
    bool WebAddress = false;
};

// A "\" of the value reads as "/", a file: URL as its path; a relative name
// is taken in FilesFolder. Without a Files folder every file is outside.
TLinkedFile LocateLinkedFile(const QString& Value, const QString& FilesFolder);

// "The file "…" is outside the Files folder and is not opened.", the value
// quoted as messages quote values.
QString OutsideFilesFolderText(const QString& Value);

// An address of the web (http:// or https://, any letter case).
bool IsWebAddress(const QString& Value);
