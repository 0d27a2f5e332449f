#pragma once
// The first character of a name, as the initial column and the initials
// windows show it.
//
//   const QString initial = GetNameInitial(QStringLiteral("zoe"));   // "Z"

#include <QByteArray>
#include <QString>

// UTF-8 bytes of the text's first character: 1, 2, 3, or 4 outside the BMP.
int Utf8CharSize(const QString& text);
// The UTF-8 bytes of the first character; a one-byte character upper-cased.
QByteArray GetUtf8Initial(const QByteArray& utf8);
// The first character (a whole surrogate pair outside the BMP); ASCII upper-cased.
QString GetNameInitial(const QString& name);

class QCollator;

// Names and initials are ordered by the Unicode collation rules (the root
// order of the Unicode Collation Algorithm, which the database's UNICODE
// collation follows) in whatever locale the program runs: "Åberg" and
// "Łukasz" come before "Zeller", and an upper-case letter after its
// lower-case one.
QCollator NameCollator();
// The column in that order, for an "order by" of the database: "FullName
// collate unicode" for a UTF8 column (the current layout's).
QString CollatedColumn(const QString& column);
// The same for a column that may be of another character set (the legacy
// layout's UNICODE_FSS, which has no UNICODE collation): cast to UTF8 of
// the column's length first.
QString CollatedUtf8Column(const QString& column, int length);
