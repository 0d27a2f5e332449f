// CSV files into a legacy book through the real windows of the legacy form
// factory: the import dialog's CSV tab opens the CSV import window, which
// loads a template and the file, imports the rows, gives the new persons
// categories in the category dialog and takes the last import back. Every
// value is read back from the legacy tables.

#include "TestFiles.h"
#include "../../legacy/LegacyTestBook.h"

#include "CsvFieldDef.h"
#include "FormFactory.h"
#include "XmlDomCreator.h"

#include "app/QuickViewForms.h"
#include "categories/CheckTreeView.h"
#include "categories/FormDefineCategories.h"
#include "categories/FormTree.h"
#include "import/CodePage.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <QLabel>

namespace {

// Runs Step on the first modal dialog of class T that comes up (the
// category dialogs let events run before they are shown, so it waits). The
// timer that polls belongs to the application and goes when it has run Step.
template <class T>
void WhenModalOf(std::function<void(T*)> Step) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Step] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        Step(dialog);
        poll->deleteLater();
    });
    poll->start();
}

// A web mail program's contacts export: a title line, then one person a
// line, CR LF line ends, fields with commas, quotes and line breaks quoted.
const QByteArray kWebMailExport =
    "Name,Given Name,Additional Name,Family Name,Name Prefix,Notes,E-mail 1 - Value,Phone 1 - Value,"
    "Address 1 - Formatted\r\n"
    "Zo\xc3\xab M\xc3\xbcller,Zo\xc3\xab,,M\xc3\xbcller,Dr.,\"Met at the fair, 2019\",zoe@example.org,+49 30 1234,"
    "\"Hauptstra\xc3\x9f" "e 1\r\n10115 Berlin\"\r\n"
    "\"Smith, John\",John,Q.,Smith,,\"Line one\nline \"\"two\"\"\",john@example.com,,\r\n"
    ",,,,,,,,\r\n";

// Columns 1 to 9 of the export: name, name parts, title, notes, and the
// e-mail, phone and address of a Home section.
const QByteArray kWebMailTemplate =
    "<?xml version=\"1.0\"?><VelmoraCSVImport><FullName>1</FullName><GivenName>2</GivenName><MidName>3</MidName>"
    "<SurName>4</SurName><Title>5</Title><Notes>6</Notes><Sections><Section Name=\"Home\"><Fields>"
    "<Field Name=\"Email\" Value=\"7\"/><Field Name=\"Phone\" Value=\"8\"/><Field Name=\"Address\" Value=\"9\"/>"
    "</Fields></Section></Sections></VelmoraCSVImport>";

