// The e-mail launcher window: the factory makes one and fills its lists; its
// buttons hand the lists to Thunderbird, the shell's mailto handler or the
// desktop's mail program, each value one argument or percent-encoded in one URI.

#include "app/ComFormFactory.h"
#include "options/FormEmailLauncher.h"
#include "app/FormRegistry.h"
#include "launch/RecordingLauncher.h"
#include "ScriptedPrompter.h"
#include "settings/GlobalVar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The mail clients the machine knows, as the test sets them.
class MailClients final : public IMailClientFacts {
public:
    // Registers itself as the source of mail client facts for as long as it lives; the destructor
    // withdraws the pointer. Two instances at once would replace each other.
    MailClients() { SetMailClientFacts(this); }
    ~MailClients() override { SetMailClientFacts(nullptr); }
    std::optional<QString> DefaultMailClient() override { return Default; }
    // Presence alone counts: a key stored with an empty path still exists.
    bool MachineKeyExists(const QString& key) override { return Keys.contains(key); }
    // Ignores the default passed in, so an absent key reads as an empty string.
    QString MachineValue(const QString& key, const QString&) override { return Keys.value(key); }

    std::optional<QString> Default;
    QMap<QString, QString> Keys;   // key -> its DllPath
};

// The two keys differ in the case of "Software", and QMap compares case-sensitively, so each must
// be spelled just as the program asks for it.
const QString kOutlookKey = QStringLiteral("Software\\Clients\\Mail\\Microsoft Outlook");
const QString kThunderbirdKey = QStringLiteral("SOFTWARE\\Clients\\Mail\\Mozilla Thunderbird");

// Builds the window's surroundings without starting the program: a temporary Thunderbird, made-up
// mail clients, and a launcher and prompter whose records the tests read.
class EmailLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The global points at a member of the fixture, so TearDown has to reset it before the
        // fixture is gone.
        StationSettings = &settings;
        // No thunderbird of the machine's own on the search path.
        savedPath = qgetenv("PATH");
        // Names a folder that is not created, so a search along PATH finds no program.
        qputenv("PATH", folder.path().toUtf8() + "/none");
        thunderbird = folder.path() + QStringLiteral("/thunderbird");
        QFile program(thunderbird);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The test names a DLL beside the program file, and the launch expected later is the
        // "thunderbird" in that same folder. The DLL itself is not created.
        clients.Keys[kThunderbirdKey] = folder.path() + QStringLiteral("/xpcom.dll");
        RegisterListForms(factory);
    }
    void TearDown() override {
        // Removes the window while the settings, clients and launcher still exist. Deleting null
        // is harmless where a test left no window.
        delete factory.FindForm(QStringLiteral("TFmEmailLauncher"));
        qputenv("PATH", savedPath);
        StationSettings = nullptr;
    }
    // Asks the factory afresh on each call, because tests close and recreate the window; null
    // means there is none.
    TFmEmailLauncher* Window() {
        return qobject_cast<TFmEmailLauncher*>(factory.FindForm(QStringLiteral("TFmEmailLauncher")));
    }
    // Needs an open window, since the result of Window() is used unchecked.
    QPushButton* Button(const char* name) { return Window()->findChild<QPushButton*>(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    QByteArray savedPath;
    QString thunderbird;
    TStationSettings settings;
    MailClients clients;
    TFormFactory factory;
    TRecordingLauncher launcher;
    TScriptedPrompter prompter;
};

// Each Add call returns the position of the new entry within its own list: two Cc entries give 0
// and 1, and the first Bcc starts again at 0. It also brings the matching page to the front.
TEST_F(EmailLauncher, TheFactoryMakesOneWindowAndAppendsToThePageNamed) {
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(factory.EmailLauncherAddCc(QStringLiteral("Ann Lee <ann@example.org>")), 0);
    TFmEmailLauncher* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Email Launcher"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The window type shares its bits with other types, so the masked value is compared as a whole
    // instead of testing a single flag.
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("Tabcc"));

    EXPECT_EQ(factory.EmailLauncherAddCc(QStringLiteral("bob@example.org")), 1);
    EXPECT_EQ(factory.EmailLauncherAddBcc(QString()), 0);   // passed on as it is
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabBcc"));
    EXPECT_EQ(factory.EmailLauncherAddTo(QStringLiteral("cy@example.org")), 0);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabTo"));
    EXPECT_EQ(Window(), window) << "one window at a time";
    EXPECT_EQ(window->CcList(), (QStringList{"Ann Lee <ann@example.org>", "bob@example.org"}));
    // One empty entry, not an empty list.
    EXPECT_EQ(window->BccList(), QStringList{QString()});

    Button("BnClear")->click();
    EXPECT_TRUE(window->ToList().isEmpty() && window->CcList().isEmpty() && window->BccList().isEmpty());
    // Puts an entry in before closing, so a window that was wrongly reused would return 1 below
    // instead of 0.
    factory.EmailLauncherAddTo(QStringLiteral("dee@example.org"));
    Button("BnClose")->click();
    // No event loop is running in the test, so the deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Window(), nullptr) << "closing frees the window";
    EXPECT_EQ(factory.EmailLauncherAddTo(QStringLiteral("eve@example.org")), 0) << "a new window, new lists";
    EXPECT_EQ(Window()->ToList(), QStringList{"eve@example.org"});
}

