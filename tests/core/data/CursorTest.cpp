/*
 * Checks the cursor of the data module against a fixture book. The cursor is a list of contact ids
 * plus a position in it: counting, finding, locating and creating contacts fill the list, and the
 * getters and setters then work on the contact at the position. Tests therefore load or locate
 * first, act through the cursor, and look at the tables with their own SQL. The SQL helpers all go
 * through OpenRead on the same data module. Besides results, the tests pin down what refused or
 * failed calls must leave alone: the ids, the rows and a transaction the caller has opened.
 */
#include "TestDatabase.h"

#include <functional>

namespace {

class CursorTest : public FixtureBookTest {
protected:
    int Count(const QString& sql, const SqlParams& params = {}) { return gdm->OpenRead(sql, params); }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the lines
    // after Locate still run.
    void Locate(qint64 id) { ASSERT_TRUE(gdm->Cursor().LocateContactById(id)); }
    // The values of one field name in one section of John, by order.
    QString JohnsValues(const QString& section, const QString& field) {
        // Each row becomes value@order and rows are joined with a bar, so "123@1" is the value 123
        // at order number 1. An e-mail address brings an @ of its own; the last one is the
        // separator. No rows give an empty string, whether the field or the whole section is
        // missing, so a test that cares about the section must query Sections itself.
        gdm->OpenRead("select FieldValue, SectionFields.OrderNo from SectionFields, Sections "
                      "where SectionFields.SectionId=Sections.Id and Sections.ContactId=1 and Sections.Name=? "
                      "and FieldName=? order by SectionFields.OrderNo",
                      {section, field});
        QStringList values;
        for (; !gdm->QryRead->Eof(); gdm->QryRead->Next())
            values << gdm->QryRead->Fields(0).AsString() + u'@' + gdm->QryRead->Fields(1).AsString();
        return values.join(u'|');
    }
};

TEST_F(CursorTest, LoadingTable) {
    struct Case {
        const char* name;
        std::function<qint64(TGDm&)> load;
        qint64 result;
        QStringList ids;
        int index;  // CursorIndex afterwards: loads keep it, single contacts set 0
    };
    // An id and a position that no successful load would produce. A case that expects this list
    // and position 5 afterwards proves that the call left the cursor untouched, as locating id 999
    // must.
    const QStringList before{"77"};
    const Case cases[] = {
        {"persons by upper-case name", [](TGDm& d) { return d.Cursor().GetPeopleCount(); }, 4, {"2", "4", "1", "3"}, 5},
        {"companies", [](TGDm& d) { return d.Cursor().GetCompaniesCount(); }, 2, {"5", "6"}, 5},
        // A count reads the ids when the cursor is used: what comes between
        // and changes nothing keeps them, what loads the cursor replaces them.
        {"a count, then a name that is not there",
         [](TGDm& d) {
             d.Cursor().GetPeopleCount();
             return d.Cursor().FindName("Nobody");
         },
         -1, {"2", "4", "1", "3"}, 5},
        {"a count, then other ids",
         [](TGDm& d) {
             const int n = d.Cursor().GetCompaniesCount();
             d.Cursor().SetCursorIds({"6"});
             return n;
         },
         2, {"6"}, 5},
        {"by name, both kinds", [](TGDm& d) { return d.Cursor().FindContactsByName("e"); }, 4, {"5", "2", "6", "4"}, 5},
        {"by e-mail, once per value", [](TGDm& d) { return d.Cursor().FindContactsByEmail("ACME"); }, 2, {"1", "1"}, 5},
        {"by phone digits", [](TGDm& d) { return d.Cursor().FindContactsByPhone("555"); }, 3, {"5", "2", "1"}, 5},
        {"by field action", [](TGDm& d) { return d.Cursor().FindContactsByFieldAction("map", "road"); }, 1, {"5"}, 5},
        {"by field type, distinct", [](TGDm& d) { return d.Cursor().FindContactsByFieldType("email", "example"); }, 3,
         {"2", "4", "1"}, 5},
        {"by bare field name", [](TGDm& d) { return d.Cursor().FindContactsByField("Email", "acme"); }, 1, {"1"}, 5},
        {"by field path", [](TGDm& d) { return d.Cursor().FindContactsByField("Work\\Email", "acme"); }, 1, {"1"}, 5},
        {"by path of another section", [](TGDm& d) { return d.Cursor().FindContactsByField("Home\\Email", "acme"); }, 0, {}, 5},
        {"locate", [](TGDm& d) { return d.Cursor().LocateContactById(3) ? 1 : 0; }, 1, {"3"}, 0},
        {"locate a missing id", [](TGDm& d) { return d.Cursor().LocateContactById(999) ? 1 : 0; }, 0, before, 5},
        {"person by name", [](TGDm& d) { return d.Cursor().FindName("Ann Lee"); }, 2, {"2"}, 0},
        {"a company's name outside company mode", [](TGDm& d) { return d.Cursor().FindName("Acme Ltd"); }, -1, before, 5},
        {"company by name",
         [](TGDm& d) {
             // FindName looks only for the kind of contact the mode selects: the same name gives
             // -1 in the case before this one and 5 here.
             d.Cursor().SetCompanyMode(true);
             return d.Cursor().FindName("Acme Ltd");
         },
         5, {"5"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one data module, so the mode, the ids and the position are put back
        // before each; otherwise a case that switches the mode or replaces the ids would decide
        // the outcome of the next.
        gdm->Cursor().SetCompanyMode(false);
        gdm->Cursor().SetCursorIds(before);
        // Position 5 is accepted although the list holds one id. LocatePeople does not check the
        // range; that happens when a contact is read or written.
        gdm->Cursor().LocatePeople(5);
        EXPECT_EQ(c.load(*gdm), c.result);
        // Order and duplicates count here. The e-mail search for ACME lists contact 1 twice, once
        // for each matching value, while the search by field type lists each contact once.
        EXPECT_EQ(gdm->Cursor().CursorIds(), c.ids);
        EXPECT_EQ(gdm->Cursor().CursorIndex(), c.index);
    }
}

TEST_F(CursorTest, ReadsTheCursorContact) {
    // Loads the ids 2, 4, 1, 3 in name order, so position 0 below is Ann Lee (id 2) and position 2
    // is John Smith (id 1).
    gdm->Cursor().GetPeopleCount();
    gdm->Cursor().LocatePeople(0);
    EXPECT_EQ(gdm->Cursor().GetName(), "Ann Lee");
    gdm->Cursor().LocatePeople(2);
    EXPECT_EQ(gdm->Cursor().GetName(), "John Smith");
    EXPECT_EQ(gdm->Cursor().GetTitle(), "Dr.");
    EXPECT_EQ(gdm->Cursor().GetNotes(), "Met at the fair.\nSecond line.");
    TNameParts parts;
    EXPECT_TRUE(gdm->Cursor().GetNameParts(parts));
    EXPECT_EQ(parts, (TNameParts{"Smith", "", "John"}));

    // A contact deleted meanwhile reads as empty and changes touch no row.
    gdm->Cursor().SetCursorIds({"999"});
    gdm->Cursor().LocatePeople(0);
    EXPECT_EQ(gdm->Cursor().GetName(), "");
    EXPECT_FALSE(gdm->Cursor().GetNameParts(parts));
    // A false result leaves the caller's structure as it was, so it still holds the parts read for
    // John.
    EXPECT_EQ(parts.Surname, "Smith");
    gdm->Cursor().SetTitle("Sir");
    EXPECT_EQ(Count("select * from People where Title='Sir'"), 0);

    // A position outside the ids, or an id that is not a number, is refused.
    gdm->Cursor().LocatePeople(1);
    // With one id in the list, only position 0 is valid. The call to LocatePeople passes, and the
    // exception comes from the access that needs the id.
    EXPECT_THROW(gdm->Cursor().GetName(), EAppError);
    gdm->Cursor().LocatePeople(-1);
    EXPECT_THROW(gdm->Cursor().SetNotes("x"), EAppError);
    // Placed in a where clause as text, this id would match every row. The exceptions and the two
    // zero counts below show that it is refused before anything is written.
    gdm->Cursor().SetCursorIds({"1 or 1=1"});
    gdm->Cursor().LocatePeople(0);
    EXPECT_THROW(gdm->Cursor().SetTitle("Sir"), EAppError);
    EXPECT_THROW(gdm->Cursor().SetField("Home\\Phone", "1"), EAppError);
    EXPECT_EQ(Count("select * from People where Title='Sir'"), 0);
    EXPECT_EQ(Count("select * from SectionFields where FieldValue='1'"), 0);
}

TEST_F(CursorTest, SetTitleAndNotes) {
    Locate(Ann);
    gdm->Cursor().SetTitle("Prof.");
    // Line ends and non-ASCII letters must come back exactly as given, with \r\n not reduced to
    // \n.
    gdm->Cursor().SetNotes("Ünïcode\r\nnotes");
    EXPECT_EQ(gdm->Cursor().GetTitle(), "Prof.");
    EXPECT_EQ(gdm->Cursor().GetNotes(), "Ünïcode\r\nnotes");
    // One row, not more: the update is limited to the contact at the cursor.
    EXPECT_EQ(Count("select * from People where Title='Prof.'"), 1);
}

TEST_F(CursorTest, GetField) {
    Locate(John);
    // A missing section or field reads as an empty string and raises nothing, so a caller cannot
    // tell it from a field that is stored empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Email", "john@example.com"},          // a bare name: first section, then first field
        {"Work\\Email", "j.smith@acme.example"},  // first field of the name in that section
        {"Holiday\\Email", ""},
        {"Fax", ""},
        {"Home\\Phone", "+1 (555) 010-2030"},
    };
    for (const auto& [path, value] : cases) EXPECT_EQ(gdm->Cursor().GetField(path), value) << path;
    EXPECT_EQ(gdm->Cursor().GetSectionFieldValue("Work", "Email"), "j.smith@acme.example");
    EXPECT_EQ(gdm->Cursor().GetSectionFieldValue("Home", "Fax"), "");
}

TEST_F(CursorTest, SetFieldTable) {
    struct Case {
        const char* path;
        const char* value;
        const char* section;
        const char* field;
        const char* expected;  // the section's values of the field name, with order numbers
    };
    // A value replaces the first field of that name or, if there is none, adds one; an empty value
    // deletes the first one and does nothing if there is none. A field added to Work gets order
    // number 3, while the first field of a newly made section gets 0.
    const Case cases[] = {
        {"Home\\Phone", "123", "Home", "Phone", "123@1"},
        {"Work\\Email", "", "Work", "Email", "jsmith@acme.example@2"},  // only the first goes
        {"Work\\Fax", "", "Work", "Fax", ""},
        {"Work\\Fax", "77", "Work", "Fax", "77@3"},
        {"Holiday\\Fax", "1", "Holiday", "Fax", "1@0"},
        {"Holiday\\Fax", "", "Holiday", "Fax", ""},
        {"Email", "x@example.com", "Home", "Email", "x@example.com@2"},  // a bare name: the first in section order
        {"Email", "", "Home", "Email", ""},
        {"Fax", "", "Home", "Fax", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " = " << c.value);
        // Sets the fixture up anew so that a case does not build on the writes of the one before.
        // Holiday\Fax, for instance, is first created and then, in the next case, cleared where it
        // does not exist. John has to be located again after that.
        TearDown();
        SetUp();
        Locate(John);
        gdm->Cursor().SetField(c.path, c.value);
        EXPECT_EQ(JohnsValues(c.section, c.field), c.expected);
    }
    EXPECT_EQ(Count("select * from Sections where ContactId=1 and Name='Holiday'"), 0);
    gdm->Cursor().SetField("Holiday\\Fax", "1");
    // The new section is numbered 3 among John's sections.
    EXPECT_EQ(Count("select * from Sections where ContactId=1 and Name='Holiday' and OrderNo=3"), 1);

    // A bare name that the contact does not have cannot say where to go.
    const int fields = Count("select * from SectionFields");
    // Only a real value is refused here; the table above clears the equally unknown bare name Fax
    // without an exception.
    EXPECT_THROW(gdm->Cursor().SetField("Pager", "1"), EAppError);
    EXPECT_EQ(Count("select * from SectionFields"), fields);
}

TEST_F(CursorTest, SetFieldLeavesNoSectionWhenItsFieldFails) {
    // Longer than the field value column takes, so the database rejects the field after its new
    // section has been called for. The section must then be undone as well.
    const QString tooLong(800, u'x');
    // SetField must clean up after itself both on its own and inside a transaction that the caller
    // began.
    for (const bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction);
        Locate(John);
        if (callersTransaction) gdm->StartTransaction();
        gdm->ExecSql("update People set Title='Prof.' where Id=2");
        EXPECT_THROW(gdm->Cursor().SetField("Holiday\\Fax", tooLong), EDatabaseError);
        if (callersTransaction) {
            // SetField may undo its own work but must not end a transaction it did not start.
            // ASSERT is used because the Commit below needs that transaction to be open.
            ASSERT_TRUE(gdm->InTransaction());
            gdm->Commit();
        }
        EXPECT_EQ(Count("select * from Sections where Name='Holiday'"), 0);
        EXPECT_EQ(Count("select * from People where Id=2 and Title='Prof.'"), 1);
    }
}

TEST_F(CursorTest, CreateContact) {
    // Blanks after the comma are allowed in the id list.
    gdm->Cursor().SetNewContactCategoryIds("1, 3");
    const qint64 id = gdm->Cursor().CreateContact("Mary Jane Watson");
    // Success returns the new id; refusals are negative, as with -2 and -3 further down.
    ASSERT_GT(id, 100);
    EXPECT_EQ(gdm->Cursor().CursorIds(), QStringList{QString::number(id)});
    EXPECT_EQ(gdm->Cursor().CursorIndex(), 0);
    // The last word becomes the surname, the first the given name and the middle one the middle
    // name. The initial is M, from the start of the full name, not W from the surname.
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=0 and Surname='Watson' and MidName='Jane' and "
                    "GivenName='Mary' and Initial='M'",
                    {id}),
              1);
    EXPECT_EQ(Count("select * from PeopleCategory where ContactId=? and CategoryId in (1, 3)", {id}), 2);

    gdm->Cursor().SetCompanyMode(true);
    // An empty list means no categories and does not stop the contact from being created.
    gdm->Cursor().SetNewContactCategoryIds(QString());
    const qint64 company = gdm->Cursor().CreateContact("Gamma Inc");
    EXPECT_EQ(Count("select * from People where Id=? and IsCompany=1 and Initial='G'", {company}), 1);

    // A duplicate name, or a category id that is not a number: nothing is written.
    gdm->Cursor().SetCompanyMode(false);
    const int people = Count("select * from People");
    const int links = Count("select * from PeopleCategory");
    gdm->Cursor().SetNewContactCategoryIds("1,3");
    // A known list, so that the last check can show that refused creations do not move the cursor.
    gdm->Cursor().SetCursorIds({"5"});
    EXPECT_EQ(gdm->Cursor().CreateContact("John Smith"), -2);
    // The first id is valid and the second is not, so a version that linked categories one by one
    // without undoing them would leave a person or a link behind.
    gdm->Cursor().SetNewContactCategoryIds("1,x");
    EXPECT_EQ(gdm->Cursor().CreateContact("Peter Pan"), -3);
    EXPECT_EQ(Count("select * from People"), people);
    EXPECT_EQ(Count("select * from PeopleCategory"), links);
    EXPECT_EQ(gdm->Cursor().CursorIds(), QStringList{"5"});
}

