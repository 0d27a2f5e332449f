// Changes in bulk: each run is one transaction, and blank names change nothing.

#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/BatchStore.h"

namespace {

class BatchStoreTest : public FixtureBookTest {
protected:
    // The base SetUp has to come first, because the surnames are loaded through the gdm it
    // prepares.
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->Lookups().LoadSurnames();
    }
    // OpenRead answers with the number of rows, so the statements passed here select rows; a
    // count(*) would always give 1.
    int Count(const QString& sql, const SqlParams& params = {}) { return gdm->OpenRead(sql, params); }
    // The rows that a batch may touch, as one text, to see that nothing changed.
    QString Snapshot() {
        QStringList rows;
        // Each statement is ordered, because rows that come back in another order would make two
        // equal states look different.
        for (const char* sql : {"select Id, Name from Sections order by Id",
                                "select Id, FieldName, FieldValue from SectionFields order by Id",
                                "select ContactId, Other, Relationship from ContactsRelationships "
                                "order by ContactId, Other, Relationship",
                                "select Id, IsCompany, Initial, Surname from People order by Id",
                                "select ContactId, CategoryId from PeopleCategory order by ContactId, CategoryId"}) {
            auto query = gdm->OpenQuery(QString::fromLatin1(sql));
            for (query->First(); !query->Eof(); query->Next()) {
                QStringList values;
                for (int i = 0; i < query->FieldCount(); ++i) values << query->Fields(i).AsString();
                rows << values.join(u'|');
            }
        }
        return rows.join(u'\n');
    }
};

TEST_F(BatchStoreTest, ABlankNewNameOrAnEmptySelectionChangesNothing) {
    TScriptedPrompter prompter;
    TBatchStore batch(*gdm);
    const QStringList all{"1", "2", "3", "5", "6"};
    struct Case {
        const char* What;
        // Every case keeps its call as a function to run later; the captures are by reference, so
        // batch and all have to outlive the table.
        std::function<bool()> Run;
    };
    const Case cases[] = {
        {"section to empty", [&] { return batch.RenameSection("Home", "", all); }},
        {"section to blanks", [&] { return batch.RenameSection("Home", "   ", all); }},
        {"section, no contacts", [&] { return batch.RenameSection("Home", "Casa", QStringList{}); }},
        {"field to empty", [&] { return batch.RenameField("Home", "Phone", "", all); }},
        {"field, no contacts", [&] { return batch.RenameField("Home", "Phone", "Tel", QStringList{}); }},
        {"relationship to empty", [&] { return batch.RenameRelationship("Friend", ""); }},
        {"relationship from empty", [&] { return batch.RenameRelationship("", "Pal"); }},
    };
    const QString before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // False tells the caller that nothing was renamed, and the snapshot proves it. Comparing
        // after each case, under its own trace, shows which call made a change.
        EXPECT_FALSE(c.Run());
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // The counterpart to the refusals above: a proper name goes through and returns true, and
    // "friend" finds the links stored as "Friend", so case does not matter.
    EXPECT_TRUE(batch.RenameRelationship("friend", "Pal"));
    EXPECT_EQ(Count("select * from ContactsRelationships where Relationship = 'Pal'"), 1);
}

TEST_F(BatchStoreTest, AConversionThatFailsForOneContactUndoesItForAll) {
    TBatchStore batch(*gdm);
    // A person of Beta Corp's name: Beta cannot become a person.
    gdm->Writes().InsertNamedContact(QStringLiteral("Beta Corp"), false);
    const QString before = Snapshot();
    // Contact 5 can be converted and 6 cannot, in this order, so the error comes after a change
    // has already been made. It is that change which has to be undone.
    EXPECT_THROW(batch.ConvertContacts(QStringList{"5", "6"}, false), EDatabaseError);
    EXPECT_FALSE(gdm->InTransaction());
    // Acme, converted first, is a company again, with its category and links.
    EXPECT_EQ(Snapshot(), before);
    // A successful conversion takes the categories away, as the end of this test shows, so this
    // row proves that they came back.
    EXPECT_EQ(Count("select * from PeopleCategory where ContactId = 5"), 1);

    // One id that is not a number converts nothing either.
    EXPECT_THROW(batch.ConvertContacts(QStringList{"5", "6; delete from People"}, false), EAppError);
    EXPECT_EQ(Snapshot(), before);

    // The same contact alone goes through, so the failures above were due to the other id in the
    // list.
    batch.ConvertContacts(QStringList{"5"}, false);
    EXPECT_EQ(Count("select * from People where Id = 5 and IsCompany = 0"), 1);
    EXPECT_EQ(Count("select * from PeopleCategory where ContactId = 5"), 0);
}

TEST_F(BatchStoreTest, EachRunIsOneTransactionInsideTheCallersToo) {
    TBatchStore batch(*gdm);
    const QString before = Snapshot();
    // The caller's transaction is open before three different runs. If one of them committed for
    // itself, the rollback below could not bring the first snapshot back.
    gdm->StartTransaction();
    batch.RecomputeInitials(true);
    EXPECT_TRUE(batch.RenameSection("Home", "Casa", QStringList{"1", "2"}));
    batch.ConvertDateFieldsToIso({"dd/mm/yyyy", u'/'});
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Rollback();
    EXPECT_EQ(Snapshot(), before);
    // The same rename without an outer transaction opens and commits its own, so nothing is left
    // open and the new name stays.
    EXPECT_TRUE(batch.RenameSection("Home", "Casa", QStringList{"1", "2"}));
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_GE(Count("select * from Sections where Name = 'Casa'"), 1);
}

} // namespace
