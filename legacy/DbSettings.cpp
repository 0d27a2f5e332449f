/*
 * Keeps the program's options and the database version as Key=Value lines in rows of the Profiles
 * table. Loading turns the stored lines into the settings object and then lets the data module
 * follow it; saving merges the current options into what is stored. Both need a data module, and
 * Dm throws without one.
 */
#include "DbSettings.h"

#include "DmG.h"
#include "settings/GlobalVar.h"

#include <QRegularExpression>

namespace legacy {

namespace {
const QString kProfileRow = QStringLiteral("OrvendProfile");
const QString kRegisterRow = QStringLiteral("OrvendRegister");
const QString kVersionKey = QStringLiteral("DbVersion");

QStringList SplitLines(const QString& text) {
    if (text.isEmpty()) return {};
    // The two-character line end is listed first; otherwise "\r\n" would split twice and leave an
    // empty line between.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A closing line end is no extra line: "A=1\r\nB=2\r\n" gives two lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The name of a Key=Value line; empty when the line has none.
QString KeyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? line.left(eq) : QString();
}
} // namespace

// Keys match without regard to case and the whole line is replaced in place: A=1, B=2 merged with
// a=5, C=3 gives a=5, B=2, C=3. Target lines without a key stay.
void MergeKeyValues(QStringList& target, const QStringList& source) {
    for (const QString& line : source) {
        const QString key = KeyOf(line);
        if (key.isEmpty()) continue;
        const auto same = std::find_if(target.begin(), target.end(), [&](const QString& t) {
            return KeyOf(t).compare(key, Qt::CaseInsensitive) == 0;
        });
        if (same != target.end()) *same = line;
        else target << line;
    }
}

TStationSettings& TDbSettings::Settings() const {
    // An object set on this instance wins over the global one.
    TStationSettings* s = settings_ ? settings_ : StationSettings;
    if (!s) throw EAppError(QStringLiteral("The settings object does not exist"));
    return *s;
}

TGDm& TDbSettings::Dm() const {
    if (!DataModule) throw EAppError(QStringLiteral("The preferences have no data module"));
    return *DataModule;
}

QStringList TDbSettings::StoredLines(const QString& row) {
    TGDm& dm = Dm();
    if (dm.OpenRead(QStringLiteral("select profile from profiles where  profilename = ?"), {row}) == 0) return {};
    return SplitLines(dm.QryRead->Fields(0).AsString());
}

void TDbSettings::StoreLines(const QString& row, const QStringList& lines) {
    TGDm& dm = Dm();
    dm.OpenRead(QStringLiteral("select count(*) as ok from Profiles where  profilename = ?"), {row});
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (dm.QryRead->FieldByName(QStringLiteral("ok")).AsInteger() > 0)
        dm.ExecSql(QStringLiteral("update Profiles set Profile=? where ProfileName= ?"), {text, row});
    else
        dm.ExecSql(QStringLiteral("Insert into Profiles (ProfileName, Profile) Values (?, ?)"), {row, text});
}

void TDbSettings::LoadSettings() {
    TStationSettings& s = Settings();
    s.OptionsFromKeyValues(StoredLines(kProfileRow), TStationSettings::TKeyValueOrigin::LegacyDatabase);
    // Comes after the options are read, so the data module sees the loaded values.
    Dm().FollowSettings(s);
    LoadImageFieldNames();
}

void TDbSettings::LoadImageFieldNames() {
    TStationSettings& s = Settings();
    // Cleared first, or a second load would list each name twice.
    s.ImageFieldNames.clear();
    const auto q = Dm().OpenQuery(QStringLiteral("select * from ValidateRules where FieldAction='image'"));
    for (q->First(); !q->Eof(); q->Next()) s.ImageFieldNames << q->FieldByName(QStringLiteral("FieldName")).AsString();
}

void TDbSettings::SaveSettings() {
    const QStringList fresh = Settings().OptionsToKeyValues();
    // Starting from the stored lines keeps keys that the current options do not produce.
    QStringList stored = StoredLines(kProfileRow);
    MergeKeyValues(stored, fresh);
    StoreLines(kProfileRow, stored);
}

void TDbSettings::ReadDbVersion() {
    try {
        const std::optional<QStringList> lines = Dm().GetRegisterProfile();
        if (!lines) return;
        QString version;
        for (const QString& line : *lines)
            if (KeyOf(line).compare(kVersionKey, Qt::CaseInsensitive) == 0) {
                // The first matching line wins. A profile without one sets an empty version, while
                // a missing profile leaves the old version.
                version = line.mid(line.indexOf(QLatin1Char('=')) + 1);
                break;
            }
        Settings().DbVersion = version;
    } catch (const std::exception&) {
        // The version stays as it was; the upgrade asks again on the next start.
    }
}

void TDbSettings::WriteDbVersion() {
    const QString version = Settings().DbVersion;
    QStringList lines;
    // Compared as text, as the versions always were ("2.10" before "2.2").
    if (version < QLatin1String("2.0")) lines << kVersionKey + QStringLiteral("=2.0");
    lines << kVersionKey + QLatin1Char('=') + version;
    // Replaces the whole row, without the merge SaveSettings does.
    StoreLines(kRegisterRow, lines);
}

} // namespace legacy
