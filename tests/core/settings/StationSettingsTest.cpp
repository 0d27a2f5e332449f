/*
 * Runs the station settings against real files in temporary folders and checks both the fields in
 * memory and the text left on disk. The fixture redirects XDG_CONFIG_HOME before it builds the
 * settings object, so the registry layer starts out empty for each test. Dialogs are played from
 * answers queued in a scripted prompter, which also records the captions and messages shown.
 * Keyring and mail lookups go to fakes that install themselves through global setters, so a fake
 * has to be alive for as long as the call under test may ask it.
 */
#include "MemoryKeyring.h"
#include "ScriptedPrompter.h"
#include "base/Exceptions.h"
#include "settings/Credentials.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same to the caller.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, since WriteOnly truncates. The fatal assertion needs a function
// returning void, and it leaves only this helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text reaches the disk when the QFile is destroyed on return, before the code under test
    // opens the path.
    file.write(text);
}

// Installed as the process keyring for exactly its own lifetime. The destructor sets null instead
// of the previous keyring, so two of these must not overlap.
class TFakeKeyring : public TMemoryKeyring {
public:
    TFakeKeyring() { SetKeyring(this); }
    ~TFakeKeyring() override { SetKeyring(nullptr); }
};

// Answers the mail client questions from plain fields that a test may change between calls. Like
// the keyring fake, it is installed from construction to destruction and leaves null behind.
class TFakeMailFacts : public IMailClientFacts {
public:
    TFakeMailFacts() { SetMailClientFacts(this); }
    ~TFakeMailFacts() override { SetMailClientFacts(nullptr); }
    std::optional<QString> DefaultMailClient() override { return Default; }
    bool MachineKeyExists(const QString& key) override { return MachineKeys.contains(key); }
    // A missing key or name gives an empty string, and QMap::value adds no entry, so asking for a
    // value never makes a key exist.
    QString MachineValue(const QString& key, const QString& name) override {
        return MachineKeys.value(key).value(name);
    }
    std::optional<QString> Default;
    // Key path to value name to value. Writing MachineKeys[key] alone is enough to create a key
    // that exists but holds no values.
    QMap<QString, QMap<QString, QString>> MachineKeys;
};

// Everything a settings test touches lives in temporary folders: the
// configuration (registry layer), the working folder and its main.ini.
class StationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        // Has to come before the settings object is made, so that whatever it reads from the
        // configuration already comes from the temporary folder.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        settings_ = std::make_unique<TStationSettings>();
        settings_->SetWorkingDir(work_.path() + "/");
        // Code that reaches the settings through the global pointer sees the same object as the
        // test.
        StationSettings = settings_.get();
    }
    void TearDown() override {
        // The settings go first, while the configuration path still points at the temporary
        // folder.
        settings_.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    TStationSettings& s() { return *settings_; }

    QTemporaryDir config_;
    QTemporaryDir work_;
    QByteArray oldConfig_;
    std::unique_ptr<TStationSettings> settings_;
};

}  // namespace

// The current folder is kept only when it exists and is not the root; otherwise the program folder
// is used. The result ends in one slash whether or not the input had it.
TEST_F(StationSettingsTest, WorkingDirRule) {
    QTemporaryDir dir;
    const QString program = "/opt/velmora/bin/";
    const std::pair<QString, QString> cases[] = {
        {"/", program},
        {dir.path(), dir.path() + "/"},
        {dir.path() + "/", dir.path() + "/"},
        {dir.path() + "/missing", program},
        {"", program},
    };
    for (const auto& [current, expected] : cases)
        EXPECT_EQ(TStationSettings::ChooseWorkingDir(current, program), expected) << current.toStdString();

    // A freshly made object, without the fixture's SetWorkingDir. The ini path is the folder and
    // the file name simply joined, which works only because the folder ends in a slash.
    const TStationSettings created;
    EXPECT_TRUE(created.WorkingDir.endsWith('/'));
    EXPECT_TRUE(created.ProgramDir.endsWith('/'));
    EXPECT_EQ(created.IniPath, created.WorkingDir + "main.ini");
    EXPECT_EQ(created.LevelMask, 1);
    EXPECT_TRUE(created.HasLocalClient);   // the tests run against the embedded client
}

