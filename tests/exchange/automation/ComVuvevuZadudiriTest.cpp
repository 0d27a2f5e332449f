#include "automation/ComVuvevuZadudiri.h"
#include "base/XmlDom.h"

#include "automation/ComServer.h"
#include "PrivateBus.h"
#include "ScriptedPrompter.h"
#include "EditionBook.h"
#include "xml/ImportXml.h"

#include <QDBusInterface>
#include <QEventLoop>
#include <QTimer>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <climits>
#include <functional>
#include <unistd.h>

namespace {

// The main window's side, as far as the tests look at it: what was asked.
class TRecordingHost : public IVuvevuZadudiriHost {
public:
    // The calls in the order they came in, some with their arguments. Tests compare the whole list
    // or look for one name in it.
    QStringList Calls;
    // A test sets this to play a main window that is still starting up.
    bool ShowInProgress = false;
    // This and DeferredId hold the last request kept for later. They are stored apart from Calls,
    // so a test can show that nothing was opened in the meantime.
    int DeferredIndex = 0;
    qint64 DeferredId = 0;

    int GetSelectedPeopleCount() override { return Record("GetSelectedPeopleCount", 0); }
    int GetListedPeopleCount() override { return Record("GetListedPeopleCount", 0); }
    int GetSelectedCompaniesCount() override { return Record("GetSelectedCompaniesCount", 0); }
    int GetListedCompaniesCount() override { return Record("GetListedCompaniesCount", 0); }
    void ShowApplication() override { Record("ShowApplication"); }
    void RestoreApplication() override { Record("RestoreApplication"); }
    void MinimizeApplication() override { Record("MinimizeApplication"); }
    void RefreshNavigators() override { Record("RefreshNavigators"); }
    void ClearPeopleEdit() override { Record("ClearPeopleEdit"); }
    void ClearCompanyEdit() override { Record("ClearCompanyEdit"); }
    // The separator ends the answer, so a test can tell from the reply which one the object passed
    // in.
    QString GetContactsEmails(bool SelectedOnly, const QString& Separator) override {
        Record(SelectedOnly ? "SelectedEmails" : "ListedEmails");
        return QStringLiteral("Ann Lee <ann@example.org>") + Separator;
    }
    void BeginCategories() override {
        // Recorded before the hook runs, so the call is seen even if the hook throws.
        Record("BeginCategories");
        if (OnBeginCategories) OnBeginCategories();
    }
    // Lets a test wait or throw inside the call. If it is left empty, the call returns at once.
    std::function<void()> OnBeginCategories;
    void EndCategories() override { Record("EndCategories"); }
    void DoAction(const QString& ActionName, const QString& Value) override {
        Calls << QStringLiteral("DoAction %1 %2").arg(ActionName, Value);
    }
    bool IsShowInProgress() override { return ShowInProgress; }
    void SetDeferredShowIndex(int Index) override { DeferredIndex = Index; }
    void SetDeferredViewId(qint64 Id) override { DeferredId = Id; }
    void ShowPerson(qint64 Id) override { Calls << QStringLiteral("ShowPerson %1").arg(Id); }
    void ShowCompany(qint64 Id) override { Calls << QStringLiteral("ShowCompany %1").arg(Id); }
    void QuickViewContact(qint64 Id) override { Calls << QStringLiteral("QuickView %1").arg(Id); }
    QString GetContactHtml(qint64 Id) override { return QStringLiteral("<p>%1</p>").arg(Id); }
    void SearchContactsByDate(const QString& FieldName, const QDate& B, const QDate& E) override {
        Calls << QStringLiteral("SearchByDate %1 %2 %3").arg(FieldName, B.toString(Qt::ISODate), E.toString(Qt::ISODate));
    }
    int SearchBirthdaysByPeriod(const QString&) override { return Record("SearchBirthdaysByPeriod", 3); }
    // The fixed 2 is what a test expects back for an accepted period. It says nothing about
    // birthdays in the book.
    int SearchBirthdaysBetween(int, int, int, int) override { return Record("SearchBirthdaysBetween", 2); }

private:
    // Notes the name and passes the given result through, so the counting methods fit on one line.
    // The result is 0 unless the caller names another.
    int Record(const char* call, int result = 0) {
        Calls << QLatin1String(call);
        return result;
    }
};

// The fixture book, in the layout of an edition, served by that edition's
// automation object on a bus of the test's own, in an automation start, and
// a client program on that bus.
class AutomationBusFixture : public ::testing::Test {
protected:
    // Asked for in SetUp, so a derived fixture must be able to answer before the book exists.
    virtual TEdition Edition() const = 0;
    void SetUp() override {
        book = std::make_unique<TEditionBook>(Edition());
        // Without the daemon the test is skipped, not failed. TearDown still runs then, with the
        // bus not yet made.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("services"))));
        bus = std::make_unique<TPrivateBus>(folder.path());
        ASSERT_FALSE(bus->Address().isEmpty());
        // In an automation start the server ends once its last client has gone, which one of the
        // tests below relies on.
        CreateComServer(TStartMode::smAutomation);
        ComServer()->SetInteractive(false);
        // Connection, quit function and class factory are all set before InitComServer, which puts
        // the object on the bus.
        ComServer()->SetConnection(bus->Connect());
        // Counts the request to quit instead of ending the test program.
        ComServer()->SetQuit([this] { ++quits; });
        // The server calls this when it needs the object and becomes its owner. The fixture keeps
        // a plain pointer to it, so that a test can replace the check of the caller's user.
        ComServer()->AddClassFactory({.Create = [this]() -> std::unique_ptr<QObject> {
            auto object = book->MakeBus([this] { return &host; });
            served = object.get();
            return object;
        }});
        InitComServer();
        // A failed start stops the test here, before a client waits for an object that is not
        // there.
        ASSERT_TRUE(ComServer()->Serving());
    }
    // Taken down from the outside in: clients, server, bus, and the book last, since the served
    // object was made from it and works on it.
    void TearDown() override {
        // A name that a test has already disconnected comes up here again; that has no effect.
        for (const QString& name : clients) QDBusConnection::disconnectFromBus(name);
        ReleaseComServer();
        bus.reset();
        book.reset();
    }

