#include "ProgramIcon.h"

// A resource built into a static library is registered by hand, from the global namespace.
static void RegisterIconResource() { Q_INIT_RESOURCE(velmora); }

QIcon ProgramIcon() {
    static const bool registered = (RegisterIconResource(), true);
    (void)registered;
    return QIcon(QStringLiteral(":/velmora/velmora.png"));
}