TEST_F(CursorTest, CreateContactInsideTheCallersTransaction) {
    gdm->StartTransaction();
    gdm->ExecSql("update People set Title='Prof.' where Id=2");
    gdm->Cursor().SetNewContactCategoryIds("1");
    // The duplicate is reported by the return value alone; the caller's transaction stays open and
    // its earlier update can still be committed.
    EXPECT_EQ(gdm->Cursor().CreateContact("John Smith"), -2);
    ASSERT_TRUE(gdm->InTransaction());
    gdm->Commit();
    EXPECT_EQ(Count("select * from People where Id=2 and Title='Prof.'"), 1);
    // The four persons and two companies of the fixture, with nothing added.
    EXPECT_EQ(Count("select * from People"), 6);
}

TEST_F(CursorTest, NameLists) {
    // The lists arrive as one text in which every line, the last included, ends with \r\n. Sorting
    // keeps the tests independent of the order in which names are returned.
    const auto lines = [](const QString& text) {
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n"));
        QStringList list = text.split("\r\n", Qt::SkipEmptyParts);
        list.sort();
        return list;
    };
    EXPECT_EQ(lines(gdm->Cursor().GetExistingFields()),
              QStringList({"Birthday", "City", "Country", "Email", "Phone", "Street", "Zip"}));
    EXPECT_EQ(lines(gdm->Cursor().GetPredefinedFields()),
              QStringList({"Birthday", "City", "Country", "Email", "Phone", "Photo", "Street", "Zip"}));
    EXPECT_EQ(lines(gdm->Cursor().GetPredefinedSectionNames()), QStringList({"Home", "Work"}));
    EXPECT_EQ(gdm->Cursor().GetExistingSectionNames(), "Nothing in GetExistingSectionNames");
}

} // namespace
