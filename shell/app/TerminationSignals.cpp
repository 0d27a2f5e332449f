#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT};

// Written by the handler, read by the notifier; -1 while no instance exists.
int PipeEnds[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(PipeEnds[1], &number, 1);
    errno = saved;
}

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

// Ends the process at its deadline unless called off first.
class TEndingDeadline {
public:
    TEndingDeadline(int millis, int signal, QByteArray program)
        : Signal(signal), Program(std::move(program)), Thread([this, millis] { Wait(millis); }) {}
    ~TEndingDeadline() {
        {
            const std::lock_guard lock(Mutex);
            CalledOff = true;
        }
        Wake.notify_all();
        Thread.join();
    }
    void SetLastWords(QByteArray text) {
        const std::lock_guard lock(Mutex);
        LastWords = std::move(text);
    }

private:
    void Wait(int millis) {
        // The signals stay the main thread's.
        const sigset_t set = TerminationSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::unique_lock lock(Mutex);
        if (Wake.wait_for(lock, std::chrono::milliseconds(millis), [this] { return CalledOff; })) return;
        std::fprintf(stderr, "%s: closing did not end within %d seconds of the termination request; the program ends now.\n",
                     Program.constData(), millis / 1000);
        if (!LastWords.isEmpty()) std::fprintf(stderr, "%s: %s\n", Program.constData(), LastWords.constData());
        std::fflush(stderr);
        // Nothing half-written stays: the database server rolls back what
        // the program had not committed when its connection goes.
        ::_exit(128 + Signal);
    }

    const int Signal;
    const QByteArray Program;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool CalledOff = false;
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
    // The first request's signal, and the deadline it started (once asked for).
    int FirstSignal = SIGTERM;
    std::unique_ptr<TEndingDeadline> Deadline;
};

TTerminationSignals::TSaved* TTerminationSignals::Current = nullptr;

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent), Saved(std::make_unique<TSaved>()) {
    if (PipeEnds[0] >= 0) return;  // another instance has them
    if (::pipe2(PipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        PipeEnds[0] = PipeEnds[1] = -1;
        return;
    }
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
    Reinstall();
}

TTerminationSignals::~TTerminationSignals() {
    if (!Notifier) return;
    Current = nullptr;
    Saved->Deadline.reset();
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &Saved->Previous[i], nullptr);
    Notifier.reset();
    Saved->BlockedNotifier.reset();
    if (Saved->SignalFd >= 0) ::close(Saved->SignalFd);
    ::close(PipeEnds[0]);
    ::close(PipeEnds[1]);
    PipeEnds[0] = PipeEnds[1] = -1;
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

void TTerminationSignals::EndWithin(int Millis) {
    if (!Current || Current->Deadline) return;
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    Current->Deadline = std::make_unique<TEndingDeadline>(Millis, Current->FirstSignal, program);
}

void TTerminationSignals::SetLastWords(const QString& Text) {
    if (Current && Current->Deadline) Current->Deadline->SetLastWords(Text.toLocal8Bit());
}

void TTerminationSignals::Request(int signal) {
    if (!Saved->Deadline) Saved->FirstSignal = signal;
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
