// The trims: which ends they cut, and that what lies between stays as it is.
#include "base/Trim.h"

#include <gtest/gtest.h>

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // a surrogate pair
// Half of a pair on its own, which is malformed UTF-16; the trims must pass it through and not
// take it for something to cut.
const QString kLoneSurrogate = QString(QChar(0xD800));
const QString kNoBreakSpace = QString(QChar(0x00A0));
const QString kZeroWidthSpace = QString(QChar(0x200B));   // a format character

} // namespace

// Low characters are the blank and the controls below it. TrimLowChars cuts them at both ends and
// TrimLeftLowChars only in front; TrimUnicode also takes no-break spaces and format characters,
// and TrimTrailingBlanks takes plain blanks at the end alone.
TEST(Trim, EachTrimCutsItsCharactersFromItsEnds) {
    struct Case {
        const char* what;
        QString text;
        QString low;        // TrimLowChars
        QString leftLow;    // TrimLeftLowChars
        QString unicode;    // TrimUnicode
        QString trailing;   // TrimTrailingBlanks
    };
    // In the third case TrimTrailingBlanks removes the last blank and stops at the line feed, and
    // for the same reason a text of blank, tab and line feed comes back whole from it.
    const Case cases[] = {
        {"empty", "", "", "", "", ""},
        {"nothing to cut", "Home", "Home", "Home", "Home", "Home"},
        {"blanks and controls", "\t \x01Home\r\n ", "Home", "Home\r\n ", "Home", "\t \x01Home\r\n"},
        {"only low characters", " \t\n", "", "", "", " \t\n"},
        {"inner blanks stay", "  New  York ", "New  York", "New  York ", "New  York", "  New  York"},
        {"no-break space is no low character", kNoBreakSpace + "x" + kNoBreakSpace,
         kNoBreakSpace + "x" + kNoBreakSpace, kNoBreakSpace + "x" + kNoBreakSpace, "x",
         kNoBreakSpace + "x" + kNoBreakSpace},
        {"format characters", kZeroWidthSpace + "x" + kZeroWidthSpace, kZeroWidthSpace + "x" + kZeroWidthSpace,
         kZeroWidthSpace + "x" + kZeroWidthSpace, "x",
         kZeroWidthSpace + "x" + kZeroWidthSpace},
        {"a pair at the ends stays whole", " " + kEmoji + "x" + kEmoji + " ", kEmoji + "x" + kEmoji,
         kEmoji + "x" + kEmoji + " ", kEmoji + "x" + kEmoji, " " + kEmoji + "x" + kEmoji},
        {"a lone surrogate between stays", " a" + kLoneSurrogate + "b ", "a" + kLoneSurrogate + "b",
         "a" + kLoneSurrogate + "b ", "a" + kLoneSurrogate + "b", " a" + kLoneSurrogate + "b"},
        {"a lone surrogate at the end is kept", kLoneSurrogate + " ", kLoneSurrogate, kLoneSurrogate + " ",
         kLoneSurrogate, kLoneSurrogate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrimLowChars(c.text), c.low);
        EXPECT_EQ(TrimLeftLowChars(c.text), c.leftLow);
        EXPECT_EQ(TrimUnicode(c.text), c.unicode);
        EXPECT_EQ(TrimTrailingBlanks(c.text), c.trailing);
    }
}

TEST(Trim, ANameComesOnOneLineWithoutBlankEnds) {
    struct Case {
        const char* what;
        QString text;
        QString name;
    };
    const QString lineSeparator = QString(QChar(0x2028));
    // A run that holds a control becomes one blank together with the blanks beside it, so blank,
    // CR, LF, blank shrinks to one. A run of blanks alone is left as given, which is why New  York
    // keeps both.
    const Case cases[] = {
        {"plain", "Ann Lee", "Ann Lee"},
        {"a tab and a line break", "Tab\tName\nLine", "Tab Name Line"},
        {"CR LF with blanks beside it is one blank", "Ann \r\n Lee", "Ann Lee"},
        {"ends go", " \t Ann Lee \r\n", "Ann Lee"},
        {"blanks between words stay as given", "New  York", "New  York"},
        {"other controls and the line separator", "A\x01" "B" + lineSeparator + "C\x7f" "D", "A B C D"},
        {"a no-break space is kept", kNoBreakSpace + "x", kNoBreakSpace + "x"},
        {"a pair stays whole", "\t" + kEmoji + "\n" + kEmoji, kEmoji + " " + kEmoji},
        {"only blanks and controls", " \t\r\n ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OneLineName(c.text), c.name);
        // Applying the function again must change nothing, or a name would differ from its stored
        // form each time it is saved.
        EXPECT_EQ(OneLineName(OneLineName(c.text)), c.name) << "a stored name stays as it is";
    }
    EXPECT_TRUE(OneLineName(QString()).isNull());
    // Null stays null, but a text trimmed down to nothing is empty and not null; Qt's database
    // layer binds a null QString as NULL.
    EXPECT_FALSE(OneLineName(QStringLiteral(" \t ")).isNull()) << "a NOT NULL column gets an empty text";
}

// A name that names nobody: blank once its blanks, control and format
// characters are gone. Any other character names somebody.
TEST(Trim, ANameOfBlanksIsNoName) {
    const QString ideographicSpace = QString(QChar(0x3000));
    // A no-break space alone names nobody here, although OneLineName keeps one in front of a
    // letter.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n "), kNoBreakSpace,
                                 kZeroWidthSpace + ideographicSpace + QStringLiteral("\x01")})
        EXPECT_TRUE(IsNoName(blank)) << blank.toStdString();
    // A full stop or an emoji is enough to count as a name, so the test does not ask for letters.
    for (const QString& name : {QStringLiteral("A"), QStringLiteral(" . "), kEmoji, kNoBreakSpace + u'x'})
        EXPECT_FALSE(IsNoName(name)) << name.toStdString();
}

// A text cut to fit a column of so many characters keeps whole characters:
// a surrogate pair counts as one, and a mark goes with the letter before it.
TEST(Trim, ACutToCharactersKeepsWholeCharacters) {
    const QString eAcute = QStringLiteral("e") + QChar(0x0301);   // e and its combining accent
    struct Case {
        const char* what;
        QString text;
        // Counted in code points, not in UTF-16 units: ab and an emoji are 3 characters but 4
        // units, and fit a limit of 3.
        qsizetype chars;
        QString cut;
    };
    // The combining accent counts as a character of its own. Ren with the accented e has 5, so a
    // limit of 4 would part e from its accent and the cut goes back to Ren; a limit of 5 keeps
    // both.
    const Case cases[] = {
        {"short enough", "Ann", 3, "Ann"},
        {"one too many", "Anna", 3, "Ann"},
        {"a pair is one character", kEmoji + kEmoji + "x", 2, kEmoji + kEmoji},
        {"a pair never halved", "ab" + kEmoji, 3, "ab" + kEmoji},
        {"the pair that does not fit goes whole", "abc" + kEmoji, 3, "abc"},
        {"a letter goes with its mark", "Ren" + eAcute, 4, "Ren"},
        {"a letter with its mark that fits stays", "Ren" + eAcute + "e", 5, "Ren" + eAcute},
        {"nothing", "", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing marks the cut, unlike the ellipsis of a quoted value, so the result stays within
        // the limit.
        EXPECT_EQ(CutToChars(c.text, c.chars), c.cut);
    }
}
