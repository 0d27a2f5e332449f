/*
 * Makes one tool button, and the actions behind it, work on the value of the current field.
 * FieldActionChanged sets the button up for a field's kind of action, MapAction does so for an
 * address, and ActiveFormChanged starts over when another child window becomes active. SetUp
 * records what the button was last set up for, so that typing in the same field takes the short
 * path through ActOnValue and leaves the menus alone. Field commands read Main.CurrentActionValue
 * when triggered, not when connected. Plug-ins are added last, to the button's own menu or to
 * PmSpare.
 */
#include "main/ActionCommands.h"

#include "launch/ActionPlugin.h"
#include "launch/EmailDm.h"
#include "main/IntfMainWindow.h"
#include "FormPeopleBase.h"
#include "base/LinkedFiles.h"
#include "launch/Launcher.h"
#include "launch/MapServices.h"
#include "main/QuickViewCommands.h"
#include "launch/SkypeAgent.h"
#include "launch/Telephony.h"
#include "base/MessageText.h"
#include "base/Messages.h"
#include "settings/FieldVocabulary.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

namespace {

struct TMapActionDef {
    const char* Name;
    const char* Caption;
    const char* Hint;
};
// MapAction finds the last three actions by these names and uses them without a check, and
// ConnectCommands looks up all four, so a name changed here must change there too.
const TMapActionDef kMapActions[] = {
    {"A_FindMap", "Get Map (F9)", "Get map with address info of current section through available map services"},
    {"A_CopyAddress", "Copy Multi-line Address to Clipboard", "Copy multi-line address of current section into clipboard"},
    {"A_CopyAddressSingleLine", "Convert Multi-line Address to Single Line",
     "Copy multi-line address of current section into clipboard as one line "},
    {"A_ConvertToAngular", "Convert to Angular", "Convert to angular and copy to clipboard"},
};

int EmailerPreference() { return StationSettings ? StationSettings->EmailerTypeAsInt : 0; }
bool OutlookIsDefault() { return StationSettings && StationSettings->IsOutlookDefaultMailClient(); }
bool PluginsEnabled() { return StationSettings && StationSettings->EnableActionPlugin; }
int AddressOrder() { return StationSettings ? StationSettings->AddressOrder : 0; }
QString AddressSeparator() { return StationSettings ? StationSettings->AddressSeparator : QString(); }

void CopyText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString FilesFolder() { return StationSettings ? StationSettings->GetFilesFolder() : QString(); }

} // namespace

// The tests run in order: a web address is opened without its outer blanks, a file outside the
// folder gets a warning, and a file that was found is opened by its located path. An empty value,
// or a file that was not found, does nothing.
void OpenLinkedFile(const QString& Value) {
    if (Value.isEmpty()) return;
    const TLinkedFile file = LocateLinkedFile(Value, FilesFolder());
    if (file.WebAddress) Launcher().OpenUrl(Value.trimmed());
    else if (file.Outside) ShowMessageDlg(OutsideFilesFolderText(Value), TMsgDlgType::mtWarning, mbOK);
    else if (!file.Found.isEmpty()) Launcher().OpenFile(file.Found);
}

TActionCommands::TActionCommands(IMainWindow& Main)
    : QObject(&Main.Window()), PluginFolder(TActionPluginManager::ActionPluginFolder()), Main(Main) {
    Button = Main.Window().findChild<QToolButton*>(QStringLiteral("BnAction"));
    connect(Button, &QToolButton::clicked, this, [this] {
        if (Bound) Bound->trigger();
        else if (Button->menu()) Button->showMenu();
    });
    // F9 is A_DummyAction's (the convert commands'): it runs the button for an
    // editor only. A second action on the key made it ambiguous, and Qt then
    // runs neither.
    CreateMapActions();
    // Must follow CreateMapActions: ConnectCommands looks actions up by name and passes over
    // missing ones, so the map commands would stay unconnected.
    ConnectCommands();
    connect(Main.MdiArea(), &QMdiArea::subWindowActivated, this, &TActionCommands::ActiveFormChanged);
}

