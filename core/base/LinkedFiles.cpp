#include "base/LinkedFiles.h"

#include "base/MessageText.h"
#include "base/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The entry of Folder whose name equals Name but for letter case; empty when none.
QString EntryIgnoringCase(const QString& Folder, const QString& Name) {
    const QDir dir(Folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

// Relative (already cleaned, inside the folder) spelt as the folder spells
// it, where its components differ in letter case only; each step prefers the
// exact name. Empty when there is no such entry.
QString PathIgnoringCase(const QString& Base, const QString& Relative) {
    QString path = Base;
    for (const QString& part : Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString exact = QDir(path).filePath(part);
        path = QFileInfo::exists(exact) ? exact : EntryIgnoringCase(path, part);
        if (path.isEmpty()) return {};
    }
    return path;
}

// Whether Path lies below Folder, comparing whole components; both clean.
bool Below(const QString& Path, const QString& Folder) {
    return Path.size() > Folder.size() && Path.startsWith(Folder) &&
           (Folder.endsWith(QLatin1Char('/')) || Path.at(Folder.size()) == QLatin1Char('/'));
}

// Where the folder really is: its links followed, when it exists.
QString RealFolder(const QString& Folder) {
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    return canonical.isEmpty() ? Folder : canonical;
}

} // namespace

bool IsWebAddress(const QString& Value) {
    const QString value = Value.trimmed();
    return value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

TLinkedFile LocateLinkedFile(const QString& Value, const QString& FilesFolder) {
    TLinkedFile file;
    if (Value.isEmpty()) return file;
    if (IsWebAddress(Value)) {
        file.WebAddress = true;
        return file;
    }
    QString name = Value;
    if (name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) name = QUrl(name).toLocalFile();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = QDir::cleanPath(FilesFolder);
    if (FilesFolder.isEmpty() || name.isEmpty()) {
        file.Outside = true;
        return file;
    }
    // "..", "." and doubled slashes are read before anything is looked at.
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : folder + QLatin1Char('/') + name);
    if (!Below(path, folder)) {
        file.Outside = true;
        return file;
    }
    QString found = QFileInfo::exists(path) ? path : PathIgnoringCase(folder, path.mid(folder.size() + 1));
    if (found.isEmpty()) {
        file.LookedUp = path;
        return file;
    }
    // A link inside the folder may lead out of it.
    if (!Below(QFileInfo(found).canonicalFilePath(), RealFolder(folder))) {
        file.Outside = true;
        return file;
    }
    file.Found = found;
    return file;
}

QString OutsideFilesFolderText(const QString& Value) {
    return TranslateText(QStringLiteral("The file \"%1\" is outside the Files folder and is not opened."))
        .arg(QuotedValue(Value));
}
