// The road a new user takes through the running program: the real start-up,
// the windows it opens and the keys a user presses in them, and the book as
// the next start finds it.

#include "main/FormMain.h"
#include "lists/FormNav.h"
#include "FormPeople.h"
#include "search/FormQuickSearch.h"
#include "search/FormSearchContacts.h"
#include "FrameField.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "app/ComFormFactory.h"
#include "lists/FormInitial.h"
#include "FormLabels.h"
#include "lists/InitialGrid.h"
#include "app/QtPrompter.h"
#include "StartupFixture.h"
#include "WhenModal.h"
#include "xml/LabelsXml.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QToolButton>
#include <QComboBox>
#include <QListWidget>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// The fixture for tests that run the real start-up. A test puts its user steps into whileRunning,
// calls Run and expects 0 from it, then often reads the book again through OpenBookAgain. An
// ASSERT inside the lambda leaves only that lambda, so Run still returns and the checks after it
// still count; values they need are therefore declared outside the lambda.
class UsersRoad : public Startup {
protected:
    // Type and Press send to the focus widget, and Qt has none while no window of the application
    // is active, so a test calls this before its first key.
    void Activate() {
        shown->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    }
    // The string picks the window and T is only the type it is seen as: TFmNav serves for both
    // "TFmNav" and "TFmNavCompany". Null means that no such form is open or that it is not a T.
    template <class T>
    T* Find(const char* formClass) const {
        return qobject_cast<T*>(shown->FormFactory()->FindForm(QString::fromLatin1(formClass)));
    }
    TFmNav* People() const { return Find<TFmNav>("TFmNav"); }
    // The demo book of a working directory of its own.
    QStringList DemoArguments() { return BookArguments() << QStringLiteral("changedb") << QStringLiteral("demo.fdb"); }
    // Looks the editor up afresh at each call. A closed editor gets deleted, so a pointer kept
    // from before the close must not be used to find out whether one is still open.
    TFmPeople* PersonEditor() const { return Find<TFmPeople>("TFmPeople"); }
    // Keys go where the focus is, as a user's typing does.
    static void Type(const QString& text) {
        // The receiver is taken once, so the whole text goes to the same widget even if the focus
        // moves while it is typed. With no focus the ASSERT leaves this helper only, and the
        // caller goes on.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, text);
    }
    // Looks up the focus anew for each key, so a key that opens or closes a window sends the next
    // one to wherever the focus went.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
    }
    // Ctrl+N in the people list: the person editor on a new person, its name box focused.
    TFmPeople* NewPersonFromTheList() {
        TFmNav* people = People();
        if (!people) return nullptr;
        people->LstPeople->setFocus();
        QTest::keyClick(people->LstPeople, Qt::Key_N, Qt::ControlModifier);
        TFmPeople* editor = PersonEditor();
        // Null stands for a missing list or editor and for an editor without the caret in its name
        // box, so one ASSERT_NE in the test covers them all before it types the name.
        if (editor && QApplication::focusWidget() != editor->EdFullName) return nullptr;
        return editor;
    }
    // Searches the sections in order and returns the first row of that name; a second row of the
    // same name is never reached. Null if no section has one.
    static TFrmField* Row(TFmPeople* editor, const QString& name) {
        for (int i = 0; i < editor->Sections()->SectionCount(); ++i)
            for (int j = 0; j < editor->Sections()->GetSection(i)->FieldCount(); ++j)
                if (TFrmField* row = editor->Sections()->GetSection(i)->GetField(j); row->GetFieldName() == name)
                    return row;
        return nullptr;
    }
    // Reads the names after the program has ended, so they are what was stored and not what a
    // window shows. The order by FullName lets a test compare against a fixed list.
    QStringList StoredNames() {
        QStringList names;
        const auto dm = OpenBookAgain();
        // A text no test expects, so a book that fails to open cannot pass for an empty one.
        if (!dm) return {QStringLiteral("(the book did not open)")};
        dm->OpenRead(QStringLiteral("select FullName from People order by FullName"));
        for (dm->QryRead->First(); !dm->QryRead->Eof(); dm->QryRead->Next())
            names << dm->QryRead->FieldByName(QStringLiteral("FullName")).AsString();
        return names;
    }
};

