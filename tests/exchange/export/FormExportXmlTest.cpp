// The XML export options dialog and the mailing address choice.

#include "export/FormExportXml.h"
#include "WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ExportXmlDialog, StartsWithCategoriesAndLinksAndCopiesTheBoxesInOrder) {
    TFmExportXml dialog;
    const TXmlExportOptions start = dialog.Options();
    EXPECT_TRUE(start.Categories);
    EXPECT_TRUE(start.Links);
    // One check for the five boxes that start cleared.
    EXPECT_FALSE(start.ActionType || start.Myself || start.Settings || start.LinkedPhoto || start.MailMerge);
    dialog.ChkCategories->setChecked(false);
    dialog.ChkPhoto->setChecked(true);
    dialog.ChkMailMerge->setChecked(true);
    const TXmlExportOptions o = dialog.Options();
    // All seven options are compared, so a box wired to the wrong option shows as well: one was
    // cleared, two were set, and Links keeps its starting value.
    EXPECT_EQ(QList<bool>({o.Categories, o.Links, o.ActionType, o.Myself, o.Settings, o.LinkedPhoto, o.MailMerge}),
              QList<bool>({false, true, false, false, false, true, true}));
}

// The list holds section names first and then companies as "id=name"; the count passed to
// LoadItems, here 2, marks where the companies begin.
TEST(ChooseMailingDialog, ListsSectionsThenCompaniesAndPreselectsTheChoice) {
    const QStringList items{"Home", "Work", "5=Acme Ltd", "6=Beta = Sons"};
    struct Case {
        QString section;
        qint64 org;
        int selected;
    };
    // A company id other than 0 decides alone: 6 selects position 3, and 9 selects nothing
    // although the section Home is in the list.
    const Case cases[] = {{"Work", 0, 1}, {"Gone", 0, -1}, {"", 6, 3}, {"Home", 9, -1}};
    for (const Case& c : cases) {
        TFmChooseMailing dialog;
        dialog.LoadItems(items, c.section, 2, c.org);
        EXPECT_EQ(dialog.LstItems->currentIndex(), c.selected) << c.section.toStdString() << c.org;
        // Only the first equals sign parts the id from the name, so a name may hold one itself.
        EXPECT_EQ(dialog.LstItems->itemText(3), "Beta = Sons");
        EXPECT_EQ(dialog.LstItems->count(), 4);
    }
}

TEST(ChooseMailingDialog, TheChosenPositionMapsToASectionOrACompany) {
    const QStringList items{"Home", "Work", "5=Acme Ltd", "x=Broken"};
    struct Case {
        int index;
        bool valid;
        QString mailing;
        qint64 org;
    };
    // Position 2 is the first company and gives its id 5. Positions outside the list, -1 and 9,
    // are valid and mean no mailing address; only an entry whose id is no number is refused.
    const Case cases[] = {{0, true, "Home", 0}, {1, true, "Work", 0}, {2, true, "", 5}, {-1, true, "", 0},
                          {3, false, "", 0}, {9, true, "", 0}};
    for (const Case& c : cases) {
        // Both start with values no case expects, which shows that they are overwritten even when
        // the choice is refused.
        QString mailing = "old";
        qint64 org = 77;
        EXPECT_EQ(MailingFromChoice(items, 2, c.index, mailing, org), c.valid) << c.index;
        EXPECT_EQ(mailing, c.mailing) << c.index;
        EXPECT_EQ(org, c.org) << c.index;
    }
}

TEST(ChooseMailingDialog, OkCancelAndNoMailMerge) {
    struct Case {
        const char* button;
        bool ok;
        int index;
    };
    // Going on without mail merge counts as accepted, with -1 as the position; Cancel leaves the
    // caller's 99 untouched.
    const Case cases[] = {{"btnOK", true, 1}, {"btnCancel", false, 99}, {"BtnNoMailMerge", true, -1}};
    for (const Case& c : cases) {
        // Made with new because the dialog frees itself after closing; on the stack it would be
        // deleted twice.
        auto* dialog = new TFmChooseMailing;
        QPointer<TFmChooseMailing> alive = dialog;
        dialog->LoadItems({"Home", "Work"}, "Work", 2, 0);
        // Arranged before Execute, which does not return until a button has closed the dialog.
        WhenModal([&](QDialog* d) { d->findChild<QPushButton*>(c.button)->click(); });
        int index = 99;
        EXPECT_EQ(dialog->Execute(index), c.ok) << c.button;
        EXPECT_EQ(index, c.index) << c.button;
        // The deletion is a posted event and no event loop runs here to deliver it, so it is sent
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << c.button;   // freed when closed
    }
}

} // namespace
