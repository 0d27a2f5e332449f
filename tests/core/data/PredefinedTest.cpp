/*
 * Checks the book's vocabulary of predefined fields and sections, the value histories built on it,
 * and the stored layout and label profiles. PredefinedTest works on the fixture book with its
 * cached lists loaded, while the tests on DatabaseTest start without the fixture's rows. Looking
 * up a field does two things: it returns the type, action and multi-line flag, and it selects the
 * field whose values GetFieldValueHistory then lists, so the lookup has to come first. Changes
 * that break a unique key must raise a database error and leave the old rows in place.
 */
#include "TestDatabase.h"
#include "db/DatabaseErrors.h"

namespace {
QStringList SectionFieldNames(TReadQuery& section) {
    QStringList names;
    // Rewinds before reading, so the result does not depend on where the query stood. The names
    // are copied out and stay usable after the query is opened for another section.
    for (section.First(); !section.Eof(); section.Next()) names << section.FieldByName("FieldName").AsString();
    return names;
}

// The message of the database error the call raises; empty when it raises none.
template <typename Call>
QString DatabaseErrorOf(Call call) {
    try {
        call();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

class PredefinedTest : public FixtureBookTest {
protected:
    // The lists are loaded after the base class has set up the book, so the lookups start from the
    // fixture's rows.
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->LoadCachedLists();
    }
    // The start values differ from what an unknown name yields (two empty texts and false), so
    // outputs left untouched can be told from outputs that were emptied.
    struct Lookup {
        QString type = "unset", action = "unset";
        bool multiLine = true;
    };
    // Starts from fresh "unset" values on each call. Some tests ignore the result and call this
    // only to select the field for the value history.
    Lookup LookUp(const QString& name) {
        Lookup r;
        gdm->Predefined().LookupPredefinedField(name, r.type, r.action, r.multiLine);
        return r;
    }
};

TEST_F(PredefinedTest, FieldsAreCreatedChangedAndDeleted) {
    // The last two arguments are AutoComplete and MultiLine, in that order, as the query on the
    // next field's row confirms.
    gdm->Predefined().InsertPredefinedField("Mobile", "phone", "phone", true, false);
    gdm->Predefined().InsertPredefinedField("Bemerkung über", QString(), QString(), false, true);
    EXPECT_TRUE(gdm->Predefined().PredefinedFieldExists("Mobile"));
    EXPECT_TRUE(gdm->Predefined().PredefinedFieldExists("Bemerkung über"));
    // Unlike LookupPredefinedField, this check is case-sensitive.
    EXPECT_FALSE(gdm->Predefined().PredefinedFieldExists("mobile"));
    // No type and no action are stored as empty texts, which is what the
    // vocabulary and the stored files know.
    EXPECT_EQ(gdm->OpenRead("select * from PredefinedFields where FieldType = '' and FieldAction = ''"
                            " and MultiLine = 1 and AutoComplete = 0"),
              1);

    // Takes the old name first, then the new one, and rewrites type, action and both flags in the
    // same call.
    gdm->Predefined().UpdatePredefinedField("Email", "E-mail", "aemail", "email", false, true);
    // OpenRead returns the number of rows and leaves the row in QryRead, so the test must stop
    // here if there is none to read.
    ASSERT_EQ(gdm->OpenRead("select * from PredefinedFields where FieldName = ?", {QString("E-mail")}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldType").AsString(), "aemail");
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldAction").AsString(), "email");
    EXPECT_EQ(gdm->QryRead->FieldByName("AutoComplete").AsInteger(), 0);
    EXPECT_EQ(gdm->QryRead->FieldByName("MultiLine").AsInteger(), 1);
    EXPECT_FALSE(gdm->Predefined().PredefinedFieldExists("Email"));
    // Contact fields keep the old name.
    EXPECT_EQ(gdm->OpenRead("select * from SectionFields where FieldName = 'Email'"), 5);

    gdm->Predefined().DeletePredefinedField("Mobile");
    EXPECT_FALSE(gdm->Predefined().PredefinedFieldExists("Mobile"));

    // Loads the names again after the changes, so the sorted list shows the insert, the rename and
    // the delete: "E-mail" is in, "Email" and "Mobile" are out.
    gdm->Predefined().LoadPredefinedFieldNames();
    EXPECT_EQ(*gdm->Predefined().GetPredefinedFieldNames(),
              QStringList({"Bemerkung über", "Birthday", "City", "Country", "E-mail", "Phone", "Photo", "Street", "Zip"}));
}

TEST_F(PredefinedTest, ADuplicateFieldNameFailsWithUniqueKey) {
    const QString inserted = DatabaseErrorOf([&] { gdm->Predefined().InsertPredefinedField("Phone", "num", "", false, false); });
    EXPECT_TRUE(inserted.contains("UNIQUE KEY")) << inserted.toStdString();
    // Renaming onto a name already in use runs into the same key as inserting it.
    const QString renamed = DatabaseErrorOf([&] { gdm->Predefined().UpdatePredefinedField("City", "Zip", "zip", "", false, false); });
    EXPECT_TRUE(renamed.contains("UNIQUE KEY")) << renamed.toStdString();
    // The refused insert carried the type "num"; reading "phone" shows that the existing row was
    // not overwritten.
    ASSERT_EQ(gdm->OpenRead("select FieldType from PredefinedFields where FieldName = 'Phone'"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldType").AsString(), "phone");
    EXPECT_TRUE(gdm->Predefined().PredefinedFieldExists("City"));
}

TEST_F(PredefinedTest, LookupIgnoresCaseAndEmptiesTheOutputsOfAnUnknownName) {
    const struct {
        QString name, type, action;
        bool multiLine;
    } cases[] = {
        {"Phone", "phone", "phone", false},
        {"pHONE", "phone", "phone", false},
        {"STREET", "street", "map", true},
        {"photo", "photo", "image", false},
        {"Mobile", "", "", false},
        {"", "", "", false},
        {"Phone ", "", "", false},
    };
    for (const auto& c : cases) {
        const Lookup r = LookUp(c.name);
        EXPECT_EQ(r.type, c.type) << c.name.toStdString();
        EXPECT_EQ(r.action, c.action) << c.name.toStdString();
        EXPECT_EQ(r.multiLine, c.multiLine) << c.name.toStdString();
    }
}

TEST_F(PredefinedTest, LookupOnAClosedQueryLeavesTheOutputsAlone) {
    // Lookups read from this query. Once it is closed there is no answer, so the outputs keep
    // their start values instead of being emptied, and no field is selected for the history.
    gdm->Predefined().ValidateRules().Close();
    const Lookup r = LookUp("Phone");
    EXPECT_EQ(r.type, "unset");
    EXPECT_EQ(r.action, "unset");
    EXPECT_TRUE(r.multiLine);
    EXPECT_EQ(gdm->Predefined().GetFieldValueHistory(), nullptr);
}

TEST_F(PredefinedTest, ValueHistoryFollowsTheLookedUpFieldInAnyCase) {
    // Stored as "EMAIL" but looked up as "email" below; its value must still be part of the
    // history.
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(Ann), qint64(3), QString("EMAIL"), QString("ann@work.example"), 4});
    LookUp("email");
    auto emails = gdm->Predefined().GetFieldValueHistory();
    ASSERT_NE(emails, nullptr);
    // Sorted here because the test does not rely on the order of the history.
    emails->sort();
    EXPECT_EQ(*emails, QStringList({"ann@example.org", "ann@work.example", "hidden@example.net", "j.smith@acme.example", "john@example.com",
                                    "jsmith@acme.example"}));

    LookUp("Country");
    auto countries = gdm->Predefined().GetFieldValueHistory();
    ASSERT_NE(countries, nullptr);
    EXPECT_EQ(*countries, QStringList({"USA"}));   // distinct

    LookUp("Photo");
    // Having no history is reported as a null pointer, not as an empty list, so callers must test
    // the result before using it.
    EXPECT_EQ(gdm->Predefined().GetFieldValueHistory(), nullptr);
}

TEST_F(PredefinedTest, ValueHistoryComparesNonAsciiNamesWithoutCase) {
    gdm->Predefined().InsertPredefinedField("Größe", "num", "", true, false);
    // Neither of the two rows spells the name as the vocabulary does, so both values are found
    // only if ö and Ö compare as equal. The ß is the same in all spellings.
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(Zoe), qint64(4), QString("größe"), QString("1,70 m"), 2});
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(John), qint64(1), QString("GRÖßE"), QString("1,82 m"), 8});
    // Opened again because SetUp loaded the lists before "Größe" was added, and the lookup has to
    // find that field.
    gdm->Predefined().ValidateRules().Open();
    const Lookup r = LookUp("GRÖßE");
    EXPECT_EQ(r.type, "num");
    auto values = gdm->Predefined().GetFieldValueHistory();
    ASSERT_NE(values, nullptr);
    values->sort();
    EXPECT_EQ(*values, QStringList({"1,70 m", "1,82 m"}));
}

