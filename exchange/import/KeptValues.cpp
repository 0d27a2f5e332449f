/*
 * Words the two summary notes on kept and left-out values; each looks up its translation with the
 * places still open and fills them afterwards.
 */
#include "import/KeptValues.h"

#include "base/Messages.h"

#include <algorithm>

QString KeptValuesNote(int Count) {
    if (Count <= 0) return {};
    return TranslateText(QStringLiteral("%1 value(s) without a place of their own were kept in section \"%2\"."))
        .arg(Count)
        .arg(kKeptSection);
}

QString BookkeepingNote(QStringList Kinds) {
    if (Kinds.isEmpty()) return {};
    std::sort(Kinds.begin(), Kinds.end());
    // unique drops equal neighbours only, hence the sort: REV, PRODID, REV gives "PRODID, REV".
    Kinds.erase(std::unique(Kinds.begin(), Kinds.end()), Kinds.end());
    return TranslateText(QStringLiteral("Left out as the writing programs' own bookkeeping: %1."))
        .arg(Kinds.join(QStringLiteral(", ")));
}