// Finds only actions whose direct parent is the window, which is why CreateMapActions gives its
// actions that parent. The result is null for an unknown name. Menu searches at any depth.
QAction* TActionCommands::Action(const char* name) const {
    return Main.Window().findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

QMenu* TActionCommands::Menu(const char* name) const { return Main.Window().findChild<QMenu*>(QString::fromLatin1(name)); }

void TActionCommands::CreateMapActions() {
    QMenu* map = Menu("PmMap");
    for (const TMapActionDef& def : kMapActions) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), &Main.Window());
        action->setObjectName(QString::fromLatin1(def.Name));
        action->setToolTip(QString::fromUtf8(def.Hint));
        action->setStatusTip(QString::fromUtf8(def.Hint));
        Main.Window().addAction(action);
        if (map) map->addAction(action);
    }
}

void TActionCommands::ConnectCommands() {
    // The commands act on the current field's value; they are always in.
    auto on = [this](const char* name, std::function<void()> fn) {
        // A name without an action is skipped silently. The connection below holds its own copy of
        // fn, because the parameter is gone by the time the action is triggered.
        QAction* action = Action(name);
        if (!action) return;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, action, fn] { Main.RunGuarded(action, fn); });
    };
    on("A_Email", [this] { SendEmailTo(Main.CurrentActionValue); });
    on("A_EmailTo", [this] { Mail().AddTo(Main.CurrentName, Main.CurrentActionValue); });
    on("A_EmailCC", [this] { Mail().AddCc(Main.CurrentName, Main.CurrentActionValue); });
    on("A_EmailBCC", [this] { Mail().AddBcc(Main.CurrentName, Main.CurrentActionValue); });
    on("A_Web", [this] {
        const QString& value = Main.CurrentActionValue;
        const QString uri = FieldActionUri(QStringLiteral("web"), value);
        // Only web pages: a value of the contact data never names another kind of program.
        if (!uri.isEmpty()) Launcher().OpenUrl(uri);
        else if (!value.trimmed().isEmpty())
            ShowMessageDlg(TranslateText(QStringLiteral("Only http, https and ftp addresses can be opened: ")) + QuotedValue(value),
                           TMsgDlgType::mtWarning, mbOK);
    });
    on("A_File", [this] { OpenLinkedFile(Main.CurrentActionValue); });
    on("A_Image", [this] { OpenLinkedFile(Main.CurrentActionValue); });
    on("A_Phone", [this] { PlaceTelephoneCall(Main.CurrentActionValue); });
    on("A_PhonePrefix", [this] {
        const QString& value = Main.CurrentActionValue;
        IMainForms* factory = Main.FormFactory();
        if (!factory || !StationSettings) return;
        // The edit works on a copy, so the field's value stays as it is, and a false result
        // cancels the call. Prefix 0 and an edited number 1234 are dialled as 01234.
        QString number = value;
        if (!factory->EditPhoneNumber(StationSettings->PhonePrefix, number)) return;
        PlaceTelephoneCall(StationSettings->PhonePrefix + number);
    });
    on("A_Skype", [this] {
        const QString& value = Main.CurrentActionValue;
        PlaceSkypeCall(SkypeCallTarget(value, StationSettings ? StationSettings->SkypePhonePrefix : QString()));
    });
    on("A_SkypeChat", [this] {
        const QString& value = Main.CurrentActionValue;
        if (!value.isEmpty()) SkypeAgent().OpenChat(value);
    });
    on("A_SkypePrefix", [this] {
        const QString& value = Main.CurrentActionValue;
        IMainForms* factory = Main.FormFactory();
        if (!factory || !StationSettings) return;
        QString number = DigitsOnly(value);
        if (!factory->EditPhoneNumber(StationSettings->SkypePhonePrefix, number)) return;
        PlaceSkypeCall(StationSettings->SkypePhonePrefix + number);
    });
    on("A_FindMap", [] {
        if (StationSettings && StationSettings->UseRoadTypes) MapServices().OpenMapFromStreet();
        else MapServices().OpenMap();
    });
    on("A_CopyAddress", [] {
        const int order = AddressOrder();
        // Orders 2 and 3 fold onto 0 and 1, so the flag is true for 1 and 3: order 3 gives 3 - 2 =
        // 1, order 2 gives 0.
        CopyText(MapServices().GetMultiLineAddress((order < 2 ? order : order - 2) == 1));
    });
    on("A_CopyAddressSingleLine", [this] {
        const int order = AddressOrder();
        if (order >= 2) {
            if (IMainForms* factory = Main.FormFactory()) factory->ShowOneLineAddress();
            return;
        }
        CopyText(MapServices().GetSingleLineAddress(order == 1, AddressSeparator()));
    });
    on("A_ConvertToAngular", [] { CopyText(MapServices().GetGeoAsAngular()); });
}

