/*
 * Finds or creates a working directory for the address book and fills it with its first data. The
 * dialog collects a choice, TWorkingDirMaker turns it into a folder with optional shortcuts, and
 * TCopyDataAgent copies the shipped files and sees to main.ini. An empty path means cancelled or
 * failed from the folder prompt up to the dialog's result. Files that already exist are kept, and
 * links found inside the working directory are reported instead of written through. A main.ini in
 * the folder is what marks it as a working directory.
 */
#include "app/FormWorkingDir.h"

#include "app/ComFormFactory.h"
#include "ProgramIcon.h"
#include "base/MessageText.h"
#include "data/DmG.h"
#include "db/DatabaseFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include <unistd.h>

namespace {

// Counted in QChar units, before the fixed prefix and the .desktop ending are added.
constexpr int kMaxShortcutPart = 100;
// The plain name counts as the first variant, so the last one tried ends in " (100)".
constexpr int kMaxShortcutVariants = 100;

// cleanPath also folds doubled slashes and ".." parts, and leaves the root as "/". An empty path
// stays empty, which callers read as no folder.
QString WithoutTrailingSeparator(const QString& folder) { return folder.isEmpty() ? folder : QDir::cleanPath(folder); }

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

// A string value of a desktop entry: line breaks and tabs can add no keys.
QString EscapeEntryValue(const QString& value) {
    QString out;
    // Each character is judged once, so backslashes added to the output are not escaped again. The
    // index is needed because only a leading space becomes \s: readers of desktop entries drop
    // blanks after the equals sign.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0) out += QStringLiteral("\\s");
        else if (IsControl(c)) out += u' ';
        else out += c;
    }
    return out;
}

bool HasControlCharacter(const QString& text) { return std::any_of(text.begin(), text.end(), IsControl); }

// A file that is missing or cannot be read counts as different, which sends CreateShortcut on to
// try creating it.
bool SameContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

// Makes a folder (with its missing parents) when it is not there; the folder
// itself is the user's alone (0700). An existing folder keeps its mode.
bool MakePrivateFolder(const QString& folder) {
    // isDir() follows links, so a link to a folder passes as an existing folder. For data/ and the
    // folders below the working directory, the callers therefore test for a link first.
    if (QFileInfo(folder).isDir()) return true;
    // A folder that was made but whose mode could not be set counts as a failure.
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Picks out the copied files that must be made private; "BOOK.FDB" counts as well as "book.fdb".
bool IsDatabaseFile(const QString& name) { return name.endsWith(QStringLiteral(".fdb"), Qt::CaseInsensitive); }

// Copies a folder tree without replacing a file and without following a link
// in the source. A link in the target is never descended into or written
// through: such entries are added to Skipped. The folders it makes and the
// address books it copies are the user's alone, whatever the shipped modes.
// The entries of the source named in Left (at its top) are not copied.
bool CopyTreeKeepingExisting(const QDir& source, const QString& target, QStringList& Skipped,
                             const QStringList& Left = {}) {
    // Made before the entries are read, so an empty source folder also gets its counterpart.
    if (!MakePrivateFolder(target)) return false;
    // A failure is remembered while the loop goes on, so one file that cannot be copied does not
    // hold back the rest.
    bool ok = true;
    // Hidden entries are asked for explicitly, as dot files would otherwise be left out. Sorting
    // by name keeps the order of the skipped entries steady.
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The recursive call passes no Left list, so with "data" in it only the top data folder is
        // left out; a data folder deeper down is copied.
        if (entry.isSymLink() || Left.contains(entry.fileName())) continue;
        const QString to = target + u'/' + entry.fileName();
        const QFileInfo existing(to);
        // Must come before the exists() test: exists() looks through a link and is false for a
        // dangling one, which would then look like a free name.
        if (existing.isSymLink()) {
            // Only folders and regular files are reported, because other kinds of source entry
            // would not have been copied anyway.
            if (entry.isDir() || entry.isFile()) Skipped << to;
        } else if (entry.isDir()) {
            // The call stands left of && so that it runs even after an earlier failure; the other
            // way round, the remaining folders would be passed over. A plain file in the place of
            // the folder makes this call return false.
            ok = CopyTreeKeepingExisting(QDir(entry.filePath()), to, Skipped) && ok;
        } else if (entry.isFile() && !existing.exists()) {
            // A file that already exists never gets here and is no failure. A copied database that
            // cannot be made private is one.
            bool copied = QFile::copy(entry.filePath(), to);
            if (copied && IsDatabaseFile(entry.fileName())) copied = MakeFilePrivate(to);
            ok = copied && ok;
        }
    }
    return ok;
}

