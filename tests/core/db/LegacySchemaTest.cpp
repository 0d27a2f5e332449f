// The legacy edition's database layout, made from its script by the
// program's own script runner: the tables and their column order, the
// generators, the unique name index, the triggers that keep the times, the
// PSQL functions, and the statements of the legacy edition running on it.

#include "db/DataAbstract.h"
#include "db/DatabaseErrors.h"
#include "db/DatabaseFile.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = EDatabaseError::Kind;

// The macro is a string literal joined to the path at compile time, so the script is read from the
// source tree at run time and the tests need that tree to be present.
const QString kLegacyScript = QStringLiteral(VELMORA_SOURCE_DIR "/resources/legacy-schema.sql");
// A stamp that no trigger can produce from the current clock. The tests read "untouched" as equal
// to it and "moved" as later than it plus twenty years, so 2020-01-02 03:04:05 is the dividing
// line. It has whole seconds, so it compares equal after being stored and read back.
const QDateTime kPast(QDate(2000, 1, 2), QTime(3, 4, 5));

// Gives the first column of the first row as a number, so the statement has to yield a row, as a
// count(*) does. It reads through the module's shared QryRead, so a result the caller still needs
// must be used up before this is called.
int Count(TDataModAbstract& dm, const QString& sql, const SqlParams& params = {}) {
    dm.OpenRead(sql, params);
    return dm.QryRead->Fields(0).AsInteger();
}

// Steps the generator by one and returns the new value, so calling it uses up an id even if
// nothing is inserted afterwards. Generators stand outside transactions, so a rollback does not
// give the number back. The name is put into the text because an identifier cannot be a parameter,
// and RDB$DATABASE serves as the table with exactly one row.
int NextValue(TDataModAbstract& dm, const QString& generator) {
    dm.OpenRead(QStringLiteral("select GEN_ID(%1, 1) AS NEW_VALUE FROM RDB$DATABASE").arg(generator));
    return dm.QryRead->FieldByName("New_Value").AsInteger();
}

// Puts time columns of the rows chosen by `where` back to a known past
// value; the update triggers refuse that to any statement, so the trigger is
// switched off for the one update.
void SetPastTimes(TDataModAbstract& dm, const QString& table, const QString& trigger, const QStringList& columns,
                  const QString& where, const SqlParams& whereParams) {
    // One "column = ?" and one kPast are added together for each column, which keeps marks and
    // values equal in number. For CreateDate and DateModified the set part becomes "CreateDate =
    // ?, DateModified = ?" with two values.
    QStringList sets;
    SqlParams params;
    for (const QString& column : columns) {
        sets << column + QStringLiteral(" = ?");
        params << kPast;
    }
    // Parameters are matched by position, and the marks of the set part stand before those of the
    // where part, so the caller's values have to come last.
    params += whereParams;
    // Table, trigger and column names go into the statements as text, so they must be plain
    // identifiers from the test itself. The trigger has to be active again before the caller runs
    // the update under test, or that update would leave the times at kPast and prove nothing.
    dm.ExecScript(QStringLiteral("alter trigger %1 inactive").arg(trigger));
    dm.ExecSql(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), where), params);
    dm.ExecScript(QStringLiteral("alter trigger %1 active").arg(trigger));
}

