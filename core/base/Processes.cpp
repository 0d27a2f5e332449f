/*
 * Probes a process id with signal 0, which delivers nothing.
 */
#include "base/Processes.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

bool ProcessRuns(qint64 pid) {
    // kill reads 0 and negative ids as process groups, and an id too wide for pid_t would be cut
    // to a different one.
    if (pid <= 0 || pid != qint64(pid_t(pid))) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
