#pragma once
// Data values inside texts shown to the user. A value from a file, the
// database or a client is quoted at a bounded length, so that no value sizes
// a message box or makes it slow to lay out.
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
// ends with "…".
QString QuotedValue(const QString& value, qsizetype maxChars = kMaxQuotedChars);

// A text that mixes words and values (an error report, a summary), cut the
// same way after maxChars characters or maxLines lines; its line breaks stay.
QString BoundedMessage(const QString& text, qsizetype maxChars = kMaxMessageChars,
                       qsizetype maxLines = kMaxMessageLines);
