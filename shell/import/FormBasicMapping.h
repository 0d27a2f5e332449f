#pragma once
// "Field Mapping for Basic Info": the CSV columns that feed the six basic
// fields of a CSV import template.
//
//   TBasicMappingTexts texts{...};
//   TFmBasicMapping dialog;  if (dialog.Execute(texts)) write(texts);

#include "forms/IntfFormFactory.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFmBasicMapping : public QDialog {
    Q_OBJECT
public:
    explicit TFmBasicMapping(QWidget* parent = nullptr);

    // Shows the texts; on OK reads all six back and answers true, on Cancel
    // leaves them as they were.
    bool Execute(TBasicMappingTexts& Texts);

    QLineEdit* EdFullName = nullptr;
    QLineEdit* EdTitle = nullptr;
    QLineEdit* EdGivenname = nullptr;
    QLineEdit* EdMidName = nullptr;
    QLineEdit* EdSurname = nullptr;
    QPlainTextEdit* EdNotes = nullptr;
    QPushButton* BnOK = nullptr;
    QPushButton* BnCancel = nullptr;
};
