#pragma once
// A book of the current layout made before the index of the digit endings
// by field name (IDX_PHONESUFFIXES_NAME), holding Endings such endings, so
// that the program's connection builds that index when it opens the book:
// 300,000 take it a second or two, 20 million a minute or more. To fill it
// fast, the endings stand without the fields they would come from (their
// key to SectionFields and the index of their digits are dropped first).
//
//   MakeOlderBookWithManyEndings(folder + "/data/default.fdb", 300000);

#include "db/BookLayout.h"
#include "db/DataAbstract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

inline void MakeOlderBookWithManyEndings(const QString& path, int endings) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EMPTY_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.ExecScript(QStringLiteral("alter table PhoneSuffixes drop constraint FK_PHONESUFFIXES_FIELDS"));
    dm.ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_NAME"));
    dm.ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_DIGITS"));
    dm.ExecSql(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                              "insert into PhoneSuffixes (FieldId, Digits, FieldName) values (:i, lpad(:i * 7919, "
                              "300, '0'), 'Mobile ' || mod(:i, 13)); i = i + 1; end end")
                   .arg(endings));
    ASSERT_FALSE(dm.HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME")));
    dm.Disconnect();
}

// The number of endings the book holds, and whether it has the index.
inline int EndingsIn(const QString& path, bool* hasIndex = nullptr) {
    TDataModAbstract dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    if (hasIndex) *hasIndex = dm.HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME"));
    const int count = dm.OpenQuery(QStringLiteral("select count(*) from PhoneSuffixes"))->Fields(0).AsInteger();
    dm.Disconnect();
    return count;
}
