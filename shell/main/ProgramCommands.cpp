/*
 * Connects menu actions of the main window to work outside the open forms: category files,
 * translation packs, the sync client, the companion program, a new address book and web pages. The
 * constructor adds the category actions to the Tools menu, then binds handlers to actions by
 * object name, and each handler runs through Main.RunGuarded. File commands ask for a path first
 * and end quietly when none is chosen. Contact data is reached through Sink and station data
 * through StationSettings; either may be unset, and the commands that need them then stop early.
 */
#include "main/ProgramCommands.h"

#include "main/IntfMainWindow.h"
#include "launch/Launcher.h"
#include "launch/TranslationPatch.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "base/Prompter.h"
#include "data/DbSettings.h"
#include "data/IntfContactSink.h"
#include "settings/GlobalVar.h"
#include "xml/CategoryXml.h"
#include "xml/ImportXml.h"

#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>

// The three category actions must be created before the on() calls below, because on() finds its
// actions by name among the direct children of the main window. The object itself is a child of
// that window and is destroyed with it.
TProgramCommands::TProgramCommands(IMainWindow& Main_) : QObject(&Main_.Window()), Main(Main_) {
    setObjectName(QStringLiteral("ProgramCommands"));
    // The category file commands sit in the Tools menu below the two editors.
    QMenu* tools = Main.Window().findChild<QMenu*>(QStringLiteral("MiTools"));
    // The entry that follows A_TreeCompany, used as the insertion point. With the entries X,
    // A_TreeCompany, Y it becomes Y. It stays null when A_TreeCompany is last or absent, and
    // insertAction then appends at the end of the menu.
    QAction* before = nullptr;
    if (tools) {
        const QList<QAction*> items = tools->actions();
        for (qsizetype i = 0; i + 1 < items.size(); ++i)
            if (items[i]->objectName() == QLatin1String("A_TreeCompany")) before = items[i + 1];
    }
    // Name becomes the object name that on() looks up, so it must match the string passed there.
    // An empty Hint means that no status tip is set.
    struct TNewAction {
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    for (const TNewAction& a : {TNewAction{"A_ExportPeopleCategories", "Export people categories", ""},
                                TNewAction{"A_ExportCompaniesCategories", "Export companies categories", ""},
                                TNewAction{"A_ImportPeopleCategories", "Import Categories",
                                           "Import categories from XML file"}}) {
        auto* action = new QAction(TranslateText(QString::fromLatin1(a.Caption)), &Main.Window());
        action->setObjectName(QString::fromLatin1(a.Name));
        if (*a.Hint) action->setStatusTip(TranslateText(QString::fromLatin1(a.Hint)));
        // Each action goes in front of the same entry, so the three end up in the order of the
        // list above.
        if (tools) tools->insertAction(before, action);
    }
    // An action the window does not have is skipped without a message, so a window lacking some of
    // these entries still gets the others. Binding also enables the action.
    auto on = [this](const char* name, std::function<void()> handler) {
        QAction* action = Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!action) return;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this,
                [this, action, handler = std::move(handler)] { Main.RunGuarded(action, handler); });
    };
    on("A_ExportPeopleCategories", [this] { ExportCategories(false); });
    on("A_ExportCompaniesCategories", [this] { ExportCategories(true); });
    on("A_ImportPeopleCategories", [this] { ImportCategories(); });
    on("A_TranslationPatch", [this] { ApplyTranslationPatch(); });
    on("A_Sync", [this] { StartSyncClient(); });
    on("A_Pellmark", [this] { SwitchToPellmark(); });
    on("A_CreateAddressBook", [this] { CreateAddressBook(); });
    on("A_Homepage", [this] { OpenPage(kHomepage); });
    on("A_Checkupdates", [this] { OpenPage(kDownloadPage); });
    on("A_Donation", [this] { OpenPage(kDonationPage); });
}

