/*
 * Checks that loading the cached lists again replaces them instead of adding to them, and that a
 * failed connect is reported once, through the prompter, and by a false result. The second test
 * then points the same module at an existing database, so a failed attempt must leave it able to
 * connect.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

TEST_F(FixtureBookTest, LoadCachedListsTwiceGivesTheSameLists) {
    gdm->LoadCachedLists();
    const QStringList fields = *gdm->Predefined().GetPredefinedFieldNames();
    const QStringList surnames = gdm->Lookups().Surnames();
    // A load that appended without clearing first would give 16 field names here instead of 8.
    gdm->LoadCachedLists();
    EXPECT_EQ(*gdm->Predefined().GetPredefinedFieldNames(), fields);
    EXPECT_EQ(gdm->Lookups().Surnames(), surnames);
    EXPECT_EQ(fields, QStringList({"Birthday", "City", "Country", "Email", "Phone", "Photo", "Street", "Zip"}));
    EXPECT_EQ(surnames.size(), 18);
    EXPECT_TRUE(surnames.contains(QString::fromUtf8("欧阳")));
    EXPECT_TRUE(gdm->Predefined().ValidateRules().Active());
    EXPECT_EQ(gdm->Predefined().ValidateRules().RecordCount(), 8);
}

TEST(DmGConnect, MissingFileShowsOneErrorBoxAndReturnsFalse) {
    // The prompter must exist before Connect, because the error box ends up in its Messages list.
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
