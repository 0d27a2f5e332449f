#include "Startup.h"

#include "ContactLookups.h"
#include "FormFactory.h"
#include "MainEdition.h"
#include "Upgrade.h"
#include "XmlDomCreator.h"

#include "ProgramIcon.h"

#include "LayoutProfiles.h"
#include "app/CommandLine.h"
#include "app/QtPrompter.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "launch/EmailDm.h"
#include "launch/SkypeAgent.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"
#include "main/FormProgress.h"
#include "main/MainAutomation.h"
#include "options/FormRegions.h"

#include "app/TerminationSignals.h"
#include "automation/ComServer.h"
#include "automation/ComVuvevuZadudiriLegacy.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "import/ShippedMaps.h"
#include "db/BookLayout.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"
#include "xml/ImportRecord.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace legacy {

TLegacyBook::~TLegacyBook() {
    DbSettings.reset();
    if (GDm == Dm.get()) GDm = nullptr;
    Dm.reset();
}

namespace {

// The current layout's tables are not this edition's to read or upgrade:
// false for such a book, after saying which edition opens it.
bool BookOfLegacyLayout(TDataModAbstract& dm) {
    if (!IsCurrentLayoutBook(dm)) return true;
    ShowMessageDlg(TranslateText(QStringLiteral("%1 is an address book of the current layout; it is opened "
                                                "with VelmoraV6."))
                       .arg(QuotedValue(dm.DatabaseName)),
                   TMsgDlgType::mtWarning, mbOK);
    return false;
}

void GiveConnectionSettings(TGDm& dm, const TStationSettings& s) {
    dm.SetHostName(s.HostName);
    dm.SetUser(s.User);
    dm.SetPassword(s.Password);
    dm.SetProtocol(s.Protocol);
    dm.SetDatabase(s.GetDatabasePath());
}

} // namespace

QString LegacyInitialBooks(const QString& programDir) { return QDir(programDir).filePath(kLegacyInitialBooks); }

void ApplyLegacyChangeDir(const TCommandLineValues& line, TStationSettings& s) {
    for (const QString& folder : line.ChangeDirs) {
        if (folder.isEmpty()) continue;
        if (!QDir::setCurrent(folder)) {
            SayChangeDirRefused("VelmoraV5", folder, s.WorkingDir);
            continue;
        }
        s.SetWorkingDir(QDir::currentPath());
    }
}

int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book, bool offerLocate, bool upgrade, bool quietUpgrade) {
    const TCommandLineValues line = ReadCommandLine(arguments, TEditionSwitches::Legacy);
    if (!StationSettings) {
        book.OwnSettings = std::make_unique<TStationSettings>();
        book.Settings = book.OwnSettings.get();
    } else {
        book.Settings = StationSettings;
    }
    TStationSettings& s = *book.Settings;
    // The legacy edition offers the administrator's password when the user locates a book.
    s.LocatePasswordDefault = DefaultAdminPassword;
    if (!book.ChangeDirApplied) ApplyLegacyChangeDir(line, s);
    if (line.Database) s.Database = *line.Database;
    if (s.MainIniExists()) s.ReadMainIni();
    // What the command line gives stands over main.ini.
    ApplyConnectionSwitches(line, s);
    // A main.ini that names no book: the program's own start offers to locate one.
    const bool named = !s.Database.isEmpty();
    if (!named && !offerLocate) return StartNoDatabase;
    s.RecallPassword();

    book.Dm = std::make_unique<TGDm>();
    TGDm& dm = *book.Dm;
    GDm = &dm;
    GiveConnectionSettings(dm, s);
    // A login the server refused was said and asked again until the user
    // gave up (Connect): the book is there, there is nothing to locate.
    const auto refused = [&dm] { return dm.LastConnectFailure() == EDatabaseError::Kind::LoginRefused; };
    if (!named || !dm.Connect()) {
        if (named && refused()) return StartNotConnected;
        const QString question = TranslateText(QStringLiteral(
            "Can not connect to database. Please make sure the database file exists. Do you want to locate the file?"));
        if (!offerLocate || ShowMessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes ||
            !s.LocateDatabase())
            return StartNotConnected;
        GiveConnectionSettings(dm, s);
        if (!dm.Connect()) {
            if (!refused())
                ShowMessageDlg(TranslateText(QStringLiteral("This database could not open. Please try again.")),
                               TMsgDlgType::mtError, mbOK);
            return StartNotConnected;
        }
    }
    try {
        if (!BookOfLegacyLayout(dm)) {
            dm.Disconnect();
            return StartOtherLayout;
        }
        book.DbSettings = std::make_unique<TDbSettings>();
        book.DbSettings->SetDataModule(&dm);
        book.DbSettings->SetSettings(&s);
        book.DbSettings->LoadSettings();
        // A book without the version row is not left at another book's version.
        s.DbVersion.clear();
        book.DbSettings->ReadDbVersion();
        // An older book is brought to the layout first, since the cached
        // lists read tables of the later versions; a failed step has said so
        // and the book stays usable as far as it got.
        bool atLevel = true;
        if (upgrade) {
            TDatabaseUpgrade steps(dm, *book.DbSettings, s);
            steps.AnnounceSteps = !quietUpgrade;
            atLevel = steps.Run();
        }
        try {
            dm.LoadCachedLists();
        } catch (const Exception&) {
            // A book left short of the layout opens without the lists it lacks.
            if (atLevel) throw;
        }
    } catch (const Exception& e) {
        ShowMessageDlg(ExceptionReport(e), TMsgDlgType::mtError, mbOK);
        return StartFailed;
    }
    return StartOpen;
}

