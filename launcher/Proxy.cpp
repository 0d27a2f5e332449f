#include "Proxy.h"

#include "base/MessageText.h"
#include "db/BookLayout.h"
#include "base/Messages.h"
#include "settings/Credentials.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <cstdio>

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

void Say(const QString& text) { std::fprintf(stderr, "VelmoraProxy: %s\n", text.toLocal8Bit().constData()); }

void Inform(const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtInformation, mbOK); }

} // namespace

TProxy::TProxy(QString programDir) : ProgramDir(WithSlash(QDir::cleanPath(std::move(programDir)))) {}

QString TProxy::Program(const char* name) const { return ProgramDir + QString::fromLatin1(name); }

int TProxy::LauncherMain(const QStringList& arguments) {
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("createaddressbook"))
        return StartDetached(Program("VelmoraV6"), {QStringLiteral("createaddressbook")}) ? ProxyDone
                                                                                         : ProxyStartFailed;
    return MigrateOrStart();
}

void TProxy::ReadConnectionSettings() {
    WorkingDir = QDir::currentPath();
    if (WorkingDir.size() > 1 && WorkingDir.endsWith(u'/')) WorkingDir.chop(1);
    SettingsFile = WorkingDir + QStringLiteral("/main.ini");
    const TIniFile ini(SettingsFile);
    const QString general = QStringLiteral("General");
    HostName = ini.ReadString(general, QStringLiteral("HostName"), QString());
    User = ini.ReadString(general, QStringLiteral("User"), QString());
    Password = ini.ReadString(general, QStringLiteral("Password"), QString());
    Protocol = ini.ReadString(general, QStringLiteral("Protocol"), QString());
    Database = ini.ReadString(general, QStringLiteral("Database"), QString());
    // A name with a folder part (or "host:path") is taken as it is; a bare name lies in data/.
    const bool hasFolder = Database.contains(u'/') || Database.contains(u'\\') || Database.contains(u':');
    DatabasePath = hasFolder ? Database : WorkingDir + QStringLiteral("/data/") + Database;
}

bool TProxy::IsServerBook() const {
    QString host, path;
    SplitDatabaseHost(DatabasePath, host, path);
    return !HostName.isEmpty() || !host.isEmpty();
}

int TProxy::MigrateOrStart() {
    // The copy of the check goes whichever way the run ends.
    const auto removeCopy = qScopeGuard([this] { RemoveCheckCopy(); });
    ReadConnectionSettings();
    if (!QFileInfo::exists(SettingsFile)) {
        Say(QStringLiteral("no main.ini in ") + WorkingDir);
        return ProxyNotConnected;
    }
    dm_.SetHostName(HostName);
    dm_.SetUser(User);
    QString password = Password;
    // A server password the user entered in the current edition is kept in the keyring.
    if (password.isEmpty() && IsServerBook()) password = StoredServerPassword(HostName, DatabasePath, User);
    dm_.SetPassword(password);
    if (!MakeCheckCopy() && !IsServerBook() && QFileInfo(DatabasePath).isFile())
        Say(QStringLiteral("no copy of ") + DatabasePath + QStringLiteral(" could be made; it is attached itself"));
    dm_.SetDatabase(checkCopy_.isEmpty() ? DatabasePath : checkCopy_);
    dm_.SetProtocol(Protocol);
    QString failure;
    dm_.OnError = [&failure](const QString& text) { failure = text; };
    if (Database.isEmpty() || !dm_.Connect()) {
        // No message: the book of this folder is not there to be started or migrated.
        Say(QStringLiteral("the address book could not be opened: ") + DatabasePath +
            (failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + u')'));
        return ProxyNotConnected;
    }
    const bool current = IsVersion6Database();
    // The embedded engine holds the file while it is attached: let go before any edition opens it.
    dm_.Disconnect();
    if (current) {
        RemoveCheckCopy();
        return StartDetached(Program("VelmoraV6"), {QStringLiteral("changedir"), WorkingDir}) ? ProxyDone
                                                                                             : ProxyStartFailed;
    }

    if (IsServerBook()) {
        Refuse(TranslateText(QStringLiteral("The address book %1 is on a database server and is not migrated from "
                                            "here. main.ini is left as it is."))
                   .arg(QuotedValue(DatabasePath)));
        return ProxyServerBook;
    }
    // Both editions must be there before anything is changed.
    for (const char* edition : {"VelmoraV5", "VelmoraV6"})
        if (!QFileInfo(Program(edition)).isExecutable()) {
            Refuse(TranslateText(QStringLiteral("%1 is missing, so the address book cannot be migrated. Nothing was "
                                                "changed: main.ini still names the old address book."))
                       .arg(QuotedValue(Program(edition))));
            return ProxyStartFailed;
        }
    Inform(TranslateText(QStringLiteral("Current database is for Velmora v5 or below, and the database will be "
                                        "exported to an XML file which will be imported into Velmora v6.")));
    const bool exported = ExportVersion5();
    RemoveCheckCopy();
    if (!exported) return ProxyExportFailed;
    if (!PrepareTarget()) return ProxyCopyFailed;
    if (!PointSettingsToNewDatabase()) return ProxySettingsFailed;
    Inform(TranslateText(QStringLiteral("Velmora v6 will be launched, and data in XML will be imported.")));
    return ImportIntoVersion6();
}

