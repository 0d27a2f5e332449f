/*
 * Takes the program from its command line to the message loop and cleans up on every way out.
 * RunVelmoraV6 reads the settings, gives way to a running instance, settles the working folder,
 * builds window, factory and data module, connects to the database and shows the window. The
 * objects live in TStartupObjects, while StationSettings, GDm and DbSettings are global pointers
 * to them that must be cleared before the objects go. Termination signals are handled from the
 * start: before the window shows they end the sequence, afterwards they close the window.
 */
#include "Startup.h"

#include "ComFormFactory.h"
#include "ComServer.h"
#include "CommandLine.h"
#include "settings/Credentials.h"
#include "settings/DbSettings.h"
#include "data/DmG.h"
#include "base/Exceptions.h"
#include "FormRegistry.h"
#include "FormMain.h"
#include "FormNav.h"
#include "xml/ImportXml.h"
#include "FormWorkingDir.h"
#include "settings/GlobalVar.h"
#include "QtPrompter.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>


#include <clocale>

#include <libintl.h>
#include <memory>

namespace {

const char* const kTextDomain = "velmora";
// The widget library's own texts (standard buttons and dialogs).
const char* const kWidgetsTextDomain = "velmora-widgets";

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

// Overwrites just the settings that were given as options; the rest keep their values.
void ApplyCommandLine(const TCommandLine& cmd, TStationSettings& settings) {
    if (cmd.Database) settings.Database = *cmd.Database;
    if (cmd.HostName) settings.HostName = *cmd.HostName;
    if (cmd.User) settings.User = *cmd.User;
    if (cmd.AdminPassword) settings.Password = DefaultAdminPassword();
    // Comes after the administrator default, so an explicit password wins when both options are
    // given.
    if (cmd.Password) settings.Password = *cmd.Password;
    if (cmd.Protocol) settings.Protocol = *cmd.Protocol;
    if (cmd.CallerName) settings.CallerName = *cmd.CallerName;
    // Folders are applied in the order given. One that yields no directory is skipped, so the last
    // usable one stays.
    for (const QString& folder : cmd.ChangeDirs)
        if (const std::optional<QString> dir = ChangeWorkingDirectory(folder, settings.ProgramDir))
            settings.SetWorkingDir(*dir);
}

// Copies the values the main window needs, so the window does not depend on TStationSettings. It
// is a snapshot: later changes show up when the window asks again through the seam.
TMainSettings MainSettingsOf(const TStationSettings& s) {
    TMainSettings m;
    m.CommandColor = static_cast<int>(s.CommandColor);
    m.BkColor = static_cast<int>(s.BkColor);
    m.Layout = s.Layout;
    m.EnableDemo = s.EnableDemo;
    m.CallerName = s.CallerName;
    m.TrayEnabled = s.TrayEnabled;
    m.CloseToTray = s.CloseToTray;
    m.ShowHintBar = s.ShowHintBar;
    m.PellmarkPath = s.PellmarkPath;
    m.DatabaseAlias = s.DatabaseAlias;
    m.SaveLayoutOnExit = s.SaveLayoutOnExit;
    m.DisableCOM = s.DisableCOM;
    m.HostName = s.HostName;
    return m;
}

// The data module keeps no link to the settings here, so this must be repeated whenever the login
// or database path has changed, before connecting.
void ApplyLogin(TGDm& dm, const TStationSettings& s) {
    dm.SetHostName(s.HostName);
    dm.SetUser(s.User);
    dm.SetPassword(s.Password);
    dm.SetDatabase(s.GetDatabasePath());
}

// What the sequence made, freed in reverse order whatever way it ends.
struct TStartupObjects {
    std::unique_ptr<TStationSettings> Settings;
    std::unique_ptr<TFormFactory> Factory;
    std::unique_ptr<TFmMain> Main;
    std::unique_ptr<TGDm> Dm;
    std::unique_ptr<TDbSettings> Store;

    // Written out because the members' own order would free Dm before Main and Factory. Here the
    // windows go while the data module still exists. A global is cleared only if it points to the
    // object being freed, so one set by somebody else survives.
    ~TStartupObjects() {
        if (DbSettings == Store.get()) DbSettings = nullptr;
        Store.reset();
        Main.reset();
        Factory.reset();
        if (GDm == Dm.get()) GDm = nullptr;
        Dm.reset();
        if (ComServer()) ReleaseComServer();
        if (StationSettings == Settings.get()) StationSettings = nullptr;
        Settings.reset();
    }

