/*
 * Drives the person and company editor windows against a fixture book and checks what is stored,
 * what the screen shows and what the user is told. A test hands the editor the data module, opens
 * a contact with ShowContact(), changes boxes and sections in code, and calls SaveContact() or
 * another command. Snapshot() then gives the stored state as text and Screen() the sections held
 * in the window, so that a before and an after can be compared. Questions go to the shared
 * prompter, whose answers must be queued before the call that asks. Tests that depend on focus
 * must activate the window first.
 */
#include "FormCompany.h"
#include "FormPeople.h"
#include "FrameField.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "settings/GlobalVar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// The person editor shows the name parts (settings of the test's own) while it lives.
struct TNamePartsShown {
    // Points the global StationSettings at a member of this object, so the object has to outlive
    // the editor that reads it. Declare it before the editor: locals are destroyed in reverse
    // order, and the pointer is then cleared after the editor is gone.
    TNamePartsShown() {
        settings.ShowNames = 1;
        StationSettings = &settings;
    }
    // Sets the pointer to null and does not restore an earlier value, so two of these objects must
    // not overlap.
    ~TNamePartsShown() { StationSettings = nullptr; }
    TStationSettings settings;
};

// GoogleTest builds a new fixture object for each test, so queued answers and recorded messages do
// not carry over from one test to the next.
class EditorWindowTest : public FixtureBookTest {
protected:
    // Everything stored for a contact, as one text: the People row, then each
    // section in stored order with its fields.
    QString Snapshot(qint64 id) {
        // Row ids are left out of the text, so a row that is deleted and written again with the
        // same content and order gives the same snapshot.
        QStringList lines;
        gdm->OpenRead("select FullName, Surname, GivenName, MidName, Title, Notes, Initial from People where Id = ?",
                      {id});
        // QryRead is shared and the next OpenRead() replaces its result, so these columns are
        // copied out before other queries run. One column gives one entry, but a value that holds
        // line breaks spreads over several lines of the final text.
        for (int i = 0; i < gdm->QryRead->FieldCount(); ++i) lines << gdm->QryRead->Fields(i).AsString();
        // The nested loops use query objects of their own from OpenQuery(), because the section
        // cursor must keep its place while the fields of that section are read.
        auto sections = gdm->OpenQuery("select Id, Name, Notes, OrderNo from Sections where ContactId = ? "
                                       "order by OrderNo, Id", {id});
        for (sections->First(); !sections->Eof(); sections->Next()) {
            lines << QStringLiteral("[%1|%2|%3]").arg(sections->FieldByName("Name").AsString(),
                                                       sections->FieldByName("Notes").AsString(),
                                                       sections->FieldByName("OrderNo").AsString());
            auto fields = gdm->OpenQuery("select FieldName, FieldValue, OrderNo from SectionFields where SectionId = ? "
                                         "order by OrderNo, Id", {sections->FieldByName("Id").Value()});
            for (fields->First(); !fields->Eof(); fields->Next())
                lines << fields->FieldByName("FieldName").AsString() + u'=' + fields->FieldByName("FieldValue").AsString();
        }
        return lines.join(u'\n');
    }
    // Relies on OpenRead() returning the number of rows, so the statements passed here select the
    // rows themselves and not count(*). It also moves QryRead to the new result, so values of an
    // earlier read must be taken before this is called.
    int Count(const char* sql, const SqlParams& params = {}) { return gdm->OpenRead(QString::fromLatin1(sql), params); }
    // What the screen holds: section names with field names and values.
    static QString Screen(TFmPeopleBase& editor) {
        // A star marks a section or field whose IsNew is set, so comparing two of these texts
        // compares that flag as well. A section Home with a stored Phone and a new Fax reads
        // Home(Phone=1,Fax=2*).
        QStringList parts;
        for (const TSectionState& s : editor.Sections()->Snapshot().Sections) {
            QStringList fields;
            for (const TFieldState& f : s.Fields) fields << f.Name + u'=' + f.Value + (f.IsNew ? "*" : "");
            parts << s.Name + (s.IsNew ? "*" : "") + u'(' + fields.join(u',') + u')';
        }
        return parts.join(u' ');
    }
    static void Type(QLineEdit* edit, const QString& text) {
        // QLineEdit::setText() clears the modified flag, so the flag has to be set after the text.
        // In the other order the box would look untouched, unlike one the user typed in.
        edit->setText(text);
        edit->setModified(true);
    }
    static void Activate(QWidget& window) {
        // Qt gives keyboard focus to widgets of the active window, so tests that move focus or
        // send keys call this first. A failed ASSERT here ends this helper and not the calling
        // test, unless the call is wrapped in ASSERT_NO_FATAL_FAILURE.
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Enters the box, then leaves it for the notes.
    static void Leave(TFmPeople& editor, QWidget* box) {
        // The box must have focus before it can lose it: moving straight to the notes would send
        // it no focus-out event, and the work done on leaving would not run. The window must
        // already be active. Handling pending events at the end lets queued work finish before the
        // caller checks.
        box->setFocus(Qt::OtherFocusReason);
        editor.EdNotes->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Buttons holds the answers in the order the questions will come, and Messages collects the
    // texts shown. Messages grows until it is cleared, so a test that checks its size clears it
    // first.
    TScriptedPrompter prompter;
};

TEST_F(EditorWindowTest, TheRoadOfOneEdit) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(John);
    EXPECT_EQ(editor.EdFullName->text(), "John Smith");
    EXPECT_EQ(editor.EdTitle->text(), "Dr.");
    EXPECT_FALSE(editor.GetIsNewContact());
    // Taken before the edits, so that the expected text can be derived from it and a change to a
    // value the test did not touch also shows up.
    const QString before = Snapshot(John);

    TFrmSections& sections = *editor.Sections();
    ASSERT_EQ(sections.SectionCount(), 2);
    sections.GetSection(1)->GetField(1)->SetFieldValue("changed@acme.example");
    TFrmSection* added = sections.AddSection("Holiday");
    added->AddField("Phone", "555", 0);
    added->AddField("Email", "h@x.example", 0);
    // The sections were changed through their objects and not by typing, so the change notice is
    // raised by hand before the editor is asked whether it is modified.
    sections.OnChange(nullptr);
    EXPECT_TRUE(editor.IsModified());

    ASSERT_TRUE(editor.SaveContact(true));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    // Saving renumbers the sections from 0 in screen order: Home goes from 1 to 0, Work from 2 to
    // 1, and the added Holiday gets 2. Its fields come out in the order they were added.
    QString expected = before;
    expected.replace("[Home|Ring twice|1]", "[Home|Ring twice|0]")
        .replace("[Work||2]", "[Work||1]")
        .replace("Email=jsmith@acme.example", "Email=changed@acme.example");
    expected += "\n[Holiday||2]\nPhone=555\nEmail=h@x.example";
    EXPECT_EQ(Snapshot(John).toStdString(), expected.toStdString());
    EXPECT_FALSE(editor.IsModified());

    // A second editor loads the contact from the book. Its text must equal that of the editor that
    // saved, which shows that a save leaves the window in the state a fresh load would give, new
    // marks included.
    TFmPeople reopened;

    reopened.SetDataModule(gdm.get());
    reopened.ShowContact(John);
    EXPECT_EQ(Screen(reopened).toStdString(), Screen(editor).toStdString());
    EXPECT_EQ(reopened.Sections()->GetSectionName(2), "Holiday");
}

TEST_F(EditorWindowTest, RemovedFieldLeavesOneLogRowWhenTheLogIsOn) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    // Switched on before the contact is loaded and edited, so that the removal below happens with
    // the log in force.
    editor.Sections()->ChangeLogEnabled = true;
    editor.ShowContact(John);
    // Emptying a value is how a field is removed: the save drops the row from the book and from
    // the window.
    editor.Sections()->GetSection(0)->GetField(2)->SetFieldValue("");
    ASSERT_TRUE(editor.SaveContact(true));
    // The first count checks that the log row names the right contact, section and field; the
    // second, without a condition, checks that nothing else was logged.
    EXPECT_EQ(Count("select * from FieldDeletionLog where ContactId = 1 and SectionName = 'Home' "
                    "and FieldName = 'Birthday'"), 1);
    EXPECT_EQ(Count("select * from FieldDeletionLog"), 1);
    EXPECT_EQ(editor.Sections()->GetSection(0)->FieldCount(), 6);
}

