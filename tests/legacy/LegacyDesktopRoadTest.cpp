// The built VelmoraV5 on a desktop of its own (Xvfb, openbox, a session bus),
// on a legacy book, driven as a user drives it: it opens its main window on
// the people list of the book, a new person is typed, or a web mail
// program's CSV export is imported through the menu, the CSV window and the
// file dialogs; SIGTERM ends it with exit 0 and the book holding what was
// typed or imported. createaddressbook makes a new working directory whose
// book is of the legacy layout. VELMORA_ROAD_SHOTS=<folder> keeps screenshots
// of the way.

#include "../shell/app/StoppingRoad.h"
#include "LegacyTestBook.h"
#include "TestFiles.h"

#include "automation/ComServer.h"
#include "db/BookLayout.h"

#include <QDBusMessage>


namespace {

// A web mail service's contacts export as it writes it: UTF-8 without a
// byte order mark, a line of column titles, CR LF line ends, fields with
// commas or line breaks quoted, the unused columns left empty.
const QByteArray kWebMailExport =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,Photo,"
    "Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,Phone 1 - Value,"
    "Phone 2 - Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
    "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
    "Website 1 - Label,Website 1 - Value\r\n"
    "Zo\xc3\xab,,M\xc3\xbcller,,,,Dr.,,,,\"M\xc3\xbcller, S\xc3\xb6hne & Co.\",Engineer,,,\"Met at the fair, 2019\",,"
    "* myContacts,* Home,zoe@example.org,,,Mobile,+49 30 1234,,,Home,\"Hauptstra\xc3\x9f" "e 1\r\n10115 Berlin\","
    "Hauptstra\xc3\x9f" "e 1,Berlin,,,10115,Germany,,,\r\n"
    "John,Q.,Smith,,,,,,,,,,,,,,* myContacts,* Work,john@example.com,,,Work,+1 555 0100,,,,,,,,,,,,,\r\n"
    "\xd0\x90\xd0\xbb\xd1\x91\xd0\xbd\xd0\xb0,,\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2\xd0\xb0,,,,,,,,,,,,,,"
    "* myContacts,* Other,alena@example.ru,,,,,,,,,,,,,,,,,,\r\n";

class LegacyDesktopRoad : public TStoppingRoad {
protected:
    // A legacy book with the persons named in a working folder of its own,
    // and the program started on it: its main window, empty when it did not come up.
    QString StartOnABookWith(const QStringList& people) {
        work = Path("Book");
        QDir().mkpath(work);
        book = work + QStringLiteral("/legacy.fdb");
        MakeLegacyBookWithPeople(book, people);
        if (HasFatalFailure()) return {};
        return Start(QStringLiteral(VELMORA_LEGACY_PROGRAM),
                     {QStringLiteral("changedir"), work, QStringLiteral("changedb"), book});
    }
    // SIGTERM, the program's end with exit 0, and the book opened for reading.
    void EndOnSigtermAndOpenTheBook(legacy::TGDm& dm) {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        dm.SetDatabase(book);
        ASSERT_TRUE(dm.Connect());
    }
    int Count(legacy::TGDm& dm, const QString& sql, const SqlParams& params = {}) {
        dm.OpenRead(sql, params);
        return dm.QryRead->Fields(0).AsInteger();
    }
    // "Section/Name=Value" of the person's fields, in their order.
    QStringList Fields(legacy::TGDm& dm, const QString& fullName) {
        const auto q = dm.OpenQuery(QStringLiteral("select f.SectionName, f.FieldName, f.FieldValue from SectionFields f "
                                                   "join People p on p.Id = f.PeopleId where p.FullName = ? "
                                                   "order by f.SectionName, f.OrderNo"),
                                    {fullName});
        QStringList fields;
        for (q->First(); !q->Eof(); q->Next())
            fields << q->Fields(0).AsString() + u'/' + q->Fields(1).AsString() + u'=' + q->Fields(2).AsString();
        return fields;
    }
    // Given name, middle name, surname, title and notes as stored.
    QStringList Person(legacy::TGDm& dm, const QString& fullName) {
        const auto q = dm.OpenQuery(
            QStringLiteral("select GivenName, MidName, Surname, Title, Notes from People where FullName = ?"), {fullName});
        QStringList row;
        for (int i = 0; !q->Eof() && i < 5; ++i) row << q->Fields(i).AsString();
        return row;
    }