int ExportAllContacts(const QStringList& arguments, const QString& fileName) {
    if (fileName.isEmpty()) {
        qWarning("exportall: no file named");
        return ExportFailed;
    }
    TLegacyBook book;
    // A book of an older release is brought to the layout first, as the
    // program's start would (the launcher hands over a copy of the book);
    // the export has no window to announce each step in.
    const int status = OpenLegacyBook(arguments, book, false, true, true);
    if (status != StartOpen) return status;
    const QString target = QFileInfo(fileName).absoluteFilePath();
    const QString partial = target + QStringLiteral(".part");
    try {
        TXmlDomCreator writer;
        writer.SetDataModule(book.Dm.get());
        writer.SetSettings(book.Settings);
        TXmlExportOptions options;
        options.Categories = true;
        options.Settings = true;
        // A migration carries everything over: links, mailing choices and photos too.
        options.Links = true;
        options.MailMerge = true;
        options.LinkedPhoto = true;
        writer.SetOptions(options);
        // The trees carry their ids, which keep categories of one name under one parent apart.
        writer.Source.CategoryTreeIds = true;
        // A folder that does not exist yet is made, as a save dialog makes one.
        const QString folder = QFileInfo(target).absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw EAppError(QStringLiteral("The folder could not be made: ") + folder);
        QFile::remove(partial);
        // The whole book: readable by its owner alone, like the book itself,
        // from the moment the file exists.
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            throw EAppError(QStringLiteral("The file could not be written: ") + target);
        // Where there is a display, a window shows past a second how far the
        // export has come, with Cancel: a migration is never a blank screen.
        std::unique_ptr<TExportProgressWindow> progress;
        writer.Progress = [&progress](int done, int total) {
            if (!progress) progress = std::make_unique<TExportProgressWindow>(total, nullptr);
            return progress->Advance(done);
        };
        // The document goes to the file as it is written, a set of contacts at a time.
        if (!writer.WriteAllContactsDocument(file)) {
            file.close();
            QFile::remove(partial);
            std::fprintf(stderr, "VelmoraV5: exportall: cancelled, no file written\n");
            return ExportCancelled;
        }
        progress.reset();
        if (!file.flush() || ::fsync(file.handle()) != 0)
            throw EAppError(QStringLiteral("The file could not be written: ") + target);
        file.close();
        // One rename over an older export: the name never stands empty or half written.
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            throw EAppError(QStringLiteral("The file could not be written: ") + target);
    } catch (const Exception& e) {
        QFile::remove(partial);
        qWarning("exportall: %s", qPrintable(e.Message()));
        return ExportFailed;
    }
    return StartOpen;
}

