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
            gdm->ExecSql(QString::fromLatin1(c.sql), {});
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
