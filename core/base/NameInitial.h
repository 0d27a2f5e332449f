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