// A bare file name is placed in the data folder under the working folder, while anything with a
// path, a server prefix or a drive is returned untouched. An empty name gives the data folder
// itself.
TEST_F(StationSettingsTest, DatabasePaths) {
    s().SetWorkingDir("/home/ann/velmora/");
    const std::pair<QString, QString> cases[] = {
        {"mycontacts.fdb", "/home/ann/velmora/data/mycontacts.fdb"},
        {"/srv/books/all.fdb", "/srv/books/all.fdb"},
        {"server:/srv/books/all.fdb", "server:/srv/books/all.fdb"},
        {"d:\\books\\all.gdb", "d:\\books\\all.gdb"},
        {"", "/home/ann/velmora/data/"},
    };
    for (const auto& [database, expected] : cases) {
        // Both fields get the same text, because the real and the demo database must follow the
        // same rule.
        s().Database = database;
        s().DemoDatabase = database;
        EXPECT_EQ(s().GetDatabasePath(), expected);
        EXPECT_EQ(s().GetDemoDatabasePath(), expected);
    }
    // With no folder set, the files folder is derived from the working folder and carries no
    // trailing slash; a folder that is set replaces it entirely.
    EXPECT_EQ(s().GetFilesFolder(), "/home/ann/velmora/Files");
    s().FilesFolder = "/media/photos";
    EXPECT_EQ(s().GetFilesFolder(), "/media/photos");
}

// Writing changes the ini in place. Keys with a new value are replaced where they stand, the
// Password line is dropped, and comments, unknown keys, blank lines and other sections keep their
// text and order.
TEST_F(StationSettingsTest, MainIniRoundTripKeepsWhatItDoesNotOwn) {
    WriteFile(s().IniPath,
              "; local settings\n"
              "[General]\n"
              "HostName=books\n"
              "Database=old.fdb\n"
              "User=ann\n"
              "Password=from-old-file\n"
              "Protocol=firebird-2.1\n"
              "DemoDatabase=demo.fdb\n"
              "Templates=C:\\Velmora\\templates\n"
              "Unknown=1\n"
              "\n"
              "[Window]\n"
              "Left=10\n");
    s().ReadMainIni();
    EXPECT_EQ(s().HostName, "books");
    EXPECT_EQ(s().Database, "old.fdb");
    EXPECT_EQ(s().User, "ann");
    // A password in an older file is still read into memory, although the next write removes it
    // from the file.
    EXPECT_EQ(s().Password, "from-old-file");
    EXPECT_EQ(s().Protocol, "firebird-2.1");
    EXPECT_EQ(s().DemoDatabase, "demo.fdb");

    s().Database = "/home/ann/new.fdb";
    s().User = "bob";
    s().WriteMainIni();
    // Compared as a whole, so a moved, added or lost line fails the test and not just a wrong
    // value.
    EXPECT_EQ(ReadFile(s().IniPath),
              "; local settings\n"
              "[General]\n"
              "HostName=books\n"
              "Database=/home/ann/new.fdb\n"
              "User=bob\n"
              "Protocol=firebird-2.1\n"
              "DemoDatabase=demo.fdb\n"
              "Templates=C:\\Velmora\\templates\n"
              "Unknown=1\n"
              "\n"
              "[Window]\n"
              "Left=10\n");

    // A database already chosen (on the command line) wins over the file.
    s().Database = "chosen.fdb";
    // The file holds /home/ann/new.fdb at this point, so a read that overwrote the field would
    // show.
    s().ReadMainIni();
    EXPECT_EQ(s().Database, "chosen.fdb");
}

// Of these values only 1 switches the flag on; 0, a missing key and text that is no number leave
// it off.
TEST_F(StationSettingsTest, DisableCOM) {
    const std::pair<const char*, bool> cases[] = {{"DisableCOM=1\n", true},
                                                  {"DisableCOM=0\n", false},
                                                  {"", false},
                                                  {"DisableCOM=abc\n", false}};
    for (const auto& [line, expected] : cases) {
        WriteFile(s().IniPath, QByteArray("[General]\n") + line);
        // Preset to the opposite of what is expected, so the case passes only if the read really
        // assigns the flag, even when the key is absent.
        s().DisableCOM = !expected;
        s().ReadMainIni();
        EXPECT_EQ(s().DisableCOM, expected) << line;
    }
    QFile::remove(s().IniPath);
    EXPECT_FALSE(s().MainIniExists());
    // Reading without a main.ini is allowed and needs no check beforehand.
    s().ReadMainIni();
    EXPECT_FALSE(s().DisableCOM);
}

