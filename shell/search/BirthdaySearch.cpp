/*
 * Works out birthday spans, ages and row order from the dates and texts passed in, with no state
 * of its own. PeriodByName and PeriodSpan lead from a name to a span, and SpanEndInYear turns its
 * end into a real date that AgeAt can count to.
 */
#include "search/BirthdaySearch.h"

#include <array>

std::optional<TBirthdayPeriod> PeriodByName(const QString& Name) {
    // The index found is cast to TBirthdayPeriod, so the names must keep the enum's order.
    static const std::array<const char*, 6> names = {"thismonth", "nextmonth", "thisweek",
                                                     "nextweek",  "today",     "tomorrow"};
    for (size_t i = 0; i < names.size(); ++i)
        if (Name == QLatin1String(names[i])) return TBirthdayPeriod(int(i));
    return std::nullopt;
}

TBirthdaySpan PeriodSpan(TBirthdayPeriod Period, QDate Today) {
    auto between = [](QDate first, QDate last) {
        return TBirthdaySpan{first.month(), first.day(), last.month(), last.day()};
    };
    // Monday is day 1 of the week: a Thursday (4) moves by 1 - 4 = -3 days.
    auto monday = [](QDate day) { return day.addDays(1 - day.dayOfWeek()); };
    switch (Period) {
    case TBirthdayPeriod::ThisMonth: return {Today.month(), 1, Today.month(), 31};
    case TBirthdayPeriod::NextMonth: {
        // December gives 12 % 12 + 1 = 1, so January follows it.
        const int month = Today.month() % 12 + 1;
        return {month, 1, month, 31};
    }
    case TBirthdayPeriod::ThisWeek: return between(monday(Today), monday(Today).addDays(6));
    case TBirthdayPeriod::NextWeek: {
        const QDate first = monday(Today.addDays(7));
        return between(first, first.addDays(6));
    }
    case TBirthdayPeriod::Today: return between(Today, Today);
    case TBirthdayPeriod::Tomorrow: return between(Today.addDays(1), Today.addDays(1));
    }
    return between(Today, Today);
}

QDate SpanEndInYear(int Month, int Day, int Year) {
    for (int step = 0; step <= 3; ++step) {
        const QDate day(Year, Month, Day - step);
        if (day.isValid()) return day;
    }
    return {};
}

std::optional<int> AgeAt(QDate Birth, QDate At) {
    if (!Birth.isValid() || !At.isValid() || Birth > At) return std::nullopt;
    int age = At.year() - Birth.year();
    // From 15 June 1990 to 14 June 2024 the years give 34, less 1 as 14 is before 15.
    if (At.month() < Birth.month() || (At.month() == Birth.month() && At.day() < Birth.day())) --age;
    return age;
}

bool BirthdayRowBefore(int Column, const TBirthdayRowText& A, const TBirthdayRowText& B) {
    switch (Column) {
    case 0: return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
    // Takes "06-15" out of "1990-06-15", so the year plays no part.
    case 1: return A.Birthday.mid(5, 5).compare(B.Birthday.mid(5, 5), Qt::CaseInsensitive) < 0;
    case 2: return A.Birthday.compare(B.Birthday, Qt::CaseInsensitive) > 0;
    default: return false;
    }
}
