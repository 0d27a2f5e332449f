#pragma once
// Logins: the built-in defaults are per-user settings, and a password the
// user entered for a server database is kept in the desktop keyring, keyed
// by host, database and user. Neither is ever written to a log or main.ini.
//
//   StoreServerPassword(host, path, user, password);
//   QString again = StoredServerPassword(host, path, user);   // empty when not kept

#include <QString>

// The configuration key and value names of the built-in login defaults.
inline constexpr const char* kLoginSettingsKey = "\\Software\\Velmora";
inline constexpr const char* kDefaultUserValue = "DefaultUser";
inline constexpr const char* kDefaultServerPasswordValue = "DefaultServerPassword";
inline constexpr const char* kDefaultAdminPasswordValue = "DefaultAdminPassword";

// The per-user configuration's value of that name under kLoginSettingsKey;
// fallback where it is missing or empty.
QString LoginSetting(const char* name, const QString& fallback = QString());

// "SYSDBA" unless the per-user configuration names another login.
QString DefaultUserName();
// The default server password unless the per-user configuration names another.
QString DefaultServerPassword();
// The administrator password a named database is opened with, unless configured otherwise.
QString DefaultAdminPassword();

// A password store. Implementations never log the secrets they are given.
class IKeyring {
public:
    virtual ~IKeyring() = default;
    // False when the password could not be kept (no keyring available).
    virtual bool WritePassword(const QString& key, const QString& password) = 0;
    // Empty when nothing is kept under the key or no keyring is available.
    virtual QString ReadPassword(const QString& key) = 0;
    virtual void DeletePassword(const QString& key) = 0;
};

// The keyring in force: the desktop keyring, or one installed by tests.
IKeyring& Keyring();
// Installs a keyring (not owned); nullptr restores the desktop one.
void SetKeyring(IKeyring* keyring);

// The keyring entry of a login: host, database path and user.
QString CredentialKey(const QString& host, const QString& database, const QString& user);
// Splits "host:path" (or "host/port:path") into its host and path; a plain
// path, a drive letter or a folder before the colon has no host.
void SplitDatabaseHost(const QString& database, QString& host, QString& path);
// The server and the path of a login: the host of "host:path", or else the
// host name given apart (empty for a local file).
void ServerLogin(const QString& database, const QString& hostName, QString& host, QString& path);

// The keyring entry of a login. The host may come apart or inside the
// database text ("host:path"): both forms name the same entry.
bool StoreServerPassword(const QString& host, const QString& database, const QString& user, const QString& password);
QString StoredServerPassword(const QString& host, const QString& database, const QString& user);
// Removes the entry (a password the server refused).
void ForgetServerPassword(const QString& host, const QString& database, const QString& user);