TEST_F(StationSettingsTest, WorkingDirInTheRegistryLayer) {
    // Nothing has been stored yet, and that comes back as an empty string, not as an error.
    EXPECT_EQ(s().ReadWorkingDirFromRegistry(), "");
    s().SetWorkingDir("/home/ann/books/");
    s().WriteWorkingDirToRegistry();
    // Looks at the stored text itself to fix the file format: the section is the root key and the
    // path joined by a backslash, and the value follows as name=value.
    EXPECT_TRUE(ReadFile(config_.filePath("Velmora/registry.ini"))
                    .contains("[HKEY_CURRENT_USER\\Software\\Velmora]\nWorkingDir=/home/ann/books/\n"));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Velmora"));
    EXPECT_EQ(reg.ReadString("WorkingDir"), "/home/ann/books/");
    // The same path under the other root must be unknown, which shows that the root key is part of
    // the lookup.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(reg.KeyExists("\\Software\\Velmora"));

    // Moves the object away from the stored folder, so the load below has something to change. The
    // ini path has to follow the working folder.
    s().SetWorkingDir("/elsewhere/");
    s().LoadWorkingDirFromRegistry();
    EXPECT_EQ(s().WorkingDir, "/home/ann/books/");
    EXPECT_EQ(s().IniPath, "/home/ann/books/main.ini");

    QFile::remove(config_.filePath("Velmora/registry.ini"));
    s().LoadWorkingDirFromRegistry();
    // A load without a stored value does not keep the old folder: the working folder becomes empty
    // and the ini path is relative.
    EXPECT_EQ(s().WorkingDir, "");
    EXPECT_EQ(s().IniPath, "main.ini");
}

// The built-in login name and password apply until the registry layer holds values. They are
// looked up on each call, so a change takes effect without a restart.
TEST_F(StationSettingsTest, LoginDefaultsAreConfigurable) {
    EXPECT_EQ(DefaultUserName(), "SYSDBA");
    EXPECT_EQ(DefaultServerPassword(), "plovintared");
    TRegistry reg;
    reg.OpenKey(kLoginSettingsKey, true);
    reg.WriteString(kDefaultUserValue, "admin");
    reg.WriteString(kDefaultServerPasswordValue, "elsewise");
    EXPECT_EQ(DefaultUserName(), "admin");
    EXPECT_EQ(DefaultServerPassword(), "elsewise");
}

// Answering yes leads through host, path, login name and password, and the inputs must be queued
// in that order.
TEST_F(StationSettingsTest, LocateDatabaseOnAServer) {
    TFakeKeyring keyring;
    TScriptedPrompter prompter;
    prompter.Buttons << mrYes;
    prompter.Inputs << "books" << "/srv/velmora/all.fdb" << "ann" << "s3cret-Entered";
    s().HostName = "unchanged";
    ASSERT_TRUE(s().LocateDatabase());
    EXPECT_EQ(prompter.Messages, QStringList{"Will the database be used by multiple users in Local Area Network?"});
    EXPECT_EQ(prompter.Captions, QStringList({"Host machine name", "File name with a folder path",
                                              "Login name to the database", "Login password to the database"}));
    // Only the fourth input, the password, is hidden while it is typed.
    EXPECT_EQ(prompter.Masked, QList<bool>({false, false, false, true}));
    // Host and path are joined by a colon into the Database field, and HostName is left as it was.
    EXPECT_EQ(s().Database, "books:/srv/velmora/all.fdb");
    EXPECT_EQ(s().User, "ann");
    EXPECT_EQ(s().Password, "s3cret-Entered");
    EXPECT_EQ(s().HostName, "unchanged");
    EXPECT_EQ(ReadFile(s().IniPath), "[General]\nDatabase=books:/srv/velmora/all.fdb\nUser=ann\n");
    // The keyring entry is filed under host, path and user as separate parts, although Database
    // holds the first two joined.
    EXPECT_EQ(keyring.Entries.value(CredentialKey("books", "/srv/velmora/all.fdb", "ann")), "s3cret-Entered");

    // Emptied first, so the password can only come back from the keyring, found through the
    // Database and User fields.
    s().Password.clear();
    EXPECT_TRUE(s().RecallPassword());
    EXPECT_EQ(s().Password, "s3cret-Entered");
}

