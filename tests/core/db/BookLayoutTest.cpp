// Books of the current layout made before some of its indexes get them when
// the program connects; the statements that the indexes serve walk them.
#include "TestDatabase.h"
#include "db/BookLayout.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>

#include <ibase.h>

namespace {

// The plan the engine chooses for the statement on the connection.
QString PlanOf(TDataModAbstract& dm, const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(dm.ConnectionName(), false));
    if (!q.prepare(sql)) return QStringLiteral("not prepared");
    isc_stmt_handle stmt = isc_stmt_handle(q.result()->handle().toUInt());
    const char items[] = {isc_info_sql_get_plan};
    char info[4096] = {};
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof info, info) || info[0] != isc_info_sql_get_plan)
        return QStringLiteral("no plan");
    const int length = int(isc_vax_integer(info + 1, 2));
    return QString::fromLatin1(info + 3, length).simplified();
}

class BookLayoutTest : public DatabaseTest {
protected:
    void DropAddedIndexes() {
        for (const TLayoutIndex& index : AddedLayoutIndexes())
            gdm->ExecScript(QStringLiteral("drop index ") + index.Name);
    }
};

TEST_F(BookLayoutTest, ANewBookHasEveryAddedIndexAndGetsNoneTwice) {
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_TRUE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
    EXPECT_EQ(AddMissingIndexes(*gdm), QStringList());
}

TEST_F(BookLayoutTest, AnOlderBookGetsTheIndexesWhenTheProgramConnects) {
    DropAddedIndexes();
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
    gdm->ExecSql(QStringLiteral("insert into People (FullName) values (?)"), {QStringLiteral("zoë")});
    gdm->ExecSql(QStringLiteral("insert into People (FullName) values (?)"), {QStringLiteral("Ann")});
    gdm->Disconnect();
    ASSERT_TRUE(gdm->Connect());
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_TRUE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);

    // The automation cursor's ids come down the index of the upper-cased
    // names, in the same order, instead of every name upper-cased and sorted
    // before the first id.
    QString idsStatement;
    gdm->OnStatement = [&](const QString& sql, const SqlParams&) {
        if (sql.contains(QLatin1String("upper(FullName)"))) idsStatement = sql;
    };
    EXPECT_EQ(gdm->Cursor().GetPeopleCount(), 2);
    gdm->Cursor().LocatePeople(0);
    EXPECT_EQ(gdm->Cursor().GetName(), "Ann");
    gdm->OnStatement = nullptr;
    ASSERT_FALSE(idsStatement.isEmpty());
    EXPECT_TRUE(PlanOf(*gdm, idsStatement).contains(QLatin1String("ORDER IDX_PEOPLE_UPPERNAME")))
        << qPrintable(PlanOf(*gdm, idsStatement));
}

TEST_F(BookLayoutTest, ABookOfTheOtherLayoutIsLeftAsItIs) {
    DropAddedIndexes();
    gdm->ExecScript(QStringLiteral("drop table VLPROFILES"));
    EXPECT_EQ(AddMissingIndexes(*gdm), QStringList());
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
}

// Building an index keeps every other user's writes to its table waiting
// and waits for their uncommitted ones: while another attachment has the
// book open nothing is tried, and the connection says which are left.
TEST_F(BookLayoutTest, WhileAnotherAttachmentHasTheBookOpenNoIndexIsTried) {
    DropAddedIndexes();
    {
        TDataModAbstract other;
        other.SetDatabase(db->Path());
        other.OpenConnection();
        const TIndexBuild build = BuildMissingIndexes(*gdm);
        EXPECT_TRUE(build.Made.isEmpty());
        EXPECT_EQ(build.Left, (QStringList{QStringLiteral("IDX_PEOPLE_UPPERNAME"), QStringLiteral("IDX_PHONESUFFIXES_NAME")}));
        EXPECT_EQ(build.Why, TIndexBuild::TLeft::OthersAttached);
        for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
    }
    // Alone again, the connection makes them.
    EXPECT_EQ(BuildMissingIndexes(*gdm).Made.size(), AddedLayoutIndexes().size());
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_TRUE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
}

