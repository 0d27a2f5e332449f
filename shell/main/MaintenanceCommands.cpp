#include "main/MaintenanceCommands.h"

#include "main/IntfMainWindow.h"
#include "main/LayoutCommands.h"
#include "launch/Launcher.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "data/MaintenanceStore.h"
#include "db/DataAbstract.h"
#include "db/DatabaseFile.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace {

const char* const kBackupFilter = "Backup File|*.fbbak";
const char* const kBackupExt = "fbbak";

QString LoginUser() {
    const QString user = StationSettings ? StationSettings->User : QString();
    return user.isEmpty() ? DefaultUserName() : user;
}

// A file beside Path, named Path + Suffix (and a number when that is taken).
QString FreeSibling(const QString& Path, const QString& Suffix) {
    QString candidate = Path + Suffix;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = Path + Suffix + QString::number(n);
    return candidate;
}

// The messages of gbak's own in what it wrote: its error lines when it has
// any, else the end of what it said, else how it ended. They name files,
// never the password.
QString GbakReport(const TProcessResult& result) {
    if (!result.Started) return QStringLiteral("gbak could not be started.");
    QStringList errors, said;
    for (const QByteArray& stream : {result.ErrorOutput, result.Output})
        for (const QByteArray& line : stream.split('\n')) {
            const QString text = QString::fromLocal8Bit(line).trimmed();
            if (text.isEmpty()) continue;
            said << text;
            if (text.contains(QStringLiteral("ERROR"))) errors << text;
        }
    QString text = errors.isEmpty() ? said.mid(qMax(0, said.size() - 3)).join(u'\n') : errors.join(u'\n');
    if (result.Crashed)
        text = QStringLiteral("gbak was ended by a signal (a file size limit or a crash).") +
               (text.isEmpty() ? QString() : u'\n' + text);
    if (text.isEmpty()) text = QStringLiteral("gbak ended with exit code %1.").arg(result.ExitCode);
    return BoundedMessage(text);
}

// A file name as a message quotes it.
QString Shown(const QString& path) { return QuotedValue(QDir::toNativeSeparators(path)); }

TProcessResult RunGbak(const QStringList& arguments, const QString& progressText) {
    return Launcher().RunWithProgress(QStandardPaths::findExecutable(QStringLiteral("gbak")), arguments,
                                      progressText);
}

// Replaces Target with Source in one step (Target may exist).
bool ReplaceFile(const QString& Source, const QString& Target) {
    return ::rename(QFile::encodeName(Source).constData(), QFile::encodeName(Target).constData()) == 0;
}

enum class TRestoreEnd { Restored, Cancelled, Failed };

// Restores Backup into a copy beside Database, then puts that copy in
// Database's place in one step; OldCopy receives a link to the file the
// database was. Anything else leaves Database untouched (Error says why).
TRestoreEnd RestoreBeside(const QString& Backup, const QString& Database, QString& OldCopy, QString& Error) {
    // What a restore that was killed left goes first; the copy is made in a
    // folder of the user's alone.
    if (!MakeRestoringFolder(Database)) {
        Error = QStringLiteral("The folder %1 for the restored copy could not be made.").arg(Shown(RestoringFolder(Database)));
        return TRestoreEnd::Failed;
    }
    const QString target = RestoringCopyPath(Database);
    const TProcessResult result =
        RunGbak(GbakRestoreArguments(LoginUser(), Backup, target),
                TranslateText(QStringLiteral("Restoring the address book from %1 ...")).arg(Shown(Backup)));
    if (!result.Succeeded()) {
        RemoveLeftRestoreCopy(Database);
        Error = GbakReport(result);
        return result.Cancelled ? TRestoreEnd::Cancelled : TRestoreEnd::Failed;
    }
    if (!OpensAsAddressBook(target, LoginUser(), Error)) {
        RemoveLeftRestoreCopy(Database);
        return TRestoreEnd::Failed;
    }
    MakeFilePrivate(target);
    OldCopy = FreeSibling(Database, QStringLiteral(".old"));
    const QByteArray database = QFile::encodeName(Database);
    if (QFileInfo::exists(Database) && ::link(database.constData(), QFile::encodeName(OldCopy).constData()) != 0 &&
        !QFile::rename(Database, OldCopy)) {
        RemoveLeftRestoreCopy(Database);
        Error = QStringLiteral("The database file could not be moved aside.");
        OldCopy.clear();
        return TRestoreEnd::Failed;
    }
    if (!ReplaceFile(target, Database)) {
        if (!QFileInfo::exists(Database)) QFile::rename(OldCopy, Database);
        else QFile::remove(OldCopy);
        RemoveLeftRestoreCopy(Database);
        Error = QStringLiteral("The restored file could not take the database's place.");
        OldCopy.clear();
        return TRestoreEnd::Failed;
    }
    RemoveLeftRestoreCopy(Database);
    return TRestoreEnd::Restored;
}

void BackupFailed(const QString& Why) {
    ShowMessageDlg(TranslateText(QStringLiteral("The backup failed.")) + u'\n' + Why, TMsgDlgType::mtWarning, mbOK);
}

