// The editors' relationship tabs against the fixture book.

#include "FakeEditorForms.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "RelationshipTabs.h"
#include "RelationshipTabsProbe.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

using TTab = TRelationshipTabs::TTab;

// Triggers the actions of the editors' relationship tabs as a user would and checks the lists, the
// captions, the messages and the stored links. A link is a row in which one contact lists another:
// it appears on the Companies or Contacts tab of the first and on the Associated tab of the
// second. The forms fake stands in for other windows, giving scripted answers and recording what
// was asked or opened, while the prompter records messages. Links reads the table itself, so a
// test can tell a change on screen from a stored one.
class RelationshipTabsTest : public FixtureBookTest, protected TRelationshipTabsProbe {
protected:
    // The rows of ContactsRelationships, "contact>other:name", in order.
    QStringList Links() {
        // A link without a relationship name ends in the colon, as in "3>5:". Sorting by both ids
        // and the name lets a test compare the whole table.
        QStringList rows;
        auto q = gdm->OpenQuery("select ContactId, Other, Relationship from ContactsRelationships "
                                "order by ContactId, Other, Relationship");
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringLiteral("%1>%2:%3").arg(q->Fields(0).AsString(), q->Fields(1).AsString(),
                                                   q->Fields(2).AsString());
        return rows;
    }
    // The data module and the form factory are set before the contact is shown. The factory leads
    // the tabs to the fake, so no real dialog waits for input. Both stay owned by the fixture.
    template <class TEditor>
    std::unique_ptr<TEditor> Open(qint64 id) {
        auto editor = std::make_unique<TEditor>();
        editor->SetDataModule(gdm.get());
        editor->SetFormFactory(&forms);
        editor->ShowContact(id);
        return editor;
    }
    // Relationships holds the answers of the name dialog, used up one per question; "-1" stands
    // for Cancel.
    TFakeEditorForms forms;
    TScriptedPrompter prompter;
};

TEST_F(RelationshipTabsTest, TabsShowTheLinksWithTheirNamesAndCounts) {
    // The rows go in before the editor is opened, because it reads the links when it shows the
    // contact.
    gdm->ExecScript("insert into ContactsRelationships (ContactId, Other, Relationship) values (6, 5, 'Partner')");
    gdm->ExecScript("insert into ContactsRelationships (ContactId, Other, Relationship) values (3, 5, '')");
    auto acme = Open<TFmCompany>(Acme);
    TRelationshipTabs& tabs = *acme->Links();
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList());
    // The brackets tell the direction: "<Manager)" on a contact that Acme lists, "(Manager>" on
    // one that lists Acme.
    EXPECT_EQ(Texts(tabs.LstPeople), (QStringList{"Ann Lee  <Manager)", "John Smith  <Employee)"}));
    // The star marks a company and sorts it before the people. Zoë's link has no relationship
    // name, so her entry is the bare name.
    EXPECT_EQ(Texts(tabs.LstUp),
              (QStringList{"* Beta Corp  (Partner>", "Ann Lee  (Manager>", "John Smith  (Employee>", "Zoë Brown"}));
    // A tab without entries shows its plain caption, without a zero.
    EXPECT_EQ(Caption(*acme, tabs.TabAssociates), "Companies");
    EXPECT_EQ(Caption(*acme, tabs.TabContacts), "Contacts (2)");
    EXPECT_EQ(Caption(*acme, tabs.TabUp), "Associated (4)");

    auto hidden = Open<TFmPeople>(Hidden);
    EXPECT_EQ(Caption(*hidden, hidden->Links()->TabAssociates), "Companies");
    EXPECT_EQ(Caption(*hidden, hidden->Links()->TabContacts), "Contacts");
    EXPECT_EQ(Caption(*hidden, hidden->Links()->TabUp), "Associated");
}