TEST_F(EditorWindowTest, FailedSavesTellWhyAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(TFmPeople&)> edit;
        const char* message;
    };
    // Each case adds one reason for refusal on top of the same valid edits. The saves must fail
    // without writing, since the cases share one book and a change let through would alter what
    // later cases start from.
    const Case cases[] = {
        {"empty name", [](TFmPeople& e) { Type(e.EdFullName, ""); },
         "The name should not be empty. The record is not saved."},
        {"a name of blanks", [](TFmPeople& e) { Type(e.EdFullName, "   "); },
         "The name should not be empty. The record is not saved."},
        {"a name of a tab and a line break", [](TFmPeople& e) { Type(e.EdFullName, "\t\n"); },
         "The name should not be empty. The record is not saved."},
        {"same field twice in a section",
         [](TFmPeople& e) {
             // Work already holds this Email with the same value, so the added row is an exact
             // duplicate of name and value.
             e.Sections()->GetSection(1)->AddField("Email", "jsmith@acme.example", 0);
         },
         "The record is not saved, because some data fields within the same section have the same value or the "
         "record has identical section names."},
        {"two sections of one name", [](TFmPeople& e) { e.Sections()->AddSection("Work")->SetNotes("x"); },
         "The record is not saved, because some data fields within the same section have the same value or the "
         "record has identical section names."},
        {"name of another person", [](TFmPeople& e) { Type(e.EdFullName, "Ann Lee"); },
         "The record is not saved, because the name exists. Please make it be like Ann Lee2."},
        {"value too long", [](TFmPeople& e) { e.Sections()->GetSection(0)->GetField(0)->SetFieldValue(QString(701, u'1')); },
         "The record is not saved, because a field value is too long."},
        // A name that would turn the rest of the message around is isolated in it.
        {"name of another person that holds an override",
         [this](TFmPeople& e) {
             gdm->Writes().InsertNamedContact(QStringLiteral("Ann \u202Eeel"), false);
             Type(e.EdFullName, QStringLiteral("Ann \u202Eeel"));
         },
         "The record is not saved, because the name exists. Please make it be like \u2068Ann \u202Eeel\u202C\u20692."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Messages.clear();
        // A new editor per case, so that edits left unsaved by one refusal do not reach the next.
        TFmPeople editor;
        editor.SetDataModule(gdm.get());
        editor.ShowContact(John);
        const QString stored = Snapshot(John);
        // Changes that would be written if the save went through.
        Type(editor.EdTitle, "Prof.");
        // The title, the emptied field and the extra section would each alter the snapshot, so a
        // save that wrote part of its work before failing is noticed.
        editor.Sections()->GetSection(0)->GetField(1)->SetFieldValue("");
        editor.Sections()->AddSection("Extra")->AddField("Phone", "1", 0);
        c.edit(editor);
        editor.Sections()->OnChange(nullptr);
        // Taken after the edits: a refused save must leave the user's unsaved input in the window
        // exactly as it was, as well as leaving the book alone.
        const QString screen = Screen(editor);
        const QString fullName = editor.EdFullName->text();

        EXPECT_FALSE(editor.SaveContact(true));
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_EQ(prompter.Messages[0].toStdString(), c.message);
        EXPECT_EQ(Snapshot(John), stored);
        EXPECT_EQ(Screen(editor), screen);
        EXPECT_EQ(editor.EdFullName->text(), fullName);
        // The modified marks must survive the refusal; otherwise the next attempt could take the
        // window as unchanged and the edits would be lost.
        EXPECT_TRUE(editor.EdTitle->isModified());
        EXPECT_TRUE(editor.IsModified());
        // A transaction left open by the failed save would hold up or mix with the writes that
        // follow.
        EXPECT_FALSE(gdm->InTransaction());
    }
}

