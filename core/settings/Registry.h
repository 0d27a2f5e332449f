#pragma once
// Keys and values of the per-user and machine-wide configuration, named as
// the program has always named them ("\Software\Velmora", "WorkingDir").
// They live in $XDG_CONFIG_HOME/Velmora/registry.ini (default ~/.config),
// one INI section per key, e.g. "[HKEY_CURRENT_USER\Software\Velmora]"; the
// unnamed default value of a key is stored as "@". Machine-wide keys are only
// there when someone put them in the file, so by default they are absent.
//
//   TRegistry reg;  reg.RootKey = HKEY_CURRENT_USER;
//   if (reg.OpenKey("\\Software\\Velmora", true)) reg.WriteString("WorkingDir", dir);

#include <QString>

enum class TRegistryRoot { CurrentUser, LocalMachine };
inline constexpr TRegistryRoot HKEY_CURRENT_USER = TRegistryRoot::CurrentUser;
inline constexpr TRegistryRoot HKEY_LOCAL_MACHINE = TRegistryRoot::LocalMachine;

class TRegistry {
public:
    TRegistryRoot RootKey = HKEY_CURRENT_USER;

    // The file that holds the keys, from the environment at the time of the call.
    static QString FileName();

    bool KeyExists(const QString& key) const;
    // Opens the key for reading and writing; false when it is missing and
    // canCreate is false. A created key is stored at the next write.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key) { return OpenKey(key, false); }
    void CloseKey() { current_.clear(); }
    const QString& CurrentPath() const { return current_; }

    // Values of the open key; an empty name is the key's default value.
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;   // empty when missing
    void WriteString(const QString& name, const QString& value);   // raises EAppError on failure
    void DeleteValue(const QString& name);

private:
    QString Section(const QString& key) const;
    QString current_;   // section of the open key, empty when none
};
