#pragma once
// The main window's action button and the commands it runs on the current
// field: call, chat, e-mail, web, file, image and map, and the action
// plug-ins for the field. TFmMain creates one, hands it every field change of
// the editors (FieldActionChanged) and lets it register the map and plug-in
// handlers with the factory at the first show (FormShow).
//
//   TActionCommands commands(main);
//   commands.FieldActionChanged("email", "ann@example.org");   // the button becomes "Email (F9)"
//   main.findChild<QToolButton*>("BnAction")->click();          // a new message to ann@example.org

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QAction;
class QMenu;
class QToolButton;
class TActionPluginManager;
class TEmailDm;
class IMainWindow;

// What the file and image commands do with a value: a file of the Files
// folder is opened, a web address goes to the browser, and a value naming a
// file outside the folder is refused in a message.
void OpenLinkedFile(const QString& Value);

class TActionCommands : public QObject {
    Q_OBJECT
public:
    explicit TActionCommands(IMainWindow& Main);

    // Sets the button for the current field and offers its plug-ins.
    void FieldActionChanged(const QString& ActionName, const QString& Value);
    // The address of the current section: the map button and its menu.
    void MapAction(const QString& Address, const QString& ExtendedAddress, const QString& Street,
                   const QString& Suburb, const QString& City, const QString& Region, const QString& Zip,
                   const QString& Nation, const QString& Geo);
    // The button for the active window: the list's e-mail menu, an editor's current field, or off.
    void ActiveFormChanged();
    // The plug-ins registered for the current field's name.
    void BuildActionPluginMenu(const QString& FieldName, const QString& FieldValue);
    // At the first show, after the preferences are read: registers the map
    // and plug-in handlers and loads the plug-ins when they are enabled.
    void FormShow();

    // A new message to one address; with a current name "Name<address>".
    void SendEmailTo(const QString& Address);
    // What F9 runs for the current field: the command a click on the button
    // runs, else the first command of the button's drop-down menu; nothing
    // while the button is off.
    void RunButton();

    // The program's mail module (MailData), or one of this object's own when none was made.
    TEmailDm& Mail();
    // The manager of the plug-ins, created on first use.
    TActionPluginManager& ActionPluginManager();

    // Where FormShow loads the plug-ins from: the program's ActionPlugin folder.
    QString PluginFolder;
    QString CurrentFieldName;

private:
    // What the button was last set up for. Typing into the row that set it
    // up reports the same action again: then only the value it acts on
    // changes, and neither the preferences nor the plug-ins are read again.
    struct TButtonSetUp {
        QString Action;
        bool IsMap = false;         // set up by MapAction (an address section)
        int Emailer = 0;            // EmailerTypeAsInt at the set-up
        bool Plugins = false;       // EnableActionPlugin at the set-up
        bool Hinted = false;        // the value is the button's hint
        QString RawValue;           // the value as the field gave it
        QString PluginField;        // the field whose own plug-ins are on the button
    };
    bool SetUpHolds(const QString& ActionName) const;
    void SetUpButton(const QString& ActionName, const QString& Value);
    void ActOnValue(const QString& Value);
    // The button set up for its action again, without another field's plug-ins.
    void SetUpAgain();
    QAction* Action(const char* name) const;
    QMenu* Menu(const char* name) const;
    // The button's state: the bound action (clicked and F9), caption, hint, menu, enabled.
    void SetButton(QAction* bound, const QString& caption, const QString& hint, QMenu* menu, bool enabled);
    void OfferPlugins(const QString& ActionName);
    void CreateMapActions();
    void ConnectCommands();
    void PlaceSkypeCall(const QString& target);

    IMainWindow& Main;
    QToolButton* Button = nullptr;
    QPointer<QAction> Bound;
    std::optional<TButtonSetUp> SetUp;
    TEmailDm* OwnMail = nullptr;
    TActionPluginManager* Plugins = nullptr;
};
