// The import dialog over the fixture book: which factory calls each tab makes
// (a recording factory stands in for the other windows), the XML tab's import
// with the same-name question answered each way, the question's own dialog,
// and the dialog reached from the main window's Import command.
#include "import/FormImportFacade.h"
#include "import/FormImportOptions.h"
#include "main/FormMain.h"
#include "ImportFormsFixture.h"
#include "ScriptedPrompter.h"
#include "WhenModal.h"

#include <QCheckBox>
#include <QTabBar>
#include <QFile>
#include <QPushButton>
#include <QQueue>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

class ImportDialogTest : public ListFormsTest<TRecordingImportFactory> {
protected:
    void SetUp() override {
        ListFormsTest::SetUp();
        RegisterImportForms(factory);
        settings->WorkingDir = dir.path() + '/';
        settings->FilesFolder = dir.path();
        dialog = factory.ShowImport();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        delete dialog;
        ListFormsTest::TearDown();
    }
    QString WriteXml(const QString& contacts) {
        const QString path = dir.filePath(QStringLiteral("contacts%1.xml").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                    "MinorVersion=\"5\"/><Contacts>" + contacts + "</Contacts></Velmora>")
                       .toUtf8());
        return path;
    }
    qint64 Count(const QString& name) {
        gdm->OpenRead("select count(*) from People where FullName=?", {name});
        return gdm->QryRead->Fields(0).AsLargeInt();
    }
    QString NotesOf(const QString& name) {
        gdm->OpenRead("select Notes from People where FullName=?", {name});
        return gdm->QryRead->RecordCount() ? gdm->QryRead->FieldByName("Notes").AsString() : QString();
    }
    void SelectTab(const char* tab) { dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(tab)); }

    QTemporaryDir dir;
    int files = 0;
    TScriptedPrompter prompter;
    QPointer<TFmImportFacade> dialog;
};

TEST_F(ImportDialogTest, TabsInOrderEveryOneEnabled) {
    QStringList captions, enabled;
    for (int i = 0; i < dialog->PageControl1->count(); ++i) {
        captions << dialog->PageControl1->tabText(i);
        if (dialog->PageControl1->isTabEnabled(i)) enabled << dialog->PageControl1->tabText(i);
    }
    EXPECT_EQ(captions, QStringList({"XML", "MS Outlook", "WAB", "vCard", "Mozilla", "Eudora", "CSV", "LDIF", "Vista"}));
    EXPECT_EQ(enabled, QStringList({"XML", "MS Outlook", "WAB", "vCard", "Mozilla", "Eudora", "CSV", "LDIF", "Vista"}));
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 0);
    // Every tab shows: the bar is as wide as its tabs, without scroll arrows.
    QCoreApplication::processEvents();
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
        {"TabOutlook", false, &TFmImportFacade::BnImportClick, {}},
    };
    dialog->SetOpenFileNames([](const QString&) { return QStringList(); });
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.tab) + (test.createCategories ? " with categories" : ""));
        factory.Calls.clear();
        SelectTab(test.tab);
        dialog->ChkCreateCategories->setChecked(test.createCategories);
        (dialog->*test.click)();
        EXPECT_EQ(factory.Calls, test.calls);
    }
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Messages.join('\n').toStdString();
}

TEST_F(ImportDialogTest, XmlImportThenCategoriesEditorsAndLists) {
    struct Case {
        const char* name;
        bool createCategories;
        QString contacts;
        QStringList calls;
    };
    const Case cases[] = {
        {"a person and a company",
         false,
         R"(<Contact Name="Ida Import" IsCompany="0"/><Contact Name="Import Works" IsCompany="1"/>)",
         {"ShowPerson -1", "DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials",
          "RefreshPeopleCategories", "ShowCompany -1", "DefineCategoriesOfContacts 1 1", "RefreshCompaniesList",
          "RefreshCompaniesInitials", "RefreshCompaniesCategories"}},
        {"with new categories first: companies before persons",
         true,
         R"(<Contact Name="Ida Second" IsCompany="0"/><Contact Name="Second Works" IsCompany="1"/>)",
         {"EditCompaniesCategories", "RefreshCompaniesCategories", "EditPeopleCategories", "RefreshPeopleCategories",
          "ShowPerson -1", "DefineCategoriesOfContacts 1 0", "RefreshPeopleList", "RefreshPeopleInitials",
          "RefreshPeopleCategories", "ShowCompany -1", "DefineCategoriesOfContacts 1 1", "RefreshCompaniesList",
          "RefreshCompaniesInitials", "RefreshCompaniesCategories"}},
        {"persons only: no company steps",
         true,
         R"(<Contact Name="Ida Third" IsCompany="0"/>)",
         {"EditPeopleCategories", "RefreshPeopleCategories", "ShowPerson -1", "DefineCategoriesOfContacts 1 0",
          "RefreshPeopleList", "RefreshPeopleInitials", "RefreshPeopleCategories"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        factory.Calls.clear();
        dialog->ChkCreateCategories->setChecked(test.createCategories);
        SelectTab("TabXml");
        prompter.Files.enqueue(WriteXml(test.contacts));
        dialog->BnImportClick();
        EXPECT_EQ(factory.Calls, test.calls);
    }
    EXPECT_EQ(Count("Ida Import"), 1);
    // Cancelling the file dialog imports nothing.
    factory.Calls.clear();
    dialog->BnImportClick();
    EXPECT_TRUE(factory.Calls.isEmpty());
}

TEST_F(ImportDialogTest, SameNameQuestionAnsweredEachWay) {
    gdm->Writes().InsertNamedContact("Nora Same", false);
    struct Case {
        const char* name;
        int answer;
        QVariant newName;   // for "Change name and add"
        QStringList namesAfter;   // "name=count"
        QString notes;            // of Nora Same afterwards
        bool stepsFollow;
    };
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
        gdm->ExecSql("delete from People where FullName=?", {QStringLiteral("Nora Renamed")});
        factory.Calls.clear();
        factory.Answers.clear();
        factory.Answers.enqueue(test.answer);
        prompter.Inputs.clear();
        prompter.Inputs.enqueue(test.newName);
        dialog->ImportXmlFile(WriteXml(R"(<Contact Name="Nora Same" IsCompany="0"><Notes>updated</Notes></Contact>)"));
        for (const QString& entry : test.namesAfter) {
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
    TFormFactory real;
    RegisterImportForms(real);
    struct Case {
        const char* button;
        int result;
    };
    const Case cases[] = {{"TntButton1", mrYes}, {"TntButton2", mrOk}, {"TntButton3", mrNo}, {"TntButton4", mrCancel},
                          {nullptr, mrCancel}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.button ? test.button : "closed");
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
        file.close();
        prompter.Messages.clear();
        factory.Calls.clear();
        dialog->SetOpenFileNames([path](const QString&) { return QStringList{path}; });
        prompter.Buttons << mrOk;
        SelectTab("TabOutlook");
        dialog->BnImportClick();
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].contains("is not an Outlook data file (.pst), or it is damaged"))
            << prompter.Messages[0].toStdString();
        EXPECT_TRUE(factory.Calls.isEmpty()) << factory.Calls.join(',').toStdString();
    }
}

TEST_F(ImportDialogTest, TheAddressBookTabSaysWhatCannotBeReadHere) {
    SelectTab("TabWab");
    prompter.Buttons << mrOk;
    dialog->BnImportClick();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].contains("does not exist on this system"));
    EXPECT_TRUE(prompter.Messages[0].contains(".wab files cannot be read here"));
    EXPECT_TRUE(factory.Calls.isEmpty());
}
