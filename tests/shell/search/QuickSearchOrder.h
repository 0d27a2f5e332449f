#pragma once
// What the quick search tests of both editions compare hits by.

#include <QStringList>

#include <algorithm>

// The hits ("Name (value)") with the values of one name in one order: the
// stated searches order by name only.
inline QStringList ValuesSortedPerName(QStringList hits) {
    auto name = [](const QString& hit) { return hit.left(hit.indexOf(QStringLiteral(" ("))); };
    for (qsizetype start = 0, end = 0; start < hits.size(); start = end) {
        for (end = start + 1; end < hits.size() && name(hits[end]) == name(hits[start]); ++end) {}
        std::sort(hits.begin() + start, hits.begin() + end);
    }
    return hits;
}
