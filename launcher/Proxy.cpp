#include "Proxy.h"

#include "base/MessageText.h"
#include "db/BookLayout.h"
#include "base/Messages.h"
#include "base/Processes.h"
#include "settings/Credentials.h"
#include "settings/IniFile.h"
#include "settings/MigrationTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

void Say(const QString& text) { std::fprintf(stderr, "VelmoraProxy: %s\n", text.toLocal8Bit().constData()); }

void Inform(const QString& text) { ShowMessageDlg(text, TMsgDlgType::mtInformation, mbOK); }

// The copies that checks of runs killed meanwhile left beside the book
// (".velmora-check-<pid>-XXXXXX"; earlier builds named them without the
// process id); those of a run still at work stay.
void RemoveLeftCheckCopies(const QString& folder) {
    static const QRegularExpression left(QStringLiteral("^\\.velmora-check-(?:(\\d{1,10})-)?[^/-]{6}$"));
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral(".velmora-check-*")},
                                                            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks |
                                                                QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = left.match(info.fileName());
        if (!match.hasMatch()) continue;
        if (const QString pid = match.captured(1); !pid.isEmpty() && ProcessRuns(pid.toLongLong())) continue;
        QDir(info.filePath()).removeRecursively();
    }
}

// Whether a file can be written: one that is not there is not refused here.
bool Writable(const QString& file) {
    return !QFileInfo::exists(file) || ::access(QFile::encodeName(file).constData(), W_OK) == 0;
}

// Whether a file can be made in the folder: tried, since neither the mode
// bits nor access() tell of a folder made read-only for everyone (an
// immutable folder, a read-only mount).
bool WritableFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velmora-probe-XXXXXX")));
    return probe.open();
}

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
    PendingTarget = ini.ReadString(general, kMigrationTargetKey, QString());
    // A name with a folder part (or "host:path") is taken as it is; a bare name lies in data/.
    const bool hasFolder = Database.contains(u'/') || Database.contains(u'\\') || Database.contains(u':');
    DatabasePath = hasFolder ? Database : WorkingDir + QStringLiteral("/data/") + Database;
    // The copy goes beside the book and is named as the book is: by a bare
    // name for one in data/, relative to the working directory for one given so.
    NewDatabase = Database.left(Database.lastIndexOf(u'/') + 1) + kProxyNewDatabase;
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
    const auto connect = [this] { return dm_.Connect(); };
    if (Database.isEmpty() || !(Attach ? Attach(connect) : connect())) {
        if (Ended()) return ProxyEnded;
        const QFileInfo book(DatabasePath);
        // No book to start or migrate here: said on stderr only. A book that
        // is there but did not open is said in a message, with why.
        if (IsServerBook() || !book.isFile()) {
            Say(QStringLiteral("the address book could not be opened: ") + DatabasePath +
                (failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + u')'));
            return ProxyNotConnected;
        }
        QString text = TranslateText(QStringLiteral("The address book %1 could not be opened: %2"))
                           .arg(QuotedValue(DatabasePath), BoundedMessage(failure.isEmpty() ? TranslateText(QStringLiteral("the database engine gave no reason.")) : failure));
        if (!Writable(book.absoluteFilePath()) || !WritableFolder(book.absolutePath()))
            text += QStringLiteral("\n\n") +
                    TranslateText(QStringLiteral("It cannot be written here (the file, or its folder %1, is read-only), "
                                                 "and an address book is opened for writing. Copy the working "
                                                 "directory where you can write, or make it writable, and start "
                                                 "VelmoraProxy there."))
                        .arg(QuotedValue(book.absolutePath()));
        Refuse(text + QStringLiteral("\n\n") + TranslateText(QStringLiteral("Nothing was changed.")));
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
    if (int status = 0; !MigrationCanRun(status)) return status;
    if (Ended()) return ProxyEnded;
    // A copy that main.ini names as a migration's target is what a migration
    // cut off left: this one begins again and replaces it.
    replaceOwnCopy_ = !PendingTarget.isEmpty() && PendingTarget == NewDatabase;
    Inform(TranslateText(QStringLiteral("Current database is for Velmora v5 or below, and the database will be "
                                        "exported to an XML file which will be imported into Velmora v6.")) +
           MigrationNotes(replaceOwnCopy_, checkCopy_.isEmpty()));
    if (Ended()) return ProxyEnded;
    int exported = ProxyDone;
    if (!ExportVersion5()) exported = Ended() ? ProxyEnded : exportStatus_;
    RemoveCheckCopy();
    if (exported != ProxyDone) return exported;
    if (Ended()) return ProxyEnded;
    if (!PrepareTarget()) return ProxyCopyFailed;
    if (!PointSettingsToNewDatabase()) return ProxySettingsFailed;
    Inform(TranslateText(QStringLiteral("Velmora v6 will be launched, and data in XML will be imported.")));
    if (Ended()) return ProxyEnded;
    return ImportIntoVersion6();
}

