/*
 * Runs the contact queries behind gdm->Lookups() against the fixture book and compares what they
 * give with names written out by hand. Column flattens one field of a result into a string joined
 * by '|', so a comparison checks the order of rows as well as their content. Settings such as the
 * level mask, the listing by surname and the birthday format stay on gdm and change later queries,
 * so the order of statements inside a test matters. PeopleReport is one query that each report
 * call fills again, which is why a reference taken once stays usable.
 */
#include "TestDatabase.h"
#include "db/IdList.h"

#include <functional>

namespace {

// Leaves the query past its last row. No rows give an empty string, and a null field gives an
// empty part, so "|x" means two rows with the first one null. Sorting gives up the query's own
// order and suits columns where that order is not under test.
std::string Column(TReadQuery& q, const char* field, bool sorted = false) {
    QStringList values;
    for (q.First(); !q.Eof(); q.Next()) values << q.FieldByName(field).AsString();
    if (sorted) values.sort();
    return values.join(u'|').toStdString();
}

// Literal ids in these tests rely on the fixture: John is 1, Ann 2, Zoë 3, Hidden Person 4, Acme 5
// and Beta 6.
class LookupsTest : public FixtureBookTest {};

struct ListCase {
    const char* what;
    std::function<std::unique_ptr<TReadQuery>(TGDm&)> query;
    const char* names;
};

} // namespace

TEST_F(LookupsTest, ListQueriesShowOnlyVisibleContacts) {
    // Category 0 or -1, an empty category list and an empty initial all mean no filter, while the
    // person or company flag still applies. Hidden Person belongs to category 1 and is missing
    // from these results only because of the level mask.
    const ListCase cases[] = {
        {"all persons, 0", [](TGDm& d) { return d.Lookups().QueryContactsInCategory(false, 0); }, "Ann Lee|John Smith|Zoë Brown"},
        {"all persons, -1", [](TGDm& d) { return d.Lookups().QueryContactsInCategory(false, -1); }, "Ann Lee|John Smith|Zoë Brown"},
        {"all companies", [](TGDm& d) { return d.Lookups().QueryContactsInCategory(true, 0); }, "Acme Ltd|Beta Corp"},
        {"one category", [](TGDm& d) { return d.Lookups().QueryContactsInCategory(false, 1); }, "John Smith"},
        {"company category", [](TGDm& d) { return d.Lookups().QueryContactsInCategory(true, 10); }, "Acme Ltd"},
        {"category and sub-category",
         [](TGDm& d) { return d.Lookups().QueryContactsInCategories({"1", "2"}, false); }, "Ann Lee|John Smith"},
        {"no categories: all of the kind",
         [](TGDm& d) { return d.Lookups().QueryContactsInCategories({}, true); }, "Acme Ltd|Beta Corp"},
        {"initial", [](TGDm& d) { return d.Lookups().QueryContactsByInitial("J", false); }, "John Smith"},
        {"initial of the hidden one", [](TGDm& d) { return d.Lookups().QueryContactsByInitial("H", false); }, ""},
        {"empty initial", [](TGDm& d) { return d.Lookups().QueryContactsByInitial("", true); }, "Acme Ltd|Beta Corp"},
        {"without category, companies", [](TGDm& d) { return d.Lookups().QueryUncategorizedContacts(true); }, "Beta Corp"},
        {"without category, persons", [](TGDm& d) { return d.Lookups().QueryUncategorizedContacts(false); }, ""},
    };
    for (const ListCase& c : cases) {
        auto q = c.query(*gdm);
        EXPECT_EQ(Column(*q, "FullName"), c.names) << c.what;
        // The name parts must come along with FullName, since the contact list filled by surname
        // takes its rows from this kind of query.
        EXPECT_TRUE(q->HasField("Surname") && q->HasField("GivenName") && q->HasField("MidName")) << c.what;
    }
    // Under mask 2 Hidden Person appears, John and Ann drop out, and Zoë stays because she matches
    // both masks. This comes last because the mask stays set and would change the cases above.
    gdm->SetLevelMask(2);
    EXPECT_EQ(Column(*gdm->Lookups().QueryContactsInCategory(false, 0), "FullName"), "Hidden Person|Zoë Brown");
    EXPECT_EQ(Column(*gdm->Lookups().QueryContactsInCategories({"1"}, false), "FullName"), "Hidden Person");
}

TEST_F(LookupsTest, CategoryListTakesLongListsAndRefusesNonNumbers) {
    QStringList ids;
    // 1600 ids are more than the 1500 that Firebird traditionally takes in one IN list, so the
    // query cannot rely on a single plain list.
    for (int i = 1600; i >= 1; --i) ids << QString::number(i);
    // The kind is not tested: the ids are meant to come from one tree.
    EXPECT_EQ(Column(*gdm->Lookups().QueryContactsInCategories(ids, false), "FullName"), "Acme Ltd|Ann Lee|John Smith|Zoë Brown");
    // An entry that is not a number must throw. Pasted into the statement, this one would close
    // the list and match every contact.
    EXPECT_THROW(gdm->Lookups().QueryContactsInCategories({"1", "1) or (1=1"}, false), EAppError);
}