    // A client of its own (a program of its own on the bus).
    // Made in a thread of its own: the interface reads the object's
    // description from the server, which answers from this thread.
    std::unique_ptr<QDBusInterface> Client(const QString& name = QStringLiteral("client")) {
        // Remembered so that TearDown can close the connection; destroying the interface alone
        // does not.
        clients << name;
        // The name tells the connections apart within this process. Two clients in one test need
        // two names to count as two programs.
        const QDBusConnection connection = bus->Connect(name);
        QThread* here = QThread::currentThread();
        std::unique_ptr<QDBusInterface> client;
        std::unique_ptr<QThread> maker(QThread::create([&] {
            client = std::make_unique<QDBusInterface>(kAutomationService, kAutomationObjectPath, kAutomationInterface,
                                                      connection);
            // An object can be handed to another thread only from the one it lives in, so this has
            // to happen in the maker thread before it ends.
            client->moveToThread(here);
        }));
        maker->start();
        // Waits with the event loop running. A plain wait on the thread would stop this one, and
        // the server in it could not answer the request for its description.
        EXPECT_TRUE(QTest::qWaitFor([&] { return maker->isFinished(); }, 20000));
        EXPECT_TRUE(client->isValid()) << client->lastError().message().toStdString();
        return client;
    }
    // The call's reply, waiting with the event loop running (the server is in this thread).
    static QDBusMessage Call(QDBusInterface& client, const QString& method, const QVariantList& args = {}) {
        // A blocking call from this thread would wait for a server that it keeps from running.
        QDBusPendingCall pending = client.asyncCallWithArgumentList(method, args);
        // After 20 seconds an empty message is returned. Its type is neither reply nor error, so
        // the type checks in the tests fail on it.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 20000)) return QDBusMessage();
        return pending.reply();
    }
    // For calls that should succeed. An error reply is reported as a test failure with its
    // message, but the test goes on. For a method without a result the returned value is invalid,
    // and the tests ignore it.
    static QVariant Value(QDBusInterface& client, const QString& method, const QVariantList& args = {}) {
        const QDBusMessage reply = Call(client, method, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                            << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }

    // The id as the argument type of the edition under test. The editions use different integer
    // widths on the bus, and an argument has to match the method's signature.
    QVariant Id(qint64 id) const { return book->IdArgument(id); }

    std::unique_ptr<TEditionBook> book;
    QTemporaryDir folder;
    std::unique_ptr<TPrivateBus> bus;
    TRecordingHost host;
    // Not owned: the object belongs to the server and is gone once the server has been released.
    TVuvevuZadudiriBusBase* served = nullptr;
    QStringList clients;
    int quits = 0;
};

// The tables both editions answer alike.
class AutomationBusTest : public AutomationBusFixture, public ::testing::WithParamInterface<TEdition> {
protected:
    TEdition Edition() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Editions, AutomationBusTest, ::testing::Values(TEdition::Current, TEdition::Legacy),
                         TEditionParamName());

// Where the current edition's object answers its own way.
class CurrentAutomationBusTest : public AutomationBusFixture {
protected:
    TEdition Edition() const override { return TEdition::Current; }
};

// Where the legacy edition's object answers its own way.
class LegacyAutomationBusTest : public AutomationBusFixture {
protected:
    TEdition Edition() const override { return TEdition::Legacy; }
};

// The object keeps one cursor, a list of ids with a current position, between the calls of a
// client. Counting and finding refill the list, and the reading and writing methods work on the
// contact at the position. The order of the calls in this test therefore matters.
TEST_P(AutomationBusTest, TheCursorIsWalkedAndLoadedByTheLookups) {
    auto client = Client();
    // Four people, and with the two companies below that makes the fixture's six contacts.
    EXPECT_EQ(Value(*client, u"GetPeopleCount"_qs).toInt(), 4);
    // The index is a place in the list, not an id: index 2 is the contact with id 1.
    Value(*client, u"LocatePeople"_qs, {2});
    EXPECT_EQ(Value(*client, u"GetName"_qs).toString(), u"John Smith"_qs);
    EXPECT_EQ(Value(*client, u"GetField"_qs, {u"Home\\Phone"_qs}).toString(), u"+1 (555) 010-2030"_qs);
    // A name without a section finds a field as well.
    EXPECT_EQ(Value(*client, u"GetField"_qs, {u"Email"_qs}).toString(), u"john@example.com"_qs);
    // Refilling keeps the index: two companies, index 2 is past their end.
    EXPECT_EQ(Value(*client, u"GetCompaniesCount"_qs).toInt(), 2);
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"5,6"_qs);
    // The position is still 2 from LocatePeople, while the list now has places 0 and 1.
    const QDBusMessage past = Call(*client, u"GetName"_qs);
    EXPECT_EQ(past.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(past.errorName(), kAutomationErrorName);
    // Places count from 0, so 1 is the second of the ids 5 and 6.
    EXPECT_EQ(Value(*client, u"GetContactID"_qs, {1}).toLongLong(), 6);
    EXPECT_EQ(Call(*client, u"GetContactID"_qs, {7}).type(), QDBusMessage::ErrorMessage);

    // A part of the address is enough, and the list then holds the match alone.
    EXPECT_EQ(Value(*client, u"FindContactsByEmail"_qs, {u"hidden@"_qs}).toInt(), 1);
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"4"_qs);
    // Again a part: the last four digits of 555-0199.
    EXPECT_EQ(Value(*client, u"FindContactsByPhone"_qs, {u"0199"_qs}).toInt(), 1);
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"2"_qs);
    // A name that nobody has: false, and the cursor stays.
    EXPECT_FALSE(Value(*client, u"FindName"_qs, {u"Nobody"_qs}).toBool());
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"2"_qs);
    EXPECT_TRUE(Value(*client, u"FindName"_qs, {u"John Smith"_qs}).toBool());
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"1"_qs);
    // Written to the contact FindName has just loaded, id 1. The path is the section, a backslash
    // and the field name.
    Value(*client, u"SetField"_qs, {u"Work\\Fax"_qs, u"555 9"_qs});
    Value(*client, u"SetNotes"_qs, {u"changed"_qs});
    EXPECT_EQ(Value(*client, u"GetField"_qs, {u"Work\\Fax"_qs}).toString(), u"555 9"_qs);
    EXPECT_EQ(Value(*client, u"GetNotes"_qs).toString(), u"changed"_qs);
    EXPECT_TRUE(Value(*client, u"GetExistingSectionNames"_qs).toString().contains(u"Office\r\n"_qs));
}

