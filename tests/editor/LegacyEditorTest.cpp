// The person and company editors over a book of the legacy layout: the same
// windows, reading and writing through the legacy data module's interfaces.

#include "../legacy/LegacyTestBook.h"
#include "DataInterfaces.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "RelationshipTabs.h"
#include "ScriptedPrompter.h"
#include "base/Exceptions.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Runs the person and company editors and the data module's interfaces against a legacy book, then
// reads the tables back with SQL to see what was stored. SetUp gives the tests a contact, john,
// with the sections Home and Work and three fields. A test opens a window with Open, changes its
// boxes and frames from code, marks the changes by hand and calls SaveContact. Fields and Sections
// turn the stored rows into text in a fixed order, so a contact can be compared as a whole. The
// prompter collects the messages a save gives.
class LegacyEditorTest : public LegacyBookTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because AddPerson and dm below work on the book it
        // prepares.
        LegacyBookTest::SetUp();
        john = AddPerson("John Smith");
        dm->ExecSql("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, 'Home', 'Ring twice', 0)",
                    {john});
        // Work has a null memo where Home has text, so loading and saving also meet a section
        // without notes.
        dm->ExecSql("insert into Sections (PeopleId, Name, SectionMemo, OrderNo) values (?, 'Work', null, 1)", {john});
        // Fields are tied to their section by its name, and the order numbers start again at 0 in
        // each section. The first row spells out std::tuple because the list's element type is
        // deduced from it; the braced rows after it convert to that type.
        for (const auto& [section, name, value, order] :
             {std::tuple{"Home", "Phone", "555", 0}, {"Home", "Email", "john@home.example", 1},
              {"Work", "Phone", "777", 0}})
            dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                        "values (?, ?, ?, ?, ?)",
                        {john, section, name, value, order});
    }
    // The stored fields of a contact, one "section/name=value@order" each, by section, order and value.
    QStringList Fields(qint64 id) {
        QStringList rows;
        // The value is the last sort key, so two rows with the same section and order number still
        // come out in a fixed order, such as Mobile=600@2 before Mobile=601@2.
        auto q = dm->OpenQuery("select SectionName, FieldName, FieldValue, OrderNo from SectionFields "
                               "where PeopleId = ? order by SectionName, OrderNo, FieldValue",
                               {id});
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringLiteral("%1/%2=%3@%4").arg(q->Fields(0).AsString(), q->Fields(1).AsString(),
                                                      q->Fields(2).AsString(), q->Fields(3).AsString());
        return rows;
    }
    // Gives "name|memo|order" for the sections of a contact by order number. An empty memo leaves
    // nothing between the bars, as in "Office||1".
    QStringList Sections(qint64 id) {
        QStringList rows;
        auto q = dm->OpenQuery("select Name, SectionMemo, OrderNo from Sections where PeopleId = ? order by OrderNo",
                               {id});
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringLiteral("%1|%2|%3").arg(q->Fields(0).AsString(), q->Fields(1).AsString(),
                                                   q->Fields(2).AsString());
        return rows;
    }
    // Opens an editor on a contact, or on a new one when id is -1. The data module has to be set
    // before ShowContact, which loads through it; the module stays owned by the fixture, and the
    // editor belongs to the caller.
    template <class TEditor>
    std::unique_ptr<TEditor> Open(qint64 id) {
        auto editor = std::make_unique<TEditor>();
        editor->SetDataModule(dm.get());
        editor->ShowContact(id);
        return editor;
    }
    // Writes the row directly, past the editor, so a test can choose the order number freely and
    // even store two rows alike in every column.
    void AddField(qint64 id, const char* section, const char* name, const char* value, int order) {
        dm->ExecSql("insert into SectionFields (PeopleId, SectionName, FieldName, FieldValue, OrderNo) "
                    "values (?, ?, ?, ?, ?)",
                    {id, section, name, value, order});
    }

    // Has the legacy id type, which widens to qint64 where Fields or Open take it; ids held as
    // qint64 are cast back for AddRelationship.
    legacy::TLegacyId john = 0;
    // A failed save prints these messages as its reason, and a save without questions or
    // complaints leaves them empty.
    TScriptedPrompter prompter;
};