TLegacyAutomation::TLegacyAutomation(TLegacyBook& book, TStartMode startMode) : book_(book) {
    CreateComServer(startMode);
    // Nobody is asked before the program ends: it has no window to ask from.
    ComServer()->SetInteractive(false);
    if (Disabled()) return;
    // The object finds the book's stores at each call, while the book is open.
    ComServer()->AddClassFactory({.Create = [this]() -> std::unique_ptr<QObject> {
        const auto open = [this]() -> TGDm* {
            TGDm* dm = book_.Dm.get();
            return dm && dm->Connected() ? dm : nullptr;
        };
        return std::make_unique<TVuvevuZadudiriLegacyBus>(TVuvevuZadudiri(
            [open]() -> IAutomationCursor* { TGDm* dm = open(); return dm ? &dm->Cursor() : nullptr; },
            [open]() -> IChangeLogReads* { TGDm* dm = open(); return dm ? &dm->ChangeLog() : nullptr; },
            [open]() -> ISyncWrites* { TGDm* dm = open(); return dm ? &dm->SyncWrites() : nullptr; },
            [this]() -> IVuvevuZadudiriHost* { return host_ ? host_() : nullptr; }));
    }});
}

TLegacyAutomation::~TLegacyAutomation() { ReleaseComServer(); }

void TLegacyAutomation::SetConnection(const QDBusConnection& bus) { ComServer()->SetConnection(bus); }

bool TLegacyAutomation::Disabled() const { return book_.Settings && book_.Settings->DisableCOM; }

bool TLegacyAutomation::Serve() {
    failure_.clear();
    if (Disabled()) {
        failure_ = QStringLiteral("Automation is off in main.ini (DisableCOM).");
        return false;
    }
    InitComServer();
    if (ComServer()->Serving()) return true;
    failure_ = ComServer()->ServeFailure();
    return false;
}

int RegisterOrUnregister(TStartMode startMode) {
    CreateComServer(startMode);
    int status = StartOpen;
    try {
        InitComServer();
    } catch (const Exception& e) {
        std::fprintf(stderr, "VelmoraV5: %s\n", e.Message().toLocal8Bit().constData());
        status = StartFailed;
    }
    ReleaseComServer();
    return status;
}

int ServeLegacyBook(TLegacyBook& book, TStartMode startMode) {
    TLegacyAutomation automation(book, startMode);
    if (automation.Disabled()) return StartOpen;
    if (!automation.Serve()) {
        return ComServer()->ServiceTaken() ? AutomationTaken : StartFailed;
    }
    std::fprintf(stderr, "VelmoraV5: serving automation on the session bus as %s\n",
                 qPrintable(kAutomationService));
    std::fflush(stderr);
    return QCoreApplication::exec();
}

namespace {

// What the main window is handed of the legacy data module.
struct TLegacyWindowData {
    TLegacyWindowData(TGDm& dm, TStationSettings& settings) : Lookups(dm), Layouts(dm) {
        XmlSource.DataModule = &dm;
        XmlSource.Settings = &settings;
    }
    TContactLookups Lookups;
    TLayoutProfiles Layouts;
    TLegacyXmlSource XmlSource;

