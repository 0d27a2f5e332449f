/*
 * Checks the writes that create, split, rename, convert, sync and delete contacts, down to their
 * sections, fields, links and deletion logs. Calls go through gdm->Writes(), gdm->ContactData() or
 * gdm->ContactSink(), and the tables are then read back by SQL. Every test starts from a fresh
 * fixture book with the surnames loaded, and some rebuild it between cases by calling TearDown and
 * SetUp themselves. The tests share gdm->QryRead with Count and Text, so a row may be read on
 * after Count until the next query. The clock set by SetClock outlives a fixture and is reset in
 * TearDown.
 */
#include "NewContactCases.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/Clock.h"
#include "data/SyncStore.h"

#include <type_traits>

// A call with the id and the flag (or two kinds of id) swapped does not compile.
static_assert(std::is_invocable_v<bool (TContactWrites::*)(bool, TContactId), TContactWrites&, bool, TContactId>);
// Holds as long as an id does not turn into a bool, or a bool into an id, without being asked; an
// implicit conversion added to TContactId would break the build here.
static_assert(!std::is_invocable_v<bool (TContactWrites::*)(bool, TContactId), TContactWrites&, TContactId, bool>);
// A bare number is refused as well, so callers have to write TContactId(n) and thereby say which
// kind of id they mean.
static_assert(!std::is_invocable_v<bool (TContactWrites::*)(bool, TContactId), TContactWrites&, bool, qint64>);
using InsertFieldFn = TFieldId (TContactWrites::*)(const QString&, const QString&, int, TSectionId, TContactId);
// Section and contact ids are both numbers underneath; as separate types they cannot change places
// unnoticed.
static_assert(!std::is_invocable_v<InsertFieldFn, TContactWrites&, QString, QString, int, TContactId, TSectionId>);

namespace {

class ContactWritesTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // SplitName needs the table for family names of two characters; without it 欧阳修 could not
        // be told from a name with a one-character family name.
        gdm->Lookups().LoadSurnames();
    }
    void TearDown() override {
        // Clears a fixed time before the next test; left in place, it would go on answering for
        // tests that expect the real time.
        SetClock({});
        FixtureBookTest::TearDown();
    }
    // Gives the number of rows and leaves QryRead on the first one, so a test can read further
    // columns of it afterwards. The statement has to select rows, since a count(*) would give 1.
    int Count(const QString& sql, const SqlParams& params = {}) { return gdm->OpenRead(sql, params); }
    QString Text(const QString& sql, const SqlParams& params = {}) {
        return gdm->OpenRead(sql, params) ? gdm->QryRead->Fields(0).AsString() : QStringLiteral("<none>");
    }
    // Moves a contact's creation time, which the database otherwise keeps.
    void SetCreateDate(qint64 id, const QDateTime& time) {
        // The update trigger would put the old CreateDate back, so it is off for this one
        // statement and on again before the code under test runs.
        gdm->ExecSql("alter trigger People_BU inactive");
        gdm->ExecSql("update People set CreateDate=? where Id=?", {time, id});
        gdm->ExecSql("alter trigger People_BU active");
    }
    // count persons 1000.. with a Home section holding an Email field each.
    void AddManyPersons(int count) {
        // One block run in the database spares thousands of single inserts. SET TERM is needed
        // because the block contains semicolons itself. With a count of 1600 the ids run from 1000
        // to 2599, and contact 1000 is named x1000 with the surname y1000. The '?' is no real
        // initial, so a recomputed one stands out.
        gdm->ExecScript(QStringLiteral("SET TERM ^ ;\n"
                                    "execute block as declare i integer = 1000; begin\n"
                                    "  while (i < %1) do begin\n"
                                    "    insert into People (Id, FullName, Surname, GivenName, Initial, IsCompany)\n"
                                    "      values (:i, 'x' || :i, 'y' || :i, '', '?', 0);\n"
                                    "    insert into Sections (Id, ContactId, Name, OrderNo) values (:i, :i, 'Home', 1);\n"
                                    "    insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo)\n"
                                    "      values (:i, :i, 'Email', 'm' || :i, 1);\n"
                                    "    i = i + 1;\n"
                                    "  end\n"
                                    "end^\n"
                                    "SET TERM ; ^")
                         .arg(1000 + count));
    }
};

struct SplitCase {
    const char* fullName;
    const char* surname;
    const char* midName;
    const char* givenName;
};

