#pragma once
// A bus daemon of a test's own, so that bus tests run the same with or
// without a session bus around.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QString>

#include "../support/EndsWithTheTest.h"

// A bus daemon of the test's own whose activation files lie in Folder.
class TPrivateBus {
public:
    explicit TPrivateBus(const QString& folder) {
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<servicedir>%1/services</servicedir><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                  "<allow own=\"*\"/></policy></busconfig>")
                       .arg(folder)
                       .toUtf8());
        file.close();
        daemon_.setChildProcessModifier(EndsWithTheTest);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                       QStringLiteral("--nofork")});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000)) return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~TPrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-private-bus"));
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QDBusConnection Connect() const {
        return QDBusConnection::connectToBus(address_, QStringLiteral("velmora-private-bus"));
    }
    // A connection of its own under Name, as another client program would have.
    QDBusConnection Connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }
    const QString& Address() const { return address_; }
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {}) const {
        return Connect().call(Message(method, arguments), QDBus::Block, 10000);
    }
    // Sent without waiting for the answer.
    void Send(const QString& method, const QVariantList& arguments = {}) const {
        Connect().asyncCall(Message(method, arguments));
    }

private:
    static QDBusMessage Message(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                              QStringLiteral("/org/freedesktop/DBus"),
                                                              QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        return message;
    }

    QProcess daemon_;
    QString address_;
};
