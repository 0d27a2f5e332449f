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

#include <QObject>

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

    std::function<void(int)> OnRequest;
    std::unique_ptr<QSocketNotifier> Notifier;
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
};
