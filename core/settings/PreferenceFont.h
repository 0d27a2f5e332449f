#pragma once
// The one way a font name of the preferences or of a window's design becomes
// the family a window is drawn in.
//
//   font.setFamily(ShownFontFamily(StationSettings->GetContactListFontName()));

#include <QString>

// Family when it is installed under that name; the desktop's own font when
// the font configuration would only stand in for it with another design
// (the Windows fonts the windows were designed with: "Times New Roman" would
// come out as some serif, setting the lists apart from the rest). An empty
// name stays empty. Needs a QGuiApplication.
QString ShownFontFamily(const QString& family);
