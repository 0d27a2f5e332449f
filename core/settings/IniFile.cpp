/*
 * Holds an INI file as a list of raw lines and edits single lines of it, so that untouched text is
 * written back byte for byte. The constructor loads and splits the file; each lookup parses the
 * lines again, so there is no index to keep in step with edits. Changes stay in memory until
 * UpdateFile, and are lost if the object goes away before that.
 */
#include "settings/IniFile.h"

#include "base/Exceptions.h"

#include <QFile>
#include <QSaveFile>

TIniFile::TIniFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray data = file.readAll();
    // The mark is set aside because it would otherwise stick to the first line and hide a section
    // header there.
    if (data.startsWith("\xEF\xBB\xBF")) {
        bom_ = data.left(3);
        data.remove(0, 3);
    }
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        Line line;
        if (end < 0) {
            line.raw = data.mid(start);
            start = data.size();
        } else {
            line.raw = data.mid(start, end - start);
            line.ending = "\n";
            // The ending is kept for each line, so a file with mixed line ends survives unchanged.
            if (line.raw.endsWith('\r')) {
                line.raw.chop(1);
                line.ending = "\r\n";
            }
            start = end + 1;
        }
        lines_ << line;
    }
}

bool TIniFile::ParseSection(const QByteArray& raw, QString& name) {
    const QByteArray t = raw.trimmed();
    if (!t.startsWith('[')) return false;
    // Text after the first closing bracket is ignored: "[General] ; main" is the section General.
    // Without a bracket the line is neither header nor key.
    const qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    name = QString::fromUtf8(t.mid(1, close - 1)).trimmed();
    return true;
}

bool TIniFile::ParseKey(const QByteArray& raw, QString& key, QString& value) {
    const QByteArray t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || t.startsWith('[')) return false;
    // The first equals sign divides, so "Path=a=b" gives the value "a=b". A line that starts with
    // the sign has no key and is skipped.
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0) return false;
    key = QString::fromUtf8(t.left(eq)).trimmed();
    value = QString::fromUtf8(t.mid(eq + 1)).trimmed();
    return !key.isEmpty();
}

int TIniFile::SectionLine(const QString& section) const {
    QString name;
    for (int i = 0; i < lines_.size(); ++i)
        if (ParseSection(lines_[i].raw, name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Gives the index of the next header, or the line count for the last section.
int TIniFile::SectionEnd(int sectionLine) const {
    QString name;
    int i = sectionLine + 1;
    while (i < lines_.size() && !ParseSection(lines_[i].raw, name)) ++i;
    return i;
}

// Searches only the first section of that name and returns the first match, so of duplicate keys
// the upper one counts.
int TIniFile::KeyLine(const QString& section, const QString& key) const {
    const int s = SectionLine(section);
    if (s < 0) return -1;
    QString k, v;
    for (int i = s + 1, end = SectionEnd(s); i < end; ++i)
        if (ParseKey(lines_[i].raw, k, v) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int i = KeyLine(section, key);
    if (i < 0) return defaultValue;
    QString k, v;
    ParseKey(lines_[i].raw, k, v);
    return v;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    // A missing key reads as an empty string, which toInt refuses, as it does "0x10" or a number
    // too large for int.
    const int value = ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::SectionExists(const QString& section) const { return SectionLine(section) >= 0; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const { return KeyLine(section, key) >= 0; }

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const int s = SectionLine(section);
    if (s < 0) return keys;
    QString k, v;
    for (int i = s + 1, end = SectionEnd(s); i < end; ++i)
        if (ParseKey(lines_[i].raw, k, v)) keys << k;
    return keys;
}

QStringList TIniFile::Sections() const {
    QStringList names;
    QString name;
    for (const Line& line : lines_)
        if (ParseSection(line.raw, name)) names << name;
    return names;
}

// New lines follow the first line ending found in the file; a file without any gets "\n".
QByteArray TIniFile::NewLineEnding() const {
    for (const Line& line : lines_)
        if (!line.ending.isEmpty()) return line.ending;
    return "\n";
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A line break would split the entry in two, and an equals sign in the key would move the
    // dividing point on the next read.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || key.contains(QLatin1Char('=')))
        throw EAppError(QStringLiteral("The value of %1 cannot be stored in %2").arg(key, path_));
    const QByteArray raw = key.toUtf8() + '=' + value.toUtf8();
    const int existing = KeyLine(section, key);
    if (existing >= 0) {
        // An equal line leaves modified_ alone, so saving unchanged settings does not touch the
        // file. "User = ann" does differ from "User=ann" and is rewritten.
        if (lines_[existing].raw != raw) {
            lines_[existing].raw = raw;
            modified_ = true;
        }
        return;
    }
    const QByteArray ending = NewLineEnding();
    int s = SectionLine(section);
    if (s < 0) {
        // Without this the new header would be glued to an unfinished last line.
        if (!lines_.isEmpty() && lines_.last().ending.isEmpty()) lines_.last().ending = ending;
        lines_ << Line{'[' + section.toUtf8() + ']', ending};
        s = int(lines_.size()) - 1;
    }
    // After the section's last non-blank line, so that a blank separator stays.
    int at = SectionEnd(s);
    while (at > s + 1 && lines_[at - 1].raw.trimmed().isEmpty()) --at;
    // The same care for an existing section: after "[General]" and an unterminated "User=ann", the
    // new key must start on its own line.
    if (at > 0 && lines_[at - 1].ending.isEmpty()) lines_[at - 1].ending = ending;
    lines_.insert(at, Line{raw, ending});
    modified_ = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    // Searches again after each removal, because indexes shift and a duplicate left behind would
    // become the value read next.
    for (int i = KeyLine(section, key); i >= 0; i = KeyLine(section, key)) {
        lines_.removeAt(i);
        modified_ = true;
    }
}

void TIniFile::EraseSection(const QString& section) {
    for (int s = SectionLine(section); s >= 0; s = SectionLine(section)) {
        // Everything up to the next header goes, comments and blank lines included.
        lines_.remove(s, SectionEnd(s) - s);
        modified_ = true;
    }
}

QByteArray TIniFile::Text() const {
    QByteArray text = bom_;
    for (const Line& line : lines_) text += line.raw + line.ending;
    return text;
}

void TIniFile::UpdateFile() {
    if (!modified_) return;
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure
    // leaves the old contents whole.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text()) < 0 || !file.commit())
        throw EAppError(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
    // Not reached when the write raises, so a later call tries again.
    modified_ = false;
}