// A date row that holds no day when the editor saves is questioned: No goes
// back to the row with its text selected, so that what is typed replaces it,
// and leaves the book as it was; Yes stores the text as typed. A value as it
// was stored is not questioned again.
TEST_F(EditorWindowTest, ADateThatNamesNoDayIsQuestionedAtSave) {
    // Has to come before the contact is shown, since the row gets its type from these lists and
    // the check below needs the type bday.
    gdm->LoadCachedLists();   // the field types
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(John);
    ASSERT_NO_FATAL_FAILURE(Activate(editor));
    TFrmField* birthday = editor.Sections()->GetSection(0)->GetField(2);
    ASSERT_EQ(birthday->GetFieldName(), "Birthday");
    ASSERT_EQ(birthday->FieldType, "bday");
    const QString stored = Snapshot(John);
    const QString question = QStringLiteral(
        "The field \"Birthday\" holds \"1990-13-45\", which is not a date (YYYY-MM-DD or MM-DD). Do you want to keep "
        "it as typed?\n\nYes stores the text as it stands; No goes back to the field.");

    auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    // Moves to the last page and puts the focus elsewhere, so that the later checks prove the
    // refused save itself brought the user back to the row.
    pages->setCurrentIndex(pages->count() - 1);
    editor.EdNotes->setFocus(Qt::OtherFocusReason);
    // The text has the shape of a date, but there is no month 13 and no day 45, so the test covers
    // more than a check of the pattern.
    birthday->SetFieldValue(QStringLiteral("1990-13-45"));
    editor.Sections()->OnChange(nullptr);
    prompter.Buttons << mrNo;
    EXPECT_FALSE(editor.SaveContact(true));
    EXPECT_EQ(prompter.Messages, QStringList{question});
    EXPECT_EQ(Snapshot(John), stored);
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabDetail");
    // The focus may arrive through the event loop after SaveContact() has returned, so the test
    // waits for it, up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return birthday->GetEditBox()->hasFocus(); }, 2000));
    EXPECT_EQ(birthday->GetEditBox()->selectedText(), "1990-13-45");
    EXPECT_EQ(TFmDatePicker::OpenPicker(), nullptr) << "the calendar stays shut";

    // Leaving asks the same, and No keeps the editor without a second question.
    prompter.Messages.clear();
    // One answer is queued because one question is expected. For other failed saves CanLeave()
    // goes on to ask whether to stay, as the leaving test further down shows; here the first No
    // already settles it.
    prompter.Buttons << mrNo;
    EXPECT_FALSE(editor.CanLeave());
    EXPECT_EQ(prompter.Messages, QStringList{question});

    // What is typed now replaces the text; a day is saved without a question.
    prompter.Messages.clear();
    // Real key events are needed here: they replace the selection as a user's typing would, so the
    // result is 1990-12-24 and not the old text with the new one added.
    QTest::keyClicks(birthday->GetEditBox(), QStringLiteral("1990-12-24"));
    EXPECT_EQ(birthday->GetFieldValue(), "1990-12-24");
    ASSERT_TRUE(editor.SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    // The line breaks on both sides make this match a whole line, so a longer value that merely
    // starts with the date would not pass.
    EXPECT_TRUE(Snapshot(John).contains(QStringLiteral("\nBirthday=1990-12-24\n")));

    // Yes keeps the text as it stands.
    birthday = editor.Sections()->GetSection(0)->GetField(2);
    ASSERT_EQ(birthday->GetFieldName(), "Birthday");
    birthday->SetFieldValue(QStringLiteral("someday"));
    editor.Sections()->OnChange(nullptr);
    prompter.Buttons << mrYes;
    ASSERT_TRUE(editor.SaveContact(true));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith(QStringLiteral("The field \"Birthday\" holds \"someday\"")));
    EXPECT_TRUE(Snapshot(John).contains(QStringLiteral("\nBirthday=someday\n")));

    // Stored so, it is not questioned at the next save.
    prompter.Messages.clear();
    // Changes something other than the date, so that this save has work to do while the Birthday
    // row stays as stored.
    Type(editor.EdTitle, "Prof.");
    ASSERT_TRUE(editor.SaveContact(true));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

TEST_F(EditorWindowTest, NewPersonSavedTwiceIsStoredOnce) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(-1);
    EXPECT_TRUE(editor.GetIsNewContact());
    EXPECT_EQ(editor.GetContactId(), -1);
    Type(editor.EdFullName, "Mary Ann Jones");   // saved without leaving the box
    // Home gets one filled and one empty field. The empty Fax is not stored, which is why one
    // SectionFields row is expected later.
    TFrmSection* home = editor.Sections()->AddSection("Home");
    home->AddField("Phone", "1", 0);
    home->AddField("Fax", "", 0);
    editor.SetNewContactCategories({Friends, Family});

    ASSERT_TRUE(editor.SaveContact(false));
    // The id replaces -1 during the first save. The second save must go to this id, or it would
    // insert the person again.
    const qint64 id = editor.GetContactId();
    EXPECT_GT(id, 100);
    EXPECT_FALSE(editor.GetIsNewContact());
    // The full name was never left, so splitting it into parts is done by the save itself here,
    // and the boxes show the result.
    EXPECT_EQ(editor.EdGivenname->text(), "Mary");
    EXPECT_EQ(editor.EdMidName->text(), "Ann");
    EXPECT_EQ(editor.EdSurname->text(), "Jones");
    // The window stays on the contact without reloading; a second save adds nothing.
    editor.Sections()->OnChange(nullptr);
    ASSERT_TRUE(editor.SaveContact(false));
    EXPECT_EQ(editor.GetContactId(), id);
    EXPECT_EQ(Count("select * from People where FullName = 'Mary Ann Jones'"), 1);
    EXPECT_EQ(gdm->OpenRead("select * from Sections where ContactId = ?", {id}), 1);
    EXPECT_EQ(gdm->OpenRead("select * from SectionFields where ContactId = ?", {id}), 1);
    EXPECT_EQ(gdm->OpenRead("select * from PeopleCategory where ContactId = ?", {id}), 2);
    gdm->OpenRead("select Surname, GivenName, MidName, Initial from People where Id = ?", {id});
    EXPECT_EQ(gdm->QryRead->FieldByName("Surname").AsString(), "Jones");
    EXPECT_EQ(gdm->QryRead->FieldByName("Initial").AsString(), "M");
}

