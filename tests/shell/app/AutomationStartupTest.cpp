#include "BusClient.h"
#include "FormPeople.h"
#include "StartupFixture.h"

#include <QDBusConnectionInterface>

namespace {

TEST_F(Startup, TheProgramServesTheAutomationObjectOnTheSessionBus) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) GTEST_SKIP() << "no session bus (tools/test.sh gives the tests one)";
    if (!QTest::qWaitFor([&] { return !session.interface()->isServiceRegistered(kAutomationService); }, 30000))
        GTEST_SKIP() << "another program holds the automation name";
    QStringList answers;
    bool editorOpened = false;
    whileRunning = [&] {
        TBusClient client(QStringLiteral("automation-client"));
        ASSERT_TRUE(client.Valid());
        const QDBusMessage created = client.Call(QStringLiteral("CreateContact"), {QStringLiteral("Eve Stone")});
        answers << created.arguments().value(0).toString();
        client.Call(QStringLiteral("RefreshVlNav"));
        answers << client.Call(QStringLiteral("GetListedPeopleCount")).arguments().value(0).toString();
        answers << client.Call(QStringLiteral("GetName")).arguments().value(0).toString();
        client.Call(QStringLiteral("ClearPeopleEdit"));
        QCoreApplication::processEvents();
        editorOpened = shown->FormFactory()->FindForm(QStringLiteral("TFmPeople")) != nullptr;
        if (auto* editor = shown->FormFactory()->FindForm(QStringLiteral("TFmPeople"))) editor->close();
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    ASSERT_EQ(answers.size(), 3);
    EXPECT_GT(answers[0].toLongLong(), 0);
    EXPECT_EQ(answers[1], QStringLiteral("1"));
    EXPECT_EQ(answers[2], QStringLiteral("Eve Stone"));
    EXPECT_TRUE(editorOpened);
    // The name is given back with the program's end.
    EXPECT_FALSE(session.interface()->isServiceRegistered(kAutomationService));
}

}  // namespace
