#include "base/MessageText.h"
#include "data/DmG.h"

#include <gtest/gtest.h>

namespace {

const QString kEllipsis(QChar(0x2026));

TEST(MessageText, QuotedValuesAreOneBoundedLineCutAtAWholeCharacter) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");   // a surrogate pair
    const QString accent = QStringLiteral("e\u0301");        // e and its combining mark
    struct Case {
        const char* what;
        QString value;
        qsizetype max;
        QString quoted;
    };
    const Case cases[] = {
        {"short stays", "Ann Lee", 200, "Ann Lee"},
        {"exactly the bound stays", QString(200, 'x'), 200, QString(200, 'x')},
        {"longer is cut", QString(201, 'x'), 200, QString(200, 'x') + kEllipsis},
        {"empty", "", 200, ""},
        {"line breaks and controls become blanks", "a\nb\r\tc\x7f" "d", 200, "a b  c d"},
        {"a pair is not split", QString(4, 'x') + clef + "y", 5, QString(4, 'x') + kEllipsis},
        {"a pair that fits stays whole", QString(3, 'x') + clef + "y", 5, QString(3, 'x') + clef + kEllipsis},
        {"a mark is not parted from its letter", "abcd" + accent + "f", 5, "abcd" + kEllipsis},
        {"a mark that fits stays", "abc" + accent + "f", 5, "abc" + accent + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuotedValue(c.value, c.max), c.quoted);
    }
    EXPECT_EQ(QuotedValue(QString(9'000'000, u'名')).size(), kMaxQuotedChars + 1);
}

TEST(MessageText, MessagesKeepTheirLinesUpToTheBounds) {
    EXPECT_EQ(BoundedMessage("one\ntwo"), "one\ntwo");
    EXPECT_EQ(BoundedMessage(QString(3000, 'x')), QString(kMaxMessageChars, 'x') + kEllipsis);
    QStringList lines;
    for (int i = 1; i <= 50; ++i) lines << QString::number(i);
    const QString bounded = BoundedMessage(lines.join('\n'));
    EXPECT_EQ(bounded, QStringList(lines.mid(0, kMaxMessageLines)).join('\n') + kEllipsis);
}

TEST(MessageText, AFailureReportShowsAHugeValueOnlyInPart) {
    // The database quotes the refused key in its message.
    const EDatabaseError error("violation of PRIMARY or UNIQUE KEY constraint \"UNQ1_PEOPLE\"\nProblematic key value is (\"FULLNAME\" = '" +
                                   QString(9'000'000, 'n') + "')",
                               EDatabaseError::Kind::Duplicate);
    const QString report = FailureReport(error, QStringLiteral("   while importing contacts from XML."));
    EXPECT_LT(report.size(), kMaxMessageChars + 100);
    EXPECT_TRUE(report.startsWith("EDatabaseError--violation of PRIMARY or UNIQUE KEY constraint \"UNQ1_PEOPLE\"\n"));
    EXPECT_TRUE(report.endsWith(kEllipsis + "   while importing contacts from XML."));
}

}  // namespace
