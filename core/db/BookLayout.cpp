/*
 * Tells the layout of a book from the database's system tables and builds the indexes that a
 * current book lacks. BuildMissingIndexes first lists what is missing, gives up early when there
 * is nothing to do or others are attached, and otherwise runs the create statements apart and
 * sorts each outcome into Made, Left or the log.
 */
#include "db/BookLayout.h"

#include "base/Exceptions.h"
#include "db/DataAbstract.h"

#include <QDebug>

bool IsCurrentLayoutBook(TDataModAbstract& dm) {
    // Firebird keeps unquoted names in capitals, so the name is compared in capitals. A table has
    // no view source, which is what rules out a view.
    return !dm.OpenQuery(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ? and "
                                        "RDB$VIEW_SOURCE is null"),
                         {QStringLiteral("VLPROFILES")})
                ->IsEmpty();
}

// Name must be the name that Create gives the index: HasIndex looks for Name, and with a different
// one the index would count as missing at every connection.
const QList<TLayoutIndex>& AddedLayoutIndexes() {
    static const QList<TLayoutIndex> indexes{
        {QStringLiteral("IDX_PEOPLE_UPPERNAME"), QStringLiteral("PEOPLE"), QStringLiteral("FULLNAME"),
         QStringLiteral("CREATE INDEX IDX_PEOPLE_UPPERNAME ON People COMPUTED BY (UPPER(FullName))")},
        {QStringLiteral("IDX_PHONESUFFIXES_NAME"), QStringLiteral("PHONESUFFIXES"), QStringLiteral("FIELDNAME"),
         QStringLiteral("CREATE INDEX IDX_PHONESUFFIXES_NAME ON PhoneSuffixes (FieldName, Digits)")},
    };
    return indexes;
}

namespace {

// The added indexes the book lacks and can have.
QList<TLayoutIndex> MissingIndexes(TDataModAbstract& dm) {
    QList<TLayoutIndex> missing;
    // A legacy book ends here with an empty list, so nothing is built in it.
    if (!IsCurrentLayoutBook(dm)) return missing;
    for (const TLayoutIndex& index : AddedLayoutIndexes())
        if (!dm.HasIndex(index.Name) && dm.HasColumn(index.Table, index.Column)) missing << index;
    return missing;
}

} // namespace

TIndexBuild BuildMissingIndexes(TDataModAbstract& dm, const TApartWatch& watch) {
    TIndexBuild build;
    QList<TLayoutIndex> missing;
    try {
        missing = MissingIndexes(dm);
        if (missing.isEmpty()) return build;
        if (OtherAttachments(dm) > 0) {
            // All missing indexes are reported as left, since none is tried.
            for (const TLayoutIndex& index : missing) build.Left << index.Name;
            build.Why = TIndexBuild::TLeft::OthersAttached;
            return build;
        }
    } catch (const Exception&) {
        // The result is still empty here, because Left is filled only after the last call that can
        // raise.
        return build;   // the connection's next statement tells what is wrong
    }
    QStringList statements;
    for (const TLayoutIndex& index : missing) statements << index.Create;
    const QList<TApartOutcome> outcomes = RunApart(dm, statements, watch);
    // Outcomes belong to the missing indexes by position, so statements must keep the order of
    // missing. The second bound guards against a shorter list of outcomes.
    for (qsizetype i = 0; i < missing.size() && i < outcomes.size(); ++i) {
        const QString& name = missing[i].Name;
        switch (outcomes[i].Result) {
        case TApartOutcome::Kind::Done: build.Made << name; break;
        case TApartOutcome::Kind::Locked:
            build.Left << name;
            // A lock gives the reason only when none is set, while a stop or an arrival replaces
            // it: Locked and then Stopped leaves both names in Left and Why as Stopped.
            if (build.Why == TIndexBuild::TLeft::None) build.Why = TIndexBuild::TLeft::Locked;
            break;
        case TApartOutcome::Kind::Stopped:
            build.Left << name;
            build.Why = TIndexBuild::TLeft::Stopped;
            break;
        case TApartOutcome::Kind::OthersArrived:
            build.Left << name;
            build.Why = TIndexBuild::TLeft::OthersAttached;
            break;
        case TApartOutcome::Kind::Failed:
            // Only logged: the name goes into neither list and Why stays as it was.
            qWarning().noquote() << "The index" << name << "was not made:" << outcomes[i].Message;
            break;
        }
    }
    // The connection's kept answers about the layout predate the build.
    if (!build.Made.isEmpty()) dm.ForgetLayoutAnswers();
    return build;
}

QStringList AddMissingIndexes(TDataModAbstract& dm) { return BuildMissingIndexes(dm).Made; }
