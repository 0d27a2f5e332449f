// The legacy data module on a real book of the legacy layout: names,
// deletions with their logs, the synchronisation's field setter, renames,
// lists and searches under the region filter, the automation cursor,
// categories and the round trip of awkward texts.

#include "LegacyTestBook.h"

#include "ContactLookups.h"

#include "base/NameInitial.h"

#include <QSet>

#include <functional>

namespace {

using legacy::TLegacyId;

// Drives the legacy data module through its public calls and checks the tables behind them with
// Count, Fields and OpenRead. Test contacts come from AddPerson and AddCompany, their sections and
// fields mostly from plain inserts, so that a test controls order numbers and dates itself. Much
// of the module works on state kept in dm: the cursor of found contacts, CompanyMode, the level
// mask, the surname listing and the cached lists. A test therefore sets these before the call that
// depends on them. The later fixtures build on this one and add a small book or the shared
// interfaces.
class LegacyDataModuleTest : public LegacyBookTest {
protected:
    // The section row is made on first use and takes the order number of that first field; later
    // fields leave it as it is. Plain inserts are used so that the order numbers are the test's
    // own and not those SetField or SyncSetField would work out.
    void AddField(TLegacyId id, const QString& section, const QString& field, const QString& value, int order) {
        if (Count("select count(*) from Sections where PeopleId=? and Name=?", {id, section}) == 0)
            dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, ?, ?)", {id, section, order});
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, ?, ?, ?, ?)",
                    {id, section, field, value, order});
    }
    // Registers a field name with its type and action and an empty pattern. Searches by type or
    // action and the mailing fields go by these entries, not by the field names alone.
    void AddRule(const QString& field, const QString& type, const QString& action) {
        dm->InsertPredefinedField(field, type, action, QString(), false);
    }
    // The field rows of a contact as "section/field=value@order", in order.
    QStringList Fields(TLegacyId id) {
        // Rows come by section name and then OrderNo, so fields of one section need different
        // order numbers for a predictable list. The four-argument arg below fills all places in
        // one pass, so a value that itself holds "%1" is not filled in again.
        const auto q = dm->OpenQuery("select SectionName, FieldName, FieldValue, OrderNo from SectionFields where "
                                     "PeopleId=? order by SectionName, OrderNo",
                                     {id});
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringLiteral("%1/%2=%3@%4").arg(q->Fields(0).AsString(), q->Fields(1).AsString(),
                                                     q->Fields(2).AsString(), q->Fields(3).AsString());
        return rows;
    }
    // Makes the contact's fields look stored long ago.
    void AgeFields(TLegacyId id) {
        // The update trigger is off while the old date is written, so it cannot interfere with
        // DateModified, and on again afterwards so that the module's own writes run under the
        // usual conditions. SyncSetField decides by this date whether a stored value may be
        // replaced.
        dm->ExecScript("alter trigger SectionFields_BU inactive");
        dm->ExecSql("update SectionFields set DateModified = '2000-01-01 00:00:00' where PeopleId = ?", {id});
        dm->ExecScript("alter trigger SectionFields_BU active");
    }
};

// ---- Names

