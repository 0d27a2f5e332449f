// What the error predicates tell apart, on errors the schema really raises.
#include "TestDatabase.h"
#include "db/DatabaseErrors.h"

TEST_F(FixtureBookTest, ErrorPredicatesTellTheBrokenRulesApart) {
    struct Case {
        const char* what;
        const char* sql;
        bool duplicate, uniqueKey, name, sectionName, truncation;
    };
    const Case cases[] = {
        {"second person of one name", "insert into People (FullName, IsCompany) values ('John Smith', 0)", true, false,
         true, false, false},
        {"second section of one name", "execute procedure Insert_section (1, 'Home', '', 9)", true, false, false, true,
         false},
        {"same field twice in a section", "execute procedure Insert_field (1, 1, 'Email', 'john@example.com', 9)", true,
         true, false, false, false},
        {"the schema's own duplicate", "execute procedure Insert_Category (1, 'Friends', 0, 0, 9)", true, false, false,
         false, false},
        {"over-long full name", "update People set FullName = lpad('', 300, 'n') where Id = 1", false, false, false,
         false, true},
        {"unknown table", "select * from NoSuchTable", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            gdm->ExecSql(QString::fromLatin1(c.sql));
            ADD_FAILURE() << "statement was accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(ErrorIsDuplicate(e), c.duplicate) << e.Message().toStdString();
            EXPECT_EQ(ErrorIsUniqueKey(e), c.uniqueKey);
            EXPECT_EQ(ErrorIsDuplicateName(e), c.name);
            EXPECT_EQ(ErrorIsDuplicateSectionName(e), c.sectionName);
            EXPECT_EQ(ErrorIsTruncation(e), c.truncation);
            // The same answers for the text carried by another exception (a report passed on).
            const EAppError passedOn(e.Message());
            EXPECT_EQ(ErrorIsDuplicateName(passedOn), c.name);
            EXPECT_EQ(ErrorIsDuplicateSectionName(passedOn), c.sectionName);
        }
    }
}

// The kinds of failure a server adds, from its texts and SQL codes as the
// driver passes them on (tests/server meets them on a real server).
TEST(DatabaseErrors, ServerFailuresAreClassifiedByCodeAndText) {
    using K = EDatabaseError::Kind;
    struct Case {
        int code;
        const char* text;
        K kind;
    };
    const Case cases[] = {
        {-913, "Unable to execute query deadlock update conflicts with concurrent update concurrent transaction number is 91",
         K::UpdateConflict},
        {-913, "deadlock", K::UpdateConflict},
        {-901, "lock conflict on no wait transaction", K::UpdateConflict},
        {0, "The contact was changed by another user after it was read here (update conflicts with concurrent update).",
         K::UpdateConflict},
        {-902, "Error opening database Your user name and password are not defined. Ask your database administrator to "
               "set up a Firebird login.",
         K::LoginRefused},
        {-902, "Error opening database Unable to complete network request to host \"127.0.0.1\". Failed to establish a "
               "connection.",
         K::ServerUnreachable},
        // A server that went away in the middle of the work is a lost connection, not an unreachable one.
        {-902, "Unable to complete network request to host \"127.0.0.1\". Error writing data to the connection.",
         K::ConnectionLost},
        // A duplicate found after waiting for another user's insert stays a duplicate.
        {-803, "attempt to store duplicate value (visible to active transactions) in unique index \"UNQ1_PEOPLE\"",
         K::Duplicate},
        {-204, "Table unknown PEOPLEX", K::MissingObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ClassifyDatabaseError(c.code, text), c.kind);
        const EDatabaseError e(text, ClassifyDatabaseError(c.code, text), c.code);
        EXPECT_EQ(ErrorIsUpdateConflict(e), c.kind == K::UpdateConflict);
        EXPECT_EQ(ErrorIsLoginRefused(e), c.kind == K::LoginRefused);
        EXPECT_EQ(ErrorIsServerUnreachable(e), c.kind == K::ServerUnreachable);
        // An import stops at these instead of reporting every later contact as failed.
        EXPECT_EQ(ErrorEndsBulkWrite(e),
                  c.kind == K::LoginRefused || c.kind == K::ServerUnreachable || c.kind == K::ConnectionLost);
    }
}