// Every table of the layout with its columns in their stored order (the logs
// and the category membership take positional inserts).
void ExpectLegacyLayout(TDataModAbstract& dm) {
    // The expected columns are one comma-joined text that is compared whole, so a missing, extra,
    // renamed or moved column fails alike. Names are in upper case because Firebird stores
    // unquoted identifiers that way.
    struct Table { const char* name; const char* columns; };
    const Table tables[] = {
        {"PEOPLE",
         "ID,FULLNAME,SURNAME,GIVENNAME,MIDNAME,TITLE,NOTES,INITIAL,ISCOMPANY,LEVELBIT,CREATEDATE,DATEMODIFIED,"
         "FULLNAMETIME,SURNAMETIME,GIVENNAMETIME,MIDNAMETIME,TITLETIME,NOTESTIME,MAILING,MAILINGISORG"},
        {"SECTIONS", "PEOPLEID,NAME,SECTIONMEMO,ORDERNO"},
        {"SECTIONFIELDS", "PEOPLEID,SECTIONNAME,FIELDNAME,FIELDVALUE,ORDERNO,DATEMODIFIED"},
        {"PEOPLECOMPANY", "MAIN,SUBENTRY,RELAT"},
        {"PEOPLECATEGORY", "PEOPLEID,CATEGORYID"},
        {"CATEGORIES", "ID,CATEGORY,ISCOMPANY,ORDERNO,PARENTID"},
        {"VALIDATERULES", "FIELDNAME,FIELDTYPE,FIELDACTION,REGX,R"},
        {"PREDEFINEDSECTIONS", "SECTIONNAME,FIELDNAME,ORDERNO"},
        {"PROFILES", "PROFILENAME,PROFILE"},
        {"LAYOUTPROFILES", "PROFILENAME,PROFILE"},
        {"DELETIONLOG", "PEOPLEID,DELETIONTIME"},
        {"FIELDDELETIONLOG", "PEOPLEID,SECTIONNAME,FIELDNAME,CHANGETIME"},
        {"SURNAMES", "SURNAME"},
    };
    // The loop proves that each expected table is there with its exact columns; a table that does
    // not exist gives an empty list and fails the comparison. The count after the loop then
    // excludes further tables.
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        // System tables pad names with blanks, so without trim the joined text would never match.
        // Sorting by field position gives the order that an insert without a column list fills.
        dm.OpenRead("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ? "
                    "order by rdb$field_position",
                    {QString::fromLatin1(t.name)});
        // Declared inside the loop so that each table starts with an empty list.
        QStringList columns;
        for (; !dm.QryRead->Eof(); dm.QryRead->Next()) columns << dm.QryRead->Fields(0).AsString();
        EXPECT_EQ(columns.join(u','), QString::fromLatin1(t.columns));
    }
    // Views are listed in rdb$relations as well, so an added view would raise the count just as an
    // added table would. The flag goes through coalesce because a null in it would otherwise drop
    // the row from the count.
    EXPECT_EQ(Count(dm, "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"),
              int(std::size(tables)));
    // Text columns hold UTF-8, the "system code page" ones of ValidateRules too.
    EXPECT_EQ(Count(dm, "select count(*) from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                        "rf.rdb$field_source where coalesce(rf.rdb$system_flag, 0) = 0 and f.rdb$field_type in (14, 37) "
                        "and f.rdb$character_set_id <> 4"),
              0);
    // Ids come from the two generators, never from procedures.
    dm.OpenRead("select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0 "
                "order by 1");
    QStringList generators;
    for (; !dm.QryRead->Eof(); dm.QryRead->Next()) generators << dm.QryRead->Fields(0).AsString();
    // The query sorts by name, so the order of creation in the script does not matter. Comparing
    // whole lists also fails on a generator that is not expected here.
    EXPECT_EQ(generators, QStringList({"G_CATEGORIESIDGEN0", "G_PEOPLEIDGEN1"}));
    EXPECT_EQ(Count(dm, "select count(*) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"), 0);
    dm.OpenRead("select trim(rdb$function_name) from rdb$functions where coalesce(rdb$system_flag, 0) = 0 order by 1");
    QStringList functions;
    for (; !dm.QryRead->Eof(); dm.QryRead->Next()) functions << dm.QryRead->Fields(0).AsString();
    // As with the generators, the sorted list must match completely, so a function added to the
    // scripts has to be added here too, in its alphabetical place.
    EXPECT_EQ(functions, QStringList({"BIT_AND", "FUD_BIRTHDAYBETWEEN", "FUD_BIRTHDAYBETWEENMONTHDAY",
                                      "FUD_PCHARTODATE", "PUREPHONE"}));
    // Both conditions sit in the query, so an index of the right name that is not unique counts as
    // 0. The duplicate name tests further down depend on this index.
    EXPECT_EQ(Count(dm, "select count(*) from rdb$indices where rdb$index_name = 'IDXNAME2' and rdb$unique_flag = 1"), 1);
    // The book says it is at the level the legacy upgrade ends at.
    dm.OpenRead("select Profile from Profiles where ProfileName = 'OrvendRegister'");
    // Fatal on purpose: without exactly one row there is no sensible value to read in the next
    // check.
    ASSERT_EQ(dm.QryRead->RecordCount(), 1);
    EXPECT_EQ(dm.QryRead->Fields(0).AsString(), "DbVersion=2.9");
    // Together with the check above, this says that a new book holds no profile besides the
    // version entry.
    EXPECT_EQ(Count(dm, "select count(*) from Profiles"), 1);
    // A two-character surname from the script's own data. Finding it by equality, exactly once,
    // shows that the script's non-ASCII text arrived intact and that the row was not stored twice.
    EXPECT_EQ(Count(dm, "select count(*) from surnames where surname = ?", {QString::fromUtf8("欧阳")}), 1);
}

} // namespace

// Each test gets its own copy of one book made from the script at the start.
class LegacySchemaTest : public ::testing::Test {
protected:
    // Running the script once and copying the file afterwards spares each test the full creation.
    // A failure is kept as text here instead of escaping, and SetUp then reports it for each test
    // of the suite.
    static void SetUpTestSuite() {
        templateDir = std::make_unique<QTemporaryDir>();
        try {
            // The list names the functions script first and the layout script second.
            CreateDatabaseFromScripts(templateDir->filePath("legacy.fdb"), {VELMORA_FUNCTIONS_SCRIPT, kLegacyScript});
        } catch (const Exception& e) {
            scriptError = ExceptionReport(e);
        }
    }
    // Removes the template directory when the suite ends instead of leaving it to the destruction
    // of static objects at program exit.
    static void TearDownTestSuite() { templateDir.reset(); }