// The sink and the id setting have to be in place before the export, which builds the document in
// memory. The file is written only by SaveToFile at the end, where a result other than 0 is
// reported to the user.
void TProgramCommands::ExportCategories(bool IsCompany) {
    const QString file = Prompter().SaveFileName(QString(), QStringLiteral("XML with Categories|*.xml"), QString(), QString());
    if (file.isEmpty() || !Sink) return;
    TXmlCategories xml;
    xml.SetContactSink(Sink);
    xml.CategoryIds = CategoryIds;
    xml.NewDocument();
    xml.ExportCategories(IsCompany);
    if (xml.SaveToFile(file) != 0)
        ShowMessageDlg(TranslateText(QStringLiteral("The categories could not be written to ")) + QuotedValue(file),
                       TMsgDlgType::mtWarning, mbOK);
}

void TProgramCommands::ImportCategories() {
    const QString file = Prompter().OpenFileName(QString(), QStringLiteral("Xml with Categories|*.xml"), QString());
    if (file.isEmpty() || !Sink) return;
    TXmlCategories xml;
    xml.SetContactSink(Sink);
    xml.LoadFromFile(file);
    xml.ImportCategories();
    // Only the people tree is refreshed, whatever kind the file held.
    if (Main.FormFactory()) Main.FormFactory()->RefreshPeopleCategories();
}