TEST_F(ContactWritesTest, SplitNameTable) {
    // The first word is the given name and the second the surname; with three words the second
    // becomes the middle name and the third the surname, and a single word serves as both. A comma
    // is dropped without turning the order round, so "Smith, John" has the surname John. What
    // follows an opening bracket or a slash is left out. For Chinese names the family name comes
    // first, and the given name may take 30 bytes of UTF-8: ten characters of three bytes, or
    // seven of four, since an eighth would make 32.
    const SplitCase cases[] = {
        {"John Smith", "Smith", "", "John"},
        {"John Paul Smith", "Smith", "Paul", "John"},
        {"J. R. R. Tolkien", "R", "R", "J"},  // words after the third are dropped
        {"Madonna", "Madonna", "", "Madonna"},
        {"Smith, John", "John", "", "Smith"},
        {"John Smith (work)", "Smith", "", "John"},
        {" \tAnn Lee [home] ", "Lee", "", "Ann"},
        {"Zoë Brown/office", "Brown", "", "Zoë"},
        {"", "", "", ""},
        {"李小龙", "李", "", "小龙"},
        {"欧阳修", "欧阳", "", "修"},            // a two-character family name of the surnames table
        {"  王小明", "王", "", "小明"},           // measured after trimming
        {"𠮷野家", "𠮷", "", "野家"},            // first character of four bytes
        {"𠮷𠀀野", "𠮷", "", "𠀀野"},
        {"王一二三四五六七八九十百", "王", "", "一二三四五六七八九十"},  // at most 30 bytes
        {"王𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀", "王", "", "𠀀𠀀𠀀𠀀𠀀𠀀𠀀"},             // never a cut character
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.fullName);
        const TNameParts parts = gdm->Writes().SplitName(QString::fromUtf8(c.fullName));
        // The parts are compared as QString, so a character cut in half would show as a difference
        // and not pass as equal bytes.
        EXPECT_EQ(parts.Surname, QString::fromUtf8(c.surname));
        EXPECT_EQ(parts.MidName, QString::fromUtf8(c.midName));
        EXPECT_EQ(parts.GivenName, QString::fromUtf8(c.givenName));
    }
}

TEST_F(ContactWritesTest, InsertsThroughTheProcedures) {
    const TContactId person = gdm->Writes().InsertPerson("Mary Watson", "Watson", "Mary", "J", "W", "Ms", "Line 1\nLine 2");
    const TContactId company = gdm->Writes().InsertCompany("Gamma Inc", "G", "Notes");
    const TSectionId section = gdm->Writes().InsertSection("Home", "memo", 4, person);
    const TFieldId field = gdm->Writes().InsertField("Phone", "123", 2, section, person);
    // New ids start beyond those the fixture uses, so they cannot clash with its rows.
    EXPECT_GT(person.Value, 100);
    // Persons and companies draw their ids from one sequence, and nothing else draws from it
    // between the two inserts.
    EXPECT_EQ(company.Value, person.Value + 1);
    // Has to be an ASSERT: the next check reads Notes from the row that this Count has left open,
    // and without a row there is nothing to read.
    ASSERT_EQ(Count("select * from People where Id=? and Surname='Watson' and MidName='J' and Initial='W' "
                    "and Title='Ms' and IsCompany=0",
                    {person.AsParam()}),
              1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "Line 1\nLine 2");
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=1 and Initial='G'", {company.AsParam()}), 1);
    EXPECT_EQ(Count("select * from Sections where Id=? and ContactId=? and OrderNo=4", {section.AsParam(), person.AsParam()}),
              1);
    EXPECT_EQ(Count("select * from SectionFields where Id=? and SectionId=? and FieldValue='123' and OrderNo=2",
                    {field.AsParam(), section.AsParam()}),
              1);
}

// The writes the editor, the importers and the bus go through store a name
// (the contact's and its parts, a section's, a field's) on one line without
// blank ends; an initial taken from a leading blank or control character is
// taken again from the stored name. Values, titles and notes keep their lines.
TEST_F(ContactWritesTest, NamesAreStoredOnOneLine) {
    IContactData& data = gdm->ContactData();
    // Each break inside a name becomes a blank and the ends are trimmed, so the full name is
    // stored as "Tab Name Line". The initial handed over is a tab, which is no use as one, so T is
    // taken from that stored name. The title and the notes keep their line breaks.
    const TContactId person = data.InsertPerson("\tTab\tName\nLine ", "Line\r\n", "\tTab", "Name", "\t", "Dr.\nX",
                                                "Line 1\nLine 2");
    EXPECT_EQ(Count("select * from People where Id=? and FullName='Tab Name Line' and Surname='Line' and "
                    "GivenName='Tab' and MidName='Name' and Initial='T'",
                    {person.AsParam()}),
              1);
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "Line 1\nLine 2");
    EXPECT_EQ(gdm->QryRead->FieldByName("Title").AsString(), "Dr.\nX");
    const TSectionId section = data.InsertSection("Ho\tme\n", "a\nb", 1, person);
    // Describes the section as it is now stored, with its cleaned name, because the calls below
    // take this record and not a bare section id.
    const TStoredSection stored{person, section, "Ho me", 1};
    data.InsertField(stored, "\nPh\tone", "1\n2", 0);
    EXPECT_EQ(Text("select Name from Sections where Id=?", {section.AsParam()}), "Ho me");
    EXPECT_EQ(Text("select FieldName from SectionFields where SectionId=?", {section.AsParam()}), "Ph one");
    EXPECT_EQ(Text("select FieldValue from SectionFields where SectionId=?", {section.AsParam()}), "1\n2");

    // The pair \r\n gives one blank, not two, and the blank initial is replaced by the A of the
    // new name.
    data.UpdatePerson(person, "Anna\r\nLeeds", "Leeds", "Anna", "", "", "", " ");
    EXPECT_EQ(Count("select * from People where Id=? and FullName='Anna Leeds' and Initial='A'", {person.AsParam()}), 1);
    data.UpdateSection(stored, "Wo\nrk", "", 1);
    EXPECT_EQ(Text("select Name from Sections where Id=?", {section.AsParam()}), "Wo rk");
    const TContactId company = data.InsertCompany("\nGamma\tInc", "\n", "");
    EXPECT_EQ(Count("select * from People where Id=? and FullName='Gamma Inc' and Initial='G'", {company.AsParam()}), 1);
    // The stored name is the one a clash is found by.
    EXPECT_THROW(data.InsertCompany("Gamma Inc\t", "G", ""), EDatabaseError);
}

