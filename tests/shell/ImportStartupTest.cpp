// The import windows as a user reaches them from the started program: the
// main window's Import command opens the import dialog, whose CSV tab opens
// the CSV import window.
#include "FormCSV.h"
#include "FormImportFacade.h"
#include "StartupFixture.h"

#include <QAction>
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