    // An assertion that fails here keeps the test body from running, but TearDown still runs, so
    // members set further down may then be unset.
    void SetUp() override {
        ASSERT_TRUE(scriptError.isEmpty()) << scriptError.toStdString();
        path = dir.filePath("test.fdb");
        ASSERT_TRUE(QFile::copy(templateDir->filePath("legacy.fdb"), path));
        // QFile::copy takes over the permissions of its source. The tests write to the book, so
        // the owner's write permission is set explicitly.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dm = std::make_unique<TDataModAbstract>();
        dm->SetDatabase(path);
        dm->OpenConnection();
    }
    // Also runs after a failed SetUp, when dm may be null or not connected, hence the two checks.
    // A transaction still open is rolled back before disconnecting, so a test may stop at a failed
    // assertion without cleaning up.
    void TearDown() override {
        if (dm && dm->Connected()) {
            if (dm->InTransaction()) dm->Rollback();
            dm->Disconnect();
        }
        // Releases the module before dir, a member of the same object, deletes the directory with
        // the database file in it.
        dm.reset();
    }

    // A person the way the legacy editor inserts one, with the id taken first.
    int InsertPerson(const QString& fullName, const QString& surname = QString()) {
        // The id is drawn before the insert, so an insert that throws has already used it up. The
        // generator test counts on that.
        const int id = NextValue(*dm, "G_peopleIdGen1");
        dm->ExecSql("insert into people (FullName, Surname, GivenName, MidName, Title, Notes, initial, Id, IsCompany) "
                    "Values (?, ?, ?, ?, ?, ?, ?, ?, 0)",
                    {fullName, surname, QString(), QString(), QString(), QString(), fullName.left(1), id});
        // Reached only if the insert was accepted; a refused one leaves through the exception that
        // ExecSql throws.
        return id;
    }
    // The column name goes into the text and must be a real People column; the row with this id
    // must exist. Like Count, it replaces the current QryRead result.
    QDateTime PeopleTime(const QString& column, int id) {
        dm->OpenRead(QStringLiteral("select %1 from People where Id = ?").arg(column), {id});
        return dm->QryRead->Fields(0).AsDateTime();
    }

    // Shared by the whole suite, set in SetUpTestSuite and read by each SetUp. It is a pointer so
    // that the directory can be removed at a chosen moment.
    static inline std::unique_ptr<QTemporaryDir> templateDir;
    // Empty means that the template was made; otherwise it holds the report of the exception that
    // stopped it.
    static inline QString scriptError;
    QTemporaryDir dir;
    QString path;
    // Declared after dir, so even without the reset in TearDown it would be destroyed before the
    // directory that holds its file.
    std::unique_ptr<TDataModAbstract> dm;
};

TEST_F(LegacySchemaTest, ScriptMakesTheLegacyLayout) { ExpectLegacyLayout(*dm); }

