#pragma once
// The program's own command-line switches, read into plain values that the
// start-up applies to the station settings. Switches are exact words (case
// counts, no "-" or "/"); a switch with a value takes the next argument,
// which is never read as a switch itself.
//
//   const TCommandLine cmd = ParseCommandLine(app.arguments().mid(1));
//   if (cmd.Database) ...

#include "automation/ComServer.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TCommandLine {
    std::optional<QString> Language;    // setlang
    std::optional<QString> Database;    // changedb
    std::optional<QString> HostName;    // changedb (empty), changesvr (empty for localhost)
    std::optional<QString> User;        // changedb ("sysdba"), changeuser
    std::optional<QString> Password;    // changepwd; never logged or shown
    bool AdminPassword = false;         // changedb: the configured administrator password, unless changepwd follows
    std::optional<QString> Protocol;    // changedb, changesvr
    std::optional<QString> CallerName;  // setcaller
    QStringList ChangeDirs;             // changedir, each in the order given
    bool CreateAddressBookFlag = false; // createaddressbook
    bool UpdateDbWithXmlFlag = false;   // updatedbwithxml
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
