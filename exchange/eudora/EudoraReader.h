#pragma once
// Reads a Eudora nickname file ("nndbase.txt" and the books of the NickName
// folder) into records: an alias line with its addresses and the note line of
// the same nickname directly below it, with its <name:value> tags and notes.
// Texts stay bytes in the file's code page, and the byte 0x03 that stands for
// a line break inside tags and notes is kept; the importer decodes both.
//
//   const TEudoraFile file = TEudoraReader::Read(bytes);
//   for (const TEudoraRecord& r : file.Records) Use(r.Nickname, r.TagValue("first"));

#include "import/ReaderSupport.h"

#include <QByteArray>
#include <QList>

struct TEudoraTag {
    QByteArray Name;    // as written, case kept
    QByteArray Value;
};

struct TEudoraAddress {
    QByteArray Item;      // one comma-separated item of the alias line, blanks around it left out
    QByteArray Address;   // the part inside <...> when the item has one, else the whole item
};

struct TEudoraRecord {
    int Line = 0;                       // the alias line, 1-based
    int NoteLine = 0;                   // the note line; 0 without one
    QByteArray Nickname;                // without its quotes
    QList<TEudoraAddress> Addresses;    // in the order of the alias line
    QList<TEudoraTag> Tags;             // in the order of the note line
    QByteArray Notes;                   // the free text after the tags, without the line end

    // The value of the first tag of that name (case-sensitive); empty without.
    QByteArray TagValue(QByteArrayView name) const;
};

struct TEudoraFile {
    QList<TEudoraRecord> Records;       // in file order
    QList<TReadProblem> Problems;       // lines left out
    bool HadUtf8Bom = false;
    // The whole file is UTF-8 text (ASCII is; UTF-16 behind its byte order
    // mark was made so): its texts are read as UTF-8, else in the code page.
    bool IsUtf8 = false;
};

class TEudoraReader {
public:
    // Lines end with CR LF, LF or CR. An alias line is "alias", a blank, the
    // nickname (in double quotes when it holds blanks) and the addresses,
    // separated by commas (commas inside quotes or <...> separate nothing). A
    // note line is "note", a blank, the nickname, tags "<name:value>" and free
    // text. A note line belongs to the alias line directly above it when both
    // name the same nickname (letter case aside); any other note line, an
    // alias line without a nickname and any other non-empty line are left out
    // and reported.
    static TEudoraFile Read(QByteArrayView bytes);
};
