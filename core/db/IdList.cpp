/*
 * Turns id text into 64-bit numbers, refusing the whole list at one bad entry, and cuts lists into
 * batches for statements with bound values.
 */
#include "db/IdList.h"

#include "base/Exceptions.h"

qint64 ParseId(const QString& text) {
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok) throw EAppError(QStringLiteral("\"%1\" is not a valid id").arg(text));
    return id;
}

TIdList ParseIdList(const QStringList& ids) {
    TIdList result;
    result.reserve(ids.size());
    for (const QString& id : ids) result << ParseId(id);
    return result;
}

TIdList ParseIdText(const QString& text, QChar separator) {
    QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    // SkipEmptyParts drops only zero-length parts; the blank in "1, ,2" would make ParseId throw.
    parts.removeIf([](const QString& p) { return p.trimmed().isEmpty(); });
    return ParseIdList(parts);
}

QString ParamMarks(qsizetype count) {
    QString marks;
    marks.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        if (i) marks += QStringLiteral(", ");
        marks += u'?';
    }
    return marks;
}

void ForEachBatch(const TIdList& ids, qsizetype batchSize, const std::function<void(const TIdList&)>& fn) {
    // A zero step would never end the loop. By default 3200 ids go as 1500, 1500 and 200.
    if (batchSize <= 0) batchSize = kMaxInListValues;
    for (qsizetype i = 0; i < ids.size(); i += batchSize) fn(ids.mid(i, batchSize));
}
