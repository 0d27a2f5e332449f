#include "app/Startup.h"

#include "automation/ComServer.h"
#include "main/FormMain.h"
#include "lists/FormNav.h"
#include "EditorDialogs.h"
#include "FormPeople.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "main/FormProgress.h"
#include "OlderBook.h"
#include "SignalledLoop.h"
#include "app/FormWorkingDir.h"
#include "app/QtPrompter.h"
#include "ScriptedPrompter.h"
#include "app/SingleInstance.h"
#include "StartupFixture.h"
#include "base/MessageText.h"
#include "data/DbSettings.h"
#include "data/DmG.h"
#include "db/BookLayout.h"
#include "settings/GlobalVar.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QFile>
#include <QTabWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTest>
#include <QTimer>

#include <functional>

#include <signal.h>

namespace {

const QString kLocateQuestion = QStringLiteral(
    "Can not connect to database. Please make sure the database file exists. Do you want to locate the file?");

void WriteIni(const QString& folder, const QString& text) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/main.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// As a user types: the box then counts as changed.
void TypeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(Startup, WithoutMainIniClosingTheDialogEndsTheProgram) {
    prompter.Buttons << mrOk;
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TFmBrowseData*>(w); dialog && dialog->isVisible()) {
                dialogSeen = true;
                dialog->BnClose->click();
            }
    });
    EXPECT_EQ(Run({}), kExitNoAddressBook);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(prompter.Messages.contains(QStringLiteral("Can not find the working directory. Please specify one.")));
    EXPECT_EQ(ComServer(), nullptr);
    EXPECT_TRUE(RegistryWorkingDir().isEmpty());
}

TEST_F(Startup, ChangeDirMakesAUsableAddressBookAndRecordsIt) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    qint64 people = -1;
    whileRunning = [&] {
        ASSERT_TRUE(GDm && GDm->Connected());
        GDm->OpenRead(QStringLiteral("select count(*) as N from People"));
        people = GDm->QryRead->FieldByName(QStringLiteral("N")).AsLargeInt();
    };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book}), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(people, 0);
    EXPECT_TRUE(QFile::exists(book + QStringLiteral("/data/default.fdb")));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(RegistryWorkingDir()).canonicalFilePath(), QFileInfo(book).canonicalFilePath());
    EXPECT_EQ(GDm, nullptr);
    EXPECT_EQ(StationSettings, nullptr);
}

TEST_F(Startup, FailedConnectionAnsweredNoEndsWithoutTheWindow) {
    WriteIni(empty, QStringLiteral("[General]\nDatabase=missing.fdb\n"));
    prompter.Buttons << mrOk << mrNo;
    EXPECT_EQ(Run({}), kExitNoAddressBook);
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(prompter.Messages.contains(kLocateQuestion));
}

