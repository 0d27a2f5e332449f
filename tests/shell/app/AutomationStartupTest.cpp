/*
 * Runs the program inside the test and talks to its automation object over the session bus, as a
 * script would. Each test stores a lambda in whileRunning, and Run starts the program, which the
 * lambda then calls through a TBusClient. The lambda gathers replies into locals of the test, and
 * these are checked once Run has returned. Both tests skip when there is no bus or the service
 * name stays taken.
 */
#include "BusClient.h"
#include "FormPeople.h"
#include "StartupFixture.h"

#include <QDBusConnectionInterface>

namespace {

TEST_F(Startup, TheProgramServesTheAutomationObjectOnTheSessionBus) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) GTEST_SKIP() << "no session bus (tools/test.sh gives the tests one)";
    // A bus name has one owner at a time, so the test waits up to 30 seconds for another holder to
    // let go before it gives up.
    if (!QTest::qWaitFor([&] { return !session.interface()->isServiceRegistered(kAutomationService); }, 30000))
        GTEST_SKIP() << "another program holds the automation name";
    QStringList answers;
    bool editorOpened = false;
    whileRunning = [&] {
        TBusClient client(QStringLiteral("automation-client"));
        // A failed ASSERT here leaves the lambda, not the test, which is why the size of answers
        // is asserted before it is indexed.
        ASSERT_TRUE(client.Valid());
        const QDBusMessage created = client.Call(QStringLiteral("CreateContact"), {QStringLiteral("Eve Stone")});
        answers << created.arguments().value(0).toString();
        client.Call(QStringLiteral("RefreshVlNav"));
        answers << client.Call(QStringLiteral("GetListedPeopleCount")).arguments().value(0).toString();
        answers << client.Call(QStringLiteral("GetName")).arguments().value(0).toString();
        client.Call(QStringLiteral("ClearPeopleEdit"));
        // Lets queued events run before the editor form is looked up.
        QCoreApplication::processEvents();
        editorOpened = shown->FormFactory()->FindForm(QStringLiteral("TFmPeople")) != nullptr;
        if (auto* editor = shown->FormFactory()->FindForm(QStringLiteral("TFmPeople"))) editor->close();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    ASSERT_EQ(answers.size(), 3);
    // A reply that is no number converts to 0 here, so it fails the check.
    EXPECT_GT(answers[0].toLongLong(), 0);
    EXPECT_EQ(answers[1], QStringLiteral("1"));
    EXPECT_EQ(answers[2], QStringLiteral("Eve Stone"));
    EXPECT_TRUE(editorOpened);
    // The name is given back with the program's end.
    EXPECT_FALSE(session.interface()->isServiceRegistered(kAutomationService));
}

// A script's CreateContact through the running program: a name of blanks is
// refused with a reason and adds nobody; a one-word name longer than a name
// part's column is made whole and listed.
TEST_F(Startup, CreateContactOnTheBusRefusesBlanksAndTakesAVeryLongName) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) GTEST_SKIP() << "no session bus (tools/test.sh gives the tests one)";
    if (!QTest::qWaitFor([&] { return !session.interface()->isServiceRegistered(kAutomationService); }, 30000))
        GTEST_SKIP() << "another program holds the automation name";
    // 180 letters and five more give 185 characters, well past the 100 that the query below
    // expects in Surname and GivenName.
    const QString longName = QString(180, u'k') + QStringLiteral("ovich");
    QStringList answers;
    QString refusal;
    whileRunning = [&] {
        TBusClient client(QStringLiteral("automation-client"));
        ASSERT_TRUE(client.Valid());
        const QDBusMessage blank = client.Call(QStringLiteral("CreateContact"), {QStringLiteral("  \t ")});
        refusal = blank.type() == QDBusMessage::ErrorMessage ? blank.errorMessage() : QStringLiteral("(no error)");
        answers << client.Call(QStringLiteral("CreateContact"), {longName}).arguments().value(0).toString();
        client.Call(QStringLiteral("RefreshVlNav"));
        answers << client.Call(QStringLiteral("GetListedPeopleCount")).arguments().value(0).toString();
        answers << client.Call(QStringLiteral("GetName")).arguments().value(0).toString();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(refusal.contains(QStringLiteral("CreateContact needs a name"))) << refusal.toStdString();
    ASSERT_EQ(answers.size(), 3);
    EXPECT_GT(answers[0].toLongLong(), 0);
    EXPECT_EQ(answers[1], QStringLiteral("1"));
    EXPECT_EQ(answers[2], longName);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    // One row must match: FullName keeps all 185 characters, while Surname and GivenName each hold
    // the first 100, here all k.
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from People where FullName = ? and Surname = ? and GivenName = ?"),
                           {longName, longName.left(100), longName.left(100)}),
              1);
}

}  // namespace
