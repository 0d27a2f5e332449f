// The program's start on a server book reads the pages its searches use
// into the server's cache in the background, so that the first keystrokes
// of a quick search find them there.
#include "ServerBook.h"
#include "ServerPeer.h"
#include "db/PageCache.h"

#include <QFileInfo>
#include <QThread>

namespace {

class ReadAheadOnServer : public ServerTest {};

// Pages read into the book's cache since the server opened it.
qint64 PagesRead(TDataModAbstract& dm) {
    return dm.OpenQuery(QStringLiteral("select r.mon$page_reads from mon$database d join mon$io_stats r on "
                                       "r.mon$stat_id = d.mon$stat_id"))
        ->Fields(0)
        .AsLargeInt();
}

// A book whose endings of numbers fill most of it: the start-up itself
// reads none of them, the read ahead all (as far as the cache holds them).
TEST_F(ReadAheadOnServer, TheProgramsStartReadsTheBookIntoTheServersCache) {
    int buffers = 0;
    {
        const auto admin = Connect();
        AddManyEndings(*admin, 300000);
        buffers = admin->OpenQuery(QStringLiteral("select mon$page_buffers from mon$database"))->Fields(0).AsInteger();
        // The last attachment gone, the server closes the book and its cache.
    }
    const int pageSize = BookPageSize(book->Path());
    ASSERT_GT(pageSize, 0);
    const qint64 bookPages = QFileInfo(book->Path()).size() / pageSize;
    const qint64 expected = std::min<qint64>(bookPages / 2, buffers * 8 / 10);
    ASSERT_GT(expected, 300) << "the book is too small to tell";

    TServerPeer ann(login, *book, "ann");
    ASSERT_TRUE(ann.Started()) << ann.StartOutput().join(u'\n').toStdString();
    const auto check = Connect();
    qint64 read = 0;
    for (int waited = 0; waited < 30000 && (read = PagesRead(*check)) < expected; waited += 100) QThread::msleep(100);
    EXPECT_GE(read, expected) << "of " << bookPages << " pages, with a cache of " << buffers;
    // The program works on meanwhile: its list shows the contact.
    const QStringList listed = ann.Command(QStringLiteral("list"));
    EXPECT_TRUE(listed.join(u'\n').contains(QLatin1String("Many Endings"))) << listed.join(u'\n').toStdString();
}

} // namespace
