/*
 * Keeps named window layouts in the LayoutProfiles table; each call goes straight to the data
 * module, and no layout is cached here.
 */
#include "LayoutProfiles.h"

#include "DmG.h"

namespace legacy {

QString TLayoutProfiles::GetLayoutProfile(const QString& Name) {
    QString text;
    dm_.GetLayoutProfile(Name, text);
    return text;
}

QStringList TLayoutProfiles::GetLayoutProfileNames() { return dm_.GetLayoutProfileNames(); }

// The name is looked up first to choose the statement: a known one has its text replaced, giving
// false.
bool TLayoutProfiles::SaveLayoutProfile(const QString& Name, const QString& Profile) {
    if (dm_.LayoutProfileExists(Name)) {
        dm_.ExecSql(QStringLiteral("update layoutprofiles set profile = ? where profilename = ?"), {Profile, Name});
        return false;
    }
    dm_.ExecSql(QStringLiteral("insert into layoutprofiles (profilename, profile) values (?, ?)"), {Name, Profile});
    return true;
}

void TLayoutProfiles::DeleteLayoutProfile(const QString& Name) {
    dm_.ExecSql(QStringLiteral("delete from LayoutProfiles where ProfileName = ?"), {Name});
}

} // namespace legacy
