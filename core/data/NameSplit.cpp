/*
 * Turns a full name into parts and parts into a full name, and brings both into the form in which
 * they are stored. Splitting cuts and trims the text first, then takes one of two roads by the
 * UTF-8 size of the first character: by character count, or by words. Both roads end in
 * StoredNameParts, so the parts fit their columns whichever was taken.
 */
#include "data/NameSplit.h"

#include "base/Exceptions.h"
#include "base/NameInitial.h"
#include "base/Trim.h"

#include <QRegularExpression>

namespace {

bool IsNameDelimiter(QChar c) { return c == u' ' || c == u'.' || c == u','; }

// Blanks and control characters, as the name's ends are trimmed of them.
QString TrimControls(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

// The length in code units of the first count characters (a surrogate pair is one).
qsizetype CharsLength(const QString& text, int count) {
    qsizetype pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i)
        pos += (text[pos].isHighSurrogate() && pos + 1 < text.size()) ? 2 : 1;
    return pos;
}

// The longest head of text that fits in maxBytes of UTF-8 without cutting a character.
QString HeadWithinUtf8Bytes(const QString& text, int maxBytes) {
    qsizetype pos = 0;
    int bytes = 0;
    while (pos < text.size()) {
        // Steps over one whole character, so a surrogate pair is either kept or left out together.
        // With 30 bytes, ten characters of three bytes fit and an eleventh is dropped.
        const qsizetype step = CharsLength(text.mid(pos), 1);
        const int size = Utf8CharSize(text.mid(pos, step));
        if (bytes + size > maxBytes) break;
        bytes += size;
        pos += step;
    }
    return text.left(pos);
}

} // namespace

std::optional<TNameParts> SplitPersonName(const QString& FullName, const QStringList& surnames,
                                          const TNameSplitRules& rules) {
    QString s = FullName;
    if (rules.CutAtBracket) {
        const qsizetype cut = s.indexOf(QRegularExpression(QStringLiteral("[(\\[/]")));
        if (cut >= 0) s.truncate(cut);
    }
    s = TrimControls(s);

    TNameParts parts;
    if (Utf8CharSize(s) >= 3) {
        qsizetype surnameLength = CharsLength(s, 1);
        const qsizetype twoLength = CharsLength(s, 2);
        // A name of a single character has no second one to take, so both lengths are equal and
        // the list is not asked.
        if (twoLength > surnameLength && surnames.contains(s.left(twoLength))) surnameLength = twoLength;
        parts.Surname = s.left(surnameLength);
        parts.GivenName = TrimControls(HeadWithinUtf8Bytes(s.mid(surnameLength), 30));
        return StoredNameParts(parts);
    }

    qsizetype pos = 0;
    while (pos < s.size() && !IsNameDelimiter(s[pos])) ++pos;
    parts.GivenName = s.left(pos);
    const QStringList words = s.mid(pos).split(QRegularExpression(QStringLiteral("[ .,]")), Qt::SkipEmptyParts);
    // The given name is already taken off, so three words here mean four in all. Without the rule,
    // "John A B Smith" gives John, A and B, and Smith is dropped.
    if (rules.RefuseFourWords && words.size() >= 3) return std::nullopt;
    if (words.size() >= 2) {
        parts.MidName = words[0];
        parts.Surname = words[1];
    } else if (words.size() == 1) {
        parts.Surname = words[0];
    }
    // "John" alone leaves no words behind the given name, so John becomes the surname too.
    if (parts.Surname.isEmpty()) parts.Surname = parts.GivenName;
    return StoredNameParts(parts);
}

QString StoredFullName(const QString& FullName) {
    if (IsNoName(FullName))
        throw EAppError(QStringLiteral("A contact needs a name: the name given is empty or holds only blanks. The "
                                       "record is not saved."));
    return OneLineName(FullName);
}

QString StoredNamePart(const QString& Part) { return CutToChars(OneLineName(Part), kNamePartChars); }

TNameParts StoredNameParts(const TNameParts& Parts) {
    return {StoredNamePart(Parts.Surname), StoredNamePart(Parts.MidName), StoredNamePart(Parts.GivenName)};
}

// The middle name brings its own trailing blank, which the left trim removes again when the name
// is empty: John, nothing and Smith give "John Smith", not two blanks between them.
QString ComposePersonName(const QString& GivenName, const QString& MidName, const QString& Surname) {
    // Trimmed as a whole, so that a missing given name leaves no leading blank.
    return TrimLowChars(TrimLowChars(GivenName) + u' ' + TrimLeftLowChars(TrimLowChars(MidName) + u' ') +
                        TrimLowChars(Surname));
}
