/*
 * Starts the desktop's opener and other programs, and reports how they ended in a TProcessResult.
 * OpenUrl and OpenFile meet in TDesktopLauncher::Open, which hands the opener to StartWatched; a
 * TWatchedRun then calls back from the event loop, so the outcome comes after the call has
 * returned. StartAndWait and RunWithProgress instead run a local event loop until the program ends
 * and leave the rest to CollectEnd. Launcher() chooses between the built-in desktop launcher and
 * the one SetLauncher installed.
 */
#include "launch/Launcher.h"

#include "base/MessageText.h"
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
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <utility>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Not owned: an installed launcher must stay alive until SetLauncher replaces it, since Launcher()
// hands out a reference to it.
ILauncher* installedLauncher = nullptr;

// The opener as a program path; empty when it is not installed.
QString FindOpener(const QString& opener) {
    const QFileInfo info(opener);
    // An absolute path is taken only if it is an executable file; a bare name such as "xdg-open"
    // is searched for in PATH.
    if (info.isAbsolute()) return info.isFile() && info.isExecutable() ? opener : QString();
    return QStandardPaths::findExecutable(opener);
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
    // The child is independent of the QProcess object, so process can go out of scope here without
    // ending it.
    return process.startDetached();
}

// The end of a program's output: its last line that holds more than blanks,
// at most a line's length.
QString LastLine(const QByteArray& Output) {
    const QList<QByteArray> lines = Output.split('\n');
    // Searched from the end: "10%\n20%\n\n" splits into "10%", "20%" and two empty pieces, which
    // are skipped, so the result is "20%".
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

// A program started without waiting, watched until it ends. It lives with
// the application object: when our program ends first, it is ended (what it
// started in its place goes on).
class TWatchedRun final : public QObject {
public:
    explicit TWatchedRun(TProcessEnded Ended) : QObject(QCoreApplication::instance()), Ended_(std::move(Ended)) {}
    ~TWatchedRun() override {
        // Nothing is left to end after a normal finish (deleteLater) or a failed start
        // (StartWatched deletes the run).
        if (Process_.state() == QProcess::NotRunning) return;
        Process_.kill();
        Process_.waitForFinished(1000);
    }

    // False when it could not start (Ended is not called then).
    bool Start(const QString& Program, const QStringList& Arguments) {
        Process_.setProgram(Program);
        Process_.setArguments(Arguments);
        // Nothing of ours is held open: what the program starts in its place
        // (a browser writing to its error output) outlives this watch.
        Process_.setStandardInputFile(QProcess::nullDevice());
        Process_.setStandardOutputFile(QProcess::nullDevice());
        Process_.setStandardErrorFile(QProcess::nullDevice());
        // Connected before start(), so that even a program that ends at once is noticed.
        connect(&Process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            TProcessResult result;
            result.Started = true;
            result.Crashed = status == QProcess::CrashExit;
            result.ExitCode = code;
            // Moved into a local, so the callback stays valid whatever becomes of this object
            // while the callback runs, for example in a message dialog's event loop.
            const TProcessEnded ended = std::exchange(Ended_, {});
            deleteLater();
            if (ended) ended(result);
        });
        // Past this time only the callback is dropped: the program runs on, and this object stays
        // until finished arrives and deletes it.
        QTimer::singleShot(kWatchedMillis, this, [this] { Ended_ = {}; });
        Process_.start();
        return Process_.waitForStarted(-1);
    }

private:
    QProcess Process_;
    TProcessEnded Ended_;
};

// After the wait: a program still running (cancelled, or the application
// quits) is ended; then what it left is collected.
void CollectEnd(QProcess& Process, TProcessResult& Result) {
    // Qt reports a killed process as CrashExit, so a cancelled result has Crashed set as well;
    // test Cancelled to tell the two apart, as NothingOpened does.
    if (Process.state() != QProcess::NotRunning) {
        Process.kill();
        Process.waitForFinished(-1);
        Result.Cancelled = true;
    }
    Result.Crashed = Process.exitStatus() == QProcess::CrashExit;
    Result.ExitCode = Process.exitCode();
    // Appended, not assigned: RunWithProgress has already gathered the earlier output in the same
    // result.
    Result.Output += Process.readAllStandardOutput();
    Result.ErrorOutput += Process.readAllStandardError();
}

}  // namespace

