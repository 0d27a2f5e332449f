/*
 * Turns the bytes of a nickname file into records, line by line. Read decides by the first word
 * whether a line is an alias or a note, and the small readers then walk the line from left to
 * right, each moving a shared position past what it took. A note is joined to the record of the
 * line just above, so the order of lines matters. A line that fits nowhere becomes a problem with
 * its number, and reading goes on. No text is decoded here.
 */
#include "eudora/EudoraReader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

qsizetype SkipBlanks(QByteArrayView v, qsizetype pos) {
    while (pos < v.size() && IsBlank(v[pos])) ++pos;
    return pos;
}

QByteArrayView Trimmed(QByteArrayView v) {
    // In a view of blanks only, b reaches the end and the loop below stops at once, so the slice
    // has length 0 and never a negative one.
    const qsizetype b = SkipBlanks(v, 0);
    qsizetype e = v.size();
    while (e > b && IsBlank(v[e - 1])) --e;
    return v.sliced(b, e - b);
}

bool IsTagNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The position after the keyword and its blanks, or -1 when the line does not begin with it.
qsizetype AfterKeyword(QByteArrayView line, QByteArrayView keyword) {
    // A blank must follow the keyword: "aliases x" and a bare "alias" both give -1 and end up
    // reported by Read. Letter case counts.
    if (!line.startsWith(keyword) || line.size() <= keyword.size() || !IsBlank(line[keyword.size()])) return -1;
    return SkipBlanks(line, keyword.size());
}

// The nickname at pos: up to the closing quote when quoted, else up to the next
// blank. pos moves past it.
QByteArray ReadNickname(QByteArrayView line, qsizetype& pos) {
    if (pos < line.size() && line[pos] == '"') {
        const qsizetype close = line.indexOf('"', pos + 1);
        // Without a closing quote the rest of the line is the nickname and pos goes to the line's
        // end, so nothing is left for addresses or tags.
        const qsizetype end = close < 0 ? line.size() : close;
        const QByteArray nickname = line.sliced(pos + 1, end - pos - 1).toByteArray();
        pos = close < 0 ? line.size() : close + 1;
        return nickname;
    }
    const qsizetype start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    return line.sliced(start, pos - start).toByteArray();
}

// Splits at the commas that stand outside quotes and angle brackets. From "B, A" <x>,, y come two
// entries: the first with the address x, the second with y as both item and address; the empty
// item between the two commas is dropped.
QList<TEudoraAddress> ReadAddresses(QByteArrayView text) {
    QList<TEudoraAddress> addresses;
    auto add = [&](QByteArrayView raw) {
        const QByteArrayView item = Trimmed(raw);
        if (item.isEmpty()) return;
        TEudoraAddress a;
        a.Item = item.toByteArray();
        const qsizetype open = item.indexOf('<');
        const qsizetype close = open < 0 ? -1 : item.indexOf('>', open + 1);
        a.Address = close < 0 ? a.Item : Trimmed(item.sliced(open + 1, close - open - 1)).toByteArray();
        addresses.append(std::move(a));
    };
    bool quoted = false, angled = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        else if (c == '<' && !quoted) angled = true;
        else if (c == '>' && !quoted) angled = false;
        else if (c == ',' && !quoted && !angled) {
            add(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The last item has no comma behind it, so it is added here; for an alias line without
    // addresses it is empty and add drops it.
    add(text.sliced(start));
    return addresses;
}

// A tag "<name:value>" at pos; pos moves past it when there is one.
bool ReadTag(QByteArrayView line, qsizetype& pos, TEudoraTag& tag) {
    if (pos >= line.size() || line[pos] != '<') return false;
    qsizetype i = pos + 1;
    while (i < line.size() && IsTagNameChar(line[i])) ++i;
    // A missing name or colon means plain text: "<b>" is no tag and stays part of the notes. On
    // each false return pos and tag are untouched, which ReadNote relies on.
    if (i == pos + 1 || i >= line.size() || line[i] != ':') return false;
    const qsizetype close = line.indexOf('>', i + 1);
    if (close < 0) return false;
    tag.Name = line.sliced(pos + 1, i - pos - 1).toByteArray();
    tag.Value = line.sliced(i + 1, close - i - 1).toByteArray();
    pos = close + 1;
    return true;
}

void ReadNote(QByteArrayView line, qsizetype pos, TEudoraRecord& record) {
    pos = SkipBlanks(line, pos);
    for (;;) {
        // Blanks are skipped on a copy, and pos follows only when a tag was read. For "<a:1> hi"
        // the tag ends at 6 and the notes are " hi", with their leading blank.
        qsizetype next = SkipBlanks(line, pos);
        TEudoraTag tag;
        if (!ReadTag(line, next, tag)) break;
        record.Tags.append(std::move(tag));
        pos = next;
    }
    record.Notes = line.sliced(pos).toByteArray();
}

// Latin-1 gives one character for each byte, so a nickname can be shown in a message without
// knowing its code page.
QString Quoted(const QByteArray& nickname) { return QString::fromLatin1(nickname.left(64)); }

} // namespace

QByteArray TEudoraRecord::TagValue(QByteArrayView name) const {
    for (const TEudoraTag& t : Tags)
        if (t.Name == name) return t.Value;
    return {};
}

TEudoraFile TEudoraReader::Read(QByteArrayView bytes) {
    const TByteLines text = SplitByteLines(bytes);
    TEudoraFile file;
    file.HadUtf8Bom = text.HadUtf8Bom;
    file.IsUtf8 = text.WasUtf16 || IsUtf8Text(bytes);
    int aliasAbove = 0;   // the record of the alias line directly above, as index + 1
    for (qsizetype i = 0; i < text.Lines.size(); ++i) {
        const QByteArrayView line = text.Lines[i];
        const int number = int(i) + 1;
        // The link lasts for one line only: it is taken over and cleared here, so an empty line or
        // a second note line in between breaks it.
        const int recordAbove = aliasAbove;
        aliasAbove = 0;
        if (qsizetype pos = AfterKeyword(line, "alias"); pos >= 0) {
            TEudoraRecord record;
            record.Line = number;
            record.Nickname = ReadNickname(line, pos);
            if (record.Nickname.isEmpty()) {
                // aliasAbove stays 0 here, so a note line below this one is reported too.
                file.Problems.append({number, QStringLiteral("the alias line has no nickname and was left out")});
                continue;
            }
            record.Addresses = ReadAddresses(line.sliced(pos));
            file.Records.append(std::move(record));
            aliasAbove = int(file.Records.size());
        } else if (qsizetype pos = AfterKeyword(line, "note"); pos >= 0) {
            const QByteArray nickname = ReadNickname(line, pos);
            // The pointer is used only within this pass, before another append could move the
            // records.
            TEudoraRecord* record = recordAbove > 0 ? &file.Records[recordAbove - 1] : nullptr;
            if (!record || !EqualsAsciiNoCase(record->Nickname, nickname)) {
                file.Problems.append({number, QStringLiteral("the note line for \"%1\" is not directly below the "
                                                             "alias line of that nickname and was left out")
                                                  .arg(Quoted(nickname))});
                continue;
            }
            record->NoteLine = number;
            ReadNote(line, pos, *record);
        } else if (!Trimmed(line).isEmpty()) {
            file.Problems.append({number, QStringLiteral("the line is neither an alias nor a note line and was left out")});
        }
    }
    return file;
}