    // The orderly end before the message loop.
    int ShutdownProgram() {
        if (Dm) {
            // A failing detach must not keep the program from ending, so the exception is dropped.
            try {
                Dm->Disconnect();
            } catch (const std::exception&) {
            }
            if (GDm == Dm.get()) GDm = nullptr;
            Dm.reset();
        }
        ProcessPendingEvents();
        Main.reset();
        return kExitNoAddressBook;
    }
};

// A termination signal takes the road of closing the main window: editors
// are asked or saved, the preferences stored, the database detached. The
// close runs from the message loop (also when a dialog is open at the time),
// once the window's first show has loaded what it shows.
void CloseOnRequest(const QPointer<TFmMain>& main) {
    if (!main) return;
    // While the window is still loading, the check is repeated every 50 ms; otherwise the close
    // runs on the next turn of the message loop. The QPointer turns null if the window is
    // destroyed in between. When close() is refused, for instance by an editor, the program goes
    // on running.
    QTimer::singleShot(main->IsShowInProgress() ? 50 : 0, main.data(), [main] {
        if (!main) return;
        if (main->IsShowInProgress()) {
            CloseOnRequest(main);
        } else if (main->isVisible() && main->close()) {
            // The loop ends by itself with its last window; a window of
            // another kind that is still open does not keep the program.
            QTimer::singleShot(500, main.data(), [] { QCoreApplication::exit(0); });
        }
    });
}

}  // namespace

void InitTranslationAndNumbers(const QString& programDir) {
    // Has to come before the LC_NUMERIC call below, because LC_ALL would set the number format
    // back to the user's.
    std::setlocale(LC_ALL, "");
    const QByteArray localeDir = QFile::encodeName(QDir(programDir).filePath(QStringLiteral("locale")));
    for (const char* domain : {kTextDomain, kWidgetsTextDomain}) {
        // gettext keeps its own copy of the folder name, so localeDir may end with this function.
        // The codeset makes it return UTF-8 whatever the locale's encoding.
        bindtextdomain(domain, localeDir.constData());
        bind_textdomain_codeset(domain, "UTF-8");
    }
    textdomain(kTextDomain);
    // Numbers are read and written with "." whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    // Qt does not follow setlocale for its own conversions, so its default locale is set as well.
    QLocale::setDefault(QLocale::c());
}

void SetLanguage(const QString& language) {
    if (language.isEmpty()) return;
    // gettext prefers LANGUAGE to the locale's message language.
    qputenv("LANGUAGE", language.toLocal8Bit());
    // Setting the domain again drops gettext's cached lookups.
    textdomain(kTextDomain);
}

// Lets the user create a folder for a new address book, or locate an existing one. False means the
// dialog was given up, with the settings unchanged; the caller then ends the program.
bool CheckWorkingDirectory(bool createAddressBook) {
    TFmBrowseData dialog;
    QString folder;
    bool chosen;
    if (createAddressBook) {
        chosen = dialog.CreateDefaultWorkingDirectory(folder);
    } else {
        ShowMessageDlg(TranslateText(QStringLiteral("Can not find the working directory. Please specify one.")),
                       TMsgDlgType::mtInformation, mbOK);
        chosen = dialog.LocateWorkingDirectory(folder);
    }
    if (!chosen) return false;
    ShowMessageDlg(TranslateText(QStringLiteral("The working directory of Velmora is ")) + folder,
                   TMsgDlgType::mtInformation, mbOK);
    // The folder is set first, so that the ini file is read with it in place.
    StationSettings->SetWorkingDir(folder);
    StationSettings->ReadMainIni();
    return true;
}