TEST_F(Startup, LocatedDatabaseReconnectsAndIsWrittenWithoutPassword) {
    WriteIni(empty, QStringLiteral("[General]\nDatabase=missing.fdb\nPassword=old\n"));
    const QString located = root.path() + QStringLiteral("/elsewhere.fdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), located));
    QFile::setPermissions(located, QFile::ReadOwner | QFile::WriteOwner);
    prompter.Buttons << mrOk << mrYes << mrNo;  // the connection error; locate; not a shared database
    prompter.Files << located;
    prompter.Inputs << QStringLiteral("SYSDBA") << QStringLiteral("secret");
    bool connected = false;
    whileRunning = [&] { connected = GDm && GDm->Connected(); };
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(connected);
    const QString ini = ReadAll(empty + QStringLiteral("/main.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("Database=") + located)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(QStringLiteral("Password"))) << ini.toStdString();
    EXPECT_FALSE(ini.contains(QStringLiteral("secret")));
}

TEST_F(Startup, LocatedDatabaseThatStillFailsEnds) {
    WriteIni(empty, QStringLiteral("[General]\nDatabase=missing.fdb\n"));
    prompter.Buttons << mrOk << mrYes << mrNo << mrOk;
    prompter.Files << root.path() + QStringLiteral("/also-missing.fdb");
    prompter.Inputs << QStringLiteral("SYSDBA") << QStringLiteral("x");
    EXPECT_EQ(Run({}), kExitNoAddressBook);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(prompter.Messages.last(), QStringLiteral("This database could not open. Please try again."));
}

// createaddressbook and the dialog's "Create new working directory and
// create shortcuts": the new folder's books are of this edition's layout.
// The dialog comes up on "Create in default directory and create shortcuts"
// in a working directory and where there is no main.ini alike; there no
// word that the working directory is missing comes first.
TEST_F(Startup, CreateAddressBookGivesTheNewWorkingDirectoryBooksOfTheCurrentLayout) {
    for (const bool inAWorkingDirectory : {true, false}) {
        SCOPED_TRACE(inAWorkingDirectory ? "started in a working directory" : "started where there is no main.ini");
        QFile::remove(empty + QStringLiteral("/main.ini"));
        if (inAWorkingDirectory) WriteIni(empty, QStringLiteral("[General]\nDatabase=default.fdb\n"));
        const QString made = root.path() + QStringLiteral("/New book ") + QString::number(inAWorkingDirectory);
        QDir().mkpath(made);
        prompter.Messages.clear();
        prompter.Files << made;
        ProceedInTheWorkingDirDialogWith(woCreateWithShortcuts);
        QString database;
        bool current = false;
        whileRunning = [&] {
            ASSERT_TRUE(GDm && GDm->Connected());
            database = GDm->DatabaseName;
            current = IsCurrentLayoutBook(*GDm);
        };
        EXPECT_EQ(Run({QStringLiteral("createaddressbook")}), 0) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_EQ(dialogOpenedOn, QList<int>{woCreateDefault});
        EXPECT_EQ(QFileInfo(database).canonicalFilePath(),
                  QFileInfo(made + QStringLiteral("/data/default.fdb")).canonicalFilePath());
        EXPECT_TRUE(current);
        TGDm demo;
        demo.SetDatabase(made + QStringLiteral("/data/demo.fdb"));
        ASSERT_TRUE(demo.Connect());
        EXPECT_TRUE(IsCurrentLayoutBook(demo));
        demo.Disconnect();
        EXPECT_EQ(prompter.Messages, QStringList{QStringLiteral("The working directory of Velmora is ") + QuotedValue(made)});
    }
}

// A quick-view box stored off this screen (on a larger one) is stored back on
// it, also when the quick view never shows: the start-up tells the settings
// the desktop.
TEST_F(Startup, AQuickViewPositionOffTheScreenIsStoredOnItAgain) {
    const QStringList arguments = BookArguments();
    ASSERT_EQ(Run(arguments), 0);   // the book made
    const auto preferences = [this](TStationSettings& settings, bool save) {
        std::unique_ptr<TGDm> dm = OpenBookAgain();
        ASSERT_NE(dm, nullptr);
        TDbSettings store;
        store.SetDataModule(dm.get());
        store.SetSettings(&settings);
        save ? store.SaveSettings() : store.LoadSettings();
    };
    TStationSettings larger;   // knows no desktop: stores the box as it is
    PlaceTheQuickViewOffTheScreen(larger);
    preferences(larger, true);
    EXPECT_EQ(Run(arguments), 0);
    TStationSettings stored;
    preferences(stored, false);
    ExpectTheQuickViewOnTheScreen(stored);
}

// A folder without main.ini located as the working directory (the dialog's
// "Locate working directory", also after createaddressbook) holds no book:
// it is given the initial data when the user agrees, else the dialog comes
// again; the program never ends without a word.
TEST_F(Startup, ALocatedFolderWithoutMainIniIsMadeAWorkingDirectoryOrTheDialogAsksAgain) {
    const QString other = root.path() + QStringLiteral("/Other book");
    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(other));
    ExpectLocatedFoldersWithoutMainIniMadeBooksOrAskedAgain(
        other, kExitNoAddressBook, [] { return GDm && GDm->Connected() ? GDm->DatabaseName : QString(); });
}

// A book of the legacy layout, named by main.ini or located after a failed
// connection, is refused in plain words (not with an SQL error). main.ini
// then names it (the locate dialog writes what it was given), which is the
// book VelmoraProxy migrates when started there.
TEST_F(Startup, ABookOfTheLegacyLayoutIsRefusedInPlainWords) {
    const QString legacyBook = root.path() + QStringLiteral("/old/legacy.fdb");
    QDir().mkpath(root.path() + QStringLiteral("/old"));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb"),
                            legacyBook));
    QFile::setPermissions(legacyBook, QFile::ReadOwner | QFile::WriteOwner);
    const QString refusal = QuotedValue(legacyBook) +
                            QStringLiteral(" is an address book of the older layout. VelmoraProxy, in the folder of this "
                                           "program, migrates it when started in the book's working directory.");
    struct Case {
        const char* what;
        QString database;   // what main.ini names
        bool located;       // the legacy book is chosen in the locate dialog
    };
    const Case cases[] = {
        {"named by main.ini", legacyBook, false},
        {"located after a failed connection", QStringLiteral("missing.fdb"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ini = QStringLiteral("[General]\nDatabase=") + c.database + u'\n';
        WriteIni(empty, ini);
        prompter.Messages.clear();
        if (c.located) {
            prompter.Buttons << mrOk << mrYes << mrNo;   // the connection error; locate; not a shared database
            prompter.Files << legacyBook;
            prompter.Inputs << QStringLiteral("SYSDBA") << QStringLiteral("x");
        }
        EXPECT_EQ(Run({}), kExitNoAddressBook);
        EXPECT_EQ(shown, nullptr);
        ASSERT_FALSE(prompter.Messages.isEmpty());
        EXPECT_EQ(prompter.Messages.last(), refusal);
        EXPECT_TRUE(ReadAll(empty + QStringLiteral("/main.ini")).contains(QStringLiteral("Database=") + legacyBook + u'\n'));
    }
}

// Where each word starts on the screen when the text is one line: its x.
QList<qreal> WordPlaces(const QString& text, const QStringList& words) {
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QList<qreal> places;
    for (const QString& word : words) places << line.cursorToX(int(text.indexOf(word)));
    return places;
}

// A book whose file name turns the text after it around (a right-to-left
// override) is named in the start message in an isolate of its own: the
// rest of the message reads in order.
TEST_F(Startup, AFileNameThatTurnsTextAroundLeavesTheStartMessageInOrder) {
    QDir().mkpath(root.path() + QStringLiteral("/old"));
    const QString legacyBook = root.path() + QStringLiteral("/old/gpj.\u202Eexe.fdb");
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb"),
                            legacyBook));
    QFile::setPermissions(legacyBook, QFile::ReadOwner | QFile::WriteOwner);
    WriteIni(empty, QStringLiteral("[General]\nDatabase=") + legacyBook + u'\n');
    EXPECT_EQ(Run({}), kExitNoAddressBook);
    ASSERT_FALSE(prompter.Messages.isEmpty());
    const QString message = prompter.Messages.last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("\u2068") + legacyBook + QStringLiteral("\u202C\u2069 is an address book")))
        << message.toStdString();
    const QStringList words{"is an", "address", "older", "VelmoraProxy", "migrates", "directory."};
    const QList<qreal> places = WordPlaces(message, words);
    for (qsizetype i = 1; i < places.size(); ++i)
        EXPECT_LT(places[i - 1], places[i]) << words[i - 1].toStdString() << " reads before " << words[i].toStdString();
    // Unisolated, the same words read from right to left.
    const QList<qreal> turned = WordPlaces(legacyBook + message.mid(message.indexOf(QStringLiteral(" is an"))), words);
    EXPECT_GT(turned.first(), turned.last());
}

