// What the program relies on from the database itself: constraint error
// texts, the procedures' effects, the time columns and the PSQL functions.

#include "TestDatabase.h"
#include "db/DatabaseErrors.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace {

using Kind = EDatabaseError::Kind;

// A fixed time long before any run, so a column that still equals it was left alone, while one
// later than kPast.addYears(20), that is 2020-01-02, was set from the clock. It has whole seconds,
// so no fraction can be rounded on the way through the database and spoil the comparison for
// equality.
const QDateTime kPast(QDate(2000, 1, 2), QTime(3, 4, 5));

// Puts a time column back to a known past value; the triggers refuse that
// to any statement, so they are switched off for the one update.
void SetPastTime(TGDm& dm, const QString& table, const QString& trigger, const QString& columns, qint64 id) {
    // The list may have blanks after its commas: "CreateDate, FullNameTime" becomes "CreateDate =
    // ?, FullNameTime = ?" once joined.
    QStringList sets;
    for (const QString& column : columns.split(u',')) sets << column.trimmed() + QStringLiteral(" = ?");
    SqlParams params;
    // The parameters are bound by position: one kPast for each column in the set list, then the id
    // for the where clause, so the id must come last.
    for (qsizetype i = 0; i < sets.size(); ++i) params << kPast;
    params << id;
    // Names of triggers, tables and columns cannot be bound as parameters, so they go into the
    // text; callers pass plain identifiers. The trigger named must be the one that guards these
    // columns, or the update below is undone by it.
    dm.ExecScript(QStringLiteral("alter trigger %1 inactive").arg(trigger));
    dm.ExecSql(QStringLiteral("update %1 set %2 where Id = ?").arg(table, sets.join(QStringLiteral(", "))), params);
    // Switched on again before returning, since the tests go on to check what the trigger does
    // with their own updates.
    dm.ExecScript(QStringLiteral("alter trigger %1 active").arg(trigger));
}

// Reads one time column of one row. The column's name serves both in the select list and to find
// the field in the result, so it must be a plain name and not an expression. The result goes
// through dm.QryRead and takes the place of what was open there.
QDateTime TimeOf(TGDm& dm, const QString& table, const QString& column, qint64 id) {
    dm.OpenRead(QStringLiteral("select %1 from %2 where Id = ?").arg(column, table), {id});
    return dm.QryRead->FieldByName(column).AsDateTime();
}

// Returns the first field of the first row, so the statement should be one that always gives a
// row, such as a select count(*). It uses dm.QryRead as TimeOf does: read what you need from an
// earlier OpenRead before calling it.
int Count(TGDm& dm, const QString& sql, const SqlParams& params = {}) {
    dm.OpenRead(sql, params);
    return dm.QryRead->Fields(0).AsInteger();
}

} // namespace

// ---- Constraint errors, as the callers recognise them

struct SchemaErrorCase {
    const char* what;
    const char* sql;
    // Values for the question marks in sql, in their order; empty where the statement has its
    // values written out.
    SqlParams params;
    // Looked for as a part of the message, with letter case counting.
    const char* mustContain;
    const char* mustNotContain;   // nullptr: nothing in particular
    Kind kind;
};

