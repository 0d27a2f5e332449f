/*
 * Reads login defaults from the per-user configuration and keeps entered passwords in a
 * replaceable key store. Storing, reading and forgetting a password all build their key through
 * LoginKey, which first settles host and path with ServerLogin, so a login finds its entry whether
 * its host came apart or inside the database text. Without keychain support at build time the
 * desktop store keeps nothing and its reads come back empty.
 */
#include "settings/Credentials.h"

#include "settings/Registry.h"

#include <QDebug>
#include <QRegularExpression>

#ifdef VELMORA_HAVE_KEYCHAIN
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

QString LoginSetting(const char* name, const QString& fallback) {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKeyReadOnly(QString::fromLatin1(kLoginSettingsKey)) || !reg.ValueExists(QString::fromLatin1(name)))
        return fallback;
    const QString value = reg.ReadString(QString::fromLatin1(name));
    return value.isEmpty() ? fallback : value;
}

namespace {

// Entries are filed under this name; changing it would leave passwords already kept out of reach.
const QString kKeyringService = QStringLiteral("Velmora");

#ifdef VELMORA_HAVE_KEYCHAIN
// The desktop keyring. Its jobs are asynchronous; each call waits for its job.
class TDesktopKeyring final : public IKeyring {
public:
    bool WritePassword(const QString& key, const QString& password) override {
        QKeychain::WritePasswordJob job(kKeyringService);
        // The job lives on the stack, so it must not delete itself when it finishes.
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(password);
        return Run(job);
    }
    QString ReadPassword(const QString& key) override {
        QKeychain::ReadPasswordJob job(kKeyringService);
        job.setAutoDelete(false);
        job.setKey(key);
        return Run(job) ? job.textData() : QString();
    }
    void DeletePassword(const QString& key) override {
        QKeychain::DeletePasswordJob job(kKeyringService);
        job.setAutoDelete(false);
        job.setKey(key);
        Run(job);
    }

private:
    static bool Run(QKeychain::Job& job) {
        QEventLoop loop;
        // Connected before the start so that the end of the job cannot be missed.
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        // Other events of this thread are handled while waiting, so callers can be re-entered
        // here.
        loop.exec();
        if (job.error() == QKeychain::NoError) return true;
        // A missing entry is an ordinary answer and is not logged, though it still returns false.
        if (job.error() != QKeychain::EntryNotFound) qWarning() << "Keyring unavailable:" << job.errorString();
        return false;
    }
};
#else
// Without keyring support nothing is kept: the password is asked again.
class TDesktopKeyring final : public IKeyring {
public:
    bool WritePassword(const QString&, const QString&) override { return false; }
    QString ReadPassword(const QString&) override { return {}; }
    void DeletePassword(const QString&) override {}
};
#endif

IKeyring* installedKeyring = nullptr;

}  // namespace

QString DefaultUserName() { return LoginSetting(kDefaultUserValue, QStringLiteral("SYSDBA")); }

QString DefaultServerPassword() { return LoginSetting(kDefaultServerPasswordValue, QStringLiteral("plovintared")); }

QString DefaultAdminPassword() { return LoginSetting(kDefaultAdminPasswordValue, QStringLiteral("bluvontro")); }

IKeyring& Keyring() {
    static TDesktopKeyring desktop;
    return installedKeyring ? *installedKeyring : desktop;
}

// Only the pointer is kept, so the object must live until another one, or nullptr, is installed.
void SetKeyring(IKeyring* keyring) { installedKeyring = keyring; }

// User ann on host box with /data/a.fdb gives "ann@box:/data/a.fdb"; a local file leaves the host
// part empty.
QString CredentialKey(const QString& host, const QString& database, const QString& user) {
    return user + QLatin1Char('@') + host + QLatin1Char(':') + database;
}

void SplitDatabaseHost(const QString& database, QString& host, QString& path) {
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    const QString before = colon < 0 ? QString() : database.left(colon);
    // One letter before the colon is a drive, and a folder is no host name;
    // a host may name its port or service after a slash ("books/3051").
    static const QRegularExpression hostName(QStringLiteral("^[^/\\\\]+(/[A-Za-z0-9_-]+)?$"));
    // "C:\data\a.fdb" has its colon at 1 and stays whole; "box:/data/a.fdb" has it at 3 and splits
    // into box and /data/a.fdb; "/data/x:a.fdb" fails the pattern and stays whole.
    if (colon <= 1 || !hostName.match(before).hasMatch()) {
        host.clear();
        path = database;
        return;
    }
    host = before;
    path = database.mid(colon + 1);
}

void ServerLogin(const QString& database, const QString& hostName, QString& host, QString& path) {
    SplitDatabaseHost(database, host, path);
    // A host inside the database text wins over hostName. The split has already written to host,
    // so hostName must be a different string object.
    if (host.isEmpty()) host = hostName.trimmed();
}

namespace {
// The one key of a login, however its host was given (in the database text
// or apart from it).
QString LoginKey(const QString& host, const QString& database, const QString& user) {
    QString server, path;
    ServerLogin(database, host, server, path);
    return CredentialKey(server, path, user);
}
}  // namespace

bool StoreServerPassword(const QString& host, const QString& database, const QString& user, const QString& password) {
    return Keyring().WritePassword(LoginKey(host, database, user), password);
}

QString StoredServerPassword(const QString& host, const QString& database, const QString& user) {
    return Keyring().ReadPassword(LoginKey(host, database, user));
}

void ForgetServerPassword(const QString& host, const QString& database, const QString& user) {
    Keyring().DeletePassword(LoginKey(host, database, user));
}
