// The predefined sections and fields windows over a book of the legacy
// layout: the same windows, on ValidateRules (r is the auto-complete flag,
// Regx is kept, no multi-line flag) and PredefinedSections.

#include "../legacy/LegacyTestBook.h"
#include "FakeEditorForms.h"
#include "FormPredefined.h"
#include "FrameSection.h"
#include "ScriptedPrompter.h"
#include "settings/GlobalVar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

// The factory's dialog: a real field dialog over the book, answered by Act
// once it is shown.
class TDialogForms : public TFakeEditorForms {
public:
    IDataModule* Data = nullptr;
    std::function<void(TFmPredefinedField&)> Act;
    bool EditPredefinedField(QString& FieldName, QString& FieldType, QString& FieldAction, bool& AutoComplete,
                             bool& MultiLine) override {
        TFmPredefinedField dialog;
        dialog.SetDataModule(Data);
        QTimer::singleShot(0, &dialog, [&] { Act(dialog); });
        return dialog.Execute(FieldName, FieldType, FieldAction, AutoComplete, MultiLine);
    }
};

class LegacyPredefinedTest : public LegacyBookWithSettingsTest {
protected:
    void SetUp() override {
        LegacyBookWithSettingsTest::SetUp();
        forms.Data = dm.get();
    }
    // "name|type|action|regx|r" of every ValidateRules row, by name, one a line.
    std::string Rules() {
        QStringList rows;
        const auto q = dm->OpenQuery("select FieldName, FieldType, FieldAction, Regx, r from ValidateRules order by 1, 2");
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringList{q->Fields(0).AsString(), q->Fields(1).AsString(), q->Fields(2).AsString(),
                                q->Fields(3).AsString(), q->Fields(4).AsString()}
                        .join(u'|');
        return rows.join(u'\n').toStdString();
    }
    QStringList Section(const QString& name) {
        QStringList rows;
        const auto q = dm->OpenQuery(
            "select FieldName, OrderNo from PredefinedSections where SectionName = ? order by OrderNo", {name});
        for (q->First(); !q->Eof(); q->Next()) rows << q->Fields(0).AsString() + u'@' + q->Fields(1).AsString();
        return rows;
    }

    TDialogForms forms;
    TScriptedPrompter prompter;
};

TEST_F(LegacyPredefinedTest, FieldDialogOffersAutoCompleteButNoMultiLineFlag) {
    TFmPredefinedField dialog;
    dialog.SetDataModule(dm.get());
    EXPECT_FALSE(dialog.chkMultiLine->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.ChkAutoComplete->isVisibleTo(&dialog));
}