// The pack is unpacked into the scratch folder and then copied in two steps, locale files to the
// user's share folder and templates to the working directory. A failed copy is reported, but the
// steps after it still run.
void TProgramCommands::ApplyTranslationPatch() {
    const QString pack =
        Prompter().OpenFileName(QString(), QStringLiteral("Translation resource in a ZIP file|*.zip"), QString());
    if (pack.isEmpty() || !StationSettings) return;
    // A fresh private scratch folder, removed on every way out.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Something wrong.")), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    TTranslationPatch().Unzip(pack, scratch.path());
    // Asked about a file that would be replaced. An answer other than Yes or No, such as closing
    // the dialog, counts as Cancel.
    const TReplaceQuestion ask = [](const QString& target) {
        const int answer = ShowMessageDlg(TranslateText(QStringLiteral("Replace the file ")) + QuotedValue(target) +
                                              QStringLiteral("?"),
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        return answer == mrYes ? TZipReplace::Replace : answer == mrNo ? TZipReplace::Keep : TZipReplace::Cancel;
    };
    const QString packLocale = QDir(scratch.path()).filePath(QStringLiteral("locale"));
    // The parent of the locale folder is the target because the copied folder keeps its own name:
    // a user folder of share/locale gives share here, and the pack's locale folder lands in
    // share/locale again.
    const QString userShare = QFileInfo(UserLocaleFolder()).path();
    // The user's folder is read instead of the program's: the first pack
    // takes the program's catalogues along, so no other language is lost.
    const QString programLocale = QDir(StationSettings->ProgramDir).filePath(QStringLiteral("locale"));
    // This has to come before the pack is copied, since that copy creates the user's folder and
    // the test for its absence would then fail. No question is passed because there is nothing in
    // the target to replace yet.
    if (QFileInfo(packLocale).isDir() && !QFileInfo::exists(UserLocaleFolder()) && QFileInfo(programLocale).isDir())
        CopyFolderInto(programLocale, userShare, {});
    if (!CopyFolderInto(packLocale, userShare, ask))
        ShowMessageDlg(TranslateText(QStringLiteral("Something wrong.")), TMsgDlgType::mtWarning, mbOK);
    if (!CopyFolderInto(QDir(scratch.path()).filePath(QStringLiteral("templates")), StationSettings->WorkingDir, ask))
        ShowMessageDlg(TranslateText(QStringLiteral("Something wrong.")), TMsgDlgType::mtWarning, mbOK);
    // Looked up after the templates were copied, because the settings are imported from the
    // working directory and not from the scratch folder.
    const QString settingsFile = QDir(StationSettings->WorkingDir).filePath(QStringLiteral("templates/Settings.xml"));
    if (Sink && QFileInfo(settingsFile).isFile()) {
        TXmlImportResult result;
        ImportXmlFile(settingsFile, *Sink, dynamic_cast<ICoreFormFactory*>(Main.FormFactory()), result);
    }
}

void TProgramCommands::StartSyncClient() {
    // The SyncML client is a program of another system (it runs on the .NET
    // Framework); without a client this system can start in the program's
    // SyncML folder the command says so and changes nothing.
    if (!StationSettings) return;
    const QString folder = QDir(StationSettings->ProgramDir).filePath(QStringLiteral("SyncML"));
    const QFileInfo client(QDir(folder).filePath(QStringLiteral("SyncMLForVl")));
    if (!client.isFile() || !client.isExecutable()) {
        ShowMessageDlg(TranslateText(QStringLiteral("The SyncML client is not available on this system.")),
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // The question appears only while the change log is off. Yes turns it on and saves the setting
    // before the client starts; No leaves it off, and the check below then ends the command
    // without starting anything.
    if (!StationSettings->EnableSyncLog &&
        ShowMessageDlg(TranslateText(QStringLiteral("Synchronization need to log the changes of the database. Please "
                                                    "confirm to enable.")),
                       TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
        StationSettings->EnableSyncLog = true;
        if (DbSettings) DbSettings->SaveSettings();
    }
    if (!StationSettings->EnableSyncLog) return;
    Launcher().StartProgram(client.filePath(), {}, folder);
}

// A caller name in the settings takes precedence over the Pellmark file in PellmarkPath. The
// result is empty without settings, and whether the file exists is left to SwitchToPellmark.
QString TProgramCommands::PellmarkProgram() const {
    if (!StationSettings) return {};
    if (!StationSettings->CallerName.isEmpty()) return StationSettings->CallerName;
    return QDir(StationSettings->PellmarkPath).filePath(QStringLiteral("Pellmark"));
}

// StationSettings must be set, as it is dereferenced without a test here; SwitchToPellmark checks
// it before calling.
QStringList TProgramCommands::PellmarkArguments() const {
    const TStationSettings& s = *StationSettings;
    // Trailing slashes are cut off, so /home/u/book/ is passed as /home/u/book. The length test
    // keeps the root folder / from becoming empty.
    QString dir = QDir::fromNativeSeparators(s.WorkingDir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    // The password goes on the command line, where every local user can read
    // it, only when a server needs it; the embedded engine needs none.
    const QString password = Main.IsServerDatabase() ? s.Password : QString();
    // The list alternates between a keyword and its value, so an entry must be added or removed as
    // a pair. An empty value still takes its place, as the password does for the embedded engine;
    // an empty host name is replaced by the name of this computer.
    return {QStringLiteral("changedb"),   s.GetDatabasePath(),
            QStringLiteral("changedir"),  dir,
            QStringLiteral("setcaller"),  QCoreApplication::applicationFilePath(),
            QStringLiteral("changesvr"),  s.HostName.isEmpty() ? QHostInfo::localHostName() : s.HostName,
            QStringLiteral("changeuser"), s.User,
            QStringLiteral("changepwd"),  password,
            QStringLiteral("embedded"),   s.GetHasLocalClient() ? QStringLiteral("1") : QStringLiteral("0")};
}

void TProgramCommands::SwitchToPellmark() {
    if (!StationSettings) return;
    const QString program = PellmarkProgram();
    if (!QFileInfo(program).isFile()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Pellmark is not installed in this computer. Please check.")) + program,
                       TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // Collected before the window closes, because PellmarkArguments still asks Main and the
    // settings.
    const QStringList arguments = PellmarkArguments();
    Main.Window().close();
    Launcher().StartProgram(program, arguments);
}

void TProgramCommands::CreateAddressBook() {
    if (AddressBookMaker) AddressBookMaker();
}

void TProgramCommands::OpenPage(const QString& Url) { Launcher().OpenUrl(Url); }