// Puts several kinds of edit into one save, saves the same window again, and then compares with a
// newly opened one.
TEST_F(LegacyEditorTest, ThePersonEditorLoadsChangesAndSavesAContact) {
    auto editor = Open<TFmPeople>(john);
    EXPECT_EQ(editor->EdFullName->text(), "John Smith");
    EXPECT_EQ(editor->EdSurname->text(), "Smith");
    TFrmSections& sections = *editor->Sections();
    ASSERT_EQ(sections.SectionCount(), 2);
    EXPECT_EQ(sections.GetSectionName(0), "Home");
    EXPECT_EQ(sections.GetSection(0)->GetNotes(), "Ring twice");
    ASSERT_EQ(sections.GetSection(0)->FieldCount(), 2);
    EXPECT_EQ(sections.GetSection(0)->GetField(1)->GetFieldValue(), "john@home.example");

    // One value changed, one cleared, a section renamed, a field (at the top:
    // no row has had the focus) and a title added.
    sections.GetSection(0)->GetField(0)->SetFieldValue("555 1234");
    // An emptied value removes the stored row: Home/Email is missing from the fields expected
    // after the save.
    sections.GetSection(0)->GetField(1)->SetFieldValue("");
    // The field rows carry the section's name too, so the rename has to reach them as well as the
    // Sections row: Work/Phone=777 becomes Office/Phone=777.
    sections.GetSection(1)->GetNameBox()->setText("Office");
    // The new field takes place 0, which pushes Phone from 0 to 1 in the stored order.
    sections.GetSection(1)->AddField("Fax", "778", 0);
    editor->EdTitle->setText("Dr.");
    // setText clears the modified flag of a line edit, so the flag is set after it to make the
    // text count as typed by the user.
    editor->EdTitle->setModified(true);
    // The frames were changed from code, so the change is reported by hand before saving.
    sections.OnChange(nullptr);
    ASSERT_TRUE(editor->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();

    EXPECT_EQ(Fields(john).join(", ").toStdString(), "Home/Phone=555 1234@0, Office/Fax=778@0, Office/Phone=777@1");
    EXPECT_EQ(Sections(john).join(", ").toStdString(), "Home|Ring twice|0, Office||1");
    // The title was the one name box edited, so the full name must come back as it was.
    dm->OpenRead("select Title, FullName from People where Id = ?", {john});
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "Dr.");
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "John Smith");

    // A second save of the same window finds the rows by what the first one left.
    ASSERT_EQ(editor->Sections()->GetSection(1)->GetField(0)->GetFieldName(), "Fax");
    // Fax must now be found as 778 at place 0 in Office, although the window was loaded when the
    // section was still Work and had no such field. A stale section name or place would miss the
    // row or leave a second one beside it.
    editor->Sections()->GetSection(1)->GetField(0)->SetFieldValue("779");
    editor->Sections()->OnChange(nullptr);
    ASSERT_TRUE(editor->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Fields(john).join(", ").toStdString(), "Home/Phone=555 1234@0, Office/Fax=779@0, Office/Phone=777@1");

    // A new window shows what the book holds, whereas the boxes of the first one could still show
    // typed text that was not stored.
    auto reopened = Open<TFmPeople>(john);
    EXPECT_EQ(reopened->EdTitle->text(), "Dr.");
    ASSERT_EQ(reopened->Sections()->SectionCount(), 2);
    EXPECT_EQ(reopened->Sections()->GetSectionName(1), "Office");
    EXPECT_EQ(reopened->Sections()->GetSection(1)->GetField(0)->GetFieldValue(), "779");
}