// Three runs over one book, each resting on the one before: the first stores Ada and switches the
// name parts on, the second stores Ben with a phone number, the third changes that number. None of
// them presses a save key.
TEST_F(UsersRoad, WhatIsTypedCountsWhereverTheCaretStillIs) {
    // Made once and passed to all three runs, so that each finds what the last one stored.
    const QStringList arguments = BookArguments();
    // A new person's name, and the main window closes with the caret in the name box.
    whileRunning = [&] {
        // From the next start on the name parts are shown ("Full name, surname and given name").
        StationSettings->ShowNames = 1;
        Activate();
        ASSERT_NE(NewPersonFromTheList(), nullptr);
        Type(QStringLiteral("Ada Newcomer"));
    };
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(StoredNames(), QStringList{QStringLiteral("Ada Newcomer")}) << prompter.Messages.join(u'\n').toStdString();

    // Given name and surname typed into their boxes, the editor's own Ctrl+N
    // with the caret still in the surname: the full name is made from them.
    QDir::setCurrent(empty);
    whileRunning = [&] {
        Activate();
        TFmPeople* editor = NewPersonFromTheList();
        ASSERT_NE(editor, nullptr);
        // Holds only if the ShowNames set during the first run was kept for this start; without
        // the box the surname could not be typed.
        ASSERT_TRUE(editor->EdSurname->isVisible());
        editor->EdGivenname->setFocus();
        Type(QStringLiteral("Ben"));
        // Going to the phone row takes the caret out of the given name box before the surname is
        // typed, and leaves the number that the third run looks for.
        TFrmField* phone = Row(editor, QStringLiteral("Phone"));
        ASSERT_NE(phone, nullptr);
        phone->GetEditBox()->setFocus();
        Type(QStringLiteral("555 0000"));
        editor->EdSurname->setFocus();
        Type(QStringLiteral("Later"));
        Press(Qt::Key_N, Qt::ControlModifier);
        // An empty editor on a new contact shows that Ctrl+N went through. That Ben was saved on
        // the way shows only in StoredNames after the run.
        EXPECT_TRUE(editor->GetIsNewContact());
        EXPECT_TRUE(editor->EdFullName->text().isEmpty());
    };
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(StoredNames(), (QStringList{QStringLiteral("Ada Newcomer"), QStringLiteral("Ben Later")}));

    // A stored person's phone changed in its row, and the editor's frame is
    // closed with the caret in the value box.
    QDir::setCurrent(empty);
    whileRunning = [&] {
        Activate();
        People()->ListByCategory(0);
        TFmPeople* editor = shown->FormFactory()->ShowPerson(GDm->Lookups().FindPersonIdByName(QStringLiteral("Ben Later")));
        ASSERT_NE(editor, nullptr);
        TFrmField* phone = Row(editor, QStringLiteral("Phone"));
        ASSERT_NE(phone, nullptr);
        // Makes sure the old number is there first, so that finding 555 0100 at the end proves a
        // change and not a value that was there before.
        ASSERT_EQ(phone->GetFieldValue(), QStringLiteral("555 0000"));
        phone->GetEditBox()->setFocus();
        phone->GetEditBox()->selectAll();
        Type(QStringLiteral("555 0100"));
        // The editor sits inside an MDI frame. Closing the frame is what its close button does, so
        // the test takes that way and not a call on the editor.
        auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
        // Closing only schedules the deletion. Delivering the deferred deletes here makes the
        // editor really go, so that the lookup on the next line can return null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(PersonEditor(), nullptr);
    };
    ASSERT_EQ(Run(arguments), 0);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from SectionFields where FieldName = 'Phone' and FieldValue = ?"),
                           {QStringLiteral("555 0100")}),
              1);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