// The build runs on an attachment apart, which the caller's wait follows:
// asked to stop, it undoes the index under way and makes none after it.
TEST_F(BookLayoutTest, AStoppedBuildLeavesTheBookAsItWas) {
    DropAddedIndexes();
    int waits = 0;
    TApartWatch watch;
    watch.Wait = [&](const std::function<bool()>& done, const std::function<void()>& stop) {
        ++waits;
        stop();
        while (!done()) QThread::msleep(5);
        stop();   // once more, after the end: nothing happens
    };
    const TIndexBuild build = BuildMissingIndexes(*gdm, watch);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(build.Made.isEmpty());
    EXPECT_EQ(build.Left.size(), AddedLayoutIndexes().size());
    EXPECT_EQ(build.Why, TIndexBuild::TLeft::Stopped);
    for (const TLayoutIndex& index : AddedLayoutIndexes()) EXPECT_FALSE(gdm->HasIndex(index.Name)) << qPrintable(index.Name);
    EXPECT_EQ(AddMissingIndexes(*gdm).size(), AddedLayoutIndexes().size());
}

// A layout change apart waits for no lock: another transaction's
// uncommitted write to the table makes it fail at once, and that
// transaction goes on and commits.
TEST_F(BookLayoutTest, AChangeApartFailsAtOnceOnAnotherTransactionsOpenWrite) {
    gdm->ExecScript(QStringLiteral("drop index IDX_PHONESUFFIXES_NAME"));
    const qint64 id = gdm->Writes().InsertNamedContact(QStringLiteral("Held Write"), false).Value;
    gdm->StartTransaction();
    const TSectionId home = gdm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, TContactId(id));
    gdm->Writes().InsertField(QStringLiteral("Phone"), QStringLiteral("030 1234"), 0, home, TContactId(id));
    const QList<TApartOutcome> outcomes =
        RunApart(*gdm, {QStringLiteral("CREATE INDEX IDX_PHONESUFFIXES_NAME ON PhoneSuffixes (FieldName, Digits)")}, {});
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].Result, TApartOutcome::Kind::Locked) << qPrintable(outcomes[0].Message);
    gdm->Commit();
    gdm->ForgetLayoutAnswers();
    EXPECT_FALSE(gdm->HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME")));
    EXPECT_EQ(gdm->OpenRead(QStringLiteral("select 1 from PhoneSuffixes s join SectionFields f on f.Id = s.FieldId "
                                           "where f.ContactId = ?"),
                            {id}),
              6);   // "0301234": its six endings of two digits and more
    // Once the write is committed, the change goes through.
    const QList<TApartOutcome> again =
        RunApart(*gdm, {QStringLiteral("CREATE INDEX IDX_PHONESUFFIXES_NAME ON PhoneSuffixes (FieldName, Digits)")}, {});
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].Result, TApartOutcome::Kind::Done) << qPrintable(again[0].Message);
}

TEST_F(BookLayoutTest, AnIndexThatCannotBeMadeIsLeftOutAndTheOthersAreMade) {
    DropAddedIndexes();
    // A field name longer than the index's keys can be stops the index of
    // the endings by name, as a table in use or a login without the right
    // to change the book would.
    gdm->ExecScript(QStringLiteral("drop trigger SectionFields_Suffixes"));
    gdm->ExecScript(QStringLiteral("alter table PhoneSuffixes alter FieldName type varchar(8000)"));
    EXPECT_EQ(AddMissingIndexes(*gdm), QStringList{QStringLiteral("IDX_PEOPLE_UPPERNAME")});
    EXPECT_FALSE(gdm->HasIndex(QStringLiteral("IDX_PHONESUFFIXES_NAME")));
    EXPECT_TRUE(gdm->HasIndex(QStringLiteral("IDX_PEOPLE_UPPERNAME")));
}

} // namespace
