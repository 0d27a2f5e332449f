#include "launch/Launcher.h"
#include "launch/RecordingLauncher.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
