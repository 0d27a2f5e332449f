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
#include "main/ActionCommands.h"
#include "main/EmailListCommands.h"
#include "main/ProgramCommands.h"
#include "base/Exceptions.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "db/DataAbstract.h"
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
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

namespace {

struct TActionDef {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    const char* Hint;
};

// Every command of the window; those without a handler below stay disabled.
const TActionDef kActions[] = {
    {"A_SearchContacts", "&Search", "F2", ""},
    {"A_SearchPhone", "Se&arch Phone", "F7", ""},
    {"A_SearchEmail", "Sea&rch Email", "Ctrl+F7", ""},
    {"A_SearchAddress", "Sear&ch Address", "Shift+F7", ""},
    {"A_SearchAnyField", "Searc&h Any Dynamic Field", "", ""},
    {"A_SearchBirthday", "S&earch Birthday", "F8", ""},
    {"A_SubPrintContacts", "P&rint Selected Contacts", "", ""},
    {"A_RpBasic", "&Basic", "", ""},
    {"A_RpBasicWithNotes", "B&asic with Notes", "", ""},
    {"A_SubCustomPrint", "&Custom Print", "", ""},
    {"A_AddRpTemplate", "&Add Custom Template", "", ""},
    {"A_EditRpTemplate", "&Edit Custom Template", "", ""},
    {"A_RpBasicWithTemplate", "&Custom Print with Template", "", ""},
    {"A_ExportToXml", "&Export Contacts to XML...", "", ""},
    {"A_ExportToXmlWithCategories", "Export Co&ntacts to XML with Options...", "", ""},
    {"A_SubExportCSV", "Expor&t to CSV/Excel", "", ""},
    {"A_ExportTemplate", "A&dd Export Template...", "", ""},
    {"A_EditExportTemplate", "Ed&it Export Template...", "", ""},
    {"A_ExportCSV", "&to CSV ...", "", ""},
    {"A_ExportToExcel", "t&o Excel ...", "", ""},
    {"A_ExportToVCard", "Export to &vCard", "", ""},
    {"A_ExportToICS", "Export to &Birthday Reminder", "", ""},
    {"A_CopySelectedInfoToClip", "Cop&y Selected Contacts to Clipboard as Text", "", ""},
    {"A_Tree", "&Modify People Categories...", "", ""},
    {"A_TreeCompany", "M&odify Companies Categories...", "", ""},
    {"A_Import", "&Import...", "", ""},
    {"A_Sync", "Synchronize with SyncML Server...", "", ""},
    {"A_ConvertToCompany", "Con&vert Selected People to Companies", "", ""},
    {"A_ConvertToPeople", "Co&nvert Selected Companies to People", "", ""},
    {"A_BatchProcessing", "B&atch Processing...", "", ""},
    {"A_Backup", "&Backup...", "", "Backup database to a FBBAK file"},
    {"A_Restore", "R&estore...", "", "Restore from a  FBBAK file to replace current address book"},
    {"A_CreateAddressBook", "&Create Address Book...", "", ""},
    {"A_DefineMyself", "Define M&yself", "", ""},
    {"A_Predefined", "&Predefined Sections...", "", ""},
    {"A_PredefinedFields", "P&redefined Fields...", "", ""},
    {"A_PredefinedLabels", "Pre&defined Labels...", "", ""},
    {"A_Options", "Op&tions...", "", ""},
    {"A_TranslationPatch", "App&ly Translation Patch...", "", ""},
    {"A_Nav", "&People List", "F3", ""},
    {"A_CategoryNavPeople", "Pe&ople Categories", "F4", ""},
    {"A_NavCompany", "&Companies List", "Ctrl+F3", ""},
    {"A_CategoryNavCompany", "Comp&anies Categories", "Ctrl+F4", ""},
    {"A_QuickView", "&Quick View", "F10", ""},
    {"A_ImageViewer", "P&hoto Viewer", "Ctrl+F10", ""},
    {"A_SaveLayout", "&Save Layout", "", ""},
    {"A_SaveLayoutAs", "Save Layout &As...", "", ""},
    {"A_DeleteLayout", "&Delete Layout...", "", ""},
    {"A_LoadDemo", "Load Demo Data", "", "Load demo database"},
    {"A_Pellmark", "S&witch to Pellmark", "", ""},
    {"A_Help", "&Contents", "F1", ""},
    {"A_Homepage", "&Homepage", "", ""},
    {"A_Checkupdates", "Ch&eck for Updates ...", "", ""},
    {"A_Donation", "&Make a Donation...", "", ""},
    {"A_About", "&About", "", ""},
    {"A_Show", "Show Velmora", "", ""},
    {"A_Exit", "Exit", "", ""},
    // The action button and its drop-down menus.
    {"A_Email", "Email", "", ""},
    {"A_EmailTo", "To:", "", ""},
    {"A_EmailCC", "CC:", "", ""},
    {"A_EmailBCC", "BCC:", "", ""},
    {"A_AddTo", "To:", "", ""},
    {"A_AddCc", "CC:", "", ""},
    {"A_AddBcc", "BCC:", "", ""},
    {"A_EmailSelected", "Create Email to Selected Contacts", "", ""},
    {"A_EmailToSelected", "TO: (Selected Contacts)", "", ""},
    {"A_EmailCCSelected", "CC: (Selected Contacts)", "", ""},
    {"A_EmailBccSelected", "BCC: (Selected Contacts)", "", ""},
    {"A_CopySelectedToClip", "Copy Selected to Clipboard", "", ""},
    {"A_CopySelectedToClipByComma", "Copy Selected to Clipboard, Separated by Commas", "", ""},
    {"A_EmailAll", "Create Email to All Listed Contacts", "", ""},
    {"A_EmailToAll", "TO: (All Listed)", "", ""},
    {"A_EmailCCAll", "CC: (All Listed)", "", ""},
    {"A_EmailBccAll", "BCC: (All Listed)", "", ""},
    {"A_CopyAllToClip", "Copy All Listed to Clipboard", "", ""},
    {"A_CopyAllToClipByComma", "Copy All Listed to Clipboard, Separated by Commas", "", ""},
    {"A_AddToSelected", "TO: (Selected Contacts)", "", ""},
    {"A_AddCcSelected", "CC: (Selected Contacts)", "", ""},
    {"A_AddBccSelected", "BCC: (Selected Contacts)", "", ""},
    {"A_AddToAll", "TO: (All Listed)", "", ""},
    {"A_AddCcAll", "CC: (All Listed)", "", ""},
    {"A_AddBccAl", "BCC: (All Listed)", "", ""},
    {"A_Phone", "Call (F9)", "", ""},
    {"A_PhonePrefix", "Call after Modifying Number", "", ""},
    {"A_Skype", "Call (F9)", "", ""},
    {"A_SkypeChat", "Chat", "", ""},
    {"A_SkypePrefix", "Call after Modifying Number", "", ""},
    {"A_Web", "Web", "", ""},
    {"A_File", "File", "", ""},
    {"A_Image", "Image", "", ""},
    {"A_FindName", "Find Name", "", ""},
    {"A_FindCName", "Find Company", "", ""},
    // Heads of submenus and commands of another edition; none is in a menu here.
    {"A_SubImport", "Import", "", ""},
    {"A_SubImportCSV", "CSV", "", ""},
    {"A_ViewNoCategory", "List contacts without category", "", ""},
    {"A_ViewNoCategoryCompany", "List company contacts without category", "", ""},
    {"A_AssignRegions", "Assign Regions to Selected Contacts", "", ""},
    {"A_AssignRegionsCurrent", "Assign Regions to Current Contact", "", ""},
    {"A_ViewContactsOfRegions", "List Contacts of Regions", "", ""},
};

// Commands of this frame that open one window through the factory: enabled
// once the factory can make that window.
struct TWindowCommand {
    const char* Action;
    const char* FormClass;
};
const TWindowCommand kWindowCommands[] = {
    {"A_Nav", "TFmNav"},
    {"A_NavCompany", "TFmNavCompany"},
    {"A_CategoryNavPeople", "TFmCategoryNavPeople"},
    {"A_CategoryNavCompany", "TFmCategoryNavCompany"},
    {"A_SearchContacts", "TFmSearchContacts"},
    {"A_SearchPhone", "TFmQuickSearch"},
    {"A_SearchEmail", "TFmQuickSearch"},
    {"A_SearchAddress", "TFmQuickSearch"},
    {"A_SearchAnyField", "TFmQuickSearch"},
    {"A_SearchBirthday", "TFmBirthday"},
    {"A_Tree", "TFmTree"},
    {"A_TreeCompany", "TFmTree"},
    {"A_Predefined", "TFmPredefined"},
    {"A_PredefinedFields", "TFmPredefinedFields"},
    {"A_Options", "TFmOptions"},
    {"A_About", "TFmAbout"},
    {"A_QuickView", "TFmQuickView"},
    {"A_SaveLayout", "TFmLayoutProfile"},
    {"A_SaveLayoutAs", "TFmLayoutProfile"},
    {"A_DeleteLayout", "TFmLayoutProfile"},
    {"A_BatchProcessing", "TFmBatchProcessing"},
    {"A_ImageViewer", "TFmImage"},
    {"A_Import", "TFmImportFacade"},
};
const char* const kAlwaysEnabled[] = {"A_Help", "A_Show", "A_Exit"};
// Enabled commands whose execution does nothing.
const char* const kDoNothing[] = {"A_SubImport",     "A_SubImportCSV",         "A_ViewNoCategory",
                                  "A_ViewNoCategoryCompany", "A_AssignRegions", "A_AssignRegionsCurrent",
                                  "A_ViewContactsOfRegions"};

// Menus: an item is an action name, "-" for a separator, ">" opens a submenu
// on the action named next and "<" closes it.
struct TMenuDef {
    const char* Name;
    const char* Caption;
    std::initializer_list<const char*> Items;
};
const TMenuDef kMenus[] = {
    {"MiSearches", "&Searches",
     {"A_SearchContacts", "-", "A_SearchPhone", "A_SearchEmail", "A_SearchAddress", "A_SearchAnyField", "-",
      "A_SearchBirthday"}},
    {"MiOutput", "&Output",
     {"-", ">", "A_SubPrintContacts", "A_RpBasic", "A_RpBasicWithNotes", "<", ">", "A_SubCustomPrint",
      "A_AddRpTemplate", "A_EditRpTemplate", "A_RpBasicWithTemplate", "<", "-", "A_ExportToXml",
      "A_ExportToXmlWithCategories", "MiXsltExport", "-", ">", "A_SubExportCSV", "A_ExportTemplate",
      "A_EditExportTemplate", "A_ExportCSV", "A_ExportToExcel", "<", "A_ExportToVCard", "A_ExportToICS", "-",
      "A_CopySelectedInfoToClip"}},
    {"MiTools", "&Tools",
     {"A_Tree", "A_TreeCompany", "-", "A_Import", "A_Sync", "-", "A_ConvertToCompany", "A_ConvertToPeople",
      "A_BatchProcessing", "-", "A_Backup", "A_Restore", "A_CreateAddressBook", "-", "A_DefineMyself",
      "A_Predefined", "A_PredefinedFields", "A_PredefinedLabels", "-", "A_Options", "-", "A_TranslationPatch"}},
    {"MiView", "&View",
     {"A_Nav", "A_CategoryNavPeople", "-", "A_NavCompany", "A_CategoryNavCompany", "-", "A_QuickView",
      "A_ImageViewer"}},
    {"MiLayouts", "&Layouts", {}},
    {"MiHelp", "&Help", {"A_Help", "-", "A_Homepage", "A_Checkupdates", "A_Donation", "-", "A_About"}},
};

const TMenuDef kPopupMenus[] = {
    {"PmEmailOutlook", "", {"A_Email", "A_EmailTo", "A_EmailCC", "A_EmailBCC"}},
    {"PmEmailLauncher", "", {"A_AddTo", "A_AddCc", "A_AddBcc"}},
    {"PmEmailOutlookSelected", "",
     {"A_EmailSelected", "A_EmailToSelected", "A_EmailCCSelected", "A_EmailBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_EmailAll", "A_EmailToAll", "A_EmailCCAll", "A_EmailBccAll",
      "A_CopyAllToClip", "A_CopyAllToClipByComma"}},
    {"PmEmailLauncherSelected", "",
     {"A_AddToSelected", "A_AddCcSelected", "A_AddBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_AddToAll", "A_AddCcAll", "A_AddBccAl", "A_CopyAllToClip",
      "A_CopyAllToClipByComma"}},
    {"PmEmailSelected", "",
     {"A_EmailSelected", "A_AddToSelected", "A_AddCcSelected", "A_AddBccSelected", "A_CopySelectedToClip",
      "A_CopySelectedToClipByComma", "-", "A_EmailAll", "A_AddToAll", "A_AddCcAll", "A_AddBccAl", "A_CopyAllToClip",
      "A_CopyAllToClipByComma"}},
    {"PmPhone", "", {"A_Phone", "A_PhonePrefix"}},
    {"PmSkype", "", {"A_Skype", "A_SkypeChat", "A_SkypePrefix"}},
    {"PmMap", "", {}},
    {"PmSpare", "", {}},
    {"PmTray", "", {"A_Show", "A_Exit"}},
};

bool TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

} // namespace

