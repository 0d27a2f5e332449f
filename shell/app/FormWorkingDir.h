#pragma once
// Where an address book lives: the working-directory dialog, the making of
// a new working directory (main.ini, data/ with an empty database, the
// shipped initial data) and its start-in shortcuts (.desktop files).
//
//   TFmBrowseData dialog;
//   QString folder;
//   if (!dialog.LocateWorkingDirectory(folder)) return EndProgram();

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The folders the dialog opens on and writes shortcuts into.
struct TSpecialFolders {
    QString Desktop;           // the user's desktop: browsing start and desktop shortcuts
    QString Documents;         // the user's documents
    QString PublicDocuments;   // documents for all users
    QString Programs;          // the user's menu entries
    QString AllUsersPrograms;  // menu entries for all users
    static TSpecialFolders FromSystem();
};

// The options of the dialog, by the index of BoxOptions.
enum TWorkingDirOption : int {
    woLocate = 0,
    woLocateWithShortcuts = 1,
    woCreateWithShortcuts = 2,
    woCreateDefault = 3,
};

struct TWorkingDirChoice {
    int Option = woLocate;
    bool Desktop = true;
    bool Programs = false;
    bool Start = false;
    bool AllUsers = false;
};

// What Proceed does, apart from the window. Questions and messages go
// through Prompter().
class TWorkingDirMaker {
public:
    // books: the folder whose address books a new working directory's data/
    // gets in place of the Dataset's (see TCopyDataAgent); empty for the Dataset's own.
    TWorkingDirMaker(TSpecialFolders folders, QString programDir, QString programPath, QString books = QString());

    // The chosen or made folder (no trailing "/"), or empty.
    QString Proceed(const TWorkingDirChoice& choice);
    QString BrowseForDirectory(const QString& start);
    QString MakeDefaultDirectory(const QString& parent, const QString& name);
    // One shortcut per checked box; reports once when any of them failed.
    void CreateShortcuts(const TWorkingDirChoice& choice, const QString& directory);
    // A start-in shortcut to the program in Folder; true when it is there.
    bool CreateShortcut(const QString& folder, const QString& directory);

private:
    TSpecialFolders folders_;
    QString programDir_;
    QString programPath_;
    QString books_;
};

class TCopyDataAgent {
public:
    // Copies the program folder's "Dataset" (when present) into Folder without
    // replacing files, without following links in the Dataset and without
    // descending into or writing through links in Folder, then gives a folder
    // still without main.ini the shipped empty database and a main.ini naming
    // it. Links found in Folder are named in one message. Shows "Something
    // wrong." and returns false when a step fails.
    // Books, when given, is a folder of address books of another layout
    // (the legacy edition's): data/ is copied from it instead of the
    // Dataset's data/, under the same rules, and a folder without main.ini
    // is given its empty book.
    static bool CopyInitialData(const QString& folder, const QString& programDir, const QString& books = QString());
    static bool CopyInitialData(const QString& folder);
};

// The database a new working directory gets, below its data/ folder.
inline const QString kNewDatabaseName = QStringLiteral("default.fdb");

// Writes a new main.ini naming the database; never replaces an existing one.
bool WriteNewMainIni(const QString& path, const QString& database);

// "Velmora @" + the folder's last part (at most 100 characters) + ".desktop".
QString ShortcutFileName(const QString& directory);
// The desktop entry, with the icon file when one is given; empty when the
// program path cannot be written into it.
QString ShortcutFileText(const QString& programPath, const QString& directory, const QString& description,
                         const QString& iconPath = QString());

class TFmBrowseData : public QDialog {
    Q_OBJECT
public:
    explicit TFmBrowseData(QWidget* parent = nullptr);

    // Show the dialog on "Locate working directory" or on "Create in default
    // directory and create shortcuts"; false (and an empty folder) when none
    // was chosen or the dialog was closed.
    bool LocateWorkingDirectory(QString& folder);
    bool CreateDefaultWorkingDirectory(QString& folder);
    // Shows the dialog again on the option chosen last; as above.
    bool ChooseAgain(QString& folder);
    // A chosen folder without main.ini holds no address book: the user is
    // asked whether it gets the initial data, as a new working directory does
    // (TCopyDataAgent, with this dialog's program folder and books). True
    // when the folder has its main.ini (already, or now).
    bool OfferInitialData(const QString& folder);

    void SelectOption(int index);
    TWorkingDirChoice Choice() const;
    // Runs the selected option and closes with OK.
    void Proceed();

    void SetSpecialFolders(TSpecialFolders folders) { folders_ = std::move(folders); }
    void SetProgram(QString programDir, QString programPath);
    // The address books a new working directory gets (TWorkingDirMaker); empty for the Dataset's.
    void SetInitialBooks(QString books) { books_ = std::move(books); }

    QString Directory;

    QLabel* TntLabel1;
    QGroupBox* BoxOptions;
    QButtonGroup* OptionGroup;
    QWidget* PanelShortcuts;
    QCheckBox* ChkDesktop;
    QCheckBox* ChkPrograms;
    QCheckBox* ChkStart;
    QCheckBox* ChkAllUsers;
    QPushButton* BnBrowse;
    QPushButton* BnClose;
    QPushButton* BnHelp;

private:
    bool Run(int option, QString& folder);
    void ShowHelp();

    TSpecialFolders folders_;
    QString programDir_;
    QString programPath_;
    QString books_;
};
