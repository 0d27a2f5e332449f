/*
 * Checks that ini files are read leniently and edited with the rest of their text left alone. The
 * tests write raw bytes to a temporary folder, open them with TIniFile, change values in memory,
 * and compare the file's bytes after UpdateFile or the text still held in memory.
 */
#include "base/Exceptions.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opened without the Text flag, so "\r\n" reaches the disk unchanged on every platform. The file
// closes on return, before a TIniFile reads it.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

TEST(IniFile, EditKeepsEveryOtherLineByteForByte) {
    QTemporaryDir dir;
    // The last line has no line end on purpose: adding a key after it must first finish that line.
    const QByteArray before =
        "; written by hand\r\n"
        "[General]\r\n"
        "Database=old.fdb\r\n"
        "  Unknown = keep me  \r\n"
        "Templates=C:\\Velmora\\templates\\\r\n"
        "\r\n"
        "[Other]\r\n"
        "# another comment\r\n"
        "Database=not this one";
    const QString path = WriteFile(dir, before);
    TIniFile ini(path);
    // Section and key are found in any letter case, and the closing backslash belongs to the
    // value.
    EXPECT_EQ(ini.ReadString("general", "TEMPLATES", {}), "C:\\Velmora\\templates\\");
    EXPECT_EQ(ini.ReadString("General", "Unknown", {}), "keep me");
    ini.WriteString("General", "Database", "/home/me/data/new.fdb");
    // A new key goes after the section's last entry, ahead of the blank line before [Other]; a new
    // section goes to the end.
    ini.WriteString("General", "User", "SYSDBA");
    ini.WriteString("Other", "Added", "1");
    ini.WriteString("New", "Key", "v");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path),
              "; written by hand\r\n"
              "[General]\r\n"
              "Database=/home/me/data/new.fdb\r\n"
              "  Unknown = keep me  \r\n"
              "Templates=C:\\Velmora\\templates\\\r\n"
              "User=SYSDBA\r\n"
              "\r\n"
              "[Other]\r\n"
              "# another comment\r\n"
              "Database=not this one\r\n"
              "Added=1\r\n"
              "[New]\r\n"
              "Key=v\r\n");
    // A fresh object reads from disk, showing that the same key in another section was untouched.
    EXPECT_EQ(TIniFile(path).ReadString("Other", "Database", {}), "not this one");
}

TEST(IniFile, ByteOrderMarkIsKept) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "\xEF\xBB\xBF[General]\nUser=ann\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("General", "User", {}), "ann");
    ini.WriteString("General", "User", "bob");
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[General]\nUser=bob\n");
}

TEST(IniFile, UnchangedFileIsNotRewritten) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "[General]\nUser=ann\n");
    TIniFile ini(path);
    ini.WriteString("General", "User", "ann");
    // Writing the value already there does not count as a change.
    EXPECT_FALSE(ini.Modified());
}

TEST(IniFile, MissingFileReadsEmptyAndIsCreatedOnWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("none.ini");
    TIniFile ini(path);
    EXPECT_FALSE(ini.SectionExists("General"));
    EXPECT_EQ(ini.ReadString("General", "User", "dflt"), "dflt");
    ini.WriteString("General", "User", "Zoë");
    ini.UpdateFile();
    // With no existing line ends to follow, "\n" is used, and the ë is stored as two UTF-8 bytes.
    EXPECT_EQ(ReadFile(path), "[General]\nUser=Zo\xC3\xAB\n");
}

TEST(IniFile, IntegersAndRemovals) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "[S]\nA=1\nB=-7\nC=abc\nD=\nE= 12 \n");
    TIniFile ini(path);
    // Text, an empty value and a missing key all give the default 99, while " 12 " is trimmed and
    // read as 12.
    const std::pair<const char*, int> cases[] = {{"A", 1}, {"B", -7}, {"C", 99}, {"D", 99}, {"E", 12}, {"F", 99}};
    for (const auto& [key, expected] : cases) EXPECT_EQ(ini.ReadInteger("S", key, 99), expected) << key;
    EXPECT_EQ(ini.ReadSection("S"), QStringList({"A", "B", "C", "D", "E"}));
    ini.DeleteKey("S", "b");
    EXPECT_EQ(ini.Text(), "[S]\nA=1\nC=abc\nD=\nE= 12 \n");
    // A line break would split the value over two lines of the file, so it is refused with an
    // exception.
    EXPECT_THROW(ini.WriteString("S", "A", "two\nlines"), EAppError);
}