// gbak writes under a name of its own; only a finished backup gets the
// chosen name, so a failed or killed one never looks whole. What killed
// backups left in the folder goes first.
void WriteBackup(const QString& Database, const QString& File) {
    RemoveLeftBackupWritings(QFileInfo(File).absolutePath());
    const TBackupWriting writing(File);
    const QString cannotWrite = QStringLiteral("The backup file %1 could not be written.").arg(Shown(File));
    if (writing.Path().isEmpty()) return BackupFailed(cannotWrite);
    const TProcessResult result =
        RunGbak(GbakBackupArguments(LoginUser(), Database, writing.Path()),
                TranslateText(QStringLiteral("Backing up the address book to %1 ...")).arg(Shown(File)));
    if (!result.Succeeded()) {
        QFile::remove(writing.Path());
        if (result.Cancelled)
            ShowMessageDlg(TranslateText(QStringLiteral("The backup was cancelled. No backup file was written.")),
                           TMsgDlgType::mtInformation, mbOK);
        else
            BackupFailed(GbakReport(result));
    } else if (!MakeFilePrivate(writing.Path()) || !ReplaceFile(writing.Path(), File)) {
        QFile::remove(writing.Path());
        BackupFailed(cannotWrite);
    }
}

QString NotRestoredText() {
    return TranslateText(QStringLiteral("The backup could not be restored. The address book is unchanged."));
}

} // namespace

QString BackupFolder(const TStationSettings& Settings) { return Settings.WorkingDir; }

// -v: gbak names each step, which the wait shows as its progress.
QStringList GbakBackupArguments(const QString& User, const QString& Database, const QString& BackupFile) {
    return {QStringLiteral("-b"), QStringLiteral("-user"), User, QStringLiteral("-v"), Database, BackupFile};
}

QStringList GbakRestoreArguments(const QString& User, const QString& BackupFile, const QString& Target) {
    return {QStringLiteral("-c"), QStringLiteral("-user"), User, QStringLiteral("-v"), BackupFile, Target};
}

TMaintenanceCommands::TMaintenanceCommands(IMainWindow& Main) : QObject(&Main.Window()), Main(Main) {
    auto on = [this, &Main](const char* name, void (TMaintenanceCommands::*fn)()) {
        auto* command = Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        command->setEnabled(true);
        connect(command, &QAction::triggered, this,
                [this, command, fn] { this->Main.RunGuarded(command, [this, fn] { (this->*fn)(); }); });
    };
    on("A_Backup", &TMaintenanceCommands::BackupExecute);
    on("A_Restore", &TMaintenanceCommands::RestoreExecute);
    on("A_LoadDemo", &TMaintenanceCommands::LoadDemoExecute);
}

QString TMaintenanceCommands::CurrentDatabasePath() const {
    if (!StationSettings) return {};
    return Main.IsLiveData ? StationSettings->GetDatabasePath() : StationSettings->GetDemoDatabasePath();
}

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

void TMaintenanceCommands::LeaveDatabase() {
    Main.SaveProfilesAndDisconnect();
    QCoreApplication::processEvents();
    Main.CloseOtherForms();
}

bool TMaintenanceCommands::LeaveEditors(TEditorContacts& Shown) {
    if (!Main.CanLeaveAllEditors()) return false;
    Shown = ShownEditorContacts(Main.FormFactory());
    return true;
}

TMaintenanceCommands::TArrangement TMaintenanceCommands::CurrentArrangement() const {
    TArrangement arrangement;
    arrangement.Layout = Main.CurrentLayoutText();
    if (auto* forms = dynamic_cast<IEditorForms*>(Main.FormFactory())) {
        arrangement.QuickView = forms->IsQuickViewOpen();
        arrangement.PhotoViewer = forms->IsImageViewerOpen();
    }
    return arrangement;
}

