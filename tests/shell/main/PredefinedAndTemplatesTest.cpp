// The predefined data windows and the template commands as a user reaches
// them: from the main window's menu after the program's own start-up.

#include "FormGetSections.h"
#include "FormLabels.h"
#include "main/FormMain.h"
#include "FormPredefined.h"
#include "FrameSection.h"
#include "StartupFixture.h"
#include "base/XmlDom.h"
#include "data/DmG.h"
#include "xml/LabelsXml.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the next modal window of class T once its loop runs.
template <class T>
void WhenModal(std::function<void(T*)> act) {
    // A call that opens a modal dialog blocks until the dialog closes, so arm this before that
    // call. The poll then runs inside the dialog's own event loop, and act has to close the dialog
    // or the test stays stuck in it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast gives null both when no modal window is open and when the active one is of
        // another class; either way the next tick tries again. With T as QDialog, every dialog
        // matches.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // The timer stops before act runs, because act may open a further modal dialog, whose loop
        // would otherwise let this timer fire again and act twice.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

QString ReadAll(const QString& path) {
    QFile file(path);
    // No text mode is set, so line ends come back exactly as stored. A file that can't be opened
    // reads as an empty string, which compares equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    // A failed assertion leaves this helper, not the calling test. The file is flushed and closed
    // when the local QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Rows of one predefined section as (field name, order number).
QStringList StoredSection(const QString& name) {
    // The rows come through the data module's shared read query, so they are copied into a list
    // here instead of handing the query out. Sorting by OrderNo lets a test compare position and
    // content in one go, as in "Flight@2".
    GDm->OpenRead(QStringLiteral("select FieldName, OrderNo from PredefinedSections where SectionName = ? "
                                 "order by OrderNo"),
                  {name});
    QStringList rows;
    for (GDm->QryRead->First(); !GDm->QryRead->Eof(); GDm->QryRead->Next())
        rows << GDm->QryRead->FieldByName("FieldName").AsString() + QLatin1Char('@') +
                    GDm->QryRead->FieldByName("OrderNo").AsString();
    return rows;
}

class PredefinedAndTemplates : public Startup {
protected:
    QAction* Action(const char* name) const {
        // Looks only among the main window's direct children, so an action of the same name inside
        // an open data window is not picked up. An unknown name gives null.
        return shown->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // Runs the test step inside the started program.
    void RunInProgram(std::function<void()> step) {
        // Assertions inside the hook leave only the hook, not this function. If the main window is
        // missing or the hook isn't called, ran stays false and the last check reports it, so a
        // step that did not run can't pass unnoticed.
        bool ran = false;
        whileRunning = [&] {
            ASSERT_NE(shown, nullptr);
            ran = true;
            step();
        };
        // The hook refers to locals of this function, so it is valid only during this call to Run.
        ASSERT_EQ(Run(BookArguments()), 0);
        EXPECT_TRUE(ran);
    }
    template <class T>
    T* MdiChild() const {
        // Gives the first open child window whose inner widget is a T, or null if there is none;
        // the cast must go to the widget, since the sub-window is just its frame.
        for (QMdiSubWindow* sub : shown->MdiArea()->subWindowList())
            if (auto* form = qobject_cast<T*>(sub->widget())) return form;
        return nullptr;
    }
};

const QString kSaved = QStringLiteral("Predefined section is saved.");
const QString kDuplicate =
    QStringLiteral("The section name exists or one of the field names is duplicated. Please check.");

// The parts build on each other: Trip is created, survives a refused addition, becomes Reise,
// survives a refused save and is deleted at the end. Moving or removing one part changes the rows
// the later ones expect.
TEST_F(PredefinedAndTemplates, PredefinedSectionsAreAddedRenamedRefusedAndDeleted) {
    RunInProgram([&] {
        ASSERT_TRUE(Action("A_Predefined")->isEnabled());
        Action("A_Predefined")->trigger();
        TFmPredefined* window = MdiChild<TFmPredefined>();
        ASSERT_NE(window, nullptr);
        TFrmSection* frame = window->Frame;

        // A blank label is not written, but its position still counts; labels go in untrimmed.
        frame->SetSectionName(QStringLiteral("Trip"));
        // The labels take positions 0, 1 and 2. The blank one at 1 leaves a gap in the stored
        // numbers, so the rows expected are " Hotel@0" and "Flight@2".
        for (const char* label : {" Hotel", "", "Flight"}) frame->AddField(QString::fromUtf8(label), {}, 0);
        window->AddCurrentClick();
        EXPECT_EQ(StoredSection("Trip"), (QStringList{" Hotel@0", "Flight@2"}));
        EXPECT_EQ(prompter.Messages, QStringList{kSaved});
        EXPECT_NE(window->LkSections->findText(QStringLiteral("Trip")), -1);
        // Reloaded as stored: the rows count as stored.
        ASSERT_EQ(frame->FieldCount(), 2);
        EXPECT_EQ(frame->GetField(0)->Id, -1);

        // "Add Current" of a section that clashes: refused, and nothing of it stays.
        prompter.Messages.clear();
        // Taxi is new to Trip, while Flight is already stored there. With Taxi first, a write that
        // got as far as the clash and was not undone would leave a Taxi row, and the row check
        // below would show it.
        frame->SetSectionName(QStringLiteral("Trip"));
        frame->ClearFields();
        frame->AddField(QStringLiteral("Taxi"), {}, 0);
        frame->AddField(QStringLiteral("Flight"), {}, 0);
        window->AddCurrentClick();
        EXPECT_EQ(prompter.Messages, QStringList{kDuplicate});
        EXPECT_EQ(StoredSection("Trip"), (QStringList{" Hotel@0", "Flight@2"}));

        // "Save Current" after renaming: the old name's rows go, the new name has the frame's.
        prompter.Messages.clear();
        // Loading again throws out the refused Taxi and Flight rows still in the frame, so the
        // rename starts from what is stored.
        window->LoadSection(QStringLiteral("Trip"));
        frame->SetSectionName(QStringLiteral("Reise"));
        window->SaveCurrentClick();
        EXPECT_TRUE(StoredSection("Trip").isEmpty());
        // Flight moves from order number 2 to 1: the blank row was gone after loading, so the
        // frame holds two rows and saving numbers them 0 and 1.
        EXPECT_EQ(StoredSection("Reise"), (QStringList{" Hotel@0", "Flight@1"}));
        EXPECT_EQ(prompter.Messages, QStringList{kSaved});

        // A field twice in one section: refused with the rows as they were.
        prompter.Messages.clear();
        // The frame now holds Hotel, Flight, Flight. A save replaces the section's rows, so after
        // a refusal the old two must still be there, not an empty or half-written section.
        frame->AddField(QStringLiteral("Flight"), {}, 0);
        window->SaveCurrentClick();
        EXPECT_EQ(prompter.Messages, QStringList{kDuplicate});
        EXPECT_EQ(StoredSection("Reise"), (QStringList{" Hotel@0", "Flight@1"}));

        // Field commands need a row or a section first.
        prompter.Messages.clear();
        // With the focus on the list of sections, no field row or section is selected in the
        // frame, which is the state both messages complain about.
        window->LkSections->setFocus();
        window->DeleteFieldClick();
        window->AddFieldClick();
        EXPECT_EQ(prompter.Messages,
                  (QStringList{"Please select a section field first in order to delete.",
                               "Please select a section or a section field first in order to add a new field."}));

        // Deleting asks first; No keeps the section.
        prompter.Messages.clear();
        // Drops the second Flight that the refused save left in the frame.
        window->LoadSection(QStringLiteral("Reise"));
        // The answers are used up in order: the first delete gets No and keeps both rows, the
        // second gets Yes.
        prompter.Buttons << mrNo << mrYes;
        window->DeleteSectionClick();
        EXPECT_EQ(StoredSection("Reise").size(), 2);
        window->DeleteSectionClick();
        EXPECT_TRUE(StoredSection("Reise").isEmpty());
        // Using value(0) gives an empty string if no question was asked, so the check fails
        // instead of reading past the list's end.
        EXPECT_EQ(prompter.Messages.value(0), QStringLiteral("Do you want to delete predefined section Reise ?"));
        EXPECT_EQ(frame->FieldCount(), 0);
        EXPECT_EQ(window->LkSections->findText(QStringLiteral("Reise")), -1);
    });
}

TEST_F(PredefinedAndTemplates, PredefinedFieldsAreAddedEditedRefusedAndReachTheEditors) {
    RunInProgram([&] {
        Action("A_PredefinedFields")->trigger();
        TFmPredefinedFields* window = MdiChild<TFmPredefinedFields>();
        ASSERT_NE(window, nullptr);

        // Armed first, because AddClick returns only after the dialog has closed. The apostrophe
        // in the name also tests that it reaches the database and comes back unharmed.
        WhenModal<TFmPredefinedField>([](TFmPredefinedField* dialog) {
            EXPECT_EQ(dialog->EdAction->findText(QStringLiteral("idlink")), -1);
            EXPECT_EQ(dialog->EdAction->count(), 11);
            EXPECT_EQ(dialog->EdType->count(), 26);
            dialog->EdName->setText(QStringLiteral("Zimmer's Nummer"));
            dialog->EdType->setCurrentText(QStringLiteral("phone"));
            dialog->EdAction->setCurrentText(QStringLiteral("phone"));
            dialog->chkMultiLine->setChecked(true);
            // The two flags exclude each other.
            dialog->ChkAutoComplete->setChecked(true);
            EXPECT_FALSE(dialog->chkMultiLine->isChecked());
            dialog->BnOK->click();
        });
        window->AddClick();
        // A negative row means the name isn't in the grid, and the item lookups below depend on a
        // real one.
        int row = window->RowOf(QStringLiteral("Zimmer's Nummer"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(window->Model->item(row, 1)->text(), QStringLiteral("phone"));
        EXPECT_EQ(window->Model->item(row, 0)->background().color(), QColor(0xC0, 0xDC, 0xC0));

        // Renaming onto an existing name is refused with the window's message.
        const QString existing = window->Model->item(row == 0 ? 1 : 0, 0)->text();
        // Editing works on the grid's current row; the name check inside the dialog confirms that
        // the right field was opened.
        window->GridList->setCurrentIndex(window->Model->index(row, 0));
        WhenModal<TFmPredefinedField>([existing](TFmPredefinedField* dialog) {
            EXPECT_EQ(dialog->EdName->text(), QStringLiteral("Zimmer's Nummer"));
            EXPECT_TRUE(dialog->ChkAutoComplete->isChecked());
            dialog->EdName->setText(existing);
            dialog->BnOK->click();
        });
        window->EditClick();
        EXPECT_EQ(prompter.Messages, QStringList{"The field name exists. Please check."});
        EXPECT_GE(window->RowOf(QStringLiteral("Zimmer's Nummer")), 0);

        // Closing hands the new field to the editors' lists.
        shown->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        EXPECT_TRUE(GDm->Predefined().GetPredefinedFieldNames()->contains(QStringLiteral("Zimmer's Nummer")));
        QString type, action;
        // Starts as true so that the false expected below must come from the lookup. The name is
        // asked for in lower case to show that case doesn't matter.
        bool multiLine = true;
        GDm->Predefined().LookupPredefinedField(QStringLiteral("zimmer's nummer"), type, action, multiLine);
        EXPECT_EQ(type, QStringLiteral("phone"));
        EXPECT_FALSE(multiLine);
    });
}

TEST_F(PredefinedAndTemplates, LabelGroupsAreEditedStoredAndChosen) {
    RunInProgram([&] {
        ASSERT_TRUE(Action("A_PredefinedLabels")->isEnabled());
        // Empties the table so that the offer of the example group doesn't depend on what the book
        // holds.
        GDm->ExecSql(QStringLiteral("delete from vlprofiles"));
        // Nothing stored: one example group is offered.
        WhenModal<TFmLabels>([](TFmLabels* labels) {
            ASSERT_EQ(labels->GroupCount(), 1);
            EXPECT_EQ(labels->Group(0)->GetGroupName(), QStringLiteral("Example"));
            EXPECT_EQ(labels->Group(0)->GetLabels(), QStringLiteral("Street\r\nCity\r\nState\r\nPhone"));
            EXPECT_TRUE(labels->A_Save->isVisible());
            // Quotes, an ampersand, angle brackets and non-ASCII letters must all survive being
            // stored as XML. The memo's plain "\n" is expected back as "\r\n".
            labels->Group(0)->Edit->setText(QStringLiteral("Zoë's \"home\""));
            labels->Group(0)->Memo->setPlainText(QStringLiteral("Straße\nNº & <Ort>"));
            labels->A_Add->trigger();
            labels->Group(1)->Memo->setPlainText(QStringLiteral("Phone"));
            // Saving leaves the window open, so it has to be closed separately or the menu command
            // below would not return.
            labels->A_Save->trigger();
            labels->BnClose->click();
        });
        Action("A_PredefinedLabels")->trigger();
        ASSERT_TRUE(GDm->Predefined().LabelsProfileExists());
        TXmlPredefinedLabels stored;
        stored.LoadFromXml(GDm->Predefined().GetLabelsProfile());
        QString name, text;
        // First only moves to the start; the first call to Next then delivers group one, not group
        // two.
        ASSERT_TRUE(stored.First());
        ASSERT_TRUE(stored.Next(name, text));
        EXPECT_EQ(name, QStringLiteral("Zoë's \"home\""));
        EXPECT_EQ(text, QStringLiteral("Straße\r\nNº & <Ort>"));

        // The chooser shows the stored groups; Ctrl+2 uses the second.
        WhenModal<TFmLabels>([](TFmLabels* labels) {
            ASSERT_EQ(labels->GroupCount(), 2);
            EXPECT_EQ(labels->Group(0)->Button->text(), QStringLiteral("Zoë's \"home\""));
            // The same window class serves both for editing and for choosing; the save action is
            // visible only in the former.
            EXPECT_FALSE(labels->A_Save->isVisible());
            labels->Group(1)->Button->defaultAction()->trigger();
        });
        // The call blocks until the armed step picks a group, then returns that group's text.
        // Without a form factory the empty string fails the comparison.
        EXPECT_EQ(shown->FormFactory() ? dynamic_cast<IEditorForms*>(shown->FormFactory())->SelectPredefinedLabels()
                                       : QString(),
                  QStringLiteral("Phone"));
    });
}

const QString kInvalidPrint = QStringLiteral("This XML file is invalid as a custom print template.");

TEST_F(PredefinedAndTemplates, NewExportTemplateHasTheBasicElementsThenTheSections) {
    RunInProgram([&] {
        const QString target = root.path() + QStringLiteral("/export-template.xml");
        // File dialogs are answered from this queue in order. Here one name is enough, because a
        // new template has no source file to open.
        prompter.Files << target;
        WhenModal<TFmGetSections>([](TFmGetSections* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit sections of export template"));
            TFrmSection* section = dialog->AddSection(QStringLiteral("Home"));
            section->AddField(QStringLiteral("Phone"), QString(), 0);
            dialog->Button1->click();
        });
        Action("A_ExportTemplate")->trigger();
        const QString text = ReadAll(target);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\""))) << text.toStdString();
        TXmlDocument written = TXmlDocument::Parse(text);
        TXmlNode rootNode = written.DocumentElement();
        EXPECT_EQ(rootNode.Name(), QStringLiteral("VelmoraExport"));
        QStringList children;
        for (const TXmlNode& child : rootNode.Children()) children << child.Name() + QLatin1Char('=') + child.Text();
        // The basic elements are written even when empty, in this order and with the sections
        // last. Phone doesn't show up here because it is held in attributes, not in element text.
        EXPECT_EQ(children, (QStringList{"FullName=", "GivenName=", "MidName=", "SurName=", "Title=", "Notes=",
                                         "Sections="}));
        EXPECT_EQ(rootNode.FirstChild("Sections").ToString(),
                  QStringLiteral(R"(<Sections><Section Name="Home"><Fields><Field Name="Phone" Value=""/></Fields>)"
                                 R"(</Section></Sections>)"));

        // The custom print command refuses it before any dialog opens, and writes nothing.
        prompter.Files << target;
        Action("A_EditRpTemplate")->trigger();
        EXPECT_EQ(prompter.Messages, QStringList{kInvalidPrint});
        EXPECT_EQ(ReadAll(target), text);
        // The name was taken from the queue, so the refusal came after the file was chosen.
        EXPECT_TRUE(prompter.Files.isEmpty());

        // A file that is no XML at all: a clear message and nothing written.
        prompter.Messages.clear();
        const QString broken = root.path() + QStringLiteral("/broken.xml");
        // Both elements are left open, so parsing itself fails. The message is compared by its
        // beginning only, as further text may follow it.
        WriteFile(broken, QStringLiteral("<VelmoraCustomPrint><Sections>"));
        prompter.Files << broken;
        Action("A_EditRpTemplate")->trigger();
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].startsWith(kInvalidPrint));
        EXPECT_EQ(ReadAll(broken), QStringLiteral("<VelmoraCustomPrint><Sections>"));

        // Cancel in the sections dialog: no save dialog, no file.
        WhenModal<TFmGetSections>([](TFmGetSections* dialog) { dialog->JvBitBtn1->click(); });
        const QString never = root.path() + QStringLiteral("/never.xml");
        // Were the save dialog to open after Cancel, it would take this name and the file would
        // exist. The unused name is removed from the queue afterwards.
        prompter.Files << never;
        Action("A_AddRpTemplate")->trigger();
        EXPECT_FALSE(QFileInfo::exists(never));
        prompter.Files.clear();
    });
}

