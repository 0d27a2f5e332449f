/*
 * Gathers the folders, connection settings and machine facts that the rest of the program reads
 * from one shared object. The constructor settles the folders and machine facts; ReadMainIni then
 * fills the connection fields, and RecallPassword comes after it because its lookup needs the
 * host, path and user. LocateDatabase fills Database, User and Password from the user's answers
 * instead and saves them through WriteMainIni and StoreEnteredPassword. Questions about mail
 * programs go through MailClientFacts, whose source can be exchanged; the constructor asks it too,
 * so an exchange meant to affect PellmarkPath has to come first.
 */
#include "settings/GlobalVar.h"

#include "base/Messages.h"
#include "settings/Credentials.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

TStationSettings* StationSettings = nullptr;

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kVelmoraKey = QStringLiteral("\\Software\\Velmora");
const QString kMailClientsKey = QStringLiteral("Software\\Clients\\Mail\\");

// An empty folder stays empty: with a slash added it would turn into "/", the file system root.
QString WithSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Only a regular file that we may run counts as a program.
bool IsProgramFile(const QString& path) {
    const QFileInfo info(path);
    // isFile follows symbolic links, so a link to a program passes, while a directory, which can
    // carry the execute bit as well, does not.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// The database rule shared by the main and the demo address book.
QString DatabasePathOf(const QString& database, const QString& workingDir) {
    // A separator or a colon marks a full path or a host prefix, as in "srv:/books/a.fdb"; such a
    // name is returned untouched.
    if (database.contains(QLatin1Char('/')) || database.contains(QLatin1Char('\\')) ||
        database.contains(QLatin1Char(':')))
        return database;
    // With workingDir "/home/u/", "a.fdb" becomes "/home/u/data/a.fdb". workingDir must already
    // end in a slash, and an empty name gives just the data folder.
    return workingDir + QStringLiteral("data/") + database;
}

// The 8-bit code page of the locale's character set, numbered the way the
// stored files and the other programs of the system number code pages.
quint32 LocaleCodePage() {
    // nl_langinfo answers for the C library's current locale, which QCoreApplication sets from the
    // environment on Unix, so the application object has to exist first. Upper case without
    // hyphens makes "utf-8" and "UTF8" equal.
    const QString codeset = QString::fromLatin1(nl_langinfo(CODESET)).toUpper().remove(QLatin1Char('-'));
    if (codeset == QLatin1String("UTF8")) return 65001;
    if (codeset.startsWith(QLatin1String("ISO8859"))) {
        bool ok = false;
        // "ISO-8859-15" is "ISO885915" by now: skipping seven characters leaves 15, which gives
        // 28605. Removing the underscore admits spellings such as "ISO8859_15".
        const int part = codeset.mid(7).remove(QLatin1Char('_')).toInt(&ok);
        if (ok) return 28590 + part;
    }
    if (codeset.startsWith(QLatin1String("CP"))) {
        bool ok = false;
        const int page = codeset.mid(2).toInt(&ok);
        if (ok) return quint32(page);
    }
    // Reached by other names, such as the "ANSI_X3.4-1968" of the plain C locale, and by a suffix
    // above that is not a number.
    return 1252;
}

class TRegistryMailClientFacts final : public IMailClientFacts {
public:
    std::optional<QString> DefaultMailClient() override {
        try {
            TRegistry reg;
            reg.RootKey = HKEY_CURRENT_USER;
            // A missing key or value gives nullopt, not an empty string, so a caller can tell "not
            // set" from "set to nothing".
            if (!reg.OpenKeyReadOnly(kMailClientsKey) || !reg.ValueExists(QString())) return std::nullopt;
            return reg.ReadString(QString());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    bool MachineKeyExists(const QString& key) override {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        return reg.KeyExists(key);
    }
    QString MachineValue(const QString& key, const QString& name) override {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        return reg.OpenKeyReadOnly(key) ? reg.ReadString(name) : QString();
    }
};

// Not owned; null means that the registry answers.
IMailClientFacts* installedFacts = nullptr;

// The program files of running processes of our own user whose name is "name".
QString RunningProgram(const QString& name) {
    const uid_t me = getuid();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool isPid = false;
        it.fileName().toLongLong(&isPid);
        // /proc also holds directories such as "sys" and "net"; only the numeric names are
        // processes.
        if (!isPid) continue;
        struct stat st {};
        // A process may end between the listing and this call; the failed stat then just skips it.
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me) continue;
        // The target is empty when the link cannot be read. Linux appends " (deleted)" when the
        // running program's file was removed from disk, so both cases fail the name test below.
        const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (QFileInfo(exe).fileName() == name && IsProgramFile(exe)) return exe;
    }
    return {};
}

}  // namespace