TEST_F(LookupsTest, InitialsStartWithTheEmptyChoice) {
    // The old entry must be gone after the call. The first entry is empty and stands for no
    // filter, as an empty initial does in the list query. H is absent because the only contact
    // under it is hidden.
    QStringList initials{"stale"};
    gdm->Lookups().GetInitials(initials, false);
    EXPECT_EQ(initials.join(u'|').toStdString(), "|A|J|Z");
    gdm->Lookups().GetInitials(initials, true);
    EXPECT_EQ(initials.join(u'|').toStdString(), "|A|B");
}

TEST_F(LookupsTest, FillContactListNamesRowsBySurnameForPersonsOnly) {
    // With an empty surname the text keeps its separator and becomes ", Ann", which sorts ahead of
    // "Brown, Zoë".
    gdm->ExecSql("update people set Surname='' where Id=?", {qint64(Ann)});
    gdm->Lookups().SetSelectedPersonId(John);
    // The old row and the selected person set above are there to be removed: a fill replaces the
    // rows and resets the selection to -1.
    QList<TContactListRow> rows{{"old", 99}};
    gdm->SetListBySurname(true);
    gdm->Lookups().FillContactList(rows, gdm->Lookups().QueryContactsInCategory(false, 0), false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Text.toStdString(), ", Ann");
    EXPECT_EQ(rows[0].Id, Ann);
    EXPECT_EQ(rows[2].Text.toStdString(), "Brown, Zoë");
    EXPECT_EQ(gdm->Lookups().SelectedPersonId(), -1);

    // Listing by surname is still on here, yet companies keep their full name.
    gdm->Lookups().FillContactList(rows, gdm->Lookups().QueryContactsInCategory(true, 0), true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Text.toStdString(), "Acme Ltd");
    EXPECT_EQ(rows[1].Id, Beta);

    gdm->SetListBySurname(false);
    gdm->Lookups().FillContactList(rows, gdm->Lookups().QueryContactsInCategory(false, 1), false);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Text.toStdString(), "John Smith");
}

TEST_F(LookupsTest, SearchesFindEveryContactAndBindTheirText) {
    gdm->ExecSql("insert into People (Id, FullName, IsCompany, LevelBit) values (7, ?, 0, 1)", {QString("Pat O'Brien")});
    // A search hands its query back through the second argument and returns the number of rows.
    // There is one row for each matching field, so John appears twice when both of his work
    // addresses match.
    struct Case {
        const char* what;
        std::function<int(TGDm&, std::unique_ptr<TReadQuery>&)> search;
        const char* names;
        const char* values;
    };
    // The phone search compares digits only. "555-0199" is reduced to 5550199, and "+1 (555)
    // 010-2030" to 15550102030, which contains 5550102030. A text such as "ext." leaves no digits
    // and must find nothing, although an empty text is contained in every number. Unlike the
    // lists, the searches also find the hidden contact.
    const Case cases[] = {
        {"e-mail, any case",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByEmail("ACME", q); }, "John Smith|John Smith",
         "j.smith@acme.example|jsmith@acme.example"},
        {"e-mail of the hidden contact",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByEmail("hidden", q); }, "Hidden Person", "hidden@example.net"},
        {"phone by its digits",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByPhone("5550100", q); }, "Acme Ltd", "555 0100"},
        {"phone across brackets and dashes",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByPhone("5550102030", q); }, "John Smith", "+1 (555) 010-2030"},
        {"phone typed with a dash, by its digits",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByPhone("555-0199", q); }, "Ann Lee", "555-0199"},
        {"phone text without digits", [](TGDm& d, auto& q) { return d.Lookups().SearchByPhone("ext.", q); }, "", ""},
        {"field action", [](TGDm& d, auto& q) { return d.Lookups().SearchByFieldAction("map", "road", q); }, "Acme Ltd",
         "10 Industrial Road"},
        {"field action of another kind",
         [](TGDm& d, auto& q) { return d.Lookups().SearchByFieldAction("phone", "road", q); }, "", ""},
        {"field value", [](TGDm& d, auto& q) { return d.Lookups().SearchByFieldValue("springfield", q); }, "John Smith",
         "Springfield"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TReadQuery> q;
        const int count = c.search(*gdm, q);
        // The query must be set even when nothing matches, because the lines below read from it.
        ASSERT_TRUE(q) << c.what;
        EXPECT_EQ(count, q->RecordCount()) << c.what;
        EXPECT_EQ(Column(*q, "Fullname"), c.names) << c.what;
        // The values are sorted so that the order of one contact's matching fields is not pinned.
        EXPECT_EQ(Column(*q, "FieldValue", true), c.values) << c.what;
    }

    // The name searches give one row for each contact and match anywhere in the name, regardless
    // of case. The quote in "o'b" is ordinary text to them. SearchByName covers both kinds, and
    // the other two narrow the result to one.
    const struct {
        const char* what;
        std::function<int(TGDm&, std::unique_ptr<TReadQuery>&)> search;
        const char* names;
    } names[] = {
        {"any name", [](TGDm& d, auto& q) { return d.Lookups().SearchByName("o", q); },
         "Beta Corp|Hidden Person|John Smith|Pat O'Brien|Zoë Brown"},
        {"a quote", [](TGDm& d, auto& q) { return d.Lookups().SearchByName("o'b", q); }, "Pat O'Brien"},
        {"persons", [](TGDm& d, auto& q) { return d.Lookups().SearchPeopleByName("o", q); },
         "Hidden Person|John Smith|Pat O'Brien|Zoë Brown"},
        {"companies", [](TGDm& d, auto& q) { return d.Lookups().SearchCompaniesByName("o", q); }, "Beta Corp"},
    };
    for (const auto& c : names) {
        std::unique_ptr<TReadQuery> q;
        const int count = c.search(*gdm, q);
        EXPECT_EQ(count, q->RecordCount()) << c.what;
        EXPECT_EQ(Column(*q, "FullName"), c.names) << c.what;
    }
    std::unique_ptr<TReadQuery> q;
    gdm->Lookups().SearchByName("x", q);
    // Only the columns matter here, so a text that matches no name will do. The names are compared
    // in upper case because Firebird reports unquoted column names that way.
    EXPECT_EQ(q->FieldNames().join(u',').toUpper().toStdString(), "ID,FULLNAME");
    gdm->Lookups().SearchPeopleByName("x", q);
    EXPECT_TRUE(q->HasField("Surname") && q->HasField("GivenName") && q->HasField("MidName"));
}

