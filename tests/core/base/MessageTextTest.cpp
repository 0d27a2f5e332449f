/*
 * Checks how foreign text is made fit for a message: QuotedValue for a single value,
 * BoundedMessage for a whole text, FailureReport for an exception with its context. Values become
 * one line, are cut at a bound and, where they could turn the surrounding words around, are
 * wrapped in a Unicode isolate. Messages keep their line breaks but are bounded in characters and
 * in lines. The expected strings are built from the invisible controls by name, so that their
 * order can be read.
 */
#include "base/MessageText.h"
#include "data/DmG.h"

#include <gtest/gtest.h>

namespace {

// A single UTF-16 unit, added after the cut and not counted in the bound, so a cut value may be
// one unit longer than its maximum.
const QString kEllipsis(QChar(0x2026));

TEST(MessageText, QuotedValuesAreOneBoundedLineCutAtAWholeCharacter) {
    const QString clef = QString::fromUcs4(U"\U0001D11E");   // a surrogate pair
    const QString accent = QStringLiteral("e\u0301");        // e and its combining mark
    struct Case {
        const char* what;
        QString value;
        // Counted in UTF-16 units: three x and the clef make exactly 5 and stay, while with four x
        // the clef would need units 5 and 6 and is dropped whole.
        qsizetype max;
        QString quoted;
    };
    // Each control becomes its own blank, so the carriage return and tab between b and c leave
    // two. In abcd with the accented letter, a cut at 5 would fall between e and its mark, so it
    // moves back to 4.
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
    // A huge value still ends at the default bound plus the ellipsis.
    EXPECT_EQ(QuotedValue(QString(9'000'000, u'名')).size(), kMaxQuotedChars + 1);
}

TEST(MessageText, MessagesKeepTheirLinesUpToTheBounds) {
    EXPECT_EQ(BoundedMessage("one\ntwo"), "one\ntwo");
    EXPECT_EQ(BoundedMessage(QString(3000, 'x')), QString(kMaxMessageChars, 'x') + kEllipsis);
    QStringList lines;
    for (int i = 1; i <= 50; ++i) lines << QString::number(i);
    // This expectation holds only while kMaxMessageLines is below 50, since an ellipsis is
    // expected after the last kept line.
    const QString bounded = BoundedMessage(lines.join('\n'));
    EXPECT_EQ(bounded, QStringList(lines.mid(0, kMaxMessageLines)).join('\n') + kEllipsis);
}

// A value that could reorder the words around it is isolated, its own
// controls closed inside the isolate; other values are quoted as they were.
TEST(MessageText, ValuesThatTurnTextAroundAreIsolated) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), pdf(QChar(0x202C));
    const QString rlo(QChar(0x202E)), rli(QChar(0x2067)), lre(QChar(0x202A));
    struct Case {
        const char* what;
        QString value;
        QString quoted;
    };
    // A lone isolate end is dropped because it would close the outer isolate early. In the longest
    // case the inner isolate end closes both the right-to-left isolate and the embedding opened in
    // it, so only the later override needs a closing mark before the outer end.
    const Case cases[] = {
        {"latin name stays", "Ann Lee", "Ann Lee"},
        {"accents and CJK stay", "Zoë 名前", "Zoë 名前"},
        {"an override is closed and isolated", "inv" + rlo + "fdp.exe", fsi + "inv" + rlo + "fdp.exe" + pdf + pdi},
        {"a closed override still isolated", "a" + rlo + "b" + pdf + "c", fsi + "a" + rlo + "b" + pdf + "c" + pdi},
        {"a lone isolate end is dropped", "a" + pdi + "b", fsi + "ab" + pdi},
        {"a lone embedding end stays inert", "a" + pdf, fsi + "a" + pdf + pdi},
        {"an open isolate is closed", "a" + rli + "b", fsi + "a" + rli + "b" + pdi + pdi},
        {"an isolate end closes the embeddings in it", rli + lre + "x" + pdi + rlo + "y",
         fsi + rli + lre + "x" + pdi + rlo + "y" + pdf + pdi},
        {"hebrew name", "דוד כהן", fsi + "דוד כהן" + pdi},
        {"arabic name", "علي", fsi + "علي" + pdi},
        {"a zero-width space", "ab\u200Bc", fsi + "ab\u200Bc" + pdi},
        {"a right-to-left mark", "x\u200Fy", fsi + "x\u200Fy" + pdi},
        {"a byte order mark", QChar(0xFEFF) + QString("name"), fsi + QChar(0xFEFF) + "name" + pdi},
        {"a line separator is a blank", "a\u2028b", "a b"},
        {"a C1 control is a blank", "a\u0085b", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QuotedValue(c.value), c.quoted);
    }
    // The cut comes first: the isolate is closed after the ellipsis.
    const QString cut = QuotedValue(rlo + QString(300, 'x'), 10);
    // The override and nine x fill the bound of 10; the ellipsis and the three marks of isolation
    // come on top, 14 units in all.
    EXPECT_EQ(cut, fsi + rlo + QString(9, 'x') + kEllipsis + pdf + pdi);
}

// A report quoting a value unbounded (an exception text) keeps the rest of
// its words in order: the word holding the control is isolated.
TEST(MessageText, AReportIsolatesTheWordThatHoldsABidiControl) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), pdf(QChar(0x202C)), rlo(QChar(0x202E));
    // The isolate ends before the line break, so the words on either side and the next line keep
    // their order.
    EXPECT_EQ(BoundedMessage("Cannot open /tmp/a" + rlo + "txt.exe\nfor reading."),
              "Cannot open " + fsi + "/tmp/a" + rlo + "txt.exe" + pdf + pdi + "\nfor reading.");
    // Right-to-left words without controls are left to the bidi algorithm.
    EXPECT_EQ(BoundedMessage("שלום world"), "שלום world");
}

TEST(MessageText, AFailureReportShowsAHugeValueOnlyInPart) {
    // The database quotes the refused key in its message.
    const EDatabaseError error("violation of PRIMARY or UNIQUE KEY constraint \"UNQ1_PEOPLE\"\nProblematic key value is (\"FULLNAME\" = '" +
                                   QString(9'000'000, 'n') + "')",
                               EDatabaseError::Kind::Duplicate);
    const QString report = FailureReport(error, QStringLiteral("   while importing contacts from XML."));
    // The type name, the ellipsis and the context take 54 characters together, so the margin of
    // 100 suffices even if all come on top of the bound.
    EXPECT_LT(report.size(), kMaxMessageChars + 100);
    EXPECT_TRUE(report.startsWith("EDatabaseError--violation of PRIMARY or UNIQUE KEY constraint \"UNQ1_PEOPLE\"\n"));
    // The context follows the cut, so a huge key cannot push it out of the report.
    EXPECT_TRUE(report.endsWith(kEllipsis + "   while importing contacts from XML."));
}

}  // namespace
