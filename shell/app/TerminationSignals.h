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
// transaction a save waits for), the program ends within a deadline of the
// first request once EndWithin was called: it says so on standard error,
// with the last words given (what was not saved yet), and exits at once.
// The instance's end calls the deadline off.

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

    // Ends the process Millis after this call unless the instance ends
    // first; called again, the first deadline stands. Does nothing without
    // an instance.
    static void EndWithin(int Millis);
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