TEST_F(EditorWindowTest, FailedFirstSaveForgetsTheNewId) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(-1);
    // Another person already has this name, so the first save is refused.
    Type(editor.EdFullName, "Ann Lee");
    editor.Sections()->AddSection("Home")->AddField("Phone", "1", 0);
    EXPECT_FALSE(editor.SaveContact(true));
    // The id must go back to -1 and the section must stay new. If either were kept from the failed
    // attempt, the next save would try to update rows that do not exist.
    EXPECT_EQ(editor.GetContactId(), -1);
    EXPECT_TRUE(editor.GetIsNewContact());
    EXPECT_TRUE(editor.Sections()->GetSection(0)->IsNew);

    Type(editor.EdFullName, "Ann Lee Junior");
    ASSERT_TRUE(editor.SaveContact(true));
    // Seven is the fixture's six people plus this one, so the refused attempt left no row behind.
    EXPECT_EQ(Count("select * from People"), 7);
    EXPECT_EQ(gdm->OpenRead("select * from Sections where ContactId = ?", {editor.GetContactId()}), 1);
}

TEST_F(EditorWindowTest, DiscardDeleteAndLeave) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(John);
    Type(editor.EdTitle, "Prof.");
    editor.Sections()->GetSection(0)->GetField(0)->SetFieldValue("0");
    editor.Sections()->OnChange(nullptr);

    // No leaves the edits in place; Yes loads the stored values again, which also clears the
    // modified state.
    prompter.Buttons << mrNo;   // discard? no
    editor.DiscardChanges();
    EXPECT_EQ(editor.EdTitle->text(), "Prof.");
    prompter.Buttons << mrYes;
    editor.DiscardChanges();
    EXPECT_EQ(editor.EdTitle->text(), "Dr.");
    EXPECT_EQ(editor.Sections()->GetSection(0)->GetField(0)->GetFieldValue(), "+1 (555) 010-2030");
    EXPECT_FALSE(editor.IsModified());

    // Leaving a changed contact saves it.
    Type(editor.EdTitle, "Prof.");
    editor.Sections()->OnChange(nullptr);
    // Showing another contact first saves the current one without a question, so John's title is
    // read back from the book afterwards.
    editor.ShowContact(Ann);
    EXPECT_EQ(editor.EdFullName->text(), "Ann Lee");
    gdm->OpenRead("select Title from People where Id = 1");
    EXPECT_EQ(gdm->QryRead->FieldByName("Title").AsString(), "Prof.");

    // A save that fails asks; Yes stays on the contact, No gives the changes up.
    Type(editor.EdFullName, "John Smith");
    editor.Sections()->OnChange(nullptr);
    prompter.Buttons << mrOk << mrYes;   // the failure, then: do you want to save contact? yes: stay
    EXPECT_FALSE(editor.CanLeave());
    prompter.Buttons << mrOk << mrNo;    // no: give up
    EXPECT_TRUE(editor.CanLeave());
    EXPECT_FALSE(editor.IsModified());

    // Delete asks, then moves to a new contact.
    editor.ShowContact(Ann);
    prompter.Buttons << mrYes;
    editor.DeleteContact();
    EXPECT_EQ(Count("select * from People where Id = 2"), 0);
    EXPECT_TRUE(editor.GetIsNewContact());
    prompter.Messages.clear();
    editor.DeleteContact();   // a contact that is not stored: nothing happens
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(EditorWindowTest, AFailedDeletionTellsWhyAndStaysOnTheContact) {
    // Removing the table while the sync log is on makes the deletion fail partway with a real
    // database error. The person must still be there afterwards, so the deletion and its log entry
    // stand or fall together.
    gdm->ExecSql("drop table DeletionLog");
    gdm->SetEnableSyncLog(true);
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(Ann);
    prompter.Messages.clear();
    prompter.Buttons << mrYes;
    editor.DeleteContact();
    ASSERT_EQ(prompter.Messages.size(), 2);   // the question, then the failure
    const QString report = prompter.Messages[1];
    EXPECT_TRUE(report.startsWith("The contact is not deleted.")) << report.toStdString();
    EXPECT_TRUE(report.contains("EDatabaseError--")) << report.toStdString();
    EXPECT_TRUE(report.contains("DELETIONLOG", Qt::CaseInsensitive)) << report.toStdString();
    EXPECT_EQ(Count("select * from People where Id = 2"), 1);
    EXPECT_EQ(editor.GetContactId(), Ann);
    EXPECT_FALSE(editor.GetIsNewContact());
}

