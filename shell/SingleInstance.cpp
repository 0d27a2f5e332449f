/*
 * Decides by a local socket whether this start is the running program or hands its request to one
 * that is. Claim first tries to reach a listener and starts listening when nobody answers. Accept
 * later passes incoming requests to the handler. One connection carries one request, and its end
 * is marked by the sender disconnecting.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr qsizetype kMaxRequestSize = 1024;
}  // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent) : QObject(parent), serverName_(std::move(serverName)) {}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
}

// A relative or missing runtime folder is ignored. User id 1000 then gives
// "org.velmora.AddressBook.instance-1000".
QString TSingleInstance::DefaultServerName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime + QStringLiteral("/org.velmora.AddressBook.instance");
    return QStringLiteral("org.velmora.AddressBook.instance-%1").arg(::getuid());
}

bool TSingleInstance::SendTo(const QByteArray& request) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    // The result says whether somebody listens, not whether the request arrived: once connected, a
    // slow write still counts as true.
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(request);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

// A repeated call on the listening instance returns true without sending itself a request.
bool TSingleInstance::Claim(const QByteArray& request) {
    if (server_) return true;
    if (SendTo(request)) return false;
    auto server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName_)) {
        // Either another start got there between our two steps, or a crashed
        // run left its socket behind; only a socket nobody answers is removed.
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            if (SendTo(request)) {
                delete server;
                return false;
            }
            QLocalServer::removeServer(serverName_);
        }
        if (!server->listen(serverName_)) {
            // Without the socket the program still runs; it just is not single.
            qWarning("Can not listen for further starts on %s: %s", qPrintable(serverName_), qPrintable(server->errorString()));
            delete server;
            // server_ stays null here, so Claim says true while IsRunningInstance says false.
            return true;
        }
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    return true;
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Reading waits for the disconnect, so a request that comes in pieces is read whole. A
        // socket that is already disconnected will not signal again and is read at once.
        auto deliver = [this, socket] {
            const QByteArray request = socket->readAll();
            socket->deleteLater();
            // Requests over 1024 bytes are dropped, as are those that come before a handler is
            // set.
            if (request.size() <= kMaxRequestSize && onRequest_) onRequest_(request);
        };
        if (socket->state() == QLocalSocket::UnconnectedState)
            deliver();
        else
            connect(socket, &QLocalSocket::disconnected, this, deliver);
    }
}
