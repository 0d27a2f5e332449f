/*
 * Lets a test act as a separate bus client while the served object answers from the same thread.
 * Waiting must therefore keep the event loop turning: a blocking call would wait for an answer
 * that only this thread can give.
 */
#pragma once
// A client program on the session bus, made and called while the program's
// message loop runs (the server answers from this thread).
//
//   TBusClient client(QStringLiteral("automation-client"));
//   client.Call(QStringLiteral("CreateContact"), {QStringLiteral("Eve Stone")});

#include "automation/ComServer.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

class TBusClient {
public:
    explicit TBusClient(const QString& name) : name_(name) {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QThread* here = QThread::currentThread();
        // Building a QDBusInterface can ask the service about itself and block meanwhile; a helper
        // thread takes that wait, then hands the object to the calling thread, which only the
        // object's current thread may do.
        std::unique_ptr<QThread> maker(QThread::create([&] {
            interface_ = std::make_unique<QDBusInterface>(kAutomationService, kAutomationObjectPath,
                                                          kAutomationInterface, bus);
            interface_->moveToThread(here);
        }));
        maker->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return maker->isFinished(); }, 30000));
    }
    ~TBusClient() {
        // The interface goes before the connection it uses is closed.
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
