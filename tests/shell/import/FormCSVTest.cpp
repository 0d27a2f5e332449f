// The CSV import window over the fixture book: the three steps in order and
// out of order, the table and its column chooser, the import with its
// problems, categories and reloads, and the undo of exactly the added contacts.
#include "TestFiles.h"
#include "import/CodePage.h"
#include "import/FormCSV.h"
#include "ImportFormsFixture.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kInvalid = QStringLiteral("This XML file is invalid as an import template.");

class FormCSVTest : public ListFormsTest<TRecordingImportFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        settings->AnsiCodePage = 1252;
        window = std::make_unique<TFmCSV>();
        window->SetFormFactory(&factory);
        window->SetContactSink(&gdm->ContactSink());
    }
    void TearDown() override {
        window.reset();
        ListFormsTest::TearDown();
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(dir.filePath(name), bytes); }
    // Full name in column 1, e-mail in column 2, notes in column 3.
    QString Template() {
        return Write("template.xml",
                     "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/><Title/>"
                     "<Notes>3</Notes><Sections><Section Name='Home'><Fields><Field Name='Email' Value='2'/>"
                     "</Fields></Section></Sections></VelmoraCSVImport>");
    }
    qint64 Count(const QString& name) {
        gdm->OpenRead("select count(*) from People where FullName=?", {name});
        return gdm->QryRead->Fields(0).AsLargeInt();
    }

    QTemporaryDir dir;
    TScriptedPrompter prompter;
    std::unique_ptr<TFmCSV> window;
};

TEST_F(FormCSVTest, TemplatesThatAreNotImportTemplatesAreRefused) {
    struct Case {
        const char* name;
        QByteArray content;
        bool loads;
    };
    const Case cases[] = {
        {"an import template", "<VelmoraCSVImport><FullName>1</FullName></VelmoraCSVImport>", true},
        {"another root", "<VelmoraExport><FullName>1</FullName></VelmoraExport>", false},
        {"no XML at all", "FullName,1", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        prompter.Messages.clear();
        const QString path = Write("t.xml", test.content);
        prompter.Files.enqueue(path);
        window->Button1Click();
        EXPECT_EQ(window->LbPath->text(), test.loads ? path : QString());
        EXPECT_EQ(!prompter.Messages.isEmpty() && prompter.Messages[0].startsWith(kInvalid), !test.loads);
        // Without a valid template the CSV file is not loaded.
        prompter.Messages.clear();
        EXPECT_EQ(window->LoadCsvFile(Write("rows.csv", "Ann Lee,a@x\n")), test.loads);
        EXPECT_EQ(prompter.Messages.isEmpty(), test.loads);
    }
}

TEST_F(FormCSVTest, TheTableShowsSeventyTwoColumnsDecodedAndABrokenFileClosesIt) {
    ASSERT_TRUE(window->LoadTemplate(Template()));
    const TCodePageEncoder encoder(1252);
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", encoder.Encode(QString::fromUtf8("Zoë Brown,\"z@x, y\"\nBob\n")))));
    TCsvTableModel* model = window->Model();
    EXPECT_EQ(model->columnCount(), 72);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(71, Qt::Horizontal).toString(), "72");
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromUtf8("Zoë Brown"));
    EXPECT_EQ(model->index(0, 1).data().toString(), "z@x, y");
    EXPECT_EQ(model->index(1, 5).data().toString(), "");

    prompter.Messages.clear();
    EXPECT_FALSE(window->LoadCsvFile(Write("broken.csv", "Ann,a@x\nBob,\"unclosed\n")));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("2")) << prompter.Messages[0].toStdString();
    EXPECT_EQ(model->rowCount(), 0);
    // Nothing to import now: refused before anything is written.
    prompter.Messages.clear();
    window->ImportRows();
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(Count("Ann"), 0);
    EXPECT_TRUE(factory.Calls.isEmpty());
}

