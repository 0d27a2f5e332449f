/*
 * Runs stored procedures against the fixture's database and reads the rows back with plain
 * selects. A person is inserted first, its returned id then owns a section, and that section's id
 * is what the update works on, so the steps depend on their order.
 */
#include "TestDatabase.h"
#include "db/StoredProcedure.h"

TEST_F(DatabaseTest, StoredProcedureBindsInTheOrderSet) {
    TStoredProcedure proc(*gdm, "Insert_Person");
    proc.SetLargeIntParam("OwnerId", 1);
    proc.SetStringParam("Initial", "S");
    proc.SetStringParam("FullName", "Dr. Sam B. Smith");
    // Parameter names need not match the column names or their letter case: "MiddleName" below
    // ends up in the column MidName, and "SectionName" further down in Name.
    proc.SetStringParam("surname", "Smith");
    proc.SetStringParam("givenName", "Sam");
    proc.SetStringParam("MiddleName", "B.");
    proc.SetStringParam("Title", "Dr.");
    proc.SetMemoParam("Notes", QString::fromUtf8("Zoë's notes\nline two"));
    proc.AddResultParam("id");
    proc.ExecProc();
    // Declared as "id" but read as "ID", so results are found whatever the letter case.
    const qint64 id = proc.GetParamValue("ID").toLongLong();
    // Stops the test here, because everything after it needs a valid person id.
    ASSERT_GT(id, 0);
    ASSERT_EQ(gdm->OpenRead("select * from People where Id = ?", {id}), 1);
    const auto& row = *gdm->QryRead;
    EXPECT_EQ(row.FieldByName("OwnerId").AsInteger(), 1);
    EXPECT_EQ(row.FieldByName("Initial").AsString(), "S");
    EXPECT_EQ(row.FieldByName("FullName").AsString(), "Dr. Sam B. Smith");
    EXPECT_EQ(row.FieldByName("Surname").AsString(), "Smith");
    EXPECT_EQ(row.FieldByName("GivenName").AsString(), "Sam");
    EXPECT_EQ(row.FieldByName("MidName").AsString(), "B.");
    EXPECT_EQ(row.FieldByName("Title").AsString(), "Dr.");
    EXPECT_EQ(row.FieldByName("Notes").AsString(), QString::fromUtf8("Zoë's notes\nline two"));
    // No parameter set this, so the 0 comes from the database side.
    EXPECT_EQ(row.FieldByName("IsCompany").AsInteger(), 0);

    // Integer inputs, and a procedure without results.
    TStoredProcedure section(*gdm, "Insert_section");
    section.SetLargeIntParam("contactId", id);
    section.SetStringParam("SectionName", "Home");
    section.SetMemoParam("Notes", "");
    section.SetIntegerParam("orderNo", 3);
    section.AddResultParam("Id");
    section.ExecProc();
    ASSERT_EQ(gdm->OpenRead("select ContactId, Name, OrderNo from Sections where Id = ?",
                            {section.GetParamValue("Id").toLongLong()}),
              1);
    EXPECT_EQ(gdm->QryRead->FieldByName("ContactId").AsLargeInt(), id);
    EXPECT_EQ(gdm->QryRead->FieldByName("Name").AsString(), "Home");
    EXPECT_EQ(gdm->QryRead->FieldByName("OrderNo").AsInteger(), 3);
    TStoredProcedure update(*gdm, "Update_section");
    update.SetLargeIntParam("SectionId", section.GetParamValue("Id").toLongLong());
    update.SetStringParam("SectionName", "Work");
    update.SetMemoParam("Notes", "moved");
    update.SetIntegerParam("orderNo", 1);
    update.ExecProc();
    // Selecting by the owner and expecting one row shows that the update changed the existing
    // section and did not add a second.
    ASSERT_EQ(gdm->OpenRead("select Name, Notes, OrderNo from Sections where ContactId = ?", {id}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Name").AsString(), "Work");
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "moved");
    EXPECT_EQ(gdm->QryRead->FieldByName("OrderNo").AsInteger(), 1);
}
