/*
 * These tests run the making of an address book's working directory against a temporary tree:
 * copying the initial data, writing desktop entries, and the dialog that leads to both. The
 * fixture lays out a program folder and the user's folders, and Maker() builds the object under
 * test from them. Answers to folder dialogs and questions are queued in the prompter before the
 * call; afterwards a test reads its Messages and the files on disk. Dialog tests queue their
 * clicks with a zero timer first, because the call that opens the dialog does not return until it
 * is closed.
 */
#include "app/FormWorkingDir.h"

#include "ScriptedPrompter.h"
#include "data/DmG.h"
#include "launch/RecordingLauncher.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Compared for equality with the whole message, so the trailing space belongs to it.
const QString kShortcutFailure = QStringLiteral("Can not create shortcuts. You may not have valid privilege of creating shortcuts. ");

// A file that cannot be opened gives a null string, which compares equal to an empty one. Tests
// that expect "" therefore accept a missing file, and those that must tell the two apart ask
// QFile::exists as well.
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Makes the parent folders and replaces former content. It has to return void because ASSERT_TRUE
// returns from the function it stands in; a failure here marks the test as failed, but the calling
// test body runs on.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Also records where each folder dialog opens.
class TFolderPrompter : public TScriptedPrompter {
public:
    QStringList Folders;
    // The start folder is noted before the scripted answer is fetched, so a dialog that ends up
    // cancelled is recorded too.
    QString BrowseFolder(const QString& caption, const QString& folder) override {
        Folders << folder;
        return TScriptedPrompter::BrowseFolder(caption, folder);
    }
};

// A program folder with the shipped empty database, and the user's folders, all temporary.
class WorkingDir : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Of the user's folders just Documents
    // is created; the desktop and menu folders stay absent, so tests can take their absence as
    // proof that no shortcut was written.
    void SetUp() override {
        // An invalid QTemporaryDir has an empty path, and the paths below would then begin at the
        // root of the file system.
        ASSERT_TRUE(root.isValid());
        programDir = root.path() + QStringLiteral("/program");
        QDir().mkpath(programDir);
        // QFile::copy does not create folders, so the program folder has to be made first.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), programDir + QStringLiteral("/default.fdb")));
        folders.Desktop = root.path() + QStringLiteral("/Desktop");
        folders.Documents = root.path() + QStringLiteral("/Documents");
        folders.PublicDocuments = root.path() + QStringLiteral("/Public");
        folders.Programs = root.path() + QStringLiteral("/applications");
        folders.AllUsersPrograms = root.path() + QStringLiteral("/all-applications");
        QDir().mkpath(folders.Documents);
    }
    // Built anew at each call from the fixture's present fields, so a test that changes folders,
    // as the blocked desktop case does, has to call Maker() again to see the change.
    TWorkingDirMaker Maker() const { return TWorkingDirMaker(folders, programDir, programPath); }
    // Lists hidden files too, so a leftover dot file would show up in the comparisons. Subfolders
    // are left out, and a folder that does not exist gives an empty list.
    QStringList Entries(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    // Removes the whole tree when destroyed. Being declared before the other members, it is
    // destroyed after them.
    QTemporaryDir root;
    QString programDir;
    // Lies outside the temporary tree; the tests look for it as text in the Exec line.
    QString programPath = QStringLiteral("/opt/velmora/VelmoraV6");
    TSpecialFolders folders;
    TFolderPrompter prompter;
};