TEST_F(Startup, ChangeDbSkipsTheDialogAndTheExistingMainIni) {
    const QString db = root.path() + QStringLiteral("/named.fdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    for (const bool withIni : {false, true}) {
        SCOPED_TRACE(withIni ? "main.ini present" : "no main.ini");
        if (withIni) WriteIni(empty, QStringLiteral("[General]\nDatabase=missing.fdb\nUser=someone\n"));
        QString user;
        whileRunning = [&] { user = StationSettings->User; };
        EXPECT_EQ(Run({QStringLiteral("changedb"), db}), 0);
        EXPECT_NE(shown, nullptr);
        EXPECT_EQ(user, QStringLiteral("sysdba"));
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    }
}

TEST_F(Startup, DisableComKeepsTheServiceOffAndTheRegistryUntouched) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    ASSERT_TRUE(TCopyDataAgent::CopyInitialData(book));
    TIniFile ini(book + QStringLiteral("/main.ini"));
    ini.WriteString(QStringLiteral("General"), QStringLiteral("DisableCOM"), QStringLiteral("1"));
    ini.UpdateFile();
    bool serverExists = true;
    whileRunning = [&] { serverExists = ComServer() != nullptr; };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book}), 0);
    EXPECT_NE(shown, nullptr);
    EXPECT_FALSE(serverExists);
    EXPECT_TRUE(RegistryWorkingDir().isEmpty());
}

