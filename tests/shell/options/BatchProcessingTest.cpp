// The batch processing window as the user reaches it: the main window's
// Batch Processing command, the choices, the input boxes and the date
// format dialog, and what reaches the database.

#include "options/FormBatchProcessing.h"
#include "options/FormLegacyDateFormat.h"
#include "lists/FormNav.h"
#include "FrameSections.h"
#include "StartupFixture.h"
#include "WhenModal.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Each part adds one piece to both patterns: Day gives d and dd, Month m and mm, Year yy and yyyy,
// joined by the separator. A repeated part is not refused: Day, Day, Year with a comma gives
// "d,d,yy".
TEST(LegacyDateFormat, PatternsOfThePartsAndTheSeparator) {
    struct Case {
        QStringList Parts;
        QChar Separator;
        const char* Short;
        const char* Long;
    };
    const Case cases[] = {
        {{"Day", "Month", "Year"}, u'/', "d/m/yy", "dd/mm/yyyy"},
        {{"Year", "Month", "Day"}, u'-', "yy-m-d", "yyyy-mm-dd"},
        {{"Month", "Day", "Year"}, u'.', "m.d.yy", "mm.dd.yyyy"},
        {{"Day", "Day", "Year"}, u',', "d,d,yy", "dd,dd,yyyy"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its joined parts, for example "Day/Month/Year".
        SCOPED_TRACE(c.Parts.join(c.Separator).toStdString());
        const TLegacyDatePatterns patterns = LegacyDatePatterns(c.Parts, c.Separator);
        EXPECT_EQ(patterns.Short, QString::fromLatin1(c.Short));
        EXPECT_EQ(patterns.Long, QString::fromLatin1(c.Long));
    }
}

// Opens the dialog once per case, makes the choices and leaves by OK or Cancel. The caller's
// settings may change on OK alone.
TEST(LegacyDateFormat, TheDialogGivesTheChosenFormatOnOkOnly) {
    struct Case {
        const char* Parts[3];  // nullptr: the designed choices
        // A position in the separator list, not a character: by the expected patterns, 0 is "/"
        // and 1 is "-".
        int Separator;
        bool Ok;
        const char* Short;
        const char* Long;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr}, 0, true, "d/m/yy", "dd/mm/yyyy"},
        {{"Year", "Month", "Day"}, 1, true, "yy-m-d", "yyyy-mm-dd"},
        {{"Year", "Month", "Day"}, 2, false, "unchanged", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Separator);
        // A new dialog for each case, so the designed choices are in place where the case names
        // none.
        TFmDateFormat dialog;
        QString separatorShown;
        // Set up before Execute, which does not return until the dialog is closed.
        WhenModal([&](QDialog*) {
            QComboBox* lists[] = {dialog.CombS1, dialog.CombS2, dialog.CombS3};
            // findData looks up the item's data, not its visible text. A null part leaves the list
            // at its designed choice.
            for (int i = 0; i < 3; ++i)
                if (c.Parts[i]) lists[i]->setCurrentIndex(lists[i]->findData(QString::fromLatin1(c.Parts[i])));
            dialog.CombSep->setCurrentIndex(c.Separator);
            // Taken after the separator was chosen: both labels between the parts must follow the
            // list, so "-" gives "--".
            separatorShown = dialog.Sep1->text() + dialog.Sep2->text();
            (c.Ok ? dialog.TntButton1 : dialog.TntButton2)->click();
        });
        // Starts with values the dialog cannot produce, so an overwritten format can be told from
        // one left alone.
        TDateFormatSettings format{QStringLiteral("unchanged"), u'?'};
        EXPECT_EQ(dialog.Execute(format), c.Ok);
        EXPECT_EQ(separatorShown, dialog.CombSep->currentText().repeated(2));
        EXPECT_EQ(format.ShortDateFormat, QString::fromLatin1(c.Short));
        // After Cancel the dialog's own long pattern is still empty, although Year, Month and Day
        // had been chosen.
        EXPECT_EQ(dialog.LongDateFormat, QString::fromLatin1(c.Long));
        if (c.Ok) {
            EXPECT_EQ(format.DateSeparator, dialog.CombSep->currentText().at(0));
        }
    }
}

