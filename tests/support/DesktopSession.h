#pragma once
// A desktop of its own for a test of a built program: an X server (Xvfb), a
// window manager (openbox) and a session bus, the program driven with the
// keys and the mouse as a user drives it (xdotool) and looked at from
// outside. Without an X server to start, the test is skipped, saying why.
//
//   class MyRoad : public TDesktopSession {};
//   const QString main = Start(program, {"changedir", book});
//   ASSERT_EQ(CloseWithAltF4(main), 0);

#include "automation/ComServer.h"
#include "db/DataAbstract.h"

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

#include <algorithm>
#include <csignal>
#include <functional>

#include "EndsWithTheTest.h"

// Starts from a desktop's clean state: no blocked or ignored signals; and
// ends with the test program.
inline void ResetSignals() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    EndsWithTheTest();
}

class TDesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) GTEST_SKIP() << "No X server can start here: Xvfb is not installed (tools/install-deps.sh).";
        // Xvfb picks a free display and names it: other tests may run desktops of their own.
        server.setProgram(xvfb);
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        server.setChildProcessModifier(ResetSignals);
        server.start();
        QByteArray number;
        if (server.waitForStarted(5000))
            WaitFor([&] {
                server.waitForReadyRead(100);
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() != QProcess::Running;
            }, 10000);
        if (!number.contains('\n'))
            GTEST_SKIP() << "No X server can start here: Xvfb did not open a display ("
                         << server.readAllStandardError().toStdString() << ").";
        display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        for (const char* tool : {"openbox", "xdotool", "xprop", "xwininfo", "dbus-daemon"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing: tools/install-deps.sh installs it";

        env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), Path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("home/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path("home/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        QDir().mkpath(Path("runtime"));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        windowManager.setProcessEnvironment(env);
        windowManager.setProgram(QStringLiteral("openbox"));
        windowManager.setChildProcessModifier(ResetSignals);
        windowManager.setProcessChannelMode(QProcess::MergedChannels);
        const auto managed = [&] { return X({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); };
        QByteArray said;
        bool up = false;
        // A window manager that gave up at its start, or that still had not
        // taken the screen after the wait (each seen once on a loaded
        // machine, with nothing said), is started once more before the test
        // counts it as missing.
        for (int attempt = 0; attempt < 2 && !up; ++attempt) {
            windowManager.start();
            ASSERT_TRUE(windowManager.waitForStarted(5000));
            up = WaitFor([&] { return managed() || windowManager.state() != QProcess::Running; }) && managed();
            said += windowManager.readAll();
            if (!up && windowManager.state() == QProcess::Running) windowManager.kill();
            if (!up) windowManager.waitForFinished(1000);
        }
        ASSERT_TRUE(up) << "the window manager did not come up: " << said.toStdString();

        bus.setProcessEnvironment(env);
        bus.setProgram(QStringLiteral("dbus-daemon"));
        bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        bus.setChildProcessModifier(ResetSignals);
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(5000));
        QByteArray address;
        ASSERT_TRUE(WaitFor([&] {
            bus.waitForReadyRead(100);
            address += bus.readAllStandardOutput();
            return address.contains('\n');
        }));
        busAddress = QString::fromUtf8(address.trimmed());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop-road"));
        for (QProcess* p : {&program, &bus, &windowManager, &server}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    QString Path(const char* name) const { return root.path() + QLatin1Char('/') + QString::fromLatin1(name); }

    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) return false;
            QThread::msleep(50);
        }
        return true;
    }

    // An X tool on the test's display; its standard output.
    QString X(std::initializer_list<const char*> command) {
        QStringList arguments;
        for (const char* a : command) arguments << QString::fromUtf8(a);
        return X(arguments);
    }
    QString X(QStringList arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(arguments.takeFirst(), arguments);
        if (!tool.waitForFinished(15000)) {
            tool.kill();
            tool.waitForFinished();
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Keys go to the focused window, as a user's do.
    void Keys(const QString& keys) {
        X(QStringList{QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--clearmodifiers")} +
          keys.split(u' '));
        QThread::msleep(300);
    }
    void Type(const QString& text) {
        X({QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
        QThread::msleep(300);
    }
    // The visible windows of that title.
    QStringList Windows(const QString& title) {
        return X({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^") + QRegularExpression::escape(title) + u'$'})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QString ActiveWindowName() {
        return X({"xdotool", "getactivewindow", "getwindowname"}).trimmed();
    }
    // Polls until the window of that title is the active one.
    bool WaitForActive(const QString& title, int timeoutMs = 30000) {
        return WaitFor([&] { return ActiveWindowName() == title; }, timeoutMs);
    }
    bool WaitForGone(const QString& title, int timeoutMs = 30000) {
        return WaitFor([&] { return Windows(title).isEmpty(); }, timeoutMs);
    }
    // Answers the open-file dialog that is up: the path typed into its file
    // name box (where the caret is when it opens), then Return; true once
    // the dialog is gone.
    bool ChooseInOpenDialog(const QString& file, const QString& title = QStringLiteral("Open")) {
        if (!WaitForActive(title)) return false;
        Type(file);
        Keys(QStringLiteral("Return"));
        return WaitForGone(title);
    }
    // The whole screen as a PNG in the folder VELMORA_ROAD_SHOTS names, when
    // it names one: a look at what the test saw.
    void Shot(const char* name) {
        const QString folder = qEnvironmentVariable("VELMORA_ROAD_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        X({QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"),
           folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png")});
    }
    // The main window: the largest window titled Velmora (message boxes have that title too).
    QString MainWindow() {
        QString found;
        int largest = 0;
        for (const QString& id : Windows(QStringLiteral("Velmora"))) {
            const QRect r = Geometry(id);
            if (r.width() * r.height() > largest) {
                largest = r.width() * r.height();
                found = id;
            }
        }
        return found;
    }
    // The window's client area on the screen.
    QRect Geometry(const QString& window) {
        const QString text = X({QStringLiteral("xwininfo"), QStringLiteral("-id"), window});
        const auto number = [&](const char* label) {
            const QRegularExpressionMatch m =
                QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
    }
    // The window manager's frame around the window: left, right, top, bottom.
    QList<int> FrameExtents(const QString& window) {
        const QString text = X({QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
        QList<int> extents;
        for (const QString& part : text.section(u'=', 1).split(u',', Qt::SkipEmptyParts)) extents << part.trimmed().toInt();
        return extents;
    }
    bool IsMaximised(const QString& window) {
        const QString state = X({QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
        return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
               state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }

    // Keys that belong to the window that has them (both editions share these
    // windows): Ctrl+F10 opens the photo viewer, which has the keyboard, and
    // Escape closes it; F2 opens the search window, where Typed goes to the
    // names box and Alt+S presses the window's "&Search", so that none of the
    // main window's menus (its "&Searches") opens. Shot names the picture
    // taken after Alt+S.
    void WalkPhotoViewerAndSearchKeys(const QString& Typed, const char* ShotName) {
        Keys(QStringLiteral("ctrl+F10"));
        ASSERT_TRUE(WaitFor([&] { return !Windows(QStringLiteral("Photo")).isEmpty(); }, 10000)) << "the viewer is up";
        ASSERT_TRUE(WaitForActive(QStringLiteral("Photo"), 10000))
            << "the viewer has the keyboard: " << ActiveWindowName().toStdString();
        Keys(QStringLiteral("Escape"));
        EXPECT_TRUE(WaitForGone(QStringLiteral("Photo"), 5000)) << "Escape closes the viewer";
        ASSERT_TRUE(WaitForActive(QStringLiteral("Velmora"), 10000));
        Keys(QStringLiteral("F2"));
        QThread::msleep(700);
        Type(Typed);
        Keys(QStringLiteral("alt+s"));
        QThread::msleep(500);
        Shot(ShotName);
        // A menu that opens is a window of the program's name too.
        EXPECT_EQ(Windows(QStringLiteral("Velmora")).size(), 1) << "no menu opened on Alt+S";
        Keys(QStringLiteral("Escape"));
    }

    // Tools > Import... and, on its first tab (XML), Import (Alt+P); the
    // file typed into the open-file dialog: true once the dialog is gone
    // and the import runs.
    bool ImportXmlThroughTheMenu(const QString& main, const QString& file) {
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        Keys(QStringLiteral("alt+t"));
        Keys(QStringLiteral("i"));
        if (!WaitForActive(QStringLiteral("Velmora"), 10000)) return false;
        // The import window is a window inside the main one, which the window
        // manager does not see come: its Import is pressed again until the
        // file dialog is up (a loaded machine shows the window late; the key
        // does nothing in the main window).
        for (int attempt = 0; attempt < 10; ++attempt) {
            QThread::msleep(500);
            Keys(QStringLiteral("alt+p"));
            if (WaitForActive(QStringLiteral("Open"), 3000)) break;
        }
        return ChooseInOpenDialog(file);
    }

    // SIGTERM while each window an import can show is up, each in a run of
    // its own from the program's start (Start returns its main window):
    // the settings question, the summary, Define Categories and the
    // same-name question. Each run ends with exit 0 before the deadline of
    // closing (which says so and ends with 143), saying no failure; the
    // contacts imported before the signal stay, each once (Count gives how
    // many the book holds of a name, after the program ended).
    void ExpectSigtermEndsEachWindowOfAnImport(const std::function<QString()>& Start,
                                               const std::function<int(const QString&)>& Count) {
        const auto file = [&](const char* name, const QStringList& people, bool settings) {
            QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info "
                                          "MajorVersion=\"1\" MinorVersion=\"5\"/>");
            if (settings) text += QStringLiteral("<Settings><WindowsOptions><ShowCount>True</ShowCount></WindowsOptions></Settings>");
            text += QStringLiteral("<Contacts>");
            for (const QString& person : people) text += QStringLiteral("<Contact Name=\"%1\" IsCompany=\"0\"/>").arg(person);
            text += QStringLiteral("</Contacts></Velmora>");
            const QString path = Path(name);
            QFile out(path);
            if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8());
            return path;
        };
        const QString summary = QStringLiteral("Velmora");   // the question and the summary are message boxes
        const struct {
            const char* window;
            QString file, title;
            bool answerSummary;          // Return on the summary first: Define Categories comes
            QStringList kept, notKept;
        } cases[] = {
            {"the summary", file("two.xml", {"Road Sum One", "Road Sum Two"}, false), summary, false,
             {"Road Sum One", "Road Sum Two"}, {}},
            {"Define Categories", file("two-more.xml", {"Road Cat One", "Road Cat Two"}, false),
             QStringLiteral("Define Categories"), true, {"Road Cat One", "Road Cat Two"}, {}},
            {"the same-name question", file("again.xml", {"Road Sum One", "Road Later"}, false),
             QStringLiteral("Options of Importing"), false, {"Road Sum One"}, {"Road Later"}},
            // Answered No, the question lets the import start; the request
            // stops it after the contact it writes first.
            {"the settings question", file("settings.xml", {"Road Set One", "Road Set Two"}, true), summary, false,
             {}, {"Road Set Two"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.window);
            const QString main = Start();
            ASSERT_FALSE(main.isEmpty()) << program.readAll().toStdString();
            ASSERT_TRUE(ImportXmlThroughTheMenu(main, c.file)) << "no open-file dialog from Tools > Import... > Import";
            const auto up = [&] {
                return c.title == summary ? Windows(summary).size() > 1 : !Windows(c.title).isEmpty();
            };
            if (c.answerSummary) {
                ASSERT_TRUE(WaitFor([&] { return Windows(summary).size() > 1; }, 30000)) << "no summary";
                Keys(QStringLiteral("Return"));
            }
            ASSERT_TRUE(WaitFor(up, 30000)) << "the window did not come up";
            QThread::msleep(300);
            Shot((QStringLiteral("sigterm-at-") + QString::fromLatin1(c.window).replace(u' ', u'-')).toLatin1().constData());
            program.terminate();
            ASSERT_TRUE(program.waitForFinished(20000)) << "still running: " << program.readAll().toStdString();
            const QByteArray said = program.readAll();
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
            EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
            for (const char* failure : {"EDatabaseError", "exception", "did not end within"})
                EXPECT_FALSE(said.contains(failure)) << said.toStdString();
            for (const QString& name : c.kept) EXPECT_EQ(Count(name), 1) << name.toStdString();
            for (const QString& name : c.notKept) EXPECT_EQ(Count(name), 0) << name.toStdString();
        }
    }

    // A stand-in for a desktop program on the program's PATH (before
    // Start): it notes its arguments, one a line, in Path(notes) and ends
    // with success.
    void StandInFor(const char* program, const char* notes) {
        const QString tools = Path("tools");
        QDir().mkpath(tools);
        QFile script(tools + u'/' + QString::fromLatin1(program));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit 0\n").arg(Path(notes)).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (!env.value(QStringLiteral("PATH")).startsWith(tools + u':'))
            env.insert(QStringLiteral("PATH"), tools + u':' + env.value(QStringLiteral("PATH")));
    }
    // The mail program's stand-in: what it was given is in Path("mailed").
    void StandInForTheMailProgram() { StandInFor("xdg-email", "mailed"); }
    QString Mailed() {
        QFile file(Path("mailed"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The editor's keys on the demo book's first person, Ada Ambergate
    // (Email "ada.ambergate@example.com", Birthday "1950-01-01"), as a user
    // takes them in both editions (they share the windows):
    // - Search Birthday (F8), the span 1 January to 1 January (Home in the
    //   four lists) and Alt+S: the search runs and lists her;
    // - her editor from the people list (F3, Home, Return); five Tabs from
    //   the name box to her e-mail address, "q" typed at its end, Ctrl+S,
    //   "z" typed at once and Ctrl+S again: the keyboard stayed in the row;
    // - F9 there writes to that address (the stand-in mail program);
    // - Tab to her birthday, whose calendar opens: its year clicked, 1975
    //   typed, a day of its third week clicked, Ctrl+S;
    // - Ctrl+N and a new person's name, "Fay Later", typed.
    // The caller ends the program and looks at the book: Email
    // "ada.ambergate@example.comqz", Birthday "1975-01-..", Fay Later
    // stored, no other field changed. Needs StandInForTheMailProgram.
    void WalkTheEditorsKeys() {
        Keys(QStringLiteral("F8"));
        ASSERT_TRUE(WaitFor([&] { return AskText("GetListedContactsEmails").isEmpty(); }, 10000));
        QThread::msleep(500);
        Keys(QStringLiteral("Tab Tab Home Tab Home Tab Home Tab Home"));
        Keys(QStringLiteral("alt+s"));
        Shot("birthday-alt-s");
        EXPECT_TRUE(WaitFor([&] { return AskText("GetListedContactsEmails").contains(QStringLiteral("ada.ambergate@example.com")); },
                            10000))
            << "Alt+S did not search: " << AskText("GetListedContactsEmails").toStdString();
        Keys(QStringLiteral("Escape"));

        Keys(QStringLiteral("F3"));
        Keys(QStringLiteral("Home Return"));
        QThread::msleep(1200);
        Keys(QStringLiteral("Tab Tab Tab Tab Tab End"));
        Type(QStringLiteral("q"));
        Keys(QStringLiteral("ctrl+s"));
        QThread::msleep(700);
        Type(QStringLiteral("z"));
        Keys(QStringLiteral("ctrl+s"));
        QThread::msleep(700);
        Shot("editor-after-save");
        Keys(QStringLiteral("F9"));
        EXPECT_TRUE(WaitFor([&] { return Mailed().contains(QStringLiteral("<ada.ambergate@example.comqz>")); }, 10000))
            << "F9 in the e-mail row wrote to: " << Mailed().toStdString();

        Keys(QStringLiteral("Tab"));
        QStringList pickers;
        ASSERT_TRUE(WaitFor([&] { return !(pickers = Windows(QStringLiteral("Date time picker"))).isEmpty(); }, 10000))
            << "the birthday's calendar did not open";
        const QRect calendar = Geometry(pickers.first());
        // The year in the middle of its top bar, then a day of the third week.
        const auto click = [&](double x, double y) {
            X({QStringLiteral("xdotool"), QStringLiteral("mousemove"),
               QString::number(calendar.x() + int(calendar.width() * x)),
               QString::number(calendar.y() + int(calendar.height() * y)), QStringLiteral("click"), QStringLiteral("1")});
            QThread::msleep(400);
        };
        click(0.617, 0.066);
        Type(QStringLiteral("1975"));
        Shot("calendar-year-typed");
        click(0.43, 0.57);
        EXPECT_TRUE(WaitFor([&] { return Windows(QStringLiteral("Date time picker")).isEmpty(); }, 5000))
            << "the day clicked did not close the calendar";
        Keys(QStringLiteral("ctrl+s"));
        QThread::msleep(700);
        Shot("editor-birthday-picked");
        Keys(QStringLiteral("ctrl+n"));
        QThread::msleep(700);
        Type(QStringLiteral("Fay Later"));
    }

    // The fields of a book's persons, "name|field=value", sorted; the
    // layout names the contact of a field by ContactColumn.
    static QStringList PersonsFields(TDataModAbstract& Book, const char* ContactColumn) {
        const auto q = Book.OpenQuery(QStringLiteral("select p.FullName, f.FieldName, f.FieldValue from SectionFields f "
                                                     "join People p on p.Id = f.%1 where p.IsCompany = 0")
                                          .arg(QLatin1String(ContactColumn)));
        QStringList fields;
        for (const QVector<QVariant>& row : q->Rows())
            fields << row.value(0).toString() + u'|' + row.value(1).toString() + u'=' + row.value(2).toString();
        fields.sort();
        return fields;
    }
    // The persons' fields ("name|field=value") after WalkTheEditorsKeys
    // beside those before it: Ada Ambergate's e-mail address holds what was
    // typed before and after the save, her birthday the calendar's year,
    // and no other field changed.
    static void ExpectOnlyTheWalkedFieldsChanged(QStringList before, QStringList after) {
        const QString email = QStringLiteral("Ada Ambergate|Email=ada.ambergate@example.comqz");
        EXPECT_TRUE(after.removeAll(email) == 1) << "the text typed after the save is not in the e-mail row";
        const QString birthday = QStringLiteral("Ada Ambergate|Birthday=");
        const auto picked = std::find_if(after.begin(), after.end(), [&](const QString& f) { return f.startsWith(birthday); });
        ASSERT_NE(picked, after.end());
        EXPECT_TRUE(picked->startsWith(birthday + QStringLiteral("1975-01-"))) << picked->toStdString();
        after.erase(picked);
        before.removeAll(QStringLiteral("Ada Ambergate|Email=ada.ambergate@example.com"));
        before.removeAll(birthday + QStringLiteral("1950-01-01"));
        EXPECT_EQ(after, before) << "another field changed";
    }

    // Starts the program and waits until its main window is on the screen and active.
    QString Start(const QString& programFile, const QStringList& arguments) {
        program.setProcessEnvironment(env);
        program.setProgram(programFile);
        program.setArguments(arguments);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier(ResetSignals);
        program.start();
        if (!program.waitForStarted(5000)) return {};
        QString main;
        if (!WaitFor([&] { return !(main = MainWindow()).isEmpty(); }, 30000)) return {};
        // The first show loads its windows; then the keyboard goes to the window.
        QThread::msleep(800);
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        QThread::msleep(300);
        return main;
    }
    // Alt+F4, the window manager's close, and the program's end.
    int CloseWithAltF4(const QString& main) {
        X({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
        Keys(QStringLiteral("alt+F4"));
        if (!program.waitForFinished(30000)) return -1;
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }
    // A method of the program's automation service called; its answer.
    QDBusMessage Call(const char* method) {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, QStringLiteral("desktop-road"));
        return connection.call(QDBusMessage::createMethodCall(kAutomationService, kAutomationObjectPath,
                                                              kAutomationInterface, QString::fromLatin1(method)),
                               QDBus::Block, 15000);
    }
    // A method answered with a text.
    QString AskText(const char* method) {
        const QDBusMessage reply = Call(method);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toString()
                   : QStringLiteral("(no answer)");
    }
    // A method answered with an integer.
    int Ask(const char* method) {
        const QDBusMessage reply = Call(method);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toInt()
                   : -1;
    }

    QTemporaryDir root;
    QProcess server, windowManager, bus, program;
    QProcessEnvironment env;
    QString display, busAddress;
};
