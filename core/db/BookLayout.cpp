#include "db/BookLayout.h"

#include "db/DataAbstract.h"

bool IsCurrentLayoutBook(TDataModAbstract& dm) {
    return !dm.OpenQuery(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ? and "
                                        "RDB$VIEW_SOURCE is null"),
                         {QStringLiteral("VLPROFILES")})
                ->IsEmpty();
}