TEST_F(LegacyPredefinedTest, FieldsAreAddedEditedAndDeletedInValidateRules) {
    // A field of the older program with a pattern and an action the dialog does not offer.
    dm->ExecSql("insert into ValidateRules (FieldName, FieldType, FieldAction, Regx, r) values (?, 'num', 'idlink', "
                "'^[0-9]+$', 0)",
                {QString::fromUtf8("Kundennr. «Ä»")});
    TFmPredefinedFields window;
    window.SetDataModule(dm.get());
    window.SetFormFactory(&forms);
    window.show();
    ASSERT_GE(window.RowOf(QString::fromUtf8("Kundennr. «Ä»")), 0);

    // Add: r from the auto-complete flag, an empty Regx; the row is marked.
    forms.Act = [](TFmPredefinedField& d) {
        d.EdName->setText(QStringLiteral("O'Brien's phone"));
        d.EdType->setCurrentText(QStringLiteral("phone"));
        d.EdAction->setCurrentText(QStringLiteral("phone"));
        d.ChkAutoComplete->setChecked(true);
        d.BnOK->click();
    };
    window.AddClick();
    const int row = window.RowOf(QStringLiteral("O'Brien's phone"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(window.Model->item(row, 0)->background().color(), QColor(0xC0, 0xDC, 0xC0));

    // Edit the old field: no action chosen for idlink, so an empty one is
    // stored; its pattern stays.
    window.GridList->setCurrentIndex(window.Model->index(window.RowOf(QString::fromUtf8("Kundennr. «Ä»")), 0));
    forms.Act = [](TFmPredefinedField& d) {
        EXPECT_EQ(d.EdAction->currentIndex(), -1);
        EXPECT_FALSE(d.ChkAutoComplete->isChecked());
        d.EdName->setText(QString::fromUtf8("Kundennummer «Ä»"));
        d.BnOK->click();
    };
    window.EditClick();
    EXPECT_EQ(Rules(), "Kundennummer «Ä»|num||^[0-9]+$|0\nO'Brien's phone|phone|phone||1");
    EXPECT_EQ(prompter.Messages, QStringList());

    // Cancel changes nothing; Delete asks first.
    forms.Act = [](TFmPredefinedField& d) {
        d.EdName->setText(QStringLiteral("Changed"));
        d.BnCancel->click();
    };
    window.EditClick();
    prompter.Buttons << mrYes;
    window.GridList->setCurrentIndex(window.Model->index(window.RowOf(QStringLiteral("O'Brien's phone")), 0));
    window.DeleteClick();
    EXPECT_EQ(prompter.Messages, QStringList{"Do you want to delete this predefined field?"});
    EXPECT_EQ(Rules(), "Kundennummer «Ä»|num||^[0-9]+$|0");

    // Closing hands the fields to the editor's lookups.
    window.close();
    EXPECT_TRUE(dm->PredefinedData().PredefinedFieldNames().contains(QString::fromUtf8("Kundennummer «Ä»")));
    QString type, action;
    bool multiLine = true;
    dm->PredefinedData().LookupPredefinedField(QString::fromUtf8("kundennummer «ä»"), type, action, multiLine);
    EXPECT_EQ(type.toStdString(), "num");
    EXPECT_FALSE(multiLine);
}

TEST_F(LegacyPredefinedTest, SectionsAreStoredInCreationOrderRenamedAndDeleted) {
    TFmPredefined window;
    window.SetDataModule(dm.get());
    window.show();
    TFrmSection* frame = window.Frame;
    frame->SetSectionName(QString::fromUtf8("Reise «Ü»"));
    for (const char* label : {"Hotel", "", "Flight's no."}) frame->AddField(QString::fromUtf8(label), {}, 0);
    window.AddCurrentClick();
    // The empty row is skipped but keeps its place.
    EXPECT_EQ(Section(QString::fromUtf8("Reise «Ü»")), (QStringList{"Hotel@0", "Flight's no.@2"}));
    EXPECT_NE(window.LkSections->findText(QString::fromUtf8("Reise «Ü»")), -1);
    EXPECT_EQ(prompter.Messages, QStringList{"Predefined section is saved."});

    // Save Current under a new name replaces the old section; Add Current keeps it.
    window.LoadSection(QString::fromUtf8("Reise «Ü»"));
    frame->SetSectionName(QStringLiteral("Trip"));
    window.SaveCurrentClick();
    EXPECT_TRUE(Section(QString::fromUtf8("Reise «Ü»")).isEmpty());
    EXPECT_EQ(Section("Trip"), (QStringList{"Hotel@0", "Flight's no.@1"}));
    frame->SetSectionName(QStringLiteral("Travel"));
    window.AddCurrentClick();
    EXPECT_EQ(Section("Trip").size(), 2);
    EXPECT_EQ(Section("Travel").size(), 2);

    // The editor's Section menu sees the stored sections.
    EXPECT_EQ(dm->PredefinedData().PredefinedSectionFieldNames("Trip"), (QStringList{"Hotel", "Flight's no."}));

    prompter.Buttons << mrYes;
    window.LoadSection("Trip");
    window.DeleteSectionClick();
    EXPECT_TRUE(Section("Trip").isEmpty());
    EXPECT_EQ(window.LkSections->findText("Trip"), -1);
}

} // namespace
