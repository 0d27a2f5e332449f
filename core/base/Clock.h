#pragma once
// The present time, replaceable in tests so that time-dependent results can
// be checked.

#include <QDateTime>

#include <functional>

QDateTime Now();
// Installs a clock; an empty function restores the system clock.
void SetClock(std::function<QDateTime()> clock);
// The time without its milliseconds: the change log and the range queries
// keep times in whole seconds.
QDateTime WholeSeconds(const QDateTime& time);
