#include "settings/CommandSwitches.h"

#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

namespace {

enum class TSwitch {
    SetLang, ChangeDb, ChangeSvr, ChangeUser, ChangePwd, SetCaller, ChangeDir, CreateAddressBook, UpdateDbWithXml,
    ExportAll
};

struct TSwitchName {
    const char16_t* Name;
    TSwitch Switch;
    bool TakesValue;
    // Only in this edition's set; both when empty.
    std::optional<TEditionSwitches> Only;
};

// The switches in the order they are compared.
const TSwitchName kSwitches[] = {
    {u"setlang", TSwitch::SetLang, true, {}},
    {u"changedb", TSwitch::ChangeDb, true, {}},
    {u"changesvr", TSwitch::ChangeSvr, true, {}},
    {u"changeuser", TSwitch::ChangeUser, true, {}},
    {u"changepwd", TSwitch::ChangePwd, true, {}},
    {u"setcaller", TSwitch::SetCaller, true, {}},
    {u"changedir", TSwitch::ChangeDir, true, {}},
    {u"createaddressbook", TSwitch::CreateAddressBook, false, {}},
    {u"updatedbwithxml", TSwitch::UpdateDbWithXml, false, TEditionSwitches::Current},
    {u"exportall", TSwitch::ExportAll, true, TEditionSwitches::Legacy},
};

void Apply(TCommandLineValues& cmd, TSwitch which, const QString& value, const QString& protocol) {
    switch (which) {
    case TSwitch::SetLang: cmd.Language = value; break;
    case TSwitch::ChangeDb:
        cmd.Database = value;
        cmd.User = QStringLiteral("sysdba");
        cmd.Password.reset();
        cmd.AdminPassword = true;
        cmd.HostName = QString();
        cmd.Protocol = protocol;
        break;
    case TSwitch::ChangeSvr:
        cmd.HostName = value.toLower() == QLatin1String("localhost") ? QString() : value;
        cmd.Protocol = protocol;
        break;
    case TSwitch::ChangeUser: cmd.User = value; break;
    case TSwitch::ChangePwd:
        cmd.Password = value;
        cmd.AdminPassword = false;
        break;
    case TSwitch::SetCaller: cmd.CallerName = value; break;
    case TSwitch::ChangeDir: cmd.ChangeDirs << value; break;
    case TSwitch::CreateAddressBook: cmd.CreateAddressBookFlag = true; break;
    case TSwitch::UpdateDbWithXml: cmd.UpdateDbWithXmlFlag = true; break;
    case TSwitch::ExportAll: cmd.ExportFile = value; break;
    }
}

}  // namespace

QString EditionProtocol(TEditionSwitches edition) {
    return edition == TEditionSwitches::Legacy ? QStringLiteral("firebird-2.0") : QStringLiteral("firebird-2.1");
}

TCommandLineValues ReadCommandLine(const QStringList& arguments, TEditionSwitches edition) {
    TCommandLineValues cmd;
    const QString protocol = EditionProtocol(edition);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        for (const TSwitchName& s : kSwitches) {
            if ((s.Only && *s.Only != edition) || arguments[i] != QStringView(s.Name)) continue;
            QString value;
            // The value is consumed here, so a value that reads like a switch stays a value.
            if (s.TakesValue && ++i < arguments.size()) value = arguments[i];
            Apply(cmd, s.Switch, value, protocol);
            break;
        }
    }
    return cmd;
}

void ApplyConnectionSwitches(const TCommandLineValues& cmd, TStationSettings& settings) {
    if (cmd.Database) settings.Database = *cmd.Database;
    if (cmd.HostName) settings.HostName = *cmd.HostName;
    if (cmd.User) settings.User = *cmd.User;
    if (cmd.AdminPassword) settings.Password = DefaultAdminPassword();
    if (cmd.Password) settings.Password = *cmd.Password;
    if (cmd.Protocol) settings.Protocol = *cmd.Protocol;
    if (cmd.CallerName) settings.CallerName = *cmd.CallerName;
}
