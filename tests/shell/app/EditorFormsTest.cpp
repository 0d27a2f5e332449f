// The contact editors reached through the form factory.

#include "app/ComFormFactory.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "app/FormRegistry.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include <QLineEdit>

namespace {

class EditorFormsTest : public FixtureBookTest {
protected:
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

} // namespace