// No write stores a contact without a name: a name that is blank once
// trimmed is refused before anything is written, by every write that names a
// contact (the editor's, the importers' and the bus's all come here).
TEST_F(ContactWritesTest, ANameOfBlanksIsRefusedByEveryWriteOfAName) {
    IContactData& data = gdm->ContactData();
    // Puts id, full name and surname of every contact into one text, so a single comparison at the
    // end shows that no refused call changed or added a name.
    const QString before = Text("select list(Id || '=' || FullName || '/' || Surname, ';') from People");
    // A no-break space looks blank but is not ASCII, so a check for ordinary blanks and control
    // characters alone would let it through.
    const QString noBreakSpace(QChar(0x00A0));
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\r\n"), noBreakSpace}) {
        SCOPED_TRACE(blank.toStdString());
        EXPECT_THROW(data.InsertPerson(blank, "Smith", "Ann", "", "A", "", ""), EAppError);
        EXPECT_THROW(data.InsertCompany(blank, "", ""), EAppError);
        EXPECT_THROW(data.UpdatePerson(TContactId(John), blank, "Smith", "John", "", "", "", "J"), EAppError);
        EXPECT_THROW(data.UpdateCompany(TContactId(Acme), blank, "", "A"), EAppError);
        EXPECT_THROW(gdm->Writes().CreateContactForSync(blank, false), EAppError);
        EXPECT_THROW(gdm->Writes().CreateContactForSync(blank, true), EAppError);
        // A change log's blank name takes the name given for it, or is refused.
        EXPECT_THROW(SetPeopleProperty(*gdm, false, John, "FullName", blank, QString()), EAppError);
        // A substitute name that is itself blank does not help: the call is refused as if none had
        // been given.
        EXPECT_THROW(SetPeopleProperty(*gdm, false, John, "FullName", blank, "  "), EAppError);
    }
    EXPECT_EQ(Text("select list(Id || '=' || FullName || '/' || Surname, ';') from People"), before);
    EXPECT_FALSE(gdm->InTransaction());
    // The property is found whatever its case, and the blank value gives way to the name handed
    // over with it. The initial V shows that it was worked out from the substitute.
    SetPeopleProperty(*gdm, false, John, "fullname", " ", "vCardFnEmpty1");
    EXPECT_EQ(Count("select * from People where Id=1 and FullName='vCardFnEmpty1' and Initial='V'"), 1);
}

// A name part is cut at a whole character to fit its column (100
// characters), whatever gave it: the split of a long one-word name, the
// editor's boxes, a change log; the full name keeps all it has (250).
TEST_F(ContactWritesTest, NamePartsAreCutToTheirColumnAndTheFullNameKeepsAll) {
    // One character to the reader but a pair of QChar units in a QString. 99 letters and this one
    // make 100 characters yet 101 units, so cutting by units would split the pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Ends in a different letter, so a full name that lost its last character would not compare
    // equal.
    const QString word250 = QString(249, u'w') + u'z';
    const QString head100 = QString(100, u'w');
    struct Case {
        const char* what;
        QString fullName;
        QString given, surname;
    };
    const Case cases[] = {
        {"101 characters", QString(101, u'w'), head100, head100},
        {"250 characters", word250, head100, head100},
        {"a long surname", "Ann " + word250.left(150), "Ann", head100},
        {"a pair is one character", QString(99, u'a') + emoji + "bc", QString(99, u'a') + emoji,
         QString(99, u'a') + emoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit is checked twice for each case: on the parts SplitName returns, and on what
        // InsertNamedContact has stored from the same name.
        const TNameParts split = gdm->Writes().SplitName(c.fullName);
        EXPECT_EQ(split.GivenName, c.given);
        EXPECT_EQ(split.Surname, c.surname);
        const TContactId id = gdm->Writes().InsertNamedContact(c.fullName, false);
        // The full name comes back uncut even where both parts were shortened.
        EXPECT_EQ(Text("select FullName from People where Id=?", {id.AsParam()}), c.fullName);
        EXPECT_EQ(Text("select GivenName from People where Id=?", {id.AsParam()}), c.given);
        EXPECT_EQ(Text("select Surname from People where Id=?", {id.AsParam()}), c.surname);
    }
    // Parts given whole (the editor's boxes, an imported file, a change log) are cut as well.
    IContactData& data = gdm->ContactData();
    const TContactId typed = data.InsertPerson("Typed", word250, word250, word250, "T", "", "");
    EXPECT_EQ(Count("select * from People where Id=? and Surname=? and GivenName=? and MidName=?",
                    {typed.AsParam(), head100, head100, head100}),
              1);
    data.UpdatePerson(TContactId(John), "John Smith", word250.left(120), "John", "", "", "", "J");
    EXPECT_EQ(Text("select Surname from People where Id=1"), head100);
    // A change log sets one property at a time and takes yet another way to the column, so it
    // needs its own check.
    SetPeopleProperty(*gdm, true, John, "GivenName", word250, QString());
    EXPECT_EQ(Text("select GivenName from People where Id=1"), head100);
    // A company of a long one-word name becomes a person with the parts cut.
    const TContactId company = data.InsertCompany(word250.left(200), "W", "");
    // The company's name is one word of 200 letters, which the split uses for the surname and the
    // given name; both have to be cut or the conversion would fail on the column size.
    gdm->Writes().ConvertToPerson(company);
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=0 and Surname=? and GivenName=?",
                    {company.AsParam(), head100, head100}),
              1);
    // Beyond the full name's column the database refuses it as too long.
    EXPECT_THROW(gdm->Writes().InsertNamedContact(QString(251, u'w'), false), EDatabaseError);
}

