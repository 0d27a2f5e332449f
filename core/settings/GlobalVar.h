#pragma once
// The settings of a running program: where it and its working folder are,
// the connection settings of main.ini, facts about the machine, run-time
// flags the windows share, and the per-database preferences. One instance,
// StationSettings.
//
//   CreateStationSettings(app);
//   StationSettings->ReadMainIni();
//   QString path = StationSettings->GetDatabasePath();

#include "settings/Preferences.h"

#include <QLocale>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <exception>
#include <optional>

class TXmlDocument;
class TXmlNode;

// What the configuration says about mail programs. By default these come
// from the registry layer, where nothing is set on this platform.
class IMailClientFacts {
public:
    virtual ~IMailClientFacts() = default;
    // The default (unnamed) value of the per-user key "Software\Clients\Mail\";
    // nothing when the key or the value is missing or cannot be read.
    virtual std::optional<QString> DefaultMailClient() = 0;
    virtual bool MachineKeyExists(const QString& key) = 0;
    // A value of a machine-wide key; empty when missing.
    virtual QString MachineValue(const QString& key, const QString& name) = 0;
};

// The mail-client facts in force; SetMailClientFacts(nullptr) restores the registry ones.
IMailClientFacts& MailClientFacts();
void SetMailClientFacts(IMailClientFacts* facts);

class TStationSettings : public QObject, public TPreferences {
    Q_OBJECT
public:
    explicit TStationSettings(QObject* owner = nullptr);
    ~TStationSettings() override;

    // The working folder chosen for a process started in currentDir: the
    // program's folder when currentDir is the file system root or no folder.
    static QString ChooseWorkingDir(const QString& currentDir, const QString& programDir);

    void SetWorkingDir(const QString& folder);
    bool MainIniExists() const;
    void ReadMainIni();
    // Writes Database and User; never a password (one found there is removed).
    void WriteMainIni();
    void LoadWorkingDirFromRegistry();
    QString ReadWorkingDirFromRegistry() const;
    void WriteWorkingDirToRegistry() const;

    QString GetDatabasePath() const;
    QString GetDemoDatabasePath() const;
    QString GetFilesFolder() const;
    QString GetDateDisplayFormat() const;
    static QString GetProgramVersion();

    QString GetFieldValueFontName() const { return FieldValueFontName; }
    QString GetContactListFontName() const { return ContactListFontName; }
    QString GetCategoryFontName() const { return CategoryFontName; }
    void SetFieldValueFontName(const QString& name) { FieldValueFontName = name; }
    void SetContactListFontName(const QString& name) { ContactListFontName = name; }
    void SetCategoryFontName(const QString& name) { CategoryFontName = name; }
    QString GetiCalendarSummaryFormat() const { return iCalendarSummaryFormat; }
    bool GetHasLocalClient() const { return HasLocalClient; }

    // The desktop the quick view is placed on; set by the shell. Until it is
    // set, the stored position is used as it is.
    void SetDesktopSize(const QSize& size) { DesktopSize = size; }
    int GetQvLeftOnScreen() const;
    int GetQvTopOnScreen() const;

    bool IsDefaultMailClient(const QString& clientName) const;
    bool IsOutlookDefaultMailClient() const;
    bool IsOutlookExpressDefaultMailClient() const;
    bool IsOutlookInstalled() const;
    // The mail program's executable file; empty when it is not found.
    QString GetThunderbirdPath() const;

    // The user points the program at a database; true when completed.
    bool LocateDatabase();
    // Kept in the keyring for the current server login; nothing for a local file.
    bool StoreEnteredPassword() const;
    // Fills an empty Password from the keyring; true when one was found.
    bool RecallPassword();

    // The per-database preferences as the WindowsOptions XML text, and back.
    QString GetWindowsOptionsXml() const;
    // Raises EXmlError for a text that is not well-formed and changes nothing.
    void LoadWindowsOptionsXml(const QString& text);
    // The same for an element of an open document (contacts files).
    TXmlNode AppendWindowsOptions(TXmlDocument& doc, TXmlNode parent) const;
    void ApplyWindowsOptions(const TXmlNode& element);
    // The older Key=Value form of the preferences: read from a contacts file
    // of the legacy edition (FieldHighlightedColor not read, texts that went
    // through an 8-bit code page mended), or from the legacy edition's own
    // database row, where the texts stand as written.
    enum class TKeyValueOrigin { ContactsFile, LegacyDatabase };
    void OptionsFromKeyValues(const QStringList& lines, TKeyValueOrigin origin = TKeyValueOrigin::ContactsFile);
    // The legacy edition's lines, one Key=Value a key in its order; Cat1 to
    // Cat2r only after CatEnabled=1.
    QStringList OptionsToKeyValues() const;

    // Paths, connection settings and machine facts.
    QString WorkingDir;
    QString IniPath;
    QString ProgramDir;
    QString HostName;
    QString User;
    QString Password;
    QString Protocol;
    QString Database;
    QString DemoDatabase;
    bool DisableCOM = false;
    bool HasLocalClient = false;
    QString PellmarkPath;
    quint32 AnsiCodePage = 0;
    QLocale LocaleInfo;
    qint64 LevelMask = 1;
    QSize DesktopSize;

    // Run-time state.
    QStringList ImageFieldNames;
    qint64 MyselfId = 0;
    QString CallerName;
    bool QuickViewShown = false;
    bool ShowingContact = false;
    // The password LocateDatabase offers first; the server password unless set.
    QString (*LocatePasswordDefault)() = nullptr;

private:
    void BuildWindowsOptions(TXmlNode element) const;
};

// The program's one settings object (nullptr before it is created).
extern TStationSettings* StationSettings;
// Creates the settings object owned by owner and makes it StationSettings.
TStationSettings* CreateStationSettings(QObject* owner);

// The exception handler of the start-up: raises the error again, unchanged.
[[noreturn]] void AppException(QObject* sender, std::exception_ptr error);
