#pragma once
// What the exporters' tests share: golden files under tests/data/export,
// files read and written whole, the entries of a folder (hidden ones too, so
// that a left-over temporary file shows), and a fixed clock.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// tests/data/export/<name>
inline QByteArray Golden(const QString& name) {
    return ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/export/") + name);
}

inline QStringList FolderEntries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

// A clock that always gives the same moment, given in UTC.
inline auto FixedClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    const QDateTime at(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    return [at] { return at; };
}