TEST_F(LegacyDataModuleTest, NameSplitTable) {
    // The expected columns stand as surname, middle, given. The last word is the surname and the
    // first the given name; a single word fills both. A comma or a dot only separates words:
    // "Smith, John" gives surname John, and "J.R.  Ewing" has R as its middle name. In the last
    // row ten characters of three UTF-8 bytes each make up the 30 bytes, and an eleventh would
    // make 33.
    struct Case { const char* name; bool split; const char* surname; const char* mid; const char* given; };
    const Case cases[] = {
        {"John Smith", true, "Smith", "", "John"},
        {"John Q Smith", true, "Smith", "Q", "John"},
        {"Smith", true, "Smith", "", "Smith"},
        {"Smith, John", true, "John", "", "Smith"},
        {"  J.R.  Ewing ", true, "Ewing", "R", "J"},
        // No cut at brackets in the legacy edition.
        {"Ann (Work) Lee", true, "Lee", "(Work)", "Ann"},
        // Four words or more set nothing.
        {"Anna Maria de la Cruz", false, "", "", ""},
        {"Jean Paul de Sartre", false, "", "", ""},
        {"Zoë Brown", true, "Brown", "", "Zoë"},
        // East Asian names: one character, or two listed ones, are the surname.
        {"王小明", true, "王", "", "小明"},
        {"欧阳修", true, "欧阳", "", "修"},
        {"司马 相如", true, "司马", "", "相如"},
        // A name outside the BMP: the whole first character is the surname.
        {"𠀋𠀌𠀍", true, "𠀋", "", "𠀌𠀍"},
        // The given name is cut to 30 bytes between characters.
        {"王一二三四五六七八九十壹贰叁", true, "王", "", "一二三四五六七八九十"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = dm->SplitName(QString::fromUtf8(c.name));
        ASSERT_EQ(parts.has_value(), c.split);
        // A name that is not split has no parts to compare, so the empty strings in those rows are
        // placeholders.
        if (!parts) continue;
        EXPECT_EQ(parts->Surname, QString::fromUtf8(c.surname));
        EXPECT_EQ(parts->MidName, QString::fromUtf8(c.mid));
        EXPECT_EQ(parts->GivenName, QString::fromUtf8(c.given));
    }
}

TEST_F(LegacyDataModuleTest, CreateContactSplitsTheNameAndKeepsTheWholeFirstCharacterAsInitial) {
    // The initial comes from the full name, or from the surname when the list goes by surname:
    // "ann lee" gives L. A plain j becomes J, while é stays as typed. A character outside the BMP
    // takes two QChars and both must be kept. The five-word name has no surname but still gets its
    // A.
    struct Case { const char* name; bool listBySurname; const char* initial; const char* surname; };
    const Case cases[] = {
        {"john smith", false, "J", "smith"},
        {"ann lee", true, "L", "lee"},
        {"élodie roux", false, "é", "roux"},
        {"𠀋𠀌", false, "𠀋", "𠀋"},
        {"Anna Maria de la Cruz", false, "A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the contact is made, because the initial is worked out and stored at
        // creation.
        dm->SetListBySurname(c.listBySurname);
        const TLegacyId id = AddPerson(QString::fromUtf8(c.name));
        dm->OpenRead("select Initial, Surname from people where Id=?", {id});
        EXPECT_EQ(dm->QryRead->Fields(0).AsString(), QString::fromUtf8(c.initial));
        EXPECT_EQ(dm->QryRead->Fields(1).AsString(), QString::fromUtf8(c.surname));
    }
}

// ---- Writes

// The legacy layout stores names as the current one does: the editor's
// writes, the bus's CreateContact and a synchronised name put them on one
// line without blank ends; values and notes keep their lines.
TEST_F(LegacyDataModuleTest, NamesAreStoredOnOneLine) {
    IContactData& data = dm->ContactData();
    // The arguments run full name, surname, given name, middle name. The tabs and the line feed
    // inside the full name become single blanks and the outer ones go, which gives "Tab Name Line"
    // with the initial T, while the line feed in the notes stays.
    const TContactId person = data.InsertPerson("\tTab\tName\nLine ", "Line\r\n", "\tTab", "Name", "\t", "", "a\nb");
    const TLegacyId id = TLegacyId(person.Value);
    // All columns are tested in one where clause, so a single wrong one makes the count 0.
    EXPECT_EQ(Count("select count(*) from People where Id=? and FullName='Tab Name Line' and Surname='Line' and "
                    "GivenName='Tab' and MidName='Name' and Initial='T' and Notes='a' || ascii_char(10) || 'b'",
                    {id}),
              1);
    data.InsertSection("Ho\tme", "", 0, person);
    // Fields hang on their section by contact id and section name in this layout, so the section
    // is given by its stored name "Ho me" and not by the text passed to InsertSection.
    data.InsertField(TStoredSection{person, TSectionId(0), "Ho me", 0}, "Ph\none", "1\n2", 0);
    EXPECT_EQ(Fields(id), QStringList{"Ho me/Ph one=1\n2@0"});
    EXPECT_EQ(Count("select count(*) from Sections where PeopleId=? and Name='Ho me'", {id}), 1);
    // CR and LF together become one blank, not two.
    data.UpdatePerson(person, "Anna\r\nLeeds", "Leeds", "Anna", "", "", "", "\r");
    EXPECT_EQ(Count("select count(*) from People where Id=? and FullName='Anna Leeds' and Initial='A'", {id}), 1);

    dm->CompanyMode = false;
    // Code 0 means created, and the new contact is then the cursor's entry. The assertion keeps
    // the next line from reading an id that belongs to something else.
    ASSERT_EQ(dm->CreateContact(" Eve\tStone\n"), 0);
    const TLegacyId eve = dm->CursorIds().value(0);
    EXPECT_EQ(Count("select count(*) from People where Id=? and FullName='Eve Stone' and GivenName='Eve' and "
                    "Surname='Stone' and Initial='E'",
                    {eve}),
              1);
    EXPECT_EQ(dm->CreateContact("Eve Stone\t"), 1) << "the stored name is taken";
    ASSERT_EQ(dm->FindName("Eve Stone"), eve);
    // The text before the backslash is the section and the text after it the field. SetField
    // writes to the contact at the cursor, which FindName has just set to Eve. Both names are put
    // on one line, the value keeps its line feed, and the first field of a new section gets order
    // 0.
    dm->SetField("Wo\trk\\Fa\nx", "3\n4");
    EXPECT_EQ(Fields(eve), QStringList{"Wo rk/Fa x=3\n4@0"});
    // Unlike CreateContact, this returns the new id itself and not a result code.
    const TLegacyId synced = dm->CreateContactForSync("\nMax\r\nMuster", false);
    EXPECT_EQ(dm->GetContactName(synced), "Max Muster");
}

TEST_F(LegacyDataModuleTest, DeleteContactWithTheLogOnAndOff) {
    // The company outlives its pass, so the second pass uses other names.
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log);
        dm->ClearDeletionLogs();
        const TLegacyId john = AddPerson(log ? "John Logged" : "John Plain");
        const TLegacyId acme = AddCompany(log ? "Acme Logged" : "Acme Plain");
        AddField(john, "Home", "Phone", "555", 0);
        // One link in each direction, so the deletion has to clear John both as Main and as
        // SubEntry.
        dm->AddRelationship(john, acme, "Employer");
        dm->AddRelationship(acme, john, "Staff");
        const TLegacyId cat = dm->FindOrAddCategoryPath("Friends/", false);
        dm->AddContactsToCategory(cat, {QString::number(john)});
        // An older log entry for one of John's fields, there before he is deleted. The two log
        // settings treat it differently.
        dm->ExecSql("insert into FieldDeletionLog values (?, 'Home', 'Fax', current_timestamp)", {john});
        dm->SetEnableSyncLog(log);
        EXPECT_TRUE(dm->DeleteContact(john));
        for (const char* sql : {"select count(*) from people where Id=?", "select count(*) from Sections where PeopleId=?",
                                "select count(*) from SectionFields where PeopleId=?",
                                "select count(*) from PeopleCategory where PeopleId=?",
                                "select count(*) from PeopleCompany where Main=? or SubEntry=?"}) {
            SCOPED_TRACE(sql);
            // The statement on links has two question marks and needs the id twice; the others
            // have one.
            EXPECT_EQ(Count(QString::fromLatin1(sql), QString(sql).count('?') == 2 ? SqlParams{john, john} : SqlParams{john}), 0);
        }
        // With the log on, the contact gets one DeletionLog row and his earlier field entries go,
        // since the deletion of the whole contact covers them. With it off, neither log is
        // touched.
        EXPECT_EQ(Count("select count(*) from DeletionLog where PeopleID=?", {john}), log ? 1 : 0);
        EXPECT_EQ(Count("select count(*) from FieldDeletionLog where PeopleID=?", {john}), log ? 0 : 1);
        EXPECT_EQ(Count("select count(*) from people where Id=?", {acme}), 1);
    }
}

