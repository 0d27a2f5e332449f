/*
 * Turns plugin.xml files into menu items and runs what a clicked item stands for. LoadFromFolder
 * fills the manager's list of plug-ins; the FillMenu methods pick one by field name or action type
 * and FillPopupMenu builds its items. A click goes through ProgramItemClick to RunProgram, which
 * opens an address, starts a program or hands over to RunLibrary. Value and the inherited address
 * parts are read at the moment of the click, so the caller must set them before the user can
 * choose an item. Failures travel as exceptions up to the click handler.
 */
#include "launch/ActionPlugin.h"

#include "base/Messages.h"
#include "data/MailingStore.h"
#include "base/Exceptions.h"
#include "launch/Launcher.h"
#include "launch/MapServices.h"
#include "base/MessageText.h"
#include "base/XmlDom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QMenu>

namespace {

using TProcessData = void (*)(const char16_t*);
using TProcessAddressData = void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*, const char16_t*);

// A missing element and an empty one both give an empty text, so callers cannot tell them apart.
QString ChildText(const TXmlNode& parent, const char* name) {
    const TXmlNode child = parent.FirstChild(QString::fromLatin1(name));
    return child ? child.Text() : QString();
}

// Never a null pointer: an empty text is an empty string.
const char16_t* Utf16(const QString& text) {
    // The empty text is static so that its pointer outlives this call. Any other pointer belongs
    // to the string passed in, which the caller must keep alive and unchanged while the pointer is
    // in use.
    static const char16_t empty[1] = {0};
    return text.isEmpty() ? empty : reinterpret_cast<const char16_t*>(text.utf16());
}

// An empty folder stays empty, because a slash added to it would name the root.
QString WithSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// A plugin.xml written elsewhere may separate folders with "\".
QString PortableSeparators(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

[[noreturn]] void RefuseOutside(const QString& src) {
    throw EAppError(TranslateText(QStringLiteral("%1 is not inside the plugin folder. Please check the plugin folder."))
                        .arg(QuotedValue(src)));
}

// The file src names inside the plug-in folder. Refused: an empty or absolute
// src, a ".." part, and a file that links out of the folder. A file that does
// not exist is answered with its path, so starting it fails.
QString FileInsideFolder(const TActionPlugin& plugin, const QString& src) {
    // Separators are converted first, so that "..\tool" is split into parts and refused just like
    // "../tool".
    const QString relative = PortableSeparators(src);
    // The colon test catches drive paths such as "C:tool", which isAbsolutePath does not take for
    // absolute on every platform.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')) ||
        (relative.size() >= 2 && relative[1] == QLatin1Char(':')))
        RefuseOutside(src);
    // Whole parts are compared: "bin/../x" is refused, while a name that merely contains two dots,
    // such as "a..b", passes.
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) RefuseOutside(src);
    const QString path = plugin.folder + relative;
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is missing arrives here as well and is told
    // apart by isSymLink().
    if (!info.exists()) {
        if (info.isSymLink()) RefuseOutside(src);   // a link to nowhere is not followed later either
        return path;
    }
    // Both sides are resolved, so a plug-in folder that is itself reached through a link still
    // matches its own files.
    const QString folder = QFileInfo(plugin.folder).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    // The slash keeps "/p/map" from accepting "/p/mapper/x". An empty folder has to be refused
    // explicitly, since every path starts with an empty text.
    if (folder.isEmpty() || !canonical.startsWith(WithSlash(folder))) RefuseOutside(src);
    return canonical;
}

[[noreturn]] void LibraryNotLoaded(const QString& path) {
    throw EAppError(QuotedValue(path) +
                    TranslateText(QStringLiteral(" library can not be loaded. Please check the plugin folder.")));
}

