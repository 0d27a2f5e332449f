#pragma once
// Which of the two layouts an open address book has. A book of the current
// layout carries the table VLPROFILES; one of the legacy layout does not (a
// view of that name does not count). The launcher decides by it whether to
// migrate, and each edition refuses, in plain words, a book of the other.
// A book of the current layout made before some of its indexes were added
// gets them when the program connects to it.
//
//   if (!IsCurrentLayoutBook(dm)) say("this book is of the older layout");
//   AddMissingIndexes(dm);

#include <QList>
#include <QString>

class TDataModAbstract;

bool IsCurrentLayoutBook(TDataModAbstract& dm);

// An index of the current layout (resources/schema.sql) that books made
// before it lack, with the column of its table that such a book must have
// for it (a book older still has neither, and goes without).
struct TLayoutIndex {
    QString Name;
    QString Table;
    QString Column;
    QString Create;
};
const QList<TLayoutIndex>& AddedLayoutIndexes();

// Makes the added indexes that a book of the current layout lacks, each in
// a transaction of its own; nothing in a book of the other layout. An index
// that cannot be made (a server book whose login may not change it, a table
// in use by another program) is left out: the statements that would use it
// go their older way (TDataModAbstract::HasIndex). The names of those made.
QStringList AddMissingIndexes(TDataModAbstract& dm);
