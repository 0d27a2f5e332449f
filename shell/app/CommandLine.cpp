#include "app/CommandLine.h"

#include "app/FormWorkingDir.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kProtocol = QStringLiteral("firebird-2.1");

enum class TSwitch { SetLang, ChangeDb, ChangeSvr, ChangeUser, ChangePwd, SetCaller, ChangeDir, CreateAddressBook, UpdateDbWithXml };

struct TSwitchName {
    const char16_t* Name;
    TSwitch Switch;
    bool TakesValue;
};

const TSwitchName kSwitches[] = {
    {u"setlang", TSwitch::SetLang, true},
    {u"changedb", TSwitch::ChangeDb, true},
    {u"changesvr", TSwitch::ChangeSvr, true},
    {u"changeuser", TSwitch::ChangeUser, true},
    {u"changepwd", TSwitch::ChangePwd, true},
    {u"setcaller", TSwitch::SetCaller, true},
    {u"changedir", TSwitch::ChangeDir, true},
    {u"createaddressbook", TSwitch::CreateAddressBook, false},
    {u"updatedbwithxml", TSwitch::UpdateDbWithXml, false},
};

void Apply(TCommandLine& cmd, TSwitch which, const QString& value) {
    switch (which) {
    case TSwitch::SetLang: cmd.Language = value; break;
    case TSwitch::ChangeDb:
        cmd.Database = value;
        cmd.User = QStringLiteral("sysdba");
        cmd.Password.reset();
        cmd.AdminPassword = true;
        cmd.HostName = QString();
        cmd.Protocol = kProtocol;
        break;
    case TSwitch::ChangeSvr:
        cmd.HostName = value.toLower() == QLatin1String("localhost") ? QString() : value;
        cmd.Protocol = kProtocol;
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
    }
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine cmd;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        for (const TSwitchName& s : kSwitches) {
            if (arguments[i] != QStringView(s.Name)) continue;
            QString value;
            // The value is consumed here, so a value that reads like a switch stays a value.
            if (s.TakesValue && ++i < arguments.size()) value = arguments[i];
            Apply(cmd, s.Switch, value);
            break;
        }
    }
    cmd.StartMode = StartModeFromArguments(arguments);
    return cmd;
}

std::optional<QString> ChangeWorkingDirectory(const QString& folder, const QString& programDir) {
    if (folder.isEmpty() || !QDir::setCurrent(folder)) return std::nullopt;
    const QString current = QDir::currentPath();
    const QString program = QFileInfo(programDir).canonicalFilePath();
    if (!QFileInfo::exists(current + QStringLiteral("/main.ini")) && QFileInfo(current).canonicalFilePath() != program)
        TCopyDataAgent::CopyInitialData(current, programDir);
    return current.endsWith(u'/') ? current : current + u'/';
}
