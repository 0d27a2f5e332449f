#include "app/Startup.h"

#include "EditorDialogs.h"
#include "app/ComFormFactory.h"
#include "app/CommandLine.h"
#include "automation/ComServer.h"
#include "automation/ComVuvevuZadudiri.h"
#include "launch/EmailDm.h"
#include "main/FormMain.h"
#include "main/FormProgress.h"
#include "main/MaintenanceCommands.h"
#include "app/FormRegistry.h"
#include "app/FormWorkingDir.h"
#include "main/MainAutomation.h"
#include "app/QtPrompter.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "launch/TranslationPatch.h"
#include "base/Exceptions.h"
#include "base/MessageText.h"
#include "base/Prompter.h"
#include "data/DbSettings.h"
#include "data/DmG.h"
#include "db/BookLayout.h"
#include "db/DatabaseFile.h"
#include "import/ShippedMaps.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"
#include "settings/MigrationTarget.h"
#include "xml/ImportRecord.h"
#include "xml/ImportXml.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <clocale>
#include <cstdio>

#include <libintl.h>
#include <memory>
#include <optional>

namespace {

const char* const kTextDomain = "velmora";
// The widget library's own texts (standard buttons and dialogs).
const char* const kWidgetsTextDomain = "velmora-widgets";

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

void ApplyCommandLine(const TCommandLine& cmd, TStationSettings& settings) {
    ApplyConnectionSwitches(cmd, settings);
    for (const QString& folder : cmd.ChangeDirs) {
        if (const std::optional<QString> dir = ChangeWorkingDirectory(folder, settings.ProgramDir))
            settings.SetWorkingDir(*dir);
        else if (!folder.isEmpty())
            SayChangeDirRefused("VelmoraV6", folder, settings.WorkingDir);
    }
}

void ApplyLogin(TGDm& dm, const TStationSettings& s) {
    dm.SetHostName(s.HostName);
    dm.SetUser(s.User);
    dm.SetPassword(s.Password);
    dm.SetDatabase(s.GetDatabasePath());
}

// A book of the legacy layout is not read here (its tables are not this
// layout's): false, after telling the user how it is brought over.
bool BookOfCurrentLayout(TDataModAbstract& dm) {
    if (IsCurrentLayoutBook(dm)) return true;
    ShowMessageDlg(TranslateText(QStringLiteral("%1 is an address book of the older layout. VelmoraProxy, in the "
                                                "folder of this program, migrates it when started in the book's "
                                                "working directory."))
                       .arg(QuotedValue(dm.DatabaseName)),
                   TMsgDlgType::mtWarning, mbOK);
    return false;
}

// What the sequence made, freed in reverse order whatever way it ends.
struct TStartupObjects {
    std::unique_ptr<TStationSettings> Settings;
    std::unique_ptr<TFormFactory> Factory;
    std::unique_ptr<TFmMain> Main;
    std::unique_ptr<TGDm> Dm;
    std::unique_ptr<TDbSettings> Store;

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
        // The windows let go of the data module before it ends.
        if (Main) Main->SetDataSources({});
        if (Factory) Factory->SetDataModule(static_cast<TGDm*>(nullptr));
        if (Dm) {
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

}  // namespace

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

namespace {

void LookOnEndRoad(const QPointer<TFmMain>& main, int afterMs);

// Runs Fn the next time the event loop waits for events, with whether that
// loop is the program's outermost one: then no handler is under way below
// it (no command that lets events run, no dialog's own loop).
void WhenTheLoopWaits(QObject* context, std::function<void(bool outermost)> fn) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   context, [connection, fn = std::move(fn)] {
                                       QObject::disconnect(*connection);
                                       fn(QThread::currentThread()->loopLevel() == 1);
                                   });
}

// What holds the end up goes first: a question or dialog that is open is
// closed (it answers as if cancelled), a close that waits for an answer
// and the window's first show are waited for, and so is any work under
// way below the event loop (an import ends at its next contact, as its
// progress sees the request). The window is closed from the outermost
// event loop only, so that no work goes on afterwards on a book let go,
// and each editor's save is a transaction of its own.
void LookOnEndRoad(const QPointer<TFmMain>& main, int afterMs) {
    QTimer::singleShot(afterMs, main.data(), [main] {
        if (!main) return;
        // A context menu open in a loop of its own goes the same way.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return LookOnEndRoad(main, 50);
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Its event loop ends first; the road goes on from the outer one.
            // A dialog that edits what its window holds (the larger notes
            // box) hands its text over, to be saved with the rest.
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog && dialog->property(kAcceptedOnEnd).toBool()) dialog->accept();
            else modal->close();
            return LookOnEndRoad(main, 50);
        }
        if (main->IsShowInProgress() || main->IsClosing()) return LookOnEndRoad(main, 50);
        WhenTheLoopWaits(main.data(), [main](bool outermost) {
            if (!main) return;
            if (!outermost || QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
                main->IsShowInProgress() || main->IsClosing())
                return LookOnEndRoad(main, 50);
            main->CloseUnasked([](const QString& pending) { TTerminationSignals::SetLastWords(pending); });
            // The loop ends by itself with its last window; a window of
            // another kind that is still open does not keep the program.
            QTimer::singleShot(500, main.data(), [] { QCoreApplication::exit(0); });
        });
    });
}

}  // namespace