// The empty address book a folder without main.ini is given: the one among
// the books of another layout when they are given, else the Dataset's, or one
// beside the program.
QString ShippedEmptyDatabase(const QString& programDir, const QString& books) {
    // No fallback to the Dataset's book here: it has the current layout and would not match the
    // books that were asked for.
    if (!books.isEmpty()) return books + u'/' + kNewDatabaseName;
    const QString shipped = programDir + QStringLiteral("/Dataset/data/") + kNewDatabaseName;
    return QFileInfo::exists(shipped) ? shipped : programDir + u'/' + kNewDatabaseName;
}

// With 12 skipped entries, ten paths are listed and a line with an ellipsis stands for the other
// two.
constexpr int kMaxNamedEntries = 10;
// A path of 250 characters is shown as its first 200 and an ellipsis.
constexpr int kMaxShownPath = 200;

// The skipped entries, each path at a bounded length, at most a few of them.
QString SkippedLinksText(const QStringList& skipped) {
    QStringList lines;
    for (const QString& path : skipped.mid(0, kMaxNamedEntries))
        lines << (path.size() > kMaxShownPath ? path.left(kMaxShownPath) + QChar(0x2026) : path);
    if (skipped.size() > kMaxNamedEntries) lines << QString(QChar(0x2026));
    return TranslateText(QStringLiteral("These entries of the working directory are symbolic links and were not "
                                        "written:")) +
           u'\n' + lines.join(u'\n');
}

}  // namespace

// A location the system does not know comes back empty; CreateShortcut refuses an empty folder.
TSpecialFolders TSpecialFolders::FromSystem() {
    TSpecialFolders f;
    f.Desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    f.Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The same folder as Documents, so with these values the all-users choice changes only where
    // the menu entries go.
    f.PublicDocuments = f.Documents;
    f.Programs = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    f.AllUsersPrograms = QStringLiteral("/usr/local/share/applications");
    return f;
}

bool WriteNewMainIni(const QString& path, const QString& database) {
    QFile file(path);
    // NewOnly makes the open fail when anything has that name, even a dangling link, so an
    // existing main.ini is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const QByteArray text = QStringLiteral("[General]\nDatabase=%1\n").arg(database).toLocal8Bit();
    // write() may only fill the buffer; the flush lets a full disk show in the result. The size
    // compared is that of the encoded bytes, not of the QString.
    return file.write(text) == text.size() && file.flush();
}

// For "/home/u/Contacts/" the name ends in "@Contacts.desktop". For the root the part after the @
// is empty. Folders with the same last part share a name, which CreateShortcut settles by
// numbering.
QString ShortcutFileName(const QString& directory) {
    const QString folder = WithoutTrailingSeparator(directory);
    QString part = folder.mid(folder.lastIndexOf(u'/') + 1).left(kMaxShortcutPart);
    for (QChar& c : part)
        if (IsControl(c) || c == u'/') c = u'_';
    return QStringLiteral("Velmora @") + part + QStringLiteral(".desktop");
}

QString ShortcutFileText(const QString& programPath, const QString& directory, const QString& description,
                         const QString& iconPath) {
    // EscapeEntryValue would turn such a character into a space or an escape, and the entry would
    // start a different path. The empty text makes CreateShortcut fail instead.
    if (HasControlCharacter(programPath)) return QString();
    QString exec;
    for (QChar c : programPath) {
        // First of two layers of escaping: this one is for the quoted Exec argument, and
        // EscapeEntryValue then doubles each backslash for the file. "/opt/a$b" becomes
        // "/opt/a\$b" here and "/opt/a\\$b" in the entry.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') exec += u'\\';
        // In Exec a percent sign starts a field code, so a literal one is doubled: "/opt/50%/app"
        // is written as "/opt/50%%/app".
        if (c == u'%') exec += u'%';
        exec += c;
    }
    const QString folder = WithoutTrailingSeparator(directory);
    // sizeof counts the closing null, hence the minus one: eight characters are cut off.
    const QString name = ShortcutFileName(folder).chopped(int(sizeof(".desktop") - 1));
    // The arg() with four values replaces all markers in one pass. Chained calls would also
    // replace a "%2" that happens to stand in a path inserted earlier.
    QString text =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\nPath=%4\nTerminal=false\n")
            .arg(EscapeEntryValue(name), EscapeEntryValue(description), EscapeEntryValue(u'"' + exec + u'"'),
                 EscapeEntryValue(folder));
    if (!iconPath.isEmpty()) text += QStringLiteral("Icon=") + EscapeEntryValue(iconPath) + u'\n';
    return text;
}

