/*
 * Runs the program's main window: it builds actions and menus from the edition's tables, hands the
 * commands to separate units and takes the window through its first show and its closing. Commands
 * connected here run through RunGuarded, which turns an exception into a message box. Data and
 * forms arrive after construction through SetDataSources and SetFormFactory, and the action states
 * are worked out again when the forms change. The first show loads the preferences, upgrades the
 * book and restores a layout, in that order. Closing asks the editors first, then saves the
 * profiles and disconnects.
 */
#include "main/FormMain.h"
#include "forms/FormHelpers.h"

#include "main/CategoryCommands.h"
#include "FormPeopleBase.h"
#include "main/TemplateCommands.h"
#include "main/LayoutCommands.h"
#include "main/MainAutomation.h"
#include "main/QuickViewCommands.h"
#include "main/SearchCommands.h"
#include "main/OptionsCommands.h"
#include "main/BatchCommands.h"
#include "main/ConvertCommands.h"
#include "main/MaintenanceCommands.h"
#include "main/ImportCommands.h"
#include "main/ExportCommands.h"
#include "main/PrintCommands.h"
#include "main/XsltRegister.h"
#include "main/MainEdition.h"
#include "main/ActionCommands.h"
#include "main/EmailListCommands.h"
#include "main/ProgramCommands.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "db/DataAbstract.h"
#include "settings/Credentials.h"
#include "settings/PreferenceColor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