// A termination signal takes the road of closing the main window, without
// asking anything: editors are saved where they can be (what cannot be is
// said on standard error), the preferences stored, the database detached
// (LookOnEndRoad). Whatever holds the road up, the program ends within
// kEndingDeadlineMs of the request.
void CloseOnRequest(const QPointer<TFmMain>& main) {
    if (!main) return;
    TTerminationSignals::EndWithin(kEndingDeadlineMs);
    // A later request finds the road taken.
    if (main->EndRequested()) return;
    main->SetEndRequested();
    LookOnEndRoad(main, 0);
}

QString IndexesLeftText(TIndexBuild::TLeft why) {
    const QString reason =
        why == TIndexBuild::TLeft::OthersAttached
            ? TranslateText(QStringLiteral("Other users have the address book open, and making them now would keep "
                                           "those users waiting."))
        : why == TIndexBuild::TLeft::Locked
            ? TranslateText(QStringLiteral("Another user is changing the address book, and making them now would "
                                           "keep that user waiting."))
            : TranslateText(QStringLiteral("Their preparation was stopped."));
    return TranslateText(QStringLiteral("This address book lacks indexes that make its searches faster and opens "
                                        "without them. %1 Velmora works as before, only slower, and makes them "
                                        "when it opens the book while no one else has it open."))
        .arg(reason);
}

TMainWindowData MainWindowDataOf(TGDm& dm) {
    TMainWindowData data;
    data.Connection = &dm;
    data.LoadCachedLists = [&dm] { dm.LoadCachedLists(); };
    data.Conversion = &dm.Batch();
    data.Lookups = &dm.Lookups();
    data.Reports = &dm.Lookups();
    data.Categories = &dm.Categories();
    data.Layouts = &dm.Predefined();
    data.Cursor = &dm.Cursor();
    data.ContactSink = &dm.ContactSink();
    data.Exports.XmlSource = &dm.XmlSource();
    data.Exports.Exports = &dm.Exports();
    data.Exports.Lookups = &dm.Lookups();
    data.Exports.Connection = &dm;
    data.BookOfThisLayout = [&dm] { return BookOfCurrentLayout(dm); };
    return data;
}

void TellDesktopSize(TStationSettings& settings) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        settings.SetDesktopSize(screen->availableGeometry().size());
}

void InitTranslationAndNumbers(const QString& programDir) {
    std::setlocale(LC_ALL, "");
    // A translation pack installs into the user's own folder (the program's
    // folder is not writable); once it exists it is read instead.
    const QString userLocale = UserLocaleFolder();
    const QByteArray localeDir = QFile::encodeName(
        QFileInfo(userLocale).isDir() ? userLocale : QDir(programDir).filePath(QStringLiteral("locale")));
    for (const char* domain : {kTextDomain, kWidgetsTextDomain}) {
        bindtextdomain(domain, localeDir.constData());
        bind_textdomain_codeset(domain, "UTF-8");
    }
    textdomain(kTextDomain);
    // Numbers are read and written with "." whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void SetLanguage(const QString& language) {
    if (language.isEmpty()) return;
    qputenv("LANGUAGE", language.toLocal8Bit());
    // Setting the domain again drops gettext's cached lookups.
    textdomain(kTextDomain);
}

