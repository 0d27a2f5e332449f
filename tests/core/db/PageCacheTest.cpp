// The page cache of a book that the embedded engine opens: sized to the book
// within the machine's memory, or as the per-user setting says, and given to
// the engine before the connection opens.
#include "TestDatabase.h"
#include "UserFolders.h"
#include "db/DataAbstract.h"
#include "db/PageCache.h"
#include "settings/Credentials.h"
#include "settings/Registry.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

TEST(PageCache, SizedToTheBookWithinAnEighthOfTheMemory) {
    const struct {
        const char* name;
        qint64 book, memory;
        int pageSize, pages;
    } cases[] = {
        {"a small book keeps the engine's default", 6 * kMiB, 16384 * kMiB, 16384, kEngineCachePages},
        {"an empty file too", 0, 16384 * kMiB, 16384, kEngineCachePages},
        {"a large book and a quarter more", 1800 * kMiB, 24576 * kMiB, 16384, 115200 + 28800},
        {"no more than an eighth of the memory", 1800 * kMiB, 4096 * kMiB, 16384, 32768},
        {"smaller pages, more of them", 100 * kMiB, 16384 * kMiB, 4096, 25600 + 6400},
        {"a page begun counts whole", 40 * kMiB + 1, 16384 * kMiB, 16384, 2561 + 640},
        {"never below the default, however little memory", 1800 * kMiB, 64 * kMiB, 16384, kEngineCachePages},
        {"no page size known", 1800 * kMiB, 16384 * kMiB, 0, kEngineCachePages},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedCachePages(c.book, c.pageSize, c.memory), c.pages) << c.name;
}

TEST(PageCache, PageSizeFromTheBooksHeader) {
    TTempDatabase db;
    EXPECT_EQ(BookPageSize(db.Path()), 16384);
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.fdb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database, but long enough to have a header");
    text.close();
    EXPECT_EQ(BookPageSize(text.fileName()), 0);
    EXPECT_EQ(BookPageSize(dir.filePath(QStringLiteral("missing.fdb"))), 0);
}

// The cache the engine gave the open book.
int EnginePages(TDataModAbstract& dm) {
    return dm.OpenQuery(QStringLiteral("select mon$page_buffers from mon$database"))->Fields(0).AsInteger();
}

class PageCacheSetting : public ::testing::Test {
protected:
    void Set(const QString& value) {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kLoginSettingsKey), true));
        reg.WriteString(QString::fromLatin1(kDbCachePagesValue), value);
    }
    // A connection to a fresh book; the engine sizes its cache then.
    std::unique_ptr<TDataModAbstract> Open(const TTempDatabase& db) {
        auto dm = std::make_unique<TDataModAbstract>();
        dm->SetDatabase(db.Path());
        dm->OpenConnection();
        return dm;
    }
    QTemporaryDir root;
    TUserFolders folders{root.path()};
};

TEST_F(PageCacheSetting, TheEngineTakesTheChosenCacheAtTheFirstConnection) {
    // Without the setting, the book's size decides (this small one gets the default).
    {
        TTempDatabase db;
        EXPECT_EQ(ChosenCachePages(db.Path()), kEngineCachePages);
        EXPECT_EQ(EnginePages(*Open(db)), kEngineCachePages);
    }
    Set(QStringLiteral("3000"));
    TTempDatabase db;
    EXPECT_EQ(ChosenCachePages(db.Path()), 3000);
    const auto first = Open(db);
    EXPECT_EQ(EnginePages(*first), 3000);
    // A second connection to the book shares the cache the first one opened.
    Set(QStringLiteral("5000"));
    const auto second = Open(db);
    EXPECT_EQ(EnginePages(*second), 3000);
    second->Disconnect();
    first->Disconnect();
    // Once both are closed, the next connection sizes it anew.
    EXPECT_EQ(EnginePages(*Open(db)), 5000);
}

TEST_F(PageCacheSetting, ZeroLeavesTheEnginesOwnAndOtherTextsAreIgnored) {
    TTempDatabase db;
    Set(QStringLiteral("0"));
    EXPECT_EQ(ChosenCachePages(db.Path()), 0);
    EXPECT_EQ(EnginePages(*Open(db)), kEngineCachePages);
    for (const char* text : {"many", "-5", ""}) {
        Set(QString::fromLatin1(text));
        EXPECT_EQ(ChosenCachePages(db.Path()), kEngineCachePages) << text;
    }
}

TEST_F(PageCacheSetting, ABookThatDoesNotOpenIsReportedByTheConnection) {
    Set(QStringLiteral("3000"));
    TDataModAbstract dm;
    dm.SetDatabase(root.filePath(QStringLiteral("missing.fdb")));
    EXPECT_THROW(dm.OpenConnection(), EDatabaseError);
    EXPECT_FALSE(dm.Connected());
}

} // namespace
