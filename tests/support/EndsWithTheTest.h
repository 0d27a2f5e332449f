#pragma once
// A process that a test starts ends with the test program, also where the
// program ends short of its own tidying up (a sanitizer's report, a crash,
// the kill of a time-out): it is sent SIGTERM once the program is gone.
// Run in the child between fork and exec:
//
//   process.setChildProcessModifier(EndsWithTheTest);

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

// The test program, taken when it starts: the parent of each process it starts.
inline const pid_t kTestProgram = ::getpid();

inline void EndsWithTheTest() {
    // Whatever the program ignores or blocks, the signal ends the child.
    std::signal(SIGTERM, SIG_DFL);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program went before the request above took hold.
    if (::getppid() != kTestProgram) ::_exit(127);
}