bool CheckWorkingDirectory(bool createAddressBook, const QString& books) {
    TFmBrowseData dialog;
    dialog.SetInitialBooks(books);
    QString folder;
    bool chosen;
    if (createAddressBook) {
        chosen = dialog.CreateDefaultWorkingDirectory(folder);
    } else {
        ShowMessageDlg(TranslateText(QStringLiteral("Can not find the working directory. Please specify one.")),
                       TMsgDlgType::mtInformation, mbOK);
        chosen = dialog.LocateWorkingDirectory(folder);
    }
    // A folder without main.ini would open no book: it is made a working
    // directory, or the dialog asks again (until it is closed).
    while (chosen && !dialog.OfferInitialData(folder)) chosen = dialog.ChooseAgain(folder);
    if (!chosen) return false;
    ShowMessageDlg(TranslateText(QStringLiteral("The working directory of Velmora is ")) + QuotedValue(folder),
                   TMsgDlgType::mtInformation, mbOK);
    StationSettings->SetWorkingDir(folder);
    StationSettings->ReadMainIni();
    return true;
}

namespace {

// The main sequence, one member function per numbered step. Members are
// declared in the order they come to life and end in the reverse order,
// whichever step the sequence ends at.
class TStartupSequence {
public:
    TStartupSequence(const QStringList& arguments, TStartupHooks& hooks) : arguments_(arguments), hooks_(hooks) {}

    int Run() {
        WatchTerminationSignals();
        if (!CreateSettings()) return kExitSettingsFailed;           // 1.
        InstallPrompter();
        InitTranslationAndNumbers(settings().ProgramDir);            // 3. and 4.
        // Registering shows no window and is this start's own work, also
        // while another copy runs.
        if (RegisteringOnly()) return RegisterOrUnregister();        // 8.
        if (!ClaimSingleInstance()) return SayHandedOver();          // 2.
        ReadCommandLine();                                           // 5.
        CreateAutomationServer();                                    // 7.
        if (!SettleWorkingDirectory()) return EndWithoutAddressBook();  // 9.
        OfferAutomation();                                           // 10.
        InitializeApplication();                                     // 11.
        CreateMainWindow();                                          // 12.
        CreateFormFactory();                                         // 13.
        CreateDataModule();                                          // 16.
        CreatePreferenceStore();                                     // 17.
        if (!ConnectDatabase()) return made_.ShutdownProgram();      // 18.
        RememberWorkingDirectory();                                  // 19.
        return RunMessageLoop();                                     // 20.
    }

private:
    TStationSettings& settings() { return *made_.Settings; }
    bool StartedByAutomation() const { return cmd_.StartMode == TStartMode::smAutomation; }

    // Taken first, so that a request that comes while the program starts is
    // not lost: until the main window shows, the start-up's dialogs are given
    // up as they come and the sequence ends before the window shows.
    void WatchTerminationSignals() {
        // The deadline holds from the signal on, whatever the main thread is
        // doing (one long piece of work that never comes back to the loop).
        terminationSignals_.SetDeadline(kEndingDeadlineMs);
        giveUpDialogs_.setInterval(100);
        QObject::connect(&giveUpDialogs_, &QTimer::timeout, CloseModalDialog);
        terminationSignals_.SetOnRequest([this](int) {
            terminationRequested_ = true;
            if (shownMain_) {
                CloseOnRequest(shownMain_);
            } else {
                // Whatever holds the start-up up (a server that does not
                // answer), the end stands.
                TTerminationSignals::EndWithin(kEndingDeadlineMs);
                CloseModalDialog();
                giveUpDialogs_.start();
            }
        });
    }
    static void CloseModalDialog() {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }

    // 1. The station settings.
    bool CreateSettings() {
        try {
            made_.Settings.reset(CreateStationSettings(nullptr));
            return true;
        } catch (const std::exception& e) {
            const Exception* known = dynamic_cast<const Exception*>(&e);
            ShowMessageDlg(BoundedMessage(known ? ExceptionReport(*known) : QString::fromLocal8Bit(e.what())),
                           TMsgDlgType::mtError, mbOK);
            return false;
        }
    }

    // 2. One running instance per login session: a second start brings the first forward and ends.
    bool ClaimSingleInstance() {
        instance_.emplace(hooks_.InstanceName.isEmpty() ? TSingleInstance::DefaultServerName() : hooks_.InstanceName);
        return instance_->Claim();
    }
    // The second start tells the user what became of it, on standard error
    // and on the screen (a message box of its own, or the prompter in force).
    int SayHandedOver() {
        const QString text = TranslateText(kHandedOverText);
        if (!hooks_.InstallPrompter) {
            ShowMessageDlg(text, TMsgDlgType::mtInformation, mbOK);
            return 0;
        }
        std::fprintf(stderr, "VelmoraV6: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        // The running copy comes to the front at the same time: the box stays above it.
        QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), text, QMessageBox::Ok);
        box.setWindowFlags(MessageBoxFlags() | Qt::WindowStaysOnTopHint);
        box.exec();
        return 0;
    }

