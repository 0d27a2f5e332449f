/*
 * Passes the sync updater's reads and writes on to the data module dm_, narrowing 64-bit contact
 * ids through LegacyIdOf on the way in. It holds only a reference, so the module must outlive this
 * object.
 */
#include "SyncStore.h"

#include "DmG.h"

#include "data/SyncStore.h"

namespace legacy {

bool TSyncStore::SyncLogEnabled() const { return dm_.EnableSyncLog(); }

// The leading :: is needed: the bare name would find this one-argument member.
void TSyncStore::RunInTransaction(const std::function<void()>& fn) { ::RunInTransaction(dm_, fn); }

QString TSyncStore::GetContactName(qint64 id) { return dm_.GetContactName(LegacyIdOf(id)); }

bool TSyncStore::ContactExists(qint64 id) {
    // Filled by the call and then dropped; only the return value answers.
    bool isCompany = false;
    return dm_.GetIsCompany(LegacyIdOf(id), isCompany);
}

qint64 TSyncStore::FindContactForSync(const QString& fullName, const QString& surname, const QString& givenName,
                                      const QString& midName) {
    const TLegacyId byAllParts = dm_.FindContactIdByNameParts(fullName, surname, givenName, midName);
    // A result of 0 or below falls through to the split name.
    if (byAllParts >= 1) return byAllParts;
    // Without a surname or a given name the split name names nobody: every
    // company and every person known by a full name alone has empty parts.
    if (surname.isEmpty() && givenName.isEmpty()) return 0;
    // Turns a negative result into 0, the no-match value: -1 gives 0, 57 stays 57.
    return qMax<TLegacyId>(0, dm_.FindContactIdBySplitName(surname, givenName, midName));
}

qint64 TSyncStore::CreateContactForSync(const QString& name, bool isCompany) {
    return dm_.CreateContactForSync(name, isCompany);
}

// failureText may be null, and is left untouched on success.
bool TSyncStore::DeleteContactForSync(qint64 id, QString* failureText) {
    if (dm_.DeleteContact(LegacyIdOf(id))) return true;
    if (failureText) *failureText = QStringLiteral("The contact %1 could not be deleted.").arg(id);
    return false;
}

void TSyncStore::SyncSetField(qint64 id, const QString& section, const QString& field, const QString& value) {
    dm_.SyncSetField(LegacyIdOf(id), section, field, value);
}

void TSyncStore::SetContactProperty(qint64 id, const QString& property, const QString& value,
                                    const QString& nameForEmpty) {
    // LegacyIdOf runs while the arguments are evaluated, so an id it refuses never reaches
    // SetPeopleProperty.
    SetPeopleProperty(dm_, dm_.ListBySurname(), LegacyIdOf(id), property, value, nameForEmpty);
}

void TSyncStore::ClearDeletionLogs() { dm_.ClearDeletionLogs(); }

}  // namespace legacy