TEST_F(LookupsTest, BirthdaysInMonthDaySpans) {
    // Birthdays are stored as text, and this format decides how they are read, so it has to be set
    // before the first query.
    gdm->SetBirthdayDateFormat("yyyy-MM-dd");
    // This date and the one below fall inside the span from December 25 to January 5, so the two
    // contacts can be left out only for their level and kind, not for their day.
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue) values (?, 5, ?, ?)",
                 {qint64(Hidden), QString("Birthday"), QString("1980-12-31")});
    gdm->ExecSql("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue) values (?, 6, ?, ?)",
                 {qint64(Acme), QString("Birthday"), QString("1999-12-31")});
    // A span whose start is later in the year than its end runs across New Year: 12-25 to 1-5
    // takes John's 12-30 and Ann's 1-2. Both ends count, as the one-day spans show. The span from
    // 1-3 to 12-29 stops just short of John and Ann on either side and leaves Zoë.
    const struct {
        int m1, d1, m2, d2;
        const char* names;
    } cases[] = {
        {12, 25, 1, 5, "Ann Lee|John Smith"},   // across the year end; hidden person and company left out
        {6, 1, 6, 30, "Zoë Brown"},
        {1, 3, 12, 29, "Zoë Brown"},
        {12, 30, 12, 30, "John Smith"},
        {1, 2, 1, 2, "Ann Lee"},
        {2, 1, 5, 31, ""},
    };
    for (const auto& c : cases) {
        TReadQuery* q = gdm->Lookups().QueryBirthdaysBetween("Birthday", c.m1, c.d1, c.m2, c.d2);
        // The result is the shared read query, not one the caller owns, so the next read through
        // it replaces these rows.
        ASSERT_EQ(q, gdm->QryRead.get());
        QStringList names;
        for (q->First(); !q->Eof(); q->Next()) names << q->FieldByName("FullName").AsString();
        names.sort();
        EXPECT_EQ(names.join(u'|').toStdString(), c.names) << c.m1 << "-" << c.d1 << " to " << c.m2 << "-" << c.d2;
    }
    gdm->SetBirthdayDateFormat("dd.MM.yyyy");
    // Only Zoë's birthday is rewritten in the new format, and she alone is expected on June 15.
    gdm->ExecScript("update SectionFields set FieldValue='15.06.1990' where Id=13");
    EXPECT_EQ(Column(*gdm->Lookups().QueryBirthdaysBetween("Birthday", 6, 15, 6, 15), "FieldValue"), "15.06.1990");
    // The field name is treated as data: with a stray quote it names no field and gives no rows
    // instead of a statement error.
    EXPECT_EQ(Column(*gdm->Lookups().QueryBirthdaysBetween("Birthday'", 6, 15, 6, 15), "FieldValue"), "");
}