TEST_F(Startup, RegisterAndUnregisterEndAfterTheActivationFile) {
    const QString file = AutomationServiceFilePath();
    EXPECT_EQ(Run({QStringLiteral("-regserver")}), 0);
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(Run({QStringLiteral("/UNREGSERVER")}), 0);
    EXPECT_EQ(shown, nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(Startup, ASecondStartSaysItHandedOverAndRegistersOnItsOwn) {
    // A copy of the program runs in this session.
    TSingleInstance running(hooks.InstanceName);
    QList<QByteArray> requests;
    running.SetOnRequest([&](const QByteArray& request) { requests << request; });
    ASSERT_TRUE(running.Claim());
    const auto delivered = [&](qsizetype count) {
        for (int i = 0; i < 100 && requests.size() < count; ++i) QTest::qWait(20);
        return requests.size() == count;
    };

    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(delivered(1));
    EXPECT_EQ(prompter.Messages, QStringList{kHandedOverText});
    EXPECT_FALSE(QFile::exists(book + QStringLiteral("/main.ini"))) << "nothing of its command line is carried out";

    // Registering is no request to the running copy: this start does it.
    const QString file = AutomationServiceFilePath();
    EXPECT_EQ(Run({QStringLiteral("-regserver")}), 0);
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(Run({QStringLiteral("/UNREGSERVER")}), 0);
    EXPECT_FALSE(QFile::exists(file));
    QTest::qWait(100);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(prompter.Messages.size(), 1);
}

TEST_F(Startup, PreferencesAreSavedOnCloseAndReadOnTheNextStart) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    whileRunning = [] { StationSettings->DatabaseAlias = QStringLiteral("Family book"); };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book}), 0);
    QString alias;
    whileRunning = [&] { alias = StationSettings->DatabaseAlias; };
    QDir::setCurrent(empty);
    EXPECT_EQ(Run({QStringLiteral("changedir"), book}), 0);
    EXPECT_EQ(alias, QStringLiteral("Family book"));
}

TEST_F(Startup, MigrationImportRunsOnceAfterShowAndTurnsTheDemoOff) {
    const QString book = root.path() + QStringLiteral("/Velmora");
    QDir().mkpath(book);
    QStringList imported;
    bool demo = true;
    hooks.ImportXmlFile = [&](const QString& fileName) { imported << fileName; };
    whileRunning = [&] {
        StationSettings->EnableDemo = true;
        QCoreApplication::processEvents();
        demo = StationSettings->EnableDemo;
    };
    EXPECT_EQ(Run({QStringLiteral("changedir"), book, QStringLiteral("updatedbwithxml")}), 0);
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(imported[0].endsWith(QStringLiteral("/All Contacts.xml"))) << imported[0].toStdString();
    EXPECT_FALSE(demo);
}

// The people list's caption after the import: the count of the people now
// listed, or none when the file's settings (taken when the user says so)
// turn the count off; never the count shown before the import.
TEST_F(Startup, MigrationImportReadsAllContactsXmlIntoTheBook) {
    struct Case {
        const char* what;
        const char* settings;   // the file's Settings element
        QString caption;        // of the people list afterwards
    };
    const Case cases[] = {
        {"a file without settings", "", QStringLiteral("People  (1)")},
        {"settings that turn the count off",
         "<Settings><Preference><WindowsOptions><ShowCount>False</ShowCount></WindowsOptions></Preference></Settings>",
         QStringLiteral("People")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = root.path() + QStringLiteral("/Velmora ") + QString::number(&c - cases);
        QDir().mkpath(folder);
        QFile xml(folder + QStringLiteral("/All Contacts.xml"));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" MinorVersion=\"4\"/>"
                  "<Locale Lang=\"en\" CreateDate=\"20260305T130309Z\"/>" + QByteArray(c.settings) +
                  "<Contacts><Contact Name=\"Old Friend\" IsCompany=\"0\" GivenName=\"Old\" SurName=\"Friend\"/>"
                  "</Contacts></Velmora>");
        xml.close();
        // "Will you import the settings?" Yes, then the summary.
        if (*c.settings) prompter.Buttons << mrYes;
        int people = -1;
        bool listsAndEditors = false;
        QString caption;
        whileRunning = [&] {
            QCoreApplication::processEvents();
            people = GDm->OpenRead(QStringLiteral("select * from People where FullName = ?"), {QStringLiteral("Old Friend")});
            listsAndEditors = shown->FormFactory()->IsFormAvailable(QStringLiteral("TFmNav")) &&
                              shown->FormFactory()->IsFormAvailable(QStringLiteral("TFmPeople"));
            if (QWidget* list = shown->FormFactory()->FindForm(QStringLiteral("TFmNav")))
                caption = list->parentWidget()->windowTitle();
            QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
            shown->resize(900, 600);
            shown->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/Startup.png"));
        };
        EXPECT_EQ(Run({QStringLiteral("changedir"), folder, QStringLiteral("updatedbwithxml")}), 0);
        EXPECT_EQ(people, 1);
        EXPECT_TRUE(listsAndEditors);
        EXPECT_EQ(caption, c.caption) << caption.toStdString();
    }
}