// Runs each statement against the fixture book, expects it to throw, and checks the message and
// the kind. The two text columns keep duplicates apart: a name taken in People must show
// UNQ1_PEOPLE and not "UNIQUE KEY", while a repeated field must show "UNIQUE KEY" and not
// UNQ1_PEOPLE. A caller that looks for one text would otherwise take the one error for the other.
TEST_F(FixtureBookTest, ConstraintErrorsCarryTheTextsCallersLookFor) {
    // One character more than the 700 that NamesMayRepeatWhereNoRuleForbidsIt shows to fit in
    // FieldValue.
    const QString longValue(701, u'v');
    const QString longWideValue(701, QChar(0x6B27));   // three UTF-8 bytes each
    // This character lies outside the range of a single QChar, so it is built from its UTF-8 bytes
    // and takes two QChars: 701 repeats are 701 characters, but 1402 in QString's count and 2804
    // bytes.
    const QString longEmojiValue = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(701);
    const QString longRelationship(101, u'r');
    const SchemaErrorCase cases[] = {
        {"duplicate person name", "insert into People (FullName, IsCompany) values (?, 0)", {QString("John Smith")},
         "UNQ1_PEOPLE", "UNIQUE KEY", Kind::Duplicate},
        {"duplicate person through Insert_Person",
         "execute procedure Insert_Person (1, 'J', ?, 'Smith', 'John', '', '', '')", {QString("John Smith")},
         "UNQ1_PEOPLE", "UNIQUE KEY", Kind::Duplicate},
        {"duplicate company through Insert_Company", "execute procedure Insert_Company (1, 'A', ?, '')",
         {QString("Acme Ltd")}, "UNQ1_PEOPLE", "UNIQUE KEY", Kind::Duplicate},
        {"second section of one name", "execute procedure Insert_section (1, 'Home', '', 9)", {},
         "UNQ1_SECTIONNAMES", "UNIQUE KEY", Kind::Duplicate},
        {"section renamed to a sibling's name", "execute procedure Update_section (2, 'Home', '', 2)", {},
         "UNQ1_SECTIONNAMES", "UNIQUE KEY", Kind::Duplicate},
        {"same field name and value twice", "execute procedure Insert_field (1, 1, 'Email', 'john@example.com', 9)",
         {}, "UNIQUE KEY", "UNQ1_PEOPLE", Kind::Duplicate},
        {"field changed to a sibling's name and value",
         "execute procedure UPDATE_FIELD (9, 'Email', 'j.smith@acme.example', 2)", {}, "UNIQUE KEY", "UNQ1_PEOPLE",
         Kind::Duplicate},
        {"duplicate predefined field", "insert into PredefinedFields (FieldName, FieldType) values ('Phone', 'text')",
         {}, "UNIQUE KEY", "UNQ1_PEOPLE", Kind::Duplicate},
        {"duplicate field of a predefined section",
         "insert into PredefinedSections (SectionName, FieldName, OrderNo) values ('Home', 'Email', 9)", {},
         "UNIQUE KEY", "UNQ1_PEOPLE", Kind::Duplicate},
        {"category renamed to a sibling's name", "update Categories set Name = 'Family' where Id = 1", {},
         "UNIQUE KEY", "UNQ1_PEOPLE", Kind::Duplicate},
        {"Insert_Category with a top-level name", "execute procedure Insert_Category (1, 'Friends', 0, 0, 9)", {},
         "Duplicate", "UNIQUE KEY", Kind::Duplicate},
        {"Insert_Category with a child's name", "execute procedure Insert_Category (1, 'School', 1, 0, 9)", {},
         "Duplicate", "UNIQUE KEY", Kind::Duplicate},
        {"over-long field value", "execute procedure Insert_field (1, 1, 'Note', ?, 9)", {longValue}, "truncation",
         "UNIQUE KEY", Kind::Truncation},
        {"over-long field value written directly", "update SectionFields set FieldValue = ? where Id = 1",
         {longValue}, "truncation", "UNIQUE KEY", Kind::Truncation},
        {"over-long value of three-byte characters", "update SectionFields set FieldValue = ? where Id = 1",
         {longWideValue}, "truncation", "UNIQUE KEY", Kind::Truncation},
        {"over-long value of four-byte characters", "update SectionFields set FieldValue = ? where Id = 1",
         {longEmojiValue}, "truncation", "UNIQUE KEY", Kind::Truncation},
        {"over-long relationship name", "insert into ContactsRelationships values (3, 1, ?)", {longRelationship},
         "truncation", "UNIQUE KEY", Kind::Truncation},
        {"over-long relationship of three-byte characters", "insert into ContactsRelationships values (3, 1, ?)",
         {QString(150, QChar(0x6B27))}, "truncation", "Malformed", Kind::Truncation},
        {"over-long relationship of four-byte characters", "insert into ContactsRelationships values (3, 1, ?)",
         {QString::fromUtf8("\xF0\x9F\x98\x80").repeated(101)}, "truncation", "UNIQUE KEY", Kind::Truncation},
        {"over-long full name", "execute procedure Insert_Company (1, 'A', ?, '')", {QString(251, u'n')},
         "truncation", "UNQ1_PEOPLE", Kind::Truncation},
    };
    // The cases share one book. That works because a refused statement changes nothing, so no case
    // depends on those before it; the counts after the loop check this.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            gdm->ExecSql(QString::fromLatin1(c.sql), c.params);
            // ADD_FAILURE records the failure and lets the loop go on, where FAIL would leave the
            // test and hide the results of the remaining cases.
            ADD_FAILURE() << "statement was accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.mustContain))) << e.Message().toStdString();
            // The check is needed for a row with nullptr: it would make an empty string, which
            // every message contains, and the expectation would fail.
            if (c.mustNotContain) {
                EXPECT_FALSE(e.Message().contains(QLatin1String(c.mustNotContain))) << e.Message().toStdString();
            }
            EXPECT_EQ(e.ErrorKind(), c.kind) << e.Message().toStdString();
        }
    }
    // Nothing of the refused statements was kept.
    EXPECT_EQ(Count(*gdm, "select count(*) from People"), 6);
    // Adding a row to the fixture's Categories, People or ContactsRelationships means changing
    // these counts too.
    EXPECT_EQ(Count(*gdm, "select count(*) from Categories"), 5);
    EXPECT_EQ(Count(*gdm, "select count(*) from ContactsRelationships"), 5);
    // The over-long insert is the one case that uses the field name 'Note', so a row of that name
    // could only be a value cut short and stored.
    EXPECT_EQ(Count(*gdm, "select count(*) from SectionFields where FieldName = 'Note'"), 0);
    // Row 1 was the target of the three direct updates with over-long values; it must still hold
    // its old value, not a shortened new one.
    gdm->OpenRead("select FieldValue from SectionFields where Id = 1");
    EXPECT_EQ(gdm->QryRead->FieldByName("FieldValue").AsString(), "+1 (555) 010-2030");
}

