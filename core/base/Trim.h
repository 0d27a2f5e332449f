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

// A character that breaks a line or controls the terminal: C0 and C1
// controls, DEL, and the Unicode line and paragraph separators. OneLineName
// takes these out of a name.
bool BreaksName(QChar c);

// A name as it is stored (a contact's name and its parts, a section's or a
// field's name): each run of tabs, line breaks and other control characters,
// with the blanks beside it, becomes one blank, and blanks and control
// characters at both ends go. Blanks between words stay as they were given;
// a null text stays null, any other one stays non-null.
//
//   OneLineName(QStringLiteral(" Tab\tName\r\nLine "))   // "Tab Name Line"
QString OneLineName(const QString& text);
// The initial stored beside a name put on one line: initial itself, unless
// it is a blank or a control character (taken from the name before its ends
// went), then storedNameInitial, the initial of the name as stored.
QString InitialOfOneLineName(const QString& initial, const QString& storedNameInitial);

// Whether a contact name is empty once blanks, control and format characters
// are taken away (TrimUnicode): such a name names nobody, and is refused
// wherever a contact is stored.
bool IsNoName(const QString& name);

// The largest cut at or before pos (a UTF-16 position inside the text) that
// keeps whole characters: not between the halves of a surrogate pair, not
// between a character and its marks.
qsizetype WholeCharacterCut(const QString& text, qsizetype pos);

// The head of the text of at most chars characters (a surrogate pair is one
// character, as the database counts them), cut before a whole character:
// never between the halves of a surrogate pair, nor between a character and
// the marks that follow it.
//
//   CutToChars(QStringLiteral("Zoe\u0308"), 3)   // "Zo": the e goes with its mark
QString CutToChars(const QString& text, qsizetype chars);
