// VelmoraV5's own working directories, through its start-up as a user meets
// it, offscreen: createaddressbook and the working-directory dialog's
// "Create new working directory and create shortcuts" make a folder whose
// books are of the legacy layout, the main window opens on its empty book
// and the demo switch on its demo book; a located folder without main.ini
// is made a book or asked about again; a book of the current layout is
// refused in plain words instead of an SQL error.

#include "../shell/StartupFixture.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "LegacyTestBook.h"
#include "Startup.h"

#include "base/MessageText.h"
#include "base/XmlDom.h"
#include "db/BookLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

namespace {

int Count(TDataModAbstract& dm, const QString& sql) {
    dm.OpenRead(sql);
    return dm.QryRead->Fields(0).AsInteger();
}

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// A copy of the empty book of the current layout, the user's alone.
void CopyCurrentLayoutBook(const QString& path) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void WriteMainIni(const QString& folder, const QByteArray& text) {
    QFile ini(folder + QStringLiteral("/main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
}

// The tables of a book, which an upgrade step would add to.
int UserTables(const QString& path) {
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    return Count(dm, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"));
}

QString CurrentLayoutRefusal(const QString& path) {
    return QuotedValue(path) + QStringLiteral(" is an address book of the current layout; it is opened with VelmoraV6.");
}

// The current edition's start-up fixture, running this edition's program; its
// "empty" folder is the current directory the program starts in.
class LegacyNewBook : public Startup {
protected:
    int Run(const QStringList& arguments) override {
        shown = nullptr;
        return legacy::RunLegacyProgram(arguments, hooks);
    }
};

TEST_F(LegacyNewBook, CreateAddressBookMakesALegacyBookAndTheDemoSwitchOpensTheLegacyDemo) {
    const int demoContacts = int(TXmlDocument::ParseFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/demo-contacts.xml"))
                                     .DocumentElement()
                                     .FirstChild(QStringLiteral("Contacts"))
                                     .Children(QStringLiteral("Contact"))
                                     .size());
    struct Case {
        const char* what;
        bool inAWorkingDirectory;   // started in a folder with a main.ini
    };
    const Case cases[] = {{"started where there is no main.ini", false}, {"started in a working directory", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inAWorkingDirectory) {
            MakeLegacyBookWithPeople(empty + QStringLiteral("/old.fdb"), {QStringLiteral("Old Friend")});
            WriteMainIni(empty, "[General]\nDatabase=" + (empty + QStringLiteral("/old.fdb")).toUtf8() + "\n");
        }
        const QString made = root.path() + QStringLiteral("/New book ") + QString::number(&c - cases);
        QDir().mkpath(made);
        prompter.Files << made;
        prompter.Messages.clear();
        ProceedInTheWorkingDirDialogWith(woCreateWithShortcuts);
        QString database, demoDatabase;
        int people = -1, demoAll = -1, demoCompanies = -1;
        bool legacyBook = false, legacyDemo = false;
        whileRunning = [&] {
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(legacy::GDm && legacy::GDm->Connected());
            database = legacy::GDm->DatabaseName;
            legacyBook = !IsCurrentLayoutBook(*legacy::GDm);
            people = Count(*legacy::GDm, QStringLiteral("select count(*) from People"));
            QAction* demoSwitch = shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"), Qt::FindDirectChildrenOnly);
            ASSERT_NE(demoSwitch, nullptr);
            demoSwitch->setVisible(true);   // as the EnableDemo preference shows it
            ASSERT_TRUE(demoSwitch->isEnabled());
            demoSwitch->trigger();
            ASSERT_TRUE(legacy::GDm->Connected()) << prompter.Messages.join(u'\n').toStdString();
            demoDatabase = legacy::GDm->DatabaseName;
            legacyDemo = !IsCurrentLayoutBook(*legacy::GDm);
            demoAll = Count(*legacy::GDm, QStringLiteral("select count(*) from People"));
            demoCompanies = Count(*legacy::GDm, QStringLiteral("select count(*) from People where IsCompany = 1"));
            demoSwitch->trigger();
        };
        EXPECT_EQ(Run({QStringLiteral("createaddressbook")}), 0) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_EQ(Canonical(database), Canonical(made + QStringLiteral("/data/default.fdb")));
        EXPECT_TRUE(legacyBook);
        EXPECT_EQ(people, 0);
        EXPECT_EQ(Canonical(demoDatabase), Canonical(made + QStringLiteral("/data/demo.fdb")));
        EXPECT_TRUE(legacyDemo);
        EXPECT_EQ(demoAll, demoContacts) << "the demo book holds every contact of the demo XML";
        EXPECT_GE(demoCompanies, 5);
        // Nothing went wrong on the way: only the dialog's own words. The
        // dialog came up in its create mode, also where there is no main.ini.
        EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("The working directory of Velmora is ") + QuotedValue(made)});
        EXPECT_EQ(dialogOpenedOn, QList<int>{woCreateDefault});
        EXPECT_TRUE(QFileInfo(made + QStringLiteral("/templates")).isDir()) << "the rest of the Dataset came too";
        EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/Desktop/Velmora @") + QFileInfo(made).fileName() +
                                      QStringLiteral(".desktop")));
    }
}

