#pragma once
// The legacy edition's per-database state between the database and the
// settings: the preferences as Key=Value lines in the Profiles row
// OrvendProfile, the image field names from the predefined fields, and the
// database version as the line DbVersion of the row OrvendRegister.
//
//   legacy::TDbSettings db;  db.SetDataModule(&dm);  db.LoadSettings();  ...  db.SaveSettings();

#include "data/IntfPreferenceStore.h"

#include <QObject>
#include <QStringList>

class TStationSettings;

namespace legacy {

class TGDm;

// Each source line of the form Name=Value (a name before the first "=")
// replaces the target's line of that name (names compared without case),
// or is appended; other lines are skipped.
void MergeKeyValues(QStringList& target, const QStringList& source);

// As the options dialog's store it offers the legacy set: the relationship
// and drop-down preferences, not the vCard encoding.
class TDbSettings : public QObject, public IPreferenceStore {
    Q_OBJECT
public:
    explicit TDbSettings(QObject* owner = nullptr) : QObject(owner) {}

    void SetDataModule(TGDm* dataModule) { DataModule = dataModule; }
    // The settings the preferences go to; StationSettings unless set.
    void SetSettings(TStationSettings* settings) { settings_ = settings; }

    // A missing row gives every default.
    void LoadSettings();
    void LoadImageFieldNames();
    // Keys the writer no longer writes keep their stored lines.
    void SaveSettings() override;
    TPreferenceOffer OfferedPreferences() const override {
        return {.vCardUnicode = false, .MultiRelationships = true, .DropDownCount = true};
    }
    // Leaves DbVersion as it is when the row is missing or cannot be read.
    void ReadDbVersion();
    // A version sorting before "2.0" is stored behind a line "DbVersion=2.0".
    void WriteDbVersion();

    TGDm* DataModule = nullptr;

private:
    TStationSettings& Settings() const;
    TGDm& Dm() const;
    // The Profile text of the row, split into lines; empty when missing.
    QStringList StoredLines(const QString& row);
    void StoreLines(const QString& row, const QStringList& lines);
    TStationSettings* settings_ = nullptr;
};

} // namespace legacy