TEST_F(LookupsTest, ContactsReportOrderAndNames) {
    // The order of the ids does not matter: Acme precedes John by name. Blanks in the list are
    // accepted, and with listing by surname off the false flag does not keep the company out.
    gdm->Lookups().PrepareContactsReport("5, 1", false);
    TReadQuery& r = gdm->Lookups().PeopleReport();
    ASSERT_EQ(r.RecordCount(), 14);   // Acme's 5 fields, then John's 9
    EXPECT_EQ(r.FieldByName("FullName").AsString().toStdString(), "Acme Ltd");
    EXPECT_EQ(r.FieldByName("Id").Value().typeId(), QMetaType::QString);
    EXPECT_EQ(r.FieldByName("Id").AsString().toStdString(), "5");
    EXPECT_EQ(r.FieldByName("Name").AsString().toStdString(), "Office");
    for (const char* column : {"Title", "Notes", "Initial", "SectionOrder", "SectionMemo", "FieldOrder"})
        EXPECT_TRUE(r.HasField(column)) << column;
    // Record numbers start at 1. Acme fills 1 to 5, John's seven Home fields 6 to 12, and his two
    // Work fields 13 and 14.
    r.SetRecNo(6);
    EXPECT_EQ(r.FieldByName("FullName").AsString().toStdString(), "John Smith");
    EXPECT_EQ(r.FieldByName("Name").AsString().toStdString(), "Home");
    EXPECT_EQ(r.FieldByName("FieldName").AsString().toStdString(), "Phone");
    r.SetRecNo(13);
    EXPECT_EQ(r.FieldByName("Name").AsString().toStdString(), "Work");
    EXPECT_EQ(r.FieldByName("FieldValue").AsString().toStdString(), "j.smith@acme.example");

    gdm->SetListBySurname(true);
    // With listing by surname on, the false flag does leave company 5 out. The call below with
    // true brings it back under its full name.
    gdm->Lookups().PrepareContactsReport("1,2,3,5", false);
    QStringList names;
    // The report has a row for each field, so a name repeats. Keeping its first appearance gives
    // the order of the contacts.
    for (r.First(); !r.Eof(); r.Next())
        if (!names.contains(r.FieldByName("FullName").AsString())) names << r.FieldByName("FullName").AsString();
    EXPECT_EQ(names.join(u'|').toStdString(), "Brown, Zoë|Lee, Ann|Smith, John");
    gdm->Lookups().PrepareContactsReport("5", true);
    EXPECT_EQ(r.FieldByName("FullName").AsString().toStdString(), "Acme Ltd");

    EXPECT_THROW(gdm->Lookups().PrepareContactsReport("1,2) or (1=1", false), EAppError);
    // An empty id list must give an empty report, neither every contact nor a broken statement.
    gdm->Lookups().PrepareContactsReport("", false);
    EXPECT_EQ(r.RecordCount(), 0);
}

TEST_F(LookupsTest, ContactsReportFilteredByBoundFieldNames) {
    TReadQuery& r = gdm->Lookups().PeopleReport();
    // Each pair names a section and a field in it. The rows follow the contact's name, then the
    // section, then the field, so Ann's address precedes John's three.
    gdm->Lookups().PrepareContactsReportFiltered("1,2", QList<TSectionFieldName>{{"Home", "Email"}, {"Work", "Email"}}, false);
    EXPECT_EQ(Column(r, "FieldValue"), "ann@example.org|john@example.com|j.smith@acme.example|jsmith@acme.example");
    // A contact with none of the fields is printed all the same: one row
    // without a section or field. Names that are no field match none.
    for (const QList<TSectionFieldName>& fields : {QList<TSectionFieldName>{{"Home' or '1'='1", "Email"}},
                                                   QList<TSectionFieldName>{}}) {
        gdm->Lookups().PrepareContactsReportFiltered("1,2", fields, false);
        EXPECT_EQ(Column(r, "FullName"), "Ann Lee|John Smith");
        for (r.First(); !r.Eof(); r.Next())
            for (const char* column : {"Name", "SectionOrder", "FieldName", "FieldValue", "FieldOrder"})
                EXPECT_TRUE(r.FieldByName(column).IsNull()) << column;
    }

    gdm->SetListBySurname(true);
    gdm->Lookups().PrepareContactsReportFiltered("1,2", QList<TSectionFieldName>{{"Home", "Birthday"}}, false);
    EXPECT_EQ(Column(r, "FullName"), "Lee, Ann|Smith, John");
    // This overload takes a string and uses it as an SQL condition, so the section name is written
    // and quoted as SQL here.
    gdm->Lookups().PrepareContactsReportFiltered("1", QString("sections.name='Work'"), false);
    EXPECT_EQ(Column(r, "FieldValue"), "j.smith@acme.example|jsmith@acme.example");

    // More ids than one list takes; the persons without a Home birthday come without a field.
    QStringList many;
    for (int i = 2000; i >= 1; --i) many << QString::number(i);
    gdm->Lookups().PrepareContactsReportFiltered(many.join(u','), QList<TSectionFieldName>{{"Home", "Birthday"}}, false);
    // Of the 2000 ids six exist. The two companies drop out in surname mode, while Hidden Person
    // is printed, so the report does not follow the level mask.
    EXPECT_EQ(Column(r, "FullName"), "Brown, Zoë|Lee, Ann|Person, Hidden|Smith, John");
    EXPECT_EQ(Column(r, "FieldValue"), "|1975-01-02||1980-12-30");
}

