#pragma once
// Splitting a person's full name into surname, middle and given name, as
// both editions do it (the editions differ only in the rules below), and a
// contact's name and its parts as both layouts store them.
//
//   auto parts = SplitPersonName(QStringLiteral("John Q Smith"), surnames, TNameSplitRules{});
//   const QString name = StoredFullName(given);   // raises for a name of blanks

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

// The People row's name columns in both layouts, in characters: the full
// name, and each of its parts (surname, given name, middle name).
inline constexpr qsizetype kFullNameChars = 250;
inline constexpr qsizetype kNamePartChars = 100;

// Words are separated by blanks, points and commas: the first word is the
// given name, a second word the surname; with three words the second is the
// middle name and the third the surname; one word is both given name and
// surname. A name that starts with a character of three or more UTF-8 bytes
// (East Asian names, written without blanks) gives its first character, or
// its first two when surnames lists them, as the surname and the rest (at
// most 30 bytes, cut between characters) as the given name. Each part fits
// its column (StoredNameParts), so a one-word name as long as a full name
// may be gives a given name and a surname of its first kNamePartChars.
std::optional<TNameParts> SplitPersonName(const QString& FullName, const QStringList& surnames,
                                          const TNameSplitRules& rules);

// A contact's full name as it is stored: on one line (OneLineName), with
// every character it has. A name that is blank once trimmed (IsNoName)
// names nobody: it raises EAppError, so that no road stores a contact
// without a name.
QString StoredFullName(const QString& FullName);
// Name parts as they are stored: each on one line (OneLineName) and cut at a
// whole character to its column's kNamePartChars (CutToChars).
TNameParts StoredNameParts(const TNameParts& Parts);
QString StoredNamePart(const QString& Part);

// The full name a person's parts make, as the editor names a new person from
// them: given name, middle name and surname, joined by single blanks where
// they are not empty.
QString ComposePersonName(const QString& GivenName, const QString& MidName, const QString& Surname);