int RunVelmoraV6(const QStringList& arguments, TStartupHooks& hooks) {
    // Taken first, so that a request that comes while the program starts is not lost.
    TTerminationSignals terminationSignals;
    // Looked at once, just before the window shows. A request during start-up does not break off
    // the running step.
    bool terminationRequested = false;
    QPointer<TFmMain> shownMain;
    // Still starting: the start-up's dialogs are given up as they come, and
    // the sequence ends before the main window shows.
    QTimer giveUpDialogs;
    giveUpDialogs.setInterval(100);
    const auto closeDialog = [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    };
    QObject::connect(&giveUpDialogs, &QTimer::timeout, closeDialog);
    // Before the window exists, the open dialog is closed and the timer closes those that follow
    // every 100 ms, so the sequence can not get stuck waiting for an answer.
    terminationSignals.SetOnRequest([&](int) {
        terminationRequested = true;
        if (shownMain) {
            CloseOnRequest(shownMain);
        } else {
            closeDialog();
            giveUpDialogs.start();
        }
    });

    // Declared before the instance, so the instance and its handler, which holds a plain pointer
    // to the window, are destroyed first.
    TStartupObjects made;
    try {
        made.Settings.reset(CreateStationSettings(nullptr));
    } catch (const std::exception& e) {
        const Exception* known = dynamic_cast<const Exception*>(&e);
        ShowMessageDlg(known ? ExceptionReport(*known) : QString::fromLocal8Bit(e.what()), TMsgDlgType::mtError, mbOK);
        return kExitSettingsFailed;
    }
    TStationSettings& settings = *made.Settings;

    TSingleInstance instance(hooks.InstanceName.isEmpty() ? TSingleInstance::DefaultServerName() : hooks.InstanceName);
    // A second start ends here with 0, before it touches the working folder or the database.
    if (!instance.Claim()) return 0;

    TQtPrompter qtPrompter;
    const bool ownPrompter = hooks.InstallPrompter;
    if (ownPrompter) SetPrompter(&qtPrompter);
    // Takes the global prompter back before qtPrompter is destroyed: locals go in reverse order,
    // and this one is declared later. With InstallPrompter off, the caller's prompter is left
    // alone.
    struct TPrompterRestore {
        bool Own;
        ~TPrompterRestore() {
            if (Own) SetPrompter(nullptr);
        }
    } restorePrompter{ownPrompter};

    InitTranslationAndNumbers(settings.ProgramDir);

    const TCommandLine cmd = ParseCommandLine(arguments);
    if (cmd.Language) SetLanguage(*cmd.Language);
    // Needed before the working folder is settled, since a database named on the command line
    // changes what is asked below.
    ApplyCommandLine(cmd, settings);

    CreateComServer(arguments);
    const TStartMode startMode = ComServer()->StartMode();
    // The automation object is not exported yet: the service only takes its name.
    const auto addClassFactory = [] { ComServer()->AddClassFactory(TClassFactory{}); };
    // A start that just registers or unregisters the service ends here, without a working folder,
    // database or window.
    if (startMode == TStartMode::smRegServer || startMode == TStartMode::smUnregServer) {
        addClassFactory();
        InitComServer();
        ReleaseComServer();
        ProcessPendingEvents();
        return 0;
    }
    const bool startedByAutomation = startMode == TStartMode::smAutomation;

    // A path counts as named when it ends in a file name: "/data/book.fdb" does, "/data/" does
    // not.
    const bool databaseNamed = !QFileInfo(settings.GetDatabasePath()).fileName().isEmpty();
    // Without an ini file, an automation start takes the folder from the registry and asks
    // nothing; any other start asks the user, unless a database is named. With an ini file, the
    // option to create an address book leads to the dialog, and otherwise the file is read unless
    // a database is named.
    if (!settings.MainIniExists()) {
        if (startedByAutomation) {
            settings.LoadWorkingDirFromRegistry();
            settings.ReadMainIni();
        } else if (!databaseNamed && !CheckWorkingDirectory(false)) {
            ReleaseComServer();
            ProcessPendingEvents();
            return kExitNoAddressBook;
        }
    } else if (cmd.CreateAddressBookFlag) {
        if (!CheckWorkingDirectory(true)) {
            ReleaseComServer();
            ProcessPendingEvents();
            return kExitNoAddressBook;
        }
    } else if (!databaseNamed) {
        settings.ReadMainIni();
    }

    if (!settings.DisableCOM) {
        addClassFactory();
        ComServer()->SetInteractive(false);
    } else {
        ReleaseComServer();
    }
    ApplicationInitialize();
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    // The window reaches settings and database through these functions. They look at the globals
    // when called, so the window can be built before the store exists; until then loading and
    // saving do nothing.
    TMainWindowSeam seam;
    seam.LoadSettings = [] {
        if (DbSettings) DbSettings->LoadSettings();
    };
    seam.SaveSettings = [] {
        if (DbSettings) DbSettings->SaveSettings();
    };
    seam.Settings = [] { return StationSettings ? MainSettingsOf(*StationSettings) : TMainSettings{}; };
    const bool updateDbWithXml = cmd.UpdateDbWithXmlFlag;
    // The references to hooks and made hold because this function does not return before the
    // message loop ends. A hook, when set, replaces the real import.
    seam.AfterShow = [updateDbWithXml, &hooks, &made] {
        if (!updateDbWithXml || !StationSettings) return;
        const QString file = StationSettings->WorkingDir + kMigrationXmlFile;
        if (hooks.ImportXmlFile) {
            hooks.ImportXmlFile(file);
        } else if (GDm) {
            TXmlImportResult result;
            if (ImportXmlFile(file, *GDm, made.Factory.get(), result, [] { QCoreApplication::processEvents(); }) &&
                made.Factory) {
                // List and initials windows may already be open with the contacts from before the
                // import.
                made.Factory->RefreshPeopleList();
                made.Factory->RefreshPeopleInitials();
                made.Factory->RefreshCompaniesList();
                made.Factory->RefreshCompaniesInitials();
            }
        }
        // Applies whether or not the import succeeded.
        StationSettings->EnableDemo = false;
    };
    made.Main = std::make_unique<TFmMain>(std::move(seam));
    made.Main->SetMdiMode(true);
    instance.SetOnRequest([main = made.Main.get()](const QByteArray&) {
        // raise() does not restore a minimized window, so that is done first.
        if (main->isMinimized()) main->showNormal();
        main->raise();
        main->activateWindow();
    });

    // Factory and window need each other: the factory places its windows in the main window's MDI
    // area, and the window opens them through the factory. Classes are registered before the
    // window shows, since commands without a registered class stay disabled.
    made.Factory = std::make_unique<TFormFactory>();
    made.Factory->SetMdiArea(made.Main->MdiArea());
    made.Factory->SetMdiChildMode(true);
    made.Main->SetFormFactory(made.Factory.get());
    RegisterListForms(*made.Factory);
    RegisterEditorForms(*made.Factory);

    made.Dm = std::make_unique<TGDm>();
    GDm = made.Dm.get();
    // Must precede ApplyLogin, which copies the password into the data module.
    settings.RecallPassword();
    ApplyLogin(*made.Dm, settings);
    made.Dm->SetProtocol(settings.Protocol);

    made.Store = std::make_unique<TDbSettings>();
    made.Store->SetDataModule(made.Dm.get());
    // From here on the window's load and save functions reach the database.
    DbSettings = made.Store.get();

    if (terminationSignals.WhileAttaching([&made] { return made.Dm->Connect(); })) {
        TTerminationSignals::UnblockInThisThread();
        made.Dm->LoadCachedLists();
    } else {
        const int answer = ShowMessageDlg(
            TranslateText(QStringLiteral("Can not connect to database. Please make sure the database file exists. Do "
                                         "you want to locate the file?")),
            TMsgDlgType::mtConfirmation, mbYes | mbNo);
        // One second chance: the user may pick another file. Declining, or leaving that dialog
        // without a result, ends the start.
        if (answer != mrYes || !settings.LocateDatabase()) return made.ShutdownProgram();
        // The data module still holds the path that failed, so the new one is copied over.
        ApplyLogin(*made.Dm, settings);
        if (!terminationSignals.WhileAttaching([&made] { return made.Dm->Reconnect(); })) {
            ShowMessageDlg(TranslateText(QStringLiteral("This database could not open. Please try again.")),
                           TMsgDlgType::mtInformation, mbOK);
            return made.ShutdownProgram();
        }
        TTerminationSignals::UnblockInThisThread();
        made.Dm->LoadCachedLists();
        // Stored after the located database has opened, so a file that does not open is not
        // remembered.
        settings.WriteMainIni();
    }

    // An automation start may have taken its folder from the registry, and so leaves that entry as
    // it is.
    if (!settings.DisableCOM && !startedByAutomation) settings.WriteWorkingDirToRegistry();

    if (terminationRequested) {
        // The result is ignored on purpose: ending on request gives 0, not the code for a missing
        // address book.
        made.ShutdownProgram();
        return 0;
    }
    if (hooks.BeforeShow) hooks.BeforeShow(*made.Main);
    // Set before show(), so a signal that comes while the window loads already goes to
    // CloseOnRequest, which waits for the loading to finish.
    shownMain = made.Main.get();
    made.Main->show();
    return hooks.RunMessageLoop ? hooks.RunMessageLoop() : QApplication::exec();
}
