/*
 * Pins the row counts of the fixture book: six people, five with level bit 1, and five categories.
 */
#include "TestDatabase.h"

TEST_F(FixtureBookTest, LoadsWithEveryKindOfRow) {
    EXPECT_EQ(gdm->OpenRead("select * from People"), 6);
    EXPECT_EQ(gdm->OpenRead("select * from People where bit_and(LevelBit, ?) > 0", {qint64(1)}), 5);
    EXPECT_EQ(gdm->OpenRead("select * from Categories"), 5);
}