// The counterpart of the refused statements above: most of these differ from an existing row in
// just one part of what has to be unique, such as the section, the level, the tree or the letter
// case. A constraint made too wide would show up here.
TEST_F(FixtureBookTest, NamesMayRepeatWhereNoRuleForbidsIt) {
    const char* allowed[] = {
        "insert into People (FullName, IsCompany) values ('John Smith', 1)",          // a company named like a person
        "execute procedure Insert_Person (1, 'A', 'Acme Ltd', '', '', '', '', '')",  // and the other way round
        "execute procedure Insert_section (2, 'Work', '', 2)",                       // another contact's section name
        "execute procedure Insert_field (1, 1, 'Email', 'other@example.com', 9)",    // same name, other value
        "execute procedure Insert_field (1, 2, 'Email', 'john@example.com', 9)",     // same pair, other section
        "execute procedure Insert_Category (1, 'Friends', 3, 0, 1)",                 // another level
        "execute procedure Insert_Category (1, 'Friends', 0, 1, 3)",                 // the other tree
        "execute procedure Insert_Category (1, 'friends', 0, 0, 3)",                 // letter case differs
        "insert into PredefinedSections (SectionName, FieldName, OrderNo) values ('Work', 'Phone', 2)",
    };
    // The statements run one after the other on the same book, so each one also has to get along
    // with the rows added before it.
    for (const char* sql : allowed) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(gdm->ExecSql(QString::fromLatin1(sql)));
    }
    // Three are the top-level 'Friends' of the fixture, the one inserted at another level and the
    // one in the other tree. 'friends' is not among them, as the comparison heeds letter case.
    EXPECT_EQ(Count(*gdm, "select count(*) from Categories where Name = 'Friends'"), 3);
    // Full-length values of every width fit.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The limit counts characters, neither bytes nor QChars: 700 of the one-byte, three-byte and
    // four-byte kind take 700, 2100 and 2800 bytes. Each value is read back and compared whole, so
    // silent shortening would fail as well.
    for (const QString& value : {QString(700, u'v'), QString(700, QChar(0x6B27)), emoji.repeated(700)}) {
        gdm->ExecSql("update SectionFields set FieldValue = ? where Id = 1", {value});
        gdm->OpenRead("select FieldValue from SectionFields where Id = 1");
        EXPECT_EQ(gdm->QryRead->FieldByName("FieldValue").AsString(), value);
    }
}

// ---- Procedures and the columns the database keeps

