#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT};

// Written by the handler, read by the notifier; -1 while no instance exists.
int PipeEnds[2] = {-1, -1};
// Written by the handler too, read by the instance's watchdog, which starts
// the deadline from there whatever the main thread is doing.
int WatchEnds[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(PipeEnds[1], &number, 1);
    [[maybe_unused]] const ssize_t watched = ::write(WatchEnds[1], &number, 1);
    errno = saved;
}

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

void Drain(int fd) {
    unsigned char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

// A thread of its own that ends the process at its deadline unless called
// off first. The deadline starts from code (Start), or, once the signals'
// deadline is set, when a request reaches the watch pipe (or the signalfd
// that takes the signals while they are blocked), so that a main thread
// that never comes back to the event loop cannot hold the end up.
class TWatchdog {
public:
    TWatchdog(int watchFd, int signalFd, QByteArray program)
        : WatchFd(watchFd), SignalFd(signalFd), Program(std::move(program)) {
        if (::pipe2(PokeEnds, O_CLOEXEC | O_NONBLOCK) != 0) PokeEnds[0] = PokeEnds[1] = -1;
        Thread = std::thread([this] { Run(); });
    }
    ~TWatchdog() {
        {
            const std::lock_guard lock(Mutex);
            CalledOff = true;
        }
        Poke();
        Thread.join();
        for (int fd : PokeEnds)
            if (fd >= 0) ::close(fd);
    }
    void SetSignalDeadline(int millis) {
        {
            const std::lock_guard lock(Mutex);
            SignalMillis = millis;
        }
        Poke();
    }
    int SignalDeadline() {
        const std::lock_guard lock(Mutex);
        return SignalMillis;
    }
    // Called again, the first deadline stands.
    void Start(int millis, int signal) {
        {
            const std::lock_guard lock(Mutex);
            StartLocked(millis, signal);
        }
        Poke();
    }
    bool Started() {
        const std::lock_guard lock(Mutex);
        return Deadline.has_value();
    }
    void SetLastWords(QByteArray text) {
        const std::lock_guard lock(Mutex);
        LastWords = std::move(text);
    }

private:
    void StartLocked(int millis, int signal) {
        if (Deadline) return;
        Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        Millis = millis;
        Signal = signal;
    }
    void Poke() {
        const unsigned char byte = 0;
        if (PokeEnds[1] >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(PokeEnds[1], &byte, 1);
        }
        Wake.notify_all();
    }
    void Run() {
        // The signals stay the main thread's.
        const sigset_t set = TerminationSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // A signal seen on the signalfd is left there for the event loop to
        // read; it is looked at once, since it stays readable until then.
        bool signalFdSeen = false;
        for (;;) {
            int signalMillis = 0;
            {
                const std::lock_guard lock(Mutex);
                if (CalledOff) return;
                if (Deadline) break;
                signalMillis = SignalMillis;
            }
            pollfd fds[3] = {{PokeEnds[0], POLLIN, 0}, {WatchFd, POLLIN, 0}, {SignalFd, POLLIN, 0}};
            const nfds_t count = signalMillis > 0 && SignalFd >= 0 && !signalFdSeen ? 3 : 2;
            if (::poll(fds, count, -1) < 0 && errno != EINTR) return;
            int signal = 0;
            if (fds[1].revents & POLLIN) {
                unsigned char numbers[16];
                if (::read(WatchFd, numbers, sizeof numbers) > 0) signal = numbers[0];
            }
            if (count == 3 && (fds[2].revents & POLLIN)) {
                signalFdSeen = true;
                if (!signal) signal = SIGTERM;
            }
            if (fds[0].revents & POLLIN) Drain(PokeEnds[0]);
            const std::lock_guard lock(Mutex);
            if (signal && SignalMillis > 0) StartLocked(SignalMillis, signal);
        }
        std::unique_lock lock(Mutex);
        if (Wake.wait_until(lock, *Deadline, [this] { return CalledOff; })) return;
        std::fprintf(stderr, "%s: closing did not end within %d seconds of the termination request; the program ends now.\n",
                     Program.constData(), Millis / 1000);
        if (!LastWords.isEmpty()) std::fprintf(stderr, "%s: %s\n", Program.constData(), LastWords.constData());
        std::fflush(stderr);
        // Nothing half-written stays (TerminationSignals.h): the database
        // rolls back what the program had not committed when its connection goes.
        ::_exit(128 + Signal);
    }

    const int WatchFd;
    const int SignalFd;
    const QByteArray Program;
    int PokeEnds[2] = {-1, -1};
    std::mutex Mutex;
    std::condition_variable Wake;
    bool CalledOff = false;
    int SignalMillis = 0;
    std::optional<std::chrono::steady_clock::time_point> Deadline;
    int Millis = 0;
    int Signal = SIGTERM;
    QByteArray LastWords;
    std::thread Thread;
};

}  // namespace

