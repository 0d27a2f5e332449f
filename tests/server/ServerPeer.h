#pragma once
// A second program instance for the server tests: velmora_server_peer runs
// the real start-up of VelmoraV6 in a process of its own (its own home,
// working directory and main.ini, as another user's station has them) and
// then takes commands on standard input, one a line, working the real
// windows as a user would:
//   open ID              the person editor shows the contact (-1: a new one)
//   name TEXT            types TEXT into the full-name box
//   field S|F|V          types V into field F of section S (adds the row when missing)
//   clear S|F            empties field F of section S, as Delete Field does
//   save                 the editor's Save; "saved" or "refused"
//   shown                what the editor shows: "name TEXT", "field S|F|V" lines
//   discard              Discard Changes, answering Yes
//   delete               Delete (the contact), answering Yes
//   list                 the people list, opened or refreshed: "person TEXT|ID" lines
//   import FILE          imports a contacts XML file, as the import window does
//   answers WORD...      the buttons of the next questions (yes no ok cancel retry abort)
//   close                closes the main window as the user does: "closed" or "open"
//   quit
// Each answer ends with a line ".". Every message the program showed while
// a command ran comes first, as "message: TEXT" (on one line). The password
// of the login is taken from VELMORA_PEER_PASSWORD when the start-up asks for
// it, never from a command line; the keyring is one in memory.
//
//   TServerPeer bob(login, book, "bob");
//   bob.Command("open 12");  bob.Command("name Robert Smith");
//   QStringList reply = bob.Command("save");

#include "MemoryKeyring.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct TServerLogin;
class TServerBook;

class TServerPeer {
public:
    // Starts the peer on the book; its main.ini names the server's host and
    // the book's path. Check Started() before use.
    TServerPeer(const TServerLogin& login, const TServerBook& book, const QString& name);
    ~TServerPeer();
    TServerPeer(const TServerPeer&) = delete;
    TServerPeer& operator=(const TServerPeer&) = delete;

    // True once the peer's start-up has connected and it takes commands;
    // otherwise what it said.
    bool Started() const { return started_; }
    const QStringList& StartOutput() const { return startOutput_; }

    // Sends a command and waits for its answer (without the closing ".").
    QStringList Command(const QString& line, int timeoutMs = 60000);
    // Sends a command without waiting; Answer() then waits for it.
    void Send(const QString& line);
    QStringList Answer(int timeoutMs = 60000);
    // Whether the answer of a sent command has arrived.
    bool AnswerReady();

    const QString& WorkingDir() const { return workingDir_; }

private:
    bool ReadLine(QString& line, int timeoutMs);

    QTemporaryDir home_;
    QString workingDir_;
    QProcess process_;
    bool started_ = false;
    QStringList startOutput_;
};

// The lines of an answer that are messages, without their "message: ".
QStringList PeerMessages(const QStringList& answer);
