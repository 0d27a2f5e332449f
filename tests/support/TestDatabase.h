#pragma once
// A fresh address book for each test: the empty database built from the
// schema script, copied into a temporary folder and opened embedded.

#include "DmG.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class TTempDatabase {
public:
    TTempDatabase();
    const QString& Path() const { return path_; }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Gives each test a connected TGDm on its own fresh database.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TTempDatabase> db;
    std::unique_ptr<TGDm> gdm;
};

// The folder of test data files (tests/data in the source tree).
QString TestDataPath(const QString& name);
