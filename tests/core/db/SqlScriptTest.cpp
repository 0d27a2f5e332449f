/*
 * Checks how a script is cut into statements, where parameter marks are found and which keyword a
 * statement starts with. The splitting cases sit in a table and run through one loop, which
 * compares both the statements and the delimiter left in force at the end. Quotes and comments
 * matter throughout, since a delimiter or mark inside them must not count.
 */
#include "db/SqlScript.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* what;
    const char* script;
    TDelimiterType type;
    QStringList expected;
    // Delimiter in force after the whole script; it differs from ";" where a SET TERM was obeyed
    // and not reversed.
    const char* finalDelimiter;
};

} // namespace

TEST(SqlScript, SplitsOnTheDelimiterOnly) {
    const auto D = TDelimiterType::Default;
    // With this type SET TERM is obeyed and left out of the result: "SET TERM ^ ;" makes "P; Q;
    // R^" one statement. Under Default the same words come back as a statement.
    const auto T = TDelimiterType::SetTerm;
    const SplitCase cases[] = {
        {"plain", "a; b ;c", D, {"a", "b", "c"}, ";"},
        {"delimiter in quotes", "insert 'x;y'; insert \"A;B\"", D, {"insert 'x;y'", "insert \"A;B\""}, ";"},
        {"doubled quotes stay inside", "v 'it''s; here'; w \"q\"\";\"", D, {"v 'it''s; here'", "w \"q\"\";\""}, ";"},
        {"delimiter in a line comment", "a -- b; c\n d; e", D, {"a -- b; c\n d", "e"}, ";"},
        {"delimiter in a block comment", "a /* b; 'c */ d; e", D, {"a /* b; 'c */ d", "e"}, ";"},
        {"comment marks inside quotes are text", "a '--'; b '/*'; c", D, {"a '--'", "b '/*'", "c"}, ";"},
        {"empty statements skipped", ";; a ;\n;  ; b;", D, {"a", "b"}, ";"},
        {"comment-only statements skipped", "a; -- the end\n; /* nothing */; b; -- trailing", D, {"a", "b"}, ";"},
        {"trailing statement without delimiter", "a;\n  b  ", D, {"a", "b"}, ";"},
        {"SET TERM is a statement by default", "SET TERM ^ ;a^", D, {"SET TERM ^", "a^"}, ";"},
        {"SET TERM change and back", "a;\nSET TERM ^ ;\nP; Q; R^\nSET TERM ; ^\nb;", T, {"a", "P; Q; R", "b"}, ";"},
        {"SET TERM in any letter case", "set term !! ;x;y!!z!!", T, {"x;y", "z"}, "!!"},
        {"SET TERM after a comment", "/* procedures */\nSET TERM ^ ;\nP; Q^\n-- back\nSET TERM ; ^\nb", T,
         {"P; Q", "b"}, ";"},
        {"delimiter left changed at the end", "SET TERM ^ ;\nP; Q^", T, {"P; Q"}, "^"},
        {"unclosed quote runs to the end", "a; b 'x; y", D, {"a", "b 'x; y"}, ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TSqlScriptSplit split = SplitSqlScript(QString::fromUtf8(c.script), QStringLiteral(";"), c.type);
        EXPECT_EQ(split.statements, c.expected) << split.statements.join(" | ").toStdString();
        EXPECT_EQ(split.finalDelimiter, QString::fromLatin1(c.finalDelimiter));
    }
}

TEST(SqlScript, FindsParameterMarksOutsideTextsAndComments) {
    const QString sql = "select '?', \"?\" from t where a = ? -- ?\n and b = /* ? */ ?";
    const QList<qsizetype> marks = SqlParamMarks(sql);
    ASSERT_EQ(marks.size(), 2);
    // Six question marks, two of them parameters. "= ?" first occurs at "a = ?", and +2 steps over
    // "= " to the mark; the second mark is the last character.
    EXPECT_EQ(marks[0], sql.indexOf("= ?") + 2);
    EXPECT_EQ(marks[1], sql.size() - 1);
}

TEST(SqlScript, FirstKeywordLooksPastCommentsAndParentheses) {
    EXPECT_EQ(SqlFirstKeyword("  -- note\n /* x */ ( select 1 from t)"), "SELECT");
    EXPECT_EQ(SqlFirstKeyword("insert into t values (1) returning id"), "INSERT");
    EXPECT_EQ(SqlFirstKeyword("-- nothing"), "");
}
