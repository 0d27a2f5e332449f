#pragma once
// The page cache of a book that the embedded engine opens. The engine keeps
// one cache per book and process, sized by the attachment that opens the
// book first; its own default of 2,048 pages (32 MB on 16 KB pages) holds a
// small part of a book of a few hundred thousand contacts, whose searches
// then read the same pages from the file again and again. The program sizes
// the cache to the book, with room to grow, within an eighth of the
// memory it may use: the machine's, or less where a cgroup (a container, a
// systemd slice) limits the program's. The per-user setting DbCachePages
// (key "\Software\Velmora") sets another number of pages, held to the same
// ceiling, or 0 for the engine's own default. A book on a server has the
// server's cache.
//
//   TEmbeddedCacheHold hold(path, user);   // just before the connection opens
//   db.open();                             // the book's cache is sized now
//
// A cache is filled by what is read, so that the first searches of a book
// just opened read its pages from the disk, one at a time where they lie
// apart, and wait for them. Once the book is open, its pages are read ahead
// in the background (TBookReadAhead): by the reads that the searches and
// lists need most (ReadIntoCache), into the engine's cache or a server's;
// and the file of a book of the embedded engine meanwhile into the system's
// file cache, through which the engine reads it, from start to end at the
// disk's pace (a book of 300,000 contacts in two seconds), ahead of those
// reads. A cache smaller than the book keeps what was read first.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TApartRun;
class TDataModAbstract;

inline constexpr const char* kDbCachePagesValue = "DbCachePages";

// The engine's own default, and the fewest pages the program chooses.
inline constexpr int kEngineCachePages = 2048;

// The most pages of pageSize bytes a cache is given within memoryBytes: an
// eighth of the memory, never fewer than the engine's default.
int MostCachePages(int pageSize, qint64 memoryBytes);
// The pages for a book of bookBytes kept on pages of pageSize bytes, within
// memoryBytes: the book and a quarter more, at least the engine's default,
// at most MostCachePages.
int EmbeddedCachePages(qint64 bookBytes, int pageSize, qint64 memoryBytes);
// The memory the cache is sized within: the machine's, or the memory limit
// of the program's cgroup where that is lower.
qint64 AvailableMemoryBytes();
// The lowest memory limit set on the cgroups (version 1 or 2) the process
// runs in, as the files under Root tell (its proc/self/mountinfo and
// proc/self/cgroup, and the limit files of the cgroup and those above it);
// 0 when none is set. Root is "/" but for a test.
qint64 CgroupMemoryLimit(const QString& Root = QStringLiteral("/"));
// The page size the book file's header names; 0 when it names none.
int BookPageSize(const QString& path);
// The pages of the cache for the book file at path: the setting's, or sized
// to the book, within MostCachePages of the available memory either way;
// 0 leaves the engine's own default.
int ChosenCachePages(const QString& path);

// The statement that reads the rows a count (e.g. "select count(*) from
// People") counts, so that their pages and those of the index it goes
// through come into the book's cache; it reads nothing once the pages read
// into the cache since the book was opened fill nine tenths of it. Each
// runs in a transaction of its own that reads what is committed and holds
// back nothing of others.
QString ReadIntoCache(const QString& Count);

// Opens the book at path through the embedded engine with the chosen cache
// for as long as it lives, so that the connection opened meanwhile shares
// that cache (and keeps it after this one is gone). A book the engine holds
// already keeps the cache it has. Nothing when the engine's default is
// chosen, or when the book cannot be opened: the connection reports why.
class TEmbeddedCacheHold {
public:
    TEmbeddedCacheHold(const QString& path, const QString& user);
    ~TEmbeddedCacheHold();
    TEmbeddedCacheHold(const TEmbeddedCacheHold&) = delete;
    TEmbeddedCacheHold& operator=(const TEmbeddedCacheHold&) = delete;

private:
    std::uintptr_t handle_ = 0;   // the engine's attachment handle; 0 when none
};

// Reads a book's pages ahead of its searches, as described above, in
// threads of their own at the lowest priority (of the processor and, for
// the file, of the disk), from the moment it is made until it is done or
// goes: the destructor stops the reading and waits for the threads. Reads
// (ReadIntoCache statements) each run apart in a read-only transaction
// (TApartRun) that holds back no one's writes; the file of a book of the
// embedded engine is read as far as the engine's cache would hold it.
class TBookReadAhead {
public:
    TBookReadAhead(const TDataModAbstract& Dm, const QStringList& Reads);
    ~TBookReadAhead();
    TBookReadAhead(const TBookReadAhead&) = delete;
    TBookReadAhead& operator=(const TBookReadAhead&) = delete;
    bool Done() const;

private:
    struct TFileRead;
    std::unique_ptr<TFileRead> file_;
    std::unique_ptr<TApartRun> reads_;
};
