#pragma once
// What the reads of whole tables share (the exports' lookups, the contacts
// XML writer's whole-book read): the rows come a chunk at a time, their texts
// go into one store, ids find their places through a table by id where they
// lie close together, and rows are put in order by counting groups instead
// of by the database (its sort over wide rows costs more than the reading).
// The texts are compared here as the engine compares the book's texts (UTF8,
// by code point, trailing blanks not counted), so that rows put in order here
// come as an "order by" would give them.
//
//   TTextStore texts;  const TText name = texts.Keep(row[1]);  use(texts.View(name));

#include "base/Exceptions.h"
#include "db/DataAbstract.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <vector>

// A text kept in a TTextStore: where it is and its length in bytes; a NULL is no text.
struct TText {
    quint32 At = 0;
    qint32 Size = -1;
    bool IsNull() const { return Size < 0; }
};

// Every text of a read as UTF-8, in blocks that are filled one after the
// other (a text longer than a block takes one of its own): they grow without
// being copied and hold little more than the texts. Cleared, the blocks are
// kept for the next read.
class TTextStore {
public:
    void Clear();
    TText Keep(const QVariant& value);
    // The UTF-8 bytes of the text.
    QByteArrayView View(const TText& text) const {
        if (text.Size <= 0) return {};
        return QByteArrayView(blocks_[text.At >> kOffsetBits].data() + (text.At & kOffsetMask), text.Size);
    }
    // A NULL as a null text; an empty one as an empty text that is not null.
    QString Made(const TText& text) const {
        if (text.Size < 0) return QString();
        if (text.Size == 0) return QStringLiteral("");
        return QString::fromUtf8(View(text));
    }
    std::size_t Bytes() const {
        std::size_t bytes = 0;
        for (const QByteArray& block : blocks_) bytes += std::size_t(block.size());
        return bytes;
    }

private:
    static constexpr int kOffsetBits = 16;
    static constexpr quint32 kOffsetMask = (1u << kOffsetBits) - 1;
    static constexpr qsizetype kBlock = qsizetype(1) << kOffsetBits;
    std::vector<QByteArray> blocks_;
    std::size_t block_ = 0;   // the block being filled
    qsizetype used_ = 0;      // bytes of it taken
};

// Where each id stands: a table by id where the ids lie close together,
// else a hash. Ids without a place give -1.
class TPlaces {
public:
    void Reset(qint64 low, qint64 high, qsizetype count, std::vector<qint32>& table) {
        low_ = low;
        hash_.clear();
        table_ = nullptr;
        if (count > 0 && quint64(high) - quint64(low) < 4 * quint64(count) + 1024) {
            table.assign(std::size_t(high - low + 1), -1);
            table_ = &table;
        } else {
            hash_.reserve(count);
        }
    }
    void Set(qint64 id, qint32 place) {
        if (table_) (*table_)[std::size_t(id - low_)] = place;
        else hash_.insert(id, place);
    }
    qint32 Find(qint64 id) const {
        if (!table_) return hash_.value(id, -1);
        const quint64 at = quint64(id) - quint64(low_);   // below low_ wraps past the end
        return at >= table_->size() ? -1 : (*table_)[std::size_t(at)];
    }

private:
    qint64 low_ = 0;
    std::vector<qint32>* table_ = nullptr;
    QHash<qint64, qint32> hash_;
};

// The indices 0..count-1 in the order of their group (group(i), below
// groups; a negative group leaves the index out), each group's run sorted
// by less; starts gets where each group's run begins, and its end after the
// last.
template <class Group, class Less>
void SortInGroups(qsizetype count, qsizetype groups, Group group, Less less, std::vector<qint32>& order,
                  std::vector<qint32>& starts) {
    starts.assign(std::size_t(groups + 1), 0);
    for (qsizetype i = 0; i < count; ++i)
        if (const qint32 g = group(i); g >= 0) ++starts[std::size_t(g)];
    qint32 total = 0;
    for (qsizetype g = 0; g < groups; ++g) {
        const qint32 size = starts[std::size_t(g)];
        starts[std::size_t(g)] = total;
        total += size;
    }
    order.resize(std::size_t(total));
    // Each group's start moves to its end as its indices go in, and back.
    for (qsizetype i = 0; i < count; ++i)
        if (const qint32 g = group(i); g >= 0) order[std::size_t(starts[std::size_t(g)]++)] = qint32(i);
    for (qsizetype g = groups; g > 0; --g) starts[std::size_t(g)] = starts[std::size_t(g) - 1];
    starts[0] = 0;
    for (qsizetype g = 0; g < groups; ++g)
        if (starts[std::size_t(g) + 1] - starts[std::size_t(g)] > 1)
            std::stable_sort(order.begin() + starts[std::size_t(g)], order.begin() + starts[std::size_t(g) + 1], less);
}

// Hands each row of the select to row, a chunk at a time: no row is kept
// but those row keeps. Inside the connection's open transaction the rows
// come a chunk at a time too (the caller keeps the transaction open until
// the read ends). After each chunk, chunkRead is asked whether to go on;
// false when it said no.
bool ForEachRow(TDataModAbstract& db, const QString& sql, const SqlParams& params,
                const std::function<void(const QVector<QVariant>&)>& row,
                const std::function<bool()>& chunkRead = {});

// An order number as the engine sorts it, NULL first.
qint64 SortedOrder(const QVariant& value);

// The texts compared as the engine compares the book's texts in "=" and
// "order by": by code point, the shorter as if filled up with blanks (so
// trailing blanks do not count). Negative, 0 or positive.
int CompareAsStored(QStringView a, QStringView b);
// The same for texts in UTF-8, whose bytes come in the order of the code points.
int CompareAsStored(QByteArrayView a, QByteArrayView b);
inline bool EqualAsStored(QStringView a, QStringView b) { return CompareAsStored(a, b) == 0; }

// Whether the ids (sorted, distinct, from low to high) take most of a span
// outside which the book has no contact, so that the tables read whole
// cost less than statements over the ids: the whole book, or nearly.
bool IdsTakeTheBook(TDataModAbstract& db, qint64 low, qint64 high, qsizetype count);

// Where the row of the table (by its alias or name) is stored, as a number
// that grows in the order in which a read of the whole table gives its rows
// (rdb$db_key holds the record's number, lowest byte first): a tie-break
// that a read of the whole table gives without it.
QString StoredAtSql(const QString& table);
