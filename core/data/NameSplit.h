#pragma once
// Splitting a person's full name into surname, middle and given name, as
// both editions do it; the editions differ only in the rules below.
//
//   auto parts = SplitPersonName(QStringLiteral("John Q Smith"), surnames, TNameSplitRules{});

#include "data/ContactTypes.h"

#include <QStringList>

#include <optional>

struct TNameSplitRules {
    // The part from the first "(", "[" or "/" on is left out.
    bool CutAtBracket = true;
    // A name of four or more words gives no parts at all (the caller keeps
    // its own); otherwise the words after the third are dropped.
    bool RefuseFourWords = false;
};

// Words are separated by blanks, points and commas: the first word is the
// given name, a second word the surname; with three words the second is the
// middle name and the third the surname; one word is both given name and
// surname. A name that starts with a character of three or more UTF-8 bytes
// (East Asian names, written without blanks) gives its first character, or
// its first two when surnames lists them, as the surname and the rest (at
// most 30 bytes, cut between characters) as the given name.
std::optional<TNameParts> SplitPersonName(const QString& FullName, const QStringList& surnames,
                                          const TNameSplitRules& rules);
