/*
 * Answers each request for a preference from one of two records, the followed settings or the
 * module's own, chosen anew at each call through Record(). A change to the settings thus shows at
 * the next read, and the own record takes over when the settings object is gone. The birthday
 * format alone has a third source, a fixed format that is looked at first.
 */
#include "data/DataModuleOptions.h"

#include "settings/GlobalVar.h"

// Null when nothing is followed or the settings object has been destroyed. The static cast holds
// because FollowSettings, which takes a TStationSettings, is what fills the pointer.
TStationSettings* TDataModulePreferences::Record() const { return static_cast<TStationSettings*>(settings_.data()); }

void TDataModulePreferences::FollowSettings(TStationSettings& settings) {
    settings_ = &settings;
    fixedDateFormat_.clear();
}

// The values are positional, so their order must match the field order of TDataModuleOptions.
TDataModuleOptions TDataModulePreferences::Current() const {
    return {LevelMask(), ListBySurname(), CodePage(), BirthdayDateFormat(), EnableSyncLog()};
}

qint64 TDataModulePreferences::LevelMask() const {
    const TStationSettings* s = Record();
    return s ? s->LevelMask : own_.LevelMask;
}

bool TDataModulePreferences::ListBySurname() const {
    const TStationSettings* s = Record();
    return s ? s->ListBySurname : own_.ListBySurname;
}

int TDataModulePreferences::CodePage() const {
    const TStationSettings* s = Record();
    return s ? int(s->AnsiCodePage) : own_.CodePage;
}

QString TDataModulePreferences::BirthdayDateFormat() const {
    if (!fixedDateFormat_.isEmpty()) return fixedDateFormat_;
    const TStationSettings* s = Record();
    return s ? s->GetDateDisplayFormat() : own_.BirthdayDateFormat;
}

bool TDataModulePreferences::EnableSyncLog() const {
    const TStationSettings* s = Record();
    return s ? s->EnableSyncLog : own_.EnableSyncLog;
}

void TDataModulePreferences::SetLevelMask(qint64 mask) {
    if (TStationSettings* s = Record()) s->LevelMask = mask;
    else own_.LevelMask = mask;
}

void TDataModulePreferences::SetListBySurname(bool value) {
    if (TStationSettings* s = Record()) s->ListBySurname = value;
    else own_.ListBySurname = value;
}

void TDataModulePreferences::SetCodePage(int codePage) {
    if (TStationSettings* s = Record()) s->AnsiCodePage = quint32(codePage);
    else own_.CodePage = codePage;
}

// The settings keep their display format in DateFormat, which cannot hold
// any other format: one set here stands beside them until they are followed anew.
void TDataModulePreferences::SetBirthdayDateFormat(const QString& format) {
    // An empty format removes the fixed one, and the settings' display format shows again.
    if (Record()) fixedDateFormat_ = format;
    else own_.BirthdayDateFormat = format;
}

void TDataModulePreferences::SetEnableSyncLog(bool value) {
    if (TStationSettings* s = Record()) s->EnableSyncLog = value;
    else own_.EnableSyncLog = value;
}
