// The built program on a desktop of its own: an X server (Xvfb), a window
// manager (openbox) and a session bus, driven with the keys and the mouse as
// a user drives it (xdotool), and looked at from outside: the X windows, the
// automation service on the bus and the book's file after the program ended.
// Without an X server to start the test is skipped, saying why.

#include "DesktopSession.h"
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

class DesktopRoad : public TDesktopSession {
protected:
    QString Start(const QStringList& arguments) { return TDesktopSession::Start(QStringLiteral(VELMORA_PROGRAM), arguments); }
    // The book's file, opened after the program ended.
    std::unique_ptr<TGDm> Book(const QString& file) {
        auto dm = std::make_unique<TGDm>();
        dm->SetDatabase(file);
        if (!dm->Connect()) return nullptr;
        return dm;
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

}  // namespace