// Adds what the tests share: opening the window by its command within a run, reading one value
// from the book and selecting people in the list.
class BatchProcessing : public Startup {
protected:
    // Runs the book; step gets the window the main window's command opened.
    void RunBatch(std::function<void(TFmBatchProcessing&)> step, std::function<void()> before = {}) {
        // The lambda refers to step and before, which is sound because Run finishes inside this
        // function.
        whileRunning = [&] {
            // Runs ahead of the command, so a test can change which forms are open when the window
            // appears.
            if (before) before();
            QAction* command = shown->findChild<QAction*>(QStringLiteral("A_BatchProcessing"));
            // Inside the lambda an ASSERT ends the lambda only: step is skipped and the test's
            // locals keep their starting values.
            ASSERT_TRUE(command && command->isEnabled());
            command->trigger();
            auto* window = shown->FormFactory()->FindForm<TFmBatchProcessing>();
            ASSERT_NE(window, nullptr);
            step(*window);
        };
        // A failure here leaves RunBatch but not the test that called it, so that test's own
        // checks still run.
        ASSERT_EQ(Run(BookArguments()), 0);
    }
    static QString Text(const QString& sql, const SqlParams& params = {}) {
        return GDm->OpenRead(sql, params) ? GDm->QryRead->Fields(0).AsString() : QStringLiteral("<none>");
    }
    // The people list, open and active, with the named persons selected.
    void SelectPeople(const QStringList& names) {
        TFmNav* list = shown->FormFactory()->ShowPeopleList(0);
        ASSERT_NE(list, nullptr);
        // The loop below sees only rows the model has loaded, so the rest are fetched first.
        list->LstPeople->Items()->FetchAll();
        // What was selected before would otherwise be processed along with the named persons.
        list->LstPeople->ClearSelection();
        auto* model = list->LstPeople->Items();
        // Adds one row at a time to the selection. Names must equal the text of the first column
        // exactly, and a name that is not in the list is passed over silently.
        for (int row = 0; row < model->rowCount(); ++row)
            if (names.contains(model->index(row).data().toString()))
                list->LstPeople->selectionModel()->select(model->index(row), QItemSelectionModel::Select);
    }
};

