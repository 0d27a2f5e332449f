#include "base/Clock.h"

namespace {
std::function<QDateTime()> currentClock;
}

QDateTime Now() { return currentClock ? currentClock() : QDateTime::currentDateTime(); }
void SetClock(std::function<QDateTime()> clock) { currentClock = std::move(clock); }
