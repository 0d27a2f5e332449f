#pragma once
// One running program per login session: the user's private runtime folder
// and the display the program shows on. The first start listens on a local
// socket in a folder only this user can enter; a later start in the same
// session sends it a request (the first raises its main window) and ends; a
// start on another display runs a copy of its own. Each side checks the
// other's user id on the socket itself, so that another user's socket
// neither stops a start nor hands it requests.
//
//   TSingleInstance instance;
//   if (!instance.Claim()) return 0;             // another one runs and was asked to come forward
//   instance.SetOnRequest([&](const QByteArray&) { window.raise(); window.activateWindow(); });

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The request a second start sends.
    static inline const QByteArray kRaiseRequest = QByteArrayLiteral("raise");

    explicit TSingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is now the running instance, or runs without
    // the check (no fit folder for the socket, a socket of another user in
    // its place); false when another one of this user runs, after Request
    // has been handed to it.
    bool Claim(const QByteArray& request = kRaiseRequest);
    bool IsRunningInstance() const { return server_ != nullptr; }
    void SetOnRequest(std::function<void(const QByteArray&)> handler) { onRequest_ = std::move(handler); }
    // The user id a listener or a client must have: this process's own. A
    // test sets another to meet its own sockets as those of a stranger.
    void SetOwnUid(uid_t uid) { ownUid_ = uid; }

    // Whether a running program of this user listens on the socket: a probe
    // that sends nothing, so the running one is not asked to come forward.
    static bool Listening(const QString& serverName);
    // The socket of this session in RuntimeFolder; empty when there is no fit folder.
    static QString DefaultServerName();
    // The display part of the socket's name: DISPLAY (without its screen
    // number) or WAYLAND_DISPLAY, made safe for a file name; "nodisplay"
    // without either.
    static QString SessionKey();
    // The folder for this user's sockets: XDG_RUNTIME_DIR when it is private
    // to the user, else a private folder "velmora-<uid>" in the temporary
    // folder, else "velmora-runtime" in the user's cache folder; empty when
    // none is private.
    static QString RuntimeFolder(uid_t uid);
    // Whether Folder is a folder itself (no link) owned by Uid that no one
    // else may enter, read or write; with Create a missing one is made with
    // mode 0700 (its parent must exist).
    static bool IsPrivateFolder(const QString& folder, uid_t uid, bool create);
    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> PeerUid(qintptr socketDescriptor);

private:
    enum class TListener { None, Ours, Stranger };
    TListener SendTo(const QByteArray& request);
    void Accept();

    QString serverName_;
    uid_t ownUid_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QByteArray&)> onRequest_;
};
