// The editors' keys as a user presses them in the running program (the real
// start-up on the demo book): no key typed into a name box changes a stored
// name, and the linking keys offer the contact highlighted in its list.

#include "EditorDialogs.h"
#include "RelationshipTabs.h"
#include "FormCompany.h"
#include "FormPeople.h"
#include "KeySweep.h"
#include "StartupFixture.h"
#include "WhenModal.h"
#include "app/ComFormFactory.h"
#include "lists/FormNav.h"
#include "main/FormMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The name columns of a stored contact, as one text.
QString StoredName(TGDm& dm, qint64 id) {
    if (dm.OpenRead(QStringLiteral("select FullName, Title, GivenName, MidName, Surname, Notes from People "
                                   "where Id = ?"),
                    {id}) != 1)
        return QStringLiteral("(no such contact)");
    QStringList columns;
    for (int i = 0; i < 6; ++i) columns << dm.QryRead->Fields(i).AsString();
    return columns.join(u'|');
}

class EditorKeysRoad : public Startup {
protected:
    void Activate() {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    }
    QStringList DemoArguments() { return BookArguments() << QStringLiteral("changedb") << QStringLiteral("demo.fdb"); }
};

TEST_F(EditorKeysRoad, NoCommandKeyPressedInANameBoxChangesTheStoredName) {
    const QStringList arguments = DemoArguments();
    qint64 person = 0, company = 0;
    QString personBefore, companyBefore;
    TKeySweep personKeys, companyKeys;
    whileRunning = [&] {
        // The name parts are shown, so that each is a box of its own.
        StationSettings->ShowNames = 1;
        person = GDm->Lookups().FindPersonIdByName(QStringLiteral("Dominic Brightwater"));
        company = GDm->Lookups().FindCompanyIdByName(QStringLiteral("Brightwater Bakery Ltd"));
        ASSERT_GT(person, 0);
        ASSERT_GT(company, 0);
        personBefore = StoredName(*GDm, person);
        companyBefore = StoredName(*GDm, company);
        auto* factory = shown->FormFactory();
        // The editor while it shows the contact, stored; the contact is
        // opened again only when a key left it or changed it.
        const auto showing = [factory](const char* editorClass, qint64 id) -> TFmPeopleBase* {
            auto* editor = qobject_cast<TFmPeopleBase*>(factory->FindForm(QLatin1String(editorClass)));
            return editor && editor->GetContactId() == id && !editor->GetIsNewContact() ? editor : nullptr;
        };
        personKeys = SweepKeysInBoxes(
            [&]() -> QWidget* {
                TFmPeopleBase* editor = showing("TFmPeople", person);
                return editor && !editor->IsModified() ? editor : factory->ShowPerson(person);
            },
            "Panel1", [&] { return showing("TFmPeople", person) != nullptr; });
        companyKeys = SweepKeysInBoxes(
            [&]() -> QWidget* {
                TFmPeopleBase* editor = showing("TFmCompany", company);
                return editor && !editor->IsModified() ? editor : factory->ShowCompany(company);
            },
            "Panel1", [&] { return showing("TFmCompany", company) != nullptr; });
    };
    ASSERT_EQ(Run(arguments), 0);
    // The demo book as the next start finds it.
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(book + QStringLiteral("/data/demo.fdb"));
    ASSERT_TRUE(dm->Connect());
    EXPECT_EQ(StoredName(*dm, person), personBefore);
    EXPECT_EQ(StoredName(*dm, company), companyBefore);
    EXPECT_EQ(personKeys.Changed, QStringList()) << personKeys.Changed.join(u'\n').toStdString();
    EXPECT_EQ(companyKeys.Changed, QStringList()) << companyKeys.Changed.join(u'\n').toStdString();
    // The mail merge address has a key of its own, as in the other edition,
    // and outside a notes box Shift+Ctrl+M still defines it.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M)}) {
        const QStringList opened = personKeys.Opened.value(key.toString());
        EXPECT_TRUE(opened.contains(QStringLiteral("TFmChooseMailing"))) << opened.join(u',').toStdString();
    }
    EXPECT_TRUE(companyKeys.Opened.value(QStringLiteral("Ctrl+Alt+M")).contains(QStringLiteral("TFmChooseMailing")));
}

