/*
 * Checks three steps the program takes with its arguments: reading switches into a TCommandLine,
 * wiping passwords from the process's argument memory, and entering a working folder. The first
 * two run a table of cases through one loop, so a new case is a new row. The wiping test also
 * feeds the kept copy to ReadCommandLine, to show that the password survives for the program. The
 * folder tests use real temporary folders and change the working directory of the whole test
 * process, which their fixture puts back.
 */
#include "app/CommandLine.h"

#include "ScriptedPrompter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <vector>
#include <gtest/gtest.h>

namespace {

std::optional<QString> S(const char* text) { return QString::fromUtf8(text); }

// The defaults describe a start without switches, so a row names only the fields its switches
// change and thereby also checks that the others stay untouched.
struct TExpected {
    std::optional<QString> Language, Database, HostName, User, Password, Protocol, CallerName;
    bool AdminPassword = false;
    QStringList ChangeDirs;
    bool CreateAddressBook = false, UpdateDbWithXml = false;
    TStartMode StartMode = TStartMode::smStandalone;
};

TEST(CommandLine, SwitchTable) {
    struct Case {
        QStringList args;
        TExpected expected;
    };
    // changedb alone sets five fields: the path, user sysdba, the AdminPassword flag, an empty
    // host and the protocol.
    const auto changedb = [](std::optional<QString> db) {
        TExpected e;
        e.Database = db;
        e.User = S("sysdba");
        e.AdminPassword = true;
        e.HostName = QString();
        e.Protocol = S("firebird-2.1");
        return e;
    };
    // Order counts: a changepwd after changedb sets Password and turns AdminPassword off.
    TExpected dbThenPwd = changedb(S("/b/c.fdb"));
    dbThenPwd.Password = S("secret");
    dbThenPwd.AdminPassword = false;
    // The other way round changedb resets what came before, so secret is gone and the result
    // equals a plain changedb; in the next line's case bob gives way to sysdba likewise.
    TExpected pwdThenDb = changedb(S("/b/c.fdb"));
    TExpected userThenDb = changedb(S("x.fdb"));
    TExpected dbThenUserSvr = changedb(S("x.fdb"));
    dbThenUserSvr.User = S("ann");
    dbThenUserSvr.HostName = S("db.example");

    // Arguments are read left to right, and a switch takes the next one as its value, whatever it
    // says. In changeuser changepwd pw the user becomes "changepwd", and pw is left over as a
    // stray word and ignored, so Password stays absent.
    const Case cases[] = {
        {{}, {}},
        {{"setlang", "de"}, {.Language = S("de")}},
        {{"changedb", "/b/c.fdb"}, changedb(S("/b/c.fdb"))},
        {{"changedb", "/b/c.fdb", "changepwd", "secret"}, dbThenPwd},
        {{"changepwd", "secret", "changedb", "/b/c.fdb"}, pwdThenDb},
        {{"changeuser", "bob", "changedb", "x.fdb"}, userThenDb},
        {{"changedb", "x.fdb", "changeuser", "ann", "changesvr", "db.example"}, dbThenUserSvr},
        {{"changesvr", "LocalHost"}, {.HostName = QString(), .Protocol = S("firebird-2.1")}},
        {{"changesvr", "localhost2"}, {.HostName = S("localhost2"), .Protocol = S("firebird-2.1")}},
        {{"setcaller", "Zoë's tool"}, {.CallerName = S("Zoë's tool")}},
        {{"changedir", "/a", "changedir", "/b"}, {.ChangeDirs = {"/a", "/b"}}},
        {{"createaddressbook", "updatedbwithxml"}, {.CreateAddressBook = true, .UpdateDbWithXml = true}},
        // A value that reads like a switch stays a value.
        {{"setcaller", "updatedbwithxml"}, {.CallerName = S("updatedbwithxml")}},
        {{"changedir", "createaddressbook", "setlang", "fr"}, {.Language = S("fr"), .ChangeDirs = {"createaddressbook"}}},
        {{"changeuser", "changepwd", "pw"}, {.User = S("changepwd")}},
        // A missing value at the end is an empty value.
        {{"setlang"}, {.Language = QString()}},
        {{"createaddressbook", "changedir"}, {.ChangeDirs = {""}, .CreateAddressBook = true}},
        {{"changedb"}, changedb(QString())},
        // The program's switches are exact words: no other case, no prefix.
        {{"SetLang", "de", "-setlang", "fr", "/changedb", "x", "CREATEADDRESSBOOK"}, {}},
        {{"stray", "setlang", "it", "other"}, {.Language = S("it")}},
        // The automation layer's words need "-" or "/" and ignore case.
        {{"-Automation", "setlang", "nl"}, {.Language = S("nl"), .StartMode = TStartMode::smAutomation}},
        {{"/REGSERVER"}, {.StartMode = TStartMode::smRegServer}},
        {{"-unregserver"}, {.StartMode = TStartMode::smUnregServer}},
        {{"automation"}, {}},
    };
    for (const Case& c : cases) {
        const std::string label = c.args.join(' ').toStdString();
        const TCommandLine cmd = ParseCommandLine(c.args);
        const TExpected& e = c.expected;
        // Comparing optionals keeps absent and empty apart: setlang without a value must give an
        // empty text, while no setlang must give none.
        EXPECT_EQ(cmd.Language, e.Language) << label;
        EXPECT_EQ(cmd.Database, e.Database) << label;
        EXPECT_EQ(cmd.HostName, e.HostName) << label;
        EXPECT_EQ(cmd.User, e.User) << label;
        EXPECT_EQ(cmd.Password, e.Password) << label;
        EXPECT_EQ(cmd.AdminPassword, e.AdminPassword) << label;
        EXPECT_EQ(cmd.Protocol, e.Protocol) << label;
        EXPECT_EQ(cmd.CallerName, e.CallerName) << label;
        EXPECT_EQ(cmd.ChangeDirs, e.ChangeDirs) << label;
        EXPECT_EQ(cmd.CreateAddressBookFlag, e.CreateAddressBook) << label;
        EXPECT_EQ(cmd.UpdateDbWithXmlFlag, e.UpdateDbWithXml) << label;
        EXPECT_EQ(cmd.StartMode, e.StartMode) << label;
    }
}

// The arguments as the kernel lays them out: one block of texts, each ended
// by a zero byte, that /proc/PID/cmdline and ps read.
struct TArgumentBlock {
    explicit TArgumentBlock(const QStringList& arguments) {
        for (const QString& argument : QStringList{QStringLiteral("VelmoraV6")} + arguments)
            Bytes += argument.toLocal8Bit() + '\0';
        // Pointers are taken only after Bytes is complete, since appending can move its memory.
        // Each step passes one text and its zero byte: "VelmoraV6" has 9 bytes, so argument 1
        // starts at offset 10. An empty argument still gets its pointer.
        for (qsizetype at = 0; at < Bytes.size(); at += qsizetype(std::strlen(Bytes.constData() + at)) + 1)
            Argv.push_back(Bytes.data() + at);
        Argc = int(Argv.size());
        Argv.push_back(nullptr);
    }
    QByteArray Bytes;
    std::vector<char*> Argv;
    int Argc = 0;
};

// changepwd's value leaves the process's own argument memory at once, and
// the program still reads it whole; nothing else of the arguments changes.
TEST(CommandLine, AChangepwdValueIsBlankedInTheProcessArguments) {
    struct Case {
        const char* what;
        TEditionSwitches edition;
        QStringList args;
        QList<int> blanked;   // argument positions (the program name is 0)
        std::optional<QString> password;
    };
    // In the first row changedir is argument 1 and the password argument 4, so 4 is blanked. In
    // setcaller changepwd kept, changepwd is the caller's name, so kept is no password and stays
    // as it was.
    const Case cases[] = {
        {"one password", TEditionSwitches::Current, {"changedir", "/b", "changepwd", "Pw 1 é"}, {4}, S("Pw 1 é")},
        {"the legacy edition", TEditionSwitches::Legacy, {"changedb", "x.fdb", "changepwd", "s3cret"}, {4}, S("s3cret")},
        {"given twice, both go", TEditionSwitches::Current, {"changepwd", "first", "changepwd", "second"}, {2, 4},
         S("second")},
        {"the value of another switch", TEditionSwitches::Current, {"setcaller", "changepwd", "kept"}, {}, {}},
        {"changepwd last, without a value", TEditionSwitches::Current, {"changedir", "/b", "changepwd"}, {},
         S("")},
        {"a password that reads like a switch", TEditionSwitches::Current, {"changepwd", "changedir", "/b"}, {2},
         S("changedir")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TArgumentBlock block(c.args);
        // A copy of its own: the block is written through raw pointers.
        const QByteArray before(block.Bytes.constData(), block.Bytes.size());
        const std::vector<char*> pointers = block.Argv;
        TPrivateArguments arguments(block.Argc, block.Argv.data(), c.edition);

        // The block: the values are zero bytes, everything else as it was.
        for (int i = 0; i < block.Argc; ++i) {
            const qsizetype at = pointers[i] - block.Bytes.data();
            // The length has to come from the earlier copy: strlen on a blanked value would give
            // 0, and the comparison would pass on nothing.
            const qsizetype length = qsizetype(std::strlen(before.constData() + at));
            const QByteArray now = block.Bytes.mid(at, length);
            if (c.blanked.contains(i)) EXPECT_EQ(now, QByteArray(length, '\0')) << i;
            else EXPECT_EQ(now, before.mid(at, length)) << i;
        }
        // The program's own vector holds every argument whole.
        ASSERT_EQ(arguments.Argc(), block.Argc);
        QStringList read;
        // Starts at 1, since c.args does not hold the program name; fromLocal8Bit undoes the
        // encoding the block was built with.
        for (int i = 1; i < arguments.Argc(); ++i) read << QString::fromLocal8Bit(arguments.Argv()[i]);
        EXPECT_EQ(arguments.Argv()[arguments.Argc()], nullptr);
        EXPECT_EQ(read, c.args);
        EXPECT_EQ(ReadCommandLine(read, c.edition).Password, c.password);
    }
}

// The working directory belongs to the whole process. TearDown restores it before the temporary
// folders are removed with the fixture, so no later test starts in a deleted folder.
class ChangeDir : public ::testing::Test {
protected:
    void SetUp() override { saved = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(saved); }
    QString saved;
    QTemporaryDir program;
    QTemporaryDir target;
    TScriptedPrompter prompter;
};

TEST_F(ChangeDir, AFolderWithoutMainIniGetsTheInitialData) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), program.path() + QStringLiteral("/default.fdb")));
    const auto dir = ChangeWorkingDirectory(target.path(), program.path());
    ASSERT_TRUE(dir);
    // The canonical path is compared because a temporary folder may be reached through a symbolic
    // link; the returned path ends in a slash, QDir::currentPath does not.
    EXPECT_EQ(*dir, QFileInfo(target.path()).canonicalFilePath() + u'/');
    EXPECT_EQ(QDir::currentPath(), QFileInfo(target.path()).canonicalFilePath());
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/main.ini")));
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/data/default.fdb")));
}

TEST_F(ChangeDir, TheProgramFolderAndAFolderWithMainIniGetNothing) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), program.path() + QStringLiteral("/default.fdb")));
    ASSERT_TRUE(ChangeWorkingDirectory(program.path(), program.path()));
    EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/main.ini")));

    // An empty main.ini is enough: its presence counts, not its content.
    QFile ini(target.path() + QStringLiteral("/main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    ASSERT_TRUE(ChangeWorkingDirectory(target.path(), program.path()));
    EXPECT_FALSE(QFile::exists(target.path() + QStringLiteral("/data")));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(ChangeDir, AFolderThatCannotBeEnteredChangesNothing) {
    const QString before = QDir::currentPath();
    // A missing folder and an empty path are both refused, and the working directory must be the
    // same as before.
    EXPECT_FALSE(ChangeWorkingDirectory(target.path() + QStringLiteral("/missing"), program.path()));
    EXPECT_FALSE(ChangeWorkingDirectory(QString(), program.path()));
    EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace
