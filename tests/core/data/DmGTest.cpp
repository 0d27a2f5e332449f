#include "ScriptedPrompter.h"
#include "TestDatabase.h"

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, a surrogate pair

} // namespace

TEST(DmGInitials, FirstCharacterBySizeAndCase) {
    struct Case { QString text; int size; QByteArray utf8Initial; QString nameInitial; };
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

TEST_F(FixtureBookTest, LoadCachedListsTwiceGivesTheSameLists) {
    gdm->LoadCachedLists();
    const QStringList fields = gdm->PredefinedFieldNames;
    const QStringList surnames = gdm->Surnames;
    gdm->LoadCachedLists();
    EXPECT_EQ(gdm->PredefinedFieldNames, fields);
    EXPECT_EQ(gdm->Surnames, surnames);
    EXPECT_EQ(fields, QStringList({"Birthday", "City", "Country", "Email", "Phone", "Photo", "Street", "Zip"}));
    EXPECT_EQ(surnames.size(), 18);
    EXPECT_TRUE(surnames.contains(QString::fromUtf8("欧阳")));
    EXPECT_TRUE(gdm->QryValidateRules->Active());
    EXPECT_EQ(gdm->QryValidateRules->RecordCount(), 8);
}

TEST(DmGConnect, MissingFileShowsOneErrorBoxAndReturnsFalse) {
    TScriptedPrompter prompter;
    TTempDatabase db;
    const QString path = db.Folder() + "/missing.fdb";
    TGDm dm;
    dm.SetDatabase(path);
    EXPECT_FALSE(dm.Connect());
    EXPECT_FALSE(dm.Connected());
    ASSERT_EQ(prompter.Messages.size(), 1);
    const QString text = prompter.Messages[0];
    EXPECT_TRUE(text.startsWith("EDatabaseError--")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("  while connecting to db server " + path)) << text.toStdString();
    // The message between holds the server's reason.
    EXPECT_GT(text.size(), QString("EDatabaseError--  while connecting to db server ").size() + path.size());

    // After the database is found, Reconnect runs the same override and succeeds.
    dm.SetDatabase(db.Path());
    EXPECT_TRUE(dm.Reconnect());
    EXPECT_EQ(prompter.Messages.size(), 1);
}

TEST_F(DatabaseTest, StoredProcedureBindsInTheOrderSet) {
    TStoredProcedure proc(*gdm, "Insert_Person");
    proc.SetLargeIntParam("OwnerId", 1);
    proc.SetStringParam("Initial", "S");
    proc.SetStringParam("FullName", "Dr. Sam B. Smith");
    proc.SetStringParam("surname", "Smith");
    proc.SetStringParam("givenName", "Sam");
    proc.SetStringParam("MiddleName", "B.");
    proc.SetStringParam("Title", "Dr.");
    proc.SetMemoParam("Notes", QString::fromUtf8("Zoë's notes\nline two"));
    proc.AddResultParam("id");
    proc.ExecProc();
    const qint64 id = proc.GetParamValue("ID").toLongLong();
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
    ASSERT_EQ(gdm->OpenRead("select Name, Notes, OrderNo from Sections where ContactId = ?", {id}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Name").AsString(), "Work");
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "moved");
    EXPECT_EQ(gdm->QryRead->FieldByName("OrderNo").AsInteger(), 1);
}