class LegacyCsvImportTest : public LegacyBookWithSettingsTest {
protected:
    void SetUp() override {
        LegacyBookWithSettingsTest::SetUp();
        settings->AnsiCodePage = 1252;
        factory = std::make_unique<legacy::TFormFactory>(dm.get());
        // The quick views of the same-name question read the legacy book.
        legacy::TGDm* book = dm.get();
        factory->SetQuickViewForms(std::make_unique<TQuickViewForms>([book]() -> std::unique_ptr<TContactXmlSource> {
            auto source = std::make_unique<legacy::TLegacyXmlSource>();
            source->DataModule = book;
            return source;
        }));
        ICategoryTree& tree = dm->CategoryTree();
        friends = tree.InsertCategory("Friends", false, 0, 0);
        work = tree.InsertCategory("Work", false, 0, 1);
    }
    void TearDown() override {
        factory.reset();
        LegacyBookWithSettingsTest::TearDown();
    }
    QString Write(const QString& name, const QByteArray& bytes) { return WriteTestFile(files.filePath(name), bytes); }
    // The CSV window as the user reaches it: the import dialog's CSV tab.
    TFmCSV* OpenThroughImportDialog(bool createCategories) {
        TFmImportFacade* dialog = factory->ShowImport();
        if (!dialog) return nullptr;
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabCSV")));
        dialog->ChkCreateCategories->setChecked(createCategories);
        dialog->BnImport->click();
        return factory->FindForm<TFmCSV>();
    }
    QString Field(legacy::TLegacyId id, const char* name) {
        const auto q = dm->OpenQuery("select FieldValue from SectionFields where PeopleId=? and SectionName='Home' "
                                     "and FieldName=?",
                                     {id, QString::fromLatin1(name)});
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0).AsString();
    }
    // Given name, middle name, surname, title, notes and IsCompany as stored.
    QStringList Person(legacy::TLegacyId id) {
        const auto q = dm->OpenQuery("select GivenName, MidName, Surname, Title, Notes, IsCompany from People "
                                     "where Id=?",
                                     {id});
        QStringList row;
        for (int i = 0; !q->Eof() && i < 6; ++i) row << q->Fields(i).AsString();
        return row;
    }
    // "Name=Value" of the Home section's fields, in their order.
    QStringList HomeFields(legacy::TLegacyId id) {
        const auto q = dm->OpenQuery("select FieldName, FieldValue from SectionFields where PeopleId=? and "
                                     "SectionName='Home' order by OrderNo",
                                     {id});
        QStringList fields;
        for (q->First(); !q->Eof(); q->Next()) fields << q->Fields(0).AsString() + u'=' + q->Fields(1).AsString();
        return fields;
    }
    QList<qint64> CategoriesOf(legacy::TLegacyId id) {
        QList<qint64> ids;
        const auto q = dm->OpenQuery("select CategoryId from PeopleCategory where PeopleId=? order by CategoryId", {id});
        for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0).AsInteger();
        return ids;
    }

    QTemporaryDir files;
    TScriptedPrompter prompter;
    std::unique_ptr<legacy::TFormFactory> factory;
    qint64 friends = 0, work = 0;
};

