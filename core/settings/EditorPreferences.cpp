/*
 * Gives callers the station settings as preferences, or one shared default object, and cuts comma
 * lists into names: " a, ,b" gives a and b.
 */
#include "settings/EditorPreferences.h"

#include "settings/GlobalVar.h"

const TPreferences& EditorPreferences() {
    static const TPreferences defaults;
    return StationSettings ? static_cast<const TPreferences&>(*StationSettings) : defaults;
}

QStringList SectionNamesOf(const QString& CommaList) {
    QStringList names;
    for (const QString& part : CommaList.split(u',', Qt::SkipEmptyParts))
        if (const QString name = part.trimmed(); !name.isEmpty()) names << name;
    return names;
}