TEST_F(LegacyDataModuleTest, RelationshipsAndKindConversions) {
    const TLegacyId john = AddPerson("John Smith");
    const TLegacyId acme = AddCompany("Acme Ltd");
    // The relation "-1" and a link from a contact to itself are both dropped without an error, so
    // the table is still empty.
    dm->AddRelationship(john, acme, "-1");
    dm->AddRelationship(john, john, "Self");
    EXPECT_EQ(Count("select count(*) from PeopleCompany"), 0);
    dm->AddRelationship(john, acme, "Employer");
    // Inserted directly to get a link whose Relat is null.
    dm->ExecSql("insert into PeopleCompany (Main, SubEntry) values (?, ?)", {john, acme});
    dm->AddRelationship(acme, john, "Staff");
    // The named relationship and the unnamed one of the pair go together.
    dm->DeleteRelationship(john, acme, "Employer");
    EXPECT_EQ(Count("select count(*) from PeopleCompany where Main=?", {john}), 0);
    // A company made a person loses the links that point to it, keeps its own.
    dm->AddRelationship(john, acme, "Employer");
    // The name is split on the way: "Acme Ltd" gives given name Acme and surname Ltd. John's new
    // link to Acme goes, because Acme is its SubEntry.
    dm->ConvertToPerson(acme);
    dm->OpenRead("select IsCompany, Surname, GivenName from people where Id=?", {acme});
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 0);
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "Ltd");
    EXPECT_EQ(dm->QryRead->Fields(2).AsString(), "Acme");
    EXPECT_EQ(Count("select count(*) from PeopleCompany where SubEntry=?", {acme}), 0);
    EXPECT_EQ(Count("select count(*) from PeopleCompany where Main=?", {acme}), 1);
    // The way back empties the surname and takes the initial from the full name.
    dm->ConvertToCompany(acme);
    dm->OpenRead("select IsCompany, Surname, Initial from people where Id=?", {acme});
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 1);
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "");
    EXPECT_EQ(dm->QryRead->Fields(2).AsString(), "A");
}

TEST_F(LegacyDataModuleTest, SyncSetFieldBranches) {
    // The steps run in turn on one contact, so each "after" list builds on the step before. With
    // age set, all the contact's fields are dated back to 2000 first, and that is what lets step
    // three overwrite value 1 with 3 where step two had to add a second Phone. Step four finds the
    // 2 already stored in the other Phone row and leaves both alone.
    struct Step { const char* what; bool age; const char* section; const char* field; const char* value; QStringList after; };
    const TLegacyId id = AddPerson("Sync Person");
    const Step steps[] = {
        {"no sections: a section at max+220 with the field at 0", false, "Home", "Phone", "1",
         {"Home/Phone=1@0"}},
        {"a field stored just now is kept: the value is added", false, "Home", "Phone", "2",
         {"Home/Phone=1@0", "Home/Phone=2@1"}},
        {"an old field gets the value", true, "Home", "Phone", "3", {"Home/Phone=3@0", "Home/Phone=2@1"}},
        {"a value already there changes nothing", true, "Home", "Phone", "2", {"Home/Phone=3@0", "Home/Phone=2@1"}},
        {"a new field name in the section goes last", false, "Home", "Email", "a@b", {"Home/Phone=3@0", "Home/Phone=2@1", "Home/Email=a@b@2"}},
        {"an empty value deletes every field of the name", true, "Home", "Phone", "", {"Home/Email=a@b@2"}},
        {"an empty value for a missing field does nothing", true, "Home", "Fax", "", {"Home/Email=a@b@2"}},
        {"an empty value for a missing section does nothing", false, "Work", "Phone", "", {"Home/Email=a@b@2"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Ageing comes right before the call, because a value written by the previous step counts
        // as fresh.
        if (s.age) AgeFields(id);
        dm->SyncSetField(id, s.section, s.field, s.value);
        EXPECT_EQ(Fields(id), s.after);
    }
    dm->OpenRead("select OrderNo from Sections where PeopleId=? and Name='Home'", {id});
    // The contact had no section, so the highest order number counted as 0 and 0 + 220 was stored.
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 220);
    // A further section follows 220 after the highest.
    dm->SyncSetField(id, "Work", "Phone", "9");
    dm->OpenRead("select OrderNo from Sections where PeopleId=? and Name='Work'", {id});
    // Home is at 220, so Work goes to 220 + 220 = 440.
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 440);
}

TEST_F(LegacyDataModuleTest, RenamesReachMoreThanOneBatchOfIds) {
    // 1,600 contacts with a section "Home" holding a field "Tel".
    dm->ExecSql("execute block as declare i integer = 0; declare id integer; begin while (i < 1600) do begin "
                "id = gen_id(G_peopleIdGen1, 1); "
                "insert into people (FullName, Id, IsCompany) values ('P ' || :i, :id, 0); "
                "insert into Sections (PeopleId, Name, OrderNo) values (:id, 'Home', 0); "
                "insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                "values (:id, 'Home', 'Tel', '1', 0); i = i + 1; end end");
    QStringList ids;
    // One record is left out of the list, so 1,599 ids remain. The contact left out shows that a
    // rename keeps to the ids it is given.
    const auto all = dm->OpenQuery("select Id from people order by Id");
    for (all->First(); !all->Eof(); all->Next())
        if (all->RecNo() != 8) ids << all->Fields(0).AsString();
    ASSERT_EQ(ids.size(), 1599);
    // The section name is stored in Sections and again in each SectionFields row. Both must change
    // together, or the fields would lose their section.
    dm->RenameSection("Home", "Private", ids);
    EXPECT_EQ(Count("select count(*) from Sections where Name='Private'"), 1599);
    EXPECT_EQ(Count("select count(*) from SectionFields where SectionName='Private'"), 1599);
    EXPECT_EQ(Count("select count(*) from Sections where Name='Home'"), 1);
    dm->RenameFieldInSections("Private", "Tel", "Phone", ids);
    EXPECT_EQ(Count("select count(*) from SectionFields where FieldName='Phone' and SectionName='Private'"), 1599);
    // An empty list runs nothing; a list with a bad id changes nothing.
    dm->RenameSection("Private", "X", QStringList{});
    // The bad id stands last, behind more than one batch of good ones. That no section is called X
    // shows that no earlier batch stayed renamed.
    EXPECT_THROW(dm->RenameSection("Private", "X", ids + QStringList{"abc"}), EAppError);
    EXPECT_EQ(Count("select count(*) from Sections where Name='X'"), 0);
}

TEST_F(LegacyDataModuleTest, RenameFailureRollsBackAndPassesOn) {
    const TLegacyId id = AddPerson("Long Names");
    AddField(id, "Home", "Tel", "1", 0);
    // The new name does not fit the column: nothing is renamed, the error reaches the caller.
    EXPECT_THROW(dm->RenameSection("Home", QString(200, 'x'), {QString::number(id)}), EDatabaseError);
    EXPECT_EQ(Count("select count(*) from Sections where Name='Home'"), 1);
    // The rename has ended its own transaction after the error, so the caller can go on working
    // with the module.
    EXPECT_FALSE(dm->InTransaction());
}

TEST_F(LegacyDataModuleTest, ContactTextListsSectionsAndEmptyOnes) {
    const TLegacyId id = AddPerson("John Q Smith");
    dm->ExecSql("update people set Title='Dr', Notes='n' where Id=?", {id});
    dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo, SectionMemo) values (?, 'Home', 0, 'ring')", {id});
    dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) values (?, 'Home', 'Phone', '5', 0)", {id});
    dm->ExecSql("insert into Sections (PeopleId, Name, OrderNo) values (?, 'Empty', 1)", {id});
    // The contact's own data come first as "label: value", then each section in OrderNo order as a
    // bare heading with indented lines. The memo appears as "Notes" before the fields. A section
    // without fields still yields one line, with an empty name and an empty value, which is the "
    // : " at the end.
    EXPECT_EQ(dm->GetContactText(id),
              (QStringList{"Name: John Q Smith", "Surname: Smith", "Mid name: Q", "Given name: John", "Title: Dr",
                           "Notes: n", "Home", "  Notes: ring", "  Phone: 5", "Empty", "  : "}));
}

