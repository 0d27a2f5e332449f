/*
 * Checks that the labels profile and the predefined fields come back from the database as they
 * were written. The profile is one row that later saves overwrite, while predefined fields are
 * read back in name order. Each test empties its table first, so counts and order depend only on
 * what it writes itself.
 */
#include "TestDatabase.h"

namespace {

class LabelsProfileSave : public DatabaseTest {};

// The first save adds the row, the next ones replace its text; the text
// comes back as it went in.
TEST_F(LabelsProfileSave, AddsTheRowOnceThenReplacesItsText) {
    gdm->ExecSql(QStringLiteral("delete from vlprofiles"));
    ASSERT_FALSE(gdm->Predefined().LabelsProfileExists());
    // The quote, the CDATA block, the non-ASCII letter and the CRLF would each show a loss in
    // quoting, encoding or line ends.
    const QString first = QStringLiteral("<GS><G Name=\"O'Neil\"><![CDATA[Straße\r\nCity]]></G></GS>");
    gdm->Predefined().SaveLabelsProfile(first);
    EXPECT_EQ(gdm->Predefined().GetLabelsProfile(), first);
    const QString second = QStringLiteral("<GS/>");
    gdm->Predefined().SaveLabelsProfile(second);
    EXPECT_EQ(gdm->Predefined().GetLabelsProfile(), second);
    gdm->OpenRead(QStringLiteral("select count(*) as n from vlprofiles"));
    EXPECT_EQ(gdm->QryRead->FieldByName(QStringLiteral("n")).AsInteger(), 1);
}

TEST_F(LabelsProfileSave, PredefinedFieldsComeByNameWithTheirFlags) {
    gdm->ExecSql(QStringLiteral("delete from PredefinedFields"));
    // Zeta goes in first so that insertion order and name order differ. The two rows carry
    // opposite flags, so swapped flags would show.
    gdm->Predefined().InsertPredefinedField(QStringLiteral("Zeta"), QStringLiteral("phone"), QStringLiteral("phone"), true, false);
    gdm->Predefined().InsertPredefinedField(QStringLiteral("Alpha"), QString(), QString(), false, true);
    auto rows = gdm->Predefined().OpenPredefinedFields();
    ASSERT_EQ(rows->RecordCount(), 2);
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("FieldName")).AsString(), QStringLiteral("Alpha"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("MultiLine")).AsInteger(), 1);
    rows->Next();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("AutoComplete")).AsInteger(), 1);
}

} // namespace