bool IsUriText(const QString& text) {
    // The first character must be a letter, so "--help" and "/tmp/a:b" are refused and no accepted
    // text can look like an option to the opener.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (!scheme.match(text).hasMatch()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// A default TProcessResult, which StartWatched passes on when nothing started, counts as nothing
// opened.
bool NothingOpened(const TProcessResult& Result) { return !Result.Succeeded() && !Result.Cancelled; }

QString NothingOpensText(const QString& Target) {
    // A plain path such as "/home/a.pdf" is no URI, so its scheme stays empty and it gets the file
    // message below; "MAILTO:" is lowered to match "mailto".
    const QString scheme = IsUriText(Target) ? Target.section(QLatin1Char(':'), 0, 0).toLower() : QString();
    if (scheme == QLatin1String("mailto")) return TranslateText(QString::fromUtf8(kNoMailProgramText));
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return TranslateText(QStringLiteral("No web browser is set up on this system: the page \"%1\" cannot be shown."))
            .arg(QuotedValue(Target));
    if (scheme.isEmpty() || scheme == QLatin1String("file"))
        return TranslateText(QStringLiteral("No program on this system opens the file \"%1\".")).arg(QuotedValue(Target));
    // Both values go in with one arg call, so a "%1" or "%2" inside the link is not taken for a
    // placeholder.
    return TranslateText(QStringLiteral("No program on this system opens %1: links, so \"%2\" cannot be opened."))
        .arg(scheme, QuotedValue(Target));
}

void SayNothingOpens(const QString& Target) {
    ShowMessageDlg(NothingOpensText(Target), TMsgDlgType::mtInformation, mbOK);
}

bool ILauncher::OpenUrl(const QString& url) {
    // The url is captured by value because the callback can run long after this call has returned.
    return OpenUrlOr(url, [url] { SayNothingOpens(url); });
}

TDesktopLauncher::TDesktopLauncher(QString opener) : opener_(std::move(opener)) {}

bool TDesktopLauncher::OpenUrlOr(const QString& url, TNothingOpens NothingOpens) {
    if (!IsUriText(url)) return false;
    // The opener gets the text exactly as given; the parsed QUrl serves only Open's fallback.
    return Open(url, QUrl::fromEncoded(url.toUtf8()), std::move(NothingOpens));
}

bool TDesktopLauncher::OpenFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A missing file gives false without any message, so the caller has to report it.
    if (!info.exists()) return false;
    // An absolute path begins with "/", so the opener never reads it as an option.
    const QString file = info.absoluteFilePath();
    return Open(file, QUrl::fromLocalFile(file), [file] { SayNothingOpens(file); });
}

bool TDesktopLauncher::Open(const QString& Argument, const QUrl& Fallback, TNothingOpens NothingOpens) {
    // Looked up at every call, so an opener installed or removed meanwhile is noticed.
    const QString opener = FindOpener(opener_);
    if (opener.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(Fallback);
        if (!opened && NothingOpens) NothingOpens();
        return opened;
    }
    // True means only that the opener started. Whether it found a program is known when it ends;
    // if it cannot start, StartWatched runs this callback before returning false.
    return StartWatched(opener, {Argument}, [NothingOpens = std::move(NothingOpens)](const TProcessResult& r) {
        if (NothingOpened(r) && NothingOpens) NothingOpens();
    });
}

bool TDesktopLauncher::StartProgram(const QString& program, const QStringList& arguments,
                                    const QString& workingFolder) {
    return StartDetached(program, arguments, workingFolder);
}

bool TDesktopLauncher::StartWatched(const QString& program, const QStringList& arguments, TProcessEnded Ended) {
    // Holds Ended by reference, so Ended must not be moved from before the last call of
    // notStarted.
    const auto notStarted = [&Ended] {
        if (Ended) Ended(TProcessResult{});
        return false;
    };
    if (program.isEmpty()) return notStarted();
    // Without an event loop to watch it in, it is waited for.
    if (!QCoreApplication::instance()) return ILauncher::StartWatched(program, arguments, std::move(Ended));
    // Ended is copied for that reason: after a failed start, notStarted still needs it. A started
    // run deletes itself once finished.
    auto* run = new TWatchedRun(Ended);
    if (run->Start(program, arguments)) return true;
    // Without a start there is no finished signal, and so no deleteLater; the run is deleted here.
    delete run;
    return notStarted();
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
    // The program may have ended during waitForStarted. Its finished signal would then be past,
    // and the loop would never quit.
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
    // Runs in the child between fork and exec, so our own umask is untouched; a file the program
    // creates with mode 0666 gets 0600.
    process.setChildProcessModifier([self = ::getpid()] {
        ::umask(077);
        // Ended with us, even when we are killed; a parent already gone ends it at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent's id was taken before the fork. If it differs now, the parent died before
        // prctl took effect and no death signal would come.
        if (::getppid() != self) ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(-1)) return result;
    result.Started = true;

    QEventLoop loop;
    // The dialog is a child of the active window and may be destroyed with it; QPointer then turns
    // null, and the delete below does nothing.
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
        // Cancel only marks the result and leaves the loop; CollectEnd then kills the program.
        QObject::connect(window, &QProgressDialog::canceled, &loop, [&] {
            result.Cancelled = true;
            loop.quit();
        });
        window->show();
    }
    // What the program says comes in as it runs; its latest line shows progress.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        result.Output += process.readAllStandardOutput();
        // Null without a QApplication, and also when CollectEnd's wait delivers more output after
        // the window is deleted.
        if (window) {
            // Taken from all output so far, because a chunk may begin in the middle of a line.
            const QString line = LastLine(result.Output);
            window->setLabelText(line.isEmpty() ? Text : Text + u'\n' + line);
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                     [&] { result.ErrorOutput += process.readAllStandardError(); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Skipped when the program has already ended, as in StartAndWait; CollectEnd picks up output
    // that came before the connections were made. The loop also returns when the application
    // quits, and the program is then killed.
    if (process.state() != QProcess::NotRunning) loop.exec();
    delete window.data();
    CollectEnd(process, result);
    return result;
}

ILauncher& Launcher() {
    static TDesktopLauncher desktop;
    return installedLauncher ? *installedLauncher : desktop;
}

// Handing the returned pointer back later restores the earlier state, nullptr included.
ILauncher* SetLauncher(ILauncher* launcher) {
    ILauncher* previous = installedLauncher;
    installedLauncher = launcher;
    return previous;
}
