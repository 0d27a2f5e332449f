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

// Calls and chats open as every link opens: the call tries skype:, then
// callto: where nothing opens skype: links; the chat needs skype: itself.
// Where nothing takes the link the current edition's agent says nothing.
TEST(SkypeAgent, ACallTriesSkypeThenCalltoAndAChatSkypeAlone) {
    struct Case {
        const char* what;
        QList<bool> opens;   // whether a program takes each link, in order
        bool called;
        QStringList urls;
    };
    const Case cases[] = {
        {"skype", {true}, true, {"skype:0049171?call"}},
        {"callto only", {false, true}, true, {"skype:0049171?call", "callto:0049171"}},
        {"none", {false, false}, false, {"skype:0049171?call", "callto:0049171"}},
    };
    for (const Case& c : cases) {
        TRecordingLauncher launcher;
        TScriptedPrompter prompter;
        for (bool opens : c.opens) launcher.OpenAnswers.enqueue(opens);
        EXPECT_EQ(SkypeAgent().PlaceCall("0049171"), c.called) << c.what;
        EXPECT_EQ(launcher.OpenedUrls(), c.urls) << c.what;
        EXPECT_EQ(launcher.Launches.size(), c.urls.size()) << c.what << ": nothing but the links";
        EXPECT_TRUE(prompter.Messages.isEmpty()) << c.what;
    }

    TRecordingLauncher launcher;
    TScriptedPrompter prompter;
    EXPECT_TRUE(SkypeAgent().OpenChat("echo123"));
    launcher.OpenAnswers.enqueue(false);
    EXPECT_FALSE(SkypeAgent().OpenChat("echo123"));   // a chat needs Skype itself
    EXPECT_FALSE(SkypeAgent().PlaceCall(""));
    EXPECT_FALSE(SkypeAgent().OpenChat(""));
    EXPECT_EQ(launcher.OpenedUrls(), (QStringList{"skype:echo123?chat", "skype:echo123?chat"}));
    EXPECT_EQ(launcher.Launches.size(), 2);   // empty targets open nothing
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

}  // namespace

namespace {

// The legacy edition's agent: the same links, but a missing client is said
// in a box once nothing took them, and a target with a line break is refused
// before anything is started.
TEST(SkypeAgent, ReportingAgentSaysAMissingClientAndRefusesALineBreak) {
    TSkypeAgent agent;
    agent.SetReportFailures(true);
    struct Case {
        const char* what;
        std::function<bool()> command;
        QList<bool> opens;   // whether a program takes each link, in order
        const char* error;   // raised; nullptr: none
        const char* said;    // the box shown; nullptr: none
        QStringList urls;
    };
    const char* const missing = "The legacy Skype desktop agent is not available on this system.\n\nCalls and chats "
                                "go through skype: links here, and no program on this system opens them.";
    const Case cases[] = {
        {"call", [&] { return agent.PlaceCall("echo123"); }, {true}, nullptr, nullptr, {"skype:echo123?call"}},
        {"chat", [&] { return agent.OpenChat("Zoë O'Neil"); }, {true}, nullptr, nullptr,
         {"skype:Zo%C3%AB%20O%27Neil?chat"}},
        {"call through callto:", [&] { return agent.PlaceCall("echo123"); }, {false, true}, nullptr, nullptr,
         {"skype:echo123?call", "callto:echo123"}},
        {"call without a client", [&] { return agent.PlaceCall("echo123"); }, {false, false}, nullptr, missing,
         {"skype:echo123?call", "callto:echo123"}},
        {"chat without a client", [&] { return agent.OpenChat("echo123"); }, {false}, nullptr, missing,
         {"skype:echo123?chat"}},
        {"line feed", [&] { return agent.PlaceCall("echo123\nrm"); }, {}, "\"echo123 rm\" is no Skype name", nullptr, {}},
        {"carriage return", [&] { return agent.OpenChat("a\rb"); }, {}, "\"a b\" is no Skype name", nullptr, {}},
        {"NUL", [&] { return agent.PlaceCall(QString("a") + QChar(0) + "b"); }, {}, "\"a b\" is no Skype name",
         nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingLauncher launcher;
        TScriptedPrompter prompter;
        for (bool opens : c.opens) launcher.OpenAnswers.enqueue(opens);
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
        EXPECT_EQ(launcher.Launches.size(), c.urls.size()) << "only the links were opened";
        EXPECT_EQ(prompter.Messages, c.said ? QStringList{QString::fromUtf8(c.said)} : QStringList());
        EXPECT_EQ(launcher.OpenedUrls(), c.urls);
    }
}

}  // namespace
