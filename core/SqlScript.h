#pragma once
// Splits an SQL script into statements, the way the script processor runs it:
// statements end at the delimiter, "SET TERM x ;" changes the delimiter, and
// delimiters inside quotes or comments do not count. Nothing is read as a
// parameter mark.

#include <QString>
#include <QStringList>

enum class TDelimiterType { Default, SetTerm };

struct TSqlScriptSplit {
    QStringList statements;
    QString finalDelimiter;
};

TSqlScriptSplit SplitSqlScript(const QString& script, const QString& delimiter, TDelimiterType type);