TEST_F(EditorWindowTest, NewContactWithOnlyANameIsNotLeftWithoutSaving) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    // Needed before Leave(), whose focus changes have no effect in a window that is not active.
    Activate(editor);
    editor.ShowContact(-1);
    Type(editor.EdFullName, "Typed Name");
    Leave(editor, editor.EdFullName);   // leaving the box marks the contact modified
    EXPECT_TRUE(editor.IsModified());
    // Asking for another new contact is a way of leaving this one, so the typed name has to be
    // saved first even though there are no sections.
    editor.ShowContact(-1);
    EXPECT_EQ(Count("select * from People where FullName = 'Typed Name'"), 1);
}

TEST_F(EditorWindowTest, FullNameSplitAndCompose) {
    struct Compose {
        const char* given;
        const char* mid;
        const char* surname;
        const char* full;
    };
    // Parts are trimmed, and empty ones add no space: " John ", " Q " and " Smith " give "John Q
    // Smith", while an empty middle name gives "John Smith" with a single space.
    for (const Compose& c : std::initializer_list<Compose>{{"John", "", "Smith", "John Smith"},
                                                           {" John ", " Q ", " Smith ", "John Q Smith"},
                                                           {"", "", "Smith", "Smith"},
                                                           {"John", "", "", "John"},
                                                           {"", "", "", ""}})
        EXPECT_EQ(ComposePersonName(c.given, c.mid, c.surname).toStdString(), c.full) << c.full;

    // Typed parts of a new person give its full name; a stored person keeps its own.
    const TNamePartsShown shown;
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    Activate(editor);
    editor.ShowContact(-1);
    Type(editor.EdGivenname, "Ann");
    Type(editor.EdSurname, "Lee");
    Leave(editor, editor.EdSurname);
    EXPECT_EQ(editor.EdFullName->text(), "Ann Lee");

    // Opposite outcome for a stored person: the changed given name does not rewrite the full name,
    // which may have been set on its own.
    editor.ShowContact(John);
    Type(editor.EdGivenname, "Jack");
    Leave(editor, editor.EdGivenname);
    EXPECT_EQ(editor.EdFullName->text(), "John Smith");

    // Retyping a stored person's full name replaces the parts when the box is left.
    Type(editor.EdFullName, "Jack Peter Smith");
    Leave(editor, editor.EdFullName);
    EXPECT_EQ(editor.EdGivenname->text(), "Jack");
    EXPECT_EQ(editor.EdMidName->text(), "Peter");
    EXPECT_EQ(editor.EdSurname->text(), "Smith");
}