IMailClientFacts& MailClientFacts() {
    static TRegistryMailClientFacts registryFacts;
    return installedFacts ? *installedFacts : registryFacts;
}

// The caller keeps ownership: facts has to stay alive until another object or nullptr is
// installed.
void SetMailClientFacts(IMailClientFacts* facts) { installedFacts = facts; }

TStationSettings::TStationSettings(QObject* owner) : QObject(owner) {
    ProgramDir = WithSlash(QCoreApplication::applicationDirPath());
    // ProgramDir has to be set before this, as it is the fallback folder.
    SetWorkingDir(ChooseWorkingDir(QDir::currentPath(), ProgramDir));
    LocaleInfo = QLocale::system();
    AnsiCodePage = LocaleCodePage();
    LevelMask = 1;

    const QString companionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pellmark_is1");
    if (MailClientFacts().MachineKeyExists(companionKey))
        PellmarkPath = MailClientFacts().MachineValue(companionKey, QStringLiteral("Inno Setup: App Path"));
    // Without a registered folder the program's own folder is tried. The closing slash is needed
    // because the file name is appended directly.
    PellmarkPath = PellmarkPath.isEmpty() ? ProgramDir : WithSlash(PellmarkPath);
    // From here on PellmarkPath is either empty or a folder that held a runnable Pellmark at
    // start-up.
    if (!IsProgramFile(PellmarkPath + QStringLiteral("Pellmark"))) PellmarkPath.clear();

    // Asks for major version 2, libfbclient.so.2 on Linux. QLibrary's destructor does not unload,
    // so the library stays loaded after client goes out of scope.
    QLibrary client(QStringLiteral("fbclient"), 2);
    HasLocalClient = client.load();
}

TStationSettings::~TStationSettings() {
    // Another instance may have become StationSettings since; its pointer must survive the end of
    // this one.
    if (StationSettings == this) StationSettings = nullptr;
}

QString TStationSettings::ChooseWorkingDir(const QString& currentDir, const QString& programDir) {
    const QString folder = WithSlash(currentDir);
    // "/home/u" gives "/home/u/", while "/", an empty string or a deleted folder gives programDir.
    if (folder.isEmpty() || folder == QLatin1String("/") || !QFileInfo(folder).isDir()) return WithSlash(programDir);
    return folder;
}

// Keeps IniPath in step with WorkingDir, which assigning the public field directly would not do.
// An empty folder leaves the bare name "main.ini", resolved against the process's current
// directory.
void TStationSettings::SetWorkingDir(const QString& folder) {
    WorkingDir = WithSlash(folder);
    IniPath = WorkingDir + QStringLiteral("main.ini");
}

bool TStationSettings::MainIniExists() const { return QFileInfo(IniPath).isFile(); }

void TStationSettings::ReadMainIni() {
    const TIniFile ini(IniPath);
    HostName = ini.ReadString(kGeneral, QStringLiteral("HostName"), QString());
    User = ini.ReadString(kGeneral, QStringLiteral("User"), QString());
    // Older files may still carry a password; it is read but never written back.
    Password = ini.ReadString(kGeneral, QStringLiteral("Password"), QString());
    Protocol = ini.ReadString(kGeneral, QStringLiteral("Protocol"), QString());
    // A Database set before the call wins over the file. A second read therefore refreshes the
    // other fields but keeps this one.
    if (Database.isEmpty()) Database = ini.ReadString(kGeneral, QStringLiteral("Database"), QString());
    DemoDatabase = ini.ReadString(kGeneral, QStringLiteral("DemoDatabase"), QString());
    // Any integer but 0 turns the flag on; a missing key or a word such as "true" reads as 0.
    DisableCOM = ini.ReadInteger(kGeneral, QStringLiteral("DisableCOM"), 0) != 0;
}