bool TProxy::Ended() {
    // A request that came while nothing read the launcher's events is taken now.
    QCoreApplication::processEvents();
    return ended_;
}

void TProxy::RequestEnd(int signal) {
    ended_ = true;
    if (!endSignal_) endSignal_ = signal;
    if (!child_ || child_->state() == QProcess::NotRunning) return;
    // The program waited for ends its own way (VelmoraV6 keeps what it
    // committed and names the new book only when whole); one that does not
    // end in time is killed.
    ::kill(pid_t(child_->processId()), signal);
    QTimer::singleShot(kProxyChildEndingMs, child_, [process = child_] {
        if (process->state() != QProcess::NotRunning) process->kill();
    });
}

bool TProxy::MigrationCanRun(int& status) {
    // The migration starts VelmoraV6, which hands over to a running copy of
    // either edition and ends: the road would stop half done.
    if (OtherCopyRuns && OtherCopyRuns()) {
        Refuse(TranslateText(QStringLiteral("Velmora is already running in this session (VelmoraV5 or VelmoraV6). "
                                            "Close VelmoraV5 first (and VelmoraV6, if it runs), then start "
                                            "VelmoraProxy again: the migration starts VelmoraV6 on the new address "
                                            "book, and only one copy of Velmora runs at a time.\n\nNothing was "
                                            "changed: main.ini still names the old address book.")));
        status = ProxyOtherCopyRuns;
        return false;
    }
    // The export goes to the working directory, the copy beside the book,
    // and main.ini names it: each must be written.
    QStringList refused;
    const QString bookFolder = QFileInfo(DatabasePath).absolutePath();
    for (const QString& folder : {WorkingDir, bookFolder})
        if (!WritableFolder(folder) && !refused.contains(QuotedValue(folder))) refused << QuotedValue(folder);
    if (!Writable(SettingsFile)) refused << QuotedValue(SettingsFile);
    if (refused.isEmpty()) {
        // Two launchers in one folder would write main.ini in turns.
        migrationLock_ = std::make_unique<QLockFile>(WorkingDir + QStringLiteral("/.velmora-proxy.lock"));
        migrationLock_->setStaleLockTime(0);   // a launcher that died holds nothing
        if (migrationLock_->tryLock(0)) return true;
        migrationLock_.reset();
        Refuse(TranslateText(QStringLiteral("Another VelmoraProxy is migrating the address book of this folder. Wait "
                                            "until it is done; VelmoraProxy then starts the new address book.\n\n"
                                            "Nothing was changed by this one.")));
        status = ProxyOtherCopyRuns;
        return false;
    }
    Refuse(TranslateText(QStringLiteral("The address book cannot be migrated here: %1 cannot be written. The "
                                        "migration writes the exported contacts into the working directory, the new "
                                        "address book beside the old one, and its name into main.ini. Copy the "
                                        "working directory where you can write, or make it writable, and start "
                                        "VelmoraProxy there.\n\nNothing was changed: main.ini still names the old "
                                        "address book."))
               .arg(refused.join(QStringLiteral(", "))));
    status = ProxyNotWritable;
    return false;
}

