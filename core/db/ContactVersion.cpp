#include "db/ContactVersion.h"

#include "db/DataAbstract.h"

namespace {

// The contact's own columns by the times the database keeps for them (a
// write of another column, such as the mailing address, is no change of
// what an editor shows). Sections and fields by RDB$RECORD_VERSION, the
// transaction that wrote the row: a removed row changes the count, an added
// or changed one the largest version.
const QString kVersionSql = QStringLiteral(
    "select p.IsCompany, p.FullNameTime, p.SurnameTime, p.GivenNameTime, p.MidNameTime, p.TitleTime, p.NotesTime, "
    "(select count(*) from Sections s where s.ContactId = p.Id), "
    "(select max(s.rdb$record_version) from Sections s where s.ContactId = p.Id), "
    "(select count(*) from SectionFields f where f.ContactId = p.Id), "
    "(select max(f.rdb$record_version) from SectionFields f where f.ContactId = p.Id) "
    "from People p where p.Id = ?");

QString VersionPart(const TField& field) {
    const QVariant v = field.Value();
    if (v.isNull()) return QStringLiteral("-");
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODateWithMs);
    return v.toString();
}

}  // namespace

TContactVersion ReadContactVersion(TDataModAbstract& dm, qint64 contactId) {
    return ReadContactVersionWith(dm, kVersionSql, contactId);
}

void LockUnchangedContact(TDataModAbstract& dm, qint64 contactId, const TContactVersion& loaded) {
    LockUnchangedContactWith(dm, kVersionSql, contactId, loaded);
}

TContactVersion ReadContactVersionWith(TDataModAbstract& dm, const QString& versionSql, qint64 contactId) {
    const auto q = dm.OpenQuery(versionSql, {contactId});
    if (q->IsEmpty()) return {QStringLiteral("gone")};
    QStringList parts;
    for (int i = 0; i < q->FieldCount(); ++i) parts << VersionPart(q->Fields(i));
    return {parts.join(u'|')};
}

void LockUnchangedContactWith(TDataModAbstract& dm, const QString& versionSql, qint64 contactId,
                              const TContactVersion& loaded) {
    if (ReadContactVersionWith(dm, versionSql, contactId) != loaded)
        throw EDatabaseError(QStringLiteral("The contact was changed by another user after it was read here "
                                            "(update conflicts with concurrent update)."),
                             EDatabaseError::Kind::UpdateConflict);
    dm.OpenQuery(QStringLiteral("select Id from People where Id = ? with lock"), {contactId});
}