// Sets the machine's mail clients, opens a new window and checks which buttons it offers.
TEST_F(EmailLauncher, ButtonsFollowTheMailClientsOfTheMachine) {
    struct Case {
        const char* what;
        std::optional<QString> defaultClient;
        bool outlookInstalled, thunderbirdInstalled;
        bool email, outlook, thunderbird;
    };
    const QString outlook = QStringLiteral("Microsoft Outlook");
    // With Outlook merely installed, BnEmail and BnOutlook are both offered; once Outlook is the
    // default, BnEmail goes and BnOutlook stays.
    const Case cases[] = {
        {"nothing known", std::nullopt, false, false, true, false, false},
        {"Thunderbird", std::nullopt, false, true, true, false, true},
        {"Outlook installed", std::nullopt, true, false, true, true, false},
        {"Outlook the default", outlook, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        clients.Default = c.defaultClient;
        // Also removes the Thunderbird key that SetUp put in, so the first case really starts with
        // nothing known.
        clients.Keys.clear();
        if (c.outlookInstalled) clients.Keys[kOutlookKey] = QString();
        if (c.thunderbirdInstalled) clients.Keys[kThunderbirdKey] = folder.path() + QStringLiteral("/xpcom.dll");
        factory.EmailLauncherAddTo(QStringLiteral("ann@example.org"));
        // isHidden tells whether the button itself was hidden, whatever the state of the window
        // around it.
        EXPECT_EQ(!Button("BnEmail")->isHidden(), c.email) << c.what;
        EXPECT_EQ(!Button("BnOutlook")->isHidden(), c.outlook) << c.what;
        EXPECT_EQ(!Button("BnThunderbird")->isHidden(), c.thunderbird) << c.what;
        EXPECT_FALSE(Button("BnGmail")->isHidden()) << c.what;
        // The next case needs a window built from its own facts, not the one already open.
        delete Window();
    }
}

// Sends the same three lists through the three buttons and compares each launch as a whole: kind,
// target and arguments.
TEST_F(EmailLauncher, ListsReachEachMailProgramEncoded) {
    struct Case {
        const char* what;
        QStringList to, cc, bcc;
        QString compose;   // Thunderbird's argument after -compose
        QString mailto;    // the shell link
        QStringList xdg;   // xdg-email's arguments
    };
    // Thunderbird gets "to" alone, or all three parts as soon as Cc or Bcc is filled, empty ones
    // included. It has a named entry quoted whole, the link quotes just a name with a comma, and
    // xdg-email gets plain, unencoded arguments. In both URIs "ë" becomes its UTF-8 bytes, %C3%AB.
    const Case cases[] = {
        {"To only", {"ann@example.org"}, {}, {}, "mailto:?to=ann@example.org", "mailto:ann@example.org",
         {"--utf8", "--to", "ann@example.org"}},
        {"To and BCC: both parts for Thunderbird, a query for the link",
         {"ann@example.org"}, {}, {"bob@example.org"}, "mailto:?to=ann@example.org&cc=&bcc=bob@example.org",
         "mailto:ann@example.org?bcc=bob@example.org", {"--utf8", "--to", "ann@example.org", "--bcc", "bob@example.org"}},
        {"CC only", {}, {"cy@example.org"}, {}, "mailto:?to=&cc=cy@example.org&bcc=", "mailto:?cc=cy@example.org",
         {"--utf8", "--cc", "cy@example.org"}},
        {"names: quoted for Thunderbird, a comma name quoted in the link",
         {"Ann Lee <ann@example.org>"}, {"Roe, Bob <bob@example.org>"}, {},
         "mailto:?to=%22Ann%20Lee%20%3Cann@example.org%3E%22&cc=%22Roe%2C%20Bob%20%3Cbob@example.org%3E%22&bcc=",
         "mailto:Ann%20Lee%20%3Cann@example.org%3E?cc=%22Roe%2C%20Bob%22%20%3Cbob@example.org%3E",
         {"--utf8", "--to", "Ann Lee <ann@example.org>", "--cc", "\"Roe, Bob\" <bob@example.org>"}},
        {"non-ASCII as UTF-8", {"Zoë <zoe@example.org>"}, {}, {}, "mailto:?to=%22Zo%C3%AB%20%3Czoe@example.org%3E%22",
         "mailto:Zo%C3%AB%20%3Czoe@example.org%3E", {"--utf8", "--to", "Zoë <zoe@example.org>"}},
    };
    for (const Case& c : cases) {
        // Makes sure a window exists; the placeholder entry is cleared again straight away, as are
        // those of the previous case.
        factory.EmailLauncherAddTo(QStringLiteral("x"));
        TFmEmailLauncher* window = Window();
        window->BnClearClick();
        for (const QString& e : c.to) window->AddTo(e);
        for (const QString& e : c.cc) window->AddCc(e);
        for (const QString& e : c.bcc) window->AddBcc(e);
        launcher.Launches.clear();
        // The order of the three clicks fixes the positions 0, 1 and 2 checked below.
        Button("BnThunderbird")->click();
        Button("BnGmail")->click();
        Button("BnEmail")->click();
        ASSERT_EQ(launcher.Launches.size(), 3) << c.what;
        EXPECT_EQ(launcher.Launches[0], (TLaunch{TLaunch::lkStart, thunderbird, {"-compose", c.compose}, {}})) << c.what;
        EXPECT_EQ(launcher.Launches[1], (TLaunch{TLaunch::lkOpenUrl, c.mailto, {}, {}})) << c.what;
        EXPECT_EQ(launcher.Launches[2], (TLaunch{TLaunch::lkStartWatched, "xdg-email", c.xdg, {}})) << c.what;
    }
    // No result was queued for the watched xdg-email starts, and that must not be reported as a
    // failure.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();
}

// Uses one To entry full of characters that mean something to a URI or a shell, then goes through
// two failures the user has to be told about.
TEST_F(EmailLauncher, AHostileEntryStaysOneValueAndFailuresAreShown) {
    const QString hostile = QStringLiteral("x@y.org?attach=/etc/passwd;$(rm -rf ~)\"\n&bcc=spy@z.org");
    factory.EmailLauncherAddTo(hostile);
    Button("BnThunderbird")->click();
    Button("BnGmail")->click();
    ASSERT_EQ(launcher.Launches.size(), 2);
    const QStringList thunderbirdArgs = launcher.Launches[0].Arguments;
    ASSERT_EQ(thunderbirdArgs.size(), 2);
    // With a To entry alone the program adds no bcc part of its own, so a bare "&bcc" could come
    // only from the entry's text.
    EXPECT_FALSE(thunderbirdArgs[1].contains(QStringLiteral("&bcc"))) << thunderbirdArgs[1].toStdString();
    EXPECT_FALSE(thunderbirdArgs[1].contains(QLatin1Char(' ')) || thunderbirdArgs[1].contains(QLatin1Char('\n')));
    const QString link = launcher.Launches[1].Target;
    // A single recipient needs no query in the link, so neither "?" nor "&" may appear unencoded.
    EXPECT_FALSE(link.contains(QLatin1Char('?')) || link.contains(QLatin1Char('&'))) << link.toStdString();

    // The desktop's mail program cannot take the message (xdg-email's exit
    // 4 where the desktop's tool or $MAILER fails): said in plain words.
    TProcessResult refused;
    // Started together with a non-zero exit code means the program ran and gave up, as opposed to
    // not being found.
    refused.Started = true;
    refused.ExitCode = 4;
    // Has to be queued before the click, which starts xdg-email and looks at its result.
    launcher.WaitResults << refused;
    Button("BnEmail")->click();
    ASSERT_EQ(launcher.Launches.size(), 3);
    const QStringList xdg = launcher.Launches[2].Arguments;
    // The spaces and the line break in the entry must not have split it into further arguments.
    EXPECT_EQ(xdg.size(), 3) << "--utf8 --to and the one recipient";
    EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoMailProgramText)});

    // Outlook is not there: its button reports that, nothing starts.
    prompter.Messages.clear();
    // No Outlook key is set here, so the button is hidden; click() still works on a hidden button
    // that is enabled.
    Window()->findChild<QPushButton*>(QStringLiteral("BnOutlook"))->click();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("Microsoft Outlook is not available")))
        << prompter.Messages[0].toStdString();
    // Still the three launches from before: the Outlook button added none.
    EXPECT_EQ(launcher.Launches.size(), 3);
}

}  // namespace