// Links Zoë to Beta several times over and follows how the relationship name grows.
TEST_F(RelationshipTabsTest, LinkingACompanyAgainAddsTheNewNameAndCancelChangesNothing) {
    auto zoe = Open<TFmPeople>(Zoe);
    TRelationshipTabs& tabs = *zoe->Links();
    const QStringList before = Links();
    // The action links the company currently selected in the lookups, so the choice is made there
    // first.
    gdm->Lookups().SetSelectedCompanyId(Beta);

    forms.Relationships = {"-1"};
    tabs.A_LinkCompany->trigger();
    EXPECT_EQ(Links(), before);
    // The dialog is told both names and the present relationship, which is empty because there is
    // no link yet.
    EXPECT_EQ(forms.RelationshipNames, QStringList{"Zoë Brown|Beta Corp|"});

    // The first trigger stores Owner. The second answers CEO, which is added to the same row as
    // "Owner, CEO". The third is cancelled, and the fourth gives the name already stored.
    forms.Relationships = {"Owner", "CEO", "-1", "Owner, CEO"};
    tabs.A_LinkCompany->trigger();
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList{"Beta Corp  <Owner)"});
    tabs.A_LinkCompany->trigger();
    EXPECT_TRUE(Links().contains("3>6:Owner, CEO"));
    EXPECT_EQ(Texts(tabs.LstCompanies), QStringList{"Beta Corp  <Owner, CEO)"});
    EXPECT_EQ(Caption(*zoe, tabs.TabAssociates), "Companies (1)");
    // Cancel, then the same name again: neither writes nor asks anything.
    const QStringList linked = Links();
    tabs.A_LinkCompany->trigger();
    tabs.A_LinkCompany->trigger();
    EXPECT_EQ(Links(), linked);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

TEST_F(RelationshipTabsTest, LinkingWithoutAChoiceOrBeforeTheFirstSaveIsRefused) {
    const QStringList before = Links();
    auto zoe = Open<TFmPeople>(Zoe);
    // With -1 nothing is selected, so both actions stop at their request to choose someone.
    gdm->Lookups().SetSelectedCompanyId(-1);
    gdm->Lookups().SetSelectedPersonId(-1);
    zoe->Links()->A_LinkCompany->trigger();
    zoe->Links()->A_LinkPeoplePeople->trigger();
    auto fresh = Open<TFmPeople>(-1);
    // Valid choices are made now, so the refusals that follow can come only from the contact not
    // being saved.
    gdm->Lookups().SetSelectedCompanyId(Beta);
    gdm->Lookups().SetSelectedPersonId(Ann);
    fresh->Links()->A_LinkCompany->trigger();
    fresh->Links()->A_LinkPeoplePeople->trigger();
    fresh->Links()->A_SelectedPeople->trigger();
    // Neither is a contact that is gone and shown as new.
    auto gone = Open<TFmPeople>(4711);
    gone->Links()->A_LinkCompany->trigger();
    // The messages come in the order of the triggers: two from Zoë's window, three from the new
    // contact and one from the id that is gone.
    EXPECT_EQ(prompter.Messages, (QStringList{"You need to select a company form the company list.",
                                              "You need to select a contact form the contact list.",
                                              "Please save the record before linking company.",
                                              "Please save the record before linking another contact.",
                                              "Please save the record before linking contacts.",
                                              "Please save the record before linking company."}));
    EXPECT_EQ(Links(), before);
    // No name was asked for, so the refusals come before the dialog.
    EXPECT_TRUE(forms.RelationshipNames.isEmpty());
}

TEST_F(RelationshipTabsTest, LinkSelectedPeopleSkipsExistingLinksAndTheContactItself) {
    auto acme = Open<TFmCompany>(Acme);
    // Stands for having no selection to offer, which is answered with a message.
    forms.SelectedPeople.reset();
    acme->Links()->A_SelectedPeople->trigger();
    EXPECT_EQ(prompter.Messages, QStringList{"Please select people in the People window to link."});

    // John (1) already lists Acme, 5 is Acme itself and "x" is not an id, so Zoë (3) is the one
    // left to link.
    forms.SelectedPeople = QStringList{"1", "3", "5", "x"};
    acme->Links()->A_SelectedPeople->trigger();
    // The new row is 3>5 and not 5>3: the selected people list the company, so Zoë appears on its
    // Associated tab.
    EXPECT_EQ(Links(), (QStringList{"1>2:Friend", "1>5:Employee", "2>5:Manager", "3>5:", "5>1:Employee",
                                    "5>2:Manager"}));
    EXPECT_EQ(Texts(acme->Links()->LstUp), (QStringList{"Ann Lee  (Manager>", "John Smith  (Employee>", "Zoë Brown"}));
}

