/*
 * Splits SQL scripts into statements and answers small questions about SQL text: its first
 * keyword, its parameter marks, its text without comments. The functions share one scanner, which
 * steps over quoted texts and comments whole, so that a terminator, a question mark or a comment
 * sign inside them is not taken for a real one. The splitter gathers text until the current
 * terminator, then either adopts a new terminator or stores a statement.
 */
#include "db/SqlScript.h"

#include <QRegularExpression>

namespace {

// When a quoted text or a comment starts at i, the index just past it
// (the end of the text when it is not closed); otherwise i.
qsizetype SkipQuotedOrComment(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    const QChar c = text[i];
    if (c == u'\'' || c == u'"') {
        // A doubled quote stays inside.
        qsizetype j = i + 1;
        while (j < n) {
            if (text[j] == c) {
                // In 'it''s' the pair at 3 and 4 is stepped over, and the quote at 6 ends the
                // text, giving 7.
                if (j + 1 < n && text[j + 1] == c) { j += 2; continue; }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
        const qsizetype j = text.indexOf(u'\n', i);
        // The newline is left out of the comment, so it still separates the words around it.
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
        const qsizetype j = text.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

bool IsComment(const QString& text, qsizetype i) {
    return i + 1 < text.size() && ((text[i] == u'-' && text[i + 1] == u'-') || (text[i] == u'/' && text[i + 1] == u'*'));
}

// "SET TERM <new> <old>" with the old terminator already cut off; comments
// before or inside the line do not hide it.
bool ParseSetTerm(const QString& statement, QString& newDelimiter) {
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(SqlWithoutComments(statement));
    if (!m.hasMatch()) return false;
    newDelimiter = m.captured(1);
    return true;
}

void Push(QStringList& out, const QString& text) {
    // Text of blanks and comments alone is dropped, so ";;" adds no statement; a kept statement
    // keeps its comments.
    if (SqlWithoutComments(text).trimmed().isEmpty()) return;
    out << text.trimmed();
}

} // namespace

QString SqlWithoutComments(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype j = SkipQuotedOrComment(sql, i);
        if (j == i) {
            out += sql[i++];
            continue;
        }
        out += IsComment(sql, i) ? QStringLiteral(" ") : sql.mid(i, j - i);
        i = j;
    }
    return out;
}

QString SqlFirstKeyword(const QString& sql) {
    // Leading parentheses are passed over: "(select 1)" gives SELECT. Without a match the result
    // is empty.
    static const QRegularExpression re(QStringLiteral("^[\\s(]*([A-Za-z_]+)"));
    return re.match(SqlWithoutComments(sql)).captured(1).toUpper();
}

QList<qsizetype> SqlParamMarks(const QString& sql) {
    QList<qsizetype> marks;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype j = SkipQuotedOrComment(sql, i);
        if (j != i) { i = j; continue; }
        // Positions count in the text as given, ascending: "a = '?' and b = ?" gives 16 alone.
        if (sql[i] == u'?') marks << i;
        ++i;
    }
    return marks;
}

TSqlScriptSplit SplitSqlScript(const QString& script, const QString& delimiter, TDelimiterType type) {
    TSqlScriptSplit result;
    QString delim = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = SkipQuotedOrComment(script, i);
        if (skipped != i) {
            current += QStringView(script).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        if (QStringView(script).mid(i, delim.size()) == delim) {
            // Taken before delim may change: the terminator to step over is the old one.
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
        current += script[i];
        ++i;
    }
    // A trailing statement without a delimiter still runs.
    QString newDelim;
    if (type == TDelimiterType::SetTerm && ParseSetTerm(current, newDelim)) {
        delim = newDelim;
    } else {
        Push(result.statements, current);
    }
    result.finalDelimiter = delim;
    return result;
}
