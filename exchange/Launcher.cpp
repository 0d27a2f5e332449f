/*
 * Opens addresses and files with the desktop's programs and starts other programs, with or without
 * waiting for them. TDesktopLauncher prefers its configured opener and turns to QDesktopServices
 * when that is not installed. Callers reach it through Launcher(), which returns the object given
 * to SetLauncher if there is one, so the whole behaviour can be swapped in one place.
 */
#include "Launcher.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

ILauncher* installedLauncher = nullptr;

// The opener as a program path; empty when it is not installed.
QString FindOpener(const QString& opener) {
    const QFileInfo info(opener);
    // An absolute path is checked as it stands; a bare name is looked up in the PATH. An empty
    // result sends the caller to QDesktopServices.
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
        // A detached opener would otherwise write its messages into this program's own output.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    return process.startDetached();
}

}  // namespace

// Asks for a scheme such as "mailto:" at the start and for no control characters. As the first
// character must be a letter, a text beginning with "-" fails and cannot reach the opener as an
// option.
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

// Waits without a time limit. Started stays false when the program could not be run, and the other
// results mean something only when it is true; ExitCode should be read only if Crashed is false.
TProcessResult TDesktopLauncher::StartAndWait(const QString& program, const QStringList& arguments,
                                              const QString& workingFolder) {
    TProcessResult result;
    if (program.isEmpty()) return result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
    process.start();
    if (!process.waitForStarted(-1)) return result;
    result.Started = true;
    // The process may have ended already; its finished signal would then be past and the loop
    // would never quit.
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Repaints and timers go on during the wait, but clicks and keys are held back so that the
        // user cannot start something else in the middle of the call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    result.Crashed = process.exitStatus() == QProcess::CrashExit;
    result.ExitCode = process.exitCode();
    result.Output = process.readAllStandardOutput();
    result.ErrorOutput = process.readAllStandardError();
    return result;
}

ILauncher& Launcher() {
    static TDesktopLauncher desktop;
    return installedLauncher ? *installedLauncher : desktop;
}

// The launcher is not owned and must outlive its use here. The previous pointer is returned so
// that a caller can put it back; null brings back the desktop launcher.
ILauncher* SetLauncher(ILauncher* launcher) {
    ILauncher* previous = installedLauncher;
    installedLauncher = launcher;
    return previous;
}