TEST_F(EditorWindowTest, SectionCommandsActOnTheFocusedSection) {
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    Activate(editor);
    editor.ShowContact(John);
    // The full name box lies outside the sections, so the command finds no target and must say so.
    editor.EdFullName->setFocus(Qt::OtherFocusReason);
    editor.findChild<QAction*>("A_DeleteField")->trigger();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].toStdString(),
              "Please select a section or a section field first in order to delete.");

    TFrmSections& sections = *editor.Sections();
    // Deletes the first field of Work, leaving its Email. The move that follows sets no focus of
    // its own, so it depends on the focus staying within Work after the focused row is gone.
    sections.GetSection(1)->GetField(0)->GetEditBox()->setFocus(Qt::OtherFocusReason);
    editor.findChild<QAction*>("A_DeleteField")->trigger();
    editor.findChild<QAction*>("A_MoveSectionUp")->trigger();   // Work above Home
    // After the move Home is at index 1. Its name box is focused and its name checked, because the
    // delete command takes whatever section has the focus.
    sections.GetSection(1)->GetNameBox()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(sections.GetSection(1)->GetSectionName(), "Home");
    editor.findChild<QAction*>("A_DeleteSection")->trigger();
    editor.Sections()->OnChange(nullptr);
    ASSERT_TRUE(editor.SaveContact(true));
    // Skips the first eight lines, those of the People row, and compares the rest: Work alone
    // remains, renumbered to 0, with its Email.
    EXPECT_EQ(Snapshot(John).section(u'\n', 8).toStdString(), "[Work||0]\nEmail=jsmith@acme.example");
}

