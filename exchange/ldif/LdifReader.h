#pragma once
// Reads LDIF (RFC 2849) into entries of attributes. Folded lines are joined,
// Base64 values decoded, comments and runs of empty lines passed over. Values
// stay bytes, in UTF-8 (LDIF text is UTF-8); the importer decodes them. A
// plain value that is no UTF-8 (mail programs that write their code page
// unencoded) is read in the code page given and kept as UTF-8.
//
//   const TLdifFile file = TLdifReader::Read(bytes);
//   for (const TLdifEntry& entry : file.Entries)
//       if (const TLdifAttribute* cn = entry.Find("cn", Qt::CaseSensitive)) Use(cn->Value);

#include "import/ReaderSupport.h"

#include <QByteArray>
#include <QList>

enum class TLdifValueKind {
    Text,     // name: value
    Base64,   // name:: Base64 text, decoded into Value
    Url,      // name:< URL; Value is the URL, which is never fetched or opened
};

struct TLdifAttribute {
    int Line = 0;          // the line the attribute begins on, 1-based
    QByteArray Name;       // as written, options included ("cn;lang-de")
    TLdifValueKind Kind = TLdifValueKind::Text;
    QByteArray Value;      // the blanks after the colon left out
};

struct TLdifEntry {
    int Line = 0;                        // the entry's first line
    QList<TLdifAttribute> Attributes;    // in file order, repeated names kept; the dn first when there is one

    // The dn when the entry begins with one, or null.
    const TLdifAttribute* Dn() const;
    // The first attribute of that name, or null. LDIF names are
    // case-insensitive; callers that match names exactly say so.
    const TLdifAttribute* Find(QByteArrayView name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    QList<const TLdifAttribute*> FindAll(QByteArrayView name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
};

struct TLdifFile {
    QByteArray Version;              // of a "version:" line before the first entry; empty without
    QList<TLdifEntry> Entries;
    QList<TReadProblem> Problems;    // lines left out, values not read
    bool HadUtf8Bom = false;
};

class TLdifReader {
public:
    // Lines end with CR LF, LF or CR. A line that begins with one blank
    // continues the line before, without that blank; a line that begins with
    // "#" is a comment (folded comments too). Entries are separated by empty
    // lines, and a dn line begins a new entry even without one; lines before
    // the first dn form an entry of their own. The "-" lines of change records
    // are passed over. A Base64 value that does not decode and a line without
    // a colon are left out and reported, as is every URL value. A plain value
    // that is no UTF-8 is read in LegacyCodePage(CodePage) (windows-1252 for
    // 0 and UTF-8), and the first such line of the file is reported.
    static TLdifFile Read(QByteArrayView bytes, quint32 CodePage = 0);
};