// Loads the file afresh, so keys not named here, HostName and Protocol among them, stay as they
// are on disk. EAppError from a failed write passes to the caller.
void TStationSettings::WriteMainIni() {
    TIniFile ini(IniPath);
    ini.WriteString(kGeneral, QStringLiteral("Database"), Database);
    ini.WriteString(kGeneral, QStringLiteral("User"), User);
    ini.DeleteKey(kGeneral, QStringLiteral("Password"));
    ini.UpdateFile();
}

// IniPath moves along, but the settings already read stay until ReadMainIni runs again.
void TStationSettings::LoadWorkingDirFromRegistry() {
    SetWorkingDir(ReadWorkingDirFromRegistry());
}

QString TStationSettings::ReadWorkingDirFromRegistry() const {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    return reg.OpenKeyReadOnly(kVelmoraKey) ? reg.ReadString(QStringLiteral("WorkingDir")) : QString();
}

void TStationSettings::WriteWorkingDirToRegistry() const {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (reg.OpenKey(kVelmoraKey, true)) reg.WriteString(QStringLiteral("WorkingDir"), WorkingDir);
}

QString TStationSettings::GetDatabasePath() const { return DatabasePathOf(Database, WorkingDir); }

QString TStationSettings::GetDemoDatabasePath() const { return DatabasePathOf(DemoDatabase, WorkingDir); }

// The default comes without a closing slash, unlike WorkingDir; a folder from the preferences is
// returned as stored.
QString TStationSettings::GetFilesFolder() const {
    return FilesFolder.isEmpty() ? WorkingDir + QStringLiteral("Files") : FilesFolder;
}