// A new person or company named with blanks only is refused as one without
// a name, and nothing is stored; a name with blanks at its ends is stored
// without them, and the window shows it as stored.
TEST_F(EditorWindowTest, ANameOfBlanksIsRefusedAndBlankEndsAreNotStored) {
    // Run for both kinds of editor, with the name box passed in separately. A failed ASSERT inside
    // leaves the lambda and not the test.
    const auto refused = [&](TFmPeopleBase& editor, QLineEdit* name) {
        const int people = Count("select * from People");
        editor.ShowContact(-1);
        Type(name, "   ");
        editor.Sections()->AddSection("Home")->AddField("Phone", "555 0101", 0);
        editor.Sections()->OnChange(nullptr);
        prompter.Messages.clear();
        EXPECT_FALSE(editor.SaveContact(true));
        EXPECT_EQ(prompter.Messages, QStringList{"The name should not be empty. The record is not saved."});
        EXPECT_EQ(Count("select * from People"), people);
        EXPECT_TRUE(editor.GetIsNewContact());
        EXPECT_EQ(name->text(), "   ");

        // The same unsaved contact is now given a real name, which shows that a refusal does not
        // stop a later save. The blanks and the tab at the ends are cut in the book and in the
        // box.
        Type(name, "  Blank Ends \t");
        prompter.Messages.clear();
        ASSERT_TRUE(editor.SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
        EXPECT_EQ(Count("select * from People where FullName = 'Blank Ends' and Id = ?", {editor.GetContactId()}), 1);
        EXPECT_EQ(name->text(), "Blank Ends");
    };
    TFmPeople person;
    person.SetDataModule(gdm.get());
    refused(person, person.EdFullName);
    EXPECT_EQ(person.EdGivenname->text(), "Blank");
    EXPECT_EQ(Count("select * from People where FullName = 'Blank Ends' and GivenName = 'Blank' and "
                    "Surname = 'Ends' and Initial = 'B'"),
              1);
    // Reuses the name just stored for the person; a company may share it, so this save has to
    // succeed too.
    TFmCompany company;
    company.SetDataModule(gdm.get());
    refused(company, company.EdFullName);
    EXPECT_EQ(Count("select * from People where FullName = 'Blank Ends' and IsCompany = 1"), 1);
}

// A one-word name longer than a name part's column (100 characters) fills
// the given name and the surname with as much as they hold; the full name
// is stored whole. Parts typed longer are cut the same way.
TEST_F(EditorWindowTest, ALongOneWordNameIsSavedWithItsPartsCut) {
    const TNamePartsShown shown;
    // 183 characters: 180 times q, then "ing". The first 100 are all q, so the ending appears in
    // the full name alone and a cut full name could not pass for the whole one.
    const QString longName = QString(180, u'q') + QStringLiteral("ing");
    const QString head = longName.left(100);
    TFmPeople editor;
    editor.SetDataModule(gdm.get());
    Activate(editor);
    editor.ShowContact(-1);
    Type(editor.EdFullName, longName);
    Leave(editor, editor.EdFullName);
    EXPECT_EQ(editor.EdGivenname->text(), head);
    EXPECT_EQ(editor.EdSurname->text(), head);
    ASSERT_TRUE(editor.SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Count("select * from People where Id = ? and FullName = ? and GivenName = ? and Surname = ?",
                    {editor.GetContactId(), longName, head, head}),
              1);

    editor.ShowContact(John);
    // The surname is typed directly and the box is not left, so the cut has to happen in the save,
    // which also puts the shortened text back in the box.
    Type(editor.EdSurname, longName);
    ASSERT_TRUE(editor.SaveContact(true)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Count("select * from People where Id = ? and Surname = ?", {qint64(John), head}), 1);
    EXPECT_EQ(editor.EdSurname->text(), head);
}

TEST_F(EditorWindowTest, CompanyRowKeepsItsOtherColumns) {
    // Gives the company row a title behind the editor's back. If a save rewrote the whole row
    // instead of the company's own columns, this value would be lost.
    gdm->ExecSql("update People set Title = 'kept' where Id = 5");
    TFmCompany editor;
    editor.SetDataModule(gdm.get());
    editor.ShowContact(Acme);
    EXPECT_EQ(editor.EdFullName->text(), "Acme Ltd");
    Type(editor.EdFullName, "zeta Works");
    ASSERT_TRUE(editor.SaveContact(true));
    gdm->OpenRead("select FullName, Initial, Title, IsCompany from People where Id = 5");
    EXPECT_EQ(gdm->QryRead->FieldByName("FullName").AsString(), "zeta Works");
    // The initial is taken from the new name and raised to a capital: "zeta Works" gives Z.
    EXPECT_EQ(gdm->QryRead->FieldByName("Initial").AsString(), "Z");
    EXPECT_EQ(gdm->QryRead->FieldByName("Title").AsString(), "kept");

    editor.ShowContact(-1);
    Type(editor.EdFullName, "Ann Lee");   // a person's name: a company may share it
    ASSERT_TRUE(editor.SaveContact(true));
    gdm->OpenRead("select IsCompany from People where Id = ?", {editor.GetContactId()});
    EXPECT_EQ(gdm->QryRead->FieldByName("IsCompany").AsInteger(), 1);
}

} // namespace