void TActionCommands::PlaceSkypeCall(const QString& target) {
    if (!target.isEmpty()) SkypeAgent().PlaceCall(target);
}

// MailData wins whenever it is set, even after OwnMail was made, because it is tested at each
// call. OwnMail is made on first need and freed with this object, its Qt parent.
TEmailDm& TActionCommands::Mail() {
    if (MailData) return *MailData;
    if (!OwnMail) OwnMail = new TEmailDm(this);
    return *OwnMail;
}

TActionPluginManager& TActionCommands::ActionPluginManager() {
    if (!Plugins) {
        Plugins = new TActionPluginManager(this);
        Plugins->OnException = [this](QObject* sender, const std::exception& e) { Main.ApplicationException(sender, e); };
    }
    return *Plugins;
}

// Hands the form factory two callbacks that hold this object, so it must live as long as the
// factory may call them. Plug-ins are loaded here only if they are enabled at this moment.
void TActionCommands::FormShow() {
    if (IMainForms* factory = Main.FormFactory()) {
        factory->SetOnMapAction([this](const QString& a, const QString& x, const QString& s, const QString& sub,
                                       const QString& c, const QString& r, const QString& z, const QString& n,
                                       const QString& g) { MapAction(a, x, s, sub, c, r, z, n, g); });
        factory->SetOnActionPluginMenu(
            [this](const QString& name, const QString& value) { BuildActionPluginMenu(name, value); });
    }
    if (PluginsEnabled()) ActionPluginManager().LoadFromFolder(PluginFolder);
}

// Replaces the whole state of the button. With bound null a click opens the menu; with both given,
// the button's face triggers bound and its arrow opens the menu. The button does not take
// ownership of the menu. SetUp is not touched, so a caller that wants the short path later must
// record it.
void TActionCommands::SetButton(QAction* bound, const QString& caption, const QString& hint, QMenu* menu,
                                bool enabled) {
    Bound = bound;
    Button->setText(caption);
    Button->setToolTip(hint);
    if (bound) bound->setToolTip(hint);
    Button->setMenu(menu);
    // The arrow beside the button is drawn whenever it pops up a menu: only
    // while there is one to open.
    Button->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    Button->setEnabled(enabled);
}

namespace {

// The value a field's action acts on: a file row's name is taken in the
// folder of linked files; one that lies outside it stays as it is (and is
// not opened).
QString ActionValue(const QString& ActionName, const QString& Value) {
    // For a file the choice falls from the path found, to the path looked up, to the value as
    // typed.
    if (FieldActionByName(ActionName) != FaFile || Value.isEmpty()) return Value;
    const TLinkedFile file = LocateLinkedFile(Value, FilesFolder());
    return !file.Found.isEmpty() ? file.Found : !file.LookedUp.isEmpty() ? file.LookedUp : Value;
}

} // namespace

// The mail preference and the plug-in switch are compared with their values at set-up time, so
// changing either setting makes the next FieldActionChanged build the button anew. A map set-up
// does not hold for any field, whatever its action.
bool TActionCommands::SetUpHolds(const QString& ActionName) const {
    return SetUp && !SetUp->IsMap && SetUp->Action == ActionName && SetUp->Emailer == EmailerPreference() &&
           SetUp->Plugins == PluginsEnabled();
}

void TActionCommands::FieldActionChanged(const QString& ActionName, const QString& Value) {
    if (SetUpHolds(ActionName)) ActOnValue(Value);
    else SetUpButton(ActionName, Value);
}