TEST_F(Startup, ClosingAsksEveryOpenEditorAndStayingKeepsTheChange) {
    bool stayed = false;
    QString onScreen;
    whileRunning = [&] {
        OpenPerson(QStringLiteral("Ann Lee"));
        TFmPeople* editor = OpenPerson(QStringLiteral("John Smith"));
        ASSERT_NE(editor, nullptr);
        // A change that cannot be saved: the name is taken.
        TypeInto(editor->EdFullName, QStringLiteral("Ann Lee"));
        editor->Sections()->OnChange(nullptr);
        prompter.Buttons << mrOk << mrYes;  // the refused save; "Do you want to save contact?" yes: stay
        stayed = !shown->close() && shown->isVisible() && GDm && GDm->Connected();
        onScreen = editor->EdFullName->text();
        // A change that can: closing saves it.
        TypeInto(editor->EdFullName, QStringLiteral("Johnny Smith"));
        editor->Sections()->OnChange(nullptr);
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(onScreen, QStringLiteral("Ann Lee"));
    EXPECT_TRUE(prompter.Messages.contains(QStringLiteral("Do you want to save contact?")))
        << prompter.Messages.join(u'\n').toStdString();
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from People where FullName = ?"), {QStringLiteral("Johnny Smith")}),
              1);
}

TEST_F(Startup, ViewCommandsOpenThePeopleAndCompaniesLists) {
    bool peopleClosed = false, people = false, companies = false;
    whileRunning = [&] {
        IMainForms* factory = shown->FormFactory();
        // The first show opened the people list; close it, as a user may.
        if (QWidget* list = factory->FindForm(QStringLiteral("TFmNav")))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget())) sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        peopleClosed = factory->FindForm(QStringLiteral("TFmNav")) == nullptr;
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QTest::keyClick(shown, Qt::Key_F3);
        people = factory->FindForm(QStringLiteral("TFmNav")) != nullptr;
        QTest::keyClick(shown, Qt::Key_F3, Qt::ControlModifier);
        companies = factory->FindForm(QStringLiteral("TFmNavCompany")) != nullptr;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(peopleClosed);
    EXPECT_TRUE(people);
    EXPECT_TRUE(companies);
}

