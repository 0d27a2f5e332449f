/*
 * Drives two windows through their real widgets: one that edits the Sections part of an XML
 * template, and one that picks or edits groups of label texts. Both run modally, so a test first
 * schedules its actions with WhenShown and then calls Execute, which blocks until those actions
 * close the window. The template window changes the document passed to it, and the tests compare
 * the resulting XML as text. The label window answers with the text of the group used, or has its
 * groups written to XML and read back. Messages to the user are gathered in the prompter and
 * compared too.
 */
#include "FormGetSections.h"
#include "FormLabels.h"
#include "FrameSection.h"
#include "FrameSections.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "base/XmlDom.h"
#include "xml/LabelsXml.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Acts on the dialog once its modal loop runs.
void WhenShown(QDialog& dialog, std::function<void()> act) {
    // The timer belongs to the dialog, so it cannot outlive the window it watches. Polling is
    // needed because Execute shows the window and does not return until it is closed; act
    // therefore has to close it.
    auto* timer = new QTimer(&dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, &dialog, act] {
        if (!dialog.isVisible()) return;
        // Stopped before act runs: act may process events itself, and a running timer would then
        // start it a second time. Deletion is deferred because this code runs inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

class TemplateSectionsTest : public FixtureBookTest {
protected:
    void SetUp() override {
        FixtureBookTest::SetUp();
        // The global pointer can be set only after the base has created the data module.
        GDm = gdm.get();
    }
    void TearDown() override {
        // Cleared before the base tears down, so the global never points at a data module that is
        // already gone.
        GDm = nullptr;
        FixtureBookTest::TearDown();
    }
    // Records the texts of the messages in order, so no message box waits for a click during the
    // test.
    TScriptedPrompter prompter;
};

const QString kExists = QStringLiteral("This section name exists.");

// Loading into the window and writing back is itself a transformation, so even a plain OK without
// edits can change the XML.
TEST_F(TemplateSectionsTest, SectionsPartRoundTripsAsTheWindowRewritesIt) {
    struct Case {
        const char* Name;
        // Passed to Execute. With 1 the notes are written as the fixed word "Notes", whatever was
        // loaded; with 0 their text is kept.
        int Mode;
        // Chooses the button to press and is also the result expected from Execute.
        bool Ok;
        const char* Input;
        const char* Output;
        int ExistsMessages;
    };
    // Duplicate names are found while loading: the cancelled case with "A" and "a" still gives one
    // message, though its XML stays as it was. A field without a Name attribute is dropped just
    // like one with an empty name, and an empty section name goes without a message. A missing
    // Sections element is added even on cancel, behind the existing children.
    const Case cases[] = {
        {"unchanged mapping with notes", 0, true,
         R"(<VelmoraCSVImport><FullName>1</FullName><Sections><Section Name="Home"><Fields><Field Name="Phone" Value="3"/><Field Name="E&amp;mail &quot;1&quot;" Value="4"/></Fields><Notes>col 7</Notes></Section><Section Name="Büro"><Fields/></Section></Sections></VelmoraCSVImport>)",
         R"(<VelmoraCSVImport><FullName>1</FullName><Sections><Section Name="Home"><Fields><Field Name="Phone" Value="3"/><Field Name="E&amp;mail &quot;1&quot;" Value="4"/></Fields><Notes>col 7</Notes></Section><Section Name="Büro"><Fields/></Section></Sections></VelmoraCSVImport>)",
         0},
        {"a second name differing in case is skipped", 0, true,
         R"(<R><Sections><Section Name="Home"><Fields><Field Name="Phone" Value="1"/></Fields></Section><Section Name="HOME"><Fields><Field Name="Fax" Value="2"/></Fields></Section></Sections></R>)",
         R"(<R><Sections><Section Name="Home"><Fields><Field Name="Phone" Value="1"/></Fields></Section></Sections></R>)",
         1},
        {"empty field names and section names are dropped", 0, true,
         R"(<R><Sections><Section Name="Work"><Fields><Field Name="" Value="5"/><Field Name="Title" Value="6"/><Field Value="7"/></Fields></Section><Section Name=""><Fields><Field Name="X" Value="1"/></Fields></Section></Sections></R>)",
         R"(<R><Sections><Section Name="Work"><Fields><Field Name="Title" Value="6"/></Fields></Section></Sections></R>)",
         0},
        {"mode 1 keeps loaded values and writes notes as the word", 1, true,
         R"(<VelmoraExport><Sections><Section Name="Home"><Fields><Field Name="City" Value="kept"/></Fields><Notes>anything at all</Notes></Section></Sections></VelmoraExport>)",
         R"(<VelmoraExport><Sections><Section Name="Home"><Fields><Field Name="City" Value="kept"/></Fields><Notes>Notes</Notes></Section></Sections></VelmoraExport>)",
         0},
        {"a section without Fields gets an empty one", 1, true,
         R"(<VelmoraExport><Sections><Section Name="Home"/></Sections></VelmoraExport>)",
         R"(<VelmoraExport><Sections><Section Name="Home"><Fields/></Section></Sections></VelmoraExport>)", 0},
        {"cancel leaves the sections as they were", 0, false,
         R"(<R><Sections><Section Name="A"><Fields><Field Name="" Value="1"/></Fields></Section><Section Name="a"/></Sections></R>)",
         R"(<R><Sections><Section Name="A"><Fields><Field Name="" Value="1"/></Fields></Section><Section Name="a"/></Sections></R>)",
         1},
        {"cancel still adds a missing Sections", 1, false, R"(<VelmoraCustomPrint><Notes/></VelmoraCustomPrint>)",
         R"(<VelmoraCustomPrint><Notes/><Sections/></VelmoraCustomPrint>)", 0},
        {"OK on a template without Sections", 0, true, R"(<R/>)", R"(<R><Sections/></R>)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The prompter is shared by all cases, so messages of the previous one would be counted
        // again.
        prompter.Messages.clear();
        TXmlDocument document = TXmlDocument::Parse(QString::fromUtf8(c.Input));
        TFmGetSections dialog;
        dialog.SetDataModule(gdm.get());
        WhenShown(dialog, [&] { (c.Ok ? dialog.Button1 : dialog.JvBitBtn1)->click(); });
        EXPECT_EQ(dialog.Execute(c.Mode, document), c.Ok);
        // The whole document is compared, which also shows that the parts outside Sections are
        // left alone.
        EXPECT_EQ(document.DocumentElement().ToString(), QString::fromUtf8(c.Output));
        EXPECT_EQ(prompter.Messages.count(kExists), c.ExistsMessages);
    }
}

TEST_F(TemplateSectionsTest, AddedSectionsRowsAndNotesAreWrittenInScreenOrder) {
    TXmlDocument document = TXmlDocument::Parse(
        R"(<VelmoraCSVImport><Sections><Section Name="Home"><Fields><Field Name="Phone" Value="2"/></Fields></Section><Section Name="Work"/></Sections></VelmoraCSVImport>)");
    TFmGetSections dialog;
    dialog.SetDataModule(gdm.get());
    WhenShown(dialog, [&] {
        // Where a new section goes depends on the keyboard focus, and Qt gives focus to a widget
        // only in an active window.
        dialog.activateWindow();
        TFrmSections* sections = dialog.Sections;
        ASSERT_EQ(sections->SectionCount(), 2);
        // Focus in a section frame: the new one goes just above it.
        sections->GetSection(1)->GetNameBox()->setFocus();
        // Lets the focus change arrive before the position is worked out from it.
        QApplication::processEvents();
        TFrmSection* above = dialog.AddSection(QStringLiteral("Trip"));
        ASSERT_NE(above, nullptr);
        // Work was at index 1 and had the focus, so Trip takes its place: Home, Trip, Work.
        EXPECT_EQ(sections->IndexOfSection(above), 1);
        // A name already shown, in any letter case, is refused.
        EXPECT_EQ(dialog.AddSection(QStringLiteral("HOME")), nullptr);
        // Focus in a row: the new section goes just below that row's section.
        sections->GetSection(0)->GetField(0)->GetEditBox()->setFocus();
        QApplication::processEvents();
        TFrmSection* below = dialog.AddSection(QStringLiteral("Extra"));
        ASSERT_NE(below, nullptr);
        // Home's row had the focus, so Extra follows Home: Home, Extra, Trip, Work. This is the
        // order expected in the XML below.
        EXPECT_EQ(sections->IndexOfSection(below), 1);
        below->AddField(QStringLiteral("Fax"), QStringLiteral("9"), 0);
        // Notes of the focused section start as the word, selected.
        below->GetNameBox()->setFocus();
        QApplication::processEvents();
        dialog.AddNotesClick();
        EXPECT_EQ(below->GetNotes(), QStringLiteral("Notes"));
        dialog.Button1->click();
    });
    ASSERT_TRUE(dialog.Execute(0, document));
    // The one message comes from the refused HOME; the other additions are silent.
    EXPECT_EQ(prompter.Messages, QStringList{kExists});
    EXPECT_EQ(document.DocumentElement().FirstChild("Sections").ToString(),
              QStringLiteral(R"(<Sections><Section Name="Home"><Fields><Field Name="Phone" Value="2"/></Fields></Section>)"
                             R"(<Section Name="Extra"><Fields><Field Name="Fax" Value="9"/></Fields><Notes>Notes</Notes></Section>)"
                             R"(<Section Name="Trip"><Fields/></Section><Section Name="Work"><Fields/></Section></Sections>)"));
}

// What the window does not show stays: further attributes of the sections
// and fields (a label column, the three columns of a date), other children
// and comments, also when rows move, go and come.
TEST_F(TemplateSectionsTest, EditedSectionsKeepWhatTheWindowDoesNotShow) {
    TXmlDocument document = TXmlDocument::Parse(
        R"(<VelmoraCSVImport><Labels Name="Phone"><Label Text="Work" Section="Work"/></Labels><Sections><!-- mine -->)"
        R"(<Section Name="Home" Kind="x"><Fields><Field Name="Phone" Value="2" Label="1" Labels="Phone" Separator=":::"/>)"
        R"(<Field Name="Fax" Value="3" Label="1"/><Field Name="Birthday" Year="4" Month="5" Day="6"/></Fields>)"
        R"(<Notes>n</Notes><Extra/></Section><Section Name="Work"><Fields><Field Name="Company" Value="8" Label="9"/>)"
        R"(</Fields></Section></Sections></VelmoraCSVImport>)");
    TFmGetSections dialog;
    dialog.SetDataModule(gdm.get());
    WhenShown(dialog, [&] {
        TFrmSection* home = dialog.Sections->GetSection(0);
        ASSERT_EQ(home->FieldCount(), 3);
        // Takes out Fax, which leaves Phone at 0 and Birthday at 1. The indexes below count from
        // there.
        home->RemoveField(home->GetField(1));
        // The birthday to the top, a new row below it.
        home->RowEntered(home->GetField(1));
        // RowEntered has made Birthday the current row, and false moves it up: Birthday, Phone.
        home->MoveCurrentField(false);
        // The new row goes below the current one, giving Birthday, Email, Phone. Email gets just a
        // name and a value, while Phone must keep its Label, Labels and Separator in its new
        // place.
        home->AddField(QStringLiteral("Email"), QStringLiteral("7"), 0);
        // A rename must change the existing element and not build a new one, or Kind and Extra
        // would be lost.
        home->SetSectionName(QStringLiteral("House"));
        dialog.Button1->click();
    });
    ASSERT_TRUE(dialog.Execute(0, document));
    // Birthday had no Value attribute and must not gain an empty one, since its data sits in Year,
    // Month and Day.
    EXPECT_EQ(document.DocumentElement().ToString(),
              QStringLiteral(
                  R"(<VelmoraCSVImport><Labels Name="Phone"><Label Text="Work" Section="Work"/></Labels><Sections><!-- mine -->)"
                  R"(<Section Name="House" Kind="x"><Fields><Field Name="Birthday" Year="4" Month="5" Day="6"/>)"
                  R"(<Field Name="Email" Value="7"/><Field Name="Phone" Value="2" Label="1" Labels="Phone" Separator=":::"/>)"
                  R"(</Fields><Notes>n</Notes><Extra/></Section><Section Name="Work"><Fields><Field Name="Company" Value="8" Label="9"/>)"
                  R"(</Fields></Section></Sections></VelmoraCSVImport>)"));
}

TEST_F(TemplateSectionsTest, PredefinedSectionComesWithItsFieldNamesAndAddFieldNeedsASection) {
    // The apostrophes check that the name survives being stored, offered in the menu and looked up
    // again. Pub comes before Beer, so a list sorted by name would be noticed.
    gdm->Predefined().InsertPredefinedSectionField(QStringLiteral("O'Brien's"), QStringLiteral("Pub"), 0);
    gdm->Predefined().InsertPredefinedSectionField(QStringLiteral("O'Brien's"), QStringLiteral("Beer"), 1);
    TXmlDocument document = TXmlDocument::Parse(QStringLiteral("<VelmoraExport/>"));
    TFmGetSections dialog;
    dialog.SetDataModule(gdm.get());
    WhenShown(dialog, [&] {
        QStringList items;
        for (QAction* a : dialog.PmPredefinedSections->actions()) items << a->text();
        EXPECT_TRUE(items.contains(QStringLiteral("O'Brien's")));
        // Puts the focus on the OK button, outside any section, so that the next two commands have
        // no target and must answer with a message.
        dialog.Button1->setFocus();
        QApplication::processEvents();
        dialog.JvSpeedButton2->click();
        dialog.AddNotesClick();
        TFrmSection* section = dialog.AddPredefinedSection(QStringLiteral("O'Brien's"));
        ASSERT_NE(section, nullptr);
        // In mode 1 the value box is disabled; both fields are therefore written with an empty
        // Value.
        EXPECT_FALSE(section->GetField(0)->GetEditBox()->isEnabled());
        dialog.Button1->click();
    });
    ASSERT_TRUE(dialog.Execute(1, document));
    // The field message comes first because its button is clicked before the notes command runs.
    EXPECT_EQ(prompter.Messages,
              (QStringList{"Please select a section or a section field first in order to add a new field.",
                           "Please select a section or a section field first in order to define the notes of "
                           "current section."}));
    EXPECT_EQ(document.DocumentElement().ToString(),
              QStringLiteral(R"(<VelmoraExport><Sections><Section Name="O'Brien's"><Fields><Field Name="Pub" Value=""/>)"
                             R"(<Field Name="Beer" Value=""/></Fields></Section></Sections></VelmoraExport>)"));
}

// ---- Label groups window

class LabelsWindowTest : public ::testing::Test {};

TEST_F(LabelsWindowTest, ChooserGivesShortcutsToTheFirstNineGroupsAndAnswersTheUsedGroup) {
    TFmLabels labels;
    labels.SetEditMode(false);
    // Eleven groups go past the nine that get a number. Group N sits at index N - 1.
    for (int i = 1; i <= 11; ++i) labels.AddGroup(QStringLiteral("G%1").arg(i), QStringLiteral("L%1\r\nM%1").arg(i));
    EXPECT_FALSE(labels.A_Save->isVisible());
    // Index 8 is the ninth group and the last with a number; index 9 has neither a number nor an
    // action, and so no shortcut.
    EXPECT_EQ(labels.Group(8)->HLabel->text(), QStringLiteral("9"));
    EXPECT_TRUE(labels.Group(9)->HLabel->isHidden());
    EXPECT_EQ(labels.Group(9)->Button->defaultAction(), nullptr);
    QAction* third = labels.Group(2)->Button->defaultAction();
    ASSERT_NE(third, nullptr);
    // Index 2 is the third group, hence Ctrl+3.
    EXPECT_EQ(third->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    // Using a group also closes the window, so no further click is needed for Execute to return.
    WhenShown(labels, [&] { labels.Group(2)->Button->click(); });
    EXPECT_EQ(labels.Execute(), QStringLiteral("L3\r\nM3"));

    TFmLabels unused;
    unused.AddGroup(QStringLiteral("A"), QStringLiteral("x"));
    WhenShown(unused, [&] { unused.BnClose->click(); });
    // Closing without using a group gives an empty text, which the caller can tell from the "x" of
    // the group on offer.
    EXPECT_EQ(unused.Execute(), QString());
}

TEST_F(LabelsWindowTest, EditorSavesRenamedGroupsInScreenOrder) {
    TFmLabels labels;
    labels.SetEditMode(true);
    labels.AddGroup(QStringLiteral("One"), QStringLiteral("a"));
    labels.AddGroup(QStringLiteral("Two"), QStringLiteral("b"));
    // isHidden reports an explicit hide even while the window is not yet shown, when isVisible
    // would be false for every child.
    EXPECT_TRUE(labels.Group(0)->Button->isHidden());
    // The name comes from the edit box, not from the button.
    labels.Group(0)->Edit->setText(QStringLiteral("Adresse \"Büro\" <1>"));
    // The umlauts, quotes, angle brackets and ampersand must survive the XML. The line break is
    // set as \n and is expected back as \r\n.
    labels.Group(0)->Memo->setPlainText(QStringLiteral("Straße\nOrt & Land"));
    // Delete the second and add one: the new group goes to the right end.
    labels.show();
    // The focus decides which group is current, and Delete acts on that one, so the window had to
    // be shown first.
    labels.Group(1)->Memo->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(labels.GetCurrentGroup(), labels.Group(1));
    labels.A_Delete->trigger();
    labels.A_Add->trigger();
    // Two groups, less one deleted, plus one added.
    ASSERT_EQ(labels.GroupCount(), 2);

    QString xml;
    labels.CreateLabelsXml().SaveToXml(xml);
    // Reading with the matching class checks the content and not the exact spelling of the XML.
    TXmlPredefinedLabels read;
    read.LoadFromXml(xml);
    QString name, text;
    // First only goes to the start; the first entry comes from the Next after it, and Next returns
    // false once the entries run out.
    ASSERT_TRUE(read.First());
    ASSERT_TRUE(read.Next(name, text));
    EXPECT_EQ(name, QStringLiteral("Adresse \"Büro\" <1>"));
    EXPECT_EQ(text, QStringLiteral("Straße\r\nOrt & Land"));
    ASSERT_TRUE(read.Next(name, text));
    // A group added by the command starts with this name and an empty text, and is saved even if
    // left like that.
    EXPECT_EQ(name, QStringLiteral("NewGroup"));
    EXPECT_EQ(text, QString());
    EXPECT_FALSE(read.Next(name, text));
}

} // namespace
