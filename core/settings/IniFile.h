#pragma once
// An INI file that is edited in place: reading and writing a few keys keeps
// every other line (keys, comments, blank lines, their order and bytes) as it
// was. Sections and keys compare without letter case; values are taken
// literally (a backslash is an ordinary character).
//
//   TIniFile ini(path);
//   QString db = ini.ReadString("General", "Database", {});
//   ini.WriteString("General", "User", user);  ini.UpdateFile();

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class TIniFile {
public:
    // Loads the file; a missing or unreadable file reads as empty.
    explicit TIniFile(QString path);

    const QString& FileName() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A value that is not a decimal number gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;   // key names in file order
    QStringList Sections() const;

    // Changes the key in place, or adds it after the section's last key
    // (adding the section at the end when it is missing). A value with a line
    // break cannot be stored and raises EAppError.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes the text back when something changed; raises EAppError on failure.
    void UpdateFile();
    bool Modified() const { return modified_; }
    // The file's text as it would be written.
    QByteArray Text() const;

private:
    struct Line {
        QByteArray raw;     // the line's bytes without its end
        QByteArray ending;  // "\n", "\r\n" or empty for a last line without one
    };
    int SectionLine(const QString& section) const;              // index of "[section]" or -1
    int SectionEnd(int sectionLine) const;                      // first line after the section
    int KeyLine(const QString& section, const QString& key) const;
    static bool ParseKey(const QByteArray& raw, QString& key, QString& value);
    static bool ParseSection(const QByteArray& raw, QString& name);
    QByteArray NewLineEnding() const;

    QString path_;
    QByteArray bom_;   // a byte order mark the file began with, kept for writing
    QVector<Line> lines_;
    bool modified_ = false;
};