TEST_F(CurrentAutomationBusTest, CreateContactAnswersTheIdOrMinusTwoForATakenName) {
    auto client = Client();
    const QDBusMessage created = Call(*client, u"CreateContact"_qs, {u"Eve Stone"_qs});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage);
    // In D-Bus notation x is a 64-bit integer.
    EXPECT_EQ(created.signature(), u"x"_qs);
    EXPECT_EQ(created.arguments().value(0).toLongLong(), 101);
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"101"_qs);
    // A taken name is a normal reply with the code -2, not an error reply.
    EXPECT_EQ(Value(*client, u"CreateContact"_qs, {u"Ann Lee"_qs}).toLongLong(), -2);
    // The refused call left the cursor on the contact made before.
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"101"_qs);
    // In company mode the names are those of companies.
    Value(*client, u"BeginCompanies"_qs);
    // A person has this name already, but in company mode it is free, so a new contact is made.
    const qlonglong company = Value(*client, u"CreateContact"_qs, {u"Ann Lee"_qs}).toLongLong();
    EXPECT_GT(company, 101);
    EXPECT_EQ(Value(*client, u"CreateContact"_qs, {u"Acme Ltd"_qs}).toLongLong(), -2);
    Value(*client, u"EndCompanies"_qs);
    bool isCompany = false;
    // Asked of the book directly, to see what was stored and not just what the object answered.
    ASSERT_TRUE(book->Cursor().GetIsCompany(company, isCompany));
    EXPECT_TRUE(isCompany);
}

TEST_P(AutomationBusTest, FailuresAreErrorRepliesWithTheirMessages) {
    auto client = Client();
    struct Case {
        const char* method;
        QVariantList args;
        QString message;   // empty: any message
    };
    // In order: an id that is no number, XML that breaks off, XML without the Changes element, an
    // index past the end, and a call without the argument the method needs.
    const Case cases[] = {
        {"GetContactName", {u"abc"_qs}, QString()},
        {"UpdateVlWithChangeLogXML", {u"<VelmoraChangeLog><Changes>"_qs}, QString()},
        {"UpdateVlWithChangeLogXML", {u"<VelmoraChangeLog/>"_qs}, u"There is no element Changes in the XML."_qs},
        {"ShowContact", {9}, u"List index out of bounds (9)"_qs},
        {"SearchBirthdays", {}, QString()},   // the arguments do not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const QDBusMessage reply = Call(*client, QLatin1String(c.method), c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        if (!c.message.isEmpty()) { EXPECT_EQ(reply.errorMessage(), c.message); }
    }
    // A number that no contact has is not a failure: the name is just empty.
    EXPECT_EQ(Value(*client, u"GetContactName"_qs, {u"999"_qs}).toString(), QString());
    EXPECT_EQ(Value(*client, u"GetContactName"_qs, {u"2"_qs}).toString(), u"Ann Lee"_qs);
    // The refused change logs have left the six contacts as they were.
    EXPECT_EQ(book->PeopleCount(), 6);
}

// Calls a hostile client may make: each is answered at once with a clear,
// short error, and nothing is written.
TEST_P(AutomationBusTest, HostileArgumentsAreRefusedAtOnceWithShortErrors) {
    auto client = Client();
    // Digits, about 10.5 million of them, so that the text would pass as a number and is refused
    // as an id for its length.
    const QString huge(10 * 1024 * 1024, u'7');
    struct Case {
        const char* what;
        const char* method;
        QVariantList args;
        const char* says;   // a part of the error message
    };
    // The expected parts name the method, the allowed range or the length, so a case cannot pass
    // through some unrelated failure.
    const Case cases[] = {
        {"an empty name", "CreateContact", {QString()}, "CreateContact needs a name"},
        {"a name of blanks", "CreateContact", {u"   "_qs}, "CreateContact needs a name"},
        {"a name of control characters", "CreateContact", {QString::fromUtf8("\x01\t\x7f")},
         "CreateContact needs a name"},
        {"the lowest month", "SearchBirthdaysBetween", {int(INT_MIN), 1, 12, 31}, "months from 1 to 12"},
        {"day 32", "SearchBirthdaysBetween", {1, 1, 12, 32}, "days from 1 to 31"},
        {"month 0", "SearchBirthdaysBetween", {0, 1, 12, 31}, "month 0 day 1"},
        {"a 10 MB id", "GetContactName", {huge}, "characters long"},
        {"a 10 MB name", "FindContactsByName", {huge}, "characters long"},
        {"a 10 MB field value", "SetField", {u"Home\\Phone"_qs, huge}, "characters long"},
        {"a 10 MB command", "SearchBirthdays", {huge}, "characters long"},
    };
    const int before = book->PeopleCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The legacy object answers a bad name with its result code (below).
        if (book->IsLegacy() && QLatin1String(c.method) == QLatin1String("CreateContact")) continue;
        // "characters long" is the length check at the door: the text was
        // refused before any statement or search saw it.
        const QDBusMessage reply = Call(*client, QLatin1String(c.method), c.args);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(c.says))) << reply.errorMessage().toStdString();
        // The bound shows that the message does not repeat a 10 MB argument.
        EXPECT_LT(reply.errorMessage().size(), 2100);
    }
    // The periods that were out of range did not reach the main window's side.
    EXPECT_FALSE(host.Calls.contains(u"SearchBirthdaysBetween"_qs));
    // An id that is no number is quoted in part only.
    const QDBusMessage echoed = Call(*client, u"GetContactName"_qs, {QString(1000, u'x')});
    ASSERT_EQ(echoed.type(), QDBusMessage::ErrorMessage);
    EXPECT_LT(echoed.errorMessage().size(), 400) << echoed.errorMessage().toStdString();
    // A text as long as a stored one still passes; notes may be longer.
    EXPECT_EQ(Value(*client, u"FindContactsByName"_qs, {QString(700, u'q')}).toInt(), 0);
    EXPECT_TRUE(Value(*client, u"FindName"_qs, {u"John Smith"_qs}).toBool());
    // Notes go to the cursor's contact, which the FindName call above has set.
    Value(*client, u"SetNotes"_qs, {QString(100000, u'n')});
    EXPECT_EQ(Value(*client, u"GetNotes"_qs).toString().size(), 100000);
    // A period from the end of December to the start of January is valid, although its end comes
    // first within a year. The 2 is the recording host's fixed answer.
    EXPECT_EQ(Value(*client, u"SearchBirthdaysBetween"_qs, {12, 31, 1, 1}).toInt(), 2);
    // Compared with the count taken at the start: neither the refused calls nor the accepted ones
    // added or removed a contact.
    EXPECT_EQ(book->PeopleCount(), before);
}

