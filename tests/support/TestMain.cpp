// Test programs run with a real QApplication on the offscreen platform, each
// on a session bus of its own: tests that serve the automation name would
// otherwise take it from one another when ctest runs them side by side.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "EndsWithTheTest.h"

#include <memory>

namespace {

// A private dbus-daemon for this process; none when the daemon is not installed
// or the caller has pointed the bus elsewhere on purpose.
std::unique_ptr<QProcess> StartPrivateBus() {
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_KEEP_BUS")) return nullptr;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return nullptr;
    auto bus = std::make_unique<QProcess>();
    bus->setProgram(daemon);
    bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
    bus->setProcessChannelMode(QProcess::SeparateChannels);
    // Gone with this program however it ends, a sanitizer's stop included.
    bus->setChildProcessModifier(EndsWithTheTest);
    bus->start();
    if (!bus->waitForStarted(5000) || !bus->waitForReadyRead(5000)) return nullptr;
    const QByteArray address = bus->readLine().trimmed();
    if (address.isEmpty()) return nullptr;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // Test programs this one starts (a child that is killed on purpose, say)
    // use this bus instead of starting one that nobody would end.
    qputenv("VELMORA_TEST_KEEP_BUS", "1");
    return bus;
}

} // namespace

int main(int argc, char** argv) {
    // Marks this program and every process it starts as the test run's of
    // this build folder: the test command looks for them when ctest is done.
    qputenv("VELMORA_TEST_TREE", QDir(QStringLiteral(VELMORA_BINARY_DIR)).canonicalPath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Listing the tests (ctest's discovery) needs no bus.
    std::unique_ptr<QProcess> bus;
    if (!::testing::GTEST_FLAG(list_tests)) bus = StartPrivateBus();
    const int result = RUN_ALL_TESTS();
    if (bus) {
        bus->terminate();
        bus->waitForFinished(2000);
    }
    return result;
}
