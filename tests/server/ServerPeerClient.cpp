/*
 * Runs the peer program as a child process in a temporary home and talks to it in lines over its
 * standard input and output. The constructor prepares the folder and environment, then reads until
 * "ready"; after that Send writes a command and Answer collects lines up to a single ".". Both
 * readers take lines from the same stream in order, so the answer to a Send must be fetched before
 * the next Command, which would otherwise return the earlier one.
 */
#include "ServerPeer.h"

#include "ServerBook.h"
#include "EndsWithTheTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

TServerPeer::TServerPeer(const TServerLogin& login, const TServerBook& book, const QString& name) {
    workingDir_ = home_.path() + QStringLiteral("/Velmora");
    QDir().mkpath(workingDir_);
    // The station of this user: the book on the server, as main.ini names it.
    QFile ini(workingDir_ + QStringLiteral("/main.ini"));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(QStringLiteral("[General]\nHostName=%1\nDatabase=%2\nUser=SYSDBA\nDisableCOM=1\n")
                      .arg(login.HostName(), book.Path())
                      .toUtf8());
        ini.close();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/run"));
    QDir().mkpath(home_.path() + QStringLiteral("/run"));
    // A runtime directory is expected to be open to its owner alone; Qt warns about other
    // permissions.
    QFile::setPermissions(home_.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_PEER_PASSWORD"), login.Password);
    env.insert(QStringLiteral("VELMORA_PEER_NAME"), name);
    // These would otherwise come along with the copied environment; without the bus address the
    // peer is not pointed at the test's session bus.
    for (const char* unset : {"VELMORA_TEST_FB_PASSWORD", "DBUS_SESSION_BUS_ADDRESS"}) env.remove(QString::fromLatin1(unset));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workingDir_);
    // Error output goes straight to the test's own, so warnings cannot mix with the answer lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setChildProcessModifier(EndsWithTheTest);
    process_.start(QStringLiteral(VELMORA_SERVER_PEER), {workingDir_});
    if (!process_.waitForStarted(10000)) {
        startOutput_ << QStringLiteral("the peer did not start: ") + process_.errorString();
        return;
    }
    // The start-up answers with "ready" (or ends, having said why).
    QString line;
    // The limit holds for each line, not for the whole start-up. If the peer ends or falls silent,
    // started_ stays false and startOutput_ holds what it said.
    while (ReadLine(line, 60000)) {
        if (line == QLatin1String("ready")) {
            started_ = true;
            return;
        }
        startOutput_ << line;
    }
}

TServerPeer::~TServerPeer() {
    if (process_.state() != QProcess::NotRunning) {
        if (started_) Send(QStringLiteral("quit"));
        // The end of input also stops a peer that never reported "ready" and so was sent no
        // "quit".
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

bool TServerPeer::ReadLine(QString& line, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine()) {
        // The buffer is checked again once the process has ended, since its last lines may have
        // arrived in between.
        if (process_.state() == QProcess::NotRunning) {
            if (!process_.canReadLine()) return false;
            break;
        }
        // Waits at most 200 ms at a time so the process state is looked at again; with 50 ms left
        // it waits just those 50.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !process_.waitForReadyRead(std::min(left, 200))) {
            if (timer.elapsed() >= timeoutMs) return false;
        }
    }
    // Drops the line feed that readLine leaves at the end.
    line = QString::fromUtf8(process_.readLine()).chopped(1);
    return true;
}

void TServerPeer::Send(const QString& line) {
    process_.write(line.toUtf8() + '\n');
    // Pushes the bytes out here, as no event loop need be running to do it.
    process_.waitForBytesWritten(5000);
}

bool TServerPeer::AnswerReady() {
    process_.waitForReadyRead(0);
    // Peeking leaves the lines for Answer. "ok\n.\n" matches the first test; an answer of nothing
    // but ".\n" needs the second.
    return process_.peek(1 << 20).contains("\n.\n") || process_.peek(2).startsWith(".\n");
}

QStringList TServerPeer::Answer(int timeoutMs) {
    QStringList answer;
    QString line;
    while (ReadLine(line, timeoutMs)) {
        if (line == QLatin1String(".")) return answer;
        answer << line;
    }
    // Lines that did arrive are kept, with this one after them to mark the answer as incomplete.
    answer << QStringLiteral("(no answer: the peer ended or took too long)");
    return answer;
}

QStringList TServerPeer::Command(const QString& line, int timeoutMs) {
    Send(line);
    return Answer(timeoutMs);
}

QStringList PeerMessages(const QStringList& answer) {
    QStringList messages;
    for (const QString& line : answer)
        if (line.startsWith(QLatin1String("message: "))) messages << line.mid(9);
    return messages;
}