// The category choice waits for the user, then answers.
TEST_P(AutomationBusTest, BeginCategoriesAnswersWhenTheChoiceIsMade) {
    auto client = Client();
    // Stands for the user's choice. The nested loop keeps bus messages flowing for 300 ms, and the
    // reply may not come before it has ended.
    host.OnBeginCategories = [&] {
        QEventLoop choice;   // as a modal dialog runs
        QTimer::singleShot(300, &choice, &QEventLoop::quit);
        choice.exec();
    };
    QDBusPendingCall pending = client->asyncCallWithArgumentList(u"BeginCategories"_qs, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000));
    EXPECT_EQ(pending.reply().type(), QDBusMessage::ReplyMessage) << pending.reply().errorMessage().toStdString();
    EXPECT_TRUE(host.Calls.contains(u"BeginCategories"_qs));
    // An error thrown on the main window's side must reach the client as an error reply with the
    // same message.
    host.OnBeginCategories = [] { throw EAppError(QStringLiteral("The main window is closing.")); };
    const QDBusMessage failed = Call(*client, u"BeginCategories"_qs);
    EXPECT_EQ(failed.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(failed.errorMessage(), u"The main window is closing."_qs);
}

TEST_P(AutomationBusTest, ChangeLogsGoOutAndComeIn) {
    auto client = Client();
    // The argument is a day number; 0.0 is 1899-12-30, which asks for the whole book. That gives
    // the six entries counted below.
    const QString log = Value(*client, u"GetChangeLogXML"_qs, {0.0}).toString();
    EXPECT_TRUE(log.startsWith(u"<VelmoraChangeLog><LastAnchor>1899-12-30 00:00:00</LastAnchor>"_qs)) << log.toStdString();
    EXPECT_EQ(log.count(u"<C ID="_qs), 6);

    // One entry of each outcome: contact 6 is deleted, s1 is added, and s2 has no fields and so no
    // name, which makes it an error.
    const QString incoming = u"<VelmoraChangeLog><Changes><Delete><D ID=\"6\"/></Delete><New>"
                             u"<C ID=\"s1\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Eve Stone</Field></C>"
                             u"<C ID=\"s2\" IsCompany=\"0\"/></New></Changes></VelmoraChangeLog>"_qs;
    const QDBusMessage reply = Call(*client, u"UpdateVlWithChangeLogXML"_qs, {incoming});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Five strings, in this order: id pairs, errors, added names, updated names, deleted names.
    // The fourth is empty here because the log has no Update list.
    EXPECT_EQ(reply.signature(), u"sssss"_qs);
    const QVariantList out = reply.arguments();
    // Each pair ends in a line break of two characters, so a single pair has one too.
    EXPECT_EQ(out.value(0).toString(), u"101=s1\r\n"_qs);
    EXPECT_EQ(out.value(1).toString(), u"The contact record from server has empty name. Server ID: s2\r\n"_qs);
    EXPECT_EQ(out.value(2).toString(), u"Eve Stone\r\n"_qs);
    EXPECT_EQ(out.value(3).toString(), QString());
    EXPECT_EQ(out.value(4).toString(), u"Beta Corp\r\n"_qs);

    // A log with bad entries: each is logged and written not at all, the
    // good ones before and after it stay, and the peer gets their pairs.
    const QDBusMessage mixed = Call(
        *client, u"UpdateVlWithChangeLogXML"_qs,
        {u"<VelmoraChangeLog><Changes><New>"
         u"<C ID=\"s3\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Max Muster</Field></C>"
         u"<C ID=\"s4\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Bad Entry</Field>"
         u"<Field Name=\"Nickname\" Section=\"\">B</Field></C>"
         u"<C ID=\"s5\" IsCompany=\"0\"><Field Name=\"FullName\" Section=\"\">Lia Berg</Field></C>"
         u"</New><Delete><D ID=\"2\"/><D ID=\"two\"/></Delete></Changes></VelmoraChangeLog>"_qs});
    ASSERT_EQ(mixed.type(), QDBusMessage::ReplyMessage) << mixed.errorMessage().toStdString();
    const QVariantList answers = mixed.arguments();
    // The number 103 is missing: the failed entry s4 had taken it, and undoing the entry does not
    // give it back.
    EXPECT_EQ(answers.value(0).toString(), u"102=s3\r\n104=s5\r\n"_qs);
    const QString errors = answers.value(1).toString();
    EXPECT_TRUE(errors.contains(u"Try to add contact from server, contact name: ,  Bad Entry\r\n"_qs)) << errors.toStdString();
    // The second D element holds a word instead of a number. It is logged, while the deletion
    // before it stays.
    EXPECT_TRUE(errors.contains(u"'two' is not a valid integer value with LocalID for deletion."_qs)) << errors.toStdString();
    EXPECT_EQ(answers.value(2).toString(), u"Max Muster\r\nLia Berg\r\n"_qs);
    EXPECT_EQ(answers.value(4).toString(), u"Ann Lee\r\n"_qs);
    // The entries before and after the bad one are in the book, the bad one is not.
    EXPECT_TRUE(Value(*client, u"FindName"_qs, {u"Max Muster"_qs}).toBool());
    EXPECT_TRUE(Value(*client, u"FindName"_qs, {u"Lia Berg"_qs}).toBool());
    EXPECT_FALSE(Value(*client, u"FindName"_qs, {u"Bad Entry"_qs}).toBool());
    // An empty name means that contact 2 is gone from the book.
    EXPECT_EQ(book->SyncWrites().GetContactName(2), QString());
}