bool IsServerDatabaseName(const QString& database, const QString& hostName) {
    if (!hostName.trimmed().isEmpty()) return true;
    // host:path, with the first ":" at the second character or later; a
    // drive letter, ":" and "\" is a local path, and so is a path whose
    // folders come before a ":" of a file name.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon < 1) return false;
    if (database.mid(colon + 1, 1) == QLatin1String("\\")) return false;
    const QString host = database.left(colon);
    return !host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char('\\'));
}

QString MainCaption(const QString& title, const QString& alias) {
    return alias.isEmpty() ? title : title + QStringLiteral("  : ") + alias;
}

QColor MenuBarColor(const QColor& commandColor) {
    return QColor(commandColor.red() & 0xF3, commandColor.green() & 0xF3, commandColor.blue() & 0xF3);
}

bool CanLeaveContactEditor(QWidget* form) {
    auto* editor = qobject_cast<TFmPeopleBase*>(form);
    return !editor || editor->CanLeave();
}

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
    BnAction->setPopupMode(QToolButton::MenuButtonPopup);
    BnAction->setEnabled(false);
    barLayout->addWidget(ActionMainMenuBar1);
    barLayout->addWidget(BnAction);
    barLayout->addStretch(1);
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
    JvTrayIcon1->setContextMenu(findChild<QMenu*>(QStringLiteral("PmTray")));
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
    });

    ConnectCommands();
    TemplateCommands_ = new TTemplateCommands(this);
    new TCategoryCommands(*this);
    LayoutCommands_ = std::make_unique<TLayoutCommands>(*this, LayoutsMenu);
    QuickViewCommands_ = std::make_unique<TQuickViewCommands>(*this);
    new TSearchCommands(*this);
    new TOptionsCommands(*this);
    new TBatchCommands(*this);
    ConvertCommands_ = new TConvertCommands(*this);
    MaintenanceCommands_ = new TMaintenanceCommands(*this);
    new TImportCommands(*this);
    ExportCommands_ = new TExportCommands(*this);
    PrintCommands_ = new TPrintCommands(*this);
    XsltRegister_ = new TXsltRegister(*this, *ExportCommands_);
    Automation_ = new TMainAutomation(*this);
    ActionCommands_ = new TActionCommands(*this);
    EmailListCommands_ = new TEmailListCommands(*this);
    ProgramCommands_ = new TProgramCommands(*this);
    ProgramCommands_->SetAddressBookMaker(Seam.CreateAddressBook);
    UpdateActionStates();
    FillLayoutsMenu();

    TranslateForm(this);
    IsLiveData = true;
    setWindowTitle(QGuiApplication::applicationDisplayName());
    AfterShowDone = false;
    // The first show decides about these from the preferences.
    Action("A_LoadDemo")->setVisible(false);
    Action("A_Pellmark")->setVisible(false);
    if (Settings().DisableCOM) {
        Action("A_Sync")->setVisible(false);
        Action("A_Sync")->setEnabled(false);
    }
}

