/*
 * Turns the start-up arguments into a set of optional values, and later lays those values over the
 * station settings. One walk, driven by the switch table, serves both ReadCommandLine and
 * TPrivateArguments, so they agree on which argument is a value. A value that was not given stays
 * unset, and ApplyConnectionSwitches then leaves the matching setting alone. Switches act in the
 * order given, so a later one can overrule what an earlier one set.
 */
#include "settings/CommandSwitches.h"

#include "settings/Credentials.h"
#include "settings/GlobalVar.h"

#include <cstring>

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
    // Naming a database resets the login, so order counts: "changeuser ann changedb x" ends with
    // user sysdba, while "changedb x changeuser ann" keeps ann.
    case TSwitch::ChangeDb:
        cmd.Database = value;
        cmd.User = QStringLiteral("sysdba");
        cmd.Password.reset();
        cmd.AdminPassword = true;
        // This is an empty host that is set, not an unset one, so ApplyConnectionSwitches clears
        // the host in the settings.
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
        // Cleared here just as changedb clears Password: whichever of the two switches comes last
        // decides the password.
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

namespace {

// Walks the arguments as the program reads them: Found gets each switch and
// the index of its value (-1 when it takes none or none follows).
template <class Fn>
void ForEachSwitch(const QStringList& arguments, TEditionSwitches edition, Fn Found) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        for (const TSwitchName& s : kSwitches) {
            if ((s.Only && *s.Only != edition) || arguments[i] != QStringView(s.Name)) continue;
            qsizetype value = -1;
            // The value is consumed here, so a value that reads like a switch stays a value.
            if (s.TakesValue && ++i < arguments.size()) value = i;
            Found(s.Switch, value);
            // The index may now stand on the value or past the end, so comparing further table
            // entries would read the wrong argument.
            break;
        }
    }
}

}  // namespace

TCommandLineValues ReadCommandLine(const QStringList& arguments, TEditionSwitches edition) {
    TCommandLineValues cmd;
    const QString protocol = EditionProtocol(edition);
    ForEachSwitch(arguments, edition, [&](TSwitch which, qsizetype value) {
        Apply(cmd, which, value < 0 ? QString() : arguments[value], protocol);
    });
    return cmd;
}

TPrivateArguments::TPrivateArguments(int argc, char** argv, TEditionSwitches edition) : argc_(argc) {
    QStringList arguments;
    // Decoded before anything is blanked, so the walk below still reads the whole text.
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    argv_.assign(argv, argv + argc);
    // An argument vector ends with a null pointer that argc does not count.
    argv_.push_back(nullptr);
    ForEachSwitch(arguments, edition, [&](TSwitch which, qsizetype value) {
        if (which != TSwitch::ChangePwd || value < 0) return;
        // The list starts at argv[1], so list index 2 is argv[3].
        char* const given = argv[value + 1];
        const std::size_t length = std::strlen(given);
        // The vector may move its pointers as it grows, but the character arrays stay put, so the
        // addresses in argv_ remain valid.
        auto& kept = secrets_.emplace_back(std::make_unique<char[]>(length + 1));
        std::memcpy(kept.get(), given, length + 1);
        argv_[std::size_t(value) + 1] = kept.get();
        // Past the compiler: the blanked bytes are read by the kernel, not by this program.
        volatile char* bytes = given;
        for (std::size_t b = 0; b < length; ++b) bytes[b] = '\0';
    });
}

TPrivateArguments::~TPrivateArguments() {
    for (auto& kept : secrets_) {
        volatile char* bytes = kept.get();
        // Stops at the terminator that was copied along with the value.
        for (std::size_t b = 0; bytes[b]; ++b) bytes[b] = '\0';
    }
}

void ApplyConnectionSwitches(const TCommandLineValues& cmd, TStationSettings& settings) {
    if (cmd.Database) settings.Database = *cmd.Database;
    if (cmd.HostName) settings.HostName = *cmd.HostName;
    if (cmd.User) settings.User = *cmd.User;
    // Goes before Password so that a password given outright wins if both are set.
    if (cmd.AdminPassword) settings.Password = DefaultAdminPassword();
    if (cmd.Password) settings.Password = *cmd.Password;
    if (cmd.Protocol) settings.Protocol = *cmd.Protocol;
    if (cmd.CallerName) settings.CallerName = *cmd.CallerName;
}