// Names that come with tabs and line breaks (a script's CreateContact, a
// field path, a change log) are stored on one line without blank ends, as
// the lists and message boxes show them; values and notes keep their lines.
TEST_P(AutomationBusTest, NamesWithTabsAndLineBreaksAreStoredOnOneLine) {
    auto client = Client();
    // The tab and the line feed inside each become one blank, and the blanks at the ends are
    // dropped.
    const QDBusMessage created = Call(*client, u"CreateContact"_qs, {u" Tab\tName\nLine "_qs});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    // After a creation the cursor holds just the new contact, so the whole answer is one number.
    // This works in both editions, while the direct answer of the legacy one is a code.
    const qint64 id = Value(*client, u"GetIds"_qs).toString().toLongLong();
    EXPECT_EQ(book->Column(id, "FullName"), u"Tab Name Line"_qs);
    EXPECT_EQ(book->Column(id, "Initial"), u"T"_qs);
    // The parts are taken from the cleaned name: the first word is the given name, the last the
    // surname.
    EXPECT_EQ(book->Column(id, "GivenName"), u"Tab"_qs);
    EXPECT_EQ(book->Column(id, "Surname"), u"Line"_qs);
    EXPECT_EQ(Value(*client, u"GetName"_qs).toString(), u"Tab Name Line"_qs);
    // The stored name is taken: the same name with other blanks at its ends is the same name.
    const QDBusMessage again = Call(*client, u"CreateContact"_qs, {u"Tab Name\r\nLine\t"_qs});
    ASSERT_EQ(again.type(), QDBusMessage::ReplyMessage) << again.errorMessage().toStdString();
    // 1 is the legacy code for a taken name, -2 the current one. The line break of two characters
    // in the request counted as a single blank.
    EXPECT_EQ(again.arguments().value(0).toLongLong(), book->IsLegacy() ? 1 : -2);

    Value(*client, u"SetNotes"_qs, {u"first\nsecond"_qs});
    // Section "Ho me" and field "Ph one" are what is stored; the value keeps its line feed. The
    // next call has to use the cleaned path to find it.
    Value(*client, u"SetField"_qs, {u"Ho\tme\\Ph\none"_qs, u"1\n2"_qs});
    EXPECT_EQ(Value(*client, u"GetField"_qs, {u"Ho me\\Ph one"_qs}).toString(), u"1\n2"_qs);
    EXPECT_EQ(Value(*client, u"GetNotes"_qs).toString(), u"first\nsecond"_qs);

    // The tab and line feed in the attributes are written as character references. An XML parser
    // turns the bare characters into blanks by itself, and the cleaning of field paths would then
    // not be tested.
    const QDBusMessage synced = Call(
        *client, u"UpdateVlWithChangeLogXML"_qs,
        {u"<VelmoraChangeLog><Changes><New><C ID=\"s1\" IsCompany=\"0\">"
         u"<Field Name=\"FullName\" Section=\"\">\tEve\nStone </Field>"
         u"<Field Name=\"Notes\" Section=\"\">a\nb</Field>"
         u"<Field Name=\"Ph&#9;one\" Section=\"Wo&#10;rk\">3\n4</Field></C></New></Changes></VelmoraChangeLog>"_qs});
    ASSERT_EQ(synced.type(), QDBusMessage::ReplyMessage) << synced.errorMessage().toStdString();
    ASSERT_TRUE(Value(*client, u"FindName"_qs, {u"Eve Stone"_qs}).toBool()) << synced.arguments().value(1).toString().toStdString();
    EXPECT_EQ(Value(*client, u"GetNotes"_qs).toString(), u"a\nb"_qs);
    EXPECT_EQ(Value(*client, u"GetField"_qs, {u"Wo rk\\Ph one"_qs}).toString(), u"3\n4"_qs);
}

