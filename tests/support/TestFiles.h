#pragma once
// Writes a fixture file whole (replacing one of that name) and gives its path;
// a file that cannot be written fails the test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

inline QString WriteTestFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}
