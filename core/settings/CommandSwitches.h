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

#include <memory>
#include <optional>
#include <vector>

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

// The process's arguments, with the values of changepwd kept apart: at
// construction they are copied out and blanked in the process's own
// argument memory (what ps and /proc/PID/cmdline show every local user), and
// Argv() is an argument vector in which they stand whole, for the program's
// own reading. It must outlive the application object made with it.
//
//   int main(int argc, char** argv) {
//       TPrivateArguments arguments(argc, argv, TEditionSwitches::Current);   // first of all
//       QApplication app(arguments.Argc(), arguments.Argv());
class TPrivateArguments {
public:
    TPrivateArguments(int argc, char** argv, TEditionSwitches edition);
    ~TPrivateArguments();
    TPrivateArguments(const TPrivateArguments&) = delete;
    TPrivateArguments& operator=(const TPrivateArguments&) = delete;
    int& Argc() { return argc_; }
    char** Argv() { return argv_.data(); }

private:
    int argc_;
    std::vector<char*> argv_;
    std::vector<std::unique_ptr<char[]>> secrets_;
};

class TStationSettings;
// Gives the settings the database, server, login, protocol and caller the
// command line names (changedb's administrator password included); the
// working folders are the start-up's.
void ApplyConnectionSwitches(const TCommandLineValues& cmd, TStationSettings& settings);
