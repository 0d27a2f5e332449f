#include "launch/Launcher.h"
#include "launch/RecordingLauncher.h"
#include "base/Messages.h"
#include "ScriptedPrompter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A program that writes each of its arguments, NUL-terminated, and its
// working folder beside itself, then ends with exit code 3.
class ArgumentDump : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("dump.sh"));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "pwd > \"$here/cwd.tmp\"\n"
                     ": > \"$here/args.tmp\"\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$here/args.tmp\"; done\n"
                     "mv \"$here/cwd.tmp\" \"$here/cwd.out\"\n"
                     "mv \"$here/args.tmp\" \"$here/args.out\"\n"
                     "exit 3\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(work));
    }

    // The arguments the program received, waiting for a detached start.
    QStringList ReceivedArguments() {
        QFile out(dir.filePath(QStringLiteral("args.out")));
        QDeadlineTimer deadline(10000);
        while (!out.exists() && !deadline.hasExpired()) QTest::qWait(20);
        if (!out.open(QIODevice::ReadOnly)) return {QStringLiteral("<not started>")};
        QStringList arguments;
        for (const QByteArray& a : out.readAll().split('\0')) arguments << QString::fromUtf8(a);
        arguments.removeLast();   // after the last terminator
        return arguments;
    }
    QString WorkingFolder() {
        QFile out(dir.filePath(QStringLiteral("cwd.out")));
        return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()).trimmed() : QString();
    }

    QTemporaryDir dir;
    QString program;
    QString work;
};

// Values that a shell would split, expand or run.
const QStringList kHostileValues = {
    QStringLiteral("a;b"),
    QStringLiteral("$(touch injected)"),
    QStringLiteral("`touch injected`"),
    QStringLiteral("it's \"quoted\""),
    QStringLiteral("line1\nline2"),
    QStringLiteral("-x --help"),
    QString(),
    QStringLiteral("J\u00fcrgen & Gro\u00df | cat > injected"),
};

TEST_F(ArgumentDump, StartAndWaitHandsEveryValueOverAsOneArgument) {
    TDesktopLauncher launcher;
    const TProcessResult r = launcher.StartAndWait(program, kHostileValues, work);
    EXPECT_TRUE(r.Started);
    EXPECT_FALSE(r.Crashed);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(ReceivedArguments(), kHostileValues);
    EXPECT_EQ(WorkingFolder(), QFileInfo(work).canonicalFilePath());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/injected")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
}

TEST_F(ArgumentDump, StartProgramHandsTheValuesOverWithoutWaiting) {
    TDesktopLauncher launcher;
    EXPECT_TRUE(launcher.StartProgram(program, kHostileValues, work));
    EXPECT_EQ(ReceivedArguments(), kHostileValues);
    EXPECT_EQ(WorkingFolder(), QFileInfo(work).canonicalFilePath());
}

TEST_F(ArgumentDump, TheOpenerGetsTheUriTextUnchangedAsOneArgument) {
    TDesktopLauncher launcher(program);
    const QString uri = QStringLiteral("mailto:a@x.org?cc=%41%20b;$(id)&subject=%22x%22");
    EXPECT_TRUE(launcher.OpenUrl(uri));
    EXPECT_EQ(ReceivedArguments(), QStringList{uri});
}

TEST_F(ArgumentDump, TheOpenerGetsAFileAsAnAbsolutePath) {
    const QString file = work + QStringLiteral("/-rf notes.txt");
    QFile(file).open(QIODevice::WriteOnly);
    TDesktopLauncher launcher(program);
    EXPECT_FALSE(launcher.OpenFile(work + QStringLiteral("/missing.txt")));
    EXPECT_TRUE(launcher.OpenFile(file));
    EXPECT_EQ(ReceivedArguments(), QStringList{QFileInfo(file).absoluteFilePath()});
}

