#include "TestDatabase.h"
#include "db/DatabaseErrors.h"

namespace {
QStringList SectionFieldNames(TReadQuery& section) {
    QStringList names;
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
    void SetUp() override {
        FixtureBookTest::SetUp();
        gdm->LoadCachedLists();
    }
    struct Lookup {
        QString type = "unset", action = "unset";
        bool multiLine = true;
    };
    Lookup LookUp(const QString& name) {
        Lookup r;
        gdm->LookupPredefinedField(name, r.type, r.action, r.multiLine);
        return r;
    }
};

TEST_F(PredefinedTest, FieldsAreCreatedChangedAndDeleted) {
    gdm->InsertPredefinedField("Mobile", "phone", "phone", true, false);
    gdm->InsertPredefinedField("Bemerkung über", QString(), QString(), false, true);
    EXPECT_TRUE(gdm->PredefinedFieldExists("Mobile"));
    EXPECT_TRUE(gdm->PredefinedFieldExists("Bemerkung über"));
    EXPECT_FALSE(gdm->PredefinedFieldExists("mobile"));
    // No type and no action are stored as empty texts, which is what the
    // vocabulary and the stored files know.
    EXPECT_EQ(gdm->OpenRead("select * from PredefinedFields where FieldType = '' and FieldAction = ''"
                            " and MultiLine = 1 and AutoComplete = 0"),
              1);

    gdm->UpdatePredefinedField("Email", "E-mail", "aemail", "email", false, true);
    ASSERT_EQ(gdm->OpenRead("select * from PredefinedFields where FieldName = ?", {QString("E-mail")}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldType").AsString(), "aemail");
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldAction").AsString(), "email");
    EXPECT_EQ(gdm->QryRead->FieldByName("AutoComplete").AsInteger(), 0);
    EXPECT_EQ(gdm->QryRead->FieldByName("MultiLine").AsInteger(), 1);
    EXPECT_FALSE(gdm->PredefinedFieldExists("Email"));
    // Contact fields keep the old name.
    EXPECT_EQ(gdm->OpenRead("select * from SectionFields where FieldName = 'Email'"), 5);

    gdm->DeletePredefinedField("Mobile");
    EXPECT_FALSE(gdm->PredefinedFieldExists("Mobile"));

    gdm->LoadPredefinedFieldNames();
    EXPECT_EQ(*gdm->GetPredefinedFieldNames(),
              QStringList({"Bemerkung über", "Birthday", "City", "Country", "E-mail", "Phone", "Photo", "Street", "Zip"}));
}

TEST_F(PredefinedTest, ADuplicateFieldNameFailsWithUniqueKey) {
    const QString inserted = DatabaseErrorOf([&] { gdm->InsertPredefinedField("Phone", "num", "", false, false); });
    EXPECT_TRUE(inserted.contains("UNIQUE KEY")) << inserted.toStdString();
    const QString renamed = DatabaseErrorOf([&] { gdm->UpdatePredefinedField("City", "Zip", "zip", "", false, false); });
    EXPECT_TRUE(renamed.contains("UNIQUE KEY")) << renamed.toStdString();
    ASSERT_EQ(gdm->OpenRead("select FieldType from PredefinedFields where FieldName = 'Phone'"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldType").AsString(), "phone");
    EXPECT_TRUE(gdm->PredefinedFieldExists("City"));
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
    gdm->ValidateRules().Close();
    const Lookup r = LookUp("Phone");
    EXPECT_EQ(r.type, "unset");
    EXPECT_EQ(r.action, "unset");
    EXPECT_TRUE(r.multiLine);
    EXPECT_EQ(gdm->GetFieldValueHistory(), nullptr);
}

TEST_F(PredefinedTest, ValueHistoryFollowsTheLookedUpFieldInAnyCase) {
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(Ann), qint64(3), QString("EMAIL"), QString("ann@work.example"), 4});
    LookUp("email");
    auto emails = gdm->GetFieldValueHistory();
    ASSERT_NE(emails, nullptr);
    emails->sort();
    EXPECT_EQ(*emails, QStringList({"ann@example.org", "ann@work.example", "hidden@example.net", "j.smith@acme.example", "john@example.com",
                                    "jsmith@acme.example"}));

    LookUp("Country");
    auto countries = gdm->GetFieldValueHistory();
    ASSERT_NE(countries, nullptr);
    EXPECT_EQ(*countries, QStringList({"USA"}));   // distinct

    LookUp("Photo");
    EXPECT_EQ(gdm->GetFieldValueHistory(), nullptr);
}

TEST_F(PredefinedTest, ValueHistoryComparesNonAsciiNamesWithoutCase) {
    gdm->InsertPredefinedField("Größe", "num", "", true, false);
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(Zoe), qint64(4), QString("größe"), QString("1,70 m"), 2});
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                 {qint64(John), qint64(1), QString("GRÖßE"), QString("1,82 m"), 8});
    gdm->ValidateRules().Open();
    const Lookup r = LookUp("GRÖßE");
    EXPECT_EQ(r.type, "num");
    auto values = gdm->GetFieldValueHistory();
    ASSERT_NE(values, nullptr);
    values->sort();
    EXPECT_EQ(*values, QStringList({"1,70 m", "1,82 m"}));
}