    // The program started on the book of the working folder: its main window.
    QString StartOnTheBook() {
        return Start(QStringLiteral(VELMORA_LEGACY_PROGRAM),
                     {QStringLiteral("changedir"), work, QStringLiteral("changedb"), book});
    }
    // A count of the book's, opened after the program ended; -1 when it does not open.
    int CountInBook(const QString& sql, const SqlParams& params = {}) {
        legacy::TGDm dm;
        dm.SetDatabase(book);
        if (!dm.Connect()) return -1;
        const int count = Count(dm, sql, params);
        dm.Disconnect();
        return count;
    }
    int Named(const QString& name) {
        return CountInBook(QStringLiteral("select count(*) from People where FullName = ?"), {name});
    }
    // The working folder Demo with a copy of the shipped demo book.
    void TakeTheShippedDemoBook() {
        work = Path("Demo");
        QDir().mkpath(work);
        book = work + QStringLiteral("/demo.fdb");
        ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_LEGACY_PROGRAM)).absolutePath() +
                                    QStringLiteral("/LegacyData/demo.fdb"),
                                book));
        QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The shipped templates in the working folder, as a folder the program made keeps them.
    void CopyTheShippedTemplates() {
        const QDir shipped(QStringLiteral(VELMORA_DATASET_DIR "/templates"));
        QDir().mkpath(work + QStringLiteral("/templates"));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), work + QStringLiteral("/templates/") + name));
    }

    QString work, book;
};

TEST_F(LegacyDesktopRoad, OpensOnThePeopleListAndEndsOnSigtermWithTheBookConsistent) {
    const QString main = StartOnABookWith({QStringLiteral("John Smith"), QStringLiteral("Ann Lee")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    // The start-up opened the people list: it lists the book's two people.
    EXPECT_EQ(Ask("GetListedPeopleCount"), 2) << program.readAll().toStdString();
    // A new person from the list's own key, typed as a user types.
    Keys(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("Cy Newcomer"));

    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People")), 3);
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {QStringLiteral("Cy Newcomer")}), 1)
        << "the person typed is saved on the way out";
    dm.Disconnect();
}

// createaddressbook where there is no main.ini, as a user takes it with the
// keyboard: the working-directory dialog comes up at once on its create
// choice ("Create in default directory and create shortcuts"), one up is
// "Create new working directory and create shortcuts"; an empty folder typed
// into the folder dialog, the working directory named; the main window opens
// on the folder's empty book, which is of the legacy layout and, after
// SIGTERM, holds the person typed.
TEST_F(LegacyDesktopRoad, CreateAddressBookOpensOnANewLegacyBookThatKeepsWhatIsTyped) {
    const QString made = Path("New book");
    QDir().mkpath(made);
    QDir().mkpath(Path("start"));
    program.setWorkingDirectory(Path("start"));
    program.setProcessEnvironment(env);
    program.setProgram(QStringLiteral(VELMORA_LEGACY_PROGRAM));
    program.setArguments({QStringLiteral("createaddressbook")});
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setChildProcessModifier(ResetSignals);
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    // The program's first window (a loaded machine takes a while to show it).
    ASSERT_TRUE(WaitFor([&] { return !Windows(QStringLiteral("Locate Working Directory")).isEmpty(); }, 60000))
        << "no dialog: " << program.readAll().toStdString();
    ASSERT_TRUE(WaitForActive(QStringLiteral("Locate Working Directory"))) << "the dialog has not the keyboard";
    EXPECT_TRUE(Windows(QStringLiteral("Velmora")).isEmpty()) << "a message came before the dialog";
    // From the last choice up to the third; Return is Proceed.
    Keys(QStringLiteral("Up"));
    Shot("new-book-1-dialog");
    Keys(QStringLiteral("Return"));
    ASSERT_TRUE(ChooseInOpenDialog(made, QStringLiteral("Browse or create a directory as working directory of Velmora")))
        << "no folder dialog after Proceed on the third choice";
    ASSERT_TRUE(WaitForActive(QStringLiteral("Velmora"))) << "the working directory is not named";
    Shot("new-book-2-named");
    Keys(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return Ask("GetListedPeopleCount") == 0; }, 30000))
        << "the main window did not open on an empty people list: " << program.readAll().toStdString();
    X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), MainWindow()});
    Shot("new-book-3-main-window");
    Keys(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("Cy Newcomer"));

    book = made + QStringLiteral("/data/default.fdb");
    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    EXPECT_FALSE(IsCurrentLayoutBook(dm));
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People")), 1);
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {QStringLiteral("Cy Newcomer")}), 1)
        << "the person typed is saved on the way out";
    dm.Disconnect();
}

// Ctrl+Alt+Shift+L, the change-log test window's key, with an unsaved edit
// open: the program stays up (it aborted when the window was missing) and
// the edit survives; SIGTERM then ends it with exit 0.
TEST_F(LegacyDesktopRoad, TheChangeLogKeyOpensItsWindowAndTheProgramStaysUp) {
    const QString main = StartOnABookWith({QStringLiteral("Ann Lee")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    Keys(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("Kay Keeper"));
    Keys(QStringLiteral("ctrl+alt+shift+l"));
    QThread::msleep(1500);
    Shot("change-log-window");
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    EXPECT_EQ(Ask("GetListedPeopleCount"), 1) << "the program still answers";

    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {QStringLiteral("Kay Keeper")}), 1)
        << "the open edit is not lost";
    dm.Disconnect();
}

