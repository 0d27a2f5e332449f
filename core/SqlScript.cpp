/*
 * Scans the script once from left to right, gathering text in a buffer until the delimiter in
 * force matches outside quotes and comments. There the buffer is either read as a SET TERM, which
 * changes the delimiter for the rest of the scan, or trimmed and added to the statements. Quotes
 * and comments are copied whole into the buffer, so they stay in the statement they belong to.
 */
#include "SqlScript.h"

#include <QRegularExpression>

namespace {

// "SET TERM <new> <old>" with the old terminator optional at the end of text.
bool ParseSetTerm(const QString& statement, QString& newDelimiter) {
    // The caller has already cut the text at the old terminator, so "SET TERM ^ ;" arrives as "SET
    // TERM ^ " and yields "^".
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(statement);
    if (!m.hasMatch()) return false;
    newDelimiter = m.captured(1);
    return true;
}

void Push(QStringList& out, const QString& text) {
    const QString trimmed = text.trimmed();
    // Blank text between two delimiters, as in ";;", adds no statement.
    if (!trimmed.isEmpty()) out << trimmed;
}

} // namespace

TSqlScriptSplit SplitSqlScript(const QString& script, const QString& delimiter, TDelimiterType type) {
    TSqlScriptSplit result;
    // Must not be empty: an empty delimiter would match everywhere without moving i on. A SET TERM
    // cannot empty it either, since its pattern needs at least one character.
    QString delim = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            // Quoted text runs to the matching quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // Without a closing quote j equals n: mid stops at the end of the text and the scan
            // ends.
            current += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            qsizetype j = script.indexOf(u'\n', i);
            // The line break itself is left to the next round, which copies it, so the comment
            // cannot swallow the line after it.
            if (j < 0) j = n;
            current += script.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            current += script.mid(i, j - i);
            i = j;
            continue;
        }
        if (QStringView(script).mid(i, delim.size()) == delim) {
            const qsizetype matched = delim.size();
            QString newDelim;
            if (type == TDelimiterType::SetTerm && ParseSetTerm(current, newDelim)) {
                delim = newDelim;
            } else {
                Push(result.statements, current);
            }
            current.clear();
            i += matched;
            continue;
        }
        current += c;
        ++i;
    }
    // A trailing statement without a delimiter still runs.
    QString newDelim;
    if (!(type == TDelimiterType::SetTerm && ParseSetTerm(current, newDelim))) {
        Push(result.statements, current);
    } else {
        delim = newDelim;
    }
    result.finalDelimiter = delim;
    return result;
}
