#include "launch/Launcher.h"

#include "base/Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ILauncher* installedLauncher = nullptr;

// The opener as a program path; empty when it is not installed.
QString FindOpener(const QString& opener) {
    const QFileInfo info(opener);
    if (info.isAbsolute()) return info.isFile() && info.isExecutable() ? opener : QString();
    return QStandardPaths::findExecutable(opener);
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   bool quiet) {
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
    if (quiet) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    return process.startDetached();
}

// The end of a program's output: its last line that holds more than blanks,
// at most a line's length.
QString LastLine(const QByteArray& Output) {
    const QList<QByteArray> lines = Output.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromLocal8Bit(*line).trimmed();
        if (!text.isEmpty()) return text.left(120);
    }
    return {};
}

// A program to wait for, with an empty standard input.
void PrepareWaited(QProcess& Process, const QString& Program, const QStringList& Arguments,
                   const QString& WorkingFolder) {
    Process.setProgram(Program);
    Process.setArguments(Arguments);
    if (!WorkingFolder.isEmpty()) Process.setWorkingDirectory(WorkingFolder);
    Process.setStandardInputFile(QProcess::nullDevice());
}

// After the wait: a program still running (cancelled, or the application
// quits) is ended; then what it left is collected.
void CollectEnd(QProcess& Process, TProcessResult& Result) {
    if (Process.state() != QProcess::NotRunning) {
        Process.kill();
        Process.waitForFinished(-1);
        Result.Cancelled = true;
    }
    Result.Crashed = Process.exitStatus() == QProcess::CrashExit;
    Result.ExitCode = Process.exitCode();
    Result.Output += Process.readAllStandardOutput();
    Result.ErrorOutput += Process.readAllStandardError();
}

}  // namespace

bool IsUriText(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (!scheme.match(text).hasMatch()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

TDesktopLauncher::TDesktopLauncher(QString opener) : opener_(std::move(opener)) {}

bool TDesktopLauncher::OpenUrl(const QString& url) {
    if (!IsUriText(url)) return false;
    const QString opener = FindOpener(opener_);
    if (!opener.isEmpty()) return StartDetached(opener, {url}, QString(), true);
    return QDesktopServices::openUrl(QUrl::fromEncoded(url.toUtf8()));
}

bool TDesktopLauncher::OpenFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.exists()) return false;
    // An absolute path begins with "/", so the opener never reads it as an option.
    const QString file = info.absoluteFilePath();
    const QString opener = FindOpener(opener_);
    if (!opener.isEmpty()) return StartDetached(opener, {file}, QString(), true);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool TDesktopLauncher::StartProgram(const QString& program, const QStringList& arguments,
                                    const QString& workingFolder) {
    return StartDetached(program, arguments, workingFolder, false);
}

TProcessResult TDesktopLauncher::StartAndWait(const QString& program, const QStringList& arguments,
                                              const QString& workingFolder) {
    TProcessResult result;
    if (program.isEmpty()) return result;
    QProcess process;
    PrepareWaited(process, program, arguments, workingFolder);
    process.start();
    if (!process.waitForStarted(-1)) return result;
    result.Started = true;
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    CollectEnd(process, result);
    return result;
}

TProcessResult TDesktopLauncher::RunWithProgress(const QString& program, const QStringList& arguments,
                                                 const QString& Text) {
    TProcessResult result;
    if (program.isEmpty()) return result;
    QProcess process;
    PrepareWaited(process, program, arguments, QString());
    process.setChildProcessModifier([self = ::getpid()] {
        ::umask(077);
        // Ended with us, even when we are killed; a parent already gone ends it at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(-1)) return result;
    result.Started = true;

    QEventLoop loop;
    QPointer<QProgressDialog> window;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = new QProgressDialog(Text, TranslateText(QStringLiteral("Cancel")), 0, 0,
                                     QApplication::activeWindow());
        window->setObjectName(QString::fromLatin1(kProgressWindowName));
        window->setWindowTitle(QCoreApplication::applicationName());
        window->setWindowModality(Qt::ApplicationModal);
        window->setAutoClose(false);
        window->setAutoReset(false);
        window->setMinimumDuration(0);
        window->setMinimumWidth(420);
        QObject::connect(window, &QProgressDialog::canceled, &loop, [&] {
            result.Cancelled = true;
            loop.quit();
        });
        window->show();
    }
    // What the program says comes in as it runs; its latest line shows progress.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        result.Output += process.readAllStandardOutput();
        if (window) {
            const QString line = LastLine(result.Output);
            window->setLabelText(line.isEmpty() ? Text : Text + u'\n' + line);
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                     [&] { result.ErrorOutput += process.readAllStandardError(); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
    delete window.data();
    CollectEnd(process, result);
    return result;
}

ILauncher& Launcher() {
    static TDesktopLauncher desktop;
    return installedLauncher ? *installedLauncher : desktop;
}

ILauncher* SetLauncher(ILauncher* launcher) {
    ILauncher* previous = installedLauncher;
    installedLauncher = launcher;
    return previous;
}
