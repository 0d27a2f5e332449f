// The options dialog as the user reaches it: the running program's Options
// command, the controls, OK and Cancel, and what reaches the database and
// the rest of the program.

#include "lists/FormNav.h"
#include "options/FormOptions.h"
#include "FrameSections.h"
#include "StartupFixture.h"
#include "WhenModal.h"
#include "data/DbSettings.h"
#include "settings/EditorPreferences.h"
#include "settings/PreferenceColor.h"

#include <QAction>
#include <QCheckBox>
#include <QTabBar>
#include <QComboBox>
#include <QStandardItemModel>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryFile>

namespace {

// A test does its work in callbacks while the program runs and copies what it sees into local
// variables. Most checks follow after the run, when Run has returned.
class Options : public Startup {
protected:
    // Runs the book, opens the dialog through the main window's command and
    // hands it to step, which ends it with OK or Cancel; after is run while
    // the program still runs.
    void RunOptions(std::function<void(TFmOptions&)> step, std::function<void()> before = {},
                    std::function<void()> after = {}) {
        // The lambda refers to the parameters of this call, so it serves the Run below and no
        // later one. A test that starts the program again has to set whileRunning anew.
        whileRunning = [&] {
            // This runs inside the started program but before the dialog exists, so settings and
            // contacts changed here are what the dialog finds when it opens.
            if (before) before();
            // The callback is registered before the command is triggered, because trigger does not
            // return until the dialog is closed. For the same reason after sees the state that OK
            // or Cancel left behind.
            WhenModal([step](QDialog* dialog) {
                auto* options = qobject_cast<TFmOptions*>(dialog);
                // A failed ASSERT leaves just this callback, not the test, so the rest of the run
                // still takes place.
                ASSERT_NE(options, nullptr);
                step(*options);
                // Without this the dialog would stay open, trigger would not return and the test
                // would hang instead of failing.
                if (options->isVisible()) options->reject();  // a step that failed early
            });
            QAction* command = shown->findChild<QAction*>(QStringLiteral("A_Options"));
            // Going through the action checks the way the user takes, including that the command
            // is enabled while a book is open.
            ASSERT_TRUE(command && command->isEnabled());
            command->trigger();
            if (after) after();
        };
        ASSERT_EQ(Run(BookArguments()), 0);
    }
    template <class T>
    static T* Control(TFmOptions& dialog, const char* name) {
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The preferences as the database holds them now.
    static TPreferences Stored() {
        // The values are loaded into a new object, so they show what was saved and not what
        // StationSettings holds. The load goes through GDm, so the tests call this while the
        // program runs, and the result is a copy that outlives it.
        TStationSettings fresh;
        TDbSettings store;
        store.SetDataModule(GDm);
        store.SetSettings(&fresh);
        store.LoadSettings();
        return fresh;
    }
};

// One OK is followed through its three effects: the database row, a person created in the same
// run, and the look of the main window at the next start.
TEST_F(Options, ChangedPreferenceIsStoredAndReachesTheProgram) {
    const QString restart = QStringLiteral("Some of the settings will take effect after restarting the program.");
    QString moved;
    QStringList newPersonSections;
    TPreferences stored;
    RunOptions(
        [&](TFmOptions& dialog) {
            // Every page's tab shows, without the tab bar's scroll arrows.
            EXPECT_GE(dialog.Pages->tabBar()->width(), dialog.Pages->tabBar()->sizeHint().width());
            // This box stands for ShowHintBar, and its effect is checked at the second start,
            // where the status bar is hidden.
            Control<QCheckBox>(dialog, "ChkStatus")->setChecked(false);
            Control<QLineEdit>(dialog, "EdDbAlias")->setText(QStringLiteral("Family"));
            dialog.Pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("TsNewContact")));
            ASSERT_GT(dialog.LstLeft->count(), 0);
            // The name is noted before the move, because the entry leaves the left list with the
            // click on BnRight.
            moved = dialog.LstLeft->item(0)->text();
            dialog.LstLeft->item(0)->setSelected(true);
            Control<QPushButton>(dialog, "BnRight")->click();
            dialog.BnOK->click();
        },
        {},
        [&] {
            stored = Stored();
            // A new person starts with the sections now chosen.
            TFmPeople* person = shown->FormFactory()->ShowPerson(-1);
            ASSERT_NE(person, nullptr);
            for (int i = 0; i < person->Sections()->SectionCount(); ++i)
                newPersonSections << person->Sections()->GetSectionName(i);
            person->close();
        });
    const QStringList storedSections = SectionNamesOf(stored.PersonSections);
    // The list must not be empty before last() is read, so this is an ASSERT.
    ASSERT_FALSE(storedSections.isEmpty());
    // A moved section is added at the end, so the order of the sections chosen earlier is kept.
    EXPECT_EQ(storedSections.last(), moved);
    EXPECT_TRUE(prompter.Messages.contains(restart)) << prompter.Messages.join(u'\n').toStdString();
    EXPECT_FALSE(stored.ShowHintBar);
    EXPECT_EQ(stored.DatabaseAlias, QStringLiteral("Family"));
    // The comparison covers order as well as content: the new person's sections stand in the order
    // in which they are stored.
    EXPECT_EQ(newPersonSections, storedSections);