TEST_F(WorkingDir, ANewWorkingDirectoryOpensAsAnAddressBook) {
    const QString folder = root.path() + QStringLiteral("/book");
    // Neither the target folder nor a Dataset exists here, so the copy has to create the folder,
    // place default.fdb under data/ and write a main.ini that names it.
    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/main.ini")), QStringLiteral("[General]\nDatabase=default.fdb\n"));

    // The copied file is opened through the data module, which shows that it arrived as a working
    // database and not just under the right name. The shipped database holds one profile.
    TGDm dm;
    dm.SetDatabase(folder + QStringLiteral("/data/default.fdb"));
    ASSERT_TRUE(dm.Connect());
    dm.OpenRead(QStringLiteral("select count(*) as N from Profiles"));
    EXPECT_EQ(dm.QryRead->FieldByName(QStringLiteral("N")).AsInteger(), 1);
    dm.Disconnect();
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(WorkingDir, TheDatasetIsCopiedWholeWithoutReplacingFiles) {
    WriteFile(programDir + QStringLiteral("/Dataset/templates/a.xsl"), "shipped");
    WriteFile(programDir + QStringLiteral("/Dataset/Files/deep/b.txt"), "b");
    WriteFile(programDir + QStringLiteral("/Dataset/main.ini"), "[General]\nDatabase=shipped.fdb\n");
    // A link inside the Dataset must not be carried over, neither as a link nor as a copy of what
    // it points to.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), programDir + QStringLiteral("/Dataset/link")));
    const QString folder = root.path() + QStringLiteral("/book");
    // The target already has one file of the same relative path; it must survive while the other
    // Dataset files are added around it.
    WriteFile(folder + QStringLiteral("/templates/a.xsl"), "mine");

    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/templates/a.xsl")), QStringLiteral("mine"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Files/deep/b.txt")), QStringLiteral("b"));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    // Together they show that no entry of that name was made.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).exists() || QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    // The shipped main.ini names its own database; none is added beside it.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/main.ini")), QStringLiteral("[General]\nDatabase=shipped.fdb\n"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/data/default.fdb")));
}

TEST_F(WorkingDir, LinksInTheTargetAreNeitherEnteredNorWrittenThroughAndAreNamed) {
    WriteFile(programDir + QStringLiteral("/Dataset/templates/a.xsl"), "shipped");
    WriteFile(programDir + QStringLiteral("/Dataset/Files/b.txt"), "b");
    struct Case {
        const char* what;
        const char* link;      // the entry of the target that is a link to a folder elsewhere
        bool datasetMainIni;   // whether the Dataset brings its own main.ini
        // Whether main.ini ends up as a regular file. With data/ a link and no main.ini in the
        // Dataset, the default database cannot be placed, and no main.ini naming it may appear
        // either.
        bool mainIniWritten;
    };
    const Case cases[] = {
        {"templates folder", "templates", true, true},
        {"data folder of the shipped main.ini", "data", false, false},
        {"main.ini", "main.ini", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Dataset is shared by the cases, so the main.ini of the previous one has to go. On
        // the first round there is none, and the result is ignored.
        QFile::remove(programDir + QStringLiteral("/Dataset/main.ini"));
        if (c.datasetMainIni) WriteFile(programDir + QStringLiteral("/Dataset/main.ini"), "[General]\nDatabase=x.fdb\n");
        QTemporaryDir elsewhere;
        // Each case gets a folder of its own, such as book-templates or book-data, so files from
        // an earlier case cannot satisfy the checks.
        const QString folder = root.path() + QStringLiteral("/book-") + QLatin1String(c.link);
        QDir().mkpath(folder);
        const QString link = folder + u'/' + QLatin1String(c.link);
        ASSERT_TRUE(QFile::link(elsewhere.path(), link));
        prompter.Messages.clear();

        // Skipping a link counts as success; the user learns of it from the message alone.
        EXPECT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << QDir(elsewhere.path()).entryList().join(u' ').toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // ASSERT rather than EXPECT, because the next check reads element 0.
        ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Messages.join(u'\n').toStdString();
        // The link itself is named, not the files that would have gone below it: for the first
        // case the path ends in /templates, not in /templates/a.xsl.
        EXPECT_EQ(prompter.Messages[0], QStringLiteral("These entries of the working directory are symbolic links and "
                                                       "were not written:\n") + link);
        // The rest of the initial data arrives as usual.
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/Files/b.txt")), QStringLiteral("b"));
        // isFile() follows links. In the main.ini case the link leads to a folder, so the result
        // is false although the entry exists.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/main.ini")).isFile(), c.mainIniWritten);
    }
}

TEST_F(WorkingDir, ManySkippedLinksAreNamedAtABoundedLength) {
    const QString folder = root.path() + QStringLiteral("/book");
    const QString longName = QString(150, u'n');
    for (int i = 0; i < 12; ++i) {
        // Adding 10 gives the suffixes 10 to 21, so all twelve names have the same length, 150 + 2
        // = 152 characters.
        const QString name = longName + QString::number(i + 10);
        WriteFile(programDir + QStringLiteral("/Dataset/deep/") + name, "x");
        QDir().mkpath(folder + QStringLiteral("/deep"));
        // These links dangle. A plain existence test reports such an entry as absent, and opening
        // it for writing would aim at the link's target, so the copy has to recognise the link
        // itself.
        ASSERT_TRUE(QFile::link(QStringLiteral("/nowhere/") + name, folder + QStringLiteral("/deep/") + name));
    }
    EXPECT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir));
    ASSERT_EQ(prompter.Messages.size(), 1);
    const QStringList lines = prompter.Messages[0].split(u'\n');
    // One heading, ten names and a closing line with an ellipsis; two of the twelve links go
    // unnamed.
    ASSERT_EQ(lines.size(), 1 + 10 + 1);
    // An uncut path is the temporary root, 11 characters for "/book/deep/" and the 152 of the
    // name, 163 plus the root. A root of more than 38 characters would pass 201 unless the line is
    // shortened.
    for (const QString& line : lines.mid(1, 10)) EXPECT_LE(line.size(), 201);
    EXPECT_EQ(lines.last(), QString(QChar(0x2026)));
}

