/*
 * Checks how the sections of a contact and their fields travel from the database into an editable
 * model and back. A typical test loads the model, edits its public lists directly, lets Save write
 * the differences inside a transaction, and hands the returned result to Apply, which brings the
 * model in line with what was stored. The outcome is then read back through a freshly loaded model
 * or through row counts. The expected numbers rest on the fixture's contacts: John starts with two
 * sections and nine field rows, Ann with one section and three.
 */
#include "SectionsModel.h"
#include "TestDatabase.h"

namespace {

class SectionsModelTest : public FixtureBookTest {
protected:
    // Saves in a transaction of its own and applies the result after the commit.
    void SaveAndApply(TSectionsModel& model, qint64 contactId, bool changeLog = false) {
        gdm->StartTransaction();
        const TSectionsSaveResult done = model.Save(*gdm, TContactId(contactId), changeLog);
        // Apply must wait for the commit, because the model takes over ids and drops its pending
        // changes on the strength of it. If Save throws, neither step is reached and the
        // transaction stays open, so a test that expects a failure calls Save itself and rolls
        // back.
        gdm->Commit();
        model.Apply(done);
    }
    // "name:order=field:value,field:value;..." of the stored sections, in stored order.
    QString Stored(qint64 contactId) {
        // A model of its own, loaded anew, shows what the database holds and not what the model
        // under test believes.
        TSectionsModel model;
        model.Load(*gdm, TContactId(contactId));
        QStringList parts;
        for (const TSectionState& s : model.Sections) {
            QStringList fields;
            for (const TFieldState& f : s.Fields) fields << f.Name + u':' + f.Value;
            // The stored order number is printed, not the list index, so gaps in the numbering
            // stay visible.
            parts << s.Name + u':' + QString::number(s.StoredOrderNo) + u'=' + fields.join(u',');
        }
        return parts.join(u';');
    }
    // The tests take the number OpenRead returns as the row count of the query.
    int LogRows() { return gdm->OpenRead(QStringLiteral("select * from FieldDeletionLog")); }
    int Count(const QString& sql) { return gdm->OpenRead(sql); }
};

TEST_F(SectionsModelTest, LoadsOneEntryPerStoredSectionInOrder) {
    TSectionsModel model;
    model.Load(*gdm, TContactId(John));
    ASSERT_EQ(model.Sections.size(), 2);
    EXPECT_EQ(model.Sections[0].Name, "Home");
    EXPECT_EQ(model.Sections[0].Notes, "Ring twice");
    EXPECT_EQ(model.Sections[0].Fields.size(), 7);
    EXPECT_EQ(model.Sections[0].Fields[0].Value, "+1 (555) 010-2030");
    EXPECT_FALSE(model.Sections[0].IsNew);
    EXPECT_FALSE(model.Sections[0].IsModified());
    EXPECT_EQ(model.Sections[1].Name, "Work");
    EXPECT_EQ(model.Sections[1].Fields.size(), 2);
}

TEST_F(SectionsModelTest, NamesDifferingInCaseStayTwoSections) {
    // Order number 2 puts HOME behind Ann's own section, so it is looked up at index 1. Its one
    // field must not join the three of the first section, as it would if names were matched
    // without regard to case.
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (50, 2, 'HOME', 2)");
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) "
                 "values (50, 2, 50, 'Fax', '1', 0)");
    TSectionsModel model;
    model.Load(*gdm, TContactId(Ann));
    ASSERT_EQ(model.Sections.size(), 2);
    EXPECT_EQ(model.Sections[0].Fields.size(), 3);
    ASSERT_EQ(model.Sections[1].Fields.size(), 1);
    EXPECT_EQ(model.Sections[1].Fields[0].Name, "Fax");
}

TEST_F(SectionsModelTest, SaveWritesOnlyTheChangeAndNewSections) {
    TSectionsModel model;
    model.Load(*gdm, TContactId(John));
    // A direct edit of Value is enough to mark the field as changed, since the model compares it
    // with the old value it keeps beside it.
    model.Sections[1].Fields[0].Value = "new@acme.example";
    TSectionState& added = model.AddSection("Holiday");
    // A field needs a value to be written, but not a name: "pasted" is stored under an empty name,
    // while "Empty" gets no row.
    added.Fields << TFieldState{.Name = "Phone", .Value = "123"} << TFieldState{.Name = "", .Value = "pasted"}
                 << TFieldState{.Name = "Empty", .Value = ""};
    SaveAndApply(model, John);

    // Home moves from stored order 1 to its place 0.
    EXPECT_EQ(Stored(John).toStdString(), "Home:0=Phone:+1 (555) 010-2030,Email:john@example.com,Birthday:1980-12-30,"
                            "Street:1 Main Street,City:Springfield,Zip:12345,Country:USA;"
                            "Work:1=Email:new@acme.example,Email:jsmith@acme.example;"
                            "Holiday:2=Phone:123,:pasted");
    // Nine rows were there, and Phone and the nameless field are added: 9 + 2 = 11.
    EXPECT_EQ(Count("select * from SectionFields where ContactId = 1"), 11);
    // Ids are kept, the empty new field stays new, and a second save inserts nothing.
    EXPECT_FALSE(model.Sections[2].IsNew);
    // Apply has copied the id given by the database into the model; without it the next save could
    // not find the stored section.
    EXPECT_GT(model.Sections[2].Id, 100);
    EXPECT_FALSE(model.Sections[2].Fields[0].IsNew);
    EXPECT_TRUE(model.Sections[2].Fields[2].IsNew);
    SaveAndApply(model, John);
    EXPECT_EQ(Count("select * from Sections where ContactId = 1"), 3);
    EXPECT_EQ(Count("select * from SectionFields where ContactId = 1"), 11);
}

