#include "db/DatabaseErrors.h"

EDatabaseError::Kind ClassifyDatabaseError(int sqlCode, const QString& text) {
    using K = EDatabaseError::Kind;
    if (sqlCode == -803 || text.contains(QLatin1String("UNIQUE KEY")) || text.contains(QLatin1String("duplicate value")) ||
        text.contains(QLatin1String("Duplicate")))
        return K::Duplicate;
    if (text.contains(QLatin1String("truncation"))) return K::Truncation;
    if (text.contains(QLatin1String("connection lost"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("connection shutdown"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Error writing data to the connection"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Error reading data from the connection"), Qt::CaseInsensitive))
        return K::ConnectionLost;
    if (sqlCode == -204 || sqlCode == -206) return K::MissingObject;
    return K::Other;
}