    // The next start shows them.
    bool statusHidden = false;
    QString caption;
    // A new callback replaces the one from RunOptions, whose references ended with that call. The
    // second Run then opens the same book without touching the options.
    whileRunning = [&] {
        statusHidden = shown->statusBar()->isHidden();
        caption = shown->windowTitle();
    };
    ASSERT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(statusHidden);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("  : Family"))) << caption.toStdString();
}

TEST_F(Options, EveryKindOfControlRoundTripsThroughTheDatabase) {
    // Each control is set to a value unlike the default; OK stores it and a
    // fresh load of the preferences gives it back.
    struct Case {
        // The name is used both to find the control and to label a failure. The function picks the
        // matching field from the stored preferences, so a further control needs one more row and
        // no new code.
        const char* Control;
        QVariant Value;  // bool: check box; int: list position; string: edit box
        std::function<QVariant(const TPreferences&)> Stored;
    };
    // The values of the table have to keep their exact type, because it decides which control is
    // looked up. For the date format the field is compared with 0, since an unchecked box stores
    // 1: the comparison gives false, the same as the value set.
    const Case cases[] = {
        {"ChkSaveLayout", false, [](const TPreferences& p) { return QVariant(p.SaveLayoutOnExit); }},
        {"ChkRememberCategory", true, [](const TPreferences& p) { return QVariant(p.CatEnabled); }},
        {"ChkDateFormat", false, [](const TPreferences& p) { return QVariant(p.DateFormat == 0); }},
        {"ChkShowPv", true, [](const TPreferences& p) { return QVariant(p.ShowPv); }},
        {"ChkHideContactsCompany", false, [](const TPreferences& p) { return QVariant(p.HideContactsCompany); }},
        {"ChkVCardsSingleFile", true, [](const TPreferences& p) { return QVariant(p.vCardsSingleFile); }},
        {"ChkChangeLog", true, [](const TPreferences& p) { return QVariant(p.EnableSyncLog); }},
        {"ChkUseRoadTypes", false, [](const TPreferences& p) { return QVariant(p.UseRoadTypes); }},
        {"CombTabPosition", 3, [](const TPreferences& p) { return QVariant(p.TabPosition); }},
        {"CombShowNames", 2, [](const TPreferences& p) { return QVariant(p.ShowNames); }},
        {"CombXsl", 1, [](const TPreferences& p) { return QVariant(p.ActionXsl); }},
        {"CombHtmlTarget", 2, [](const TPreferences& p) { return QVariant(p.HtmlTarget); }},
        {"CbEmail", 3, [](const TPreferences& p) { return QVariant(p.EmailerTypeAsInt); }},
        {"CombMaps", 0, [](const TPreferences& p) { return QVariant(p.MapService); }},
        {"CombAddressOrder", 3, [](const TPreferences& p) { return QVariant(p.AddressOrder); }},
        {"EdBirthday", QStringLiteral("Born"), [](const TPreferences& p) { return QVariant(p.BirthdayField); }},
        {"EdFilesFolder", QStringLiteral("/srv/files"), [](const TPreferences& p) { return QVariant(p.FilesFolder); }},
        {"EdSkypePrefix", QStringLiteral("+44"), [](const TPreferences& p) { return QVariant(p.SkypePhonePrefix); }},
        {"EdCity", QStringLiteral("Zürich"), [](const TPreferences& p) { return QVariant(p.DefaultCity); }},
        {"EdSeparator", QStringLiteral(" / "), [](const TPreferences& p) { return QVariant(p.AddressSeparator); }},
    };
    TPreferences stored;
    TColor editedBefore{};
    QString fontBefore;
    RunOptions(
        [&](TFmOptions& dialog) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.Control);
                // The type of the value selects the control class: bool a check box, int a combo
                // box, anything else a line edit. A position written as text would be looked for
                // as a line edit and not be found.
                if (c.Value.typeId() == QMetaType::Bool) Control<QCheckBox>(dialog, c.Control)->setChecked(c.Value.toBool());
                else if (c.Value.typeId() == QMetaType::Int) Control<QComboBox>(dialog, c.Control)->setCurrentIndex(c.Value.toInt());
                else Control<QLineEdit>(dialog, c.Control)->setText(c.Value.toString());
            }
            // A colour is picked from the list; the untouched one keeps its stored value.
            auto* command = Control<QComboBox>(dialog, "EdColorCommand");
            // The colour is chosen by its displayed name, so the test does not depend on its place
            // in the list.
            command->setCurrentIndex(command->findText(QStringLiteral("Navy")));
            dialog.BnOK->click();
        },
        [&] {
            // Both values are taken before the dialog opens. They are compared with the stored
            // ones at the end to show that OK does not alter a colour or font the user left alone.
            editedBefore = StationSettings->EditedColor;
            fontBefore = StationSettings->GetFieldValueFontName();
        },
        [&] { stored = Stored(); });
    // The checks run over the same table after the program has ended, on the copy in stored, so
    // one wrong field does not hide the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        EXPECT_EQ(c.Stored(stored), c.Value);
    }
    // Navy is red 0, green 0, blue 128. The stored number goes through PreferenceColor, so the
    // test does not depend on how TColor orders its parts.
    EXPECT_EQ(PreferenceColor(stored.CommandColor), QColor(0, 0, 128));
    EXPECT_EQ(stored.EditedColor, editedBefore);
    // A font the system may lack keeps its name unless another one is chosen.
    EXPECT_EQ(stored.FieldValueFontName, fontBefore);
}