TEST_F(SectionsModelTest, RemovalsWithAndWithoutTheChangeLog) {
    struct Case {
        const char* what;
        bool changeLog;
        std::function<void(TSectionsModel&)> edit;
        int sectionsLeft, fieldsLeft, logRows;
        const char* loggedSection;
    };
    // Work holds two of John's nine rows. Clearing one value leaves 8 rows and logs one; losing
    // the section leaves 7 rows and one section and logs two. Spaces count as cleared, for a value
    // as for a name. The log names the section as it is being saved, Office after a rename, but
    // uses the stored name Work when the name itself was cleared.
    const Case cases[] = {
        {"cleared value, log on", true, [](auto& m) { m.Sections[1].Fields[1].Value = "  "; }, 2, 8, 1, "Work"},
        {"cleared value, log off", false, [](auto& m) { m.Sections[1].Fields[1].Value = ""; }, 2, 8, 0, ""},
        {"cleared value in a renamed section", true,
         [](auto& m) { m.Sections[1].Name = "Office"; m.Sections[1].Fields[0].Value = ""; }, 2, 8, 1, "Office"},
        {"cleared section name, log on", true, [](auto& m) { m.Sections[1].Name = " "; }, 1, 7, 2, "Work"},
        {"cleared section name, log off", false, [](auto& m) { m.Sections[1].Name = ""; }, 1, 7, 0, ""},
        // Every field emptied: the section goes, and its fields are logged.
        {"emptied section, log on", true,
         [](auto& m) { for (auto& f : m.Sections[1].Fields) f.Value = ""; }, 1, 7, 2, "Work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the untouched fixture. The framework has already run SetUp once and runs
        // TearDown after the test, so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        TSectionsModel model;
        model.Load(*gdm, TContactId(John));
        c.edit(model);
        SaveAndApply(model, John, c.changeLog);
        EXPECT_EQ(Count("select * from Sections where ContactId = 1"), c.sectionsLeft);
        EXPECT_EQ(Count("select * from SectionFields where ContactId = 1"), c.fieldsLeft);
        EXPECT_EQ(LogRows(), c.logRows);
        if (c.logRows) {
            // Both fields of Work are named Email, so the checks on the first log row hold
            // whichever field was logged first.
            gdm->OpenRead("select * from FieldDeletionLog");
            EXPECT_EQ(gdm->QryRead->FieldByName("SectionName").AsString(), c.loggedSection);
            EXPECT_EQ(gdm->QryRead->FieldByName("ContactId").AsLargeInt(), John);
            EXPECT_EQ(gdm->QryRead->FieldByName("FieldName").AsString(), "Email");
        }
        // Apply also takes a deleted section out of the model, so the list and the table agree
        // again.
        EXPECT_EQ(model.Sections.size(), c.sectionsLeft);
    }
}

TEST_F(SectionsModelTest, EmptyMiddleSectionGoesAndTheOthersKeepTheirPlaces) {
    TSectionsModel model;
    model.Load(*gdm, TContactId(John));
    model.Sections.insert(1, TSectionState{.Name = "Blank"});   // new and empty: never written
    // Notes alone are enough for a new section to be written, even without a field.
    model.Sections.insert(2, TSectionState{.Name = "Kept", .Notes = "only notes"});
    SaveAndApply(model, John);
    // Home 0, Kept 2, Work 3: the dropped section leaves a gap.
    EXPECT_EQ(Stored(John).section(u';', 0, 0).section(u'=', 0, 0), "Home:0");
    // The order number is the place in the list at the time of saving: Home 0, Blank 1, Kept 2,
    // Work 3. Blank still uses up its number although it is not stored.
    EXPECT_EQ(Stored(John).section(u';', 1, 1).section(u'=', 0, 0), "Kept:2");
    EXPECT_EQ(Stored(John).section(u';', 2, 2).section(u'=', 0, 0), "Work:3");
    ASSERT_EQ(model.Sections.size(), 3);
    EXPECT_EQ(model.Sections[1].Name, "Kept");
}

TEST_F(SectionsModelTest, NewSectionWithClearedNameStaysUnwritten) {
    TSectionsModel model;
    model.Load(*gdm, TContactId(Ann));
    TSectionState& added = model.AddSection("");
    added.Fields << TFieldState{.Name = "Phone", .Value = "1"};
    SaveAndApply(model, Ann);
    EXPECT_EQ(Count("select * from Sections where ContactId = 2"), 1);
    // Unlike the empty section of the test before, this one holds a typed value, so it stays in
    // the model as new and is not lost to the user.
    ASSERT_EQ(model.Sections.size(), 2);
    EXPECT_TRUE(model.Sections[1].IsNew);
}

// A section stored without a name is the user's data like any other: saving
// the contact for another change keeps it and its rows, and a field edited in
// it is written.
TEST_F(SectionsModelTest, ASectionStoredWithoutANameIsKeptBySaves) {
    gdm->ExecSql("insert into Sections (Id, ContactId, Name, OrderNo) values (50, 2, '', 1)");
    gdm->ExecSql("insert into SectionFields (Id, ContactId, SectionId, FieldName, FieldValue, OrderNo) "
                 "values (50, 2, 50, '', 'pasted line', 0)");
    TSectionsModel model;
    model.Load(*gdm, TContactId(Ann));
    ASSERT_EQ(model.Sections.size(), 2);
    model.Sections[0].Notes = "changed";
    // Notes carry a flag of their own, which has to be set along with the text.
    model.Sections[0].NotesModified = true;
    SaveAndApply(model, Ann);
    // The tail reads as an empty section name, order 1, an empty field name and the value.
    EXPECT_TRUE(Stored(Ann).endsWith(";:1=:pasted line")) << Stored(Ann).toStdString();
    model.Sections[1].Fields[0].Value = "edited line";
    SaveAndApply(model, Ann);
    EXPECT_TRUE(Stored(Ann).endsWith(";:1=:edited line")) << Stored(Ann).toStdString();
    ASSERT_EQ(model.Sections.size(), 2);
}

TEST_F(SectionsModelTest, MovingASectionRewritesOrderButNotUnchangedRows) {
    // Row 8 is the first field of Work. The marker value goes in before loading, so it can be
    // recognised after the save.
    gdm->ExecSql("update SectionFields set FieldValue = 'x' where Id = 8");
    TSectionsModel model;
    model.Load(*gdm, TContactId(John));
    // From here on index 0 is Work, so the next edit hits the marked row.
    model.Sections.swapItemsAt(0, 1);
    // A stale value in the model proves the rows were not rewritten.
    model.Sections[0].Fields[0].OldValue = model.Sections[0].Fields[0].Value = "stale";
    SaveAndApply(model, John);
    EXPECT_EQ(Stored(John).left(17), "Work:0=Email:x,Em");
    EXPECT_TRUE(Stored(John).contains("Home:1=Phone"));
}

TEST_F(SectionsModelTest, FailedSaveLeavesDatabaseAndStateUnchanged) {
    TSectionsModel model;
    model.Load(*gdm, TContactId(John));
    model.Sections[1].Fields[0].Value = "";                          // a removal
    TSectionState& added = model.AddSection("Extra");
    added.Fields << TFieldState{.Name = "Phone", .Value = "1"};      // an insert
    model.Sections[0].Fields[0].Value = QString(701, u'9');          // too long: fails last
    // Taken after the edits, because a failed save must leave those in place and not the state as
    // loaded.
    const QList<TSectionState> before = model.Sections;

    gdm->StartTransaction();
    // The result is lost with the exception and Apply never runs, so Save must not have touched
    // the model by itself.
    EXPECT_THROW(model.Save(*gdm, TContactId(John), true), EDatabaseError);
    gdm->Rollback();
    EXPECT_EQ(Count("select * from SectionFields where ContactId = 1"), 9);
    EXPECT_EQ(Count("select * from Sections where ContactId = 1"), 2);
    EXPECT_EQ(LogRows(), 0);
    ASSERT_EQ(model.Sections.size(), before.size());
    // Had the section already been marked as stored, the retry would not insert it.
    EXPECT_TRUE(model.Sections[2].IsNew);
    EXPECT_EQ(model.Sections[2].Id, 0);
    EXPECT_EQ(model.Sections[1].Fields.size(), 2);

    // Corrected, the retry does everything once.
    model.Sections[0].Fields[0].Value = "555";
    SaveAndApply(model, John, true);
    // One row removed and one inserted: 9 - 1 + 1 = 9. The single log row shows that the removal
    // was not logged twice.
    EXPECT_EQ(Count("select * from SectionFields where ContactId = 1"), 9);
    EXPECT_EQ(Count("select * from Sections where ContactId = 1"), 3);
    EXPECT_EQ(LogRows(), 1);
}

TEST_F(SectionsModelTest, FieldModifiedByNameExactlyAndByTrimmedValue) {
    // The value " v " equals "v" once trimmed, so spaces around a value do not cause a write.
    TFieldState f{.Name = "A", .Value = " v ", .OldName = "A", .OldValue = "v"};
    EXPECT_FALSE(f.IsModified());
    // Only the letter case of the name differs now, and that alone counts as a change.
    f.Name = "a";
    EXPECT_TRUE(f.IsModified());
}

} // namespace
