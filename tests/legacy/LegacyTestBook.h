#pragma once
// A fresh book of the legacy layout for each test: the empty legacy book the
// build makes from resources/legacy-schema.sql, copied into a temporary
// folder and opened embedded through the legacy data module.

#include "DmG.h"
#include "settings/GlobalVar.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

inline QString EmptyLegacyBookPath() {
    return QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + QStringLiteral("/empty-legacy.fdb");
}

// A copy of the empty legacy book at path with the persons named, for a
// test that runs a program on it.
inline void MakeLegacyBookWithPeople(const QString& path, const QStringList& names) {
    ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path)) << EmptyLegacyBookPath().toStdString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    legacy::TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    dm.LoadCachedLists();
    for (const QString& name : names) {
        dm.CompanyMode = false;
        ASSERT_EQ(dm.CreateContact(name), 0) << name.toStdString();
    }
    dm.Disconnect();
}

class LegacyBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.path() + QStringLiteral("/legacy.fdb");
        ASSERT_TRUE(QFile::copy(EmptyLegacyBookPath(), path)) << EmptyLegacyBookPath().toStdString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<legacy::TGDm>();
        dm->SetDatabase(path);
        dm->OpenConnection();
        dm->LoadCachedLists();
        legacy::GDm = dm.get();
    }
    void TearDown() override {
        if (dm && dm->Connected()) {
            if (dm->InTransaction()) dm->Rollback();
            dm->Disconnect();
        }
        dm.reset();
    }

    int Count(const QString& sql, const SqlParams& params = {}) {
        dm->OpenRead(sql, params);
        return dm->QryRead->Fields(0).AsInteger();
    }
    // A person through the automation cursor's insert (name split, initial).
    legacy::TLegacyId AddPerson(const QString& name) {
        dm->CompanyMode = false;
        EXPECT_EQ(dm->CreateContact(name), 0) << name.toStdString();
        return dm->CursorIds().value(0);
    }
    legacy::TLegacyId AddCompany(const QString& name) {
        dm->CompanyMode = true;
        EXPECT_EQ(dm->CreateContact(name), 0) << name.toStdString();
        dm->CompanyMode = false;
        return dm->CursorIds().value(0);
    }

    // A field row of the contact (and its section row, the first time the
    // section is named), as the legacy editor stores them.
    void AddLegacyField(legacy::TLegacyId id, const QString& section, const QString& field, const QString& value,
                        const QString& sectionMemo = QString()) {
        if (Count(QStringLiteral("select count(*) from Sections where PeopleId = ? and Name = ?"), {id, section}) == 0)
            dm->ExecSql(QStringLiteral("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, ?, ?, ?)"),
                        {id, section, sectionMemo,
                         Count(QStringLiteral("select count(*) from Sections where PeopleId = ?"), {id})});
        dm->ExecSql(QStringLiteral("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo, "
                                   "DateModified) values (?, ?, ?, ?, ?, current_timestamp)"),
                    {id, section, field, value,
                     Count(QStringLiteral("select count(*) from SectionFields where PeopleId = ? and SectionName = ?"),
                           {id, section})});
    }
    // A predefined field of ValidateRules.
    void AddRule(const QString& field, const QString& type, const QString& action = QString()) {
        dm->ExecSql(QStringLiteral("insert into ValidateRules (FieldName, FieldType, FieldAction) values (?, ?, ?)"),
                    {field, type, action});
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<legacy::TGDm> dm;
};

// The same with the program's settings object (StationSettings) of the test's own.
class LegacyBookWithSettingsTest : public LegacyBookTest {
protected:
    void SetUp() override {
        LegacyBookTest::SetUp();
        settings = std::make_unique<TStationSettings>();
        StationSettings = settings.get();
    }
    void TearDown() override {
        StationSettings = nullptr;
        settings.reset();
        LegacyBookTest::TearDown();
    }
    std::unique_ptr<TStationSettings> settings;
};