TEST_F(PredefinedTest, TitleHistoryIgnoresCompanies) {
    // Acme is a company and Ann a person, so of the two new titles only "Prof." may turn up in the
    // history.
    gdm->ExecSql("update People set Title = ? where Id = ?", {QString("Inc."), qint64(Acme)});
    gdm->ExecSql("update People set Title = ? where Id = ?", {QString("Prof."), qint64(Ann)});
    auto titles = gdm->Predefined().GetTitleHistory();
    ASSERT_NE(titles, nullptr);
    EXPECT_TRUE(titles->contains("Dr."));
    EXPECT_TRUE(titles->contains("Prof."));
    EXPECT_FALSE(titles->contains("Inc."));
    // People without a title contribute one empty entry, and repeated titles count once.
    EXPECT_EQ(titles->size(), 3);   // "", "Dr.", "Prof."
}

TEST_F(DatabaseTest, HistoriesOfAnEmptyBookAreNone) {
    gdm->LoadCachedLists();
    // Without data the two histories are null, whereas the section and field names come back as
    // empty lists. The field name pointer can therefore be dereferenced even here.
    EXPECT_EQ(gdm->Predefined().GetTitleHistory(), nullptr);
    EXPECT_EQ(gdm->Predefined().GetFieldValueHistory(), nullptr);
    EXPECT_TRUE(gdm->Predefined().GetPredefinedSectionNameList().isEmpty());
    EXPECT_TRUE(gdm->Predefined().GetPredefinedFieldNames()->isEmpty());
}

