#include "db/BookLayout.h"

#include "base/Exceptions.h"
#include "db/DataAbstract.h"

#include <QDebug>

bool IsCurrentLayoutBook(TDataModAbstract& dm) {
    return !dm.OpenQuery(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ? and "
                                        "RDB$VIEW_SOURCE is null"),
                         {QStringLiteral("VLPROFILES")})
                ->IsEmpty();
}

const QList<TLayoutIndex>& AddedLayoutIndexes() {
    static const QList<TLayoutIndex> indexes{
        {QStringLiteral("IDX_PEOPLE_UPPERNAME"), QStringLiteral("PEOPLE"), QStringLiteral("FULLNAME"),
         QStringLiteral("CREATE INDEX IDX_PEOPLE_UPPERNAME ON People COMPUTED BY (UPPER(FullName))")},
        {QStringLiteral("IDX_PHONESUFFIXES_NAME"), QStringLiteral("PHONESUFFIXES"), QStringLiteral("FIELDNAME"),
         QStringLiteral("CREATE INDEX IDX_PHONESUFFIXES_NAME ON PhoneSuffixes (FieldName, Digits)")},
    };
    return indexes;
}

QStringList AddMissingIndexes(TDataModAbstract& dm) {
    QStringList made;
    try {
        if (!IsCurrentLayoutBook(dm)) return made;
    } catch (const Exception&) {
        return made;   // the connection's next statement tells what is wrong
    }
    for (const TLayoutIndex& index : AddedLayoutIndexes()) {
        try {
            if (dm.HasIndex(index.Name) || !dm.HasColumn(index.Table, index.Column)) continue;
            RunInTransaction(dm, [&] { dm.ExecSql(index.Create); });
            made << index.Name;
        } catch (const Exception& e) {
            qWarning().noquote() << "The index" << index.Name << "was not made:" << e.Message();
        }
    }
    return made;
}
