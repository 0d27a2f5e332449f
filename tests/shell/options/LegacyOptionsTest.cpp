// The options dialog on a book of the legacy layout: the legacy preference
// set (multi-relationships and the drop-down count, no vCard encoding),
// stored as the Key=Value lines of the Profiles row, and the three commands
// that act on the book at once.

#include "../../legacy/LegacyTestBook.h"
#include "DbSettings.h"
#include "FormFactory.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"
#include "options/FormOptions.h"
#include "settings/GlobalVar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The dialog works through pointers and lambdas into the base fixture's data module and settings,
// and stores through the legacy store. A test changes the in-memory settings first, runs the
// dialog, then checks the settings object and the database separately.
class LegacyOptionsTest : public LegacyBookWithSettingsTest {
protected:
    // The base set-up has to come first, because it provides the dm and settings that are handed
    // to the store and the dialog here.
    void SetUp() override {
        LegacyBookWithSettingsTest::SetUp();
        store.SetDataModule(dm.get());
        store.SetSettings(settings.get());
        store.LoadSettings();
        // The version is emptied so that the label text checked later can only come from the
        // ReadDbVersion call that follows.
        settings->DbVersion.clear();
        store.ReadDbVersion();
        dialog = std::make_unique<TFmOptions>();
        dialog->SetMaintenance(dm.get());
        dialog->SetPredefinedSectionNames([this] { return dm->PredefinedData().PredefinedSectionNames(); });
        dialog->SetContactNames([this](qint64 id) { return dm->GetContactName(legacy::LegacyIdOf(id)); });
        // Handing over a store is what switches the dialog to the legacy set of controls. Without
        // one it shows the current set.
        dialog->SetPreferenceStore(&store);
    }
    void TearDown() override {
        // The dialog goes before the base tears the book down, because its lambdas and its
        // maintenance pointer refer to dm.
        dialog.reset();
        LegacyBookWithSettingsTest::TearDown();
    }
    template <class T>
    T* Control(const char* name) {
        // A wrong name or a wrong control type is reported as a failure, but EXPECT does not end
        // the test and null is still returned.
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Shown on its page, whichever page is in front.
    static bool OnItsPage(QWidget* control) { return control->isVisibleTo(control->parentWidget()); }
    // The stored Key=Value lines of the preferences row.
    QStringList StoredLines() {
        // Zero from OpenRead is taken as no stored row and gives an empty list. The Cancel test
        // relies on this to tell that nothing was written.
        if (dm->OpenRead("select Profile from Profiles where ProfileName = 'OrvendProfile'") == 0) return {};
        return dm->QryRead->Fields(0).AsString().split(QStringLiteral("\r\n"));
    }
    // What a fresh start reads from the book.
    std::unique_ptr<TStationSettings> Reloaded() {
        // A separate settings object and a separate reader are used, so a value can come back only
        // if it reached the database, not because it is still in memory.
        auto fresh = std::make_unique<TStationSettings>();
        legacy::TDbSettings reader;
        reader.SetDataModule(dm.get());
        reader.SetSettings(fresh.get());
        reader.LoadSettings();
        return fresh;
    }
    bool Execute(std::function<void()> step, bool ok) {
        // The callback has to be registered before Execute, which does not return until the dialog
        // is closed. It refers to step by reference, which holds because step lives until Execute
        // is back.
        WhenModal([&, ok](QDialog* shown) {
            step();
            if (ok) shown->accept();
            else shown->reject();
        });
        return dialog->Execute();
    }

    legacy::TDbSettings store;
    std::unique_ptr<TFmOptions> dialog;
    TScriptedPrompter prompter;
};

TEST_F(LegacyOptionsTest, TheLegacySetIsShownAndOkStoresItAsKeyValueLines) {
    // This preference has no visible box in the legacy set. It is set here so that the test can
    // show that OK writes it back unchanged.
    settings->vCardUnicode = true;
    settings->DropDownCount = 12;
    const bool ok = Execute(
        [&] {
            EXPECT_TRUE(OnItsPage(Control<QCheckBox>("ChkMultiRel")));
            EXPECT_TRUE(OnItsPage(Control<QSpinBox>("EdDropdownCount")));
            EXPECT_FALSE(OnItsPage(Control<QCheckBox>("ChkVCardUnicode")));
            EXPECT_EQ(Control<QSpinBox>("EdDropdownCount")->value(), 12);
            // The spin box limits the count to 8 to 36, so the 12 shown and the 20 set below both
            // pass through it unclipped.
            EXPECT_EQ(Control<QSpinBox>("EdDropdownCount")->minimum(), 8);
            EXPECT_EQ(Control<QSpinBox>("EdDropdownCount")->maximum(), 36);
            EXPECT_EQ(dialog->LbDbVersion->text(), "DB Version: 2.9");
            EXPECT_EQ(dialog->EdDb->text(), settings->GetDatabasePath());
            Control<QCheckBox>("ChkMultiRel")->setChecked(true);
            Control<QSpinBox>("EdDropdownCount")->setValue(20);
            // The box works the other way round from the number: unchecked is stored as
            // DateFormat=1.
            dialog->ChkDateFormat->setChecked(false);
            // The apostrophe, quotes, semicolon and umlaut could each be damaged by SQL quoting,
            // by the line format or by the character set, so the text has to come back exactly.
            Control<QLineEdit>("EdDbAlias")->setText(QString::fromUtf8("Büro O'Neil; \"zwei\""));
            Control<QLineEdit>("EdSummaryFormat")->setText(QString::fromUtf8("%s – Geburtstag (%s)"));
        },
        true);
    EXPECT_TRUE(ok);
    const QStringList lines = StoredLines();
    // The raw lines are checked as well as the reloaded values, because a writer and a reader that
    // agreed on a different format would still pass the reload checks.
    for (const char* line : {"EnableMultiRel=1", "DropDownCount=20", "DateFormat=1", "vCardUnicode=1"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    const auto fresh = Reloaded();
    EXPECT_TRUE(fresh->EnableMultiRel);
    EXPECT_EQ(fresh->DropDownCount, 20);
    EXPECT_EQ(fresh->DateFormat, 1);
    EXPECT_TRUE(fresh->vCardUnicode) << "a preference the dialog does not offer keeps its value";
    EXPECT_EQ(fresh->DatabaseAlias, QString::fromUtf8("Büro O'Neil; \"zwei\""));
    EXPECT_EQ(fresh->iCalendarSummaryFormat, QString::fromUtf8("%s – Geburtstag (%s)"));
}

// The same dialog object is looked at before and after it gets a store. The controls change at
// once, without the dialog having been shown.
TEST_F(LegacyOptionsTest, WithoutTheLegacyStoreTheCurrentSetIsShown) {
    TFmOptions current;
    EXPECT_FALSE(OnItsPage(current.ChkMultiRel));
    EXPECT_FALSE(OnItsPage(current.EdDropdownCount));
    EXPECT_TRUE(OnItsPage(current.findChild<QCheckBox*>("ChkVCardUnicode")));
    current.SetPreferenceStore(&store);
    EXPECT_TRUE(OnItsPage(current.ChkMultiRel));
}

// The legacy factory, given the book's store as the legacy start-up gives
// it, opens the dialog on the legacy set, and OK stores it in the book.
TEST_F(LegacyOptionsTest, TheLegacyFactoryOpensTheDialogOnTheBooksStore) {
    dialog.reset();   // the factory makes its own
    legacy::TFormFactory factory(dm.get());
    factory.SetPreferenceStore(&store);
    // ShowOptions creates the dialog itself, so the controls are looked up in the dialog that
    // appears and not in the fixture's member.
    WhenModal([&](QDialog* shown) {
        auto* multi = shown->findChild<QCheckBox*>(QStringLiteral("ChkMultiRel"));
        ASSERT_NE(multi, nullptr);
        EXPECT_TRUE(OnItsPage(multi));
        EXPECT_FALSE(OnItsPage(shown->findChild<QCheckBox*>(QStringLiteral("ChkVCardUnicode"))));
        multi->setChecked(true);
        shown->accept();
    });
    EXPECT_TRUE(factory.ShowOptions());
    EXPECT_TRUE(StoredLines().contains(QStringLiteral("EnableMultiRel=1")));
}

// Two kinds of change are told apart. Moving a section and forgetting the own contact act on the
// settings at once, while a ticked box is taken over on OK, so Cancel drops only the box.
TEST_F(LegacyOptionsTest, CancelStoresNothingButKeepsMovedSectionsAndAForgottenMyself) {
    // Two predefined sections exist and one of them is already a person section, so exactly Travel
    // is left over for the left list.
    dm->InsertPredefinedSectionField("Travel", "Passport", 0);
    dm->InsertPredefinedSectionField("Personal", "Phone", 0);
    settings->PersonSections = "Personal";
    settings->MyselfId = AddPerson(QString::fromUtf8("Zoë O'Neil"));
    const bool ok = Execute(
        [&] {
            EXPECT_TRUE(OnItsPage(dialog->BnMyself));
            EXPECT_EQ(dialog->LbMySelf->text(), QString::fromUtf8("Zoë O'Neil"));
            dialog->Pages->setCurrentIndex(2);
            ASSERT_EQ(dialog->LstLeft->count(), 1);
            EXPECT_EQ(dialog->LstLeft->item(0)->text(), "Travel");
            dialog->LstLeft->item(0)->setSelected(true);
            // With these arguments the selected entry goes from the left list to the end of the
            // person sections, which turns "Personal" into "Personal, Travel".
            dialog->MoveSection(false, true);
            // The click sets MyselfId to 0 immediately and hides the button, since there is no own
            // contact left to forget.
            dialog->BnMyself->click();
            EXPECT_FALSE(OnItsPage(dialog->BnMyself));
            Control<QCheckBox>("ChkMultiRel")->setChecked(true);
        },
        false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(settings->PersonSections, "Personal, Travel");
    EXPECT_EQ(settings->MyselfId, 0);
    EXPECT_FALSE(settings->EnableMultiRel);
    // Even the changes that took effect at once are still in memory only: no preferences row has
    // been written.
    EXPECT_TRUE(StoredLines().isEmpty());
}

TEST_F(LegacyOptionsTest, RunScriptsRunsAllOrNothingAndCleanUpEmptiesTheChangeLog) {
    const QString good = dir.filePath("good.sql");
    const QString bad = dir.filePath("bad.sql");
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The script adds two surnames. SET TERM makes ^ the end of a statement, so the semicolons
    // inside the block must not split it, and the doubled apostrophe stands for one.
    write(good, "INSERT INTO surnames (surname) VALUES ('O''Hara');\n"
                "SET TERM ^ ;\n"
                "EXECUTE BLOCK AS BEGIN INSERT INTO surnames (surname) VALUES ('Ünal'); END^\n"
                "SET TERM ; ^\n");
    // The first statement is valid and the second is not. A count that stays the same therefore
    // shows that the first insert was undone too.
    write(bad, "INSERT INTO surnames (surname) VALUES ('Nobody');\nINSERT INTO surnames VALUES (;\n");
    const int before = Count("select count(*) from surnames");
    struct Case {
        QString file;
        int added;
        const char* message;
    };
    // The failing script runs first and adds nothing, so the count taken once before the loop
    // serves both cases: before + 0, then before + 2.
    const Case cases[] = {{bad, 0, "EDatabaseError--"}, {good, 2, "Finished"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        prompter.Messages.clear();
        // Each run uses up one Yes for the confirmation and one file name, so both are queued
        // again for every case.
        prompter.Buttons << mrYes;
        prompter.Files << c.file;
        dialog->RunScripts();
        // The first message is the question and the second the outcome. The size is asserted
        // because both are read by index below.
        ASSERT_EQ(prompter.Messages.size(), 2);
        EXPECT_TRUE(prompter.Messages[0].startsWith("This operation will run a script file"));
        EXPECT_TRUE(prompter.Messages[1].startsWith(QString::fromLatin1(c.message))) << prompter.Messages[1].toStdString();
        EXPECT_EQ(Count("select count(*) from surnames"), before + c.added);
    }
    // The name is looked up by parameter, which shows that the umlaut inside the block was stored
    // as the same character.
    EXPECT_EQ(Count("select count(*) from surnames where surname = ?", {QString::fromUtf8("Ünal")}), 1);

    dm->ExecSql("insert into DeletionLog values (5, current_timestamp)");
    dm->ExecSql("insert into FieldDeletionLog values (5, 'Home', 'Phone', current_timestamp)");
    prompter.Messages.clear();
    // The answers are used in order: No for the first call, which must leave the logged row, and
    // Yes for the second, which empties both tables.
    prompter.Buttons << mrNo << mrYes;
    dialog->ClearChangeLog();
    EXPECT_EQ(Count("select count(*) from DeletionLog"), 1);
    dialog->ClearChangeLog();
    EXPECT_EQ(Count("select count(*) from DeletionLog") + Count("select count(*) from FieldDeletionLog"), 0);
    EXPECT_EQ(prompter.Messages.last(), "The change log tables are cleared.");
}

} // namespace
