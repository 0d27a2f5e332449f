// The import windows as a user reaches them from the started program: the
// main window's Import command opens the import dialog, whose CSV tab opens
// the CSV import window.
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "launch/Launcher.h"
#include "PstFixture.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>

TEST_F(Startup, TheImportCommandOpensTheImportDialogAndItsCsvWindow) {
    bool enabled = false, csvOpened = false, templateButtons = false;
    QString workingDir;
    whileRunning = [&] {
        QAction* import = shown->findChild<QAction*>(QStringLiteral("A_Import"));
        ASSERT_NE(import, nullptr);
        enabled = import->isEnabled();
        import->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        workingDir = dialog->WorkingDir();
        templateButtons = dialog->findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled();
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabCSV")));
        dialog->BnImport->click();
        csvOpened = shown->FormFactory()->FindForm(QStringLiteral("TFmCSV")) != nullptr;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(templateButtons);
    EXPECT_TRUE(csvOpened);
    EXPECT_EQ(QDir(workingDir).canonicalPath(), QDir(book).canonicalPath());
}

// The file sources reached through the dialog's tabs, each file answered in
// its open dialog, each contact found in the book afterwards.
TEST_F(Startup, TheFileTabsOfTheImportDialogImportTheirFiles) {
    struct Case {
        const char* tab;
        const char* file;
        QByteArray content;
        const char* name;
    };
    const Case cases[] = {
        {"TabVCard", "card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Vera Card\r\nN:Card;Vera;;;\r\nEND:VCARD\r\n", "Vera Card"},
        {"TabMozilla", "book.ldif",
         "dn: cn=Lena Dif,mail=lena@example.org\ncn: Lena Dif\ngivenName: Lena\nsn: Dif\nmail: lena@example.org\n\n",
         "Lena Dif"},
    };
    QStringList found, messages;
    // The steps after an import (the categories of the imported contacts)
    // open their dialogs: each is closed as it comes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(20);
    whileRunning = [&] {
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        for (const Case& c : cases) {
            const QString path = root.path() + QLatin1Char('/') + QLatin1String(c.file);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
            dialog->SetOpenFileNames([path](const QString&) { return QStringList{path}; });
            prompter.Files.clear();
            prompter.Files << path;
            dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QLatin1String(c.tab)));
            dialog->BnImport->click();
            if (GDm->OpenRead(QStringLiteral("select Id from People where FullName = ?"), {QString::fromLatin1(c.name)}) == 1)
                found << QString::fromLatin1(c.name);
        }
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(found, QStringList({"Vera Card", "Lena Dif"})) << messages.join("\n").toStdString();
}

TEST_F(Startup, TheOutlookTabRefusesADamagedFileAndTheAddressBookTabSaysWhy) {
    int before = -1, after = -1;
    QStringList messages;
    whileRunning = [&] {
        before = GDm->OpenRead(QStringLiteral("select Id from People"), {});
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        const QString path = root.path() + QStringLiteral("/contacts.pst");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!BDN this is no data file, only its first bytes");
        file.close();
        dialog->SetOpenFileNames([path](const QString&) { return QStringList{path}; });
        prompter.Files.clear();
        prompter.Files << path;
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabOutlook")));
        dialog->BnImport->click();
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabWab")));
        dialog->BnImport->click();
        after = GDm->OpenRead(QStringLiteral("select Id from People"), {});
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].contains("is not an Outlook data file (.pst), or it is damaged. Nothing was imported."))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains(".wab files cannot be read here")) << messages[1].toStdString();
}

// Outlook data files are read by a reader program of their own: a file on
// which libpst falls over ends that reader only. The damaged file is named in
// the message after the import, and the files chosen with it are imported.
TEST_F(Startup, ADamagedOutlookFileThatBringsTheReaderDownIsReportedAndTheOtherFilesGoOn) {
    const QString damaged = root.path() + QStringLiteral("/damaged.pst");
    const QString whole = root.path() + QStringLiteral("/contacts.pst");
    ASSERT_TRUE(WritePstFile(damaged, {{"Dora Damaged", "Dora", "Damaged", "dora@example.org"}}, TPstForm::Damaged));
    ASSERT_TRUE(WritePstFile(whole, {{"Ann Pst", "Ann", "Pst", "ann@example.org"}, {"Bob Pst", "Bob", "Pst", ""}}));
    QStringList names, messages;
    bool running = false;
    // The categories of the imported contacts are asked for: closed as they come.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() != QLatin1String(kProgressWindowName)) modal->close();
    });
    closer.start(20);
    whileRunning = [&] {
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        dialog->SetOpenFileNames([&](const QString&) { return QStringList{damaged, whole}; });
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabOutlook")));
        dialog->BnImport->click();
        auto people = GDm->OpenQuery(QStringLiteral("select FullName from People order by FullName"));
        for (people->First(); !people->Eof(); people->Next()) names << people->Fields(0).AsString();
        running = GDm->Connected() && shown->isVisible();
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(running);
    EXPECT_TRUE(names.contains(QStringLiteral("Ann Pst"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Bob Pst"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Dora Damaged")));
    const QString report = messages.filter(QStringLiteral("This Outlook data file is damaged")).value(0);
    EXPECT_TRUE(report.contains(QStringLiteral("damaged.pst"))) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("contacts.pst"))) << report.toStdString();
}
