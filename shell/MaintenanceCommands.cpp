/*
 * Runs the backup, restore and demo-data commands of the main window. Backup and restore detach
 * the program from the database, let the external gbak tool work on the file, and then go through
 * ConnectTo, which reopens the database and rebuilds the windows. A restore never writes over the
 * current file: it builds and tests a new file beside it and swaps the two by renaming. GDm and
 * StationSettings are shared with the rest of the program, and the commands return at once when
 * either is null.
 */
#include "MaintenanceCommands.h"

#include "BusyCursor.h"
#include "FormMain.h"
#include "Launcher.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/DmG.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kBackupFilter = "Backup File|*.fbbak";
const char* const kBackupExt = "fbbak";

// Missing settings and an empty user name both lead to the default user, so gbak and the test
// connection get the same login name.
QString LoginUser() {
    const QString user = StationSettings ? StationSettings->User : QString();
    return user.isEmpty() ? DefaultUserName() : user;
}

// A file beside Path, named Path + Suffix (and a number when that is taken).
QString FreeSibling(const QString& Path, const QString& Suffix) {
    QString candidate = Path + Suffix;
    // Numbering starts at 2: for "book.fdb" and ".old" the names tried are "book.fdb.old",
    // "book.fdb.old2", "book.fdb.old3", until one is free.
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = Path + Suffix + QString::number(n);
    return candidate;
}

// What gbak said, for the user (its messages name files, never the password).
QString GbakReport(const TProcessResult& result) {
    // The sources are tried from the most to the least telling: error output, then normal output,
    // then the bare exit code. A process that never started has none of them, hence the separate
    // text.
    if (!result.Started) return QStringLiteral("gbak could not be started.");
    QString text = QString::fromLocal8Bit(result.ErrorOutput).trimmed();
    const QString output = QString::fromLocal8Bit(result.Output).trimmed();
    if (text.isEmpty()) text = output;
    if (text.isEmpty()) text = QStringLiteral("gbak ended with exit code %1.").arg(result.ExitCode);
    return BoundedMessage(text);
}

// Blocks until gbak ends, with the busy cursor shown for that time. The program is looked up in
// PATH; both commands ask GbakExists before they get here.
TProcessResult RunGbak(const QStringList& arguments) {
    TBusyCursor busy;
    return Launcher().StartAndWait(QStandardPaths::findExecutable(QStringLiteral("gbak")), arguments);
}

// A restored file must open and hold the address book's tables.
bool OpensAsAddressBook(const QString& File, QString& Error) {
    // A connection of its own keeps the test apart from GDm, which the program is about to use
    // again.
    TDataModAbstract probe;
    probe.SetDatabase(File);
    probe.SetUser(LoginUser());
    probe.OnError = [&Error](const QString& text) { Error = text; };
    if (!probe.Connect()) return false;
    try {
        // Connecting alone would also accept a database without the address book's tables; the
        // query throws when People is missing.
        probe.OpenRead(QStringLiteral("select count(*) from People"));
    } catch (const Exception& e) {
        Error = ExceptionReport(e);
        probe.Disconnect();
        return false;
    }
    // The file has to be released on every way out, since the caller next renames or deletes it.
    probe.Disconnect();
    return true;
}

// Restores Backup into a new file beside Database, then puts that file in
// Database's place; OldCopy receives the file the database was moved to.
// False, with Error, when anything failed: Database is then untouched.
bool RestoreBeside(const QString& Backup, const QString& Database, QString& OldCopy, QString& Error) {
    // Restoring beside the database keeps both files in one folder, so the later swap is a plain
    // rename. A failure up to the swap costs no more than this extra file, which is removed.
    const QString target = FreeSibling(Database, QStringLiteral(".restoring"));
    const TProcessResult result = RunGbak(GbakRestoreArguments(LoginUser(), Backup, target));
    if (!result.Succeeded()) {
        QFile::remove(target);
        Error = GbakReport(result);
        return false;
    }
    if (!OpensAsAddressBook(target, Error)) {
        QFile::remove(target);
        return false;
    }
    OldCopy = FreeSibling(Database, QStringLiteral(".old"));
    // QFile::rename does not overwrite an existing file, so the database has to be moved away
    // before the restored file can take its name. When there is no database file, nothing is moved
    // and OldCopy names a file that does not exist.
    if (QFileInfo::exists(Database) && !QFile::rename(Database, OldCopy)) {
        QFile::remove(target);
        Error = QStringLiteral("The database file could not be moved aside.");
        OldCopy.clear();
        return false;
    }
    if (!QFile::rename(target, Database)) {
        // Undoes the first rename. OldCopy is then cleared, because RestoreExecute takes a filled
        // name as the sign that the files were swapped.
        QFile::rename(OldCopy, Database);
        QFile::remove(target);
        Error = QStringLiteral("The restored file could not take the database's place.");
        OldCopy.clear();
        return false;
    }
    return true;
}

} // namespace

