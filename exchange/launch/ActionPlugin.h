#pragma once
// Action plug-ins: commands that folders under the program's "ActionPlugin"
// folder add to the drop-down menu of the main window's action button, each
// for one field name or one field action type. A plug-in folder holds
// "plugin.xml" and its programs; a program opens a web address with the
// field's value, starts a program or script of the folder with the value as
// its one argument, or calls a plug-in library of the folder.
//
// Plug-in library interface (a shared library, ".so", inside the plug-in
// folder, loaded for one call and unloaded right after it):
//   extern "C" void ProcessData(const char16_t* value);
//   extern "C" void ProcessAddressData(const char16_t* address, const char16_t* extAddress,
//       const char16_t* street, const char16_t* city, const char16_t* region,
//       const char16_t* zip, const char16_t* nation, const char16_t* geo);
// Every text is NUL-terminated UTF-16, never a null pointer (an empty text is
// an empty string), owned by the caller and valid during the call only.
//
//   TActionPluginManager* plugins = new TActionPluginManager(mainWindow);
//   plugins->OnException = [mainWindow](QObject* s, const std::exception& e) { mainWindow->ApplicationException(s, e); };
//   if (StationSettings->EnableActionPlugin) plugins->LoadFromFolder(TActionPluginManager::ActionPluginFolder());
//   if (plugins->FillMenuForFieldName(fieldName, PmSpare, BnAction->defaultAction())) plugins->Value = CurrentActionValue;
//   plugins->FillMenuForActionType(QStringLiteral("map"), PmMap, nullptr);
//   static_cast<TAddressParts&>(*plugins) = MapServices();

#include "data/ContactRecords.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <exception>
#include <functional>

class QMenu;

// One program of a plug-in: one menu item.
struct TProgramInfo {
    QString label;          // caption of the menu item
    QString hint;
    QString type;           // "url", "exe", "wsh" or "dll"; any other does nothing
    QString src;            // exe: the program; wsh: the script; dll: the library
    QString func;           // dll: "ProcessData" or "ProcessAddressData"
    QString urlHead;        // url: the text before the encoded value
    QString urlTail;        // url: the text after it
    QString scriptOptions;  // wsh: read, not passed (there is no script host here)
    int local = 0;          // exe: 1 src is in the plug-in folder, 2 src is from the root, else unchanged
};

class TActionPlugin : public QObject {
    Q_OBJECT
public:
    explicit TActionPlugin(QObject* owner = nullptr);

    // Reads a plugin.xml: false when it has no info or no programs element.
    // Raises EXmlError for a file that is not well-formed and EAppError for a
    // local attribute that is no decimal integer.
    bool LoadFromFile(const QString& FileName);

    // A plug-in serves a field name or an action type, never both: setting one empties the other.
    const QString& fieldNameToAct() const { return fieldNameToAct_; }
    const QString& actionTypeToAct() const { return actionTypeToAct_; }
    void SetFieldNameToAct(const QString& name);
    void SetActionTypeToAct(const QString& type);

    QString authorWebsite;
    QString version;
    QString description;
    QString author;
    QString name;
    QString folder;   // the folder of its plugin.xml, ending in "/"
    QVector<TProgramInfo> programs;

private:
    QString fieldNameToAct_;
    QString actionTypeToAct_;
};

// A menu item of one plug-in program.
class TActionMenuItem : public QAction {
    Q_OBJECT
public:
    TActionMenuItem(const TProgramInfo& program, TActionPlugin* plugin, QObject* parent);
    TProgramInfo Program;
    QPointer<TActionPlugin> Plugin;
};

// The loaded plug-ins, the value their programs act on and, for the map
// action, the eight address parts handed to ProcessAddressData.
class TActionPluginManager : public QObject, public TAddressParts {
    Q_OBJECT
public:
    // The property of every menu item the manager adds, with the value kMenuItemTag.
    static constexpr const char* kTagProperty = "tag";
    static constexpr int kMenuItemTag = 10;

    explicit TActionPluginManager(QObject* owner = nullptr);

    // The program's folder + "ActionPlugin/".
    static QString ActionPluginFolder();

    // Appends the plug-ins of Folder's subfolders (by name) that hold a
    // plugin.xml with info and programs. A plugin.xml that cannot be read
    // skips its plug-in; the skipped ones are named in one warning. True when
    // Folder has at least one subfolder.
    bool LoadFromFolder(const QString& Folder);
    const QList<TActionPlugin*>& Plugins() const { return plugins_; }

    // The first loaded plug-in for the name or type; nullptr for none or an empty text.
    TActionPlugin* FindByFieldName(const QString& FieldName) const;
    TActionPlugin* FindByActionType(const QString& ActionType) const;

    // FillPopupMenu with the plug-in for the name or type; false when there is none.
    bool FillMenuForFieldName(const QString& FieldName, QMenu* Menu, QAction* DefaultAction);
    bool FillMenuForActionType(const QString& ActionType, QMenu* Menu, QAction* DefaultAction);
    // Removes the items the manager added to the menu (the plug-ins of
    // another field, the default action and the separator before them).
    static void RemoveItems(QMenu* Menu);
    // Removes the items added before, then appends: an item for DefaultAction
    // (its caption + " (F9)") when given, a separator when the menu has items,
    // and one TActionMenuItem per program.
    void FillPopupMenu(TActionPlugin* Plugin, QMenu* Menu, QAction* DefaultAction);

    // Runs the program of the item; raises EAppError for a program file
    // outside the plug-in folder, a library that cannot be loaded or lacks
    // the function. A menu item's click hands that failure to OnException.
    void ProgramItemClick(TActionMenuItem* Sender);
    void RunProgram(const TActionPlugin& Plugin, const TProgramInfo& Program);

    // Receives the failures of clicked items; without it they are shown as an error message.
    std::function<void(QObject* sender, const std::exception& error)> OnException;

    QString Value;
    // The folder given to the last load.
    const QString& Root() const { return root_; }

private:
    void RunLibrary(const TActionPlugin& Plugin, const TProgramInfo& Program);

    QList<TActionPlugin*> plugins_;
    QString root_;
};