// The legacy edition's keys of the section and contact commands, pressed in
// the name box of this edition's person editor: each runs its command (a
// section command without a section says so), none types, and the stored
// name stays as it was.
TEST_F(EditorKeysRoad, TheOtherEditionsSectionAndContactKeysRunTheirCommandsFromTheNameBox) {
    const QString noSection = QStringLiteral("Please select a section or a section field first in order to %1");
    struct Case {
        QKeySequence key;
        bool linkSelected;        // a person of the Contacts tab is selected first
        QStringList said;         // the messages the command shows
        QStringList opened;       // the windows it opens (closed as they come)
        int linksAfter;           // the contact's links to persons afterwards
    };
    const Case cases[] = {
        {QKeySequence(Qt::ALT | Qt::Key_D), false, {noSection.arg("move.")}, {}, 1},
        {QKeySequence(Qt::ALT | Qt::Key_U), false, {noSection.arg("move.")}, {}, 1},
        {QKeySequence(Qt::ALT | Qt::Key_Y), false, {noSection.arg("delete.")}, {}, 1},
        // The larger editor outside a notes box: nothing, as in the other edition.
        {QKeySequence(Qt::ALT | Qt::Key_M), false, {}, {}, 1},
        {QKeySequence(Qt::ALT | Qt::Key_R), true, {}, {"TFmRelationship"}, 1},
        {QKeySequence(Qt::ALT | Qt::Key_B), true, {}, {}, 0},
        // This edition's own keys of the same commands still run them.
        {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D), false, {noSection.arg("move.")}, {}, 0},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), false, {}, {"TFmChooseMailing"}, 0},
    };
    qint64 person = 0;
    QString before, after;
    whileRunning = [&] {
        person = GDm->Lookups().FindPersonIdByName(QStringLiteral("Dominic Brightwater"));
        ASSERT_GT(person, 0);
        const TContactId other = GDm->Writes().InsertNamedContact(QStringLiteral("Pat Linked"), false);
        GDm->Relationships().AddRelationship(QStringLiteral("Friend"), TContactId(person), other);
        before = StoredName(*GDm, person);
        TFmPeople* editor = shown->FormFactory()->ShowPerson(person);
        ASSERT_NE(editor, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key.toString().toStdString());
            Activate();
            if (c.linkSelected) {
                ASSERT_EQ(editor->Links()->LstPeople->count(), 1);
                editor->Links()->LstPeople->setCurrentRow(0);
            }
            prompter.Messages.clear();
            const QString typed = editor->EdFullName->text();
            const QStringList opened = PressClosingWhatOpens(editor->EdFullName, c.key);
            EXPECT_EQ(prompter.Messages, c.said);
            EXPECT_EQ(opened, c.opened);
            EXPECT_EQ(editor->EdFullName->text(), typed);
            EXPECT_EQ(GDm->Relationships().LinksFromContact(TContactId(person), false).size(), c.linksAfter);
        }
        after = StoredName(*GDm, person);
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(after, before);
    auto dm = std::make_unique<TGDm>();
    dm->SetDatabase(book + QStringLiteral("/data/demo.fdb"));
    ASSERT_TRUE(dm->Connect());
    EXPECT_EQ(StoredName(*dm, person), before);
}

TEST_F(EditorKeysRoad, LinkCompanyOffersTheCompanyJustSavedAndHighlighted) {
    QString offered;
    QString highlighted;
    whileRunning = [&] {
        Activate();
        shown->findChild<QAction*>(QStringLiteral("A_NavCompany"))->trigger();
        auto* companies = qobject_cast<TFmNavCompany*>(shown->FormFactory()->FindForm(QStringLiteral("TFmNavCompany")));
        ASSERT_NE(companies, nullptr);
        // A company chosen in the list first, then a new one saved.
        companies->LstPeople->setFocus();
        QTest::keyClick(companies->LstPeople, Qt::Key_Down);
        companies->LstPeople->setFocus();
        QTest::keyClick(companies->LstPeople, Qt::Key_N, Qt::ControlModifier);
        auto* editor = qobject_cast<TFmCompany*>(shown->FormFactory()->FindForm(QStringLiteral("TFmCompany")));
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor->EdFullName);
        QTest::keyClicks(editor->EdFullName, QStringLiteral("Harbour Lights Ltd"));
        QTest::keyClick(editor->EdFullName, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(editor->GetIsNewContact()) << prompter.Messages.join(u'\n').toStdString();
        highlighted = companies->LstPeople->currentIndex().data().toString();

        TFmPeople* personEditor =
            shown->FormFactory()->ShowPerson(GDm->Lookups().FindPersonIdByName(QStringLiteral("Dominic Brightwater")));
        ASSERT_NE(personEditor, nullptr);
        Activate();
        personEditor->EdFullName->setFocus();
        WhenModal([&](QDialog* dialog) {
            if (auto* ask = qobject_cast<TFmRelationship*>(dialog)) offered = ask->LbB->text();
            dialog->reject();
        });
        QTest::keyClick(personEditor->EdFullName, Qt::Key_L, Qt::ControlModifier);
    };
    ASSERT_EQ(Run(DemoArguments()), 0);
    EXPECT_EQ(highlighted, QStringLiteral("Harbour Lights Ltd"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Harbour Lights Ltd"))) << offered.toStdString();
}

} // namespace