bool TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// A line on standard error, named by the program's file.
void SayOnStandardError(const QString& text) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Line breaks become blanks so that each message stays on one line of standard error, behind
    // the program's name.
    std::fprintf(stderr, "%s: %s\n", program.toLocal8Bit().constData(),
                 QString(text).replace(u'\n', u' ').replace(u'\r', u' ').toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

// Tells a database on a server from a local file. A host name in the settings settles it;
// otherwise the form of the database text decides.
bool IsServerDatabaseName(const QString& database, const QString& hostName) {
    if (!hostName.trimmed().isEmpty()) return true;
    // host:path, with the first ":" at the second character or later; a
    // drive letter, ":" and "\" is a local path.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    // indexOf gives -1 without a colon and 0 for a leading one, and both count as local. For
    // C:\data\book.fdb the colon is at 1 and the next character is a backslash, so it is local
    // too.
    if (colon < 1 || database.mid(colon + 1, 1) == QLatin1String("\\")) return false;
    // One character before the colon and no backslash behind it, as in s:/srv/book.fdb, is read as
    // a host with a one-letter name.
    if (colon == 1) return true;
    // Otherwise as the connection reads the text: a host may name its port
    // after a slash ("books/3051:/srv/book.fdb"), and a path whose folders
    // come before a ":" of a file name is local.
    QString host, path;
    SplitDatabaseHost(database, host, path);
    return !host.isEmpty();
}

// A title "Velmora" and an alias "Home" give "Velmora  : Home".
QString MainCaption(const QString& title, const QString& alias) {
    return alias.isEmpty() ? title : title + QStringLiteral("  : ") + alias;
}

// The mask 0xF3 clears bits 2 and 3 of each channel, which darkens it by 12 at most: 0xFF becomes
// 0xF3, while 0xF0 stays 0xF0. The menu bar so stands out a little from the command bar around it.
QColor MenuBarColor(const QColor& commandColor) {
    return QColor(commandColor.red() & 0xF3, commandColor.green() & 0xF3, commandColor.blue() & 0xF3);
}

// The cast gives nullptr for a null form and for a window of another kind, and both may be left
// without a question. CanLeaveAllEditors uses this when the seam brings no check of its own.
bool CanLeaveContactEditor(QWidget* form) {
    auto* editor = qobject_cast<TFmPeopleBase*>(form);
    return !editor || editor->CanLeave();
}

// The parameter is moved into Seam here, so the body must use the member. The order below matters:
// actions come before the menus that hold them, and both before the command units that look them
// up by name.
TFmMain::TFmMain(TMainWindowSeam seam, QWidget* parent) : QMainWindow(parent), Seam(std::move(seam)) {
    setObjectName(QStringLiteral("FmMain"));
    resize(800, 560);

    CommandBar = new QWidget(this);
    CommandBar->setObjectName(QStringLiteral("CommandBar"));
    CommandBar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(CommandBar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(5);
    ActionMainMenuBar1 = new QMenuBar(CommandBar);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    ActionMainMenuBar1->setNativeMenuBar(false);
    ActionMainMenuBar1->setAutoFillBackground(true);
    BnAction = new QToolButton(CommandBar);
    BnAction->setObjectName(QStringLiteral("BnAction"));
    BnAction->setText(QStringLiteral("Email"));
    BnAction->setPopupMode(QToolButton::DelayedPopup);   // no arrow until a menu is attached
    BnAction->setEnabled(false);
    barLayout->addWidget(ActionMainMenuBar1);
    barLayout->addWidget(BnAction);
    barLayout->addStretch(1);
    // The whole bar takes the place of the window's menu bar, so that the menus and the email
    // button share one row.
    setMenuWidget(CommandBar);

    MdiArea_ = new QMdiArea(this);
    MdiArea_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(MdiArea_);
    connect(MdiArea_, &QMdiArea::subWindowActivated, this, &TFmMain::UpdateActionStates);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    CreateActions();
    CreateMenus();

    JvTrayIcon1 = new QSystemTrayIcon(this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    // The tray menu is one of the edition's popup menus and is found by its object name, so
    // CreateMenus must have run. An edition without a PmTray leaves the icon without a menu.
    JvTrayIcon1->setContextMenu(findChild<QMenu*>(QStringLiteral("PmTray")));
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
    });

    ConnectCommands();
    TemplateCommands_ = new TTemplateCommands(this);
    new TCategoryCommands(*this);
    // LayoutsMenu is handed over as CreateMenus left it, so this unit cannot be made earlier.
    LayoutCommands_ = std::make_unique<TLayoutCommands>(*this, LayoutsMenu);
    QuickViewCommands_ = std::make_unique<TQuickViewCommands>(*this);
    new TSearchCommands(*this);
    new TOptionsCommands(*this);
    new TBatchCommands(*this);
    ConvertCommands_ = new TConvertCommands(*this);
    MaintenanceCommands_ = new TMaintenanceCommands(*this);
    new TImportCommands(*this);
    ExportCommands_ = new TExportCommands(*this);
    PrintCommands_ = new TPrintCommands(*this, Edition().CustomPrint);
    // The register runs its entries through the export unit and takes it by reference, so the
    // exports must exist first.
    XsltRegister_ = new TXsltRegister(*this, *ExportCommands_);
    Automation_ = new TMainAutomation(*this);
    ActionCommands_ = new TActionCommands(*this);
    EmailListCommands_ = new TEmailListCommands(*this);
    ProgramCommands_ = new TProgramCommands(*this);
    ProgramCommands_->SetAddressBookMaker(Seam.CreateAddressBook);
    ProgramCommands_->SetCategoryIds(Edition().CategoryIds);
    // Captions are set after the units are made, so that they also reach actions the units add and
    // replace texts the units gave.
    ApplyEditionCaptions();
    UpdateActionStates();
    FillLayoutsMenu();

    TranslateForm(this);
    IsLiveData = true;
    setWindowTitle(QGuiApplication::applicationDisplayName());
    AfterShowDone = false;
    // The first show decides about these from the preferences.
    Action("A_LoadDemo")->setVisible(false);
    Action("A_Pellmark")->setVisible(false);
    if (QAction* sync = Action("A_Sync"); sync && Settings().DisableCOM) {
        sync->setVisible(false);
        sync->setEnabled(false);
    }
}

TFmMain::~TFmMain() {
    // The children go after this; their last signals must not reach a half-destroyed frame
    // (nor the command units it holds).
    disconnect(MdiArea_, nullptr, nullptr, nullptr);
    if (FormsChanged) disconnect(FormsChanged);
}

// Each call asks the seam again and returns a copy. A method that needs values that agree with
// each other takes one copy and works on it, as FormShow and closeEvent do. Without a seam the
// defaults of TMainSettings apply.
TMainSettings TFmMain::Settings() const { return Seam.Settings ? Seam.Settings() : TMainSettings{}; }

// Looks among the window's own children only and gives nullptr for an unknown name. Many callers
// here use the result without a check, so an edition's action table must hold the names they ask
// for, such as A_Help, A_LoadDemo and A_SaveLayout.
QAction* TFmMain::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TFmMain::CreateActions() {
    for (const TMainActionDef& def : Edition().Actions) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        // The first character is read to see whether there is a shortcut, and likewise for the
        // hint below. The tables must therefore give an empty string for none, not a null pointer.
        if (*def.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
        if (*def.Hint) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        // Actions start disabled and are switched on by UpdateActionStates or by the unit that
        // serves them, so a command nobody has taken up stays grey.
        action->setEnabled(false);
        // Adding the action to the window itself keeps its shortcut working even when no menu
        // holds it.
        addAction(action);
    }
}

void TFmMain::CreateMenus() {
    // Reads a flat item list as a tree. "-" is a separator, ">" makes the next known action the
    // head of a submenu, and "<" goes back up one level. For ">", "A_Tree", "A_Nav", "<", "A_Help"
    // the action A_Tree opens a submenu MiTree holding A_Nav, and A_Help stands beside A_Tree
    // again. Names without an action are passed over. Each "<" needs a submenu opened before it,
    // or the stack loses the menu being filled.
    auto fill = [this](QMenu* menu, const std::vector<const char*>& items) {
        QList<QMenu*> stack{menu};
        bool openSub = false;
        for (const char* item : items) {
            const QString name = QString::fromLatin1(item);
            if (name == QLatin1String("-")) {
                stack.last()->addSeparator();
            } else if (name == QLatin1String(">")) {
                openSub = true;
            } else if (name == QLatin1String("<")) {
                stack.removeLast();
            } else if (name == QLatin1String("MiXsltExport")) {
                QMenu* xslt = stack.last()->addMenu(QStringLiteral("Exp&ort Contacts with XSLT Transformation"));
                xslt->setObjectName(name);
                // The submenu is still empty at this point, so its entry cannot be opened yet.
                xslt->menuAction()->setEnabled(false);
            } else if (QAction* action = Action(item)) {
                if (openSub) {
                    auto* sub = new QMenu(action->text(), stack.last());
                    sub->setObjectName(QStringLiteral("Mi") + name.mid(2));
                    // The action itself opens the submenu, so disabling that action also shuts off
                    // everything below it.
                    action->setMenu(sub);
                    stack.last()->addAction(action);
                    stack << sub;
                    openSub = false;
                } else {
                    stack.last()->addAction(action);
                }
            }
        }
    };
    for (const TMainMenuDef& def : Edition().Menus) {
        QMenu* menu = ActionMainMenuBar1->addMenu(QString::fromUtf8(def.Caption));
        menu->setObjectName(QString::fromLatin1(def.Name));
        fill(menu, def.Items);
        if (QString::fromLatin1(def.Name) == QLatin1String("MiLayouts")) LayoutsMenu = menu;
    }
    // Popup menus hang on no menu bar. They belong to the window and are found later by their
    // object name.
    for (const TMainMenuDef& def : Edition().PopupMenus) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(def.Name));
        fill(menu, def.Items);
    }
}