// CreateContact of a one-word name longer than a name part's column (100
// characters) and up to the full name's (250): the contact is made with its
// whole name, its given name and surname holding the first 100 characters
// (a cut never halves a character). Beyond 250 the name does not fit, and
// the answer is the one of any other failure.
TEST_P(AutomationBusTest, CreateContactOfAVeryLongOneWordName) {
    auto client = Client();
    // One character that takes two places in a QString, whose length counts UTF-16 units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const qint64 made = book->IsLegacy() ? 0 : 1;   // the legacy object answers 0 for a contact made
    struct Case {
        const char* what;
        QString name;
        bool company;
        QString part;   // the given name and surname stored
    };
    // In the third case the name is 99 letters, the emoji and one more letter. The cut after 100
    // characters keeps the emoji whole, so the stored part has 101 UTF-16 units. A company gets no
    // name parts.
    const Case cases[] = {
        {"101 characters", QString(101, u'a'), false, QString(100, u'a')},
        {"250 characters", QString(250, u'b'), false, QString(100, u'b')},
        {"a character outside the BMP at the cut", QString(99, u'c') + emoji + u'c', false, QString(99, u'c') + emoji},
        {"a company of 250 characters", QString(250, u'd'), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the mode for each case, since it carries over from one call to the next.
        Value(*client, c.company ? u"BeginCompanies"_qs : u"EndCompanies"_qs);
        const QDBusMessage reply = Call(*client, u"CreateContact"_qs, {c.name});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const qint64 answer = reply.arguments().value(0).toLongLong();
        if (made == 0) EXPECT_EQ(answer, 0);
        else EXPECT_GT(answer, 100);
        // Read from the cursor because the legacy answer carries no id.
        const qint64 id = Value(*client, u"GetIds"_qs).toString().toLongLong();
        // The full name comes back uncut.
        EXPECT_EQ(Value(*client, u"GetName"_qs).toString(), c.name);
        EXPECT_EQ(book->Column(id, "GivenName"), c.part);
        EXPECT_EQ(book->Column(id, "Surname"), c.part);
    }
    // Back to people, so that the next call does not run in the mode the last case left behind.
    Value(*client, u"EndCompanies"_qs);
    const int before = book->PeopleCount();
    // One character more than fits. The reply is still a normal one, with the failure code 3 or
    // -3, and no contact is left behind.
    const QDBusMessage tooLong = Call(*client, u"CreateContact"_qs, {QString(251, u'e')});
    ASSERT_EQ(tooLong.type(), QDBusMessage::ReplyMessage) << tooLong.errorMessage().toStdString();
    EXPECT_EQ(tooLong.arguments().value(0).toLongLong(), book->IsLegacy() ? 3 : -3);
    EXPECT_EQ(book->PeopleCount(), before);
}

TEST_P(AutomationBusTest, WindowMethodsGoToTheMainWindow) {
    auto client = Client();
    // A person, a company, and an id that nobody has, so that the calls below meet all three.
    book->SetCursorIds({1, 5, 77});
    // Takes a place in the list. Place 1 is id 5, a company, so the host is asked for ShowCompany.
    Value(*client, u"ShowContact"_qs, {1});
    // Takes an id, and contact 1 is a person.
    Value(*client, u"ViewContact"_qs, {Id(1)});
    Value(*client, u"ViewContact"_qs, {Id(77)});   // nobody: nothing opens
    // The semicolon at the end shows which separator the object handed to the host.
    EXPECT_EQ(Value(*client, u"GetSelectedContactsEmails"_qs).toString(), u"Ann Lee <ann@example.org>;"_qs);
    EXPECT_EQ(Value(*client, u"GetContactHTML"_qs, {Id(2)}).toString(), u"<p>2</p>"_qs);
    Value(*client, u"DoAction"_qs, {u"email"_qs, u"ann@example.org"_qs});
    EXPECT_FALSE(Value(*client, u"BeginSync"_qs, {u"x"_qs}).toBool());   // the sync log is off
    book->SetEnableSyncLog(true);
    EXPECT_TRUE(Value(*client, u"BeginSync"_qs, {u"x"_qs}).toBool());
    Value(*client, u"EndSync"_qs, {u"x"_qs});
    // The list is compared as a whole and in order, so a surplus call would fail too. There is
    // nothing for id 77, and the clearing of the edits appears once for two BeginSync calls.
    // GetContactHTML is missing because the host does not record it.
    EXPECT_EQ(host.Calls, (QStringList{u"ShowCompany 5"_qs, u"ShowPerson 1"_qs, u"SelectedEmails"_qs,
                                       u"DoAction email ann@example.org"_qs, u"ClearPeopleEdit"_qs,
                                       u"ClearCompanyEdit"_qs, u"RefreshNavigators"_qs, u"MinimizeApplication"_qs,
                                       u"RestoreApplication"_qs, u"RefreshNavigators"_qs}));
    // While the main window starts, the requests are kept for it.
    host.ShowInProgress = true;
    // Emptied so that the check below sees just the calls made while the window is starting.
    host.Calls.clear();
    Value(*client, u"ShowContact"_qs, {2});
    Value(*client, u"ViewContact"_qs, {Id(5)});
    // The place is kept as it came, not turned into an id, while ViewContact keeps the id.
    EXPECT_EQ(host.DeferredIndex, 2);
    EXPECT_EQ(host.DeferredId, 5);
    EXPECT_TRUE(host.Calls.isEmpty());
    // Dates are OLE day numbers: 2024-06-01 to 2024-06-30, with Zoë's birthday.
    book->SetBirthdayDateFormat(u"yyyy-MM-dd"_qs);
    book->SetLevelMask(4);   // Zoë is not visible under this mask
    EXPECT_EQ(Value(*client, u"FindContactsByDate"_qs, {u"Birthday"_qs, 45444.0, 45473.0}).toInt(), 0);
    book->SetLevelMask(1);
    // The birthday lies in 1990 and the period in 2024, so the match is by month and day. The same
    // call found nothing under the other mask.
    EXPECT_EQ(Value(*client, u"FindContactsByDate"_qs, {u"Birthday"_qs, 45444.0, 45473.0}).toInt(), 1);
    EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), u"3"_qs);
}

TEST_F(CurrentAutomationBusTest, DeleteAllContactsAsksFirst) {
    auto client = Client();
    TScriptedPrompter prompter;
    // The answers are given in this order: the first call is declined, the second approved.
    prompter.Buttons << mrNo << mrYes;
    // Declined: the answer is false, and the next check finds the six contacts still there.
    EXPECT_FALSE(Value(*client, u"DeleteAllContacts"_qs).toBool());
    EXPECT_EQ(book->PeopleCount(), 6);
    EXPECT_TRUE(Value(*client, u"DeleteAllContacts"_qs).toBool());
    EXPECT_EQ(book->PeopleCount(), 0);
    // One question for each call. The check also guards the index on the next line.
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages[0], u"Being asked to delete all contacts in local database, do you approve?"_qs);
}

TEST_P(AutomationBusTest, ACallerOfAnotherUserIsRefused) {
    auto client = Client();
    // Replaces the lookup of the caller's user with one that answers another user's id. Client and
    // server both belong to this process, so a real foreign caller cannot be had here.
    served->SetUidOf([](const QString&) { return std::optional<uint>(::getuid() + 1); });
    const QDBusMessage refused = Call(*client, u"GetPeopleCount"_qs);
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    // The standard D-Bus name for a refusal, not the object's own error name.
    EXPECT_EQ(refused.errorName(), u"org.freedesktop.DBus.Error.AccessDenied"_qs);
    EXPECT_EQ(ComServer()->ObjectCount(), 0);   // a refused caller is no client
    // The bus daemon's own answer for this process's user admits another client.
    served->SetUidOf({});
    // A new connection, since the first client was met with a refusal.
    auto ours = Client(u"ours"_qs);
    EXPECT_EQ(Value(*ours, u"GetPeopleCount"_qs).toInt(), 4);
}