// For gbak, -b means backup, with the source database before the backup file. The password is not
// among the arguments.
QStringList GbakBackupArguments(const QString& User, const QString& Database, const QString& BackupFile) {
    return {QStringLiteral("-b"), QStringLiteral("-user"), User, Database, BackupFile};
}

// The order is reversed here: backup file first, then the database to create. With -c gbak refuses
// a target that exists, which is why RestoreBeside passes a free name.
QStringList GbakRestoreArguments(const QString& User, const QString& BackupFile, const QString& Target) {
    return {QStringLiteral("-c"), QStringLiteral("-user"), User, BackupFile, Target};
}

// Main is the parent object and owns this one. The three actions must already be direct children
// of Main under these object names, because the result of findChild is used straight away. Each is
// enabled here, and its handler runs inside RunGuarded.
TMaintenanceCommands::TMaintenanceCommands(TFmMain& Main) : QObject(&Main), Main(Main) {
    auto on = [this, &Main](const char* name, void (TMaintenanceCommands::*fn)()) {
        auto* command = Main.findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        command->setEnabled(true);
        connect(command, &QAction::triggered, this,
                [this, command, fn] { this->Main.RunGuarded(command, [this, fn] { (this->*fn)(); }); });
    };
    on("A_Backup", &TMaintenanceCommands::BackupExecute);
    on("A_Restore", &TMaintenanceCommands::RestoreExecute);
    on("A_LoadDemo", &TMaintenanceCommands::LoadDemoExecute);
}

// Follows IsLiveData, so a caller that switches between live and demo data must change the flag
// first. Empty without settings.
QString TMaintenanceCommands::CurrentDatabasePath() const {
    if (!StationSettings) return {};
    return Main.IsLiveData ? StationSettings->GetDatabasePath() : StationSettings->GetDemoDatabasePath();
}

// Tells the user why when the answer is false. Callers ask before LeaveDatabase, so a refusal
// leaves connection and windows as they were.
bool TMaintenanceCommands::CanRunGbak() {
    if (Main.IsServerDatabase()) {
        ShowMessageDlg(TranslateText(QStringLiteral(
                           "The database is accessed through database server on the server machine. You need to go "
                           "to the server machine to do backup or restore. Please read the manual for details.")),
                       TMsgDlgType::mtInformation, mbOK);
        return false;
    }
    return true;
}

// Whoever calls this must finish with ConnectTo, even when the user cancels the file dialog;
// otherwise the program stays without database and windows.
void TMaintenanceCommands::LeaveDatabase() {
    Main.SaveProfilesAndDisconnect();
    QCoreApplication::processEvents();
    Main.CloseOtherForms();
}

void TMaintenanceCommands::BackupExecute() {
    if (!GDm || !StationSettings || !CanRunGbak() || !Main.GbakExists()) return;
    const QString database = CurrentDatabasePath();
    LeaveDatabase();
    const QString file = Main.ChooseSaveFile(QString::fromLatin1(kBackupExt), QString::fromLatin1(kBackupFilter), QString());
    // Canonical paths resolve links and "..", so the database is recognised under another spelling
    // too. A backup file that does not exist yet has an empty canonical path, which differs from
    // that of an existing database.
    if (!file.isEmpty() && QFileInfo(file).canonicalFilePath() == QFileInfo(database).canonicalFilePath()) {
        ShowMessageDlg(TranslateText(QStringLiteral("The backup file can not be the database itself.")),
                       TMsgDlgType::mtWarning, mbOK);
    } else if (!file.isEmpty()) {
        const TProcessResult result = RunGbak(GbakBackupArguments(LoginUser(), database, file));
        if (!result.Succeeded()) {
            // A half-written backup must not pass for one.
            QFile::remove(file);
            ShowMessageDlg(TranslateText(QStringLiteral("The backup failed.")) + u'\n' + GbakReport(result),
                           TMsgDlgType::mtWarning, mbOK);
        }
    }
    // Reached after success, failure and cancelling alike, because LeaveDatabase has already
    // detached the program.
    ConnectTo(database);
}

