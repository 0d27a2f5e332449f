#pragma once
// Fixture files: written whole, read whole, and compared with a golden file.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes the file whole (replacing one of that name) and gives its path; a
// file that cannot be written fails the test.
inline QString WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

// The whole file; one that cannot be read fails the test.
inline QByteArray ReadTestFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The text against its golden file; VELMORA_UPDATE_EXPECTED=1 writes the file
// instead (read every line of the difference before committing it).
inline void ExpectGolden(const QString& actual, const QString& path) {
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_EXPECTED") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
        return;
    }
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(ReadTestFile(path)).toStdString()) << path.toStdString();
}