TFmMain::~TFmMain() {
    // The children go after this; their last signals must not reach a half-destroyed frame
    // (nor the command units it holds).
    disconnect(MdiArea_, nullptr, nullptr, nullptr);
    if (FormsChanged) disconnect(FormsChanged);
}

TMainSettings TFmMain::Settings() const { return Seam.Settings ? Seam.Settings() : TMainSettings{}; }

QAction* TFmMain::Action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

void TFmMain::CreateActions() {
    for (const TActionDef& def : kActions) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        if (*def.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
        if (*def.Hint) {
            action->setToolTip(QString::fromUtf8(def.Hint));
            action->setStatusTip(QString::fromUtf8(def.Hint));
        }
        action->setEnabled(false);
        addAction(action);
    }
}

void TFmMain::CreateMenus() {
    auto fill = [this](QMenu* menu, std::initializer_list<const char*> items) {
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
                xslt->menuAction()->setEnabled(false);
            } else if (QAction* action = Action(item)) {
                if (openSub) {
                    auto* sub = new QMenu(action->text(), stack.last());
                    sub->setObjectName(QStringLiteral("Mi") + name.mid(2));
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
    for (const TMenuDef& def : kMenus) {
        QMenu* menu = ActionMainMenuBar1->addMenu(QString::fromUtf8(def.Caption));
        menu->setObjectName(QString::fromLatin1(def.Name));
        fill(menu, def.Items);
        if (QString::fromLatin1(def.Name) == QLatin1String("MiLayouts")) LayoutsMenu = menu;
    }
    for (const TMenuDef& def : kPopupMenus) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(def.Name));
        fill(menu, def.Items);
    }
}