// Answering no replaces the host and path questions with a file choice. That makes three captions:
// the file, the login name and the password.
TEST_F(StationSettingsTest, LocateDatabaseFile) {
    TFakeKeyring keyring;
    TScriptedPrompter prompter;
    prompter.Buttons << mrNo;
    prompter.Files << "/home/ann/books/all.fdb";
    prompter.Inputs << "SYSDBA" << "";
    ASSERT_TRUE(s().LocateDatabase());
    EXPECT_EQ(prompter.Captions.size(), 3);
    EXPECT_EQ(s().Database, "/home/ann/books/all.fdb");
    EXPECT_EQ(ReadFile(s().IniPath), "[General]\nDatabase=/home/ann/books/all.fdb\nUser=SYSDBA\n");
    EXPECT_TRUE(keyring.Entries.isEmpty());   // the embedded engine needs no password
}

// The dialog commits at the very end. A cancel at any step returns false and leaves the fields,
// main.ini and the keyring as they were.
TEST_F(StationSettingsTest, CancelAnywhereInLocateDatabaseChangesNothing) {
    const QByteArray iniBefore = "[General]\nDatabase=keep.fdb\nUser=keep\n";
    struct Case {
        int button;
        int okInputs;   // inputs answered before the cancel
        bool fileChosen;
    };
    const Case cases[] = {
        {mrCancel, 0, false},   // question closed
        {mrYes, 0, false}, {mrYes, 1, false}, {mrYes, 2, false}, {mrYes, 3, false},
        {mrNo, 0, false},  {mrNo, 0, true},   {mrNo, 1, true},
    };
    for (const Case& c : cases) {
        TFakeKeyring keyring;
        // File and fields are set again for every case, so a change made by one cannot hide in the
        // next.
        WriteFile(s().IniPath, iniBefore);
        s().Database = "keep.fdb";
        s().User = "keep";
        s().Password = "";
        TScriptedPrompter prompter;
        prompter.Buttons << c.button;
        if (c.fileChosen) prompter.Files << "/tmp/other.fdb";
        const QString answers[] = {"host", "/srv/x.fdb", "user", "pw"};
        for (int i = 0; i < c.okInputs; ++i) prompter.Inputs << answers[i];
        // An invalid QVariant stands for a cancelled input. With {mrYes, 2, false} host and path
        // are answered and the login name is cancelled; with {mrNo, 1, true} a file and a login
        // name are given and the password is cancelled.
        prompter.Inputs << QVariant();
        EXPECT_FALSE(s().LocateDatabase()) << c.button << " " << c.okInputs;
        EXPECT_EQ(s().Database, "keep.fdb");
        EXPECT_EQ(s().User, "keep");
        EXPECT_EQ(s().Password, "");
        EXPECT_EQ(ReadFile(s().IniPath), iniBefore);
        EXPECT_TRUE(keyring.Entries.isEmpty());
    }
}

namespace {
// A Qt message handler is a plain function and cannot carry a list with it, so the target is kept
// here. While it is null, messages are dropped.
QStringList* capturedLog = nullptr;
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (capturedLog) *capturedLog << text;
}
}  // namespace

// Goes through a login with a keyring and one without, with the log captured throughout, then
// searches main.ini and the log for the passwords.
TEST_F(StationSettingsTest, PasswordsNeverReachMainIniOrTheLog) {
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
    {
        TFakeKeyring keyring;
        TScriptedPrompter prompter;
        // Starts from a file that already holds a password, which must be gone after the new
        // location is written.
        WriteFile(s().IniPath, "[General]\nPassword=legacy-Secret\n");
        s().ReadMainIni();
        prompter.Buttons << mrYes;
        prompter.Inputs << "books" << "/srv/all.fdb" << "ann" << "s3cret-Entered";
        ASSERT_TRUE(s().LocateDatabase());
        EXPECT_EQ(keyring.Entries.size(), 1);
        // Proves that the capture works; without it an empty log would pass the search below.
        qWarning() << "a line the handler must see";
    }
    {
        // Without a usable keyring the password is not kept anywhere.
        TMemoryKeyring none;
        // The login still succeeds with no place to store the password. This keyring does not
        // install itself, so it is set and cleared by hand.
        none.Available = false;
        SetKeyring(&none);
        TScriptedPrompter prompter;
        prompter.Buttons << mrYes;
        prompter.Inputs << "books" << "/srv/all.fdb" << "ann" << "s3cret-Entered";
        EXPECT_TRUE(s().LocateDatabase());
        SetKeyring(nullptr);
    }
    // The handler is put back before the pointer is cleared and before the list it writes to goes
    // out of scope.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    const QByteArray ini = ReadFile(s().IniPath);
    EXPECT_FALSE(ini.contains("s3cret-Entered"));
    EXPECT_FALSE(ini.contains("legacy-Secret"));
    EXPECT_FALSE(ini.contains("plovintared"));
    // Not even the key name may remain, so an empty Password line would fail as well.
    EXPECT_FALSE(ini.contains("Password"));
    EXPECT_FALSE(log.isEmpty());
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains("s3cret-Entered")) << line.toStdString();
        EXPECT_FALSE(line.contains("plovintared")) << line.toStdString();
    }
}

