#pragma once
// The program's main sequence: one running instance, translation and number
// format, the command line, the automation start mode, the working directory
// and main.ini, the main window with its factory, the data module and the
// preference store, the connection (with one chance to locate the database),
// then the message loop. SIGTERM and SIGINT close the main window the way
// the user does (TerminationSignals.h); main() blocks them first.
//
//   TStartupHooks hooks;
//   return RunVelmoraV6(app.arguments().mid(1), hooks);

#include <QString>
#include <QStringList>

#include <functional>

class TFmMain;

// What a caller may replace or observe. Unset members keep the program's own behaviour.
struct TStartupHooks {
    // The single-instance socket; the per-user default when empty.
    QString InstanceName;
    // Questions go to Qt dialogs; off when the caller has installed its own prompter.
    bool InstallPrompter = true;
    // Imports a contacts XML file into the open database (the updatedbwithxml
    // step after the first show). Unset: nothing is imported.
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

// The working-directory dialog of the start-up: true when a folder was chosen
// (it is then the working directory and its main.ini has been read).
bool CheckWorkingDirectory(bool createAddressBook);

// Sets up gettext for the program's folder ("locale" below it) and the number format ".".
void InitTranslationAndNumbers(const QString& programDir);
// The setlang switch: translation uses Language from now on.
void SetLanguage(const QString& language);

// The file the updatedbwithxml step imports from the working directory.
inline const QString kMigrationXmlFile = QStringLiteral("All Contacts.xml");
