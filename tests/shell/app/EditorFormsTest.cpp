// The contact editors reached through the form factory.

#include "app/ComFormFactory.h"
#include "EditorDialogs.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "RelationshipTabs.h"
#include "../../editor/RelationshipTabsProbe.h"
#include "app/FormRegistry.h"
#include "lists/FormNav.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "WhenModal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

class EditorFormsTest : public FixtureBookTest, protected TRelationshipTabsProbe {
protected:
    // The list window with the named contact current, as the user leaves it.
    static void Choose(TFmNav* list, const QString& name) {
        ASSERT_NE(list, nullptr);
        list->LstPeople->Items()->FetchAll();
        auto* model = list->LstPeople->Items();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data().toString() == name)
                list->LstPeople->selectionModel()->setCurrentIndex(model->index(row), QItemSelectionModel::ClearAndSelect);
    }
    // Runs the command, answering the relationship dialog it opens with Name.
    static void RunNaming(QAction* command, const QString& name) {
        WhenModal([name](QDialog* dialog) {
            static_cast<TFmRelationship*>(dialog)->Listbox->setCurrentText(name);
            dialog->accept();
        });
        command->trigger();
    }
    TScriptedPrompter prompter;
};

TEST_F(EditorFormsTest, ShowPersonAndShowCompanyOpenOneEditorEach) {
    QStringList actions;   // outlives the windows that report to it
    TFormFactory factory(gdm.get());
    RegisterEditorForms(factory);
    factory.SetOnFieldActionChanged([&actions](const QString& action, const QString& value) {
        actions << action + u'=' + value;
    });

    TFmPeople* person = factory.ShowPerson(John);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->EdFullName->text(), "John Smith");
    EXPECT_TRUE(actions.contains("name=John Smith"));
    EXPECT_EQ(factory.ShowPerson(Ann), person);
    EXPECT_EQ(person->EdFullName->text(), "Ann Lee");
    EXPECT_FALSE(person->GetIsNewContact());

    TFmCompany* company = factory.ShowCompany(-1);
    ASSERT_NE(company, nullptr);
    EXPECT_TRUE(company->GetIsNewContact());
    EXPECT_EQ(factory.FindForm<TFmCompany>(), company);
    person->close();
    company->close();
}

// Both editors are open, on a person and a company: a link made, renamed or
// broken in either shows at once in the other one's tabs.
TEST_F(EditorFormsTest, ALinkWrittenInOneEditorShowsInTheOtherOpenEditor) {
    TFormFactory factory(gdm.get());
    RegisterListForms(factory);
    RegisterEditorForms(factory);
    TFmCompany* beta = factory.ShowCompany(Beta);
    TFmPeople* zoe = factory.ShowPerson(Zoe);
    ASSERT_TRUE(beta && zoe);
    TRelationshipTabs& betaTabs = *beta->Links();
    TRelationshipTabs& zoeTabs = *zoe->Links();
    ASSERT_EQ(Texts(betaTabs.LstUp), QStringList());

    // Zoë links Beta Corp, the company chosen in the companies list.
    Choose(factory.ShowCompaniesList(0), QStringLiteral("Beta Corp"));
    RunNaming(zoeTabs.A_LinkCompany, QStringLiteral("Adviser"));
    EXPECT_EQ(Texts(zoeTabs.LstCompanies), QStringList{"Beta Corp  <Adviser)"});
    EXPECT_EQ(Texts(betaTabs.LstUp), QStringList{"Zoë Brown  (Adviser>"});
    EXPECT_EQ(Caption(*beta, betaTabs.TabUp), "Associated (1)");

    // Renamed on Zoë's side.
    Select(zoeTabs.LstCompanies, "Beta");
    RunNaming(zoeTabs.A_Relationship, QStringLiteral("Owner"));
    EXPECT_EQ(Texts(betaTabs.LstUp), QStringList{"Zoë Brown  (Owner>"});

    // Broken on Beta's side.
    Select(betaTabs.LstUp, "Zoë");
    betaTabs.A_BreakAssociatedLink->trigger();
    EXPECT_EQ(Texts(zoeTabs.LstCompanies), QStringList());
    EXPECT_EQ(Caption(*zoe, zoeTabs.TabAssociates), "Companies");

    // Beta links Zoë, selected in the people list, from its Associated tab.
    Choose(factory.ShowPeopleList(0), QStringLiteral("Zoë Brown"));
    betaTabs.A_SelectedPeople->trigger();
    EXPECT_EQ(Texts(zoeTabs.LstCompanies), QStringList{"Beta Corp"});
    EXPECT_EQ(Caption(*zoe, zoeTabs.TabAssociates), "Companies (1)");

    // Beta links a person of its own (its Contacts tab): Zoë's Associated tab follows.
    RunNaming(betaTabs.A_LinkPeoplePeople, QStringLiteral("Partner"));
    EXPECT_EQ(Texts(zoeTabs.LstUp), QStringList{"* Beta Corp  (Partner>"});
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    zoe->close();
    beta->close();
}

} // namespace