TEST_F(ContactWritesTest, DeleteContactWithAndWithoutTheDeletionLog) {
    // Has half a second on purpose: the log is expected to hold 07:08:09 without the fraction.
    const QDateTime at(QDate(2025, 5, 6), QTime(7, 8, 9, 500));
    SetClock([at] { return at; });
    struct Case {
        bool syncLog;
        bool logDeletion;
        int logRows;
    };
    // The deletion is logged when both the sync log is switched on and the caller asks for it;
    // either one alone leaves the log empty.
    for (const Case c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.syncLog << c.logDeletion);
        // The case before has deleted John, so each one gets a new book.
        TearDown();
        SetUp();
        // Set again because the TearDown above has just cleared it.
        SetClock([at] { return at; });
        // Two old entries for deleted fields, one of John's and one of another contact's, to see
        // which of them a logged deletion removes.
        gdm->ExecSql("insert into FieldDeletionLog (ContactId, SectionName, FieldName) values (1, 'Home', 'Fax')");
        gdm->ExecSql("insert into FieldDeletionLog (ContactId, SectionName, FieldName) values (2, 'Home', 'Fax')");
        gdm->SetEnableSyncLog(c.syncLog);

        EXPECT_TRUE(gdm->Writes().DeleteContact(c.logDeletion, TContactId(John)));
        EXPECT_EQ(Count("select * from People where Id=1"), 0);
        EXPECT_EQ(Count("select * from SectionFields where ContactId=1"), 0);
        EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=1 or Other=1"), 0);
        EXPECT_EQ(Count("select * from DeletionLog where ContactId=1 and DeletionTime=? and OwnerId=1",
                        {QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9))}),
                  c.logRows);
        // Once the whole contact is logged as deleted, the entries for its single fields go.
        // Without a log row they stay: 1 - 0 = 1, and 1 - 1 = 0.
        EXPECT_EQ(Count("select * from FieldDeletionLog where ContactId=1"), 1 - c.logRows);
        EXPECT_EQ(Count("select * from FieldDeletionLog where ContactId=2"), 1);
    }
    // Runs on the book of the last case, where both logs still have a row, so there is something
    // to clear.
    gdm->Writes().ClearDeletionLogs();
    EXPECT_EQ(Count("select * from DeletionLog"), 0);
    EXPECT_EQ(Count("select * from FieldDeletionLog"), 0);
}

TEST_F(ContactWritesTest, AFailedDeletionKeepsTheContactAndTellsWhy) {
    // Without its log table the logged deletion cannot be written.
    gdm->ExecSql("drop table DeletionLog");
    // With the sync log off the missing table would not be touched and the deletion would succeed.
    gdm->SetEnableSyncLog(true);
    QString cause;
    // The failure comes back as false, not as an exception, and the text put into cause begins
    // with the name of the exception's class.
    EXPECT_FALSE(gdm->Writes().DeleteContact(true, TContactId(John), &cause));
    EXPECT_EQ(Count("select * from People where Id=1"), 1);
    // All nine fields are still there, so the failed log entry has undone the deletion as a whole
    // and left no contact without its data.
    EXPECT_EQ(Count("select * from SectionFields where ContactId=1"), 9);
    EXPECT_TRUE(cause.startsWith("EDatabaseError--")) << cause.toStdString();
    EXPECT_TRUE(cause.contains("DELETIONLOG", Qt::CaseInsensitive)) << cause.toStdString();
    // The answer alone is still enough for a caller that does not ask why.
    EXPECT_FALSE(gdm->Writes().DeleteContact(true, TContactId(John)));
    // The same contact can still be deleted without the log, as this way does not need the missing
    // table.
    EXPECT_TRUE(gdm->Writes().DeleteContact(false, TContactId(John)));
}

