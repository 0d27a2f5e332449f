#include "export/ComICS.h"

#include "export/ExportFiles.h"
#include "ExportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString NumberedUid(qint64 id) { return u"{00000000-0000-0000-0000-%1}"_qs.arg(id, 12, 10, QLatin1Char('0')); }

TICS Writer(int year = 2024, int month = 3, int day = 1) {
    TICS ics(NumberedUid, FixedClock(year, month, day));
    ics.SetCategory(u"Birthday"_qs);
    ics.SetSummaryFormat(u"%s Birthday Celebration (Born in %s)"_qs);
    return ics;
}

// The lines of a text that ends with CR LF, without their ends.
QByteArrayList Lines(const QByteArray& text) {
    QByteArrayList lines = text.split('\n');
    EXPECT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
    }
    return lines;
}

// The export of four contacts on 1 March 2024, against a file written by
// hand: the leap-day rule, a birthday today, an unknown year, escaping in
// every text value and a description folded before a two-byte character.
TEST(ICSTest, TheCalendarIsWrittenAsGiven) {
    TICS ics = Writer();
    const QList<TBirthdayContact> contacts = {
        {1, u"Zoë Brown"_qs, QDate(2000, 2, 29), QString()},
        {2, u"Lee, Ann"_qs, QDate(1985, 3, 1), u"Line one\r\nC:\\path; more"_qs},
        {3, u"Max Mustermann"_qs, QDate(2024, 5, 10), QString()},
        {4, u"Ann"_qs, QDate(1990, 12, 24), QString(62, u'x') + u"é"_qs + QString(10, u'y')},
    };
    EXPECT_EQ(AddBirthdays(ics, contacts, false), QString());
    EXPECT_EQ(ics.Text(), Golden(u"ics/birthdays.ics"_qs));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"birthdays.ics"_qs);
    WriteBytes(path, "an older calendar");
    ics.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), Golden(u"ics/birthdays.ics"_qs));
    EXPECT_THROW(ics.SaveToFile(dir.filePath(u"missing/birthdays.ics"_qs)), EFCreateError);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({u"birthdays.ics"_qs}));
}

TEST(ICSTest, AnEmptyCalendarHasItsFrameOnly) {
    EXPECT_EQ(Writer().Text(), QByteArray("BEGIN:VCALENDAR\r\nPRODID:-//Quenbury IT//Velmora 5\r\nVERSION:2.0\r\n"
                                          "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nEND:VCALENDAR\r\n"));
}