TEST_F(RelationshipTabsTest, RenameAndBreakWriteTheRightRow) {
    auto john = Open<TFmPeople>(John);
    TRelationshipTabs& tabs = *john->Links();
    Select(tabs.LstPeople, "Ann");
    // One answer for the rename and the same again for the second try, which is refused as already
    // present.
    forms.Relationships = {"Best friend", "Best friend"};
    tabs.A_RelationshipPeoplePeople->trigger();
    EXPECT_EQ(forms.RelationshipNames.last(), "John Smith|Ann Lee|Friend");
    EXPECT_TRUE(Links().contains("1>2:Best friend"));
    // Selects Ann again, so the second try does not depend on the selection outliving the rename.
    Select(tabs.LstPeople, "Ann");
    tabs.A_RelationshipPeoplePeople->trigger();
    EXPECT_EQ(prompter.Messages, QStringList{"The contact is in the list already with the same relationship."});

    Select(tabs.LstCompanies, "Acme");
    tabs.A_BreakLink->trigger();
    // Just John's own row goes; the opposite link 5>1 is a row of its own and is still there at
    // the end.
    EXPECT_FALSE(Links().contains("1>5:Employee"));
    EXPECT_EQ(Caption(*john, tabs.TabAssociates), "Companies");

    auto acme = Open<TFmCompany>(Acme);
    // Ann and Acme list each other, both as Manager. From the Associated tab the row to change is
    // 2>5, and 5>2 has to keep its name.
    Select(acme->Links()->LstUp, "Ann");
    forms.Relationships = {"Engineer"};
    acme->Links()->A_Association->trigger();
    // The linking contact's name comes first on the Associated tab.
    EXPECT_EQ(forms.RelationshipNames.last(), "Ann Lee|Acme Ltd|Manager");
    EXPECT_TRUE(Links().contains("2>5:Engineer"));
    Select(acme->Links()->LstUp, "Ann");
    acme->Links()->A_BreakAssociatedLink->trigger();
    // 5>2:Manager has survived both the rename and the break of its opposite.
    EXPECT_EQ(Links(), (QStringList{"1>2:Best friend", "5>1:Employee", "5>2:Manager"}));
    // Nothing selected: nothing happens.
    acme->Links()->LstUp->clearSelection();
    acme->Links()->A_BreakAssociatedLink->trigger();
    EXPECT_EQ(Links().size(), 3);
}

TEST_F(RelationshipTabsTest, NamesWithQuotesBackslashesAndAccentsRoundTrip) {
    auto zoe = Open<TFmPeople>(Zoe);
    gdm->Lookups().SetSelectedPersonId(John);
    // Mixes the characters that SQL text or escaping could spoil with letters outside ASCII, and
    // expects them back unchanged.
    const QString name = QStringLiteral("O'Brien's \\ \"Chef\" – Zoë");
    forms.Relationships = {name};
    zoe->Links()->A_LinkPeoplePeople->trigger();
    EXPECT_TRUE(Links().contains("3>1:" + name));
    EXPECT_EQ(Texts(zoe->Links()->LstPeople), QStringList{"John Smith  <" + name + ")"});
    auto john = Open<TFmPeople>(John);
    // The same row seen from John's side, with the brackets turned round.
    EXPECT_TRUE(Texts(john->Links()->LstUp).contains("Zoë Brown  (" + name + ">"));
}

TEST_F(RelationshipTabsTest, ATooLongNameIsToldAndNothingIsStored) {
    auto zoe = Open<TFmPeople>(Zoe);
    gdm->Lookups().SetSelectedCompanyId(Beta);
    // 101 characters are more than a relationship name may have.
    forms.Relationships = {QString(101, u'x')};
    const QStringList before = Links();
    zoe->Links()->A_LinkCompany->trigger();
    EXPECT_EQ(prompter.Messages, QStringList{"The link is not saved, because the relationship name is too long."});
    EXPECT_EQ(Links(), before);
}

