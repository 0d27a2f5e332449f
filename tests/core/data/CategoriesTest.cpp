/*
 * Checks how category paths such as "Friends/School/" are split into names, looked up, created
 * level by level and written back, and how contacts are put into categories and counted. Splitting
 * is tested without a database; the other tests work on the fixture book, whose categories and
 * contacts have named ids such as Friends or Acme. They act through gdm->Categories() and mostly
 * read the outcome back by SQL through the shared gdm->QryRead. That query holds one result at a
 * time, so its fields have to be read before the next OpenRead.
 */
#include "TestDatabase.h"

#include <map>

namespace {

class CategoriesTest : public FixtureBookTest {
protected:
    // Reads the first column of the first row, so the statement has to be a count(*), which gives
    // one row even when nothing matches.
    int Count(const char* sql, const SqlParams& params = {}) {
        gdm->OpenRead(sql, params);
        return gdm->QryRead->Fields(0).AsInteger();
    }
};

} // namespace

TEST(SplitCategoryPath, NamesTopLevelFirst) {
    // The expected names are joined by a bar. A slash inside quotes belongs to the name, so
    // "A/B"/C gives A/B and C, and a doubled quote inside quotes stands for one. Tabs and line
    // breaks fall away, but a leading blank stays, and a slash at the end adds no empty name.
    const struct {
        const char* path;
        const char* names;
    } cases[] = {
        {"", ""},
        {"Friends/", "Friends"},
        {"Work/Clients", "Work|Clients"},
        {"\"A/B\"/C", "A/B|C"},
        {"\"say \"\"hi\"\"\"/", "say \"hi\""},
        {"\tWork/\r\nClients/\n", "Work|Clients"},
        {" Blank first/", " Blank first"},
    };
    for (const auto& c : cases) {
        // Starts with an old entry to show that the list is replaced, not added to; the empty path
        // has to leave it empty.
        QStringList names{"stale"};
        TCategoryStore::SplitCategoryPath(names, QString::fromUtf8(c.path));
        EXPECT_EQ(names.join(u'|').toStdString(), c.names) << c.path;
    }
}

TEST_F(CategoriesTest, PathsRoundTripAndQuoteNamesWithSlashes) {
    EXPECT_EQ(gdm->Categories().GetCategoryPath(Friends).toStdString(), "Friends/");
    EXPECT_EQ(gdm->Categories().GetCategoryPath(School).toStdString(), "Friends/School/");
    EXPECT_EQ(gdm->Categories().GetCategoryPath(Partners).toStdString(), "\"A/B Partners\"/");
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath("Friends/", false), Friends);
    // What GetCategoryPath writes, FindOrAddCategoryPath has to read back to the same id. The flag
    // is the kind: Partners is a company category and is looked up with true.
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath(gdm->Categories().GetCategoryPath(School), false), School);
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath(gdm->Categories().GetCategoryPath(Partners), true), Partners);
    // A name with quotes two levels down needs both the quoting and the doubling to find its way
    // back.
    const qint64 quoted = gdm->Categories().InsertCategory("say \"hi\"", false, School, 1);
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath(gdm->Categories().GetCategoryPath(quoted), false), quoted);
    // An empty path names no category and gives 0, the same value that stands for the top level as
    // a parent.
    EXPECT_EQ(gdm->Categories().FindOrAddCategoryPath("", false), 0);
    // The fixture's five categories and the quoted one make six, so none of the lookups above
    // added a row.
    EXPECT_EQ(Count("select count(*) from Categories"), 6);
}

TEST_F(CategoriesTest, PathCreatesMissingLevelsWithNextOrderNumbers) {
    // Neither level exists yet, so both are made, parent first. The blanks around the names are
    // gone in the stored rows, though the splitting alone keeps them.
    const qint64 clients = gdm->Categories().FindOrAddCategoryPath(" Work / Clients /", false);
    qint64 work = 0;
    // Stops the test if Work is missing, since its id is the parent that the checks below compare
    // with.
    ASSERT_TRUE(gdm->Categories().FindCategory("Work", false, 0, work));
    gdm->OpenRead("select Name, ParentId, OrderNo, IsCompany from Categories where Id=?", {clients});
    EXPECT_EQ(gdm->QryRead->FieldByName("Name").AsString().toStdString(), "Clients");
    EXPECT_EQ(gdm->QryRead->FieldByName("ParentId").AsLargeInt(), work);
    // Numbers count within one parent, so the first child of Work gets 1 whatever the top level
    // holds.
    EXPECT_EQ(gdm->QryRead->FieldByName("OrderNo").AsInteger(), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("IsCompany").AsInteger(), 0);
    gdm->OpenRead("select OrderNo from Categories where Id=?", {work});
    EXPECT_EQ(gdm->QryRead->FieldByName("OrderNo").AsInteger(), 3);   // after Friends 1 and Family 2
    EXPECT_EQ(gdm->Categories().FindOrAddCategory("Clients", false, work), clients);
    EXPECT_EQ(gdm->Categories().GetCategoryPath(clients).toStdString(), "Work/Clients/");
}

