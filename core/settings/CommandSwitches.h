#pragma once
// The command line of both editions, read by one reader with an edition's
// switch set. Switches are exact words (case counts, no "-" or "/"); a switch
// with a value takes the next argument (an empty value in last place), and
// that argument is consumed: a value that happens to be a switch's name is
// read as the value only.
//
//   current: setlang changedb changesvr changeuser changepwd setcaller
//            changedir createaddressbook updatedbwithxml
//   legacy:  setlang changedb changesvr changeuser changepwd setcaller
//            changedir createaddressbook exportall
//
//   const TCommandLineValues cmd = ReadCommandLine(arguments, TEditionSwitches::Legacy);
//   if (cmd.ExportFile) ...

#include <QString>
#include <QStringList>

#include <optional>

enum class TEditionSwitches { Current, Legacy };

struct TCommandLineValues {
    std::optional<QString> Language;    // setlang
    std::optional<QString> Database;    // changedb
    std::optional<QString> HostName;    // changedb (empty), changesvr (empty for localhost)
    std::optional<QString> User;        // changedb ("sysdba"), changeuser
    std::optional<QString> Password;    // changepwd; never logged or shown
    bool AdminPassword = false;         // changedb: the configured administrator password, unless changepwd follows
    std::optional<QString> Protocol;    // changedb, changesvr: the edition's protocol text
    std::optional<QString> CallerName;  // setcaller
    QStringList ChangeDirs;             // changedir, each in the order given
    bool CreateAddressBookFlag = false; // createaddressbook
    bool UpdateDbWithXmlFlag = false;   // updatedbwithxml (current edition)
    std::optional<QString> ExportFile;  // exportall (legacy edition)
};

// The protocol text changedb and changesvr give: "firebird-2.1" for the
// current edition, "firebird-2.0" for the legacy one.
QString EditionProtocol(TEditionSwitches edition);

// The arguments do not include the program name. Always succeeds; other
// arguments, and the other edition's switches, are ignored.
TCommandLineValues ReadCommandLine(const QStringList& arguments, TEditionSwitches edition);

class TStationSettings;
// Gives the settings the database, server, login, protocol and caller the
// command line names (changedb's administrator password included); the
// working folders are the start-up's.
void ApplyConnectionSwitches(const TCommandLineValues& cmd, TStationSettings& settings);