// The main window's commands that read and write the book, as a user reaches
// them after the real start-up: the export of the selected contacts, the
// category file, the CSV window the import dialog's CSV tab opens, and the
// working-directory dialog of a new address book.
TEST_F(Startup, TheMainWindowsCommandsReachTheOpenBook) {
    const QString vcf = root.filePath(QStringLiteral("ann.vcf"));
    const QString categories = root.filePath(QStringLiteral("people categories.xml"));
    const QString templateFile = root.filePath(QStringLiteral("names.xml"));
    const QString csv = root.filePath(QStringLiteral("rows.csv"));
    for (const auto& [path, text] : {std::pair{templateFile, "<VelmoraCSVImport><FullName>1</FullName></VelmoraCSVImport>"},
                                     std::pair{csv, "Bob Stone\r\nCara Wise\r\n"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString vcard, categoryFile;
    int importedRows = -1;
    bool csvWindowHasTheBook = false, browseSeen = false;
    const auto trigger = [this](const char* name) {
        QAction* action = shown->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    };
    // The questions an import asks afterwards (the categories of the new contacts) are closed.
    QTimer closeDialogs;
    QObject::connect(&closeDialogs, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* browse = qobject_cast<TFmBrowseData*>(w); browse && browse->isVisible()) {
                browseSeen = true;
                browse->BnClose->click();
            }
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    whileRunning = [&] {
        closeDialogs.start(50);
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        IMainForms* factory = shown->FormFactory();
        factory->RefreshPeopleList();
        auto* list = qobject_cast<TFmNav*>(factory->FindForm(QStringLiteral("TFmNav")));
        ASSERT_NE(list, nullptr);
        shown->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
        list->LstPeople->selectAll();

        prompter.Files << vcf;
        trigger("A_ExportToVCard");
        vcard = ReadAll(vcf);
        prompter.Files << categories;
        trigger("A_ExportPeopleCategories");
        categoryFile = ReadAll(categories);

        trigger("A_Import");
        auto* dialog = qobject_cast<TFmImportFacade*>(factory->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabCSV")));
        dialog->BnImportClick();
        auto* window = qobject_cast<TFmCSV*>(factory->FindForm(QStringLiteral("TFmCSV")));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->LoadTemplate(templateFile));
        ASSERT_TRUE(window->LoadCsvFile(csv));
        window->ImportRows();
        csvWindowHasTheBook = window->LastAddedIds().size() == 2;
        importedRows = GDm->OpenRead(QStringLiteral("select * from People where FullName in ('Bob Stone', 'Cara Wise')"));

        trigger("A_CreateAddressBook");
        closeDialogs.stop();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(vcard.contains(QStringLiteral("FN:Ann Lee"))) << vcard.toStdString();
    EXPECT_TRUE(categoryFile.contains(QStringLiteral("<VelmoraCategories"))) << categoryFile.toStdString();
    EXPECT_TRUE(csvWindowHasTheBook);
    EXPECT_EQ(importedRows, 2) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(browseSeen);
}

TEST_F(Startup, WithTheChangeLogOnADeletionFromTheListIsLogged) {
    const QStringList arguments = BookArguments();
    whileRunning = [] { StationSettings->EnableSyncLog = true; };
    ASSERT_EQ(Run(arguments), 0);

    int logged = -1;
    whileRunning = [&] {
        GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        shown->FormFactory()->RefreshPeopleList();
        auto* list = qobject_cast<TFmNav*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNav")));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LstPeople->Count(), 1);
        list->LstPeople->selectAll();
        prompter.Buttons << mrYes;
        list->A_Delete->trigger();
        logged = GDm->OpenRead(QStringLiteral("select * from DeletionLog"));
    };
    QDir::setCurrent(empty);
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(logged, 1) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(Startup, StoredColoursPaintTheMainWindow) {
    const QStringList arguments = BookArguments();
    whileRunning = [] {
        StationSettings->CommandColor = RGBColor(0x20, 0x40, 0x80);
        StationSettings->BkColor = RGBColor(0x60, 0x70, 0x10);
    };
    ASSERT_EQ(Run(arguments), 0);
    QColor command, background;
    whileRunning = [&] {
        command = shown->findChild<QWidget*>(QStringLiteral("CommandBar"))->palette().color(QPalette::Window);
        background = shown->MdiArea()->background().color();
    };
    QDir::setCurrent(empty);
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(command, QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(background, QColor(0x60, 0x70, 0x10));
}

TEST_F(Startup, TerminationSignalTakesTheRoadOfClosing) {
    QWidget* editor = nullptr;
    hooks.RunMessageLoop = [&] {
        TFmPeople* person = OpenPerson(QStringLiteral("Ann Lee"));
        editor = person;
        TypeInto(person->EdTitle, QStringLiteral("Dr."));
        person->Sections()->OnChange(nullptr);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(5000);
        ::raise(SIGTERM);
        return QApplication::exec();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GDm, nullptr);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    ASSERT_EQ(dm->OpenRead(QStringLiteral("select Title from People where FullName = ?"), {QStringLiteral("Ann Lee")}),
              1);
    EXPECT_EQ(dm->QryRead->FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("Dr."));
}

// The larger notes box open at the signal: what was typed in it is saved
// with the contact, as OK would have taken it.
TEST_F(Startup, TerminationSignalKeepsTheNotesTypedInTheLargerBox) {
    hooks.RunMessageLoop = [&] {
        TFmPeople* person = OpenPerson(QStringLiteral("Ann Lee"));
        person->EdNotes->setFocus();
        QTimer::singleShot(0, [] {
            auto* wide = qobject_cast<TFmWideMemo*>(QApplication::activeModalWidget());
            ASSERT_NE(wide, nullptr);
            QTest::keyClicks(wide->EdNotes, QStringLiteral("Typed in the larger box"));
            ::raise(SIGTERM);
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(5000);
        person->findChild<QAction*>(QStringLiteral("A_PopupMemo"))->trigger();
        return QApplication::exec();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    ASSERT_EQ(dm->OpenRead(QStringLiteral("select Notes from People where FullName = ?"), {QStringLiteral("Ann Lee")}), 1);
    EXPECT_TRUE(dm->QryRead->FieldByName(QStringLiteral("Notes")).AsString().contains(QStringLiteral("Typed in the larger box")));
}

// A contacts file of companies, each with a section of two fields.
QString WriteCompaniesFile(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
               "MinorVersion=\"5\"/><Contacts>");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("<Contact Name=\"Bulk %1\" IsCompany=\"1\"><Sections><Section Name=\"Company\"><Fields>"
                                  "<Field Name=\"Phone\" Value=\"030 %1\"/><Field Name=\"City\" Value=\"Town %1\"/>"
                                  "</Fields></Section></Sections></Contact>")
                       .arg(i, 5, 10, QLatin1Char('0'))
                       .toUtf8());
    file.write("</Contacts></Velmora>");
    return path;
}

// SIGTERM in the first second of an import, before its progress shows,
// with an editor's change not saved yet: the import ends at a whole
// contact, which stays with all its fields; then the close saves the
// editor in a transaction of its own and stores the preferences, so what
// it saves is in the book afterwards (it was undone with the import's
// open commit group when the close ran inside the import).
TEST_F(Startup, ATerminationRequestDuringAnImportEndsItAtAWholeContactAndThenSavesTheEditor) {
    const int total = 3000;
    const QString file = WriteCompaniesFile(root.path() + QStringLiteral("/companies.xml"), total);
    ASSERT_FALSE(file.isEmpty());
    bool imported = false;
    hooks.RunMessageLoop = [&] {
        TFmPeople* person = OpenPerson(QStringLiteral("Ann Lee"));
        TypeInto(person->EdTitle, QStringLiteral("Dr."));
        person->Sections()->OnChange(nullptr);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(30000);
        QTimer::singleShot(0, shown, [&] {
            shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
            auto* dialog = shown->findChild<TFmImportFacade*>();
            ASSERT_NE(dialog, nullptr);
            ::raise(SIGTERM);
            dialog->ImportXmlFile(file);
            imported = true;
        });
        return QApplication::exec();
    };
    EXPECT_EQ(Run(BookArguments()), 0) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(imported);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    ASSERT_EQ(dm->OpenRead(QStringLiteral("select Title from People where FullName = ?"), {QStringLiteral("Ann Lee")}), 1);
    EXPECT_EQ(dm->QryRead->FieldByName(QStringLiteral("Title")).AsString(), QStringLiteral("Dr."));
    const int companies = dm->OpenRead(QStringLiteral("select Id from People where FullName starting with 'Bulk '"));
    EXPECT_GT(companies, 0);
    EXPECT_LT(companies, total) << "the import went on after the request";
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select f.Id from SectionFields f join People p on p.Id = f.ContactId "
                                          "where p.FullName starting with 'Bulk '")),
              2 * companies)
        << "each imported company is whole";
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select 1 from Profiles where OwnerId = 1 and WindowsOptions is not null")), 1);
}

// While a window that the road closes refuses to go (a cancellable
// progress ignores a close until its work has stopped) the road looks at
// it again every 50 ms, not on every turn of the event loop; once it is
// gone, the program ends.
TEST_F(Startup, AWindowThatRefusesToCloseIsLookedAtAgainEvery50ms) {
    struct TCloseCounter : QObject {
        int Closes = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close) ++Closes;
            return false;
        }
    } counter;
    bool cancelled = false;
    hooks.RunMessageLoop = [&] {
        auto progress = std::make_unique<TFmProgress>(shown);
        progress->SetCancellable(true);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->show();
        progress->installEventFilter(&counter);
        // Its work stops a second later, and the window goes with it.
        QTimer::singleShot(1000, shown, [&] {
            cancelled = progress->Cancelled();
            progress.reset();
        });
        return RaiseAndRunTheLoop(SIGTERM).ExitCode;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_GE(counter.Closes, 2);
    EXPECT_LE(counter.Closes, 60) << "a second of looks";
}

// A context menu runs an event loop of its own, as a dialog does: the
// road closes it too, and the program ends.
TEST_F(Startup, AContextMenuOpenInItsOwnLoopIsClosedOnTheRoad) {
    bool menuEnded = false;
    hooks.RunMessageLoop = [&] {
        QTimer::singleShot(0, shown, [&] {
            QMenu menu(shown);
            menu.addAction(QStringLiteral("Edit"));
            menu.exec(shown->mapToGlobal(QPoint(40, 40)));
            menuEnded = true;
        });
        return RaiseAndRunTheLoop(SIGTERM).ExitCode;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(menuEnded);
}

// The first start of a large book made before one of the layout's indexes
// says, after a second, that it prepares the book; its Cancel opens the
// book without the index and says so once, as a start beside another
// attachment to the book does without trying. The next start alone makes
// the index and says nothing.
TEST_F(Startup, AnOlderBooksIndexBuildShowsItselfAndCancelOrAnotherUserLeavesItForLater) {
    const QStringList arguments = BookArguments();
    const QString file = book + QStringLiteral("/data/default.fdb");
    const int endings = 300000;
    ASSERT_NO_FATAL_FAILURE(MakeOlderBookWithManyEndings(file, endings));
    QString caption;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TFmProgress*>(w); progress && progress->isVisible()) {
                caption = progress->findChild<QLabel*>(QStringLiteral("Label1"))->text();
                progress->BnCancel->click();
                poll.stop();
            }
    });
    poll.start();
    bool indexed = true;
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_EQ(caption, QString::fromUtf8("Preparing the address book for faster searches\u2026"));
    EXPECT_EQ(prompter.Messages, QStringList{IndexesLeftText(TIndexBuild::TLeft::Stopped)});
    EXPECT_EQ(EndingsIn(file, &indexed), endings);
    EXPECT_FALSE(indexed);

    prompter.Messages.clear();
    {
        TDataModAbstract other;
        other.SetDatabase(file);
        other.OpenConnection();
        EXPECT_EQ(Run(arguments), 0);
    }
    EXPECT_EQ(prompter.Messages, QStringList{IndexesLeftText(TIndexBuild::TLeft::OthersAttached)});
    EXPECT_EQ(EndingsIn(file, &indexed), endings);
    EXPECT_FALSE(indexed);

    prompter.Messages.clear();
    EXPECT_EQ(Run(arguments), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(EndingsIn(file, &indexed), endings);
    EXPECT_TRUE(indexed);
}

// A message quoting a value with markup shows it as typed: a picture it
// names is neither read nor shown.
TEST(QtPrompterMessage, MarkupInAQuotedValueIsShownAsTyped) {
    QTemporaryDir dir;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(red.save(picture));
    const QString text = QStringLiteral("The file \"<img src=\"%1\"><b>x</b>\" is outside the Files folder and is not "
                                        "opened.").arg(picture);
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    bool redShown = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            shown = label->text();
            format = label->textFormat();
            const QImage look = label->grab().toImage();
            redShown = false;
            for (int y = 0; y < look.height() && !redShown; ++y)
                for (int x = 0; x < look.width() && !redShown; ++x) redShown = look.pixelColor(x, y) == QColor(Qt::red);
        }
        box->accept();
    });
    poll.start(10);
    TQtPrompter().MessageDlg(text, TMsgDlgType::mtWarning, mbOK, 0);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_FALSE(redShown) << "the picture the value names was shown";
}

