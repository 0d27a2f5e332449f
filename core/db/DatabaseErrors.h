#pragma once
// The one place that recognises what a database error means.

#include "base/Exceptions.h"

#include <QString>

EDatabaseError::Kind ClassifyDatabaseError(int sqlCode, const QString& text);

// The texts by which callers recognise constraint errors.
inline bool ErrorIsUniqueKey(const Exception& e) { return e.Message().contains(QLatin1String("UNIQUE KEY")); }
inline bool ErrorIsDuplicateName(const Exception& e) { return e.Message().contains(QLatin1String("UNQ1_PEOPLE")); }
inline bool ErrorIsTruncation(const Exception& e) { return e.Message().contains(QLatin1String("truncation")); }
