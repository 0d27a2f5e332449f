/*
 * Keeps registry-style keys and values in an INI file. OpenKey turns a key path into a section
 * name and holds it in current_; the value methods work on that section, so a key has to be opened
 * first. Each access makes its own TIniFile, and changes go out through UpdateFile.
 */
#include "settings/Registry.h"

#include "base/Exceptions.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString ValueKey(const QString& name) { return name.isEmpty() ? QStringLiteral("@") : name; }

}  // namespace

QString TRegistry::FileName() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Velmora/registry.ini");
}

// Outer backslashes are dropped, so "\Software\Velmora\" and "Software\Velmora" name the same
// section. An empty path gives the root's own section.
QString TRegistry::Section(const QString& key) const {
    QString path = key;
    while (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    const QString root = RootKey == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                       : QStringLiteral("HKEY_CURRENT_USER");
    return path.isEmpty() ? root : root + QLatin1Char('\\') + path;
}

bool TRegistry::KeyExists(const QString& key) const {
    return TIniFile(FileName()).SectionExists(Section(key));
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString section = Section(key);
    if (!canCreate && !TIniFile(FileName()).SectionExists(section)) {
        // A failed open also drops the key opened before, so later reads cannot fall on it by
        // mistake.
        current_.clear();
        return false;
    }
    current_ = section;
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    return !current_.isEmpty() && TIniFile(FileName()).ValueExists(current_, ValueKey(name));
}

QString TRegistry::ReadString(const QString& name) const {
    if (current_.isEmpty()) return {};
    return TIniFile(FileName()).ReadString(current_, ValueKey(name), QString());
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    if (current_.isEmpty()) throw EAppError(QStringLiteral("No registry key is open"));
    const QString file = FileName();
    // The folder may not exist before the first write; mkpath also succeeds when it is already
    // there.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw EAppError(QStringLiteral("Cannot create the folder of %1").arg(file));
    TIniFile ini(file);
    ini.WriteString(current_, ValueKey(name), value);
    ini.UpdateFile();
}

void TRegistry::DeleteValue(const QString& name) {
    if (current_.isEmpty()) return;
    TIniFile ini(FileName());
    ini.DeleteKey(current_, ValueKey(name));
    ini.UpdateFile();
}