TEST_F(FormCSVTest, ImportShowsProblemsGivesCategoriesAndUndoTakesBackOnlyTheAdded) {
    for (const bool createCategories : {false, true}) {
        SCOPED_TRACE(createCategories);
        factory.Calls.clear();
        prompter.Messages.clear();
        window->SetCreateCategories(createCategories);
        ASSERT_TRUE(window->LoadTemplate(Template()));
        ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Ann Row,ann@x,likes <tea> & cake\n,nobody@x\nBen Row,ben@x\n")));
        window->BnImportClick();
        EXPECT_TRUE(window->BnUndo->isEnabled());
        ASSERT_GE(prompter.Messages.size(), 1);
        EXPECT_EQ(prompter.Messages[0], "No name at line 2; ");
        EXPECT_EQ(Count("Ann Row"), 1);
        EXPECT_EQ(Count("Ben Row"), 1);
        QStringList expected{"DefineCategoriesOfContacts 2 0", "RefreshPeopleList", "RefreshPeopleInitials"};
        if (createCategories) expected = QStringList{"EditPeopleCategories", "RefreshPeopleCategories"} + expected;
        EXPECT_EQ(factory.Calls, expected);
        EXPECT_EQ(window->LastAddedIds().size(), 2);

        // Made by other means after the import: the undo leaves it.
        gdm->Writes().InsertNamedContact("Walk In", false);
        factory.Calls.clear();
        prompter.Buttons.clear();
        prompter.Buttons.enqueue(mrNo);
        window->BnUndoClick();
        EXPECT_EQ(Count("Ann Row"), 1);
        EXPECT_TRUE(factory.Calls.isEmpty());
        prompter.Buttons.clear();
        prompter.Buttons.enqueue(mrYes);
        window->BnUndoClick();
        EXPECT_TRUE(prompter.Messages.contains("This will remove contacts you just imported. Will you continue?"));
        EXPECT_EQ(Count("Ann Row"), 0);
        EXPECT_EQ(Count("Ben Row"), 0);
        EXPECT_EQ(Count("Walk In"), 1);
        // No editor is open: none opens.
        EXPECT_EQ(factory.Calls, QStringList({"RefreshPeopleList"}));
        EXPECT_TRUE(window->LastAddedIds().isEmpty());
        gdm->ExecSql("delete from People where FullName=?", {QStringLiteral("Walk In")});
    }
}

TEST_F(FormCSVTest, AnImportThatOnlyUpdatesAddsNothingAndItsUndoRemovesNothing) {
    gdm->Writes().InsertNamedContact("Kept Row", false);
    ASSERT_TRUE(window->LoadTemplate(Template()));
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Kept Row,kept@x\n")));
    factory.Answers.clear();
        factory.Answers.enqueue(mrYes);
    window->ImportRows();
    EXPECT_TRUE(factory.Calls.isEmpty()) << factory.Calls.join(',').toStdString();
    EXPECT_TRUE(window->LastAddedIds().isEmpty());
    window->UndoLastImport();
    EXPECT_EQ(Count("Kept Row"), 1);
}

TEST_F(FormCSVTest, RowsAreSplitAtTheTemplatesDelimiter) {
    ASSERT_TRUE(window->LoadTemplate(Write("semicolon.xml", "<VelmoraCSVImport><FullName>2</FullName>"
                                                            "<Delimiter>;</Delimiter></VelmoraCSVImport>")));
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "x;Semi Colon;\"a;b\"\n")));
    EXPECT_EQ(window->Model()->index(0, 1).data().toString(), "Semi Colon");
    EXPECT_EQ(window->Model()->index(0, 2).data().toString(), "a;b");
    window->ImportRows();
    EXPECT_EQ(Count("Semi Colon"), 1);
}

// A file that is UTF-8 without a byte order mark is read as UTF-8, any
// other in the code page; the box shows which, and the user may choose
// another, for the table and the import alike.
TEST_F(FormCSVTest, TheEncodingBoxShowsAndChangesHowTheFileIsRead) {
    ASSERT_TRUE(window->LoadTemplate(Template()));
    auto* box = window->findChild<QComboBox*>("CbEncoding");
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* name;
        QByteArray bytes;
        QString shown;
        QString boxText;
    } cases[] = {
        {"UTF-8 without a byte order mark", "Jos\xC3\xA9 Row,j@x\n", QString::fromUtf8("José Row"), "UTF-8"},
        {"the code page", "Jos\xE9 Row,j@x\n", QString::fromUtf8("José Row"), "Windows-1252 (Western)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", c.bytes)));
        EXPECT_EQ(window->Model()->index(0, 0).data().toString(), c.shown);
        EXPECT_EQ(box->currentText(), c.boxText);
    }
    // UTF-8 read as the Western code page, as the user chose it: the table
    // shows it so, and the import takes it so.
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Jos\xC3\xA9 Row,j@x\n")));
    box->setCurrentIndex(box->findData(1252));
    emit box->activated(box->currentIndex());
    EXPECT_EQ(window->Model()->index(0, 0).data().toString(), QString::fromUtf8("JosÃ© Row"));
    window->ImportRows();
    EXPECT_EQ(Count(QString::fromUtf8("JosÃ© Row")), 1);
    EXPECT_EQ(Count(QString::fromUtf8("José Row")), 0);
}

