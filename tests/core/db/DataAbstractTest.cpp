/*
 * Runs statements, scripts, stored procedures, transactions and cursors against Firebird databases
 * and checks what the data module promises its callers. OpenRead puts its rows into the one shared
 * QryRead, while OpenQuery and OpenCursor hand out objects of their own. Work outside an explicit
 * transaction is kept at once; inside one it waits for Commit or Rollback. A transaction guard
 * starts a transaction if there is none and otherwise a savepoint, and it undoes its own part when
 * it is left without Commit.
 */
#include "TestDatabase.h"
#include "db/DatabaseFile.h"

#include <QDate>
#include <QTemporaryDir>

using Rows = QVector<QVector<QVariant>>;

// The count returned is the number of rows, so no rows gives 0 without being an error: the query
// stays active and stands at its end.
TEST_F(DatabaseTest, OpenReadWithoutRowsIsOpenAndEmpty) {
    EXPECT_EQ(gdm->OpenRead("select * from People"), 0);
    EXPECT_TRUE(gdm->QryRead->Active());
    EXPECT_TRUE(gdm->QryRead->Eof());
}

TEST_F(DatabaseTest, SecondOpenReadReplacesFirst) {
    gdm->ExecSql("insert into People (FullName) values (?)", {QString("Ann")});
    gdm->ExecSql("insert into People (FullName) values (?)", {QString("Bob")});
    ASSERT_EQ(gdm->OpenRead("select FullName from People where FullName = ?", {QString("Ann")}), 1);
    // This statement has other columns than the first, so the field lookups below must use the new
    // list. They also show that the case of a field name does not matter.
    ASSERT_EQ(gdm->OpenRead("select FullName, Id from People order by FullName"), 2);
    EXPECT_EQ(gdm->QryRead->FieldByName("fullname").AsString(), "Ann");
    gdm->QryRead->Next();
    EXPECT_EQ(gdm->QryRead->FieldByName("FULLNAME").AsString(), "Bob");
    gdm->QryRead->Next();
    EXPECT_TRUE(gdm->QryRead->Eof());
    // An unknown field raises even though the query stands past its last row.
    EXPECT_THROW(gdm->QryRead->FieldByName("NoSuchField"), EAppError);
}

TEST_F(DatabaseTest, ExecSqlRunsEveryStatementOfAScriptInOrder) {
    // The update can only find 'ab' if the insert ran before it; in the other order 'ab' would
    // remain and 'cd' would not exist.
    gdm->ExecScript("insert into surnames values ('ab'); update surnames set surname = 'cd' where surname = 'ab'");
    EXPECT_EQ(gdm->OpenRead("select * from surnames where surname = 'cd'"), 1);
    EXPECT_EQ(gdm->OpenRead("select * from surnames where surname = 'ab'"), 0);
}

