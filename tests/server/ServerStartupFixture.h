#pragma once
// VelmoraV6's own start-up on a book of the run's server: main.ini of a
// working directory names the server's host and the book's path, the
// keyring is one in memory unless a test installs another.
//
//   class MyTest : public ServerStartup {};
//   TEST_F(MyTest, X) { prompter.Inputs << login.Password; ASSERT_EQ(Start(), 0); }

#include "../shell/StartupFixture.h"
#include "MemoryKeyring.h"
#include "ServerBook.h"

#include <QDirIterator>
#include <QFile>

class ServerStartup : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        QString whyNot;
        const std::optional<TServerLogin> server = RunServer(&whyNot);
        if (!server) GTEST_SKIP() << whyNot.toStdString();
        login = *server;
        serverBook = std::make_unique<TServerBook>(login, "startup");
        SetKeyring(&keyring);
        book = root.path() + QStringLiteral("/Velmora");
        QDir().mkpath(book);
        WriteMainIni(login.HostName());
        whileRunning = [this] {
            connectedTo = GDm && GDm->Connected() ? GDm->DatabaseName : QString();
            contacts = GDm ? GDm->OpenRead("select Id from People") : -1;
        };
    }
    void TearDown() override {
        SetKeyring(nullptr);
        serverBook.reset();
        Startup::TearDown();
    }
    void WriteMainIni(const QString& hostName) {
        QFile ini(book + QStringLiteral("/main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nHostName=%1\nDatabase=%2\nUser=SYSDBA\nDisableCOM=%3\n")
                      .arg(hostName, serverBook->Path(), automation ? QStringLiteral("0") : QStringLiteral("1"))
                      .toUtf8());
    }
    QByteArray MainIni() const {
        QFile ini(book + QStringLiteral("/main.ini"));
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }
    // The program started in the working directory, with more switches after changedir.
    int Start(const QStringList& more = {}) {
        connectedTo.clear();
        contacts = -1;
        prompter.Messages.clear();
        prompter.Captions.clear();
        prompter.Masked.clear();
        return Run(QStringList{QStringLiteral("changedir"), book} + more);
    }
    // Every file of the user's folders (main.ini, the configuration, ...)
    // that holds the text.
    QStringList FilesHolding(const QString& text) const {
        QStringList holding;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) holding << file.fileName();
        }
        return holding;
    }
    QString KeyOfBook() const { return CredentialKey(login.HostName(), serverBook->Path(), "SYSDBA"); }
    static std::string Text(const QStringList& lines) { return lines.join("\n").toStdString(); }

    // The program serves automation on the session bus (main.ini's DisableCOM=0).
    bool automation = false;
    TServerLogin login;
    std::unique_ptr<TServerBook> serverBook;
    TMemoryKeyring keyring;
    QString connectedTo;
    int contacts = -1;
};