// Tools > Import..., the CSV tab's Import; in the CSV window its template
// and the export chosen in the file dialogs, the rows in the grid, the
// import with its summary and the category question; the people list shows
// the new persons, and after SIGTERM the book holds them with their fields
// and not the title line.
TEST_F(LegacyDesktopRoad, ImportsAWebMailCsvExportThroughItsWindowAndEndsOnSigtermWithTheBookConsistent) {
    const QString main = StartOnABookWith({QStringLiteral("Ann Lee")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    // The template for this export, where a working folder the program made keeps it.
    QDir().mkpath(work + QStringLiteral("/templates"));
    const QString templ = work + QStringLiteral("/templates/ImportGoogleCSV.xml");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates/ImportGoogleCSV.xml"), templ));
    const QString csv = WriteTestFile(Path("contacts.csv"), kWebMailExport);
    ASSERT_EQ(Ask("GetListedPeopleCount"), 1) << program.readAll().toStdString();

    // The import dialog opens with the keyboard on its tabs: the CSV tab is
    // the seventh; backwards from the tabs, Help and Close come before
    // Import.
    Keys(QStringLiteral("alt+t"));
    Keys(QStringLiteral("i"));
    Keys(QStringLiteral("Right Right Right Right Right Right"));
    Keys(QStringLiteral("shift+Tab shift+Tab shift+Tab space"));
    // The CSV window opens with the keyboard on its template button.
    Keys(QStringLiteral("space"));
    ASSERT_TRUE(ChooseInOpenDialog(templ))
        << "no template file dialog: the Import CSV window did not open from Tools > Import... > CSV > Import with "
           "the keyboard on its template button, or the dialog did not take the path";
    Keys(QStringLiteral("Tab space"));
    ASSERT_TRUE(ChooseInOpenDialog(csv)) << "no CSV file dialog from the Load CSV File button";
    Shot("csv-1-grid");
    // Past the encoding, delimiter and title boxes and the grid to the import.
    Keys(QStringLiteral("Tab Tab Tab Tab Tab space"));
    ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Velmora")).size() == 2; }, 30000))
        << "no summary box after the Import button: the keyboard did not get past the grid to it, or the import did not run";
    Shot("csv-2-summary");
    Keys(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForActive(QStringLiteral("Define Categories"))) << "the category question did not come up";
    Keys(QStringLiteral("Return"));
    ASSERT_TRUE(WaitForGone(QStringLiteral("Define Categories")));
    EXPECT_TRUE(WaitFor([&] { return Ask("GetListedPeopleCount") == 4; }))
        << "the people list lists " << Ask("GetListedPeopleCount") << " persons after the import";
    // The window's Close, past the undo button.
    Keys(QStringLiteral("Tab Tab space"));
    Shot("csv-3-imported");
    EXPECT_EQ(Windows(QStringLiteral("Velmora")), QStringList{main}) << "no box is left on the screen";

    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    const QString zoe = QString::fromUtf8("Zo\xc3\xab M\xc3\xbcller"), john = QStringLiteral("John Q. Smith"),
                  alena = QString::fromUtf8("\xd0\x90\xd0\xbb\xd1\x91\xd0\xbd\xd0\xb0 "
                                            "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2\xd0\xb0");
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People")), 4) << "Ann Lee and the three rows, no title line";
    for (const QString& name : {QStringLiteral("Ann Lee"), zoe, john, alena})
        EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {name}), 1)
            << name.toStdString();
    EXPECT_EQ(Person(dm, zoe), (QStringList{QString::fromUtf8("Zo\xc3\xab"), "", QString::fromUtf8("M\xc3\xbcller"),
                                            "Dr.", "Met at the fair, 2019"}));
    // The labels of the e-mail addresses and numbers choose their sections.
    EXPECT_EQ(Fields(dm, zoe), (QStringList{"Home/Email=zoe@example.org", QString::fromUtf8("Home/Street=Hauptstra\xc3\x9f" "e 1"),
                                            "Home/City=Berlin", "Home/Postcode=10115", "Home/Country=Germany",
                                            "Personal/Mobile=+49 30 1234",
                                            QString::fromUtf8("Work/Company=M\xc3\xbcller, S\xc3\xb6hne & Co."),
                                            "Work/Job title=Engineer"}));
    EXPECT_EQ(Person(dm, john), (QStringList{"John", "Q.", "Smith", "", ""}));
    EXPECT_EQ(Fields(dm, john), (QStringList{"Work/Phone=+1 555 0100", "Work/Email=john@example.com"}));
    EXPECT_EQ(Fields(dm, alena), QStringList{"Personal/Email=alena@example.ru"});
    dm.Disconnect();
}