TEST(ICSTest, TheNextOccurrenceIsFromTodayOn) {
    struct Case {
        QDate birthday;
        QDate today;
        QDate expected;
    } cases[] = {
        {QDate(1985, 3, 1), QDate(2024, 3, 1), QDate(2024, 3, 1)},      // today itself
        {QDate(1985, 3, 1), QDate(2024, 3, 2), QDate(2025, 3, 1)},
        {QDate(1985, 12, 31), QDate(2024, 12, 31), QDate(2024, 12, 31)},
        {QDate(1990, 1, 1), QDate(2024, 12, 31), QDate(2025, 1, 1)},
        // 29 February: the last day of February of each year.
        {QDate(2000, 2, 29), QDate(2025, 3, 1), QDate(2026, 2, 28)},
        {QDate(2000, 2, 29), QDate(2024, 3, 1), QDate(2025, 2, 28)},
        {QDate(2000, 2, 29), QDate(2023, 2, 28), QDate(2023, 2, 28)},
        {QDate(2000, 2, 29), QDate(2024, 2, 28), QDate(2024, 2, 29)},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {QDate(2000, 2, 29), QDate(2027, 3, 1), QDate(2028, 2, 29)},
        {QDate(2001, 2, 28), QDate(2024, 2, 29), QDate(2025, 2, 28)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TICS::NextOccurrence(c.birthday, c.today), c.expected)
            << c.birthday.toString(Qt::ISODate).toStdString() << " on " << c.today.toString(Qt::ISODate).toStdString();
}

// The format is text: only the first two "%s" are filled, and nothing that
// the values bring in is filled again.
TEST(ICSTest, TheSummaryFormatFillsTwoPlaces) {
    struct Case {
        QString format;
        QString name;
        QString expected;
    } cases[] = {
        {u"%s Birthday Celebration (Born in %s)"_qs, u"Ann"_qs, u"Ann Birthday Celebration (Born in 1980)"_qs},
        {u"Birthday of %s"_qs, u"Ann"_qs, u"Birthday of Ann"_qs},
        {u"Birthday"_qs, u"Ann"_qs, u"Birthday"_qs},
        {u"%s (%s)"_qs, u"50%s off"_qs, u"50%s off (1980)"_qs},
        {u"%d %s %% %s %s %n"_qs, u"Ann"_qs, u"%d Ann %% 1980 %s %n"_qs},
        {QString(), u"Ann"_qs, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(TICS::SummaryText(c.format, c.name, u"1980"_qs), c.expected);
}

TEST(ICSTest, TextValuesAreEscaped) {
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {u"a,b;c\\d"_qs, u"a\\,b\\;c\\\\d"_qs},
        {u"one\r\ntwo\nthree\rfour"_qs, u"one\\ntwo\\nthree\\nfour"_qs},
        {u"\r\n\r\n"_qs, u"\\n\\n"_qs},
        {u"\\n is not a break"_qs, u"\\\\n is not a break"_qs},
        {u"tab\there"_qs, u"tab\there"_qs},
        {u"bell\x07 and\x1F del\x7F"_qs, u"bell and del"_qs},
        {u"Zoë ☎ 😀"_qs, u"Zoë ☎ 😀"_qs},
    };
    for (const Case& c : cases) EXPECT_EQ(TICS::EscapeText(c.text), c.expected) << c.text.toStdString();
}

// Lines are folded before 76 octets and never inside a UTF-8 sequence;
// unfolding gives the line back.
TEST(ICSTest, LongLinesAreFoldedAtCharacterBoundaries) {
    const QByteArray e = "\xC3\xA9", euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x98\x80";
    struct Case {
        QByteArray line;
        QByteArrayList expected;
    } cases[] = {
        {QByteArray(75, 'a'), {QByteArray(75, 'a')}},
        {QByteArray(76, 'a'), {QByteArray(75, 'a'), " a"}},
        {QByteArray(73, 'a') + e, {QByteArray(73, 'a') + e}},   // 75 octets
        {QByteArray(74, 'a') + e, {QByteArray(74, 'a'), " " + e}},
        {QByteArray(73, 'a') + euro, {QByteArray(73, 'a'), " " + euro}},
        {QByteArray(72, 'a') + emoji, {QByteArray(72, 'a'), " " + emoji}},
        {QByteArray(75 + 74 + 1, 'b'), {QByteArray(75, 'b'), " " + QByteArray(74, 'b'), " b"}},
        {QByteArray(), {QByteArray()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        EXPECT_EQ(Lines(TICS::FoldedLine(c.line)), c.expected);
    }

    // A long value of mixed widths.
    QByteArray line = "DESCRIPTION:";
    for (int i = 0; i < 60; ++i) line += QByteArrayList{"x", e, euro, emoji}[i % 4];
    const QByteArrayList parts = Lines(TICS::FoldedLine(line));
    QByteArray unfolded;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].size(), 75);
        EXPECT_EQ(QString::fromUtf8(parts[i]).toUtf8(), parts[i]) << "part " << i << " splits a character";
        EXPECT_EQ(parts[i].startsWith(' '), i > 0);
        unfolded += i > 0 ? parts[i].mid(1) : parts[i];
    }
    EXPECT_EQ(unfolded, line);
}

// The UID stays the same for a contact from one export to the next, so a
// calendar that imports the newer file updates its events.
TEST(ICSTest, UidsAreStablePerContact) {
    const QRegularExpression form(u"^\\{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"_qs);
    const QString uid = StableBirthdayUid(u"/data/book.fdb"_qs, 12);
    EXPECT_TRUE(form.match(uid).hasMatch()) << uid.toStdString();
    EXPECT_EQ(StableBirthdayUid(u"/data/book.fdb"_qs, 12), uid);
    EXPECT_NE(StableBirthdayUid(u"/data/book.fdb"_qs, 13), uid);
    EXPECT_NE(StableBirthdayUid(u"/data/other.fdb"_qs, 12), uid);

    QByteArrayList exports;
    for (int day : {1, 2}) {
        TICS ics(StableBirthdayUids(u"/data/book.fdb"_qs), FixedClock(2024, 3, day));
        ics.AddBirthday(12, u"Ann"_qs, QDate(1980, 6, 1));
        exports.append(ics.Text());
    }
    EXPECT_TRUE(exports[0].contains("\r\nUID:" + uid.toLatin1() + "\r\n"));
    EXPECT_TRUE(exports[1].contains("\r\nUID:" + uid.toLatin1() + "\r\n"));
    // Without a source of its own, the writer takes the stable UIDs of an unnamed book.
    TICS plain(TICS::TUidSource(), FixedClock(2024, 3, 1));
    plain.AddBirthday(12, u"Ann"_qs, QDate(1980, 6, 1));
    EXPECT_TRUE(plain.Text().contains("\r\nUID:" + StableBirthdayUid(QString(), 12).toLatin1() + "\r\n"));
}

// The closing warning of the export command: the template's trouble first,
// then each contact without a birthday; such contacts get no event.
TEST(ICSTest, ContactsWithoutABirthdayOrItsYearAreNamedApartInTheWarning) {
    const QList<TBirthdayContact> contacts = {
        {1, u"John Smith"_qs, QDate(), QString()},
        {2, u"Ann Lee"_qs, QDate(1980, 6, 1), u"likes tea"_qs},
        {3, u"Two\nLines"_qs, QDate(), QString()},
        {4, u"Leap Day"_qs, YearlessBirthday(u"02-29"_qs), QString(), true},
    };
    struct Case {
        const char* name;
        QList<TBirthdayContact> contacts;
        bool templateFailed;
        QString warning;
        bool description;
    } cases[] = {
        {"both kinds", contacts, false,
         u"These contacts have no birthday: John Smith, Two Lines. These contacts' birthdays have no year: Leap Day."_qs,
         true},
        {"the template failed", contacts, true,
         u"iCalendar Description Template has something wrong, please make sure the XSLT file is right. "
         u"These contacts have no birthday: John Smith, Two Lines. These contacts' birthdays have no year: Leap Day."_qs,
         false},
        {"only one without a year", {contacts[1], contacts[3]}, false, u"These contacts' birthdays have no year: Leap Day."_qs,
         true},
        {"every birthday whole", {contacts[1]}, false, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TICS ics = Writer();
        EXPECT_EQ(AddBirthdays(ics, c.contacts, c.templateFailed), c.warning);
        const QByteArray text = ics.Text();
        EXPECT_TRUE(text.contains("\r\nCONTACT:Ann Lee\r\n"));
        EXPECT_EQ(text.contains("\r\nDESCRIPTION:likes tea\r\n"), c.description);
        // A birthday without its year is a yearly event too, whose year text is "????".
        const bool leap = c.contacts.size() > 1;
        EXPECT_EQ(text.count("BEGIN:VEVENT"), leap ? 2 : 1);
        EXPECT_EQ(text.contains("\r\nSUMMARY:Leap Day Birthday Celebration (Born in ????)\r\n"), leap);
    }
    EXPECT_EQ(BirthdayWarningMessage(u"These contacts have no birthday: John Smith."_qs),
              u"Warning: These contacts have no birthday: John Smith."_qs);
    EXPECT_EQ(BirthdayWarningMessage(QString(5000, u'x')).size(), 2001);   // cut, with "…"
    // What is read as a day without its year.
    EXPECT_EQ(YearlessBirthday(u"12-24"_qs), QDate(2000, 12, 24));
    EXPECT_EQ(YearlessBirthday(u" 2-29 "_qs), QDate(2000, 2, 29));
    EXPECT_FALSE(YearlessBirthday(u"13-01"_qs).isValid());
    EXPECT_FALSE(YearlessBirthday(u"1980-12-24"_qs).isValid());
    EXPECT_FALSE(YearlessBirthday(u"spring"_qs).isValid());
}

}  // namespace

// The legacy edition's calendar and the current one's over a table of
// birthdays and export days: the legacy file has the plain yearly rule for
// every birthday and no end-date line, and is otherwise the current file
// line for line (the same start days, 29 February on 28 February in a
// common year).
TEST(ICSTest, TheLegacyCalendarDiffersInTheLeapDayRuleAndTheEndDateOnly) {
    struct Case {
        QDate birthday, today, start;
    };
    const Case cases[] = {
        {QDate(2000, 2, 29), QDate(2011, 1, 1), QDate(2011, 2, 28)},   // common year
        {QDate(2000, 2, 29), QDate(2011, 3, 1), QDate(2012, 2, 29)},   // next year a leap year
        {QDate(2000, 2, 29), QDate(2024, 1, 15), QDate(2024, 2, 29)},  // leap year
        {QDate(2000, 2, 29), QDate(2024, 2, 29), QDate(2024, 2, 29)},  // on the day
        {QDate(2000, 2, 29), QDate(2024, 3, 1), QDate(2025, 2, 28)},   // after it in a leap year
        {QDate(2001, 2, 28), QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {QDate(1999, 3, 1), QDate(2023, 3, 1), QDate(2023, 3, 1)},
        {QDate(1985, 12, 31), QDate(2024, 12, 31), QDate(2024, 12, 31)},
        {QDate(1990, 1, 1), QDate(2024, 12, 31), QDate(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        const std::string what = c.birthday.toString(Qt::ISODate).toStdString() + " on " +
                                 c.today.toString(Qt::ISODate).toStdString();
        const auto write = [&](const TBirthdayCalendarRules* rules) {
            TICS ics = Writer(c.today.year(), c.today.month(), c.today.day());
            if (rules) ics.SetRules(*rules);
            ics.AddBirthdayWithDescription(7, u"Zoë O'Brien"_qs, u"Line; one\r\ntwo"_qs, c.birthday);
            return Lines(ics.Text());
        };
        const QByteArrayList current = write(nullptr), legacy = write(&kLegacyBirthdayCalendar);
        const QByteArray start = "DTSTART;VALUE=DATE:" + c.start.toString(u"yyyyMMdd"_qs).toLatin1();
        EXPECT_TRUE(legacy.contains(start)) << what;
        EXPECT_TRUE(current.contains(start)) << what;
        EXPECT_TRUE(legacy.contains("RRULE:FREQ=YEARLY")) << what;
        const bool leapDay = c.birthday.month() == 2 && c.birthday.day() == 29;
        EXPECT_EQ(current.contains("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1"), leapDay) << what;
        EXPECT_TRUE(current.contains("DTEND;VALUE=DATE:" + c.start.addDays(1).toString(u"yyyyMMdd"_qs).toLatin1()))
            << what;

        // The current file with its two points made legacy is the legacy file.
        QByteArrayList expected;
        for (const QByteArray& line : current) {
            if (line.startsWith("DTEND")) continue;
            expected << (line.startsWith("RRULE:") ? QByteArray("RRULE:FREQ=YEARLY") : line);
        }
        EXPECT_EQ(legacy, expected) << what;
    }
}