TEST_F(WorkingDir, AnExistingDatabaseIsKeptAndAFailedCopySaysSo) {
    const QString folder = root.path() + QStringLiteral("/book");
    // Not a real database. The copy must leave the bytes as they are, whatever they hold.
    WriteFile(folder + QStringLiteral("/data/default.fdb"), "my address book");
    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/default.fdb")), QStringLiteral("my address book"));

    const QString other = root.path() + QStringLiteral("/other");
    EXPECT_FALSE(TCopyDataAgent::CopyInitialData(other, root.path() + QStringLiteral("/no-program")));
    // The whole list is compared, so this also shows that the first, successful call said nothing.
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("Something wrong.")});
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("/main.ini")));
}

// The legacy edition's working directories: the Dataset without its data/,
// whose books are of the current layout, and data/ from the folder of the
// edition's own books, under the same rules (nothing replaced, no link
// followed, the books private).
TEST_F(WorkingDir, TheBooksOfAnotherLayoutTakeThePlaceOfTheDatasetsBooks) {
    WriteFile(programDir + QStringLiteral("/Dataset/main.ini"), "[General]\nDatabase=default.fdb\nDemoDatabase=demo.fdb\n");
    WriteFile(programDir + QStringLiteral("/Dataset/data/default.fdb"), "current empty");
    WriteFile(programDir + QStringLiteral("/Dataset/data/demo.fdb"), "current demo");
    WriteFile(programDir + QStringLiteral("/Dataset/templates/a.xsl"), "shipped");
    // The books lie directly in this folder, without a data/ level: LegacyData/demo.fdb becomes
    // data/demo.fdb in the working directory.
    const QString books = programDir + QStringLiteral("/LegacyData");
    WriteFile(books + QStringLiteral("/default.fdb"), "legacy empty");
    WriteFile(books + QStringLiteral("/demo.fdb"), "legacy demo");
    struct Case {
        const char* what;
        const char* ownBook;     // what the folder's data/default.fdb holds before, if anything
        bool dataLinked;         // data/ is a link to a folder elsewhere
        // An empty string stands for a book that is not there, since ReadAll gives the same for a
        // missing file.
        const char* book;        // data/default.fdb after
        const char* demo;        // data/demo.fdb after
    };
    const Case cases[] = {
        {"an empty folder", nullptr, false, "legacy empty", "legacy demo"},
        {"a folder with a book of its own", "my book", false, "my book", "legacy demo"},
        {"a folder whose data/ is a link", nullptr, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir elsewhere;
        // The distance from the start of the array is the case's index, giving book-0, book-1 and
        // book-2. This works because c is a reference into the array; a copy would have an
        // unrelated address.
        const QString folder = root.path() + QStringLiteral("/book-") + QString::number(&c - cases);
        if (c.ownBook) WriteFile(folder + QStringLiteral("/data/default.fdb"), c.ownBook);
        if (c.dataLinked) {
            QDir().mkpath(folder);
            ASSERT_TRUE(QFile::link(elsewhere.path(), folder + QStringLiteral("/data")));
        }
        prompter.Messages.clear();
        EXPECT_TRUE(TCopyDataAgent::CopyInitialData(folder, programDir, books));
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/default.fdb")), QLatin1String(c.book));
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/demo.fdb")), QLatin1String(c.demo));
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/templates/a.xsl")), QStringLiteral("shipped"));
        // Arrives in the linked case as well, because this main.ini comes with the Dataset and
        // does not depend on a book having been placed.
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/main.ini")), QStringLiteral("[General]\nDatabase=default.fdb\nDemoDatabase=demo.fdb\n"));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing is written through the link";
        EXPECT_EQ(prompter.Messages.size(), c.dataLinked ? 1 : 0) << prompter.Messages.join(u'\n').toStdString();
        if (!c.ownBook && !c.dataLinked) {
            // Qt's permission flags are hexadecimal groups, not an octal mode. The mask 0x0777
            // keeps user, group and others and drops the separate owner bits; 0x0600 is read
            // 0x0400 plus write 0x0200 for the user, and nothing for the rest.
            EXPECT_EQ(int(QFileInfo(folder + QStringLiteral("/data/demo.fdb")).permissions() & 0x0777), 0x0600)
                << "the copied book is its owner's alone";
        }
    }

    // Without a main.ini in the Dataset the folder is given the empty book of the books folder.
    QFile::remove(programDir + QStringLiteral("/Dataset/main.ini"));
    QDir(programDir + QStringLiteral("/Dataset/data")).removeRecursively();
    QFile::remove(books + QStringLiteral("/demo.fdb"));
    const QString bare = root.path() + QStringLiteral("/bare");
    EXPECT_TRUE(TCopyDataAgent::CopyInitialData(bare, programDir, books));
    // The program folder still has its own default.fdb from SetUp, so this content shows that the
    // books folder takes precedence over it.
    EXPECT_EQ(ReadAll(bare + QStringLiteral("/data/default.fdb")), QStringLiteral("legacy empty"));
    EXPECT_EQ(ReadAll(bare + QStringLiteral("/main.ini")), QStringLiteral("[General]\nDatabase=default.fdb\n"));

    // Books that are not there: nothing is copied (no main.ini naming a missing book), and it says so.
    prompter.Messages.clear();
    const QString missing = root.path() + QStringLiteral("/missing");
    EXPECT_FALSE(TCopyDataAgent::CopyInitialData(missing, programDir, programDir + QStringLiteral("/NoSuchBooks")));
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("Something wrong.")});
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("/main.ini")));
    // The Dataset still holds templates/a.xsl, so the absence of templates/ shows that the books
    // are checked before the first file is copied.
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("/templates")));
}