// A question is answered by its buttons only: Escape and closing its window
// give Cancel, never No, whose answer may give edits up.
TEST(QtPrompterMessage, OnlyAButtonAnswersAQuestionWithoutCancel) {
    const struct {
        const char* how;
        TMsgDlgButtons buttons;
        std::function<void(QMessageBox*)> answer;
        int result;
    } cases[] = {
        {"Escape on Yes/No", mbYes | mbNo, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, mrCancel},
        {"closed Yes/No", mbYes | mbNo, [](QMessageBox* b) { b->close(); }, mrCancel},
        {"No clicked", mbYes | mbNo, [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, mrNo},
        {"Escape on Yes/No/Cancel", mbYes | mbNo | mbCancel, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
         mrCancel},
        {"Escape on OK alone", mbOK, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, mrOk},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            c.answer(box);
        });
        EXPECT_EQ(TQtPrompter().MessageDlg(QStringLiteral("Do you want to save contact?"), TMsgDlgType::mtConfirmation,
                                           c.buttons, 0),
                  c.result)
            << c.how;
    }
}

TEST(QtPrompterFilter, ConvertsPipeFiltersToQtForm) {
    const struct {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("Addressbook DB|*.gdb;*.fdb"), QStringLiteral("Addressbook DB (*.gdb *.fdb)")},
        {QStringLiteral("XML|*.xml|All|*.*"), QStringLiteral("XML (*.xml);;All (*.*)")},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.In), c.Out) << c.In.toStdString();
}

}  // namespace
