/*
 * Carries out the writes of a sync by handing most of them to the shared contact writes and
 * lookups. The exception is SetPeopleProperty, which updates the People row with its own SQL and
 * takes the connection and the list order as arguments, so it also works without a TSyncStore. It
 * can run two statements and opens no transaction itself; a caller that needs both or neither
 * wraps the call, as RunInTransaction allows.
 */
#include "data/SyncStore.h"

#include "base/MessageText.h"
#include "base/NameInitial.h"
#include "base/Trim.h"
#include "data/ContactLookups.h"
#include "data/ContactWrites.h"
#include "data/NameSplit.h"

namespace {

// The People column of a row property, whatever the letter case of its name.
QString PropertyColumn(const QString& name) {
    // The result has the spelling of this list, not the caller's: "fullname" gives "FullName".
    // SetPeopleProperty relies on that, since it compares the column case-sensitively afterwards.
    static const char* const kColumns[] = {"FullName", "Surname", "GivenName", "MidName", "Title", "Notes"};
    for (const char* column : kColumns)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) return QLatin1String(column);
    return QString();
}

}  // namespace

void TSyncStore::RunInTransaction(const std::function<void()>& fn) { writes_.RunInTransaction(fn); }

QString TSyncStore::GetContactName(qint64 id) { return lookups_.GetContactName(id); }

bool TSyncStore::ContactExists(qint64 id) {
    bool isCompany = false;
    // The lookup's return value is the answer; the company flag is read only because the call has
    // to fill it.
    return lookups_.GetIsCompany(id, isCompany);
}

qint64 TSyncStore::FindContactForSync(const QString& fullName, const QString& surname, const QString& givenName,
                                      const QString& midName) {
    return lookups_.FindContactIdByNameParts(fullName, surname, givenName, midName);
}

qint64 TSyncStore::CreateContactForSync(const QString& name, bool isCompany) {
    return writes_.CreateContactForSync(name, isCompany).Value;
}

bool TSyncStore::DeleteContactForSync(qint64 id, QString* failureText) {
    return writes_.DeleteContact(true, TContactId(id), failureText);
}

void TSyncStore::SyncSetField(qint64 id, const QString& section, const QString& field, const QString& value) {
    writes_.SyncSetField(section, field, TContactId(id), value);
}

void SetPeopleProperty(TDataModAbstract& db, bool listBySurname, qint64 id, const QString& property,
                       const QString& given, const QString& nameForEmpty) {
    const QString column = PropertyColumn(property);
    // Refused before the first statement, so an unknown property leaves the row untouched.
    if (column.isEmpty())
        throw EAppError(QStringLiteral("%1 is not a property of a contact.").arg(QuotedValue(property)));
    // The name and its parts as every write stores them (a blank name takes
    // nameForEmpty, and without one is refused); the title and the notes as
    // they came.
    const bool isFullName = column == QLatin1String("FullName");
    const bool isPart = !isFullName && column != QLatin1String("Title") && column != QLatin1String("Notes");
    // For a FullName of blanks with nameForEmpty "Smith", "Smith" goes through StoredFullName; a
    // given name that is not blank never looks at nameForEmpty.
    const QString stored = isFullName ? StoredFullName(IsNoName(given) ? nameForEmpty : given)
                           : isPart   ? StoredNamePart(given)
                                      : given;
    // The initial is taken from the stored text, not the given one, so that it matches the column.
    // Listed by surname, a new FullName leaves Initial alone, and so does a surname that ends up
    // empty.
    if ((listBySurname && column == QLatin1String("Surname") && !stored.isEmpty()) || (!listBySurname && isFullName))
        db.ExecSql(QStringLiteral("update People set Initial=? where Id=?"), {GetNameInitial(stored), id});
    // The column comes from the fixed list above, never from the caller.
    db.ExecSql(QStringLiteral("update People set %1=? where Id=?").arg(column), {stored, id});
}

void TSyncStore::SetContactProperty(qint64 id, const QString& property, const QString& value,
                                    const QString& nameForEmpty) {
    SetPeopleProperty(db_, options_.ListBySurname(), id, property, value, nameForEmpty);
}

void TSyncStore::ClearDeletionLogs() { writes_.ClearDeletionLogs(); }
