#pragma once
// "Options of Importing": what to do with a contact to import whose name an
// existing contact has. Each button closes the dialog with its result:
// Update mrYes, Change name and add mrOk, Skip and continue mrNo, Stop (and
// closing the window) mrCancel.
//   TFmImportOptions dialog;  const int answer = dialog.Execute();

#include <QDialog>

class QPushButton;

class TFmImportOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFmImportOptions(QWidget* parent = nullptr);

    // Shows the dialog modally and answers the pressed button's result.
    int Execute();

    QPushButton* TntButton1 = nullptr;
    QPushButton* TntButton2 = nullptr;
    QPushButton* TntButton3 = nullptr;
    QPushButton* TntButton4 = nullptr;

private:
    int Result_ = 0;
};
