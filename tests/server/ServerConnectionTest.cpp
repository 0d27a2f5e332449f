// The connection layer against a real server: what its refusals are
// classified as, and how two connections meet at one row.
#include "ServerBook.h"
#include "ServerPeer.h"
#include "app/Startup.h"
#include "db/ContactVersion.h"
#include "db/BookLayout.h"
#include "db/DatabaseErrors.h"
#include "db/PageCache.h"
#include "settings/Credentials.h"
#include "settings/Registry.h"
#include "UserFolders.h"

#include <QFile>
#include <QTemporaryDir>

#include <QThread>

#include <atomic>
#include <thread>

namespace {

class ServerConnection : public ServerTest {};

// Runs fn and returns the database error it raised; fails the test when none.
template <class Fn>
EDatabaseError ErrorOf(Fn fn) {
    try {
        fn();
    } catch (const EDatabaseError& e) {
        return e;
    }
    ADD_FAILURE() << "no database error";
    return EDatabaseError(QString(), EDatabaseError::Kind::Other);
}

TEST_F(ServerConnection, RefusalsAreToldApart) {
    // A port where nothing listens on this machine: the server's one, left when it is free again.
    struct Case {
        const char* what;
        QString user, password, database;
        EDatabaseError::Kind kind;
    };
    const QString closedPort = login.Host + QStringLiteral("/1:") + book->Path();
    const Case cases[] = {
        {"wrong password", "SYSDBA", "not-" + login.Password, book->Database(), EDatabaseError::Kind::LoginRefused},
        {"unknown user", "NOBODY_HERE", login.Password, book->Database(), EDatabaseError::Kind::LoginRefused},
        {"no server at the port", "SYSDBA", login.Password, closedPort, EDatabaseError::Kind::ServerUnreachable},
        {"no such book", "SYSDBA", login.Password, book->Database() + ".gone", EDatabaseError::Kind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGDm dm;
        dm.SetUser(c.user);
        dm.SetPassword(c.password);
        dm.SetDatabase(c.database);
        QString reported;
        dm.OnError = [&](const QString& text) { reported = text; };
        EXPECT_FALSE(dm.TDataModAbstract::Connect());
        EXPECT_EQ(dm.LastConnectFailure(), c.kind) << reported.toStdString();
        EXPECT_TRUE(reported.startsWith("EDatabaseError--")) << reported.toStdString();
        EXPECT_FALSE(reported.contains(login.Password)) << "the password is never part of a report";
    }
    // A connection that opens clears what the last failure was.
    TGDm dm;
    dm.SetUser("SYSDBA");
    dm.SetPassword("wrong");
    dm.SetDatabase(book->Database());
    EXPECT_FALSE(dm.TDataModAbstract::Connect());
    dm.SetPassword(login.Password);
    EXPECT_TRUE(dm.TDataModAbstract::Connect());
    EXPECT_EQ(dm.LastConnectFailure(), EDatabaseError::Kind::Other);
}

TEST_F(ServerConnection, SecondWriterOfARowGetsAnUpdateConflict) {
    auto ann = Connect();
    auto bob = Connect();
    const qint64 id = ann->Writes().InsertNamedContact("Carol Jones", false).Value;

    // Bob's transaction began before Ann's change was committed.
    bob->StartTransaction();
    bob->OpenRead("select FullName from People where Id = ?", {id});
    ann->ExecSql("update People set Title = 'Dr' where Id = ?", {id});
    const EDatabaseError e = ErrorOf([&] { bob->ExecSql("update People set Title = 'Ms' where Id = ?", {id}); });
    EXPECT_TRUE(ErrorIsUpdateConflict(e)) << e.Message().toStdString();
    EXPECT_FALSE(ErrorIsDuplicate(e));
    bob->Rollback();

    ann->OpenRead("select Title from People where Id = ?", {id});
    EXPECT_EQ(ann->QryRead->FieldByName("Title").AsString(), "Dr");
}

// Ann holds the row in an open transaction and commits a moment later, on a
// thread of her own: Bob's write waits for her, then gets the conflict.
TEST_F(ServerConnection, WriterWaitingForAnotherOneGetsTheConflictWhenItCommits) {
    auto setup = Connect();
    const qint64 id = setup->Writes().InsertNamedContact("Dan Brown", false).Value;
    setup.reset();

    std::atomic<bool> holding{false};
    std::thread annThread([&] {
        auto ann = ConnectToBook(login, *book);
        ann->StartTransaction();
        ann->ExecSql("update People set Title = 'Dr' where Id = ?", {id});
        holding = true;
        QThread::msleep(600);
        ann->Commit();
        ann->Disconnect();
    });
    while (!holding) QThread::msleep(10);
    auto bob = Connect();
    bob->StartTransaction();
    QElapsedTimer waited;
    waited.start();
    const EDatabaseError e = ErrorOf([&] { bob->ExecSql("update People set Title = 'Ms' where Id = ?", {id}); });
    EXPECT_GE(waited.elapsed(), 300) << "the write waited for the other transaction";
    EXPECT_TRUE(ErrorIsUpdateConflict(e)) << e.Message().toStdString();
    bob->Rollback();
    annThread.join();
}

TEST_F(ServerConnection, ContactVersionSeesEveryChangeOfAnotherConnection) {
    auto ann = Connect();
    auto bob = Connect();
    const qint64 id = ann->Writes().InsertNamedContact("Eve Adams", false).Value;
    const qint64 section = ann->Writes().InsertSection("Home", "", 1, TContactId(id)).Value;
    const qint64 field = ann->Writes().InsertField("Phone", "555 0100", 0, TSectionId(section), TContactId(id)).Value;

    struct Change {
        const char* what;
        const char* sql;
        bool counts;
    };
    const Change changes[] = {
        {"name", "update People set FullName = 'Eve Adams-Lee' where Id = :c", true},
        {"notes", "update People set Notes = 'met at the fair' where Id = :c", true},
        {"mailing address (not shown by an editor)", "update People set Mailing = 'Home' where Id = :c", false},
        {"field value", "update SectionFields set FieldValue = '555 0199' where Id = :f", true},
        {"new field", "insert into SectionFields (ContactId, SectionId, FieldName, FieldValue) values (:c, :s, 'Fax', '1')", true},
        {"removed field", "delete from SectionFields where FieldName = 'Fax' and ContactId = :c", true},
        {"section notes", "update Sections set Notes = 'ring first' where Id = :s", true},
        {"removed contact", "delete from People where Id = :c", true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const TContactVersion before = ReadContactVersion(*bob, id);
        QString sql = QString::fromLatin1(c.sql);
        sql.replace(":c", QString::number(id)).replace(":s", QString::number(section)).replace(":f", QString::number(field));
        ann->ExecSql(sql);
        const TContactVersion after = ReadContactVersion(*bob, id);
        EXPECT_EQ(after != before, c.counts) << before.Text.toStdString() << " / " << after.Text.toStdString();
        bob->StartTransaction();
        if (c.counts) {
            const EDatabaseError e = ErrorOf([&] { LockUnchangedContact(*bob, id, before); });
            EXPECT_TRUE(ErrorIsUpdateConflict(e));
        } else {
            EXPECT_NO_THROW(LockUnchangedContact(*bob, id, before));
        }
        bob->Rollback();
    }
    EXPECT_EQ(ReadContactVersion(*bob, id).Text, "gone");
}

// The program sizes the cache of the books the embedded engine opens; a
// server book has the server's, whatever the user's setting says. A server
// book made before the layout's latest indexes gets them when the program
// connects with a login that may change it.
TEST_F(ServerConnection, AServerBookKeepsTheServersCacheAndGetsTheAddedIndexes) {
    QTemporaryDir root;
    TUserFolders folders(root.path());
    const auto pageBuffers = [](TDataModAbstract& dm) {
        return dm.OpenQuery("select mon$page_buffers from mon$database")->Fields(0).AsInteger();
    };
    // The server's own cache, as the book's first attachment finds it
    // without the setting.
    int serverPages = 0;
    {
        const auto plain = Connect();
        serverPages = pageBuffers(*plain);
        plain->Disconnect();
    }
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLoginSettingsKey), true));
    reg.WriteString(QString::fromLatin1(kDbCachePagesValue), QStringLiteral("3333"));
    ASSERT_NE(serverPages, 3333);
    // The setting is in force: a book of the embedded engine gets its pages.
    {
        QTemporaryDir local;
        const QString path = local.filePath(QStringLiteral("book.fdb"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_DATASET_DIR "/data/default.fdb"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        TGDm embedded;
        embedded.SetDatabase(path);
        embedded.OpenConnection();
        EXPECT_EQ(pageBuffers(embedded), 3333);
        embedded.Disconnect();
    }
    {
        // The same setting leaves the server book, again at its first
        // attachment, with the server's cache.
        const auto admin = Connect();
        EXPECT_EQ(pageBuffers(*admin), serverPages) << "the user's setting says 3333";
        for (const TLayoutIndex& index : AddedLayoutIndexes()) admin->ExecScript("drop index " + index.Name);
        admin->Disconnect();
    }
    TGDm dm;
    dm.SetUser(QStringLiteral("SYSDBA"));
    dm.SetPassword(login.Password);
    dm.SetDatabase(book->Database());
    ASSERT_TRUE(dm.Connect());
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_TRUE(dm.HasIndex(index.Name)) << qPrintable(index.Name);
    dm.Disconnect();
}

} // namespace

namespace {

// The first start of an older server book while another user holds an
// uncommitted write to its people and their phone numbers: the start does
// not wait for that user (it would wait as long as the write stays open,
// and then keep the user's writes waiting while the index builds). It
// opens the book without the indexes, says so once, and the other user
// goes on writing. A start with no one else on the book makes them.
TEST_F(ServerConnection, TheFirstStartOfAnOlderBookNeitherWaitsForNorBlocksAnotherUsersOpenWrite) {
    {
        const auto admin = Connect();
        for (const TLayoutIndex& index : AddedLayoutIndexes()) admin->ExecScript("drop index " + index.Name);
        admin->Disconnect();
    }
    const auto other = Connect();
    other->StartTransaction();
    const qint64 held = other->Writes().InsertNamedContact(QStringLiteral("Held Write"), false).Value;
    const TSectionId home = other->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, TContactId(held));
    other->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("030 1234"), 0, home, TContactId(held));
    {
        TServerPeer ann(login, *book, "ann");
        ASSERT_TRUE(ann.Started()) << ann.StartOutput().join(u'\n').toStdString();
        EXPECT_EQ(PeerMessages(ann.StartOutput()), QStringList{IndexesLeftText(TIndexBuild::TLeft::OthersAttached)});
        // The other user writes on and commits, while Ann works.
        const qint64 more = other->Writes().InsertNamedContact(QStringLiteral("Written Later"), false).Value;
        other->Writes().InsertField(QStringLiteral("Mobile"), QStringLiteral("0170 55"), 1, home, TContactId(held));
        other->Commit();
        EXPECT_GT(more, 0);
        const QStringList listed = ann.Command(QStringLiteral("list"));
        EXPECT_TRUE(listed.contains(QStringLiteral("person Held Write|%1").arg(held))) << listed.join(u'\n').toStdString();
    }
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(other->HasIndex(index.Name)) << qPrintable(index.Name);
    other->Disconnect();

    TServerPeer bob(login, *book, "bob");
    ASSERT_TRUE(bob.Started()) << bob.StartOutput().join(u'\n').toStdString();
    EXPECT_TRUE(PeerMessages(bob.StartOutput()).isEmpty()) << bob.StartOutput().join(u'\n').toStdString();
    const auto check = Connect();
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_TRUE(check->HasIndex(index.Name)) << qPrintable(index.Name);
}

} // namespace