TEST_F(DatabaseTest, InsertedPersonIsVisibleUnderTheDefaultMask) {
    // The procedure returns a row with the new id, hence OpenQuery and not ExecSql. The first text
    // is the initial and the second the full name; both hold a character of four UTF-8 bytes,
    // which must come through undivided.
    auto q = gdm->OpenQuery("execute procedure Insert_Person (1, ?, ?, ?, ?, ?, ?, ?)",
                            {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80 Smile"),
                             QString("Smile"), QString(), QString(), QString(), QString()});
    const qint64 id = q->FieldByName("id").AsLargeInt();
    // An ASSERT, because the reads below look the person up by this id and would mean nothing
    // without it.
    ASSERT_GT(id, 0);
    gdm->OpenRead("select LevelBit, IsCompany, Initial, CreateDate from People where Id = ?", {id});
    // Tests the lowest bit alone, so further bits set in LevelBit would not disturb it.
    EXPECT_EQ(gdm->QryRead->FieldByName("LevelBit").AsLargeInt() & 1, 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("IsCompany").AsInteger(), 0);
    EXPECT_EQ(gdm->QryRead->FieldByName("Initial").AsString(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(gdm->QryRead->FieldByName("CreateDate").IsNull());
    // The same question put the way a list filters by mask: bit_and runs in the database with mask
    // 1 and must find this one person. OpenRead returns the number of rows.
    EXPECT_EQ(gdm->OpenRead("select Id from People where bit_and(LevelBit, ?) > 0 and IsCompany = 0", {qint64(1)}), 1);
}

// Deletes one contact and then looks for leftovers in each table that can refer to it.
// Relationships are asked for from both ends, as ContactId and as Other, since a row may name the
// contact on either side.
TEST_F(FixtureBookTest, DeleteContactLeavesNothingThatNamesIt) {
    gdm->ExecSql("execute procedure Delete_Contact (?)", {qint64(John)});
    const char* naming[] = {
        "select count(*) from People where Id = ?",
        "select count(*) from Sections where ContactId = ?",
        "select count(*) from SectionFields where ContactId = ?",
        "select count(*) from SectionFields where SectionId in (1, 2)",
        "select count(*) from PeopleCategory where ContactId = ?",
        "select count(*) from ContactsRelationships where ContactId = ?",
        "select count(*) from ContactsRelationships where Other = ?",
    };
    for (const char* sql : naming) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromLatin1(sql);
        // The query by section numbers has no question mark, so it is given no parameter; the
        // others take the deleted contact's id.
        EXPECT_EQ(Count(*gdm, text, text.contains(u'?') ? SqlParams{qint64(John)} : SqlParams{}), 0);
    }
    // Other contacts keep theirs, and no log row is written.
    EXPECT_EQ(Count(*gdm, "select count(*) from People"), 5);
    // Of the fixture's five relationships three name John on one side or the other, which leaves
    // two. The counts here guard against a delete that takes too much, as the loop above guards
    // against one that takes too little.
    EXPECT_EQ(Count(*gdm, "select count(*) from ContactsRelationships"), 2);
    EXPECT_EQ(Count(*gdm, "select count(*) from SectionFields where ContactId = ?", {qint64(Ann)}), 3);
    EXPECT_EQ(Count(*gdm, "select count(*) from PeopleCategory"), 4);
    EXPECT_EQ(Count(*gdm, "select count(*) from DeletionLog"), 0);
}

// The insert names no columns, so its values go by the order in which the table declares them.
// Changing that order would store the pair the wrong way round for statements of this form.
TEST_F(FixtureBookTest, PeopleCategoryTakesTheContactFirst) {
    gdm->ExecSql("insert into PeopleCategory values (?, ?)", {qint64(Zoe), qint64(Friends)});
    EXPECT_EQ(Count(*gdm, "select count(*) from PeopleCategory where ContactId = ? and CategoryId = ?",
                    {qint64(Zoe), qint64(Friends)}),
              1);
}

// Sets the time back, then makes one change at a time: a new order number and a direct write to
// DateModified must leave it at kPast, and a change through UPDATE_FIELD must move it to the
// present.
TEST_F(FixtureBookTest, FieldDateModifiedFollowsNameAndValueOnly) {
    SetPastTime(*gdm, "SectionFields", "SectionFields_BU", "DateModified", 1);
    // If the column did not hold kPast here, the checks below that it stays there would prove
    // nothing.
    ASSERT_EQ(TimeOf(*gdm, "SectionFields", "DateModified", 1), kPast);

    gdm->ExecScript("update SectionFields set OrderNo = 9 where Id = 1");
    EXPECT_EQ(TimeOf(*gdm, "SectionFields", "DateModified", 1), kPast);
    // The result is neither the 2001 given here nor the present: the trigger keeps the old value,
    // and does not count this as a change of the field.
    gdm->ExecSql("update SectionFields set DateModified = ? where Id = 1", {QDateTime(QDate(2001, 1, 1), QTime(0, 0))});
    EXPECT_EQ(TimeOf(*gdm, "SectionFields", "DateModified", 1), kPast);

    gdm->ExecScript("execute procedure UPDATE_FIELD (1, 'Phone', '555 1234', 1)");
    // Comparing with 2020 rather than with the present keeps the test free of differences between
    // the clocks of program and database.
    EXPECT_GT(TimeOf(*gdm, "SectionFields", "DateModified", 1), kPast.addYears(20));
}

// All five time columns start at kPast, so after the update each one tells by itself whether it
// moved. Only FullName is written, hence DateModified and FullNameTime move, while the times of
// surname, given name and creation stay.
TEST_F(FixtureBookTest, FullNameChangeMovesItsTimesOnly) {
    const QString times = "CreateDate, DateModified, FullNameTime, SurnameTime, GivenNameTime";
    SetPastTime(*gdm, "People", "People_BU", times, John);
    ASSERT_EQ(TimeOf(*gdm, "People", "FullNameTime", John), kPast);

    gdm->ExecSql("update People set FullName = ? where Id = ?", {QString("Johnny Smith"), qint64(John)});
    EXPECT_GT(TimeOf(*gdm, "People", "DateModified", John), kPast.addYears(20));
    EXPECT_GT(TimeOf(*gdm, "People", "FullNameTime", John), kPast.addYears(20));
    EXPECT_EQ(TimeOf(*gdm, "People", "SurnameTime", John), kPast);
    EXPECT_EQ(TimeOf(*gdm, "People", "GivenNameTime", John), kPast);
    EXPECT_EQ(TimeOf(*gdm, "People", "CreateDate", John), kPast);
}

TEST_F(FixtureBookTest, StatementsCannotSetTheTimesTheDatabaseKeeps) {
    SetPastTime(*gdm, "People", "People_BU", "CreateDate, FullNameTime", John);
    // Differs from kPast and from the present, so a value that slipped through from the statement
    // could be told from both.
    const QDateTime other(QDate(2010, 5, 5), QTime(5, 5, 5));
    gdm->ExecSql("update People set CreateDate = ?, FullNameTime = ? where Id = ?", {other, other, qint64(John)});
    EXPECT_EQ(TimeOf(*gdm, "People", "CreateDate", John), kPast);
    EXPECT_EQ(TimeOf(*gdm, "People", "FullNameTime", John), kPast);

    // On insert there is no old value to keep, so the given times must give way to the current
    // one: anything after 2020-05-05 passes, 2010 does not. The id is given outright so that the
    // row can be read back by it.
    gdm->ExecSql("insert into People (Id, FullName, CreateDate, DateModified) values (200, 'New', ?, ?)", {other, other});
    EXPECT_GT(TimeOf(*gdm, "People", "CreateDate", 200), other.addYears(10));
    EXPECT_GT(TimeOf(*gdm, "People", "DateModified", 200), other.addYears(10));
}

// ---- PSQL functions

TEST_F(DatabaseTest, BitAndIsBitwiseOver64Bits) {
    // The operands are QVariants so that a database null can be among them. -1 has all bits set,
    // so -1 and 5 give 5. 0x100000001 and 0x100000000 share only bit 32, which arithmetic in 32
    // bits would lose and answer 0.
    struct Case { QVariant a, b; qint64 expected; };
    const Case cases[] = {
        {qint64(6), qint64(3), 2},
        {qint64(1), qint64(2), 0},
        {qint64(-1), qint64(5), 5},
        {qint64(0x100000001LL), qint64(0x100000000LL), 0x100000000LL},
        {qint64(1) << 62, qint64(-1), qint64(1) << 62},
        {SqlNull(QMetaType::LongLong), qint64(1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " & " + c.b.toString().toStdString());
        gdm->OpenRead("select bit_and(?, ?) from rdb$database", {c.a, c.b});
        // The row with a null operand must read as 0, so a filter of the form bit_and(...) > 0
        // leaves such rows out.
        EXPECT_EQ(gdm->QryRead->Fields(0).AsLargeInt(), c.expected);
    }
}

TEST_F(DatabaseTest, PurephoneKeepsDigitsOnly) {
    // An empty out stands for NULL, which differs from an empty text: a value without digits gives
    // "", and only a null input gives NULL.
    struct Case { QVariant in; QVariant out; };
    const Case cases[] = {
        {QString("+1 (555) 010-2030"), QString("15550102030")},
        {QString::fromUtf8("Tel. 555·0199 ext 7"), QString("55501997")},
        {QString("0043/1/234 56"), QString("0043123456")},
        {QString("no number"), QString("")},
        {QString(""), QString("")},
        {SqlNull(), QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        gdm->OpenRead("select purephone(?) as p from rdb$database", {c.in});
        const TField f = gdm->QryRead->FieldByName("p");
        // Compared first, because it is what tells NULL from an empty text; the text is compared
        // below only where one is expected.
        EXPECT_EQ(f.IsNull(), c.out.isNull());
        if (!c.out.isNull()) { EXPECT_EQ(f.AsString(), c.out.toString()); }
    }
    // The phone search's form: the digits contain the searched text.
    RunTestScript(*gdm, "fixture-book.sql");
    // The stored "+1 (555) 010-2030" becomes 15550102030, which contains 5550102 after its first
    // digit. The search text must therefore be bare digits too.
    EXPECT_EQ(gdm->OpenRead("select Id from SectionFields where purephone(FieldValue) containing ?",
                            {QString("5550102")}),
              1);
}

TEST_F(DatabaseTest, PchartodateReadsTheDisplayFormats) {
    // Two-digit years turn at 50: 49 is read as 2049, 50 as 1950. Blanks around the value are
    // accepted, but further text such as a time of day is not, nor is a day that its month lacks,
    // like 29 February 2023. Month names match in any letter case, and a number in place of a name
    // is refused.
    struct Case { const char* format; QVariant value; QDate expected; };   // invalid: NULL
    const QDate none;
    const Case cases[] = {
        {"yyyy-MM-dd", QString("1980-12-30"), QDate(1980, 12, 30)},
        {"yyyy-MM-dd", QString(" 1980-12-30 "), QDate(1980, 12, 30)},
        {"yyyy-MM-dd", QString("2024-02-29"), QDate(2024, 2, 29)},
        {"dd/MM/yyyy", QString("30/12/1980"), QDate(1980, 12, 30)},
        {"dd/MM/yyyy", QString("5/3/1999"), QDate(1999, 3, 5)},
        {"M/d/yy", QString("12/30/80"), QDate(1980, 12, 30)},
        {"M/d/yy", QString("1/2/05"), QDate(2005, 1, 2)},
        {"M/d/yy", QString("1/2/49"), QDate(2049, 1, 2)},
        {"M/d/yy", QString("1/2/50"), QDate(1950, 1, 2)},
        {"dd.MM.yyyy", QString("05.03.1999"), QDate(1999, 3, 5)},
        {"yyyy/M/d", QString("1999/3/5"), QDate(1999, 3, 5)},
        {"d MMM yyyy", QString("5 Mar 1999"), QDate(1999, 3, 5)},
        {"d MMMM yyyy", QString("5 march 1999"), QDate(1999, 3, 5)},
        {"d MMM yyyy", QString("5 Mrz 1999"), none},
        {"d MMM yyyy", QString("5 3 1999"), none},
        {"d.MM.yy 'г'.", QString::fromUtf8("5.03.99 г."), QDate(1999, 3, 5)},
        {"d.MM.yy 'г'.", QString::fromUtf8("5.03.99 x."), none},
        {"yyyy-MM-dd", QString("not a date"), none},
        {"yyyy-MM-dd", QString("30/12/1980"), none},
        {"yyyy-MM-dd", QString("1980-12-30 10:00"), none},
        {"yyyy-MM-dd", QString("1980-13-01"), none},
        {"yyyy-MM-dd", QString("1980-02-31"), none},
        {"yyyy-MM-dd", QString("2023-02-29"), none},
        {"yyyy-MM-dd", QString("1980-00-10"), none},
        {"M/d/yy", QString("12/30"), none},
        {"dd.MM.yyyy", QString("31.02.2000"), none},
        {"yyyy-MM-dd", QString(""), none},
        {"yyyy-MM-dd", QString("   "), none},
        {"yyyy-MM-dd", SqlNull(), none},
        {"", QString("1980-12-30"), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- '" + c.value.toString().toStdString() + "'");
        // The format is decoded as UTF-8, not Latin-1, because two of the formats hold a Cyrillic
        // letter in quotes.
        gdm->OpenRead("select fud_pchartodate(?, ?) as d from rdb$database", {QString::fromUtf8(c.format), c.value});
        const TField f = gdm->QryRead->FieldByName("d");
        // An unreadable value must give NULL and no error, which BirthdayQueryOverFieldValues
        // relies on when it runs over free text.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(f.IsNull()) << f.Value().toString().toStdString();
        } else {
            EXPECT_EQ(f.Value().toDate(), c.expected);
        }
    }
}

// Month and day alone decide, both ends included. A range whose start is later in the year than
// its end runs over New Year: from 12/20 to 1/10, 25 December and 5 January are inside and 15 June
// is outside.
TEST_F(DatabaseTest, BirthdayBetweenMonthDayIncludesBothEndsAndWraps) {
    struct Case { QVariant date; int m1, d1, m2, d2; bool inside; };
    const Case cases[] = {
        {QDate(1980, 6, 15), 6, 1, 6, 30, true},
        {QDate(1980, 6, 1), 6, 1, 6, 30, true},
        {QDate(1980, 6, 30), 6, 1, 6, 30, true},
        {QDate(1980, 5, 31), 6, 1, 6, 30, false},
        {QDate(1980, 7, 1), 6, 1, 6, 30, false},
        {QDate(1980, 3, 15), 3, 15, 3, 15, true},
        {QDate(1984, 2, 29), 2, 28, 3, 1, true},
        {QDate(1980, 12, 25), 12, 20, 1, 10, true},
        {QDate(1980, 1, 5), 12, 20, 1, 10, true},
        {QDate(1980, 12, 20), 12, 20, 1, 10, true},
        {QDate(1980, 1, 10), 12, 20, 1, 10, true},
        {QDate(1980, 12, 19), 12, 20, 1, 10, false},
        {QDate(1980, 1, 11), 12, 20, 1, 10, false},
        {QDate(1980, 6, 15), 12, 20, 1, 10, false},
        {SqlNull(QMetaType::QDate), 1, 1, 12, 31, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString() + QString(" in %1/%2-%3/%4").arg(c.m1).arg(c.d1).arg(c.m2).arg(c.d2).toStdString());
        gdm->OpenRead("select fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?) from rdb$database",
                      {c.date, c.m1, c.d1, c.m2, c.d2});
        const TField f = gdm->QryRead->Fields(0);
        // A null date must still give a number, and one that means outside, so this is checked
        // before the value is read.
        ASSERT_FALSE(f.IsNull());
        // The function answers 0 for a date inside the range and another number for one outside,
        // the reverse of a truth value. Queries must therefore compare with = 0.
        EXPECT_EQ(f.AsInteger() == 0, c.inside) << f.AsInteger();
    }
}

TEST_F(DatabaseTest, BirthdayBetweenComparesMonthAndDayOfTwoDates) {
    // The ends of the period are passed as ISO text and carry a year, unlike the separate month
    // and day numbers of the function above.
    struct Case { QVariant date; const char* first; const char* last; bool inside; };
    // The years of the period matter only for its length; the birth year never does. From
    // 2020-06-01 to 2021-06-01, month and day alone would leave just 1 June, yet 31 May is inside
    // because a whole year is covered. Ending on 2021-05-30, the period misses 31 May.
    const Case cases[] = {
        {QDate(1975, 6, 15), "2026-06-01", "2026-06-30", true},
        {QDate(1975, 6, 1), "2026-06-01", "2026-06-30", true},
        {QDate(1975, 6, 30), "2026-06-01", "2026-06-30", true},
        {QDate(1975, 7, 1), "2026-06-01", "2026-06-30", false},
        {QDate(1975, 12, 31), "2026-12-20", "2027-01-10", true},
        {QDate(1975, 1, 10), "2026-12-20", "2027-01-10", true},
        {QDate(1975, 1, 11), "2026-12-20", "2027-01-10", false},
        // A period of a year or more holds every birthday.
        {QDate(1975, 3, 1), "2020-06-01", "2021-07-01", true},
        {QDate(1975, 5, 31), "2020-06-01", "2021-06-01", true},
        {QDate(1975, 5, 31), "2020-06-01", "2021-05-30", false},
        {SqlNull(QMetaType::QDate), "2026-01-01", "2026-12-31", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString() + " in " + c.first + ".." + c.last);
        gdm->OpenRead("select fud_birthdaybetween(?, ?, ?) from rdb$database",
                      {c.date, QString(c.first), QString(c.last)});
        const TField f = gdm->QryRead->Fields(0);
        ASSERT_FALSE(f.IsNull());
        EXPECT_EQ(f.AsInteger() == 0, c.inside) << f.AsInteger();
    }
}

TEST_F(FixtureBookTest, BirthdayQueryOverFieldValues) {
    // The birthday list's form: parse the stored value, then compare month and day.
    const QString sql = "select ContactId from SectionFields where FieldName = 'Birthday' and "
                        "fud_BirthdayBetweenMonthDay(fud_pchartodate(?, FieldValue), ?, ?, ?, ?) = 0 order by ContactId";
    // The first parameter is the format, the rest are the month and day of start and end. The
    // range crosses New Year, and order by ContactId fixes which of the two rows comes first. It
    // is an ASSERT because both rows are read next.
    ASSERT_EQ(gdm->OpenRead(sql, {QString("yyyy-MM-dd"), 12, 20, 1, 10}), 2);
    EXPECT_EQ(gdm->QryRead->Fields(0).AsLargeInt(), John);
    gdm->QryRead->Next();
    EXPECT_EQ(gdm->QryRead->Fields(0).AsLargeInt(), Ann);
    // A value that does not parse is left out, not an error of the whole query.
    gdm->ExecScript("update SectionFields set FieldValue = 'sometime in June' where Id = 13");
    // From 1/1 to 12/31 any date that parses is inside, so only a failed parse can drop a row. The
    // changed text gives NULL, for which the range function answers something other than 0.
    EXPECT_EQ(gdm->OpenRead(sql, {QString("yyyy-MM-dd"), 1, 1, 12, 31}), 2);
}

// ---- The classifier on texts no schema statement produces

TEST(DatabaseErrors, ClassifiesConnectionAndMissingObjectTexts) {
    struct Case { int code; const char* text; Kind kind; };
    // The code alone does not settle the kind: -902 comes both with a lost connection and with a
    // file that cannot be opened, so the text has to decide. Taking the latter for a lost
    // connection would mislead callers about what happened.
    const Case cases[] = {
        {-902, "Error reading data from the connection.", Kind::ConnectionLost},
        {-902, "Error writing data to the connection.\nsend errno = 32", Kind::ConnectionLost},
        {-902, "connection shutdown", Kind::ConnectionLost},
        {-902, "Connection lost to database", Kind::ConnectionLost},
        {-902, "I/O error during \"open\" operation for file \"/x.fdb\"", Kind::Other},
        {-204, "Table unknown\nNOSUCHTABLE", Kind::MissingObject},
        {-206, "Column unknown\nNOSUCH", Kind::MissingObject},
        {0, "", Kind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Calls the classifier directly with code and text, so these errors need neither a
        // database nor a broken connection.
        EXPECT_EQ(ClassifyDatabaseError(c.code, QString::fromLatin1(c.text)), c.kind);
    }
}

// Puts a real error of the engine through the same classification, which shows that the text it
// sends for an unknown table is one the classifier recognises.
TEST_F(DatabaseTest, MissingTableIsAMissingObject) {
    try {
        gdm->OpenRead("select * from NoSuchTable");
        FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorKind(), Kind::MissingObject) << e.Message().toStdString();
    }
}