// The dialog hands its books to each choice that makes a working directory.
TEST_F(WorkingDir, TheDialogsCreatingChoicesGiveTheInitialBooks) {
    const QString books = programDir + QStringLiteral("/LegacyData");
    WriteFile(books + QStringLiteral("/default.fdb"), "legacy empty");
    const QString chosen = root.path() + QStringLiteral("/chosen");
    for (const int option : {int(woCreateWithShortcuts), int(woCreateDefault)}) {
        SCOPED_TRACE(option);
        QDir(chosen).removeRecursively();
        // An existing Contacts folder would bring up the question whether to proceed, for which no
        // answer is queued.
        QDir(folders.Documents + QStringLiteral("/Contacts")).removeRecursively();
        prompter.Files << chosen;
        TFmBrowseData dialog;
        dialog.SetSpecialFolders(folders);
        dialog.SetProgram(programDir, programPath);
        dialog.SetInitialBooks(books);
        // Runs once the dialog's own event loop is turning. The button group's ids are the option
        // values, and BnBrowse is the button that carries the choice out.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.OptionGroup->button(option)->click();
            dialog.BnBrowse->click();
        });
        QString folder;
        ASSERT_TRUE(dialog.LocateWorkingDirectory(folder));
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/data/default.fdb")), QStringLiteral("legacy empty"));
        // The default choice opens no folder dialog and leaves its queued answer behind; it must
        // not reach a later round.
        prompter.Files.clear();
    }
}