TEST_F(ContactWritesTest, ClearingTheDeletionLogsIsAllOrNothing) {
    gdm->ExecSql("insert into DeletionLog (ContactId) values (7)");
    gdm->ExecSql("drop table FieldDeletionLog");
    // The second table is gone, so clearing cannot finish; the row in the first has to survive,
    // whichever of the two is cleared first.
    EXPECT_THROW(gdm->Writes().ClearDeletionLogs(), EDatabaseError);
    EXPECT_FALSE(gdm->InTransaction());
    EXPECT_EQ(Count("select * from DeletionLog"), 1);
}

TEST_F(ContactWritesTest, DeleteContactInsideTheCallersTransaction) {
    gdm->StartTransaction();
    // A change of the caller's own, made before the deletion: it has to be kept with it on commit,
    // which fails if DeleteContact ends the transaction or rolls it back.
    gdm->ExecSql("update People set Title='Prof.' where Id=2");
    EXPECT_TRUE(gdm->Writes().DeleteContact(false, TContactId(John)));
    gdm->Commit();
    EXPECT_EQ(Count("select * from People where Id=1"), 0);
    EXPECT_EQ(Text("select Title from People where Id=2"), "Prof.");
}

TEST_F(ContactWritesTest, DeleteAllContactsWritesNoLog) {
    // The log is on, so the empty DeletionLog at the end is due to DeleteAllContacts and not to
    // the setting.
    gdm->SetEnableSyncLog(true);
    gdm->Writes().DeleteAllContacts();
    EXPECT_EQ(Count("select * from People"), 0);
    EXPECT_EQ(Count("select * from Sections"), 0);
    EXPECT_EQ(Count("select * from DeletionLog"), 0);
}

TEST_F(ContactWritesTest, DeleteContactsCreatedBetween) {
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0));
    const QDateTime end(QDate(2024, 3, 1), QTime(10, 5, 0));
    // The times lie close around both ends of the span. John, one second before the start, stays;
    // Ann, exactly on it, goes. Zoe at 10:05:01 still goes, while Acme at 10:05:01.5 and Hidden at
    // 10:05:02 stay: the span reaches one second past the given end and no further.
    SetCreateDate(John, start.addSecs(-1));
    SetCreateDate(Ann, start);
    SetCreateDate(Zoe, end.addSecs(1));
    SetCreateDate(Hidden, end.addSecs(2));
    SetCreateDate(Acme, end.addMSecs(1500));
    gdm->SetEnableSyncLog(true);

    // Parts of a second do not count.
    gdm->Writes().DeleteContactsCreatedBetween(start.addMSecs(700), end.addMSecs(300));

    EXPECT_EQ(Count("select * from People where Id in (2, 3)"), 0);
    EXPECT_EQ(Count("select * from People where Id in (1, 4, 5, 6)"), 4);
    // Two contacts deleted, two entries: unlike DeleteAllContacts, this way writes the log.
    EXPECT_EQ(Count("select * from DeletionLog"), 2);
}

TEST_F(ContactWritesTest, Relationships) {
    struct AddCase {
        const char* relationship;
        qint64 contact, other;
        int rows;
    };
    // The name "-1" and a link from a contact to itself are passed over without an error and write
    // no row; the ordinary link is there to show that the call works.
    for (const AddCase c : {AddCase{"-1", Ann, Zoe, 0}, AddCase{"Twin", Zoe, Zoe, 0}, AddCase{"Cousin", Ann, Zoe, 1}}) {
        SCOPED_TRACE(c.relationship);
        gdm->Writes().AddRelationship(c.relationship, TContactId(c.contact), TContactId(c.other));
        EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=? and Other=?", {c.contact, c.other}), c.rows);
    }

    // Two links between one pair are renamed each by itself.
    gdm->Writes().AddRelationship("Boss", TContactId(John), TContactId(Ann));
    gdm->Writes().RenameRelationship("friend", "Old Friend");
    gdm->Writes().RenameRelationship("employee", "Staff");
    // An empty old name matches nothing; the Manager link checked below would otherwise have been
    // renamed.
    gdm->Writes().RenameRelationship("", "Everything");
    // Sorted by name, so the lists can be compared without regard to the order in which the links
    // were added.
    const auto names = [&](qint64 contact, qint64 other) {
        gdm->OpenRead("select Relationship from ContactsRelationships where ContactId=? and Other=? order by 1",
                      {contact, other});
        QStringList list;
        for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) list << gdm->QryRead->Fields(0).AsString();
        return list;
    };
    EXPECT_EQ(names(John, Ann), QStringList({"Boss", "Old Friend"}));
    // The rename is not tied to one contact: the link from John to Acme and the one back both
    // change.
    EXPECT_EQ(names(John, Acme), QStringList({"Staff"}));
    EXPECT_EQ(names(Acme, John), QStringList({"Staff"}));
    EXPECT_EQ(names(Ann, Acme), QStringList({"Manager"}));

    // A nameless link between the pair goes with the named one.
    gdm->ExecSql("insert into ContactsRelationships (ContactId, Other) values (1, 2)");
    gdm->Writes().DeleteRelationship("Boss", TContactId(John), TContactId(Ann));
    EXPECT_EQ(names(John, Ann), QStringList({"Old Friend"}));
}

