#pragma once
// A fresh address book for each test: the empty database built from the
// schema script, copied into a temporary folder and opened embedded.

#include "data/DmG.h"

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

// Gives each test a connected TGDm on its own fresh database, installed as GDm.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TTempDatabase> db;
    std::unique_ptr<TGDm> gdm;
};

// DatabaseTest with the small address book of tests/data/fixture-book.sql:
// persons John Smith (1), Ann Lee (2), Zoë Brown (3) and Hidden Person (4,
// LevelBit 2: hidden under mask 1); companies Acme Ltd (5, linked to John
// and Ann) and Beta Corp (6); people categories Friends (1) > School (2) and
// Family (3); company categories Suppliers (10) and "A/B Partners" (11).
class FixtureBookTest : public DatabaseTest {
protected:
    void SetUp() override;
    enum : qint64 { John = 1, Ann = 2, Zoe = 3, Hidden = 4, Acme = 5, Beta = 6 };
    enum : qint64 { Friends = 1, School = 2, Family = 3, Suppliers = 10, Partners = 11 };
};

// Runs a script file of tests/data in the database.
void RunTestScript(TGDm& dm, const QString& name);

// The folder of test data files (tests/data in the source tree).
QString TestDataPath(const QString& name);