// Gives three people the same section name, selects two of them and renames. Cy is the control:
// "Private|Private|Home" shows that the unselected contact kept the old name.
TEST_F(BatchProcessing, RenamingASectionTakesTheSelectedPeopleOnly) {
    struct Case {
        const char* What;
        QList<QVariant> Inputs;  // an invalid value cancels its box
        const char* Expected;    // the section names of Ann, Bob and Cy
    };
    // The first two cases must end without a change and without a message: an invalid value
    // cancels the second box, and a name of blanks counts as no name.
    const Case cases[] = {
        {"second box cancelled", {QStringLiteral("Home"), QVariant()}, "Home|Home|Home"},
        {"blank new name", {QStringLiteral("Home"), QStringLiteral("  ")}, "Home|Home|Home"},
        {"renamed", {QStringLiteral("Home"), QStringLiteral("Private")}, "Private|Private|Home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QString names;
        bool newInEditor = false;
        RunBatch([&](TFmBatchProcessing& window) {
            GDm->Writes().DeleteAllContacts();  // the book stays from one run to the next
            // Keeps the order of insertion, so position 0 is Ann, 1 is Bob and 2 is Cy in the
            // joined result.
            QList<qint64> ids;
            for (const char* name : {"Ann Lee", "Bob Roe", "Cy Fox"}) {
                const TContactId id = GDm->Writes().InsertNamedContact(QString::fromLatin1(name), false);
                GDm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, id);
                ids << id.Value;
            }
            SelectPeople({QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe")});
            // An editor shows Cy before the run.
            shown->FormFactory()->ShowPerson(ids[2]);
            // Queued before the click, in the order the boxes ask: old name, then new name.
            for (const QVariant& input : c.Inputs) prompter.Inputs << input;
            window.SetItemIndex(TFmBatchProcessing::PeopleSectionName);
            window.TntButton1->click();
            QStringList found;
            // Each contact was given a single section, so reading one row per contact is enough.
            for (const qint64 id : ids) found << Text(QStringLiteral("select Name from Sections where ContactId = ?"), {id});
            names = found.join(u'|');
            // The editor was showing Cy, who is not renamed himself; after a successful rename it
            // is nevertheless expected to hold a new contact.
            auto* editor = shown->FormFactory()->FindForm<TFmPeople>();
            newInEditor = editor && editor->GetIsNewContact();
        });
        EXPECT_EQ(names, QString::fromLatin1(c.Expected));
        // Both boxes must have come up in each case, the cancelled one included.
        EXPECT_EQ(prompter.Captions, (QStringList{QStringLiteral("Section Name"), QStringLiteral("New Section Name")}));
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
        // After a rename the editor no longer shows a contact that changed underneath it.
        EXPECT_EQ(newInEditor, c.Expected[0] == 'P');
        // The prompter outlives the loop's runs; without this the next case would see four
        // captions.
        prompter.Captions.clear();
    }
}

// Closes the other forms before the window opens, so there is no people list to take a selection
// from. The command must then explain itself and leave the section alone.
TEST_F(BatchProcessing, ARenameWithoutThePeopleListChangesNothing) {
    QString name;
    RunBatch([&](TFmBatchProcessing& window) {
        const TContactId id = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        GDm->Writes().InsertSection(QStringLiteral("Home"), QString(), 1, id);
        // Both names are ready, so an unchanged section cannot be put down to a cancelled box.
        prompter.Inputs << QStringLiteral("Home") << QStringLiteral("Private");
        window.SetItemIndex(TFmBatchProcessing::PeopleSectionName);
        // Calls the handler directly instead of clicking the button, as the other tests do.
        window.ProcessClick();
        name = Text(QStringLiteral("select Name from Sections where ContactId = ?"), {id.AsParam()});
    },
             [&] { shown->CloseOtherForms(); });
    EXPECT_EQ(name, QStringLiteral("Home"));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0], QStringLiteral("Please select the contacts in the People List first."));
}

// Stores texts under two field names, converts with the dialog's designed Day, Month, Year order
// and reads them back. A text is rewritten only if the field is a date field and the text is a
// valid date in that format.
TEST_F(BatchProcessing, TheDateConversionRewritesDateFieldsOnly) {
    struct Field {
        const char* Name;
        const char* Stored;
        const char* Expected;
    };
    // "5/6/07" shows three things at once: the day comes first, single digits are accepted and 07
    // becomes 2007, giving "2007-06-05". A date already in ISO form stays as it is.
    const Field fields[] = {
        {"Anniversary", "30/12/1980", "1980-12-30"},
        {"Anniversary", "5/6/07", "2007-06-05"},
        {"Anniversary", "31/02/2000", "31/02/2000"},  // no such day
        {"Anniversary", "1999-01-01", "1999-01-01"},
        {"Phone", "30/12/1980", "30/12/1980"},          // not a date field
    };
    QStringList values;
    RunBatch([&](TFmBatchProcessing& window) {
        const TContactId id = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        const TSectionId section = GDm->Writes().InsertSection(QStringLiteral("Personal"), QString(), 1, id);
        QList<TFieldId> ids;
        int order = 1;
        for (const Field& f : fields)
            ids << GDm->Writes().InsertField(QString::fromLatin1(f.Name), QString::fromLatin1(f.Stored), order++, section, id);
        window.SetItemIndex(TFmBatchProcessing::DateFieldsToIso);
        // Arranged before the click, since the click does not return until the format dialog has
        // been closed.
        WhenModal([](QDialog* dialog) {
            auto* format = qobject_cast<TFmDateFormat*>(dialog);
            ASSERT_NE(format, nullptr);
            format->TntButton1->click();  // the designed Day, Month, Year and "/"
        });
        window.TntButton1->click();
        // Looks fields up by id because four of them share the name "Anniversary".
        for (const TFieldId field : ids)
            values << Text(QStringLiteral("select FieldValue from SectionFields where Id = ?"), {field.AsParam()});
    });
    // Were the step cut short, values would be empty and the loop below would pass without
    // comparing anything.
    ASSERT_EQ(values.size(), qsizetype(std::size(fields)));
    for (qsizetype i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], QString::fromLatin1(fields[i].Expected)) << i;
}

