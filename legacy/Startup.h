#pragma once
// The legacy program's start-up as far as the data layer goes: the command
// line's connection switches, the working folder and its main.ini, the
// connection of GDm (with the offer to locate the database), the cached
// lists, the stored preferences and the database version.
//
//   legacy::TLegacyBook book;
//   int status = legacy::OpenLegacyBook(arguments, book);   // 0: open

#include "DbSettings.h"
#include "DmG.h"
#include "settings/CommandSwitches.h"

#include <QStringList>

#include <functional>
#include <memory>

class IVuvevuZadudiriHost;
class QDBusConnection;
class TStationSettings;
enum class TStartMode;
struct TStartupHooks;

namespace legacy {

// The objects of a running legacy program; the settings are StationSettings
// when it exists, else the book's own.
struct TLegacyBook {
    std::unique_ptr<TStationSettings> OwnSettings;
    TStationSettings* Settings = nullptr;
    std::unique_ptr<TGDm> Dm;
    std::unique_ptr<TDbSettings> DbSettings;
    // The caller entered the changedir folders already (the interactive
    // program settles its working directory first): OpenLegacyBook leaves them.
    bool ChangeDirApplied = false;
    ~TLegacyBook();
};

// Exit status of the start: 0 the book is open.
enum TStartStatus : int {
    StartOpen = 0,
    StartNotConnected = 1,
    StartNoDatabase = 2,
    StartFailed = 3,
    ExportFailed = 4,
    // Another running copy (of either edition) holds the automation name on the bus.
    AutomationTaken = 5,
    // The book is of the current layout, VelmoraV6's: said, and not opened.
    StartOtherLayout = 6,
    // exportall stopped by the Cancel of its progress window: no file written.
    ExportCancelled = 8,
};

// The address books a new working directory of this edition gets in data/
// in place of the Dataset's (which are of the current layout): the empty
// book and the demo book of the legacy layout, made by the build in this
// folder beside the programs.
inline const QString kLegacyInitialBooks = QStringLiteral("LegacyData");
// programDir + kLegacyInitialBooks.
QString LegacyInitialBooks(const QString& programDir);

// changedir: each folder given, in turn, becomes the process's current
// directory and the working directory; one that cannot be entered is passed
// over (said on stderr), leaving both as they were.
void ApplyLegacyChangeDir(const TCommandLineValues& line, TStationSettings& s);

// offerLocate: when the connection fails, ask whether to locate the file.
// upgrade: bring a book of an older version to the legacy layout
// (TDatabaseUpgrade) before the cached lists are read; the program's own
// start asks for it, and so does the command-line export, which cannot read
// a book short of the layout. quietUpgrade: the steps that worked are not
// announced one by one (a failed step still says so). A book of the current
// layout is refused with a message (StartOtherLayout).
int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book, bool offerLocate = true, bool upgrade = false,
                   bool quietUpgrade = false);

// The command line is read with the legacy edition's switch set
// (ReadCommandLine, TEditionSwitches::Legacy). The exportall switch: the whole book with its settings, relationships,
// mailing choices and embedded photos written to the file. The document goes
// to a temporary name beside it and is renamed into place, so a failed export
// leaves no file (an older file of that name stays). It is written as the
// contacts are read, a set at a time, and where there is a display a window
// shows past a second how far it has come, with Cancel. 0 when the file was
// written, else the start's status, ExportFailed or ExportCancelled.
int ExportAllContacts(const QStringList& arguments, const QString& fileName);

// The automation server of a running legacy program: the legacy edition's
// automation object (TVuvevuZadudiriLegacyBus) over the open book's cursor,
// change-log reads and sync writes, under the service, object and interface
// of the current edition. Only one program owns the service name at a time:
// Serve fails, and says why, while another copy of either edition holds it.
// With DisableCOM nothing is served. Window methods answer an error until a
// main window hands itself in with SetHost.
//
//   TLegacyAutomation automation(book, StartModeFromArguments(arguments));
//   if (!automation.Serve()) report(automation.FailureText());
class TLegacyAutomation {
public:
    TLegacyAutomation(TLegacyBook& book, TStartMode startMode);
    // Withdraws the object and the name from the bus.
    ~TLegacyAutomation();
    TLegacyAutomation(const TLegacyAutomation&) = delete;
    TLegacyAutomation& operator=(const TLegacyAutomation&) = delete;

    // Asked at each window call; nullptr while there is no main window.
    void SetHost(std::function<IVuvevuZadudiriHost*()> host) { host_ = std::move(host); }
    // The bus to serve on, before Serve; the session bus unless another is given.
    void SetConnection(const QDBusConnection& bus);
    // Whether the settings keep automation off (DisableCOM).
    bool Disabled() const;
    // Goes on the bus; false when disabled or when the name could not be taken.
    bool Serve();
    // Why Serve failed; empty when it did not.
    const QString& FailureText() const { return failure_; }

private:
    TLegacyBook& book_;
    std::function<IVuvevuZadudiriHost*()> host_;
    QString failure_;
};

// Writes (-regserver) or removes (-unregserver) the bus activation file that
// starts this program with -automation; the same file the current edition
// writes, so the last program registered is the one the bus starts.
int RegisterOrUnregister(TStartMode startMode);

// Serves the open book's automation object from the event loop until the
// program is asked to end (SIGTERM, SIGINT, QCoreApplication::quit) or, when
// the bus started it (-automation), until its last client has left the bus.
// 0 after an orderly end; AutomationTaken when another copy holds the name.
// Returns StartOpen at once when automation is off (DisableCOM).
int ServeLegacyBook(TLegacyBook& book, TStartMode startMode);

// The interactive program after the command line, in the current edition's
// order: the working directory (its dialog when there is no main.ini), the
// connection with the offer to locate the database (upgrading the book),
// the main window of this edition, the form factory, the e-mail module, the
// data module handed to the window, the automation object (its host the
// main window), the message loop, and the orderly end. One copy runs per
// login session: a second start brings the first forward and ends. SIGTERM
// and SIGINT close the main window the way the user does. Needs a
// QApplication; hooks as for the current edition's start-up.
int RunLegacyProgram(const QStringList& arguments, TStartupHooks& hooks);

// The program: with exportall the export's status; -regserver and
// -unregserver write or remove the activation file and end; else the
// interactive program (RunLegacyProgram).
int RunVelmoraV5(int argc, char** argv);

} // namespace legacy