TEST(Launcher, RefusesWhatIsNoUriAndReportsAProgramThatCannotStart) {
    struct Case {
        QString text;
        bool uri;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/?q=1"), true},
        {QStringLiteral("skype:echo123?call"), true},
        {QStringLiteral("mailto:"), true},
        {QStringLiteral("--help"), false},
        {QStringLiteral("example.org"), false},
        {QStringLiteral("1http://x"), false},
        {QStringLiteral("https://x/\nsecond line"), false},
        {QString(), false},
    };
    TDesktopLauncher launcher(QStringLiteral("/nonexistent/opener"));
    for (const Case& c : cases) {
        EXPECT_EQ(IsUriText(c.text), c.uri) << c.text.toStdString();
        if (!c.uri) { EXPECT_FALSE(launcher.OpenUrl(c.text)) << c.text.toStdString(); }
    }
    const TProcessResult r = launcher.StartAndWait(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_FALSE(launcher.StartProgram(QString(), {}));
}

TEST(Launcher, TheRecorderStandsInWhileItLivesAndAnswersFromItsScript) {
    ILauncher* desktop = &Launcher();
    {
        TRecordingLauncher outer;
        {
            TRecordingLauncher inner;
            inner.WaitResults.enqueue(TProcessResult{true, false, 7, "out", "err"});
            EXPECT_EQ(&Launcher(), &inner);
            EXPECT_EQ(Launcher().StartAndWait(QStringLiteral("p"), {QStringLiteral("a b")}, QStringLiteral("/w")).ExitCode, 7);
            EXPECT_TRUE(Launcher().StartAndWait(QStringLiteral("q"), {}).Succeeded());
            EXPECT_TRUE(Launcher().OpenUrl(QStringLiteral("https://x/")));
            EXPECT_FALSE(Launcher().OpenUrl(QStringLiteral("no uri")));
            const QList<TLaunch> expected = {
                {TLaunch::lkStartAndWait, QStringLiteral("p"), {QStringLiteral("a b")}, QStringLiteral("/w")},
                {TLaunch::lkStartAndWait, QStringLiteral("q"), {}, {}},
                {TLaunch::lkOpenUrl, QStringLiteral("https://x/"), {}, {}},
                {TLaunch::lkOpenUrl, QStringLiteral("no uri"), {}, {}},
            };
            EXPECT_EQ(inner.Launches, expected);
        }
        EXPECT_EQ(&Launcher(), &outer);
        EXPECT_TRUE(outer.Launches.isEmpty());
    }
    EXPECT_EQ(&Launcher(), desktop);
}

}  // namespace

namespace {

// A program waited for reads an empty input: "cat" ends at once instead of
// waiting for a line that never comes (gbak asking for its next volume). A
// long run creates files for its user alone and gets its own output back.
TEST(Launcher, AProgramWaitedForGetsNoInputAndALongRunMakesPrivateFiles) {
    TDesktopLauncher launcher;
    QDeadlineTimer deadline(20000);
    const TProcessResult waited = launcher.StartAndWait(QStringLiteral("cat"), {});
    EXPECT_TRUE(waited.Succeeded());
    const TProcessResult run = launcher.RunWithProgress(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat; umask; echo oops >&2; exit 4")},
        QStringLiteral("Working ..."));
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_TRUE(run.Started);
    EXPECT_FALSE(run.Cancelled);
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Output.trimmed(), QByteArray("0077"));
    EXPECT_EQ(run.ErrorOutput.trimmed(), QByteArray("oops"));
    EXPECT_FALSE(launcher.RunWithProgress(QStringLiteral("/nonexistent/program"), {}, QString()).Started);
}

} // namespace