TEST_F(CategoriesTest, FindNameAndKind) {
    // A value no category has, to show that a failed search leaves the caller's variable alone.
    qint64 id = -7;
    EXPECT_FALSE(gdm->Categories().FindCategory("Suppliers", false, 0, id));
    EXPECT_EQ(id, -7);
    EXPECT_TRUE(gdm->Categories().FindCategory("Suppliers", true, 0, id));
    EXPECT_EQ(id, Suppliers);
    // School lies under Friends, so a search on the top level misses it: the parent is part of
    // what identifies a category.
    EXPECT_FALSE(gdm->Categories().FindCategory("School", false, 0, id));
    EXPECT_TRUE(gdm->Categories().FindCategory("School", false, Friends, id));
    EXPECT_EQ(id, School);
    // A person category may bear the name of a company category on the same level, so this adds a
    // new row and does not return Suppliers.
    const qint64 people = gdm->Categories().FindOrAddCategory("Suppliers", false, 0);
    EXPECT_NE(people, Suppliers);
    EXPECT_EQ(gdm->Categories().FindOrInsertCategory("Suppliers", true, 0, 9), Suppliers);

    EXPECT_EQ(gdm->Categories().GetCategoryName(Partners).toStdString(), "A/B Partners");
    bool isCompany = false;
    EXPECT_TRUE(gdm->Categories().GetCategoryIsCompany(Partners, isCompany));
    EXPECT_TRUE(isCompany);
    EXPECT_TRUE(gdm->Categories().GetCategoryIsCompany(Family, isCompany));
    EXPECT_FALSE(isCompany);
    EXPECT_FALSE(gdm->Categories().GetCategoryIsCompany(999, isCompany));

    // Caught by hand because the message is checked too: it has to speak of a duplicate, not of
    // some other database error. Name, kind and parent are all the same as an existing row's.
    try {
        gdm->Categories().InsertCategory("Family", false, 0, 5);
        FAIL() << "a second Family on the top level was added";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("Duplicate")) << e.Message().toStdString();
    }
}

TEST_F(CategoriesTest, PathWalkStopsOnCycleOrMissingParent) {
    // Friends and School are now each other's parent. The walk up from School takes School, then
    // Friends, meets School again and stops, which gives "Friends/School/" and not an endless
    // loop.
    gdm->ExecSql("update Categories set ParentId=? where Id=?", {qint64(School), qint64(Friends)});
    EXPECT_EQ(gdm->Categories().GetCategoryPath(School).toStdString(), "Friends/School/");
    gdm->ExecSql("update Categories set ParentId=? where Id=?", {qint64(Family), qint64(Family)});
    EXPECT_EQ(gdm->Categories().GetCategoryPath(Family).toStdString(), "Family/");
    // With no category 999 to climb to, the path starts at the last one found.
    gdm->ExecSql("update Categories set ParentId=999 where Id=?", {qint64(Suppliers)});
    EXPECT_EQ(gdm->Categories().GetCategoryPath(Suppliers).toStdString(), "Suppliers/");
    EXPECT_EQ(gdm->Categories().GetCategoryPath(999).toStdString(), "");
}

TEST_F(CategoriesTest, MembershipWritesAreAllOrNothing) {
    // Ids come as texts and may have blanks around them: " 6 " counts as 6.
    gdm->Categories().AddContactsToCategory({"5", " 6 "}, Partners);
    EXPECT_EQ(Count("select count(*) from PeopleCategory where CategoryId=?", {qint64(Partners)}), 2);

    // A text that is no number is refused with EAppError, so it never becomes part of a statement,
    // and the valid 6 beside it is not added either.
    EXPECT_THROW(gdm->Categories().AddContactsToCategory({"6", "5); delete from PeopleCategory; --"}, Suppliers), EAppError);
    EXPECT_THROW(gdm->Categories().AddContactsToCategory({"6", "5"}, Suppliers), EDatabaseError);   // 5 is in already
    // Contact 6 stands before the failing 5 in both calls; the count of 1 shows that it was not
    // left behind.
    EXPECT_EQ(Count("select count(*) from PeopleCategory where CategoryId=?", {qint64(Suppliers)}), 1);
    EXPECT_FALSE(gdm->InTransaction());

    // Inside the caller's transaction the caller decides.
    gdm->StartTransaction();
    gdm->Categories().AddContactsToCategory({"6"}, Suppliers);
    gdm->Rollback();
    EXPECT_EQ(Count("select count(*) from PeopleCategory where CategoryId=?", {qint64(Suppliers)}), 1);

    TReadQuery* ids = gdm->Categories().QueryContactCategoryIds(Acme);
    QStringList categories;
    for (ids->First(); !ids->Eof(); ids->Next()) categories << ids->FieldByName("CategoryId").AsString();
    // Sorted here because the query's order is not part of what is tested.
    categories.sort();
    EXPECT_EQ(categories.join(u',').toStdString(), "10,11");
}

TEST_F(CategoriesTest, CountsEveryContactOfALongList) {
    QStringList ids;
    // Most of these ids belong to no contact, which is no error. The list is long enough to show
    // that a result put together from portions still adds up.
    for (int i = 1; i <= 1600; ++i) ids << QString::number(i);
    const QList<TIdAndCount> counts = gdm->Categories().CountCategoriesOfContacts(ids);
    std::map<qint64, int> byCategory;
    // Adding up gives the right total even if a category came back twice; the size check below is
    // what catches that.
    for (const TIdAndCount& c : counts) byCategory[c.Id] += c.Count;
    EXPECT_EQ(counts.size(), qsizetype(byCategory.size()));   // one entry per category
    const std::map<qint64, int> expected{{Friends, 2}, {School, 1}, {Family, 1}, {Suppliers, 1}};
    EXPECT_EQ(byCategory, expected);
    EXPECT_EQ(counts.first().Id, Friends);   // met first, with contact 1

    EXPECT_TRUE(gdm->Categories().CountCategoriesOfContacts({}).isEmpty());
    EXPECT_THROW(gdm->Categories().CountCategoriesOfContacts({"1", "two"}), EAppError);
}