// Saves a new person first, because the company's links below need that person's id.
TEST_F(LegacyEditorTest, ANewPersonAndACompanyAreStoredWithTheirSections) {
    auto person = Open<TFmPeople>(-1);
    person->EdFullName->setText("Ann Lee");
    person->EdFullName->setModified(true);
    TFrmSection* home = person->Sections()->AddSection("Home");
    home->AddField("Phone", "111", 0);
    person->Sections()->OnChange(nullptr);
    ASSERT_TRUE(person->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    // The window was opened with -1 and takes over the id of the stored row during the save.
    const qint64 ann = person->GetContactId();
    EXPECT_GT(ann, john);
    EXPECT_EQ(Fields(ann), QStringList({"Home/Phone=111@0"}));
    dm->OpenRead("select Surname, GivenName, Initial, IsCompany from People where Id = ?", {ann});
    // Only the full name was typed, so the save had to split "Ann Lee" into the surname Lee and
    // the given name Ann.
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "Lee");
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "Ann");
    EXPECT_EQ(dm->QryRead->Fields(3).AsInteger(), 0);

    const qint64 acme = AddCompany("acme Ltd");
    // The first id is the side that lists the other. Acme therefore lists John among its people,
    // while Ann, who lists Acme, shows up on Acme's Associated tab.
    dm->AddRelationship(legacy::TLegacyId(acme), john, "Owner");
    dm->AddRelationship(legacy::TLegacyId(ann), legacy::TLegacyId(acme), "");
    auto company = Open<TFmCompany>(acme);
    EXPECT_EQ(company->EdFullName->text(), "acme Ltd");
    // The links of PeopleCompany: Main lists SubEntry.
    ASSERT_EQ(company->Links()->LstPeople->count(), 1);
    // The item text goes on after the name with the relationship, so just its beginning is
    // compared.
    EXPECT_TRUE(company->Links()->LstPeople->item(0)->text().startsWith("John Smith"));
    ASSERT_EQ(company->Links()->LstUp->count(), 1);
    EXPECT_TRUE(company->Links()->LstUp->item(0)->text().startsWith("Ann Lee"));
    company->EdNotes->setPlainText("Supplier since 1999");
    // The notes keep their modified flag on the document, not on the widget as the line edits do.
    company->EdNotes->document()->setModified(true);
    company->Sections()->AddSection("Office")->AddField("Phone", "999", 0);
    company->Sections()->OnChange(nullptr);
    ASSERT_TRUE(company->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Fields(acme), QStringList({"Office/Phone=999@0"}));
    dm->OpenRead("select Notes, Initial, IsCompany from People where Id = ?", {acme});
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "Supplier since 1999");
    // The initial is the first letter in upper case: "acme Ltd" is filed under A.
    EXPECT_EQ(dm->QryRead->Fields(1).AsString(), "A");
    EXPECT_EQ(dm->QryRead->Fields(2).AsInteger(), 1);
}