void TMaintenanceCommands::RestoreExecute() {
    if (!GDm || !StationSettings || !CanRunGbak()) return;
    if (ShowMessageDlg(TranslateText(QStringLiteral(
                           "This action will replace current address book with a backup copy. To proceed, please "
                           "press Yes.")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!Main.GbakExists()) return;
    const QString database = CurrentDatabasePath();
    LeaveDatabase();
    const QString file =
        Main.ChooseOpenFileHere(QString::fromLatin1(kBackupExt), QString::fromLatin1(kBackupFilter));
    // Stays empty when the user cancels or the restore fails; then there is no swap to confirm or
    // undo below.
    QString oldCopy;
    if (!file.isEmpty()) {
        QString error;
        if (!RestoreBeside(file, database, oldCopy, error))
            ShowMessageDlg(TranslateText(QStringLiteral("The backup could not be restored. The address book is "
                                                        "unchanged.")) +
                               u'\n' + error,
                           TMsgDlgType::mtWarning, mbOK);
    }
    // The old database is deleted only once the program itself has opened the restored one. Until
    // then it is the way back.
    if (ConnectTo(database)) {
        if (!oldCopy.isEmpty()) QFile::remove(oldCopy);
        return;
    }
    // The restored file does not open in the program: the old one comes back.
    if (!oldCopy.isEmpty()) {
        // The restored file must go first, since the rename back would fail while the name is
        // taken.
        QFile::remove(database);
        if (QFile::rename(oldCopy, database)) ConnectTo(database);
    }
}

void TMaintenanceCommands::LoadDemoExecute() {
    // Editors are asked before the disconnect, so a refusal changes nothing.
    if (!GDm || !StationSettings || !Main.CanLeaveAllEditors()) return;
    GDm->Disconnect();
    // CurrentDatabasePath reads this flag, so it is flipped before the path is fetched.
    Main.IsLiveData = !Main.IsLiveData;
    SetDemoCaption(Main.IsLiveData);
    ConnectTo(CurrentDatabasePath());
}

// The caption names what the next click does, not the present state: with live data open it offers
// the demo data.
void TMaintenanceCommands::SetDemoCaption(bool LiveData) {
    auto* command = Main.findChild<QAction*>(QStringLiteral("A_LoadDemo"), Qt::FindDirectChildrenOnly);
    command->setText(TranslateText(LiveData ? QStringLiteral("Load Demo Data") : QStringLiteral("Load Live Data")));
    command->setToolTip(TranslateText(LiveData ? QStringLiteral("Load demo data for learning how to use Velmora")
                                               : QStringLiteral("Switch back to live data")));
    command->setStatusTip(command->toolTip());
}

// Opens Database with the login from the settings and rebuilds what depends on it: cached lists,
// preferences, windows and the layouts menu. Callers have checked GDm and StationSettings. Windows
// are closed before the attempt, so after a false result none of the previous ones is left open by
// this method.
bool TMaintenanceCommands::ConnectTo(const QString& Database) {
    if (GDm->Connected()) GDm->Disconnect();
    GDm->SetHostName(StationSettings->HostName);
    GDm->SetUser(StationSettings->User);
    GDm->SetPassword(StationSettings->Password);
    GDm->SetDatabase(Database);
    Main.CloseOtherForms();
    if (!GDm->Reconnect()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Can not connect to database.")), TMsgDlgType::mtInformation,
                       mbOK);
        return false;
    }
    GDm->LoadCachedLists();
    Main.ReloadPreferences();
    const QString layout = StationSettings->Layout;
    // When the saved layout can not be loaded, the people list is shown instead, provided its
    // class is registered.
    if (!Main.LoadLayout(layout) && Main.FormFactory() && Main.FormFactory()->IsFormAvailable(QStringLiteral("TFmNav")))
        Main.FormFactory()->ShowPeopleList(0);
    Main.FillLayoutsMenu();
    return true;
}
