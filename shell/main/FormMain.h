#pragma once
// The main window: an MDI frame with the program's menus, the action button
// and the status bar. Windows it opens come from the form factory; the
// preferences and the start-up work reach it through TMainWindowSeam.
//   TFmMain main(seam);  main.SetFormFactory(&factory);  main.SetDataSources(MainWindowDataOf(dm));  main.show();

#include "forms/FormHelpers.h"
#include "forms/IntfFormFactory.h"
#include "main/ExportCommands.h"
#include "main/IntfMainWindow.h"

#include <QMainWindow>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>

class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QSystemTrayIcon;
class QToolButton;
class IContactConversion;
class IContactLookups;
class IContactSink;
class ILayoutProfiles;
class IAutomationCursor;
class ICategoryTree;
class IContactReports;
class TConvertCommands;
class TDataModAbstract;
class TMaintenanceCommands;
class TProgramCommands;
class TTemplateCommands;
class TLayoutCommands;
class TQuickViewCommands;
class TExportCommands;
class TPrintCommands;
class TXsltRegister;
class TMainAutomation;
struct TMainEdition;
class TActionCommands;
class TEmailListCommands;

// The station settings and per-database preferences the frame reads.
// Colours are the windowing system's values (red in the low byte).
struct TMainSettings {
    int CommandColor = 0xF0F0F0;
    int BkColor = 0xC8D0D4;
    QString Layout = QStringLiteral("People");
    bool EnableDemo = false;
    QString CallerName;
    bool TrayEnabled = false;
    bool CloseToTray = false;
    bool ShowHintBar = true;
    QString PellmarkPath;
    QString DatabaseAlias;
    bool SaveLayoutOnExit = false;
    bool DisableCOM = false;
    QString HostName;
};

// What the frame and its command units read and write of the book: the
// connection and the stores of the edition's data module, handed over by
// the start-up (MainWindowDataOf). Empty: no book is open.
struct TMainWindowData {
    TDataModAbstract* Connection = nullptr;
    // Reloads the lists the data module keeps after a reconnection.
    std::function<void()> LoadCachedLists;
    IContactConversion* Conversion = nullptr;
    IContactLookups* Lookups = nullptr;
    // The print reports' queries; none: printing says that no book is open.
    IContactReports* Reports = nullptr;
    ICategoryTree* Categories = nullptr;
    ILayoutProfiles* Layouts = nullptr;
    IAutomationCursor* Cursor = nullptr;
    IContactSink* ContactSink = nullptr;
    TExportSources Exports;
    // The login of the demo book; unset: the settings' login.
    std::function<void(QString& User, QString& Password)> DemoLogin;
    // False, after telling the user in plain words, when the book just
    // connected is of the other edition's layout; unset: every book is read.
    std::function<bool()> BookOfThisLayout;
};

// What the frame needs from the settings and the start-up. Unset members do
// nothing (Settings then gives the defaults above).
struct TMainWindowSeam {
    // Loads the per-database preferences of the open database.
    std::function<void()> LoadSettings;
    // Stores the per-database preferences into the open database.
    std::function<void()> SaveSettings;
    // The current values; read after LoadSettings and whenever a rule needs one.
    std::function<TMainSettings()> Settings;
    // Asks a contact editor whether it may be left (saving or asking the user);
    // true for any other window. Unset: CanLeaveContactEditor.
    std::function<bool(QWidget* form)> CanLeaveEditor;
    // The start-up work that needs the message loop; runs once, after the first show.
    std::function<void()> AfterShow;
    // Makes a new address book in a working directory of the user's choice
    // (A_CreateAddressBook); the start-up owns the working-directory dialog.
    std::function<void()> CreateAddressBook;
    // Brings the open book to the edition's layout after each connection
    // (the first show and every reconnection); false when a step failed, the
    // book staying usable as far as it got. Unset: nothing to do.
    std::function<bool()> UpgradeDatabase;
    // The edition's commands and menus; unset: the current edition's.
    const TMainEdition* Edition = nullptr;
};

// True when the database text names a server database: a host name is set,
// or the text has the form host:path (its first ":" at the second character
// or later, not followed by "\"; before it a host name, which may name its
// port after a slash, as the connection reads it). "C:\x.fdb",
// "/data/a:b.fdb" and "x.fdb" are local; "C:/x.fdb" is host C's file /x.fdb
// and "10.0.0.7/3051:/srv/book.fdb" the file of the server at that port.
bool IsServerDatabaseName(const QString& database, const QString& hostName);
// The caption: the application title, then "  : " and the alias when one is set.
QString MainCaption(const QString& title, const QString& alias);
// The menu bar's colour: each of the command colour's red, green and blue masked with F3.
QColor MenuBarColor(const QColor& commandColor);
// A contact editor's own answer whether it may be left (it saves a changed
// contact or asks the user); true for any other window.
bool CanLeaveContactEditor(QWidget* form);

class TFmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    explicit TFmMain(TMainWindowSeam seam = {}, QWidget* parent = nullptr);
    ~TFmMain() override;

    void SetFormFactory(IMainForms* factory);
    IMainForms* FormFactory() const override { return FormFactory_; }
    // The book: the window connects and disconnects it and hands its command
    // units the stores they use. An empty one takes them back.
    void SetDataSources(const TMainWindowData& Data);
    void SetMdiMode(bool value);
    QMdiArea* MdiArea() const override { return MdiArea_; }
    QMainWindow& Window() override { return *this; }

    // The handler of failures that reach the event loop.
    void ApplicationException(QObject* sender, const std::exception& e) override;
    // Runs fn and hands a failure to ApplicationException.
    void RunGuarded(QObject* sender, const std::function<void()>& fn) override;

    bool SaveProfilesAndDisconnect() override;
    // Closes the window without asking anything, as a termination request
    // wants: each editor's changes are saved where they can be, and those
    // that cannot are given up and described on standard error, as is any
    // message the close would show; then the preferences are stored and the
    // book is let go. Before each editor's save, Pending hears what would be
    // lost were the program ended during it (empty once nothing is).
    void CloseUnasked(std::function<void(const QString& Pending)> Pending = {});
    // A close is under way (it may be waiting for an answer).
    bool IsClosing() const { return Closing; }
    // A termination request came (CloseOnRequest): long work that shows its
    // progress stops at its next step, and the close follows once nothing
    // of it is under way any more.
    void SetEndRequested() { EndRequested_ = true; }
    bool EndRequested() const override { return EndRequested_; }

    // Shared routines of the commands. Filters are "Title|*.a;*.b|...".
    QString ChooseSaveFile(const QString& DefaultExt, const QString& Filter, const QString& InitialFileName) override;
    QString ChooseOpenFile(const QString& DefaultExt, const QString& Filter, const QString& InitialDir) override;
    QString ChooseOpenFileHere(const QString& DefaultExt, const QString& Filter) override;
    void CloseOtherForms() override;
    bool CanLeaveAllEditors() override;
    // Enables the commands the factory can serve now; runs by itself when the
    // factory's windows or the active window change.
    void UpdateActionStates();
    bool GbakExists() override;
    bool IsServerDatabase() override;
    int MenuBarTextWidth();
    bool UpgradeDatabase();
    // After a reconnection: the preferences of the database now open, with
    // their colours and the caption (TMaintenanceCommands).
    void ReloadPreferences() override;

    // Layout profiles (TLayoutCommands).
    bool LoadLayout(const QString& Name, const TEditorContacts& Shown = {}) override;
    QString CurrentLayoutText() const override;
    bool LoadLayoutText(const QString& Text, const TEditorContacts& Shown = {}) override;
    void FillLayoutsMenu() override;
    TLayoutCommands* LayoutCommands() const { return LayoutCommands_.get(); }
    TActionCommands* ActionCommands() const override { return ActionCommands_; }
    TEmailListCommands* EmailListCommands() const override { return EmailListCommands_; }

    // Handlers the factory gives to editors and the quick view.
    void FieldActionChanged(const QString& ActionName, const QString& Value);
    void DoAction(const QString& ActionName, const QString& Value) override;

    // Also carries out a ShowContact or ViewContact kept during start-up.
    void SetShowInProgress(bool value);
    bool IsShowInProgress() const override { return ShowInProgress; }

    // What the automation object asks of the window (TMainAutomation).
    TMainAutomation* Automation() const { return Automation_; }

public slots:
    // The deferred start-up step posted by the first show.
    void WmAfterShow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    const TMainEdition& Edition() const;
    void ApplyEditionCaptions();
    // The commands the edition keeps disabled stay so, whatever enabled them.
    void DisableUnavailable();
    QAction* Action(const char* name) const;
    void FormShow();
    TMainSettings Settings() const;
    void ApplyColours(const TMainSettings& settings);
    void ApplyVisibility(const TMainSettings& settings);
    void ConnectCommands();
    void HelpExecute();
    void NavExecute(bool companies);
    // The choice of closing while the server does not answer: mrRetry once
    // the connection answers again, mrAbort to close without saving, mrCancel
    // to stay. Retry that still finds no server asks again.
    int AskLostConnection();
    void ShowFromTray();

    TMainWindowSeam Seam;
    IMainForms* FormFactory_ = nullptr;
    TDataModAbstract* DataModule_ = nullptr;
    bool MdiMode = true;
    bool ShowInProgress = false;
    bool AfterShowDone = false;
    bool FirstShowDone = false;
    bool Closing = false;
    bool EndRequested_ = false;
    // The close asks nothing (CloseUnasked).
    bool Unasked = false;
    std::function<void(const QString&)> UnaskedPending;
    void CloseWithoutAsking();
    // The quick view and the photo viewer, when open.
    void CloseViewers();
    QMetaObject::Connection FormsChanged;

    QWidget* CommandBar = nullptr;
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QToolButton* BnAction = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMdiArea* MdiArea_ = nullptr;
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    QMenu* LayoutsMenu = nullptr;
    TTemplateCommands* TemplateCommands_ = nullptr;
    std::unique_ptr<TLayoutCommands> LayoutCommands_;
    std::unique_ptr<TQuickViewCommands> QuickViewCommands_;
    TExportCommands* ExportCommands_ = nullptr;
    TConvertCommands* ConvertCommands_ = nullptr;
    TMaintenanceCommands* MaintenanceCommands_ = nullptr;
    TPrintCommands* PrintCommands_ = nullptr;
    TProgramCommands* ProgramCommands_ = nullptr;
    TXsltRegister* XsltRegister_ = nullptr;
    TMainAutomation* Automation_ = nullptr;
    TActionCommands* ActionCommands_ = nullptr;
    TEmailListCommands* EmailListCommands_ = nullptr;
};
