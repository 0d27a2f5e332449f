#pragma once
// Which of the two layouts an open address book has. A book of the current
// layout carries the table VLPROFILES; one of the legacy layout does not (a
// view of that name does not count). The launcher decides by it whether to
// migrate, and each edition refuses, in plain words, a book of the other.
// A book of the current layout made before some of its indexes were added
// gets them when the program connects to it, where that keeps no one waiting.
//
//   if (!IsCurrentLayoutBook(dm)) say("this book is of the older layout");
//   const TIndexBuild build = BuildMissingIndexes(dm, watch);

#include "db/IndexBuild.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// What became of the added indexes a book lacked.
struct TIndexBuild {
    enum class TLeft {
        None,            // nothing is missing any more (or nothing can be made)
        OthersAttached,  // others have the book open: none was tried (or one came meanwhile: stopped)
        Locked,          // another user's uncommitted write stood in the way
        Stopped,         // the build was stopped; the book is as it was
    };
    QStringList Made;
    // The indexes the book still lacks for one of the reasons above (an
    // index the login may not make, or one that fails for a reason of its
    // own, is not counted: it would fail again).
    QStringList Left;
    TLeft Why = TLeft::None;
};

// Makes the added indexes that a book of the current layout lacks, each in
// a transaction of its own that waits for no lock, on an attachment apart
// (RunApart, which Watch follows), and only while no one else has the book
// open: building an index keeps every other user's writes to its table
// waiting, and waits itself for their uncommitted ones. Nothing in a book
// of the other layout. The statements that would use an index the book
// lacks go their older way (TDataModAbstract::HasIndex).
TIndexBuild BuildMissingIndexes(TDataModAbstract& dm, const TApartWatch& watch = {});
// The same, the caller waiting; the names of the indexes made.
QStringList AddMissingIndexes(TDataModAbstract& dm);
