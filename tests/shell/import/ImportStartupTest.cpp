// The import windows as a user reaches them from the started program: the
// main window's Import command opens the import dialog, whose CSV tab opens
// the CSV import window.
#include "app/ComFormFactory.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "launch/Launcher.h"
#include "main/FormProgress.h"
#include "PstFixture.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <QLabel>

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

// A working folder made by an older version lacks the templates shipped
// since: the CSV window the dialog opens offers the shipped one beside the
// program that fits the file, and imports with it.
TEST_F(Startup, TheCsvWindowOffersAShippedTemplateTheWorkingFolderLacks) {
    QString loaded;
    QStringList messages;
    int margit = 0;
    QTimer closer;   // the categories of the imported contacts are asked for: closed as they come
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(20);
    whileRunning = [&] {
        ASSERT_TRUE(QFile::remove(book + QStringLiteral("/templates/ImportGoogleCSVOld.xml")));
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabCSV")));
        dialog->BnImport->click();
        auto* csv = qobject_cast<TFmCSV*>(shown->FormFactory()->FindForm(QStringLiteral("TFmCSV")));
        ASSERT_NE(csv, nullptr);
        prompter.Files.clear();
        prompter.Files << book + QStringLiteral("/templates/ImportGoogleCSV.xml")
                       << QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/csv/programs/google-older.csv");
        prompter.Messages.clear();
        prompter.Buttons << mrYes;   // load the template that fits
        csv->Button1->click();
        csv->BnLoad->click();
        loaded = csv->LbPath->text();
        csv->BnImport->click();
        margit = GDm->OpenRead(QStringLiteral("select Id from People where FullName = ?"), {QString::fromUtf8("Margit Szabó")});
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(loaded, QCoreApplication::applicationDirPath() + QStringLiteral("/Dataset/templates/ImportGoogleCSVOld.xml"))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.value(0).endsWith("The template \"ImportGoogleCSVOld.xml\" fits the file. Load it and read the file again?"))
        << messages.join(u'\n').toStdString();
    EXPECT_EQ(margit, 1);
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
        prompter.Buttons << mrYes;   // the import from Outlook may start
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabOutlook")));
        dialog->BnImport->click();
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabWab")));
        dialog->BnImport->click();
        after = GDm->OpenRead(QStringLiteral("select Id from People"), {});
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(messages.size(), 3) << messages.join("\n").toStdString();
    EXPECT_EQ(messages[0], "You are going to import contacts from MS Outlook. Please press Yes to continue.");
    EXPECT_TRUE(messages[1].contains("is not an Outlook data file (.pst), or it is damaged. Nothing was imported."))
        << messages[1].toStdString();
    EXPECT_TRUE(messages[2].contains(".wab files cannot be read here")) << messages[2].toStdString();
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
        prompter.Buttons << mrYes;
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
    // The two files were one import: one summary.
    EXPECT_EQ(messages.filter(QStringLiteral("record(s) added;")), QStringList{QStringLiteral("2 record(s) added;")});
}

