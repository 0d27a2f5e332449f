// Upkeep of the whole book: update scripts are all or nothing, also inside a
// caller's transaction, and a restored file must be an address book.

#include "TestDatabase.h"
#include "base/Exceptions.h"
#include "data/DmG.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class MaintenanceStoreTest : public FixtureBookTest {
protected:
    int Count(const QString& sql) { return gdm->OpenRead(sql) ? gdm->QryRead->Fields(0).AsInteger() : -1; }
};

TEST_F(MaintenanceStoreTest, AScriptIsWholeOrNothingAlsoInsideTheCallersTransaction) {
    IMaintenance& upkeep = gdm->Maintenance();
    const QString failing = QStringLiteral("update People set Notes = 'script';\ninsert into NoSuchTable (Id) values (1);");
    EXPECT_THROW(upkeep.RunScript(failing), EDatabaseError);
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_EQ(Count("select count(*) from People where Notes = 'script'"), 0);

    // Inside the caller's transaction the script undoes only its own part.
    gdm->StartTransaction();
    gdm->ExecSql(QStringLiteral("update People set Title = 'caller'"), {});
    EXPECT_THROW(upkeep.RunScript(failing), EDatabaseError);
    EXPECT_TRUE(gdm->InTransaction());
    EXPECT_EQ(Count("select count(*) from People where Notes = 'script'"), 0);
    EXPECT_GT(Count("select count(*) from People where Title = 'caller'"), 0);
    gdm->Rollback();

    upkeep.RunScript(QStringLiteral("update People set Notes = 'script';\nupdate People set Title = 'done';"));
    EXPECT_EQ(Count("select count(*) from People where Notes = 'script' and Title = 'done'"),
              Count("select count(*) from People"));
    EXPECT_FALSE(upkeep.StructureVersion().isEmpty());
    gdm->Disconnect();
    EXPECT_TRUE(upkeep.StructureVersion().isEmpty());
}

TEST_F(MaintenanceStoreTest, OnlyAnAddressBookPassesTheCheckOfARestoredFile) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.fdb"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database\n");
    file.close();
    struct Case {
        const char* What;
        QString File;
        bool Opens;
    };
    const Case cases[] = {
        {"the book", db->Path(), true},
        {"a text file", text, false},
        {"a missing file", dir.filePath(QStringLiteral("missing.fdb")), false},
    };
    gdm->Disconnect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QString error;
        EXPECT_EQ(OpensAsAddressBook(c.File, QStringLiteral("SYSDBA"), error), c.Opens);
        EXPECT_EQ(error.isEmpty(), c.Opens) << error.toStdString();
    }
}

// Whether the book has a column is asked of the system tables once per
// connection, and again once the program changed the layout: by a script,
// by a statement, or by taking a change back.
TEST_F(MaintenanceStoreTest, TheBooksColumnsAreAskedAgainAfterTheLayoutChanged) {
    IMaintenance& upkeep = gdm->Maintenance();
    int asked = 0;
    gdm->OnStatement = [&asked](const QString& sql, const SqlParams&) {
        if (sql.contains(QLatin1String("RDB$RELATION_FIELDS"))) ++asked;
    };
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "NICKNAME"));
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "NICKNAME"));
    EXPECT_EQ(asked, 1);

    upkeep.RunScript(QStringLiteral("alter table People add Nickname varchar(20);"));
    EXPECT_TRUE(gdm->HasColumn("PEOPLE", "NICKNAME"));
    EXPECT_EQ(asked, 2);

    // A script that fails leaves the layout as it was, and the answer with it.
    EXPECT_THROW(upkeep.RunScript(QStringLiteral("alter table People add Pet varchar(20);\n"
                                                 "insert into NoSuchTable (Id) values (1);")),
                 EDatabaseError);
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "PET"));

    // A column the caller's transaction added, asked about, then rolled back.
    gdm->StartTransaction();
    upkeep.RunScript(QStringLiteral("alter table People add Pet varchar(20);"));
    EXPECT_TRUE(gdm->HasColumn("PEOPLE", "PET"));
    gdm->Rollback();
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "PET"));

    gdm->ExecSql(QStringLiteral("alter table People drop Nickname"));
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "NICKNAME"));
    // Closing the connection forgets the answers too.
    gdm->Disconnect();
    gdm->OpenConnection();
    asked = 0;
    EXPECT_FALSE(gdm->HasColumn("PEOPLE", "NICKNAME"));
    EXPECT_EQ(asked, 1);
    gdm->OnStatement = nullptr;
}

} // namespace