TEST_F(LookupsTest, ContactsReportPrintsEveryListedContact) {
    TReadQuery& r = gdm->Lookups().PeopleReport();
    // Beta Corp has no section at all, Acme five fields in one.
    gdm->Lookups().PrepareContactsReport("5,6", true);
    // Acme's five field rows and a single row for Beta, which has neither section nor field.
    ASSERT_EQ(r.RecordCount(), 6);
    r.SetRecNo(6);
    EXPECT_EQ(r.FieldByName("FullName").AsString().toStdString(), "Beta Corp");
    EXPECT_EQ(r.FieldByName("Id").AsString().toStdString(), "6");
    EXPECT_TRUE(r.FieldByName("Name").IsNull());
    // A section without fields is no row (the contact's other rows stand).
    gdm->ExecScript("insert into Sections (Id, ContactId, Name, Notes, OrderNo) values (50, 6, 'Empty', 'n', 1)");
    gdm->Lookups().PrepareContactsReport("6", true);
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_TRUE(r.FieldByName("Name").IsNull());
    // Two persons of one sort name keep their rows apart.
    gdm->ExecScript("update People set Surname='Lee', GivenName='Ann' where Id=1");
    gdm->SetListBySurname(true);
    gdm->Lookups().PrepareContactsReport("1,2", false);
    // John's nine rows come before Ann's three. Ordered by the shared name alone, the rows of the
    // two could mix, so the contact has to take part in the order.
    EXPECT_EQ(Column(r, "Id"), "1|1|1|1|1|1|1|1|1|2|2|2");
}

TEST_F(LookupsTest, ContactAsText) {
    // An empty name part still gets its line, as "Mid name: " shows, but a section without notes
    // gets none: Work goes straight to its fields. Section lines are indented by two blanks.
    EXPECT_EQ(gdm->Lookups().GetContactText(John).join(u'\n').toStdString(),
              "Name: John Smith\nSurname: Smith\nMid name: \nGiven name: John\nTitle: Dr.\n"
              "Notes: Met at the fair.\nSecond line.\n"
              "Home\n  Notes: Ring twice\n  Phone: +1 (555) 010-2030\n  Email: john@example.com\n"
              "  Birthday: 1980-12-30\n  Street: 1 Main Street\n  City: Springfield\n  Zip: 12345\n"
              "  Country: USA\nWork\n  Email: j.smith@acme.example\n  Email: jsmith@acme.example");
    gdm->ExecSql("insert into Sections (ContactId, Name, OrderNo) values (?, ?, 1)", {qint64(Beta), QString("Empty")});
    // A section without fields still comes as one row with a null field, which prints as the bare
    // "  : " line. The printed report differs, as it gives such a section no row. Beta, a company,
    // has no lines for name parts.
    EXPECT_EQ(gdm->Lookups().GetContactText(Beta).join(u'\n').toStdString(), "Name: Beta Corp\nNotes: \nEmpty\n  : ");
    auto sections = gdm->Lookups().QueryContactSections(Beta);
    ASSERT_EQ(sections->RecordCount(), 1);
    EXPECT_TRUE(sections->FieldByName("FieldName").IsNull());
}