// ---- Lists and searches under the region filter

class LegacyListsTest : public LegacyDataModuleTest {
protected:
    // John and Hidden have the same fields apart from the e-mail address, and both are in Friends.
    // Ann has neither fields nor a category, and Acme is the one company. A result of 1 or 2 thus
    // tells whether the region filter was applied.
    void SetUp() override {
        LegacyDataModuleTest::SetUp();
        AddRule("Email", "email", "email");
        AddRule("Phone", "phone", "phone");
        AddRule("Birthday", "bday", "");
        john = AddPerson("John Smith");
        ann = AddPerson("Ann Lee");
        hidden = AddPerson("Hidden Person");
        acme = AddCompany("Acme Ltd");
        // Hidden is in region bit 2 alone: mask 1 leaves the contact out, masks 2 and 3 show it.
        // The others keep the value they were created with and show under mask 1.
        dm->ExecSql("update people set LevelBit = 2 where Id = ?", {hidden});
        for (TLegacyId id : {john, hidden}) {
            AddField(id, "Home", "Email", id == john ? "john@example.org" : "hidden@example.org", 0);
            AddField(id, "Home", "Phone", "+1 (555) 010-2030", 1);
            AddField(id, "Home", "Birthday", "1980-06-15", 2);
        }
        friends = dm->FindOrAddCategoryPath("Friends/", false);
        dm->AddContactsToCategory(friends, {QString::number(john), QString::number(hidden)});
    }
    // Takes over the query and runs it through FillContactList, which builds the display names.
    // isCompany must match the kind the query selects, because companies keep their plain name
    // even when persons are listed by surname.
    QStringList Names(std::unique_ptr<TReadQuery> q, bool isCompany = false) {
        legacy::TContactList list;
        dm->FillContactList(list, std::move(q), isCompany);
        return list.Names;
    }
    TLegacyId john = 0, ann = 0, hidden = 0, acme = 0, friends = 0;
};

