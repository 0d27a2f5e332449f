/*
 * Builds a modal dialog of five one-line boxes and a notes box, all owned by the dialog, and
 * carries a set of texts into the boxes, through the user's editing and back to the caller.
 */
#include "import/FormBasicMapping.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TFmBasicMapping::TFmBasicMapping(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmBasicMapping"));
    setWindowTitle(QStringLiteral("Field Mapping for Basic Info"));
    auto* form = new QFormLayout(this);
    // The object name equals the member's name, so a box can also be found with findChild().
    auto edit = [this, form](const char* name, const char* caption) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromUtf8(caption), box);
        return box;
    };
    EdFullName = edit("EdFullName", "Display Name:");
    EdTitle = edit("EdTitle", "Title:");
    EdGivenname = edit("EdGivenname", "Given name:");
    EdMidName = edit("EdMidName", "Mid. name:");
    EdSurname = edit("EdSurname", "Surname:");
    // The name parts are reached by the mouse; the tab key passes them by.
    for (QLineEdit* box : {EdGivenname, EdMidName, EdSurname}) box->setFocusPolicy(Qt::ClickFocus);
    EdNotes = new QPlainTextEdit(this);
    EdNotes->setObjectName(QStringLiteral("EdNotes"));
    // Tab would otherwise be typed into the notes as a character; this way it moves on to the
    // buttons.
    EdNotes->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Notes:"), EdNotes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BnOK = new QPushButton(QStringLiteral("OK"), this);
    BnOK->setObjectName(QStringLiteral("BnOK"));
    // Enter in a one-line box presses OK; in the notes it starts a new line.
    BnOK->setDefault(true);
    BnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BnCancel->setObjectName(QStringLiteral("BnCancel"));
    buttons->addWidget(BnOK);
    buttons->addWidget(BnCancel);
    form->addRow(buttons);
    connect(BnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
    EdFullName->setFocus();
}

bool TFmBasicMapping::Execute(TBasicMappingTexts& Texts) {
    EdFullName->setText(Texts.FullName);
    EdGivenname->setText(Texts.GivenName);
    EdMidName->setText(Texts.MidName);
    EdSurname->setText(Texts.SurName);
    EdTitle->setText(Texts.Title);
    EdNotes->setPlainText(Texts.Notes);
    if (exec() != QDialog::Accepted) return false;
    // Filled by position: full, given, middle, surname, title, notes. The title is second on
    // screen but fifth here, and since all six are strings, two swapped entries would still
    // compile.
    Texts = {EdFullName->text(), EdGivenname->text(), EdMidName->text(),
             EdSurname->text(),  EdTitle->text(),     EdNotes->toPlainText()};
    return true;
}
