/*
 * Lets the user pick a stored layout name or type one, and hands back the text of the edit box.
 * The list never gives the result itself: a click copies its text into Edit1, and Execute reads
 * Edit1 alone after Apply. With a read-only edit box the list is therefore the way to change the
 * name.
 */
#include "main/FormLayoutProfile.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFmLayoutProfile::TFmLayoutProfile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmLayoutProfile"));
    setWindowTitle(QStringLiteral("Layouts"));
    resize(300, 320);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BnApply = new QPushButton(QStringLiteral("Apply"), this);
    BnApply->setObjectName(QStringLiteral("BnApply"));
    BnApply->setDefault(true);
    BnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BnApply);
    buttons->addWidget(BnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);

    // Only a mouse click copies the name; moving through the list with the arrow keys leaves Edit1
    // as it is.
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Edit1->setText(item->text()); });
    connect(BnApply, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFmLayoutProfile::Execute(const QStringList& Names, bool ReadOnly, QString& Name) {
    ListBox1->setUpdatesEnabled(false);
    ListBox1->clear();
    ListBox1->addItems(Names);
    ListBox1->setUpdatesEnabled(true);
    Edit1->setReadOnly(ReadOnly);
    // The keyboard starts where the name is typed; on a read-only name, on the
    // names to pick from.
    if (ReadOnly) ListBox1->setFocus();
    else Edit1->setFocus();
    // Cancel, Escape and closing the box all end as rejected, so the caller's Name keeps its old
    // value.
    if (exec() == QDialog::Accepted) Name = Edit1->text();
}