// ---- TCopyDataAgent

bool TCopyDataAgent::CopyInitialData(const QString& folder) {
    // Takes the running program's own folder as the source.
    return CopyInitialData(folder, QCoreApplication::applicationDirPath());
}

// Works in stages, each entered only while the earlier ones succeeded: the Dataset tree, then the
// separate books, then, if there is still no main.ini, the database and main.ini itself. When the
// Dataset brings its own main.ini, the last stage has nothing to do.
bool TCopyDataAgent::CopyInitialData(const QString& folder, const QString& programDir, const QString& books) {
    QStringList skipped;
    // Without its books the folder would name a book that is not there: nothing is copied.
    bool ok = (books.isEmpty() || QFileInfo(books).isDir()) && MakePrivateFolder(folder);
    const QString iniPath = folder + QStringLiteral("/main.ini");
    const QString dataDir = folder + QStringLiteral("/data");
    const QString dbPath = dataDir + u'/' + kNewDatabaseName;
    const QDir dataset(programDir + QStringLiteral("/Dataset"));
    // The Dataset's books are of the current layout: other books come from their own folder.
    const QStringList left = books.isEmpty() ? QStringList() : QStringList{QStringLiteral("data")};
    // A missing Dataset is no failure; the last stage can still make a folder with an empty book
    // and a main.ini.
    if (ok && dataset.exists()) ok = CopyTreeKeepingExisting(dataset, folder, skipped, left);
    if (ok && !books.isEmpty()) {
        // CopyTreeKeepingExisting checks the entries inside its target but not the target itself,
        // so a linked data/ has to be caught here.
        if (QFileInfo(dataDir).isSymLink()) skipped << dataDir;
        else ok = CopyTreeKeepingExisting(QDir(books), dataDir, skipped);
    }

    // Both tests are needed: exists() is false for a dangling link and true for a working one.
    // Either kind enters the stage and gets reported.
    if (ok && (!QFileInfo::exists(iniPath) || QFileInfo(iniPath).isSymLink())) {
        // A link in place of main.ini, data/ or the database stops this step; none is followed.
        bool linked = false;
        for (const QString& path : {iniPath, dataDir, dbPath}) {
            if (!QFileInfo(path).isSymLink()) continue;
            linked = true;
            // The copying above may already have listed the path; the user should see it once.
            if (!skipped.contains(path)) skipped << path;
        }
        if (!linked) {
            // Stops before the database copy if data/ cannot be made. A database already in place
            // is kept, and only the missing main.ini is added beside it.
            if (!MakePrivateFolder(dataDir)) ok = false;
            else if (!QFileInfo::exists(dbPath))
                ok = QFile::copy(ShippedEmptyDatabase(programDir, books), dbPath) && MakeFilePrivate(dbPath);
            // Comes after the database, so that a failed copy leaves no new main.ini naming a book
            // that is not there.
            ok = ok && WriteNewMainIni(iniPath, kNewDatabaseName);
        }
    }
    // Skipped links alone do not make the result false, so either message can appear without the
    // other, or both in turn.
    if (!skipped.isEmpty()) ShowMessageDlg(SkippedLinksText(skipped), TMsgDlgType::mtInformation, mbOK);
    if (!ok) ShowMessageDlg(QStringLiteral("Something wrong."), TMsgDlgType::mtCustom, mbOK);
    return ok;
}

// ---- TWorkingDirMaker

TWorkingDirMaker::TWorkingDirMaker(TSpecialFolders folders, QString programDir, QString programPath, QString books)
    : folders_(std::move(folders)), programDir_(std::move(programDir)), programPath_(std::move(programPath)),
      books_(std::move(books)) {}