TEST_F(LegacyListsTest, ListsShowOnlyTheMasksRegions) {
    // The query is held as a function, because it has to be built again after each change of the
    // mask.
    struct Case { const char* what; std::function<std::unique_ptr<TReadQuery>()> query; QStringList mask1; QStringList mask2; };
    const Case cases[] = {
        {"all", [&] { return dm->QueryContactsInCategory(0, false); }, {"Ann Lee", "John Smith"}, {"Hidden Person"}},
        {"all by -1", [&] { return dm->QueryContactsInCategory(-1, false); }, {"Ann Lee", "John Smith"}, {"Hidden Person"}},
        {"category", [&] { return dm->QueryContactsInCategory(friends, false); }, {"John Smith"}, {"Hidden Person"}},
        {"categories", [&] { return dm->QueryContactsInCategories({QString::number(friends)}, false); }, {"John Smith"}, {"Hidden Person"}},
        {"initial", [&] { return dm->QueryContactsByInitial("H", false); }, {}, {"Hidden Person"}},
        {"uncategorised", [&] { return dm->QueryUncategorizedContacts(false); }, {"Ann Lee"}, {}},
        {"companies", [&] { return dm->QueryContactsInCategory(0, true); }, {"Acme Ltd"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dm->SetLevelMask(1);
        EXPECT_EQ(Names(c.query()), c.mask1);
        dm->SetLevelMask(2);
        EXPECT_EQ(Names(c.query()), c.mask2);
    }
    dm->SetLevelMask(1);
    QStringList initials;
    dm->GetInitials(initials, false);
    // The list starts with an empty entry. H is absent because mask 1 hides the one person whose
    // name begins with it.
    EXPECT_EQ(initials, (QStringList{"", "A", "J"}));
    // This query takes its regions as an argument: 3 brings in Hidden although the module's mask
    // is still 1.
    EXPECT_EQ(Names(dm->QueryContactsInRegions(3, false)), (QStringList{"Ann Lee", "Hidden Person", "John Smith"}));
    // By surname: surname, a comma and the given name; a person without surname too.
    dm->ExecSql("update people set Surname='' where Id=?", {ann});
    dm->SetListBySurname(true);
    // Without a surname the name starts with the comma and sorts first. The companies below are
    // not turned round.
    EXPECT_EQ(Names(dm->QueryContactsInRegions(3, false)), (QStringList{", Ann", "Person, Hidden", "Smith, John"}));
    EXPECT_EQ(Names(dm->QueryContactsInRegions(3, true), true), QStringList{"Acme Ltd"});
}

TEST_F(LegacyListsTest, SearchesAndTheCursorIgnoreTheRegions) {
    // Mask 1 would hide Hidden from a list, so each 2 in the table below shows a search that looks
    // past the mask.
    dm->SetLevelMask(1);
    std::unique_ptr<TReadQuery> q;
    struct Case { const char* what; std::function<int()> search; int found; };
    // Letter case does not matter, as "EXAMPLE.org" shows. The phone search compares digits alone:
    // "+1 (555) 010-2030" becomes 15550102030, which contains 5550102. The people search does not
    // return companies, hence 0 for "acme".
    const Case cases[] = {
        {"email", [&] { return dm->SearchByEmail("EXAMPLE.org", q); }, 2},
        {"phone digits", [&] { return dm->SearchByPhone("5550102", q); }, 2},
        {"action", [&] { return dm->SearchByFieldAction("email", "john@", q); }, 1},
        {"value", [&] { return dm->SearchByFieldValue("1980", q); }, 2},
        {"name", [&] { return dm->SearchByName("person", q); }, 1},
        {"companies", [&] { return dm->SearchCompaniesByName("acme", q); }, 1},
        {"people", [&] { return dm->SearchPeopleByName("acme", q); }, 0},
        {"quote in the text", [&] { return dm->SearchByName("o'brien", q); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.search(), c.found);
    }
    // The Find calls return the number of hits and also make the hits the cursor, unlike the
    // searches above, which hand back a query.
    EXPECT_EQ(dm->FindContactsByEmail("hidden"), 1);
    EXPECT_EQ(dm->CursorIds(), QList<TLegacyId>{hidden});
    // A field can be given with its section or, as in the next call, by its name alone; the value
    // needs to match only in part.
    EXPECT_EQ(dm->FindContactsByField("Home\\Phone", "555"), 2);
    EXPECT_EQ(dm->FindContactsByField("Email", "john"), 1);
    EXPECT_EQ(dm->FindContactsByFieldType("email", "example"), 2);
    // Birthdays keep the region filter.
    dm->SetBirthdayDateFormat("yyyy-MM-dd");
    EXPECT_EQ(dm->QueryBirthdaysBetween("Birthday", 6, 1, 6, 30)->RecordCount(), 1);
    dm->SetLevelMask(3);
    EXPECT_EQ(dm->QueryBirthdaysBetween("Birthday", 6, 1, 6, 30)->RecordCount(), 2);
    // A start later than the end runs over the turn of the year: 1 July to 31 May leaves out June,
    // and with it the 15th.
    EXPECT_EQ(dm->QueryBirthdaysBetween("Birthday", 7, 1, 5, 31)->RecordCount(), 0);
}

TEST_F(LegacyListsTest, ReportTakesMoreThanOneBatchOfIdsAndAFieldFilter) {
    QStringList ids;
    // These ids belong to no contact and add no rows. John and Hidden follow after them, so a
    // report that took the first batch alone would come out empty.
    for (int i = 0; i < 1600; ++i) ids << QString::number(100000 + i);
    ids << QString::number(john) << QString::number(hidden);
    dm->PrepareContactsReport(ids, false);
    // Two contacts with three fields each; the filter below keeps two fields each and so 4 rows.
    EXPECT_EQ(dm->PeopleReport().RecordCount(), 6);
    dm->PrepareContactsReportFiltered(ids, {{"Home", "Email"}, {"Home", "Birthday"}}, false);
    EXPECT_EQ(dm->PeopleReport().RecordCount(), 4);
    dm->SetListBySurname(true);
    dm->PrepareContactsReportFiltered(ids, {{"Home", "Email"}}, false);
    ASSERT_EQ(dm->PeopleReport().RecordCount(), 2);
    // The rows follow the surname here, so Person stands before Smith.
    EXPECT_EQ(dm->PeopleReport().FieldByName("FullName").AsString(), "Person, Hidden");
}

TEST_F(LegacyListsTest, TheReportPrintsEveryListedContactWithOrWithoutFields) {
    // Ann has no field; John none of the template's, or of an empty template.
    const QStringList ids{QString::number(john), QString::number(ann)};
    TReadQuery& report = dm->PeopleReport();
    // The one reference is enough for every call below, since each Prepare call refills the same
    // report. A contact without a matching field still has a row, with a null section name, shown
    // here as "-".
    const auto rows = [&report] {
        QStringList texts;
        for (report.First(); !report.Eof(); report.Next())
            texts << report.FieldByName("FullName").AsString() + u'/' +
                         (report.FieldByName("Name").IsNull() ? QStringLiteral("-")
                                                              : report.FieldByName("FieldName").AsString());
        return texts;
    };
    dm->PrepareContactsReport(ids, false);
    // Contacts sort by name, and the fields of one contact by their order in the section, not by
    // field name.
    EXPECT_EQ(rows(), QStringList({"Ann Lee/-", "John Smith/Email", "John Smith/Phone", "John Smith/Birthday"}));
    // The first template asks for a section neither contact has, the second for nothing at all.
    // Both must leave one row per contact, not an empty report.
    for (const QList<QPair<QString, QString>>& fields :
         {QList<QPair<QString, QString>>{{"Work", "Email"}}, QList<QPair<QString, QString>>{}}) {
        dm->PrepareContactsReportFiltered(ids, fields, false);
        EXPECT_EQ(rows(), QStringList({"Ann Lee/-", "John Smith/-"}));
    }
    // The lookups the print command reads: a template without fields prints the names alone.
    legacy::TContactLookups lookups(*dm);
    // Here the ids arrive as one comma-separated text. The result lands in the same report of dm,
    // which is why rows can read it.
    lookups.PrepareContactsReportFiltered(ids.join(u','), {}, false);
    EXPECT_EQ(rows(), QStringList({"Ann Lee/-", "John Smith/-"}));
}

// Names sort by the Unicode collation rules, not by character code, in the
// lists, the initials, the printed lists and the searches by name.
TEST_F(LegacyListsTest, NamesSortByTheUnicodeCollationRules) {
    QStringList ids;
    for (const char* name : {"Zeller", "Łukasz", "Lund", "Åberg", "Adler"}) {
        const TLegacyId id = AddPerson(QString::fromUtf8(name));
        AddField(id, "Home", "Phone", "1", 0);
        ids << QString::number(id);
    }
    // Å counts as a form of A and Ł as a form of L: Åberg comes before Adler because b precedes d,
    // and Łukasz before Lund because k precedes n. By character code both would follow Zeller.
    // Hidden is missing because of the region filter.
    const QStringList all{"Åberg", "Adler", "Ann Lee", "John Smith", "Łukasz", "Lund", "Zeller"};
    const auto printed = [&] {
        QStringList names;
        dm->PrepareContactsReport(ids, false);
        TReadQuery& r = dm->PeopleReport();
        for (r.First(); !r.Eof(); r.Next())
            if (!names.contains(r.FieldByName("FullName").AsString())) names << r.FieldByName("FullName").AsString();
        return names;
    };
    EXPECT_EQ(Names(dm->QueryContactsInCategory(0, false)), all);
    EXPECT_EQ(Names(dm->QueryContactsInRegions(1, false)), all);
    std::unique_ptr<TReadQuery> found;
    dm->SearchPeopleByName("l", found);
    // A search for l does not find Łukasz, although Ł sorts beside L: for matching they remain
    // different letters.
    EXPECT_EQ(Names(std::move(found)), (QStringList{"Adler", "Ann Lee", "Lund", "Zeller"}));
    QStringList initials;
    dm->GetInitials(initials, false);
    // Å and Ł also keep initials of their own, each right after its plain letter.
    EXPECT_EQ(initials, (QStringList{"", "A", "Å", "J", "L", "Ł", "Z"}));
    EXPECT_EQ(printed(), (QStringList{"Åberg", "Adler", "Łukasz", "Lund", "Zeller"}));
}

TEST_F(LegacyListsTest, CursorSemantics) {
    // Hidden is counted, so the cursor is not bound by the regions; Acme is not, because
    // CompanyMode is off.
    EXPECT_EQ(dm->GetPeopleCount(), 3);
    EXPECT_EQ(dm->CursorIds(), (QList<TLegacyId>{ann, hidden, john}));
    // The position counts from 0 in the name order just checked, so 2 is John.
    dm->LocatePeople(2);
    EXPECT_EQ(dm->GetName(), "John Smith");
    // Without a section the field is looked up in any of the contact's sections. With one it must
    // be in that section, and a miss gives an empty text, not an error.
    EXPECT_EQ(dm->GetField("Phone"), "+1 (555) 010-2030");
    EXPECT_EQ(dm->GetField("Home\\Email"), "john@example.org");
    EXPECT_EQ(dm->GetField("Work\\Email"), "");
    dm->SetTitle("Dr");
    dm->SetNotes(QString::fromUtf8("Zoë's"));
    EXPECT_EQ(dm->GetTitle(), "Dr");
    EXPECT_EQ(dm->GetNotes(), QString::fromUtf8("Zoë's"));
    QString surname, given, mid;
    // The parts come back as surname, given name, middle name.
    EXPECT_TRUE(dm->GetNameParts(surname, given, mid));
    EXPECT_EQ(surname + "|" + given + "|" + mid, "Smith|John|");
    // SetField: a new field goes after the section's last; an empty value deletes.
    dm->SetField("Home\\Mobile", "07");
    EXPECT_EQ(dm->GetSectionFieldValue("Home", "Mobile"), "07");
    dm->SetField("Home\\Mobile", "");
    EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=? and FieldName='Mobile'", {john}), 0);
    // A contact without sections gets its section at 220 and the field at 0.
    dm->LocateContactById(ann);
    dm->SetField("Work\\Phone", "1");
    EXPECT_EQ(Fields(ann), QStringList{"Work/Phone=1@0"});
    dm->OpenRead("select OrderNo from Sections where PeopleId=?", {ann});
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 220);
    // Name lookups follow the company mode; a miss leaves the cursor alone.
    EXPECT_EQ(dm->FindName("Acme Ltd"), -1);
    EXPECT_EQ(dm->CursorIds(), QList<TLegacyId>{ann});
    dm->CompanyMode = true;
    EXPECT_EQ(dm->FindName("Acme Ltd"), acme);
    EXPECT_EQ(dm->CursorIds(), QList<TLegacyId>{acme});
    // An index past the list is refused before any statement.
    dm->LocatePeople(5);
    EXPECT_THROW(dm->GetName(), EAppError);
    EXPECT_FALSE(dm->LocateContactById(999999));
}

TEST_F(LegacyListsTest, CreateContactCodesAndCategories) {
    // Both places are filled with the same id, so the list names Friends twice. The contact must
    // still get a single category row.
    dm->NewContactCategoryIds = QStringLiteral("%1, %1").arg(friends);
    EXPECT_EQ(dm->CreateContact("New Person"), 0);
    const TLegacyId id = dm->CursorIds().value(0);
    EXPECT_EQ(Count("select count(*) from PeopleCategory where PeopleId=?", {id}), 1);
    // Taken after the first creation and counting persons and companies alike, so the final check
    // allows for exactly one more row, the company.
    const int people = Count("select count(*) from people");
    // The same name again: 1, nothing left behind.
    EXPECT_EQ(dm->CreateContact("New Person"), 1);
    // A company may share a person's name.
    dm->CompanyMode = true;
    EXPECT_EQ(dm->CreateContact("New Person"), 0);
    dm->CompanyMode = false;
    // A category list with a bad entry: 3, nothing written.
    dm->NewContactCategoryIds = "1,x";
    EXPECT_EQ(dm->CreateContact("Other Person"), 3);
    EXPECT_EQ(Count("select count(*) from people"), people + 1);
}

TEST_F(LegacyListsTest, MailingFieldsFollowTheCompanyAndStopOnACycle) {
    AddRule("Street", "street", "map");
    AddRule("City", "city", "map");
    // Stored out of their order: the lines are joined in the fields' order all the same.
    AddField(acme, "Office", "Street", "Suite 5", 2);
    AddField(acme, "Office", "City", "Springfield", 1);
    AddField(acme, "Office", "Street", "1 Main St", 0);
    dm->ExecSql("update people set Mailing='Office' where Id=?", {acme});
    // John has no mailing section of his own choice here but points to Acme, whose Mailing names
    // "Office". GetMailingFields follows that pointer and returns Acme's lines, section and name.
    dm->ExecSql("update people set MailingIsOrg=? where Id=?", {acme, john});
    QStringList values, names;
    QString section, company;
    EXPECT_TRUE(dm->GetMailingFields(john, values, section, company, names));
    EXPECT_EQ(values, (QStringList{"1 Main St", "Springfield", "Suite 5"}));
    EXPECT_EQ(company, "Acme Ltd");
    EXPECT_EQ(section, "Office");
    legacy::TGDm::TAddress address;
    struct Case { int order; const char* street; };
    // The last argument sets the direction in which several street lines are joined: 0 goes up by
    // OrderNo, 1 goes down. The city has one line and is the same both ways.
    for (const Case c : {Case{0, "1 Main St, Suite 5"}, Case{1, "Suite 5, 1 Main St"}}) {
        SCOPED_TRACE(c.order);
        EXPECT_TRUE(dm->GetAddressFields(acme, "Office", address, c.order));
        EXPECT_EQ(address.Street, c.street);
        EXPECT_EQ(address.City, "Springfield");
    }
    // A chain that comes back to where it started ends with false.
    dm->ExecSql("update people set MailingIsOrg=? where Id=?", {john, acme});
    values.clear();
    EXPECT_FALSE(dm->GetMailingFields(john, values, section, company, names));
    int count = 0;
    // The list names John's own section and not Acme, although his mailing points there.
    EXPECT_EQ(dm->GetMailingSources(john, count), (QStringList{"Home"}));
    EXPECT_EQ(count, 1);
}

// ---- Categories

TEST_F(LegacyDataModuleTest, CategoryPathsAndCounts) {
    const TLegacyId friends = dm->FindOrAddCategoryPath("Friends/", false);
    // Quotes around a level let its name hold a slash, and a doubled quote inside them stands for
    // one. The last level is therefore the single category A/B "Club", below Friends and School.
    const TLegacyId deep = dm->FindOrAddCategoryPath("Friends/School/\"A/B \"\"Club\"\"\"/", false);
    dm->OpenRead("select OrderNo from categories where Id=?", {deep});
    EXPECT_EQ(dm->QryRead->Fields(0).AsInteger(), 1);
    // The path is given without quoting, so this text would be read as more levels if it were
    // passed back to FindOrAddCategoryPath.
    EXPECT_EQ(dm->GetCategoryPath(deep), "Friends/School/A/B \"Club\"/");
    EXPECT_EQ(dm->GetCategoryPath(friends), "Friends/");
    // Levels that exist are reused: both calls must end at the same School.
    EXPECT_EQ(dm->FindOrAddCategoryPath("Friends/School/", false), dm->FindOrAddCategory("School", false, friends));
    // Persons and companies have separate trees, so the same path leads to two ids.
    EXPECT_NE(dm->FindOrAddCategoryPath("Friends/", true), friends);
    // A parent loop ends the walk at the first repeated id.
    dm->ExecSql("update categories set ParentId=? where Id=?", {deep, friends});
    EXPECT_EQ(dm->GetCategoryPath(friends), "School/A/B \"Club\"/Friends/");

    QStringList ids;
    for (int i = 0; i < 1600; ++i) ids << QString::number(50000 + i);
    // No contacts exist for these ids; the counting works on the category links alone.
    dm->AddContactsToCategory(friends, ids);
    dm->AddContactsToCategory(deep, ids.mid(0, 3));
    const auto counts = dm->CountCategoriesOfContacts(ids);
    QMap<TLegacyId, int> byId;
    // Adding up would hide a category returned once per batch. The size check below closes that
    // gap: two categories, two entries.
    for (const auto& [id, n] : counts) byId[id] += n;
    EXPECT_EQ(byId.value(friends), 1600);
    EXPECT_EQ(byId.value(deep), 3);
    EXPECT_EQ(counts.size(), 2);
}

TEST_F(LegacyDataModuleTest, PredefinedDataLayoutsAndRegister) {
    dm->InsertPredefinedField("Photo", "photo", "image", "", true);
    // The first argument is the name as stored, the second the new one, so the entry is renamed
    // and not doubled.
    dm->UpdatePredefinedField("Photo", "Picture", "photo", "image", "^.*$", true);
    EXPECT_TRUE(dm->PredefinedFieldExists("Picture"));
    EXPECT_FALSE(dm->PredefinedFieldExists("Photo"));
    // LookupPredefinedField reads the cached lists, so they are loaded again after the table has
    // changed. The lookup itself ignores letter case.
    dm->LoadCachedLists();
    QString type, action, pattern;
    dm->LookupPredefinedField("picture", type, action, pattern);
    EXPECT_EQ(type + "|" + action + "|" + pattern, "photo|image|^.*$");
    // An unknown name clears all three results, which still hold the values of the lookup before.
    dm->LookupPredefinedField("None", type, action, pattern);
    EXPECT_EQ(type + action + pattern, "");
    dm->InsertPredefinedSectionField("Home", "Phone", 1);
    dm->InsertPredefinedSectionField("Home", "Email", 0);
    EXPECT_EQ(dm->OpenPredefinedSection("Home").RecordCount(), 2);
    EXPECT_EQ(dm->GetPredefinedSectionNameList(), QStringList{"Home"});
    dm->DeletePredefinedSection("Home");
    EXPECT_EQ(dm->OpenPredefinedSections().RecordCount(), 0);

    dm->ExecSql("insert into layoutprofiles (profilename, profile) values (?, ?)", {QString::fromUtf8("Büro"), QString("a=1")});
    EXPECT_TRUE(dm->LayoutProfileExists(QString::fromUtf8("Büro")));
    QString text = "old";
    // A layout profile that is not there empties the text, whereas GetLabelsProfile below leaves
    // it untouched. Callers must not expect the same from both.
    dm->GetLayoutProfile("none", text);
    EXPECT_EQ(text, "");
    dm->GetLayoutProfile(QString::fromUtf8("Büro"), text);
    EXPECT_EQ(text, "a=1");
    EXPECT_FALSE(dm->LabelsProfileExists());
    text = "kept";
    dm->GetLabelsProfile(text);
    EXPECT_EQ(text, "kept");
    ASSERT_TRUE(dm->GetRegisterProfile().has_value());
    EXPECT_EQ(*dm->GetRegisterProfile(), QStringList{"DbVersion=2.9"});
    dm->ExecScript("delete from Profiles where ProfileName='OrvendRegister'");
    // Without the row there is no value at all, which a caller can tell from a profile that exists
    // but is empty.
    EXPECT_FALSE(dm->GetRegisterProfile().has_value());
}

// ---- A book with awkward texts in every text column

TEST_F(LegacyDataModuleTest, QuotesBackslashesAndNonAsciiRoundTripThroughTheModule) {
    // The texts hold what SQL itself gives a meaning: quotes, a semicolon, comment marks and a
    // question mark. They survive only where they travel as parameters.
    const QString texts[] = {QString::fromUtf8("O'Brien \"Q\" \\n \\' Zoë"), QString::fromUtf8("欧阳 修's 😀"),
                             QString::fromUtf8("Ørsted; --x /*y*/ ?")};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // AddCompany in the previous round works on companies, while CreateContact below must make
        // a person.
        dm->CompanyMode = false;
        ASSERT_EQ(dm->CreateContact(t), 0);
        const TLegacyId id = dm->CursorIds().value(0);
        dm->SetTitle(t);
        dm->SetNotes(t + "\r\n" + t);
        dm->SyncSetField(id, t, t, t);
        dm->ExecSql("update Sections set SectionMemo=? where PeopleId=?", {t, id});
        dm->ExecSql("update people set Mailing=? where Id=?", {t, id});
        const TLegacyId other = AddCompany(t + " Ltd");
        dm->AddRelationship(id, other, t.left(60));
        // The name is quoted and its own quotes doubled, since the third text contains slashes
        // that would otherwise split it into levels.
        const TLegacyId category = dm->FindOrAddCategoryPath("\"" + QString(t).replace("\"", "\"\"") + "\"/", false);
        dm->AddContactsToCategory(category, {QString::number(id)});
        dm->InsertPredefinedField(t, "phone", "phone", t, false);
        dm->InsertPredefinedSectionField(t, t, 0);

        // Read back through the module's own reads.
        dm->LocateContactById(id);
        EXPECT_EQ(dm->GetName(), t);
        EXPECT_EQ(dm->GetTitle(), t);
        EXPECT_EQ(dm->GetNotes(), t + "\r\n" + t);
        EXPECT_EQ(dm->GetSectionFieldValue(t, t), t);
        EXPECT_EQ(dm->FindPersonIdByName(t), id);
        EXPECT_EQ(dm->FindCompanyIdByName(t + " Ltd"), other);
        EXPECT_EQ(dm->GetCategoryPath(category), t + "/");
        QString section;
        // A start value no lookup returns, so the 0 below proves that org was written.
        TLegacyId org = -5;
        EXPECT_TRUE(dm->GetMailing(id, section, org));
        EXPECT_EQ(section, t);
        EXPECT_EQ(org, 0);
        const QStringList text = dm->GetContactText(id);
        // contains compares whole lines, so this finds the section heading and not the "Name:"
        // line, which holds the same text.
        EXPECT_TRUE(text.contains(t)) << text.join('|').toStdString();
        EXPECT_TRUE(text.contains("  Notes: " + t));
        EXPECT_TRUE(text.contains("  " + t + ": " + t));
        EXPECT_EQ(Count("select count(*) from PeopleCompany where Main=? and Relat=?", {id, t.left(60)}), 1);
        QString type, action, pattern;
        dm->LoadCachedLists();
        dm->LookupPredefinedField(t, type, action, pattern);
        EXPECT_EQ(pattern, t);
        EXPECT_EQ(dm->OpenPredefinedSection(t).FieldByName("FieldName").AsString(), t);
        std::unique_ptr<TReadQuery> q;
        // The person and the company both carry the text in their names, while the value search
        // finds it in one field alone.
        EXPECT_EQ(dm->SearchByName(t, q), 2);
        EXPECT_EQ(dm->SearchByFieldValue(t, q), 1);
    }
}

} // namespace