void TFmMain::ConnectCommands() {
    auto on = [this](const char* name, std::function<void()> fn) {
        QAction* action = Action(name);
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

void TFmMain::UpdateActionStates() {
    for (const TWindowCommand& command : kWindowCommands)
        Action(command.Action)->setEnabled(FormFactory_ &&
                                           FormFactory_->IsFormAvailable(QString::fromLatin1(command.FormClass)));
    for (const char* name : kAlwaysEnabled) Action(name)->setEnabled(true);
    for (const char* name : kDoNothing) Action(name)->setEnabled(true);
    Action("A_Help")->setEnabled(FormFactory_ != nullptr);
    if (TemplateCommands_) TemplateCommands_->UpdateStates();
}

void TFmMain::SetFormFactory(IMainForms* factory) {
    if (FormsChanged) disconnect(FormsChanged);
    FormFactory_ = factory;
    // Window classes register after the factory was handed over.
    if (factory) FormsChanged = factory->WhenFormsChange(this, [this] { UpdateActionStates(); });
    UpdateActionStates();
}

void TFmMain::SetDataSources(const TMainWindowData& Data) {
    DataModule_ = Data.Connection;
    ConvertCommands_->SetDataModule(Data.Conversion, Data.Lookups);
    MaintenanceCommands_->SetConnection(Data.Connection, Data.Connection ? Data.LoadCachedLists : std::function<void()>());
    LayoutCommands_->SetDataModule(Data.Layouts, Data.Connection);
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
    if (!list) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget())) {
        MdiArea_->setActiveSubWindow(sub);
        sub->raise();
    } else {
        list->raise();
    }
}

