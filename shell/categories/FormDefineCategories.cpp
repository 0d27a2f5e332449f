/*
 * Shows the category tree with check boxes and turns the ticks into stored links or into lists for
 * the caller. Each of the three entry points loads the tree through LoadCheckable, ticks the
 * starting state, shows the dialog modally and reads the ticks only after Apply. Failed saves are
 * caught and reported here, so callers get no exception from them. The box for keeping existing
 * categories is shown just for the case of several contacts.
 */
#include "categories/FormDefineCategories.h"

#include "categories/CheckTreeView.h"
#include "base/Messages.h"
#include "data/IntfCategoryTree.h"
#include "db/IdList.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

TFmDefineCategories::TFmDefineCategories(QWidget* parent) : TFmTreeBase(parent) {
    setWindowTitle(QStringLiteral("Define Categories"));
    TheTree->SetReadOnly(true);
    TheTree->SetLineColor(QApplication::palette().color(QPalette::Button));

    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    ChkKeepExisting = new QCheckBox(QStringLiteral("Keep existing categories of contacts"), bottom);
    ChkKeepExisting->setObjectName(QStringLiteral("ChkKeepExisting"));
    ChkKeepExisting->setChecked(true);
    ChkKeepExisting->setVisible(false);
    BnApply = new QPushButton(QStringLiteral("Apply"), bottom);
    BnApply->setObjectName(QStringLiteral("BnApply"));
    BnApply->setDefault(true);
    BnCancel = new QPushButton(QStringLiteral("Cancel"), bottom);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    connect(BnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(ChkKeepExisting);
    row->addStretch();
    row->addWidget(BnApply);
    row->addWidget(BnCancel);
    // The cast is unchecked: the base class must have given the dialog a QVBoxLayout by now.
    static_cast<QVBoxLayout*>(layout())->addWidget(bottom);
}

void TFmDefineCategories::LoadCheckable() {
    TheTree->SetCheckboxes(true);
    // The base version is named explicitly, since a plain Run() would reach the override below,
    // which calls this method again without end.
    TFmTreeBase::Run();
}

void TFmDefineCategories::TickCategory(qint64 Id) {
    // Ids that have no node in this tree are passed over, and nothing is ever unticked here.
    if (QTreeWidgetItem* node = FindNodeById(Id)) TheTree->SetNodeChecked(node, true);
}

void TFmDefineCategories::Run() {
    LoadCheckable();
    if (!Categories) return;
    for (qint64 id : Categories->ContactCategoryIds(ContactId)) TickCategory(id);
}

void TFmDefineCategories::DefineContactCategories(qint64 ContactId_, QString& IdsText) {
    IdsText.clear();
    // Run reads the member to find which categories to tick, so it must be set first.
    ContactId = ContactId_;
    Run();
    if (ShowModal() != QDialog::Accepted) return;
    // A stored contact is saved at once and IdsText stays empty, as it does on Cancel. With
    // ContactId -1 and categories 12 and 15 ticked, the caller gets "12,15".
    if (ContactId >= 0) {
        SaveContactCategories(ContactId);
        return;
    }
    QStringList ids;
    for (qint64 id : CheckedCategoryIds()) ids << QString::number(id);
    IdsText = ids.join(u',');
}

bool TFmDefineCategories::SaveContactCategories(qint64 Contact) {
    try {
        Categories->SaveContactCategories(Contact, CheckedCategoryIds());
        return true;
    } catch (const Exception& e) {
        ReportFailure(e, QStringLiteral(" while saving the categories of the contact."));
        return false;
    }
}

bool TFmDefineCategories::AddCheckedCategories(qint64 Contact) {
    bool all = true;
    for (qint64 category : CheckedCategoryIds()) {
        try {
            // Each link has a transaction of its own, so a failure undoes that link alone; the
            // links before it stay and the ones after it are still tried.
            Categories->RunInTransaction([&] { Categories->AddContactToCategoryIfMissing(Contact, category); });
        } catch (const Exception& e) {
            ReportFailure(e, QStringLiteral(" while adding categories to the contact."));
            all = false;
        }
    }
    return all;
}

void TFmDefineCategories::MarkCommonCategories(const QStringList& Ids) {
    const QList<TIdAndCount> counts = Categories->CountCategoriesOfContacts(Ids);
    // A contact named twice is counted once.
    const TIdList parsed = ParseIdList(Ids);
    const qsizetype contacts = QSet<qint64>(parsed.begin(), parsed.end()).size();
    for (const TIdAndCount& count : counts) {
        QTreeWidgetItem* node = FindNodeById(count.Id);
        if (!node) continue;
        TTntCheckTreeView::SetBold(node, true);
        // For the ids 7, 9, 7 there are two contacts: a category with count 2 is bold and ticked,
        // one with count 1 is just bold.
        if (count.Count == contacts) TheTree->SetNodeChecked(node, true);
    }
}

void TFmDefineCategories::DefineCategoriesOfContacts(const QStringList& Ids) {
    if (Ids.isEmpty() || !Categories) return;
    TIdList contacts;
    try {
        // Parsing comes before anything is shown, so a malformed id is reported and the dialog
        // does not open.
        contacts = ParseIdList(Ids);
    } catch (const Exception& e) {
        ReportFailure(e, QStringLiteral(" while reading the chosen contacts."));
        return;
    }
    ChkKeepExisting->setVisible(true);
    LoadCheckable();
    MarkCommonCategories(Ids);
    if (ShowModal() != QDialog::Accepted) return;
    const bool keep = ChkKeepExisting->isChecked();
    // With existing categories kept, ticks are added and unticked ones left alone; otherwise the
    // ticked set is saved for the contact. Contacts done before a failure keep their changes.
    for (qint64 contact : contacts) {
        // One report is enough when every contact would fail the same way.
        if (!(keep ? AddCheckedCategories(contact) : SaveContactCategories(contact))) break;
    }
}

bool TFmDefineCategories::PickCategories(QStringList& Ids, QStringList& Names) {
    LoadCheckable();
    for (const QString& id : Ids) {
        bool ok = false;
        const qint64 value = id.trimmed().toLongLong(&ok);
        // Text that is no number is skipped without a message.
        if (ok) TickCategory(value);
    }
    if (ShowModal() != QDialog::Accepted) return false;
    // The lists are touched only after Apply, so on Cancel the caller keeps what was passed in.
    // Ids and Names are then filled in step: the same position means the same category.
    Ids.clear();
    Names.clear();
    for (QTreeWidgetItem* node : TheTree->Nodes()) {
        // The top-level node has no parent and is left out even when ticked.
        if (!node->parent() || !TheTree->IsChecked(node)) continue;
        Ids << QString::number(NodeId(node));
        Names << node->text(0);
    }
    return true;
}