void TFmMain::ConnectCommands() {
    auto on = [this](const char* name, std::function<void()> fn) {
        QAction* action = Action(name);
        // The action and fn are captured by value because the handler outlives this call.
        // RunGuarded stops exceptions here, since Qt does not support them passing through its
        // signal and event delivery. The action goes along as the sender for the error text.
        connect(action, &QAction::triggered, this, [this, action, fn] { RunGuarded(action, fn); });
    };
    on("A_Nav", [this] { NavExecute(false); });
    on("A_NavCompany", [this] { NavExecute(true); });
    // A_CategoryNavPeople, A_CategoryNavCompany, A_SearchContacts, A_Tree,
    // A_Predefined and A_PredefinedFields join with their windows (A_Options: TOptionsCommands):
    // they stay disabled until those are registered (kWindowCommands).
    on("A_About", [this] { FormFactory_->ShowAbout(); });
    on("A_Exit", [this] { close(); });
    on("A_Show", [this] { ShowFromTray(); });
    on("A_Help", [this] { HelpExecute(); });
}

// Runs when a child window is activated, when the factory changes and when form classes register.
// It can run during construction, before the template unit exists, hence the check on
// TemplateCommands_. DisableUnavailable has to come last, because the steps before it may switch
// on an action the edition lists as unavailable.
void TFmMain::UpdateActionStates() {
    const TMainEdition& edition = Edition();
    for (const TMainWindowCommand& command : edition.WindowCommands)
        Action(command.Action)->setEnabled(FormFactory_ &&
                                           FormFactory_->IsFormAvailable(QString::fromLatin1(command.FormClass)));
    for (const char* name : edition.AlwaysEnabled) Action(name)->setEnabled(true);
    for (const char* name : edition.DoNothing) Action(name)->setEnabled(true);
    Action("A_Help")->setEnabled(FormFactory_ != nullptr);
    if (TemplateCommands_) TemplateCommands_->UpdateStates();
    DisableUnavailable();
}