void TFmMain::HelpExecute() {
    QWidget* active = nullptr;
    if (QMdiSubWindow* sub = MdiArea_->activeSubWindow()) active = sub->widget();
    if (!active) active = QApplication::activeWindow();
    QString page = active ? active->property("HelpFile").toString() : QString();
    if (page.isEmpty()) page = QStringLiteral("index.htm");
    FormFactory_->ShowHelpPage(page);
}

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

void TFmMain::SetShowInProgress(bool value) {
    ShowInProgress = value;
    if (Automation_) RunGuarded(this, [this] { Automation_->CarryOutDeferredShow(); });
}

void TFmMain::ApplicationException(QObject* sender, const std::exception& e) {
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    if (db && db->ErrorKind() == EDatabaseError::Kind::ConnectionLost) {
        ShowMessageDlg(TranslateText(QStringLiteral(
                           "The connection to the database is down or was inturrupted. Please close the program.")),
                       TMsgDlgType::mtError, mbOK);
        if (DataModule_) {
            DataModule_->Disconnect();
            DataModule_->Connect();
        }
        return;
    }
    const QString senderClass = sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
    ShowMessageDlg(ApplicationExceptionText(senderClass, e), TMsgDlgType::mtError, mbOK);
}

void TFmMain::RunGuarded(QObject* sender, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ApplicationException(sender, e);
    }
}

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
    ActionCommands_->FormShow();
    const TMainSettings settings = Settings();
    ApplyColours(settings);
    UpgradeDatabase();
    // Until saved layouts can be restored, a book opens on its people list.
    if (!LoadLayout(settings.Layout) && FormFactory_ && FormFactory_->IsFormAvailable(QStringLiteral("TFmNav")))
        FormFactory_->ShowPeopleList(0);
    SetShowInProgress(false);
    FillLayoutsMenu();
    ApplyVisibility(settings);
    if (FormFactory_)
        if (QWidget* birthdays = FormFactory_->GetBirthdayForm()) birthdays->raise();
    setWindowTitle(MainCaption(QGuiApplication::applicationDisplayName(), settings.DatabaseAlias));
    ActionMainMenuBar1->setFixedWidth(MenuBarTextWidth());
    XsltRegister_->LoadXsltRegister();
}

void TFmMain::WmAfterShow() {
    if (AfterShowDone) return;
    AfterShowDone = true;
    if (Seam.AfterShow) Seam.AfterShow();
}

void TFmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && JvTrayIcon1->isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TFmMain::closeEvent(QCloseEvent* event) {
    event->ignore();
    // A second request while the first still waits for an answer (an editor's
    // question) is left to the first.
    if (Closing) return;
    const QScopedValueRollback closing(Closing, true);
    const TMainSettings settings = Settings();
    if (!isMinimized() && isVisible() && settings.CloseToTray && TrayAvailable()) {
        showMinimized();
        return;
    }
    if (!CanLeaveAllEditors()) return;
    if (FormFactory_) {
        for (const char* viewer : {"TFmQuickView", "TFmImage"})
            if (QWidget* form = FormFactory_->FindForm(QString::fromLatin1(viewer))) form->close();
    }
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

bool TFmMain::SaveProfilesAndDisconnect() {
    if (!DataModule_ || !DataModule_->Connected()) return false;
    try {
        if (Settings().SaveLayoutOnExit) Action("A_SaveLayout")->trigger();
        if (Seam.SaveSettings) Seam.SaveSettings();
        QCoreApplication::processEvents();
        try {
            DataModule_->Disconnect();
        } catch (const std::exception&) {
        }
        return true;
    } catch (const Exception& e) {
        ReportFailure(e, QStringLiteral(" while saving profiles."));
    } catch (const std::exception& e) {
        ReportFailure(EAppError(QString::fromUtf8(e.what())), QStringLiteral(" while saving profiles."));
    }
    return false;
}

bool TFmMain::LoadLayout(const QString& Name) { return LayoutCommands_->LoadLayout(Name); }

void TFmMain::FillLayoutsMenu() { LayoutCommands_->FillLayoutsMenu(); }

// ---- Shared routines of the commands

QString TFmMain::ChooseSaveFile(const QString& DefaultExt, const QString& Filter, const QString& InitialFileName) {
    const QFileInfo initial(InitialFileName);
    const QString folder = InitialFileName.contains(QLatin1Char('/')) ? initial.path() : QString();
    QCoreApplication::processEvents();
    const QString chosen = Prompter().SaveFileName(QString(), Filter, folder, initial.fileName());
    return WithDefaultExtension(chosen, DefaultExt);
}

QString TFmMain::ChooseOpenFile(const QString& DefaultExt, const QString& Filter, const QString& InitialDir) {
    const QString chosen = Prompter().OpenFileName(QString(), Filter, InitialDir);
    if (chosen.isEmpty() || QFileInfo::exists(chosen)) return chosen;
    const QString withExt = WithDefaultExtension(chosen, DefaultExt);
    return QFileInfo::exists(withExt) ? withExt : chosen;
}

QString TFmMain::ChooseOpenFileHere(const QString& DefaultExt, const QString& Filter) {
    return ChooseOpenFile(DefaultExt, Filter, QString());
}

void TFmMain::CloseOtherForms() {
    QList<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && !w->parentWidget() && !qobject_cast<QMenu*>(w) && !w->objectName().isEmpty()) forms << w;
    for (QMdiSubWindow* sub : MdiArea_->subWindowList())
        if (sub->widget() && !sub->widget()->objectName().isEmpty()) forms << sub;
    for (qsizetype i = forms.size() - 1; i >= 0; --i) forms[i]->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TFmMain::CanLeaveAllEditors() {
    const auto canLeave = Seam.CanLeaveEditor ? Seam.CanLeaveEditor : CanLeaveContactEditor;
    // Back-most child first (the stacking order lists the front-most last).
    const auto children = MdiArea_->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow* sub : children)
        if (sub->widget() && !canLeave(sub->widget())) return false;
    return true;
}

bool TFmMain::GbakExists() {
    if (!QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) return true;
    ShowMessageDlg(TranslateText(QStringLiteral(
                       "GBAK.EXE does not exist in the program directory. Backup can not be done by GBAK.EXE. "
                       "Alternatively you may close Velmora and make a copy of the GDB file as backup.")),
                   TMsgDlgType::mtInformation, mbOK);
    return false;
}

bool TFmMain::IsServerDatabase() {
    return IsServerDatabaseName(DataModule_ ? DataModule_->DatabaseName : QString(), Settings().HostName);
}

int TFmMain::MenuBarTextWidth() {
    QString text;
    for (const QAction* menu : ActionMainMenuBar1->actions()) text += menu->text() + QStringLiteral("AI");
    return ActionMainMenuBar1->fontMetrics().horizontalAdvance(text) + 35;
}

void TFmMain::ReloadPreferences() {
    if (Seam.LoadSettings) Seam.LoadSettings();
    const TMainSettings settings = Settings();
    ApplyColours(settings);
    setWindowTitle(MainCaption(QGuiApplication::applicationDisplayName(), settings.DatabaseAlias));
}
