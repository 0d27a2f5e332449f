#pragma once
// Splits an SQL script into statements, the way the script processor runs it:
// statements end at the delimiter, "SET TERM x ;" changes the delimiter, and
// delimiters inside quotes or comments do not count. Nothing is read as a
// parameter mark.

#include <QList>
#include <QString>
#include <QStringList>

enum class TDelimiterType { Default, SetTerm };

struct TSqlScriptSplit {
    QStringList statements;
    QString finalDelimiter;
};

// Statements that hold nothing but comments are left out.
TSqlScriptSplit SplitSqlScript(const QString& script, const QString& delimiter, TDelimiterType type);

// The statement with its comments replaced by blanks; quoted text is kept.
QString SqlWithoutComments(const QString& sql);
// The first word of the statement after comments and opening parentheses,
// upper-cased ("SELECT", "EXECUTE", ...); empty when there is none.
QString SqlFirstKeyword(const QString& sql);
// Positions of the "?" parameter marks outside quotes and comments.
QList<qsizetype> SqlParamMarks(const QString& sql);