TEST_F(PredefinedAndTemplates, EditedCsvTemplateKeepsItsColumnsAndGainsAMissingBasicElement) {
    RunInProgram([&] {
        const QString source = root.path() + QStringLiteral("/import.xml");
        // Title is the one basic element left out. In the copy it must appear empty between
        // SurName and Notes, not at the end.
        WriteFile(source, QStringLiteral("<?xml version=\"1.0\"?><VelmoraCSVImport><FullName>1</FullName>"
                                         "<GivenName>2</GivenName><MidName>3</MidName><SurName>4</SurName>"
                                         "<Notes>9</Notes><Sections><Section Name=\"Home\"><Fields>"
                                         "<Field Name=\"Phone\" Value=\"5\"/></Fields></Section></Sections>"
                                         "</VelmoraCSVImport>"));
        const QString target = root.path() + QStringLiteral("/import-copy");
        // The first name answers the open dialog, the second the save dialog.
        prompter.Files << source << target;
        WhenModal<QDialog>([](QDialog* mapping) {
            // Any QDialog would match here, so the object name is checked before its fields are
            // looked up.
            ASSERT_EQ(mapping->objectName(), QStringLiteral("FmBasicMapping"));
            EXPECT_EQ(mapping->findChild<QLineEdit*>("EdMidName")->text(), QStringLiteral("3"));
            EXPECT_EQ(mapping->findChild<QPlainTextEdit*>("EdNotes")->toPlainText(), QStringLiteral("9"));
            // The step for the sections window is armed before OK is clicked, because that click
            // leads on to it.
            WhenModal<TFmGetSections>([](TFmGetSections* dialog) {
                EXPECT_EQ(dialog->Sections->GetSection(0)->GetField(0)->GetFieldValue(), QStringLiteral("5"));
                dialog->Button1->click();
            });
            mapping->findChild<QPushButton*>("BnOK")->click();
        });
        ASSERT_TRUE(Action("A_EditCSVTemplate")->isEnabled());
        Action("A_EditCSVTemplate")->trigger();
        EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('|').toStdString();
        // The save dialog's name gains the extension.
        TXmlDocument written = TXmlDocument::ParseFile(target + QStringLiteral(".xml"));
        QStringList children;
        for (const TXmlNode& child : written.DocumentElement().Children())
            children << child.Name() + QLatin1Char('=') + child.Text();
        // The first six entries are kept and the seventh is replaced by an empty "Sections=": the
        // 5 is a Value attribute of the field, so it isn't part of the element's text.
        EXPECT_EQ(children, (QStringList{"FullName=1", "GivenName=2", "MidName=3", "SurName=4", "Title=", "Notes=9",
                                         "Sections=5"}.mid(0, 6) + QStringList{"Sections="}));
        EXPECT_EQ(written.DocumentElement().FirstChild("Sections").ToString(),
                  QStringLiteral(R"(<Sections><Section Name="Home"><Fields><Field Name="Phone" Value="5"/></Fields>)"
                                 R"(</Section></Sections>)"));

        // Saving again under the name without extension asks before replacing the file.
        prompter.Files << source << target;
        prompter.Buttons << mrNo;
        const QString before = ReadAll(target + QStringLiteral(".xml"));
        WhenModal<QDialog>([](QDialog* mapping) {
            WhenModal<TFmGetSections>([](TFmGetSections* dialog) {
                // The extra section makes the new content differ from the file, so an overwrite
                // despite the answer No would show in the comparison.
                dialog->AddSection(QStringLiteral("Work"));
                dialog->Button1->click();
            });
            mapping->findChild<QPushButton*>("BnOK")->click();
        });
        Action("A_EditCSVTemplate")->trigger();
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].contains(QStringLiteral("already exists")));
        EXPECT_EQ(ReadAll(target + QStringLiteral(".xml")), before);
    });
}