// The build makes the same empty legacy book beside the current edition's.
TEST(LegacyEmptyDatabase, BuildMakesTheLegacyLayout) {
    // Only the directory of the current edition's empty book is used; the file name is fixed here
    // and must match the one the build writes.
    const QString built = QFileInfo(QStringLiteral(VELMORA_EMPTY_DB)).absolutePath() + "/empty-legacy.fdb";
    ASSERT_TRUE(QFileInfo::exists(built)) << "the build makes " << built.toStdString();
    QTemporaryDir dir;
    const QString copy = dir.filePath("built.fdb");
    // The check works on a copy, so opening the book cannot change the build's own output.
    ASSERT_TRUE(QFile::copy(built, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    TDataModAbstract dm;
    dm.SetDatabase(copy);
    dm.OpenConnection();
    ExpectLegacyLayout(dm);
    dm.Disconnect();
}

// The people generator goes 1, 2, then 3 for the first contact. The refused second contact of the
// same name takes 4, so the next accepted one gets 5. The categories generator starts at its own
// 1, which shows that the two do not share a sequence.
TEST_F(LegacySchemaTest, GeneratorsGiveIdsInTurnAndAFailedInsertLosesItsId) {
    EXPECT_EQ(NextValue(*dm, "G_peopleIdGen1"), 1);
    EXPECT_EQ(NextValue(*dm, "G_peopleIdGen1"), 2);
    EXPECT_EQ(NextValue(*dm, "G_categoriesIdGen0"), 1);
    const int john = InsertPerson("John Smith", "Smith");
    EXPECT_EQ(john, 3);
    EXPECT_THROW(InsertPerson("John Smith"), EDatabaseError);
    EXPECT_EQ(InsertPerson("Ann Lee"), 5);
    // Two rows against five numbers drawn: gaps in the ids are normal, and the highest id must not
    // be taken for the number of contacts.
    EXPECT_EQ(Count(*dm, "select count(*) from People"), 2);
}

// ---- The unique name index and the other limits of the layout

TEST_F(LegacySchemaTest, SecondContactOfOneNameAndKindNamesIdxname2) {
    // The three contacts of the setup take ids 1 to 3 from the generator. The cases below use
    // fixed ids from 100 up, so a refusal there comes from the name and not from a clash of ids.
    const int john = InsertPerson("John Smith", "Smith");
    dm->ExecSql("insert into people (FullName, initial, Id, IsCompany) Values ('Acme Ltd', 'A', ?, 1)",
                {NextValue(*dm, "G_peopleIdGen1")});
    const int ann = InsertPerson("Ann Lee", "Lee");
    // One character of four UTF-8 bytes, which QString holds as two units. Repeated 64 times it is
    // 64 characters, 128 units and 256 bytes, so it fits only if the column's limit is counted in
    // characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The last two members matter only for refused statements; the accepted cases fill them with
    // Other and a null pointer.
    struct Case {
        const char* what;
        QString sql;
        SqlParams params;
        bool refused;
        Kind kind;
        const char* mustContain;
    };
    // The cases run in order on one book and build on each other. The accepted company takes id
    // 102, and both relationship cases name that id as SubEntry, so keep them after it. The
    // accepted cases also show that the unique index covers kind and exact spelling: the same name
    // may exist once as a person and once as a company, and a lower-case form is another name.
    const Case cases[] = {
        {"second person of the name", "insert into people (FullName, Id, IsCompany) Values (?, ?, 0)",
         {QString("John Smith"), 100}, true, Kind::Duplicate, "IDXNAME2"},
        {"second company of the name", "insert into people (FullName, Id, IsCompany) Values (?, ?, 1)",
         {QString("Acme Ltd"), 101}, true, Kind::Duplicate, "IDXNAME2"},
        {"person renamed to another's name", "update people set FullName = ? where Id = ?",
         {QString("John Smith"), ann}, true, Kind::Duplicate, "IDXNAME2"},
        {"a company named like a person", "insert into people (FullName, Id, IsCompany) Values (?, ?, 1)",
         {QString("John Smith"), 102}, false, Kind::Other, nullptr},
        {"letter case differs", "insert into people (FullName, Id, IsCompany) Values (?, ?, 0)",
         {QString("john smith"), 103}, false, Kind::Other, nullptr},
        {"relationship name of 65 characters", "insert into PeopleCompany (Main, SubEntry, Relat) Values (?, ?, ?)",
         {john, 102, QString(65, u'r')}, true, Kind::Truncation, "truncation"},
        {"relationship name of 64 four-byte characters",
         "insert into PeopleCompany (Main, SubEntry, Relat) Values (?, ?, ?)", {john, 102, emoji.repeated(64)}, false,
         Kind::Other, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            dm->ExecSql(c.sql, c.params);
            // Reached only when no exception came, so it fails for the cases that should have been
            // refused.
            EXPECT_FALSE(c.refused) << "statement was accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(c.refused) << e.Message().toStdString();
            // An unexpected refusal has been reported by the line above; there is no expected text
            // or kind to compare it with.
            if (!c.refused) continue;
            // The index name has to survive in the message because callers recognise a duplicate
            // name by it, while the error kind is checked separately.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.mustContain))) << e.Message().toStdString();
            EXPECT_EQ(e.ErrorKind(), c.kind) << e.Message().toStdString();
            // The contacts XML reader also wants the word "duplicate" beside the index name.
            if (c.kind == Kind::Duplicate) { EXPECT_TRUE(e.Message().contains(QLatin1String("duplicate"))); }
        }
    }
    // The contact with id 103 is spelled in lower case and is not counted, since the comparison is
    // case-sensitive like the index.
    EXPECT_EQ(Count(*dm, "select count(*) from People where FullName = 'John Smith'"), 2);   // person and company
    // Just one row, because the 65-character name was refused whole and not stored in a shortened
    // form. Reading the long value back shows that nothing was cut from it either.
    dm->OpenRead("select Relat from PeopleCompany");
    ASSERT_EQ(dm->QryRead->RecordCount(), 1);
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), emoji.repeated(64));
}

// ---- Triggers: the times the database keeps

TEST_F(LegacySchemaTest, NewContactGetsItsTimesAndTheFirstRegion) {
    // Later than kPast but more than ten years before the limit used below, so a stored copy of
    // this value would be told apart from the trigger's own time.
    const QDateTime other(QDate(2010, 5, 5), QTime(5, 5, 5));
    const int id = NextValue(*dm, "G_peopleIdGen1");
    // The synchronisation's insert: no split, no initial, no LevelBit; a time given is overruled.
    dm->ExecSql("insert into people (FullName, Id, IsCompany, CreateDate) Values (?, ?, 0, ?)",
                {QString("Sync Person"), id, other});
    dm->OpenRead("select * from People where Id = ?", {id});
    for (const char* column : {"CreateDate", "DateModified", "FullNameTime", "SurnameTime", "GivenNameTime",
                               "MidNameTime", "TitleTime", "NotesTime"}) {
        SCOPED_TRACE(column);
        // The limit is 2020-05-05. A column left at the time given in the insert, 2010-05-05,
        // fails here, and so does one that was left empty.
        EXPECT_GT(dm->QryRead->FieldByName(column).AsDateTime(), other.addYears(10));
    }
    // The insert named neither LevelBit nor MailingIsOrg, so both values come from the database.
    // LevelBit 1 is the lowest bit, which puts a new contact into the first region.
    EXPECT_EQ(dm->QryRead->FieldByName("LevelBit").AsInteger(), 1);
    EXPECT_EQ(dm->QryRead->FieldByName("MailingIsOrg").AsInteger(), 0);
    // The same test the program's lists use: 1 and 1 share a bit and give 1, so the contact is
    // found; with mask 2 on the next line the result is 0 and it is not.
    EXPECT_EQ(Count(*dm, "select count(*) from people where IsCompany=0 and bit_and(LevelBit, ?)>0", {1}), 1);
    EXPECT_EQ(Count(*dm, "select count(*) from people where IsCompany=0 and bit_and(LevelBit, ?)>0", {2}), 0);
}