// The book of a new working directory has this edition's predefined
// sections and fields: a new person starts with Personal and Work.
TEST_F(LegacyNewBook, ANewPersonOnTheNewBookStartsWithPersonalAndWork) {
    const QString made = root.path() + QStringLiteral("/New book");
    QDir().mkpath(made);
    prompter.Files << made;
    ProceedInTheWorkingDirDialogWith(woCreateWithShortcuts);
    QStringList sections;
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        TFmPeople* editor = shown->FormFactory()->ShowPerson(-1);
        ASSERT_NE(editor, nullptr);
        const TFrmSections& frames = *editor->Sections();
        for (int i = 0; i < frames.SectionCount(); ++i) {
            QStringList fields;
            for (int r = 0; r < frames.GetSection(i)->FieldCount(); ++r)
                fields << frames.GetSection(i)->GetField(r)->GetFieldName();
            sections << frames.GetSectionName(i) + QStringLiteral(": ") + fields.join(QStringLiteral(", "));
        }
    };
    EXPECT_EQ(Run({QStringLiteral("createaddressbook")}), 0) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Personal: Mobile, Phone, Email, Birthday"),
                                     QStringLiteral("Work: Job title, Phone, Mobile, Email")}));
}

// A folder without main.ini located as the working directory (the dialog's
// "Locate working directory", also after createaddressbook) holds no book:
// it is given this edition's initial data when the user agrees, else the
// dialog comes again; a main.ini that names no book offers to locate one.
// The program never ends without a word.
TEST_F(LegacyNewBook, ALocatedFolderWithoutMainIniIsMadeAWorkingDirectoryOrTheDialogAsksAgain) {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString other = root.path() + QStringLiteral("/Other book");
    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(other, programDir, legacy::LegacyInitialBooks(programDir)));
    ExpectLocatedFoldersWithoutMainIniMadeBooksOrAskedAgain(other, legacy::StartNoDatabase, [] {
        const bool open = legacy::GDm && legacy::GDm->Connected();
        EXPECT_TRUE(open && !IsCurrentLayoutBook(*legacy::GDm)) << "a book of this edition's layout";
        return open ? legacy::GDm->DatabaseName : QString();
    });

    // A main.ini that names no book: the offer to locate one, not a silent end.
    WriteMainIni(empty, "[General]\n");
    prompter.Messages.clear();
    prompter.Buttons.clear();
    prompter.Buttons << mrNo;
    EXPECT_EQ(Run({}), legacy::StartNotConnected);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("Can not connect to database. Please make sure the database "
                                                            "file exists. Do you want to locate the file?")});
}

// A demo book of the current layout (named by an older working directory)
// is refused in plain words; the live book stays open, and nothing upgraded
// the demo book.
TEST_F(LegacyNewBook, TheDemoSwitchRefusesABookOfTheCurrentLayoutAndStaysOnTheLiveBook) {
    const QString work = root.path() + QStringLiteral("/Older");
    QDir().mkpath(work + QStringLiteral("/data"));
    const QString live = work + QStringLiteral("/data/default.fdb");
    const QString demo = work + QStringLiteral("/data/demo.fdb");
    MakeLegacyBookWithPeople(live, {QStringLiteral("Old Friend")});
    CopyCurrentLayoutBook(demo);
    WriteMainIni(work, "[General]\nDatabase=default.fdb\nDemoDatabase=demo.fdb\n");
    const int before = UserTables(demo);
    bool connected = false;
    QString database, caption;
    int people = -1;
    bool listShown = false;
    whileRunning = [&] {
        ASSERT_NE(shown, nullptr);
        QAction* demoSwitch = shown->findChild<QAction*>(QStringLiteral("A_LoadDemo"), Qt::FindDirectChildrenOnly);
        demoSwitch->setVisible(true);   // as the EnableDemo preference shows it
        demoSwitch->trigger();
        connected = legacy::GDm->Connected();
        database = legacy::GDm->DatabaseName;
        caption = demoSwitch->text();
        if (connected) people = Count(*legacy::GDm, QStringLiteral("select count(*) from People"));
        listShown = shown->FormFactory()->FindForm(QStringLiteral("TFmNav")) != nullptr;
    };
    EXPECT_EQ(Run({QStringLiteral("changedir"), work}), 0);
    EXPECT_EQ(prompter.Messages, QStringList{CurrentLayoutRefusal(demo)});
    EXPECT_TRUE(connected);
    EXPECT_EQ(Canonical(database), Canonical(live));
    EXPECT_EQ(caption, QStringLiteral("Load Demo Data"));
    EXPECT_EQ(people, 1);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(UserTables(demo), before) << "no upgrade step ran on it";
}

TEST_F(LegacyNewBook, ABookOfTheCurrentLayoutIsRefusedInPlainWordsAndLeftAsItWas) {
    const QString work = root.path() + QStringLiteral("/Current");
    QDir().mkpath(work + QStringLiteral("/data"));
    const QString book = work + QStringLiteral("/data/default.fdb");
    CopyCurrentLayoutBook(book);
    WriteMainIni(work, "[General]\nDatabase=default.fdb\n");
    const QString refusal = CurrentLayoutRefusal(book);
    const int before = UserTables(book);

    EXPECT_EQ(Run({QStringLiteral("changedir"), work}), legacy::StartOtherLayout);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(prompter.Messages, QStringList{refusal});
    EXPECT_EQ(UserTables(book), before) << "no upgrade step ran on it";

    // The whole-book export says the same and writes no file.
    prompter.Messages.clear();
    const QString file = root.path() + QStringLiteral("/All Contacts.xml");
    EXPECT_EQ(legacy::ExportAllContacts({QStringLiteral("changedir"), work}, file), legacy::StartOtherLayout);
    EXPECT_EQ(prompter.Messages, QStringList{refusal});
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