// A shipped CSV import template, edited and saved under another name: the one
// field changed in the window is all that differs; the attributes the window
// does not show (label columns, separators, a birthday of three columns), the
// comments and the elements beside the sections stay as they were.
TEST_F(PredefinedAndTemplates, ShippedCsvTemplateSavedFromTheEditorDiffersOnlyInTheChangedField) {
    struct Case {
        const char* File;
        // Section and Row count from zero, in the order the sections window shows them. Before
        // must match the file's text exactly.
        int Section;
        int Row;
        const char* Name;    // the row's new field name; nullptr: kept
        const char* Value;   // its new value; nullptr: kept
        const char* Before;  // the row in the file
        const char* After;   // the row in the copy
    };
    const Case cases[] = {
        {"ImportGoogleCSV.xml", 0, 0, nullptr, "26",
         R"(<Field Name="Phone" Value="23" Label="22" Labels="Phone" Separator=":::"/>)",
         R"(<Field Name="Phone" Value="26" Label="22" Labels="Phone" Separator=":::"/>)"},
        {"ImportThunderbirdCSV.xml", 0, 3, "Alias", nullptr, R"(<Field Name="Nickname" Value="4"/>)",
         R"(<Field Name="Alias" Value="4"/>)"},
    };
    RunInProgram([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.File);
            const QString file = book + QStringLiteral("/templates/") + QString::fromLatin1(c.File);
            const QString original = ReadAll(file);
            // Without this check a changed template would make the replacement below do nothing,
            // and the test would compare against an unedited file.
            ASSERT_TRUE(original.contains(QString::fromUtf8(c.Before)));
            const QString copy = root.path() + QStringLiteral("/copy of ") + QString::fromLatin1(c.File);
            prompter.Files << file << copy;
            prompter.Messages.clear();
            WhenModal<QDialog>([&c](QDialog* mapping) {
                WhenModal<TFmGetSections>([&c](TFmGetSections* dialog) {
                    TFrmField* row = dialog->Sections->GetSection(c.Section)->GetField(c.Row);
                    ASSERT_NE(row, nullptr);
                    // Types real key strokes over the selected text, so the change goes through
                    // the same signals as a user's edit, which setting the text from code would
                    // not do.
                    const auto typeInto = [](QLineEdit* edit, const char* text) {
                        edit->setFocus();
                        edit->selectAll();
                        QTest::keyClicks(edit, QString::fromUtf8(text));
                    };
                    if (c.Name) typeInto(row->GetLabelBox()->lineEdit(), c.Name);
                    if (c.Value) typeInto(row->GetEditBox(), c.Value);
                    dialog->Button1->click();
                });
                mapping->findChild<QPushButton*>("BnOK")->click();
            });
            Action("A_EditCSVTemplate")->trigger();
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('|').toStdString();
            // The expected copy is the original text with one row swapped, for example Value 23
            // becoming 26, so any other difference in layout, comments or attributes fails. The
            // replacement covers every match, so Before has to be unique in the file.
            EXPECT_EQ(ReadAll(copy), QString(original).replace(QString::fromUtf8(c.Before), QString::fromUtf8(c.After)));
            EXPECT_EQ(ReadAll(file), original);
        }
    });
}

