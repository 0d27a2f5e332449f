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

} // namespace
