#include "Startup.h"

#include "XmlDomCreator.h"

#include "base/Messages.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace legacy {

TLegacyBook::~TLegacyBook() {
    DbSettings.reset();
    if (GDm == Dm.get()) GDm = nullptr;
    Dm.reset();
}

TLegacyCommandLine TLegacyCommandLine::Parse(const QStringList& arguments) {
    TLegacyCommandLine c;
    const std::pair<const char*, QString TLegacyCommandLine::*> switches[] = {
        {"changedir", &TLegacyCommandLine::WorkingDir}, {"changedb", &TLegacyCommandLine::Database},
        {"changesvr", &TLegacyCommandLine::Host},       {"changeuser", &TLegacyCommandLine::User},
        {"changepwd", &TLegacyCommandLine::Password},   {"setlang", &TLegacyCommandLine::Language},
        {"setcaller", &TLegacyCommandLine::Caller},     {"exportall", &TLegacyCommandLine::ExportFile},
    };
    // Every argument is looked at, so a value that is a switch's name acts as that switch too.
    for (qsizetype i = 0; i < arguments.size(); ++i)
        for (const auto& [name, field] : switches)
            if (arguments[i] == QLatin1String(name)) c.*field = i + 1 < arguments.size() ? arguments[i + 1] : QString();
    return c;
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

int OpenLegacyBook(const QStringList& arguments, TLegacyBook& book, bool offerLocate) {
    const TLegacyCommandLine line = TLegacyCommandLine::Parse(arguments);
    if (!StationSettings) {
        book.OwnSettings = std::make_unique<TStationSettings>();
        book.Settings = book.OwnSettings.get();
    } else {
        book.Settings = StationSettings;
    }
    TStationSettings& s = *book.Settings;
    // The legacy edition offers the administrator's password when the user locates a book.
    s.LocatePasswordDefault = DefaultAdminPassword;
    if (!line.WorkingDir.isEmpty()) s.SetWorkingDir(line.WorkingDir);
    if (!line.Database.isEmpty()) s.Database = line.Database;
    if (s.MainIniExists()) s.ReadMainIni();
    if (!line.Host.isEmpty()) s.HostName = line.Host;
    if (!line.User.isEmpty()) s.User = line.User;
    if (!line.Password.isEmpty()) s.Password = line.Password;
    if (!line.Database.isEmpty() || !line.Host.isEmpty()) s.Protocol = QStringLiteral("firebird-2.0");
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
        dm.LoadCachedLists();
        book.DbSettings = std::make_unique<TDbSettings>();
        book.DbSettings->SetDataModule(&dm);
        book.DbSettings->SetSettings(&s);
        book.DbSettings->LoadSettings();
        s.DbVersion.clear();
        book.DbSettings->ReadDbVersion();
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

int RunVelmoraV5(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QStringLiteral("exportall")))
        return ExportAllContacts(arguments, TLegacyCommandLine::Parse(arguments).ExportFile);
    TLegacyBook book;
    const int status = OpenLegacyBook(arguments, book);
    if (book.Settings && status == StartOpen)
        qInfo("%s: version %s", qPrintable(book.Settings->GetDatabasePath()), qPrintable(book.Settings->DbVersion));
    return status;
}

} // namespace legacy
