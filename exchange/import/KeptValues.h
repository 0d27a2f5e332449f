#pragma once
// What every importer says of the values it found no place for: they are
// kept in one section under their own names, and the writers' bookkeeping
// is named once in the summary.
//
//   importer.AddField(kKeptSection, QStringLiteral("Locker"), value);
//   notes << KeptValuesNote(kept) << BookkeepingNote({"PRODID", "REV"});

#include <QString>
#include <QStringList>

// The section that keeps the values without a place of their own.
inline const QString kKeptSection = QStringLiteral("More");

// "N value(s) without a place of their own were kept in section "More"."; empty for none.
QString KeptValuesNote(int Count);
// "Left out as the writing programs' own bookkeeping: A, B." in sorted order; empty for none.
QString BookkeepingNote(QStringList Kinds);