TEST(LegacyCsvFieldDef, EveryColumnTakesTheDefaultWidthButColumn36UnderTheNameFallback) {
    struct Case {
        int columns;
        bool fallback;
        QByteArray def;
    };
    QByteArray all72 = "1";
    for (int n = 2; n <= 72; ++n) all72 += ',' + QByteArray::number(n);
    QByteArray widened = all72;
    widened.replace(",36,", ",36:$1024,");
    const Case cases[] = {
        {4, false, "1,2,3,4"},
        {1, true, "1"},
        {35, true, all72.left(all72.indexOf(",36"))},
        {72, false, all72},
        {72, true, widened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(legacy::BuildFieldDef(c.columns, c.fallback), c.def);
    }
}

// The factory's two ways to the window: with a template the grid widens
// column 36 and rows without a full name are named by column 5; without,
// every column has the default width and names come from the name parts.
// Either way the grid has this edition's 72 columns, whatever the file's width.
TEST_F(LegacyCsvImportTest, TheFactorysTwoWaysGiveTheGridAndTheNamesOfThisEdition) {
    QByteArray wide = "Ann,Lee,,y,Fallback Name";
    for (int n = 6; n <= 80; ++n) wide += ",c" + QByteArray::number(n);
    const QString csv = Write("wide.csv", wide + "\r\n");
    const QString tmpl = Write("parts.xml", "<VelmoraCSVImport><FullName>3</FullName><GivenName>1</GivenName>"
                                            "<MidName/><SurName>2</SurName><Title/><Notes/></VelmoraCSVImport>");
    for (const bool withTemplate : {false, true}) {
        SCOPED_TRACE(withTemplate);
        dm->ExecSql("delete from People");
        if (withTemplate) factory->ShowCsvImportWithTemplate("Import Google CSV", tmpl, false);
        else factory->ShowCsvImport(false);
        TFmCSV* window = factory->FindForm<TFmCSV>();
        ASSERT_NE(window, nullptr);
        if (!withTemplate) {
            ASSERT_TRUE(window->LoadTemplate(tmpl));
        }
        ASSERT_TRUE(window->LoadCsvFile(csv));
        EXPECT_EQ(window->FieldDef(), legacy::BuildFieldDef(72, withTemplate));
        EXPECT_EQ(window->Model()->columnCount(), 72);
        EXPECT_EQ(window->Model()->index(0, 71).data().toString(), "c72");
        WhenModalOf<TFmDefineCategories>([](TFmDefineCategories* d) { d->BnApply->click(); });
        window->ImportRows();
        const QString name = withTemplate ? QStringLiteral("Fallback Name") : QStringLiteral("Ann Lee");
        const legacy::TLegacyId id = dm->FindPersonIdByName(name);
        ASSERT_GT(id, 0) << name.toStdString();
        EXPECT_EQ(Person(id).mid(0, 3), (QStringList{"Ann", "", "Lee"}));
        delete window;
    }
}

// The export as UTF-8 with and without a byte order mark and in the
// Windows code page: the title line comes in as a contact (there is no
// header row), the line without any name is named in the problems, every
// value lands in the legacy tables whole, the new persons get the categories
// ticked (after the category editor when the import dialog asks for it), and
// the undo takes back exactly them, not a contact someone else added
// meanwhile nor one that was there.
TEST_F(LegacyCsvImportTest, AWebMailExportComesInWholeWithCategoriesAndItsUndoTakesBackOnlyIt) {
    const legacy::TLegacyId before = AddPerson("Kept Before");
    const QString tmpl = Write("webmail.xml", kWebMailTemplate);
    struct Variant {
        const char* name;
        QByteArray bytes;
        bool createCategories;
    };
    const Variant variants[] = {
        {"UTF-8", kWebMailExport, false},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + kWebMailExport, true},
        // A desktop mail program writes the same in the Windows code page.
        {"Windows-1252", TCodePageEncoder(1252).Encode(QString::fromUtf8(kWebMailExport)), false},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        const QString csv = Write("contacts.csv", variant.bytes);
        TFmCSV* window = OpenThroughImportDialog(variant.createCategories);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->BnUndo->isEnabled());
        prompter.Files.enqueue(tmpl);
        window->Button1->click();
        EXPECT_EQ(window->LbPath->text(), tmpl);
        prompter.Files.enqueue(csv);
        prompter.Messages.clear();
        window->BnLoad->click();
        ASSERT_EQ(window->Model()->rowCount(), 4);
        EXPECT_EQ(window->Model()->index(1, 0).data().toString(), QString::fromUtf8("Zoë Müller"));
        // The title line is told apart from the contacts, and the window says so.
        EXPECT_TRUE(window->FirstRowHoldsTitles());
        EXPECT_TRUE(prompter.Messages.value(0).startsWith(
            "The first row of the file holds column titles (Name, Given Name, Additional Name, Family Name): it is not "
            "imported"))
            << prompter.Messages.join('\n').toStdString();

        bool editorShown = false;
        if (variant.createCategories)
            WhenModalOf<TFmTree>([&](TFmTree* t) {
                editorShown = true;
                t->reject();
            });
        bool offered = false;
        WhenModalOf<TFmDefineCategories>([&](TFmDefineCategories* d) {
            offered = d->FindNodeById(friends) && d->FindNodeById(work);
            if (offered) d->TheTree->SetNodeChecked(d->FindNodeById(friends), true);
            d->BnApply->click();
        });
        prompter.Messages.clear();
        window->BnImport->click();
        EXPECT_TRUE(window->BnUndo->isEnabled());
        EXPECT_EQ(editorShown, variant.createCategories);
        EXPECT_TRUE(offered);
        ASSERT_GE(prompter.Messages.size(), 1);
        // The empty row as the window numbers it: by the line it begins on,
        // after two cells of two lines each.
        EXPECT_EQ(window->Model()->headerData(3, Qt::Vertical).toInt(), 6);
        EXPECT_EQ(prompter.Messages[0], "No name at line 6; ");

        const legacy::TLegacyId zoe = dm->FindPersonIdByName(QString::fromUtf8("Zoë Müller"));
        const legacy::TLegacyId john = dm->FindPersonIdByName("Smith, John");
        ASSERT_GT(zoe, 0);
        ASSERT_GT(john, 0);
        EXPECT_LE(dm->FindPersonIdByName("Name"), 0) << "the title line became a contact";
        EXPECT_EQ(Count("select count(*) from People"), 3);
        EXPECT_EQ(Person(zoe), (QStringList{QString::fromUtf8("Zoë"), "", QString::fromUtf8("Müller"), "Dr.", "Met at the fair, 2019", "0"}));
        EXPECT_EQ(HomeFields(zoe),
                  (QStringList{"Email=zoe@example.org", "Phone=+49 30 1234", QString::fromUtf8("Address=Hauptstraße 1\r\n10115 Berlin")}));
        EXPECT_EQ(Person(john), (QStringList{"John", "Q.", "Smith", "", "Line one\r\nline \"two\"", "0"}));
        EXPECT_EQ(HomeFields(john), QStringList{"Email=john@example.com"});
        for (const legacy::TLegacyId id : {zoe, john}) EXPECT_EQ(CategoriesOf(id), QList<qint64>{friends});
        EXPECT_TRUE(CategoriesOf(before).isEmpty());

        // Another user adds a contact before the undo: it stays.
        const legacy::TLegacyId meanwhile = AddPerson("Added Meanwhile");
        prompter.Messages.clear();
        prompter.Buttons.enqueue(mrYes);
        window->BnUndo->click();
        EXPECT_EQ(prompter.Messages.value(0), "This will remove contacts you just imported. Will you continue?");
        for (const legacy::TLegacyId id : {zoe, john}) {
            EXPECT_EQ(Count("select count(*) from People where Id=?", {id}), 0);
            EXPECT_EQ(Count("select count(*) from SectionFields where PeopleId=?", {id}), 0);
            EXPECT_EQ(Count("select count(*) from PeopleCategory where PeopleId=?", {id}), 0);
        }
        EXPECT_EQ(Count("select count(*) from People where Id in (?, ?)", {before, meanwhile}), 2);
        EXPECT_TRUE(window->BnUndo->isEnabled());
        dm->ExecSql("delete from People where Id=?", {meanwhile});
        delete window;
    }
}

