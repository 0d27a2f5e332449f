#include "db/PageCache.h"

#include "settings/Credentials.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

static_assert(sizeof(isc_db_handle) <= sizeof(std::uintptr_t));

int EmbeddedCachePages(qint64 bookBytes, int pageSize, qint64 memoryBytes) {
    if (pageSize <= 0) return kEngineCachePages;
    const qint64 book = (std::max<qint64>(bookBytes, 0) + pageSize - 1) / pageSize;
    const qint64 wanted = book + book / 4;
    const qint64 most = std::max<qint64>(memoryBytes / 8 / pageSize, kEngineCachePages);
    return int(std::clamp<qint64>(wanted, kEngineCachePages, std::min<qint64>(most, 1 << 30)));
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

qint64 MemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? qint64(pages) * size : 0;
}

} // namespace

int ChosenCachePages(const QString& path) {
    if (const std::optional<int> configured = ConfiguredCachePages()) return *configured;
    const int pageSize = BookPageSize(path);
    if (pageSize == 0) return 0;
    return EmbeddedCachePages(QFileInfo(path).size(), pageSize, MemoryBytes());
}

TEmbeddedCacheHold::TEmbeddedCacheHold(const QString& path, const QString& user) {
    const int pages = ChosenCachePages(path);
    if (pages <= 0) return;
    // The engine takes a setting of its configuration file for this
    // attachment; the cache is the book's from the first attachment on.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray login = user.toUtf8().left(255);
    const QByteArray config = QByteArrayLiteral("DefaultDbCachePages=") + QByteArray::number(pages);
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
