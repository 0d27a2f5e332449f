// Statements run apart, on an attachment of their own in a thread: the
// read ahead of a book's pages, which holds back no one's writes and ends
// when asked to, and the count of the other users that decides whether an
// index build may start and when it must stop.
#include "TestDatabase.h"
#include "data/SearchStore.h"
#include "db/BookLayout.h"
#include "db/IndexBuild.h"
#include "db/PageCache.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

class ApartRun : public DatabaseTest {};

// A read that lasts far longer than any test: every pair of system fields.
const QString kLongRead = QStringLiteral("select count(*) from rdb$relation_fields a, rdb$relation_fields b, "
                                         "rdb$relation_fields c");

bool Ends(const TApartRun& run, int withinMs) {
    for (int waited = 0; waited < withinMs && !run.Done(); waited += 10) QThread::msleep(10);
    return run.Done();
}

// A read apart in a read-only transaction: another attachment's writes and
// their commits do not wait for it, a write in it is refused, and Stop ends
// the read under way and the ones after it.
TEST_F(ApartRun, AReadApartHoldsBackNoWritesAndStopsWhenAsked) {
    TApartRun run(*gdm, {ReadIntoCache(kLongRead), QStringLiteral("select count(*) from People")},
                  {true, true, "read ahead"});
    for (int waited = 0; waited < 5000 && run.AttachmentId() == 0; waited += 10) QThread::msleep(10);
    ASSERT_NE(run.AttachmentId(), 0);
    gdm->StartTransaction();
    const qint64 id = gdm->Writes().InsertNamedContact(QStringLiteral("Written Meanwhile"), false).Value;
    gdm->Commit();
    EXPECT_GT(id, 0);
    EXPECT_FALSE(run.Done()) << "the read ended before the write: it proves nothing";
    run.Stop();
    EXPECT_TRUE(Ends(run, 5000));
    const QList<TApartOutcome>& outcomes = run.Outcomes();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].Result, TApartOutcome::Kind::Stopped) << qPrintable(outcomes[0].Message);
    EXPECT_EQ(outcomes[1].Result, TApartOutcome::Kind::Stopped);

    TApartRun write(*gdm, {QStringLiteral("delete from People")}, {true, false, "read ahead"});
    ASSERT_EQ(write.Outcomes().size(), 1);
    EXPECT_EQ(write.Outcomes()[0].Result, TApartOutcome::Kind::Failed);
    EXPECT_EQ(gdm->OpenRead(QStringLiteral("select 1 from People where Id = ?"), {id}), 1);
    // Going away, it stops what still runs and waits for its thread.
    {
        TApartRun left(*gdm, {ReadIntoCache(kLongRead)}, {true, true, "read ahead"});
        QThread::msleep(50);
    }
    EXPECT_EQ(OtherAttachments(*gdm), 0);
}

// The reads of the book's pages are statements of this layout: each one
// runs on a new book, and on a book made before one of the indexes that
// read fails alone.
TEST_F(ApartRun, ThePageReadsRunOnANewBookAndAnOlderOneLacksOnlyItsIndex) {
    const QStringList reads = TSearchStore::PageReads();
    {
        TApartRun run(*gdm, reads, {true, true, "read ahead"});
        const QList<TApartOutcome>& outcomes = run.Outcomes();
        ASSERT_EQ(outcomes.size(), reads.size());
        for (qsizetype i = 0; i < reads.size(); ++i)
            EXPECT_EQ(outcomes[i].Result, TApartOutcome::Kind::Done) << qPrintable(reads[i] + outcomes[i].Message);
    }
    gdm->ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_NAME"));
    TApartRun run(*gdm, reads, {true, true, "read ahead"});
    int failed = 0;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const bool lacking = reads[i].contains(QLatin1String("IDX_PHONESUFFIXES_NAME"));
        EXPECT_EQ(run.Outcomes()[i].Result, lacking ? TApartOutcome::Kind::Failed : TApartOutcome::Kind::Done)
            << qPrintable(reads[i]);
        failed += lacking;
    }
    EXPECT_EQ(failed, 1);
}

// The share of the file's pages in the system's file cache, after all of
// them were dropped from it when drop is set.
double CachedShare(const QString& path, bool drop = false) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    if (drop) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    }
    struct stat st {};
    ::fstat(fd, &st);
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t pages = size_t((st.st_size + page - 1) / page);
    double share = 0;
    if (void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0); map != MAP_FAILED) {
        std::vector<unsigned char> in(pages);
        if (::mincore(map, size_t(st.st_size), in.data()) == 0)
            share = double(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) / double(pages);
        ::munmap(map, size_t(st.st_size));
    }
    ::close(fd);
    return share;
}

// The program's connection reads the book's file ahead into the system's
// file cache once the book is open, on a thread that Disconnect ends with
// it; writes go on meanwhile, and no attachment is left behind.
TEST_F(ApartRun, TheReadAheadStartsWithTheConnectionAndEndsWithIt) {
    gdm->Disconnect();
    ASSERT_LT(CachedShare(db->Path(), true), 0.5) << "the file's pages stay in the cache: nothing to tell";
    gdm->ReadAheadOnConnect = true;
    ASSERT_TRUE(gdm->Connect());
    gdm->StartTransaction();
    gdm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
    gdm->Commit();
    for (int waited = 0; waited < 10000 && gdm->ReadingAhead(); waited += 10) QThread::msleep(10);
    EXPECT_FALSE(gdm->ReadingAhead());
    EXPECT_GT(CachedShare(db->Path()), 0.9);
    gdm->Disconnect();
    EXPECT_FALSE(gdm->ReadingAhead());
    gdm->ReadAheadOnConnect = false;
    ASSERT_TRUE(gdm->Connect());
    EXPECT_EQ(OtherAttachments(*gdm), 0) << "an attachment was left open";
}

// Only an administrator and the book's owner see every user's attachments;
// for a login that is neither, the count says "not alone", however many are
// there, so that it never builds an index under someone it cannot see.
TEST_F(ApartRun, ALoginThatCannotSeeEveryAttachmentIsNeverAlone) {
    EXPECT_EQ(OtherAttachments(*gdm), 0);
    for (const TLayoutIndex& index : AddedLayoutIndexes()) gdm->ExecScript(QStringLiteral("drop index ") + index.Name);
    TGDm plain;
    plain.SetUser(QStringLiteral("ANN"));
    plain.SetDatabase(db->Path());
    plain.OpenConnection();
    EXPECT_EQ(OtherAttachments(*gdm), 1);
    EXPECT_GE(OtherAttachments(plain), 1);
    gdm->Disconnect();
    EXPECT_GE(OtherAttachments(plain), 1);
    const TIndexBuild build = BuildMissingIndexes(plain);
    EXPECT_EQ(build.Why, TIndexBuild::TLeft::OthersAttached);
    EXPECT_TRUE(build.Made.isEmpty());
    plain.Disconnect();
}

} // namespace