QString TStationSettings::GetDateDisplayFormat() const {
    if (DateFormat == 0) return QStringLiteral("yyyy-MM-dd");
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

// VELMORA_FILE_VERSION has to expand to a string literal, or QStringLiteral does not compile.
QString TStationSettings::GetProgramVersion() { return QStringLiteral(VELMORA_FILE_VERSION); }

int TStationSettings::GetQvLeftOnScreen() const {
    // The stored position holds as long as 20 pixels remain on the desktop. With a width of 1920,
    // 1900 stays; 1901 with a QvWidth of 300 gives 1620, flush with the right edge. QvLeft itself
    // is not changed.
    if (DesktopSize.isEmpty() || QvLeft <= DesktopSize.width() - 20) return QvLeft;
    return DesktopSize.width() - QvWidth;
}

int TStationSettings::GetQvTopOnScreen() const {
    // The same rule downwards: with a height of 1080, 1060 stays, and 1061 with a QvHeight of 400
    // gives 680.
    if (DesktopSize.isEmpty() || QvTop <= DesktopSize.height() - 20) return QvTop;
    return DesktopSize.height() - QvHeight;
}

bool TStationSettings::IsDefaultMailClient(const QString& clientName) const {
    const std::optional<QString> current = MailClientFacts().DefaultMailClient();
    // The comparison is exact, letter case included; with no default set the answer is false for
    // every name.
    return current && *current == clientName;
}

bool TStationSettings::IsOutlookDefaultMailClient() const {
    return IsDefaultMailClient(QStringLiteral("Microsoft Outlook"));
}

bool TStationSettings::IsOutlookExpressDefaultMailClient() const {
    return IsDefaultMailClient(QStringLiteral("Outlook Express"));
}

bool TStationSettings::IsOutlookInstalled() const {
    return MailClientFacts().MachineKeyExists(QStringLiteral("Software\\Clients\\Mail\\Microsoft Outlook"));
}

// Tries three sources in turn: a copy the user is already running, the folder of the registered
// DLL, then the PATH. Each candidate must be a runnable file.
QString TStationSettings::GetThunderbirdPath() const {
    const QString program = QStringLiteral("thunderbird");
    QString path = RunningProgram(program);
    if (!path.isEmpty()) return path;
    const QString key = QStringLiteral("SOFTWARE\\Clients\\Mail\\Mozilla Thunderbird");
    if (MailClientFacts().MachineKeyExists(key)) {
        const QString dll = MailClientFacts().MachineValue(key, QStringLiteral("DllPath"));
        if (!dll.isEmpty()) {
            // Only the DLL's folder counts: "/opt/tb/libmapi.so" leads to "/opt/tb/thunderbird".
            path = QFileInfo(QDir::fromNativeSeparators(dll)).absolutePath() + QLatin1Char('/') + program;
            if (IsProgramFile(path)) return path;
        }
    }
    path = QStandardPaths::findExecutable(program);
    return IsProgramFile(path) ? path : QString();
}

// The answers are collected in local variables, so cancelling at any question returns false with
// the settings and main.ini untouched.
bool TStationSettings::LocateDatabase() {
    const QString question = TranslateText(QStringLiteral("Will the database be used by multiple users in Local Area Network?"));
    const int answer = ShowMessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo);
    // A dialog closed without a choice counts as cancelled, not as "No".
    if (answer != mrYes && answer != mrNo) return false;

    QString host;
    QString file;
    if (answer == mrYes) {
        if (!Prompter().InputQuery(QStringLiteral("Host machine name"),
                                   QStringLiteral("The host machine stores the database file"), host, false))
            return false;
        if (!Prompter().InputQuery(QStringLiteral("File name with a folder path"),
                                   QStringLiteral("For example, \"d:\\mydatabases\\vl\\mycontacts.gdb\""), file, false))
            return false;
    } else {
        file = Prompter().OpenFileName(QString(), QStringLiteral("Addressbook DB|*.gdb;*.fdb"), QString());
        if (file.isEmpty()) return false;
    }
    QString user = DefaultUserName();
    if (!Prompter().InputQuery(QStringLiteral("Login name to the database"), QString(), user, false)) return false;
    QString password = LocatePasswordDefault ? LocatePasswordDefault() : DefaultServerPassword();
    if (!Prompter().InputQuery(QStringLiteral("Login password to the database"), QString(), password, true))
        return false;

    // Host "srv" and file "/books/a.gdb" become "srv:/books/a.gdb". A host left blank makes the
    // file a plain path.
    Database = host.isEmpty() ? file : host + QLatin1Char(':') + file;
    User = user;
    Password = password;
    // If this write raises, the password is not stored, though the fields above already hold the
    // new values.
    WriteMainIni();
    StoreEnteredPassword();
    return true;
}

// The server and the path of the current database; no host for a local file.
static void ServerLogin(const TStationSettings& s, QString& host, QString& path) {
    SplitDatabaseHost(s.Database, host, path);
    // A host inside Database takes precedence; HostName only fills the gap.
    if (host.isEmpty()) host = s.HostName;
}

bool TStationSettings::StoreEnteredPassword() const {
    QString host, path;
    ServerLogin(*this, host, path);
    // The embedded engine needs no password, so none is kept for a local file.
    if (host.isEmpty() || Password.isEmpty()) return false;
    return StoreServerPassword(host, path, User, Password);
}

bool TStationSettings::RecallPassword() {
    // A password already present, from main.ini for instance, is kept. False therefore does not
    // mean that Password is empty.
    if (!Password.isEmpty()) return false;
    QString host, path;
    ServerLogin(*this, host, path);
    if (host.isEmpty()) return false;
    // Host, path and user must match those StoreEnteredPassword used, so a change to any of them
    // finds a different entry or none.
    Password = StoredServerPassword(host, path, User);
    return !Password.isEmpty();
}

TStationSettings* CreateStationSettings(QObject* owner) {
    // The pointer is set only once the constructor has returned; code running during construction
    // still sees the old value.
    StationSettings = new TStationSettings(owner);
    return StationSettings;
}

// error must hold an exception, since rethrowing a null exception_ptr is undefined.
void AppException(QObject*, std::exception_ptr error) { std::rethrow_exception(error); }
