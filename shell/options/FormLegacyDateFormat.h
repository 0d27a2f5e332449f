#pragma once
// The dialog that asks how dates were written before they were stored in the
// ISO form: the order of year, month and day, and the separator between them.
//
//   TDateFormatSettings format;
//   if (TFmDateFormat(this).Execute(format)) batch.ConvertDateFieldsToIso(format);

#include "data/ContactTypes.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

// The short and the long date pattern of three parts ("Year", "Month",
// "Day", from left to right) and a separator: Day, Month, Year with "/"
// gives "d/m/yy" and "dd/mm/yyyy". A part that is none of the three adds nothing.
struct TLegacyDatePatterns {
    QString Short;
    QString Long;
};
TLegacyDatePatterns LegacyDatePatterns(const QStringList& Parts, QChar Separator);

class TFmDateFormat : public QDialog {
    Q_OBJECT
public:
    explicit TFmDateFormat(QWidget* parent = nullptr);

    // Shows the dialog modally; on OK fills Format (separator and short date
    // pattern) and LongDateFormat and returns true.
    bool Execute(TDateFormatSettings& Format);

    QComboBox* CombS1;
    QComboBox* CombS2;
    QComboBox* CombS3;
    QLabel* Sep1;
    QLabel* Sep2;
    QComboBox* CombSep;
    QPushButton* TntButton1;
    QPushButton* TntButton2;
    // The long pattern of the last Execute that ended with OK.
    QString LongDateFormat;
};