    // Questions go to Qt dialogs unless the caller installed its own prompter.
    void InstallPrompter() {
        if (!hooks_.InstallPrompter) return;
        SetPrompter(&qtPrompter_);
        restorePrompter_.Own = true;
    }

    // 5. The command line, start mode included, read once.
    void ReadCommandLine() {
        cmd_ = ParseCommandLine(arguments_);
        if (cmd_.Language) SetLanguage(*cmd_.Language);
        ApplyCommandLine(cmd_, settings());
    }

    // 7. The automation server, in the start mode the command line gave.
    void CreateAutomationServer() { CreateComServer(cmd_.StartMode); }

    // The automation object, made when the server goes on the bus: it finds
    // the data module and the main window at each call, once they exist.
    void AddClassFactory() {
        ComServer()->AddClassFactory({.Create = [main = &made_.Main, dm = &made_.Dm]() -> std::unique_ptr<QObject> {
            // The book's stores once it is open (nullptr before).
            const auto open = [dm]() -> TGDm* { TGDm* d = dm->get(); return d && d->Connected() ? d : nullptr; };
            return std::make_unique<TVuvevuZadudiriBus>(TVuvevuZadudiri(
                [open]() -> IAutomationCursor* { TGDm* d = open(); return d ? &d->Cursor() : nullptr; },
                [open]() -> IChangeLogReads* { TGDm* d = open(); return d ? &d->ChangeLog() : nullptr; },
                [open]() -> ISyncWrites* { TGDm* d = open(); return d ? &d->SyncWrites() : nullptr; },
                [main]() -> IVuvevuZadudiriHost* { return *main ? (*main)->Automation() : nullptr; }));
        }});
    }

    // 8. Registering or unregistering shows no window and ends the program.
    bool RegisteringOnly() const {
        const TStartMode mode = StartModeFromArguments(arguments_);
        return mode == TStartMode::smRegServer || mode == TStartMode::smUnregServer;
    }
    int RegisterOrUnregister() {
        CreateComServer(StartModeFromArguments(arguments_));
        AddClassFactory();
        InitComServer();
        ReleaseComServer();
        ProcessPendingEvents();
        return 0;
    }

    // 9. The working directory and its main.ini; false when none was chosen.
    // The login the command line gives (changesvr, changeuser, changepwd)
    // stands over main.ini's, whichever way main.ini was read.
    bool SettleWorkingDirectory() {
        if (!FindWorkingDirectory()) return false;
        ApplyConnectionSwitches(cmd_, settings());
        TakeMigrationTarget();
        // Maps of an earlier version that the user never changed become the shipped ones.
        BringShippedMapsUpToDate(settings().WorkingDir, settings().ProgramDir);
        return true;
    }
    // A migration's import goes into the new book that main.ini names for it
    // (MigrationTarget.h); Database names the old book until it is done.
    void TakeMigrationTarget() {
        if (!cmd_.UpdateDbWithXmlFlag || cmd_.Database || !settings().MainIniExists()) return;
        migrationTarget_ = ReadMigrationTarget(settings().IniPath);
        if (!migrationTarget_.isEmpty()) settings().Database = migrationTarget_;
    }
    bool FindWorkingDirectory() {
        TStationSettings& s = settings();
        const bool databaseNamed = !QFileInfo(s.GetDatabasePath()).fileName().isEmpty();
        if (!s.MainIniExists()) {
            if (StartedByAutomation()) {
                s.LoadWorkingDirFromRegistry();
                s.ReadMainIni();
                return true;
            }
            // createaddressbook opens the dialog on making one here too.
            return databaseNamed || CheckWorkingDirectory(cmd_.CreateAddressBookFlag);
        }
        if (cmd_.CreateAddressBookFlag) return CheckWorkingDirectory(true);
        if (!databaseNamed) s.ReadMainIni();
        return true;
    }
    int EndWithoutAddressBook() {
        ReleaseComServer();
        ProcessPendingEvents();
        return kExitNoAddressBook;
    }

