/*
 * Checks that one program at a time holds a name and that later starts pass their request to it.
 * The fixture's tests claim a socket path in a temporary folder of their own, away from any
 * running program. Claim returns true for the holder and false for a start that found one.
 */
#include "SingleInstance.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

class SingleInstance : public ::testing::Test {
protected:
    QString Name() const { return dir.path() + QStringLiteral("/instance"); }
    QTemporaryDir dir;
};

TEST_F(SingleInstance, ASecondStartHandsItsRequestToTheFirst) {
    TSingleInstance first(Name());
    QList<QByteArray> requests;
    first.SetOnRequest([&](const QByteArray& request) { requests << request; });
    ASSERT_TRUE(first.Claim());
    EXPECT_TRUE(first.IsRunningInstance());

    TSingleInstance second(Name());
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.IsRunningInstance());
    // The request arrives through the event loop, which qWaitFor keeps turning for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !requests.isEmpty(); }, 5000));
    EXPECT_EQ(requests, QList<QByteArray>{TSingleInstance::kRaiseRequest});

    TSingleInstance third(Name());
    EXPECT_FALSE(third.Claim("again"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 5000));
    EXPECT_EQ(requests.value(1), QByteArray("again"));
}

TEST_F(SingleInstance, TheNextStartAfterTheFirstEndedRunsAlone) {
    {
        // The inner scope destroys the holder, which must free the name.
        TSingleInstance first(Name());
        ASSERT_TRUE(first.Claim());
    }
    TSingleInstance next(Name());
    EXPECT_TRUE(next.Claim());
}

TEST_F(SingleInstance, ALeftOverSocketOfACrashedRunIsTakenOver) {
    // What a crashed run leaves: the socket's name on disk with nobody listening.
    QFile stale(Name());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    TSingleInstance instance(Name());
    EXPECT_TRUE(instance.Claim());
    EXPECT_TRUE(instance.IsRunningInstance());
}

// Either the user's runtime folder or the user id at the end keeps users apart.
TEST(SingleInstanceName, IsPerUser) {
    const QString name = TSingleInstance::DefaultServerName();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        EXPECT_TRUE(name.startsWith(runtime + u'/'));
    else
        EXPECT_TRUE(name.endsWith(QString::number(::getuid())));
}

}  // namespace