// Needs a record in SetUp, which SetUpHolds has checked. Refreshes what depends on the value and
// leaves the caption, the menu and the plug-in items as they are.
void TActionCommands::ActOnValue(const QString& Value) {
    SetUp->RawValue = Value;
    Main.CurrentActionValue = ActionValue(SetUp->Action, Value);
    const QString& value = Main.CurrentActionValue;
    const quint8 action = FieldActionByName(SetUp->Action);
    if (action == FaName) Main.SetCurrentName(Value);
    if (SetUp->Hinted) {
        Button->setToolTip(value);
        if (Bound) Bound->setToolTip(value);
        if (action == FaPhone) Action("A_Phone")->setToolTip(value);
    }
    if (SetUp->Plugins) ActionPluginManager().Value = value;
}

// The order of the steps matters. OfferPlugins reads the menu and Bound that SetButton has just
// set, and RemoveItems has to run before it, or the newly offered plug-ins would be taken away
// again.
void TActionCommands::SetUpButton(const QString& ActionName, const QString& Value) {
    Main.CurrentActionValue = ActionValue(ActionName, Value);
    const QString& value = Main.CurrentActionValue;
    auto f9 = [](QAction* action) { return action->text() + QStringLiteral(" (F9)"); };
    const int emailer = EmailerPreference();
    bool set = true;      // the button was set for this field
    bool hinted = true;   // its hint is the value
    switch (FieldActionByName(ActionName)) {
    case FaName:
        Main.SetCurrentName(Value);
        // A name sets no command on the button, which keeps what it showed. SetUp still records
        // the field, but with Hinted false, so that ActOnValue does not overwrite a hint that
        // belongs to another field.
        set = false;
        break;
    case FaEmail:
        // Preference 1, or 0 with Outlook as the default, gives a direct action plus a menu; 2
        // gives a menu alone; 3, or 0 without Outlook, gives the action alone. Another number
        // leaves the button as it was.
        if (emailer == 1 || (emailer == 0 && OutlookIsDefault()))
            SetButton(Action("A_Email"), TranslateText(QStringLiteral("Email")), value, Menu("PmEmailOutlook"), true);
        else if (emailer == 2)
            SetButton(nullptr, TranslateText(QStringLiteral("Email")), value, Menu("PmEmailLauncher"), true);
        else if (emailer == 0 || emailer == 3)
            SetButton(Action("A_Email"), f9(Action("A_Email")), value, nullptr, true);
        else
            set = false;
        break;
    case FaWeb: SetButton(Action("A_Web"), f9(Action("A_Web")), value, nullptr, true); break;
    case FaFile: SetButton(Action("A_File"), f9(Action("A_File")), value, nullptr, true); break;
    case FaImage: SetButton(Action("A_Image"), f9(Action("A_Image")), value, nullptr, true); break;
    case FaPhone:
        Action("A_Phone")->setToolTip(value);
        SetButton(nullptr, TranslateText(QStringLiteral("Phone")), value, Menu("PmPhone"), true);
        break;
    case FaSkype: SetButton(nullptr, TranslateText(QStringLiteral("Skype")), value, Menu("PmSkype"), true); break;
    case FaPerson: SetButton(Action("A_FindName"), f9(Action("A_FindName")), value, nullptr, true); break;
    case FaOrg: SetButton(Action("A_FindCName"), f9(Action("A_FindCName")), value, nullptr, true); break;
    default:
        SetButton(nullptr, TranslateText(QStringLiteral("Action")), QString(), nullptr, false);
        hinted = false;
        break;
    }
    // The plug-ins of the field before are no commands of this one.
    if (set) TActionPluginManager::RemoveItems(Button->menu());
    // RawValue keeps the text as it was before ActionValue resolved it, for SetUpAgain to start
    // from. PluginField stays empty until BuildActionPluginMenu has offered plug-ins for a field.
    SetUp = TButtonSetUp{ActionName, false, emailer, PluginsEnabled(), set && hinted, Value, {}};
    if (PluginsEnabled()) OfferPlugins(ActionName);
}

