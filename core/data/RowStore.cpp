/*
 * Packs the texts of whole-table reads into reusable blocks, feeds rows to a callback, and
 * compares texts outside the database. A kept text is found by one number, the block in its high
 * bits and the offset in its low 16, so a place given before Clear shows other bytes once the
 * blocks are filled again.
 */
#include "data/RowStore.h"

#include <cstring>
#include <limits>
#include <memory>

void TTextStore::Clear() {
    block_ = 0;
    used_ = 0;
}

TText TTextStore::Keep(const QVariant& value) {
    if (value.isNull()) return {};
    const QByteArray text = value.toString().toUtf8();
    const qsizetype size = text.size();
    if (size == 0) return {0, 0};
    // A text that does not fit what is left of the block starts the next
    // one, which is made large enough for it.
    if (block_ >= blocks_.size() || used_ + size > kBlock) {
        // A block with nothing in it is used as it is: 70000 bytes put into an empty store go to
        // block 0, made that large, and the next text opens block 1.
        if (used_ > 0) ++block_;
        used_ = 0;
        if (block_ >= (std::size_t(1) << (32 - kOffsetBits)))
            throw EAppError(QStringLiteral("The texts read are too many to be kept"));
        if (block_ == blocks_.size()) blocks_.emplace_back();
        if (blocks_[block_].size() < std::max(size, kBlock)) blocks_[block_].resize(std::max(size, kBlock));
    }
    std::memcpy(blocks_[block_].data() + used_, text.constData(), std::size_t(size));
    // The offset stays below 65536, clear of the block's bits: either used_ was just set to 0, or
    // used_ + size is at most kBlock with size above 0.
    const TText kept{quint32(block_ << kOffsetBits) | quint32(used_), qint32(size)};
    used_ += size;
    return kept;
}

bool ForEachRow(TDataModAbstract& db, const QString& sql, const SqlParams& params,
                const std::function<void(const QVector<QVariant>&)>& row, const std::function<bool()>& chunkRead) {
    const std::unique_ptr<TRowCursor> cursor = db.OpenCursor(sql, params, true);
    while (!cursor->AtEnd()) {
        cursor->Fetch(4096, row);
        // Asked after the last chunk too, so false can also come back when no row was left.
        if (chunkRead && !chunkRead()) return false;
    }
    return true;
}

qint64 SortedOrder(const QVariant& value) {
    return value.isNull() ? std::numeric_limits<qint64>::min() : value.toLongLong();
}

namespace {

// A UTF-16 unit made to sort by code point: the surrogates, which stand
// for code points above U+FFFF, after every other unit.
char32_t CodePointOrder(char16_t u) {
    if (u >= 0xD800 && u <= 0xDFFF) return char32_t(u) + 0x2000;
    if (u >= 0xE000) return char32_t(u) - 0x800;
    return u;
}

} // namespace

int CompareAsStored(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a[i] != b[i]) return CodePointOrder(a[i].unicode()) < CodePointOrder(b[i].unicode()) ? -1 : 1;
    // The longer against blanks.
    const QStringView rest = a.size() > common ? a.mid(common) : b.mid(common);
    const int longer = a.size() > common ? 1 : -1;
    // The first character that is not a blank decides, weighed against the blank that fills up the
    // shorter text: "a" with a tab comes before "a", "ab" after it.
    for (const QChar c : rest)
        if (c != u' ') return c.unicode() < u' ' ? -longer : longer;
    return 0;
}

int CompareAsStored(QByteArrayView a, QByteArrayView b) {
    const qsizetype common = std::min(a.size(), b.size());
    if (const int order = std::memcmp(a.data(), b.data(), std::size_t(common)); order != 0) return order < 0 ? -1 : 1;
    const QByteArrayView rest = a.size() > common ? a.sliced(common) : b.sliced(common);
    const int longer = a.size() > common ? 1 : -1;
    for (const char c : rest)
        if (c != ' ') return uchar(c) < uchar(' ') ? -longer : longer;
    return 0;
}

bool IdsTakeTheBook(TDataModAbstract& db, qint64 low, qint64 high, qsizetype count) {
    // For 300 ids, high - low must stay below 400, so at most 100 ids of the span are missing.
    // Scattered ids cost no query.
    if (count <= 0 || quint64(high) - quint64(low) >= quint64(count) * 4 / 3) return false;
    const auto outside =
        db.OpenQuery(QStringLiteral("select (select first 1 Id from People where Id < ? order by Id), "
                                    "(select first 1 Id from People where Id > ? order by Id) from RDB$DATABASE"),
                     {low, high});
    return !outside->IsEmpty() && outside->Rows()[0][0].isNull() && outside->Rows()[0][1].isNull();
}

QString StoredAtSql(const QString& table) {
    QStringList bytes;
    for (int at = 8; at >= 5; --at)
        bytes << QStringLiteral("ascii_val(substring(%1.rdb$db_key from %2 for 1))").arg(table).arg(at);
    return QStringLiteral("(((cast(%1 as bigint) * 256 + %2) * 256 + %3) * 256 + %4)").arg(bytes[0], bytes[1], bytes[2], bytes[3]);
}