TEST_F(DatabaseTest, ScriptTakesColonsAndDelimitersInTextLiterally) {
    // Inside quotes a semicolon ends no statement, ":name" is no parameter and two dashes start no
    // comment. Splitting or stripping without regard to quotes would break one of the two rows.
    gdm->ExecScript("insert into vlprofiles values ('a;b', 'x :name y'); insert into vlprofiles values ('c', '-- no comment')");
    ASSERT_EQ(gdm->OpenRead("select profile from vlprofiles where profilename = 'a;b'"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("profile").AsString(), "x :name y");
    ASSERT_EQ(gdm->OpenRead("select profile from vlprofiles where profilename = 'c'"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("profile").AsString(), "-- no comment");
}

TEST_F(DatabaseTest, ScriptHonoursSetTerm) {
    // SET TERM is an instruction to the script runner, not SQL for the server. With ^ as the end
    // mark the semicolons within the procedure stay in its body; the second SET TERM brings the
    // semicolon back for the insert.
    gdm->ExecScript("SET TERM ^ ;\n"
                 "CREATE PROCEDURE P_TEST RETURNS (r INTEGER) AS BEGIN r = 41 + 1; SUSPEND; END^\n"
                 "SET TERM ; ^\n"
                 "insert into surnames values ('zz')");
    ASSERT_EQ(gdm->OpenRead("select r from P_TEST"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("r").AsInteger(), 42);
    EXPECT_EQ(gdm->OpenRead("select * from surnames where surname = 'zz'"), 1);
}

TEST_F(DatabaseTest, BoundTextIsNeverSql) {
    // Pasted into the statement, this text would close the quoted value and run the delete. As a
    // bound value it must come back letter for letter.
    const QString hostile = "x'); delete from People; --";
    gdm->ExecSql("insert into People (FullName) values (?)", {hostile});
    ASSERT_EQ(gdm->OpenRead("select FullName from People"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), hostile);
}

TEST_F(DatabaseTest, RolledBackTransactionLeavesNothing) {
    gdm->StartTransaction();
    gdm->ExecSql("insert into People (FullName) values (?)", {QString("Gone")});
    EXPECT_EQ(gdm->OpenRead("select * from People"), 1);   // visible inside
    gdm->Rollback();
    EXPECT_EQ(gdm->OpenRead("select * from People"), 0);
    {
        // No transaction is open here, so the guard starts one and, left without Commit, rolls it
        // back at the closing brace.
        TTransactionGuard guard(*gdm);
        gdm->ExecSql("insert into People (FullName) values (?)", {QString("Also gone")});
    }
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_EQ(gdm->OpenRead("select * from People"), 0);
}

TEST_F(DatabaseTest, ProcedureResultsOutsideATransactionAreKept) {
    // Inputs are set by name, and the output to be read is named before ExecProc; GetParamValue
    // gives its value afterwards.
    TStoredProcedure proc(*gdm, "Insert_Company");
    proc.SetLargeIntParam("OwnerId", 1);
    proc.SetStringParam("Initial", "A");
    proc.SetStringParam("FullName", "Acme");
    proc.SetMemoParam("Notes", "multi\nline");
    proc.AddResultParam("Id");
    proc.ExecProc();
    const qint64 id = proc.GetParamValue("Id").toLongLong();
    EXPECT_GT(id, 0);
    // A new connection sees only what was committed, so finding the row after this proves that the
    // call was kept without a Commit by the caller.
    gdm->Disconnect();
    gdm->OpenConnection();
    ASSERT_EQ(gdm->OpenRead("select Notes, IsCompany from People where Id = ?", {id}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "multi\nline");
    // No parameter says that this is a company; the procedure sets the mark itself.
    EXPECT_TRUE(gdm->QryRead->FieldByName("IsCompany").AsBoolean());
}

TEST_F(DatabaseTest, OpenQueryKeepsItsRowsWhileOpenReadIsReused) {
    gdm->ExecSql("insert into People (FullName) values (?)", {QString("Ann")});
    // Keeps its own rows, so reusing QryRead on the next line must not disturb them.
    auto q = gdm->OpenQuery("select FullName from People");
    gdm->OpenRead("select * from surnames");
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("FullName").AsString(), "Ann");
}

TEST_F(DatabaseTest, NonAsciiTextRoundTrips) {
    // The characters take two, three and four bytes in UTF-8, and the last is a surrogate pair in
    // a QString, so a length counted in the wrong unit would show.
    const QString name = QString::fromUtf8("Zoë 欧阳 😀");
    gdm->ExecSql("insert into People (FullName, Notes) values (?, ?)", {name, name});
    ASSERT_EQ(gdm->OpenRead("select FullName, Notes from People"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), name);
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), name);
}

// Counts the calls of the override, to show that the base class reaches Connect through the
// virtual method.
class TReportingModule : public TDataModAbstract {
public:
    int calls = 0;
    bool Connect() override { ++calls; return TDataModAbstract::Connect(); }
};

TEST(DataModAbstract, FailedConnectReportsOnceAndReconnectRunsTheOverride) {
    TReportingModule dm;
    dm.SetDatabase("/nonexistent/folder/none.fdb");
    QStringList errors;
    EXPECT_FALSE(dm.Connect());   // no OnError: silent
    dm.OnError = [&](const QString& text) { errors << text; };
    // The second call of Connect comes from inside Reconnect, which makes two in all. Only this
    // failure is reported, as OnError was not set for the first.
    EXPECT_FALSE(dm.Reconnect());
    EXPECT_EQ(dm.calls, 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("EDatabaseError--")) << errors[0].toStdString();
}

// A closed connection must raise and not return 0, which a caller would take for an empty result.
TEST(DataModAbstract, StatementsOnAClosedConnectionRaise) {
    TDataModAbstract dm;
    EXPECT_THROW(dm.OpenRead("select 1 from rdb$database"), EDatabaseError);
}

TEST(SchemaScript, RunsIntoAFreshFileThroughOurRunner) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/fresh.fdb";
    // The scripts run in the order of the list, the functions before the schema.
    CreateDatabaseFromScripts(path, {VELMORA_FUNCTIONS_SCRIPT, VELMORA_SCHEMA_SCRIPT});
    TGDm dm;
    dm.SetDatabase(path);
    dm.OpenConnection();
    // The server stores unquoted names in capitals, so the system table is asked for the name in
    // that form.
    EXPECT_EQ(dm.OpenRead("select rdb$relation_name from rdb$relations where rdb$relation_name = 'VLPROFILES'"), 1);
    // This row can only come from the scripts, since nothing else has written to the new file.
    EXPECT_EQ(dm.OpenRead("select * from Profiles where OwnerId = 1"), 1);
}