TEST_F(PredefinedAndTemplates, ShippedTemplatesOpenWithTheirOwnKindOnly) {
    struct Case {
        const char* File;
        // Edit is the menu command that must open the file, Other one for a different kind that
        // must refuse it with OtherRefusal. Mapping tells whether the basic mapping window comes
        // before the sections, as it does for CSV imports.
        const char* Edit;
        const char* Other;
        const char* OtherRefusal;
        bool Mapping;
        QStringList Sections;
    };
    const Case cases[] = {
        {"ExportSample.xml", "A_EditExportTemplate", "A_EditCSVTemplate",
         "This XML file is invalid as an import template.", false, {"Personal", "Work"}},
        {"CustomPrintSample.xml", "A_EditRpTemplate", "A_EditExportTemplate",
         "This XML file is invalid as an export template.", false, {"Home"}},
        {"CSVImportSample.xml", "A_EditCSVTemplate", "A_EditRpTemplate",
         "This XML file is invalid as a custom print template.", true, {"Personal", "Home"}},
    };
    RunInProgram([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.File);
            const QString file = book + QStringLiteral("/templates/") + QString::fromLatin1(c.File);
            ASSERT_TRUE(QFileInfo::exists(file));
            const QString before = ReadAll(file);
            prompter.Messages.clear();
            QStringList shownSections;
            // Notes the section names in the order shown, then cancels. No save dialog follows, so
            // one queued file name per command is enough.
            auto sections = [&shownSections](TFmGetSections* dialog) {
                for (int i = 0; i < dialog->Sections->SectionCount(); ++i)
                    shownSections << dialog->Sections->GetSectionName(i);
                dialog->JvBitBtn1->click();
            };
            // The mapping window has to be confirmed to reach the sections, so the sections step
            // is armed from inside it.
            if (c.Mapping)
                WhenModal<QDialog>([sections](QDialog* mapping) {
                    EXPECT_EQ(mapping->findChild<QLineEdit*>("EdFullName")->text(), QStringLiteral("1"));
                    WhenModal<TFmGetSections>(sections);
                    mapping->findChild<QPushButton*>("BnOK")->click();
                });
            else
                WhenModal<TFmGetSections>(sections);
            prompter.Files << file;
            Action(c.Edit)->trigger();
            EXPECT_EQ(shownSections, c.Sections);
            prompter.Files << file;
            Action(c.Other)->trigger();
            // Messages were cleared at the start of the case, so this also shows that the matching
            // command opened the file without complaint.
            EXPECT_EQ(prompter.Messages, QStringList{QString::fromUtf8(c.OtherRefusal)});
            EXPECT_EQ(ReadAll(file), before);
        }
    });
}

} // namespace
