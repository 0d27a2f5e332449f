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

#include <QAction>
#include <QDirIterator>
#include <QFile>

// What Backup and Restore say for a book on a server.
inline const QString kServerBookBackupRefusal = QStringLiteral(
    "The database is accessed through database server on the server machine. You need to go to the server machine to "
    "do backup or restore. Please read the manual for details.");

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
    // Runs Start (the start-up of either edition) and, while its main window
    // shows, Backup and then Restore as the user triggers them: each says
    // that it is done on the server machine, no file dialog opens (a file
    // queued for one stays queued), and BookOpen answers true afterwards.
    void ExpectBackupAndRestoreRefused(const std::function<int()>& Start, const std::function<bool()>& BookOpen) {
        QStringList seen;
        bool open = false;
        prompter.Files.clear();
        prompter.Files << root.path() + QStringLiteral("/never-written.fbbak");
        whileRunning = [&] {
            for (const char* name : {"A_Backup", "A_Restore"}) {
                QAction* action = shown->findChild<QAction*>(QString::fromLatin1(name));
                ASSERT_TRUE(action && action->isEnabled()) << name;
                prompter.Messages.clear();
                action->trigger();
                seen << prompter.Messages;
            }
            open = BookOpen();
        };
        ASSERT_EQ(Start(), 0) << Text(prompter.Messages);
        EXPECT_EQ(seen, (QStringList{kServerBookBackupRefusal, kServerBookBackupRefusal}));
        EXPECT_EQ(prompter.Files.size(), 1) << "no file dialog opened";
        EXPECT_TRUE(open);
    }

    // The program serves automation on the session bus (main.ini's DisableCOM=0).
    bool automation = false;
    TServerLogin login;
    std::unique_ptr<TServerBook> serverBook;
    TMemoryKeyring keyring;
    QString connectedTo;
    int contacts = -1;
};
