/*
 * Checks that the initial of a name is its whole first character, as UTF-8 bytes and as a QString,
 * and that an empty name gives none.
 */
#include "base/NameInitial.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, a surrogate pair

} // namespace

TEST(NameInitials, FirstCharacterBySizeAndCase) {
    struct Case { QString text; int size; QByteArray utf8Initial; QString nameInitial; };
    // The size is the byte length of the first character in UTF-8. Only the ASCII letter z is
    // raised to a capital; é and ß keep their case.
    const Case cases[] = {
        {"zoe", 1, "Z", "Z"},
        {"Ann", 1, "A", "A"},
        {"1st", 1, "1", "1"},
        {QString::fromUtf8("émile"), 2, "\xC3\xA9", QString::fromUtf8("é")},
        {QString::fromUtf8("ßig"), 2, "\xC3\x9F", QString::fromUtf8("ß")},
        {QString::fromUtf8("欧阳修"), 3, "\xE6\xAC\xA7", QString::fromUtf8("欧")},
        {kEmoji + "x", 4, "\xF0\x9F\x98\x80", kEmoji},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Utf8CharSize(c.text), c.size);
        EXPECT_EQ(GetUtf8Initial(c.text.toUtf8()), c.utf8Initial);
        EXPECT_EQ(GetNameInitial(c.text), c.nameInitial);
    }
    // What the initial column takes is one whole character.
    EXPECT_EQ(GetNameInitial(kEmoji).toUcs4().size(), 1);
}
