#include "Startup.h"

#include "Upgrade.h"
#include "XmlDomCreator.h"

#include "app/TerminationSignals.h"
#include "automation/ComServer.h"
#include "automation/ComVuvevuZadudiriLegacy.h"
#include "base/Messages.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace legacy {

TLegacyBook::~TLegacyBook() {
    DbSettings.reset();
    if (GDm == Dm.get()) GDm = nullptr;
    Dm.reset();
}

namespace {

void GiveConnectionSettings(TGDm& dm, const TStationSettings& s) {
    dm.SetHostName(s.HostName);
    dm.SetUser(s.User);
    dm.SetPassword(s.Password);
    dm.SetProtocol(s.Protocol);
    dm.SetDatabase(s.GetDatabasePath());
}

} // namespace

int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book, bool offerLocate, bool upgrade) {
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
    if (!line.ChangeDirs.isEmpty() && !line.ChangeDirs.last().isEmpty()) s.SetWorkingDir(line.ChangeDirs.last());
    if (line.Database) s.Database = *line.Database;
    if (s.MainIniExists()) s.ReadMainIni();
    // What the command line gives stands over main.ini.
    ApplyConnectionSwitches(line, s);
    if (s.Database.isEmpty()) return StartNoDatabase;
    s.RecallPassword();

    book.Dm = std::make_unique<TGDm>();
    TGDm& dm = *book.Dm;
    GDm = &dm;
    GiveConnectionSettings(dm, s);
    if (!dm.Connect()) {
        const QString question = TranslateText(QStringLiteral(
            "Can not connect to database. Please make sure the database file exists. Do you want to locate the file?"));
        if (!offerLocate || ShowMessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes ||
            !s.LocateDatabase())
            return StartNotConnected;
        GiveConnectionSettings(dm, s);
        if (!dm.Connect()) {
            ShowMessageDlg(TranslateText(QStringLiteral("This database could not open. Please try again.")),
                           TMsgDlgType::mtError, mbOK);
            return StartNotConnected;
        }
    }
    try {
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
        const bool atLevel = !upgrade || TDatabaseUpgrade(dm, *book.DbSettings, s).Run();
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
    const int status = OpenLegacyBook(arguments, book, false);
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
        writer.CreateAllContactsDocument();
        QFile::remove(partial);
        if (writer.SaveToFile(partial) != 0) throw EAppError(QStringLiteral("The file could not be written: ") + target);
        if (QFile::exists(target) && !QFile::remove(target))
            throw EAppError(QStringLiteral("The file could not be replaced: ") + target);
        if (!QFile::rename(partial, target)) throw EAppError(QStringLiteral("The file could not be written: ") + target);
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

int RunVelmoraV5(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (const auto exportFile = ReadCommandLine(arguments, TEditionSwitches::Legacy).ExportFile)
        return ExportAllContacts(arguments, *exportFile);
    const TStartMode startMode = StartModeFromArguments(arguments);
    if (startMode == TStartMode::smRegServer || startMode == TStartMode::smUnregServer)
        return RegisterOrUnregister(startMode);
    // SIGTERM and SIGINT end the program from its event loop, also when they
    // come while the book is being opened (see TerminationSignals.h).
    TTerminationSignals::BlockInThisThread();
    TTerminationSignals termination;
    termination.SetOnRequest([](int) { QCoreApplication::exit(0); });
    TLegacyBook book;
    const int status = OpenLegacyBook(arguments, book, true, true);
    termination.Reinstall();
    TTerminationSignals::UnblockInThisThread();
    if (status != StartOpen) return status;
    if (book.Settings)
        qInfo("%s: version %s", qPrintable(book.Settings->GetDatabasePath()), qPrintable(book.Settings->DbVersion));
    return ServeLegacyBook(book, startMode);
}

} // namespace legacy