// A stored position is kept while at least 20 pixels remain on the desktop: 1920 - 20 = 1900 and
// 1080 - 20 = 1060 still pass. One pixel further, the window is moved fully inside, to 1920 - 400
// = 1520 and 1080 - 500 = 580.
TEST_F(StationSettingsTest, QuickViewStaysOnTheDesktop) {
    s().QvWidth = 400;
    s().QvHeight = 500;
    struct Case {
        QSize desktop;
        int left, top, expectedLeft, expectedTop;
    };
    const Case cases[] = {
        {{1920, 1080}, 100, 200, 100, 200},
        {{1920, 1080}, 1900, 1060, 1900, 1060},
        {{1920, 1080}, 1901, 1061, 1520, 580},
        {{}, 5000, 5000, 5000, 5000},   // desktop not known yet
    };
    for (const Case& c : cases) {
        s().SetDesktopSize(c.desktop);
        s().QvLeft = c.left;
        s().QvTop = c.top;
        EXPECT_EQ(s().GetQvLeftOnScreen(), c.expectedLeft);
        EXPECT_EQ(s().GetQvTopOnScreen(), c.expectedTop);
    }
}

// Format 0 is the fixed ISO order and format 1 the short format of the system locale. The program
// version must be four numbers separated by dots.
TEST_F(StationSettingsTest, MachineFacts) {
    s().DateFormat = 0;
    EXPECT_EQ(s().GetDateDisplayFormat(), "yyyy-MM-dd");
    s().DateFormat = 1;
    EXPECT_EQ(s().GetDateDisplayFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(TStationSettings::GetProgramVersion()).hasMatch());

    // By default the registry layer knows no mail program.
    EXPECT_FALSE(s().IsOutlookDefaultMailClient());
    EXPECT_FALSE(s().IsOutlookInstalled());

    TFakeMailFacts facts;
    facts.Default = "microsoft outlook";
    // The client name is compared with case, so the lower-case spelling does not count.
    EXPECT_FALSE(s().IsOutlookDefaultMailClient());
    facts.Default = "Microsoft Outlook";
    EXPECT_TRUE(s().IsOutlookDefaultMailClient());
    EXPECT_FALSE(s().IsOutlookExpressDefaultMailClient());
    // Creates the key without values; its existence alone counts as installed.
    facts.MachineKeys["Software\\Clients\\Mail\\Microsoft Outlook"];
    EXPECT_TRUE(s().IsOutlookInstalled());
}

TEST_F(StationSettingsTest, ThunderbirdMustBeAnExecutableFile) {
    TFakeMailFacts facts;
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    // The search path is narrowed to an empty folder, so a copy installed on the machine cannot be
    // found.
    qputenv("PATH", bin.path().toUtf8());
    const QString program = bin.filePath("thunderbird");
    EXPECT_EQ(s().GetThunderbirdPath(), "");
    WriteFile(program, "#!/bin/sh\n");
    EXPECT_EQ(s().GetThunderbirdPath(), "");   // not executable
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(s().GetThunderbirdPath(), program);
    QFile::remove(program);
    QDir(bin.path()).mkdir("thunderbird");
    EXPECT_EQ(s().GetThunderbirdPath(), "");   // a folder is no program

    QTemporaryDir other;
    const QString installed = other.filePath("thunderbird");
    WriteFile(installed, "#!/bin/sh\n");
    QFile::setPermissions(installed, QFile::ReadOwner | QFile::ExeOwner);
    // The registered library only points to the folder: the program is looked for beside it under
    // its own name, and the library need not exist. The search path still holds just a folder of
    // that name, so the result must come from here.
    facts.MachineKeys["SOFTWARE\\Clients\\Mail\\Mozilla Thunderbird"]["DllPath"] = other.filePath("libmozmapi.so");
    EXPECT_EQ(s().GetThunderbirdPath(), installed);
    qputenv("PATH", oldPath);
}

// AppException throws the given exception again with its type and message. Returning normally
// would reach FAIL.
TEST_F(StationSettingsTest, AppExceptionRaisesAgainUnchanged) {
    try {
        AppException(nullptr, std::make_exception_ptr(EAppError("boom")));
        FAIL();
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), "boom");
    }
}