// The table holds as many columns as the widest row; a template column past
// 72 is read.
TEST_F(FormCSVTest, AFileWiderThanSeventyTwoColumnsIsReadWhole) {
    ASSERT_TRUE(window->LoadTemplate(Write("wide.xml", "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/>"
                                                      "<SurName/><Title/><Notes>78</Notes></VelmoraCSVImport>")));
    QByteArray row = "Wide Row";
    for (int column = 2; column <= 92; ++column) row += "," + (column == 78 ? QByteArray("the notes") : QByteArray::number(column));
    ASSERT_TRUE(window->LoadCsvFile(Write("wide.csv", row + "\nShort Row\n")));
    EXPECT_EQ(window->Model()->columnCount(), 92);
    EXPECT_EQ(window->Model()->headerData(91, Qt::Horizontal).toString(), "92");
    EXPECT_EQ(window->Model()->index(0, 91).data().toString(), "92");
    EXPECT_TRUE(window->SetColumnVisible(91, false));
    window->ImportRows();
    EXPECT_EQ(Count("Wide Row"), 1);
    EXPECT_EQ(Count("Short Row"), 1);
    gdm->OpenRead("select Notes from People where FullName=?", {QStringLiteral("Wide Row")});
    EXPECT_EQ(gdm->QryRead->FieldByName("Notes").AsString(), "the notes");
}

TEST_F(FormCSVTest, TheColumnChooserKeepsOneColumn) {
    ASSERT_TRUE(window->LoadTemplate(Template()));
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Ann,a@x\n")));
    for (int column = 0; column < 71; ++column) EXPECT_TRUE(window->SetColumnVisible(column, false));
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_FALSE(window->SetColumnVisible(71, false));
    EXPECT_EQ(prompter.Messages, QStringList{"At least one column must be visible!"});
    EXPECT_FALSE(window->JvDBGrid1->isColumnHidden(71));
    EXPECT_TRUE(window->SetColumnVisible(3, true));
}

// The grid is looked at, not edited: Tab and Shift+Tab leave it for the
// steps around it (the import button, the encoding box), the arrows move in
// it. Were Tab to walk its cells, the keyboard would never reach the import.
TEST_F(FormCSVTest, TabLeavesTheGridForTheImportAndTheArrowsMoveInIt) {
    ASSERT_TRUE(window->LoadTemplate(Template()));
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Ann Lee,a@x\r\nBob Roe,b@x\r\n")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTableView* grid = window->JvDBGrid1;
    grid->setFocus();
    grid->setCurrentIndex(window->Model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex(), window->Model()->index(1, 1));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->BnImport);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->CbEncoding);
}

TEST(FormCSVFactory, AWindowWithATemplateTakesNamesFromColumnFive) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<VelmoraCSVImport><FullName>1</FullName></VelmoraCSVImport>");
    file.close();
    TGDm dm;
    TFormFactory factory;
    factory.SetDataModule(&dm);
    RegisterImportForms(factory);
    factory.ShowCsvImportWithTemplate("Import Google CSV", path, true);
    auto* window = factory.FindForm<TFmCSV>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Import Google CSV");
    EXPECT_EQ(window->LbPath->text(), path);
    EXPECT_FALSE(window->Button1->isEnabled());
    EXPECT_TRUE(window->NameFallback());
    factory.ShowCsvImport(false);
    EXPECT_EQ(factory.FindForm<TFmCSV>(), window);
    delete window;
}

} // namespace