TEST_F(LookupsTest, LookupsByIdAndName) {
    gdm->ExecScript("insert into PredefinedFields (FieldName, FieldType, FieldAction) values ('Alt Email', 'aemail', 'email')");
    gdm->ExecScript("insert into SectionFields (ContactId, SectionId, FieldName, FieldValue, OrderNo) values (2, 3, 'Alt Email', 'ann@alt.example', 9)");
    QString name = "x", email = "y";
    gdm->Lookups().GetNameAndEmail(Ann, name, email);
    EXPECT_EQ(name.toStdString() + " " + email.toStdString(), "Ann Lee ann@alt.example");
    // Zoë gets neither value, not even her name, and what Ann's call left in the two strings must
    // be cleared.
    gdm->Lookups().GetNameAndEmail(Zoe, name, email);
    EXPECT_TRUE(name.isEmpty() && email.isEmpty());

    EXPECT_EQ(gdm->Lookups().GetContactName(Hidden).toStdString(), "Hidden Person");
    EXPECT_TRUE(gdm->Lookups().GetContactName(999).isEmpty());
    // These finds compare the whole name, letter case included, and stay within one kind, but they
    // do reach the hidden contact. A miss gives -1 here and 0 from FindContactIdByNameParts, so
    // callers cannot use one test for both.
    EXPECT_EQ(gdm->Lookups().FindPersonIdByName("Hidden Person"), Hidden);
    EXPECT_EQ(gdm->Lookups().FindPersonIdByName("Acme Ltd"), -1);
    EXPECT_EQ(gdm->Lookups().FindCompanyIdByName("Acme Ltd"), Acme);
    EXPECT_EQ(gdm->Lookups().FindCompanyIdByName("acme ltd"), -1);
    EXPECT_EQ(gdm->Lookups().FindContactIdByNameParts("John Smith", "Smith", "John", ""), John);
    EXPECT_EQ(gdm->Lookups().FindContactIdByNameParts("John Smith", "Smith", "Jon", ""), 0);

    bool isCompany = false;
    EXPECT_TRUE(gdm->Lookups().GetIsCompany(Acme, isCompany));
    EXPECT_TRUE(isCompany);
    EXPECT_TRUE(gdm->Lookups().GetIsCompany(John, isCompany));
    EXPECT_FALSE(isCompany);
    // Set to true first, so that the check below can tell an untouched argument from one reset to
    // false.
    isCompany = true;
    EXPECT_FALSE(gdm->Lookups().GetIsCompany(999, isCompany));
    EXPECT_TRUE(isCompany);

    TReadQuery* record = gdm->Lookups().QueryContactRecord(Zoe);
    EXPECT_EQ(record->FieldByName("Surname").AsString().toStdString(), "Brown");
    // An unknown id gives an empty query, not a null pointer, so the result can be read without a
    // check.
    EXPECT_EQ(gdm->Lookups().QueryContactRecord(999)->RecordCount(), 0);

    EXPECT_EQ(gdm->Lookups().GetDateFieldValue(John, "Birthday"), QDateTime(QDate(1980, 12, 30), QTime(0, 0)));
    EXPECT_FALSE(gdm->Lookups().GetDateFieldValue(John, "Email").isValid());
    EXPECT_FALSE(gdm->Lookups().GetDateFieldValue(999, "Birthday").isValid());
    // This text fits the date format but names no real day, so the result must be invalid and not
    // moved into March.
    gdm->ExecScript("update SectionFields set FieldValue='1990-02-30' where Id=13");
    EXPECT_FALSE(gdm->Lookups().GetDateFieldValue(Zoe, "Birthday").isValid());
}

TEST_F(LookupsTest, TextsLongerThanTheColumnsMatchNothing) {
    // Firebird raises a truncation error when a bound text does not fit its parameter. Each call
    // must give its usual miss value instead.
    const QString longText(800, u'a');
    std::unique_ptr<TReadQuery> q;
    EXPECT_EQ(gdm->Lookups().SearchByName(longText, q), 0);
    EXPECT_EQ(gdm->Lookups().SearchByEmail(longText, q), 0);
    EXPECT_EQ(gdm->Lookups().SearchByPhone(longText, q), 0);
    EXPECT_EQ(gdm->Lookups().FindPersonIdByName(longText), -1);
    EXPECT_EQ(gdm->Lookups().FindContactIdByNameParts(longText, longText, "", ""), 0);
}

namespace {
// The names a list statement gives, in its order.
std::string ListedNames(TGDm& dm, const TContactListStatement& statement) {
    auto q = dm.OpenQuery(statement.Rows, statement.Params);
    return Column(*q, "FullName");
}
// The names whose full name contains the text, read by the plain walk.
std::string ContainingNames(TGDm& dm, const QString& text, bool isCompany) {
    // CONTAINING ignores letter case and gives % and _ no special meaning, which makes it a fair
    // reference. The cast frees the parameter from the length of FullName: 8191 characters of up
    // to four bytes make 32764, just within Firebird's limit of 32765 bytes for a varchar.
    auto q = dm.OpenQuery("select FullName from People where IsCompany = ? and FullName containing "
                          "cast(? as varchar(8191)) order by FullName",
                          {isCompany ? 1 : 0, text});
    return Column(*q, "FullName");
}
}  // namespace

