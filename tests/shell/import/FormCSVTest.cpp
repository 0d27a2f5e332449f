// The CSV import window over the fixture book: the three steps in order and
// out of order, the table and its column chooser, the import with its
// problems, categories and reloads, and the undo of exactly the added contacts.
#include "TestFiles.h"
#include "import/CodePage.h"
#include "import/FormCSV.h"
#include "ImportFormsFixture.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
        ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Ann Row,ann@x,likes <tea> & cake\n,,\nBen Row,ben@x\n")));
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

// The delimiter and the title row as the window finds them in the file, and
// as the user changes them in their boxes: the table is read again, and the
// import reads the file as the boxes say.
TEST_F(FormCSVTest, TheDelimiterAndTitleBoxesShowAndChangeHowTheFileIsRead) {
    ASSERT_TRUE(window->LoadTemplate(Template()));
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.csv", "Name;Mail;Notes\nAnn Lee;ann@lee.example;\"a, b\"\n")));
    EXPECT_EQ(window->CbDelimiter->currentText(), "Semicolon");
    EXPECT_TRUE(window->ChkTitles->isChecked());
    EXPECT_EQ(window->Model()->index(0, 1).data().toString(), "Mail");
    EXPECT_EQ(window->Model()->index(1, 2).data().toString(), "a, b");
    // Commas, as the user chooses them in the box: the rows split there.
    window->CbDelimiter->setFocus();
    QTest::keyClick(window->CbDelimiter, Qt::Key_Home);
    EXPECT_EQ(window->Delimiter(), ',');
    EXPECT_EQ(window->Model()->index(1, 0).data().toString(), "Ann Lee;ann@lee.example;\"a");
    QTest::keyClick(window->CbDelimiter, Qt::Key_Down);
    EXPECT_EQ(window->Delimiter(), ';');
    EXPECT_EQ(window->Model()->index(1, 1).data().toString(), "ann@lee.example");
    // The first row as a contact, the box cleared by the user.
    QTest::mouseClick(window->ChkTitles, Qt::LeftButton, {}, QPoint(4, window->ChkTitles->height() / 2));
    EXPECT_FALSE(window->ChkTitles->isChecked());
    window->ImportRows();
    EXPECT_EQ(Count("Name"), 1);
    EXPECT_EQ(Count("Ann Lee"), 1);
    // A file of data in its first row is read from it; a tab file is found.
    ASSERT_TRUE(window->LoadCsvFile(Write("rows.txt", "Bo Roe\tbo@roe.example\tx\nCy Doe\tcy@doe.example\ty\n")));
    EXPECT_EQ(window->CbDelimiter->currentText(), "Tab");
    EXPECT_FALSE(window->ChkTitles->isChecked());
    window->ImportRows();
    EXPECT_EQ(Count("Bo Roe"), 1);
    EXPECT_EQ(Count("Cy Doe"), 1);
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
// steps around it (the import button, the box of the first row's titles), the arrows move in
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
    EXPECT_EQ(QApplication::focusWidget(), window->ChkTitles);
}

