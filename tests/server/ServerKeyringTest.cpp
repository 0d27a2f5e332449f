// The keyring road with the desktop's own Secret Service, not a stand-in:
// gnome-keyring-daemon, started unlocked on the tests' session bus by
// tools/test.sh, which names that bus in VELMORA_TEST_SECRET_SERVICE (the
// test programs have buses of their own, where none runs, so this test goes
// to that one). A server book asks its password once; the entry lands where
// another Secret Service client (secret-tool) finds it, under the keychain
// library's schema with the program's service name and the login as its
// user; the next start asks nothing. A change of the keychain library, of
// its schema or of the service's name shows here.
#include "ServerStartupFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

class ServerKeyring : public ServerStartup {
protected:
    void SetUp() override {
        ServerStartup::SetUp();
        if (IsSkipped()) return;
        const QByteArray serviceBus = qgetenv("VELMORA_TEST_SECRET_SERVICE");
        const QByteArray failed = qgetenv("VELMORA_TEST_SECRET_SERVICE_FAILED");
        if (serviceBus.isEmpty() && !failed.isEmpty()) FAIL() << failed.toStdString();
        if (serviceBus.isEmpty())
            GTEST_SKIP() << "no Secret Service of the run's own (tools/test.sh starts gnome-keyring-daemon on the "
                            "tests' session bus and names the bus in VELMORA_TEST_SECRET_SERVICE)";
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            GTEST_SKIP() << "no secret-tool (package libsecret-tools)";
        // The keyring library and secret-tool reach the session bus by this name.
        savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", serviceBus);
        // The desktop keyring of the program, through the keychain library.
        SetKeyring(nullptr);
        key = KeyOfBook();
        SecretTool({QStringLiteral("clear"), QStringLiteral("server"), kService, QStringLiteral("user"), key});
    }
    void TearDown() override {
        if (!key.isEmpty()) {
            SecretTool({QStringLiteral("clear"), QStringLiteral("server"), kService, QStringLiteral("user"), key});
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
        }
        ServerStartup::TearDown();
    }
    // What secret-tool writes (the secret on standard output, the attributes on standard error).
    static QString SecretTool(const QStringList& arguments) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("secret-tool"), arguments);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000)) return QStringLiteral("(secret-tool did not end)");
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // The entries secret-tool finds for the login, each as its "name = value"
    // lines; a secret is shown as whether it is the login's password.
    QStringList EntryLines() const {
        QStringList lines = SecretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--unlock"),
                                        QStringLiteral("server"), kService, QStringLiteral("user"), key})
                                .split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            if (line.startsWith(QStringLiteral("secret = ")))
                line = line == QStringLiteral("secret = ") + login.Password ? QStringLiteral("secret = (the password)")
                                                                          : QStringLiteral("secret = (another one)");
        return lines;
    }

    const QString kService = QStringLiteral("Velmora");
    QString key;
    QByteArray savedBus;
};

TEST_F(ServerKeyring, ThePasswordIsAskedOnceAndKeptInTheSecretService) {
    EXPECT_TRUE(EntryLines().isEmpty()) << Text(EntryLines());
    prompter.Inputs << login.Password;
    ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
    EXPECT_EQ(connectedTo, serverBook->Path());
    EXPECT_EQ(prompter.Captions, QStringList{QStringLiteral("Login password to the database")});
    EXPECT_TRUE(prompter.Messages.isEmpty()) << Text(prompter.Messages);

    // One entry, as the keychain library writes it, holding the password.
    const QStringList lines = EntryLines();
    EXPECT_EQ(lines.count(QStringLiteral("secret = (the password)")), 1) << Text(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("schema = org.qt.keychain"))) << Text(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("attribute.server = ") + kService)) << Text(lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("attribute.user = ") + key)) << Text(lines);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\[.*\\]$"))).size(), 1) << Text(lines);

    // The next start asks nothing, and no file of the user holds the password.
    ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
    EXPECT_EQ(connectedTo, serverBook->Path());
    EXPECT_TRUE(prompter.Captions.isEmpty()) << Text(prompter.Captions);
    EXPECT_TRUE(FilesHolding(login.Password).isEmpty()) << Text(FilesHolding(login.Password));
}

} // namespace