// Gives back the chosen folder, or an empty string when the user cancelled, declined or the
// default folder could not be made. Shortcuts and data copying report their own failures and do
// not change the returned folder.
QString TWorkingDirMaker::Proceed(const TWorkingDirChoice& choice) {
    const QString documents = choice.AllUsers ? folders_.PublicDocuments : folders_.Documents;
    QString directory;
    switch (choice.Option) {
    case woLocate:
        // Plain locating writes nothing: no shortcuts and no data, whatever the check boxes say.
        directory = BrowseForDirectory(folders_.Desktop);
        break;
    case woLocateWithShortcuts:
    case woCreateWithShortcuts:
        directory = BrowseForDirectory(documents);
        if (!directory.isEmpty()) {
            CreateShortcuts(choice, directory);
            // The one difference between the two options that share this branch: locating leaves
            // the folder's content as it is.
            if (choice.Option == woCreateWithShortcuts) TCopyDataAgent::CopyInitialData(directory, programDir_, books_);
        }
        break;
    case woCreateDefault:
        directory = MakeDefaultDirectory(documents, QStringLiteral("Contacts"));
        if (!directory.isEmpty()) {
            CreateShortcuts(choice, directory);
            TCopyDataAgent::CopyInitialData(directory, programDir_, books_);
        }
        break;
    }
    return directory;
}

QString TWorkingDirMaker::BrowseForDirectory(const QString& start) {
    return WithoutTrailingSeparator(
        Prompter().BrowseFolder(TranslateText(QStringLiteral("Browse or create a directory as working directory of Velmora")), start));
}

// The folder is the parent plus the name, for instance "/home/u/Documents/Contacts". One that is
// already there is used only after a yes; any other answer returns an empty string, and Proceed
// then makes neither shortcuts nor data.
QString TWorkingDirMaker::MakeDefaultDirectory(const QString& parent, const QString& name) {
    const QString folder = WithoutTrailingSeparator(parent) + u'/' + name;
    if (QFileInfo::exists(folder)) {
        const QString question =
            folder + TranslateText(QStringLiteral(" exists. Initial data files will be copied to this directory. Do you want to proceed?"));
        if (ShowMessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return QString();
        return folder;
    }
    if (!QDir().mkpath(folder)) {
        ShowMessageDlg(QStringLiteral("Fail to create directory:") + QuotedValue(folder), TMsgDlgType::mtInformation, mbOK);
        return QString();
    }
    return folder;
}

void TWorkingDirMaker::CreateShortcuts(const TWorkingDirChoice& choice, const QString& directory) {
    const QString menu = choice.AllUsers ? folders_.AllUsersPrograms : folders_.Programs;
    bool failed = false;
    // CreateShortcut stands left of || so that each chosen shortcut is tried even after one has
    // failed. The flag gathers the failures into a single message.
    if (choice.Desktop) failed = !CreateShortcut(folders_.Desktop, directory) || failed;
    // Both menu kinds are the one applications folder here; the second finds the first's entry.
    if (choice.Programs) failed = !CreateShortcut(menu, directory) || failed;
    if (choice.Start) failed = !CreateShortcut(menu, directory) || failed;
    if (failed)
        ShowMessageDlg(TranslateText(QStringLiteral("Can not create shortcuts. You may not have valid privilege of creating shortcuts. ")),
                       TMsgDlgType::mtInformation, mbOK);
}

// Succeeds when the entry was written or an identical one was already there, which makes a
// repeated run harmless to the folder.
bool TWorkingDirMaker::CreateShortcut(const QString& folder, const QString& directory) {
    // The program's icon, when it lies beside the program.
    const QString icon = programDir_ + u'/' + kProgramIconFile;
    const QString text = ShortcutFileText(
        programPath_, directory, TranslateText(QStringLiteral("Start-in directory as working directory of address book")),
        QFileInfo(icon).isFile() ? QFileInfo(icon).absoluteFilePath() : QString());
    // Everything that can rule the shortcut out is tested before a file is touched; the text is
    // empty when the program path holds a control character.
    if (folder.isEmpty() || text.isEmpty() || !QDir().mkpath(folder)) return false;
    const QByteArray content = text.toUtf8();
    const QString base = ShortcutFileName(directory).chopped(int(sizeof(".desktop") - 1));
    // For a folder named Contacts it tries "@Contacts.desktop", then "@Contacts (2).desktop" and
    // so on, until a name is free or already holds this very text.
    for (int n = 1; n <= kMaxShortcutVariants; ++n) {
        const QString path = folder + u'/' + (n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n)) +
                             QStringLiteral(".desktop");
        // An entry of the same text is this shortcut made before; any other file stays untouched.
        if (SameContent(path, content)) return true;
        QFile file(path);
        // NewOnly creates and claims the name in one step, so a file that appears after the
        // comparison above is not overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A taken name, a dangling link included, leads to the next number. Any other reason,
            // such as a folder without write permission, would fail for each number alike, so it
            // ends the search.
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
            return false;
        }
        // A partly written entry is removed; left behind, it would differ from the text and occupy
        // the name on the next run.
        if (file.write(content) != content.size() || !file.flush()) {
            file.close();
            file.remove();
            return false;
        }
        // Many desktops start an entry from the desktop folder only when it is marked executable.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ReadOther);
        return true;
    }
    // Reached only when all the numbered names are taken by other content.
    return false;
}