// The shipped templates in the working folder, where the window looks for
// the one that fits a file; the stored persons and fields read back.
class FormCSVFilesTest : public FormCSVTest {
protected:
    void SetUp() override {
        FormCSVTest::SetUp();
        const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
        QDir().mkpath(dir.filePath("work/templates"));
        for (const QString& name : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
            QFile::copy(shipped.filePath(name), dir.filePath("work/templates/" + name));
        settings->SetWorkingDir(dir.filePath("work"));
    }
    QString Shipped(const QString& name) { return dir.filePath("work/templates/" + name); }
    static QString Fixture(const QString& name) { return QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/csv/programs/") + name; }
    // "Full|Given|Middle|Surname|Title" of each person, by name.
    QStringList People() {
        QStringList out;
        for (auto q = gdm->OpenQuery("select FullName, GivenName, MidName, Surname, Title from People where Id > 6 "
                                     "order by FullName");
             !q->Eof(); q->Next()) {
            QStringList row;
            for (int i = 0; i < 5; ++i) row << q->Fields(i).AsString();
            out << row.join('|');
        }
        return out;
    }
    qint64 IdOf(const QString& name) {
        auto q = gdm->OpenQuery("select Id from People where FullName=?", {name});
        return q->Eof() ? -1 : q->Fields(0).AsLargeInt();
    }
    // "Section/Field=Value" of the person, in stored order.
    QStringList Fields(const QString& name) {
        QStringList out;
        for (const TSectionRecord& s : gdm->Lookups().LoadContactSections(TContactId(IdOf(name))))
            for (const TFieldRecord& f : s.Fields) out << s.Name + '/' + f.Name + '=' + f.Value;
        return out;
    }
    QString Notes(const QString& name) {
        auto q = gdm->OpenQuery("select Notes from People where FullName=?", {name});
        return q->Eof() ? QString() : q->Fields(0).AsString();
    }
    QStringList Categories(const QString& name) {
        QStringList out;
        for (auto q = gdm->OpenQuery("select CategoryId from PeopleCategory where ContactId=?", {IdOf(name)}); !q->Eof(); q->Next())
            out << gdm->Categories().GetCategoryPath(q->Fields(0).AsLargeInt());
        out.sort();
        return out;
    }
    void Import(const QString& templ, const QString& file) {
        ASSERT_TRUE(window->LoadTemplate(templ));
        ASSERT_TRUE(window->LoadCsvFile(file));
        window->ImportRows();
    }
};

// Files of the programs that write them, through the window with the
// template shipped for each, read back from the book.
TEST_F(FormCSVFilesTest, ExportsOfOtherProgramsArriveInTheRightFields) {
    const QString ines = QString::fromUtf8("Inés Ortega");
    // The fields of a person sorted, one a line.
    const auto sorted = [this](const QString& name) {
        QStringList fields = Fields(name);
        fields.sort();
        return fields.join(u'\n').toStdString();
    };
    const auto lines = [](QStringList fields) {
        fields.sort();
        return fields.join(u'\n').toStdString();
    };
    {
        SCOPED_TRACE("web mail, newer layout: an e-mail group more than the template knows, labels, events, groups");
        Import(Shipped("ImportGoogleCSV.xml"), Fixture("google-newer.csv"));
        EXPECT_TRUE(prompter.Messages.filter("column titles").isEmpty()) << prompter.Messages.join('\n').toStdString();
        EXPECT_EQ(window->Encoding(), kUtf8CodePage);
        EXPECT_TRUE(window->TitleFit().Fits());
        EXPECT_EQ(sorted(ines),
                  lines({"Personal/Mobile=+34 600 111 222", "Personal/Email=io@example.net", "Personal/Email=ines.o@correo.example",
                         "Personal/Birthday=1984-11-02", "Personal/Nickname=Ine", "Related people/Spouse=Marco",
                         "Work/Email=ines@olivar.example", "Work/Email=direccion@olivar.example", "Work/Phone=+34 954 000 111",
                         "Work/Phone=+34 954 000 112", "Work/Company=Olivar SL", "Work/Job title=Directora",
                         "Home/Email=ines.ortega@example.es", "Home/Street=Calle Feria 7", "Home/City=Sevilla",
                         "Home/Postcode=41003", QString::fromUtf8("Home/Country=España"),
                         "Internet/Profile=https://olivar.example/ines", "Dates/Anniversary=2010-09-18"}));
        EXPECT_EQ(Categories(ines), QStringList{"Trabajo/"});
        EXPECT_EQ(Notes(ines), QString::fromUtf8("Vive en Sevilla.\r\nHabla inglés."));
        // A day without a year, the only address at work, a date of the user's own label.
        EXPECT_EQ(sorted("Tom Berg"),
                  lines({"Personal/Birthday=07-14", "Home/Email=tom@berg.example", "Home/Phone=+47 22 00 00 00",
                         "Office/Street=Karl Johans gate 1", "Office/City=Oslo", "Office/Postcode=0154", "Office/Country=Norge",
                         "Dates/Navnedag=05-20"}));
        EXPECT_EQ(Categories("Tom Berg"), QStringList{"Familie/"});
    }
    {
        SCOPED_TRACE("web mail, older layout: a phone group more than the template knows, types, events, groups");
        const QString margit = QString::fromUtf8("Margit Szabó");
        Import(Shipped("ImportGoogleCSVOld.xml"), Fixture("google-older.csv"));
        EXPECT_TRUE(prompter.Messages.filter("column titles").isEmpty()) << prompter.Messages.join('\n').toStdString();
        EXPECT_TRUE(People().contains(QString::fromUtf8("Margit Szabó|Margit||Szabó|")));
        EXPECT_TRUE(People().contains("Piet de Vries|Piet|Jan|de Vries|"));
        EXPECT_EQ(sorted(margit),
                  lines({"Work/Phone=+36 1 234 5678", "Work/Email=margit@duna.example", "Home/Email=szabo.margit@example.hu",
                         "Personal/Birthday=1971-03-15", "Personal/Nickname=Gitta", QString::fromUtf8("Home/Street=Váci utca 12"),
                         "Home/City=Budapest", "Home/Postcode=1052", QString::fromUtf8("Home/Country=Magyarország"),
                         QString::fromUtf8("Work/Company=Duna Kft."), QString::fromUtf8("Work/Job title=Könyvelő"),
                         "Work/Web page=http://duna.example", "Dates/Anniversary=1995-06-10"}));
        EXPECT_EQ(Categories(margit), QStringList{"Munka/"});
        EXPECT_EQ(Notes(margit), QString::fromUtf8("Budapesti iroda.\r\nKávé, nem tea."));
        // Two addresses of one type in one cell; five numbers, the fifth a group the template lacks.
        EXPECT_EQ(sorted("Piet de Vries"),
                  lines({"Home/Email=piet@vries.example", "Home/Email=pj@vries.example", "Personal/Mobile=+31 6 1234 5678",
                         "Home/Phone=+31 20 123 4567", "Work/Phone=+31 20 765 4321", "Office/Fax=+31 20 765 4322",
                         "Personal/Pager=+31 6 9999 0000"}));
        EXPECT_TRUE(Categories("Piet de Vries").isEmpty());
    }
    {
        SCOPED_TRACE("desktop mail program's address book, lines ending with a comma, the birthday in three columns");
        const QString asa = QString::fromUtf8("Åsa Lindqvist");
        Import(Shipped("ImportThunderbirdCSV.xml"), Fixture("thunderbird.csv"));
        EXPECT_TRUE(prompter.Messages.filter("column titles").isEmpty()) << prompter.Messages.join('\n').toStdString();
        EXPECT_TRUE(People().contains(QString::fromUtf8("Åsa Lindqvist|Åsa||Lindqvist|")));
        EXPECT_TRUE(People().contains(QString::fromUtf8("Bücherstube||||")));
        EXPECT_EQ(Fields(asa), (QStringList{"Personal/Email=asa@lindqvist.example", "Personal/Email=asa.l@work.example",
                                            "Personal/Mobile=+46 70 123 45 67", QString::fromUtf8("Personal/Nickname=åsa"),
                                            "Personal/Birthday=1980-04-09",
                                            "Home/Street=Storgatan 3", "Home/City=Uppsala", "Home/Postcode=753 20",
                                            "Home/Country=Sverige", "Work/Company=Skolan AB", QString::fromUtf8("Work/Job title=Lärare"),
                                            "Work/Phone=+46 8 123 456", "Internet/Web page=https://lindqvist.example"}));
        EXPECT_EQ(Notes(asa), QString::fromUtf8("Träffades i Visby, 2018"));
        EXPECT_EQ(Fields("Per Holm"), (QStringList{"Personal/Email=per@holm.example", "Personal/Birthday=12-24"}));
    }
    {
        SCOPED_TRACE("desktop mail program's CSV: month/day/year and categories");
        const QString joerg = QString::fromUtf8("Jörg Haßler"), chloe = QString::fromUtf8("Chloé Martin");
        prompter.Messages.clear();
        Import(Shipped("ImportOutlookCSV.xml"), Fixture("outlook.csv"));
        EXPECT_EQ(window->Encoding(), 1252u);
        EXPECT_TRUE(People().contains(QString::fromUtf8("Jörg Haßler|Jörg||Haßler|Dr.")));
        EXPECT_TRUE(Fields(joerg).contains("Personal/Birthday=1968-05-17")) << Fields(joerg).join(", ").toStdString();
        EXPECT_TRUE(Fields(joerg).contains(QString::fromUtf8("Work/Company=Haßler & Söhne KG")));
        EXPECT_EQ(Categories(joerg), (QStringList{"Business/", "Clients/"}));
        EXPECT_EQ(Notes(joerg), QString::fromUtf8("Rückruf bis Freitag.\r\nSekretärin: Frau Öz."));
        EXPECT_TRUE(Fields(chloe).contains("Personal/Birthday=1975-12-31"));
        EXPECT_TRUE(Fields(chloe).contains("Dates/Anniversary=2001-06-01"));
        EXPECT_EQ(Categories(chloe), (QStringList{"Famille/", "Personal/"}));
        // The empty dates of the program are no values.
        EXPECT_TRUE(Fields(joerg).filter("Anniversary").isEmpty());
        // What the program writes into every contact is named, not stored.
        EXPECT_EQ(prompter.Messages.value(0),
                  "2 record(s) added; Left out as the writing programs' own bookkeeping: E-mail Display Name, E-mail "
                  "Type \"SMTP\", Gender \"Unspecified\", Priority \"Normal\", Private \"False\", Sensitivity \"Normal\".")
            << prompter.Messages.join('\n').toStdString();
    }
}

// A spreadsheet's "Unicode text" (UTF-16 with its byte order mark, either
// byte order) is read as UTF-16; a UTF-8 mark before text that is not UTF-8
// falls back to the code page and says so.
TEST_F(FormCSVFilesTest, UnicodeTextAndAMarkThatLies) {
    const QString templ = Write("unicode.xml", "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/>"
                                               "<Title/><Notes>3</Notes><HeaderRows>1</HeaderRows><Delimiter>%1</Delimiter>"
                                               "<Sections><Section Name='Home'><Fields><Field Name='Email' Value='2'/>"
                                               "</Fields></Section></Sections></VelmoraCSVImport>");
    struct Case {
        const char* fixture;
        const char* delimiter;
        quint32 encoding;
        QStringList people;   // name|notes
        QString said;
    } cases[] = {
        {"unicode-text-utf16le.txt", "tab", kUtf8CodePage,
         {QString::fromUtf8("Zoë Ångström|Erste Zeile\r\nzweite Zeile"), QString::fromUtf8("Łukasz Żółć|Kraków")}, ""},
        {"unicode-utf16be.csv", ",", kUtf8CodePage,
         {QString::fromUtf8("Zoë Ångström|Erste Zeile\r\nzweite Zeile"), QString::fromUtf8("Łukasz Żółć|Kraków")}, ""},
        {"utf8-bom-cp1252.csv", ",", 1252, {QString::fromUtf8("François Müller|Café")},
         "the file begins with a UTF-8 byte order mark, but its text is not UTF-8; it was read as Windows-1252; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TearDown();
        SetUp();
        QFile file(templ);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll().replace("%1", c.delimiter);
        prompter.Messages.clear();
        Import(Write("t.xml", text), Fixture(QString::fromLatin1(c.fixture)));
        EXPECT_EQ(window->Encoding(), c.encoding);
        EXPECT_EQ(window->Model()->rowCount(), c.people.size() + 1) << "a line break in quotes made a row of its own";
        QStringList people;
        for (const QString& p : People()) people << p.section('|', 0, 0) + '|' + Notes(p.section('|', 0, 0));
        EXPECT_EQ(people, c.people);
        EXPECT_EQ(prompter.Messages.value(0).startsWith("the file begins") ? prompter.Messages.value(0) : QString(), c.said);
    }
}

// A list pasted together from two programs, one writing Windows-1252, the
// other UTF-8 with its byte order mark: the window shows every row as it
// was written and the book gets it so; the summary says how many rows were
// read in the code page. Chosen in the box, the code page reads every row.
TEST_F(FormCSVFilesTest, RowsOfMixedEncodingsArriveUngarbled) {
    const QString templ = Write("pasted.xml", "<VelmoraCSVImport><FullName>1</FullName><GivenName/><MidName/><SurName/>"
                                              "<Title/><Notes>3</Notes><HeaderRows>1</HeaderRows>"
                                              "<Sections><Section Name='Home'><Fields><Field Name='Email' Value='2'/>"
                                              "</Fields></Section></Sections></VelmoraCSVImport>");
    const QStringList written{QString::fromUtf8("François Müller|Café au lait"), QString::fromUtf8("Jörg Weiß|Straße 5"),
                              QString::fromUtf8("Zoë Ångström|Erste Zeile"), QString::fromUtf8("Łukasz Żółć|Kraków"),
                              QString::fromUtf8("Ünal Öztürk|Ünye, Ordu"), "Plain Ascii|none"};
    Import(templ, Fixture("pasted-cp1252-utf8.csv"));
    EXPECT_EQ(window->Encoding(), 1252u);
    QStringList shown;
    for (int row = 1; row < window->Model()->rowCount(); ++row)
        shown << window->Model()->index(row, 0).data().toString() + '|' + window->Model()->index(row, 2).data().toString();
    EXPECT_EQ(shown, written);
    QStringList people;
    for (const QString& p : People()) people << p.section('|', 0, 0) + '|' + Notes(p.section('|', 0, 0));
    std::sort(people.begin(), people.end());
    QStringList expected = written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(people, expected);
    EXPECT_EQ(Fields(QString::fromUtf8("Zoë Ångström")), QStringList{"Home/Email=zoe@example.org"});
    EXPECT_EQ(prompter.Messages, QStringList{"6 record(s) added; 2 row(s) of the file that are not UTF-8 were read in "
                                             "Windows-1252, the other rows as UTF-8."});

    // The code page chosen in the box: every row in it, as the user asked.
    auto* box = window->findChild<QComboBox*>("CbEncoding");
    box->setCurrentIndex(box->findData(1252));
    emit box->activated(box->currentIndex());
    EXPECT_EQ(window->Model()->index(3, 0).data().toString(), QString::fromUtf8("ZoÃ« Ã…ngstrÃ¶m"));
}

// A template that knows its column titles against a file of another
// layout: the window says which columns differ and offers the shipped
// template that fits; Yes loads it and reads the file again, No keeps
// the user's choice. Opened with a template of its caller, it only says so.
TEST_F(FormCSVFilesTest, AFileOfAnotherLayoutIsToldAndTheFittingTemplateOffered) {
    prompter.Buttons.enqueue(mrYes);
    ASSERT_TRUE(window->LoadTemplate(Shipped("ImportGoogleCSV.xml")));
    ASSERT_TRUE(window->LoadCsvFile(Fixture("google-older.csv")));
    ASSERT_EQ(prompter.Messages.size(), 1);
    const QString said = prompter.Messages[0];
    EXPECT_TRUE(said.startsWith("The column titles of the file differ from those of the template \"ImportGoogleCSV.xml\": "
                                "23 of the file's 64 columns are found by their titles; "
                                "the file has no columns \"First Name\", \"Middle Name\", \"Last Name\""))
        << said.toStdString();
    EXPECT_TRUE(said.contains("the file's columns 1 \"Name\", 2 \"Given Name\", 3 \"Additional Name\", 4 \"Family Name\""))
        << said.toStdString();
    EXPECT_TRUE(said.contains("are not known to the template, and their values are kept in section \"More\" under these titles."))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith("The template \"ImportGoogleCSVOld.xml\" fits the file. Load it and read the file again?"))
        << said.toStdString();
    EXPECT_EQ(window->TemplateFile(), Shipped("ImportGoogleCSVOld.xml"));
    EXPECT_EQ(window->LbPath->text(), Shipped("ImportGoogleCSVOld.xml"));
    EXPECT_TRUE(window->TitleFit().Fits());
    window->ImportRows();
    EXPECT_TRUE(People().contains(QString::fromUtf8("Margit Szabó|Margit||Szabó|")));

    // No: the template stays, the user was told.
    prompter.Messages.clear();
    prompter.Buttons.enqueue(mrNo);
    ASSERT_TRUE(window->LoadTemplate(Shipped("ImportGoogleCSV.xml")));
    ASSERT_TRUE(window->LoadCsvFile(Fixture("google-older.csv")));
    EXPECT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(window->TemplateFile(), Shipped("ImportGoogleCSV.xml"));
    EXPECT_TRUE(window->TitleFit().Differs());

    // A template chosen after the file is compared at once.
    prompter.Messages.clear();
    prompter.Files.enqueue(Shipped("ImportGoogleCSVOld.xml"));
    window->Button1Click();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
    EXPECT_TRUE(window->TitleFit().Fits());

    // The caller's template: told, nothing offered.
    prompter.Messages.clear();
    window->ShowTemplate("Import", Shipped("ImportOutlookCSV.xml"));
    ASSERT_TRUE(window->LoadCsvFile(Fixture("thunderbird.csv")));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith("The column titles of the file differ from those of the template "
                                                "\"ImportOutlookCSV.xml\""));
    EXPECT_FALSE(prompter.Messages[0].contains("fits the file"));
    EXPECT_EQ(window->TemplateFile(), Shipped("ImportOutlookCSV.xml"));
    window->hide();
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