TEST_F(RelationshipTabsTest, EditOpensTheLinkedContactOfItsKind) {
    gdm->ExecScript("insert into ContactsRelationships (ContactId, Other, Relationship) values (6, 5, 'Partner')");
    auto acme = Open<TFmCompany>(Acme);
    TRelationshipTabs& tabs = *acme->Links();
    tabs.A_EditCompany->trigger();   // empty list
    // Ann Lee is first in the list, so contact 2 is opened.
    tabs.A_EditContact->trigger();   // no selection: the first item
    // The Associated tab mixes companies and people, so the action must pick the window by the
    // kind of the entry: company 6 here, person 1 below.
    Select(tabs.LstUp, "* Beta");
    tabs.A_EditAssociated->trigger();
    Select(tabs.LstUp, "John");
    tabs.A_EditAssociated->trigger();
    // Four triggers give three calls, since the one on the empty company list opens nothing.
    EXPECT_EQ(forms.Calls, (QStringList{"ShowPerson 2", "ShowCompany 6", "ShowPerson 1"}));
}

TEST_F(RelationshipTabsTest, TheTabButtonFollowsTheShownTab) {
    auto john = Open<TFmPeople>(John);
    TRelationshipTabs& tabs = *john->Links();
    auto* pages = john->findChild<QTabWidget*>("PageControl1");
    // The button and the action are not reached through the tabs, so they are found by their
    // object names.
    auto* bnTab = john->findChild<QToolButton*>("BnTab");
    auto* addField = john->findChild<QAction*>("A_AddField");
    // A tab never shown keeps its commands.
    EXPECT_TRUE(tabs.A_SelectedPeople->isEnabled());
    pages->setCurrentWidget(tabs.TabAssociates);
    EXPECT_FALSE(bnTab->isHidden());
    EXPECT_EQ(bnTab->text(), "Companies");
    EXPECT_EQ(bnTab->menu(), tabs.PmAssociates);
    EXPECT_FALSE(addField->isEnabled());
    // The first page is not a relationship tab: the button disappears, adding fields is possible
    // again and the commands of the tab just left are switched off.
    pages->setCurrentIndex(0);
    EXPECT_TRUE(bnTab->isHidden());
    EXPECT_TRUE(addField->isEnabled());
    EXPECT_FALSE(tabs.A_LinkCompany->isEnabled());
    pages->setCurrentWidget(tabs.TabUp);
    EXPECT_EQ(bnTab->text(), "Associated");
    EXPECT_TRUE(tabs.A_SelectedPeople->isEnabled());
}

TEST_F(RelationshipTabsTest, TheCompanyEditorLeavesTheContactsTabOutWhenAsked) {
    TStationSettings settings;
    settings.HideContactsCompany = true;
    // Set before the editor is opened, which decides then whether the tab is shown.
    StationSettings = &settings;
    auto acme = Open<TFmCompany>(Acme);
    auto* pages = acme->findChild<QTabWidget*>("PageControl1");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(acme->Links()->TabContacts)));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(acme->Links()->TabUp)));
    // The global points at a local object, so it is cleared before that object goes out of scope
    // and a later test could follow it.
    StationSettings = nullptr;
}

TEST_F(RelationshipTabsTest, AClickFollowsInTheQuickViewOnlyWhileItIsShown) {
    TStationSettings settings;
    StationSettings = &settings;
    auto john = Open<TFmPeople>(John);
    QListWidget* list = john->Links()->LstCompanies;
    list->setCurrentRow(0);
    // The signal is emitted by hand because setting the current row from code is not a click.
    emit list->itemClicked(list->item(0));
    settings.QuickViewShown = true;
    emit list->itemClicked(list->item(0));
    // The quick view is still shown, but this flag holds back the third click.
    settings.ShowingContact = true;
    emit list->itemClicked(list->item(0));
    // Of three clicks only the second gets through, with the id of John's company, Acme.
    EXPECT_EQ(forms.Calls, QStringList{"QuickViewContact 5"});
    StationSettings = nullptr;
}

} // namespace