// Menu captions show "&" as it stands.
QString Caption(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

// ---- TActionPlugin

TActionPlugin::TActionPlugin(QObject* owner) : QObject(owner) {}

// The action type is emptied even when name is empty, so setting an empty name leaves the plug-in
// serving nothing until one of the two is set again.
void TActionPlugin::SetFieldNameToAct(const QString& name) {
    fieldNameToAct_ = name;
    actionTypeToAct_.clear();
}

void TActionPlugin::SetActionTypeToAct(const QString& type) {
    actionTypeToAct_ = type;
    fieldNameToAct_.clear();
}

bool TActionPlugin::LoadFromFile(const QString& FileName) {
    // The folder is made absolute here because FileInsideFolder puts it in front of each src, and
    // those paths must not depend on the current directory.
    folder = WithSlash(QFileInfo(FileName).absolutePath());
    const TXmlDocument doc = TXmlDocument::ParseFile(FileName);
    const TXmlNode root = doc.DocumentElement();
    // A document without a root gives an empty node here and ends at the next test, so root is
    // known to exist further down.
    const TXmlNode info = root ? root.FirstChild(QStringLiteral("info")) : TXmlNode();
    if (!info) return false;
    version = ChildText(info, "version");
    author = ChildText(info, "author");
    authorWebsite = ChildText(info, "authorWebsite");
    name = ChildText(info, "name");
    description = ChildText(info, "description");
    SetFieldNameToAct(ChildText(info, "fieldNameToAct"));
    // Asked only without a field name, because SetActionTypeToAct would empty the one just read. A
    // file that gives both therefore serves the field name.
    if (fieldNameToAct_.isEmpty()) SetActionTypeToAct(ChildText(info, "actionTypeToAct"));

    const TXmlNode programList = root.FirstChild(QStringLiteral("programs"));
    if (!programList) return false;
    // Emptied so that loading the same object again does not append to the programs of the last
    // load.
    programs.clear();
    // The name of the child element is not looked at: each child node becomes one program.
    for (const TXmlNode& node : programList.Children()) {
        TProgramInfo program;
        program.label = node.Attribute(QStringLiteral("label"));
        program.hint = node.Attribute(QStringLiteral("hint"));
        program.type = node.Attribute(QStringLiteral("type"));
        program.src = node.Attribute(QStringLiteral("src"));
        program.func = node.Attribute(QStringLiteral("func"));
        program.urlHead = node.Attribute(QStringLiteral("urlHead"));
        program.urlTail = node.Attribute(QStringLiteral("urlTail"));
        program.scriptOptions = node.Attribute(QStringLiteral("scriptOptions"));
        const QString local = node.Attribute(QStringLiteral("local")).trimmed();
        bool ok = true;
        // A missing or blank attribute means 0 and is no error. Base 10 is fixed, so "0x1" is
        // refused.
        program.local = local.isEmpty() ? 0 : local.toInt(&ok, 10);
        if (!ok)
            throw EAppError(TranslateText(QStringLiteral("The local value %1 of the program %2 is no number."))
                                .arg(QuotedValue(local), QuotedValue(program.label)));
        programs.append(program);
    }
    return true;
}

// ---- TActionMenuItem

TActionMenuItem::TActionMenuItem(const TProgramInfo& program, TActionPlugin* plugin, QObject* parent)
    : QAction(parent), Program(program), Plugin(plugin) {}

// ---- TActionPluginManager

TActionPluginManager::TActionPluginManager(QObject* owner) : QObject(owner) {}

QString TActionPluginManager::ActionPluginFolder() {
    return WithSlash(QCoreApplication::applicationDirPath()) + QStringLiteral("ActionPlugin/");
}

// Plug-ins are appended to those of earlier loads, and the earlier ones win when two serve the
// same name or type.
bool TActionPluginManager::LoadFromFolder(const QString& Folder) {
    const QDir dir(Folder);
    if (!dir.exists()) return false;
    root_ = WithSlash(Folder);
    // The order matters: the Find methods answer with the first match, so the folder whose name
    // sorts first wins.
    const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QStringList skipped;
    for (const QFileInfo& subfolder : subfolders) {
        const QString file = subfolder.absoluteFilePath() + QStringLiteral("/plugin.xml");
        if (!QFileInfo(file).isFile()) continue;
        auto* plugin = new TActionPlugin(this);
        // A plug-in is kept only when LoadFromFile returns true. One without info or programs is
        // dropped silently, one that throws is also noted for the warning, and both reach the
        // delete below.
        try {
            if (plugin->LoadFromFile(file)) {
                plugins_.append(plugin);
                continue;
            }
        } catch (const Exception& e) {
            skipped << QuotedValue(subfolder.fileName()) + QStringLiteral(": ") + e.Message();
        }
        delete plugin;
    }
    // Shown after the loop, so that several broken plug-ins give one dialog and do not hold up the
    // loading of the others.
    if (!skipped.isEmpty())
        ShowMessageDlg(BoundedMessage(TranslateText(QStringLiteral("These action plug-ins were skipped:")) +
                                      QLatin1Char('\n') + skipped.join(QLatin1Char('\n'))),
                       TMsgDlgType::mtWarning, mbOK);
    return !subfolders.isEmpty();
}

TActionPlugin* TActionPluginManager::FindByFieldName(const QString& FieldName) const {
    // A plug-in that serves an action type has an empty field name, so an empty text would match
    // it by accident. FindByActionType refuses one for the same reason.
    if (FieldName.isEmpty()) return nullptr;
    for (TActionPlugin* plugin : plugins_)
        if (plugin->fieldNameToAct() == FieldName) return plugin;
    return nullptr;
}

TActionPlugin* TActionPluginManager::FindByActionType(const QString& ActionType) const {
    if (ActionType.isEmpty()) return nullptr;
    for (TActionPlugin* plugin : plugins_)
        if (plugin->actionTypeToAct() == ActionType) return plugin;
    return nullptr;
}

bool TActionPluginManager::FillMenuForFieldName(const QString& FieldName, QMenu* Menu, QAction* DefaultAction) {
    TActionPlugin* plugin = FindByFieldName(FieldName);
    // Without a plug-in the menu is not touched at all, and items added for an earlier field stay
    // until RemoveItems is called.
    if (!plugin) return false;
    FillPopupMenu(plugin, Menu, DefaultAction);
    return true;
}

bool TActionPluginManager::FillMenuForActionType(const QString& ActionType, QMenu* Menu, QAction* DefaultAction) {
    TActionPlugin* plugin = FindByActionType(ActionType);
    if (!plugin) return false;
    FillPopupMenu(plugin, Menu, DefaultAction);
    return true;
}

void TActionPluginManager::RemoveItems(QMenu* Menu) {
    if (!Menu) return;
    // actions() returns a copy of the list, so removing items does not disturb the loop.
    const QList<QAction*> items = Menu->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QAction* item = *it;
        // An item without the property gives 0, so the menu's own items are kept.
        if (item->property(kTagProperty).toInt() != kMenuItemTag) continue;
        Menu->removeAction(item);
        // Later: the item may be the one whose click led here.
        if (item->parent() == Menu) item->deleteLater();
    }
}