TEST_F(PredefinedTest, TitleHistoryIgnoresCompanies) {
    gdm->ExecSql("update People set Title = ? where Id = ?", {QString("Inc."), qint64(Acme)});
    gdm->ExecSql("update People set Title = ? where Id = ?", {QString("Prof."), qint64(Ann)});
    auto titles = gdm->GetTitleHistory();
    ASSERT_NE(titles, nullptr);
    EXPECT_TRUE(titles->contains("Dr."));
    EXPECT_TRUE(titles->contains("Prof."));
    EXPECT_FALSE(titles->contains("Inc."));
    EXPECT_EQ(titles->size(), 3);   // "", "Dr.", "Prof."
}

TEST_F(DatabaseTest, HistoriesOfAnEmptyBookAreNone) {
    gdm->LoadCachedLists();
    EXPECT_EQ(gdm->GetTitleHistory(), nullptr);
    EXPECT_EQ(gdm->GetFieldValueHistory(), nullptr);
    EXPECT_TRUE(gdm->GetPredefinedSectionNameList().isEmpty());
    EXPECT_TRUE(gdm->GetPredefinedFieldNames()->isEmpty());
}

TEST_F(PredefinedTest, SectionsAreReadByNameAndTheirFieldsByOrderNumber) {
    gdm->InsertPredefinedSectionField("Bob's", "Zip", 3);
    gdm->InsertPredefinedSectionField("Bob's", "City", 1);
    gdm->InsertPredefinedSectionField("Bob's", "Street", 2);
    gdm->InsertPredefinedSectionField("Bob", "Phone", 1);

    TReadQuery& sections = gdm->OpenPredefinedSections();
    QStringList names;
    for (sections.First(); !sections.Eof(); sections.Next()) names << sections.FieldByName("SectionName").AsString();
    EXPECT_EQ(names, QStringList({"Bob", "Bob's", "Home", "Work"}));
    auto list = gdm->GetPredefinedSectionNameList();
    list.sort();
    EXPECT_EQ(list, names);

    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Home")), QStringList({"Phone", "Email", "Street"}));
    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Bob's")), QStringList({"City", "Street", "Zip"}));
    EXPECT_TRUE(gdm->OpenPredefinedSection("Nowhere").IsEmpty());

    const QString twice = DatabaseErrorOf([&] { gdm->InsertPredefinedSectionField("Home", "Email", 4); });
    EXPECT_TRUE(twice.contains("UNIQUE KEY")) << twice.toStdString();

    gdm->DeletePredefinedSection("Bob's");
    EXPECT_TRUE(gdm->OpenPredefinedSection("Bob's").IsEmpty());
    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Bob")), QStringList({"Phone"}));
}

TEST_F(PredefinedTest, ReplacingASectionIsAllOrNothing) {
    gdm->ReplacePredefinedSection("Home", "Zuhause", {{"City", 0}, {"Phone", 1}});
    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Zuhause")), QStringList({"City", "Phone"}));
    EXPECT_TRUE(gdm->OpenPredefinedSection("Home").IsEmpty());

    // The second "Email" breaks the replacement: the section stays as it was.
    const QString failed =
        DatabaseErrorOf([&] { gdm->ReplacePredefinedSection("Work", "Work", {{"Phone", 0}, {"Email", 1}, {"Email", 2}}); });
    EXPECT_TRUE(failed.contains("UNIQUE KEY")) << failed.toStdString();
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Work")), QStringList({"Email"}));

    // Inside the caller's transaction it leaves commit and rollback to the caller.
    gdm->StartTransaction();
    gdm->ReplacePredefinedSection("Work", "Work", {{"Phone", 0}});
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Rollback();
    EXPECT_EQ(SectionFieldNames(gdm->OpenPredefinedSection("Work")), QStringList({"Email"}));
}

TEST_F(DatabaseTest, ProfileRowsRoundTripWithNonAsciiText) {
    const QString name = "Büro — 東京";
    const QString layout = "Main=0,0,800,600\r\nListe Ü=1;ż\r\n😀";
    EXPECT_FALSE(gdm->LayoutProfileExists(name));
    EXPECT_EQ(gdm->GetLayoutProfile(name), QString());
    EXPECT_FALSE(gdm->LabelsProfileExists());
    EXPECT_EQ(gdm->GetLabelsProfile(), QString());

    gdm->ExecSql("insert into LayoutProfiles (OwnerId, Name, Profile) values (1, ?, ?)", {name, layout});
    gdm->ExecSql("insert into LayoutProfiles (OwnerId, Name, Profile) values (1, ?, ?)", {QString("Anna's"), QString("x")});
    EXPECT_TRUE(gdm->LayoutProfileExists(name));
    EXPECT_FALSE(gdm->LayoutProfileExists("büro — 東京"));
    EXPECT_EQ(gdm->GetLayoutProfile(name), layout);
    EXPECT_EQ(gdm->GetLayoutProfile("Anna's"), "x");
    EXPECT_EQ(gdm->GetLayoutProfileNames(), QStringList({"Anna's", name}));

    const QString labels = "<Labels><Group Name=\"Família\">Teléfono\r\nE-Mail</Group></Labels>";
    gdm->ExecSql("insert into vlprofiles (profilename, profile) values (?, ?)", {QString("Other"), QString("y")});
    EXPECT_FALSE(gdm->LabelsProfileExists());
    gdm->ExecSql("insert into vlprofiles (profilename, profile) values (?, ?)", {QString("OrvendLabels"), labels});
    EXPECT_TRUE(gdm->LabelsProfileExists());
    EXPECT_EQ(gdm->GetLabelsProfile(), labels);
}
} // namespace