TEST_F(PredefinedTest, SectionsAreReadByNameAndTheirFieldsByOrderNumber) {
    // The numbers are given out of order (3, 1, 2) to show that reading sorts by them. The quote
    // in "Bob's", and "Bob" as its beginning, test that a section is matched by its exact name.
    gdm->Predefined().InsertPredefinedSectionField("Bob's", "Zip", 3);
    gdm->Predefined().InsertPredefinedSectionField("Bob's", "City", 1);
    gdm->Predefined().InsertPredefinedSectionField("Bob's", "Street", 2);
    gdm->Predefined().InsertPredefinedSectionField("Bob", "Phone", 1);

    TReadQuery& sections = gdm->Predefined().OpenPredefinedSections();
    QStringList names;
    for (sections.First(); !sections.Eof(); sections.Next()) names << sections.FieldByName("SectionName").AsString();
    // A section appears once however many fields it has: "Bob's" has three rows but one entry.
    EXPECT_EQ(names, QStringList({"Bob", "Bob's", "Home", "Work"}));
    auto list = gdm->Predefined().GetPredefinedSectionNameList();
    list.sort();
    EXPECT_EQ(list, names);

    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Home")), QStringList({"Phone", "Email", "Street"}));
    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Bob's")), QStringList({"City", "Street", "Zip"}));
    EXPECT_TRUE(gdm->Predefined().OpenPredefinedSection("Nowhere").IsEmpty());

    // The key covers section and field name, so a new order number does not make a second "Email"
    // acceptable.
    const QString twice = DatabaseErrorOf([&] { gdm->Predefined().InsertPredefinedSectionField("Home", "Email", 4); });
    EXPECT_TRUE(twice.contains("UNIQUE KEY")) << twice.toStdString();

    gdm->Predefined().DeletePredefinedSection("Bob's");
    EXPECT_TRUE(gdm->Predefined().OpenPredefinedSection("Bob's").IsEmpty());
    // Deleting "Bob's" must not take "Bob" with it.
    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Bob")), QStringList({"Phone"}));
}