    TMainWindowData Of(TGDm& dm) {
        TMainWindowData data;
        data.Connection = &dm;
        data.LoadCachedLists = [&dm] { dm.LoadCachedLists(); };
        data.Conversion = &dm;
        data.Lookups = &Lookups;
        data.Reports = &Lookups;
        data.Categories = &dm.CategoryTree();
        data.Layouts = &Layouts;
        data.Cursor = &dm.Cursor();
        data.ContactSink = &dm.ContactSink();
        // The exports read the legacy layout; the birthday calendar is this edition's.
        data.Exports = {.XmlSource = &XmlSource, .Exports = &dm.Exports(), .Lookups = &Lookups, .Connection = &dm,
                        .Calendar = kLegacyBirthdayCalendar,
                        // Files of this edition say so in their header.
                        .NewXmlWriter = [] { return std::make_unique<TXmlDomCreator>(); }};
        // This edition opens the demo book as the administrator.
        data.DemoLogin = [](QString& user, QString& password) {
            user = QStringLiteral("SYSDBA");
            password = DefaultAdminPassword();
        };
        data.BookOfThisLayout = [&dm] { return BookOfLegacyLayout(dm); };
        return data;
    }
};

// The three working-regions commands on the active contact list; each is
// silent when the active window is not the list it needs.
void ConnectRegionCommands(TFmMain& main, TGDm& dm, TFormFactory& factory) {
    const auto on = [&main](const char* name, std::function<void()> fn) { OnCommand(main, &main, name, std::move(fn)); };
    const TEditRegions edit = [&factory](qint32& mask) { return factory.EditRegions(mask); };
    // A contact moved out of the regions the lists show leaves them (and
    // the initials) at once.
    const auto refresh = [&factory] {
        factory.RefreshPeopleList();
        factory.RefreshCompaniesList();
        factory.RefreshPeopleInitials();
        factory.RefreshCompaniesInitials();
    };
    on("A_AssignRegions", [&main, &dm, edit, refresh] {
        if (AssignRegionsToSelected(ActiveContactList(main), dm.Regions(), edit)) refresh();
    });
    on("A_AssignRegionsCurrent", [&main, &dm, edit, refresh] {
        if (AssignRegionsToCurrent(ActiveContactList(main), dm.Regions(), edit)) refresh();
    });
    on("A_ViewContactsOfRegions", [&main, &dm, edit] {
        ListContactsOfRegions(qobject_cast<TFmNav*>(ActiveContactListForm(main)), dm.Regions(), edit);
    });
}

// The working directory before the book opens: with createaddressbook the
// dialog in its create mode; without main.ini, a start by automation takes
// the folder remembered for automation clients and any other start without
// a named database asks for one (in the create mode with createaddressbook).
// False: the program ends.
bool SettleLegacyWorkingDirectory(const TCommandLineValues& line, TStationSettings& s, TStartMode startMode) {
    ApplyLegacyChangeDir(line, s);
    const QString books = LegacyInitialBooks(s.ProgramDir);
    if (s.MainIniExists()) return !line.CreateAddressBookFlag || CheckWorkingDirectory(true, books);
    if (startMode == TStartMode::smAutomation) {
        s.LoadWorkingDirFromRegistry();
        return true;
    }
    return line.Database.has_value() || CheckWorkingDirectory(line.CreateAddressBookFlag, books);
}

} // namespace