TEST_F(WorkingDir, TheDefaultDirectoryIsMadeWithADesktopShortcutAndTheData) {
    // Naming just the option leaves the other fields at their defaults, under which the desktop
    // shortcut is made and the menu ones are not.
    const QString folder = Maker().Proceed({.Option = woCreateDefault});
    EXPECT_EQ(folder, folders.Documents + QStringLiteral("/Contacts"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/main.ini")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/data/default.fdb")));
    EXPECT_EQ(Entries(folders.Desktop), QStringList{QStringLiteral("Velmora @Contacts.desktop")});
    // Path is the folder the desktop starts the program in, which is how an entry selects its
    // address book. There is no Icon line, because no icon lies in the program folder yet.
    EXPECT_EQ(ReadAll(folders.Desktop + QStringLiteral("/Velmora @Contacts.desktop")),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora @Contacts\n"
                             "Comment=Start-in directory as working directory of address book\n"
                             "Exec=\"/opt/velmora/VelmoraV6\"\nPath=%1\nTerminal=false\n")
                  .arg(folder));
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // With the program's icon beside the program, the entry shows it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/icons/velmora.png"),
                            programDir + QStringLiteral("/velmora.png")));
    ASSERT_TRUE(Maker().CreateShortcut(folders.Programs, folder));
    EXPECT_TRUE(ReadAll(folders.Programs + QStringLiteral("/Velmora @Contacts.desktop"))
                    .endsWith(QStringLiteral("\nTerminal=false\nIcon=") + programDir + QStringLiteral("/velmora.png\n")));
}

TEST_F(WorkingDir, AnExistingDefaultDirectoryIsUsedOnlyOnYes) {
    QDir().mkpath(folders.Documents + QStringLiteral("/Contacts"));
    // Answers the one question about the existing folder. No must leave both the desktop and the
    // folder untouched.
    prompter.Buttons << mrNo;
    EXPECT_EQ(Maker().Proceed({.Option = woCreateDefault}), QString());
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0], folders.Documents + QStringLiteral("/Contacts exists. Initial data files will be copied "
                                                                       "to this directory. Do you want to proceed?"));
    EXPECT_FALSE(QDir(folders.Desktop).exists());
    EXPECT_FALSE(QFile::exists(folders.Documents + QStringLiteral("/Contacts/main.ini")));

    prompter.Buttons << mrYes;
    EXPECT_EQ(Maker().Proceed({.Option = woCreateDefault}), folders.Documents + QStringLiteral("/Contacts"));
    EXPECT_TRUE(QFile::exists(folders.Documents + QStringLiteral("/Contacts/main.ini")));
}

TEST_F(WorkingDir, AFolderThatCannotBeMadeGivesNothing) {
    // A regular file where a parent folder is needed makes creating the directory below it fail.
    WriteFile(folders.Documents + QStringLiteral("/blocker"), "file");
    EXPECT_EQ(Maker().MakeDefaultDirectory(folders.Documents + QStringLiteral("/blocker"), QStringLiteral("Contacts")), QString());
    EXPECT_EQ(prompter.Messages,
              QStringList{QStringLiteral("Fail to create directory:") + folders.Documents + QStringLiteral("/blocker/Contacts")});
}

