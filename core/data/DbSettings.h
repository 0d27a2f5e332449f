#pragma once
// The per-database preferences' store: the WindowsOptions text of the
// Profiles row whose OwnerId is 1, loaded into and saved from the settings.
//
//   DbSettings->SetDataModule(GDm);
//   DbSettings->LoadSettings();   ...   DbSettings->SaveSettings();

#include <QObject>

class TDataModAbstract;
class TStationSettings;

class TDbSettings : public QObject {
    Q_OBJECT
public:
    explicit TDbSettings(QObject* owner = nullptr);
    ~TDbSettings() override;

    void SetDataModule(TDataModAbstract* dataModule) { DataModule = dataModule; }
    // The settings the preferences go to; StationSettings unless set.
    void SetSettings(TStationSettings* settings) { settings_ = settings; }

    void LoadSettings();
    void SaveSettings();
    void LoadImageFieldNames();

    TDataModAbstract* DataModule = nullptr;

private:
    TStationSettings& Settings() const;
    TDataModAbstract& Dm() const;
    TStationSettings* settings_ = nullptr;
};

extern TDbSettings* DbSettings;