// Rows of one name and value are told apart by their order number; rows
// alike in that too are interchangeable, and exactly one of them changes.
TEST_F(LegacyEditorTest, FieldsOfOneNameAndValueChangeOnlyTheRowEdited) {
    struct Case {
        const char* name;
        int orders[2];      // the stored order numbers of the two "Mobile=600" rows
        int edited;         // the row changed on screen
        QStringList stored; // the Home fields afterwards
    };
    // Phone and Email already hold the places 0 and 1 in Home, so the two Mobile rows follow from
    // 2. With places 2 and 3, changing the second must give 601@3 and leave 600@2.
    const Case cases[] = {
        {"second of two placed rows", {2, 3}, 1,
         {"Home/Phone=555@0", "Home/Email=john@home.example@1", "Home/Mobile=600@2", "Home/Mobile=601@3"}},
        {"first of two placed rows", {2, 3}, 0,
         {"Home/Phone=555@0", "Home/Email=john@home.example@1", "Home/Mobile=601@2", "Home/Mobile=600@3"}},
        {"one of two rows alike in every column", {2, 2}, 1,
         {"Home/Phone=555@0", "Home/Email=john@home.example@1", "Home/Mobile=600@2", "Home/Mobile=601@3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the Mobile rows of the case before, including the one changed to 601, and leaves
        // Phone and Email as SetUp stored them.
        dm->ExecSql("delete from SectionFields where PeopleId = ? and FieldName = 'Mobile'", {john});
        AddField(john, "Home", "Mobile", "600", c.orders[0]);
        AddField(john, "Home", "Mobile", "600", c.orders[1]);
        auto editor = Open<TFmPeople>(john);
        TFrmSection* home = editor->Sections()->GetSection(0);
        ASSERT_EQ(home->FieldCount(), 4);
        // Indexes 0 and 1 are Phone and Email, so edited = 1 means the field at index 3.
        home->GetField(2 + c.edited)->SetFieldValue("601");
        editor->Sections()->OnChange(nullptr);
        ASSERT_TRUE(editor->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
        QStringList homeRows = Fields(john).filter(QStringLiteral("Home/"));
        // Both lists are sorted as text, so the cases can be written in screen order. The order
        // number is part of the text, so a row in the wrong place still shows up as a difference.
        homeRows.sort();
        QStringList expected = c.stored;
        expected.sort();
        EXPECT_EQ(homeRows.join(", ").toStdString(), expected.join(", ").toStdString());
    }
}

// Calls the interfaces directly with descriptions of rows that do not match the book, and expects
// an EAppError with the fields left as they were.
TEST_F(LegacyEditorTest, WritesThatCannotFindTheirRowAreRefusedAndChangeNothing) {
    // The update below names place 9, which neither 5 nor 6 matches. Name and value alone fit both
    // rows, so there is no telling which one is meant.
    AddField(john, "Home", "Mobile", "600", 5);
    AddField(john, "Home", "Mobile", "600", 6);
    IContactData& contacts = dm->ContactData();
    // The section and field ids are 0 here because they do not identify a legacy row; the contact,
    // the names, the value and the place do.
    const TStoredSection home{TContactId(john), TSectionId(0), "Home", 0};
    const QStringList before = Fields(john);
    struct Case {
        const char* name;
        // Held as a function so that the write runs inside the try block of its own case.
        std::function<void()> write;
        const char* says;
    };
    // The two large ids are powers of two whose low 32 bits are zero. Simply narrowed, 1 << 40 and
    // 1 << 33 would both turn into 0 and address another contact or category, so they have to be
    // refused by range.
    const Case cases[] = {
        {"two rows of the name and value, neither in the stored place",
         [&] { contacts.UpdateField({home, TFieldId(0), "Mobile", "600", 9}, "Home", "Mobile", "601", 0); },
         "cannot be told from the others"},
        {"a row that is gone",
         [&] { contacts.DeleteField({home, TFieldId(0), "Pager", "1", 0}); }, "is no longer stored"},
        {"a section that is gone",
         [&] { contacts.UpdateSection({TContactId(john), TSectionId(0), "Garden", 0}, "Yard", "", 0); },
         "is no longer stored"},
        {"a contact id beyond 32 bits",
         [&] { contacts.OpenContactRow(TContactId(qint64(1) << 40)); }, "does not fit the 32-bit ids"},
        {"a category id beyond 32 bits",
         [&] { dm->ContactCategories().AddContactToCategory(TContactId(john), qint64(1) << 33); },
         "does not fit the 32-bit ids"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            // Records the failure without leaving the test, so the remaining cases still run. An
            // exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const EAppError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
        }
        EXPECT_EQ(Fields(john), before);
    }
}

TEST_F(LegacyEditorTest, TheEditorOffersTheLegacyPredefinedDataWithoutMultiLineFields) {
    // The last argument is the auto-complete flag, read back below through the interface.
    dm->InsertPredefinedField("Mobile", "phone", "phone", "^[0-9]+$", true);
    dm->InsertPredefinedSectionField("Travel", "Passport", 0);
    dm->InsertPredefinedSectionField("Travel", "Mobile", 1);
    // Loads the lists after the inserts, so the new field and section are among them.
    dm->LoadCachedLists();
    IPredefinedData& predefined = dm->PredefinedData();
    EXPECT_FALSE(predefined.Capabilities().MultiLine);
    EXPECT_TRUE(predefined.Capabilities().AutoComplete);
    const QList<TPredefinedField> fields = predefined.ReadPredefinedFields();
    // Passport is named in a section but was not entered as a predefined field, so Mobile is the
    // one entry.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_TRUE(fields[0].AutoComplete);
    // The history comes from the contacts' stored fields, and none has a Mobile yet. The
    // lower-case name also shows that case does not matter.
    EXPECT_EQ(predefined.FieldValueHistory("mobile"), QStringList());
    AddField(john, "Work", "Mobile", "600", 1);
    EXPECT_EQ(predefined.FieldValueHistory("mobile"), QStringList({"600"}));

    // An edit of the field through the interface keeps the pattern only this layout has.
    predefined.UpdatePredefinedField("Mobile", "Cell", "phone", "phone", false, true);
    // The r column follows the auto-complete flag, passed as false in the update, so it drops from
    // 1 to 0.
    dm->OpenRead("select Regx, r from ValidateRules where FieldName = 'Cell'");
    EXPECT_EQ(dm->QryRead->Fields(0).AsString(), "^[0-9]+$");
    EXPECT_EQ(dm->QryRead->Fields(1).AsInteger(), 0);
    // Makes the new name Cell known to the lookups before the editor asks for its kind.
    predefined.ReloadValidateRules();

    auto editor = Open<TFmPeople>(john);
    editor->AddPredefinedSection("Travel");
    TFrmSection* travel = editor->Sections()->FindSection("Travel");
    ASSERT_NE(travel, nullptr);
    ASSERT_EQ(travel->FieldCount(), 2);
    EXPECT_EQ(travel->GetField(0)->GetFieldName(), "Passport");
    TFrmField* cell = travel->AddField("Cell", "", 0);
    // The kind is looked up by the field's name, which gives Cell the type phone.
    cell->RefreshKind();
    EXPECT_EQ(cell->FieldType, "phone");
    // The update passed true for multi-line, but this layout has nowhere to keep it, so the field
    // stays a single line.
    EXPECT_FALSE(cell->IsMultiLine);
}

// The legacy book takes the same rules on names: one of blanks is refused by
// the window and by the writes under it, and a one-word name longer than a
// name part's column fills the given name and the surname as far as they go.
TEST_F(LegacyEditorTest, ANameOfBlanksIsRefusedAndALongNameIsSavedWithItsPartsCut) {
    // Taken before the refused saves, so that a row stored in spite of the message would be
    // noticed.
    const int people = Count("select count(*) from People");
    for (const bool isCompany : {false, true}) {
        SCOPED_TRACE(isCompany);
        std::unique_ptr<TFmPeopleBase> editor;
        QLineEdit* name = nullptr;
        if (isCompany) {
            auto company = Open<TFmCompany>(-1);
            // The box belongs to the window, not to the pointer that owns it, so name stays valid
            // when the window is moved into editor.
            name = company->EdFullName;
            editor = std::move(company);
        } else {
            auto person = Open<TFmPeople>(-1);
            name = person->EdFullName;
            editor = std::move(person);
        }
        // The text is not empty, so a plain check for an empty string would let it through; the
        // tab is there beside the spaces for the same reason.
        name->setText(" \t  ");
        name->setModified(true);
        editor->Sections()->AddSection("Home")->AddField("Phone", "555 0101", 0);
        editor->Sections()->OnChange(nullptr);
        // Drops the message of the first round, so the second is also compared with exactly one.
        prompter.Messages.clear();
        EXPECT_FALSE(editor->SaveContact(true));
        EXPECT_EQ(prompter.Messages, QStringList{"The name should not be empty. The record is not saved."});
        EXPECT_EQ(Count("select count(*) from People"), people);
    }
    IContactData& data = dm->ContactData();
    // These calls go past the window's own check and show that the data layer refuses blank names
    // by itself, for inserts and updates.
    EXPECT_THROW(data.InsertPerson("   ", "Smith", "Ann", "", "A", "", ""), EAppError);
    EXPECT_THROW(data.UpdatePerson(TContactId(john), "\t", "Smith", "John", "", "", "", "J"), EAppError);
    EXPECT_THROW(data.InsertCompany(" ", "", ""), EAppError);
    EXPECT_EQ(Count("select count(*) from People where FullName = 'John Smith'"), 1);

    // The name has 203 characters without a space, and head is its first 100. The full name must
    // be stored whole, while both name parts are cut to head.
    const QString longName = QString(200, u'q') + QStringLiteral("ing");
    const QString head = longName.left(100);
    auto person = Open<TFmPeople>(-1);
    person->EdFullName->setText(longName);
    person->EdFullName->setModified(true);
    person->Sections()->AddSection("Home")->AddField("Phone", "555 0102", 0);
    person->Sections()->OnChange(nullptr);
    ASSERT_TRUE(person->SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Count("select count(*) from People where Id = ? and FullName = ? and GivenName = ? and Surname = ?",
                    {person->GetContactId(), longName, head, head}),
              1);
    // After the save the window shows the surname as stored, not the longer text it was cut from.
    EXPECT_EQ(person->EdSurname->text(), head);
}

} // namespace
