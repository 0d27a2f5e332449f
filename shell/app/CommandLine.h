#pragma once
// The program's own command-line switches, read into plain values that the
// start-up applies to the station settings.
//
//   const TCommandLine cmd = ParseCommandLine(app.arguments().mid(1));
//   if (cmd.Database) ...

#include "automation/ComServer.h"
#include "settings/CommandSwitches.h"

#include <QString>
#include <QStringList>

#include <optional>

// The current edition's switches (see settings/CommandSwitches.h) and the
// automation layer's start mode.
struct TCommandLine : TCommandLineValues {
    TStartMode StartMode = TStartMode::smStandalone;  // the automation layer's own switches
};

// The arguments do not include the program name. Always succeeds; other
// arguments are ignored.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The changedir step: makes Folder the process's current directory and, when
// it holds no main.ini and is not the program's folder, copies the initial
// data into it. Returns the new working directory (ending with "/"), or
// nothing when the folder could not be entered.
std::optional<QString> ChangeWorkingDirectory(const QString& folder, const QString& programDir);

// Says on stderr, under the program's name, that the changedir folder could
// not be entered and which working directory stays.
void SayChangeDirRefused(const char* program, const QString& folder, const QString& workingDir);
