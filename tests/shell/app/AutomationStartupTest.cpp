#include "automation/ComServer.h"
#include "FormPeople.h"
#include "StartupFixture.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QTest>
#include <QThread>

namespace {

// A client program on the session bus, made and called while the program's
// message loop runs (the server answers from this thread).
class TBusClient {
public:
    explicit TBusClient(const QString& name) : name_(name) {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QThread* here = QThread::currentThread();
        std::unique_ptr<QThread> maker(QThread::create([&] {
            interface_ = std::make_unique<QDBusInterface>(kAutomationService, kAutomationObjectPath,
                                                          kAutomationInterface, bus);
            interface_->moveToThread(here);
        }));
        maker->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return maker->isFinished(); }, 30000));
    }
    ~TBusClient() {
        interface_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }
    bool Valid() const { return interface_ && interface_->isValid(); }
    QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
        QDBusPendingCall pending = interface_->asyncCallWithArgumentList(method, args);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 30000)) << method.toStdString();
        return pending.reply();
    }

private:
    QString name_;
    std::unique_ptr<QDBusInterface> interface_;
};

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