// The list's name search reads few hits through the words of the names, and
// they are the contacts the walk of every name finds: letter case, blanks,
// non-ASCII letters and LIKE's characters included.
TEST_F(LookupsTest, NameSearchThroughTheWordsFindsWhatTheWalkFinds) {
    // The doubled quote stores a single one, so the name is Dana 50% O'Neil_x. It brings in the
    // LIKE characters, and the searches below find it although the contact is hidden.
    gdm->ExecSql("update People set FullName = 'Dana 50% O''Neil_x' where Id = ?", {Hidden});
    // The texts marked false hold a lone letter or digit with no break before it: "ë", "0%" and
    // "l_". In "n L" or "l_x" a letter follows a break, which fixes the start of a word, and the
    // other texts have two or more characters together. "Smith " finds nobody because its blank
    // counts and John's name ends at the h.
    const struct {
        const char* text;
        bool isCompany;
        const char* names;
        bool throughWords;   // false: no word of the text can be looked up, the walk
    } cases[] = {
        {"an", false, "Ann Lee|Dana 50% O'Neil_x", true},  {"AN", false, "Ann Lee|Dana 50% O'Neil_x", true},
        {"n L", false, "Ann Lee", true},                    {"Lee", false, "Ann Lee", true},
        {"OË B", false, "Zoë Brown", true},                 {"ë", false, "Zoë Brown", false},
        {"50%", false, "Dana 50% O'Neil_x", true},          {"0%", false, "Dana 50% O'Neil_x", false},
        {"l_", false, "Dana 50% O'Neil_x", false},          {"l_x", false, "Dana 50% O'Neil_x", true},
        {"'N", false, "Dana 50% O'Neil_x", true},           {"Smith ", false, "", true},
        {"th", false, "John Smith", true},                  {"td", true, "Acme Ltd", true},
        {"Lee", true, "", true},                            {"zz", false, "", true},
        {"a 50", false, "Dana 50% O'Neil_x", true},         {"Ann L", false, "Ann Lee", true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TContactListStatement statement = gdm->Lookups().ListByName(text, c.isCompany);
        // Both ways give the same rows, so only the statement's text tells which one was taken.
        EXPECT_EQ(statement.Rows.contains("NameWords"), c.throughWords) << c.text;
        EXPECT_EQ(ListedNames(*gdm, statement), c.names) << c.text;
        EXPECT_EQ(ListedNames(*gdm, statement), ContainingNames(*gdm, text, c.isCompany)) << c.text;
        auto count = gdm->OpenQuery(statement.Count, statement.Params);
        // Rows and Count share one parameter list. Without SkipEmptyParts an empty expectation
        // would split into one empty part and count as 1 instead of 0.
        EXPECT_EQ(count->Fields(0).AsInteger(), QString::fromStdString(c.names).split('|', Qt::SkipEmptyParts).size())
            << c.text;
    }
}

TEST_F(LookupsTest, NameWordsFollowTheNameAndTheContact) {
    auto words = [&](qint64 id) {
        return gdm->OpenQuery("select count(*) from NameWords where ContactId = ?", {id})->Fields(0).AsInteger();
    };
    EXPECT_EQ(words(Ann), 2);   // "Ann Lee"
    // A change that leaves the name alone must not add its words a second time.
    gdm->ExecSql("update People set Notes = 'moved' where Id = ?", {Ann});
    EXPECT_EQ(words(Ann), 2);
    gdm->ExecSql("update People set FullName = 'Ann Kowalska-Nowak' where Id = ?", {Ann});
    // The hyphen separates words, so the new name gives Ann, Kowalska and Nowak.
    EXPECT_EQ(words(Ann), 3);
    EXPECT_EQ(ListedNames(*gdm, gdm->Lookups().ListByName("Lee", false)), "");
    EXPECT_EQ(ListedNames(*gdm, gdm->Lookups().ListByName("kowal", false)), "Ann Kowalska-Nowak");
    // The words only narrow the search; the text itself must still occur in the name, hyphen
    // included. "a-n" matches inside Kowalska-Nowak, just as "a n" below matches Ewa Nowak across
    // the blank.
    EXPECT_EQ(ListedNames(*gdm, gdm->Lookups().ListByName("a-n", false)), "Ann Kowalska-Nowak");
    gdm->ExecSql("execute procedure Delete_Contact(?)", {Ann});
    EXPECT_EQ(words(Ann), 0);
    const qint64 added = gdm->OpenQuery("insert into People (FullName, IsCompany) values ('Ewa Nowak', 0) returning Id")
                             ->Fields(0)
                             .AsLargeInt();
    EXPECT_EQ(words(added), 2);
    EXPECT_EQ(ListedNames(*gdm, gdm->Lookups().ListByName("a n", false)), "Ewa Nowak");
}

// A book made before the words of the names were kept searches through the
// endings of the names where it kept them, else by the walk alone.
TEST_F(LookupsTest, NameSearchInABookWithoutTheWords) {
    // The trigger goes first, since Firebird does not drop a table that a trigger still refers to.
    gdm->ExecScript("drop trigger People_Words");
    gdm->ExecScript("drop table NameWords");
    TContactListStatement statement = gdm->Lookups().ListByName("an", false);
    // The searched text travels in the parameters, so two different texts give the same statement
    // when both take the walk.
    EXPECT_EQ(statement.Rows, gdm->Lookups().ListByName("zz", false).Rows);   // the walk
    EXPECT_EQ(ListedNames(*gdm, statement), "Ann Lee");
    // The endings of a book made in between.
    gdm->ExecScript("CREATE TABLE NameSuffixes (ContactId BIGINT NOT NULL, Suffix VARCHAR(250) NOT NULL)");
    gdm->ExecScript("CREATE INDEX IDX_NAMESUFFIXES_SUFFIX ON NameSuffixes (Suffix)");
    // Writes each name's endings in upper case, down to two letters. "Ann Lee" has 7 characters,
    // so i runs from 1 to 6 and gives "ANN LEE", "NN LEE" and so on to "EE". A search inside the
    // name thus becomes one for the start of an ending.
    gdm->ExecSql("insert into NameSuffixes with recursive n (i) as (select 1 from rdb$database union all select i + 1 "
                 "from n where i < 250) select p.Id, substring(upper(p.FullName) from n.i) from People p join n on "
                 "n.i < char_length(p.FullName)");
    // The new table is picked up without reconnecting, so the choice follows the tables present at
    // the time of the call.
    statement = gdm->Lookups().ListByName("an", false);
    EXPECT_TRUE(statement.Rows.contains("NameSuffixes"));
    EXPECT_EQ(ListedNames(*gdm, statement), "Ann Lee");
}

// Names sort by the Unicode collation rules, not by character code: "Åberg"
// before "Adler", "Łukasz" beside "Lund" (a letter with a stroke counts as the
// letter first) and before "Zeller", in the lists
// (also read through a cursor a row at a time), the initials, the printed
// lists and the searches by name.
TEST_F(LookupsTest, NamesSortByTheUnicodeCollationRules) {
    QStringList ids;
    for (const char* name : {"Zeller", "Łukasz", "Lund", "Åberg", "Adler"}) {
        const TContactId id = gdm->Writes().InsertNamedContact(QString::fromUtf8(name), false);
        // The inner call runs first, because the field needs the id of the section it goes into.
        gdm->Writes().InsertField("Phone", "1", 1, gdm->Writes().InsertSection("Home", QString(), 1, id), id);
        ids << QString::number(id.Value);
    }
    const std::string all = "Åberg|Adler|Ann Lee|John Smith|Łukasz|Lund|Zeller|Zoë Brown";
    EXPECT_EQ(Column(*gdm->Lookups().QueryContactsInCategory(false, 0), "FullName"), all);
    QStringList cursor;
    // Cursor rows carry the display text, which equals the full name while listing by surname is
    // off.
    auto rows = gdm->Lookups().OpenContactsInCategory(false, 0);
    while (!rows->AtEnd()) rows->Fetch(1, [&](const TContactListRow& row) { cursor << row.Text; });
    EXPECT_EQ(cursor.join(u'|').toStdString(), all);
    // Łukasz sorts beside Lund but does not count as an L: sorting treats the letters as
    // neighbours, while the initial is compared exactly. That is why Ł and Å have entries of their
    // own below.
    EXPECT_EQ(Column(*gdm->Lookups().QueryContactsByInitial("L", false), "FullName"), "Lund");
    std::unique_ptr<TReadQuery> found;
    gdm->Lookups().SearchPeopleByName("e", found);
    // The search keeps ë apart from e, so Zoë Brown is not found.
    EXPECT_EQ(Column(*found, "FullName"), "Åberg|Adler|Ann Lee|Hidden Person|Zeller");

    QStringList initials;
    gdm->Lookups().GetInitials(initials, false);
    EXPECT_EQ(initials.join(u'|').toStdString(), "|A|Å|J|L|Ł|Z");

    const auto printed = [&] {
        QStringList names;
        TReadQuery& r = gdm->Lookups().PrepareContactsReport(ids.join(u','), false);
        for (r.First(); !r.Eof(); r.Next())
            if (!names.contains(r.FieldByName("FullName").AsString())) names << r.FieldByName("FullName").AsString();
        return names.join(u'|').toStdString();
    };
    EXPECT_EQ(printed(), "Åberg|Adler|Łukasz|Lund|Zeller");
    // Copying the full name into the surname makes the report sort on the same words, now in
    // surname form. The ids are numbers produced above, so they can be joined into the statement.
    gdm->ExecSql("update People set Surname = FullName, GivenName = 'G' where Id in (" + ids.join(u',') + ")");
    gdm->SetListBySurname(true);
    EXPECT_EQ(printed(), "Åberg, G|Adler, G|Łukasz, G|Lund, G|Zeller, G");
}