QString TProxy::MigrationNotes(bool again, bool inPlace) const {
    QString notes;
    if (again)
        notes += QStringLiteral("\n\n") +
                 TranslateText(QStringLiteral("An earlier migration of this address book was cut off before all its "
                                              "contacts were read into %1. It is done again from the start, from the "
                                              "old address book, which is whole, and %1 is replaced."))
                     .arg(QuotedValue(NewDatabase));
    if (inPlace)
        notes += QStringLiteral("\n\n") +
                 TranslateText(QStringLiteral("No copy of the address book could be made beside it, so VelmoraV5 "
                                              "exports the book itself: as whenever it opens a book, it first brings "
                                              "a book of an older release up to its own last layout, in place."));
    return notes;
}

bool TProxy::MakeCheckCopy() {
    RemoveCheckCopy();
    const QFileInfo book(DatabasePath);
    if (IsServerBook() || !book.isFile()) return false;
    RemoveLeftCheckCopies(book.absolutePath());
    // Beside the book, where the migration writes anyway (a temporary folder
    // may be too small), under a name that tells the run it belongs to.
    auto folder = std::make_unique<QTemporaryDir>(
        book.absolutePath() + QStringLiteral("/.velmora-check-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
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
    exportStatus_ = ProxyExportFailed;
    QStringList arguments{QStringLiteral("exportall"), file};
    // The export reads the copy the check was made on.
    if (!checkCopy_.isEmpty()) arguments << QStringLiteral("changedb") << checkCopy_;
    const bool ran = StartAndWait(Program("VelmoraV5"), arguments, exitCode, crashed);
    if (ended_) {
        // Asked to end with the launcher: what it wrote is no export.
        QFile::remove(file + QStringLiteral(".part"));
        if (QFileInfo(file).lastModified() >= started) QFile::remove(file);
        Say(QStringLiteral("ended before the export was done; main.ini still names the old address book"));
        return false;
    }
    if (ran && !crashed && exitCode == kExportCancelledExit) {
        exportStatus_ = ProxyExportCancelled;
        Refuse(TranslateText(QStringLiteral("The export was cancelled in the window of VelmoraV5, so the address "
                                            "book is not migrated.\nNothing was changed: main.ini still names the "
                                            "old address book.")));
        return false;
    }
    if (!ran)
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
    if (QFileInfo::exists(target) && !replaceOwnCopy_ &&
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
    // One rename over an older copy: the name never stands without a whole book.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(TranslateText(QStringLiteral("The copy could not be named %1.")).arg(QuotedValue(target)));
    return true;
}

// main.ini learns the copy as the migration's target; Database keeps naming
// the old book until VelmoraV6 has read every contact in (MigrationTarget.h).
bool TProxy::PointSettingsToNewDatabase() {
    ReadConnectionSettings();
    try {
        WriteMigrationTarget(SettingsFile, NewDatabase);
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
    // VelmoraV6 ended with the launcher: it named the new book only if its import was whole.
    if (ended_) return ReadMigrationTarget(SettingsFile).isEmpty() ? ProxyDone : ProxyEnded;
    if (crashed || exitCode != 0) {
        Say(QStringLiteral("VelmoraV6 ended with the exit code %1").arg(crashed ? -1 : exitCode));
        return ProxyImportFailed;
    }
    // VelmoraV6 names the new book Database once the import is whole.
    if (!ReadMigrationTarget(SettingsFile).isEmpty()) {
        Say(QStringLiteral("the migration was not finished; main.ini still names the old address book"));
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
    // Waiting in a loop of its own keeps the launcher's messages answerable,
    // and a termination request reaches the program (RequestEnd).
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    child_ = &process;
    const auto waited = qScopeGuard([this] { child_ = nullptr; });
    if (ended_) RequestEnd(endSignal_);
    if (process.state() != QProcess::NotRunning) loop.exec();
    crashed = process.exitStatus() == QProcess::CrashExit;
    exitCode = process.exitCode();
    return true;
}

void TProxy::Refuse(const QString& text) {
    Say(text);
    ShowMessageDlg(text, TMsgDlgType::mtWarning, mbOK);
}