void TFmMain::DisableUnavailable() {
    // An edition may list an action that the window does not have, so each one is looked up and
    // checked first.
    for (const auto& [name, reason] : Edition().Unavailable)
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            action->setEnabled(false);
}

const TMainEdition& TFmMain::Edition() const { return Seam.Edition ? *Seam.Edition : CurrentMainEdition(); }

void TFmMain::ApplyEditionCaptions() {
    for (const auto& [name, caption] : Edition().Captions)
        if (QAction* action = findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            action->setText(TranslateText(QString::fromUtf8(caption)));
}

// The old factory's signal is cut first, so that it can no longer change the action states. A null
// factory is allowed and leaves the window commands and the help disabled, unless the edition
// enables one of them by its other lists.
void TFmMain::SetFormFactory(IMainForms* factory) {
    if (FormsChanged) disconnect(FormsChanged);
    FormFactory_ = factory;
    // Window classes register after the factory was handed over.
    if (factory) FormsChanged = factory->WhenFormsChange(this, [this] { UpdateActionStates(); });
    UpdateActionStates();
}

// Hands each unit the part of the book it works on. Without a connection the loader of the cached
// lists is replaced by an empty function, so it cannot be run with no book open. The layouts menu
// is filled last, when the layout unit already has its new source.
void TFmMain::SetDataSources(const TMainWindowData& Data) {
    DataModule_ = Data.Connection;
    ConvertCommands_->SetDataModule(Data.Conversion, Data.Lookups);
    MaintenanceCommands_->SetConnection(Data.Connection, Data.Connection ? Data.LoadCachedLists : std::function<void()>());
    MaintenanceCommands_->SetDemoLogin(Data.DemoLogin);
    MaintenanceCommands_->SetLayoutCheck(Data.BookOfThisLayout);
    LayoutCommands_->SetDataModule(Data.Layouts, Data.Connection, Data.Lookups);
    QuickViewCommands_->SetDataModule(Data.Lookups, Data.Categories);
    Automation_->SetDataModule(Data.Cursor, Data.Lookups);
    PrintCommands_->SetDataModule(Data.Reports);
    ExportCommands_->SetDataSources(Data.Exports);
    ProgramCommands_->SetContactSink(Data.ContactSink);
    FillLayoutsMenu();
}

void TFmMain::SetMdiMode(bool value) {
    MdiMode = value;
    MdiArea_->setVisible(value);
}

void TFmMain::NavExecute(bool companies) {
    QWidget* list = nullptr;
    if (companies) {
        FormFactory_->ShowCompaniesList(-1);
        list = FormFactory_->FindForm(QStringLiteral("TFmNavCompany"));
    } else {
        FormFactory_->ShowPeopleList(-1);
        list = FormFactory_->FindForm(QStringLiteral("TFmNav"));
    }
    // FindForm may find nothing even after the call to show the list, and then there is nothing to
    // bring forward.
    if (!list) return;
    // A list inside the MDI area sits in a QMdiSubWindow, which has to be activated in its place;
    // a free-standing list is raised directly.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget())) {
        MdiArea_->setActiveSubWindow(sub);
        sub->raise();
    } else {
        list->raise();
    }
    // The keyboard to the list itself: a window that never had it gives it to
    // the first child that takes it, its initials bar.
    const QWidget* keys = list->focusProxy() ? list->focusProxy() : list;
    if (!keys->hasFocus()) list->setFocus(Qt::OtherFocusReason);
}

// The page comes from the HelpFile property of the active child window, or of the active top-level
// window when there is no child. A window without that property gets index.htm. The factory is
// used unchecked, which holds because A_Help is disabled without one.
void TFmMain::HelpExecute() {
    QWidget* active = nullptr;
    if (QMdiSubWindow* sub = MdiArea_->activeSubWindow()) active = sub->widget();
    if (!active) active = QApplication::activeWindow();
    QString page = active ? active->property("HelpFile").toString() : QString();
    if (page.isEmpty()) page = QStringLiteral("index.htm");
    FormFactory_->ShowHelpPage(page);
}

// showNormal undoes both states the window can be in here: minimised, and hidden by changeEvent.
void TFmMain::ShowFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void TFmMain::FieldActionChanged(const QString& ActionName, const QString& Value) {
    ActionCommands_->FieldActionChanged(ActionName, Value);
}

void TFmMain::DoAction(const QString& ActionName, const QString& Value) {
    QuickViewCommands_->DoAction(ActionName, Value);
}

