/*
 * Supplies the SQL texts with which the change-log reads work on the legacy tables. Each question
 * mark takes the time to read from, and the comparisons are strict, so a change at exactly that
 * time is left out.
 */
#include "ChangeLogStore.h"

namespace legacy {

TChangeLogStatements ChangeLogStatements() {
    TChangeLogStatements s;
    s.Deletions = QStringLiteral("select PeopleID from DeletionLog where DeletionTime>?");
    s.LostFields = QStringLiteral("select PeopleID, SectionName, FieldName from FieldDeletionLog "
                                  "where ChangeTime>? order by PeopleID, ChangeTime");
    // A field row is found by its contact; its section (by name) gives the order.
    s.FieldJoins = QStringLiteral("join SectionFields on SectionFields.PeopleId=People.Id "
                                  "left join Sections on Sections.PeopleId=SectionFields.PeopleId and "
                                  "Sections.Name=SectionFields.SectionName");
    s.FieldColumns = QStringLiteral("SectionFields.PeopleId, SectionFields.SectionName, SectionFields.FieldName, "
                                    "SectionFields.FieldValue");
    // Fields whose section has no Sections row stay in through the left join, with a null section
    // order.
    s.FieldOrder = QStringLiteral("SectionFields.PeopleId, Sections.OrderNo, SectionFields.SectionName, "
                                  "SectionFields.OrderNo");
    s.FieldChangedSince = QStringLiteral("exists (select 1 from SectionFields Changed where "
                                         "Changed.PeopleId=People.Id and Changed.DateModified>?)");
    // distinct gives a contact one joined row however many fields it lost; otherwise it would
    // repeat.
    s.LostContactsJoin = QStringLiteral("join (select distinct PeopleID from FieldDeletionLog where ChangeTime>?) "
                                        "Lost on Lost.PeopleID=People.Id");
    return s;
}

}  // namespace legacy