// Takes one field's plug-ins off the button by restoring the state for the action type. SetUp must
// hold a record.
void TActionCommands::SetUpAgain() {
    // Both arguments refer into SetUp itself. This works because SetUpButton replaces the record
    // in one assignment, with the same action and value; a reset of SetUp before that would leave
    // them dangling.
    if (!SetUp->IsMap) return SetUpButton(SetUp->Action, SetUp->RawValue);
    QMenu* map = Menu("PmMap");
    TActionPluginManager::RemoveItems(map);
    if (SetUp->Plugins) ActionPluginManager().FillMenuForActionType(QStringLiteral("map"), map, nullptr);
    SetUp->PluginField.clear();
}

// Where a click would open the menu, this triggers the first visible item that is no separator. If
// that item is disabled the search still ends there, so a later command is not run in its place.
void TActionCommands::RunButton() {
    if (!Button->isEnabled()) return;
    if (Bound) {
        if (Bound->isEnabled()) Bound->trigger();
        return;
    }
    if (QMenu* menu = Button->menu())
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->isVisible()) {
                if (item->isEnabled()) item->trigger();
                return;
            }
}

void TActionCommands::ActiveFormChanged() {
    // A contact on its way from the quick view keeps the button of its field.
    if (StationSettings && StationSettings->QuickViewShown && StationSettings->ShowingContact) return;
    QMdiSubWindow* active = Main.MdiArea()->currentSubWindow();
    QWidget* child = active ? active->widget() : nullptr;
    IMainForms* factory = Main.FormFactory();
    const bool list = child && factory && factory->IsContactList(child);
    // The button is set up anew: for the field of the editor that became
    // active (not the other editor's field of the same action), or for no field.
    SetUp.reset();
    if (auto* editor = qobject_cast<TFmPeopleBase*>(child); editor && !list) {
        editor->AnnounceCurrentFieldAction();
        return;
    }
    if (list) {
        const int emailer = EmailerPreference();
        const char* menu = emailer == 1 || (emailer == 0 && OutlookIsDefault()) ? "PmEmailOutlookSelected"
                           : emailer == 2                                      ? "PmEmailLauncherSelected"
                           : emailer == 0 || emailer == 3                      ? "PmEmailSelected"
                                                                               : nullptr;
        if (!menu) {
            Button->setEnabled(true);
            return;
        }
        // SetButton without a bound action does not touch A_Email, so the address an email field
        // left in its hint is cleared here.
        Action("A_Email")->setToolTip(QString());
        SetButton(nullptr, TranslateText(QStringLiteral("Email")), QString(), Menu(menu), true);
        return;
    }
    SetButton(nullptr, TranslateText(QStringLiteral("Action")), QString(), nullptr, false);
}

// Offers plug-ins by action type. A button with a menu gets them in that menu. One without gets
// PmSpare, filled from the plug-in found, and Bound is passed on before SetButton clears it; from
// then on a click opens that menu instead of triggering the action.
void TActionCommands::OfferPlugins(const QString& ActionName) {
    TActionPluginManager& plugins = ActionPluginManager();
    if (QMenu* menu = Button->menu()) {
        plugins.FillMenuForActionType(ActionName, menu, nullptr);
    } else if (TActionPlugin* plugin = plugins.FindByActionType(ActionName)) {
        QMenu* spare = Menu("PmSpare");
        plugins.FillPopupMenu(plugin, spare, Bound);
        const QString caption = Bound ? Bound->text() : TranslateText(QStringLiteral("Action"));
        SetButton(nullptr, caption, Button->toolTip(), spare, true);
    }
    plugins.Value = Main.CurrentActionValue;
}

