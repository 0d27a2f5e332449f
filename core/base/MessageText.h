#pragma once
// Data values inside texts shown to the user. A value from a file, the
// database or a client is quoted at a bounded length, so that no value sizes
// a message box or makes it slow to lay out, and in an isolate of its own
// where it could change the order in which the rest of the message reads.
//
//   ShowMessageDlg(QStringLiteral("Cannot read %1").arg(QuotedValue(path)), ...);
//   ShowMessageDlg(BoundedMessage(ExceptionReport(e)), ...);

#include <QString>

// The most characters of one quoted value.
inline constexpr qsizetype kMaxQuotedChars = 200;
// The most characters and lines of a whole message that carries values.
inline constexpr qsizetype kMaxMessageChars = 2000;
inline constexpr qsizetype kMaxMessageLines = 30;

// The value as one line (control characters and line breaks become blanks)
// of at most maxChars characters; a longer value is cut before a whole
// character (never inside a surrogate pair or before a combining mark) and
// ends with "…". A value that holds right-to-left letters, bidi controls
// (embeddings, overrides, isolates, marks) or zero-width controls comes
// between U+2068 and U+2069, its own controls closed inside, so that the
// words around it keep their order; any other value is returned as it is.
//
//   QuotedValue(QStringLiteral("inv\u202Efdp.exe"))   // "\u2068inv\u202Efdp.exe\u202C\u2069"
QString QuotedValue(const QString& value, qsizetype maxChars = kMaxQuotedChars);

// A text that mixes words and values (an error report, a summary), cut the
// same way after maxChars characters or maxLines lines; its line breaks stay.
// A word of it (up to a blank or a line break) that holds an embedding,
// override or isolate control is isolated as QuotedValue isolates a value.
QString BoundedMessage(const QString& text, qsizetype maxChars = kMaxMessageChars,
                       qsizetype maxLines = kMaxMessageLines);

// The text between U+2068 and U+2069, its embeddings, overrides and
// isolates closed inside and an isolate end without its start left out.
QString IsolatedText(const QString& text);
