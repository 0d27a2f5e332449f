// The road of one edit through the real windows: list, editor, save, list.

#include "FormPeople.h"
#include "app/FormRegistry.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "ListFormsFixture.h"
#include "ScriptedPrompter.h"

#include <QLineEdit>
#include <QTest>

namespace {

class RoadOfOneEdit : public ListFormsTest<TFormFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        // This comes after the base set-up because it works on the fixture's factory. The test
        // needs TFmPeople from that factory, first for EditCurrent to open and then for FindForm
        // to return.
        RegisterEditorForms(factory);
    }
    TScriptedPrompter prompter;
};

TEST_F(RoadOfOneEdit, ListEditorSaveList) {
    TFmNav* people = factory.ShowPeopleList(0);
    ASSERT_NE(people, nullptr);
    const QStringList listed = Texts(people);
    // indexOf gives -1 for an absent name, so the check below stops the test before a wrong row is
    // selected. The position in Texts serves as the row in Items, so both must keep the same
    // order.
    const int row = int(listed.indexOf("John Smith"));
    ASSERT_GE(row, 0) << listed.join(", ").toStdString();
    people->LstPeople->selectionModel()->setCurrentIndex(people->LstPeople->Items()->index(row),
                                                         QItemSelectionModel::ClearAndSelect);
    people->EditCurrent();
    TFmPeople* editor = factory.FindForm<TFmPeople>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->EdFullName->text(), "John Smith");

    // Selecting first makes the typed keys replace the old name instead of adding to it.
    editor->EdFullName->selectAll();
    QTest::keyClicks(editor->EdFullName, "Johnny Smith");
    TFrmSections& sections = *editor->Sections();
    // Sections count from 0, so this is "Work", as the reopened contact shows below.
    sections.GetSection(1)->GetField(0)->SetFieldValue("johnny@acme.example");
    TFrmSection* added = sections.AddSection("Holiday");
    added->AddField("Phone", "555 1234", 0);
    added->AddField("Email", "beach@example.net", 0);
    sections.OnChange(nullptr);
    ASSERT_TRUE(editor->SaveContact(true)) << prompter.Messages.join("\n").toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join("\n").toStdString();

    ASSERT_EQ(gdm->OpenRead("select FullName, GivenName from People where Id = ?", {qint64(John)}), 1);
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), "Johnny Smith");
    EXPECT_EQ(gdm->OpenRead("select * from SectionFields where ContactId = ? and FieldValue = ?",
                            {qint64(John), QString("johnny@acme.example")}),
              1);
    EXPECT_EQ(gdm->OpenRead("select f.FieldName from Sections s join SectionFields f on f.SectionId = s.Id "
                            "where s.ContactId = ? and s.Name = 'Holiday' order by f.OrderNo",
                            {qint64(John)}),
              2);
    // A save that inserted a new person instead of changing John's row would raise this total.
    EXPECT_EQ(gdm->OpenRead("select * from People"), 6);

    // The editor told the list on saving; nothing refreshes it here.
    EXPECT_TRUE(Texts(people).contains("Johnny Smith")) << Texts(people).join(", ").toStdString();
    // The list is compared by whole entries, so "Johnny Smith" does not count as "John Smith".
    EXPECT_FALSE(Texts(people).contains("John Smith"));

    // A second editor reads the contact from the database, so its sections come from stored rows
    // and not from what the first editor still holds.
    TFmPeople reopened;
    reopened.SetDataModule(gdm.get());
    reopened.ShowContact(John);
    ASSERT_EQ(reopened.Sections()->SectionCount(), 3);
    EXPECT_EQ(reopened.Sections()->GetSectionName(0), "Home");
    EXPECT_EQ(reopened.Sections()->GetSectionName(1), "Work");
    EXPECT_EQ(reopened.Sections()->GetSectionName(2), "Holiday");
    editor->close();
    people->close();
}

} // namespace