void TActionCommands::BuildActionPluginMenu(const QString& FieldName, const QString& /*FieldValue*/) {
    CurrentFieldName = FieldName;
    if (!PluginsEnabled() || FieldName.isEmpty()) return;
    TActionPluginManager& plugins = ActionPluginManager();
    if (SetUp && SetUp->PluginField == FieldName) {
        // The same field again: its plug-ins are on the button already.
        plugins.Value = Main.CurrentActionValue;
        return;
    }
    // Only the plug-ins of this field are offered: those of the field
    // before (of the same action) go first.
    if (SetUp && !SetUp->PluginField.isEmpty()) SetUpAgain();
    bool offered = false;
    // PmSpare does not count as a menu of the button's own: it is filled for a single plug-in, so
    // the branch below fills it for this field's plug-in instead.
    if (QMenu* menu = Button->menu(); menu && menu != Menu("PmSpare")) {
        offered = plugins.FillMenuForFieldName(FieldName, menu, nullptr);
        plugins.Value = Main.CurrentActionValue;
    } else if (TActionPlugin* plugin = plugins.FindByFieldName(FieldName)) {
        QMenu* spare = Menu("PmSpare");
        plugins.FillPopupMenu(plugin, spare, Bound);
        plugins.Value = Main.CurrentActionValue;
        const QString caption = Bound ? Bound->text() : TranslateText(QStringLiteral("Action"));
        SetButton(nullptr, caption, Button->toolTip(), spare, true);
        offered = true;
    }
    // Recorded only when something was offered, so a field without plug-ins of its own is looked
    // up again the next time and needs no SetUpAgain afterwards.
    if (offered && SetUp) SetUp->PluginField = FieldName;
}

void TActionCommands::MapAction(const QString& Address, const QString& ExtendedAddress, const QString& Street,
                                const QString& /*Suburb*/, const QString& City, const QString& Region,
                                const QString& Zip, const QString& Nation, const QString& Geo) {
    TMapServices& map = MapServices();
    // The cast assigns just the TAddressParts base and leaves the rest of the map service as it
    // was. The plug-in manager gets its parts the same way below.
    static_cast<TAddressParts&>(map) = TAddressParts{Address, ExtendedAddress, Street, City, Region, Zip, Nation, Geo};
    // Typing into an address row gives the same button with other parts.
    const bool again = SetUp && SetUp->IsMap && SetUp->Plugins == PluginsEnabled();
    if (again) {
        Button->setToolTip(map.GetLocationText());
    } else {
        SetButton(nullptr, TranslateText(QStringLiteral("Map")), map.GetLocationText(), Menu("PmMap"), true);
        TActionPluginManager::RemoveItems(Menu("PmMap"));
        SetUp = TButtonSetUp{QStringLiteral("map"), true, EmailerPreference(), PluginsEnabled(), false, {}, {}};
    }
    // With Geo filled, the angular conversion is shown and the two copy commands are hidden;
    // without it, the reverse.
    Action("A_CopyAddress")->setVisible(Geo.isEmpty());
    Action("A_CopyAddressSingleLine")->setVisible(Geo.isEmpty());
    Action("A_ConvertToAngular")->setVisible(!Geo.isEmpty());
    if (!PluginsEnabled()) return;
    TActionPluginManager& plugins = ActionPluginManager();
    if (!again) plugins.FillMenuForActionType(QStringLiteral("map"), Menu("PmMap"), nullptr);
    static_cast<TAddressParts&>(plugins) = static_cast<const TAddressParts&>(map);
    const int order = AddressOrder();
    // When Address is empty the plug-ins get the parts joined into one line, with the same order
    // flag as A_CopyAddress uses.
    plugins.Value = !Address.isEmpty() ? Address
                                       : map.GetSingleLineAddress(order == 1 || order == 3, AddressSeparator());
}

// The emailer type is worked out for each message, so a changed preference applies to the next
// one; without settings the type stays as it is. A current name N and an address A give the
// recipient N<A>, and with no name the address stands alone.
void TActionCommands::SendEmailTo(const QString& Address) {
    TEmailDm& mail = Mail();
    if (StationSettings)
        mail.SetEmailerType(EmailerTypeForPreference(StationSettings->EmailerTypeAsInt, TMailRecipients::Single,
                                                     mail.EmailerType(), *StationSettings));
    const QString recipient =
        Main.CurrentName.isEmpty() ? Address : Main.CurrentName + QLatin1Char('<') + Address + QLatin1Char('>');
    mail.SendMail({recipient});
}