TEST_F(ContactWritesTest, ConversionsBetweenPersonAndCompany) {
    for (const bool bySurname : {false, true}) {
        SCOPED_TRACE(bySurname);
        TearDown();
        SetUp();
        // Has to follow SetUp, which prepares the gdm that the setting is made on.
        gdm->SetListBySurname(bySurname);

        gdm->Writes().ConvertToCompany(TContactId(John));
        // A company has no name parts, so they are emptied, not kept. The initial is J in both
        // rounds, as it comes from the full name whatever the list is sorted by.
        ASSERT_EQ(Count("select * from People where Id=1 and IsCompany=1 and Surname='' and GivenName='' and "
                        "MidName='' and Initial='J'"),
                  1);
        EXPECT_EQ(Count("select * from PeopleCategory where ContactId=1"), 0);
        EXPECT_EQ(Count("select * from ContactsRelationships where Other=1"), 0);
        EXPECT_EQ(Count("select * from ContactsRelationships where ContactId=1"), 2);  // its own links stay

        // The split gives Beta as given name and Corp as surname, so the initial is C when the
        // list goes by surname and B otherwise.
        gdm->Writes().ConvertToPerson(TContactId(Beta));
        EXPECT_EQ(Count("select * from People where Id=6 and IsCompany=0 and Surname='Corp' and GivenName='Beta' and "
                        "MidName='' and Initial=?",
                        {bySurname ? "C" : "B"}),
                  1);
    }

    // A person of the same name already exists: nothing of the conversion stays.
    const TContactId twin = gdm->Writes().InsertCompany("Ann Lee", "A", "");
    gdm->ExecSql("insert into PeopleCategory (ContactId, CategoryId) values (?, 10)", {twin.AsParam()});
    EXPECT_THROW(gdm->Writes().ConvertToPerson(twin), EDatabaseError);
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=1", {twin.AsParam()}), 1);
    // The category was added beforehand so that its loss would be seen if the conversion were
    // undone just in part.
    EXPECT_EQ(Count("select * from PeopleCategory where ContactId=?", {twin.AsParam()}), 1);
}

TEST_F(ContactWritesTest, CreateContactForSync) {
    gdm->SetListBySurname(true);
    // With the list by surname the initial is W, not the M of the given name, so the setting
    // counts for synced contacts too.
    const TContactId person = gdm->Writes().CreateContactForSync("Mary Jane Watson", false);
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=0 and GivenName='Mary' and MidName='Jane' and "
                    "Surname='Watson' and Initial='W'",
                    {person.AsParam()}),
              1);
    // Missing parts are stored as empty texts, which lookups by name parts compare with.
    const TContactId single = gdm->Writes().CreateContactForSync("Madonna", false);
    EXPECT_EQ(Count("select * from People where Id=? and MidName='' and Title='' and Surname='Madonna'",
                    {single.AsParam()}),
              1);
    // The lower-case g gives a capital initial.
    const TContactId company = gdm->Writes().CreateContactForSync("gamma Inc", true);
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=1 and Initial='G'", {company.AsParam()}), 1);
    EXPECT_THROW(gdm->Writes().CreateContactForSync("John Smith", false), EDatabaseError);
    // Six contacts of the fixture and the three created here; the refused second John Smith has
    // added none.
    EXPECT_EQ(Count("select * from People"), 9);
}

TEST_F(ContactWritesTest, RenameSection) {
    TScriptedPrompter prompter;
    // Gives Ann a Private section in advance, so renaming her Home section would clash with it.
    gdm->Writes().InsertSection("Private", "", 3, TContactId(Ann));
    // Contacts whose rename would clash are passed over in silence while the others go through.
    // The blanks around the 2 do not matter.
    gdm->Writes().RenameSection("Home", "Private", QStringList{"1", " 2 ", "3"});
    EXPECT_EQ(Count("select * from Sections where Id=1 and Name='Private'"), 1);
    EXPECT_EQ(Count("select * from Sections where Id=3 and Name='Home'"), 1);  // Ann has Private already
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // Any other failure is shown for each contact.
    gdm->Writes().RenameSection("Private", QString(120, u'n'), QStringList{"1", "2"});
    // Contacts 1 and 2 both have a Private section by now, so each gives a message of its own: the
    // first failure does not stop the run. ASSERT keeps the index below within the list.
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_TRUE(prompter.Messages[0].startsWith("EDatabaseError--"));
    EXPECT_TRUE(prompter.Messages[0].endsWith("  While updating section names."));

    // One id that is not a number refuses the whole call.
    EXPECT_THROW(gdm->Writes().RenameSection("Private", "Casa", QStringList{"1", "2 or 1=1"}), EAppError);
    EXPECT_EQ(Count("select * from Sections where Name='Casa'"), 0);
}

