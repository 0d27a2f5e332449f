/*
 * Lets the first start of a user on a display listen on a local socket, while later starts hand it
 * their request and can end. Claim decides which of the two a start is: it first tries to deliver
 * through SendTo, and listens only when nobody answers. Accept then passes each request that
 * arrives to the callback. The socket's name comes from a folder private to the user plus a key
 * for the display, and both ends compare the peer's user id with their own before using the
 * connection.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Applies to each wait separately, so one SendTo can block for up to three of them: connecting,
// writing and disconnecting.
constexpr int kConnectTimeoutMs = 1000;
constexpr qsizetype kMaxRequestSize = 1024;
const QString kSocketName = QStringLiteral("org.velmora.AddressBook.instance");
}  // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)), ownUid_(::getuid()) {}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
}

// True only for an absolute path to a real directory owned by uid with no group or other
// permission bits: mode 0700 passes, 0750 does not. lstat does not follow links, so a symbolic
// link is refused even when its target would pass.
bool TSingleInstance::IsPrivateFolder(const QString& folder, uid_t uid, bool create) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is no failure here; the checks below decide whether it can be used, and
    // its mode is not changed.
    if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The candidates are tried in order: the session's runtime folder, which is only checked, then one
// in the temp folder and one in the cache, which are created when absent. An empty result means
// none qualified.
QString TSingleInstance::RuntimeFolder(uid_t uid) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime, uid, false)) return runtime;
    const QString inTemp = QDir::tempPath() + QStringLiteral("/velmora-%1").arg(uid);
    if (IsPrivateFolder(inTemp, uid, true)) return inTemp;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString inCache = cache + QStringLiteral("/velmora-runtime");
    // mkdir creates a single level, so the cache folder itself has to exist first.
    if (QDir().mkpath(cache) && IsPrivateFolder(inCache, uid, true)) return inCache;
    return QString();
}

QString TSingleInstance::SessionKey() {
    QString display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty()) {
        // ":0" and ":0.0" are one display; the screen number is no session of its own.
        static const QRegularExpression screen(QStringLiteral("\\.\\d+$"));
        // The suffix is cut only when it follows the last colon, so dots in a host name survive:
        // "localhost:10.0" becomes "localhost:10".
        if (display.lastIndexOf(u':') >= 0 && display.indexOf(screen) > display.lastIndexOf(u':')) display.remove(screen);
    } else {
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    }
    if (display.isEmpty()) return QStringLiteral("nodisplay");
    QString key;
    // Everything but ASCII letters, digits, dots and hyphens becomes an underscore, so ":0" gives
    // "_0" and a slash cannot add a folder level to the socket path.
    for (const QChar c : std::as_const(display))
        key += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : QChar(u'_');
    // Socket paths have a small system limit, so the key is kept short.
    return key.left(40);
}

QString TSingleInstance::DefaultServerName() {
    const QString folder = RuntimeFolder(::getuid());
    return folder.isEmpty() ? QString() : folder + u'/' + kSocketName + u'-' + SessionKey();
}

// Asks the kernel who is at the other end. On failure the result is empty, which compares unequal
// to every uid, so callers treat an unidentified peer as a stranger.
std::optional<uid_t> TSingleInstance::PeerUid(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

// Connects without sending anything; Accept drops empty requests, so the probe does not trigger
// the callback.
bool TSingleInstance::Listening(const QString& serverName) {
    if (serverName.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    const bool ours = PeerUid(socket.socketDescriptor()) == ::getuid();
    socket.abort();
    return ours;
}

TSingleInstance::TListener TSingleInstance::SendTo(const QByteArray& request) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return TListener::None;
    // The check comes before the write, so a listener of another user never receives the request.
    if (PeerUid(socket.socketDescriptor()) != ownUid_) {
        socket.abort();
        return TListener::Stranger;
    }
    socket.write(request);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return TListener::Ours;
}

// True tells the caller to carry on as a running program, even where no socket could be set up;
// false means a listener of the same user was found and this start is not needed.
bool TSingleInstance::Claim(const QByteArray& request) {
    if (server_) return true;
    if (serverName_.isEmpty()) {
        qWarning("No private folder for the single-instance socket; further starts are not caught.");
        return true;
    }
    const auto stranger = [this] {
        qWarning("The single-instance socket %s belongs to another user; it is ignored.", qPrintable(serverName_));
        return true;
    };
    switch (SendTo(request)) {
    case TListener::Ours: return false;
    case TListener::Stranger: return stranger();
    case TListener::None: break;
    }
    auto server = new QLocalServer(this);
    // The access option takes effect when listening starts, so it has to be set before listen.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName_)) {
        // Either another start got there between our two steps, or a crashed
        // run left its socket behind; only a socket nobody answers is removed.
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            const TListener listener = SendTo(request);
            if (listener != TListener::None) {
                delete server;
                return listener == TListener::Ours ? false : stranger();
            }
            QLocalServer::removeServer(serverName_);
        }
        if (!server->listen(serverName_)) {
            // Without the socket the program still runs; it just is not single.
            qWarning("Can not listen for further starts on %s: %s", qPrintable(serverName_), qPrintable(server->errorString()));
            delete server;
            return true;
        }
    }
    // Stored only once listening succeeded, since a set server_ makes later Claim calls return
    // true at once.
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    return true;
}

void TSingleInstance::Accept() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (PeerUid(socket->socketDescriptor()) != ownUid_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The sender marks the end of its request by disconnecting, so reading waits until then
        // and gets it in one piece.
        auto deliver = [this, socket] {
            const QByteArray request = socket->readAll();
            socket->deleteLater();
            // A probe that found a stranger here and left sends nothing.
            if (!request.isEmpty() && request.size() <= kMaxRequestSize && onRequest_) onRequest_(request);
        };
        // A short-lived sender may be gone before it is accepted; its disconnected signal would
        // not come again, so the request is delivered directly.
        if (socket->state() == QLocalSocket::UnconnectedState)
            deliver();
        else
            connect(socket, &QLocalSocket::disconnected, this, deliver);
    }
}
