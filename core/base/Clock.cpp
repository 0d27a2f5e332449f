/*
 * Reads the time through one replaceable function that all callers share, and cuts times to whole
 * seconds.
 */
#include "base/Clock.h"

namespace {
std::function<QDateTime()> currentClock;
}

QDateTime Now() { return currentClock ? currentClock() : QDateTime::currentDateTime(); }
void SetClock(std::function<QDateTime()> clock) { currentClock = std::move(clock); }

QDateTime WholeSeconds(const QDateTime& time) {
    const QTime t = time.time();
    QDateTime whole = time;
    // Only the time of day is replaced: 10:15:42.900 becomes 10:15:42 on the same date.
    whole.setTime(QTime(t.hour(), t.minute(), t.second()));
    return whole;
}