void TMaintenanceCommands::BackupExecute() {
    if (!Connection || !StationSettings || !CanRunGbak() || !Main.GbakExists()) return;
    const QString database = CurrentDatabasePath();
    // The file first: a backup not made leaves the windows as they are.
    const QString file = Main.ChooseSaveFile(QString::fromLatin1(kBackupExt), QString::fromLatin1(kBackupFilter),
                                             BackupFolder(*StationSettings));
    if (file.isEmpty()) return;
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(database).canonicalFilePath()) {
        ShowMessageDlg(TranslateText(QStringLiteral("The backup file can not be the database itself.")),
                       TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TEditorContacts shown;
    if (!LeaveEditors(shown)) return;
    // The book stays the same: its windows come back as they are now.
    const TArrangement arrangement = CurrentArrangement();
    LeaveDatabase();
    WriteBackup(database, file);
    ConnectTo(database, shown, &arrangement);
}

void TMaintenanceCommands::RestoreExecute() {
    if (!Connection || !StationSettings || !CanRunGbak()) return;
    if (ShowMessageDlg(TranslateText(QStringLiteral(
                           "This action will replace current address book with a backup copy. To proceed, please "
                           "press Yes.")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!Main.GbakExists()) return;
    // The file first: a restore not made leaves the windows as they are.
    const QString file =
        Main.ChooseOpenFileHere(QString::fromLatin1(kBackupExt), QString::fromLatin1(kBackupFilter));
    if (file.isEmpty()) return;
    TEditorContacts shown;
    if (!LeaveEditors(shown)) return;
    const QString database = CurrentDatabasePath();
    const TArrangement arrangement = CurrentArrangement();
    LeaveDatabase();
    QString oldCopy, error;
    const TRestoreEnd end = RestoreBeside(file, database, oldCopy, error);
    switch (end) {
    case TRestoreEnd::Restored:
        break;
    case TRestoreEnd::Cancelled:
        ShowMessageDlg(TranslateText(QStringLiteral("The restore was cancelled. The address book is unchanged.")),
                       TMsgDlgType::mtInformation, mbOK);
        break;
    case TRestoreEnd::Failed:
        ShowMessageDlg(NotRestoredText() + u'\n' + error, TMsgDlgType::mtWarning, mbOK);
        break;
    }
    // A restored book shows its own layout; the book as it was, its windows as they were.
    const TReconnect restored = ConnectTo(database, shown, end == TRestoreEnd::Restored ? nullptr : &arrangement);
    if (restored == TReconnect::Connected) {
        if (!oldCopy.isEmpty()) QFile::remove(oldCopy);
        return;
    }
    // The restored file does not open in the program: the old one comes back.
    if (oldCopy.isEmpty() || !ReplaceFile(oldCopy, database) ||
        ConnectTo(database, shown, &arrangement) != TReconnect::Connected)
        return;
    if (restored == TReconnect::OtherLayout) ShowMessageDlg(NotRestoredText(), TMsgDlgType::mtWarning, mbOK);
}

void TMaintenanceCommands::LoadDemoExecute() {
    if (!Connection || !StationSettings || !Main.CanLeaveAllEditors()) return;
    const bool wasConnected = Connection->Connected();
    Connection->Disconnect();
    SwitchLiveData();
    if (ConnectTo(CurrentDatabasePath()) != TReconnect::OtherLayout || !wasConnected) return;
    // A book this edition does not read: the one that was open stays open.
    SwitchLiveData();
    ConnectTo(CurrentDatabasePath());
}

void TMaintenanceCommands::ReopenViewers(const TArrangement& Arrangement) {
    auto* forms = dynamic_cast<IEditorForms*>(Main.FormFactory());
    if (!forms) return;
    const auto open = [this](const char* name) {
        auto* command = Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (command && command->isEnabled()) command->trigger();
    };
    // The layout opens them by the preferences; the ones that were open come back too.
    if (Arrangement.QuickView && !forms->IsQuickViewOpen()) open("A_QuickView");
    if (Arrangement.PhotoViewer && !forms->IsImageViewerOpen()) open("A_ImageViewer");
}

void TMaintenanceCommands::SwitchLiveData() {
    Main.IsLiveData = !Main.IsLiveData;
    SetDemoCaption(Main.IsLiveData);
}

void TMaintenanceCommands::SetDemoCaption(bool LiveData) {
    auto* command = Main.Window().findChild<QAction*>(QStringLiteral("A_LoadDemo"), Qt::FindDirectChildrenOnly);
    command->setText(TranslateText(LiveData ? QStringLiteral("Load Demo Data") : QStringLiteral("Load Live Data")));
    command->setToolTip(TranslateText(LiveData ? QStringLiteral("Load demo data for learning how to use Velmora")
                                               : QStringLiteral("Switch back to live data")));
    command->setStatusTip(command->toolTip());
}

TMaintenanceCommands::TReconnect TMaintenanceCommands::ConnectTo(const QString& Database, const TEditorContacts& Shown,
                                                                  const TArrangement* Arrangement) {
    if (Connection->Connected()) Connection->Disconnect();
    Connection->SetHostName(StationSettings->HostName);
    QString user = StationSettings->User, password = StationSettings->Password;
    if (!Main.IsLiveData && DemoLogin) DemoLogin(user, password);
    Connection->SetUser(user);
    Connection->SetPassword(password);
    Connection->SetDatabase(Database);
    Main.CloseOtherForms();
    if (!Connection->Reconnect()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Can not connect to database.")), TMsgDlgType::mtInformation,
                       mbOK);
        return TReconnect::Failed;
    }
    // Nothing of this edition reads or upgrades a book of the other layout.
    if (BookOfThisLayout && !BookOfThisLayout()) {
        Connection->Disconnect();
        return TReconnect::OtherLayout;
    }
    if (LoadCachedLists) LoadCachedLists();
    Main.ReloadPreferences();
    const QString layout = StationSettings->Layout;
    const bool placed = Arrangement ? Main.LoadLayoutText(Arrangement->Layout, Shown) : Main.LoadLayout(layout, Shown);
    if (!placed && Main.FormFactory() && Main.FormFactory()->IsFormAvailable(QStringLiteral("TFmNav")))
        Main.FormFactory()->ShowPeopleList(0);
    if (Arrangement) ReopenViewers(*Arrangement);
    Main.FillLayoutsMenu();
    return TReconnect::Connected;
}
