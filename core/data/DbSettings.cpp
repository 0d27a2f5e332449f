/*
 * Moves the preferences between the settings object and the WindowsOptions text of the Profiles
 * row with OwnerId 1. Loading reads the text into the settings, has the main data module follow
 * them if they are the program's own, and then fills the image field names from PredefinedFields.
 * Both directions need a data module set beforehand and a settings object, and throw EAppError
 * without them.
 */
#include "data/DbSettings.h"

#include "data/DmG.h"
#include "db/DataAbstract.h"
#include "settings/GlobalVar.h"


TDbSettings* DbSettings = nullptr;

// ---- TDbSettings

TDbSettings::TDbSettings(QObject* owner) : QObject(owner) {}

// Clears the global only if it points here, so destroying a second instance leaves the registered
// one in place.
TDbSettings::~TDbSettings() {
    if (DbSettings == this) DbSettings = nullptr;
}

TStationSettings& TDbSettings::Settings() const {
    TStationSettings* s = settings_ ? settings_ : StationSettings;
    if (!s) throw EAppError(QStringLiteral("The settings object does not exist"));
    return *s;
}

TDataModAbstract& TDbSettings::Dm() const {
    if (!DataModule) throw EAppError(QStringLiteral("The preferences have no data module"));
    return *DataModule;
}

void TDbSettings::LoadSettings() {
    TDataModAbstract& dm = Dm();
    const auto query = dm.OpenQuery(QStringLiteral("select WindowsOptions from profiles where ownerId = 1"));
    const QString text = query->Eof() ? QString() : query->FieldByName(QStringLiteral("WindowsOptions")).AsString();
    TStationSettings& settings = Settings();
    // Without a profile row the text is empty, and the settings are still handed it.
    settings.LoadWindowsOptionsXml(text);
    // The program's preferences are the one record the data module reads
    // its own from; they stay its record while the program runs.
    if (&settings == StationSettings && GDm) GDm->FollowSettings(settings);
    LoadImageFieldNames();
}

// Counts first because a book may have no row for owner 1 yet: the update would then change
// nothing, so the row is inserted.
void TDbSettings::SaveSettings() {
    TDataModAbstract& dm = Dm();
    const QString text = Settings().GetWindowsOptionsXml();
    const auto count = dm.OpenQuery(QStringLiteral("select count(*) as ok from Profiles where OwnerId = 1"));
    if (count->FieldByName(QStringLiteral("ok")).AsInteger() > 0)
        dm.ExecSql(QStringLiteral("update Profiles set WindowsOptions = ? where OwnerId = 1"), {text});
    else
        dm.ExecSql(QStringLiteral("insert into Profiles (WindowsOptions, OwnerId) values (?, 1)"), {text});
}

void TDbSettings::LoadImageFieldNames() {
    TStationSettings& s = Settings();
    s.ImageFieldNames.clear();
    const auto query = Dm().OpenQuery(QStringLiteral("select FieldName from PredefinedFields where FieldAction = 'image'"));
    for (query->First(); !query->Eof(); query->Next())
        s.ImageFieldNames << query->FieldByName(QStringLiteral("FieldName")).AsString();
}