TEST_F(WorkingDir, OptionsBrowseFromTheirFoldersAndOnlyTheCreatingOnesCopy) {
    const QString chosen = root.path() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);
    struct Case {
        TWorkingDirChoice choice;
        QString startFolder;
        bool shortcut;
        bool copied;
    };
    const Case cases[] = {
        // Locating never makes shortcuts or copies, whatever is checked.
        {{.Option = woLocate, .Desktop = true, .Programs = true}, folders.Desktop, false, false},
        {{.Option = woLocateWithShortcuts}, folders.Documents, true, false},
        {{.Option = woCreateWithShortcuts}, folders.Documents, true, true},
    };
    for (const Case& c : cases) {
        // The shortcut and main.ini of the previous case are removed, since their presence is what
        // this case measures.
        QDir(folders.Desktop).removeRecursively();
        QFile::remove(chosen + QStringLiteral("/main.ini"));
        // The answer ends in a slash and the result must not: the shortcut's name is taken from
        // the last part of the path.
        prompter.Files << chosen + u'/';
        EXPECT_EQ(Maker().Proceed(c.choice), chosen) << c.choice.Option;
        EXPECT_EQ(prompter.Folders.takeLast(), c.startFolder) << c.choice.Option;
        EXPECT_EQ(QFile::exists(folders.Desktop + QStringLiteral("/Velmora @chosen.desktop")), c.shortcut) << c.choice.Option;
        EXPECT_EQ(QFile::exists(chosen + QStringLiteral("/main.ini")), c.copied) << c.choice.Option;
    }
    // A cancelled folder dialog gives nothing and makes nothing.
    QDir(folders.Desktop).removeRecursively();
    // No answer is queued, so the folder dialog comes back as cancelled.
    EXPECT_EQ(Maker().Proceed({.Option = woCreateWithShortcuts}), QString());
    EXPECT_FALSE(QDir(folders.Desktop).exists());
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(WorkingDir, AllUsersBrowsesThePublicFolderAndWritesTheSharedMenu) {
    const QString chosen = root.path() + QStringLiteral("/chosen");
    prompter.Files << chosen;
    // AllUsers moves both the start folder of the dialog and the place of the menu entry; the
    // user's own menu folder is not even created.
    EXPECT_EQ(Maker().Proceed({.Option = woLocateWithShortcuts, .Desktop = false, .Programs = true, .Start = true, .AllUsers = true}),
              chosen);
    EXPECT_EQ(prompter.Folders, QStringList{folders.PublicDocuments});
    EXPECT_EQ(prompter.Captions, QStringList{QStringLiteral("Browse or create a directory as working directory of Velmora")});
    // Both menu boxes give the one applications entry.
    EXPECT_EQ(Entries(folders.AllUsersPrograms), QStringList{QStringLiteral("Velmora @chosen.desktop")});
    EXPECT_FALSE(QDir(folders.Programs).exists());
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(WorkingDir, ShortcutsNeverReplaceAnotherFileAndFailuresAreReportedOnce) {
    const QString dir = root.path() + QStringLiteral("/book");
    WriteFile(folders.Desktop + QStringLiteral("/Velmora @book.desktop"), "the user's own file");
    // The plain name is taken by a file with other content, so the entry goes to the next free
    // name with "(2)" and the call still succeeds.
    ASSERT_TRUE(Maker().CreateShortcut(folders.Desktop, dir));
    EXPECT_EQ(ReadAll(folders.Desktop + QStringLiteral("/Velmora @book.desktop")), QStringLiteral("the user's own file"));
    EXPECT_TRUE(QFile::exists(folders.Desktop + QStringLiteral("/Velmora @book (2).desktop")));
    // Made again, the same shortcut is found, not added.
    ASSERT_TRUE(Maker().CreateShortcut(folders.Desktop, dir));
    EXPECT_EQ(Entries(folders.Desktop).size(), 2);

    // No box checked: nothing attempted, nothing to report.
    Maker().CreateShortcuts({.Desktop = false}, dir);
    EXPECT_TRUE(prompter.Messages.isEmpty());
    // A desktop that cannot be written, a menu that can: one report.
    WriteFile(root.path() + QStringLiteral("/blocked"), "file");
    // The parent is a regular file, so the desktop folder cannot be created. The menu shortcut
    // must be tried in spite of that failure.
    folders.Desktop = root.path() + QStringLiteral("/blocked/Desktop");
    Maker().CreateShortcuts({.Desktop = true, .Programs = true}, dir);
    EXPECT_EQ(prompter.Messages, QStringList{kShortcutFailure});
    EXPECT_TRUE(QFile::exists(folders.Programs + QStringLiteral("/Velmora @book.desktop")));
}

TEST(ShortcutText, FolderNamesCannotAddKeysOrCommands) {
    // The name comes from the last part of the path. A line break becomes an underscore, so the
    // rest of the folder name cannot start a line of its own; the equals sign may stay.
    EXPECT_EQ(ShortcutFileName(QStringLiteral("/home/a/Work\nExec=x")), QStringLiteral("Velmora @Work_Exec=x.desktop"));
    // The folder's part is cut from 150 to 100 characters; the prefix and the extension come on
    // top of that.
    EXPECT_EQ(ShortcutFileName(QStringLiteral("/home/a/") + QString(150, u'x')),
              QStringLiteral("Velmora @") + QString(100, u'x') + QStringLiteral(".desktop"));
    EXPECT_EQ(ShortcutFileName(QStringLiteral("/home/a/Books/")), QStringLiteral("Velmora @Books.desktop"));

    const QString text = ShortcutFileText(QStringLiteral("/opt/my \"v\"/100%/Velmora"), QStringLiteral("/home/a/x\ny=\\z"),
                                          QStringLiteral("d"));
    // Seven line ends for the group heading and the keys Type, Name, Comment, Exec, Path and
    // Terminal. An eighth would mean that the break in the folder name had got through.
    EXPECT_EQ(text.count(u'\n'), 7);
    // A quote inside the quoted argument is escaped with a backslash, and the value's own escaping
    // doubles that backslash, so the file holds two before each quote. A percent sign starts a
    // field code in Exec and is therefore doubled.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/my \\\\\"v\\\\\"/100%%/Velmora\"\n")));
    // In Path the line break is written as a backslash and n, and the backslash is doubled.
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=/home/a/x\\ny=\\\\z\n")));
    // A program path with a line break gives no text at all instead of an altered command.
    EXPECT_EQ(ShortcutFileText(QStringLiteral("/opt/a\nb"), QStringLiteral("/x"), QStringLiteral("d")), QString());
}

TEST_F(WorkingDir, TheDialogOpensOnItsOptionAndCloseEndsTheProgram) {
    TFmBrowseData dialog;
    dialog.SetSpecialFolders(folders);
    dialog.SetProgram(programDir, programPath);
    // A value left from before, to show that a dialog closed without a choice clears the caller's
    // string.
    QString folder = QStringLiteral("stale");
    // Starts as the opposite of what is expected, so the check fails if the timer's code did not
    // run. Visibility has to be read in there, while the dialog is open.
    bool panelShown = true;
    QTimer::singleShot(0, &dialog, [&] {
        panelShown = dialog.PanelShortcuts->isVisible();
        dialog.BnClose->click();
    });
    EXPECT_FALSE(dialog.LocateWorkingDirectory(folder));
    EXPECT_EQ(folder, QString());
    EXPECT_FALSE(panelShown);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The same dialog is opened a second time, now on the default option, where the shortcut panel
    // is shown.
    QTimer::singleShot(0, &dialog, [&] {
        panelShown = dialog.PanelShortcuts->isVisible();
        dialog.reject();
    });
    EXPECT_FALSE(dialog.CreateDefaultWorkingDirectory(folder));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(dialog.Choice().Option, woCreateDefault);
    EXPECT_TRUE(dialog.ChkDesktop->isChecked());
}

TEST_F(WorkingDir, ProceedInTheDialogReturnsTheFolder) {
    TFmBrowseData dialog;
    dialog.SetSpecialFolders(folders);
    dialog.SetProgram(programDir, programPath);
    QTimer::singleShot(0, &dialog, [&] { dialog.BnBrowse->click(); });
    QString folder;
    // The default option is already selected when the dialog opens this way, so clicking BnBrowse
    // is enough.
    EXPECT_TRUE(dialog.CreateDefaultWorkingDirectory(folder));
    EXPECT_EQ(folder, folders.Documents + QStringLiteral("/Contacts"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/data/default.fdb")));

    // Proceed closes with OK also when nothing was chosen.
    QTimer::singleShot(0, &dialog, [&] { dialog.BnBrowse->click(); });
    // The folder dialog has no queued answer and is cancelled. The dialog's result is Accepted all
    // the same, so callers have to go by the returned bool.
    EXPECT_FALSE(dialog.LocateWorkingDirectory(folder));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Help opens its page as every help page opens, through the launcher: where
// nothing on the desktop shows it, that is said; a page that is not
// installed is said before anything is opened.
TEST_F(WorkingDir, HelpOpensItsPageThroughTheLauncherAndSaysWhenNothingShowsIt) {
    TFmBrowseData dialog;
    dialog.SetSpecialFolders(folders);
    dialog.SetProgram(programDir, programPath);
    const QString page = programDir + QStringLiteral("/Help/create_new_address_book.htm");
    // Not handed to the dialog; launches made while it exists are recorded in it.
    TRecordingLauncher launcher;
    dialog.BnHelp->click();
    EXPECT_TRUE(launcher.Launches.isEmpty());
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith(
        QStringLiteral("The help page \"create_new_address_book.htm\" is not installed")))
        << prompter.Messages[0].toStdString();
    prompter.Messages.clear();

    // The page is added while the dialog exists, so the next click has to look at the disk again.
    WriteFile(page, "<html>Creating an address book</html>");
    dialog.BnHelp->click();
    EXPECT_EQ(launcher.Launches, (QList<TLaunch>{{TLaunch::lkOpenFile, page, {}, {}}}));
    EXPECT_TRUE(prompter.Messages.isEmpty());
    // From here the launcher reports failure, which must lead to a message naming the full path of
    // the page.
    launcher.Succeeds = false;
    dialog.BnHelp->click();
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("No program on this system opens the file \"%1\".").arg(page)});
}

}  // namespace
