// The page cache of a book that the embedded engine opens: sized to the book
// within the machine's memory, or as the per-user setting says, and given to
// the engine before the connection opens.
#include "TestDatabase.h"
#include "UserFolders.h"
#include "db/DataAbstract.h"
#include "db/PageCache.h"
#include "settings/Credentials.h"
#include "settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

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

// The memory limit of the cgroups the program runs in, from the files a
// system has for them (mountinfo, the process's cgroup, the limit files).
class CgroupMemory : public ::testing::Test {
protected:
    void File(const QString& name, const QByteArray& text) {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir root;
};

TEST_F(CgroupMemory, TheLowestLimitOfTheProcesssCgroupAndThoseAboveIt) {
    const QByteArray v2Mount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
    const QByteArray v1Mount = "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                               "36 31 0:33 / /sys/fs/cgroup/devices rw,relatime - cgroup cgroup rw,devices\n";
    const QByteArray unlimitedV1 = "9223372036854771712\n";
    const struct {
        const char* name;
        QByteArray mountinfo, cgroup;
        QList<std::pair<QString, QByteArray>> limits;
        qint64 limit;
    } cases[] = {
        {"a version 2 limit of the process's own cgroup", v2Mount, "0::/user.slice/app.scope\n",
         {{"sys/fs/cgroup/user.slice/app.scope/memory.max", "2147483648\n"}, {"sys/fs/cgroup/user.slice/memory.max", "max\n"}},
         2147483648},
        {"a lower one above it", v2Mount, "0::/user.slice/app.scope\n",
         {{"sys/fs/cgroup/user.slice/app.scope/memory.max", "2147483648\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "1073741824\n"}},
         1073741824},
        {"none set", v2Mount, "0::/user.slice/app.scope\n", {{"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"}}, 0},
        {"a container's own root", v2Mount, "0::/\n", {{"sys/fs/cgroup/memory.max", "536870912\n"}}, 536870912},
        {"version 1, the memory controller's hierarchy", v1Mount,
         "5:devices:/job/42\n4:memory:/job/42\n0::/\n",
         {{"sys/fs/cgroup/memory/job/42/memory.limit_in_bytes", "805306368\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", unlimitedV1}},
         805306368},
        {"version 1 without a limit", v1Mount, "4:memory:/job/42\n0::/\n",
         {{"sys/fs/cgroup/memory/job/42/memory.limit_in_bytes", unlimitedV1}}, 0},
        {"version 1 mounted at a cgroup of its own", "35 31 0:32 /job /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
         "4:memory:/job/42\n", {{"sys/fs/cgroup/memory/42/memory.limit_in_bytes", "805306368\n"}}, 805306368},
        {"both, the lower counts", v2Mount + v1Mount, "4:memory:/job/42\n0::/job/42\n",
         {{"sys/fs/cgroup/memory/job/42/memory.limit_in_bytes", "805306368\n"}, {"sys/fs/cgroup/job/42/memory.max", "402653184\n"}},
         402653184},
        {"no cgroup files at all", QByteArray(), QByteArray(), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        if (!c.mountinfo.isEmpty()) File(QStringLiteral("proc/self/mountinfo"), c.mountinfo);
        if (!c.cgroup.isEmpty()) File(QStringLiteral("proc/self/cgroup"), c.cgroup);
        for (const auto& [name, text] : c.limits) File(name, text);
        EXPECT_EQ(CgroupMemoryLimit(root.path()), c.limit);
    }
}

TEST(PageCache, MemoryIsTheMachinesOrTheCgroupsLimit) {
    const qint64 machine = qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    const qint64 limit = CgroupMemoryLimit();
    EXPECT_EQ(AvailableMemoryBytes(), limit > 0 && limit < machine ? limit : machine);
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

// A setting beyond the memory would have the engine take it as pages are
// read: it is held to the ceiling of the computed size.
TEST_F(PageCacheSetting, TheSettingIsHeldToTheCeilingOfTheComputedSize) {
    TTempDatabase db;
    const int most = MostCachePages(16384, AvailableMemoryBytes());
    ASSERT_LT(most, 1000000000);
    Set(QStringLiteral("1000000000"));
    EXPECT_EQ(ChosenCachePages(db.Path()), most);
    EXPECT_EQ(EnginePages(*Open(db)), most);
    // Below the ceiling it stands as given, also below the engine's default.
    Set(QStringLiteral("500"));
    EXPECT_EQ(ChosenCachePages(db.Path()), 500);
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

namespace {

// The read of a book's pages into its cache reads while the pages read
// since the book was opened fill less than nine tenths of the cache, and
// nothing after: what it read first stays (a read that would fail shows
// whether it ran).
TEST_F(PageCacheSetting, AReadIntoTheCacheReadsNothingOnceTheCacheIsNineTenthsFull) {
    Set(QStringLiteral("100"));
    TTempDatabase db;
    const auto dm = Open(db);
    ASSERT_EQ(EnginePages(*dm), 100);
    const QString failing = ReadIntoCache(QStringLiteral("select 1 / 0 from rdb$database"));
    EXPECT_THROW(dm->ExecSql(failing), EDatabaseError) << "a cache with room reads";
    const auto pagesRead = [&] {
        return dm->OpenQuery(QStringLiteral("select r.mon$page_reads from mon$database d join mon$io_stats r on "
                                            "r.mon$stat_id = d.mon$stat_id"))
            ->Fields(0)
            .AsLargeInt();
    };
    // Every table's rows, read through the cache ahead of them.
    const auto tables = dm->OpenQuery(QStringLiteral("select trim(rdb$relation_name) from rdb$relations"));
    QStringList names;
    for (tables->First(); !tables->Eof(); tables->Next()) names << tables->Fields(0).AsString();
    for (const QString& name : std::as_const(names)) {
        if (pagesRead() >= 90) break;
        dm->ExecSql(ReadIntoCache(QStringLiteral("select count(*) from \"%1\"").arg(name)));
    }
    ASSERT_GE(pagesRead(), 90);
    EXPECT_NO_THROW(dm->ExecSql(failing));
}

// The engine reads a book with a large cache around the system's file
// cache unless told otherwise; then each read of a book just opened waits
// for the disk alone, without the system's read ahead, and the file read
// ahead into that cache is of no use to it. The program's books are read
// through it.
TEST_F(PageCacheSetting, ABookWithALargeCacheIsReadThroughTheSystemsFileCache) {
    Set(QStringLiteral("70000"));
    TTempDatabase db;
    if (ChosenCachePages(db.Path()) != 70000) GTEST_SKIP() << "this machine's memory holds no cache of 70,000 pages";
    const auto dm = Open(db);
    ASSERT_EQ(EnginePages(*dm), 70000);
    const QString book = QFileInfo(db.Path()).canonicalFilePath();
    int flags = -1;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        if (QFileInfo(fd.symLinkTarget()).canonicalFilePath() != book) continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd.fileName());
        if (!info.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags:")) flags = int(line.mid(6).trimmed().toInt(nullptr, 8));
    }
    ASSERT_NE(flags, -1) << "the engine holds no file of the book";
    EXPECT_EQ(flags & O_DIRECT, 0);
}

} // namespace
