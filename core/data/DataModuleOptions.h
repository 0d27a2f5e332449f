#pragma once
// The preferences the main data module's stores follow. The facade holds
// them; TGDm::CopyPreferences fills them from the station settings.

#include <QString>
#include <QtGlobal>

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