// Cancel is tested against three changes. The unticked box is dropped, while the forgotten own
// contact and the moved section stay in memory, and the section list in the database is still the
// old one.
TEST_F(Options, CancelKeepsThePreferencesButNotTheImmediateActions) {
    TPreferences stored, storedBefore;
    bool hintBar = false;
    // The starting values are the opposite of what is expected, here and for myselfAfter, so a
    // step that did not run makes the test fail.
    bool myselfShown = false, myselfShownAfter = true;
    qint64 myselfAfter = -1;
    QString sectionsAfter;
    RunOptions(
        [&](TFmOptions& dialog) {
            // isHidden asks about the button itself. isVisible would also be false when the button
            // is merely on a page that is not in front.
            myselfShown = !dialog.BnMyself->isHidden();
            dialog.BnMyself->click();
            myselfShownAfter = !dialog.BnMyself->isHidden();
            Control<QCheckBox>(dialog, "ChkStatus")->setChecked(false);
            // This fills the section lists directly, without turning to their page first.
            dialog.FillSections();
            ASSERT_GT(dialog.LstRight2->count(), 0);
            dialog.LstRight2->item(0)->setSelected(true);
            // The first company section is taken out of the used list. The expected value below is
            // built the same way, by removing the first name from the stored sections.
            Control<QPushButton>(dialog, "BnLeft2")->click();
            dialog.BnCancel->click();
        },
        [&] {
            storedBefore = Stored();
            // The button to forget the own contact is there only when one is set, so a contact is
            // added and its id entered before the dialog opens.
            StationSettings->MyselfId = GDm->Writes().InsertNamedContact(QStringLiteral("Ann Owner"), false).Value;
        },
        [&] {
            stored = Stored();
            hintBar = StationSettings->ShowHintBar;
            myselfAfter = StationSettings->MyselfId;
            sectionsAfter = StationSettings->CompanySections;
        });
    EXPECT_TRUE(myselfShown);
    EXPECT_FALSE(myselfShownAfter);
    EXPECT_EQ(myselfAfter, 0);
    // The setting in memory and the one in the database are both compared with the value from
    // before, because Cancel must leave both alone.
    EXPECT_EQ(hintBar, storedBefore.ShowHintBar);
    EXPECT_EQ(stored.ShowHintBar, storedBefore.ShowHintBar);
    // The moved section is in force at once and stored with the next save.
    QStringList companySections = SectionNamesOf(storedBefore.CompanySections);
    companySections.removeFirst();
    // The names are put back into the stored text form before comparing, so separators are checked
    // along with names.
    EXPECT_EQ(sectionsAfter, SectionPreferenceText(companySections));
    EXPECT_EQ(stored.CompanySections, storedBefore.CompanySections);
    // The hint about restarting belongs to OK, so no message may appear after Cancel.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join(u'\n').toStdString();
}