TEST_F(CurrentAutomationBusTest, EveryCallAnswersBusyWhileAnXmlImportRuns) {
    auto client = Client();
    QList<QDBusMessage> replies;
    TXmlImportResult result;
    // The import calls the last argument while it works, which gives the test a point in the
    // middle of the run to call the object from.
    const bool imported = ImportXmlFile(TestDataPath(u"contacts-xml/persons-companies-sections.xml"_qs), book->Current()->ContactSink(), nullptr,
                                        result, [&] {
                                            // One call is enough, although the import may get here
                                            // more than once. Call runs the event loop, so the
                                            // server can answer in the middle of the import.
                                            if (replies.isEmpty()) replies << Call(*client, u"GetPeopleCount"_qs);
                                        });
    EXPECT_TRUE(imported);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].type(), QDBusMessage::ErrorMessage);
    // A name of its own, so that a client can tell a busy server, where a later try may work, from
    // a failure.
    EXPECT_EQ(replies[0].errorName(), kAutomationBusyName);
    // The object answers again once the import is over. The file brought one more person to the
    // fixture's four.
    EXPECT_EQ(Value(*client, u"GetPeopleCount"_qs).toInt(), 5);
}

TEST_P(AutomationBusTest, AnAutomationStartEndsWhenTheLastOfTwoClientsLeaves) {
    {
        // The inner block ends the two interface objects before their connections are closed
        // below.
        auto first = Client(u"first"_qs);
        auto second = Client(u"second"_qs);
        // A client is counted through its calls, so each makes one before the count is checked.
        Value(*first, u"Test"_qs);
        Value(*second, u"Test"_qs);
        EXPECT_EQ(ComServer()->ObjectCount(), 2);
    }
    QDBusConnection::disconnectFromBus(u"first"_qs);
    // Time for the server to hear that the first client has left. With one client remaining it
    // must not ask to quit.
    QTest::qWait(300);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(ComServer()->ObjectCount(), 1);
    QDBusConnection::disconnectFromBus(u"second"_qs);
    // Waits longer than the bus message needs, so a delay before the server quits is allowed for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits > 0; }, 15000));
    EXPECT_EQ(quits, 1);
}

TEST_P(AutomationBusTest, GdbusCallsItAsAUserWould) {
    if (QStandardPaths::findExecutable(u"gdbus"_qs).isEmpty()) GTEST_SKIP() << "no gdbus";
    // Runs the tool against the private bus and returns what it printed. Errors go to the other
    // output stream, so both are joined.
    const auto run = [&](const QStringList& args) {
        QProcess gdbus;
        gdbus.start(u"gdbus"_qs, QStringList{u"call"_qs, u"--address"_qs, bus->Address(), u"--dest"_qs, kAutomationService,
                                             u"--object-path"_qs, kAutomationObjectPath, u"--method"_qs} +
                                     args);
        // The event loop has to run while the tool does: the server that answers it lives in this
        // thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000));
        return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
    };
    // The tool prints a reply as a tuple, so a single value has a comma after it.
    EXPECT_EQ(run({u"org.velmora.IVuvevuZadudiri.GetPeopleCount"_qs}), u"(4,)"_qs);
    EXPECT_EQ(run({u"org.velmora.IVuvevuZadudiri.FindName"_qs, u"Ann Lee"_qs}), u"(true,)"_qs);
    // A 64-bit number is printed with its type in front, a 32-bit one bare. This shows the width
    // of ids in the two editions.
    EXPECT_EQ(run({u"org.velmora.IVuvevuZadudiri.GetContactID"_qs, u"0"_qs}),
              book->IsLegacy() ? u"(2,)"_qs : u"(int64 2,)"_qs);
    EXPECT_TRUE(run({u"org.velmora.IVuvevuZadudiri.GetContactName"_qs, u"x"_qs})
                    .contains(u"org.velmora.IVuvevuZadudiri.Error"_qs));
}

// What a peer sees when it asks the object for its description: the one
// interface, once, with exactly the methods and signatures of the interface's
// description that the adaptor is generated from.
TEST_P(AutomationBusTest, PeersSeeTheDescribedInterfaceOnce) {
    if (QStandardPaths::findExecutable(u"gdbus"_qs).isEmpty()) GTEST_SKIP() << "no gdbus";
    QProcess gdbus;
    gdbus.start(u"gdbus"_qs, {u"introspect"_qs, u"--address"_qs, bus->Address(), u"--dest"_qs, kAutomationService,
                              u"--object-path"_qs, kAutomationObjectPath, u"--xml"_qs});
    ASSERT_TRUE(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000));
    // What the running object says about itself; the next line reads the description it is
    // compared with.
    const TXmlDocument served = TXmlDocument::Parse(QString::fromUtf8(gdbus.readAllStandardOutput()));
    const TXmlDocument described = TXmlDocument::ParseFile(book->DescriptionPath());
    // Each method as "Name(in types)->(out types)", in order.
    const auto methods = [](const TXmlDocument& document, int& interfaces) {
        QStringList list;
        interfaces = 0;
        for (const TXmlNode& interface : document.DocumentElement().Children(u"interface"_qs)) {
            // Other interfaces, such as the standard ones for properties and introspection, are
            // passed over.
            if (interface.Attribute(u"name"_qs) != kAutomationInterface) continue;
            ++interfaces;
            for (const TXmlNode& method : interface.Children(u"method"_qs)) {
                QString in, out;
                // An argument counts as input unless its direction is "out", which agrees with the
                // D-Bus default for methods. A method with a text and two doubles in and a number
                // out becomes "FindContactsByDate(sdd)->(i)".
                for (const TXmlNode& arg : method.Children(u"arg"_qs))
                    (arg.Attribute(u"direction"_qs) == u"out"_qs ? out : in) += arg.Attribute(u"type"_qs);
                list << method.Attribute(u"name"_qs) + u'(' + in + QStringLiteral(")->(") + out + u')';
            }
        }
        return list;
    };
    int servedInterfaces = 0, describedInterfaces = 0;
    const QStringList servedMethods = methods(served, servedInterfaces);
    const QStringList describedMethods = methods(described, describedInterfaces);
    EXPECT_EQ(servedInterfaces, 1);
    EXPECT_EQ(describedInterfaces, 1);
    // The legacy edition has no DeleteAllContacts.
    EXPECT_EQ(servedMethods.size(), book->IsLegacy() ? 53 : 54);
    EXPECT_EQ(servedMethods.contains(u"DeleteAllContacts()->(b)"_qs), !book->IsLegacy());
    // Compares the order as well as names and types. The count above catches a method missing from
    // both sides at once.
    EXPECT_EQ(servedMethods, describedMethods);
    EXPECT_TRUE(servedMethods.contains(u"UpdateVlWithChangeLogXML(s)->(sssss)"_qs)) << servedMethods.join(u' ').toStdString();
    EXPECT_TRUE(servedMethods.contains(u"FindContactsByDate(sdd)->(i)"_qs));
}