// CarryOutDeferredShow runs on a change to true as well as to false, so its call alone does not
// mean that showing has ended. The guard keeps a failing request from breaking off FormShow.
void TFmMain::SetShowInProgress(bool value) {
    ShowInProgress = value;
    if (Automation_) RunGuarded(this, [this] { Automation_->CarryOutDeferredShow(); });
}

// RunGuarded brings its exceptions here to be shown to the user. A lost connection gets its own
// message, depending on whether the book could be opened again; every other failure is shown with
// its own text.
void TFmMain::ApplicationException(QObject* sender, const std::exception& e) {
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    if (db && db->ErrorKind() == EDatabaseError::Kind::ConnectionLost) {
        // The step that met the loss was not done. A connection the server
        // dropped opens again here once the server answers (and otherwise at
        // the next step that finds it answering); a closed one is connected.
        bool open = false;
        if (DataModule_) open = DataModule_->Connected() ? DataModule_->CheckConnection() : DataModule_->Connect();
        if (open)
            ShowMessageDlg(TranslateText(QStringLiteral("The connection to the database was interrupted and is open "
                                                        "again. The last step was not done: please do it again.")),
                           TMsgDlgType::mtWarning, mbOK);
        else
            ShowMessageDlg(TranslateText(QStringLiteral(
                               "The connection to the database is down or was inturrupted. Please close the program.")),
                           TMsgDlgType::mtError, mbOK);
        return;
    }
    // The sender may be null, and the text is then made with an empty class name.
    const QString senderClass = sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
    ShowMessageDlg(ApplicationExceptionText(senderClass, e), TMsgDlgType::mtError, mbOK);
}

// Only exceptions derived from std::exception are caught; anything else passes on to the caller.
void TFmMain::RunGuarded(QObject* sender, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ApplicationException(sender, e);
    }
}

// The Window and Button roles both get the colour, so that bar and buttons match. The background
// shows because the constructor switched on autoFillBackground for both bars.
void TFmMain::ApplyColours(const TMainSettings& settings) {
    const QColor command = PreferenceColor(TColor(settings.CommandColor));
    QPalette palette = CommandBar->palette();
    palette.setColor(QPalette::Window, command);
    palette.setColor(QPalette::Button, command);
    CommandBar->setPalette(palette);
    QPalette menuPalette = ActionMainMenuBar1->palette();
    menuPalette.setColor(QPalette::Window, MenuBarColor(command));
    menuPalette.setColor(QPalette::Button, MenuBarColor(command));
    ActionMainMenuBar1->setPalette(menuPalette);
    MdiArea_->setBackground(PreferenceColor(TColor(settings.BkColor)));
}

// The demo command shows only when demos are enabled and CallerName is empty. Whether the tray
// icon is visible also decides in changeEvent if a minimised window is hidden.
void TFmMain::ApplyVisibility(const TMainSettings& settings) {
    Action("A_LoadDemo")->setVisible(settings.EnableDemo && settings.CallerName.isEmpty());
    // Minimising to a notification area that does not exist would leave no way back.
    JvTrayIcon1->setVisible(settings.TrayEnabled && TrayAvailable());
    StatusBar->setVisible(settings.ShowHintBar);
    Action("A_Pellmark")->setVisible(!settings.PellmarkPath.isEmpty());
}

void TFmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FirstShowDone) return;
    // Set before FormShow runs, so that a further show event raised meanwhile does not start it a
    // second time.
    FirstShowDone = true;
    RunGuarded(this, [this] { FormShow(); });
    // Held-back automation requests must not wait for ever when the first show failed.
    SetShowInProgress(false);
    // The message loop delivers this once the window is on the screen.
    QMetaObject::invokeMethod(this, "WmAfterShow", Qt::QueuedConnection);
}

