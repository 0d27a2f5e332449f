// Where a login's server is, and which keyring entry holds its password.
#include "MemoryKeyring.h"
#include "settings/Credentials.h"

#include <gtest/gtest.h>

TEST(Credentials, ServerOfALoginFromTheDatabaseTextOrTheHostApart) {
    struct Case {
        const char* database;
        const char* hostName;
        const char* host;   // empty: a local file
        const char* path;
    };
    const Case cases[] = {
        {"/home/ann/Velmora/data/default.fdb", "", "", "/home/ann/Velmora/data/default.fdb"},
        {"books:/srv/velmora/all.fdb", "", "books", "/srv/velmora/all.fdb"},
        {"books/3051:/srv/velmora/all.fdb", "", "books/3051", "/srv/velmora/all.fdb"},
        {"127.0.0.1/gds_db:/srv/all.fdb", "", "127.0.0.1/gds_db", "/srv/all.fdb"},
        {"books:d:\\mydatabases\\vl\\mycontacts.gdb", "", "books", "d:\\mydatabases\\vl\\mycontacts.gdb"},
        {"d:\\mydatabases\\vl\\mycontacts.gdb", "", "", "d:\\mydatabases\\vl\\mycontacts.gdb"},
        // A colon inside a folder name is no host.
        {"/home/ann/a:b/default.fdb", "", "", "/home/ann/a:b/default.fdb"},
        // ... but one word, a slash and a word before it is a host and its port, as Firebird reads it.
        {"data/x:y.fdb", "", "data/x", "y.fdb"},
        // The host given apart serves a path without one.
        {"/srv/velmora/all.fdb", "books/3051", "books/3051", "/srv/velmora/all.fdb"},
        {"books:/srv/all.fdb", "other", "books", "/srv/all.fdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        QString host, path;
        ServerLogin(QString::fromLatin1(c.database), QString::fromLatin1(c.hostName), host, path);
        EXPECT_EQ(host.toStdString(), c.host);
        EXPECT_EQ(path.toStdString(), c.path);
    }
}

TEST(Credentials, OneLoginHasOneKeyringEntryHoweverItsHostIsGiven) {
    TMemoryKeyring keyring;
    SetKeyring(&keyring);
    // The program keeps it with the host apart; the launcher asks with "host:path".
    ASSERT_TRUE(StoreServerPassword("books/3051", "/srv/all.fdb", "ann", "s3cret"));
    EXPECT_EQ(StoredServerPassword("", "books/3051:/srv/all.fdb", "ann"), "s3cret");
    EXPECT_EQ(StoredServerPassword("books/3051", "/srv/all.fdb", "ann"), "s3cret");
    EXPECT_EQ(StoredServerPassword("books/3051", "/srv/all.fdb", "bob"), "");
    EXPECT_EQ(StoredServerPassword("books", "/srv/all.fdb", "ann"), "");
    EXPECT_EQ(keyring.Entries.size(), 1);
    ForgetServerPassword("", "books/3051:/srv/all.fdb", "ann");
    EXPECT_TRUE(keyring.Entries.isEmpty());
    SetKeyring(nullptr);
}