void TActionPluginManager::FillPopupMenu(TActionPlugin* Plugin, QMenu* Menu, QAction* DefaultAction) {
    if (!Menu) return;
    RemoveItems(Menu);
    auto tagged = [](QAction* item) {
        item->setProperty(kTagProperty, kMenuItemTag);
        return item;
    };
    if (DefaultAction) {
        QAction* item = tagged(new QAction(DefaultAction->text() + QStringLiteral(" (F9)"), Menu));
        // The enabled state is copied once, when the menu is filled; a later change of
        // DefaultAction shows after the next fill.
        item->setEnabled(DefaultAction->isEnabled());
        connect(item, &QAction::triggered, DefaultAction, &QAction::trigger);
        Menu->addAction(item);
    }
    // The test also counts the menu's own items, so a separator follows those too, and an empty
    // menu does not begin with one.
    if (!Menu->actions().isEmpty()) tagged(Menu->addSeparator());
    if (!Plugin) return;
    for (const TProgramInfo& program : Plugin->programs) {
        // The item holds its own copy of the program, and Menu owns the item, which lets
        // RemoveItems delete it later.
        auto* item = new TActionMenuItem(program, Plugin, Menu);
        tagged(item);
        item->setText(Caption(program.label));
        item->setToolTip(program.hint);
        item->setStatusTip(program.hint);
        // Exceptions are caught here because Qt does not support throwing out of a slot into its
        // event loop. With the manager as context, the connection ends when the manager is
        // destroyed.
        connect(item, &QAction::triggered, this, [this, item] {
            try {
                ProgramItemClick(item);
            } catch (const std::exception& e) {
                if (OnException)
                    OnException(item, e);
                else
                    ShowMessageDlg(BoundedMessage(QString::fromUtf8(e.what())), TMsgDlgType::mtError, mbOK);
            }
        });
        Menu->addAction(item);
    }
}