TEST_F(LegacySchemaTest, EachNameColumnMovesOnlyItsOwnTime) {
    // One contact serves all the cases, so each case starts from the values that the one before it
    // left.
    const int id = InsertPerson("John Smith", "Smith");
    // All eight are checked after each update, so a column that moves without being listed in the
    // case fails too.
    const QStringList times = {"CreateDate", "DateModified", "FullNameTime", "SurnameTime",
                               "GivenNameTime", "MidNameTime", "TitleTime", "NotesTime"};
    // The set part is followed in the statement by "where Id = ?", so params holds only the values
    // for set. Names in moved must be spelled exactly as in times, because the lookup is
    // case-sensitive.
    struct Case { const char* set; SqlParams params; QStringList moved; };
    // The order matters for the two equal Surname cases. An earlier case left 'Smyth', so the
    // first write of 'Smith' is a change and moves SurnameTime. The second finds 'Smith' already
    // there and moves only DateModified. In the last case CreateDate and NotesTime must keep
    // kPast, although the statement gives them 2010.
    const Case cases[] = {
        {"GivenName = ?", {QString("John")}, {"DateModified", "GivenNameTime"}},
        {"Notes = ?", {QString::fromUtf8("Zoë's \"notes\" \\ 😀")}, {"DateModified", "NotesTime"}},
        {"SurName = ?, Title = ?", {QString("Smyth"), QString("Dr")}, {"DateModified", "SurnameTime", "TitleTime"}},
        {"FullName = ?, MidName = ?", {QString("John Q Smith"), QString("Q")},
         {"DateModified", "FullNameTime", "MidNameTime"}},
        // The same value again, or a column without a time of its own: only the row's time.
        {"Surname = ?", {QString("Smith")}, {"DateModified", "SurnameTime"}},
        {"Surname = ?", {QString("Smith")}, {"DateModified"}},
        {"LevelBit = ?", {3}, {"DateModified"}},
        // A statement cannot set the times itself.
        {"CreateDate = ?, NotesTime = ?", {QDateTime(QDate(2010, 1, 1), QTime()), QDateTime(QDate(2010, 1, 1), QTime())},
         {"DateModified"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Sets the times back before each case; otherwise a stamp from the previous case would
        // look like one made by this update.
        SetPastTimes(*dm, "People", "People_BU", times, "Id = ?", {id});
        dm->ExecSql(QStringLiteral("update People set %1 where Id = ?").arg(QString::fromLatin1(c.set)),
                    c.params + SqlParams{id});
        for (const QString& column : times) {
            SCOPED_TRACE(column.toStdString());
            // Moved means later than 2020-01-02, while the rest must equal kPast exactly. A
            // trigger that stamps too many columns therefore fails as surely as one that stamps
            // too few.
            if (c.moved.contains(column))
                EXPECT_GT(PeopleTime(column, id), kPast.addYears(20));
            else
                EXPECT_EQ(PeopleTime(column, id), kPast);
        }
    }
}

TEST_F(LegacySchemaTest, FieldTimeFollowsItsSectionNameAndValue) {
    // No row is put into Sections in this test, so it also relies on the layout accepting a field
    // whose section has no row of its own.
    const int id = InsertPerson("John Smith", "Smith");
    dm->ExecSql("insert into sectionfields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                "Values (?, 'Home', 'Phone', '555 0100', 0)",
                {id});
    // The insert gave no DateModified, so a recent value here comes from the database.
    dm->OpenRead("select DateModified from SectionFields where PeopleId = ?", {id});
    EXPECT_GT(dm->QryRead->Fields(0).AsDateTime(), kPast.addYears(20));
    struct Case { const char* update; bool moves; };
    // The three cases that move the time write values that differ from the stored ones: '555 0100'
    // becomes '555 0101', Phone becomes Mobile, Home becomes Work. Changing the order alone leaves
    // the time as it was, and a time written by the statement itself is dropped.
    const Case cases[] = {
        {"update SectionFields set OrderNo = 5 where PeopleId = ?", false},
        {"update SectionFields set DateModified = '2010-01-01 00:00:00' where PeopleId = ?", false},
        {"update SectionFields set FieldValue = '555 0101' where PeopleId = ?", true},
        {"update SectionFields set FieldName = 'Mobile' where PeopleId = ?", true},
        // The section's rename reaches its fields' rows.
        {"update SectionFields set SectionName = 'Work' where PeopleId = ?", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        // The contact has a single field row, so choosing by PeopleId puts back exactly the row
        // that the case then updates.
        SetPastTimes(*dm, "SectionFields", "SectionFields_BU", {"DateModified"}, "PeopleId = ?", {id});
        dm->ExecSql(QString::fromLatin1(c.update), {id});
        dm->OpenRead("select DateModified from SectionFields where PeopleId = ?", {id});
        if (c.moves)
            EXPECT_GT(dm->QryRead->Fields(0).AsDateTime(), kPast.addYears(20));
        else
            EXPECT_EQ(dm->QryRead->Fields(0).AsDateTime(), kPast);
    }
}

// ---- PSQL functions

TEST_F(LegacySchemaTest, FunctionsGiveTheResultsTheQueriesExpect) {
    // The two birthday functions answer 0 for inside the period and 1 for outside, the reverse of
    // a usual truth value, which is why the queries compare them with 0.
    struct Case { const char* what; const char* expression; SqlParams params; QVariant expected; };   // invalid: NULL
    // Bit masks: 6 and 3 are 110 and 011 and share 010, hence 2; a null mask counts as no regions
    // and gives 0, not null. purephone keeps only the digits 0 to 9, so Arabic-Indic digits are
    // dropped. A period whose start lies later in the year than its end runs over new year: 5
    // January is inside 20 December to 10 January, 15 June is not. Text that cannot be parsed
    // becomes a null date, and a null birthday is outside.
    const Case cases[] = {
        {"and of two masks", "bit_and(?, ?)", {6, 3}, 2},
        {"no common region", "bit_and(?, ?)", {2, 1}, 0},
        {"all regions", "bit_and(?, ?)", {-1, 5}, 5},
        {"the 32nd region", "bit_and(?, ?)", {int(0x80000000), -1}, int(0x80000000)},
        {"no LevelBit", "bit_and(?, ?)", {SqlNull(QMetaType::Int), 1}, 0},
        {"phone separators", "purephone(?)", {QString("+1 (555) 010-2030")}, QString("15550102030")},
        {"letters and other digits", "purephone(?)", {QString::fromUtf8("Tel. ٠١٢ 5 ext 7")}, QString("57")},
        {"no digits", "purephone(?)", {QString("none")}, QString("")},
        {"no phone", "purephone(?)", {SqlNull()}, QVariant()},
        {"ISO date", "fud_pchartodate(?, ?)", {QString("yyyy-MM-dd"), QString("1980-12-30")}, QDate(1980, 12, 30)},
        {"dotted date", "fud_pchartodate(?, ?)", {QString("dd.MM.yyyy"), QString("05.03.1999")}, QDate(1999, 3, 5)},
        {"no such day", "fud_pchartodate(?, ?)", {QString("yyyy-MM-dd"), QString("1980-02-31")}, QVariant()},
        {"not a date", "fud_pchartodate(?, ?)", {QString("yyyy-MM-dd"), QString("in June")}, QVariant()},
        {"inside a period", "fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?)", {QDate(1980, 6, 1), 6, 1, 6, 30}, 0},
        {"after a period", "fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?)", {QDate(1980, 7, 1), 6, 1, 6, 30}, 1},
        {"period over new year", "fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?)", {QDate(1980, 1, 5), 12, 20, 1, 10}, 0},
        {"outside a period over new year", "fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?)",
         {QDate(1980, 6, 15), 12, 20, 1, 10}, 1},
        {"no birthday", "fud_BirthdayBetweenMonthDay(?, ?, ?, ?, ?)", {SqlNull(QMetaType::QDate), 1, 1, 12, 31}, 1},
        {"between two dates", "fud_birthdaybetween(?, ?, ?)",
         {QDate(1975, 12, 31), QString("2026-12-20"), QString("2027-01-10")}, 0},
        {"not between two dates", "fud_birthdaybetween(?, ?, ?)",
         {QDate(1975, 1, 11), QString("2026-12-20"), QString("2027-01-10")}, 1},
        {"a whole year", "fud_birthdaybetween(?, ?, ?)", {QDate(1975, 3, 1), QString("2020-06-01"), QString("2021-06-01")},
         0},
        // The search window's form: the stored text parsed first.
        {"parsed then compared", "fud_birthdaybetween(fud_pchartodate(?, ?), ?, ?)",
         {QString("yyyy-MM-dd"), QString("1980-06-15"), QString("2026-06-01"), QString("2026-06-30")}, 0},
        {"unparsable then compared", "fud_birthdaybetween(fud_pchartodate(?, ?), ?, ?)",
         {QString("yyyy-MM-dd"), QString("June"), QString("2026-06-01"), QString("2026-06-30")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expression becomes part of the text, while its arguments stay parameters, so nulls
        // and non-ASCII text reach the function as bound values.
        dm->OpenRead(QStringLiteral("select %1 from rdb$database").arg(QString::fromLatin1(c.expression)), c.params);
        const TField f = dm->QryRead->Fields(0);
        // Keeps null apart from an empty text: purephone of 'none' must give "" and purephone of
        // null must give null.
        EXPECT_EQ(f.IsNull(), !c.expected.isValid()) << f.Value().toString().toStdString();
        // Compared as text so that numbers, dates and strings can share one table, whatever
        // integer width the driver returns.
        if (c.expected.isValid()) { EXPECT_EQ(f.Value().toString(), c.expected.toString()); }
    }
}

// ---- The legacy edition's own statements on the layout

TEST_F(LegacySchemaTest, LegacyStatementsRunAndReadBack) {
    // Holds an umlaut, quotes, a backslash and a character outside the basic plane, which would
    // show damage by quoting or by a change of encoding. It is passed only as a parameter.
    const QString name = QString::fromUtf8("Zoë 'Q' O\\Brien 😀");
    const int zoe = InsertPerson(name, QString::fromUtf8("O\\Brien"));
    const int acme = NextValue(*dm, "G_peopleIdGen1");
    const int friends = NextValue(*dm, "G_categoriesIdGen0");
    // A fixed time for the two logs. The reads ask for changes after one second earlier, so the
    // strict comparison finds these rows.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    struct Statement { const char* sql; SqlParams params; };
    // The rows written here are the ones that the reads below count, so a change here can change
    // their numbers. The inserts without a column list rely on the stored column order. The
    // repeated membership and the relationship without a name must both be accepted: the layout
    // puts no unique key in their way.
    const Statement writes[] = {
        {"insert into people (FullName, Notes, initial, Id, IsCompany) Values (?,  ?, ?, ?, 1)",
         {QString("Acme Ltd"), QString::fromUtf8("née “Acme”"), QString("A"), acme}},
        {"Insert into Sections (PeopleId, Name, OrderNo, SectionMemo) Values (?, ?, ?, ?)",
         {zoe, QString("Home"), 0, QString::fromUtf8("ring twice — 😀")}},
        {"insert into Sections (PeopleID, Name, OrderNo) Values (?, ?, ?)", {zoe, QString("Empty"), 220}},
        {"Insert into sectionfields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) Values (?, ?, ?, ?, ?)",
         {zoe, QString("Home"), QString("Phone"), QString("+1 (555) 010-2030"), 0}},
        // A second field of the same name, told apart by OrderNo.
        {"Insert into sectionfields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) Values (?, ?, ?, ?, ?)",
         {zoe, QString("Home"), QString("Phone"), QString("555 0199"), 1}},
        {"Insert into sectionfields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) Values (?, ?, ?, ?, ?)",
         {zoe, QString("Home"), QString("Birthday"), QString("1980-12-25"), 2}},
        {"Insert into PeopleCompany (Main, SubEntry, Relat) Values (?, ?, ?)", {zoe, acme, QString("Employer")}},
        {"insert into PeopleCompany (Main, SubEntry) Values (?, ?)", {zoe, acme}},   // written before 2.2
        {"Insert into categories (Id, Category, IsCompany, Orderno , ParentId) Values (?, ?, ?, ?, ?)",
         {friends, QString::fromUtf8("Frënds"), 0, 0, 0}},
        {"insert into PeopleCategory Values (?, ?)", {zoe, friends}},
        {"insert into PeopleCategory Values (?, ?)", {zoe, friends}},   // added to a category twice
        {"Insert into ValidateRules (FieldName, FieldType, FieldAction, regx, r) Values (?, ?, ?, ?, ?)",
         {QString("Phone"), QString("phone"), QString("phone"), QString("^[0-9 +()-]*$"), 1}},
        {"Insert into ValidateRules (FieldName, FieldType, FieldAction, regx, r) Values (?, ?, ?, ?, ?)",
         {QString("Birthday"), QString("bday"), QString(""), QString(""), 0}},
        {"Insert into PredefinedSections (SectionName, FieldName, OrderNo) Values (?, ?, ?)",
         {QString("Home"), QString("Phone"), 0}},
        {"insert into layoutprofiles (profilename, profile) values (?, ?)",
         {QString::fromUtf8("Büro"), QString("Left=1\nTop=2")}},
        {"Insert into Profiles (ProfileName, Profile) Values (?, ?)",
         {QString("OrvendProfile"), QString::fromUtf8("DateFormat=0\nDefaultCity=Zürich")}},
        {"Insert into DeletionLog Values(?, ?)", {99, when}},
        {"insert into FieldDeletionLog Values (?, ?, ?, ?)", {zoe, QString("Home"), QString("Fax"), when}},
    };
    // A refused statement is reported and the loop goes on, so one run shows each statement that
    // fails. Reads that need its row may then fail as well.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.sql);
        EXPECT_NO_THROW(dm->ExecSql(QString::fromLatin1(w.sql), w.params));
    }

    // rows is the count that OpenRead returns, and first is the value expected in the first column
    // of the first row.
    struct Read { const char* sql; SqlParams params; int rows; QVariant first; };
    // How some counts arise: '+1 (555) 010-2030' becomes 15550102030 and contains 5550102, while
    // '555 0199' becomes 5550199 and does not, so one row. The birthday 12-25 lies between 12-20
    // and 01-10. The double membership still gives one contact, since it is only looked up with
    // "in", but the two relationship rows give the company twice. The wide join gives three rows
    // for the three fields of Home; the section without fields drops out of it.
    const Read reads[] = {
        // A section without fields yields one row with empty field columns.
        {"select Sections.Name, FieldName from Sections left join SectionFields on SectionFields.PeopleId = "
         "Sections.PeopleId and SectionFields.SectionName = Sections.Name where Sections.PeopleId = ? "
         "and FieldName is null",
         {zoe}, 1, QString("Empty")},
        // The value lookup by name alone takes the lowest OrderNo.
        {"select FieldValue from SectionFields where PeopleId=? and SectionName=? and FieldName=? order by OrderNo",
         {zoe, QString("Home"), QString("Phone")}, 2, QString("+1 (555) 010-2030")},
        {"select distinct ID, Fullname, FieldValue from people, sectionfields,  validaterules where id=peopleid and "
         "sectionfields.fieldname=validaterules.fieldname  and validaterules.fieldtype='phone' and "
         "purephone(fieldvalue) containing  ?  Order by FullName",
         {QString("5550102")}, 1, zoe},
        {"select ID, FullName, FieldValue  from sectionfields, people where Id=PeopleId and bit_and(LevelBit, ?)> 0 "
         "and IsCompany=0 and FieldName=? and fud_BirthdayBetweenMonthDay( fud_pchartodate(?, FieldValue), ?, ?, ?, "
         "?)=0 ",
         {1, QString("Birthday"), QString("yyyy-MM-dd"), 12, 20, 1, 10}, 1, zoe},
        {"select Id, FullName, surname, givenname, midname from people where id in ( select distinct Id from people, "
         "PeopleCategory where Id=PeopleId and  CategoryId in (?) and IsCompany=? and bit_and(LevelBit, ?)>0) "
         "order by FullName",
         {friends, 0, 1}, 1, zoe},
        {"select id, fullname from people, peopleCompany where isCompany=1 and id=subentry and main=?", {zoe}, 2, acme},
        {"select people.FullName, people.Title, people.Notes, people.initial, people.Id, sections.name, "
         "sections.orderno as SectionOrder, SectionMemo,Fieldname, FieldValue, sectionfields.orderno as FieldOrder  "
         "from people, sectionfields, sections where id=sectionfields.peopleid and id=sections.peopleid and "
         "sectionfields.sectionname=sections.name   and people.id in (?) order by fullname, sections.orderno, "
         "sectionfields.orderno ",
         {zoe}, 3, name},
        {"select distinct initial from people where IsCompany=? and bit_and(LevelBit, ?)> 0 order by initial", {0, 1},
         1, QString("Z")},
        {"select Id from categories where Category=? and ParentId=? and IsCompany=?",
         {QString::fromUtf8("Frënds"), 0, 0}, 1, friends},
        {"select * from FieldDeletionLog where PeopleID=? and ChangeTime > ? order by PeopleID",
         {zoe, when.addSecs(-1)}, 1, zoe},
        {"select PeopleID from DeletionLog where DeletionTime>?", {when.addSecs(-1)}, 1, 99},
        {"select SectionMemo from Sections where PeopleID=? and Name=?", {zoe, QString("Home")}, 1,
         QString::fromUtf8("ring twice — 😀")},
        {"select Profile from Profiles where ProfileName = ?", {QString("OrvendProfile")}, 1,
         QString::fromUtf8("DateFormat=0\nDefaultCity=Zürich")},
        {"select Surname from people where Id = ?", {zoe}, 1, QString::fromUtf8("O\\Brien")},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.sql);
        EXPECT_EQ(dm->OpenRead(QString::fromLatin1(r.sql), r.params), r.rows);
        // Text comparison lets ids and names share the one QVariant column of the table.
        if (r.rows > 0) { EXPECT_EQ(dm->QryRead->Fields(0).Value().toString(), r.first.toString()); }
    }

    // Deleting a relationship takes the unnamed one of the pair too.
    dm->ExecSql("delete from PeopleCompany where Main=? and  SubEntry= ? and (Relat=? or Relat is null)",
                {zoe, acme, QString("Employer")});
    // Both rows of the pair must go. A null never equals a parameter, so without "or Relat is
    // null" the unnamed row would remain and the count would be 1.
    EXPECT_EQ(Count(*dm, "select count(*) from PeopleCompany"), 0);

    // The contact's deletion, table by table in the legacy order.
    const char* deletion[] = {
        "delete from sectionfields where PeopleId=?", "delete from sections where PeopleId=?",
        "delete from people where Id=?", "delete from PeopleCategory where PeopleId=?",
        "delete from FieldDeletionLog where PeopleID=?"};
    // Each statement takes the contact's id as its only parameter. The people row goes before the
    // memberships and the log rows, so the layout must not refuse to delete a contact that still
    // has some.
    for (const char* sql : deletion) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(dm->ExecSql(QString::fromLatin1(sql), {zoe}));
    }
    // Whole tables are counted, which works because this contact alone had rows in them. The two
    // equal memberships go with one delete.
    for (const char* table : {"SectionFields", "Sections", "PeopleCategory", "FieldDeletionLog"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Count(*dm, QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))), 0);
    }
    // The company is left: deleting one contact must not reach the other, even though a
    // relationship once joined them.
    EXPECT_EQ(Count(*dm, "select count(*) from People"), 1);
}