TEST_F(ContactWritesTest, RenameFieldAndRecomputeInitialsOverManyContacts) {
    AddManyPersons(1600);
    QStringList ids{"1", "2", "3"};
    // The ids of the three fixture persons and of all 1600 added ones, 1000 to 2599.
    for (int i = 1000; i < 2600; ++i) ids << QString::number(i);

    // The ids are checked before anything is written: contact 1 is valid, yet its field keeps the
    // old name.
    EXPECT_THROW(gdm->Writes().RenameFieldInSections("Home", "Email", "E-mail", QStringList{"1", "x"}), EAppError);
    EXPECT_EQ(Count("select * from SectionFields where FieldName='E-mail'"), 0);

    gdm->Writes().RenameFieldInSections("Home", "Email", "E-mail", ids);
    // The 1600 added fields and two of the fixture's.
    EXPECT_EQ(Count("select * from SectionFields where FieldName='E-mail'"), 1602);
    EXPECT_EQ(Count("select * from SectionFields where FieldName='Email'"), 3);  // Work's and Hidden's

    // Wipes all initials first, so each one found below must come from the recomputation.
    gdm->ExecSql("update People set Initial='?'");
    // A first character outside the basic plane for the full name and an accented small letter for
    // the surname, one for each of the two ways.
    gdm->ExecSql("update People set FullName='𠮷田 太郎', Surname='élise' where Id=3");
    gdm->Writes().RecomputeInitialsFromFullName();
    // The x of names like x1000 comes out as a capital.
    EXPECT_EQ(Count("select * from People where IsCompany=0 and Initial='X'"), 1600);
    EXPECT_EQ(Text("select Initial from People where Id=1"), "J");
    EXPECT_EQ(Text("select Initial from People where Id=3"), "𠮷");
    // Both companies still have the mark, so recomputing leaves companies alone.
    EXPECT_EQ(Count("select * from People where IsCompany=1 and Initial='?'"), 2);

    gdm->Writes().RecomputeInitialsFromSurname();
    EXPECT_EQ(Count("select * from People where IsCompany=0 and Initial='Y'"), 1600);
    EXPECT_EQ(Text("select Initial from People where Id=1"), "S");
    // The accented letter is taken as it is, whereas the plain y above becomes Y.
    EXPECT_EQ(Text("select Initial from People where Id=3"), "é");
}

TEST_F(ContactWritesTest, ConvertDateFieldsToIso) {
    // The conversion goes by the type registered for a field name, so Anniversary has to be known
    // as a date field.
    gdm->ExecSql("insert into PredefinedFields (FieldName, FieldType) values ('Anniversary', 'date')");
    const TSectionId section(4);
    struct Case {
        const char* stored;
        const char* expected;
    };
    // Read day first, so " 1/2/2003 " is the first of February, its blanks are dropped, and 5/6/07
    // falls in 2007. A day that does not exist, a text and a date already in ISO form stay exactly
    // as stored.
    const Case cases[] = {{"30/12/1980", "1980-12-30"}, {" 1/2/2003 ", "2003-02-01"}, {"31/02/2000", "31/02/2000"},
                          {"soon", "soon"},             {"1999-01-01", "1999-01-01"}, {"5/6/07", "2007-06-05"}};
    QList<TFieldId> fields;
    int order = 10;
    // Keeps the new ids in the order of the cases, so the same index finds the field and its
    // expected value below.
    for (const Case& c : cases) fields << gdm->Writes().InsertField("Anniversary", c.stored, order++, section, TContactId(Zoe));
    gdm->ExecSql("update SectionFields set FieldValue='30/12/1980' where Id=13");  // a field of another type

    gdm->Writes().ConvertDateFieldsToIso({"dd/mm/yyyy", u'/'});
    for (qsizetype i = 0; i < fields.size(); ++i)
        EXPECT_EQ(Text("select FieldValue from SectionFields where Id=?", {fields[i].AsParam()}), cases[i].expected)
            << cases[i].stored;
    EXPECT_EQ(Text("select FieldValue from SectionFields where Id=13"), "30/12/1980");
}

