// The built program on a desktop of its own: an X server (Xvfb), a window
// manager (openbox) and a session bus, driven with the keys and the mouse as
// a user drives it (xdotool), and looked at from outside: the X windows, the
// automation service on the bus and the book's file after the program ended.
// Without an X server to start the test is skipped, saying why.

#include "StoppingRoad.h"
#include "automation/ComServer.h"
#include "TestDatabase.h"
#include "data/DmG.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

class DesktopRoad : public TStoppingRoad {
protected:
    QString Start(const QStringList& arguments) { return TDesktopSession::Start(QStringLiteral(VELMORA_PROGRAM), arguments); }
    // The book's file, opened after the program ended.
    std::unique_ptr<TGDm> Book(const QString& file) {
        auto dm = std::make_unique<TGDm>();
        dm->SetDatabase(file);
        if (!dm->Connect()) return nullptr;
        return dm;
    }
    // The rows of a query of the book's file, opened after the program ended; -1 when it does not open.
    int Rows(const QString& file, const QString& sql, const SqlParams& params = {}) {
        const auto book = Book(file);
        return book ? book->OpenRead(sql, params) : -1;
    }
    int Named(const QString& file, const QString& name) {
        return Rows(file, QStringLiteral("select Id from People where FullName = ?"), {name});
    }
};


