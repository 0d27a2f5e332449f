/*
 * Turns the bytes of an LDIF file into entries: the bytes are split into lines, folded lines are
 * joined into logical lines, and each content line is cut into a name and a value. Read drives
 * these steps and holds one open entry, which an empty line, a dn line or the end of the input
 * closes. A line that cannot be used is skipped and noted in the file's problems, so the rest of
 * its entry is still read.
 */
#include "ldif/LdifReader.h"

#include "import/CodePage.h"

namespace {

bool SameName(QByteArrayView a, QByteArrayView b, Qt::CaseSensitivity cs) {
    return cs == Qt::CaseSensitive ? a == b : EqualsAsciiNoCase(a, b);
}

// Skips blanks only, not tabs. The result is a view into the caller's bytes, so callers copy it
// before keeping it.
QByteArrayView AfterSpaces(QByteArrayView v) {
    qsizetype i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    return v.sliced(i);
}

// The strict Base64 decoding in ReadAttribute stops at any character outside the alphabet, so
// blanks and tabs must go first.
QByteArray WithoutWhiteSpace(QByteArrayView v) {
    QByteArray out;
    out.reserve(v.size());
    for (const char c : v)
        if (c != ' ' && c != '\t') out.append(c);
    return out;
}

// A line after unfolding.
struct TLogicalLine {
    enum Kind { Empty, Comment, Content } kind = Content;
    int line = 0;
    QByteArray text;
};

QList<TLogicalLine> Unfold(const QList<QByteArrayView>& lines, QList<TReadProblem>& problems) {
    QList<TLogicalLine> logical;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const int number = int(i) + 1;
        if (line.isEmpty()) {
            logical.append({TLogicalLine::Empty, number, {}});
        } else if (line[0] == ' ') {
            // A continuation does not reach across an empty line. After a comment it is joined to
            // the comment and so dropped with it.
            if (logical.isEmpty() || logical.last().kind == TLogicalLine::Empty)
                problems.append({number, QStringLiteral("the line continues no line and was left out")});
            else
                logical.last().text.append(line.sliced(1));
        } else {
            logical.append({line[0] == '#' ? TLogicalLine::Comment : TLogicalLine::Content, number, line.toByteArray()});
        }
    }
    return logical;
}

// Name and value of a content line; false (with a problem) for a line left out.
bool ReadAttribute(const TLogicalLine& l, TLdifAttribute& a, QList<TReadProblem>& problems) {
    // The first colon ends the name, so "note: a:b" gives the value "a:b". A colon at position 0
    // means an empty name and is refused like a missing one.
    const qsizetype colon = l.text.indexOf(':');
    if (colon <= 0) {
        if (l.text != "-") problems.append({l.line, QStringLiteral("the line has no attribute name and colon and was left out")});
        return false;
    }
    a.Line = l.line;
    a.Name = l.text.left(colon);
    const QByteArrayView rest = QByteArrayView(l.text).sliced(colon + 1);
    if (rest.startsWith(':')) {
        auto decoded = QByteArray::fromBase64Encoding(WithoutWhiteSpace(rest.sliced(1)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            problems.append({l.line, QStringLiteral("the Base64 value of \"%1\" could not be decoded and was left out")
                                         .arg(QString::fromUtf8(a.Name.left(64)))});
            return false;
        }
        a.Kind = TLdifValueKind::Base64;
        a.Value = std::move(*decoded);
    } else if (rest.startsWith('<')) {
        a.Kind = TLdifValueKind::Url;
        a.Value = AfterSpaces(rest.sliced(1)).toByteArray();
        // Unlike a failed Base64 value, this attribute is kept, so callers must check Kind before
        // taking Value for the data itself.
        problems.append({l.line, QStringLiteral("the value of \"%1\" is given by a URL, which is not read")
                                     .arg(QString::fromUtf8(a.Name.left(64)))});
    } else {
        a.Value = AfterSpaces(rest).toByteArray();
    }
    return true;
}

} // namespace

// Looks at the first attribute only. The pointer, like those of Find and FindAll, points into
// Attributes and holds only while that list is unchanged.
const TLdifAttribute* TLdifEntry::Dn() const {
    if (Attributes.isEmpty() || !EqualsAsciiNoCase(Attributes.first().Name, "dn")) return nullptr;
    return &Attributes.first();
}

const TLdifAttribute* TLdifEntry::Find(QByteArrayView name, Qt::CaseSensitivity cs) const {
    for (const TLdifAttribute& a : Attributes)
        if (SameName(a.Name, name, cs)) return &a;
    return nullptr;
}

QList<const TLdifAttribute*> TLdifEntry::FindAll(QByteArrayView name, Qt::CaseSensitivity cs) const {
    QList<const TLdifAttribute*> found;
    for (const TLdifAttribute& a : Attributes)
        if (SameName(a.Name, name, cs)) found.append(&a);
    return found;
}

TLdifFile TLdifReader::Read(QByteArrayView bytes, quint32 CodePage) {
    const TByteLines text = SplitByteLines(bytes);
    const TCodePageDecoder fallback(LegacyCodePage(CodePage));
    bool fellBack = false;
    TLdifFile file;
    file.HadUtf8Bom = text.HadUtf8Bom;
    TLdifEntry entry;
    bool open = false;
    bool first = true;   // no content line read yet
    // Does nothing to the file when no entry is open, so runs of empty lines make no empty
    // entries.
    auto close = [&] {
        if (open) file.Entries.append(std::move(entry));
        entry = TLdifEntry();
        open = false;
    };
    for (const TLogicalLine& l : Unfold(text.Lines, file.Problems)) {
        if (l.kind == TLogicalLine::Empty) {
            close();
            continue;
        }
        if (l.kind == TLogicalLine::Comment) continue;
        TLdifAttribute attribute;
        const bool read = ReadAttribute(l, attribute, file.Problems);
        const bool wasFirst = first;
        // Cleared even when the line is then left out, so a version line counts only as the very
        // first content line; later it is an ordinary attribute.
        first = false;
        if (!read) continue;
        // Base64 values are exempt because they may be binary, where bytes that are not UTF-8 are
        // normal.
        if (attribute.Kind == TLdifValueKind::Text && !IsUtf8Text(attribute.Value)) {
            attribute.Value = DecodeImportText(attribute.Value, fallback).toUtf8();
            if (!fellBack)
                file.Problems.append({attribute.Line, QStringLiteral("the values that are not UTF-8, from this line on, were read as %1")
                                                          .arg(CodePageName(fallback.CodePage()))});
            fellBack = true;
        }
        if (wasFirst && EqualsAsciiNoCase(attribute.Name, "version")) {
            file.Version = attribute.Value;
            continue;
        }
        if (EqualsAsciiNoCase(attribute.Name, "dn")) close();
        if (!open) {
            open = true;
            entry.Line = attribute.Line;
        }
        entry.Attributes.append(std::move(attribute));
    }
    // The last entry need not be followed by an empty line.
    close();
    return file;
}
