// The legacy connection and script runner: scripts with SET TERM, the 64 KB
// rule at its bound, the failed connection's report, text under the
// connection's character set.

#include "LegacyTestBook.h"
#include "ScriptedPrompter.h"

#include "db/DatabaseErrors.h"

namespace {

// Runs the legacy module's SQL script reader, its connection and its id parser against a test book
// reached through dm. WriteScript puts a script into the test's folder, ExecuteScriptFile runs it,
// and the effect is read back with Count or through QryRead. Message boxes are caught by a
// TScriptedPrompter that must exist before the call that shows one. The failing connection uses a
// second module, so the open book is left alone.
class LegacyConnectionTest : public LegacyBookTest {
protected:
    // The bytes go out without text translation, so the file is exactly as long as text, which the
    // size test relies on. The QFile closes when the method returns, so the script is complete
    // before anyone reads it.
    QString WriteScript(const QString& name, const QByteArray& text) {
        const QString file = dir.path() + QLatin1Char('/') + name;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }
};

TEST_F(LegacyConnectionTest, ScriptWithSetTermRunsTheBodyAsOneStatement) {
    const QString script = WriteScript(
        "Update.sql",
        "/* an upgrade step */\n"
        "CREATE TABLE Extra (Id INTEGER, Note VARCHAR(20));\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER Extra_BI FOR Extra ACTIVE BEFORE INSERT AS\n"
        "BEGIN\n"
        "  IF (NEW.Note IS NULL) THEN NEW.Note = 'a;b';\n"
        "  NEW.Id = NEW.Id + 1;\n"
        "END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO Extra (Id) VALUES (41);\n"
        "UPDATE Profiles SET Profile = 'DbVersion=2.3' WHERE ProfileName = 'OrvendRegister'\n");
    EXPECT_TRUE(dm->ExecuteScriptFile(script));
    dm->OpenRead("select Id, Note from Extra");
    // The trigger turned the inserted 41 into 42 and the null Note into 'a;b'. Had the body been
    // cut at one of its semicolons, the trigger would not have been created.
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 42);
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "a;b");
    // The last statement needs no terminator.
    dm->OpenRead("select Profile from Profiles where ProfileName = 'OrvendRegister'");
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "DbVersion=2.3");
    // The processor keeps taking SET TERM scripts afterwards.
    EXPECT_EQ(dm->TheSQLProcessor.DelimiterType, TDelimiterType::SetTerm);
}

TEST_F(LegacyConnectionTest, ScriptSizeRuleAtItsBound) {
    // One insert padded with a comment to the exact size.
    auto scriptOf = [](qint64 size) {
        // The insert, the line break and the comment opener take 47 bytes, the closer 2, so size -
        // 49 letters fill the rest.
        QByteArray text = "INSERT INTO surnames (surname) VALUES ('X');\n/*";
        text += QByteArray(size - text.size() - 2, 'x');
        text += "*/";
        return text;
    };
    struct Case { qint64 size; bool runs; };
    // The bound itself still runs; one byte more is refused with a message and a false result, not
    // an exception.
    const Case cases[] = {{legacy::kMaxScriptFileSize, true}, {legacy::kMaxScriptFileSize + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TScriptedPrompter prompter;
        const QString file = WriteScript(QStringLiteral("s%1.sql").arg(c.size), scriptOf(c.size));
        ASSERT_EQ(QFileInfo(file).size(), c.size);
        // The first case leaves its row in the table, so each case compares with the count just
        // before it.
        const int before = Count("select count(*) from surnames where surname = 'X'");
        EXPECT_EQ(dm->ExecuteScriptFile(file), c.runs);
        EXPECT_EQ(Count("select count(*) from surnames where surname = 'X'"), before + (c.runs ? 1 : 0));
        EXPECT_EQ(prompter.Messages,
                  c.runs ? QStringList() : QStringList{"The SQL script file should not larger than 64 KB"});
    }
}

TEST_F(LegacyConnectionTest, ScriptFailuresPassOn) {
    const QString missing = dir.path() + "/none.sql";
    try {
        dm->ExecuteScriptFile(missing);
        FAIL() << "a missing script ran";
    } catch (const EAppError& e) {
        EXPECT_EQ(e.Message(), missing + " does not exist.");
    }
    // A failing statement stops the run; the ones before it stay done.
    const QString bad = WriteScript("bad.sql", "INSERT INTO surnames (surname) VALUES ('Y');\nINSERT INTO NoTable VALUES (1);\n"
                                               "INSERT INTO surnames (surname) VALUES ('Z');\n");
    // Y is in, the second statement throws, and Z is not reached, hence a count of 1.
    EXPECT_THROW(dm->ExecuteScriptFile(bad), EDatabaseError);
    EXPECT_EQ(Count("select count(*) from surnames where surname in ('Y', 'Z')"), 1);
}

TEST_F(LegacyConnectionTest, FailedConnectionShowsClassMessageAndPath) {
    TScriptedPrompter prompter;
    legacy::TGDm other;
    const QString missing = dir.path() + "/missing.fdb";
    other.SetDatabase(missing);
    EXPECT_FALSE(other.Connect());
    // An assertion, because Messages[0] is read next.
    ASSERT_EQ(prompter.Messages.size(), 1);
    const QString text = prompter.Messages[0];
    EXPECT_TRUE(text.startsWith("EDatabaseError--")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("  while connecting to db server " + missing)) << text.toStdString();
    // The server's own words stand between the two.
    EXPECT_GT(text.size(), QString("EDatabaseError--  while connecting to db server ").size() + missing.size());
    EXPECT_FALSE(other.Connected());
}

TEST_F(LegacyConnectionTest, NonAsciiTextRoundTripsUnderTheConnectionCharacterSet) {
    const QString texts[] = {
        QString::fromUtf8("Zoë Ørsted-Ça"),  QString::fromUtf8("欧阳修"), QString::fromUtf8("Ελένη 😀 𝄞"),
        QString::fromUtf8("it's \"quoted\" \\ back\\slash"), QString::fromUtf8("Ünïcödé\r\nsecond line"),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const legacy::TLegacyId id = dm->NewPeopleId();
        // Written with plain SQL because CreateContact would put the name on one line and the last
        // text holds a line break.
        dm->ExecSql("insert into people (FullName, Notes, Id, IsCompany) values (?, ?, ?, 0)", {t, t, id});
        // octet_length counts bytes: the three characters of the second text take 9, and a second
        // encoding would take more.
        dm->OpenRead("select FullName, Notes, octet_length(FullName) from people where Id = ?", {id});
        EXPECT_EQ(dm->QryRead->Fields(0).AsString(), t);
        EXPECT_EQ(dm->QryRead->Fields(1).AsString(), t);
        // Stored as UTF-8 once, not encoded twice.
        EXPECT_EQ(dm->QryRead->Fields(2).AsInteger(), t.toUtf8().size());
    }
}

TEST_F(LegacyConnectionTest, LegacyIdsAreThirtyTwoBit) {
    // Both ends of the 32-bit range are accepted, and the blank before a number is ignored.
    EXPECT_EQ(legacy::ParseLegacyIds({"1", " 2147483647", "-2147483648"}), (TIdList{1, 2147483647, -2147483648LL}));
    // One past either bound, and digits followed by a letter. The valid "1" in front does not
    // rescue the list.
    for (const char* bad : {"2147483648", "-2147483649", "12x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(legacy::ParseLegacyIds({"1", QString::fromLatin1(bad)}), EAppError);
    }
}

} // namespace
