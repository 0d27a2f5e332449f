#include "db/PageCache.h"

#include "db/DataAbstract.h"
#include "db/IndexBuild.h"
#include "settings/Credentials.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <ibase.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

static_assert(sizeof(isc_db_handle) <= sizeof(std::uintptr_t));

int MostCachePages(int pageSize, qint64 memoryBytes) {
    if (pageSize <= 0) return kEngineCachePages;
    const qint64 most = std::max<qint64>(memoryBytes / 8 / pageSize, kEngineCachePages);
    return int(std::min<qint64>(most, 1 << 30));
}

int EmbeddedCachePages(qint64 bookBytes, int pageSize, qint64 memoryBytes) {
    if (pageSize <= 0) return kEngineCachePages;
    const qint64 book = (std::max<qint64>(bookBytes, 0) + pageSize - 1) / pageSize;
    const qint64 wanted = book + book / 4;
    return int(std::clamp<qint64>(wanted, kEngineCachePages, MostCachePages(pageSize, memoryBytes)));
}

int BookPageSize(const QString& path) {
    // The header page starts with the page type (1 for the header) and,
    // after the page's own 16 bytes, its size in the machine's byte order.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = file.read(18);
    if (head.size() < 18 || head[0] != 1) return 0;
    quint16 size = 0;
    std::memcpy(&size, head.constData() + 16, sizeof size);
    const bool powerOfTwo = size != 0 && (size & (size - 1)) == 0;
    return powerOfTwo && size >= 1024 ? int(size) : 0;
}

namespace {

// The setting, when it names a number of pages (0 included).
std::optional<int> ConfiguredCachePages() {
    bool ok = false;
    const int pages = LoginSetting(kDbCachePagesValue).trimmed().toInt(&ok);
    if (!ok || pages < 0) return std::nullopt;
    return pages;
}

// The largest page the engine knows; a cap in pages of this size holds for any book.
constexpr int kLargestPageSize = 32768;

// A limit file's value; 0 for "max" or a number no machine reaches.
qint64 LimitIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const qint64 value = f.readAll().trimmed().toLongLong(&ok);
    return ok && value > 0 && value < (qint64(1) << 60) ? value : 0;
}

QList<QByteArray> LinesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
}

// Where a cgroup hierarchy is mounted: the cgroup at the mount's root and
// the mount's folder.
struct TCgroupMount {
    QString Root, Folder;
    bool Found() const { return !Folder.isEmpty(); }
};

// The lowest limit in file of the cgroup at path and those above it, up
// to the mount's root.
qint64 LowestLimit(const QString& root, const TCgroupMount& mount, QString path, const char* file) {
    if (!mount.Found() || path.isEmpty()) return 0;
    if (mount.Root != QLatin1String("/") && path.startsWith(mount.Root)) path = path.mid(mount.Root.size());
    const QString top = QDir::cleanPath(root + u'/' + mount.Folder);
    QString folder = QDir::cleanPath(top + u'/' + path);
    qint64 lowest = 0;
    for (;;) {
        if (const qint64 limit = LimitIn(folder + u'/' + QLatin1String(file)); limit > 0 && (lowest == 0 || limit < lowest))
            lowest = limit;
        if (folder.size() <= top.size()) break;
        folder = QFileInfo(folder).path();
    }
    return lowest;
}

} // namespace

qint64 CgroupMemoryLimit(const QString& Root) {
    TCgroupMount v1, v2;
    for (const QByteArray& line : LinesOf(Root + QStringLiteral("/proc/self/mountinfo"))) {
        // "id parent major:minor root folder options... - type source super-options"
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0) continue;
        const QList<QByteArray> mount = line.left(dash).split(' '), kind = line.mid(dash + 3).split(' ');
        if (mount.size() < 5 || kind.isEmpty()) continue;
        const TCgroupMount found{QString::fromUtf8(mount[3]), QString::fromUtf8(mount[4])};
        if (kind[0] == "cgroup2") v2 = found;
        else if (kind[0] == "cgroup" && kind.size() >= 3 && kind[2].split(',').contains("memory")) v1 = found;
    }
    QString path1, path2;
    for (const QByteArray& line : LinesOf(Root + QStringLiteral("/proc/self/cgroup"))) {
        // "id:controllers:path"; version 2 has id 0 and no controllers.
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3) continue;
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) path2 = path;
        else if (parts[1].split(',').contains("memory")) path1 = path;
    }
    const qint64 limit1 = LowestLimit(Root, v1, path1, "memory.limit_in_bytes");
    const qint64 limit2 = LowestLimit(Root, v2, path2, "memory.max");
    return limit1 > 0 && limit2 > 0 ? std::min(limit1, limit2) : std::max(limit1, limit2);
}

qint64 AvailableMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    const qint64 machine = pages > 0 && size > 0 ? qint64(pages) * size : 0;
    const qint64 limit = CgroupMemoryLimit();
    return limit > 0 && (machine == 0 || limit < machine) ? limit : machine;
}

