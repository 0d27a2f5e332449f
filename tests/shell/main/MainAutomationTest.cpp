/*
 * Drives the automation object of the main window and checks what it does to the editors, the
 * lists and the shared cursor in GDm. The fixture builds the window, registers the sync forms and
 * fetches the object. A test then gives a command and reads the result back through the form
 * factory, the cursor or the prompter. Forms open and close through window events, so OpenEditors
 * and CloseEditors flush these themselves. File dialogs take their answer from prompter.Files,
 * which has to be filled before the call that asks.
 */
#include "main/MainAutomation.h"

#include "FormCompany.h"
#include "FormPeople.h"
#include "import/FormSync.h"
#include "MainWindowFormsFixture.h"

#include <QAction>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class MainAutomationTest : public MainWindowFormsTest {
protected:
    void SetUp() override {
        MainWindowFormsTest::SetUp();
        RegisterSyncForms(factory);
        automation = main->Automation();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_NE(automation, nullptr);
    }
    // Gives the person before the company, each with its contact id, and at most one of each kind.
    // An editor on a new contact shows up with the id -1.
    QStringList OpenEditors() {
        FlushWindowEvents();
        QStringList open;
        if (auto* person = factory.FindForm<TFmPeople>()) open << u"person "_qs + QString::number(person->GetContactId());
        if (auto* company = factory.FindForm<TFmCompany>()) open << u"company "_qs + QString::number(company->GetContactId());
        return open;
    }
    void CloseEditors() {
        for (const char* editor : {"TFmPeople", "TFmCompany"})
            if (QWidget* form = factory.FindForm(QLatin1String(editor))) form->close();
        // Without the flush an editor closed here could still be found by the next case.
        FlushWindowEvents();
    }

    TMainAutomation* automation = nullptr;
};

TEST_F(MainAutomationTest, CountsLoadTheCursorFromTheOpenListOfTheirKindOnly) {
    auto* people = factory.FindForm<TFmNav>();
    ASSERT_NE(people, nullptr);
    // 42 is a marker: it outlives the count of the closed companies list and is gone once the
    // people count has loaded its own ids.
    GDm->Cursor().SetCursorIds({u"42"_qs});
    // The companies list is not open: nothing changes.
    EXPECT_EQ(automation->GetListedCompaniesCount(), 0);
    EXPECT_EQ(GDm->Cursor().CursorIds(), QStringList{u"42"_qs});
    const int listed = automation->GetListedPeopleCount();
    EXPECT_GT(listed, 0);
    EXPECT_EQ(GDm->Cursor().CursorIds(), people->ListedIds());
    EXPECT_EQ(automation->GetSelectedPeopleCount(), people->SelectedIds().size());
    factory.ShowCompaniesList(0);
    FlushWindowEvents();
    EXPECT_EQ(automation->GetListedCompaniesCount(), 2);
    EXPECT_EQ(GDm->Cursor().CursorIds(), (QStringList{u"5"_qs, u"6"_qs}));
    people->close();
    FlushWindowEvents();
    // Counting a closed list gives 0 and leaves the ids of the last counted list, 5 and 6, in the
    // cursor.
    EXPECT_EQ(automation->GetListedPeopleCount(), 0);
    EXPECT_EQ(GDm->Cursor().CursorIds(), (QStringList{u"5"_qs, u"6"_qs}));
}

TEST_F(MainAutomationTest, RequestsKeptDuringStartUpAreCarriedOutWhenItEnds) {
    struct Case {
        const char* name;
        int index;
        qint64 viewId;
        QStringList opened;
    };
    // The index counts from 0: in the cursor 2, 1, 5 index 2 is contact 5, a company. In the last
    // case view id 1 opens person 1, although index 2 is set as well.
    const Case cases[] = {
        {"index 0 means none", 0, 0, {}},
        {"the contact at index 2 of the cursor", 2, 0, {u"company 5"_qs}},
        {"a contact that no longer exists", 0, 77, {}},
        {"ViewContact wins over ShowContact", 2, 1, {u"person 1"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseEditors();
        GDm->Cursor().SetCursorIds({u"2"_qs, u"1"_qs, u"5"_qs});
        // Both requests are cleared before the start begins, so none of the previous case is
        // carried out in this one.
        automation->SetDeferredShowIndex(0);
        automation->SetDeferredViewId(0);
        main->SetShowInProgress(true);
        EXPECT_TRUE(automation->IsShowInProgress());
        automation->SetDeferredShowIndex(c.index);
        automation->SetDeferredViewId(c.viewId);
        EXPECT_TRUE(OpenEditors().isEmpty());
        // Ending the start is what carries out the request; until then it is only kept.
        main->SetShowInProgress(false);
        EXPECT_EQ(OpenEditors(), c.opened);
    }
}

TEST_F(MainAutomationTest, WindowCommandsOfTheAutomationObject) {
    automation->ClearPeopleEdit();
    EXPECT_EQ(OpenEditors(), QStringList{u"person -1"_qs});
    CloseEditors();
    automation->ClearCompanyEdit();
    EXPECT_EQ(OpenEditors(), QStringList{u"company -1"_qs});
    CloseEditors();
    // No contact list in front: no addresses, nothing shown.
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) sub->close();
    FlushWindowEvents();
    EXPECT_EQ(automation->GetContactsEmails(false, u";"_qs), QString());
    EXPECT_TRUE(prompter.Messages.isEmpty());
    automation->MinimizeApplication();
    EXPECT_TRUE(main->isMinimized());
    automation->RestoreApplication();
    EXPECT_FALSE(main->isMinimized());
    GDm->Cursor().SetNewContactCategoryIds(u"1,3"_qs);
    automation->EndCategories();
    EXPECT_EQ(GDm->Cursor().NewContactCategoryIds(), QString());
}

TEST_F(MainAutomationTest, TheChangeLogTestCommandOpensTheSyncWindow) {
    auto* command = main->findChild<QAction*>(u"A_TestChangeLog"_qs);
    ASSERT_NE(command, nullptr);
    command->trigger();
    FlushWindowEvents();
    auto* sync = factory.FindForm<TFmSync>();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->windowTitle(), u"Sync"_qs);
    EXPECT_EQ(sync->DatePicker->date(), QDate::currentDate());
    // Cancelling the file dialog still writes the counts of the last run.
    sync->TntButton2Click();
    // No log has been applied in this window yet, so all three counts are 0.
    EXPECT_EQ(sync->Memo->toPlainText(), u"Delete: 0\nNew: 0\nUpdate: 0"_qs);
}

TEST_F(MainAutomationTest, TheSyncWindowWritesAndAppliesChangeLogFiles) {
    factory.ShowSyncTest();
    auto* sync = factory.FindForm<TFmSync>();
    ASSERT_NE(sync, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"log.xml"_qs);
    // With so early a date the log takes in the six contacts that the second half counts as New.
    sync->DatePicker->setDate(QDate(1899, 12, 30));
    sync->TimePicker->setTime(QTime(0, 0));
    prompter.Files << file;
    sync->TntButton1Click();
    ASSERT_TRUE(QFile::exists(file));
    // The same log applied to the same book finds every contact by its name.
    prompter.Files << file;
    sync->TntButton2Click();
    const QString memo = sync->Memo->toPlainText();
    // Only the beginning is compared: the counts, the heading and the first pair. 1=1 says that
    // contact 1 of the log was matched to contact 1 of the book.
    EXPECT_TRUE(memo.startsWith(u"Delete: 0\nNew: 6\nUpdate: 0\nLocalID=ServerID\n1=1\n"_qs)) << memo.toStdString();
}

}  // namespace
