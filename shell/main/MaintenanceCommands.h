#pragma once
// The main window's commands on the address book as a whole: Backup and
// Restore through Firebird's gbak, and the switch between the live and the
// demo address book. Each closes the other windows and connects the data
// module again, so that the preferences and the layout of the database open
// afterwards are in force. A book of the other edition's layout is refused
// in plain words: the demo switch then goes back to the book it left, and a
// restore that brought one puts the old file back.
//
// Backup and restore ask for their file first (cancelled, nothing changes),
// then ask the open editors, as the demo switch does. After a backup, or a
// restore that did not replace the book, the windows come back as they were
// (the same windows in the same places, the quick view and the photo viewer
// when they were open); after a restore the book's own layout opens. The
// editors show the contacts they showed while the book still holds them
// (those it no longer holds stay closed).
//
// Backup and restore work on local database files only (a server database is
// refused): the embedded engine opens them without a password, so none is
// handed to gbak. gbak runs with no input (a question for its next volume
// ends it) behind a wait window whose Cancel ends it. A backup is written
// under a name of its own (".writing", locked while gbak writes it) and gets
// the chosen name only when gbak succeeded; one that a killed backup left is
// removed by the next backup into that folder and, in the book's backup
// folder, by the next start. A restore goes into a copy in a folder of the
// user's alone beside the database (".restoring", which the next restore or
// start removes when a killed one left it); only a complete, openable result
// takes the database's place, and the old file stays until the reconnection
// succeeded. Backups and restored books are the user's alone (0600).
//
//   auto* commands = new TMaintenanceCommands(main);   // owned by the main window
//   commands->SetConnection(&dm, [&dm] { dm.LoadCachedLists(); });

#include "main/IntfMainWindow.h"

#include <QObject>
#include <QStringList>

#include <functional>

class TDataModAbstract;
class TStationSettings;

// The folder a book's backups go to unless the user picks another: the
// working directory, where the backup dialog opens. The start removes what
// killed backups left there (RemoveLeftBackupWritings).
QString BackupFolder(const TStationSettings& Settings);

// gbak's arguments for a backup of Database into BackupFile, and for a
// restore of BackupFile into the new file Target (never an existing one).
QStringList GbakBackupArguments(const QString& User, const QString& Database, const QString& BackupFile);
QStringList GbakRestoreArguments(const QString& User, const QString& BackupFile, const QString& Target);

class TMaintenanceCommands : public QObject {
    Q_OBJECT
public:
    explicit TMaintenanceCommands(IMainWindow& Main);

    // The data module's connection and how it reloads what it caches of a
    // book; unset, the commands do nothing.
    void SetConnection(TDataModAbstract* Connection, std::function<void()> LoadCachedLists) {
        this->Connection = Connection;
        this->LoadCachedLists = std::move(LoadCachedLists);
    }

    // The login the demo book is opened with (user, password); unset: the
    // settings' login, as for the live book.
    void SetDemoLogin(std::function<void(QString& User, QString& Password)> Login) { DemoLogin = std::move(Login); }
    // Whether a book just connected is one this edition reads (false after
    // saying so); such a book is left at once. Unset: every book is read.
    void SetLayoutCheck(std::function<bool()> Check) { BookOfThisLayout = std::move(Check); }

    void BackupExecute();
    void RestoreExecute();
    void LoadDemoExecute();

private:
    // The database file open now: the live or the demo one.
    QString CurrentDatabasePath() const;
    // True when backup and restore can run here (a local database, gbak installed).
    bool CanRunGbak();
    // Saves the profiles, disconnects and closes the other windows.
    void LeaveDatabase();
    // The windows on the screen: the layout text of the main window's
    // children and whether the quick view and the photo viewer are open.
    struct TArrangement {
        QString Layout;
        bool QuickView = false;
        bool PhotoViewer = false;
    };
    TArrangement CurrentArrangement() const;
    void ReopenViewers(const TArrangement& Arrangement);
    enum class TReconnect { Connected, Failed, OtherLayout };
    // Connects the data module to Database again and reloads what belongs to
    // the database, the editors of its layout showing the contacts of Shown;
    // with the message, Failed when that fails and OtherLayout (disconnected
    // again) for a book of the other edition's layout. The layout is the
    // Arrangement when one is given (the windows as they were before), else
    // the one the book's Layout preference names.
    TReconnect ConnectTo(const QString& Database, const TEditorContacts& Shown = {},
                         const TArrangement* Arrangement = nullptr);
    // Before backup and restore: the editors are left (their changes saved
    // while the book is open, or given up as the user answers); false when
    // one stays. What they show is kept for the reconnection.
    bool LeaveEditors(TEditorContacts& Shown);
    // Between the live and the demo book, with the command's caption.
    void SwitchLiveData();
    void SetDemoCaption(bool LiveData);

    IMainWindow& Main;
    TDataModAbstract* Connection = nullptr;
    std::function<void()> LoadCachedLists;
    std::function<void(QString& User, QString& Password)> DemoLogin;
    std::function<bool()> BookOfThisLayout;
};
