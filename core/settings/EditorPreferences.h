#pragma once
// The preferences the contact editor and its frames follow: those of the
// station settings in force, or the defaults while there are none.
//
//   for (const QString& name : SectionNamesOf(EditorPreferences().PersonSections)) addSection(name);

#include "settings/Preferences.h"

#include <QStringList>

// The preferences in force; the defaults while no settings object exists.
const TPreferences& EditorPreferences();

// The names of a comma list of sections (PersonSections, CompanySections),
// each without the blanks around it; empty names are left out.
QStringList SectionNamesOf(const QString& CommaList);