// The road of the issue: Ctrl+N in the people list, blanks for the name, a
// phone number, Ctrl+S: refused as a nameless contact, and no row joins the
// list. A one-word name longer than a name part's column is then saved
// whole, its given name and surname holding as much of it as they can.
TEST_F(UsersRoad, ANameOfBlanksIsRefusedAndAVeryLongOneIsSaved) {
    const QStringList arguments = BookArguments();
    // 154 characters without a blank: 150 times x, then "enia". The first 100 are all x, so the
    // ending can survive only in the full name.
    const QString longName = QString(150, u'x') + QStringLiteral("enia");
    whileRunning = [&] {
        StationSettings->ShowNames = 1;
        Activate();
        TFmPeople* editor = NewPersonFromTheList();
        ASSERT_NE(editor, nullptr);
        Type(QStringLiteral("   "));
        TFrmField* phone = Row(editor, QStringLiteral("Phone"));
        ASSERT_NE(phone, nullptr);
        phone->GetEditBox()->setFocus();
        Type(QStringLiteral("555 0101"));
        // Emptied before the key, so the comparison below sees just what this one save says.
        prompter.Messages.clear();
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(prompter.Messages, QStringList{"The name should not be empty. The record is not saved."});
        EXPECT_TRUE(editor->GetIsNewContact());
        EXPECT_TRUE(People()->ListedIds().isEmpty()) << People()->ListedIds().join(u' ').toStdString();

        editor->EdFullName->setFocus();
        // The three blanks are still in the box. Selecting them lets the typed name replace them;
        // otherwise it would be added to them.
        editor->EdFullName->selectAll();
        Type(longName);
        prompter.Messages.clear();
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_FALSE(editor->GetIsNewContact());
        // The one id in the list is the editor's own, so the refused attempt before left no row
        // behind.
        EXPECT_EQ(People()->ListedIds(), QStringList{QString::number(editor->GetContactId())});
        // The box shows the shortened surname as soon as the save is done, not only after the next
        // start.
        EXPECT_EQ(editor->EdSurname->text(), longName.left(100));
    };
    ASSERT_EQ(Run(arguments), 0);
    EXPECT_EQ(StoredNames(), QStringList{longName});
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    // A single word has no parts to share out, so given name and surname both hold the same first
    // 100 characters.
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from People where GivenName = ? and Surname = ?"),
                           {longName.left(100), longName.left(100)}),
              1);
    // The number was typed before the refused save, so the refusal must not have cost the other
    // rows their contents.
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from SectionFields where FieldValue = '555 0101'")), 1);
}