bool TProxy::MakeCheckCopy() {
    RemoveCheckCopy();
    const QFileInfo book(DatabasePath);
    if (IsServerBook() || !book.isFile()) return false;
    // Beside the book, where the migration writes anyway (a temporary folder may be too small).
    auto folder = std::make_unique<QTemporaryDir>(book.absolutePath() + QStringLiteral("/.velmora-check-XXXXXX"));
    if (!folder->isValid()) return false;
    const QString copy = folder->filePath(book.fileName());
    if (!QFile::copy(book.absoluteFilePath(), copy)) return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    checkFolder_ = std::move(folder);
    checkCopy_ = copy;
    return true;
}

void TProxy::RemoveCheckCopy() {
    checkFolder_.reset();
    checkCopy_.clear();
}

bool TProxy::IsVersion6Database() { return IsCurrentLayoutBook(dm_); }

bool TProxy::ExportVersion5() {
    const QString file = WorkingDir + u'/' + kProxyExportFile;
    // An older file of that name (an earlier, failed run) must not pass for this run's export.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-2);
    int exitCode = 0;
    bool crashed = false;
    QString reason;
    QStringList arguments{QStringLiteral("exportall"), file};
    // The export reads the copy the check was made on.
    if (!checkCopy_.isEmpty()) arguments << QStringLiteral("changedb") << checkCopy_;
    if (!StartAndWait(Program("VelmoraV5"), arguments, exitCode, crashed))
        reason = TranslateText(QStringLiteral("VelmoraV5 could not be started."));
    else if (crashed)
        reason = TranslateText(QStringLiteral("VelmoraV5 ended abnormally."));
    else if (exitCode != 0)
        reason = TranslateText(QStringLiteral("VelmoraV5 ended with the exit code %1.")).arg(exitCode);
    else if (const QFileInfo written(file); !written.isFile() || written.lastModified() < started)
        reason = TranslateText(QStringLiteral("VelmoraV5 wrote no file %1.")).arg(QuotedValue(file));
    if (reason.isEmpty()) return true;
    Refuse(TranslateText(QStringLiteral("The address book could not be exported to XML: %1\nNothing was changed: "
                                        "main.ini still names the old address book."))
               .arg(reason));
    return false;
}

bool TProxy::PrepareTarget() {
    const QString folder = QFileInfo(DatabasePath).path();
    TargetFolder = folder.isEmpty() ? WorkingDir + u'/' : WithSlash(QFileInfo(folder).absoluteFilePath());
    return CopyTemplateDatabase(TargetFolder);
}

bool TProxy::CopyTemplateDatabase(const QString& targetFolder) {
    const QString source = ProgramDir + kProxyTemplateDatabase;
    const QString target = targetFolder + kProxyNewDatabase;
    const QString partial = target + QStringLiteral(".part");
    const auto fail = [&](const QString& why) {
        QFile::remove(partial);
        Refuse(QStringLiteral("Something wrong.\n") + why +
               TranslateText(QStringLiteral("\nmain.ini still names the old address book.")));
        return false;
    };
    if (!QFileInfo(source).isFile())
        return fail(TranslateText(QStringLiteral("The empty address book %1 is missing.")).arg(QuotedValue(source)));
    if (QFileInfo::exists(target) &&
        ShowMessageDlg(TranslateText(QStringLiteral("%1 already exists. Replace it with an empty address book?"))
                           .arg(QuotedValue(target)),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) {
        Say(QStringLiteral("kept ") + target + QStringLiteral("; main.ini still names the old address book"));
        return false;
    }
    if (!QDir().mkpath(targetFolder))
        return fail(TranslateText(QStringLiteral("The folder %1 could not be made.")).arg(QuotedValue(targetFolder)));
    // Copied under a temporary name first, so that no half copy takes the name.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return fail(TranslateText(QStringLiteral("The empty address book could not be copied to %1."))
                        .arg(QuotedValue(partial)));
    // The shipped file may be read-only; the copy is a book to write in.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    if ((QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target))
        return fail(TranslateText(QStringLiteral("The copy could not be named %1.")).arg(QuotedValue(target)));
    return true;
}

bool TProxy::PointSettingsToNewDatabase() {
    ReadConnectionSettings();
    try {
        TIniFile ini(SettingsFile);
        ini.WriteString(QStringLiteral("General"), QStringLiteral("Database"), TargetFolder + kProxyNewDatabase);
        ini.UpdateFile();
    } catch (const Exception& e) {
        Refuse(TranslateText(QStringLiteral("main.ini could not be pointed at the new address book: %1"))
                   .arg(BoundedMessage(e.Message())));
        return false;
    }
    return true;
}

int TProxy::ImportIntoVersion6() {
    int exitCode = 0;
    bool crashed = false;
    if (!StartAndWait(Program("VelmoraV6"), {QStringLiteral("updatedbwithxml")}, exitCode, crashed)) {
        Refuse(TranslateText(QStringLiteral("%1 could not be started.")).arg(QuotedValue(Program("VelmoraV6"))));
        return ProxyStartFailed;
    }
    if (crashed || exitCode != 0) {
        Say(QStringLiteral("VelmoraV6 ended with the exit code %1").arg(crashed ? -1 : exitCode));
        return ProxyImportFailed;
    }
    return ProxyDone;
}

bool TProxy::StartDetached(const QString& program, const QStringList& arguments) {
    if (QProcess::startDetached(program, arguments, WorkingDir)) return true;
    Refuse(TranslateText(QStringLiteral("%1 could not be started.")).arg(QuotedValue(program)));
    return false;
}

bool TProxy::StartAndWait(const QString& program, const QStringList& arguments, int& exitCode, bool& crashed) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(WorkingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) return false;
    // Waiting in a loop of its own keeps the launcher's messages answerable.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
    crashed = process.exitStatus() == QProcess::CrashExit;
    exitCode = process.exitCode();
    return true;
}

void TProxy::Refuse(const QString& text) {
    Say(text);
    ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}