// The legacy object's CreateContact answers a code: 0 made (the new id is
// then the cursor's only one), 1 the name is taken, 3 any other failure
// (a name of blanks, say); its ids are 32-bit on the bus.
TEST_F(LegacyAutomationBusTest, CreateContactAnswersZeroOneOrThree) {
    auto client = Client();
    struct Case {
        const char* what;
        QString name;
        bool companies;
        int result;
    };
    const Case cases[] = {
        {"a new person", u"Eve Stone"_qs, false, 0},
        {"a taken name", u"Ann Lee"_qs, false, 1},
        {"a company may share a person's name", u"Ann Lee"_qs, true, 0},
        {"a taken company name", u"Acme Ltd"_qs, true, 1},
        {"no name", QString(), false, 3},
        {"a name of blanks", u"   "_qs, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value(*client, c.companies ? u"BeginCompanies"_qs : u"EndCompanies"_qs);
        // Read after the mode is set, so that a refused call can be shown to leave the cursor as
        // it was.
        const QString idsBefore = Value(*client, u"GetIds"_qs).toString();
        const QDBusMessage reply = Call(*client, u"CreateContact"_qs, {c.name});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // In D-Bus notation i is a 32-bit integer, here the result code and further down the id.
        EXPECT_EQ(reply.signature(), u"i"_qs);
        EXPECT_EQ(reply.arguments().value(0).toInt(), c.result);
        if (c.result != 0) {
            EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), idsBefore) << "the cursor stays";
            continue;
        }
        const QDBusMessage id = Call(*client, u"GetContactID"_qs, {0});
        EXPECT_EQ(id.signature(), u"i"_qs);
        // The code 0 does not tell the id, so it is fetched from the cursor's first place.
        const int made = id.arguments().value(0).toInt();
        EXPECT_GT(made, 100);
        EXPECT_EQ(Value(*client, u"GetIds"_qs).toString(), QString::number(made));
        // Starts with the opposite of what is expected, so a lookup that leaves it untouched fails
        // the check.
        bool isCompany = !c.companies;
        ASSERT_TRUE(book->Cursor().GetIsCompany(made, isCompany));
        EXPECT_EQ(isCompany, c.companies);
    }
    // The fixture's six plus the two cases that answer 0.
    EXPECT_EQ(book->PeopleCount(), 8);
}

// The legacy interface has no DeleteAllContacts: the bus says so, and nothing goes.
TEST_F(LegacyAutomationBusTest, DeleteAllContactsIsNoMethodOfTheLegacyObject) {
    auto client = Client();
    const QDBusMessage reply = Call(*client, u"DeleteAllContacts"_qs);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    // The standard D-Bus name for a call that the interface does not offer.
    EXPECT_EQ(reply.errorName(), u"org.freedesktop.DBus.Error.UnknownMethod"_qs);
    EXPECT_TRUE(reply.errorMessage().contains(u"DeleteAllContacts"_qs)) << reply.errorMessage().toStdString();
    EXPECT_EQ(book->PeopleCount(), 6);
    // The change logs it hands out name the legacy edition's version.
    EXPECT_TRUE(Value(*client, u"GetChangeLogXML"_qs, {0.0}).toString().contains(u"<SourceVersion>5.2.2</SourceVersion>"_qs));
}

// Both editions serve under the one name: while one holds it, the other
// does not go on the bus and says why.
TEST_F(LegacyAutomationBusTest, TheSecondEditionOnTheBusSaysTheNameIsTaken) {
    // A second server beside the fixture's, which already holds the service name. It is started by
    // hand and not through the global one.
    const std::unique_ptr<TComServer> current = std::make_unique<TComServer>(TStartMode::smStandalone);
    TEditionBook other(TEdition::Current);
    // Needs a connection of its own: the bus grants a name to a connection, and the fixture's own
    // one already has it.
    current->SetConnection(bus->Connect(u"second-server"_qs));
    // Listed with the clients so that TearDown closes this connection too.
    clients << u"second-server"_qs;
    // Made without access to a main window, as no call is meant to reach this object.
    current->AddClassFactory({.Create = [&]() -> std::unique_ptr<QObject> { return other.MakeBus({}); }});
    current->InitializeServer();
    // A taken name is no exception: the server stays off the bus and keeps the reason for the
    // caller to ask.
    EXPECT_FALSE(current->Serving());
    EXPECT_TRUE(current->ServiceTaken());
    EXPECT_TRUE(current->ServeFailure().contains(u"already serves automation on the session bus as org.velmora.AddressBook"_qs))
        << current->ServeFailure().toStdString();
    // The first keeps serving.
    auto client = Client();
    EXPECT_EQ(Value(*client, u"GetPeopleCount"_qs).toInt(), 4);
}

}  // namespace
