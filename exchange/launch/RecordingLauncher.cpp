/*
 * Records launch requests in order and answers them from two queues, one for opening requests and
 * one for process results, with fixed answers once a queue is empty. Each request is recorded
 * before its answer is worked out, so refused ones are listed too.
 */
#include "launch/RecordingLauncher.h"

// previous_ is declared last, so the other members are ready before this object is installed.
// Nested recorders must end in reverse order, or a dead one could be put back.
TRecordingLauncher::TRecordingLauncher() : previous_(SetLauncher(this)) {}

TRecordingLauncher::~TRecordingLauncher() { SetLauncher(previous_); }

QStringList TRecordingLauncher::Targets(TLaunch::TKind kind) const {
    QStringList targets;
    for (const TLaunch& launch : Launches)
        if (launch.Kind == kind) targets << launch.Target;
    return targets;
}

bool TRecordingLauncher::Opens(const TNothingOpens& NothingOpens) {
    // The answer is taken before NothingOpens runs, so a second attempt made inside it gets the
    // next one: with false, true queued, the first fails and the second opens.
    const bool opens = OpenAnswers.isEmpty() ? Succeeds : OpenAnswers.dequeue();
    if (!opens && NothingOpens) NothingOpens();
    return opens;
}

bool TRecordingLauncher::OpenUrlOr(const QString& url, TNothingOpens NothingOpens) {
    Launches.append({TLaunch::lkOpenUrl, url, {}, {}});
    // Like the desktop, a text that is no URI opens nothing.
    return IsUriText(url) && Opens(NothingOpens);
}

bool TRecordingLauncher::OpenFile(const QString& path) {
    Launches.append({TLaunch::lkOpenFile, path, {}, {}});
    return Opens([path] { SayNothingOpens(path); });
}

bool TRecordingLauncher::StartProgram(const QString& program, const QStringList& arguments,
                                      const QString& workingFolder) {
    Launches.append({TLaunch::lkStart, program, arguments, workingFolder});
    return Succeeds;
}

TProcessResult TRecordingLauncher::NextResult() {
    if (!WaitResults.isEmpty()) return WaitResults.dequeue();
    TProcessResult done;
    done.Started = true;
    done.ExitCode = 0;
    return done;
}

TProcessResult TRecordingLauncher::StartAndWait(const QString& program, const QStringList& arguments,
                                                const QString& workingFolder) {
    Launches.append({TLaunch::lkStartAndWait, program, arguments, workingFolder});
    return NextResult();
}

bool TRecordingLauncher::StartWatched(const QString& program, const QStringList& arguments, TProcessEnded Ended) {
    Launches.append({TLaunch::lkStartWatched, program, arguments, {}});
    const TProcessResult result = NextResult();
    // Ended runs before this call returns, so callers must be ready for it by then.
    if (Ended) Ended(result);
    return result.Started;
}