// ---- The interfaces the windows of both editions use

namespace {
// Adds nothing of its own; it gives the tests of the shared interfaces a suite name of their own.
class LegacySharedInterfacesTest : public LegacyDataModuleTest {};
} // namespace

TEST_F(LegacySharedInterfacesTest, IdsBeyondTheLegacyRangeAreRefusedBeforeAnyChange) {
    const TLegacyId ann = AddPerson("Ann Lee");
    AddField(ann, "Home", "Tel", "1", 0);
    IBatchProcessing& batch = *dm;
    IContactConversion& conversion = *dm;
    // The low 32 bits of both numbers are zero, so a plain cast to the legacy id would turn them
    // into 0 without any error.
    const qint64 tooLarge = qint64(1) << 32;
    const qint64 tooSmall = -(qint64(1) << 33);
    struct Case {
        const char* What;
        std::function<void()> Run;
    };
    // The bad id stands after the valid one in two cases and before it in the other. Wherever it
    // is, Ann must stay unchanged, so the ids have to be checked before the first statement runs.
    const Case cases[] = {
        {"rename section", [&] { batch.RenameSection("Home", "Private", {qint64(ann), tooLarge}); }},
        {"rename field", [&] { batch.RenameField("Home", "Tel", "Phone", {tooSmall, qint64(ann)}); }},
        {"convert", [&] { conversion.ConvertContacts({qint64(ann), tooLarge}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(c.Run(), EAppError);
        EXPECT_EQ(Fields(ann), QStringList{"Home/Tel=1@0"});
        EXPECT_EQ(Count("select count(*) from people where Id=? and IsCompany=0", {ann}), 1);
        EXPECT_FALSE(dm->InTransaction());
    }
}

TEST_F(LegacySharedInterfacesTest, BatchConversionAndUpkeepRunOnTheLegacyLayout) {
    const TLegacyId ann = AddPerson("Ann Lee");
    const TLegacyId bob = AddPerson("Bob Roe");
    AddField(ann, "Home", "Tel", "1", 0);
    AddField(bob, "Home", "Tel", "2", 0);
    IBatchProcessing& batch = *dm;
    // Blank new names and empty selections change nothing.
    EXPECT_FALSE(batch.RenameSection("Home", "  ", {qint64(ann)}));
    EXPECT_FALSE(batch.RenameField("Home", "Tel", "Phone", {}));
    // Ann alone is selected; Bob has the same section and field and must keep both names.
    EXPECT_TRUE(batch.RenameSection("Home", "Private", {qint64(ann)}));
    EXPECT_TRUE(batch.RenameField("Private", "Tel", "Phone", {qint64(ann)}));
    EXPECT_EQ(Fields(ann), QStringList{"Private/Phone=1@0"});
    EXPECT_EQ(Fields(bob), QStringList{"Home/Tel=2@0"});
    // The legacy batch has no relationship choice: refused, not silently ignored.
    EXPECT_FALSE(batch.CanRenameRelationships());
    EXPECT_THROW(batch.RenameRelationship("Friend", "Pal"), EAppError);

    IContactConversion& conversion = *dm;
    conversion.ConvertContacts({qint64(ann), qint64(bob)}, true);
    EXPECT_EQ(Count("select count(*) from people where IsCompany=1"), 2);

    IMaintenance& upkeep = *dm;
    EXPECT_FALSE(upkeep.StructureVersion().isEmpty());
    // A script is all or nothing.
    EXPECT_ANY_THROW(upkeep.RunScript("update people set Notes = 'x';\ninsert into NoSuchTable (Id) values (1);"));
    EXPECT_EQ(Count("select count(*) from people where Notes = 'x'"), 0);
    EXPECT_FALSE(dm->InTransaction());
    upkeep.RunScript("update people set Notes = 'y';\nupdate people set Title = 'z';");
    EXPECT_EQ(Count("select count(*) from people where Notes = 'y' and Title = 'z'"), 2);
    dm->SetEnableSyncLog(true);
    // Bob is a company by now, and the deletion is logged just as for a person.
    ASSERT_TRUE(dm->DeleteContact(bob));
    EXPECT_EQ(Count("select count(*) from DeletionLog"), 1);
    upkeep.ClearDeletionLogs();
    EXPECT_EQ(Count("select count(*) from DeletionLog"), 0);
    dm->Disconnect();
    // Without a connection the version is an empty text, so a caller can ask for it at any time
    // without catching an error.
    EXPECT_TRUE(upkeep.StructureVersion().isEmpty());
}
