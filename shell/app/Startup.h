#pragma once
// The program's main sequence, in its numbered steps (Startup.cpp has one
// function for each):
//    1 the station settings           2 one running instance per login session
//    3 translation                    4 the number format "."
//    5 the command line (start mode included, read once)
//    7 the automation server          8 register or unregister, and end
// (3, 4 and 8 come before 2: a registering start is done before any hand-over)
//    9 the working directory and main.ini (or end)
//   10 automation offered or off     11 the application initialises
//   12 the main window               13 the form factory and its windows
//   16 the data module GDm           17 the preference store DbSettings
//   18 the connection, with one chance to locate the database (or end)
//   19 the working directory remembered for automation clients
//   20 the main window shows and the message loop runs
// (6, 14 and 15 need no step here: windows are translated by walking their
// widgets, the e-mail module is made with the main window (12), and failures
// in the window's handlers go to the main window's own handler, RunGuarded.)
// SIGTERM and SIGINT close the main window the way the user does
// (TerminationSignals.h); main() blocks them first.
//
//   TStartupHooks hooks;
//   return RunVelmoraV6(app.arguments().mid(1), hooks);

#include "db/BookLayout.h"

#include <QString>
#include <QStringList>

#include <functional>

class TFmMain;
class TGDm;
class TStationSettings;
struct TMainSettings;
struct TMainWindowData;
template <class T> class QPointer;

// What a caller may replace or observe. Unset members keep the program's own behaviour.
struct TStartupHooks {
    // The single-instance socket; the default of the login session when empty.
    QString InstanceName;
    // Questions go to Qt dialogs; off when the caller has installed its own prompter.
    bool InstallPrompter = true;
    // Imports a contacts XML file into the open database (the updatedbwithxml
    // step after the first show). Unset: the file goes through the contacts
    // XML reader into the open book, and the lists and initials are refreshed.
    std::function<void(const QString& fileName)> ImportXmlFile;
    // Called once the main window is set up and connected, just before it is shown.
    std::function<void(TFmMain& main)> BeforeShow;
    // Runs the message loop and returns its exit code; QApplication::exec by default.
    std::function<int()> RunMessageLoop;
};

// Exit codes of a run that ends before the message loop.
inline constexpr int kExitNoAddressBook = 1;  // no working directory chosen, or the database did not open
inline constexpr int kExitSettingsFailed = 2; // the station settings could not be made

// The arguments do not include the program name. Needs a QApplication.
int RunVelmoraV6(const QStringList& arguments, TStartupHooks& hooks);

// What the main window and its command units are handed of the current
// edition's data module.
TMainWindowData MainWindowDataOf(TGDm& dm);
// What the main window reads of the station settings (either edition).
TMainSettings MainSettingsOf(const TStationSettings& s);
// A termination request closes the main window without asking anything:
// editors are saved where they can be and what cannot be is said on
// standard error, the preferences stored, the database detached; the
// message loop ends after the close (either edition). Open dialogs are
// closed first and work under way is let finish (an import stops at its
// next contact). Whatever holds the close up, the program ends
// kEndingDeadlineMs after the request.
inline constexpr int kEndingDeadlineMs = 5000;
void CloseOnRequest(const QPointer<TFmMain>& main);

// What the start-up says once when an older book opens without indexes
// that the connection could not make (TGDm::LastIndexBuild).
QString IndexesLeftText(TIndexBuild::TLeft why);

// The working-directory dialog of the start-up: true when a folder was chosen
// (it is then the working directory and its main.ini has been read). A
// chosen folder without main.ini is given the initial data when the user
// agrees; otherwise the dialog comes again. Books:
// the address books a new working directory gets in place of the Dataset's
// (TFmBrowseData::SetInitialBooks), for an edition of another layout.
bool CheckWorkingDirectory(bool createAddressBook, const QString& books = QString());

// Tells the settings the desktop (the primary screen's available area) that
// a stored quick-view position is kept on when the preferences are written,
// also in a run that never shows the quick view (either edition).
void TellDesktopSize(TStationSettings& settings);

// Sets up gettext for the program's folder ("locale" below it) and the number format ".".
void InitTranslationAndNumbers(const QString& programDir);
// The setlang switch: translation uses Language from now on.
void SetLanguage(const QString& language);

// What a second start in the same login session says before it ends.
inline const QString kHandedOverText = QStringLiteral(
    "Velmora is already running in this session. The running copy was asked to show its window; this start ends "
    "here.");

// The file the updatedbwithxml step imports from the working directory.
inline const QString kMigrationXmlFile = QStringLiteral("All Contacts.xml");
