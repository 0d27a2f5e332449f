#include "launch/SkypeAgent.h"
#include "launch/RecordingLauncher.h"
#include "base/Exceptions.h"
#include "ScriptedPrompter.h"

#include <functional>
#include <gtest/gtest.h>
#include <QVariant>

namespace {

TEST(SkypeAgent, CallTargetsFollowTheDigitsRule) {
    struct Case {
        QString value, prefix, target;
    };
    const Case cases[] = {
        {"", "00", ""},                            // nothing to call
        {"0171 234-567", "0049", "00490171234567"}, // a number: the prefix and its digits alone
        {"5", "", "5"},
        {"1 (800) FLOWERS", "+", "+1800"},
        {"+49 171 234567", "00", "+49 171 234567"}, // no digit first: a Skype name, unchanged
        {"echo123", "00", "echo123"},
        {"live:.cid.1a2b", "00", "live:.cid.1a2b"},
    };
    for (const Case& c : cases) EXPECT_EQ(SkypeCallTarget(c.value, c.prefix), c.target) << c.value.toStdString();
    EXPECT_EQ(DigitsOnly("a1b2\u0663c3"), "123");   // only "0" to "9"
    EXPECT_EQ(DigitsOnly(""), "");
}

TEST(SkypeAgent, UrisCarryTheTargetEncoded) {
    struct Case {
        QString target, call, callto, chat;
    };
    const Case cases[] = {
        {"echo123", "skype:echo123?call", "callto:echo123", "skype:echo123?chat"},
        {"+4930123", "skype:+4930123?call", "callto:+4930123", "skype:+4930123?chat"},
        {"live:.cid.1a2b", "skype:live:.cid.1a2b?call", "callto:live:.cid.1a2b", "skype:live:.cid.1a2b?chat"},
        {"x?chat&topic=y", "skype:x%3Fchat%26topic%3Dy?call", "callto:x%3Fchat%26topic%3Dy",
         "skype:x%3Fchat%26topic%3Dy?chat"},
        {"a b;$(id)\n", "skype:a%20b%3B%24%28id%29%0A?call", "callto:a%20b%3B%24%28id%29%0A",
         "skype:a%20b%3B%24%28id%29%0A?chat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TSkypeAgent::CallUri(c.target), c.call);
        EXPECT_EQ(TSkypeAgent::CalltoUri(c.target), c.callto);
        EXPECT_EQ(TSkypeAgent::ChatUri(c.target), c.chat);
    }
}

TProcessResult Handler(const char* desktopFile) { return {true, false, 0, desktopFile, {}}; }

TEST(SkypeAgent, OpensThroughTheHandlerThatExistsAndSaysFalseWithoutOne) {
    const QStringList skypeQuery = {"query", "default", "x-scheme-handler/skype"};
    const QStringList calltoQuery = {"query", "default", "x-scheme-handler/callto"};
    struct Case {
        const char* what;
        QList<TProcessResult> answers;   // skype handler, then callto handler
        bool called;
        QStringList urls;
    };
    const Case cases[] = {
        {"skype", {Handler("skypeforlinux.desktop\n")}, true, {"skype:0049171?call"}},
        {"callto only", {Handler(""), Handler("linphone.desktop\n")}, true, {"callto:0049171"}},
        {"none", {Handler(""), Handler("")}, false, {}},
        {"xdg-mime missing", {TProcessResult{}, TProcessResult{}}, false, {}},
    };
    for (const Case& c : cases) {
        TRecordingLauncher launcher;
        for (const TProcessResult& a : c.answers) launcher.WaitResults.enqueue(a);
        EXPECT_EQ(SkypeAgent().PlaceCall("0049171"), c.called) << c.what;
        EXPECT_EQ(launcher.OpenedUrls(), c.urls) << c.what;
        ASSERT_GE(launcher.Launches.size(), 1) << c.what;
        EXPECT_EQ(launcher.Launches[0], (TLaunch{TLaunch::lkStartAndWait, "xdg-mime", skypeQuery, {}})) << c.what;
        if (c.answers.size() == 2) {
            EXPECT_EQ(launcher.Launches[1], (TLaunch{TLaunch::lkStartAndWait, "xdg-mime", calltoQuery, {}})) << c.what;
        }
    }

    TRecordingLauncher launcher;
    launcher.WaitResults.enqueue(Handler("skypeforlinux.desktop"));
    EXPECT_TRUE(SkypeAgent().OpenChat("echo123"));
    launcher.WaitResults.enqueue(Handler(""));
    EXPECT_FALSE(SkypeAgent().OpenChat("echo123"));   // a chat needs Skype itself
    EXPECT_FALSE(SkypeAgent().PlaceCall(""));
    EXPECT_FALSE(SkypeAgent().OpenChat(""));
    EXPECT_EQ(launcher.OpenedUrls(), QStringList{"skype:echo123?chat"});
    EXPECT_EQ(launcher.Launches.size(), 3);   // two queries and one chat; empty targets ask nothing
}

}  // namespace

namespace {

// The legacy edition's agent: the same URIs, but a missing client is said
// in a box and a target with a line break is refused; then nothing is started.
TEST(SkypeAgent, ReportingAgentSaysAMissingClientAndRefusesALineBreak) {
    TSkypeAgent agent;
    agent.SetReportFailures(true);
    struct Case {
        const char* what;
        std::function<bool()> command;
        QList<TProcessResult> answers;
        const char* error;   // raised; nullptr: none
        const char* said;    // the box shown; nullptr: none
        QStringList urls;
    };
    const char* const missing = "The legacy Skype desktop agent is not available on this system.\n\nCalls and chats "
                                "go through skype: links here, and no program on this system opens them.";
    const Case cases[] = {
        {"call", [&] { return agent.PlaceCall("echo123"); }, {Handler("skypeforlinux.desktop")}, nullptr, nullptr,
         {"skype:echo123?call"}},
        {"chat", [&] { return agent.OpenChat("Zoë O'Neil"); }, {Handler("skypeforlinux.desktop")}, nullptr, nullptr,
         {"skype:Zo%C3%AB%20O%27Neil?chat"}},
        {"call without a client", [&] { return agent.PlaceCall("echo123"); }, {Handler(""), Handler("")}, nullptr,
         missing, {}},
        {"chat without a client", [&] { return agent.OpenChat("echo123"); }, {Handler("")}, nullptr, missing, {}},
        {"line feed", [&] { return agent.PlaceCall("echo123\nrm"); }, {}, "\"echo123 rm\" is no Skype name", nullptr, {}},
        {"carriage return", [&] { return agent.OpenChat("a\rb"); }, {}, "\"a b\" is no Skype name", nullptr, {}},
        {"NUL", [&] { return agent.PlaceCall(QString("a") + QChar(0) + "b"); }, {}, "\"a b\" is no Skype name",
         nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingLauncher launcher;
        TScriptedPrompter prompter;
        for (const TProcessResult& a : c.answers) launcher.WaitResults.enqueue(a);
        if (c.error) {
            try {
                c.command();
                ADD_FAILURE() << "no error";
            } catch (const EAppError& e) {
                EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.error))) << e.Message().toStdString();
            }
        } else {
            EXPECT_EQ(c.command(), c.said == nullptr);
        }
        EXPECT_EQ(launcher.Launches.size(), c.answers.size() + c.urls.size()) << "only the handler queries ran";
        EXPECT_EQ(prompter.Messages, c.said ? QStringList{QString::fromUtf8(c.said)} : QStringList());
        EXPECT_EQ(launcher.OpenedUrls(), c.urls);
    }
}

}  // namespace
