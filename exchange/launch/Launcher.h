#pragma once
// How the program starts things outside itself: a web or mail address, a
// document, another program. Every program gets its arguments as a list, so
// no value is ever read by a shell; a value with blanks, quotes, ";" or
// "$(...)" reaches the program as one argument. The desktop implementation
// serves the program; tests install a TRecordingLauncher (RecordingLauncher.h).
//
//   Launcher().OpenUrl(QStringLiteral("mailto:a@example.org?cc=b@example.org"));
//   Launcher().OpenUrlOr(QStringLiteral("tel:+4930123"), [] { say(kNoTelephonyText); });
//   Launcher().StartProgram(thunderbird, {QStringLiteral("-compose"), mailto});
//   Launcher().StartWatched(QStringLiteral("xdg-email"), arguments,
//                           [](const TProcessResult& r) { if (NothingOpened(r)) say(); });
//   const TProcessResult r = Launcher().StartAndWait(QStringLiteral("xdg-mime"), arguments);
//   const TProcessResult b = Launcher().RunWithProgress(gbak, arguments, QStringLiteral("Backing up..."));
//   if (!b.Succeeded() && !b.Cancelled) show(QString::fromLocal8Bit(b.ErrorOutput));
//
// A program waited for gets an empty standard input: one that asks a question
// (gbak wanting its next volume) reads the end of its input and stops instead
// of waiting for an answer nobody can give.
//
// Where nothing on the desktop opens a link or a file, the desktop's opener
// (xdg-open, xdg-email) ends with a failure after looking for a program
// (exit code 3: none found; 4: the desktop's own tool, or $MAILER, could not
// take it; 2: the file went). The desktop launcher
// watches its opener without holding the window and says so when it ends
// (SayNothingOpens), in one place for every command that opens something;
// a command with words of its own for it gives them (OpenUrlOr).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

// What a program started and waited for left behind.
struct TProcessResult {
    bool Started = false;    // false: the program could not be started
    bool Crashed = false;    // ended by a signal
    int ExitCode = -1;       // meaningful when started and not crashed
    QByteArray Output;       // standard output
    QByteArray ErrorOutput;  // standard error
    bool Cancelled = false;  // ended by us: the user cancelled, or our program is ending

    bool Succeeded() const { return Started && !Crashed && ExitCode == 0; }
};

// What a program started and watched left behind, once it ended.
using TProcessEnded = std::function<void(const TProcessResult&)>;

// What a command does where nothing on the desktop opens its link: says so
// in its own words, or tries another link.
using TNothingOpens = std::function<void()>;

// How long the end of a watched program is waited for. An opener may run the
// program it found in its place (a browser, a mail program), whose end much
// later says nothing about the link any more.
inline constexpr int kWatchedMillis = 20000;

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // Opens an encoded URI text (kept exactly as given) with the desktop's
    // handler for its scheme; false when there is no scheme or nothing starts.
    // Where the desktop has no program for it, that is said (SayNothingOpens)
    // as soon as the desktop tells; the windows take input meanwhile.
    virtual bool OpenUrl(const QString& url);
    // As OpenUrl, but where nothing on the desktop opens the link, NothingOpens
    // runs in place of the launcher's words (an empty one says nothing), as
    // soon as the desktop tells; at once, and with false, where nothing could
    // be started. A text that is no URI gives false and runs nothing.
    virtual bool OpenUrlOr(const QString& url, TNothingOpens NothingOpens) = 0;
    // Opens a local file with the desktop's program for its type; said as
    // OpenUrl says it when nothing opens it.
    virtual bool OpenFile(const QString& path) = 0;
    // Starts a program without waiting for it; an empty working folder keeps ours.
    virtual bool StartProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder = QString()) = 0;
    // Starts a program without waiting for it; Ended gets what it left when
    // it ends (from the event loop, within kWatchedMillis of its start), or
    // at once when it could not start (Started false). The windows take input
    // meanwhile. False when it could not start.
    // Launchers that start nothing answer as StartAndWait does.
    virtual bool StartWatched(const QString& program, const QStringList& arguments, TProcessEnded Ended) {
        const TProcessResult result = StartAndWait(program, arguments);
        if (Ended) Ended(result);
        return result.Started;
    }
    // Starts a program and waits for its end; the windows are repainted
    // meanwhile, user input waits.
    virtual TProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                                        const QString& workingFolder = QString()) = 0;
    // Starts a long-running program and waits for its end behind a window
    // that shows Text, the program's latest line of output, a moving bar and
    // Cancel; the other windows take no input meanwhile. Cancel, or the end
    // of our own program, ends it (Cancelled). The files it creates are the
    // user's alone (umask 077), and it is ended when our process dies.
    // Launchers that start nothing answer as StartAndWait does.
    virtual TProcessResult RunWithProgress(const QString& program, const QStringList& arguments,
                                           const QString& Text) {
        (void)Text;
        return StartAndWait(program, arguments);
    }
};

// Whether text begins with a URI scheme ("name:") and holds no control
// character; only such a text is handed to a URL handler.
bool IsUriText(const QString& text);

// Whether the end of xdg-open or xdg-email says that nothing on the desktop
// took what it was given: it could not start, or it failed in any way (exit
// code 3, 4, ... or a signal); ended by us (Cancelled), it says nothing.
bool NothingOpened(const TProcessResult& Result);

// What the e-mail commands say where no program of this desktop writes mail.
inline constexpr const char* kNoMailProgramText =
    "No e-mail program is set up on this system: the message cannot be written.";

// The message for a link or a local file that nothing on this desktop opens,
// by its kind: a web page, an e-mail address, a file, another link.
QString NothingOpensText(const QString& Target);
// Shows NothingOpensText (Target) as information.
void SayNothingOpens(const QString& Target);

// The desktop: URLs and files through xdg-open (QDesktopServices when that is
// not installed), watched; programs through QProcess.
class TDesktopLauncher : public ILauncher {
public:
    // The program that opens URLs and files; tests name a recording script.
    explicit TDesktopLauncher(QString opener = QStringLiteral("xdg-open"));

    bool OpenUrlOr(const QString& url, TNothingOpens NothingOpens) override;
    bool OpenFile(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& arguments,
                      const QString& workingFolder = QString()) override;
    bool StartWatched(const QString& program, const QStringList& arguments, TProcessEnded Ended) override;
    TProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                                const QString& workingFolder = QString()) override;
    TProcessResult RunWithProgress(const QString& program, const QStringList& arguments,
                                   const QString& Text) override;

private:
    // The opener on Argument; NothingOpens runs when nothing opens it.
    bool Open(const QString& Argument, const QUrl& Fallback, TNothingOpens NothingOpens);

    QString opener_;
};

// The launcher in force: the desktop one unless another is installed.
ILauncher& Launcher();
// Installs a launcher (not owned); nullptr restores the desktop one. Returns
// the launcher installed before (nullptr for the desktop one).
ILauncher* SetLauncher(ILauncher* launcher);

// The window RunWithProgress shows while it waits (its object name), for
// whoever has to find it.
inline constexpr const char* kProgressWindowName = "FmProgramWait";
