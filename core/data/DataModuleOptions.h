#pragma once
// The preferences the data module's stores follow. They have one home: the
// settings the data module follows (the program's settings, from the moment
// they are read), so that what OK in the Options window stores reaches the
// lists, the searches and the writes at once. Until the module follows
// settings it keeps a record of its own, which its setters fill (tools and
// tests that run without settings).
//
//   TDataModulePreferences prefs;        // its own record
//   prefs.FollowSettings(*StationSettings);
//   StationSettings->ListBySurname = true;   // prefs.ListBySurname() is true

#include <QPointer>
#include <QString>
#include <QtGlobal>

class TStationSettings;

// One reading of the preferences.
struct TDataModuleOptions {
    // Lists and searches show the contacts whose LevelBit meets the mask.
    qint64 LevelMask = 0;
    // Persons are listed, and their initials taken, by surname.
    bool ListBySurname = false;
    int CodePage = 0;
    // How birthday fields are written (the date display format).
    QString BirthdayDateFormat;
    // Deletions go into the change log's deletion tables.
    bool EnableSyncLog = false;
};

class TDataModulePreferences {
public:
    // From now on the values are those of settings, read each time they are
    // asked for; a date format set by SetBirthdayDateFormat is dropped. When
    // the settings object goes away the module's own record is in force again.
    void FollowSettings(TStationSettings& settings);
    const TStationSettings* Followed() const { return Record(); }

    TDataModuleOptions Current() const;
    qint64 LevelMask() const;
    bool ListBySurname() const;
    int CodePage() const;
    // The format set by SetBirthdayDateFormat, else the followed settings'
    // date display format.
    QString BirthdayDateFormat() const;
    bool EnableSyncLog() const;

    // Each setter changes the record in force: the followed settings or the
    // module's own record.
    void SetLevelMask(qint64 mask);
    void SetListBySurname(bool value);
    void SetCodePage(int codePage);
    void SetBirthdayDateFormat(const QString& format);
    void SetEnableSyncLog(bool value);

private:
    TStationSettings* Record() const;
    // The followed settings (a QObject: the pointer clears when they go).
    QPointer<QObject> settings_;
    TDataModuleOptions own_;
    QString fixedDateFormat_;
};