int ChosenCachePages(const QString& path) {
    const int pageSize = BookPageSize(path);
    const qint64 memory = AvailableMemoryBytes();
    // The setting has the ceiling of the computed size: a number beyond the
    // memory would have the engine take it as pages are read.
    if (const std::optional<int> configured = ConfiguredCachePages())
        return std::min(*configured, MostCachePages(pageSize > 0 ? pageSize : kLargestPageSize, memory));
    if (pageSize == 0) return 0;
    return EmbeddedCachePages(QFileInfo(path).size(), pageSize, memory);
}

QString ReadIntoCache(const QString& Count) {
    // The database's own counts: the pages read into its cache, and the cache's size.
    return QStringLiteral(
               "execute block as declare n bigint = 0; declare pages_read bigint; declare buffers bigint; begin "
               "select r.mon$page_reads, d.mon$page_buffers from mon$database d join mon$io_stats r on "
               "r.mon$stat_id = d.mon$stat_id into :pages_read, :buffers; "
               "if (pages_read < buffers / 10 * 9) then ") +
           Count + QStringLiteral(" into :n; end");
}

TEmbeddedCacheHold::TEmbeddedCacheHold(const QString& path, const QString& user) {
    const int pages = ChosenCachePages(path);
    if (pages <= 0) return;
    // The engine takes a setting of its configuration file for this
    // attachment; the cache is the book's from the first attachment on.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray login = user.toUtf8().left(255);
    // The engine bypasses the system's file cache for a cache of many pages
    // (FileSystemCacheThreshold, 65,536 by default): each of its reads of a
    // book just opened then goes to the disk alone, without the system's
    // read ahead, and the file is not read ahead into that cache either
    // (TBookReadAhead). A book of the embedded engine keeps to it.
    const QByteArray config = QByteArrayLiteral("DefaultDbCachePages=") + QByteArray::number(pages) +
                              QByteArrayLiteral("\nFileSystemCacheThreshold=") + QByteArray::number(qint64(pages) + 1);
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    dpb += char(isc_dpb_user_name);
    dpb += char(login.size());
    dpb += login;
    dpb += char(isc_dpb_config);
    dpb += char(config.size());
    dpb += config;
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    if (isc_attach_database(status, short(file.size()), file.constData(), &handle, short(dpb.size()), dpb.constData()) ==
        0)
        handle_ = std::uintptr_t(handle);
}

TEmbeddedCacheHold::~TEmbeddedCacheHold() {
    if (!handle_) return;
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = isc_db_handle(handle_);
    isc_detach_database(status, &handle);
}

namespace {
// The disk's priority of the calling thread: the lowest of those that share
// the disk in turn (best effort, level 7), so that it goes on on a busy
// machine and others' reads come first.
void LowestDiskPriority() {
    constexpr int kWhoProcess = 1, kClassBestEffort = 2, kClassShift = 13, kLowest = 7;
    syscall(SYS_ioprio_set, kWhoProcess, int(syscall(SYS_gettid)), (kClassBestEffort << kClassShift) | kLowest);
}
} // namespace

// The file read: a chunk at a time, until the end, the most or a stop.
struct TBookReadAhead::TFileRead {
    std::atomic<bool> Stop{false}, Done{false};
    std::thread Worker;

    TFileRead(const QString& path, qint64 most) {
        Worker = std::thread([this, file = QFile::encodeName(path), most] {
            pthread_setname_np(pthread_self(), "read ahead");
            setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
            LowestDiskPriority();
            if (const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                constexpr qint64 kChunk = 1 << 20;
                std::vector<char> buffer(kChunk);
                for (qint64 at = 0; at < most && !Stop; at += kChunk)
                    if (::pread(fd, buffer.data(), size_t(std::min(kChunk, most - at)), off_t(at)) <= 0) break;
                ::close(fd);
            }
            Done = true;
        });
    }
    ~TFileRead() {
        Stop = true;
        Worker.join();
    }
};

TBookReadAhead::TBookReadAhead(const TDataModAbstract& Dm, const QStringList& Reads) {
    QString server, path;
    ServerLogin(Dm.ConnectionTarget(), QString(), server, path);
    if (server.isEmpty()) {
        // The file comes in at the disk's pace; the reads follow it into
        // the engine's cache at the processor's.
        const qint64 size = QFileInfo(path).size();
        const int pageSize = BookPageSize(path);
        const int pages = ChosenCachePages(path);
        const qint64 most = pageSize > 0 && pages > 0 ? std::min(qint64(pages) * pageSize, size) : size;
        file_ = std::make_unique<TFileRead>(path, most);
    }
    reads_ = std::make_unique<TApartRun>(Dm, Reads, TApartRun::TOptions{true, true, "read ahead"});
}

TBookReadAhead::~TBookReadAhead() = default;

bool TBookReadAhead::Done() const { return (!file_ || file_->Done.load()) && reads_->Done(); }
