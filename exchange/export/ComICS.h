#pragma once
// Writes the birthdays of contacts as an iCalendar file (RFC 5545): one
// all-day yearly event per contact, which calendar programs import as
// reminders. The writer reads no database: the export command reads for each
// selected id the name (GetContactName) and the birthday (GetDateFieldValue
// of the BirthdayField preference, a date value of 0 or less being no
// birthday, and a day stored without its year, "MM-dd", read as such by
// YearlessBirthday), runs the description template on the contact's XML when
// one is set, and hands the records to AddBirthdays, which also builds the
// closing warning that names the contacts without a birthday and those whose
// birthday has no year.
//
//   TICS ics(StableBirthdayUids(bookKey));
//   ics.SetCategory(BirthdayField); ics.SetSummaryFormat(iCalendarSummaryFormat);
//   const QString warning = AddBirthdays(ics, records, templateFailed);
//   ics.SaveToFile(path);  if (!warning.isEmpty()) Inform(BirthdayWarningMessage(warning));
//
// The file is UTF-8 without a byte order mark; every line ends with CR LF and
// is folded before 76 octets, never inside a UTF-8 sequence. The text values
// (CATEGORIES, SUMMARY, CONTACT, DESCRIPTION) escape "\", ";", "," and line
// breaks (CR LF, LF and CR each become "\n"); other control characters but
// tab are left out. Each event carries a UID that stays the same for a
// contact from one export to the next, so that importing a newer file updates
// the events instead of adding them again, and the DTSTAMP that RFC 5545 asks
// for (the clock's time in UTC).

#include "base/Clock.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// What an edition's calendar writes beyond the plain yearly all-day event:
// the rule line that keeps a 29 February birthday on the last day of
// February ("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" in place of
// "RRULE:FREQ=YEARLY"), and the DTEND line of the day after. Either way a
// 29 February birthday starts on 28 February in a common year.
struct TBirthdayCalendarRules {
    bool LastDayOfFebruaryRule = true;
    bool EndDateLine = true;
};
// The legacy edition's calendar: the plain yearly rule for every birthday and
// no end date.
inline constexpr TBirthdayCalendarRules kLegacyBirthdayCalendar{false, false};

// One selected contact as the export command reads it.
struct TBirthdayContact {
    qint64 Id = 0;
    QString Name;          // GetContactName
    QDate Birthday;        // invalid: no birthday (a date value of 0 or less)
    QString Description;   // the description template's output; empty for none
    bool NoYear = false;   // the birthday is a day of the year only (Birthday's year is no one's)
};

// A day of the year stored without its year ("MM-dd", as the editor and the
// imports keep one), as a date of a leap year so that 29 February is one;
// invalid for other text.
QDate YearlessBirthday(const QString& Text);

class TICS {
public:
    // The UID of a contact's event, in the registry form of a GUID.
    using TUidSource = std::function<QString(qint64 contactId)>;

    // The clock's date (local time, as Now() gives it) is today for the next
    // occurrences and the year text; its time in UTC is every event's
    // DTSTAMP. An empty uid source stands for StableBirthdayUids("").
    explicit TICS(TUidSource uid, std::function<QDateTime()> clock = Now);

    // For the events added from now on (the current edition's by default).
    void SetRules(const TBirthdayCalendarRules& rules) { rules_ = rules; }
    void SetCategory(const QString& text) { category_ = text; }
    // The summary: the first "%s" of the format becomes the name, the second
    // the year text; nothing else of the format is read.
    void SetSummaryFormat(const QString& format) { summaryFormat_ = format; }

    // Appends one event; an empty description writes no DESCRIPTION line.
    // A birthday without its year gives the summary "????" for the year.
    void AddBirthdayWithDescription(qint64 contactId, const QString& contactName, const QString& description,
                                    const QDate& birthday, bool noYear = false);
    void AddBirthday(qint64 contactId, const QString& contactName, const QDate& birthday) {
        AddBirthdayWithDescription(contactId, contactName, QString(), birthday);
    }

    // The calendar with its closing line.
    QByteArray Text() const;
    // Writes Text() to the file, replacing it (a file the user chose).
    // Raises EFCreateError; the file is then unchanged.
    void SaveToFile(const QString& fileName) const;

    // The parts, for their tests.
    static QString SummaryText(const QString& format, const QString& name, const QString& yearText);
    // The first day from today on that the birthday falls on; a 29 February
    // birthday falls on the last day of February.
    static QDate NextOccurrence(const QDate& birthday, const QDate& today);
    static QString EscapeText(const QString& text);
    // The line (without its end) folded, each part followed by CR LF.
    static QByteArray FoldedLine(const QByteArray& line);

private:
    void AddLine(const QByteArray& line) { lines_.append(line); }

    TUidSource uid_;
    std::function<QDateTime()> clock_;
    QByteArrayList lines_;
    QString category_;
    QString summaryFormat_;
    TBirthdayCalendarRules rules_;
};

// A UID of a contact's event that is the same in every export: a name-based
// GUID made from bookKey (something that names the address book, such as its
// database) and the contact id, in braces and upper case.
QString StableBirthdayUid(const QString& bookKey, qint64 contactId);
TICS::TUidSource StableBirthdayUids(const QString& bookKey);

// Adds the event of every contact with a birthday, in order (one without its
// year too), and returns the warning text: "iCalendar Description Template
// has something wrong, please make sure the XSLT file is right. " when
// templateFailed, then "These contacts have no birthday: A, B." and "These
// contacts' birthdays have no year: C." for those there are (each name as
// one line of at most kMaxQuotedChars characters). Descriptions are written
// only when the template did not fail.
QString AddBirthdays(TICS& ics, const QList<TBirthdayContact>& contacts, bool templateFailed);
// The text of the closing information box: "Warning: " and the warning, cut
// at the bounds of a message that carries values.
QString BirthdayWarningMessage(const QString& warning);