// The first run opens the windows and notes the counts; two more starts of the same book must show
// the same lists without a key being pressed.
TEST_F(UsersRoad, TheListsComeBackFilledAsTheyWereLeft) {
    const QStringList arguments = DemoArguments();
    int people = 0, companies = 0;
    // Both lists and both category panels opened from the View menu's keys,
    // the main window maximised; then it closes.
    whileRunning = [&] {
        Activate();
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_F3, Qt::NoModifier}, {Qt::Key_F3, Qt::ControlModifier},
                                             {Qt::Key_F4, Qt::NoModifier}, {Qt::Key_F4, Qt::ControlModifier}})
            Press(key, modifiers);
        ASSERT_NE(Find<QWidget>("TFmCategoryNavCompany"), nullptr);
        // Each window opens inside the main window, the two panels told apart.
        const QRect visible = shown->MdiArea()->viewport()->rect();
        // MDI frames are children of the area's viewport, so their geometry and the viewport's
        // rect share one coordinate system and can be compared directly.
        for (QMdiSubWindow* frame : shown->MdiArea()->subWindowList())
            EXPECT_TRUE(visible.contains(frame->geometry())) << frame->windowTitle().toStdString();
        EXPECT_EQ(Find<QWidget>("TFmCategoryNavPeople")->windowTitle(), QStringLiteral("People Categories"));
        EXPECT_EQ(Find<QWidget>("TFmCategoryNavCompany")->windowTitle(), QStringLiteral("Companies Categories"));
        people = Find<TFmNav>("TFmNav")->LstPeople->Count();
        companies = Find<TFmNav>("TFmNavCompany")->LstPeople->Count();
        shown->showMaximized();
        // Gives the window system time to report the maximised state before the steps end and the
        // window closes.
        QTest::qWait(50);
    };
    ASSERT_EQ(Run(arguments), 0);
    // An empty list would come back as empty and pass the comparisons below, so both counts must
    // be above zero.
    ASSERT_GT(people, 0);
    ASSERT_GT(companies, 0);

    // The flag only labels the trace. What differs between the passes is CatEnabled, which the
    // first pass sets at the end of its steps, so the order false, true matters.
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "categories remembered" : "categories not remembered");
        QDir::setCurrent(empty);
        // The counts here, and editor and maximised below, start at values that fail their checks,
        // so steps that stop early cannot pass unnoticed.
        int peopleListed = -1, companiesListed = -1;
        QString peopleCaption;
        bool editor = true, maximised = false;
        QString keyboardIn;
        whileRunning = [&] {
            Activate();
            QWidget* focused = QApplication::focusWidget();
            // Climbs from the focus widget until it meets the form lying directly in the active
            // frame and takes its name. Focus in the main window itself, or in a frame that is not
            // active, finds none.
            for (QWidget* w = focused; w && keyboardIn.isEmpty(); w = w->parentWidget())
                if (qobject_cast<QMdiSubWindow*>(w->parentWidget()) && w->parentWidget() == shown->MdiArea()->activeSubWindow())
                    keyboardIn = w->objectName();
            // The opening bracket marks the failure: the check after the run looks only at the
            // first character and prints the rest to tell where the focus was.
            if (keyboardIn.isEmpty()) keyboardIn = QStringLiteral("(not the active window: %1)").arg(focused ? focused->objectName() : QStringLiteral("none"));
            peopleListed = Find<TFmNav>("TFmNav")->LstPeople->Count();
            companiesListed = Find<TFmNav>("TFmNavCompany")->LstPeople->Count();
            peopleCaption = Find<TFmNav>("TFmNav")->windowTitle();
            editor = PersonEditor() != nullptr || Find<QWidget>("TFmCompany") != nullptr;
            maximised = shown->isMaximized();
            // Remembered from now on: the next start lists the category the panel shows.
            StationSettings->CatEnabled = true;
        };
        ASSERT_EQ(Run(arguments), 0);
        EXPECT_EQ(peopleListed, people);
        EXPECT_EQ(companiesListed, companies);
        EXPECT_EQ(peopleCaption, QStringLiteral("People  (%1)").arg(people));
        EXPECT_FALSE(editor) << "no editor was open when the program closed";
        // The keyboard is in the active window.
        EXPECT_FALSE(keyboardIn.startsWith(u'(')) << keyboardIn.toStdString();
        EXPECT_TRUE(maximised);
    }
}

