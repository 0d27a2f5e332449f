#pragma once
// The one way a preference colour becomes a Qt colour, for every window
// that paints with one.
//
//   palette.setColor(QPalette::Window, PreferenceColor(prefs.CommandColor));

#include "settings/Preferences.h"

#include <QColor>

// Red, green and blue from the low three bytes, whatever the top byte of a
// plain colour holds (0, or 2 for a colour read back from the database). A
// negative value is a system colour with its index in the low byte (the
// older settings form may carry one, for example -16777201 for the button
// face): it is the application palette's colour of that role, the window
// colour for an index without one. Always a valid colour.
QColor PreferenceColor(TColor color);
