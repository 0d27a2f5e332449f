/*
 * Sorts a failure into one kind by its SQL code and message text, then answers narrower yes-or-no
 * questions from that kind. ErrorKindOf is the shared step: it takes the kind a database error
 * carries, or classifies the text of another exception. The duplicate tests also look for a rule's
 * name in the message. Only the storage-full test goes by the text alone.
 */
#include "db/DatabaseErrors.h"

EDatabaseError::Kind ClassifyDatabaseError(int sqlCode, const QString& text) {
    using K = EDatabaseError::Kind;
    // The first match wins, so the order of the tests matters. A text with both "Error reading
    // data from the connection" and "Unable to complete network request to host" gives
    // ConnectionLost, not ServerUnreachable. Matching is case-sensitive except for the connection
    // texts.
    if (sqlCode == -803 || text.contains(QLatin1String("UNIQUE KEY")) || text.contains(QLatin1String("duplicate value")) ||
        text.contains(QLatin1String("Duplicate")))
        return K::Duplicate;
    if (text.contains(QLatin1String("truncation"))) return K::Truncation;
    if (text.contains(QLatin1String("connection lost"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("connection shutdown"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Error writing data to the connection"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Error reading data from the connection"), Qt::CaseInsensitive))
        return K::ConnectionLost;
    // Two users at one row: Firebird reports a conflict or a deadlock (SQL
    // code -913) or, without waiting, a lock it could not take (-901).
    if (sqlCode == -913 || text.contains(QLatin1String("update conflicts with concurrent update")) ||
        text.contains(QLatin1String("lock conflict on no wait transaction")) ||
        text.contains(QLatin1String("lock time-out on wait transaction")))
        return K::UpdateConflict;
    if (text.contains(QLatin1String("Your user name and password are not defined")) ||
        text.contains(QLatin1String("Install incomplete, please read the Compatibility chapter")))
        return K::LoginRefused;
    if (text.contains(QLatin1String("Unable to complete network request to host")) ||
        text.contains(QLatin1String("Failed to establish a connection")) ||
        text.contains(QLatin1String("Failed to locate host machine")))
        return K::ServerUnreachable;
    // Tested last, so a known text above outranks these codes.
    if (sqlCode == -204 || sqlCode == -206) return K::MissingObject;
    return K::Other;
}

EDatabaseError::Kind ErrorKindOf(const Exception& e) {
    // The pointer form of the cast yields null for other exception types instead of throwing.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) return db->ErrorKind();
    // Code 0 matches none of the codes tested, so the text alone decides.
    return ClassifyDatabaseError(0, e.Message());
}

namespace {

// The names of the schema's unique indexes appear in the errors they raise;
// the words "UNIQUE KEY" only in those of unique constraints (see schema.sql).
bool DuplicateNaming(const Exception& e, QLatin1String name) {
    return ErrorKindOf(e) == EDatabaseError::Kind::Duplicate && e.Message().contains(name);
}

} // namespace

bool ErrorIsDuplicate(const Exception& e) { return ErrorKindOf(e) == EDatabaseError::Kind::Duplicate; }

bool ErrorIsUniqueKey(const Exception& e) { return DuplicateNaming(e, QLatin1String("UNIQUE KEY")); }

bool ErrorIsDuplicateName(const Exception& e) {
    // Either index name will do, since the two layouts name theirs differently.
    return DuplicateNaming(e, QLatin1String("UNQ1_PEOPLE")) || DuplicateNaming(e, QLatin1String("IDXNAME2"));
}

bool ErrorIsDuplicateSectionName(const Exception& e) {
    return DuplicateNaming(e, QLatin1String("UNQ1_SECTIONNAMES"));
}

bool ErrorIsDuplicateOf(const Exception& e, const QString& ruleName) {
    // Ignores case, unlike DuplicateNaming, so the caller's spelling of the rule need not match
    // the message's.
    return ErrorKindOf(e) == EDatabaseError::Kind::Duplicate && e.Message().contains(ruleName, Qt::CaseInsensitive);
}

bool ErrorIsTruncation(const Exception& e) { return ErrorKindOf(e) == EDatabaseError::Kind::Truncation; }

bool ErrorIsStorageFull(const Exception& e) {
    // The system's words for ENOSPC, EDQUOT and EFBIG, as Firebird and the
    // file layer pass them on.
    const QString& text = e.Message();
    // The classifier has no kind for a full disk, so the text is searched whatever kind the error
    // carries.
    return text.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("File too large"), Qt::CaseInsensitive);
}

bool ErrorIsUpdateConflict(const Exception& e) { return ErrorKindOf(e) == EDatabaseError::Kind::UpdateConflict; }

bool ErrorIsLoginRefused(const Exception& e) { return ErrorKindOf(e) == EDatabaseError::Kind::LoginRefused; }

bool ErrorIsServerUnreachable(const Exception& e) {
    return ErrorKindOf(e) == EDatabaseError::Kind::ServerUnreachable;
}

bool ErrorEndsBulkWrite(const Exception& e) {
    // Duplicates, truncations and update conflicts are left out: they concern one record, and the
    // next may still succeed.
    return ErrorKindOf(e) == EDatabaseError::Kind::ConnectionLost || ErrorIsLoginRefused(e) ||
           ErrorIsServerUnreachable(e) || ErrorIsStorageFull(e);
}