void TActionPluginManager::ProgramItemClick(TActionMenuItem* Sender) {
    // Plugin turns null when its object is destroyed, so a click on an item left over in a menu
    // does nothing.
    if (Sender && Sender->Plugin) RunProgram(*Sender->Plugin, Sender->Program);
}

void TActionPluginManager::RunProgram(const TActionPlugin& Plugin, const TProgramInfo& Program) {
    if (Program.type == QLatin1String("url")) {
        Launcher().OpenUrl(Program.urlHead + PercentEncodeEveryByte(Value) + Program.urlTail);
    } else if (Program.type == QLatin1String("exe")) {
        QString file;
        if (Program.local == 1)
            file = FileInsideFolder(Plugin, Program.src);
        else if (Program.local == 2)
            file = QLatin1Char('/') + PortableSeparators(Program.src).remove(QRegularExpression(QStringLiteral("^/+")));
        else
            file = Program.src;
        // An empty value passes no argument at all instead of one empty argument.
        Launcher().StartProgram(file, Value.isEmpty() ? QStringList() : QStringList{Value});
    } else if (Program.type == QLatin1String("wsh")) {
        // No script host here: the script runs by its own interpreter line, from its folder.
        Launcher().StartProgram(FileInsideFolder(Plugin, Program.src), {Value}, Plugin.folder);
    } else if (Program.type == QLatin1String("dll")) {
        RunLibrary(Plugin, Program);
    }
}

void TActionPluginManager::RunLibrary(const TActionPlugin& Plugin, const TProgramInfo& Program) {
    const QString path = FileInsideFolder(Plugin, Program.src);
    // isLibrary judges by the file name's suffix only; whether the file really loads is found out
    // below. The message gives src as plugin.xml has it, not the resolved path.
    if (!QFileInfo(path).isFile() || !QLibrary::isLibrary(path)) LibraryNotLoaded(Plugin.folder + Program.src);
    QLibrary library(path);
    // Resolved at once and kept to itself (RTLD_NOW, RTLD_LOCAL).
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) LibraryNotLoaded(Plugin.folder + Program.src);
    // Declared after the successful load, so its destructor unloads the library on each way out
    // from here, including the exceptions for a function that is not found.
    struct Unload {
        QLibrary& library;
        ~Unload() { library.unload(); }
    } unload{library};

    // With any other func the library is loaded and unloaded without a call.
    if (Program.func == QLatin1String("ProcessData")) {
        // The cast checks nothing: the exported function must have exactly the parameters of
        // TProcessData.
        const auto fn = reinterpret_cast<TProcessData>(library.resolve("ProcessData"));
        if (!fn) throw EAppError(TranslateText(QStringLiteral("ProcessData is not found.")));
        // The copy holds on to the text during the call, so the pointer stays valid even if Value
        // is assigned meanwhile.
        const QString value = Value;
        fn(Utf16(value));
    } else if (Program.func == QLatin1String("ProcessAddressData")) {
        const auto fn = reinterpret_cast<TProcessAddressData>(library.resolve("ProcessAddressData"));
        if (!fn) throw EAppError(TranslateText(QStringLiteral("ProcessAddressData is not found.")));
        // Copies just the address part of the manager, so the eight pointers stay valid until the
        // function returns, whatever is assigned to the manager meanwhile.
        const TAddressParts parts = *this;
        fn(Utf16(parts.Address), Utf16(parts.ExtendedAddress), Utf16(parts.Street), Utf16(parts.City),
           Utf16(parts.Region), Utf16(parts.Zip), Utf16(parts.Nation), Utf16(parts.Geo));
    }
}