namespace {

// The desktop's opener as xdg-open behaves on a desktop without a program
// for the link: it looks for one a while (here: until the test lets it go
// on) and ends with its failure code (3: no method found; 4: the desktop's
// own tool found none). The launcher does not hold the window meanwhile and
// says so when the opener has ended, in words that fit the link, or in the
// command's own words where it has them.
TEST(Launcher, NothingThatOpensALinkIsSaidWhenTheOpenerEndsWithoutHoldingTheWindow) {
    struct Case {
        const char* what;
        int exitCode;
        QString target;     // a URI, or a file name in the test's folder
        QString message;    // empty: nothing is said
        const char* own = nullptr;   // the command's own words (OpenUrlOr)
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("index.htm"));
    QFile(file).open(QIODevice::WriteOnly);
    const Case cases[] = {
        {"a web page, no browser", 3, QStringLiteral("https://www.velmora.org/donate/"),
         QStringLiteral("No web browser is set up on this system: the page \"https://www.velmora.org/donate/\" cannot "
                        "be shown.")},
        {"an e-mail link, no mail program", 4, QStringLiteral("mailto:ann@example.org"), kNoMailProgramText},
        {"a help page, nothing shows it", 3, file,
         QStringLiteral("No program on this system opens the file \"%1\".").arg(file)},
        {"another link", 3, QStringLiteral("skype:echo123?call"),
         QStringLiteral("No program on this system opens skype: links, so \"skype:echo123?call\" cannot be opened.")},
        {"a page the browser took", 0, QStringLiteral("https://www.velmora.org/"), QString()},
        {"a call, nothing takes it", 4, QStringLiteral("tel:+4930123"), QStringLiteral("No telephony here."),
         "No telephony here."},
        {"a call the softphone took", 0, QStringLiteral("tel:+4930123"), QString(), "No telephony here."},
    };
    const QString go = dir.filePath(QStringLiteral("go"));
    for (const Case& c : cases) {
        const QString opener = dir.filePath(QStringLiteral("opener-%1.sh").arg(c.exitCode));
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\nexit %2\n")
                         .arg(go)
                         .arg(c.exitCode)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile::remove(go);
        TScriptedPrompter prompter;
        TDesktopLauncher launcher(opener);
        const auto own = [&c] { ShowMessageDlg(QString::fromUtf8(c.own), TMsgDlgType::mtInformation, mbOK); };
        const bool opened = c.own                     ? launcher.OpenUrlOr(c.target, own)
                            : c.target.startsWith(u'/') ? launcher.OpenFile(c.target)
                                                        : launcher.OpenUrl(c.target);
        EXPECT_TRUE(opened) << c.what;
        // The opener is still looking: the window goes on, nothing is said yet.
        QTest::qWait(150);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << c.what;
        QFile(go).open(QIODevice::WriteOnly);
        QElapsedTimer afterEnd;
        afterEnd.start();
        if (c.message.isEmpty()) {
            QTest::qWait(400);
            EXPECT_TRUE(prompter.Messages.isEmpty()) << c.what << ": " << prompter.Messages.join(u'|').toStdString();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Messages.isEmpty(); }, 10000)) << c.what;
            EXPECT_EQ(prompter.Messages, QStringList{c.message}) << c.what;
            // Said when the opener ended, not seconds later.
            EXPECT_LT(afterEnd.elapsed(), 2000) << c.what;
        }
    }
}

// A program started and watched: its end comes to the caller from the event
// loop; one that cannot start is answered at once.
TEST(Launcher, AWatchedProgramTellsItsEndAndOneThatCannotStartAtOnce) {
    TDesktopLauncher launcher;
    std::optional<TProcessResult> ended;
    EXPECT_TRUE(launcher.StartWatched(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 5")},
                                      [&](const TProcessResult& r) { ended = r; }));
    EXPECT_FALSE(ended.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));
    EXPECT_TRUE(ended->Started);
    EXPECT_EQ(ended->ExitCode, 5);
    // Any failure of an opener is nothing opened; an end we caused is not.
    EXPECT_TRUE(NothingOpened(*ended));
    EXPECT_FALSE(NothingOpened(TProcessResult{true, false, 0, {}, {}}));
    TProcessResult cancelled{true, false, 9, {}, {}};
    cancelled.Cancelled = true;
    EXPECT_FALSE(NothingOpened(cancelled));
    ended.reset();
    EXPECT_FALSE(launcher.StartWatched(QStringLiteral("/nonexistent/program"), {},
                                       [&](const TProcessResult& r) { ended = r; }));
    ASSERT_TRUE(ended.has_value());
    EXPECT_FALSE(ended->Started);
    EXPECT_TRUE(NothingOpened(*ended));
    EXPECT_TRUE(NothingOpened(TProcessResult{true, false, 3, {}, {}}));
}

} // namespace