// The caption is followed through each change. With 10 people listed it goes 10, 9 after the
// deletion in the editor, 10 after the new person, 9 after the vanished one, 8 after the deletion
// from the list.
TEST_F(UsersRoad, ADeletedContactLeavesTheListAndTheCountFollows) {
    const QStringList arguments = DemoArguments();
    whileRunning = [&] {
        Activate();
        TFmNav* people = People();
        ASSERT_NE(people, nullptr);
        const int listed = people->LstPeople->Count();
        // The steps below use the row at index 2 and delete several people, so a shorter list
        // would not do.
        ASSERT_GT(listed, 3);
        const auto caption = [&](int count) { return QStringLiteral("People  (%1)").arg(count); };
        EXPECT_EQ(people->windowTitle(), caption(listed));
        const auto doubleClick = [&](int row) {
            // visualRect answers in the coordinates of the viewport, which is why the clicks go to
            // the viewport and not to the list widget.
            const QRect place = people->LstPeople->visualRect(people->LstPeople->Items()->index(row));
            // A double click as the window system delivers it: the first click, then the second.
            QTest::mouseClick(people->LstPeople->viewport(), Qt::LeftButton, {}, place.center());
            QTest::mouseDClick(people->LstPeople->viewport(), Qt::LeftButton, {}, place.center());
        };
        const auto listedIds = [&] { return people->ListedIds(); };

        // A person opened from the list and deleted in the editor (Alt+Del, Yes).
        const QString first = listedIds().first();
        doubleClick(0);
        TFmPeople* editor = PersonEditor();
        ASSERT_NE(editor, nullptr);
        // Shows that the ids come in the order of the rows, which the later use of index 2 relies
        // on.
        ASSERT_EQ(QString::number(editor->GetContactId()), first);
        // The editor opened from the list takes the keys typed next.
        EXPECT_EQ(QApplication::focusWidget(), editor->EdFullName);
        // The answer must be waiting before the key is pressed, because the question is asked
        // while the key is being handled.
        prompter.Buttons << mrYes;
        Press(Qt::Key_Delete, Qt::AltModifier);
        EXPECT_TRUE(editor->GetIsNewContact());
        EXPECT_FALSE(listedIds().contains(first));
        EXPECT_EQ(people->windowTitle(), caption(listed - 1));

        // The editor now holds a new person; saving it (Ctrl+S) adds a row.
        Type(QStringLiteral("Zoe Newcomer"));
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(editor->GetIsNewContact());
        EXPECT_TRUE(listedIds().contains(QString::number(editor->GetContactId())));
        EXPECT_EQ(people->windowTitle(), caption(listed));

        // A person deleted behind the list's back opens nothing and says so.
        const qint64 saved = editor->GetContactId();
        const qint64 gone = listedIds().at(2).toLongLong();
        // Deletes straight through the data module, so the list still shows the row and the double
        // click meets a contact that no longer exists.
        ASSERT_TRUE(GDm->Writes().DeleteContact(false, TContactId(gone)));
        prompter.Messages.clear();
        doubleClick(2);
        EXPECT_EQ(editor->GetContactId(), saved) << "the editor stays on its contact";
        EXPECT_EQ(prompter.Messages,
                  QStringList{"This contact is no longer in the address book; its entry is taken off the list."});
        EXPECT_FALSE(listedIds().contains(QString::number(gone)));
        EXPECT_EQ(people->windowTitle(), caption(listed - 1));

        // With no editor open, a deletion from the list opens none.
        qobject_cast<QMdiSubWindow*>(editor->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(PersonEditor(), nullptr);
        people->LstPeople->setFocus();
        // Sets the row the deletion acts on; focus alone would leave that to whatever was current
        // before.
        people->LstPeople->SetCurrentRow(0);
        prompter.Buttons << mrYes;
        Press(Qt::Key_Delete, Qt::AltModifier);
        EXPECT_EQ(PersonEditor(), nullptr);
        EXPECT_EQ(people->windowTitle(), caption(listed - 2));
    };
    ASSERT_EQ(Run(arguments), 0);
}

TEST_F(UsersRoad, TheCountFollowsTheImportOfTheFirstStart) {
    const QStringList arguments = BookArguments();
    QFile xml(book + QStringLiteral("/All Contacts.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // Two contacts, neither of them a company, hence the "(2)" expected in the caption of the
    // people list.
    xml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" MinorVersion=\"4\"/>"
              "<Locale Lang=\"en\" CreateDate=\"20260305T130309Z\"/><Contacts>"
              "<Contact Name=\"Old Friend\" IsCompany=\"0\" GivenName=\"Old\" SurName=\"Friend\"/>"
              "<Contact Name=\"New Friend\" IsCompany=\"0\" GivenName=\"New\" SurName=\"Friend\"/></Contacts></Velmora>");
    // Closing writes out what QFile still buffers; the program started below has to find the whole
    // file.
    xml.close();
    QString caption;
    whileRunning = [&] {
        // Lets the event loop run before the caption is read, so it is not taken before the window
        // has settled.
        QTest::qWait(200);
        caption = People()->windowTitle();
    };
    EXPECT_EQ(Run(QStringList(arguments) << QStringLiteral("updatedbwithxml")), 0);
    EXPECT_EQ(caption, QStringLiteral("People  (2)"));
}

TEST_F(UsersRoad, PasteWithLabelsAddsTheRowsThroughTheLabelDialog) {
    const QStringList arguments = BookArguments();
    whileRunning = [&] {
        // Five label groups are stored; the third is the one used.
        TXmlPredefinedLabels groups;
        groups.NewDocument();
        // Only "Phones" holds the labels Mobile and Fax, so rows of those names can come from no
        // other group.
        for (const QString name : {"Home", "Office", "Phones", "Web", "Other"})
            groups.AddGroup(name, name == QLatin1String("Phones") ? QStringLiteral("Mobile\r\nFax") : QStringLiteral("Email"));
        QString xml;
        groups.SaveToXml(xml);
        GDm->Predefined().SaveLabelsProfile(xml);

        Activate();
        TFmPeople* editor = NewPersonFromTheList();
        ASSERT_NE(editor, nullptr);
        Type(QStringLiteral("Pam Paster"));
        TFrmField* phone = Row(editor, QStringLiteral("Phone"));
        ASSERT_NE(phone, nullptr);
        TFrmSection* section = phone->Section;
        const int rowsBefore = section->FieldCount();
        phone->GetEditBox()->setFocus();
        // One line has a tab after the colon, the other a blank. Both must be dropped:
        // "Mobile:\t0170 555" becomes the row Mobile with the value "0170 555".
        QGuiApplication::clipboard()->setText(QStringLiteral("Mobile:\t0170 555\nFax: 030 555\n"));

        bool allInView = false;
        QString title;
        int shownGroups = 0;
        // Handed over before the key is pressed, because the dialog is modal and Press does not
        // return until it is closed.
        WhenModal([&](QDialog* dialog) {
            title = dialog->windowTitle();
            // Should another dialog come up, such as a message, shownGroups stays 0 and the title
            // checked below tells which one it was.
            if (auto* labels = qobject_cast<TFmLabels*>(dialog)) {
                shownGroups = labels->GroupCount();
                const QRect view = labels->ScrollBox1->viewport()->rect();
                allInView = !labels->ScrollBox1->horizontalScrollBar()->isVisible();
                for (int i = 0; i < labels->GroupCount(); ++i)
                    allInView = allInView && view.contains(labels->Group(i)->geometry());
                dialog->activateWindow();
                if (QTest::qWaitForWindowActive(dialog)) QTest::keyClick(dialog, Qt::Key_3, Qt::ControlModifier);
            }
            // Ctrl+3 is expected to close the dialog. If it did not, this does, as the test would
            // otherwise hang in the modal loop.
            if (dialog->isVisible()) dialog->reject();
        });
        Press(Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(title, QStringLiteral("Select Predefined Labels as Field Names"));
        EXPECT_EQ(shownGroups, 5);
        EXPECT_TRUE(allInView) << "five groups fit the dialog";
        // An ASSERT, since the lines below read the two rows after the phone's and would reach
        // past the end without them.
        ASSERT_EQ(section->FieldCount(), rowsBefore + 2) << prompter.Messages.join(u'\n').toStdString();
        const int at = section->IndexOfField(phone);
        EXPECT_EQ(section->GetField(at + 1)->GetFieldName(), QStringLiteral("Mobile"));
        EXPECT_EQ(section->GetField(at + 1)->GetFieldValue(), QStringLiteral("0170 555"));
        EXPECT_EQ(section->GetField(at + 2)->GetFieldName(), QStringLiteral("Fax"));
        EXPECT_EQ(section->GetField(at + 2)->GetFieldValue(), QStringLiteral("030 555"));
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    };
    ASSERT_EQ(Run(arguments), 0);
    const auto dm = OpenBookAgain();
    ASSERT_NE(dm, nullptr);
    // No save key was pressed, so finding the row also shows that closing the program stores
    // pasted rows.
    EXPECT_EQ(dm->OpenRead(QStringLiteral("select * from SectionFields where FieldName = 'Fax' and FieldValue = ?"),
                           {QStringLiteral("030 555")}),
              1);
}

TEST_F(UsersRoad, TheSearchWindowsTakeTheKeyboardAndEscapeClosesThem) {
    const QStringList arguments = DemoArguments();
    whileRunning = [&] {
        Activate();
        People()->LstPeople->setFocus();
        // F7: the quick search on phones, ready for typing.
        Press(Qt::Key_F7);
        auto* quick = Find<TFmQuickSearch>("TFmQuickSearch");
        ASSERT_NE(quick, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(quick));
        EXPECT_EQ(QApplication::focusWidget(), quick->EdSearch);
        Type(QStringLiteral("5550"));
        quick->ReadAllHits();
        EXPECT_GT(quick->LstPeople->count(), 3);

        // Ctrl+F7 in the main window: e-mail addresses, the phone hits gone.
        Activate();
        People()->LstPeople->setFocus();
        Press(Qt::Key_F7, Qt::ControlModifier);
        // Still the pointer from F7: the second key turns the open window over to e-mail addresses
        // and does not open another.
        ASSERT_TRUE(QTest::qWaitForWindowActive(quick));
        EXPECT_EQ(quick->ComboBox1->currentText(), QStringLiteral("Email"));
        EXPECT_EQ(QApplication::focusWidget(), quick->EdSearch);
        EXPECT_TRUE(quick->EdSearch->text().isEmpty());
        EXPECT_EQ(quick->LstPeople->count(), 0);
        Press(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Find<QWidget>("TFmQuickSearch"), nullptr);

        // F2: Search Contacts; Enter in the name box searches, Escape closes.
        Activate();
        People()->LstPeople->setFocus();
        Press(Qt::Key_F2);
        auto* search = Find<TFmSearchContacts>("TFmSearchContacts");
        ASSERT_NE(search, nullptr);
        search->EdName->setFocus();
        Type(QStringLiteral("Ambergate"));
        Press(Qt::Key_Return);
        // The demo book answers this name with two people; a change to its contents has to be
        // followed here.
        EXPECT_EQ(search->LstPeople->count(), 2);
        Press(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Find<QWidget>("TFmSearchContacts"), nullptr);
    };
    ASSERT_EQ(Run(arguments), 0);
}

TEST_F(UsersRoad, HelpOpensThePageOfTheActiveWindow) {
    QStringList opened;
    whileRunning = [&] {
        auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
        ASSERT_NE(factory, nullptr);
        // Replaces the opening of a document with a note of its path, so no viewer starts. The
        // list is declared outside the lambda and so outlives the run.
        factory->SetDocumentOpener([&](const QString& path) { opened << path; });
        Activate();
        People()->LstPeople->setFocus();
        Press(Qt::Key_F1);
        ASSERT_NE(NewPersonFromTheList(), nullptr);
        Press(Qt::Key_F1);
        // Help > Homepage with no window: the contents.
        for (QMdiSubWindow* frame : shown->MdiArea()->subWindowList()) frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shown->findChild<QAction*>(QStringLiteral("A_Help"))->trigger();
        // A page that is not there says so.
        factory->ShowHelpPage(QStringLiteral("w_nothing.htm"));
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/");
    // Three paths for four requests, in the order they were made. The page that does not exist
    // must open nothing and leave only the message checked below.
    EXPECT_EQ(opened, (QStringList{help + "w_contactslist.htm", help + "w_contact.htm", help + "index.htm"}));
    ASSERT_FALSE(prompter.Messages.isEmpty());
    // cleanPath takes off the slash at the end of the folder, as the message shows it without one.
    EXPECT_EQ(prompter.Messages.last(),
              QStringLiteral("The help page \"w_nothing.htm\" is not installed; it was looked for in the folder \"%1\".")
                  .arg(QDir::cleanPath(help)));
}

TEST(HelpPages, EveryPageTheWindowsNameIsShipped) {
    // The spelling counts, capitals included, as in w_Initials.htm: on a file system that tells
    // case apart another spelling is another file.
    const char* const pages[] = {
        "index.htm", "w_contactslist.htm", "w_categories.htm", "w_contact.htm", "w_Initials.htm", "w_search.htm",
        "create_new_address_book.htm", "import_from_ms_outlook.htm", "import_from_ms_outlook_express.htm",
        "import_from_xml.htm", "import_from_csv.htm", "import_from_vcard.htm", "import_from_eudora.htm",
        "import_from_netscapemozillathu.htm", "import_from_ldif.htm", "import_from_windows_vista_contac.htm"};
    for (const char* page : pages) {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Help/") + QLatin1String(page));
        // A page that cannot be opened ends the test here, while one lacking its title or heading
        // is noted and the rest are still checked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("<title>")) && text.contains(QStringLiteral("<h1>"))) << page;
    }
}

TEST_F(UsersRoad, SmallThingsOnTheWayLookAsTheyShould) {
    const QStringList arguments = DemoArguments();
    whileRunning = [&] {
        Activate();
        TFmNav* people = People();
        ASSERT_NE(people, nullptr);

        // The initial button names what the list shows.
        EXPECT_EQ(people->BnInitial->text(), QStringLiteral("A-Z"));
        people->BnInitial->click();
        auto* initials = Find<TFmInitial>("TFmInitial");
        ASSERT_NE(initials, nullptr);
        TCustomInitialGrid* grid = initials->InitialGrid1;
        QString letter;
        int row = 0, column = 0;
        // letter doubles as the sign that the search is over. The break leaves the inner loop
        // only, so the outer one still adds 1 to row before it stops: M found in row 2 ends with
        // row at 3, while column keeps its value. The click below therefore uses row - 1.
        for (; row < grid->rowCount() && letter.isEmpty(); ++row)
            for (column = 0; column < grid->columnCount(); ++column)
                if (QTableWidgetItem* cell = grid->item(row, column); cell && cell->text() == QLatin1String("M")) {
                    letter = cell->text();
                    break;
                }
        ASSERT_EQ(letter, QStringLiteral("M"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row - 1, column)).center());
        EXPECT_EQ(people->BnInitial->text(), QStringLiteral("M"));
        for (const QString& id : people->ListedIds()) {
            QString name, email;
            GDm->Lookups().GetNameAndEmail(id.toLongLong(), name, email);
            EXPECT_TRUE(name.startsWith(u'M')) << name.toStdString();
        }

        // The lists are drawn in the desktop's font, and a Chinese name has its glyphs.
        EXPECT_EQ(QFontInfo(people->LstPeople->font()).family(), QFontInfo(QApplication::font()).family());
        QTextLayout layout(QStringLiteral("欧阳明"), people->LstPeople->font());
        // Qt lays out lines only between beginLayout and endLayout; without a line created there
        // glyphRuns would come back empty.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        // Several runs are possible, as Qt takes characters the font lacks from other fonts. Glyph
        // 0 is the one a font draws for a character it does not have.
        for (const QGlyphRun& run : runs)
            for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << "a glyph is missing";

        // A message box has a close button and no minimise or maximise button.
        Qt::WindowFlags flags;
        // The flags are copied out while the box is up, because it is gone once MessageDlg
        // returns; the reject is what lets it return.
        WhenModal([&](QDialog* box) {
            flags = box->windowFlags();
            box->reject();
        });
        // The real prompter and not the fixture's, which only records messages and shows no box.
        TQtPrompter().MessageDlg(QStringLiteral("Question?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, 0);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

        // The birthday row's calendar follows a typed date and Escape closes it.
        Activate();
        TFmPeople* editor = NewPersonFromTheList();
        ASSERT_NE(editor, nullptr);
        TFrmField* birthday = Row(editor, QStringLiteral("Birthday"));
        ASSERT_NE(birthday, nullptr);
        birthday->GetEditBox()->setFocus();
        // Nothing but the focus on the row's box has opened the calendar.
        TFmDatePicker* picker = TFmDatePicker::OpenPicker();
        ASSERT_NE(picker, nullptr);
        // The text goes to the focus widget, so the check on the value at the end also shows that
        // the open calendar left the keyboard to the box.
        Type(QStringLiteral("1970-01-31"));
        EXPECT_EQ(picker->SelectedDate(), QDate(1970, 1, 31));
        Press(Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TFmDatePicker::OpenPicker(), nullptr);
        // Escape must close the calendar alone: the caret stays in the row and the typed date is
        // kept.
        EXPECT_EQ(QApplication::focusWidget(), birthday->GetEditBox());
        EXPECT_EQ(birthday->GetFieldValue(), QStringLiteral("1970-01-31"));
    };
    ASSERT_EQ(Run(arguments), 0);
}

} // namespace
