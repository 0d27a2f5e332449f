#pragma once
// One running program per user. The first start listens on a local socket
// that only this user can reach; a later start sends it a request (the
// first raises its main window) and ends.
//
//   TSingleInstance instance;
//   if (!instance.Claim()) return 0;             // another one runs and was asked to come forward
//   instance.SetOnRequest([&](const QByteArray&) { window.raise(); window.activateWindow(); });

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The request a second start sends.
    static inline const QByteArray kRaiseRequest = QByteArrayLiteral("raise");

    explicit TSingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process is now the running instance; false when another
    // one runs, after Request has been handed to it.
    bool Claim(const QByteArray& request = kRaiseRequest);
    bool IsRunningInstance() const { return server_ != nullptr; }
    void SetOnRequest(std::function<void(const QByteArray&)> handler) { onRequest_ = std::move(handler); }

    // Per user: in the user's runtime folder when there is one, otherwise a
    // name carrying the user id.
    static QString DefaultServerName();

private:
    bool SendTo(const QByteArray& request);
    void Accept();

    QString serverName_;
    QLocalServer* server_ = nullptr;
    std::function<void(const QByteArray&)> onRequest_;
};