namespace {

QByteArray Card(const QString& given, const QString& family) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1 %2\r\nN:%2;%1;;;\r\nEND:VCARD\r\n").arg(given, family).toUtf8();
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace

// Several vCard files chosen together are one import: one summary, one
// category question. Neither that import, an XML import nor the undo of a CSV
// import opens an editor that would take the keyboard.
TEST_F(Startup, SeveralFilesAreOneImportAndNoImportOpensAnEditor) {
    QStringList summaries, editorsAfter, categoryQuestions;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            categoryQuestions << modal->objectName();
            modal->close();
        }
    });
    closer.start(20);
    whileRunning = [&] {
        auto* factory = shown->FormFactory();
        const auto editorOpen = [&](const char* after) {
            if (factory->FindForm(QStringLiteral("TFmPeople"))) editorsAfter << QString::fromLatin1(after);
        };
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(factory->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        QStringList cards;
        for (const char* given : {"Ada", "Bea", "Cleo"})
            cards << WriteFile(root.path() + QStringLiteral("/%1.vcf").arg(given), Card(given, "Many"));
        dialog->SetOpenFileNames([&](const QString&) { return cards; });
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabVCard")));
        dialog->BnImport->click();
        summaries = prompter.Messages.filter(QStringLiteral("record(s)"));
        editorOpen("vCard");

        const QString xml = WriteFile(root.path() + QStringLiteral("/c.xml"),
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Velmora><Version_Info MajorVersion=\"1\" "
                                      "MinorVersion=\"5\"/><Contacts><Contact Name=\"Xena Xml\" IsCompany=\"0\"/>"
                                      "<Contact Name=\"Xml Works\" IsCompany=\"1\"/></Contacts></Velmora>");
        dialog->ImportXmlFile(xml);
        editorOpen("XML");

        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabCSV")));
        dialog->BnImport->click();
        auto* csv = qobject_cast<TFmCSV*>(factory->FindForm(QStringLiteral("TFmCSV")));
        ASSERT_NE(csv, nullptr);
        ASSERT_TRUE(csv->LoadTemplate(book + QStringLiteral("/templates/CSVImportSample.xml")));
        ASSERT_TRUE(csv->LoadCsvFile(WriteFile(root.path() + QStringLiteral("/rows.csv"), "Cora Csv,Cora,Csv\n")));
        csv->ImportRows();
        csv->UndoLastImport();
        editorOpen("CSV undo");
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(summaries, QStringList{QStringLiteral("3 record(s) added;")});
    EXPECT_TRUE(editorsAfter.isEmpty()) << editorsAfter.join(u',').toStdString();
    // The category questions of the vCard, XML (persons, companies) and CSV imports, once each.
    EXPECT_EQ(categoryQuestions.size(), 4) << categoryQuestions.join(u',').toStdString();
}

// A card of every kind the import used to lose part of, and a phone's file
// whose line ends were converted twice (CR CR LF) around a folded photo,
// chosen together in the import window's real file dialog: every value of
// both reaches the book, and the stored photo is the picture the card holds.
TEST_F(Startup, EveryValueOfTheCardsReachesTheBookThroughTheImportWindow) {
    const QByteArray card =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Chidi Okafor\r\nN:Okafor;Chidi;;;\r\n"
        "ORG:Lagos Example Bank;Treasury\r\nTITLE:Analyst\r\nORG:Example Chess Club\r\nTITLE:Treasurer\r\n"
        "ADR;TYPE=home:;;12 Marina Road;Lagos;;101001;Nigeria\r\nADR;TYPE=work:;;1 Broad Street;Lagos;;101002;Nigeria\r\n"
        "ADR;TYPE=other:;;PO Box 77;Ibadan;;200001;Nigeria\r\n"
        "item1.ADR:;;4 Beach Lane;Badagry;;103101;Nigeria\r\nitem1.X-ABLabel:Holiday home\r\n"
        // The names of related people in the spellings of 4.0, of a desktop address book and of mail programs.
        "RELATED;TYPE=spouse;VALUE=text:Amara Okafor\r\n"
        "item2.X-ABRELATEDNAMES:Ngozi Okafor\r\nitem2.X-ABLabel:_$!<Mother>!$_\r\n"
        "X-EVOLUTION-MANAGER:Tunde Bello\r\nX-MS-ASSISTANT:Kemi Ade\r\n"
        "IMPP:xmpp:chidi@jabber.example\r\nIMPP;X-SERVICE-TYPE=Skype:skype:chidi.okafor\r\n"
        "X-MS-IMADDRESS:chidi@im.example\r\nEND:VCARD\r\n";
    QStringList chosen, messages, found;
    QString helga, photo;
    QTimer answer;   // the file dialog is answered; the category question after the import is closed
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->setDirectory(root.path());
            // Typed into its name edit: selectFile leaves the edit as it is
            // once the edit has the keyboard.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("\"chidi.vcf\" \"helga.vcf\""));
            else
                files->selectFile(QStringLiteral("\"chidi.vcf\" \"helga.vcf\""));
            chosen = files->selectedFiles();
            static_cast<QDialog*>(files)->accept();   // as its Open button does
        } else if (modal) {
            modal->close();
        }
    });
    answer.start(20);
    whileRunning = [&] {
        WriteFile(root.path() + QStringLiteral("/chidi.vcf"), card);
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard/desktop-outlook-crcrlf-21.vcf"),
                    root.path() + QStringLiteral("/helga.vcf"));
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabVCard")));
        dialog->BnImport->click();
        messages = prompter.Messages;
        for (const char* name : {"Chidi Okafor", "Helga Brandt"}) {
            const qint64 id = GDm->Lookups().FindPersonIdByName(QString::fromLatin1(name));
            found << QStringLiteral("%1: id %2").arg(QLatin1String(name)).arg(id > 0 ? QStringLiteral("found") : QStringLiteral("missing"));
            for (const TSectionRecord& s : GDm->Lookups().LoadContactSections(TContactId(id)))
                for (const TFieldRecord& f : s.Fields) {
                    found << QStringLiteral("%1: %2/%3=%4").arg(QLatin1String(name), s.Name, f.Name, f.Value);
                    if (f.Name == QLatin1String("Photo")) photo = StationSettings->GetFilesFolder() + u'/' + f.Value;
                }
        }
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_EQ(chosen.size(), 2) << chosen.join(u',').toStdString();
    // What was not stored is named once: the label that repeats its
    // address, and the writers' bookkeeping.
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "2 record(s) added; 1 address label(s) (LABEL) that only repeat their card's address were left out. "
        "Left out as the writing programs' own bookkeeping: REV, X-MS-OL-DEFAULT-POSTAL-ADDRESS, X-MS-OL-DESIGN.")))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("vcf:")).isEmpty()) << messages.join(u'\n').toStdString();
    const QStringList expected = {
        "Chidi Okafor: id found", "Helga Brandt: id found", "Chidi Okafor: Home/Street=12 Marina Road", "Chidi Okafor: Home/City=Lagos", "Chidi Okafor: Home/Postcode=101001",
        "Chidi Okafor: Home/Country=Nigeria", "Chidi Okafor: Office/Street=1 Broad Street", "Chidi Okafor: Office/Postcode=101002",
        "Chidi Okafor: Other/Street=PO Box 77", "Chidi Okafor: Other/City=Ibadan", "Chidi Okafor: Other/Postcode=200001",
        "Chidi Okafor: Holiday home/Street=4 Beach Lane", "Chidi Okafor: Holiday home/City=Badagry",
        "Chidi Okafor: Holiday home/Postcode=103101", "Chidi Okafor: Holiday home/Country=Nigeria",
        "Chidi Okafor: Work/Company=Lagos Example Bank", "Chidi Okafor: Office/Department=Treasury",
        "Chidi Okafor: Work/Job title=Analyst", "Chidi Okafor: Work 2/Company=Example Chess Club",
        "Chidi Okafor: Work 2/Job title=Treasurer", "Chidi Okafor: Related people/Spouse=Amara Okafor",
        "Chidi Okafor: Related people/Mother=Ngozi Okafor", "Chidi Okafor: Related people/Manager=Tunde Bello",
        "Chidi Okafor: Related people/Assistant=Kemi Ade", "Chidi Okafor: Internet/Jabber=chidi@jabber.example",
        "Chidi Okafor: Internet/Skype=chidi.okafor", "Chidi Okafor: Internet/IM=chidi@im.example",
        "Helga Brandt: Work/Company=Nordwind Logistik GmbH", "Helga Brandt: Office/Street=Speicherstadt 4",
        "Helga Brandt: Internet/IM=helga.brandt@im.nordwind.example", QString::fromUtf8("Helga Brandt: Related people/Manager=Jens Krüger"),
        "Helga Brandt: Related people/Assistant=Pia Lorenz", "Helga Brandt: Personal/Gender=Female"};
    for (const QString& value : expected) EXPECT_TRUE(found.contains(value)) << value.toStdString() << "\n" << found.join(u'\n').toStdString();
    // The picture of the folded photo, whole.
    QFile stored(photo);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << photo.toStdString();
    QFile picture(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/roundtrip/face.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), picture.readAll());
}