// A list pasted together from a program writing Windows-1252 and one
// writing UTF-8 with its byte order mark, through the import dialog's CSV
// tab: every row arrives as it was written, and the summary says how many
// rows were read in the code page.
TEST_F(LegacyCsvImportTest, RowsOfMixedEncodingsArriveUngarbled) {
    const QByteArray pasted = "Fran\xE7ois M\xFCller,,,,,Caf\xE9\r\n\xEF\xBB\xBFZo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,,,,,"
                              "Krak\xC3\xB3w,zoe@example.org\r\n";
    const QString tmpl = Write("webmail.xml", kWebMailTemplate);
    TFmCSV* window = OpenThroughImportDialog(false);
    ASSERT_NE(window, nullptr);
    prompter.Files.enqueue(tmpl);
    window->Button1->click();
    prompter.Files.enqueue(Write("pasted.csv", pasted));
    window->BnLoad->click();
    ASSERT_EQ(window->Model()->rowCount(), 2);
    EXPECT_EQ(window->Model()->index(1, 0).data().toString(), QString::fromUtf8("Zoë Ångström"));
    WhenModalOf<TFmDefineCategories>([](TFmDefineCategories* d) { d->BnApply->click(); });
    prompter.Messages.clear();
    window->BnImport->click();
    EXPECT_EQ(prompter.Messages.value(0), "2 record(s) added; 1 row(s) of the file that are not UTF-8 were read in "
                                          "Windows-1252, the other rows as UTF-8.")
        << prompter.Messages.join('\n').toStdString();
    const legacy::TLegacyId francois = dm->FindPersonIdByName(QString::fromUtf8("François Müller"));
    const legacy::TLegacyId zoe = dm->FindPersonIdByName(QString::fromUtf8("Zoë Ångström"));
    ASSERT_GT(francois, 0);
    ASSERT_GT(zoe, 0);
    EXPECT_EQ(Person(francois).value(4), QString::fromUtf8("Café"));
    EXPECT_EQ(Person(zoe).value(4), QString::fromUtf8("Kraków"));
    EXPECT_EQ(HomeFields(zoe), QStringList{"Email=zoe@example.org"});
    delete window;
}