struct TTerminationSignals::TSaved {
    struct sigaction Previous[2];
    bool Taken[2] = {false, false};
    // Takes the signals while they are blocked in every thread (before the
    // first attach); -1 when it could not be made.
    int SignalFd = -1;
    std::unique_ptr<QSocketNotifier> BlockedNotifier;
    // The first request's signal, and the thread that keeps the deadline.
    int FirstSignal = SIGTERM;
    std::unique_ptr<TWatchdog> Watchdog;
};

TTerminationSignals::TSaved* TTerminationSignals::Current = nullptr;

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent), Saved(std::make_unique<TSaved>()) {
    if (PipeEnds[0] >= 0) return;  // another instance has them
    if (::pipe2(PipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        PipeEnds[0] = PipeEnds[1] = -1;
        return;
    }
    if (::pipe2(WatchEnds, O_CLOEXEC | O_NONBLOCK) != 0) WatchEnds[0] = WatchEnds[1] = -1;
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], nullptr, &Saved->Previous[i]);
        Saved->Taken[i] = Saved->Previous[i].sa_handler != SIG_IGN || (Saved->Previous[i].sa_flags & SA_SIGINFO);
    }
    Current = Saved.get();
    Notifier = std::make_unique<QSocketNotifier>(PipeEnds[0], QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, &TTerminationSignals::ReadPipe);
    sigset_t taken;
    sigemptyset(&taken);
    for (int i = 0; i < 2; ++i)
        if (Saved->Taken[i]) sigaddset(&taken, kSignals[i]);
    Saved->SignalFd = ::signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
    if (Saved->SignalFd >= 0) {
        Saved->BlockedNotifier = std::make_unique<QSocketNotifier>(Saved->SignalFd, QSocketNotifier::Read);
        connect(Saved->BlockedNotifier.get(), &QSocketNotifier::activated, this, &TTerminationSignals::ReadSignalFd);
    }
    Saved->Watchdog = std::make_unique<TWatchdog>(
        WatchEnds[0], Saved->SignalFd, QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit());
    Reinstall();
}

TTerminationSignals::~TTerminationSignals() {
    if (!Notifier) return;
    Current = nullptr;
    Saved->Watchdog.reset();
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &Saved->Previous[i], nullptr);
    Notifier.reset();
    Saved->BlockedNotifier.reset();
    if (Saved->SignalFd >= 0) ::close(Saved->SignalFd);
    ::close(PipeEnds[0]);
    ::close(PipeEnds[1]);
    PipeEnds[0] = PipeEnds[1] = -1;
    for (int& fd : WatchEnds)
        if (fd >= 0) ::close(std::exchange(fd, -1));
}

void TTerminationSignals::Reinstall() {
    if (!Notifier) return;
    for (int i = 0; i < 2; ++i) {
        struct sigaction action = {};
        if (Saved->Taken[i]) {
            action.sa_handler = OnTerminationSignal;
            action.sa_mask = TerminationSet();
            // Whatever the signal interrupts goes on as if nothing happened.
            action.sa_flags = SA_RESTART;
        } else {
            action.sa_handler = SIG_IGN;
        }
        sigaction(kSignals[i], &action, nullptr);
    }
}

bool TTerminationSignals::HandlerIsOurs(int signal) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnTerminationSignal;
}

void TTerminationSignals::BlockInThisThread() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TTerminationSignals::UnblockInThisThread() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TTerminationSignals::THeld::THeld(TTerminationSignals& owner) : Owner(owner) {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, &Previous);
}

TTerminationSignals::THeld::~THeld() {
    Owner.Reinstall();
    pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

void TTerminationSignals::SetDeadline(int Millis) {
    if (Saved->Watchdog) Saved->Watchdog->SetSignalDeadline(Millis);
}

void TTerminationSignals::EndWithin(int Millis) {
    if (Current && Current->Watchdog) Current->Watchdog->Start(Millis, Current->FirstSignal);
}

bool TTerminationSignals::Ending() { return Current && Current->Watchdog && Current->Watchdog->Started(); }

void TTerminationSignals::SetLastWords(const QString& Text) {
    if (Current && Current->Watchdog) Current->Watchdog->SetLastWords(Text.toLocal8Bit());
}

void TTerminationSignals::Request(int signal) {
    if (!Saved->Watchdog || !Saved->Watchdog->Started()) Saved->FirstSignal = signal;
    // A request that the watchdog has not seen (it came through the signalfd) starts the deadline here.
    if (Saved->Watchdog)
        if (const int millis = Saved->Watchdog->SignalDeadline(); millis > 0) Saved->Watchdog->Start(millis, signal);
    if (OnRequest) OnRequest(signal);
}

void TTerminationSignals::ReadPipe() {
    unsigned char numbers[16];
    ssize_t count;
    while ((count = ::read(PipeEnds[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i) Request(numbers[i]);
}

void TTerminationSignals::ReadSignalFd() {
    signalfd_siginfo info;
    while (::read(Saved->SignalFd, &info, sizeof info) == ssize_t(sizeof info)) Request(int(info.ssi_signo));
}
