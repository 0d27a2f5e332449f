#pragma once
// SIGTERM and SIGINT (a desktop logout, kill, Ctrl+C in a terminal) end the
// program the way closing its main window does. The signal handler only
// writes the signal's number into a pipe; a notifier on the pipe hands it to
// the event loop, where the request handler runs.
//
//   TTerminationSignals::BlockInThisThread();          // first thing in main()
//   ...
//   TTerminationSignals taken;                          // once the application object exists
//   taken.SetOnRequest([&](int) { main.close(); });
//   if (taken.WhileAttaching([&] { return dm.Connect(); })) TTerminationSignals::UnblockInThisThread();
//
// The database client library installs handlers of its own for both signals
// when it first attaches a database: they detach every database and leave
// the program running without one. So the signals stay blocked in every
// thread the program starts until the first attach is done and our handlers
// are back (meanwhile a signalfd takes them); from then on they reach the
// main thread (and any thread started later), where only our handler runs.
// Programs started from the main thread inherit the signals unblocked.
//
// A signal that was ignored when the program started (nohup, a background
// job of a script) stays ignored. One instance at a time.
//
// Whatever holds the end up (a server that does not answer, another user's
// transaction a save waits for, a main thread busy with one long piece of
// work that never returns to the event loop), the program ends within a
// deadline of the first request: it says so on standard error, with the
// last words given (what was not saved yet), and exits at once. A watchdog
// thread of the instance keeps the deadline: once SetDeadline was called,
// the signal itself starts it, whatever the main thread is doing; EndWithin
// starts it from code. The instance's end calls the deadline off.
//
// Ending at the deadline leaves nothing half-written: the book's writes are
// transactions, which the database rolls back when their connection goes
// without a commit (a commit under way is whole or not there), and the
// program's files are written under a temporary name and renamed into
// place. What is lost is what was not committed yet.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <signal.h>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Gives both signals back the handling found at creation.
    ~TTerminationSignals() override;

    // Runs in the event loop, once per signal received.
    void SetOnRequest(std::function<void(int signal)> handler) { OnRequest = std::move(handler); }

    // Blocks both signals in the calling thread; threads it starts inherit that.
    static void BlockInThisThread();
    // Lets both signals reach the calling thread; one that came while they
    // were blocked is delivered now.
    static void UnblockInThisThread();

    // Runs attach (a connect) with both signals blocked in this thread, so
    // the threads it starts inherit them blocked; then installs our handlers
    // again and gives the thread its mask back.
    template <class F>
    auto WhileAttaching(F attach) {
        THeld held(*this);
        return attach();
    }

    // From now on a signal starts the deadline by itself, in the signal
    // handler, without waiting for the event loop: the process ends Millis
    // after the first request unless the instance ends first.
    void SetDeadline(int Millis);
    // Ends the process Millis after this call unless the instance ends
    // first; called again (or after a signal started it), the first deadline
    // stands. Does nothing without an instance.
    static void EndWithin(int Millis);
    // Whether the deadline runs (a request started it).
    static bool Ending();
    // What the end at the deadline says after its own line (empty: nothing).
    static void SetLastWords(const QString& Text);

    // Installs our handlers (again) for the signals we take.
    void Reinstall();
    // Whether the handler of signal is ours now.
    static bool HandlerIsOurs(int signal);

private:
    struct THeld {
        explicit THeld(TTerminationSignals& owner);
        ~THeld();
        TTerminationSignals& Owner;
        sigset_t Previous;
    };
    void ReadPipe();
    void ReadSignalFd();

    void Request(int signal);

    std::function<void(int)> OnRequest;
    std::unique_ptr<QSocketNotifier> Notifier;
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
    // The instance's part that holds the signals (at most one).
    static TSaved* Current;
};
