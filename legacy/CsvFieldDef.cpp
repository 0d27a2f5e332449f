/*
 * Builds the grid's column text; a count below 2 still gives "1", and below 36 NameFallback
 * changes nothing.
 */
#include "CsvFieldDef.h"

namespace legacy {

QByteArray BuildFieldDef(int ColumnCount, bool NameFallback) {
    QByteArray def("1");
    for (int n = 2; n <= ColumnCount; ++n) def += ',' + QByteArray::number(n);
    if (NameFallback) {
        if (const qsizetype at = def.indexOf("36"); at >= 0) def.replace(at, 2, "36:$1024");
    }
    return def;
}

} // namespace legacy
