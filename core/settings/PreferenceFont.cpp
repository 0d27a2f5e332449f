#include "settings/PreferenceFont.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>

QString ShownFontFamily(const QString& family) {
    if (family.isEmpty()) return family;
    // Asked once per name: the answer is the same for the whole run.
    static QHash<QString, bool> installed;
    auto known = installed.constFind(family);
    if (known == installed.constEnd())
        known = installed.insert(family, QFontInfo(QFont(family)).family().compare(family, Qt::CaseInsensitive) == 0);
    return *known ? family : QGuiApplication::font().family();
}