TEST_F(ContactWritesTest, SyncSetFieldWithTheClock) {
    struct Case {
        const char* name;
        int secondsLater;
        const char* section;
        const char* value;
        const char* expectedPhones;  // John's Phone values in the section, by order
    };
    const Case cases[] = {
        {"empty value, changed 2 s ago: nothing", 2, "Home", "", "+1 (555) 010-2030|555-1"},
        {"empty value, changed 1 min ago: every field of the name goes", 60, "Home", "", ""},
        {"value, settled field: the first is changed", 60, "Home", "999", "999|555-1"},
        {"value another field holds: nothing", 60, "Home", "555-1", "+1 (555) 010-2030|555-1"},
        {"value, fields changed just now: one is added", 0, "Home", "999", "+1 (555) 010-2030|555-1|999"},
        {"value a field changed just now holds: nothing", 0, "Home", "555-1", "+1 (555) 010-2030|555-1"},
        {"new section", 0, "Holiday", "999", "999"},
        {"new section, empty value: nothing", 0, "Holiday", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A second phone behind the fixture's own, so the cases can tell whether the first field
        // or both are touched.
        gdm->Writes().InsertField("Phone", "555-1", 8, TSectionId(1), TContactId(John));
        // The fields have just been written, so moving the clock forward lets them look settled
        // without waiting a minute; with 0 they count as changed just now.
        const QDateTime later = QDateTime::currentDateTime().addSecs(c.secondsLater);
        SetClock([later] { return later; });

        gdm->Writes().SyncSetField(c.section, "Phone", TContactId(John), c.value);

        gdm->OpenRead("select FieldValue from SectionFields, Sections where SectionFields.SectionId=Sections.Id and "
                      "Sections.ContactId=1 and Sections.Name=? and FieldName='Phone' order by SectionFields.OrderNo",
                      {c.section});
        QStringList phones;
        for (; !gdm->QryRead->Eof(); gdm->QryRead->Next()) phones << gdm->QryRead->Fields(0).AsString();
        // An expected empty text means that no Phone field is left in the section, or that no such
        // section was made.
        EXPECT_EQ(phones.join(u'|'), c.expectedPhones);
    }
    // The added field and section take the next order numbers.
    EXPECT_EQ(Count("select * from Sections where ContactId=1 and Name='Holiday'"), 0);
    gdm->Writes().SyncSetField("Holiday", "Phone", TContactId(John), "1");
    // A new section goes behind John's existing ones, while the first field in it starts at 0.
    EXPECT_EQ(Text("select OrderNo from Sections where ContactId=1 and Name='Holiday'"), "3");
    EXPECT_EQ(Text("select f.OrderNo from SectionFields f, Sections s where f.SectionId=s.Id and s.Name='Holiday'"), "0");
    gdm->Writes().SyncSetField("Home", "Phone", TContactId(John), "2");
    // One more than the 8 given to the second phone. The clock still stands where the last case
    // put it, so the fields look freshly changed and the value is added, not written over the
    // first.
    EXPECT_EQ(Text("select OrderNo from SectionFields where SectionId=1 and FieldValue='2'"), "9");
}

// ---- A new contact whole

// The rows of a contact as text, without ids and times.
QString ContactRows(TGDm& dm, TContactId id) {
    // These columns differ between two copies of the same contact, so they are left out of the
    // comparison.
    const QStringList ids{"ID", "CONTACTID", "SECTIONID"};
    const SqlParams p{id.AsParam()};
    // Every list is ordered, so equal contacts give equal texts however their rows were written. A
    // link to the contact itself is shown as 'itself', since its id would differ from copy to
    // copy, and the search rows of a field are given as counts beside it.
    return RowsText(dm, "select * from People where Id=?", p, ids) + "\n" +
           RowsText(dm, "select Name, Notes, OrderNo from Sections where ContactId=? order by OrderNo, Name", p, ids) +
           "\n" +
           RowsText(dm,
                    "select s.Name as SectionName, f.FieldName, f.FieldValue, f.OrderNo, f.PhoneDigits, (select "
                    "count(*) from PhoneSuffixes x where x.FieldId = f.Id) as Suffixes, (select count(*) from "
                    "FieldWords w where w.FieldId = f.Id) as Words from SectionFields f join Sections s on s.Id = "
                    "f.SectionId where f.ContactId=? order by s.OrderNo, s.Name, f.OrderNo, f.FieldName, f.FieldValue",
                    p, ids) +
           "\n" + RowsText(dm, "select CategoryId from PeopleCategory where ContactId=? order by CategoryId", p, ids) +
           "\n" +
           RowsText(dm,
                    "select iif(Other = ContactId, 'itself', Other) as LinkedTo, Relationship from "
                    "ContactsRelationships where ContactId=? order by Relationship",
                    p, ids) +
           "\n" +
           RowsText(dm, "select w.Word from NameWords n join Words w on w.Id = n.WordId where n.ContactId=? order by 1",
                    p, ids);
}

// A contact that fits one statement goes in one, and stores the rows its
// single inserts store (names on one line, parts cut, a company without
// name parts, the region, the mailing address, its links to itself, the
// quick search's rows); a larger one goes row by row, stored alike.
TEST_F(ContactWritesTest, ANewContactGoesInOneStatementWithTheRowsItsSingleInsertsStore) {
    // The shared cases know nothing of this database's tables; the function passed in tells them
    // what has been stored for an id.
    ExpectEachCaseStoredWholeAsRowByRow(*gdm, gdm->ContactSink(), Friends, School,
                                        [&](TContactId id) { return ContactRows(*gdm, id); });
}

// A contact refused half-way leaves none of its rows, whichever way it was
// written, and the transaction goes on with the contacts before it.
TEST_F(ContactWritesTest, ANewContactRefusedHalfWayLeavesNoneOfItsRows) {
    RefuseTheFieldValueRefused(*gdm);
    // The function passed in gives the row counts of eight tables as one text, search tables
    // included, so a row left behind in any of them shows as a difference.
    ExpectRefusedContactsLeaveNoRows(*gdm, gdm->ContactSink(), Friends, [&] {
        QStringList out;
        for (const char* table : {"People", "Sections", "SectionFields", "PeopleCategory", "ContactsRelationships",
                                  "NameWords", "FieldWords", "PhoneSuffixes"})
            out << Text(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return out.join(u' ');
    });
}

} // namespace
