#pragma once
// Whether a process of this machine still runs: the hidden files and
// folders a run leaves while it works carry its process id, so that the
// next run can tell those of a run that is still at work from those of one
// that was killed.
//
//   if (!ProcessRuns(pidInName)) QFile::remove(leftOver);

#include <QtGlobal>

// True for a running process (one of another user's included); false for an
// id no process has, or one that is no process id at all (0 and below).
bool ProcessRuns(qint64 pid);