void TFmMain::FormShow() {
    SetShowInProgress(true);
    if (FormFactory_) {
        FormFactory_->SetOnFieldActionChanged(
            [this](const QString& name, const QString& value) { FieldActionChanged(name, value); });
        FormFactory_->SetOnDoAction([this](const QString& name, const QString& value) { DoAction(name, value); });
    }
    // Reading the preferences hands the data module its share of them.
    if (Seam.LoadSettings) Seam.LoadSettings();
    // The preferences must be loaded by now: the copy of the settings taken next serves all the
    // remaining steps.
    ActionCommands_->FormShow();
    const TMainSettings settings = Settings();
    ApplyColours(settings);
    // The upgrade comes before the layout and the people list, so that these windows open on a
    // book already brought up to date.
    UpgradeDatabase();
    // Until saved layouts can be restored, a book opens on its people list.
    if (!LoadLayout(settings.Layout) && FormFactory_ && FormFactory_->IsFormAvailable(QStringLiteral("TFmNav")))
        FormFactory_->ShowPeopleList(0);
    // Ends the hold before the finishing steps. showEvent repeats this call for the case that an
    // exception left this method earlier.
    SetShowInProgress(false);
    FillLayoutsMenu();
    ApplyVisibility(settings);
    if (FormFactory_)
        if (QWidget* birthdays = FormFactory_->GetBirthdayForm()) birthdays->raise();
    setWindowTitle(MainCaption(QGuiApplication::applicationDisplayName(), settings.DatabaseAlias));
    // The width is measured only now, when the menu captions are translated and final, so that the
    // email button follows right behind the last menu.
    ActionMainMenuBar1->setFixedWidth(MenuBarTextWidth());
    XsltRegister_->LoadXsltRegister();
}

// showEvent calls this by its name as a string, so renaming it means changing that string too.
// AfterShowDone lets the seam's AfterShow run once only.
void TFmMain::WmAfterShow() {
    if (AfterShowDone) return;
    AfterShowDone = true;
    if (Seam.AfterShow) Seam.AfterShow();
}

void TFmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Hiding waits for the next turn of the event loop, so that the change of state is finished
    // first. Without a visible tray icon the window stays in the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && JvTrayIcon1->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TFmMain::closeEvent(QCloseEvent* event) {
    // Ignored at the start, so that each early return keeps the window open; only the paths that
    // really end the program accept the event.
    event->ignore();
    // A second request while the first still waits for an answer (an editor's
    // question) is left to the first.
    if (Closing) return;
    // The rollback clears the flag on every way out, exceptions included, so a refused close can
    // be tried again.
    const QScopedValueRollback closing(Closing, true);
    if (Unasked) {
        CloseWithoutAsking();
        event->accept();
        return;
    }
    const TMainSettings settings = Settings();
    // Only a visible, unminimised window goes to the tray. Closing it while it is hidden or
    // minimised, for instance by A_Exit in a tray menu, really ends the program.
    if (!isMinimized() && isVisible() && settings.CloseToTray && TrayAvailable()) {
        showMinimized();
        return;
    }
    // While the server does not answer nothing can be saved: rather than ask
    // each editor to save and fail, the user reconnects, closes without
    // saving, or stays.
    if (DataModule_ && DataModule_->Connected() && !DataModule_->CheckConnection()) {
        // After mrRetry the connection answers again and closing goes on below as usual. mrAbort
        // skips the editors and the profiles altogether.
        const int choice = AskLostConnection();
        if (choice == mrCancel) return;
        if (choice == mrAbort) {
            DataModule_->Disconnect();
            event->accept();
            return;
        }
    }
    // Every editor has to agree before anything is closed, so a refusal leaves the viewers open as
    // well.
    if (!CanLeaveAllEditors()) return;
    CloseViewers();
    // The result is false also when no connection was open to begin with, so the question comes up
    // then too. Answering No tries to connect again and keeps the program running.
    if (!SaveProfilesAndDisconnect()) {
        const int answer = ShowMessageDlg(
            TranslateText(QStringLiteral("The connection to the database is down or was inturrupted. Please press "
                                         "Yes to exit the program, or No to stay.")),
            TMsgDlgType::mtConfirmation, mbYes | mbNo);
        if (answer != mrYes) {
            if (DataModule_) DataModule_->Connect();
            return;
        }
    }
    event->accept();
}

void TFmMain::CloseViewers() {
    // Closed, they keep their placement.
    if (!FormFactory_) return;
    for (const char* viewer : {"TFmQuickView", "TFmImage"})
        if (QWidget* form = FormFactory_->FindForm(QString::fromLatin1(viewer))) form->close();
}

void TFmMain::CloseUnasked(std::function<void(const QString& Pending)> Pending) {
    // The flag has to stand before close(), which runs closeEvent before it returns. It is not
    // reset here, so a later request to close goes unasked as well.
    Unasked = true;
    UnaskedPending = std::move(Pending);
    close();
}