int RunLegacyProgram(const QStringList& arguments, TStartupHooks& hooks) {
    const TCommandLineValues line = ReadCommandLine(arguments, TEditionSwitches::Legacy);
    const TStartMode startMode = StartModeFromArguments(arguments);
    TTerminationSignals termination;
    // The deadline holds from the signal on, whatever the main thread is doing.
    termination.SetDeadline(kEndingDeadlineMs);
    QPointer<TFmMain> shown;
    bool terminationRequested = false;
    termination.SetOnRequest([&](int) {
        terminationRequested = true;
        if (shown) CloseOnRequest(shown);
        else if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });

    std::unique_ptr<TStationSettings> settings(StationSettings ? nullptr : CreateStationSettings(nullptr));
    TQtPrompter prompter;
    const bool ownPrompter = hooks.InstallPrompter;
    if (ownPrompter) SetPrompter(&prompter);
    // This edition's call and chat commands say why Skype cannot be reached
    // instead of doing nothing.
    SkypeAgent().SetReportFailures(true);
    struct TEnd {
        bool Prompter;
        std::unique_ptr<TStationSettings>& Settings;
        ~TEnd() {
            SkypeAgent().SetReportFailures(false);
            if (Prompter) SetPrompter(nullptr);
            if (Settings && StationSettings == Settings.get()) StationSettings = nullptr;
        }
    } end{ownPrompter, settings};
    InitTranslationAndNumbers(StationSettings->ProgramDir);
    if (line.Language) SetLanguage(*line.Language);
    TellDesktopSize(*StationSettings);

    TSingleInstance instance(hooks.InstanceName.isEmpty() ? TSingleInstance::DefaultServerName() : hooks.InstanceName);
    if (!instance.Claim()) {
        std::fprintf(stderr, "VelmoraV5: %s\n", TranslateText(kHandedOverText).toLocal8Bit().constData());
        return 0;
    }
    // Working directory, then the connection with its recovery dialog and the upgrade.
    if (!SettleLegacyWorkingDirectory(line, *StationSettings, startMode)) return StartNoDatabase;
    TLegacyBook book;
    book.ChangeDirApplied = true;
    const int status = OpenLegacyBook(arguments, book, true, true);
    // The client library took both signals when it attached: ours come back first.
    termination.Reinstall();
    TTerminationSignals::UnblockInThisThread();
    if (status != StartOpen) return status;
    if (terminationRequested) return 0;
    TStationSettings& s = *book.Settings;
    TGDm& dm = *book.Dm;
    // Maps of an earlier version that the user never changed become the shipped ones.
    BringShippedMapsUpToDate(s.WorkingDir, s.ProgramDir);

    // The main window of this edition.
    TMainWindowSeam seam;
    seam.Edition = &LegacyMainEdition();
    seam.LoadSettings = [&book] { book.DbSettings->LoadSettings(); };
    seam.SaveSettings = [&book] { if (book.Dm && book.Dm->Connected()) book.DbSettings->SaveSettings(); };
    seam.Settings = [&s] { return MainSettingsOf(s); };
    seam.CreateAddressBook = [books = LegacyInitialBooks(s.ProgramDir)] { CheckWorkingDirectory(true, books); };
    // An import into this book that an earlier run left cut off is told of.
    seam.AfterShow = [&s, &dm] { SayCutOffImport(s.WorkingDir, dm.DatabaseName); };
    // Every connection (the demo switch, backup and restore reconnect) is
    // upgraded in place. The book just opened was upgraded before its lists
    // were read, and a failed step has said so: the first show runs no step again.
    seam.UpgradeDatabase = [&book, &s, upgradedAtOpen = true]() mutable {
        if (std::exchange(upgradedAtOpen, false)) return !(s.DbVersion < QLatin1String(kLegacyDbVersion));
        s.DbVersion.clear();
        book.DbSettings->ReadDbVersion();
        return TDatabaseUpgrade(*book.Dm, *book.DbSettings, s).Run();
    };
    auto main = std::make_unique<TFmMain>(std::move(seam));
    main->SetMdiMode(true);
    // The form factory with the edition's windows.
    auto factory = std::make_unique<TFormFactory>(&dm);
    factory->SetPreferenceStore(book.DbSettings.get());
    factory->SetMdiArea(main->MdiArea());
    factory->SetMdiChildMode(true);
    main->SetFormFactory(factory.get());
    // The e-mail module serves every e-mail command; the window owns it.
    MailData = new TEmailDm(main.get());
    MailData->OnWriteLog = [](const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK); };
    // The data module's stores.
    TLegacyWindowData data(dm, s);
    main->SetDataSources(data.Of(dm));
    ConnectRegionCommands(*main, dm, *factory);
    instance.SetOnRequest([window = main.get()](const QByteArray&) {
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    });

    // The automation object finds the main window through its host.
    TLegacyAutomation automation(book, startMode);
    automation.SetHost([window = QPointer<TFmMain>(main.get())]() -> IVuvevuZadudiriHost* {
        return window ? window->Automation() : nullptr;
    });
    if (!automation.Disabled()) {
        if (!automation.Serve())
            std::fprintf(stderr, "VelmoraV5: %s\n", automation.FailureText().toLocal8Bit().constData());
        else if (startMode == TStartMode::smStandalone)
            s.WriteWorkingDirToRegistry();
    }

    int result = 0;
    if (!terminationRequested) {
        if (hooks.BeforeShow) hooks.BeforeShow(*main);
        shown = main.get();
        main->show();
        result = hooks.RunMessageLoop ? hooks.RunMessageLoop() : QApplication::exec();
    }
    // The orderly end: the windows let go of the book before it closes.
    shown = nullptr;
    if (main) main->SetDataSources({});
    main.reset();
    factory.reset();
    return result;
}

namespace {

bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

} // namespace

int RunVelmoraV5(int argc, char** argv) {
    QStringList early;
    for (int i = 1; i < argc; ++i) early << QString::fromLocal8Bit(argv[i]);
    const bool exporting = ReadCommandLine(early, TEditionSwitches::Legacy).ExportFile.has_value();
    const TStartMode earlyMode = StartModeFromArguments(early);
    if (exporting || earlyMode == TStartMode::smRegServer || earlyMode == TStartMode::smUnregServer) {
        // The export shows its progress where there is a display to show it on.
        std::unique_ptr<QCoreApplication> app;
        if (exporting && DisplayNamed()) app = std::make_unique<QApplication>(argc, argv);
        else app = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
        if (const auto exportFile = ReadCommandLine(early, TEditionSwitches::Legacy).ExportFile)
            return ExportAllContacts(early, *exportFile);
        return RegisterOrUnregister(earlyMode);
    }
    // SIGTERM and SIGINT end the program from its event loop, also when they
    // come while the book is being opened (see TerminationSignals.h).
    TTerminationSignals::BlockInThisThread();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // Every window without an icon of its own shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
    TStartupHooks hooks;
    return RunLegacyProgram(early, hooks);
}

} // namespace legacy
