/*
 * Checks the lookups that turn a field type, action or standard field name into its position in a
 * table. Chosen names run as parameterized cases, some positions are pinned by number, and a last
 * test sends each table's names back through its own lookup. Position 0 serves as "not found",
 * which is why the misspelled names expect it.
 */
#include "settings/FieldVocabulary.h"

#include <gtest/gtest.h>

namespace {
struct LookupCase {
    quint8 (*lookup)(const QString&);
    const char* table;
    QString name;
    // Held as int so that a failure prints a number; a quint8 would be printed as a character.
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LookupCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.table << "(\"" << c.name.toStdString() << "\")"; }

class VocabularyLookup : public ::testing::TestWithParam<LookupCase> {};

// The match is exact: "Phone", "phone " and " phone" all give 0, as nothing is trimmed or folded
// to one letter case.
TEST_P(VocabularyLookup, GivesThePositionOfTheExactName) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(c.lookup(c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, VocabularyLookup,
    ::testing::Values(
        LookupCase{FieldTypeByName, "type", "zip", FtZip},
        LookupCase{FieldTypeByName, "type", "aphoto", FtAPhoto},
        LookupCase{FieldTypeByName, "type", "address", FtAddress},
        LookupCase{FieldTypeByName, "type", "bday", FtBday},
        LookupCase{FieldTypeByName, "type", "Phone", 0},
        LookupCase{FieldTypeByName, "type", "phone ", 0},
        LookupCase{FieldTypeByName, "type", " phone", 0},
        LookupCase{FieldTypeByName, "type", "", 0},
        LookupCase{FieldTypeByName, "type", QString(), 0},
        LookupCase{FieldTypeByName, "type", "suburb", 0},
        LookupCase{FieldTypeByName, "type", "map", 0},   // an action, not a type
        LookupCase{FieldActionByName, "action", "calink", FaCaLink},
        LookupCase{FieldActionByName, "action", "map", FaMap},
        LookupCase{FieldActionByName, "action", "name", FaName},
        LookupCase{FieldActionByName, "action", "", 0},
        LookupCase{FieldActionByName, "action", "Email", 0},
        LookupCase{FieldActionByName, "action", "email\t", 0},
        LookupCase{FieldActionByName, "action", "zip", 0},
        LookupCase{StandardFieldByName, "standard", "FullName", SfFullName},
        LookupCase{StandardFieldByName, "standard", "LastFieldType", SfLastFieldType},
        LookupCase{StandardFieldByName, "standard", "BillingInformation", SfBillingInformation},
        LookupCase{StandardFieldByName, "standard", "YomiLastName", SfYomiLastName},
        LookupCase{StandardFieldByName, "standard", "Links", SfLinks},
        LookupCase{StandardFieldByName, "standard", "fullname", 0},
        LookupCase{StandardFieldByName, "standard", "FullName ", 0},
        LookupCase{StandardFieldByName, "standard", "", 0},
        LookupCase{StandardFieldByName, "standard", "Ｆｕｌｌ", 0}));

// The positions are what callers branch on, so they are pinned by number too.
TEST(FieldVocabulary, PositionsAreFixed) {
    EXPECT_EQ(FieldTypeByName("zip"), 25);
    EXPECT_EQ(FieldTypeByName("aphoto"), 24);
    EXPECT_EQ(FieldTypeByName("phone"), 16);
    EXPECT_EQ(FieldActionByName("calink"), 13);
    EXPECT_EQ(FieldActionByName("map"), 10);
    EXPECT_EQ(FieldActionByName("idlink"), 11);
    EXPECT_EQ(StandardFieldByName("FullName"), 47);
    EXPECT_EQ(StandardFieldByName("YomiLastName"), 112);
    EXPECT_EQ(StandardFieldByName("Links"), 113);
    EXPECT_EQ(StandardFieldByName("LastFieldType"), 127);
    // Smaller than FieldActionCount, which is 14: map at 10 lies below this limit, idlink at 11
    // and calink at 13 do not.
    EXPECT_EQ(OfferedFieldActionCount, 11);
}

// Every name finds its own position, so no table holds a name twice and the
// named positions agree with the tables.
TEST(FieldVocabulary, EveryNameFindsItsOwnPosition) {
    const struct {
        const QStringList& names;
        quint8 (*lookup)(const QString&);
        int count;
    } tables[] = {{FieldTypeNames(), FieldTypeByName, FieldTypeCount},
                  {FieldActionNames(), FieldActionByName, FieldActionCount},
                  {StandardFieldNames(), StandardFieldByName, StandardFieldCount}};
    for (const auto& t : tables) {
        // Must hold before the first name is read below, since an empty list has no element 0.
        ASSERT_EQ(t.names.size(), t.count);
        // The empty name fills position 0, so no real name can be confused with "not found".
        EXPECT_TRUE(t.names[0].isEmpty());
        // If a name stood at both 5 and 9, the lookup could return just one of them and the other
        // comparison would fail.
        for (int i = 0; i < t.names.size(); ++i) EXPECT_EQ(t.lookup(t.names[i]), i) << t.names[i].toStdString();
    }
    // The counts include the empty entry: 26 types means positions 0 to 25, with zip last.
    EXPECT_EQ(FieldTypeCount, 26);
    EXPECT_EQ(FieldActionCount, 14);
    EXPECT_EQ(StandardFieldCount, 128);
}
} // namespace
