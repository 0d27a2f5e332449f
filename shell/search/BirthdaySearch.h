#pragma once
// The calendar rules of the birthday search: the span of a named period, the
// end of a span in a given year, the age at a date and the order of the hit
// rows by column. Every rule takes its "today" from the caller, so the
// window reads the clock once (base/Clock) and tests fix the day.
//
//   const TBirthdaySpan span = PeriodSpan(TBirthdayPeriod::NextWeek, Now().date());
//   const std::optional<int> age = AgeAt(QDate(1990, 6, 15), QDate(2024, 6, 14));   // 33

#include <QDate>
#include <QString>

#include <optional>

// The items of the window's Period list, in list order.
enum class TBirthdayPeriod { ThisMonth = 0, NextMonth, ThisWeek, NextWeek, Today, Tomorrow };

// A span of the calendar year; an end before the start runs over 31 December.
struct TBirthdaySpan {
    int Month1 = 1, Day1 = 1, Month2 = 1, Day2 = 1;
    bool operator==(const TBirthdaySpan&) const = default;
};

// "thismonth", "nextmonth", "thisweek", "nextweek", "today", "tomorrow"; no
// value for any other name.
std::optional<TBirthdayPeriod> PeriodByName(const QString& Name);
// The months run from day 1 to day 31 whatever their length (the query
// decides what 31 February means); weeks from Monday to Sunday.
TBirthdaySpan PeriodSpan(TBirthdayPeriod Period, QDate Today);
// Month and day of Year; a day the month lacks steps back one day at a time,
// at most three times (31 April is 30 April, 31 February 28 or 29 February).
QDate SpanEndInYear(int Month, int Day, int Year);
// Whole years of a person born on Birth at the date At: one more on each
// birthday (29 February counts from 1 March in other years); none when Birth
// is not a date or lies after At.
std::optional<int> AgeAt(QDate Birth, QDate At);

// A row of the hit grid as the sorting sees it.
struct TBirthdayRowText {
    QString Name, Birthday;
};
// Whether A goes before B when the grid is sorted by Column: 0 by name, 1 by
// the month and day of a year-month-day text (characters 6 to 10), 2 by the
// whole birthday text from the latest (the youngest first); case is ignored.
bool BirthdayRowBefore(int Column, const TBirthdayRowText& A, const TBirthdayRowText& B);