TEST_F(DesktopRoad, ANewcomersRoadThroughTheRunningProgram) {
    // A fresh book: a new person's name typed and the main window closed
    // with the caret still in the name box.
    const QString fresh = Path("Fresh");
    QDir().mkpath(fresh);
    QString main = Start({QStringLiteral("changedir"), fresh});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    Keys(QStringLiteral("ctrl+n"));
    Type(QStringLiteral("Ada Newcomer"));
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
    {
        const auto book = Book(fresh + QStringLiteral("/data/default.fdb"));
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->OpenRead(QStringLiteral("select Id from People where FullName = ?"),
                                 {QStringLiteral("Ada Newcomer")}),
                  1)
            << "the person typed is saved";
    }

    // The demo book: both lists open, the main window maximised, closed;
    // the next start shows both lists filled, maximised, its frame on the
    // screen, and no editor.
    const QString demo = Path("Demo");
    QDir().mkpath(demo);
    const QStringList demoArguments{QStringLiteral("changedir"), demo, QStringLiteral("changedb"), QStringLiteral("demo.fdb")};
    main = Start(demoArguments);
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    Keys(QStringLiteral("ctrl+F3"));
    const int people = Ask("GetListedPeopleCount"), companies = Ask("GetListedCompaniesCount");
    ASSERT_GT(people, 0);
    ASSERT_GT(companies, 0);
    // A double click on the title bar maximises.
    const QRect client = Geometry(main);
    const QList<int> frame = FrameExtents(main);
    ASSERT_EQ(frame.size(), 4);
    X(QStringList{QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(client.x() + client.width() / 2),
       QString::number(client.y() - frame[2] / 2), QStringLiteral("click"), QStringLiteral("--repeat"),
       QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return IsMaximised(main); }, 5000))
        << "a double click on the title bar at " << client.x() + client.width() / 2 << "," << client.y() - frame[2] / 2;
    QThread::msleep(300);
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
    {
        const auto book = Book(demo + QStringLiteral("/data/demo.fdb"));
        ASSERT_NE(book, nullptr);
        const QString layout = book->Predefined().GetLayoutProfile(QStringLiteral("People"));
        EXPECT_TRUE(layout.contains(QStringLiteral("FmNav\r\n")) && layout.contains(QStringLiteral("FmNavCompany\r\n")))
            << layout.toStdString();
        EXPECT_FALSE(layout.contains(QStringLiteral("FmPeople")) || layout.contains(QStringLiteral("FmCompany\r\n")))
            << "no editor was open: " << layout.toStdString();
    }
    main = Start(demoArguments);
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    EXPECT_EQ(Ask("GetListedPeopleCount"), people);
    EXPECT_EQ(Ask("GetListedCompaniesCount"), companies);
    ASSERT_TRUE(WaitFor([&] { return IsMaximised(main); }, 5000)) << "the main window comes back maximised";
    const QList<int> frameNow = FrameExtents(main);
    ASSERT_EQ(frameNow.size(), 4);
    EXPECT_GE(Geometry(main).y() - frameNow[2], 0) << "its title bar is on the screen";

    // A second start in this session says that it handed over, and ends.
    {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setChildProcessModifier(ResetSignals);
        second.start(QStringLiteral(VELMORA_PROGRAM), demoArguments);
        ASSERT_TRUE(second.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Velmora")).size() == 2; }, 15000))
            << "its message box is up";
        EXPECT_TRUE(X({"xprop", "-id", Windows(QStringLiteral("Velmora")).last().toUtf8().constData(), "_NET_WM_STATE"})
                        .contains(QStringLiteral("_NET_WM_STATE_ABOVE")) ||
                    ActiveWindowName() == QLatin1String("Velmora"));
        for (const QString& id : Windows(QStringLiteral("Velmora")))
            if (id != main) X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        Keys(QStringLiteral("Return"));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardError().contains("The running copy was asked to show its window"));
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
    }

    // The companies list, in front when the program closed, is in front
    // again. A person opened from the people list (F3, Enter) and deleted in
    // the editor (Alt+Del, Yes): the list and its count follow.
    const int stored = Ask("GetPeopleCount");
    Keys(QStringLiteral("F3"));
    Keys(QStringLiteral("Return"));
    Keys(QStringLiteral("alt+Delete"));
    ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Velmora")).size() == 2; }, 5000))
        << "the question is up";
    Keys(QStringLiteral("Return"));
    ASSERT_TRUE(WaitFor([&] { return Ask("GetPeopleCount") == stored - 1; }, 5000));
    EXPECT_EQ(Ask("GetListedPeopleCount"), people - 1);

    // The editor now holds a new person. Two lines copied from its notes box
    // are pasted with the labels of the first group ("Phones") through the
    // label dialog, into the section Ctrl+1 brought up.
    Type(QStringLiteral("Pat Paste"));
    Keys(QStringLiteral("Tab Tab"));
    Type(QStringLiteral("Mobile: 0170 555"));
    Keys(QStringLiteral("Return"));
    Type(QStringLiteral("Fax: 030 555"));
    Keys(QStringLiteral("ctrl+a ctrl+c ctrl+1"));
    Keys(QStringLiteral("shift+ctrl+f"));
    ASSERT_TRUE(WaitFor([&] { return !Windows(QStringLiteral("Select Predefined Labels as Field Names")).isEmpty(); }, 5000))
        << "the label dialog is up";
    Keys(QStringLiteral("ctrl+1"));
    ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Select Predefined Labels as Field Names")).isEmpty(); }, 5000));
    Keys(QStringLiteral("ctrl+s"));

    // F7, then typing: the keys go to the quick search box, not to the editor.
    Keys(QStringLiteral("F7"));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindowName() == QLatin1String("Quick Search"); }, 5000))
        << "the quick search is the active window";
    Type(QStringLiteral("5550"));
    Keys(QStringLiteral("Escape"));
    ASSERT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Quick Search")).isEmpty(); }, 5000)) << "Escape closes it";
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();

    const auto book = Book(demo + QStringLiteral("/data/demo.fdb"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->OpenRead(QStringLiteral("select Id from People where FullName = ?"), {QStringLiteral("Pat Paste")}), 1)
        << "the person whose lines were pasted is saved";
    const auto pasted = [&](const char* name, const char* value) {
        return book->OpenRead(QStringLiteral("select f.Id from SectionFields f join People p on p.Id = f.ContactId "
                                             "where p.FullName = 'Pat Paste' and f.FieldName = ? and f.FieldValue = ?"),
                              {QString::fromLatin1(name), QString::fromLatin1(value)});
    };
    // Had the keys typed after F7 gone to the editor, they would have changed its last row.
    EXPECT_EQ(pasted("Phone", "0170 555"), 1);
    EXPECT_EQ(pasted("Mobile", "030 555"), 1);
}