// ---- TFmBrowseData

TFmBrowseData::TFmBrowseData(QWidget* parent)
    : QDialog(parent), folders_(TSpecialFolders::FromSystem()), programDir_(QCoreApplication::applicationDirPath()),
      programPath_(QCoreApplication::applicationFilePath()) {
    setObjectName(QStringLiteral("FmBrowseData"));
    setWindowTitle(TranslateText(QStringLiteral("Locate Working Directory")));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TntLabel1 = new QLabel(TranslateText(QStringLiteral(
        "The address book database is contained in a working directory by default. Please specifiy an existing working "
        "directory or create a new one. Each shortcut created points to the working directory through the Start-in "
        "directory.")), this);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    TntLabel1->setWordWrap(true);

    BoxOptions = new QGroupBox(TranslateText(QStringLiteral("Velmora Data Location")), this);
    BoxOptions->setObjectName(QStringLiteral("BoxOptions"));
    OptionGroup = new QButtonGroup(this);
    auto optionsLayout = new QVBoxLayout(BoxOptions);
    const char* items[] = {"Locate working directory", "Locate working directory and create shortcuts",
                           "Create new working directory and create shortcuts",
                           "Create in default directory and create shortcuts"};
    // The index becomes the button's id, and Choice() hands that id on as the option. The order of
    // the texts must therefore match the values of the wo constants.
    for (int i = 0; i < 4; ++i) {
        auto button = new QRadioButton(TranslateText(QString::fromLatin1(items[i])), BoxOptions);
        button->setObjectName(QStringLiteral("BoxOptions%1").arg(i));
        OptionGroup->addButton(button, i);
        optionsLayout->addWidget(button);
    }

    PanelShortcuts = new QWidget(this);
    PanelShortcuts->setObjectName(QStringLiteral("PanelShortcuts"));
    auto shortcutsLayout = new QVBoxLayout(PanelShortcuts);
    auto makeCheck = [&](const char* name, const char* text) {
        auto box = new QCheckBox(TranslateText(QString::fromLatin1(text)), PanelShortcuts);
        box->setObjectName(QString::fromLatin1(name));
        shortcutsLayout->addWidget(box);
        return box;
    };
    ChkDesktop = makeCheck("ChkDesktop", "Create desktop shortcut");
    ChkDesktop->setChecked(true);
    ChkPrograms = makeCheck("ChkPrograms", "Create programs menu item");
    ChkStart = makeCheck("ChkStart", "Create start menu item");
    ChkAllUsers = makeCheck("ChkAllUsers", "Proceed for all users");
    ChkAllUsers->setToolTip(TranslateText(QStringLiteral("If unchecked, the shortcuts will be created for current user only.")));
    // Only the administrator can write the menu entries of all users.
    ChkAllUsers->setEnabled(::geteuid() == 0);

    BnBrowse = new QPushButton(TranslateText(QStringLiteral("&Proceed")), this);
    BnBrowse->setObjectName(QStringLiteral("BnBrowse"));
    BnBrowse->setDefault(true);
    BnClose = new QPushButton(TranslateText(QStringLiteral("&Close")), this);
    BnClose->setObjectName(QStringLiteral("BnClose"));
    BnHelp = new QPushButton(TranslateText(QStringLiteral("&Help")), this);
    BnHelp->setObjectName(QStringLiteral("BnHelp"));

    auto buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BnBrowse);
    buttons->addWidget(BnClose);
    buttons->addWidget(BnHelp);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(TntLabel1);
    layout->addWidget(BoxOptions);
    layout->addWidget(PanelShortcuts);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it shrinks and grows as SelectOption hides and shows
    // the shortcuts panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // idClicked comes only from clicks, not from setChecked(), so SelectOption does not trigger
    // itself.
    connect(OptionGroup, &QButtonGroup::idClicked, this, &TFmBrowseData::SelectOption);
    connect(BnBrowse, &QPushButton::clicked, this, &TFmBrowseData::Proceed);
    connect(BnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BnHelp, &QPushButton::clicked, this, &TFmBrowseData::ShowHelp);
    // Has to come after the buttons and the panel exist, as it uses both.
    SelectOption(woLocate);
}