void TFmMain::CloseWithoutAsking() {
    // Nothing is shown meanwhile: the silent prompter writes any message to
    // standard error and answers a question with what commits to nothing.
    IPrompter* const previous = &Prompter();
    SetPrompter(nullptr);
    const auto restore = qScopeGuard([previous] { SetPrompter(previous); });
    // Saving can run events in which an editor is deleted. The QPointer then turns null and the
    // loops pass over it.
    QList<QPointer<TFmPeopleBase>> editors;
    for (QMdiSubWindow* sub : MdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (auto* editor = qobject_cast<TFmPeopleBase*>(sub->widget())) editors << editor;
    const QString cutShort = TranslateText(QStringLiteral("the program was ended before they were saved."));
    for (qsizetype i = 0; i < editors.size(); ++i) {
        if (!editors[i]) continue;
        // A save may wait for the server (another user's transaction on the
        // contact): should the program be ended meanwhile, this is lost.
        if (UnaskedPending) {
            // The report covers the editors from i on, since the earlier ones are done. With three
            // editors and i at 1 it names the unsaved changes of the second and third.
            QStringList pending;
            for (qsizetype j = i; j < editors.size(); ++j)
                if (editors[j])
                    if (const std::optional<QString> lost = editors[j]->UnsavedChanges(cutShort)) pending << *lost;
            UnaskedPending(pending.join(QLatin1Char(' ')));
        }
        // A returned text tells what could not be saved, and standard error is the only place left
        // to say it.
        if (const std::optional<QString> lost = editors[i]->SaveWithoutAsking()) SayOnStandardError(*lost);
    }
    // The empty text takes back the last report: from here on no editor has changes waiting.
    if (UnaskedPending) UnaskedPending(QString());
    CloseViewers();
    // False with the connection still open means that saving the profiles failed before the
    // disconnect, which is made up for here. An error in it is dropped, as the program ends
    // anyway.
    if (!SaveProfilesAndDisconnect() && DataModule_ && DataModule_->Connected()) {
        try {
            DataModule_->Disconnect();
        } catch (const std::exception&) {
        }
    }
}

// Returns mrRetry only once the server has answered, so the caller can go on to save; a failed
// retry asks again. Any answer other than Retry or Abort counts as Cancel. DataModule_ must be
// set, which closeEvent checks before calling.
int TFmMain::AskLostConnection() {
    for (;;) {
        const int answer = ShowMessageDlg(
            TranslateText(QStringLiteral(
                "The connection to the database is down and the server does not answer, so nothing can be saved "
                "now.\n\nRetry connects again and then saves as usual. Abort closes the program without saving what "
                "is not saved yet. Cancel keeps the program open.")),
            TMsgDlgType::mtWarning, mbRetry | mbAbort | mbCancel);
        if (answer == mrAbort) return mrAbort;
        if (answer != mrRetry) return mrCancel;
        if (DataModule_->CheckConnection()) return mrRetry;
    }
}

// True means that the profiles were saved, even if the disconnect after them failed. False means
// that there was no open connection or that saving failed; a failure has then been reported here.
bool TFmMain::SaveProfilesAndDisconnect() {
    if (!DataModule_ || !DataModule_->Connected()) return false;
    try {
        // Runs the same command as the menu. Qt's trigger() does nothing on a disabled action, so
        // the layout is saved only while A_SaveLayout is enabled.
        if (Settings().SaveLayoutOnExit) Action("A_SaveLayout")->trigger();
        if (Seam.SaveSettings) Seam.SaveSettings();
        // Events still waiting are handled while the connection is open, because after the
        // disconnect they could no longer reach the book.
        QCoreApplication::processEvents();
        try {
            DataModule_->Disconnect();
        } catch (const std::exception&) {
        }
        return true;
    } catch (const Exception& e) {
        ReportFailure(e, QStringLiteral(" while saving profiles."));
    } catch (const std::exception& e) {
        // Wrapped in EAppError so that ReportFailure gets one of the program's own exceptions here
        // too, with the original message in it.
        ReportFailure(EAppError(QString::fromUtf8(e.what())), QStringLiteral(" while saving profiles."));
    }
    return false;
}

bool TFmMain::LoadLayout(const QString& Name, const TEditorContacts& Shown) {
    return LayoutCommands_->LoadLayout(Name, Shown);
}

QString TFmMain::CurrentLayoutText() const { return LayoutCommands_->CurrentLayoutText(); }

bool TFmMain::LoadLayoutText(const QString& Text, const TEditorContacts& Shown) {
    return LayoutCommands_->LoadLayoutText(Text, Shown);
}

void TFmMain::FillLayoutsMenu() { LayoutCommands_->FillLayoutsMenu(); }

// ---- Shared routines of the commands

QString TFmMain::ChooseSaveFile(const QString& DefaultExt, const QString& Filter, const QString& InitialFileName) {
    const QFileInfo initial(InitialFileName);
    // For a bare name such as "book.csv" path() would give ".", the current folder, so the folder
    // is left empty instead. "/tmp/book.csv" is split into "/tmp" and "book.csv".
    const QString folder = InitialFileName.contains(QLatin1Char('/')) ? initial.path() : QString();
    QCoreApplication::processEvents();
    const QString chosen = Prompter().SaveFileName(QString(), Filter, folder, initial.fileName());
    return WithDefaultExtension(chosen, DefaultExt);
}

QString TFmMain::ChooseOpenFile(const QString& DefaultExt, const QString& Filter, const QString& InitialDir) {
    const QString chosen = Prompter().OpenFileName(QString(), Filter, InitialDir);
    if (chosen.isEmpty() || QFileInfo::exists(chosen)) return chosen;
    // The name is tried as chosen first and with the default extension second. If neither file
    // exists the chosen name is returned unchanged, so the caller must still expect a file that
    // cannot be opened.
    const QString withExt = WithDefaultExtension(chosen, DefaultExt);
    return QFileInfo::exists(withExt) ? withExt : chosen;
}

QString TFmMain::ChooseOpenFileHere(const QString& DefaultExt, const QString& Filter) {
    return ChooseOpenFile(DefaultExt, Filter, QString());
}

void TFmMain::CloseOtherForms() {
    // The windows are gathered before any is closed, because closing changes the lists being
    // walked. Menus, windows with a parent and those without an object name are left out.
    QList<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && !w->parentWidget() && !qobject_cast<QMenu*>(w) && !w->objectName().isEmpty()) forms << w;
    for (QMdiSubWindow* sub : MdiArea_->subWindowList())
        if (sub->widget() && !sub->widget()->objectName().isEmpty()) forms << sub;
    // Going backwards closes the child windows, which were added last, before the free-standing
    // ones.
    for (qsizetype i = forms.size() - 1; i >= 0; --i) forms[i]->close();
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletions, so they are sent explicitly. Forms that
    // delete themselves on closing are then gone when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TFmMain::CanLeaveAllEditors() {
    const auto canLeave = Seam.CanLeaveEditor ? Seam.CanLeaveEditor : CanLeaveContactEditor;
    // Back-most child first (the stacking order lists the front-most last).
    const auto children = MdiArea_->subWindowList(QMdiArea::StackingOrder);
    // Stops at the first refusal. Editors asked before it have already had their answer, which is
    // not undone.
    for (QMdiSubWindow* sub : children)
        if (sub->widget() && !canLeave(sub->widget())) return false;
    return true;
}