// Keys go to the window that has them: Escape in the photo viewer, Alt+S in
// the search window (WalkPhotoViewerAndSearchKeys; what the search then
// lists is checked by its offscreen test, BothEditions).
TEST_F(DesktopRoad, ThePhotoViewerClosesOnEscapeAndTheSearchWindowKeepsItsAltS) {
    const QString demo = Path("Demo");
    QDir().mkpath(demo);
    const QString main =
        Start({QStringLiteral("changedir"), demo, QStringLiteral("changedb"), QStringLiteral("demo.fdb")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    ASSERT_NO_FATAL_FAILURE(WalkPhotoViewerAndSearchKeys(QStringLiteral("Duval"), "search-alt-s"));
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
}

// The editor's keys on the demo book (WalkTheEditorsKeys): Alt+S in Search
// Birthday, the keyboard after Ctrl+S, F9 in an e-mail row, a year typed in
// the birthday's calendar, Ctrl+N; closed with Alt+F4, the book holds what
// was typed where it was typed, and nothing else changed.
TEST_F(DesktopRoad, TheEditorsKeysAfterASaveTheCalendarsYearAndF9) {
    // The shipped demo book, as the program copies it into the folder.
    const QString shipped = Path("shipped.fdb");
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath() + QStringLiteral("/Dataset/data/demo.fdb"),
                            shipped));
    QFile::setPermissions(shipped, QFile::ReadOwner | QFile::WriteOwner);
    QStringList before;
    {
        const auto book = Book(shipped);
        ASSERT_NE(book, nullptr);
        before = PersonsFields(*book, "ContactId");
    }
    StandInForTheMailProgram();
    const QString demo = Path("Demo");
    QDir().mkpath(demo);
    const QString main =
        Start({QStringLiteral("changedir"), demo, QStringLiteral("changedb"), QStringLiteral("demo.fdb")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    ASSERT_NO_FATAL_FAILURE(WalkTheEditorsKeys());
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();

    const auto book = Book(demo + QStringLiteral("/data/demo.fdb"));
    ASSERT_NE(book, nullptr);
    ExpectOnlyTheWalkedFieldsChanged(before, PersonsFields(*book, "ContactId"));
    EXPECT_EQ(book->OpenRead(QStringLiteral("select Id from People where FullName = ?"), {QStringLiteral("Fay Later")}), 1)
        << "Ctrl+N after the saves opened a new person";
}

// A large import whose contacts meet names the book holds: each same-name
// question comes above the import's progress window and has the keyboard,
// also after the user clicked the main window while waiting and after an
// earlier question was answered (Return: skip); Escape answers the last
// (Stop), and the program goes on. The import of the working directory's
// "All Contacts.xml" at the start (updatedbwithxml), as a migration runs it.
TEST_F(DesktopRoad, TheSameNameQuestionsOfALargeImportAreAboveItsProgressAndHaveTheKeyboard) {
    const QString folder = Path("Big");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/All Contacts.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
               "MinorVersion=\"5\"/><Contacts>");
    // Enough contacts that the import lasts beyond the second after which
    // its progress shows, also on a fast machine (4,000 took less there);
    // then names the import has given already, between more new ones.
    const int total = 16000, between = 300;
    const auto contact = [&](const QString& name) {
        file.write(QStringLiteral("<Contact Name=\"%1\" IsCompany=\"0\"/>").arg(name).toUtf8());
    };
    for (int i = 0; i < total; ++i) contact(QStringLiteral("Road Person %1").arg(i, 4, 10, QLatin1Char('0')));
    contact(QStringLiteral("Road Person 0001"));
    for (int i = 0; i < between; ++i) contact(QStringLiteral("Road Person Later %1").arg(i, 4, 10, QLatin1Char('0')));
    contact(QStringLiteral("Road Person 0002"));
    file.write("</Contacts></Velmora>");
    file.close();
    const QString main = Start({QStringLiteral("changedir"), folder, QStringLiteral("updatedbwithxml")});
    ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
    // While the import runs the user clicks the main window, as one does
    // while waiting: the window manager hands it the focus.
    ASSERT_TRUE(WaitFor([&] { return !Windows(QStringLiteral("Import")).isEmpty(); }, 60000)) << "the progress shows";
    const QRect client = Geometry(main);
    X({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(client.x() + client.width() - 40),
       QString::number(client.y() + client.height() - 40), QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(300);
    // and the progress window itself.
    const QRect shown = Geometry(Windows(QStringLiteral("Import")).value(0));
    X({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(shown.x() + 20),
       QString::number(shown.y() + 10), QStringLiteral("click"), QStringLiteral("1")});
    const QString question = QStringLiteral("Options of Importing");
    for (const char* answer : {"Return", "Escape"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(WaitFor([&] { return !Windows(question).isEmpty(); }, 120000)) << "the question came";
        ASSERT_TRUE(WaitForActive(question, 10000)) << "the question has the keyboard: " << ActiveWindowName().toStdString();
        const QStringList progress = Windows(QStringLiteral("Import"));
        ASSERT_EQ(progress.size(), 1) << "the progress window is up behind it";
        // The stacking of the window manager, bottom to top.
        QList<qulonglong> stacking;
        for (const QString& id :
             X({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            stacking << id.trimmed().toULongLong(nullptr, 16);
        const qsizetype questionAt = stacking.indexOf(Windows(question).first().toULongLong());
        const qsizetype progressAt = stacking.indexOf(progress.first().toULongLong());
        ASSERT_GE(questionAt, 0);
        ASSERT_GE(progressAt, 0);
        EXPECT_GT(questionAt, progressAt) << "the question is above the progress window";
        Shot(answer == QLatin1String("Return") ? "import-question-1" : "import-question-2");
        const QString asked = Windows(question).first();
        Keys(QString::fromLatin1(answer));
        // The next question is a window of its own.
        ASSERT_TRUE(WaitFor([&] { return !Windows(question).contains(asked); }, 10000)) << "the key answers it";
    }
    // What the stopped import says is answered; then its progress goes.
    ASSERT_TRUE(WaitFor([&] {
        if (Windows(QStringLiteral("Velmora")).size() > 1) {
            Shot("import-stopped");
            Keys(QStringLiteral("Return"));
        }
        return Windows(QStringLiteral("Import")).isEmpty() && Windows(QStringLiteral("Velmora")).size() == 1;
    }, 60000)) << "the import stopped";
    ASSERT_EQ(CloseWithAltF4(main), 0) << program.readAll().toStdString();
    const auto book = Book(folder + QStringLiteral("/data/default.fdb"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->OpenRead(QStringLiteral("select Id from People where FullName starting with 'Road Person'"), {}),
              total + between)
        << "what came before the question stays";
}

// SIGTERM while a window of an import is up (the settings question, the
// summary, Define Categories, the same-name question): the program ends
// with exit 0, saying no failure, and keeps the contacts imported before.
TEST_F(DesktopRoad, SigtermEndsTheProgramWhileAnyWindowOfAnImportIsUp) {
    const QString folder = Path("Imports");
    QDir().mkpath(folder);
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermEndsEachWindowOfAnImport(
        [&] { return Start({QStringLiteral("changedir"), folder}); },
        [&](const QString& name) { return Named(folder + QStringLiteral("/data/default.fdb"), name); }));
}

// SIGTERM while an edit cannot be saved (a new person of a name the book
// holds): at the message that says so and at the question after it, the
// program ends at once with exit 0 and names the unsaved fields on
// standard error (TStoppingRoad).
TEST_F(DesktopRoad, SigtermNamesAnEditThatCannotBeSavedAtEitherMessage) {
    const QString demo = Path("Demo");
    QDir().mkpath(demo);
    ASSERT_NO_FATAL_FAILURE(ExpectSigtermNamesAnEditThatCannotBeSaved(
        [&] { return Start({QStringLiteral("changedir"), demo, QStringLiteral("changedb"), QStringLiteral("demo.fdb")}); },
        QStringLiteral("Ada Ambergate"),
        [&](const QString& name) { return Named(demo + QStringLiteral("/data/demo.fdb"), name); }));
}

// SIGTERM while the main thread writes one card of 100,000 fields: the
// program ends within the deadline of closing; a kill ends it at once. What
// was committed stays, and the next start tells of the import cut off.
TEST_F(DesktopRoad, AnImportBusyWithALongCardEndsInTimeAndTheNextStartTellsOfIt) {
    const QString folder = Path("Cards");
    QDir().mkpath(folder);
    ASSERT_NO_FATAL_FAILURE(ExpectALongCardEndsInTimeAndTheNextStartTellsOfIt(
        [&] { return Start({QStringLiteral("changedir"), folder}); }, folder,
        [&] { return Rows(folder + QStringLiteral("/data/default.fdb"), QStringLiteral("select Id from People where IsCompany = 0")); },
        100000));
}

}  // namespace
