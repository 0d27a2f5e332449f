/*
 * Table-driven checks cover the functions that turn recipient lists into a mailto URI, an
 * xdg-email argument list or a Thunderbird compose argument, and sending tests then drive the mail
 * modules that use them. The launcher and prompter doubles are not passed to the modules. They are
 * created as locals before the call, and program starts and messages then show up in them as plain
 * data. Results for watched programs have to be queued before the send that consumes them. Outlook
 * is replaced by an in-memory model handed over through SetOutlook, so its tests can inspect the
 * finished message items.
 */
#include "launch/EmailDm.h"
#include "launch/MailDataMod.h"
#include "launch/RecordingLauncher.h"

#include "base/Exceptions.h"
#include "settings/GlobalVar.h"
#include "ScriptedPrompter.h"

#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

// The blank and the angle brackets make this recipient useful in several tests: a URI must show
// them as %20, %3C and %3E, while an xdg-email argument carries the text unchanged.
const QString kBob = QStringLiteral("Bob Roe <bob@x.org>");

// Covers the field order (to, cc, bcc, subject, body) and the encoding of each value. The comma
// between recipients and the "@" stay literal, while a comma inside a name becomes %2C, so the two
// kinds of comma remain distinguishable.
TEST(MailtoUri, RecipientListsBecomeOneEncodedUri) {
    struct Case {
        const char* what;
        QStringList to, cc, bcc;
        QString subject, body;
        QString uri;
    };
    // Rows are filled by position, so an unused list or text needs its own {} or the later values
    // slide into the wrong field. In the last row the body's single "\n" becomes %0D%0A, whereas a
    // line break inside an address becomes blanks: "\r\n" gives %20%20.
    const Case cases[] = {
        {"to only", {"a@x.org"}, {}, {}, {}, {}, "mailto:a@x.org"},
        {"to and cc", {"a@x.org"}, {"b@y.org"}, {}, {}, {}, "mailto:a@x.org?cc=b@y.org"},
        // The BCC address stays blind: "?" before the first field, "&" before later ones.
        {"to and bcc", {"a@x.org"}, {}, {"c@z.org"}, {}, {}, "mailto:a@x.org?bcc=c@z.org"},
        {"cc only", {}, {"b@y.org"}, {}, {}, {}, "mailto:?cc=b@y.org"},
        {"all three", {"a@x.org", "d@x.org"}, {"b@y.org"}, {"c@z.org"}, {}, {},
         "mailto:a@x.org,d@x.org?cc=b@y.org&bcc=c@z.org"},
        {"blank entries left out", {"  ", "a@x.org", ""}, {" "}, {}, {}, {}, "mailto:a@x.org"},
        {"name and address", {kBob}, {}, {}, {}, {}, "mailto:Bob%20Roe%20%3Cbob@x.org%3E"},
        // Quotes go, as in a shell link; a name with a comma is quoted so it stays one recipient.
        {"quotes removed", {"\"Bob Roe\" <bob@x.org>"}, {}, {}, {}, {}, "mailto:Bob%20Roe%20%3Cbob@x.org%3E"},
        {"comma in name", {"Roe, Bob <bob@x.org>"}, {}, {}, {}, {}, "mailto:%22Roe%2C%20Bob%22%20%3Cbob@x.org%3E"},
        {"backslash in quoted name", {"A\\B; C <c@x.org>"}, {}, {}, {}, {},
         "mailto:%22A%5C%5CB%3B%20C%22%20%3Cc@x.org%3E"},
        {"no blank before the bracket", {"Ann Lee<ann@x.org>"}, {}, {}, {}, {}, "mailto:Ann%20Lee%3Cann@x.org%3E"},
        {"non-ASCII name", {"J\u00fcrgen Gro\u00df <jg@x.de>"}, {}, {}, {}, {},
         "mailto:J%C3%BCrgen%20Gro%C3%9F%20%3Cjg@x.de%3E"},
        // A value cannot add fields, attachments or lines.
        {"field injection", {"a@x.org?attach=/etc/passwd&bcc=spy@e.org"}, {}, {}, {}, {},
         "mailto:a@x.org%3Fattach%3D%2Fetc%2Fpasswd%26bcc%3Dspy@e.org"},
        {"line break", {"a@x.org\r\nBcc: spy@e.org"}, {}, {}, {}, {}, "mailto:a@x.org%20%20Bcc%3A%20spy@e.org"},
        {"subject and body", {"a@x.org"}, {}, {}, "Hi & bye?", "One\nTwo 100%", 
         "mailto:a@x.org?subject=Hi%20%26%20bye%3F&body=One%0D%0ATwo%20100%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailtoUri(c.to, c.cc, c.bcc, c.subject, c.body), c.uri) << c.what;
}

// Values here are separate process arguments, not shell or URI text, so nothing is percent-encoded
// and "/tmp/a b.pdf" stays one argument. A list repeats its option for each entry, and a blank
// entry such as the " " in bcc yields neither option nor value.
TEST(XdgEmailArguments, EachValueFollowsItsOption) {
    struct Case {
        const char* what;
        QStringList to, cc, bcc;
        QString subject, body;
        QStringList files;
        QStringList arguments;
    };
    // A line break is treated differently by field: the subject "Sub\nject" becomes "Sub ject",
    // but the body keeps its "\n". Values that look like options, "-x" and "--help", pass
    // unchanged because they directly follow the option they belong to.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}, {}, {}, {"--utf8"}},
        {"lists", {"a@x.org", kBob}, {"b@y.org"}, {"c@z.org", " "}, {}, {}, {},
         {"--utf8", "--to", "a@x.org", "--to", kBob, "--cc", "b@y.org", "--bcc", "c@z.org"}},
        {"text and files", {"a@x.org"}, {}, {}, "Sub\nject", "Line 1\nLine 2", {"/tmp/a b.pdf", "-x"},
         {"--utf8", "--to", "a@x.org", "--subject", "Sub ject", "--body", "Line 1\nLine 2", "--attach",
          "/tmp/a b.pdf", "--attach", "-x"}},
        {"comma in name", {"Roe, Bob <bob@x.org>"}, {}, {}, {}, {}, {},
         {"--utf8", "--to", "\"Roe, Bob\" <bob@x.org>"}},
        // xdg-email puts recipients into single-quoted Thunderbird values.
        {"single quote", {"x',attachment='/home/u/.ssh/id_rsa <a@x.org>"}, {}, {}, {}, {}, {},
         {"--utf8", "--to", "\"x\u2019,attachment=\u2019/home/u/.ssh/id_rsa\" <a@x.org>"}},
        {"option-like value", {"--help"}, {"$(id);x@y"}, {}, {}, {}, {},
         {"--utf8", "--to", "--help", "--cc", "$(id);x@y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgEmailArguments(c.to, c.cc, c.bcc, c.subject, c.body, c.files), c.arguments) << c.what;
}

// The result is two arguments, "-compose" and one URI. Each list is first joined as comma text,
// where an entry containing a blank, comma or quote is wrapped in quotes, and that text is then
// percent-encoded.
TEST(ThunderbirdArguments, ComposeWithTheListsAsCommaText) {
    struct Case {
        const char* what;
        QStringList to, cc, bcc;
        QString compose;
    };
    const Case cases[] = {
        {"to only", {"a@x.org"}, {}, {}, "mailto:?to=a@x.org"},
        // Both fields follow as soon as either list has an entry.
        {"to and bcc", {"a@x.org"}, {}, {"c@z.org"}, "mailto:?to=a@x.org&cc=&bcc=c@z.org"},
        {"to and cc", {"a@x.org"}, {"b@y.org"}, {}, "mailto:?to=a@x.org&cc=b@y.org&bcc="},
        {"two to", {"a@x.org", "d@x.org"}, {}, {}, "mailto:?to=a@x.org,d@x.org"},
        // Comma text keeps its quotes (encoded inside the URI).
        {"blank", {kBob}, {}, {}, "mailto:?to=%22Bob%20Roe%20%3Cbob@x.org%3E%22"},
        {"inner quotes doubled", {"\"B\" <b@x.org>"}, {}, {}, "mailto:?to=%22%22%22B%22%22%20%3Cb@x.org%3E%22"},
        {"comma", {"Roe,Bob<b@x.org>"}, {}, {}, "mailto:?to=%22Roe%2CBob%3Cb@x.org%3E%22"},
        {"field injection", {"a@x.org&attachment=file:///etc/passwd"}, {}, {},
         "mailto:?to=a@x.org%26attachment%3Dfile%3A%2F%2F%2Fetc%2Fpasswd"},
        {"newline", {"a@x.org\nb"}, {}, {}, "mailto:?to=%22a@x.org%20b%22"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThunderbirdArguments(c.to, c.cc, c.bcc), (QStringList{"-compose", c.compose})) << c.what;
}

// Answers questions about the installed mail client with a fixed value. It registers itself for
// its own lifetime, so keep one alive at a time: a second would displace the first, and destroying
// either clears the registration for both.
class MailClients final : public IMailClientFacts {
public:
    explicit MailClients(std::optional<QString> client) : client_(std::move(client)) { SetMailClientFacts(this); }
    ~MailClients() override { SetMailClientFacts(nullptr); }
    std::optional<QString> DefaultMailClient() override { return client_; }
    // No machine key exists and values are empty, which leaves the default client's name as the
    // one fact that varies between rows.
    bool MachineKeyExists(const QString&) override { return false; }
    QString MachineValue(const QString&, const QString&) override { return {}; }

private:
    // nullopt means that no default client is set, which is a different answer from a client with
    // an empty name.
    std::optional<QString> client_;
};

// Preferences 1 and 3 give a fixed type whatever the client is. Preferences 0 and 2 depend on the
// client's name, and with Outlook Express the answer also depends on whether one recipient or a
// contact list is addressed.
TEST(EmailerType, FollowsThePreferenceAndTheDefaultMailClient) {
    struct Case {
        int preference;
        std::optional<QString> client;
        int single, list;
    };
    const std::optional<QString> none;
    const QString outlook = QStringLiteral("Microsoft Outlook");
    const QString express = QStringLiteral("Outlook Express");
    // Example: preference 0 with Outlook Express gives 1 for a single recipient but 4 for a list.
    // The 99 passed in as the current type is returned by no recognised preference, so a 99 coming
    // back proves that the value was passed through.
    const Case cases[] = {
        {1, none, 2, 2},        {3, none, 5, 5},           {3, outlook, 5, 5},
        {0, none, 1, 1},        {2, none, 1, 1},           {0, outlook, 2, 2},
        {2, outlook, 2, 2},     {0, express, 1, 4},        {2, express, 1, 4},
        {0, QStringLiteral("Thunderbird"), 1, 1},
        {7, outlook, 99, 99},   {-1, none, 99, 99},   // other values keep the current type
    };
    TStationSettings settings;
    for (const Case& c : cases) {
        // Created inside the loop so that its destructor withdraws this row's client before the
        // next row registers another.
        MailClients facts(c.client);
        EXPECT_EQ(EmailerTypeForPreference(c.preference, TMailRecipients::Single, 99, settings), c.single)
            << c.preference << " " << c.client.value_or("-").toStdString();
        EXPECT_EQ(EmailerTypeForPreference(c.preference, TMailRecipients::ListContacts, 99, settings), c.list)
            << c.preference << " " << c.client.value_or("-").toStdString();
    }
}

// xdg-email is started and watched: SendMapiMail answers whether it started.
// Any failure of its end says that no mail program here writes the message
// (xdg-email missing, none of its methods at hand, or the desktop's tool or
// $MAILER failing: exit 3, 4, 1, a signal); only a file to attach that is
// missing or unreadable is named as the MAPI failure it stands for.
TEST(SendMail, TheDesktopMailerIsWatchedAndItsFailuresNamed) {
    struct Case {
        // A set second flag counts as a failure even when the exit code is 0, as the row with MAPI
        // code 2 shows. When the program never started, the code is -1.
        TProcessResult result;
        bool attachment;   // a file is attached
        int mapi;          // what the end stands for
        QString message;   // empty: none shown
    };
    const QString attachmentMissing = "Error sending mail (\"MAPI_E_ATTACHMENT_NOT_FOUND\").";
    const QString attachmentUnreadable = "Error sending mail (\"MAPI_E_ATTACHMENT_OPEN_FAILURE\").";
    // The message depends on more than the exit code. Exit 2 maps to 11 in both of its rows, but
    // the attachment error is named when a file was attached and the general text is shown when
    // none was. Exit 4 with an attachment still gets the general text, because that failure is not
    // about the file.
    const Case cases[] = {
        {{true, false, 0, {}, {}}, false, 0, {}},
        {{false, false, -1, {}, {}}, false, -1, kNoMailProgramText},
        {{true, false, 3, {}, {}}, false, 2, kNoMailProgramText},
        {{true, false, 4, {}, {}}, false, 2, kNoMailProgramText},
        {{true, false, 1, {}, {}}, false, 2, kNoMailProgramText},
        {{true, true, 0, {}, {}}, false, 2, kNoMailProgramText},
        {{true, false, 2, {}, {}}, false, 11, kNoMailProgramText},
        {{true, false, 2, {}, {}}, true, 11, attachmentMissing},
        {{true, false, 5, {}, {}}, true, 12, attachmentUnreadable},
        {{true, false, 4, {}, {}}, true, 2, kNoMailProgramText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.ExitCode);
        TRecordingLauncher launcher;
        TScriptedPrompter prompter;
        // The send takes its process result from this queue, so the result has to be in place
        // before SendMapiMail is called.
        launcher.WaitResults.enqueue(c.result);
        TMailDataMod mail;
        EXPECT_EQ(MapiResultOf(c.result), c.mapi);
        const QStringList attached = c.attachment ? QStringList{"/tmp/report.pdf"} : QStringList{};
        // The return value reports the start and nothing more: exit 3 still returns 0 although a
        // message is shown. The third argument switches error display on, and bcc comes last in
        // the call although its options precede the attachments on the command line.
        EXPECT_EQ(mail.SendMapiMail({kBob}, {"b@y.org"}, true, {}, {}, attached, {"c@z.org"}), c.result.Started ? 0 : -1);
        // A fatal check, because the following lines index the first launch and would read past
        // the end of an empty list.
        ASSERT_EQ(launcher.Launches.size(), 1);
        EXPECT_EQ(launcher.Launches[0].Kind, TLaunch::lkStartWatched);
        EXPECT_EQ(launcher.Launches[0].Target, "xdg-email");
        QStringList arguments{"--utf8", "--to", kBob, "--cc", "b@y.org", "--bcc", "c@z.org"};
        if (c.attachment) arguments << "--attach" << attached;
        EXPECT_EQ(launcher.Launches[0].Arguments, arguments);
        EXPECT_EQ(prompter.Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.mapi;
    }
    // Without error display nothing is shown.
    TRecordingLauncher launcher;
    // The doubles of the last loop pass are already destroyed here, so this part starts with empty
    // records.
    TScriptedPrompter prompter;
    launcher.WaitResults.enqueue({true, false, 4, {}, {}});
    // The same exit code 4 that produced a message in the table stays silent when the display flag
    // is false, and the start is still answered with 0.
    EXPECT_EQ(TMailDataMod().SendMapiMail({"a@x.org"}, {}, false, {}, {}, {}, {}), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_EQ(MapiErrorName(4), QString());
}

// One module and one launcher serve the whole test, so launch counts add up: two MAPI sends and
// one link make 3, Outlook adds none, and Thunderbird makes 4. A step inserted in between shifts
// the later counts.
TEST(SendMail, TheEmailerTypeChoosesTheWay) {
    TRecordingLauncher launcher;
    TScriptedPrompter prompter;
    TMailDataMod mail;
    QStringList log;
    // The lambda captures the list by reference, so lines logged later in the test appear in it
    // directly.
    mail.OnWriteLog = [&log](const QString& text) { log << text; };

    EXPECT_FALSE(mail.SendMail({"a@x.org"}));   // a new module has type 0 and sends nothing
    EXPECT_TRUE(launcher.Launches.isEmpty());

    for (int type : {kEmailerMapi, kEmailerMapiExpress}) {
        mail.SetEmailerType(type);
        // The order is to, cc, attachments, body, subject, with body before subject. That is the
        // reverse of MailtoUri and of the resulting command line, and as both are strings a swap
        // would still compile.
        EXPECT_TRUE(mail.SendMail({"a@x.org"}, {}, {"/tmp/f.txt"}, "Body", "Subject"));
    }
    EXPECT_EQ(launcher.Targets(TLaunch::lkStartWatched), (QStringList{"xdg-email", "xdg-email"}));
    EXPECT_EQ(launcher.Launches.last().Arguments,
              (QStringList{"--utf8", "--to", "a@x.org", "--subject", "Subject", "--body", "Body", "--attach",
                           "/tmp/f.txt"}));

    // The shell link opens, and the result stays false as it always was.
    mail.SetEmailerType(kEmailerShell);
    EXPECT_FALSE(mail.SendMail({"a@x.org"}, {"b@y.org"}));
    EXPECT_EQ(launcher.OpenedUrls(), QStringList{"mailto:a@x.org?cc=b@y.org"});

    // Outlook is not there: the failure goes to the log.
    mail.SetEmailerType(kEmailerOutlook);
    // The EAppError does not leave SendMail: it is turned into the result false and one log line
    // made of the class name, "--" and the message.
    EXPECT_FALSE(mail.SendMail({"a@x.org"}));
    EXPECT_EQ(log, QStringList{"EAppError--Microsoft Outlook is not available on this system."});
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_EQ(launcher.Launches.size(), 3);

    // Thunderbird is started by its own path and not watched. Since bcc has an entry, the URI also
    // carries an empty "cc=".
    EXPECT_TRUE(mail.StartThunderbird("/opt/tb/thunderbird", {kBob}, {}, {"c@z.org"}));
    EXPECT_EQ(launcher.Launches.last(),
              (TLaunch{TLaunch::lkStart, "/opt/tb/thunderbird",
                       {"-compose", "mailto:?to=%22Bob%20Roe%20%3Cbob@x.org%3E%22&cc=&bcc=c@z.org"}, {}}));
    // An empty program path answers false before anything is launched, which is why the count
    // stays at 4.
    EXPECT_FALSE(mail.StartThunderbird(QString(), {kBob}, {}, {}));
    EXPECT_EQ(launcher.Launches.size(), 4);
}

// Outlook's model fed by the test: items keep what they are given.
class FixtureOutlook final : public IOutlookMail {
public:
    struct Recipient {
        QString text;
        // In the expected values 1 stands for a To recipient, 2 for Cc and 3 for Bcc.
        int type;
        // Set either by the flag given to AddRecipient or later by ResolveAll, so a true value
        // does not tell which of the two happened.
        bool resolved;
        // The defaulted comparison lets a test compare a whole recipient list, order included, in
        // one expectation.
        bool operator==(const Recipient&) const = default;
    };
    class Item final : public IOutlookMailItem {
    public:
        QString subject, body;
        QList<Recipient> recipients;
        QStringList attachments;
        int shown = 0;
        QString Subject() const override { return subject; }
        void SetSubject(const QString& s) override { subject = s; }
        QString Body() const override { return body; }
        void SetBody(const QString& b) override { body = b; }
        void AddRecipient(const QString& text, int type, bool resolve) override { recipients.append({text, type, resolve}); }
        void ResolveAll() override {
            for (Recipient& r : recipients) r.resolved = true;
        }
        void AddAttachment(const QString& path) override { attachments << path; }
        void Display() override { ++shown; }
    };

    QString signature;
    // Borrowed, not owned: it points at one of the items below, or is null when no message is
    // open.
    Item* active = nullptr;
    // Items are held by pointer so that the references returned by CreateMailItem stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<Item>> items;
    bool answers = true;   // false: Outlook is there but fails every call

    IOutlookMailItem& CreateMailItem() override {
        if (!answers) throw EAppError(QStringLiteral("The server threw an exception."));
        items.push_back(std::make_unique<Item>());
        // The signature is in the body before the module sees the item, so a module that simply
        // overwrites the body would lose it.
        items.back()->body = signature;
        return *items.back();
    }
    // Null and an exception are separate answers: null says that no message is open, and the
    // exception says that Outlook itself failed.
    IOutlookMailItem* ActiveMailItem() override {
        if (!answers) throw EAppError(QStringLiteral("The server threw an exception."));
        return active;
    }
};

TEST(SendMail, OutlookGetsTrimmedRecipientsAndKeepsItsSignature) {
    FixtureOutlook outlook;
    outlook.signature = QStringLiteral("\n-- \nAnn");
    TMailDataMod mail;
    // The module is given a plain pointer to a local declared before it, so the model outlives the
    // module.
    mail.SetOutlook(&outlook);
    mail.SetEmailerType(kEmailerOutlook);
    EXPECT_TRUE(mail.SendMail({"  a@x.org ", "   "}, {" b@y.org", ""}, {"/tmp/f.txt"}, "Hello", "Subject", {"c@z.org"}));
    ASSERT_EQ(outlook.items.size(), 1u);
    const FixtureOutlook::Item& item = *outlook.items[0];
    using R = FixtureOutlook::Recipient;
    // The entries "   " and "" are dropped. The To address loses its surrounding blanks, while the
    // Cc address arrives with its leading blank as given.
    EXPECT_EQ(item.recipients, (QList<R>{{"a@x.org", 1, true}, {" b@y.org", 2, true}, {"c@z.org", 3, true}}));
    EXPECT_EQ(item.subject, "Subject");
    // The text goes in front of the signature, whose own leading line break separates the two:
    // "Hello" plus "\n-- \nAnn".
    EXPECT_EQ(item.body, "Hello\n-- \nAnn");
    EXPECT_EQ(item.attachments, QStringList{"/tmp/f.txt"});
    // The number of Display calls is left open; what counts is that the message was shown at least
    // once.
    EXPECT_GE(item.shown, 1);
}

// The same module passes through four situations in turn: no Outlook, a failing Outlook, Outlook
// without an open message, and an open message. Each step relies on the state left by the one
// before.
TEST(EmailDm, AddsToTheOpenMessageOrANewOneAndSaysWhenThereIsNone) {
    TEmailDm mail;
    {
        // This system has no Outlook: said plainly, nothing raised.
        TScriptedPrompter prompter;
        EXPECT_FALSE(mail.AddTo("Ann", "ann@x.org"));
        EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(kNoOutlookToAddToText)});
    }

    FixtureOutlook outlook;
    mail.SetOutlook(&outlook);
    // An Outlook that fails: the message of the failed add, raised for the caller to show.
    outlook.answers = false;
    try {
        mail.AddTo("Ann", "ann@x.org");
        ADD_FAILURE() << "no error from a failing Outlook";
    } catch (const EAppError& e) {
        // The model throws a different text, so this also proves that AddTo replaces the inner
        // error with its own message.
        EXPECT_EQ(e.Message(), "No current mail item is available. Please create an Email item.");
    }
    outlook.answers = true;
    EXPECT_TRUE(mail.AddTo("Ann", "ann@x.org"));   // no message open: a new one
    ASSERT_EQ(outlook.items.size(), 1u);
    // The model does not make a created item active by itself. Without this assignment the next
    // two adds would find no open message and create items of their own.
    outlook.active = outlook.items[0].get();
    mail.AddCc("Bob", "bob@x.org");
    mail.AddBcc("", "c@z.org");
    EXPECT_EQ(outlook.items.size(), 1u);
    using R = FixtureOutlook::Recipient;
    EXPECT_EQ(outlook.active->recipients,
              (QList<R>{{"Ann<ann@x.org>", 1, false}, {"Bob<bob@x.org>", 2, true}, {"<c@z.org>", 3, true}}));
}

}  // namespace