// An import that lasts shows its progress, modal to the program; the main
// window repaints while it shows, since the import lets the events through;
// Cancel stops it after the contact being written, keeps what was written
// and says how much that is. The window is set to show at once (the second
// it waits for otherwise may be over before the import on a fast machine):
// the test repaints and cancels from inside the import's own turn of
// events, which the import waits for, whatever the machine's speed.
TEST_F(Startup, ASlowImportShowsProgressAndCancelKeepsWhatWasWritten) {
    const int total = 200;
    QByteArray cards;
    for (int i = 0; i < total; ++i) cards += Card(QStringLiteral("Slow%1").arg(i, 4, 10, QLatin1Char('0')), "Card");
    const QString file = WriteFile(root.path() + QStringLiteral("/slow.vcf"), cards);
    int paintsWhileShown = 0, written = -1;
    bool wasModal = false;
    QStringList messages;
    // The category question after the import: closed as it comes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<TFmProgress*>(modal)) modal->close();
    });
    closer.start(20);
    // When the progress window shows, the main window is asked to repaint;
    // its first paint after that presses Cancel.
    struct TWatch : QObject {
        QWidget* Main = nullptr;
        QPointer<TFmProgress> Progress;
        int Paints = 0;
        bool Modal = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Show && !Progress)
                if (auto* progress = qobject_cast<TFmProgress*>(watched); progress && progress->BnCancel->isVisible()) {
                    Progress = progress;
                    Modal = progress->isModal();
                    Main->update();
                }
            if (e->type() == QEvent::Paint && watched == Main && Progress && Progress->isVisible() &&
                Progress->BnCancel->isEnabled()) {
                ++Paints;
                Progress->BnCancel->click();
            }
            return false;
        }
    } watch;
    whileRunning = [&] {
        auto* factory = dynamic_cast<TFormFactory*>(shown->FormFactory());
        ASSERT_NE(factory, nullptr);
        factory->SetImportProgressDelay(0);
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>(QStringLiteral("ChkMultiCard"))->setChecked(true);
        dialog->SetOpenFileNames([&](const QString&) { return QStringList{file}; });
        dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QStringLiteral("TabVCard")));
        watch.Main = shown;
        qApp->installEventFilter(&watch);
        dialog->BnImport->click();
        qApp->removeEventFilter(&watch);
        paintsWhileShown = watch.Paints;
        wasModal = watch.Modal;
        written = GDm->OpenRead(QStringLiteral("select Id from People where FullName like 'Slow%'"), {});
        messages = prompter.Messages;
    };
    EXPECT_EQ(Run(BookArguments()), 0);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(paintsWhileShown, 1);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, total);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), QStringLiteral("%1 record(s) added; The import was cancelled after %1 of %2 contacts.")
                                    .arg(written)
                                    .arg(total));
}
