// The import dialog over the fixture book: which factory calls each tab makes
// (a recording factory stands in for the other windows), the XML tab's import
// with the same-name question answered each way, the question's own dialog,
// and the dialog reached from the main window's Import command.
#include "import/FormImportFacade.h"
#include "import/FormImportOptions.h"
#include "main/FormMain.h"
#include "main/FormProgress.h"
#include "settings/Registry.h"
#include "ImportFormsFixture.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QQueue>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Drives the import dialog against a factory that records calls instead of opening windows. A test
// scripts the answers first, in prompter (Files, Inputs, Buttons) and in factory.Answers, then
// triggers the import and compares factory.Calls and prompter.Messages with exact lists. The
// queues are consumed in order, so a case that leaves an answer behind must clear it before the
// next one runs.
class ImportDialogTest : public ListFormsTest<TRecordingImportFactory> {
protected:
    // The folders are set before ShowImport, so that the dialog starts with the temporary folder
    // as its working directory. WorkingDir carries a trailing slash and FilesFolder does not. If
    // the ASSERT fails, googletest skips the test body but still runs TearDown, which then deletes
    // a null pointer harmlessly.
    void SetUp() override {
        ListFormsTest::SetUp();
        RegisterImportForms(factory);
        settings->WorkingDir = dir.path() + '/';
        settings->FilesFolder = dir.path();
        dialog = factory.ShowImport();
        ASSERT_NE(dialog, nullptr);
    }
    // The dialog goes first, while the factory, settings and database of the base fixture still
    // exist.
    void TearDown() override {
        delete dialog;
        ListFormsTest::TearDown();
    }
    // Wraps the given Contact elements in a complete document and returns its path. The counter
    // gives a new file for each call, contacts1.xml, then contacts2.xml. The QFile closes as the
    // function returns, so the text is on disk before the dialog opens it.
    QString WriteXml(const QString& contacts) {
        const QString path = dir.filePath(QStringLiteral("contacts%1.xml").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                    "MinorVersion=\"5\"/><Contacts>" + contacts + "</Contacts></Velmora>")
                       .toUtf8());
        return path;
    }
    // Counts by exact full name. The value is taken from QryRead straight away because the next
    // OpenRead puts its own result there.
    qint64 Count(const QString& name) {
        gdm->OpenRead("select count(*) from People where FullName=?", {name});
        return gdm->QryRead->Fields(0).AsLargeInt();
    }
    // Gives an empty string both for a missing person and for one without notes, so only a
    // comparison with real text proves that the person exists. The name should be unique, as the
    // query sets no order.
    QString NotesOf(const QString& name) {
        gdm->OpenRead("select Notes from People where FullName=?", {name});
        return gdm->QryRead->RecordCount() ? gdm->QryRead->FieldByName("Notes").AsString() : QString();
    }
    // Tabs are chosen by identifier, so the tests other than the one on tab order don't depend on
    // their positions.
    void SelectTab(const char* tab) { dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(tab)); }

    QTemporaryDir dir;
    // Shared by WriteXml and the .pst test, so that no two files in the folder get the same
    // number.
    int files = 0;
    TScriptedPrompter prompter;
    // A QPointer turns null if the dialog is destroyed before TearDown, which keeps the delete
    // there from running twice on one object.
    QPointer<TFmImportFacade> dialog;
};

TEST_F(ImportDialogTest, TabsInOrderEveryOneEnabled) {
    QStringList captions, enabled;
    // Enabled captions are gathered apart from all captions, so a disabled tab appears by name in
    // the failure as the one missing from the second list.
    for (int i = 0; i < dialog->PageControl1->count(); ++i) {
        captions << dialog->PageControl1->tabText(i);
        if (dialog->PageControl1->isTabEnabled(i)) enabled << dialog->PageControl1->tabText(i);
    }
    EXPECT_EQ(captions, QStringList({"XML", "MS Outlook", "WAB", "vCard", "Mozilla", "Eudora", "CSV", "LDIF", "Vista"}));
    EXPECT_EQ(enabled, QStringList({"XML", "MS Outlook", "WAB", "vCard", "Mozilla", "Eudora", "CSV", "LDIF", "Vista"}));
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 0);
    // Every tab shows: the bar is as wide as its tabs, without scroll arrows.
    QCoreApplication::processEvents();
    // Pending layout events have been handled by now; before that, the bar's width could still be
    // one from before the layout.
    const QTabBar* bar = dialog->PageControl1->tabBar();
    EXPECT_GE(bar->width(), bar->sizeHint().width());
    EXPECT_EQ(dialog->windowTitle(), "Import");
    EXPECT_EQ(dialog->WorkingDir(), dir.path() + '/');
    // The factory keeps one dialog.
    EXPECT_EQ(factory.ShowImport(), dialog.data());
    auto* vcardOption = dialog->findChild<QCheckBox*>("ChkMultiCard");
    ASSERT_NE(vcardOption, nullptr);
    EXPECT_FALSE(vcardOption->isChecked());
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("ChkOutlookGroups")->isChecked());
}