TEST(SchemaScript, CreatingOverAnExistingFileFails) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/twice.fdb";
    CreateDatabaseFile(path);
    // The file made by the first call must not be replaced, so the second raises.
    EXPECT_THROW(CreateDatabaseFile(path), EDatabaseError);
}

TEST_F(DatabaseTest, ReturningGivesItsOneRow) {
    // An insert with a returning clause gives a row although it is no select, and must be read
    // like one.
    auto inserted = gdm->OpenQuery("insert into People (FullName) values (?) returning Id, FullName", {QString("Ann")});
    ASSERT_EQ(inserted->RecordCount(), 1);
    const qint64 id = inserted->FieldByName("Id").AsLargeInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(gdm->OpenRead("update People set Title = 'Dr.' where Id = ? returning Title", {id}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Title").AsString(), "Dr.");
    // The comment in front must not hide what kind of statement follows, or its one result row
    // would be missed.
    EXPECT_EQ(gdm->OpenRead("-- a note first\nexecute procedure Insert_Company (1, 'B', 'Beta', '')"), 1);
    // Ann and Beta: the insert and the procedure each ran exactly once.
    EXPECT_EQ(gdm->OpenRead("select * from People"), 2);
}

TEST_F(DatabaseTest, SqlNullReachesFunctionArguments) {
    // The server describes these as not nullable, where the driver would put
    // an empty value in NULL's place; a mark inside a text is no mark.
    gdm->OpenRead("select purephone(?), '?', fud_pchartodate('yyyy-MM-dd', ?) from rdb$database",
                  {SqlNull(), QString("1980-12-30")});
    // The first value belongs to the first mark and the date to the one after the quoted "?".
    // Counting the quoted mark too would give the date to the wrong place.
    EXPECT_TRUE(gdm->QryRead->Fields(0).IsNull());
    EXPECT_EQ(gdm->QryRead->Fields(1).AsString(), "?");
    EXPECT_EQ(gdm->QryRead->Fields(2).Value().toDate(), QDate(1980, 12, 30));
}

TEST_F(DatabaseTest, CharValuesKeepTheirDeclaredLength) {
    gdm->OpenRead("select 'x', cast('ab' as char(3)), cast(? as char(2)), iif(1 = 1, 'yes', 'no') from rdb$database",
                  {QString::fromUtf8("é")});
    EXPECT_EQ(gdm->QryRead->Fields(0).AsString(), "x");
    // A char value is filled with blanks up to its declared length: two letters in char(3) give
    // one blank.
    EXPECT_EQ(gdm->QryRead->Fields(1).AsString(), "ab ");
    // The length counts characters, not bytes: "é" takes two bytes in UTF-8 but fills only one of
    // the two places, so one blank follows.
    EXPECT_EQ(gdm->QryRead->Fields(2).AsString(), QString::fromUtf8("é "));
    EXPECT_EQ(gdm->QryRead->Fields(3).AsString(), "yes");
}

TEST_F(DatabaseTest, ScriptEndingInACommentRuns) {
    // What follows the last semicolon is only a comment, which must not be sent to the server as a
    // statement.
    gdm->ExecScript("insert into surnames values ('ab'); -- the last one");
    gdm->ExecScript("/* one more */ insert into surnames values ('cd') /* done */");
    EXPECT_EQ(gdm->OpenRead("select * from surnames where surname in ('ab', 'cd')"), 2);
}

TEST_F(DatabaseTest, AFailingStatementOfAScriptIsNamedInTheError) {
    struct Case {
        const char* Script;
        // Expected only for scripts with more than one statement; for a single one the number
        // would tell the caller nothing new.
        const char* Named;  // the last line of the message; empty: the database's message alone
    };
    const Case cases[] = {
        {"insert into surnames values ('ab');\n  insert into NoSuchTable\n values (1); insert into surnames values ('cd')",
         "Statement 2: insert into NoSuchTable values (1)"},
        {"insert into NoSuchTable values (1)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        QString message;
        // Caught by hand because the message and the kind are checked as well. If nothing is
        // thrown, ADD_FAILURE records that and the checks below still run.
        try {
            gdm->ExecScript(QString::fromLatin1(c.Script));
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            message = e.Message();
            // Adding the note about the statement must leave the error's kind as it was, since
            // callers can decide by it.
            EXPECT_EQ(e.ErrorKind(), EDatabaseError::Kind::MissingObject);
        }
        // The server's message gives the unquoted table name in capitals.
        EXPECT_TRUE(message.contains(QStringLiteral("NOSUCHTABLE"))) << message.toStdString();
        // The last line must match in full: in the first case the failing statement is the second,
        // and its line break and spaces are shrunk to single blanks.
        if (*c.Named) EXPECT_EQ(message.section(u'\n', -1), QString::fromLatin1(c.Named));
        else EXPECT_FALSE(message.contains(QStringLiteral("Statement ")));
    }
    // The statements after the failing one did not run.
    EXPECT_EQ(gdm->OpenRead("select * from surnames where surname = 'cd'"), 0);
    // A long statement is cut: after the 13 characters of "Statement 3: " come 203, so 216 in all
    // instead of 313.
    EXPECT_EQ(ScriptStatementNote(3, QString(300, u'x')).size(), QStringLiteral("Statement 3: ").size() + 203);
}

TEST_F(DatabaseTest, GuardInsideACallersTransactionLeavesTheDecisionToTheCaller) {
    gdm->StartTransaction();
    {
        TTransactionGuard inner(*gdm);
        gdm->ExecSql("insert into People (FullName) values (?)", {QString("Inner")});
        // Commit of an inner guard does not end the caller's transaction. The row is still open to
        // the Rollback below, which removes it.
        inner.Commit();
    }
    EXPECT_TRUE(gdm->InTransaction());
    {
        TTransactionGuard failing(*gdm);   // leaves without Commit: no rollback of the caller's work
    }
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Rollback();
    EXPECT_EQ(gdm->OpenRead("select * from People"), 0);
}

TEST_F(DatabaseTest, NullTextBindsAsEmptyAndOnlySqlNullAsNull) {
    gdm->ExecSql("insert into People (FullName, Title, Mailing) values (?, ?, ?)",
                 {QString("Ann"), QString(), SqlNull()});
    ASSERT_EQ(gdm->OpenRead("select Title, Mailing from People"), 1);
    EXPECT_FALSE(gdm->QryRead->FieldByName("Title").IsNull());
    EXPECT_TRUE(gdm->QryRead->FieldByName("Mailing").IsNull());
}

TEST_F(FixtureBookTest, ProcedureWithoutOutputsRuns) {
    // Names no result parameter, so ExecProc must not expect a row back.
    TStoredProcedure proc(*gdm, "Delete_Contact");
    proc.SetLargeIntParam("contactId", John);
    proc.ExecProc();
    EXPECT_EQ(gdm->OpenRead("select * from People where Id = ?", {qint64(John)}), 0);
}

TEST_F(DatabaseTest, NestedGuardLeftWithoutCommitUndoesOnlyItsOwnStatements) {
    gdm->StartTransaction();
    gdm->ExecSql("insert into People (FullName) values (?)", {QString("Caller")});
    try {
        TTransactionGuard inner(*gdm);
        gdm->ExecSql("insert into People (FullName) values (?)", {QString("Inner")});
        // The guard's destructor runs while the exception leaves the block, which takes back
        // "Inner" alone; "Caller" must survive the Commit below.
        throw EAppError("fails");
    } catch (const EAppError&) {
    }
    EXPECT_TRUE(gdm->InTransaction());
    gdm->Commit();
    ASSERT_EQ(gdm->OpenRead("select FullName from People"), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), "Caller");
}

// Inside a transaction a text is prepared once and its statement serves
// every later call; it goes at the commit or rollback, and a statement of the
// next transaction is prepared afresh and still sees what it should.
TEST_F(DatabaseTest, StatementsArePreparedOncePerTransaction) {
    const QString insert = "insert into surnames values (?)";
    const QString count = "select count(*) from surnames where surname starting with ?";
    // Uses a prepared statement as well, so this text counts among the kept ones when it is called
    // inside a transaction.
    auto countOf = [&](const QString& prefix) {
        auto q = gdm->OpenQuery(count, {prefix});
        return q->Fields(0).AsInteger();
    };
    gdm->StartTransaction();
    for (int i = 0; i < 5; ++i) gdm->ExecSql(insert, {QString("pre%1").arg(i)});
    EXPECT_EQ(countOf("pre"), 5);
    // Six calls, but only two different texts: the insert, used five times, and the count.
    EXPECT_EQ(gdm->PreparedStatementCount(), 2);
    // A NULL written into the text is another statement.
    gdm->ExecSql("insert into vlprofiles values (?, ?)", {QString("p"), SqlNull()});
    EXPECT_EQ(gdm->PreparedStatementCount(), 3);
    // The cached statement still refuses a text too long for its column.
    EXPECT_THROW(gdm->ExecSql(insert, {QString(300, u'x')}), EDatabaseError);
    // After the refused value the same statement and the transaction must both still be usable.
    gdm->ExecSql(insert, {QString("pre5")});
    gdm->Commit();
    EXPECT_EQ(gdm->PreparedStatementCount(), 0);
    // pre0 to pre4 and pre5 make six; the refused text left nothing.
    EXPECT_EQ(countOf("pre"), 6);

    gdm->StartTransaction();
    gdm->ExecSql(insert, {QString("pre6")});
    EXPECT_EQ(countOf("pre"), 7);
    gdm->Rollback();
    EXPECT_EQ(gdm->PreparedStatementCount(), 0);
    // The rollback took pre6 away, so the count falls from seven to six again.
    EXPECT_EQ(countOf("pre"), 6);
    // Outside a transaction nothing is kept.
    gdm->ExecSql(insert, {QString("pre7")});
    EXPECT_EQ(gdm->PreparedStatementCount(), 0);
    EXPECT_EQ(countOf("pre"), 7);
}

// Guards name their savepoints by depth: siblings reuse a name, and one left
// without commit undoes only its own statements, also after a sibling's.
TEST_F(DatabaseTest, SiblingGuardsInOneTransactionStayApart) {
    gdm->StartTransaction();
    // Passes 0 and 2 commit both guards, giving s0, inner0, s2 and inner2. Pass 1 commits only the
    // outer one, giving s1. Pass 3 commits neither, so nothing of it stays.
    for (int i = 0; i < 4; ++i) {
        TTransactionGuard guard(*gdm);
        gdm->ExecSql("insert into surnames values (?)", {QString("s%1").arg(i)});
        {
            TTransactionGuard inner(*gdm);
            // The transaction was started by the caller, so the outer guard already holds a
            // savepoint and the inner one is the second.
            EXPECT_EQ(gdm->SavepointDepth(), 2);
            gdm->ExecSql("insert into surnames values (?)", {QString("inner%1").arg(i)});
            if (i % 2 == 0) inner.Commit();
        }
        if (i != 3) guard.Commit();
    }
    // Each guard has given up its savepoint, whether or not it was committed; one left over would
    // shift the names of later guards.
    EXPECT_EQ(gdm->SavepointDepth(), 0);
    gdm->Commit();
    gdm->OpenRead("select surname from surnames where surname starting with 's' or surname starting with 'inner' "
                  "order by surname");
    QStringList names;
    for (gdm->QryRead->First(); !gdm->QryRead->Eof(); gdm->QryRead->Next()) names << gdm->QryRead->Fields(0).AsString();
    EXPECT_EQ(names.join(','), "inner0,inner2,s0,s1,s2");
}

// A cursor hands out its rows a chunk at a time in its own transaction, and
// reads them whole inside an explicit one, which may end before the next chunk.
TEST_F(DatabaseTest, CursorReadsInChunksInsideAndOutsideATransaction) {
    gdm->StartTransaction();
    for (int i = 0; i < 10; ++i) gdm->ExecSql("insert into surnames values (?)", {QString("c%1").arg(i)});
    gdm->Commit();
    for (const bool inTransaction : {false, true}) {
        if (inTransaction) gdm->StartTransaction();
        auto cursor = gdm->OpenCursor("select surname from surnames where surname starting with ? order by surname",
                                      {QString("c")});
        // Ends the transaction before the first Fetch, which only works if the cursor already
        // holds its rows.
        if (inTransaction) gdm->Commit();
        QStringList seen;
        const auto take = [&](const QVector<QVariant>& row) { seen << row[0].toString(); };
        // Fetch calls the function once for each row and returns how many it handed out; six of
        // the ten are left.
        EXPECT_EQ(cursor->Fetch(4, take), 4);
        EXPECT_FALSE(cursor->AtEnd());
        // Other statements run between the chunks.
        gdm->ExecSql("insert into surnames values (?)", {QString("other")});
        // Asking for more than there is gives the rest and puts the cursor at its end.
        EXPECT_EQ(cursor->Fetch(100, take), 6);
        EXPECT_TRUE(cursor->AtEnd());
        EXPECT_EQ(seen.join(','), "c0,c1,c2,c3,c4,c5,c6,c7,c8,c9") << inTransaction;
        // Lets both passes start with the same ten rows in the table.
        gdm->ExecSql("delete from surnames where surname = 'other'");
    }
    // A disconnect ends an open cursor.
    auto cursor = gdm->OpenCursor("select surname from surnames", {});
    // The table still has ten rows and none was fetched, so being at the end afterwards is due to
    // the disconnect alone.
    gdm->Disconnect();
    EXPECT_TRUE(cursor->AtEnd());
    // Fetching from an ended cursor gives 0 rows and does not raise.
    EXPECT_EQ(cursor->Fetch(5, [](const QVector<QVariant>&) {}), 0);
}
