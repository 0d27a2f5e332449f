// Every kind of import reached through the main window's Import command
// keeps the record of how far it came while it runs (.velmora-import.ini in
// the working directory), naming what it reads and counting its contacts,
// so that a start after it was cut off can tell of it; the record goes when
// the import ends in the program. Each file holds a name twice: the
// same-name question comes while the import runs, and the record is read
// then.
#include "app/ComFormFactory.h"
#include "import/FormCSV.h"
#include "import/FormImportFacade.h"
#include "import/FormImportOptions.h"
#include "launch/Launcher.h"
#include "main/FormProgress.h"
#include "xml/ImportRecord.h"
#include "PstFixture.h"
#include "StartupFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString Written(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray Card(const QByteArray& given, const QByteArray& family) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + given + ' ' + family + "\r\nN:" + family + ';' + given +
           ";;;\r\nEND:VCARD\r\n";
}

QByteArray LdifEntry(const QByteArray& given, const QByteArray& family) {
    const QByteArray name = given + ' ' + family;
    return "dn: cn=" + name + "\ncn: " + name + "\ngivenName: " + given + "\nsn: " + family + "\n\n";
}

} // namespace

TEST_F(Startup, EveryImportKindKeepsTheRecordOfHowFarItCameWhileItRuns) {
    const QString files = root.path() + QStringLiteral("/sources");
    QByteArray contact;
    {
        QFile source(QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/import/contact/ann-lee.contact"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        contact = source.readAll();
    }
    QByteArray csv =
        "Name,Given Name,Additional Name,Family Name,E-mail 1 - Type,E-mail 1 - Value\r\n";
    for (const char* name : {"Rec Csv", "Two Csv", "Rec Csv"})
        csv += QByteArray(name) + ',' + QByteArray(name).split(' ')[0] + ",," + QByteArray(name).split(' ')[1] +
               ",* Home,x@example.org\r\n";
    const QString pst = files + QStringLiteral("/contacts.pst");
    QDir().mkpath(files);
    ASSERT_TRUE(WritePstFile(pst, {{"Rec Pst", "Rec", "Pst", ""}, {"Two Pst", "Two", "Pst", ""}, {"Rec Pst", "Rec", "Pst", ""}}));
    struct Case {
        const char* tab;
        QStringList sources;   // the first is named in the record
        int more;              // the files read with it
        QList<int> answers;    // the questions before the import
    };
    const Case cases[] = {
        {"TabVCard", {Written(files + "/cards.vcf", Card("Rec", "Card") + Card("Two", "Card") + Card("Rec", "Card"))}, 0, {}},
        {"TabMozilla", {Written(files + "/book.ldif", LdifEntry("Rec", "Moz") + LdifEntry("Two", "Moz") + LdifEntry("Rec", "Moz"))},
         0, {}},
        {"TabLdif", {Written(files + "/mapped.ldif", LdifEntry("Rec", "Ldif") + LdifEntry("Two", "Ldif") + LdifEntry("Rec", "Ldif"))},
         0, {}},
        {"TabEudora",
         // A contact of Eudora's is named by its alias.
         {Written(files + "/eudora/nndbase.txt",
                  "alias receud r1@example.org\r\nalias twoeud t2@example.org\r\nalias receud r3@example.org\r\n")},
         0, {mrOk, mrYes}},
        {"TabVista",
         {Written(files + "/a.contact", QByteArray(contact).replace("Ann Lee", "Rec Vista")),
          Written(files + "/b.contact", QByteArray(contact).replace("Ann Lee", "Two Vista")),
          Written(files + "/c.contact", QByteArray(contact).replace("Ann Lee", "Rec Vista"))},
         2, {}},
        {"TabOutlook", {pst}, 0, {mrYes}},
        {"TabCSV", {Written(files + "/contacts.csv", csv)}, 0, {}},
    };
    // The record as the same-name question finds it; the question answered
    // Skip, the other windows of the import's end closed as they come.
    QString seen;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The progress windows (of the import, of the Outlook reader) stay.
        if (!modal || qobject_cast<TFmProgress*>(modal) || modal->objectName() == QLatin1String(kProgressWindowName) ||
            modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        if (QPushButton* skip = modal->findChild<QPushButton*>(QStringLiteral("TntButton3"))) {
            QFile record(book + u'/' + kImportRecordFile);
            seen = record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QStringLiteral("(none)");
            skip->click();
        } else {
            modal->close();
        }
    });
    hand.start(20);
    QStringList recorded, left;
    whileRunning = [&] {
        shown->findChild<QAction*>(QStringLiteral("A_Import"))->trigger();
        auto* dialog = qobject_cast<TFmImportFacade*>(shown->FormFactory()->FindForm(QStringLiteral("TFmImportFacade")));
        ASSERT_NE(dialog, nullptr);
        for (const Case& c : cases) {
            seen.clear();
            prompter.Buttons.clear();
            for (const int answer : c.answers) prompter.Buttons << answer;
            dialog->PageControl1->setCurrentIndex(dialog->SourceIndex(QLatin1String(c.tab)));
            const QStringList chosen = c.sources;
            dialog->SetOpenFileNames([chosen](const QString&) { return chosen; });
            if (auto* multi = dialog->findChild<QCheckBox*>(QStringLiteral("ChkMultiCard"))) multi->setChecked(true);
            if (QLatin1String(c.tab) == QLatin1String("TabVista")) dialog->EdVista->setPlainText(c.sources.join(u'\n'));
            // The file dialogs of the one-file tabs and Eudora's folder dialog.
            prompter.Files.clear();
            prompter.Files << (QLatin1String(c.tab) == QLatin1String("TabEudora") ? files + QStringLiteral("/eudora")
                                                                                  : c.sources.first());
            if (auto* mapping = dialog->findChild<QLabel*>(QStringLiteral("LbLdifXml")))
                mapping->setText(book + QStringLiteral("/templates/ImportNetscapeMozillaThunderbird.xml"));
            dialog->BnImport->click();
            if (QLatin1String(c.tab) == QLatin1String("TabCSV")) {
                auto* window = qobject_cast<TFmCSV*>(shown->FormFactory()->FindForm(QStringLiteral("TFmCSV")));
                ASSERT_NE(window, nullptr);
                prompter.Files.clear();
                prompter.Files << book + QStringLiteral("/templates/ImportGoogleCSVOld.xml") << c.sources.first();
                window->Button1->click();
                window->BnLoad->click();
                window->BnImport->click();
                window->close();
            }
            recorded << QString::fromLatin1(c.tab) + u'\n' + seen;
            if (QFile::exists(book + u'/' + kImportRecordFile)) left << QString::fromLatin1(c.tab);
        }
    };
    EXPECT_EQ(Run(BookArguments()), 0) << prompter.Messages.join(u'\n').toStdString();
    ASSERT_EQ(recorded.size(), std::size(cases)) << prompter.Messages.join(u'\n').toStdString();
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.tab);
        const QString& record = recorded[i];
        EXPECT_TRUE(record.contains(QStringLiteral("\nFile=") + c.sources.first() + u'\n'))
            << record.toStdString() << "\n" << prompter.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(record.contains(QStringLiteral("\nTotal=3\n"))) << record.toStdString();
        EXPECT_TRUE(record.contains(QStringLiteral("\nBook=") + book + QStringLiteral("/data/default.fdb\n")))
            << record.toStdString();
        EXPECT_EQ(record.contains(QStringLiteral("\nMore=2\n")), c.more == 2) << record.toStdString();
    }
    EXPECT_TRUE(left.isEmpty()) << "the record stayed after: " << left.join(u' ').toStdString();
}