    // 10. Automation on, without asking before closing; or off with DisableCOM.
    void OfferAutomation() {
        if (settings().DisableCOM) {
            ReleaseComServer();
            return;
        }
        AddClassFactory();
        ComServer()->SetInteractive(false);
    }

    // 11. The application initialises (the automation server goes on the bus).
    static void InitializeApplication() {
        ApplicationInitialize();
        QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    }

    // 12. The main window, not shown yet, in MDI mode; a second start brings it forward.
    void CreateMainWindow() {
        TMainWindowSeam seam;
        seam.LoadSettings = [] {
            if (DbSettings) DbSettings->LoadSettings();
        };
        seam.SaveSettings = [] {
            if (DbSettings) DbSettings->SaveSettings();
        };
        seam.Settings = [] { return StationSettings ? MainSettingsOf(*StationSettings) : TMainSettings{}; };
        seam.AfterShow = [this] { AfterFirstShow(); };
        seam.CreateAddressBook = [] {
            TFmBrowseData dialog;
            QString folder;
            dialog.CreateDefaultWorkingDirectory(folder);
        };
        made_.Main = std::make_unique<TFmMain>(std::move(seam));
        made_.Main->SetMdiMode(true);
        // The mail module serves every e-mail command; the window owns it.
        MailData = new TEmailDm(made_.Main.get());
        MailData->OnWriteLog = [](const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK); };
        instance_->SetOnRequest([main = made_.Main.get()](const QByteArray&) {
            if (main->isMinimized()) main->showNormal();
            main->raise();
            main->activateWindow();
        });
    }

    // After the first show: an import into this book that an earlier run
    // left cut off is told of (a migration begun again imports into a fresh
    // copy instead); then the updatedbwithxml import of the working
    // directory's file, which makes a migration's new book the user's book
    // once it is whole, and otherwise ends the program.
    void AfterFirstShow() {
        if (!StationSettings) return;
        if (migrationTarget_.isEmpty() && made_.Dm) SayCutOffImport(StationSettings->WorkingDir, made_.Dm->DatabaseName);
        if (!cmd_.UpdateDbWithXmlFlag) return;
        const QString file = StationSettings->WorkingDir + kMigrationXmlFile;
        bool whole = true;
        QStringList failed;
        if (hooks_.ImportXmlFile) {
            hooks_.ImportXmlFile(file);
        } else if (made_.Dm) {
            TXmlImportResult result;
            if (ImportXmlFile(file, made_.Dm->ContactSink(), made_.Factory.get(), result, [] { QCoreApplication::processEvents(); }) &&
                made_.Factory) {
                made_.Factory->RefreshPeopleList();
                made_.Factory->RefreshPeopleInitials();
                made_.Factory->RefreshCompaniesList();
                made_.Factory->RefreshCompaniesInitials();
            }
            whole = result.Whole;
            failed = result.Failed;
        }
        StationSettings->EnableDemo = false;
        if (migrationTarget_.isEmpty()) return;
        // A book that lacks contacts of the old one becomes the user's book only when the user says so.
        if (whole && !failed.isEmpty()) whole = AcceptNewBookWithout(failed);
        if (!EndMigration(StationSettings->IniPath, migrationTarget_, whole))
            QTimer::singleShot(0, made_.Main.get(), [main = made_.Main.get()] {
                main->CloseUnasked();
                QCoreApplication::exit(0);
            });
    }

    // The contacts a migration went through but could not write (a photo
    // whose file could not be written, a value the book refused) are named;
    // true when the user takes the new book without them.
    bool AcceptNewBookWithout(const QStringList& failed) const {
        QStringList names;
        for (const QString& name : failed) names << u'"' + QuotedValue(name, 60) + u'"';
        return ShowMessageDlg(
                   TranslateText(QStringLiteral("%1 contact(s) of the old address book did not arrive in the new "
                                                "address book %2: %3.\n\nUse the new address book without them? Yes "
                                                "makes it the address book of this folder. No keeps the old address "
                                                "book named in main.ini, so that nothing of it is lost: VelmoraProxy "
                                                "migrates it again from the start when it is next started."))
                       .arg(QString::number(failed.size()), QuotedValue(migrationTarget_),
                            BoundedMessage(names.join(QStringLiteral("; ")))),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
    }

    // 13. The form factory, showing MDI children in the main window, with
    // every window of the program, made with the data module the windows
    // reach the book through (logged in at 16.).
    void CreateFormFactory() {
        made_.Dm = std::make_unique<TGDm>();
        made_.Factory = std::make_unique<TFormFactory>();
        made_.Factory->SetDataModule(made_.Dm.get());
        made_.Factory->SetMdiArea(made_.Main->MdiArea());
        made_.Factory->SetMdiChildMode(true);
        made_.Main->SetFormFactory(made_.Factory.get());
        RegisterProgramForms(*made_.Factory);
    }

    // 16. GDm with the login of the settings.
    void CreateDataModule() {
        GDm = made_.Dm.get();
        passwordRecalled_ = settings().RecallPassword();
        ApplyLogin(*made_.Dm, settings());
        made_.Dm->SetProtocol(settings().Protocol);
        // Once open, the pages the searches read come into the cache apart.
        made_.Dm->ReadAheadOnConnect = true;
        // The main window hands its command units the stores they use.
        made_.Main->SetDataSources(MainWindowDataOf(*made_.Dm));
    }

    // 17. The preference store on GDm; the stored quick-view position is kept on this desktop.
    void CreatePreferenceStore() {
        TellDesktopSize(settings());
        made_.Store = std::make_unique<TDbSettings>();
        made_.Store->SetDataModule(made_.Dm.get());
        DbSettings = made_.Store.get();
    }

    // 18. The connection, with one chance to locate a missing database.
    bool ConnectDatabase() {
        FollowIndexBuilds();
        if (settings().HostName.isEmpty()) RemoveLeftRestoreCopy(made_.Dm->DatabaseName);
        RemoveLeftBackupWritings(BackupFolder(settings()));
        // A password prompt cancelled, or a refused login given up: there is
        // no book to locate, the book is there.
        if (!AskServerPassword()) return false;
        if (terminationSignals_.WhileAttaching([this] { return made_.Dm->Connect(); })) {
            TTerminationSignals::UnblockInThisThread();
            if (!BookOfThisLayout()) return false;
            TakeAcceptedLogin();
            made_.Dm->LoadCachedLists();
            KeepServerPassword();
            SayIndexesLeft();
            return true;
        }
        if (passwordRecalled_) ForgetRefusedPassword();
        if (made_.Dm->LastConnectFailure() == EDatabaseError::Kind::LoginRefused) return false;
        const int answer = ShowMessageDlg(
            TranslateText(QStringLiteral("Can not connect to database. Please make sure the database file exists. Do "
                                         "you want to locate the file?")),
            TMsgDlgType::mtConfirmation, mbYes | mbNo);
        if (answer != mrYes || !settings().LocateDatabase()) return false;
        ApplyLogin(*made_.Dm, settings());
        if (!terminationSignals_.WhileAttaching([this] { return made_.Dm->Reconnect(); })) {
            // The locate dialog kept the password it was given; a refused one goes again.
            ForgetRefusedPassword();
            if (made_.Dm->LastConnectFailure() != EDatabaseError::Kind::LoginRefused)
                ShowMessageDlg(TranslateText(QStringLiteral("This database could not open. Please try again.")),
                               TMsgDlgType::mtInformation, mbOK);
            return false;
        }
        TTerminationSignals::UnblockInThisThread();
        if (!BookOfThisLayout()) return false;
        TakeAcceptedLogin();
        made_.Dm->LoadCachedLists();
        settings().WriteMainIni();
        KeepServerPassword();
        SayIndexesLeft();
        return true;
    }

    // An older book's missing indexes are made on connect (TGDm::Connect);
    // on a large book that takes minutes, so it shows that it runs, and
    // Cancel or a termination request stops it with the book as it was.
    void FollowIndexBuilds() {
        made_.Dm->IndexBuildWatch.Wait = [this](const std::function<bool()>& done, const std::function<void()>& stop) {
            WaitShowingProgress(TranslateText(QStringLiteral("Preparing the address book for faster searches\u2026")),
                                done, stop,
                                [this] { return terminationRequested_ || (shownMain_ && shownMain_->EndRequested()); });
        };
    }

    // The indexes an older book still lacks, said once: the program works
    // without them, only slower.
    void SayIndexesLeft() {
        const TIndexBuild& build = made_.Dm->LastIndexBuild();
        if (build.Left.isEmpty() || terminationRequested_ || indexesLeftSaid_) return;
        indexesLeftSaid_ = true;
        ShowMessageDlg(IndexesLeftText(build.Why), TMsgDlgType::mtInformation, mbOK);
    }

    // A book of the legacy layout is refused, and the program ends.
    bool BookOfThisLayout() { return BookOfCurrentLayout(*made_.Dm); }

    // When the server refused the login and the user gave another one that
    // it took, that login is the settings' from now on: kept in the keyring
    // as an entered one, and a user name other than main.ini's is written there.
    void TakeAcceptedLogin() {
        const TGDm& dm = *made_.Dm;
        TStationSettings& s = settings();
        const auto effective = [](const QString& user) { return user.isEmpty() ? DefaultUserName() : user; };
        const bool otherUser = effective(dm.User()) != effective(s.User);
        if (!otherUser && dm.Password() == s.Password) return;
        // What the keyring held for the refused login is no use any more.
        QString host, path;
        if (ServerBook(host, path)) ForgetServerPassword(host, path, s.User);
        passwordRecalled_ = false;
        s.User = dm.User();
        s.Password = dm.Password();
        if (otherUser && !cmd_.Database && !cmd_.User && s.MainIniExists()) s.WriteMainIni();
    }

    // The server and the path of the book to open, as its keyring entry
    // names them; no host for a local file.
    bool ServerBook(QString& host, QString& path) {
        ServerLogin(settings().Database, settings().HostName, host, path);
        return !host.isEmpty();
    }

    // A server book whose password is neither kept in the keyring nor given
    // (main.ini of an older version, changepwd) is asked for, masked. False
    // when the user cancels: there is nothing to connect with.
    bool AskServerPassword() {
        QString host, path;
        if (!settings().Password.isEmpty() || !ServerBook(host, path)) return true;
        const QString user = settings().User.isEmpty() ? DefaultUserName() : settings().User;
        QString password;
        if (!Prompter().InputQuery(QStringLiteral("Login password to the database"),
                                   TranslateText(QStringLiteral("The password of %1 on the database server %2"))
                                       .arg(QuotedValue(user), QuotedValue(host)),
                                   password, true))
            return false;
        settings().Password = password;
        made_.Dm->SetPassword(password);
        return true;
    }

    // A password that opened a server book is kept in the keyring for the
    // next start (nothing is kept where there is no keyring: it is asked again).
    void KeepServerPassword() {
        QString host, path;
        if (!passwordRecalled_ && ServerBook(host, path)) settings().StoreEnteredPassword();
    }

    // A kept password the server refused is no use to the next start either.
    void ForgetRefusedPassword() {
        QString host, path;
        if (made_.Dm->LastConnectFailure() != EDatabaseError::Kind::LoginRefused || !ServerBook(host, path)) return;
        ForgetServerPassword(host, path, settings().User);
        passwordRecalled_ = false;
    }

    // 19. Automation clients find this working directory later.
    void RememberWorkingDirectory() {
        if (!settings().DisableCOM && !StartedByAutomation()) settings().WriteWorkingDirToRegistry();
    }

    // 20. The main window shows and the message loop runs; a termination
    // request during the start-up ends it here instead.
    int RunMessageLoop() {
        if (terminationRequested_) {
            made_.ShutdownProgram();
            return 0;
        }
        if (hooks_.BeforeShow) hooks_.BeforeShow(*made_.Main);
        shownMain_ = made_.Main.get();
        made_.Main->show();
        return hooks_.RunMessageLoop ? hooks_.RunMessageLoop() : QApplication::exec();
    }

    struct TPrompterRestore {
        bool Own = false;
        ~TPrompterRestore() {
            if (Own) SetPrompter(nullptr);
        }
    };

    const QStringList& arguments_;
    TStartupHooks& hooks_;
    TTerminationSignals terminationSignals_;
    bool terminationRequested_ = false;
    bool indexesLeftSaid_ = false;
    // The password came from the keyring (not asked for or given).
    bool passwordRecalled_ = false;
    // The new book of a migration's import, as main.ini names it; empty otherwise.
    QString migrationTarget_;
    QPointer<TFmMain> shownMain_;
    QTimer giveUpDialogs_;
    TStartupObjects made_;
    std::optional<TSingleInstance> instance_;
    TQtPrompter qtPrompter_;
    TPrompterRestore restorePrompter_;
    TCommandLine cmd_;
};

}  // namespace

int RunVelmoraV6(const QStringList& arguments, TStartupHooks& hooks) {
    return TStartupSequence(arguments, hooks).Run();
}
