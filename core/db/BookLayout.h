#pragma once
// Which of the two layouts an open address book has. A book of the current
// layout carries the table VLPROFILES; one of the legacy layout does not (a
// view of that name does not count). The launcher decides by it whether to
// migrate, and each edition refuses, in plain words, a book of the other.
//
//   if (!IsCurrentLayoutBook(dm)) say("this book is of the older layout");

class TDataModAbstract;

bool IsCurrentLayoutBook(TDataModAbstract& dm);