// Clicks through two choices in one run, reading the database after each.
TEST_F(BatchProcessing, RelationshipRenameAndInitialsRunFromTheWindow) {
    QString relationship, initial;
    RunBatch([&](TFmBatchProcessing& window) {
        const TContactId ann = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        const TContactId bob = GDm->Writes().InsertNamedContact(QStringLiteral("Bob Roe"), false);
        GDm->Writes().AddRelationship(QStringLiteral("Old Friend"), ann, bob);
        // A blank new name, then a real one.
        prompter.Inputs << QStringLiteral("friend") << QString() << QStringLiteral("friend") << QStringLiteral("Pal");
        window.SetItemIndex(TFmBatchProcessing::RelationshipName);
        // This click uses up "friend" and the blank name and must change nothing; the next one
        // takes "friend" and "Pal". Had the blank been applied, "Friend" would be gone and the
        // second rename would find no match.
        window.TntButton1->click();
        window.TntButton1->click();
        relationship = Text(QStringLiteral("select Relationship from ContactsRelationships where ContactId = ?"),
                            {ann.AsParam()});
        // Overwrites the stored initials with a mark, so the value read later must come from the
        // conversion and not from inserting the contact.
        GDm->ExecSql(QStringLiteral("update People set Initial = '?'"));
        window.SetItemIndex(TFmBatchProcessing::InitialsBySurname);
        window.TntButton1->click();
        // Bob Roe tells the two names apart: R comes from the surname, where the first name would
        // give B.
        initial = Text(QStringLiteral("select Initial from People where Id = ?"), {bob.AsParam()});
    });
    // "friend" matched "Friend" regardless of case, and just that word was replaced, not the whole
    // relationship.
    EXPECT_EQ(relationship, QStringLiteral("Old Pal"));
    EXPECT_EQ(initial, QStringLiteral("R"));
}

// The window works on what the start-up handed the factory, not on the
// program's global data module: with the global gone for the run, the
// rename still reaches the book.
TEST_F(BatchProcessing, TheWindowWorksOnTheDataModuleTheStartUpHandedOver) {
    QString relationship;
    RunBatch([&](TFmBatchProcessing& window) {
        // Keeps the pointer, as the global is about to be cleared and has to be restored from
        // here.
        TGDm* dm = GDm;
        const TContactId ann = dm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false);
        const TContactId bob = dm->Writes().InsertNamedContact(QStringLiteral("Bob Roe"), false);
        dm->Writes().AddRelationship(QStringLiteral("Old Friend"), ann, bob);
        prompter.Inputs << QStringLiteral("friend") << QStringLiteral("Pal");
        // Cleared after the book has been filled and just before the window works, so a use of the
        // global during the rename would meet a null pointer.
        GDm = nullptr;
        window.SetItemIndex(TFmBatchProcessing::RelationshipName);
        window.TntButton1->click();
        // Needed before Text, which reads through the global, and for whatever the program still
        // does before the run ends.
        GDm = dm;
        // A book whose layout can rename relationships offers the choice.
        EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("Group1Item7"))->isVisibleTo(&window));
        relationship = Text(QStringLiteral("select Relationship from ContactsRelationships where ContactId = ?"),
                            {ann.AsParam()});
    });
    EXPECT_EQ(relationship, QStringLiteral("Old Pal"));
}

} // namespace