bool TFmMain::GbakExists() {
    // Searches the folders of the system's PATH. The user is told here when the tool is not found,
    // so a caller only has to stop.
    if (!QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) return true;
    ShowMessageDlg(TranslateText(QStringLiteral(
                       "GBAK.EXE does not exist in the program directory. Backup can not be done by GBAK.EXE. "
                       "Alternatively you may close Velmora and make a copy of the GDB file as backup.")),
                   TMsgDlgType::mtInformation, mbOK);
    return false;
}

bool TFmMain::IsServerDatabase() {
    // Without a data module the database name is empty, and the host name from the settings
    // decides alone.
    return IsServerDatabaseName(DataModule_ ? DataModule_->DatabaseName : QString(), Settings().HostName);
}

int TFmMain::MenuBarTextWidth() {
    QString text;
    // "AI" stands for the space around each caption: menus "File" and "Edit" are measured as
    // "FileAIEditAI", and 35 pixels are added once for the whole bar.
    for (const QAction* menu : ActionMainMenuBar1->actions()) text += menu->text() + QStringLiteral("AI");
    return ActionMainMenuBar1->fontMetrics().horizontalAdvance(text) + 35;
}

bool TFmMain::UpgradeDatabase() {
    // With no upgrade step or no open book there is nothing to do, which counts as success.
    if (!Seam.UpgradeDatabase || !DataModule_ || !DataModule_->Connected()) return true;
    return Seam.UpgradeDatabase();
}

void TFmMain::ReloadPreferences() {
    // Loaded first, because the settings read below must be the new ones. The upgrade follows
    // since the preferences may belong to another book than the one before.
    if (Seam.LoadSettings) Seam.LoadSettings();
    UpgradeDatabase();
    const TMainSettings settings = Settings();
    ApplyColours(settings);
    setWindowTitle(MainCaption(QGuiApplication::applicationDisplayName(), settings.DatabaseAlias));
}