TEST_F(LegacyCsvImportTest, ABrokenFileChangesNothingAndAnUpdateOnlyImportIsNotUndone) {
    const legacy::TLegacyId kept = AddPerson("Kept Row");
    // The same-name question's quick views take their style sheet from the working folder.
    settings->SetWorkingDir(files.path());
    const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
    ASSERT_TRUE(QDir().mkpath(files.filePath("templates")));
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), files.filePath("templates/" + name)));
    TFmCSV* window = OpenThroughImportDialog(false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->LoadTemplate(Write("webmail.xml", kWebMailTemplate)));

    // A quoted field without its end: the problem is told with its line,
    // the grid stays empty and the import is refused before any write.
    prompter.Messages.clear();
    EXPECT_FALSE(window->LoadCsvFile(Write("broken.csv", "New Row,,,,,,new@x\r\n\"Unclosed,,,,,,\r\n")));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("line 2")) << prompter.Messages[0].toStdString();
    EXPECT_EQ(window->Model()->rowCount(), 0);
    window->BnImport->click();
    EXPECT_EQ(Count("select count(*) from People"), 1);
    EXPECT_EQ(Count("select count(*) from SectionFields"), 0);

    // The only row names a stored person, who is updated: the undo removes nothing.
    ASSERT_TRUE(window->LoadCsvFile(Write("update.csv", "Kept Row,,,,,,kept@example.org\r\n")));
    WhenModalOf<QDialog>([](QDialog* d) {
        if (auto* update = d->findChild<QPushButton*>("TntButton1")) update->click();
    });
    window->ImportRows();
    EXPECT_EQ(Field(kept, "Email"), "kept@example.org");
    EXPECT_TRUE(window->LastAddedIds().isEmpty());
    window->UndoLastImport();
    EXPECT_EQ(Count("select count(*) from People where Id=?", {kept}), 1);
    delete window;
}

// This edition's window compares the file's title row with the template's
// column titles too: a web mail export of the older layout against the
// template of the newer one is told, the fitting shipped template offered
// and, taken, imports the names and e-mail addresses where they belong.
TEST_F(LegacyCsvImportTest, AFileOfAnotherLayoutIsToldAndTheFittingTemplateTaken) {
    settings->SetWorkingDir(files.path());
    const QDir shipped(QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates"));
    ASSERT_TRUE(QDir().mkpath(files.filePath("templates")));
    for (const QString& name : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), files.filePath("templates/" + name)));
    TFmCSV* window = OpenThroughImportDialog(false);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->LoadTemplate(files.filePath("templates/ImportGoogleCSV.xml")));
    prompter.Messages.clear();
    prompter.Buttons.enqueue(mrYes);
    ASSERT_TRUE(window->LoadCsvFile(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/csv/programs/google-older.csv")));
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("the file's columns 1 \"Name\", 2 \"Given Name\"")) << prompter.Messages[0].toStdString();
    EXPECT_TRUE(prompter.Messages[0].endsWith("The template \"ImportGoogleCSVOld.xml\" fits the file. Load it and read the file again?"));
    EXPECT_EQ(window->LbPath->text(), files.filePath("templates/ImportGoogleCSVOld.xml"));
    EXPECT_EQ(window->FieldDef(), legacy::BuildFieldDef(72, false));
    WhenModalOf<TFmDefineCategories>([](TFmDefineCategories* d) { d->BnApply->click(); });
    window->ImportRows();
    const legacy::TLegacyId margit = dm->FindPersonIdByName(QString::fromUtf8("Margit Szabó"));
    ASSERT_GT(margit, 0);
    EXPECT_EQ(Person(margit).mid(0, 3), (QStringList{"Margit", "", QString::fromUtf8("Szabó")}));
    // Each address in the section of its type.
    const auto q = dm->OpenQuery("select SectionName, FieldValue from SectionFields where PeopleId=? and FieldName='Email' "
                                 "order by SectionName", {margit});
    QStringList emails;
    for (q->First(); !q->Eof(); q->Next()) emails << q->Fields(0).AsString() + '/' + q->Fields(1).AsString();
    EXPECT_EQ(emails, (QStringList{"Home/szabo.margit@example.hu", "Work/margit@duna.example"}));
    delete window;
}

} // namespace
