/*
 * Collects the lines of a calendar in memory and gives them out as one text. The constructor puts
 * in the calendar's head, each added birthday appends a whole event, and Text folds the lines and
 * closes the calendar without changing the object, so events can still be added afterwards.
 * Category, summary format and rules are read while an event is added and must be set before it.
 * AddBirthdays feeds a list of contacts through this and gathers the names for the warning.
 */
#include "export/ComICS.h"

#include "export/ExportFiles.h"
#include "base/MessageText.h"
#include "base/Messages.h"

#include <QRegularExpression>

#include <QUuid>

namespace {

// The namespace of the name-based UIDs of birthday events.
const QUuid kBirthdayUidNamespace(QStringLiteral("{c78944d9-9459-4b8c-80b3-60020db0a2a3}"));

constexpr qsizetype kMaxLineOctets = 75;

// For text values only: escaping would spoil the semicolons that have a meaning in lines such as
// RRULE, which are therefore added as they are.
QByteArray Property(const char* name, const QString& text) { return QByteArray(name) + ':' + TICS::EscapeText(text).toUtf8(); }

QByteArray DateValue(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")).toLatin1(); }

// The day a birthday of that month and day falls on in year.
QDate BirthdayIn(int year, const QDate& birthday) {
    // The 29th does not exist in a common year and would give an invalid date; the month's length
    // gives 28 February for 2027 and 29 February for 2028.
    if (birthday.month() == 2 && birthday.day() == 29) return QDate(year, 2, QDate(year, 2, 1).daysInMonth());
    return QDate(year, birthday.month(), birthday.day());
}

}  // namespace

TICS::TICS(TUidSource uid, std::function<QDateTime()> clock) : uid_(std::move(uid)), clock_(std::move(clock)) {
    // Calling an empty std::function throws, so both sources get a default before any event can
    // use them.
    if (!uid_) uid_ = StableBirthdayUids(QString());
    if (!clock_) clock_ = Now;
    lines_ = {"BEGIN:VCALENDAR", "PRODID:-//Quenbury IT//Velmora 5", "VERSION:2.0", "CALSCALE:GREGORIAN",
              "METHOD:PUBLISH"};
}

// The search goes on in the format, not in the result, so a "%s" inside a name is never filled.
// "%s (%s)" with Ann and 1980 gives "Ann (1980)"; a third "%s" stays as written.
QString TICS::SummaryText(const QString& format, const QString& name, const QString& yearText) {
    QString text;
    int filled = 0;
    qsizetype from = 0;
    while (filled < 2) {
        const qsizetype at = format.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text += QStringView(format).mid(from, at - from);
        text += filled == 0 ? name : yearText;
        from = at + 2;
        ++filled;
    }
    text += QStringView(format).mid(from);
    return text;
}

QDate TICS::NextOccurrence(const QDate& birthday, const QDate& today) {
    const QDate candidate = BirthdayIn(today.year(), birthday);
    // A birthday that is today counts as the next one. For 29 February and today 1 March 2027 the
    // candidate, 28 February 2027, is past, so the result is 29 February 2028.
    return today > candidate ? BirthdayIn(today.year() + 1, birthday) : candidate;
}

QString TICS::EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u';': out += QLatin1String("\\;"); break;
        case u',': out += QLatin1String("\\,"); break;
        case u'\r':
            // The LF of a CR LF pair is skipped, so the pair gives one "\n" and not two.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += QLatin1String("\\n");
            break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += c; break;
        default:
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
        }
    }
    return out;
}

QByteArray TICS::FoldedLine(const QByteArray& line) {
    QByteArray out;
    out.reserve(line.size() + line.size() / 37 + 2);
    qsizetype from = 0;
    qsizetype room = kMaxLineOctets;
    // The loop runs only while more than room bytes are left, so line[cut] exists and a line of
    // exactly 75 octets is not folded. 200 ASCII bytes become parts of 75, 74 and 51.
    while (line.size() - from > room) {
        qsizetype cut = from + room;
        // Back to the first byte of the sequence that would be split.
        while (cut > from && (uchar(line[cut]) & 0xC0) == 0x80) --cut;
        out += QByteArrayView(line).sliced(from, cut - from);
        out += "\r\n ";
        from = cut;
        // The blank that begins a continuation line counts towards its 75 octets.
        room = kMaxLineOctets - 1;
    }
    out += QByteArrayView(line).sliced(from);
    out += "\r\n";
    return out;
}