TEST_F(ImportDialogTest, EachTabCallsTheFactory) {
    // The button is held as a pointer to member function, which lets Import and Help cases share
    // one table. An empty calls list means that the click must reach no other window.
    struct Case {
        const char* tab;
        bool createCategories;
        void (TFmImportFacade::*click)();
        QStringList calls;
    };
    const Case cases[] = {
        {"TabCSV", false, &TFmImportFacade::BnImportClick, {"ShowCsvImport 0"}},
        {"TabCSV", true, &TFmImportFacade::BnImportClick, {"ShowCsvImport 1"}},
        {"TabXml", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_xml.htm"}},
        {"TabOutlook", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_ms_outlook.htm"}},
        {"TabWab", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_ms_outlook_express.htm"}},
        {"TabVCard", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_vcard.htm"}},
        {"TabMozilla", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_netscapemozillathu.htm"}},
        {"TabEudora", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_eudora.htm"}},
        {"TabCSV", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_csv.htm"}},
        {"TabLdif", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_ldif.htm"}},
        {"TabVista", false, &TFmImportFacade::BnHelpClick, {"ShowHelpPage import_from_windows_vista_contac.htm"}},
        // No file chosen: nothing is imported.
        {"TabVCard", false, &TFmImportFacade::BnImportClick, {}},
    };
    // An empty list is what a cancelled file dialog gives. The vCard case at the end of the table
    // depends on it.
    dialog->SetOpenFileNames([](const QString&) { return QStringList(); });
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.tab) + (test.createCategories ? " with categories" : ""));
        factory.Calls.clear();
        SelectTab(test.tab);
        // Set for each case because the box keeps its state between clicks. For the CSV tab it
        // ends up as the argument: unchecked gives "ShowCsvImport 0", checked gives "ShowCsvImport
        // 1".
        dialog->ChkCreateCategories->setChecked(test.createCategories);
        (dialog->*test.click)();
        EXPECT_EQ(factory.Calls, test.calls);
    }
    // Checked once after the loop, so it covers all the cases: neither opening help nor choosing
    // no file may bring up a message.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

TEST_F(ImportDialogTest, XmlImportThenCategoriesEditorsAndLists) {
    // In the calls, "DefineCategoriesOfContacts 1 0" means one added contact of kind 0, a person;
    // "1 1" means one added company. The whole sequence is compared, so a change in the order of
    // steps fails the test as much as a missing step does.
    struct Case {
        const char* name;
        bool createCategories;
        bool editorsOpen;   // an open editor is reset to a new contact; none is opened
        QString contacts;
        QStringList calls;
    };
    const Case cases[] = {
        {"a person and a company",
         false, false,
         R"(<Contact Name="Ida Import" IsCompany="0"/><Contact Name="Import Works" IsCompany="1"/>)",
         {"DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials",
          "RefreshPeopleCategories", "DefineCategoriesOfContacts 1 1", "RefreshCompaniesList",
          "RefreshCompaniesInitials", "RefreshCompaniesCategories"}},
        {"with new categories first: companies before persons; the open editors show a new contact",
         true, true,
         R"(<Contact Name="Ida Second" IsCompany="0"/><Contact Name="Second Works" IsCompany="1"/>)",
         {"EditCompaniesCategories", "RefreshCompaniesCategories", "EditPeopleCategories", "RefreshPeopleCategories",
          "ShowPerson -1", "DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials",
          "RefreshPeopleCategories", "ShowCompany -1", "DefineCategoriesOfContacts 1 1", "RefreshCompaniesList",
          "RefreshCompaniesInitials", "RefreshCompaniesCategories"}},
        {"persons only: no company steps",
         true, false,
         R"(<Contact Name="Ida Third" IsCompany="0"/>)",
         {"EditPeopleCategories", "RefreshPeopleCategories", "DefineCategoriesOfContacts 1 0",
          "RefreshPeopleList", "RefreshPeopleInitials", "RefreshPeopleCategories"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        factory.Calls.clear();
        // The person editor holds contact 5 and the company editor already holds -1, yet both must
        // be called with -1 afterwards. An empty optional stands for an editor that is not open,
        // and then no ShowPerson or ShowCompany call may appear.
        factory.OpenPersonEditor = test.editorsOpen ? std::optional<qint64>(5) : std::nullopt;
        factory.OpenCompanyEditor = test.editorsOpen ? std::optional<qint64>(-1) : std::nullopt;
        dialog->ChkCreateCategories->setChecked(test.createCategories);
        SelectTab("TabXml");
        // The queued path is what the dialog's file question returns. Each import uses up one
        // entry, so the queue is empty again after the loop and the click that follows it gets no
        // file.
        prompter.Files.enqueue(WriteXml(test.contacts));
        dialog->BnImportClick();
        EXPECT_EQ(factory.Calls, test.calls);
    }
    // The recorded calls show only the steps after the import; this shows that the contact was
    // written to the database.
    EXPECT_EQ(Count("Ida Import"), 1);
    // Cancelling the file dialog imports nothing.
    factory.Calls.clear();
    dialog->BnImportClick();
    EXPECT_TRUE(factory.Calls.isEmpty());
}

TEST_F(ImportDialogTest, SameNameQuestionAnsweredEachWay) {
    // The contact is put in the book directly, so that each import below meets an existing person
    // of the same name and has to ask.
    gdm->Writes().InsertNamedContact("Nora Same", false);
    struct Case {
        const char* name;
        int answer;
        QVariant newName;   // for "Change name and add"
        QStringList namesAfter;   // "name=count"
        QString notes;            // of Nora Same afterwards
        bool stepsFollow;
    };
    // The order matters. The first case changes the notes to "updated", and Nora Same is never
    // deleted, so the later cases expect the notes left by the first. An invalid QVariant as the
    // new name stands for an input box closed without a name.
    const Case cases[] = {
        {"update", mrYes, {}, {"Nora Same=1"}, "updated", false},
        {"change the name and add", mrOk, QStringLiteral("Nora Renamed"), {"Nora Same=1", "Nora Renamed=1"}, "updated",
         true},
        {"change the name, then no name: skipped", mrOk, QVariant(), {"Nora Same=1"}, "updated", false},
        {"skip", mrNo, {}, {"Nora Same=1"}, "updated", false},
        {"stop", mrCancel, {}, {"Nora Same=1"}, "updated", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes what the renaming case added, so that each case starts with Nora Same as the
        // only one of the two names.
        gdm->ExecSql("delete from People where FullName=?", {QStringLiteral("Nora Renamed")});
        factory.Calls.clear();
        factory.Answers.clear();
        factory.Answers.enqueue(test.answer);
        // A new name is queued for every case, though only the mrOk ones ask for it. Clearing
        // first keeps an unused name from answering a later case.
        prompter.Inputs.clear();
        prompter.Inputs.enqueue(test.newName);
        dialog->ImportXmlFile(WriteXml(R"(<Contact Name="Nora Same" IsCompany="0"><Notes>updated</Notes></Contact>)"));
        for (const QString& entry : test.namesAfter) {
            // "Nora Renamed=1" splits into the name to count and the number of persons expected
            // under it.
            const QStringList parts = entry.split('=');
            EXPECT_EQ(Count(parts[0]), parts[1].toInt()) << entry.toStdString();
        }
        EXPECT_EQ(NotesOf("Nora Same"), test.notes);
        // Only added contacts get categories and reloads; an update adds none.
        EXPECT_EQ(factory.Calls.contains("RefreshPeopleList"), test.stepsFollow) << factory.Calls.join(',').toStdString();
    }
    // An empty name does nothing.
    factory.Calls.clear();
    dialog->ImportXmlFile(QString());
    EXPECT_TRUE(factory.Calls.isEmpty());
}

TEST_F(ImportDialogTest, TheSameNameDialogAnswersItsButtons) {
    // The recording factory would answer the question from its queue, so a plain factory is used
    // here to open the real dialog.
    TFormFactory real;
    RegisterImportForms(real);
    struct Case {
        const char* button;
        int result;
    };
    // These are the results the import acts on: mrYes updates, mrOk adds under a new name, mrNo
    // skips and mrCancel stops. The case without a button closes the dialog by reject, which must
    // count as stopping.
    const Case cases[] = {{"TntButton1", mrYes}, {"TntButton2", mrOk}, {"TntButton3", mrNo}, {"TntButton4", mrCancel},
                          {nullptr, mrCancel}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.button ? test.button : "closed");
        // Set up before ShowImportOptions, because that call returns only once the dialog is
        // closed; the lambda does its checks and closes the dialog from within the modal loop.
        WhenModal([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Options of Importing");
            // As large as its text and buttons, and above the two contacts'
            // quick views, which stay on top.
            EXPECT_LT(d->height(), 200);
            EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            if (test.button) d->findChild<QPushButton*>(test.button)->click();
            else d->reject();
        });
        EXPECT_EQ(real.ShowImportOptions(), test.result);
    }
}

TEST_F(ImportDialogTest, TheCsvTemplateButtonsRunTheCommandsTheyAreGiven) {
    auto* add = dialog->findChild<QPushButton*>("Button2");
    auto* edit = dialog->findChild<QPushButton*>("Button3");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(edit, nullptr);
    // Without commands the button has nothing to run, so it stays disabled until
    // SetCsvTemplateCommands is called.
    EXPECT_FALSE(add->isEnabled());
    QStringList ran;
    dialog->SetCsvTemplateCommands([&] { ran << "add"; }, [&] { ran << "edit"; });
    EXPECT_TRUE(add->isEnabled());
    add->click();
    edit->click();
    EXPECT_EQ(ran, QStringList({"add", "edit"}));
}

} // namespace

TEST_F(ImportDialogTest, AFileThatIsNoOutlookDataFileImportsNothing) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Three ways to fail: no header at all, a file of 64 bytes that begins as a data file does but
    // has only zeros after its first four bytes, and no bytes. All must end in the same report.
    const Case cases[] = {
        {"a text file", "Ann Lee,ann@example.com\n"},
        {"a data file cut after its header", QByteArray("!BDN") + QByteArray(60, '\0')},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("contacts%1.pst").arg(++files));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed explicitly because the import below reads the file while this QFile is still in
        // scope; until then the bytes could sit in its buffer.
        file.close();
        prompter.Messages.clear();
        factory.Calls.clear();
        // The path is captured by value, since the dialog keeps this function after the loop
        // variable it came from is gone.
        dialog->SetOpenFileNames([path](const QString&) { return QStringList{path}; });
        prompter.Buttons << mrYes << mrOk;   // the import may start; the report
        SelectTab("TabOutlook");
        dialog->BnImportClick();
        // The first message is the question before the start and the second the report. ASSERT
        // stops here if there are fewer, so that index 1 is valid below.
        ASSERT_EQ(prompter.Messages.size(), 2);
        EXPECT_TRUE(prompter.Messages[1].contains("is not an Outlook data file (.pst), or it is damaged"))
            << prompter.Messages[1].toStdString();
        EXPECT_TRUE(factory.Calls.isEmpty()) << factory.Calls.join(',').toStdString();
    }
}

TEST_F(ImportDialogTest, TheAddressBookTabSaysWhatCannotBeReadHere) {
    SelectTab("TabWab");
    // One answer is enough: the tab shows a single message and starts no import.
    prompter.Buttons << mrOk;
    dialog->BnImportClick();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("does not exist on this system"));
    EXPECT_TRUE(prompter.Messages[0].contains(".wab files cannot be read here"));
    EXPECT_TRUE(factory.Calls.isEmpty());
}

// ---- One import for everything chosen in one go; its progress; the sources' own questions

namespace {

const QString kShippedTemplates = QStringLiteral(VELMORA_SOURCE_DIR "/resources/dataset/templates");
// Ends in a slash, unlike kShippedTemplates, so file names are appended to it directly.
const QString kContactFiles = QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/import/contact/");

QString VCard(const QString& name) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name.section(' ', 1) + ';' + name.section(' ', 0, 0) +
           ";;;\r\nEMAIL:" + name.section(' ', 0, 0).toLower() + "@example.org\r\nEND:VCARD\r\n";
}

// The import dialog with the shipped templates in its working directory.
class ImportSourcesTest : public ImportDialogTest {
protected:
    // The templates are copied rather than used in place, so that a test can overwrite or remove
    // one without touching the shipped files. The base SetUp comes first because it makes this
    // folder the dialog's working directory.
    void SetUp() override {
        ImportDialogTest::SetUp();
        QDir().mkpath(dir.filePath("templates"));
        for (const QString& name : QDir(kShippedTemplates).entryList(QDir::Files))
            QFile::copy(kShippedTemplates + '/' + name, dir.filePath("templates/" + name));
    }
    // Creates the folders on the way, so "eudora/Nickname/Work.txt" needs no preparation. An
    // existing file is truncated, which lets a test replace a template or a book by writing it
    // again.
    QString Write(const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A Windows contact file of a person of that name (none of the book's).
    QString VistaContact(const QString& name) {
        QFile source(kContactFiles + "ann-lee.contact");
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        // Every "Ann Lee" in the sample is replaced, so the name is the same wherever the file
        // repeats it, and it causes no same-name question.
        return Write("contacts/" + name + ".contact", source.readAll().replace("Ann Lee", name.toUtf8()));
    }
    // "Category: contact" for every person filed into a category, in order.
    QStringList Filed() {
        QStringList filed;
        // The inner joins leave out categories without persons. Sorting by category, then name,
        // gives a fixed order, so the result can be compared as a whole list.
        auto rows = gdm->OpenQuery("select c.Name, p.FullName from PeopleCategory pc join Categories c on "
                                   "c.Id = pc.CategoryId join People p on p.Id = pc.ContactId order by 1, 2");
        for (rows->First(); !rows->Eof(); rows->Next()) filed << rows->Fields(0).AsString() + ": " + rows->Fields(1).AsString();
        return filed;
    }
};

TEST_F(ImportSourcesTest, TheFilesChosenTogetherAreOneImportWithOneSummaryAndOneCategoryQuestion) {
    QStringList cards;
    for (const QString name : {"Una One", "Tom Two", "Tia Three", "Fay Four", "Fin Five"})
        cards << Write("cards/" + name + ".vcf", VCard(name).toUtf8());
    struct Case {
        const char* tab;
        QStringList files;
        QString summary;
        QStringList calls;
    };
    // The summary counts both kinds of contact, the category step only persons: the second case
    // adds two records but calls DefineCategoriesOfContacts with 1. VistaContact writes its file
    // while this table is being built.
    const Case cases[] = {
        {"TabVCard", cards, "5 record(s) added;",
         {"DefineCategoriesOfContacts 5 0", "RefreshPeopleList", "RefreshPeopleInitials"}},
        // A person and a company: the Windows contacts' steps are for persons only.
        {"TabVista", {VistaContact("Vita Vista"), kContactFiles + "acme-only-company.contact"},
         "2 record(s) added;", {"DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        prompter.Messages.clear();
        factory.Calls.clear();
        SelectTab(c.tab);
        // The vCard tab takes its files from this function, the Windows contacts tab from the
        // lines in its box. Both are filled in each case, so one loop body serves both tabs.
        dialog->SetOpenFileNames([&](const QString&) { return c.files; });
        dialog->VistaFilesDropped(c.files);
        dialog->BnImportClick();
        // An exact list: five files chosen together must give one message, not five.
        EXPECT_EQ(prompter.Messages, QStringList{c.summary});
        EXPECT_EQ(factory.Calls, c.calls);
    }
    // The last card and the company are looked up because they come at the end of their lists;
    // finding them shows that the import went through all the chosen files.
    EXPECT_EQ(Count("Fin Five"), 1);
    EXPECT_EQ(Count("Acme Supplies"), 1);
}

// The progress window of a long import: Cancel stops after the contact being
// written, what was written stays, and the summary says how much that is.
TEST_F(ImportSourcesTest, ALongImportShowsItsProgressAndCancelKeepsWhatWasWritten) {
    QByteArray cards;
    // The number is padded to two digits, giving "Card01 Many" to "Card40 Many". The shared prefix
    // is what the count after the import searches for.
    for (int i = 1; i <= 40; ++i) cards += VCard(QStringLiteral("Card%1 Many").arg(i, 2, 10, QLatin1Char('0'))).toUtf8();
    const QString file = Write("many.vcf", cards);
    // With no delay the window appears at once; otherwise forty contacts could be done before
    // there was anything to cancel.
    factory.SetImportProgressDelay(0);
    QString caption;
    bool modal = false;
    QTimer cancel;
    // BnImportClick returns only when the import is over, so Cancel has to be pressed from inside
    // it. The timer fires whenever the import lets events through, and tries again until the
    // progress window and its button are visible.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<TFmProgress*>(w);
            if (!progress || !progress->isVisible() || !progress->BnCancel->isVisible()) continue;
            caption = progress->findChild<QLabel*>("Label1")->text();
            modal = progress->isModal();
            // The caption and the modal state are read before the click, as the window goes away
            // once the import has stopped.
            progress->BnCancel->click();
            cancel.stop();
        }
    });
    cancel.start(0);
    SelectTab("TabVCard");
    // The box is off by default, and all forty cards are in one file.
    dialog->findChild<QCheckBox*>("ChkMultiCard")->setChecked(true);
    dialog->SetOpenFileNames([&](const QString&) { return QStringList{file}; });
    dialog->BnImportClick();
    EXPECT_TRUE(caption.startsWith("Importing contacts: ")) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(" of 40")) << caption.toStdString();
    EXPECT_TRUE(modal);
    gdm->OpenRead("select count(*) from People where FullName like 'Card%'");
    const int written = gdm->QryRead->Fields(0).AsInteger();
    // How many contacts are written before the click depends on timing, so only the bounds are
    // fixed: at least one was kept, and fewer than forty shows that Cancel took effect.
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 40);
    ASSERT_EQ(prompter.Messages.size(), 1);
    // arg replaces both %1 markers with the same number. With 3 written the text reads "3
    // record(s) added; The import was cancelled after 3 of 40 contacts."
    EXPECT_EQ(prompter.Messages[0], QStringLiteral("%1 record(s) added; The import was cancelled after %1 of 40 contacts.")
                                        .arg(written));
    // The contacts written get their categories as after any import.
    EXPECT_EQ(factory.Calls.value(0), QStringLiteral("DefineCategoriesOfContacts %1 0").arg(written));
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TFmProgress*>(w) && w->isVisible());
}

TEST(ImportProgressWindow, ShowsOnlyOnceTheImportLastsAndClosingItCancels) {
    {
        // The arguments are the total, the parent and the delay in milliseconds. A minute is far
        // longer than this loop takes, so no window may be made, not even when the total is
        // reached.
        TImportProgressWindow quick(10, nullptr, 60000);
        for (int done = 1; done <= 10; ++done) EXPECT_TRUE(quick.Advance(done));
        EXPECT_EQ(quick.Window(), nullptr);
    }
    TImportProgressWindow slow(10, nullptr, 0);
    EXPECT_TRUE(slow.Advance(3));
    ASSERT_NE(slow.Window(), nullptr);
    EXPECT_TRUE(slow.Window()->isVisible());
    // The bar shows a percentage: 3 of 10 gives 30.
    EXPECT_EQ(slow.Window()->findChild<QProgressBar*>("ProgressBar1")->value(), 30);
    EXPECT_EQ(slow.Window()->findChild<QLabel*>("Label1")->text(), "Importing contacts: 3 of 10");
    slow.Window()->close();
    EXPECT_TRUE(slow.Window()->isVisible());   // it stays until the import has stopped
    // False tells the importing loop to stop. Closing the window only notes the wish to cancel;
    // this next call reports it and removes the window.
    EXPECT_FALSE(slow.Advance(4));
    EXPECT_EQ(slow.Window(), nullptr);         // and goes once it has, before the summary
    // The last contact written closes it too, whatever its caption said last.
    TImportProgressWindow last(3, nullptr, 0);
    EXPECT_TRUE(last.Advance(1));
    ASSERT_NE(last.Window(), nullptr);
    // Reaching the total removes the window, yet the result stays true because nobody cancelled.
    EXPECT_TRUE(last.Advance(3));
    EXPECT_EQ(last.Window(), nullptr);
}

TEST_F(ImportSourcesTest, EudoraAsksForItsFolderAndBooksAndFilesEachBookIntoItsCategory) {
    const QString folder = dir.filePath("eudora");
    Write("eudora/nndbase.txt", "alias ann ann@example.org\r\nnote ann <first:Ann><last:Lee>\r\n");
    Write("eudora/Nickname/Friends.txt", "alias bob bob@example.org\r\nalias carl carl@example.org\r\n");
    Write("eudora/Nickname/Work.txt", "alias dora dora@example.org\r\n");
    // carl is in the book already, so his alias in Friends raises the same-name question, while
    // ann, bob and dora are new.
    gdm->Writes().InsertNamedContact("carl", false);
    const QString info =
        "Velmora will locate the address books under the Eudora program folder by default.\n"
        "If you have the address books stored in other location, please specify.";
    struct Case {
        const char* name;
        bool bookCategories;
        bool defaultBook;        // nndbase.txt in the folder
        QList<int> answers;      // the default book, then Friends, then Work
        QStringList messages;
        QStringList filed;
        QStringList calls;
    };
    // In the first case ann and bob are added and carl is updated, hence "2 record(s) added;1
    // record(s) updated; "; dora stays out because Work is declined. The books serve as categories
    // there, so the usual category question must not come. In the second case only dora is
    // imported and it does come. In the third nothing is imported, so there is no summary either.
    const Case cases[] = {
        {"each book a category; carl updated joins his book's too", true, true, {mrYes, mrYes, mrNo},
         {info, "Do you want to import Eudora default book?", "Ready to import this book: Friends",
          "Ready to import this book: Work", "2 record(s) added;1 record(s) updated; "},
         {"Eudora: ann", "Friends: bob", "Friends: carl"},
         {"RefreshPeopleCategories", "RefreshPeopleList", "RefreshPeopleInitials"}},
        {"without the box: the usual category question", false, true, {mrNo, mrNo, mrYes},
         {info, "Do you want to import Eudora default book?", "Ready to import this book: Friends",
          "Ready to import this book: Work", "1 record(s) added;"},
         {}, {"DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials"}},
        {"no default book: said, and the other books are asked for", true, false, {mrYes, mrNo, mrNo},
         {info, "Do you want to import Eudora default book?", "The default book does not exist",
          "Ready to import this book: Friends", "Ready to import this book: Work"},
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without categories. The links go before the categories and persons they
        // refer to. carl is kept on purpose, since he has to be found again as an existing
        // contact.
        gdm->ExecSql("delete from PeopleCategory");
        gdm->ExecSql("delete from Categories");
        gdm->ExecSql("delete from People where FullName in ('ann', 'bob', 'dora')");
        if (c.defaultBook) Write("eudora/nndbase.txt", "alias ann ann@example.org\r\nnote ann <first:Ann><last:Lee>\r\n");
        else QFile::remove(folder + "/nndbase.txt");
        prompter.Messages.clear();
        factory.Calls.clear();
        factory.Answers.clear();
        factory.Answers << mrYes;   // carl: update
        SelectTab("TabEudora");
        dialog->findChild<QCheckBox*>("ChkEudoraGroups")->setChecked(c.bookCategories);
        prompter.Files.clear();
        prompter.Files << folder;
        prompter.Buttons.clear();
        prompter.Buttons << mrOk << c.answers[0];   // the notice, the default book
        // The missing default book brings one more message, which needs its own answer between the
        // others. The third case thus queues mrOk, mrYes, mrOk, mrNo, mrNo; without the extra mrOk
        // the later answers would shift by one question.
        if (!c.defaultBook && c.answers[0] == mrYes) prompter.Buttons << mrOk;   // the warning
        prompter.Buttons << c.answers[1] << c.answers[2];
        dialog->BnImportClick();
        EXPECT_EQ(prompter.Messages, c.messages);
        EXPECT_EQ(Filed(), c.filed);
        EXPECT_EQ(factory.Calls, c.calls);
    }
    // No folder chosen: nothing more is asked.
    prompter.Messages.clear();
    prompter.Files.clear();
    dialog->BnImportClick();
    EXPECT_EQ(prompter.Messages, QStringList{info});
}

TEST_F(ImportSourcesTest, TheEudoraFolderStartsAtTheEudoraProgram) {
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // With the configuration home pointed at an empty temporary folder, the Eudora key doesn't
    // exist yet and the first result is an empty string.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(TFmImportFacade::GetEudoraFolder(), "");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Qualcomm\\Eudora\\LaunchManager", true));
    registry.WriteString("DLLPath", "/opt/eudora/EuShlExt.dll");
    EXPECT_EQ(TFmImportFacade::GetEudoraFolder(), "/opt/eudora/");
    // A Windows path must be cut at its last backslash on this system too. In both forms the file
    // name is dropped and the final separator kept.
    registry.WriteString("DLLPath", "C:\\Program Files\\Qualcomm\\Eudora\\EuShlExt.dll");
    EXPECT_EQ(TFmImportFacade::GetEudoraFolder(), "C:\\Program Files\\Qualcomm\\Eudora\\");
    qputenv("XDG_CONFIG_HOME", before);
}

TEST_F(ImportSourcesTest, OutlookAsksBeforeItStarts) {
    SelectTab("TabOutlook");
    int asked = 0;
    // Counts how often the file dialog would open, then returns no files, so that the import ends
    // there even after Yes.
    dialog->SetOpenFileNames([&](const QString&) { return ++asked, QStringList(); });
    // No comes first because asked is never reset: it must still be 0 after No and become 1 after
    // Yes.
    for (const int answer : {mrNo, mrYes}) {
        prompter.Messages.clear();
        prompter.Buttons.clear();
        prompter.Buttons << answer;
        dialog->BnImportClick();
        EXPECT_EQ(prompter.Messages,
                  QStringList{"You are going to import contacts from MS Outlook. Please press Yes to continue."});
        EXPECT_EQ(asked, answer == mrYes ? 1 : 0);
    }
}

TEST_F(ImportSourcesTest, ATemplateThatCannotBeReadIsSaidWithItsSourceAndNothingIsImported) {
    const QString card = Write("t.vcf", VCard("Tess Template").toUtf8());
    Write("eudora/nndbase.txt", "alias tess tess@example.org\r\n");
    struct Case {
        const char* tab;
        const char* file;
        const char* prefix;
        QList<int> buttons;   // the questions before the template is read
    };
    // The buttons take each source as far as its template: Eudora shows its notice and asks for
    // the default book, Outlook asks whether to start, and vCard asks nothing.
    const Case cases[] = {
        {"TabVCard", "ImportVCard.xml", "Error when loading XML template of importing vCard: ", {}},
        {"TabEudora", "ImportEudora.xml", "Error when loading XML template of importing Eudora: ", {mrOk, mrYes}},
        {"TabOutlook", "ImportOutlook.xml", "Error when loading XML template of importing Outlook: ", {mrYes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // The elements are never closed, so the XML parser must reject the file.
        Write(QStringLiteral("templates/") + c.file, "<VelmoraStandardImport><Sections>");   // cut short
        SelectTab(c.tab);
        dialog->SetOpenFileNames([&](const QString&) { return QStringList{card}; });
        prompter.Messages.clear();
        prompter.Files.clear();
        prompter.Files << dir.filePath("eudora");
        prompter.Buttons.clear();
        for (int answer : c.buttons) prompter.Buttons << answer;
        factory.Calls.clear();
        dialog->BnImportClick();
        // The earlier questions are recorded as messages too, so the error is looked for in the
        // last one.
        ASSERT_FALSE(prompter.Messages.isEmpty());
        EXPECT_TRUE(prompter.Messages.last().startsWith(c.prefix)) << prompter.Messages.last().toStdString();
        EXPECT_TRUE(factory.Calls.isEmpty());
        QFile::remove(dir.filePath(QStringLiteral("templates/") + c.file));
    }
    EXPECT_EQ(Count("Tess Template"), 0);
    EXPECT_EQ(Count("tess"), 0);
}

TEST_F(ImportSourcesTest, TheWindowsContactsBoxTakesDroppedFiles) {
    QPlainTextEdit* box = dialog->EdVista;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), kVistaDropLine);
    EXPECT_TRUE(box->acceptDrops());
    SelectTab("TabVista");
    // Before anything was dropped, the instruction line is tried as a file.
    dialog->BnImportClick();
    // The message must begin with the instruction line itself and a colon, in the place where a
    // file's path would stand.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].startsWith(QString(kVistaDropLine) + ':')) << prompter.Messages[0].toStdString();

    // Files dropped from a file manager replace the lines, every time.
    const QString vita = VistaContact("Vita Dropped");
    // The first drop includes a broken file and the second doesn't. If the second were appended
    // instead of replacing the lines, the import below would meet the broken file and its messages
    // would differ.
    for (const QStringList& files : {QStringList{kContactFiles + "broken.contact", vita}, QStringList{vita}}) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        // The events go to the viewport, because a scroll area such as QPlainTextEdit receives its
        // drags there. The enter event comes before the drop, as in a real drag.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &drop);
        EXPECT_EQ(box->toPlainText(), files.join('\n'));
        // The events only point to the mime data and don't own it, so it is deleted here, after
        // the last use.
        delete data;
    }
    prompter.Messages.clear();
    dialog->BnImportClick();
    EXPECT_EQ(prompter.Messages, QStringList{"1 record(s) added;"});
    EXPECT_EQ(Count("Vita Dropped"), 1);
    // An emptied box imports nothing and says nothing.
    box->clear();
    prompter.Messages.clear();
    factory.Calls.clear();
    dialog->BnImportClick();
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_TRUE(factory.Calls.isEmpty());
}

TEST_F(ImportDialogTest, EnterInTheSameNameDialogSkipsTheContact) {
    TFormFactory real;
    RegisterImportForms(real);
    // The key goes to the dialog, not to the button, so it is the default button that must react.
    // Skipping leaves the existing contact as it is, so a hasty Enter changes nothing.
    WhenModal([](QDialog* d) {
        auto* skip = d->findChild<QPushButton*>("TntButton3");
        EXPECT_TRUE(skip->isDefault());
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_EQ(real.ShowImportOptions(), mrNo);
}

}  // namespace
