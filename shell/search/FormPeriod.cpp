/*
 * Asks for a start and an end date in a small modal dialog: the constructor builds the layout
 * once, and Execute fills it, runs it and hands the choice back through its two references.
 */
#include "search/FormPeriod.h"

#include "base/Clock.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TFmPeriod::TFmPeriod(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmPeriod"));
    setWindowTitle(QStringLiteral("Period"));
    auto* layout = new QGridLayout(this);
    EdStartDate = new QDateEdit(this);
    EdEndDate = new QDateEdit(this);
    EdStartDate->setObjectName(QStringLiteral("EdStartDate"));
    EdEndDate->setObjectName(QStringLiteral("EdEndDate"));
    for (QDateEdit* edit : {EdStartDate, EdEndDate}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    layout->addWidget(new QLabel(QStringLiteral("Start Date"), this), 0, 0);
    layout->addWidget(EdStartDate, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("End Date"), this), 1, 0);
    layout->addWidget(EdEndDate, 1, 1);
    BnOK = new QPushButton(QStringLiteral("&OK"), this);
    BnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BnOK->setDefault(true);
    layout->addWidget(BnOK, 2, 0);
    layout->addWidget(BnCancel, 2, 1);
    connect(BnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The layout fixes the dialog at the size its contents ask for, so the user cannot stretch it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(230, 87);
}

bool TFmPeriod::Execute(QDate& StartDate, QDate& EndDate) {
    // Read once, so that both boxes start on the same day even around midnight. They are set at
    // each call, so a dialog used twice does not open with its former dates.
    const QDate today = Now().date();
    EdStartDate->setDate(today);
    EdEndDate->setDate(today);
    if (exec() != QDialog::Accepted) return false;
    StartDate = EdStartDate->date();
    EndDate = EdEndDate->date();
    return true;
}
