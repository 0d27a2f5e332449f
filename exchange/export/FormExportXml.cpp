/*
 * Builds two modal dialogs in code and turns what the user picked into plain values. TFmExportXml
 * maps its check boxes to a TXmlExportOptions record. TFmChooseMailing is filled by LoadItems and
 * run by Execute, which hands back a position in the list; MailingFromChoice then reads that
 * position against the same Items and SectionCount, so both must be unchanged between the calls.
 */
#include "export/FormExportXml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog is the parent and frees the box; the object name lets the box be found with
// findChild.
QCheckBox* AddCheck(QWidget* dialog, QVBoxLayout* layout, const char* name, const char* caption, bool checked) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

QPushButton* AddButton(QDialogButtonBox* buttons, const char* name, const char* caption,
                       QDialogButtonBox::ButtonRole role) {
    QPushButton* button = buttons->addButton(QString::fromLatin1(caption), role);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TFmExportXml::TFmExportXml(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmExportXml"));
    setWindowTitle(QStringLiteral("Export to XML"));
    auto* layout = new QVBoxLayout(this);
    ChkCategories = AddCheck(this, layout, "ChkCategories", "Categories of selected contacts", true);
    ChkLinked = AddCheck(this, layout, "ChkLinked", "Links to other contacts", true);
    ChkAction = AddCheck(this, layout, "ChkAction", "Action type of dynamic field", false);
    ChkMyself = AddCheck(this, layout, "ChkMyself", "Myself", false);
    ChkSettings = AddCheck(this, layout, "ChkSettings", "Settings", false);
    ChkPhoto = AddCheck(this, layout, "ChkPhoto", "Linked local photo", false);
    ChkMailMerge = AddCheck(this, layout, "ChkMailMerge", "Mail merge address", false);
    auto* buttons = new QDialogButtonBox(this);
    AddButton(buttons, "BnOK", "&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    AddButton(buttons, "TntButton2", "&Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads the boxes as they stand, whether the dialog was accepted or not, so the caller must check
// the result of exec first.
TXmlExportOptions TFmExportXml::Options() const {
    TXmlExportOptions options;
    options.Categories = ChkCategories->isChecked();
    options.Links = ChkLinked->isChecked();
    options.ActionType = ChkAction->isChecked();
    options.Myself = ChkMyself->isChecked();
    options.Settings = ChkSettings->isChecked();
    options.LinkedPhoto = ChkPhoto->isChecked();
    options.MailMerge = ChkMailMerge->isChecked();
    return options;
}

TFmChooseMailing::TFmChooseMailing(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmChooseMailing"));
    setWindowTitle(QStringLiteral("Choose mailing address"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select a section or a company that contains mailing address"), this));
    LstItems = new QComboBox(this);
    LstItems->setObjectName(QStringLiteral("LstItems"));
    LstItems->setEditable(false);
    layout->addWidget(LstItems);
    auto* buttons = new QDialogButtonBox(this);
    AddButton(buttons, "btnOK", "&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    AddButton(buttons, "btnCancel", "&Cancel", QDialogButtonBox::RejectRole);
    // An ActionRole button triggers neither accepted nor rejected of the button box, so its click
    // needs a connection of its own.
    QPushButton* none = AddButton(buttons, "BtnNoMailMerge", "&No Mail Merge", QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(none, &QPushButton::clicked, this, &TFmChooseMailing::BtnNoMailMergeClick);
    layout->addWidget(buttons);
}

// List positions equal positions in Items, which Execute relies on. Sections are shown whole; of a
// company only the text after the first "=" is shown, so "12=A=B" appears as "A=B".
void TFmChooseMailing::LoadItems(const QStringList& Items, const QString& CurrentSection, int SectionCount,
                                 qint64 MailingOrgId) {
    LstItems->clear();
    for (int i = 0; i < Items.size(); ++i)
        LstItems->addItem(i < SectionCount ? Items.at(i) : Items.at(i).section(QLatin1Char('='), 1));
    int selected = -1;
    if (MailingOrgId == 0) {
        selected = int(Items.indexOf(CurrentSection));
    } else {
        const QString id = QString::number(MailingOrgId);
        // Starts behind the sections, so a section name is not taken for a company, and stops at
        // the first match. With 2 sections and id 12, an entry "12=Acme" in third place gives 2.
        for (int i = SectionCount; i < Items.size() && selected < 0; ++i)
            if (Items.at(i).section(QLatin1Char('='), 0, 0) == id) selected = i;
    }
    // Set even when it is -1, because a combo box selects its first entry by itself once items are
    // added.
    LstItems->setCurrentIndex(selected);
}

// Clearing comes before accept, since the handler in Execute reads the index when accepted is
// emitted.
void TFmChooseMailing::BtnNoMailMergeClick() {
    LstItems->setCurrentIndex(-1);
    accept();
}

// The dialog must be created with new, and may not be used after this call.
bool TFmChooseMailing::Execute(int& ItemIndex) {
    // The dialog frees itself when it closes, before exec returns.
    int chosen = -1;
    // The index is copied into a local while the combo box still exists; after exec no member may
    // be touched. On Cancel, ItemIndex keeps the caller's value.
    connect(this, &QDialog::accepted, this, [this, &chosen] { chosen = LstItems->currentIndex(); });
    if (exec() != QDialog::Accepted) return false;
    ItemIndex = chosen;
    return true;
}

// With Items {"Home", "12=Acme"} and SectionCount 1, index 0 gives Mailing "Home", index 1 gives
// OrgId 12, and -1 leaves both cleared and still returns true.
bool MailingFromChoice(const QStringList& Items, int SectionCount, int ItemIndex, QString& Mailing, qint64& OrgId) {
    Mailing.clear();
    OrgId = 0;
    if (ItemIndex < 0 || ItemIndex >= Items.size()) return true;
    if (ItemIndex < SectionCount) {
        Mailing = Items.at(ItemIndex);
        return true;
    }
    bool ok = false;
    const qint64 id = Items.at(ItemIndex).section(QLatin1Char('='), 0, 0).toLongLong(&ok);
    // On an unreadable id both outputs stay cleared, so only the return value tells this from no
    // choice.
    if (ok) OrgId = id;
    return ok;
}
