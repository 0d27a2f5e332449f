/*
 * Narrows the plain object's 64-bit results to the legacy interface's 32-bit answers, behind an
 * adaptor of its own.
 */
#include "automation/ComVuvevuZadudiriLegacy.h"

#include "base/Exceptions.h"
#include "VuvevuZadudiriLegacyAdaptor.h"

#include <limits>

TVuvevuZadudiriLegacyBus::TVuvevuZadudiriLegacyBus(TVuvevuZadudiri object, QObject* parent)
    : TVuvevuZadudiriBusBase(std::move(object), parent) {
    SetChangeLogVersion(kLegacyChangeLogVersion);
    // Owned by this object as its QObject parent.
    new TAdmittingAdaptor<TVuvevuZadudiriLegacyAdaptor>(this);
}

int TVuvevuZadudiriLegacyBus::CreateContact(const QString& n) {
    qint64 result = -3;
    try {
        result = TVuvevuZadudiri::CreateContact(n);
    } catch (const Exception&) {
        // Answered as a number, so Dispatch sees no failure to turn into an error reply.
        return 3;
    }
    if (result > 0) return 0;
    return result == -2 ? 1 : 3;
}

int TVuvevuZadudiriLegacyBus::GetContactID(int Idx) {
    const qint64 id = TVuvevuZadudiri::GetContactID(Idx);
    // Checked before the cast: 2147483648 raises here instead of reaching the caller as a
    // different, negative id.
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        throw EAppError(QStringLiteral("The contact id %1 does not fit a 32-bit number.").arg(id));
    return int(id);
}