// The preference is set in memory before the dialog opens. The used sections then have to appear
// on the right in the order of the preference and be missing on the left.
TEST_F(Options, TheNewContactPageShowsTheUsedSectionsApart) {
    QStringList used, available;
    RunOptions(
        [&](TFmOptions& dialog) {
            dialog.Pages->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("TsNewContact")));
            for (int i = 0; i < dialog.LstRight->count(); ++i) used << dialog.LstRight->item(i)->text();
            for (int i = 0; i < dialog.LstLeft->count(); ++i) available << dialog.LstLeft->item(i)->text();
            dialog.BnCancel->click();
        },
        [] { StationSettings->PersonSections = QStringLiteral("Personal, Work"); });
    EXPECT_EQ(used, (QStringList{QStringLiteral("Personal"), QStringLiteral("Work")}));
    EXPECT_FALSE(available.contains(QStringLiteral("Personal")));
    EXPECT_FALSE(available.contains(QStringLiteral("Work")));
}

// Each case is a full program run with the script started from the dialog's button. The rows are
// then counted to see whether the first statement survived.
TEST_F(Options, RunScriptsCommitsWholeOrNothing) {
    struct Case {
        const char* Script;
        const char* Message;   // the start of the last message
        bool AllRenamed;       // or none
    };
    // Both scripts begin by renaming everybody. In the first the second statement names a table
    // that does not exist, so the renaming has to be undone. In the second it matches no row,
    // which is not an error, so the renaming stays.
    const Case cases[] = {
        {"update People set GivenName = 'Renamed';\ninsert into NoSuchTable (Id) values (1);", "EDatabaseError--", false},
        {"update People set GivenName = 'Renamed';\nupdate People set GivenName = 'None' where Id < 0;", "Finished", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        // The file is deleted when this object goes out of scope at the end of the loop body, so
        // it is there for the whole run.
        QTemporaryFile script(root.path() + QStringLiteral("/XXXXXX.sql"));
        ASSERT_TRUE(script.open());
        script.write(c.Script);
        // Closing writes out the buffered text before the program opens the file by name. The file
        // itself stays.
        script.close();
        // The prompter is kept across the cases, so old messages are removed to make last() belong
        // to this run.
        prompter.Messages.clear();
        prompter.Buttons << mrYes;
        prompter.Files << script.fileName();
        // The two starting values differ, and neither is 0. If after did not run, the final
        // comparison would fail in both cases: -1 is neither -2 nor 0.
        qint64 renamed = -1, people = -2;
        RunOptions(
            [&](TFmOptions& dialog) {
                // The dialog is then left with Cancel, which shows that the result of the script
                // does not depend on OK.
                dialog.BnSql->click();
                dialog.BnCancel->click();
            },
            [&] {
                // Two contacts are added in each run, so there is always somebody to rename. Their
                // names contain the message text, which keeps them different between the cases.
                GDm->Writes().InsertNamedContact(QStringLiteral("Ann ") + QString::fromLatin1(c.Message), false);
                GDm->Writes().InsertNamedContact(QStringLiteral("Bob ") + QString::fromLatin1(c.Message), false);
            },
            [&] {
                GDm->OpenRead(QStringLiteral("select count(*) as N from People where GivenName = 'Renamed'"));
                renamed = GDm->QryRead->FieldByName(QStringLiteral("N")).AsLargeInt();
                GDm->OpenRead(QStringLiteral("select count(*) as N from People"));
                people = GDm->QryRead->FieldByName(QStringLiteral("N")).AsLargeInt();
            });
        ASSERT_FALSE(prompter.Messages.isEmpty());
        EXPECT_TRUE(prompter.Messages.last().startsWith(QString::fromLatin1(c.Message)))
            << prompter.Messages.last().toStdString();
        // A failure names the statement of the script that failed.
        EXPECT_EQ(prompter.Messages.last().endsWith(QStringLiteral("Statement 2: insert into NoSuchTable (Id) values (1)")),
                  !c.AllRenamed)
            << prompter.Messages.last().toStdString();
        // At least the two contacts from before must be counted. Otherwise 0 renamed of 0 people
        // would pass as a full renaming.
        EXPECT_GE(people, 2);
        EXPECT_EQ(renamed, c.AllRenamed ? people : 0);
    }
}

// The dialog reads and cleans the book the factory handed it, not the
// program's global data module: with the global gone while it runs, the
// version still shows and the change log is emptied.
TEST_F(Options, TheDialogWorksOnTheBookTheFactoryHandedOver) {
    QString version;
    // Both counts start at -1, so a query that did not run fails the checks at the end.
    qint64 logged = -1, left = -1;
    TGDm* dm = nullptr;
    RunOptions(
        [&](TFmOptions& dialog) {
            version = dialog.LbDbVersion->text();
            prompter.Buttons << mrYes;
            dialog.BnClearLog->click();
            // The pointer is restored while the dialog is still open, because the program uses the
            // global again as soon as the dialog is closed.
            GDm = dm;
            dialog.BnCancel->click();
        },
        [&] {
            // The field deletion is logged first and the contact deleted after it, with logging
            // switched on, so there are entries for the button to clear.
            const TContactId id = GDm->Writes().InsertNamedContact(QStringLiteral("Gone Soon"), false);
            GDm->Writes().LogFieldDeletion(id, QStringLiteral("Home"), QStringLiteral("Fax"));
            GDm->Writes().DeleteContact(true, id);
            // rdb$database is Firebird's system table with a single row, which makes it a handy
            // source for one result: the sum of the rows in both logs.
            GDm->OpenRead(QStringLiteral("select (select count(*) from DeletionLog) + (select count(*) from "
                                         "FieldDeletionLog) from rdb$database"));
            logged = GDm->QryRead->Fields(0).AsLargeInt();
            // The pointer is kept in a local variable before the global is set to null, so that
            // the step can put it back.
            dm = GDm;
            GDm = nullptr;
        },
        [&] {
            GDm->OpenRead(QStringLiteral("select (select count(*) from DeletionLog) + (select count(*) from "
                                         "FieldDeletionLog) from rdb$database"));
            left = GDm->QryRead->Fields(0).AsLargeInt();
        });
    EXPECT_TRUE(version.startsWith(QStringLiteral("DB Version: ODS "))) << version.toStdString();
    // There must have been something to clear, otherwise the 0 left over would prove nothing.
    EXPECT_GE(logged, 1);
    EXPECT_EQ(left, 0);
}

// The lists, the writes and the person editor follow one record of the
// preferences: after OK they agree on ListBySurname without a restart.
TEST_F(Options, ListBySurnameReachesTheListsAndTheEditorAtOnce) {
    struct Seen {
        QStringList listed;        // the people list as it is filled again
        QString editorItem;        // the entry a new person's editor puts into it
        QString editorInitial;     // the initial the editor stores
        QString writesInitial;     // the initial the data module gives a contact added by name
    };
    auto listed = [this] {
        QStringList texts;
        // Asking for the list again fills it under the setting now in force. When there is no list
        // an empty result is returned, which fails the checks on its content.
        TFmNav* people = shown->FormFactory()->ShowPeopleList(0);
        if (!people) return texts;
        for (const TContactListRow& row : people->LstPeople->Items()->Rows()) texts << row.Text;
        return texts;
    };
    // The initial is read from the table and not from a form, so it is the stored value that is
    // compared.
    auto initialOf = [](const QString& fullName) {
        GDm->OpenRead(QStringLiteral("select Initial from People where FullName = ?"), {fullName});
        return GDm->QryRead->FieldByName(QStringLiteral("Initial")).AsString();
    };
    auto afterOk = [&](Seen& seen, const QString& editorName, const QString& addedName) {
        // The returned function runs long after this call has ended, so the names and the two
        // helpers are copied into it. Only seen is held by reference, and it has to live until
        // RunOptions returns.
        return [&seen, editorName, addedName, listed, initialOf, this] {
            TFmPeople* person = shown->FormFactory()->ShowPerson(-1);
            ASSERT_NE(person, nullptr);
            person->EdFullName->setText(editorName);
            // In Qt, setText clears the modified flag of a line edit. It is set again by hand so
            // that the text counts as typed by the user when the contact is saved.
            person->EdFullName->setModified(true);
            ASSERT_TRUE(person->SaveContact(true));
            // The list that is already open is looked up here and not filled again, because the
            // entry the editor itself put into it is to be checked.
            TFmNav* people = shown->FormFactory()->FindForm<TFmNav>();
            ASSERT_NE(people, nullptr);
            const int row = people->LstPeople->Items()->FindId(person->GetContactId());
            ASSERT_GE(row, 0);
            // The text is read before listed() refills the list, which would replace the editor's
            // entry with one from the database.
            seen.editorItem = people->LstPeople->Items()->Row(row).Text;
            person->close();
            // This contact bypasses the editor, so its initial shows which setting the data
            // module's writes follow.
            GDm->Writes().InsertNamedContact(addedName, false);
            seen.listed = listed();
            seen.editorInitial = initialOf(editorName);
            seen.writesInitial = initialOf(addedName);
        };
    };
    auto toggle = [](bool bySurname) {
        return [bySurname](TFmOptions& dialog) {
            QCheckBox* box = Control<QCheckBox>(dialog, "ChkListBySurname");
            ASSERT_NE(box, nullptr);
            // The box is clicked only when its state differs, so the helper works whatever the
            // book holds.
            if (box->isChecked() != bySurname) box->click();   // as the user does: the hint is shown
            dialog.BnOK->click();
        };
    };

    Seen bySurname;
    // Ann Lee is added before the option changes, so she shows that contacts already in the book
    // are listed the new way too.
    RunOptions(toggle(true), [] { GDm->Writes().InsertNamedContact(QStringLiteral("Ann Lee"), false); },
               afterOk(bySurname, QStringLiteral("Cara Díaz"), QStringLiteral("Bob Roe")));
    EXPECT_TRUE(bySurname.listed.contains(QStringLiteral("Lee, Ann"))) << bySurname.listed.join(u'|').toStdString();
    EXPECT_TRUE(bySurname.listed.contains(bySurname.editorItem)) << bySurname.editorItem.toStdString();
    // Cara Díaz is shown by surname, and her initial is D and not C. Bob Roe gets R for the same
    // reason.
    EXPECT_EQ(bySurname.editorItem, QStringLiteral("Díaz, Cara"));
    EXPECT_EQ(bySurname.editorInitial, QStringLiteral("D"));
    EXPECT_EQ(bySurname.writesInitial, QStringLiteral("R"));

    Seen byName;
    // The second run finds the people of the first one in the book, so nothing has to be added
    // beforehand, and Ann Lee must now be listed with her first name in front.
    RunOptions(toggle(false), {}, afterOk(byName, QStringLiteral("Dan Ode"), QStringLiteral("Eve Fox")));
    EXPECT_TRUE(byName.listed.contains(QStringLiteral("Ann Lee"))) << byName.listed.join(u'|').toStdString();
    EXPECT_FALSE(byName.listed.contains(QStringLiteral("Lee, Ann")));
    EXPECT_TRUE(byName.listed.contains(byName.editorItem)) << byName.editorItem.toStdString();
    EXPECT_EQ(byName.editorItem, QStringLiteral("Dan Ode"));
    // The first names decide again: Dan Ode gets D where the surname would give O, and Eve Fox
    // gets E where it would give F.
    EXPECT_EQ(byName.editorInitial, QStringLiteral("D"));
    EXPECT_EQ(byName.writesInitial, QStringLiteral("E"));
}

// Outlook cannot be driven on this system: the e-mail program choice says so
// where it is offered and cannot be chosen anew, while a book that holds the
// choice keeps it through OK.
TEST_F(Options, TheEmailProgramChoiceMarksOutlookAsNotAvailableHere) {
    QString outlook;
    bool selectable = true;
    int shownIndex = -1, stored = -1;
    RunOptions(
        [&](TFmOptions& dialog) {
            auto* emailer = Control<QComboBox>(dialog, "CbEmail");
            ASSERT_NE(emailer, nullptr);
            // The count is asserted before the entries at positions 1 and 2 are read.
            ASSERT_EQ(emailer->count(), 4);
            outlook = emailer->itemText(1);
            // Whether an entry can be chosen is a property of the model's items, which the combo
            // box does not offer itself, so the model is cast to the class that holds them.
            const auto* model = qobject_cast<const QStandardItemModel*>(emailer->model());
            ASSERT_NE(model, nullptr);
            selectable = model->item(1)->isEnabled();
            // The neighbouring entry must stay available, so the test would notice if the whole
            // list were disabled.
            EXPECT_TRUE(model->item(2)->isEnabled());
            // A disabled entry can still be the current one when it is set by code. That is how
            // the dialog shows the choice held by the book.
            shownIndex = emailer->currentIndex();
            dialog.BnOK->click();
        },
        [] { StationSettings->EmailerTypeAsInt = 1; }, [&] { stored = Stored().EmailerTypeAsInt; });
    EXPECT_EQ(outlook, QStringLiteral("Microsoft Office Outlook (not available on this system)"));
    EXPECT_FALSE(selectable);
    EXPECT_EQ(shownIndex, 1);
    // OK writes the shown position back, so the choice survives although the user could not pick
    // it here.
    EXPECT_EQ(stored, 1);
}

} // namespace