// The editor's keys on the legacy demo book, as in the current edition
// (WalkTheEditorsKeys): Alt+S in Search Birthday, the keyboard after Ctrl+S,
// F9 in an e-mail row, a year typed in the birthday's calendar, Ctrl+N;
// after SIGTERM the book holds what was typed where it was typed, and
// nothing else changed.
TEST_F(LegacyDesktopRoad, TheEditorsKeysAfterASaveTheCalendarsYearAndF9) {
    ASSERT_NO_FATAL_FAILURE(TakeTheShippedDemoBook());
    QStringList before;
    {
        legacy::TGDm shipped;
        shipped.SetDatabase(book);
        ASSERT_TRUE(shipped.Connect());
        before = PersonsFields(shipped, "PeopleId");
        shipped.Disconnect();
    }
    StandInForTheMailProgram();
    const QString main =
        Start(QStringLiteral(VELMORA_LEGACY_PROGRAM), {QStringLiteral("changedir"), work, QStringLiteral("changedb"), book});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    ASSERT_NO_FATAL_FAILURE(WalkTheEditorsKeys());

    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    ExpectOnlyTheWalkedFieldsChanged(before, PersonsFields(dm, "PeopleId"));
    EXPECT_EQ(Count(dm, QStringLiteral("select count(*) from People where FullName = ?"), {QStringLiteral("Fay Later")}), 1)
        << "Ctrl+N after the saves opened a new person";
    dm.Disconnect();
}

// Keys go to the window that has them, as in the current edition: Escape in
// the photo viewer, Alt+S in the search window (WalkPhotoViewerAndSearchKeys).
TEST_F(LegacyDesktopRoad, ThePhotoViewerClosesOnEscapeAndTheSearchWindowKeepsItsAltS) {
    const QString main = StartOnABookWith({QStringLiteral("Ann Lee")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    ASSERT_NO_FATAL_FAILURE(WalkPhotoViewerAndSearchKeys(QStringLiteral("Ann"), "legacy-search-alt-s"));
    legacy::TGDm dm;
    ASSERT_NO_FATAL_FAILURE(EndOnSigtermAndOpenTheBook(dm));
    dm.Disconnect();
}

// SIGTERM while a window of an import is up, as in the current edition:
// the program ends with exit 0, saying no failure, and keeps the contacts
// imported before.
TEST_F(LegacyDesktopRoad, SigtermEndsTheProgramWhileAnyWindowOfAnImportIsUp) {
    work = Path("Book");
    QDir().mkpath(work);
    book = work + QStringLiteral("/legacy.fdb");
    ASSERT_NO_FATAL_FAILURE(MakeLegacyBookWithPeople(book, {QStringLiteral("Ann Lee")}));
    // The same-name question shows both contacts through the style sheets
    // that a working folder the program made keeps.
    ASSERT_NO_FATAL_FAILURE(CopyTheShippedTemplates());
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsEachWindowOfAnImport([&] { return StartOnTheBook(); },
                                                                  [&](const QString& name) { return Named(name); }));
}

// SIGTERM while an edit cannot be saved, as in the current edition: at the
// message and at the question after it the program ends at once with exit 0
// and names the unsaved fields on standard error.
TEST_F(LegacyDesktopRoad, SigtermNamesAnEditThatCannotBeSavedAtEitherMessage) {
    ASSERT_NO_FATAL_FAILURE(TakeTheShippedDemoBook());
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermNamesAnEditThatCannotBeSaved([&] { return StartOnTheBook(); },
                                                                      QStringLiteral("Ada Ambergate"),
                                                                      [&](const QString& name) { return Named(name); }));
}

// SIGTERM while the main thread writes one card of 250,000 fields, as in
// the current edition: the end comes within the deadline of closing, what
// was committed stays, and the next start tells of the import cut off.
TEST_F(LegacyDesktopRoad, AnImportBusyWithALongCardEndsInTimeAndTheNextStartTellsOfIt) {
    work = Path("Cards");
    QDir().mkpath(work);
    book = work + QStringLiteral("/legacy.fdb");
    ASSERT_NO_FATAL_FAILURE(MakeLegacyBookWithPeople(book, {QStringLiteral("Ann Lee")}));
    // The vCard import map is one of the templates.
    ASSERT_NO_FATAL_FAILURE(CopyTheShippedTemplates());
    ASSERT_NO_FATAL_FAILURE(ExpectALongCardEndsInTimeAndTheNextStartTellsOfIt(
        [&] { return StartOnTheBook(); }, work,
        [&] { return CountInBook(QStringLiteral("select count(*) from People where IsCompany = 0")); },
        // This edition writes a card's fields faster: 100,000 take it about four seconds here.
        250000));
}

} // namespace
