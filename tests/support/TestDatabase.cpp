/*
 * Copies the empty database into a temporary folder for each test, connects a data module to the
 * copy and takes both down in reverse order.
 */
#include "TestDatabase.h"

#include <QFile>

TTempDatabase::TTempDatabase() {
    path_ = dir_.path() + QStringLiteral("/test.fdb");
    if (!QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path_))
        throw std::runtime_error("cannot copy the empty database " VELMORA_EMPTY_DB);
    // QFile::copy carries over the source's permissions, so a read-only original would give a copy
    // that cannot be written.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void DatabaseTest::SetUp() {
    db = std::make_unique<TTempDatabase>();
    gdm = std::make_unique<TGDm>();
    gdm->SetDatabase(db->Path());
    gdm->OpenConnection();
    GDm = gdm.get();   // windows and frames reach the data module through GDm
}

void DatabaseTest::TearDown() {
    // googletest runs TearDown even when SetUp threw, so gdm may still be null.
    if (gdm && gdm->Connected()) {
        if (gdm->InTransaction()) gdm->Rollback();
        gdm->Disconnect();
    }
    // The module goes first, since destroying db deletes the folder that holds its file.
    gdm.reset();
    db.reset();
}

QString TestDataPath(const QString& name) { return QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/") + name; }

void RunTestScript(TGDm& dm, const QString& name) {
    QFile file(TestDataPath(name));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read test script");
    dm.ExecScript(QString::fromUtf8(file.readAll()));
}

void FixtureBookTest::SetUp() {
    DatabaseTest::SetUp();
    RunTestScript(*gdm, QStringLiteral("fixture-book.sql"));
    gdm->SetLevelMask(1);
}
