#pragma once
// The trims of texts that names, section names and field values get before
// they are stored or compared. Each keeps the characters between the trimmed
// ends exactly as they are.
//
//   TrimLowChars(QStringLiteral("\t Home \r\n"))   // "Home"

#include <QString>

// Without leading and trailing characters of code 32 or below (blanks and
// control characters).
QString TrimLowChars(const QString& text);
// Without leading characters of code 32 or below.
QString TrimLeftLowChars(const QString& text);
// Without leading and trailing white space, control and format characters.
QString TrimUnicode(const QString& text);
// Without trailing blanks (code 32 only): the text as the database compares
// it, where they do not count.
QString TrimTrailingBlanks(const QString& text);