void TICS::AddBirthdayWithDescription(qint64 contactId, const QString& contactName, const QString& description,
                                      const QDate& birthday, bool noYear) {
    // The clock is read once per event, so that the start date, the year text and DTSTAMP come
    // from the same moment even around midnight.
    const QDateTime now = clock_();
    const QDate today = now.date();
    const QDate start = NextOccurrence(birthday, today);
    const QString yearText =
        noYear || birthday.year() == today.year() ? QStringLiteral("????") : QString::number(birthday.year());
    AddLine("BEGIN:VEVENT");
    AddLine(Property("CATEGORIES", category_));
    // The start may be 28 February, and a plain yearly rule would then stay on the 28th in leap
    // years as well; day -1 is the last day of the month.
    AddLine(rules_.LastDayOfFebruaryRule && birthday.month() == 2 && birthday.day() == 29
                ? "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"
                : "RRULE:FREQ=YEARLY");
    AddLine(Property("SUMMARY", SummaryText(summaryFormat_, contactName, yearText)));
    AddLine(Property("CONTACT", contactName));
    if (!description.isEmpty()) AddLine(Property("DESCRIPTION", description));
    AddLine("DTSTART;VALUE=DATE:" + DateValue(start));
    // The end date is exclusive: a start of 20270301 with an end of 20270302 covers one day.
    if (rules_.EndDateLine) AddLine("DTEND;VALUE=DATE:" + DateValue(start.addDays(1)));
    AddLine("UID:" + uid_(contactId).toUtf8());
    AddLine("DTSTAMP:" + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1());
    AddLine("END:VEVENT");
}

QByteArray TICS::Text() const {
    QByteArray text;
    for (const QByteArray& line : lines_) text += FoldedLine(line);
    return text + "END:VCALENDAR\r\n";
}

void TICS::SaveToFile(const QString& fileName) const { WriteFileReplacing(fileName, Text()); }

QString StableBirthdayUid(const QString& bookKey, qint64 contactId) {
    // The same key and id always give the same UID. A change to the namespace, the separator or
    // the key gives every event a new one, and calendar programs would then add the events again.
    const QUuid uid = QUuid::createUuidV5(kBirthdayUidNamespace, bookKey + u'/' + QString::number(contactId));
    return uid.toString(QUuid::WithBraces).toUpper();
}

TICS::TUidSource StableBirthdayUids(const QString& bookKey) {
    // The key is captured by value, so the returned function may outlive the caller's string.
    return [bookKey](qint64 contactId) { return StableBirthdayUid(bookKey, contactId); };
}

QDate YearlessBirthday(const QString& Text) {
    static const QRegularExpression monthDay(QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = monthDay.match(Text);
    // The pattern checks only the digits; QDate checks the ranges. "2-29" gives 29 February 2000,
    // while "13-40" matches but gives an invalid date.
    return m.hasMatch() ? QDate(2000, m.captured(1).toInt(), m.captured(2).toInt()) : QDate();
}

QString AddBirthdays(TICS& ics, const QList<TBirthdayContact>& contacts, bool templateFailed) {
    QString warning = templateFailed ? QStringLiteral("iCalendar Description Template has something wrong, please "
                                                      "make sure the XSLT file is right. ")
                                     : QString();
    QStringList without, withoutYear;
    for (const TBirthdayContact& contact : contacts) {
        if (!contact.Birthday.isValid()) {
            without << QuotedValue(contact.Name);
            continue;
        }
        if (contact.NoYear) withoutYear << QuotedValue(contact.Name);
        ics.AddBirthdayWithDescription(contact.Id, contact.Name, templateFailed ? QString() : contact.Description,
                                       contact.Birthday, contact.NoYear);
    }
    if (!without.isEmpty())
        warning += TranslateText(QStringLiteral("These contacts have no birthday: %1.")).arg(without.join(QStringLiteral(", ")));
    // The template's sentence already ends with a blank, so one is added only between the two
    // lists of names.
    if (!withoutYear.isEmpty())
        warning += (without.isEmpty() ? QString() : QStringLiteral(" ")) +
                   TranslateText(QStringLiteral("These contacts' birthdays have no year: %1."))
                       .arg(withoutYear.join(QStringLiteral(", ")));
    return warning;
}

QString BirthdayWarningMessage(const QString& warning) { return BoundedMessage(QStringLiteral("Warning: ") + warning); }