// Replaces the paths of the running program. They are read when the user proceeds, when initial
// data is offered and when help opens, so set them before that.
void TFmBrowseData::SetProgram(QString programDir, QString programPath) {
    programDir_ = std::move(programDir);
    programPath_ = std::move(programPath);
}

// Serves both a click and Run(). An id without a button, such as the -1 of an empty selection,
// checks nothing and hides the panel. The comparison relies on the options with shortcuts being
// numbered from woLocateWithShortcuts upwards.
void TFmBrowseData::SelectOption(int index) {
    if (QAbstractButton* button = OptionGroup->button(index)) button->setChecked(true);
    PanelShortcuts->setVisible(index >= woLocateWithShortcuts);
}

// The shortcut boxes are read even while their panel is hidden, and the desktop one starts out
// checked. That does no harm because plain locating ignores them.
TWorkingDirChoice TFmBrowseData::Choice() const {
    TWorkingDirChoice choice;
    choice.Option = OptionGroup->checkedId();
    choice.Desktop = ChkDesktop->isChecked();
    choice.Programs = ChkPrograms->isChecked();
    choice.Start = ChkStart->isChecked();
    choice.AllUsers = ChkAllUsers->isEnabled() && ChkAllUsers->isChecked();
    return choice;
}

// Closes the dialog even when no folder came of it; Run() judges by Directory, not by the dialog's
// result code.
void TFmBrowseData::Proceed() {
    Directory = TWorkingDirMaker(folders_, programDir_, programPath_, books_).Proceed(Choice());
    accept();
}

bool TFmBrowseData::Run(int option, QString& folder) {
    // Without this, closing the dialog on a second run would hand back the folder of the first.
    Directory.clear();
    SelectOption(option);
    // The keyboard on the choice the dialog opens on: the arrow keys go on from there.
    if (QAbstractButton* chosen = OptionGroup->button(option)) chosen->setFocus();
    exec();
    // Overwrites the caller's value in any case, so after a cancel it is empty.
    folder = Directory;
    return !folder.isEmpty();
}

bool TFmBrowseData::LocateWorkingDirectory(QString& folder) { return Run(woLocate, folder); }

bool TFmBrowseData::CreateDefaultWorkingDirectory(QString& folder) { return Run(woCreateDefault, folder); }

// Opens on the option that was checked last, so the user can go on from the previous attempt.
bool TFmBrowseData::ChooseAgain(QString& folder) { return Run(OptionGroup->checkedId(), folder); }

bool TFmBrowseData::OfferInitialData(const QString& folder) {
    // Looks at the disk on each call, so the same test serves before and after the copy.
    const auto hasMainIni = [&folder] { return QFileInfo(folder + QStringLiteral("/main.ini")).isFile(); };
    if (hasMainIni()) return true;
    const QString question =
        QuotedValue(folder) +
        TranslateText(QStringLiteral(" holds no address book (it has no main.ini). Initial data files will be copied "
                                     "to this directory to make it a new working directory. Do you want to proceed?"));
    if (ShowMessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return false;
    TCopyDataAgent::CopyInitialData(folder, programDir_, books_);
    // The file decides, not the copy's return value: a copy that failed in part but left a
    // main.ini still counts, and one stopped by a link at data/ does not.
    return hasMainIni();
}

void TFmBrowseData::ShowHelp() {
    OpenHelpPage(programDir_, QStringLiteral("create_new_address_book.htm"), OpenHelpDocument);
}