TEST_F(PredefinedTest, ReplacingASectionIsAllOrNothing) {
    // Arguments are the old name, the new name and the new fields with their order numbers. The
    // old fields are dropped, not merged, and the old name disappears.
    gdm->Predefined().ReplacePredefinedSection("Home", "Zuhause", {{"City", 0}, {"Phone", 1}});
    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Zuhause")), QStringList({"City", "Phone"}));
    EXPECT_TRUE(gdm->Predefined().OpenPredefinedSection("Home").IsEmpty());

    // The second "Email" breaks the replacement: the section stays as it was.
    const QString failed =
        DatabaseErrorOf([&] { gdm->Predefined().ReplacePredefinedSection("Work", "Work", {{"Phone", 0}, {"Email", 1}, {"Email", 2}}); });
    EXPECT_TRUE(failed.contains("UNIQUE KEY")) << failed.toStdString();
    // The failed call has ended the transaction it started itself, so the next caller does not
    // inherit an open one.
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Work")), QStringList({"Email"}));

    // Inside the caller's transaction it leaves commit and rollback to the caller.
    gdm->StartTransaction();
    gdm->Predefined().ReplacePredefinedSection("Work", "Work", {{"Phone", 0}});
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Rollback();
    // The caller's rollback brings back the old field, which shows that the replacement had not
    // committed on its own.
    EXPECT_EQ(SectionFieldNames(gdm->Predefined().OpenPredefinedSection("Work")), QStringList({"Email"}));
}

TEST_F(DatabaseTest, ProfileRowsRoundTripWithNonAsciiText) {
    const QString name = "Büro — 東京";
    // Line breaks, letters outside ASCII and a character that takes two UTF-16 units must come
    // back unchanged.
    const QString layout = "Main=0,0,800,600\r\nListe Ü=1;ż\r\n😀";
    EXPECT_FALSE(gdm->Predefined().LayoutProfileExists(name));
    // A missing profile reads as an empty text, so the Exists call is what tells it from a stored
    // empty one.
    EXPECT_EQ(gdm->Predefined().GetLayoutProfile(name), QString());
    EXPECT_FALSE(gdm->Predefined().LabelsProfileExists());
    EXPECT_EQ(gdm->Predefined().GetLabelsProfile(), QString());

    gdm->ExecSql("insert into LayoutProfiles (OwnerId, Name, Profile) values (1, ?, ?)", {name, layout});
    gdm->ExecSql("insert into LayoutProfiles (OwnerId, Name, Profile) values (1, ?, ?)", {QString("Anna's"), QString("x")});
    EXPECT_TRUE(gdm->Predefined().LayoutProfileExists(name));
    // Profile names are case-sensitive, unlike the field lookup.
    EXPECT_FALSE(gdm->Predefined().LayoutProfileExists("büro — 東京"));
    EXPECT_EQ(gdm->Predefined().GetLayoutProfile(name), layout);
    EXPECT_EQ(gdm->Predefined().GetLayoutProfile("Anna's"), "x");
    // The names come back sorted: "Anna's" is first although it was inserted second.
    EXPECT_EQ(gdm->Predefined().GetLayoutProfileNames(), QStringList({"Anna's", name}));

    const QString labels = "<Labels><Group Name=\"Família\">Teléfono\r\nE-Mail</Group></Labels>";
    gdm->ExecSql("insert into vlprofiles (profilename, profile) values (?, ?)", {QString("Other"), QString("y")});
    // A row under another name does not count; the labels are read from one fixed profile name,
    // inserted next.
    EXPECT_FALSE(gdm->Predefined().LabelsProfileExists());
    gdm->ExecSql("insert into vlprofiles (profilename, profile) values (?, ?)", {QString("OrvendLabels"), labels});
    EXPECT_TRUE(gdm->Predefined().LabelsProfileExists());
    EXPECT_EQ(gdm->Predefined().GetLabelsProfile(), labels);
}
} // namespace
