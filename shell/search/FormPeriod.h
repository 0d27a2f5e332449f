#pragma once
// The date range dialog: a start and an end date, both today at first.
//
//   QDate first, last;
//   if (factory->ChoosePeriod(first, last)) ...   // the factory makes the dialog

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

class TFmPeriod : public QDialog {
    Q_OBJECT
public:
    explicit TFmPeriod(QWidget* parent = nullptr);
    // Modal; on OK true and the two dates, otherwise both left as they are.
    bool Execute(QDate& StartDate, QDate& EndDate);

    QDateEdit *EdStartDate, *EdEndDate;
    QPushButton *BnOK, *BnCancel;
};
